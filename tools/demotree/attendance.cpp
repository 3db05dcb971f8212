#include "demotree/common.h"

#include "common/churchyear.h"

#include <QMap>
#include <QSet>

namespace trovix::demo {

using data::Value;

namespace {

// Absences in the attendance calendar, so that the "present today" filter has
// something to leave out on both stations.
struct Absence {
    int intnr;
    const char *code;
    int fromDaysAgo;
    int untilDaysAhead;
};

QList<Absence> absences()
{
    return {{4, "KH", 2, 4}, {9, "UR", 0, 6}};
}

QList<NamedRow> attendanceFormRows()
{
    const struct {
        const char *code;
        const char *name;
        bool calendar;
    } forms[] = {{"AN", "anwesend", true},         {"KH", "Krankenhausaufenthalt", true},
                 {"UR", "Urlaub", true},           {"KZ", "Kurzzeitpflege", true},
                 {"EN", "entlassen", false},       {"VS", "verstorben", false}};
    QList<NamedRow> rows;
    for (const auto &f : forms) {
        rows << NamedRow{{QStringLiteral("KBZ"), QString::fromUtf8(f.code)},
                         {QStringLiteral("Name"), QString::fromUtf8(f.name)},
                         {QStringLiteral("KalPos"), f.calendar}};
    }
    return rows;
}

// The current month's calendar rows of the residents who are away: their regular
// codes on every other day, so that only the days of the absence differ.
QList<NamedRow> attendanceRows(const QDate &today, const QSet<QDate> &holidays)
{
    QMap<int, Resident> byNumber;
    for (const Resident &r : residents())
        byNumber.insert(r.intnr, r);
    QList<NamedRow> rows;
    for (const Absence &a : absences()) {
        const Resident &r = byNumber[a.intnr];
        const QDate from = today.addDays(-a.fromDaysAgo);
        const QDate until = today.addDays(a.untilDaysAhead);
        NamedRow row = {{QStringLiteral("BNR"), r.intnr},
                        {QStringLiteral("JAHR"), today.year()},
                        {QStringLiteral("Monat"), monthName(today.month())},
                        {QStringLiteral("Monatszahl"), today.month()}};
        for (int day = 1; day <= today.daysInMonth(); ++day) {
            const QDate d(today.year(), today.month(), day);
            // Holidays take the weekend code, as the terminal fills a new month.
            const bool weekend = d.dayOfWeek() >= 6 || holidays.contains(d);
            const char *code = (d >= from && d <= until) ? a.code : (weekend ? r.anwSaSo : r.anwWerk);
            row.append({QStringLiteral("Tag%1").arg(day, 2, 10, QLatin1Char('0')), text(code)});
        }
        rows << row;
    }
    return rows;
}

// The German public holidays as the main program ships them; the regional ones that
// Hesse does not keep are there but not active.
struct HolidayDef {
    bool active;
    const char *name;
    bool movable;
    const char *formula;
    const char *base;
};

QList<HolidayDef> systemHolidays()
{
    return {{true, "Neujahr", false, "01.01.", ""},
            {false, "Heilige Drei Könige", false, "06.01.", ""},
            {true, "Karfreitag", true, "-2", "O"},
            {false, "Ostersonntag", true, "0", "O"},
            {true, "Ostermontag", true, "+1", "O"},
            {true, "1. Mai", false, "01.05.", ""},
            {true, "Christi Himmelfahrt", true, "+39", "O"},
            {false, "Pfingstsonntag", true, "+49", "O"},
            {true, "Pfingstmontag", true, "+50", "O"},
            {true, "Fronleichnam", true, "+60", "O"},
            {true, "Tag der Deutschen Einheit", false, "03.10.", ""},
            {false, "Reformationstag", false, "31.10.", ""},
            {false, "Allerheiligen", false, "01.11.", ""},
            {false, "Buß- und Bettag", true, "-11", "A1"},
            {true, "1. Weihnachtstag", false, "25.12.", ""},
            {true, "2. Weihnachtstag", false, "26.12.", ""}};
}

// The house's own: the afternoon of Christmas Eve is kept like a holiday.
QList<HolidayDef> userHolidays()
{
    return {{true, "Heiligabend", false, "24.12.", ""}};
}

QList<NamedRow> holidayRows(const QList<HolidayDef> &defs)
{
    QList<NamedRow> rows;
    for (const HolidayDef &h : defs) {
        rows << NamedRow{{QStringLiteral("AKTIV"), h.active},
                         {QStringLiteral("NAME"), QString::fromUtf8(h.name)},
                         {QStringLiteral("Berechnung"), h.movable},
                         {QStringLiteral("Formel"), text(h.formula)},
                         {QStringLiteral("Berechnungsbasis"), text(h.base)}};
    }
    return rows;
}

// Further residence periods. Ursula Lehmann came for short-term care once before, a
// year ago; the table lists both of her stays, the current one last.
struct PeriodDef {
    int intnr;
    int bnr;
    int fromDaysAgo;
    int untilDaysAgo;        // -1: open
    const char *werk;
    const char *saso;
    const char *einGrund;
    const char *ausGrund;
};

QList<PeriodDef> furtherPeriods()
{
    return {{1, 12, 400, 386, "KZ", "KZ", "Kurzzeitpflege nach Klinikaufenthalt", "Rückkehr nach Hause"},
            {2, 12, 10, -1, "KZ", "KZ", "Kurzzeitpflege", ""}};
}

QList<NamedRow> periodRows(const QDate &today)
{
    QList<NamedRow> rows;
    for (const PeriodDef &p : furtherPeriods()) {
        rows << NamedRow{{QStringLiteral("INTNR"), p.intnr},
                         {QStringLiteral("BNR"), p.bnr},
                         {QStringLiteral("EDAT"), today.addDays(-p.fromDaysAgo)},
                         {QStringLiteral("ADAT"), p.untilDaysAgo >= 0 ? Value(today.addDays(-p.untilDaysAgo)) : Value()},
                         {QStringLiteral("Anw_Werk"), text(p.werk)},
                         {QStringLiteral("Anw_SaSo"), text(p.saso)},
                         {QStringLiteral("EinGrund"), text(p.einGrund)},
                         {QStringLiteral("AusGrund"), text(p.ausGrund)}};
    }
    return rows;
}

} // namespace

namespace tables {

TableDef gpEaZeiten()
{
    return {QStringLiteral("GP_EAZeiten.DB"),
            QStringLiteral("INTNR:I,BNR:I,EDAT:D,ADAT:D,Anw_Werk:A4,Anw_SaSo:A4,EinGrund:A40,AusGrund:A40"), 1};
}

TableDef gpKalenderSys()
{
    return {QStringLiteral("GP_Kalender_SYS.DB"),
            QStringLiteral("AKTIV:L,NAME:A40,Berechnung:L,Formel:A10,Berechnungsbasis:A4"), 0};
}

TableDef gpKalender()
{
    return {QStringLiteral("GP_Kalender.DB"),
            QStringLiteral("AKTIV:L,NAME:A40,Berechnung:L,Formel:A10,Berechnungsbasis:A4"), 0};
}


TableDef gpAnwFormen()
{
    return {QStringLiteral("GP_ANWFORMEN.DB"), QStringLiteral("KBZ:A4,Name:A40,KalPos:L"), 1};
}

// One code per day of the month, the day always in two digits. The main program's
// table also carries the secondary index "Jahr und Monat"; our engine writes no
// secondary indexes, so the terminal orders by year and month in memory instead.
TableDef gpAnwesen()
{
    QStringList dayFields;
    for (int day = 1; day <= 31; ++day)
        dayFields << QStringLiteral("Tag%1:A4").arg(day, 2, 10, QLatin1Char('0'));
    return {QStringLiteral("GP_Anwesen.DB"),
            joinFields({QStringLiteral("INTNR:+,BNR:I,JAHR:I,Monat:A20,Monatszahl:I"), dayFields.join(QLatin1Char(','))}),
            1};
}

} // namespace tables

// The definitions are the tool's own, so only their two forms are read: "dd.mm." and a
// signed day count from Easter Sunday ("O") or the first Sunday of Advent ("A1"). The
// terminal's calendar reads the same rules from the tables; tst_demotree checks that
// both agree.
QSet<QDate> holidayDates(int year)
{
    const QList<HolidayDef> defs = systemHolidays() + userHolidays();
    QSet<QDate> days;
    for (const HolidayDef &h : defs) {
        if (!h.active)
            continue;
        const QString formula = QString::fromUtf8(h.formula);
        if (!h.movable) {
            days.insert(QDate(year, formula.mid(3, 2).toInt(), formula.left(2).toInt()));
            continue;
        }
        const QDate base = qstrcmp(h.base, "O") == 0 ? easterSunday(year) : firstAdventSunday(year);
        days.insert(base.addDays(formula.toInt()));
    }
    return days;
}

bool buildAttendanceTables(const QString &folder, const DemoTreeOptions &options, QString *error,
                           QStringList *created)
{
    const QDate today = resolvedToday(options);
    const QSet<QDate> holidays = holidayDates(today.year());
    return createTable(folder, tables::gpAnwFormen(), attendanceFormRows(), options, error, created)
           && createTable(folder, tables::gpAnwesen(), attendanceRows(today, holidays), options, error, created)
           && createTable(folder, tables::gpEaZeiten(), periodRows(today), options, error, created)
           && createTable(folder, tables::gpKalenderSys(), holidayRows(systemHolidays()), options, error, created)
           && createTable(folder, tables::gpKalender(), holidayRows(userHolidays()), options, error, created);
}

} // namespace trovix::demo
