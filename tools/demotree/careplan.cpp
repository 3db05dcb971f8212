// The care plan of the demo: resident service catalogues with their time rules for
// the residents of station 1, and planned services of yesterday that nobody confirmed.
#include "common.h"

#include "data/paradox/pxtable.h"

#include <QSet>
#include <QTime>

namespace trovix::demo {

namespace tables {

TableDef pdBtrLeisZeit()
{
    return {QStringLiteral("PD_BTRLEISZEIT.DB"),
            joinFields({QStringLiteral("INTNR:I,BNR:I,INTBTRLEISKATNR:I,DATUM:D,BEGINN:T,ENDE:T,WDH:A1,WDHIDX:I"),
                        QStringLiteral("TAGE:I,Son:L,Mon:L,Die:L,Mit:L,Don:L,Fri:L,Sam:L")}),
            1};
}

TableDef pdPflTermine()
{
    return {QStringLiteral("PD_PFLTERMINE.DB"),
            joinFields({QStringLiteral("INTNR:+,BNR:I,DATUM:D,INTLSTNR:I,INTBTRLSTNR:I,ANZAHL:I,LSTNR:I"),
                        QStringLiteral("LSTNAME:A60,SCHICHT:A40,SCHICHTCOLOR:A30,SCHICHTIDX:A2,VERKNUEPF:A40"),
                        QStringLiteral("BEGINN:T,Dauer:I,Individual:M50,Grad:I,KBZ:A40,SELECTED:L")}),
            1,
            {{QStringLiteral("IDXDatum"), {QStringLiteral("DATUM")}}},
            32};
}

} // namespace tables

namespace {

struct PlanService {
    int intLeistNr;
    int lstnr;
    const char *name;
    const char *link;
    int minutes;
};

const PlanService kWash{101, 1010, "Ganzwaschung", "SGB XI", 25};
const PlanService kTeeth{104, 1040, "Mund- und Zahnpflege", "SGB XI", 5};
const PlanService kDress{106, 1060, "An- und Auskleiden", "SGB XI", 10};
const PlanService kShower{103, 1030, "Duschen", "SGB XI", 30};
const PlanService kSugar{201, 2010, "Blutzucker messen", "SGB V", 5};
const PlanService kBandage{203, 2030, "Verbandwechsel", "SGB V", 15};
const PlanService kPressure{204, 2040, "Blutdruck messen", "SGB V", 5};
const PlanService kTurn{301, 3010, "Lagerung", "SGB XI", 10};
const PlanService kToilet{401, 4010, "Toilettengang", "SGB XI", 8};

struct Shift {
    const char *name;
    const char *color;
    const char *index;
};
const Shift kEarly{"Frühschicht", "clGreen", "1"};
const Shift kLate{"Spätschicht", "clBlue", "3"};
const Shift kNight{"Nachtschicht", "clMaroon", "4"};

// One plan line: a catalogue row and its time rule.
struct PlanLine {
    PlanService service;
    Shift shift;
    const char *wdh;
    int wdhidx;
    QTime beginn;
    QTime ende;                             // invalid: no end
    int tage = 0;                           // 0: blank
    QList<int> weekdays = {};               // Qt numbering, 1 Monday .. 7 Sunday; empty: every day
    const char *individual = "";
};

QList<PlanLine> planOf(int intnr)
{
    // Every resident gets the daily round; the rest varies so that every kind of rule
    // and every shift the station runs (early, late, night) turns up on the plan page.
    QList<PlanLine> lines = {
        {kWash, kEarly, "0", 0, QTime(7, 0), {}},
        {kTeeth, kLate, "0", 0, QTime(19, 30), {}},
        {kDress, kEarly, "0", 0, QTime(7, 30), {}},
    };
    switch (intnr % 4) {
    case 0:
        // Turning every two hours through the night, across midnight.
        lines.append({kTurn, kNight, "0", 1, QTime(22, 0), QTime(6, 0)});
        lines.append({kSugar, kEarly, "2", 0, QTime(11, 30), {}, 2});
        break;
    case 1:
        // Blood sugar every hour through the morning, a weekly shower.
        lines.append({kSugar, kEarly, "0", 2, QTime(8, 0), QTime(11, 0)});
        lines.append({kShower, kLate, "0", 0, QTime(15, 0), {}, 0, {3}});
        break;
    case 2:
        // A bandage every third day, blood pressure in the first week of the month.
        lines.append({kBandage, kEarly, "2", 0, QTime(10, 30), {}, 3, {}, "Wunde am linken Unterschenkel"});
        lines.append({kPressure, kLate, "1", 1, QTime(16, 0), {}, 0, {1, 2, 3, 4, 5}});
        break;
    default:
        // Toilet every 30 minutes after lunch, blood pressure in the month's last week.
        lines.append({kToilet, kEarly, "0", 3, QTime(12, 0), QTime(13, 0)});
        lines.append({kPressure, kLate, "1", 5, QTime(17, 0), {}, 0, {1, 4}});
        break;
    }
    return lines;
}

// Appends to a table another builder made.
bool appendRows(const QString &folder, const TableDef &def, const QList<NamedRow> &rows,
                const DemoTreeOptions &options, QString *error)
{
    data::PxTable table;
    data::PxTable::OpenOptions open;
    open.password = options.password;
    if (!table.open(folder, def.fileName, open))
        return fail(error, table.lastError());
    for (const NamedRow &row : rows) {
        bool ok = table.append();
        for (const auto &field : row) {
            if (ok && !data::isNull(field.second))
                ok = table.setValue(field.first, field.second);
        }
        if (!ok || !table.post())
            return fail(error, QStringLiteral("%1: %2").arg(def.fileName, table.lastError()));
    }
    return true;
}

// The rows the resident catalogue page's builder gave some residents become part of the
// care plan: each gets a Master and one daily time rule in its shift. Returns the
// residents that already have such rows; they get no further plan lines.
bool planExistingRows(const QString &folder, const DemoTreeOptions &options, int *key, QList<NamedRow> *rules,
                      QSet<int> *covered, QString *error)
{
    data::PxTable table;
    data::PxTable::OpenOptions open;
    open.password = options.password;
    if (!table.open(folder, tables::pdBtrLeistKat().fileName, open))
        return fail(error, table.lastError());
    for (bool ok = table.first(); ok; ok = table.next()) {
        if (!data::isNull(table.value(u"Master")))
            continue;
        const int bnr = table.value(u"BNR").toInt();
        covered->insert(bnr);
        ++*key;
        if (!table.edit() || !table.setValue(u"Master", *key) || !table.post())
            return fail(error, table.lastError());
        const bool late = table.value(u"SCHICHT").toString().startsWith(QLatin1String("Sp"));
        NamedRow rule{{QStringLiteral("INTNR"), *key},
                      {QStringLiteral("BNR"), bnr},
                      {QStringLiteral("INTBTRLEISKATNR"), *key},
                      {QStringLiteral("DATUM"), table.value(u"DATUM")},
                      {QStringLiteral("BEGINN"), late ? QTime(17, 0) : QTime(7, 45)},
                      {QStringLiteral("WDH"), text("0")},
                      {QStringLiteral("WDHIDX"), 0}};
        for (const char *flag : {"Son", "Mon", "Die", "Mit", "Don", "Fri", "Sam"})
            rule.append({QString::fromLatin1(flag), true});
        *rules << rule;
    }
    return true;
}

bool planned(const Resident &r)
{
    return r.station == 1 && r.dischargedDaysAgo < 0;
}

} // namespace

bool buildCarePlanTables(const QString &folder, int inr, const DemoTreeOptions &options, QString *error,
                         QStringList *created)
{
    const QDate today = resolvedToday(options);
    QList<NamedRow> catalogue;
    QList<NamedRow> rules;
    QList<NamedRow> plannedRows;
    // The plan's catalogue rows carry a Master of their own, well apart from the rows
    // of the resident catalogue page (which have none and so no time rules).
    int key = 5000;
    QSet<int> covered;
    if (inr == 1 && !planExistingRows(folder, options, &key, &rules, &covered, error))
        return false;
    if (inr == 1) {
        for (const Resident &r : residents()) {
            if (!planned(r) || covered.contains(r.intnr))
                continue;
            const QString kbz = QString::fromUtf8(r.name) + QStringLiteral(", ") + QString::fromUtf8(r.vorname);
            const QList<PlanLine> lines = planOf(r.intnr);
            for (const PlanLine &line : lines) {
                ++key;
                const QDate from = today.addDays(-std::min(r.admittedDaysAgo, 60));
                catalogue << NamedRow{{QStringLiteral("Master"), key},
                                      {QStringLiteral("BNR"), r.intnr},
                                      {QStringLiteral("DATUM"), from},
                                      {QStringLiteral("INTLeistNr"), line.service.intLeistNr},
                                      {QStringLiteral("ANZAHL"), 1},
                                      {QStringLiteral("LSTNR"), line.service.lstnr},
                                      {QStringLiteral("LSTNAME"), text(line.service.name)},
                                      {QStringLiteral("SCHICHT"), text(line.shift.name)},
                                      {QStringLiteral("SCHICHTCOLOR"), text(line.shift.color)},
                                      {QStringLiteral("SCHICHTIDX"), text(line.shift.index)},
                                      {QStringLiteral("VERKNUEPF"), text(line.service.link)},
                                      {QStringLiteral("Dauer"), line.service.minutes},
                                      {QStringLiteral("Individual"), text(line.individual)}};
                NamedRow rule{{QStringLiteral("INTNR"), key},
                              {QStringLiteral("BNR"), r.intnr},
                              {QStringLiteral("INTBTRLEISKATNR"), key},
                              {QStringLiteral("DATUM"), from},
                              {QStringLiteral("BEGINN"), line.beginn},
                              {QStringLiteral("WDH"), text(line.wdh)},
                              {QStringLiteral("WDHIDX"), line.wdhidx}};
                if (line.ende.isValid())
                    rule.append({QStringLiteral("ENDE"), line.ende});
                if (line.tage > 0)
                    rule.append({QStringLiteral("TAGE"), line.tage});
                static const char *const flags[7] = {"Mon", "Die", "Mit", "Don", "Fri", "Sam", "Son"};
                for (int d = 1; d <= 7; ++d)
                    rule.append({QString::fromLatin1(flags[d - 1]), line.weekdays.isEmpty() || line.weekdays.contains(d)});
                rules << rule;
                // Yesterday's early round of every other resident was never confirmed.
                if (r.intnr % 2 == 1 && qstrcmp(line.shift.name, kEarly.name) == 0 && qstrcmp(line.wdh, "0") == 0
                    && line.wdhidx == 0) {
                    plannedRows << NamedRow{{QStringLiteral("BNR"), r.intnr},
                                            {QStringLiteral("DATUM"), today.addDays(-1)},
                                            {QStringLiteral("INTLSTNR"), line.service.intLeistNr},
                                            {QStringLiteral("INTBTRLSTNR"), key},
                                            {QStringLiteral("ANZAHL"), 1},
                                            {QStringLiteral("LSTNR"), line.service.lstnr},
                                            {QStringLiteral("LSTNAME"), text(line.service.name)},
                                            {QStringLiteral("SCHICHT"), text(line.shift.name)},
                                            {QStringLiteral("SCHICHTCOLOR"), text(line.shift.color)},
                                            {QStringLiteral("SCHICHTIDX"), text(line.shift.index)},
                                            {QStringLiteral("VERKNUEPF"), text(line.service.link)},
                                            {QStringLiteral("BEGINN"), line.beginn},
                                            {QStringLiteral("Dauer"), line.service.minutes},
                                            {QStringLiteral("KBZ"), kbz}};
                }
            }
        }
    }
    return appendRows(folder, tables::pdBtrLeistKat(), catalogue, options, error)
           && createTable(folder, tables::pdBtrLeisZeit(), rules, options, error, created)
           && createTable(folder, tables::pdPflTermine(), plannedRows, options, error, created);
}

} // namespace trovix::demo
