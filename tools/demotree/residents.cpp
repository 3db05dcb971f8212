#include "demotree/common.h"

namespace trovix::demo {

using data::Value;

// Residents differ in INTNR and BNR on purpose: the documentation tables store the
// INTNR under the name BNR, and a mix-up must show.
QList<Resident> residents()
{
    return {
        {.intnr = 1, .bnr = 1001, .name = "Müller", .vorname = "Erna", .strasse = "Lindenstraße 4", .plz = "34117",
         .ort = "Kassel", .geschlecht = "W", .gebdat = QDate(1931, 4, 12), .zimmer = "101", .versStatus = "Rentner",
         .versStatus2 = "AOK", .station = 1, .admittedDaysAgo = 1480, .markers = {1},
         .levels = {{-1, "Pflegegrad 3"}, {210, "Pflegegrad 4"}}},
        {.intnr = 2, .bnr = 1002, .name = "Schäfer", .vorname = "Heinrich", .strasse = "Am Weinberg 17",
         .plz = "34119", .ort = "Kassel", .geschlecht = "M", .gebdat = QDate(1936, 9, 3), .zimmer = "102",
         .versStatus = "Rentner", .versStatus2 = "TK", .station = 1, .admittedDaysAgo = 920,
         .levels = {{-1, "Pflegegrad 2"}}},
        {.intnr = 3, .bnr = 1003, .name = "Becker", .vorname = "Gertrud", .strasse = "Wilhelmshöher Allee 230",
         .plz = "34131", .ort = "Kassel", .geschlecht = "W", .gebdat = QDate(1928, 2, 29), .zimmer = "103",
         .versStatus = "Rentner", .versStatus2 = "Barmer", .station = 1, .admittedDaysAgo = 2210,
         .markers = {2, 5}, .levels = {{-1, "Pflegegrad 3"}, {700, "Pflegegrad 5"}}},
        {.intnr = 4, .bnr = 1004, .name = "Krüger", .vorname = "Wilhelm", .strasse = "Frankfurter Straße 88",
         .plz = "34121", .ort = "Kassel", .geschlecht = "M", .gebdat = QDate(1940, 11, 21), .zimmer = "104",
         .versStatus = "Rentner", .versStatus2 = "DAK", .station = 1, .admittedDaysAgo = 410,
         .levels = {{-1, "Pflegegrad 3"}}},
        {.intnr = 5, .bnr = 1005, .name = "Weiß", .vorname = "Margarete", .strasse = "Goethestraße 9",
         .plz = "34119", .ort = "Kassel", .geschlecht = "W", .gebdat = QDate(1933, 6, 30), .zimmer = "105",
         .versStatus = "Rentner", .versStatus2 = "AOK", .station = 1, .admittedDaysAgo = 1205, .markers = {3},
         .levels = {{-1, "Pflegegrad 4"}}},
        // A new admission whose birth date has not been entered yet, with no
        // attendance codes and no care level.
        {.intnr = 6, .bnr = 1006, .name = "Schulz", .vorname = "Helga", .strasse = "Kölnische Straße 51",
         .plz = "34117", .ort = "Kassel", .geschlecht = "W", .gebdat = QDate(), .zimmer = "106", .versStatus = "",
         .versStatus2 = "", .station = 1, .admittedDaysAgo = 3, .anwWerk = "", .anwSaSo = ""},
        {.intnr = 7, .bnr = 1007, .name = "Fischer", .vorname = "Karl-Heinz", .strasse = "Ihringshäuser Straße 3",
         .plz = "34125", .ort = "Kassel", .geschlecht = "M", .gebdat = QDate(1938, 8, 8), .zimmer = "107",
         .versStatus = "Rentner", .versStatus2 = "IKK", .station = 1, .admittedDaysAgo = 640,
         .dischargedDaysAgo = 20, .ausGrund = "Umzug zu Angehörigen", .levels = {{-1, "Pflegegrad 2"}}},
        {.intnr = 8, .bnr = 1008, .name = "Richter", .vorname = "Elisabeth", .strasse = "Holländische Straße 120",
         .plz = "34127", .ort = "Kassel", .geschlecht = "W", .gebdat = QDate(1929, 12, 24), .zimmer = "201",
         .versStatus = "Rentner", .versStatus2 = "AOK", .station = 2, .admittedDaysAgo = 1830, .markers = {1},
         .levels = {{-1, "Pflegegrad 4"}, {365, "Pflegegrad 5"}}},
        {.intnr = 9, .bnr = 1009, .name = "Neumann", .vorname = "Friedrich", .strasse = "Leipziger Straße 14",
         .plz = "34123", .ort = "Kassel", .geschlecht = "M", .gebdat = QDate(1935, 5, 5), .zimmer = "202",
         .versStatus = "Rentner", .versStatus2 = "TK", .station = 2, .admittedDaysAgo = 760,
         .levels = {{-1, "Pflegegrad 2"}, {120, "Pflegegrad 3"}}},
        // The insurance text is longer than the ten characters the resident list keeps.
        {.intnr = 10, .bnr = 1010, .name = "Zimmermann", .vorname = "Irmgard", .strasse = "Brüder-Grimm-Platz 2",
         .plz = "34117", .ort = "Kassel", .geschlecht = "W", .gebdat = QDate(1942, 7, 19), .zimmer = "203",
         .versStatus = "Privatversichert", .versStatus2 = "Beihilfe", .station = 2, .admittedDaysAgo = 300,
         .markers = {2, 6}, .levels = {{-1, "Pflegegrad 3"}}},
        {.intnr = 11, .bnr = 1011, .name = "Braun", .vorname = "Walter", .strasse = "Wolfhager Straße 77",
         .plz = "34127", .ort = "Kassel", .geschlecht = "M", .gebdat = QDate(1930, 3, 3), .zimmer = "204",
         .versStatus = "Rentner", .versStatus2 = "Barmer", .station = 2, .admittedDaysAgo = 1500,
         .dischargedDaysAgo = 45, .ausGrund = "verstorben", .levels = {{-1, "Pflegegrad 4"}}},
        // A short-term guest who belongs to every station.
        {.intnr = 12, .bnr = 1012, .name = "Lehmann", .vorname = "Ursula", .strasse = "Tischbeinstraße 31",
         .plz = "34121", .ort = "Kassel", .geschlecht = "W", .gebdat = QDate(1944, 10, 10), .zimmer = "KZP 1",
         .versStatus = "Rentner", .versStatus2 = "DAK", .station = 0, .admittedDaysAgo = 10, .anwWerk = "KZ",
         .anwSaSo = "KZ", .markers = {4}, .levels = {{-1, "Pflegegrad 2"}}},
    };
}

namespace {

QString residentKbz(const Resident &r)
{
    return QString::fromUtf8(r.name) + QStringLiteral(", ") + QString::fromUtf8(r.vorname);
}

QList<NamedRow> residentRows(const QDate &today)
{
    QList<NamedRow> rows;
    for (const Resident &r : residents()) {
        const bool discharged = r.dischargedDaysAgo >= 0;
        rows << NamedRow{
            {QStringLiteral("INTNR"), r.intnr},
            {QStringLiteral("BNR"), r.bnr},
            {QStringLiteral("NAME"), text(r.name)},
            {QStringLiteral("Vorname"), text(r.vorname)},
            {QStringLiteral("KBZ"), residentKbz(r)},
            {QStringLiteral("Strasse"), text(r.strasse)},
            {QStringLiteral("PLZ"), text(r.plz)},
            {QStringLiteral("Ort"), text(r.ort)},
            {QStringLiteral("GESCHLECHT"), text(r.geschlecht)},
            {QStringLiteral("GEBDAT"), date(r.gebdat)},
            {QStringLiteral("ZIMMER"), text(r.zimmer)},
            {QStringLiteral("VersStatus"), text(r.versStatus)},
            {QStringLiteral("VersStatus2"), text(r.versStatus2)},
            {QStringLiteral("STATION"), r.station},
            {QStringLiteral("AKTIV"), !discharged},
            {QStringLiteral("EDAT"), today.addDays(-r.admittedDaysAgo)},
            {QStringLiteral("ADAT"), discharged ? Value(today.addDays(-r.dischargedDaysAgo)) : Value()},
            {QStringLiteral("Anw_Werk"), text(r.anwWerk)},
            {QStringLiteral("Anw_SaSo"), text(r.anwSaSo)},
            {QStringLiteral("AusGrund"), text(r.ausGrund)},
        };
    }
    return rows;
}

QList<NamedRow> careLevelRows(const QDate &today)
{
    QList<NamedRow> rows;
    for (const Resident &r : residents()) {
        const QDate admitted = today.addDays(-r.admittedDaysAgo);
        const QDate end = r.dischargedDaysAgo >= 0 ? today.addDays(-r.dischargedDaysAgo) : kOpenEnd;
        for (int i = 0; i < r.levels.size(); ++i) {
            const CareLevel &level = r.levels[i];
            const QDate from = level.sinceDaysAgo < 0 ? admitted : today.addDays(-level.sinceDaysAgo);
            const QDate to = i + 1 < r.levels.size() ? today.addDays(-r.levels[i + 1].sinceDaysAgo - 1) : end;
            rows << NamedRow{{QStringLiteral("BNR"), r.intnr},
                             {QStringLiteral("VON"), from},
                             {QStringLiteral("BIS"), to},
                             {QStringLiteral("PSTUFE"), QString::fromUtf8(level.level)}};
        }
    }
    return rows;
}

QList<NamedRow> markerRows(int inr)
{
    QList<NamedRow> rows;
    for (const Resident &r : residents()) {
        if (r.markers.isEmpty() || (r.station != inr && r.station != 0))
            continue;
        NamedRow row = {{QStringLiteral("BNR"), r.intnr}};
        for (int w = 1; w <= 8; ++w)
            row.append({QStringLiteral("W%1").arg(w), r.markers.contains(w)});
        rows << row;
    }
    return rows;
}

} // namespace

namespace tables {

TableDef gpBtrStamm()
{
    return {QStringLiteral("GP_BTRSTAMM.DB"),
            joinFields({QStringLiteral("INTNR:I,BNR:I,NAME:A40,Vorname:A40,KBZ:A40"),
                        QStringLiteral("Strasse:A40,PLZ:A5,Ort:A40,GESCHLECHT:A1,GEBDAT:D,ZIMMER:A25"),
                        QStringLiteral("VersStatus:A20,VersStatus2:A20,STATION:I,AKTIV:L"),
                        QStringLiteral("EDAT:D,ADAT:D,Anw_Werk:A4,Anw_SaSo:A4,AusGrund:A40")}),
            1};
}

// A resident's care levels follow one another; nothing but the row itself is unique.
TableDef gpPstufen()
{
    return {QStringLiteral("GP_PSTUFEN.DB"), QStringLiteral("BNR:I,VON:D,BIS:D,PSTUFE:A20"), 0};
}

TableDef pdKennzeichen()
{
    return {QStringLiteral("PD_Kennzeichen.DB"),
            joinFields({QStringLiteral("BNR:I"), numbered(QStringLiteral("W"), 1, 8, QStringLiteral("L"))}), 1};
}

} // namespace tables

bool buildResidentTables(const QString &folder, const DemoTreeOptions &options, QString *error, QStringList *created)
{
    const QDate today = resolvedToday(options);
    return createTable(folder, tables::gpBtrStamm(), residentRows(today), options, error, created)
           && createTable(folder, tables::gpPstufen(), careLevelRows(today), options, error, created);
}

bool buildResidentStationTables(const QString &folder, int inr, const DemoTreeOptions &options, QString *error,
                                QStringList *created)
{
    return createTable(folder, tables::pdKennzeichen(), markerRows(inr), options, error, created);
}

} // namespace trovix::demo
