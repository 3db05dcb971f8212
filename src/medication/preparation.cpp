/*
 * Turns the doctor's orders of one day into preparation records, offers the open ones as buttons,
 * and signs and books the chosen ones. The calls run in order: setSettings, BuildMedStellList,
 * FillMedStellWorkTab, GenMedStellSelectButtons, SaveGestMed. The build leaves the preparation
 * table filtered to the open records, the work table is filled from that view, and the buttons
 * carry each record's INTNR as the key that SaveGestMed looks up again. The station lock covers
 * only the build; signing relies on the lock of the single record. Problems with single orders are
 * collected and told together, so one bad order does not stop the others.
 */
#include "medication/preparation.h"

#include "common/clock.h"
#include "data/memtable.h"
#include "data/paradox/pxtable.h"
#include "data/recordstamp.h"
#include "data/session.h"
#include "data/worklocks.h"
#include "medication/medtables.h"
#include "medication/orders.h"
#include "services/careplanrules.h"
#include "services/fieldvalues.h"
#include "shell/messages.h"

#include <QScopeGuard>

namespace trovix::medication {

using services::flagOf;
using services::intOf;
using services::textOf;

QString MedPreparation::invalidSettingsText()
{
    return QStringLiteral("Mindestens ein Vorgabewert ist ungültig. Bitte korrigieren.");
}

QString MedPreparation::nothingToPrepareText()
{
    return QStringLiteral("Es sind keine Medikamente lt. ärztlicher Verordnung zu stellen oder es wurden bereits alle "
                          "gestellt.");
}

QString MedPreparation::brokenDosesText(int count)
{
    return QStringLiteral("In insgesamt ") + QString::number(count)
           + QStringLiteral(" Fällen konnte die Dosis eines Medikamentes nicht ermittelt ")
           + QStringLiteral("werden, da diese fehlerhaft in den ärztlichen Verordnungen hinterlegt wurden (z.B 1/2 "
                            "statt 0.5). ")
           + QStringLiteral("Die Liste der nachfolgend angezeigten Medikamente ist somit unvollständig.");
}

QString MedPreparation::stockHintText()
{
    return QStringLiteral("Hinweis: Medikamte mit gelber Markierung sind entweder nicht im Bestand oder deren "
                          "Verfallsdatum wurde überschritten. Diese Medikamente können nicht gestellt werden!");
}

QString MedPreparation::waitText()
{
    return QStringLiteral("Bitte warten ... ermittle Medikamente/Gabezeiten.");
}

QString MedPreparation::signedElsewhereText(const QStringList &which)
{
    return QStringLiteral("Folgende Medikamente wurden inzwischen an einem anderen Computer abgezeichnet und hier nicht "
                          "noch einmal abgezeichnet:\n")
           + which.join(QLatin1Char('\n'));
}

QString MedPreparation::cancelledMeanwhileText(const QStringList &which)
{
    return QStringLiteral("Folgende Medikamente wurden inzwischen storniert und nicht abgezeichnet:\n")
           + which.join(QLatin1Char('\n'));
}

QString MedPreparation::notBookedText(const QStringList &which)
{
    return QStringLiteral("Der Bestand folgender Medikamente konnte nicht gebucht werden:\n")
           + which.join(QLatin1Char('\n'));
}

QString MedPreparation::notSignedText(const QStringList &which)
{
    return QStringLiteral("Folgende Medikamente konnten nicht abgezeichnet werden:\n") + which.join(QLatin1Char('\n'));
}

QString MedPreparation::stockTableMissingText()
{
    return QStringLiteral("Die Datei Medikamentenbestand (PD_MedBestand) wurde nicht gefunden. Der Bestand kann nicht "
                          "geprüft werden; Medikamente mit gelber Markierung können nicht gestellt werden.");
}

// The stock is built from the member, not from the parameter that was just moved from. This works
// because the class declares m_env before m_stock; members are initialised in the order of their
// declaration.
MedPreparation::MedPreparation(MedEnvironment env) : m_env(std::move(env)), m_stock(m_env) {}

MedPreparation::~MedPreparation()
{
    close();
}

// Nothing is checked here; BuildMedStellList rejects bad values. SaveGestMed filters the table by
// m_day again, so the day must stay the same between building the list and signing from it.
void MedPreparation::setSettings(const QDate &day, const QString &group, const QString &time)
{
    m_day = day;
    m_group = group;
    m_time = time;
}

// Can be called in any state, also after SaveGestMed has already dropped the preparation table,
// because each table is tested first. Clearing the shadow rows invalidates pointers obtained from
// preparedRow.
void MedPreparation::close()
{
    if (m_prepared)
        m_prepared->close();
    m_prepared.reset();
    if (m_orders)
        m_orders->close();
    m_orders.reset();
    if (m_shadow)
        m_shadow->close();
    if (m_work)
        m_work->close();
    m_shadowByResident.clear();
    m_stock.close();
    if (m_env.locks)
        m_env.locks->release(data::WorkLocks::Kind::MS);
}

void MedPreparation::tell(const QStringList &problems) const
{
    if (!problems.isEmpty() && m_env.messages)
        m_env.messages->info(problems.join(QLatin1Char('\n')), 10000);
}

// Reuses a table that is still open but sets the filter of the whole day again. SaveGestMed needs
// this: under the narrower filter of finishBuild, a record signed elsewhere would drop out of the
// view instead of being reported.
bool MedPreparation::openPrepared()
{
    if (!m_prepared || !m_prepared->isOpen())
        m_prepared = openTable(m_env, kPrepared);
    if (!m_prepared)
        return false;
    if (!m_prepared->setFilter(dayFilter(m_day))) {
        m_env.event(QStringLiteral("Medikamente stellen: ") + m_prepared->lastError());
        return false;
    }
    m_prepared->setFiltered(true);
    return true;
}

// The shadow is the only source of the already-prepared test, so that what this build
// appends does not count: each single time gets its own record.
void MedPreparation::loadShadow()
{
    m_shadow = m_env.session->workTable(kShadowName);
    m_shadow->close();
    m_shadow->loadFrom(*m_prepared);
    // Cancelled preparations are left out, so an order whose preparation was cancelled can be
    // prepared again by the next build.
    m_shadow->setFilter(QStringLiteral("STORNOID = NULL"));
    m_shadow->setFiltered(true);
    m_shadowByResident.clear();
    for (bool ok = m_shadow->first(); ok; ok = m_shadow->next()) {
        if (textOf(*m_shadow, u"Datum").isEmpty() || services::dateOf(m_shadow->value(u"Datum")) != m_day)
            continue;
        ShadowRow row;
        // A record without a readable INTNR still counts as prepared; the -1 only keeps
        // confirmStock from looking for it.
        row.intnr = intOf(m_shadow->value(u"INTNR")).value_or(-1);
        row.medikament = textOf(*m_shadow, u"Medikament");
        row.doses = preparedDoses(*m_shadow);
        m_shadowByResident[textOf(*m_shadow, u"BNR")].append(row);
    }
}

// Returns the first matching row, or null when the order still has to be prepared. The pointer
// leads into m_shadowByResident and holds until the next loadShadow or close.
const MedPreparation::ShadowRow *MedPreparation::preparedRow(const data::Dataset &order) const
{
    const auto it = m_shadowByResident.constFind(textOf(order, u"BNR"));
    if (it == m_shadowByResident.cend())
        return nullptr;
    const QString medikament = textOf(order, u"Medikament");
    const std::optional<int> time = timeIndexOf(m_time);
    const Doses ordered = orderDoses(order);
    for (const ShadowRow &row : *it) {
        if (row.medikament != medikament)
            continue;
        // For a single time the stored dose must equal the ordered one. If only the morning was
        // prepared and the evening is chosen with an ordered dose of 1, the row's empty evening
        // dose does not match and the evening gets a record of its own. The same happens when a
        // dose was changed from 1 to 2 after the preparation.
        if (isAll(m_time) || (time && row.doses[size_t(*time)] == ordered[size_t(*time)]))
            return &row;
    }
    return nullptr;
}

bool MedPreparation::IsAlreadyPrepared(const data::Dataset &order) const
{
    return preparedRow(order) != nullptr;
}

// The dose the stock must hold: the whole day's of an order with an end, else what the
// preparation record holds.
bool MedPreparation::stockTest(const data::Dataset &order, const Doses &recordDoses) const
{
    // Example: an order of 1 in the morning and 1 in the evening, with only the morning being
    // prepared, needs 2 in stock if it has an end and 1 if it has none.
    const double amount = SumDoses(hasEnd(order) ? orderDoses(order) : recordDoses);
    return m_stock.StockSufficient(textOf(order, u"BNR"), textOf(order, u"MedID"), dayText(m_day), amount);
}

// A preparation built before the stock arrived: it may now be prepared.
void MedPreparation::confirmStock(const ShadowRow &row, const data::Dataset &order, const QString &kbz)
{
    // The flag is only ever raised here: a record already marked BestandOK is left alone, even if
    // the stock has shrunk since. The change is posted at once, not collected with the new
    // records, so it stays even when the build aborts later.
    if (!m_env.stockManaged() || textOf(order, u"BNR").isEmpty() || textOf(order, u"MedID").isEmpty()
        || row.intnr < 0)
        return;
    if (!m_prepared->locate(QStringLiteral("INTNR"), int(row.intnr)) || flagOf(*m_prepared, u"BestandOK"))
        return;
    if (!stockTest(order, row.doses))
        return;
    if (!m_prepared->edit() || !m_prepared->setValue(u"BestandOK", true) || !m_prepared->post()) {
        // The error text is taken before cancel(), so that it belongs to the step that failed.
        m_problems << recordName(kbz, row.medikament) + QStringLiteral(": ")
                          + data::DatabaseSession::userText(m_prepared->lastError());
        m_prepared->cancel();
    }
}

// Collects the new records of one resident in `pending` and appends nothing itself. An order that
// fails a step is skipped, with a message where the nurse can act on it, and the loop goes on with
// the next one.
void MedPreparation::buildResident(const StationResident &resident, const GroupChoice &group,
                                   QList<data::Record> *pending)
{
    // A filter that cannot be set costs only this resident's orders; the build goes on with the
    // next resident.
    if (!m_orders->setFilter(orderFilter(resident.intnr, group))) {
        m_problems << m_orders->lastError();
        return;
    }
    m_orders->setFiltered(true);
    const std::optional<int> single = timeIndexOf(m_time);
    const auto &times = administrationTimes();
    RecordBuilder builder(m_prepared->fields());
    for (bool ok = m_orders->first(); ok; ok = m_orders->next()) {
        const QString medikament = textOf(*m_orders, u"Medikament");
        const OrderWindow window = orderWindow(*m_orders, m_day);
        // Damaged dates are reported before the tests for interval and dose, so the nurse hears of
        // them even if the order might not have been due. Such an order is never inside its window
        // and is skipped just below.
        if (window.damaged)
            m_problems << damagedDatesText(resident.kbz, medikament);
        if (!window.inside || !services::AppliesOnDay(*m_orders, m_day))
            continue;
        const Doses ordered = orderDoses(*m_orders);
        if (!HasDoseAtTime(ordered, m_time))
            continue;
        if (const ShadowRow *row = preparedRow(*m_orders)) {
            confirmStock(*row, *m_orders, resident.kbz);
            continue;
        }
        bool badMedId = false;
        const std::optional<int> medId = medIdOf(*m_orders, &badMedId);
        // An unreadable MedID does not stop the preparation: the record is made with a blank
        // MedID, and the nurse is told.
        if (badMedId)
            m_problems << badMedIdText(resident.kbz, medikament, textOf(*m_orders, u"MedID"));
        Doses doses;
        // With one time chosen, the other doses stay empty. An order of 1 in the morning and 2 in
        // the evening, built for the evening, gives a record with only the 2.
        for (int i = 0; i < kTimeCount; ++i) {
            if (!single || *single == i)
                doses[size_t(i)] = ordered[size_t(i)];
        }
        data::RecordStamp stamp;
        // The stamp joins the day being prepared with the present clock time, not today's date: a
        // build at 14:30 on 04.03. for 05.03. is stamped 05.03. 14:30.
        stamp.now = QDateTime(m_day, Clock::instance().time());
        stamp.residentNumber = intOf(m_orders->value(u"BNR")).value_or(resident.intnr);
        // The chain stops at the first value that is refused, and the loop and the stock test
        // below are then skipped as well, so builder.error() still describes that value.
        bool fine = builder.start(stamp) && builder.set(u"KBZ", resident.kbz)
                    && builder.set(u"VON", dateValue(services::dateOf(m_orders->value(u"VON"))))
                    && builder.set(u"BIS", dateValue(services::dateOf(m_orders->value(u"BIS"))))
                    && builder.set(u"MedID", medId ? data::Value(*medId) : data::Value())
                    && builder.set(u"Medikament", medikament)
                    && builder.set(u"MedEinheit", textOf(*m_orders, u"Einheit"))
                    && builder.set(u"BTM", flagOf(*m_orders, u"BTM"));
        for (int i = 0; fine && i < kTimeCount; ++i) {
            if (!doses[size_t(i)].isEmpty())
                fine = builder.set(times[size_t(i)].preparedColumn, doses[size_t(i)]);
        }
        // A record without enough stock is appended all the same, with BestandOK false. It gets a
        // marked button and cannot be signed until a later build finds the stock and confirmStock
        // raises the flag.
        if (fine && m_env.stockManaged())
            fine = builder.set(u"BestandOK", stockTest(*m_orders, doses));
        if (!fine) {
            // A value that does not fit the table (a name longer than its field): the order
            // is not prepared rather than prepared with a cut name.
            m_problems << recordName(resident.kbz, medikament) + QStringLiteral(": ") + builder.error();
            continue;
        }
        pending->append(builder.take());
    }
}

bool MedPreparation::finishBuild(int *result)
{
    // Only what is still to prepare, and nothing cancelled: a cancelled preparation is
    // no medication to prepare.
    const QString open = QStringLiteral("Datum=") + QLatin1Char('\'') + dayText(m_day) + QLatin1Char('\'')
                         + QStringLiteral(" and ErledVon = ''") + QStringLiteral(" and STORNOID = ''");
    if (!m_prepared->setFilter(open)) {
        m_env.event(QStringLiteral("Medikamente stellen: ") + m_prepared->lastError());
        return false;
    }
    m_prepared->setFiltered(true);
    // The result depends on what is open for the day, not on what this build appended: a second
    // build that appends nothing still returns Prepared while earlier records are unsigned. The
    // INTNR test asks whether there is a number at all, so 0 would count too.
    m_prepared->first();
    *result = !m_prepared->isEmpty() && intOf(m_prepared->value(u"INTNR")) ? Prepared : NothingToPrepare;
    return true;
}

// The order of steps matters: the lock is taken before the shadow is loaded, and the shadow before
// the orders are compared with it. Otherwise another station's build could add records between the
// comparison and the append, and doses would be prepared twice.
int MedPreparation::BuildMedStellList()
{
    m_problems.clear();
    m_appended = 0;
    const std::optional<GroupChoice> group = groupOf(m_group);
    if (!group || (!isAll(m_time) && !timeIndexOf(m_time)) || !m_day.isValid()) {
        if (m_env.messages)
            m_env.messages->warning(invalidSettingsText());
        return Aborted;
    }
    if (!tableExists(m_env, kPrepared)) {
        if (m_env.messages)
            m_env.messages->error(data::DatabaseSession::missingFileText(kPrepared.content));
        return Aborted;
    }
    if (m_env.locks) {
        const QString holder = m_env.locks->acquire(data::WorkLocks::Kind::MS);
        if (!holder.isEmpty()) {
            if (m_env.messages)
                m_env.messages->info(
                    data::WorkLocks::medicationHeldMessage(holder, data::WorkLocks::MedicationPage::Preparation), 10000);
            return Aborted;
        }
    }
    // Created only after the lock was obtained, so the return above, taken when somebody else
    // holds it, does not release it. From here on every way out gives it back.
    const auto release = qScopeGuard([this] {
        if (m_env.locks)
            m_env.locks->release(data::WorkLocks::Kind::MS);
    });
    if (!openPrepared())
        return Aborted;
    loadShadow();
    if (!tableExists(m_env, kOrders)) {
        if (m_env.messages)
            m_env.messages->error(data::DatabaseSession::missingFileText(kOrders.content));
        return Aborted;
    }
    if (!m_orders || !m_orders->isOpen())
        m_orders = openTable(m_env, kOrders, true, data::DatabaseSession::Access::ReadOnly);
    if (!m_orders)
        return Aborted;
    // Missing stock data does not abort the build; the message joins the other problems told at
    // the end.
    if (m_env.stockManaged() && !m_stock.load())
        m_problems << stockTableMissingText();

    const QList<StationResident> residents = m_env.residents ? m_env.residents() : QList<StationResident>();
    const bool progress = residents.size() > 1;
    if (progress && m_env.progress.open)
        m_env.progress.open(waitText(), int(residents.size()));
    QList<data::Record> pending;
    for (qsizetype i = 0; i < residents.size(); ++i) {
        if (m_env.present(residents[i].intnr, m_day))
            buildResident(residents[i], *group, &pending);
        // Absent residents are counted too, so the progress reaches the number it was opened with.
        if (progress && m_env.progress.step)
            m_env.progress.step(int(i + 1));
    }
    if (progress && m_env.progress.close)
        m_env.progress.close();
    m_orders->setFiltered(false);

    // One write for all residents, after the last order was read. m_appended is set only once it
    // has succeeded and stays 0 after a failure.
    if (!pending.isEmpty() && !m_prepared->appendRecords(pending)) {
        m_env.event(QStringLiteral("Medikamente stellen: ") + m_prepared->lastError());
        if (m_env.messages)
            m_env.messages->error(data::DatabaseSession::userText(m_prepared->lastError()), 10000);
        return Aborted;
    }
    m_appended = int(pending.size());
    int result = Aborted;
    if (!finishBuild(&result))
        return Aborted;
    // Several orders can give the same text, for instance two damaged ones of the same medication
    // and resident; it is told once.
    m_problems.removeDuplicates();
    tell(m_problems);
    return result;
}

// Copies the view that finishBuild left, so it has to run after a successful build and before
// SaveGestMed, which closes the preparation table.
bool MedPreparation::FillMedStellWorkTab()
{
    if (!m_prepared || !m_prepared->isOpen())
        return false;
    m_work = m_env.session->workTable(kPreparedWorkName);
    return fillWorkTable(*m_work, *m_prepared);
}

// Takes the name of a time, not of the column the dose is read from; administrationTimes() leads
// from one to the other. An unknown name or a missing work table gives DoseNone, the same as no
// dose.
int MedPreparation::WrongDB(const QString &fieldName) const
{
    const std::optional<int> time = timeIndexOf(fieldName);
    if (!m_work || !time)
        return DoseNone;
    return doseCode(textOf(*m_work, administrationTimes()[size_t(*time)].preparedColumn), m_env.useStrongMedCheck);
}

QString MedPreparation::GetDosisString() const
{
    QString out;
    if (!m_work)
        return out;
    for (const AdministrationTime &t : administrationTimes()) {
        // Each valid dose gets its own pair of bars: doses 1 and 2 under the tags X and Y give
        // "|X: 1||Y: 2|". Blank and broken doses are left out.
        if (WrongDB(t.columnName) == DoseValid)
            out += QLatin1Char('|') + t.tag + QStringLiteral(": ") + textOf(*m_work, t.preparedColumn) + QLatin1Char('|');
    }
    return out;
}

MedButtonList MedPreparation::GenMedStellSelectButtons()
{
    MedButtonList list;
    list.range = grids::Range::MedsToPrepare;
    list.items.append(allButton());
    m_errors = 0;
    if (!m_work || !m_work->isOpen())
        return list;
    // The KB order keeps the records of a resident together, which the row break below depends on.
    m_work->setIndexName(QStringLiteral("KB"));
    int previous = -1;
    for (bool ok = m_work->first(); ok; ok = m_work->next()) {
        const QString kbz = textOf(*m_work, u"KBZ");
        if (kbz.isEmpty())
            continue;
        bool anyValid = false;
        bool anyBroken = false;
        for (const AdministrationTime &t : administrationTimes()) {
            const int code = WrongDB(t.columnName);
            anyValid = anyValid || code == DoseValid;
            anyBroken = anyBroken || code == DoseNotANumber;
        }
        // One valid dose is enough for a button, even beside a broken one, and such a record is
        // not counted as an error. Only a record with broken doses and no valid one raises the
        // count; one without any dose is dropped silently.
        if (!anyValid) {
            if (anyBroken)
                ++m_errors;
            continue;
        }
        MedButtonItem item;
        item.key = intOf(m_work->value(u"INTNR")).value_or(-1);
        item.bnr = intOf(m_work->value(u"BNR")).value_or(-1);
        item.hint = kbz;
        item.label = kbz + QLatin1Char('\n') + textOf(*m_work, u"Medikament") + QStringLiteral(" (")
                     + textOf(*m_work, u"MedEinheit") + QStringLiteral(")\n") + GetDosisString();
        item.narcotic = flagOf(*m_work, u"BTM");
        item.secondMarker = m_env.stockManaged() && !flagOf(*m_work, u"BestandOK");
        // The list already holds the "alle" button, so a size above 1 means that a medication came
        // before. The first medication therefore never starts a new row.
        item.groupBreak = list.items.size() > 1 && item.bnr != previous;
        previous = item.bnr;
        list.items.append(item);
    }
    return list;
}

MedPreparation::Saved MedPreparation::SaveGestMed(const QList<int> &keys)
{
    Saved saved;
    if (keys.isEmpty() || !openPrepared())
        return saved;
    // The table is dropped on every way out from here, so workTable() stays usable but
    // preparedTable() returns null until the next build or save opens it again.
    const auto closing = qScopeGuard([this] {
        if (m_prepared)
            m_prepared->close();
        m_prepared.reset();
        m_stock.close();
    });
    for (int key : keys) {
        if (key == -1 || !m_prepared->locate(QStringLiteral("INTNR"), key))
            continue;
        // Passed over without a message and before edit(), so the record is not locked for
        // nothing.
        if (m_env.stockManaged() && !flagOf(*m_prepared, u"BestandOK"))
            continue;
        const QString name = recordName(textOf(*m_prepared, u"KBZ"), textOf(*m_prepared, u"Medikament"));
        // Read again under the record's lock: another terminal may have signed or
        // cancelled it since the list was built.
        if (!m_prepared->edit()) {
            saved.notSigned << name + QStringLiteral(": ") + data::DatabaseSession::userText(m_prepared->lastError());
            continue;
        }
        // Cancellation is tested first: a record both signed and cancelled is reported as
        // cancelled. Each early exit calls cancel() to end the edit begun above.
        if (!textOf(*m_prepared, u"STORNOID").isEmpty()) {
            m_prepared->cancel();
            saved.cancelledMeanwhile << name;
            continue;
        }
        if (const QString by = textOf(*m_prepared, u"ErledVon"); !by.isEmpty()) {
            m_prepared->cancel();
            saved.signedElsewhere << name + QStringLiteral(" (von ") + by + QLatin1Char(')');
            continue;
        }
        if (!m_prepared->setValue(u"ErledVon", m_env.loginName) || !m_prepared->post()) {
            saved.notSigned << name + QStringLiteral(": ") + data::DatabaseSession::userText(m_prepared->lastError());
            m_prepared->cancel();
            continue;
        }
        // The signature is already written at this point. If the booking below fails, the record
        // stays signed and counted, and the medication is listed under notBooked.
        ++saved.signedCount;
        // BookPreparedStock, for the record just signed.
        QString why;
        // The amount booked is the sum of the doses in the preparation record itself, not of the
        // order, which may have changed since the build.
        const MedStock::Booking booking = m_stock.bookOnce(
            *m_prepared, [](const data::Dataset &r) { return std::optional<double>(SumDoses(preparedDoses(r))); },
            &why);
        noteBooking(booking, name, why, &saved.booked, &saved.notBooked);
    }
    // The messages come after the loop, one per kind of outcome, so a long selection does not
    // bring up one for every record.
    if (m_env.messages) {
        if (!saved.signedElsewhere.isEmpty())
            m_env.messages->info(signedElsewhereText(saved.signedElsewhere), 10000);
        if (!saved.cancelledMeanwhile.isEmpty())
            m_env.messages->info(cancelledMeanwhileText(saved.cancelledMeanwhile), 10000);
        if (!saved.notSigned.isEmpty())
            m_env.messages->error(notSignedText(saved.notSigned), 10000);
        if (!saved.notBooked.isEmpty())
            m_env.messages->error(notBookedText(saved.notBooked), 10000);
    }
    return saved;
}

} // namespace trovix::medication
