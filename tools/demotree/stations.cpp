/*
 * Builds two tables, GP_Stationen.DB and GP_AutoWerte.DB, with fixed demo contents. For either
 * table one function gives the rows as name and value pairs, another gives the field layout, and
 * buildStationTables hands both to createTable. Rows and layout are tied together by the field
 * names, so a field renamed or retyped in the layout has to be changed in the rows as well. No
 * state is kept between calls; rows and layouts are made afresh.
 */
#include "demotree/common.h"

#include <QTime>

namespace trovix::demo {

using data::Value;

namespace {

// Gives a pair for all twenty switches, not just those that are on: switches({2, 13, 14, 19})
// makes KZ2, KZ13, KZ14 and KZ19 true and the other sixteen an explicit false. A number outside 1
// to 20 in the list has no effect.
NamedRow switches(const QList<int> &on)
{
    NamedRow row;
    // The bounds have to agree with the KZ fields that gpStationen declares, which also run from 1
    // to 20.
    for (int i = 1; i <= 20; ++i)
        row.append({QStringLiteral("KZ%1").arg(i), on.contains(i)});
    return row;
}

QList<NamedRow> stationRows()
{
    // The meal times are T fields and need real QTime values. The shift bounds are A5 fields, so
    // they stay text of the form "06:00", exactly five characters.
    auto t = [](int h, int m) { return Value(QTime(h, m)); };
    // Rosengarten: the classic three shifts, 14:00 shared by early and late so that
    // the inclusive ends matter; markers, presence check and stock on.
    NamedRow rosengarten = {
        {QStringLiteral("INR"), QStringLiteral("1")},          {QStringLiteral("STATNR"), QStringLiteral("WB 1")},
        {QStringLiteral("KBZ"), QStringLiteral("Rosengarten")}, {QStringLiteral("TELEFON"), QStringLiteral("0561 93870-21")},
        {QStringLiteral("FRUEHVERW"), true},                   {QStringLiteral("TAGVERW"), false},
        {QStringLiteral("SPAETVERW"), true},                   {QStringLiteral("NACHTVERW"), true},
        {QStringLiteral("FRUEHVON"), QStringLiteral("06:00")}, {QStringLiteral("FRUEHBIS"), QStringLiteral("14:00")},
        {QStringLiteral("Spaetvon"), QStringLiteral("14:00")}, {QStringLiteral("Spaetbis"), QStringLiteral("22:00")},
        {QStringLiteral("Nachtvon"), QStringLiteral("22:00")}, {QStringLiteral("Nachtbis"), QStringLiteral("06:00")},
        {QStringLiteral("FRUEHCOLOR"), QStringLiteral("clGreen")},
        {QStringLiteral("SPAETCOLOR"), QStringLiteral("clBlue")},
        {QStringLiteral("NACHTCOLOR"), QStringLiteral("clMaroon")},
        {QStringLiteral("Morgens_Von"), t(6, 0)},              {QStringLiteral("Morgens_Bis"), t(10, 0)},
        {QStringLiteral("Mittags_Von"), t(11, 0)},             {QStringLiteral("Mittags_Bis"), t(13, 30)},
        {QStringLiteral("Abends_Von"), t(16, 30)},             {QStringLiteral("Abends_Bis"), t(19, 0)},
        {QStringLiteral("Nachts_Von"), t(19, 30)},             {QStringLiteral("Nachts_Bis"), t(22, 30)},
    };
    // Appends the twenty KZ pairs to the hand-written ones. Rosengarten has no day shift, so
    // TAGVON, TAGBIS and TAGCOLOR get no pair at all.
    rosengarten += switches({2, 13, 14, 19});
    // Lindenhof: four shifts with a day shift overlapping early and late, the night
    // split at midnight and without a colour of its own (the default applies);
    // same-day editing, anyone may cancel, absent residents open read-only.
    NamedRow lindenhof = {
        {QStringLiteral("INR"), QStringLiteral("2")},          {QStringLiteral("STATNR"), QStringLiteral("WB 2")},
        {QStringLiteral("KBZ"), QStringLiteral("Lindenhof")},   {QStringLiteral("TELEFON"), QStringLiteral("0561 93870-22")},
        {QStringLiteral("FRUEHVERW"), true},                   {QStringLiteral("TAGVERW"), true},
        {QStringLiteral("SPAETVERW"), true},                   {QStringLiteral("NACHTVERW"), true},
        {QStringLiteral("FRUEHVON"), QStringLiteral("06:30")}, {QStringLiteral("FRUEHBIS"), QStringLiteral("14:30")},
        {QStringLiteral("TAGVON"), QStringLiteral("08:00")},   {QStringLiteral("TAGBIS"), QStringLiteral("16:30")},
        {QStringLiteral("Spaetvon"), QStringLiteral("14:30")}, {QStringLiteral("Spaetbis"), QStringLiteral("21:30")},
        {QStringLiteral("Nachtvon"), QStringLiteral("21:30")}, {QStringLiteral("Nachtbis"), QStringLiteral("06:30")},
        {QStringLiteral("FRUEHCOLOR"), QStringLiteral("clOlive")},
        {QStringLiteral("TAGCOLOR"), QStringLiteral("clTeal")},
        {QStringLiteral("SPAETCOLOR"), QStringLiteral("clPurple")},
        {QStringLiteral("Morgens_Von"), t(7, 0)},              {QStringLiteral("Morgens_Bis"), t(10, 0)},
        {QStringLiteral("Mittags_Von"), t(11, 30)},            {QStringLiteral("Mittags_Bis"), t(13, 30)},
        {QStringLiteral("Abends_Von"), t(17, 0)},              {QStringLiteral("Abends_Bis"), t(19, 0)},
        {QStringLiteral("Nachts_Von"), t(20, 0)},              {QStringLiteral("Nachts_Bis"), t(22, 0)},
    };
    lindenhof += switches({1, 5, 13, 18, 20});
    // The rows stand in ascending INR, the key of the table.
    return {rosengarten, lindenhof};
}

// PrevValue is one less than Value in both rows, for example 10411 and 10412; keep that step when
// changing the numbers.
QList<NamedRow> autoValueRows()
{
    // Both counters well into use, as in an installation that has run for a while.
    return {{{QStringLiteral("Range"), 7}, {QStringLiteral("Value"), 10412}, {QStringLiteral("PrevValue"), 10411}},
            {{QStringLiteral("Range"), 14}, {QStringLiteral("Value"), 23768}, {QStringLiteral("PrevValue"), 23767}}};
}

} // namespace

namespace tables {

// INR is text: it names the station's folder.
TableDef gpStationen()
{
    // The closing number is the count of leading fields that form the key, here INR alone, so INR
    // has to stay first in the list.
    return {QStringLiteral("GP_Stationen.DB"),
            joinFields({QStringLiteral("INR:A10,STATNR:A10,KBZ:A40,TELEFON:A30"),
                        QStringLiteral("FRUEHVERW:L,TAGVERW:L,SPAETVERW:L,NACHTVERW:L"),
                        QStringLiteral("FRUEHVON:A5,FRUEHBIS:A5,TAGVON:A5,TAGBIS:A5"),
                        QStringLiteral("Spaetvon:A5,Spaetbis:A5,Nachtvon:A5,Nachtbis:A5"),
                        QStringLiteral("FRUEHCOLOR:A30,TAGCOLOR:A30,SPAETCOLOR:A30,NACHTCOLOR:A30"),
                        QStringLiteral("Morgens_Von:T,Morgens_Bis:T,Mittags_Von:T,Mittags_Bis:T"),
                        QStringLiteral("Abends_Von:T,Abends_Bis:T,Nachts_Von:T,Nachts_Bis:T"),
                        numbered(QStringLiteral("KZ"), 1, 20, QStringLiteral("L"))}),
            1};
}

TableDef gpAutoWerte()
{
    return {QStringLiteral("GP_AutoWerte.DB"), QStringLiteral("Range:I,Value:I,PrevValue:I"), 1};
}

} // namespace tables

// The && stops at the first failure: if the stations cannot be written, the counters are not tried
// and the result is false. A table made before the failure is not removed here.
bool buildStationTables(const QString &folder, const DemoTreeOptions &options, QString *error, QStringList *created)
{
    return createTable(folder, tables::gpStationen(), stationRows(), options, error, created)
           && createTable(folder, tables::gpAutoWerte(), autoValueRows(), options, error, created);
}

} // namespace trovix::demo
