/*
 * Runs a protocol page from opening to closing: it opens the table filtered to one resident,
 * begins, saves and cancels records, and follows a change of resident. UniAfterScroll is the
 * centre: after a move, a save question, a new record or a cancellation it derives FrameState,
 * from which the page takes what is enabled and shown. Pending edits have to be posted before the
 * record pointer moves or the table closes, because closeTable() discards them. m_resident ties
 * the filter and new records to the same person. The functions taking a list treat several frames
 * as one page.
 */
#include "protocols/protocolframe.h"

#include "common/clock.h"
#include "data/paradox/pxtable.h"
#include "data/recordstamp.h"
#include "data/session.h"
#include "protocols/fieldtext.h"
#include "services/fieldvalues.h"
#include "shell/messages.h"
#include "shell/settings/clientsettings.h"

#include <algorithm>

namespace trovix::protocols {

using data::DatabaseSession;
using services::dateOf;
using services::textOf;

namespace {

constexpr int kErrorMs = 10000;

QString anamnesisFile() { return QStringLiteral("PD_Anamnese3.DB"); }

} // namespace

// Decides whether the user may work on a record as her own. A record "AB" wrote yesterday is open
// to login "AB" with kz5 off but not with kz5 on, where the day has to be today. The trimmed
// author must equal the login name exactly, including upper and lower case.
bool ownRecordRule(bool kz5, const QDate &day, const QDate &today, const QString &author, const QString &loginName,
                   const QString &mark)
{
    const QString who = author.trimmed();
    const bool cancelled = !mark.trimmed().isEmpty();
    if (kz5) {
        const bool empty = !day.isValid() && who.isEmpty() && !cancelled;
        // An empty author must not match an empty login name, nor an invalid day an invalid today,
        // hence the explicit tests before the comparisons.
        return empty || (day.isValid() && day == today && !who.isEmpty() && who == loginName);
    }
    // Here a record without an author counts as the user's own, and its day plays no part.
    return (who.isEmpty() || who == loginName) && !cancelled;
}

QString ProtocolFrame::changedElsewhereText()
{
    return QStringLiteral("Dieser Datensatz wurde inzwischen an einem anderen Arbeitsplatz geändert. Ihre Änderung "
                          "wurde nicht gespeichert, damit nichts überschrieben wird. Der Datensatz wird jetzt so "
                          "angezeigt, wie er gespeichert ist; bitte geben Sie Ihre Änderung erneut ein.");
}

QString ProtocolFrame::lockedElsewhereText()
{
    return QStringLiteral("Dieser Datensatz wird gerade an einem anderen Arbeitsplatz bearbeitet. Bitte versuchen Sie "
                          "es in einem Moment noch einmal.");
}

// Gives the diet form from the last anamnesis record of the resident. A missing table, a refused
// filter, no record and an empty field all leave `form` empty and end in "unbest.".
QString ProtocolFrame::dietFormOf(DatabaseSession &session, int residentNumber)
{
    QString form;
    session.lookup(
        DatabaseSession::Folder::Station, anamnesisFile(),
        [&](data::PxTable &table) {
            if (!table.setFilter(QStringLiteral("BNR='%1'").arg(residentNumber)))
                return;
            // The filter has to be active before last(), or the last record of the whole table
            // would be read, whoever it belongs to.
            table.setFiltered(true);
            if (table.last())
                form = textOf(table, u"KostForm");
        },
        nullptr, {}, DatabaseSession::Access::ReadOnly);
    return form.isEmpty() ? QStringLiteral("unbest.") : form;
}

ProtocolFrame::ProtocolFrame(FrameEnvironment environment, ProtocolDescription description)
    : m_env(std::move(environment)), m_desc(std::move(description))
{
}

ProtocolFrame::~ProtocolFrame() = default;

// --- opening and closing -------------------------------------------------------------

bool ProtocolFrame::open(int rightLevel)
{
    // Refused before anything is touched, so the page and its record stay as they are.
    if (m_env.idleScreenShown && m_env.idleScreenShown())
        return false;
    // Opened again over an unsaved record: it is written first, or the page stays as it is.
    if (m_open && !post())
        return false;
    if (m_env.setDocumentationPage)
        m_env.setDocumentationPage(true);
    m_rightLevel = rightLevel;
    if (m_env.prepareResident && !m_env.prepareResident())
        return false;
    // The window may have begun the page already when its button opened it; the page
    // is announced once.
    const shell::HelpTopic help{m_desc.programName, m_desc.programCode};
    if (m_env.host) {
        if (!m_env.host->isOpen(m_desc.page))
            m_env.host->begin(m_desc.page, rightLevel, help, m_desc.caption);
        else
            m_env.host->setHelp(help);
    }
    // Must be set before UniAfterScroll(), which does nothing while the page is not open.
    m_open = true;
    m_state = FrameState();
    // stornoVisible also feeds stornoEnabled in UniAfterScroll(); without it the cancel button
    // would stay disabled.
    m_state.newVisible = m_state.stornoVisible = m_state.mailVisible = true;
    m_state.mailEnabled = true;
    LoadComboLists();
    // A table that cannot be opened does not fail the page: open() still returns true and the page
    // has no records.
    openTable();
    if (tableOpen())
        UniAfterScroll();
    return true;
}

QString ProtocolFrame::filterText() const
{
    // Uses the stored resident, not the one selected at this moment. Resident 17 gives "BNR=17",
    // and with validOnly "BNR=17 and STORNOID=''".
    QString filter = QStringLiteral("BNR=%1").arg(m_resident);
    if (m_desc.validOnly)
        filter += QStringLiteral(" and STORNOID=''");
    return filter;
}

int ProtocolFrame::residentNumber() const
{
    return m_env.resident ? m_env.resident().intnr : -1;
}

bool ProtocolFrame::tableOpen() const
{
    return m_table && m_table->isOpen();
}

data::Dataset *ProtocolFrame::table() const
{
    return m_table.get();
}

bool ProtocolFrame::hasField(QStringView field) const
{
    return tableOpen() && m_table->hasField(field);
}

void ProtocolFrame::openTable()
{
    // Closing drops an unsaved edit, which is why open() posts before it comes here.
    closeTable();
    // Held from here on so that filter and new records keep to one resident, even if the selection
    // changes in between; residentChanged() renews it.
    m_resident = residentNumber();
    if (!m_env.session)
        return;
    DatabaseSession::Opened opened =
        m_env.session->openTable(DatabaseSession::Folder::Station, m_desc.fileName, m_desc.contentName);
    if (!opened) {
        // A missing table leaves the page without records; one that cannot be read is
        // said so, since the nurse would otherwise believe there is nothing documented.
        if (!opened.missing && m_env.messages)
            m_env.messages->error(opened.message, kErrorMs);
        return;
    }
    m_table = std::move(opened.table);
    if (!m_desc.indexFields.isEmpty())
        m_table->setIndexFields(m_desc.indexFields);
    // Without its filter the table would show the records of other residents, so a refused filter
    // closes it again.
    if (!m_table->setFilter(filterText())) {
        if (m_env.messages)
            m_env.messages->error(DatabaseSession::userText(m_table->lastError()), kErrorMs);
        closeTable();
        return;
    }
    m_table->setFiltered(true);
    m_table->last();
}

void ProtocolFrame::closeTable()
{
    if (m_table) {
        // An edit in progress is thrown away on purpose; callers that want to keep it post first.
        // The lists cleared below describe the record of the closed table and must not outlive it.
        m_table->cancel();
        m_table->close();
    }
    m_table.reset();
    m_shown.clear();
    m_calculated.clear();
    m_changed.clear();
}

// Does not save. PostPendingAndClose() and CancelBTNClick() deal with pending changes before they
// call it.
void ProtocolFrame::close()
{
    closeTable();
    m_open = false;
    m_state = FrameState();
}

void ProtocolFrame::LoadComboLists()
{
    m_comboItems.clear();
    const QString clientFolder =
        m_env.session ? m_env.session->folder(DatabaseSession::Folder::Client) : QString();
    for (const ComboList &combo : std::as_const(m_desc.comboLists)) {
        // With no client folder this stays empty, and the built-in items are used below.
        shell::SelectionListRead read;
        if (!clientFolder.isEmpty())
            read = shell::readSelectionList(clientFolder, combo.tag);
        // A damaged list is named once; the drop-down keeps its own items.
        if (!read.problem.isEmpty() && m_env.messages)
            m_env.messages->warning(read.problem, kErrorMs);
        // One entry is added per drop-down, whether or not a list could be read; a list that was
        // read takes the place of the built-in items.
        m_comboItems.append({combo.control, read.items.value_or(combo.items)});
    }
}

QStringList ProtocolFrame::comboItems(const QString &control) const
{
    for (const auto &[name, items] : m_comboItems)
        if (name.compare(control, Qt::CaseInsensitive) == 0)
            return items;
    // Before the first open() m_comboItems is empty, so the built-in items answer. A name known to
    // neither list gives no items.
    for (const ComboList &combo : m_desc.comboLists)
        if (combo.control.compare(control, Qt::CaseInsensitive) == 0)
            return combo.items;
    return {};
}

bool ProtocolFrame::energyVisible() const
{
    // Without client settings the energy calculation counts as switched on.
    return !m_env.client || m_env.client->useEnergie;
}

bool ProtocolFrame::controlVisible(const QString &control) const
{
    const bool energyControl = std::any_of(m_desc.energyControls.cbegin(), m_desc.energyControls.cend(),
                                           [&](const QString &c) { return c.compare(control, Qt::CaseInsensitive) == 0; });
    return !energyControl || energyVisible();
}

int ProtocolFrame::rightLevel() const
{
    // The resident list lowers the open page to view only for an absent resident.
    if (m_env.host && m_env.host->isOpen(m_desc.page))
        return m_env.host->protocol().rightLevel();
    // Without a host, or while the page is not open there, the level passed to open() applies.
    return m_rightLevel;
}

QString ProtocolFrame::loginName() const
{
    return m_env.loginName ? m_env.loginName() : QString();
}

bool ProtocolFrame::kz5() const
{
    // Without a stationSwitch callback the switch counts as off, and ownRecordRule() takes its
    // second branch.
    return m_env.stationSwitch && m_env.stationSwitch(5);
}

int ProtocolFrame::tagOf(QStringView field) const
{
    for (const FrameField &f : m_desc.fields)
        if (QStringView(f.name).compare(field, Qt::CaseInsensitive) == 0)
            return f.tag;
    // An undeclared field is treated like tag 0 and follows the ordinary edit guard.
    return 0;
}

bool ProtocolFrame::isTimeField(QStringView field) const
{
    return std::any_of(m_desc.timeFields.cbegin(), m_desc.timeFields.cend(),
                       [&](const QString &f) { return QStringView(f).compare(field, Qt::CaseInsensitive) == 0; });
}

QString ProtocolFrame::captionOf(QStringView field) const
{
    for (const FrameField &f : m_desc.fields)
        if (QStringView(f.name).compare(field, Qt::CaseInsensitive) == 0 && !f.caption.isEmpty())
            return f.caption;
    // A field without a caption is named by its table name, so a message never has a blank in its
    // place.
    return field.toString();
}

bool ProtocolFrame::editable(int tag) const
{
    if (tag >= 10 && tag <= 999)
        tag = 0;
    // Only tag 9 has a flag of its own: 0, 12 and 1000 all read edit.editable.
    return tag == 9 ? m_state.edit.tag9Editable : m_state.edit.editable;
}

bool ProtocolFrame::editableField(QStringView field) const
{
    return editable(tagOf(field));
}

// --- record change ---------------------------------------------------------------------

void ProtocolFrame::UniAfterScroll()
{
    // Late calls, such as those at the end of AskSaveChanges(), can reach a frame that is not
    // open.
    if (!m_open)
        return;
    const bool open = tableOpen();
    const bool record = hasRecord();
    // The snapshot is left alone during an edit, so it still holds the record as last shown and
    // not the half-entered values.
    if (open && !isEditing())
        m_shown = record ? m_table->record() : data::Record();
    recalculate();

    // Tables without a DATUM field keep their day in VON.
    const data::Value dayValue = open ? (m_table->hasField(u"DATUM") ? m_table->value(u"DATUM") : m_table->value(u"VON"))
                                      : data::Value();
    const QDate day = dateOf(dayValue);
    // A day that cannot be read as a date goes to the edit guard as its raw text.
    const QString dayText = day.isValid() ? day.toString(QStringLiteral("dd.MM.yyyy")) : textOf(dayValue);
    const QString author = open ? textOf(*m_table, u"KUERZEL") : QString();
    const QString mark = open ? textOf(*m_table, u"STORNOID") : QString();
    const QDate today = Clock::instance().today();
    const int level = rightLevel();
    const bool cancellable = open && m_table->hasField(u"STORNOID");

    FrameState &s = m_state;
    // Without a record there is nothing to edit: a new one is begun with "Neu".
    s.edit = record ? services::GuardRecordEditing(level, kz5(), dayText, today, mark, author, loginName())
                    : services::RecordEditState();
    s.dropDownsEnabled = record && ownRecordRule(kz5(), day, today, author, loginName(), mark);
    s.cancelled = record && !mark.isEmpty();
    s.stornoLabel = s.cancelled ? cancelledText() : QString();
    s.infoEnabled = s.cancelled;
    // Needs no current record, so that the first one can be begun in an empty table. The threshold
    // is the same as for cancelling below: level 3 upwards.
    s.newEnabled = open && level > 2;
    s.stornoEnabled = s.stornoVisible && cancellable && record && m_env.storno && !m_desc.stornoProgram.isEmpty()
                      && level >= 3 && !s.cancelled;

    NavigatorState nav;
    if (open && !m_table->isEmpty()) {
        // recNo() counts from 0. Record 0 of 5 can only go forward and record 4 only back; a
        // record being inserted counts as standing behind the last, so only the way back is open.
        const qsizetype at = isInserting() ? m_table->recordCount() : m_table->recNo();
        nav.first = nav.prior = at > 0;
        nav.next = nav.last = !isInserting() && at + 1 < m_table->recordCount();
    }
    s.navigator = nav;
    // Inserting is tested before empty, so the first new record of an empty table is announced as
    // new and not as "keine Datensätze".
    if (!open)
        s.recordIndicator.clear();
    else if (isInserting())
        s.recordIndicator = QStringLiteral("neuer Datensatz");
    else if (m_table->isEmpty())
        s.recordIndicator = QStringLiteral("keine Datensätze");
    else
        s.recordIndicator = QStringLiteral("Datensatz %1 von %2").arg(m_table->recNo() + 1).arg(m_table->recordCount());
    // Called last so that the hook finds the finished state; Nutrition reads state().cancelled in
    // it.
    if (m_desc.recordShown)
        m_desc.recordShown(*this);
}

// --- bottom bar --------------------------------------------------------------------------

bool ProtocolFrame::CheckTabPosition()
{
    return m_env.host && m_env.host->isOpen(m_desc.page) && m_env.host->backToRecordingTab();
}

bool ProtocolFrame::NewBTNClick(const QList<ProtocolFrame *> &frames)
{
    // The first frame stands for the page: if it is not open, nothing is appended to the others
    // either.
    if (frames.isEmpty() || !frames.first()->m_open)
        return false;
    frames.first()->CheckTabPosition();
    // Settles the edits of the whole list before the first append. It also refreshes each frame,
    // so newEnabled below is up to date.
    if (AskSaveChanges(frames, false) == shell::PendingChanges::SaveFailed)
        return false;
    bool appended = false;
    // appendRecord() stands on the left of || so that it still runs after an earlier frame has
    // succeeded; the other way round only one frame would get a record.
    for (ProtocolFrame *f : frames)
        if (f && f->m_open && f->tableOpen() && f->m_state.newEnabled)
            appended = f->appendRecord() || appended;
    return appended;
}

bool ProtocolFrame::appendRecord()
{
    // Starts as an empty list, not as nullopt: without a prefill hook the record is appended with
    // its stamps alone, while a hook returning nullopt stops it.
    std::optional<FieldValues> values = FieldValues();
    if (m_desc.prefill)
        values = m_desc.prefill(*this);
    if (!values)
        return false;
    data::RecordStamp stamp = m_env.stamper ? m_env.stamper->current() : data::RecordStamp{};
    // A missing stamper or an incomplete stamp is made good from the clock and the login name.
    if (!stamp.now.isValid())
        stamp.now = Clock::instance().now();
    if (stamp.loginName.isEmpty())
        stamp.loginName = loginName();
    // The new record belongs to the resident whose records the page shows.
    stamp.residentNumber = m_resident;
    QString error;
    // Stamps come first, then the extra stamps, then the prefilled values, so a prefilled value
    // wins over a stamp of the same field. After the first failure `ok` skips the remaining
    // writes.
    bool ok = m_table->append() && data::stampNewRecord(*m_table, stamp, &error);
    if (ok && m_desc.extraStamps.testFlag(ExtraStamp::DietForm) && m_env.session)
        ok = m_table->setValue(u"KostForm", dietFormOf(*m_env.session, m_resident));
    if (ok && m_desc.extraStamps.testFlag(ExtraStamp::BalanceRelevant))
        ok = m_table->setValue(u"Einf_Bilanz_Rel", true) && m_table->setValue(u"Aus_Bilanz_Rel", true);
    for (const auto &[field, value] : std::as_const(*values)) {
        if (!ok)
            break;
        ok = m_table->setValue(field, value);
    }
    if (!ok) {
        // The table's error is fetched before cancel(), which might replace it. Cancelling takes
        // the half-filled record away again.
        if (error.isEmpty())
            error = m_table->lastError();
        m_table->cancel();
        if (m_env.messages)
            m_env.messages->error(DatabaseSession::userText(error), kErrorMs);
        UniAfterScroll();
        return false;
    }
    // Only the prefilled fields are noted as changed, not the stamps.
    m_changed.clear();
    for (const auto &[field, value] : std::as_const(*values))
        m_changed.append(field);
    UniAfterScroll();
    return true;
}

// Settles unsaved edits of several frames with one question and, with `close`, closes their tables
// afterwards. Each frame is refreshed at the end, whatever the outcome.
shell::PendingChanges ProtocolFrame::AskSaveChanges(const QList<ProtocolFrame *> &frames, bool close)
{
    QList<data::Dataset *> tables;
    for (ProtocolFrame *f : frames)
        if (f && f->tableOpen())
            tables.append(f->m_table.get());
    // Leads from a bare table back to its frame, so that saving runs through the frame's own
    // post() and not straight into the table.
    auto frameOf = [&frames](const data::Dataset &t) -> ProtocolFrame * {
        for (ProtocolFrame *f : frames)
            if (f && f->m_table.get() == &t)
                return f;
        return nullptr;
    };
    const auto post = [&](data::Dataset &t) {
        ProtocolFrame *f = frameOf(t);
        return f ? f->post() : t.post();
    };
    // The frame holds the table, so closing goes through it and clears its snapshots too.
    const auto closeTable = [&](data::Dataset &t) {
        if (ProtocolFrame *f = frameOf(t))
            f->closeTable();
    };
    shell::Messages *messages = frames.isEmpty() || !frames.first() ? nullptr : frames.first()->m_env.messages;
    shell::PendingChanges outcome = shell::PendingChanges::None;
    if (messages) {
        // The close callback stays empty when the tables are to remain open.
        outcome = shell::resolvePendingChanges(*messages, tables, nullptr,
                                               close ? std::function<void(data::Dataset &)>(closeTable)
                                                     : std::function<void(data::Dataset &)>(),
                                               post);
    } else {
        // Nobody to ask: what an unattended terminal answers, keep the changes.
        for (data::Dataset *t : tables)
            if (!post(*t))
                outcome = shell::PendingChanges::SaveFailed;
        if (close && outcome != shell::PendingChanges::SaveFailed)
            for (data::Dataset *t : tables)
                closeTable(*t);
    }
    // A frame still editing, for instance after a failed save, keeps its list of changed fields.
    for (ProtocolFrame *f : frames)
        if (f && !f->isEditing())
            f->m_changed.clear();
    for (ProtocolFrame *f : frames)
        if (f)
            f->UniAfterScroll();
    return outcome;
}

bool ProtocolFrame::PostPendingAndClose(const QList<ProtocolFrame *> &frames)
{
    // Posting and closing are separate passes: if the second frame cannot be saved, the first is
    // saved already but both are still open.
    for (ProtocolFrame *f : frames)
        if (f && !f->post())
            return false;
    for (ProtocolFrame *f : frames)
        if (f)
            f->close();
    return true;
}

bool ProtocolFrame::CancelBTNClick(const QList<ProtocolFrame *> &frames)
{
    // Unlike PostPendingAndClose(), a failed save does not keep the page open here; it only shows
    // in the returned false.
    const shell::PendingChanges outcome = AskSaveChanges(frames, true);
    // The page ends in any case; what could not be written has been named to the nurse.
    for (ProtocolFrame *f : frames)
        if (f)
            f->close();
    return outcome != shell::PendingChanges::SaveFailed;
}

// Takes each open frame to the resident now selected. One that cannot save keeps its old resident
// and record while the others move on, and the result is false.
bool ProtocolFrame::residentChanged(const QList<ProtocolFrame *> &frames)
{
    bool all = true;
    for (ProtocolFrame *f : frames) {
        if (!f || !f->m_open)
            continue;
        // A record that cannot be written stays on screen rather than being lost.
        if (!f->post()) {
            all = false;
            continue;
        }
        // Changed only after the post, and before filterText(), which builds the new filter from
        // it.
        f->m_resident = f->residentNumber();
        if (f->tableOpen()) {
            if (!f->m_table->setFilter(f->filterText()) && f->m_env.messages)
                f->m_env.messages->error(DatabaseSession::userText(f->m_table->lastError()), kErrorMs);
            f->m_table->setFiltered(true);
            f->m_table->last();
        }
        f->UniAfterScroll();
    }
    return all;
}

// --- cancellation and navigation -------------------------------------------------------

bool ProtocolFrame::StornoBTNClick()
{
    if (!m_open || !m_state.stornoEnabled || !m_env.storno)
        return false;
    // Pending edits are settled first, since the cancellation is applied to the same current
    // record.
    if (AskSaveChanges(false) == shell::PendingChanges::SaveFailed)
        return false;
    const bool cancelled = m_env.storno->ApplyStornoInfo(*m_table, m_desc.stornoProgram, QStringLiteral("KUERZEL"));
    // Refreshed whether or not the cancellation went through, so label and buttons follow what the
    // record now holds.
    UniAfterScroll();
    return cancelled;
}

std::optional<services::Storno::Info> ProtocolFrame::cancellationInfo() const
{
    // The STORNOID is looked up only for a record the last refresh found cancelled.
    if (!m_env.storno || !m_state.cancelled || !tableOpen())
        return std::nullopt;
    return m_env.storno->GetStornoInfos(textOf(*m_table, u"STORNOID"));
}

bool ProtocolFrame::MoveTable(const QString &command)
{
    // The edit is saved before the pointer moves; if that fails, the record stays on screen and
    // nothing moves.
    if (!tableOpen() || !post())
        return false;
    const bool moved = shell::navigateRecord(*m_table, command);
    UniAfterScroll();
    return moved;
}

bool ProtocolFrame::moveToRow(qsizetype row)
{
    if (!tableOpen() || !post())
        return false;
    // Rows count from 0 like recNo(), so row 0 is shown as "Datensatz 1".
    const bool moved = m_table->setRecNo(row);
    UniAfterScroll();
    return moved;
}

} // namespace trovix::protocols
