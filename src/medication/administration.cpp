/*
 * Lists the prepared medication doses of one day and one administration time as buttons and
 * records the chosen ones as given. openLists stores the settings, copies the prepared and the
 * given records into work tables and builds the button list from them; SaveMedNach works on that
 * state, so it follows a successful openLists. A dose counts as given when the key made by
 * givenKey is in a set loaded from the given records, and listing, saving and the pending counts
 * share this test. Doses of absent residents are cancelled in the prepared table instead of being
 * recorded. close drops the tables, the keys and the work lock.
 */
#include "medication/administration.h"

#include "common/clock.h"
#include "data/keylock.h"
#include "data/memtable.h"
#include "data/paradox/pxtable.h"
#include "data/recordstamp.h"
#include "data/session.h"
#include "data/worklocks.h"
#include "medication/orders.h"
#include "services/fieldvalues.h"
#include "stations/stations.h"
#include "services/storno.h"
#include "shell/messages.h"

#include <QScopeGuard>

namespace trovix::medication {

using services::flagOf;
using services::intOf;
using services::textOf;

namespace {

// Makes a filter literal. Doubling the apostrophe keeps it from ending the literal early: O'Neil
// becomes 'O''Neil'.
QString quoted(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

} // namespace

// Empty when the settings name no known administration time; timeCode then comes out empty too.
QString AdministrationSettings::columnName() const
{
    const std::optional<int> i = timeIndex();
    return i ? administrationTimes()[size_t(*i)].columnName : QString();
}

// The first two letters of the column name in capitals, so a column called "abc" would give "AB".
// writeAdministrations stamps this on each new record.
QString AdministrationSettings::timeCode() const
{
    return columnName().left(2).toUpper();
}

// Identity of a dose for the "already given" test. Trimming and lower case make "Med A " and "med
// a" the same medication, and the separator keeps neighbouring parts from running together. The
// dose is compared as text, so "1" and "1,0" are two different doses. Both sides of a comparison
// must be built here.
QString givenKey(int bnr, const QDate &day, const QString &medication, const QString &dose, const QString &code)
{
    return QStringList{QString::number(bnr), dayText(day), medication.trimmed(), dose.trimmed(), code.trimmed()}
        .join(QChar(0x1f))
        .toLower();
}

// An empty result means that the record takes no part in the comparison; loadGivenKeys leaves it
// out of the set.
QString givenKeyOf(const data::Dataset &record)
{
    // An as-needed dose is no prepared dose: it must not hide the regular dose of the
    // same medication at that time from the list.
    if (flagOf(record, u"BeiBedarf"))
        return {};
    // A missing resident number becomes −1, the same fallback the prepared side uses when it
    // builds its keys.
    return givenKey(intOf(record.value(u"BNR")).value_or(-1), services::dateOf(record.value(u"DATUM")),
                    textOf(record, u"Medikament"), textOf(record, u"Dosis"), textOf(record, u"SCHICHTCOLOR"));
}

QString MedAdministration::invalidSettingsText()
{
    return QStringLiteral("Mindestens ein Vorgabewert ist ungültig. Bitte korrigieren.");
}

QString MedAdministration::invalidTimeText(const QString &typed)
{
    return typed + QStringLiteral(" ist keine gültige Uhrzeit!");
}

QString MedAdministration::nothingToGiveText()
{
    return QStringLiteral("Es wurden keine gestellten Medikamente entsprechend der Vorgaben gefunden oder es wurden "
                          "bereits alle gestellten Medikamente als ")
           + QStringLiteral("\"verabreicht\"") + QStringLiteral(" erfasst.");
}

QString MedAdministration::recordedElsewhereText(const QStringList &which)
{
    return QStringLiteral("Folgende Medikamente sind für diesen Tag, diese Gabezeit und diese Dosis bereits als "
                          "verabreicht erfasst (z. B. an einem anderen Computer) und wurden nicht noch einmal "
                          "erfasst:\n")
           + which.join(QLatin1Char('\n'));
}

QString MedAdministration::failedText(const QStringList &which)
{
    return QStringLiteral("Folgende Medikamente konnten nicht erfasst werden:\n") + which.join(QLatin1Char('\n'));
}

MedAdministration::MedAdministration(MedEnvironment env) : m_env(std::move(env)) {}

MedAdministration::~MedAdministration()
{
    close();
}

// Can be called repeatedly: the two database tables are reset to null, while the work tables are
// only closed and keep their pointers, which is why other methods also ask isOpen(). The work lock
// is given back last, after the tables are closed. The settings and the button list stay as they
// were.
void MedAdministration::close()
{
    for (auto *t : {&m_prepared, &m_given}) {
        if (*t)
            (*t)->close();
        t->reset();
    }
    if (m_preparedWork)
        m_preparedWork->close();
    if (m_givenWork)
        m_givenWork->close();
    m_givenKeys.clear();
    if (m_env.locks)
        m_env.locks->release(data::WorkLocks::Kind::MN);
}

// Suggests an administration time and clock text for the present moment. The last medication
// window found is remembered in m_kept, so a later call outside any window still proposes that
// one.
MedAdministration::Preset MedAdministration::PresetAdministrationTime()
{
    const QTime now = Clock::instance().time();
    if (m_env.station) {
        // The search works on a copy of the station, which afterwards becomes m_windows.
        stations::Station station = *m_env.station;
        station.FindMedicationWindow(*m_env.session, now);
        if (!station.medicationWindowName().isEmpty())
            m_kept = {station.medicationWindowName(), station.medicationWindowStart()};
        // Moving has to come last, because the window name and start are read from the copy just
        // before.
        m_windows = std::move(station);
    }
    // The clock fallback goes into the returned preset only. m_kept stays without it, so the next
    // call takes the time of that moment again.
    Preset preset = m_kept;
    if (preset.clockText.isEmpty())
        preset.clockText = clockText(now);
    return preset;
}

// The shifts in use at the station, in the fixed order early, day, late, night. Empty without a
// station.
QStringList MedAdministration::shiftItems() const
{
    QStringList out;
    for (stations::ShiftKind kind : {stations::ShiftKind::Early, stations::ShiftKind::Day, stations::ShiftKind::Late,
                                     stations::ShiftKind::Night}) {
        if (m_env.station && m_env.station->shift(kind).used)
            out << stations::shiftName(kind);
    }
    return out;
}

// Checks in two stages: a missing or past value brings a general warning, while a filled-in time
// that cannot be read brings an error quoting what was typed. openLists does not run this check
// itself.
bool MedAdministration::checkSettings(const AdministrationSettings &s) const
{
    // Today is accepted; only earlier days are refused.
    if (!s.day.isValid() || s.day < Clock::instance().today() || !s.timeIndex() || s.clockText.trimmed().isEmpty()
        || s.shift.trimmed().isEmpty()) {
        if (m_env.messages)
            m_env.messages->warning(invalidSettingsText());
        return false;
    }
    if (!s.clock()) {
        if (m_env.messages)
            m_env.messages->error(invalidTimeText(s.clockText));
        return false;
    }
    return true;
}

// Opens the prepared table or reuses the open one, and replaces its filter on each call. With
// signedOnly, only records with ErledVon filled and STORNOID empty remain, which is what the list
// is built from; without it, the filter is the plain day filter, as used before a cancellation.
bool MedAdministration::openPrepared(bool signedOnly)
{
    if (!m_prepared || !m_prepared->isOpen())
        m_prepared = openTable(m_env, kPrepared);
    if (!m_prepared)
        return false;
    const QString filter = signedOnly ? QStringLiteral("Datum=") + quoted(dayText(m_settings.day))
                                            + QStringLiteral(" and ErledVon <> ''") + QStringLiteral(" and STORNOID = ''")
                                      : dayFilter(m_settings.day);
    if (!m_prepared->setFilter(filter)) {
        m_env.event(kAdministrationProgram + QStringLiteral(": ") + m_prepared->lastError());
        return false;
    }
    m_prepared->setFiltered(true);
    return true;
}

// Limits the given table to the shift and day of the settings. The keys of given doses do not come
// from this view: FillMedNachWorkTab and writeAdministrations read the whole day.
bool MedAdministration::openGiven()
{
    if (!m_given || !m_given->isOpen())
        m_given = openTable(m_env, kGiven);
    if (!m_given)
        return false;
    const QString filter = QStringLiteral("Schicht=") + quoted(m_settings.shift) + QStringLiteral(" and Datum=")
                           + quoted(dayText(m_settings.day));
    if (!m_given->setFilter(filter)) {
        m_env.event(kAdministrationProgram + QStringLiteral(": ") + m_given->lastError());
        return false;
    }
    m_given->setFiltered(true);
    return true;
}

MedAdministration::ListResult MedAdministration::openLists(const AdministrationSettings &settings)
{
    m_settings = settings;
    // Refused and Failed leave this list with "alle" alone; NoPreparations and NothingToGive empty
    // it completely.
    m_buttons = MedButtonList{grids::Range::MedsToGive, {allButton()}};
    // Still held from a list that found nothing to give: taking it again would read our
    // own file as the leftover of a crash.
    if (m_env.locks && !m_env.locks->isHeld(data::WorkLocks::Kind::MN)) {
        // An empty answer means the lock was obtained; otherwise it names the holder, who is shown
        // in the message.
        const QString holder = m_env.locks->acquire(data::WorkLocks::Kind::MN);
        if (!holder.isEmpty()) {
            if (m_env.messages)
                m_env.messages->info(data::WorkLocks::medicationHeldMessage(
                                         holder, data::WorkLocks::MedicationPage::AdministrationRecord),
                                     10000);
            return ListResult::Refused;
        }
    }
    if (!tableExists(m_env, kPrepared)) {
        if (m_env.messages)
            m_env.messages->error(data::DatabaseSession::missingFileText(kPrepared.content));
        m_buttons.items.clear();
        return ListResult::NoPreparations;
    }
    auto giveBack = qScopeGuard([this] {
        if (m_env.locks)
            m_env.locks->release(data::WorkLocks::Kind::MN);
    });
    if (!openPrepared(true) || !openGiven())
        return ListResult::Failed;
    m_preparedWork = m_env.session->workTable(kPreparedWorkName);
    // Both copies must be complete before the buttons are made: WrongDB reads the prepared copy
    // and looks up each dose in the keys that FillMedNachWorkTab loads.
    if (!fillWorkTable(*m_preparedWork, *m_prepared) || !FillMedNachWorkTab()) {
        if (m_env.messages)
            m_env.messages->error(data::DatabaseSession::cannotOpenText(kGiven.content), 10000);
        return ListResult::Failed;
    }
    m_buttons = GenMedNachSelectButtons();
    if (!m_buttons.hasMedications()) {
        if (m_env.messages)
            m_env.messages->info(nothingToGiveText());
        m_buttons.items.clear();
        giveBack.dismiss();
        return ListResult::NothingToGive;
    }
    return ListResult::Listed;
}

// Reads whatever the caller's filter lets through and sets none itself. The set is emptied first,
// so keys of an earlier day or list do not survive.
void MedAdministration::loadGivenKeys(data::Dataset &given, QSet<QString> *keys) const
{
    keys->clear();
    for (bool ok = given.first(); ok; ok = given.next()) {
        const QString key = givenKeyOf(given);
        if (!key.isEmpty())
            keys->insert(key);
    }
}

// Copies the day's given records and loads m_givenKeys from the copy. It needs the given table
// open and a valid day in the settings.
bool MedAdministration::FillMedNachWorkTab()
{
    if (!m_given || !m_given->isOpen() || !m_settings.day.isValid())
        return false;
    m_givenWork = m_env.session->workTable(kGivenWorkName);
    // Every shift's records of the day, cancelled ones too: a dose recorded in another
    // shift, or recorded and cancelled, is not offered again.
    bool filled = false;
    // The callback gets its own table object, so the shift filter on m_given stays untouched. If
    // the callback does not run or its filter fails, filled remains false and the old keys are
    // kept.
    m_env.session->lookup(data::DatabaseSession::Folder::Station, kGiven.fileName, [&](data::PxTable &tx) {
        if (tx.setFilter(dayFilter(m_settings.day))) {
            tx.setFiltered(true);
            filled = fillWorkTable(*m_givenWork, tx);
        }
    });
    if (filled)
        loadGivenKeys(*m_givenWork, &m_givenKeys);
    return filled;
}

// Judges the dose of the current prepared work record at the given time. DoseNone stands for a
// missing work table or unknown time, other codes come from doseCode, and a valid dose turns into
// DoseGiven when its key is already recorded. The caller positions the work table first.
int MedAdministration::WrongDB(const QString &fieldName) const
{
    const std::optional<int> time = timeIndexOf(fieldName);
    if (!m_preparedWork || !time)
        return DoseNone;
    const data::MemTable &work = *m_preparedWork;
    const QString dose = textOf(work, administrationTimes()[size_t(*time)].preparedColumn);
    const int code = doseCode(dose, m_env.useStrongMedCheck);
    if (code != DoseValid)
        return code;
    // The day is taken from the settings, which matches because the work table was filled through
    // a filter for that same day.
    const QString key = givenKey(intOf(work.value(u"BNR")).value_or(-1), m_settings.day,
                                 textOf(work, u"Medikament"), dose, administrationTimes()[size_t(*time)].code);
    return m_givenKeys.contains(key) ? DoseGiven : DoseValid;
}

// The dose text as stored in the current prepared work record; empty for an unknown time.
QString MedAdministration::GetBTNDosisString(const QString &dayString) const
{
    const std::optional<int> time = timeIndexOf(dayString);
    if (!m_preparedWork || !time)
        return {};
    return textOf(*m_preparedWork, administrationTimes()[size_t(*time)].preparedColumn);
}

QString MedAdministration::GetDosisStringMNach(const QString &dayString) const
{
    const std::optional<int> time = timeIndexOf(dayString);
    if (!time)
        return {};
    // Index 3 is worded "zur Nacht" instead of its column name, so a dose of "1" there reads "zur
    // Nacht: 1".
    const QString name = *time == 3 ? QStringLiteral("zur Nacht") : administrationTimes()[size_t(*time)].columnName;
    return name + QStringLiteral(": ") + GetBTNDosisString(dayString);
}

// Without windows, with an index outside 0 to 3 or with an invalid window end, nothing is reported
// as overdue.
bool MedAdministration::isOverdue(int timeIndex, const QDate &day, const QDateTime &now) const
{
    if (!windows() || timeIndex < 0 || timeIndex > 3 || !day.isValid())
        return false;
    const stations::Station::MedicationWindow w = windows()->medicationWindow(timeIndex);
    if (!w.to.isValid())
        return false;
    // One hour of grace after the window ends: with an end at 09:00, a dose is not yet overdue at
    // 10:00 sharp, only after it.
    return QDateTime(day, w.to).addSecs(3600) < now;
}

// Makes one button per prepared record that has a KBZ and a valid dose not yet given. "alle"
// always stands first, so an empty result still holds one entry. The loop moves the work table's
// current record, on which WrongDB and the dose text methods depend.
MedButtonList MedAdministration::GenMedNachSelectButtons()
{
    MedButtonList list{grids::Range::MedsToGive, {allButton()}};
    const std::optional<int> time = m_settings.timeIndex();
    if (!m_preparedWork || !m_preparedWork->isOpen() || !time)
        return list;
    const QString column = m_settings.columnName();
    // Worked out once, since all buttons of the list share the same day and time.
    const bool overdue = isOverdue(*time, m_settings.day, Clock::instance().now());
    data::MemTable &work = *m_preparedWork;
    // groupBreak compares a record only with the button before it, so the grouping relies on this
    // order keeping one resident's records together.
    work.setIndexName(QStringLiteral("KB"));
    int previous = -1;
    for (bool ok = work.first(); ok; ok = work.next()) {
        const QString kbz = textOf(work, u"KBZ");
        if (kbz.isEmpty() || WrongDB(column) != DoseValid)
            continue;
        const QString unit = textOf(work, u"MedEinheit");
        MedButtonItem item;
        // A record without a number gets key −1, which SaveMedNach skips.
        item.key = intOf(work.value(u"INTNR")).value_or(-1);
        item.bnr = intOf(work.value(u"BNR")).value_or(-1);
        item.hint = kbz;
        // Three lines: KBZ, medication with its unit in brackets ("?" if there is none), then time
        // and dose.
        item.label = kbz + QLatin1Char('\n') + textOf(work, u"Medikament") + QStringLiteral(" (")
                     + (unit.isEmpty() ? QStringLiteral("?") : unit) + QStringLiteral(")\n")
                     + GetDosisStringMNach(column);
        item.value = GetBTNDosisString(column);
        item.narcotic = flagOf(work, u"BTM");
        // Set when the resident is not present on that day. SaveMedNach reads this marker to
        // cancel the dose instead of recording it as given.
        item.secondMarker = !m_env.present(item.bnr, m_settings.day);
        item.overdue = overdue;
        // Residents 7, 7, 9 give a break before the third button only; the size test keeps one
        // from following directly after "alle".
        item.groupBreak = list.items.size() > 1 && item.bnr != previous;
        previous = item.bnr;
        list.items.append(item);
    }
    return list;
}

// Cancels in the prepared table itself, not in the work copy, so openPrepared must have run
// before. A key that is not found changes nothing, and only a successful cancellation is counted.
void MedAdministration::cancelAbsent(int key, Saved *saved)
{
    if (!m_prepared || !m_prepared->locate(QStringLiteral("INTNR"), key))
        return;
    services::Storno::Environment env;
    env.session = m_env.session;
    env.messages = m_env.messages;
    // The login name and the kz(18) value are copied into the callbacks, so these do not refer
    // back to m_env.
    env.loginName = [name = m_env.loginName] { return name; };
    env.kz18 = [kz18 = m_env.kz(18)] { return kz18; };
    services::Storno storno(env);
    if (storno.cancelWithReason(*m_prepared, kPreparationProgram, absentReason()))
        ++saved->cancelledAbsent;
}

// Records the doses in two steps: each key is checked and turned into a pending record, then all
// pending records are appended together. SaveMedNach has already made sure that the time index and
// clock have values, which are dereferenced here without a test.
bool MedAdministration::writeAdministrations(const QList<int> &keys, Saved *saved)
{
    if (keys.isEmpty())
        return true;
    if (!m_given || !m_given->isOpen())
        m_given = openTable(m_env, kGiven);
    if (!m_given)
        return false;
    // For failures that hit the whole batch: each medication still found in the work table is
    // listed with the same reason. It returns false so that callers can return its result
    // directly.
    auto failAll = [&](const QString &why) {
        for (int key : keys) {
            if (m_preparedWork->locate(QStringLiteral("INTNR"), key))
                saved->failed << recordName(textOf(*m_preparedWork, u"KBZ"), textOf(*m_preparedWork, u"Medikament"))
                                     + QStringLiteral(": ") + why;
        }
        return false;
    };
    // Two terminals that built their lists before either saved would both record the
    // same dose: under this lock the day's records are read once more and only then
    // are the new ones written.
    data::KeyLock lock(*m_given, kAdministrationProgram + QLatin1Char(' ') + dayText(m_settings.day),
                       m_env.recordWaitMs);
    // The lock name contains the day, so only saves for the same day compete for it. It is held
    // until the function returns and therefore covers the append as well.
    if (!lock.isHeld())
        return failAll(data::DatabaseSession::userText(kGiven.fileName + QStringLiteral(": locked by another program")));
    // Replaces the shift filter set by openGiven; otherwise a dose recorded in another shift would
    // be missed.
    if (!m_given->setFilter(dayFilter(m_settings.day)))
        return failAll(data::DatabaseSession::userText(m_given->lastError()));
    m_given->setFiltered(true);
    // Read afresh under the lock, because m_givenKeys dates from when the list was built.
    QSet<QString> recorded;
    loadGivenKeys(*m_given, &recorded);

    const int time = *m_settings.timeIndex();
    const AdministrationTime &at = administrationTimes()[size_t(time)];
    RecordBuilder builder(m_given->fields());
    QList<data::Record> pending;
    for (int key : keys) {
        if (!m_preparedWork->locate(QStringLiteral("INTNR"), key))
            continue;
        const data::MemTable &p = *m_preparedWork;
        const int bnr = intOf(p.value(u"BNR")).value_or(-1);
        const QString kbz = textOf(p, u"KBZ");
        const QString medikament = textOf(p, u"Medikament");
        const QString dose = textOf(p, at.preparedColumn);
        const QString name = recordName(kbz, medikament) + QStringLiteral(" (") + GetDosisStringMNach(at.columnName)
                             + QLatin1Char(')');
        const QString givenAs = givenKey(bnr, m_settings.day, medikament, dose, at.code);
        // Reported by name but not counted as a failure; the remaining keys are still processed.
        if (recorded.contains(givenAs)) {
            saved->recordedElsewhere << name;
            continue;
        }
        data::RecordStamp stamp;
        // The record carries the day and time entered in the settings, not the moment of saving.
        stamp.now = QDateTime(m_settings.day, *m_settings.clock());
        stamp.residentNumber = bnr;
        stamp.loginName = m_env.loginName;
        stamp.shiftName = m_settings.shift;
        stamp.shiftColor = m_settings.timeCode();
        // The chain stops at the first value the builder rejects, and its error text is reported
        // for this medication alone. INTVERORDNR receives the INTNR of the prepared record,
        // linking the two.
        bool fine = builder.start(stamp) && builder.set(u"KBZ", kbz) && builder.set(u"INTVERORDNR", key)
                    && builder.set(u"MedID", p.value(u"MedID")) && builder.set(u"MEDIKAMENT", medikament)
                    && builder.set(u"BTM", flagOf(p, u"BTM")) && builder.set(u"Einheit", textOf(p, u"MedEinheit"))
                    && builder.set(u"Dosis", dose) && builder.set(u"ERLEDVON", m_env.loginName);
        if (!fine) {
            saved->failed << name + QStringLiteral(": ") + builder.error();
            continue;
        }
        // Also catches duplicates within this batch: of two chosen records with the same resident,
        // medication and dose, the first is written and the second lands in recordedElsewhere.
        recorded.insert(givenAs);
        pending.append(builder.take());
    }
    // If the append fails, written stays 0 and the reason is listed once, without medication
    // names.
    if (!pending.isEmpty() && !m_given->appendRecords(pending)) {
        m_env.event(kAdministrationProgram + QStringLiteral(": ") + m_given->lastError());
        saved->failed << data::DatabaseSession::userText(m_given->lastError());
        return false;
    }
    saved->written = int(pending.size());
    return true;
}

// Divides the chosen keys: those marked as absent are cancelled at once, the others are collected
// and written together afterwards. Without keys, an open work table, a time or a readable clock,
// an empty result comes back and no message is shown.
MedAdministration::Saved MedAdministration::SaveMedNach(const QList<int> &keys)
{
    Saved saved;
    if (keys.isEmpty() || !m_preparedWork || !m_preparedWork->isOpen() || !m_settings.timeIndex()
        || !m_settings.clock())
        return saved;
    QList<int> toWrite;
    for (int key : keys) {
        if (key == -1 || !m_preparedWork->locate(QStringLiteral("INTNR"), key))
            continue;
        const MedButtonItem *button = m_buttons.find(key);
        // A key that has no button in the list is treated as an ordinary dose to record.
        if (button && button->secondMarker) {
            if (!openPrepared(false))
                continue;
            cancelAbsent(key, &saved);
        } else {
            toWrite << key;
        }
    }
    // The return value is not needed here, since failures and counts arrive through saved.
    writeAdministrations(toWrite, &saved);
    if (m_env.messages) {
        if (!saved.recordedElsewhere.isEmpty())
            m_env.messages->info(recordedElsewhereText(saved.recordedElsewhere), 10000);
        if (!saved.failed.isEmpty())
            m_env.messages->error(failedText(saved.failed), 10000);
    }
    return saved;
}

// Times with nothing open are left out: counts of 2, 0 and 1 list only the first and third time.
QString MedAdministration::pendingText(const QList<Pending> &counts)
{
    QStringList open;
    for (const Pending &c : counts) {
        if (c.count > 0)
            open << c.timeName + QStringLiteral(": ") + QString::number(c.count);
    }
    if (open.isEmpty())
        return QStringLiteral("Für diesen Tag sind keine gestellten Medikamente mehr zu verabreichen.");
    return QStringLiteral("Gestellt und noch nicht verabreicht: ") + open.join(QStringLiteral(", "));
}

// Counts, for each administration time, the signed and uncancelled doses of a day that are not yet
// given. It uses neither the settings nor the work tables, so it can run without openLists, and it
// opens both tables read-only.
QList<MedAdministration::Pending> MedAdministration::pendingCounts(const QDate &day)
{
    QList<Pending> out;
    // One entry per time in the order of administrationTimes(), so that index i below addresses
    // the same time in out, in the doses and in the codes.
    for (const AdministrationTime &t : administrationTimes())
        out.append({t.text, 0});
    if (!tableExists(m_env, kPrepared) || !tableExists(m_env, kGiven))
        return out;
    // The given keys must be complete before the prepared records are read, as each dose is
    // checked against them.
    QSet<QString> given;
    m_env.session->lookup(
        data::DatabaseSession::Folder::Station, kGiven.fileName,
        [&](data::PxTable &t) {
            if (t.setFilter(dayFilter(day))) {
                t.setFiltered(true);
                loadGivenKeys(t, &given);
            }
        },
        nullptr, {}, data::DatabaseSession::Access::ReadOnly);
    m_env.session->lookup(
        data::DatabaseSession::Folder::Station, kPrepared.fileName,
        [&](data::PxTable &t) {
            if (!t.setFilter(QStringLiteral("Datum=") + quoted(dayText(day)) + QStringLiteral(" and ErledVon <> ''")
                             + QStringLiteral(" and STORNOID = ''")))
                return;
            t.setFiltered(true);
            for (bool ok = t.first(); ok; ok = t.next()) {
                const Doses doses = preparedDoses(t);
                const int bnr = intOf(t.value(u"BNR")).value_or(-1);
                // One prepared record holds a dose for each time and can count several times: with
                // valid doses at indexes 0 and 2 and neither given, both counts rise by one.
                for (int i = 0; i < kTimeCount; ++i) {
                    const QString &dose = doses[size_t(i)];
                    if (doseCode(dose, m_env.useStrongMedCheck) != DoseValid)
                        continue;
                    if (!given.contains(givenKey(bnr, day, textOf(t, u"Medikament"), dose,
                                                 administrationTimes()[size_t(i)].code)))
                        ++out[i].count;
                }
            }
        },
        nullptr, {}, data::DatabaseSession::Access::ReadOnly);
    return out;
}

} // namespace trovix::medication
