#include "demotree/common.h"

#include <QMap>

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
QList<NamedRow> attendanceRows(const QDate &today)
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
            const bool weekend = d.dayOfWeek() >= 6;
            const char *code = (d >= from && d <= until) ? a.code : (weekend ? r.anwSaSo : r.anwWerk);
            row.append({QStringLiteral("Tag%1").arg(day, 2, 10, QLatin1Char('0')), text(code)});
        }
        rows << row;
    }
    return rows;
}

} // namespace

namespace tables {

TableDef gpAnwFormen()
{
    return {QStringLiteral("GP_ANWFORMEN.DB"), QStringLiteral("KBZ:A4,Name:A40,KalPos:L"), 1};
}

// One code per day of the month, the day always in two digits.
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

bool buildAttendanceTables(const QString &folder, const DemoTreeOptions &options, QString *error,
                           QStringList *created)
{
    const QDate today = resolvedToday(options);
    return createTable(folder, tables::gpAnwFormen(), attendanceFormRows(), options, error, created)
           && createTable(folder, tables::gpAnwesen(), attendanceRows(today), options, error, created);
}

} // namespace trovix::demo
