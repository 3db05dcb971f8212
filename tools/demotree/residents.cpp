/*
 * Holds the fixed roster of forty demo residents and turns it into the master table, the care
 * level history and the marker tables of the stations. residents() is the one source:
 * residentRows(), careLevelRows() and markerRows() each walk it and derive their rows, with stays
 * and level changes stored as day counts back from today. buildResidentTables() writes the tables
 * of the whole house and then has buildResidentInfoTables() add contacts, payers and pictures,
 * while buildResidentStationTables() writes the markers of one station. No state is kept between
 * calls; the list is made afresh each time.
 */
#include "demotree/common.h"

namespace trovix::demo {

using data::Value;

// Residents differ in INTNR and BNR on purpose: the documentation tables store the
// INTNR under the name BNR, and a mix-up must show.
QList<Resident> residents()
{
    // INTNR runs from 1 to 40 without a gap, and BNR is INTNR plus 1000. The numbers are used by
    // value: admission(), discharge() and exemptions() test for some, and the contact, payer and
    // picture rows name others. Designated initializers must follow the order in which Resident
    // declares its members, and a member left out takes its default. In levels the oldest entry
    // comes first, with -1 for the day of admission, and a later entry gives the days since it
    // began. Station 0 means every station, and markers are numbers from 1 to 8.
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
        // From here on the house's other residents, spread over both stations.
        {.intnr = 13, .bnr = 1013, .name = "Hoffmann", .vorname = "Anneliese", .strasse = "Kirchweg 12", .plz = "34119",
         .ort = "Kassel", .geschlecht = "W", .gebdat = QDate(1937, 1, 17), .zimmer = "108", .versStatus = "Rentner",
         .versStatus2 = "AOK", .station = 1, .admittedDaysAgo = 0, .levels = {{-1, "Pflegegrad 2"}}},
        {.intnr = 14, .bnr = 1014, .name = "Wagner", .vorname = "Otto", .strasse = "Friedrich-Ebert-Straße 140",
         .plz = "34119", .ort = "Kassel", .geschlecht = "M", .gebdat = QDate(1932, 12, 1), .zimmer = "109",
         .versStatus = "Rentner", .versStatus2 = "Barmer", .station = 1, .admittedDaysAgo = 830,
         .dischargedDaysAgo = 0, .ausGrund = "Umzug in ein anderes Haus", .levels = {{-1, "Pflegegrad 3"}}},
        // Her sex has not been entered in the master data.
        {.intnr = 15, .bnr = 1015, .name = "Schmitz", .vorname = "Hildegard", .strasse = "Hauptstraße 3", .plz = "34110",
         .ort = "Kassel", .geschlecht = "", .gebdat = QDate(1934, 3, 22), .zimmer = "110", .versStatus = "Rentner",
         .versStatus2 = "AOK", .station = 1, .admittedDaysAgo = 60, .markers = {5},
         .levels = {{-1, "Pflegegrad 3"}}},
        // Younger than 60, after a stroke.
        {.intnr = 16, .bnr = 1016, .name = "Koch", .vorname = "Ernst", .strasse = "Schillerstraße 5", .plz = "34111",
         .ort = "Kassel", .geschlecht = "M", .gebdat = QDate(1968, 7, 2), .zimmer = "111", .versStatus = "Rentner",
         .versStatus2 = "DAK", .station = 1, .admittedDaysAgo = 97,
         .levels = {{-1, "Pflegegrad 2"}}},
        {.intnr = 17, .bnr = 1017, .name = "Bauer", .vorname = "Gisela", .strasse = "Bahnhofstraße 7", .plz = "34112",
         .ort = "Kassel", .geschlecht = "W", .gebdat = QDate(1941, 9, 14), .zimmer = "112", .versStatus = "Rentner",
         .versStatus2 = "TK", .station = 1, .admittedDaysAgo = 134, .markers = {1, 3},
         .levels = {{-1, "Pflegegrad 4"}}},
        {.intnr = 18, .bnr = 1018, .name = "Klein", .vorname = "Herbert", .strasse = "Gartenstraße 9", .plz = "34113",
         .ort = "Kassel", .geschlecht = "M", .gebdat = QDate(1936, 2, 8), .zimmer = "113", .versStatus = "Rentner",
         .versStatus2 = "IKK", .station = 1, .admittedDaysAgo = 171,
         .levels = {{-1, "Pflegegrad 3"}}},
        {.intnr = 19, .bnr = 1019, .name = "Wolf", .vorname = "Ingeborg", .strasse = "Mühlenweg 11", .plz = "34114",
         .ort = "Kassel", .geschlecht = "W", .gebdat = QDate(1930, 11, 30), .zimmer = "114", .versStatus = "Rentner",
         .versStatus2 = "AOK", .station = 1, .admittedDaysAgo = 208, .markers = {7},
         .levels = {{-1, "Pflegegrad 5"}}},
        {.intnr = 20, .bnr = 1020, .name = "Schröder", .vorname = "Kurt", .strasse = "Am Park 13", .plz = "34115",
         .ort = "Kassel", .geschlecht = "M", .gebdat = QDate(1943, 5, 19), .zimmer = "115", .versStatus = "Rentner",
         .versStatus2 = "Barmer", .station = 1, .admittedDaysAgo = 245,
         .levels = {{-1, "Pflegegrad 2"}}},
        {.intnr = 21, .bnr = 1021, .name = "Neumeier", .vorname = "Hannelore", .strasse = "Rosenweg 15", .plz = "34116",
         .ort = "Kassel", .geschlecht = "W", .gebdat = QDate(1938, 8, 27), .zimmer = "116", .versStatus = "Rentner",
         .versStatus2 = "AOK", .station = 1, .admittedDaysAgo = 282, .markers = {2},
         .levels = {{-1, "Pflegegrad 3"}}},
        {.intnr = 22, .bnr = 1022, .name = "Schwarz", .vorname = "Rudolf", .strasse = "Hauptstraße 17", .plz = "34117",
         .ort = "Kassel", .geschlecht = "M", .gebdat = QDate(1935, 4, 4), .zimmer = "117", .versStatus = "Rentner",
         .versStatus2 = "TK", .station = 1, .admittedDaysAgo = 319,
         .levels = {{-1, "Pflegegrad 4"}}},
        {.intnr = 23, .bnr = 1023, .name = "Zimmer", .vorname = "Christa", .strasse = "Schillerstraße 19", .plz = "34118",
         .ort = "Kassel", .geschlecht = "W", .gebdat = QDate(1945, 6, 6), .zimmer = "118", .versStatus = "Rentner",
         .versStatus2 = "DAK", .station = 1, .admittedDaysAgo = 356, .markers = {8},
         .levels = {{-1, "Pflegegrad 2"}}},
        {.intnr = 24, .bnr = 1024, .name = "Hartmann", .vorname = "Günter", .strasse = "Bahnhofstraße 21", .plz = "34119",
         .ort = "Kassel", .geschlecht = "M", .gebdat = QDate(1933, 10, 12), .zimmer = "119", .versStatus = "Rentner",
         .versStatus2 = "AOK", .station = 1, .admittedDaysAgo = 393,
         .levels = {{-1, "Pflegegrad 3"}}},
        {.intnr = 25, .bnr = 1025, .name = "Krause", .vorname = "Lieselotte", .strasse = "Gartenstraße 23", .plz = "34110",
         .ort = "Kassel", .geschlecht = "W", .gebdat = QDate(1929, 1, 1), .zimmer = "120", .versStatus = "Rentner",
         .versStatus2 = "Knappschaft", .station = 1, .admittedDaysAgo = 430, .markers = {1},
         .levels = {{-1, "Pflegegrad 5"}}},
        {.intnr = 26, .bnr = 1026, .name = "Lange", .vorname = "Werner", .strasse = "Mühlenweg 25", .plz = "34111",
         .ort = "Kassel", .geschlecht = "M", .gebdat = QDate(1940, 12, 24), .zimmer = "121", .versStatus = "Rentner",
         .versStatus2 = "AOK", .station = 1, .admittedDaysAgo = 467,
         .levels = {{-1, "Pflegegrad 2"}}},
        {.intnr = 27, .bnr = 1027, .name = "Schmitt", .vorname = "Renate", .strasse = "Am Park 27", .plz = "34112",
         .ort = "Kassel", .geschlecht = "W", .gebdat = QDate(1942, 2, 14), .zimmer = "205", .versStatus = "Rentner",
         .versStatus2 = "TK", .station = 2, .admittedDaysAgo = 504, .markers = {3},
         .levels = {{-1, "Pflegegrad 3"}}},
        {.intnr = 28, .bnr = 1028, .name = "Werner", .vorname = "Horst", .strasse = "Rosenweg 29", .plz = "34113",
         .ort = "Kassel", .geschlecht = "M", .gebdat = QDate(1937, 9, 9), .zimmer = "206", .versStatus = "Rentner",
         .versStatus2 = "AOK", .station = 2, .admittedDaysAgo = 541,
         .levels = {{-1, "Pflegegrad 2"}}},
        {.intnr = 29, .bnr = 1029, .name = "Meier", .vorname = "Elfriede", .strasse = "Hauptstraße 31", .plz = "34114",
         .ort = "Kassel", .geschlecht = "W", .gebdat = QDate(1931, 7, 21), .zimmer = "207", .versStatus = "Rentner",
         .versStatus2 = "Barmer", .station = 2, .admittedDaysAgo = 578, .markers = {1, 4},
         .levels = {{-1, "Pflegegrad 4"}}},
        {.intnr = 30, .bnr = 1030, .name = "Lehmann", .vorname = "Heinz", .strasse = "Schillerstraße 33", .plz = "34115",
         .ort = "Kassel", .geschlecht = "M", .gebdat = QDate(1934, 3, 3), .zimmer = "208", .versStatus = "Rentner",
         .versStatus2 = "DAK", .station = 2, .admittedDaysAgo = 615,
         .levels = {{-1, "Pflegegrad 3"}}},
        {.intnr = 31, .bnr = 1031, .name = "Schmid", .vorname = "Waltraud", .strasse = "Bahnhofstraße 35", .plz = "34116",
         .ort = "Kassel", .geschlecht = "W", .gebdat = QDate(1936, 5, 30), .zimmer = "209", .versStatus = "Rentner",
         .versStatus2 = "AOK", .station = 2, .admittedDaysAgo = 652, .markers = {2},
         .levels = {{-1, "Pflegegrad 2"}}},
        {.intnr = 32, .bnr = 1032, .name = "Schulze", .vorname = "Gerhard", .strasse = "Gartenstraße 37", .plz = "34117",
         .ort = "Kassel", .geschlecht = "M", .gebdat = QDate(1938, 11, 11), .zimmer = "210", .versStatus = "Rentner",
         .versStatus2 = "IKK", .station = 2, .admittedDaysAgo = 689,
         .levels = {{-1, "Pflegegrad 3"}}},
        {.intnr = 33, .bnr = 1033, .name = "Maier", .vorname = "Ilse", .strasse = "Mühlenweg 39", .plz = "34118",
         .ort = "Kassel", .geschlecht = "W", .gebdat = QDate(1944, 4, 18), .zimmer = "211", .versStatus = "Rentner",
         .versStatus2 = "TK", .station = 2, .admittedDaysAgo = 726, .markers = {6},
         .levels = {{-1, "Pflegegrad 2"}}},
        {.intnr = 34, .bnr = 1034, .name = "Köhler", .vorname = "Alfred", .strasse = "Am Park 41", .plz = "34119",
         .ort = "Kassel", .geschlecht = "M", .gebdat = QDate(1932, 8, 16), .zimmer = "212", .versStatus = "Rentner",
         .versStatus2 = "AOK", .station = 2, .admittedDaysAgo = 763,
         .levels = {{-1, "Pflegegrad 4"}}},
        {.intnr = 35, .bnr = 1035, .name = "Herrmann", .vorname = "Marianne", .strasse = "Rosenweg 43", .plz = "34110",
         .ort = "Kassel", .geschlecht = "W", .gebdat = QDate(1939, 10, 5), .zimmer = "213", .versStatus = "Rentner",
         .versStatus2 = "Barmer", .station = 2, .admittedDaysAgo = 800, .markers = {1},
         .levels = {{-1, "Pflegegrad 3"}}},
        {.intnr = 36, .bnr = 1036, .name = "König", .vorname = "Egon", .strasse = "Hauptstraße 45", .plz = "34111",
         .ort = "Kassel", .geschlecht = "M", .gebdat = QDate(1935, 12, 29), .zimmer = "214", .versStatus = "Rentner",
         .versStatus2 = "AOK", .station = 2, .admittedDaysAgo = 837,
         .levels = {{-1, "Pflegegrad 2"}}},
        {.intnr = 37, .bnr = 1037, .name = "Walter", .vorname = "Gerda", .strasse = "Schillerstraße 47", .plz = "34112",
         .ort = "Kassel", .geschlecht = "W", .gebdat = QDate(1930, 6, 15), .zimmer = "215", .versStatus = "Rentner",
         .versStatus2 = "DAK", .station = 2, .admittedDaysAgo = 874, .markers = {5},
         .levels = {{-1, "Pflegegrad 5"}}},
        {.intnr = 38, .bnr = 1038, .name = "Mayer", .vorname = "Helmut", .strasse = "Bahnhofstraße 49", .plz = "34113",
         .ort = "Kassel", .geschlecht = "M", .gebdat = QDate(1941, 1, 26), .zimmer = "216", .versStatus = "Rentner",
         .versStatus2 = "TK", .station = 2, .admittedDaysAgo = 911,
         .levels = {{-1, "Pflegegrad 3"}}},
        {.intnr = 39, .bnr = 1039, .name = "Huber", .vorname = "Rosemarie", .strasse = "Gartenstraße 51", .plz = "34114",
         .ort = "Kassel", .geschlecht = "W", .gebdat = QDate(1943, 3, 9), .zimmer = "217", .versStatus = "Rentner",
         .versStatus2 = "AOK", .station = 2, .admittedDaysAgo = 948, .markers = {3},
         .levels = {{-1, "Pflegegrad 2"}}},
        {.intnr = 40, .bnr = 1040, .name = "Kaiser", .vorname = "Dieter", .strasse = "Mühlenweg 53", .plz = "34115",
         .ort = "Kassel", .geschlecht = "M", .gebdat = QDate(1936, 7, 7), .zimmer = "218", .versStatus = "Rentner",
         .versStatus2 = "Barmer", .station = 2, .admittedDaysAgo = 985,
         .levels = {{-1, "Pflegegrad 3"}}},
    };
}

namespace {

// Joins surname and first name, as in "Müller, Erna", the form in which relativeRows() writes its
// names too. Residents 12 and 30 share a surname, so the first name is needed to tell them apart.
QString residentKbz(const Resident &r)
{
    // The umlauts need decoding as UTF-8. Both parts are filled for every resident in the roster,
    // so the comma never stands alone.
    return QString::fromUtf8(r.name) + QStringLiteral(", ") + QString::fromUtf8(r.vorname);
}

// Resident 13 moves in on the 15th of this month, resident 14 moved out on the 20th
// of last month: the months of a move are the ones the attendance calendar fills
// from the periods.
QDate admission(const Resident &r, const QDate &today)
{
    // The day is set by the calendar and not by a count: with a today of 3 May the date is 15 May,
    // still ahead, and with 28 May it is thirteen days back. The admittedDaysAgo of this resident
    // is not read here.
    if (r.intnr == 13)
        return QDate(today.year(), today.month(), 15);
    // addDays() moves forward, hence the minus sign: the 1480 of resident 1 gives the day 1480
    // days before today.
    return today.addDays(-r.admittedDaysAgo);
}

// Call this only for residents who have left. The caller checks that dischargedDaysAgo is not
// negative; without that check a -1 would turn into tomorrow.
QDate discharge(const Resident &r, const QDate &today)
{
    // A dischargedDaysAgo of 0 is enough for residentRows() to count this resident as gone, but
    // the date itself is worked out here from the calendar.
    if (r.intnr == 14) {
        // addMonths() carries over the year and shortens the day where needed: 10 January 2024
        // becomes 10 December 2023, and 31 March 2024 becomes 29 February 2024. Year and month are
        // both read from the result, since month() - 1 would give 0 in January.
        const QDate last = today.addMonths(-1);
        // The 20th exists in every month, so the date is valid whichever month last falls in.
        return QDate(last.year(), last.month(), 20);
    }
    // Resident 7 has 20 and so left twenty days before today.
    return today.addDays(-r.dischargedDaysAgo);
}

// Fee exemptions of a few residents; one of them ran out last year.
NamedRow exemptions(const Resident &r, const QDate &today)
{
    // Chosen by INTNR, not by BNR. An exemption takes three columns: a flag, a number and an end
    // date. The names must match gpBtrStamm() and must not repeat a column that residentRows()
    // already sets, because the result is appended to that row.
    switch (r.intnr) {
    case 1:
        // Both end dates follow the year of today and are not yet past on the day of the build: in
        // 2024 RezBis is 31 December 2024 and FahrBis is 30 June 2025.
        return {{QStringLiteral("RezeptFrei"), true}, {QStringLiteral("RezNr"), QStringLiteral("B-2291")},
                {QStringLiteral("RezBis"), QDate(today.year(), 12, 31)},
                {QStringLiteral("FahrFrei"), true}, {QStringLiteral("FahrNr"), QStringLiteral("F-118")},
                {QStringLiteral("FahrBis"), QDate(today.year() + 1, 6, 30)}};
    case 3:
        // RundBis is the date that has passed: with a today in 2024 it is 31 December 2023, while
        // RundFrei stays true. Whether the exemption still counts has to be read from the date and
        // not from the flag. ArzneiFreiBis runs to the end of the current year.
        return {{QStringLiteral("ArzneiFrei"), true}, {QStringLiteral("ArzneiNr"), QStringLiteral("A-7781")},
                {QStringLiteral("ArzneiFreiBis"), QDate(today.year(), 12, 31)},
                {QStringLiteral("RundFrei"), true}, {QStringLiteral("RundNr"), QStringLiteral("GEZ 40021")},
                {QStringLiteral("RundBis"), QDate(today.year() - 1, 12, 31)}};
    case 8:
        return {{QStringLiteral("HeilFrei"), true}, {QStringLiteral("HeilNr"), QStringLiteral("H-3310")},
                {QStringLiteral("HeilFreiBis"), QDate(today.year() + 1, 3, 31)}};
    default:
        // Appending an empty row changes nothing, so for the other residents the exemption columns
        // are left without a value and are not set to false.
        return {};
    }
}

// Makes one row per resident in roster order. Those who have left are included, with AKTIV false,
// an end date and a reason.
QList<NamedRow> residentRows(const QDate &today)
{
    QList<NamedRow> rows;
    for (const Resident &r : residents()) {
        // 0 is a real count and means today, so the test is >= 0: resident 14 has 0 and counts as
        // gone. A negative count stands for a resident still in the house.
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
            {QStringLiteral("EDAT"), admission(r, today)},
            {QStringLiteral("ADAT"), discharged ? Value(discharge(r, today)) : Value()},
            {QStringLiteral("Anw_Werk"), text(r.anwWerk)},
            {QStringLiteral("Anw_SaSo"), text(r.anwSaSo)},
            {QStringLiteral("AusGrund"), text(r.ausGrund)},
        };
        // Must come after the row has been added, because last() is that row. Residents 1, 3 and 8
        // gain columns here.
        rows.last() += exemptions(r, today);
    }
    return rows;
}

// Writes one row per care level, as periods that follow one another. Resident 6 has no level, so
// the inner loop does not run and the table has no row for that number.
QList<NamedRow> careLevelRows(const QDate &today)
{
    QList<NamedRow> rows;
    for (const Resident &r : residents()) {
        const QDate admitted = today.addDays(-r.admittedDaysAgo);
        // For a resident who has left, the last level ends on the day of leaving, 45 days ago for
        // resident 11. For the others it gets kOpenEnd, the mark of a period still running.
        const QDate end = r.dischargedDaysAgo >= 0 ? today.addDays(-r.dischargedDaysAgo) : kOpenEnd;
        for (int i = 0; i < r.levels.size(); ++i) {
            const CareLevel &level = r.levels[i];
            // A negative count means that the level has held since admission. Only the first entry
            // may use it; in a later one the period would start at admission again and lie on top
            // of the earlier one.
            const QDate from = level.sinceDaysAgo < 0 ? admitted : today.addDays(-level.sinceDaysAgo);
            // A level ends on the day before the next one starts, so there is neither gap nor
            // overlap. For resident 1 the first runs from 1480 to 211 days ago, as -210 - 1 is
            // -211, and the second from 210 days ago to kOpenEnd. This needs the entries oldest
            // first, with falling day counts. The last entry has no successor and takes end.
            const QDate to = i + 1 < r.levels.size() ? today.addDays(-r.levels[i + 1].sinceDaysAgo - 1) : end;
            // BNR gets the INTNR here, 1 and not 1001 for the first resident.
            rows << NamedRow{{QStringLiteral("BNR"), r.intnr},
                             {QStringLiteral("VON"), from},
                             {QStringLiteral("BIS"), to},
                             {QStringLiteral("PSTUFE"), QString::fromUtf8(level.level)}};
        }
    }
    return rows;
}

// Collects the markers of the residents who belong to station inr. A resident without markers gets
// no row, so a reader has to take a missing row as no marker set.
QList<NamedRow> markerRows(int inr)
{
    QList<NamedRow> rows;
    for (const Resident &r : residents()) {
        // Station 0 passes whatever inr is asked for, so resident 12 turns up in the table of each
        // station, while resident 1 appears for inr 1 only. With inr 0 just the residents of
        // station 0 remain.
        if (r.markers.isEmpty() || (r.station != inr && r.station != 0))
            continue;
        NamedRow row = {{QStringLiteral("BNR"), r.intnr}};
        // All eight flags are written, set or not: resident 17 with markers 1 and 3 gets W1 and W3
        // true and the other six false. The bounds must agree with those in pdKennzeichen(); a
        // marker number outside them would get no column and be dropped without notice.
        for (int w = 1; w <= 8; ++w)
            row.append({QStringLiteral("W%1").arg(w), r.markers.contains(w)});
        rows << row;
    }
    return rows;
}

} // namespace

namespace tables {

// Has to name every column that residentRows() and exemptions() set. PABIS and SA_BIS are declared
// too, but no row here gives them a value.
TableDef gpBtrStamm()
{
    return {QStringLiteral("GP_BTRSTAMM.DB"),
            joinFields({QStringLiteral("INTNR:I,BNR:I,NAME:A40,Vorname:A40,KBZ:A40"),
                        QStringLiteral("Strasse:A40,PLZ:A5,Ort:A40,GESCHLECHT:A1,GEBDAT:D,ZIMMER:A25"),
                        QStringLiteral("VersStatus:A20,VersStatus2:A20,STATION:I,AKTIV:L"),
                        QStringLiteral("EDAT:D,ADAT:D,Anw_Werk:A4,Anw_SaSo:A4,AusGrund:A40"),
                        QStringLiteral("RezeptFrei:L,RezNr:A20,RezBis:D,ArzneiFrei:L,ArzneiNr:A20,ArzneiFreiBis:D"),
                        QStringLiteral("HeilFrei:L,HeilNr:A20,HeilFreiBis:D,RundFrei:L,RundNr:A20,RundBis:D"),
                        QStringLiteral("FahrFrei:L,FahrNr:A20,FahrBis:D,PABIS:D,SA_BIS:D")}),
            1};
}

// A resident's care levels follow one another; nothing but the row itself is unique.
TableDef gpPstufen()
{
    // The other definitions end in 1, this one in 0, because BNR repeats: residents 1, 3, 8 and 9
    // have two levels and thus two rows each.
    return {QStringLiteral("GP_PSTUFEN.DB"), QStringLiteral("BNR:I,VON:D,BIS:D,PSTUFE:A20"), 0};
}

TableDef pdKennzeichen()
{
    // BNR can lead alone, as markerRows() gives a resident at most one row per table. The range 1
    // to 8 for W is the same as in its loop, so change both together.
    return {QStringLiteral("PD_Kennzeichen.DB"),
            joinFields({QStringLiteral("BNR:I"), numbered(QStringLiteral("W"), 1, 8, QStringLiteral("L"))}), 1};
}

} // namespace tables

// Writes the tables that exist once for the whole house and returns true only if every step does.
// The first failure ends the chain: without the master table, neither the care levels nor the
// contact tables are started.
bool buildResidentTables(const QString &folder, const DemoTreeOptions &options, QString *error, QStringList *created)
{
    // One day serves both tables, so stays and care levels count back from the same date.
    // buildResidentInfoTables() works out its own day from the same options.
    const QDate today = resolvedToday(options);
    return createTable(folder, tables::gpBtrStamm(), residentRows(today), options, error, created)
           && createTable(folder, tables::gpPstufen(), careLevelRows(today), options, error, created)
           && buildResidentInfoTables(folder, options, error, created);
}

// Writes the one resident table that depends on the station. The file name does not contain inr,
// so each station needs a folder of its own. It uses nothing that buildResidentTables() leaves
// behind, so the two may run in either order.
bool buildResidentStationTables(const QString &folder, int inr, const DemoTreeOptions &options, QString *error,
                                QStringList *created)
{
    // Markers carry no dates, so no day is resolved here, and options is only passed on.
    return createTable(folder, tables::pdKennzeichen(), markerRows(inr), options, error, created);
}

} // namespace trovix::demo
