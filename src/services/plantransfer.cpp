/*
 * Turns the residents' time rules into dated planned services and appends those the table does not
 * hold yet. TransferFromPlanning() drives a run: it takes the PT lock, opens the table, indexes
 * its rows for the duplicate test and reads catalogue and rules into hashes. That order matters,
 * because the index is loaded from the open table and the catalogue reader asks it for its fields.
 * Each present resident's rules then pass through ExpandTimeRule() and AppendPlannedService() into
 * m_pending, which writePending() empties in batches. Once the lock is held, errors end in fail(),
 * which closes the tables and gives it back.
 */
#include "services/plantransfer.h"

#include "common/clock.h"
#include "data/memtable.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "data/worklocks.h"
#include "residents/residentlist.h"
#include "stations/stations.h"
#include "shell/messages.h"

#include <algorithm>

namespace trovix::services {

namespace {

// Packs two numbers into one hash key: a fills the upper 32 bits, the low 32 bits of b the lower
// half, so pairKey(3, 5) is 3 * 4294967296 + 5 = 12884901893. The mask keeps the sign bits of a
// negative b out of the half that belongs to a.
qint64 pairKey(int a, qint64 b)
{
    return (qint64(a) << 32) ^ (b & 0xffffffff);
}

QString timeText(const QTime &t)
{
    return t.isValid() ? t.toString(QStringLiteral("hh:mm:ss")) : QString();
}

} // namespace

QString PlanTransfer::missingText(const QString &content)
{
    return QStringLiteral("Die Datei %s wurde nicht gefunden.").replace(QStringLiteral("%s"), content);
}

PlanTransfer::PlanTransfer(Environment environment) : m_env(std::move(environment)) {}

PlanTransfer::~PlanTransfer()
{
    closePlanTables();
}

QString PlanTransfer::shiftIndexFor(const stations::Station &station, const QString &shiftName, const QTime &beginn)
{
    if (shiftName.startsWith(QLatin1Char('N')) && !beginn.isValid())
        return QStringLiteral("4");
    return station.ShiftIndexOfName(shiftName, beginn);
}

QList<PlanResident> PlanTransfer::activeResidents(residents::ResidentList &list)
{
    QList<PlanResident> out;
    // The earlier state is put back at the end, also when BuildResidentList() fails, so a caller
    // that had already suppressed the list finds it unchanged. A failed build gives an empty
    // result.
    const bool wasSuppressed = list.suppressed();
    list.setSuppressed(true);
    if (list.BuildResidentList()) {
        list.FilterActiveResidents();
        data::MemTable &table = list.table();
        for (bool ok = table.first(); ok; ok = table.next()) {
            const std::optional<int> intnr = intOf(table.value(u"INTNR"));
            if (intnr)
                out.append({*intnr, textOf(table.value(u"KBZ"))});
        }
    }
    list.setSuppressed(wasSuppressed);
    return out;
}

void PlanTransfer::event(const QString &text) const
{
    if (m_env.writeEvent)
        m_env.writeEvent(text);
}

// The constant false lets callers write return fail(...). An empty text ends the run silently,
// which is used when a logout stops it and the last write went through.
bool PlanTransfer::fail(const QString &text)
{
    if (!text.isEmpty() && m_env.messages)
        m_env.messages->error(text);
    closePlanTables();
    return false;
}

bool PlanTransfer::present(int intnr) const
{
    if (!m_env.station || !m_env.station->kz(13))
        return true;
    return !m_env.isPresent || m_env.isPresent(intnr, m_planDate);
}

// The destructor, the start of a run and fail() all come here, so it must work with nothing open.
// The lock is released even then, which covers a failure between taking it and opening the table.
// Holders of the pointer from plannedServices() are left with a closed table.
void PlanTransfer::closePlanTables()
{
    if (m_planned)
        m_planned->close();
    m_planned.reset();
    if (m_shadow)
        m_shadow->close();
    m_shadow.reset();
    m_shadowIndex.clear();
    m_catalogue.clear();
    m_rules.clear();
    m_pending.clear();
    if (m_env.locks)
        m_env.locks->release(data::WorkLocks::Kind::PT);
}

bool PlanTransfer::openPlanned()
{
    const data::DatabaseSession::Opened opened = m_env.session->openTable(
        data::DatabaseSession::Folder::Station, plannedServicesFile(), m_env.plannedServicesTerm);
    if (!opened) {
        if (!opened.engineError.isEmpty())
            event(QStringLiteral("Übernahme aus Planung: ") + opened.engineError);
        return fail(opened.message);
    }
    const std::shared_ptr<data::PxTable> table = opened.table;
    // A key that is no autoincrement is drawn past the largest one; the PT lock keeps
    // other terminals from drawing at the same time.
    m_nextKey = 1;
    // The scan runs before the date filter is set, so rows of earlier days count too. With 41 as
    // the largest INTNR the next key is 42; an empty table starts at 1, and a row without a number
    // counts as 0.
    const int key = table->fieldIndex(u"INTNR");
    if (key >= 0 && table->fields().at(key).type != data::FieldType::AutoInc) {
        for (bool ok = table->first(); ok; ok = table->next())
            m_nextKey = std::max(m_nextKey, intOf(table->value(key)).value_or(0) + 1);
    }
    table->addIndex(QStringLiteral("IDXDatum"), {QStringLiteral("DATUM")});
    table->setIndexName(QStringLiteral("IDXDatum"));
    if (!table->setFilter(QStringLiteral("Datum >= ") + filterDate(m_planDate))) {
        event(QStringLiteral("Übernahme aus Planung: ") + table->lastError());
        return fail(data::DatabaseSession::cannotOpenText(m_env.plannedServicesTerm));
    }
    table->setFiltered(true);
    m_planned = table;
    return true;
}

// Groups the existing rows by resident and day, so isDuplicate() walks a short list instead of the
// table. Text is lowered here and in isDuplicate(), which makes the comparison ignore case. The
// index is a snapshot from before the run's first append.
void PlanTransfer::loadShadow()
{
    m_shadow = m_env.session->workTable(shadowName());
    m_shadow->close();
    m_shadow->loadFrom(*m_planned);
    m_shadowIndex.clear();
    for (bool ok = m_shadow->first(); ok; ok = m_shadow->next()) {
        const int bnr = intOf(m_shadow->value(u"BNR")).value_or(-1);
        const QDate day = dateOf(m_shadow->value(u"DATUM"));
        ShadowRow row;
        row.lstnr = textOf(m_shadow->value(u"LSTNR")).toLower();
        row.schicht = textOf(m_shadow->value(u"SCHICHT")).toLower();
        row.beginn = timeText(timeOf(m_shadow->value(u"BEGINN")).time);
        row.intBtrLstNr = textOf(m_shadow->value(u"INTBTRLSTNR")).toLower();
        m_shadowIndex[pairKey(bnr, day.toJulianDay())].append(row);
    }
}

bool PlanTransfer::readCatalogue()
{
    static const char16_t *const copied[][2] = {
        {u"INTLeistNr", u"INTLSTNR"}, {u"ANZAHL", u"ANZAHL"},     {u"LSTNR", u"LSTNR"},
        {u"LSTNAME", u"LSTNAME"},     {u"SCHICHT", u"SCHICHT"},   {u"SCHICHTCOLOR", u"SCHICHTCOLOR"},
        {u"VERKNUEPF", u"VERKNUEPF"}, {u"Dauer", u"Dauer"},       {u"Individual", u"Individual"},
        {u"Grad", u"Grad"},
    };
    QString message;
    const bool read = m_env.session->lookup(
        data::DatabaseSession::Folder::Station, catalogueFile(),
        [this](data::PxTable &cat) {
            m_copyFields.clear();
            QList<int> columns;
            for (const auto &pair : copied) {
                const int from = cat.fieldIndex(pair[0]);
                // A pair is used only if both tables have the column. columns and m_copyFields
                // grow together, so entry i of a row's values belongs to entry i of m_copyFields;
                // AppendPlannedService() relies on that.
                if (from >= 0 && m_planned->hasField(pair[1])) {
                    m_copyFields.append({cat.fields().at(from).name, QString::fromUtf16(pair[1])});
                    columns.append(from);
                }
            }
            for (bool ok = cat.first(); ok; ok = cat.next()) {
                const std::optional<int> bnr = intOf(cat.value(u"BNR"));
                const std::optional<int> master = intOf(cat.value(u"Master"));
                if (!bnr || !master)
                    continue;
                CatalogueRow row;
                row.datum = dateOf(cat.value(u"DATUM"));
                for (int c : columns)
                    row.values.append(cat.value(c));
                row.lstnr = textOf(cat.value(u"LSTNR"));
                row.schicht = textOf(cat.value(u"SCHICHT"));
                // insert() replaces an entry with the same key, so of several rows for one BNR and
                // Master the last one read counts.
                m_catalogue.insert(pairKey(*bnr, *master), row);
            }
        },
        &message);
    if (!read)
        event(QStringLiteral("Übernahme aus Planung: ") + message);
    return read;
}

bool PlanTransfer::readRules()
{
    QString message;
    const bool read = m_env.session->lookup(
        data::DatabaseSession::Folder::Station, timeRulesFile(),
        [this](data::PxTable &rules) {
            for (bool ok = rules.first(); ok; ok = rules.next()) {
                TimeRule rule = TimeRule::fromRow(rules);
                if (rule.bnr >= 0)
                    m_rules[rule.bnr].append(rule);
            }
        },
        &message);
    // The sort is stable, so rules with the same master keep the order in which they were read.
    for (QList<TimeRule> &list : m_rules)
        std::stable_sort(list.begin(), list.end(),
                         [](const TimeRule &a, const TimeRule &b) { return a.master < b.master; });
    if (!read)
        event(QStringLiteral("Übernahme aus Planung: ") + message);
    return read;
}

bool PlanTransfer::TransferFromPlanning()
{
    // readRules() appends to m_rules, so rules left from an earlier run would be expanded twice. A
    // PT lock still held is also given back before it is asked for again.
    closePlanTables();
    m_appended = 0;
    m_skipped = 0;
    // Read once per run, so the filter, the presence test and the expansion agree on the day even
    // if midnight passes meanwhile.
    m_planDate = Clock::instance().today();
    const QString folder = m_env.session->folder(data::DatabaseSession::Folder::Station);

    if (!data::PxTable::exists(folder, plannedServicesFile()))
        return fail(missingText(m_env.plannedServicesTerm));
    if (m_env.locks) {
        const QString holder = m_env.locks->acquire(data::WorkLocks::Kind::PT);
        if (!holder.isEmpty()) {
            if (m_env.messages)
                m_env.messages->info(data::WorkLocks::planningHeldMessage(holder), 10000);
            return false;
        }
    }
    if (!openPlanned())
        return false;
    loadShadow();

    if (!data::PxTable::exists(folder, catalogueFile()))
        return fail(missingText(QStringLiteral("Leistungskatalog ") + m_env.residentsTerm));
    if (!data::PxTable::exists(folder, timeRulesFile()))
        return fail(missingText(QStringLiteral("Leistungskatalog/Leistungszeiten")));
    if (!readCatalogue())
        return fail(data::DatabaseSession::cannotOpenText(QStringLiteral("Leistungskatalog ") + m_env.residentsTerm));
    if (!readRules())
        return fail(data::DatabaseSession::cannotOpenText(QStringLiteral("Leistungskatalog/Leistungszeiten")));

    const QList<PlanResident> residents = m_env.residents ? m_env.residents() : QList<PlanResident>();
    const bool withProgress = residents.size() > 1 && m_env.progress;
    if (withProgress)
        m_env.progress(true);
    for (const PlanResident &resident : residents) {
        if (!present(resident.intnr))
            continue;
        for (const TimeRule &rule : m_rules.value(resident.intnr)) {
            // The batch size is tested only after a whole rule, so a batch can pass the limit: 199
            // prepared services and a rule that adds 3 are written as 202.
            ExpandTimeRule(resident, rule);
            const bool stop = m_env.closeSignalFired && m_env.closeSignalFired();
            // What was prepared before a logout is written like any other batch, so a
            // stop leaves the day's plan as far as it got, never a half of a batch.
            if (stop || m_pending.size() >= kBatchRecords)
                writePending();
            if (m_writeFailed || stop) {
                if (withProgress)
                    m_env.progress(false);
                // A stop after a good write passes an empty text. The flag is reset because
                // writePending() refuses every later write while it is set, including those of the
                // next run.
                const QString text = m_writeFailed ? m_writeError : QString();
                m_writeFailed = false;
                return fail(text);
            }
        }
        // A resident's planned services of the day go in together.
        writePending();
    }
    writePending();
    if (withProgress)
        m_env.progress(false);
    // The check inside the loop runs only after a rule, so a write that failed at the end of the
    // last resident's rules is noticed here.
    if (m_writeFailed) {
        m_writeFailed = false;
        return fail(m_writeError);
    }
    // The lookup data is needed only while rules are expanded. closePlanTables() would be too much
    // here, as m_planned and the PT lock outlast a successful run.
    if (m_shadow)
        m_shadow->close();
    m_shadowIndex.clear();
    m_catalogue.clear();
    m_rules.clear();
    return true;
}

void PlanTransfer::ExpandTimeRule(const PlanResident &resident, const TimeRule &rule)
{
    const auto row = m_catalogue.constFind(pairKey(resident.intnr, rule.master));
    // Without a catalogue row an invalid date goes into expandRule(), so a damaged rule is still
    // counted and logged before the missing row ends the method.
    const QDate catalogueDatum = row != m_catalogue.cend() ? row->datum : QDate();
    const Expansion expansion = expandRule(rule, catalogueDatum, m_planDate);
    if (!expansion.problem.isEmpty()) {
        ++m_skipped;
        event(QStringLiteral("Übernahme aus Planung: Leistungszeit übersprungen (BNR %1, INTBTRLEISKATNR %2): %3")
                  .arg(resident.intnr)
                  .arg(rule.master)
                  .arg(expansion.problem));
        return;
    }
    if (row == m_catalogue.cend())
        return;
    for (const PlannedTime &when : expansion.times) {
        AppendPlannedService(resident, rule, *row, when);
        if (m_writeFailed)
            return;
    }
}

// Service number, shift and master must match on the same resident and day. A service without a
// start then matches whatever start the stored row has. One with a start needs the same: 08:00:00
// is a duplicate of a stored 08:00:00, but not of 09:00:00 or of a row without a start.
bool PlanTransfer::isDuplicate(int bnr, const PlannedTime &when, const CatalogueRow &row, int master) const
{
    const auto found = m_shadowIndex.constFind(pairKey(bnr, when.date.toJulianDay()));
    if (found == m_shadowIndex.cend())
        return false;
    const QString lstnr = row.lstnr.toLower();
    const QString schicht = row.schicht.toLower();
    const QString beginn = timeText(when.time);
    const QString intBtr = QString::number(master);
    for (const ShadowRow &s : *found) {
        if (s.lstnr != lstnr || s.schicht != schicht || s.intBtrLstNr != intBtr)
            continue;
        if (beginn.isEmpty() || s.beginn == beginn)
            return true;
    }
    return false;
}

void PlanTransfer::AppendPlannedService(const PlanResident &resident, const TimeRule &rule, const CatalogueRow &row,
                                        const PlannedTime &when)
{
    // The catalogue row must be dated, and not later than the service's day: a row dated the 10th
    // gives nothing for the 9th, but does for the 10th.
    if (!row.datum.isValid() || row.datum > when.date)
        return;
    if (isDuplicate(resident.intnr, when, row, rule.master))
        return;
    const data::PxTable &t = *m_planned;
    data::Record record(t.fields().size());
    auto set = [&t, &record](QStringView field, const data::Value &v) {
        const int i = t.fieldIndex(field);
        if (i >= 0 && !data::isNull(v))
            record[i] = v;
    };
    const int key = t.fieldIndex(u"INTNR");
    // Counted up after the duplicate test, so skipped services use up no number. An autoincrement
    // key is left unset.
    if (key >= 0 && t.fields().at(key).type != data::FieldType::AutoInc)
        record[key] = m_nextKey++;
    set(u"BNR", resident.intnr);
    set(u"DATUM", when.date);
    set(u"INTBTRLSTNR", rule.master);
    for (qsizetype i = 0; i < m_copyFields.size(); ++i)
        set(m_copyFields.at(i).second, row.values.at(i));
    if (when.time.isValid())
        set(u"BEGINN", when.time);
    set(u"KBZ", resident.kbz);
    if (m_env.station)
        set(u"SCHICHTIDX", shiftIndexFor(*m_env.station, row.schicht, when.time));
    m_pending.append(std::move(record));
}

bool PlanTransfer::writePending()
{
    if (m_pending.isEmpty() || m_writeFailed)
        return !m_writeFailed;
    if (!m_planned->appendRecords(m_pending)) {
        // The engine's text goes to the event log, while the user's version waits in m_writeError
        // until the run ends through fail(). The refused batch is dropped and not counted in
        // m_appended.
        const QString error = m_planned->lastError();
        event(QStringLiteral("Übernahme aus Planung: ") + error);
        m_writeFailed = true;
        m_writeError = data::DatabaseSession::userText(error);
        m_pending.clear();
        return false;
    }
    m_appended += int(m_pending.size());
    m_pending.clear();
    return true;
}

} // namespace trovix::services
