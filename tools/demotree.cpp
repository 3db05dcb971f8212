/*
 * Builds a complete demo installation on disk: Paradox tables, a main program reduced to its
 * version block, settings, pictures, help pages and a notes file. Fixed lists of users, residents
 * and services are turned into rows of name/value pairs, the table definitions supply field lists
 * and key lengths, and createTable joins the two into a new table file. Admissions, absences, care
 * levels and durations are offsets from one "today", so the data looks current whenever it is
 * built. buildDemoTree runs the steps in order and stops at the first failure; finished paths are
 * collected in created.
 */
#include "demotree.h"

#include "shell/versioninfo.h"
#include "users/telegramreceiver.h"

#include "data/paradox/pxfile.h"
#include "data/paradox/pxtable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QMap>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTime>

namespace trovix::demo {

using data::Record;
using data::Value;

namespace {

// Stores the message if the caller passed an error string and returns false either way, so a
// failing step can report and leave in one statement. With a null error the text is dropped but
// the result is still false.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Gives the day that all offsets count from. Each build step asks anew, so a caller who wants a
// repeatable tree, or one date across all steps, has to set options.today.
QDate resolvedToday(const DemoTreeOptions &options)
{
    return options.today.isValid() ? options.today : QDate::currentDate();
}

// "KZ1:L,KZ2:L,..." for the numbered field families of the main program's tables.
QString numbered(const QString &prefix, int from, int to, const QString &type)
{
    // Both ends are inclusive: 6 to 25 gives twenty fields, the F6 to F25 of GP_USER2. If from is
    // above to, the loop does not run and the result is an empty string.
    QStringList parts;
    for (int i = from; i <= to; ++i)
        parts << QStringLiteral("%1%2:%3").arg(prefix).arg(i).arg(type);
    return parts.join(QLatin1Char(','));
}

// The order of the parts becomes the field order of the file. A table's key is a count of leading
// fields, so the key fields have to stand at the start of the first part.
QString joinFields(const QStringList &parts)
{
    return parts.join(QLatin1Char(','));
}

// A far end date for open-ended validity: the care-level look-up compares with
// "BIS>=" and would never match a blank end.
const QDate kOpenEnd(2099, 12, 31);

// mkpath creates missing parents and also returns true for a folder that is already there, so this
// may be called before each table without a test of its own.
bool ensureFolder(const QString &folder, QString *error)
{
    if (QDir().mkpath(folder))
        return true;
    return fail(error, QStringLiteral("cannot create the folder %1").arg(folder));
}

// Removes a table with every file that belongs to it. Secondary indexes of another
// tool would describe the old records, so they go too.
bool removeTableFiles(const QString &folder, const QString &fileName, QString *error)
{
    // The pattern is anchored at both ends, so a suffix must match in full; X or Y with two hex
    // digits covers suffixes such as X01 or Y0A. Case is ignored, so x01 is found as well.
    static const QRegularExpression companions(QStringLiteral("^(DB|MB|PX|TRJ|VAL|TV|[XY][0-9A-F]{2})$"),
                                               QRegularExpression::CaseInsensitiveOption);
    // The whole base name is compared, not its beginning: replacing GP_USER.DB looks for the base
    // GP_USER and leaves GP_USER2.DB alone. A prefix test would delete the neighbouring table too.
    const QString base = QFileInfo(fileName).completeBaseName();
    const QDir dir(folder);
    // entryList returns a finished list of names, so removing files inside the loop does not
    // disturb the walk.
    for (const QString &entry : dir.entryList(QDir::Files)) {
        const QFileInfo info(entry);
        if (info.completeBaseName().compare(base, Qt::CaseInsensitive) != 0
            || !companions.match(info.suffix()).hasMatch())
            continue;
        if (!QFile::remove(dir.filePath(entry)))
            return fail(error, QStringLiteral("cannot remove %1").arg(dir.filePath(entry)));
    }
    return true;
}

// Places each named value at the position its field has in the table, so rows can list their
// fields in a different order from the file. If a name occurs twice in a row, the later value
// wins. The caller's record is assigned only after the whole row has been resolved.
bool recordFromNamedRow(const data::FieldList &fields, const NamedRow &row, const QString &table, Record *out,
                        QString *error)
{
    // The record starts with one empty value per field, so a row names only the fields it wants to
    // fill. The day shift times of station 1 stay NULL this way.
    Record record(fields.size());
    for (const auto &[name, value] : row) {
        const int index = data::indexOfField(fields, name);
        // An unknown name is an error and not skipped: a slip in a row or in a field list stops
        // the build with the table and the field in the message.
        if (index < 0)
            return fail(error, QStringLiteral("%1 has no field %2").arg(table, name));
        record[index] = value;
    }
    *out = record;
    return true;
}

// ---------------------------------------------------------------------------
// Users

struct UserRecord {
    // This part is what demoUsers hands out; the members below only feed the user tables.
    DemoUser user;
    // The position decides the field: two empty entries followed by "1" become F3 = "1" with F1
    // and F2 left empty. A sixth non-empty entry would ask for F6, which GP_USER does not have,
    // and the row would be refused.
    QStringList clients;                   // F1..F5
    // Here position 0 is F6, so the list can hold twenty entries before it runs past F25.
    QStringList moreClients;               // F6..F25 of GP_USER2
    QString lastClient;
    QString lastStation;
    // A client without an entry gets no GP_USERID row at all. That is a different case from a row
    // whose right fields are empty, and the cast contains both.
    QMap<int, QMap<int, int>> rights;      // client -> right number -> value; absent = empty field
};

// Takes its right numbers from the same list that gpUserId makes its fields from, so a right added
// there appears in the table and in the full-access users together.
QMap<int, int> allRights(int value)
{
    QMap<int, int> rights;
    for (int right : tables::rightNumbers())
        rights.insert(right, value);
    return rights;
}

// The cast of the demo: a qualified nurse who may do everything, a carer with the
// rights a carer has, the head of nursing who logs in by identifier, a user whose
// access has run out, one who works for another client only, and one who is named
// for the client but has no rights there. Passwords and key identifiers are demo
// data, published in DEMO.txt.
QList<UserRecord> userRecords(const QDate &today)
{
    QList<UserRecord> users;

    // The braces fill DemoUser by position. A member that is inserted or moved in that struct
    // shifts the values in all six of these lists.
    UserRecord sb;
    sb.user = {1, QStringLiteral("SB"), QStringLiteral("s.brandt"), QStringLiteral("rose"), QStringLiteral("Brandt"),
               QStringLiteral("Sabine"), QStringLiteral("Pflegefachkraft"), QStringLiteral("0A1B2C3D4E5F"), QDate(),
               QStringLiteral("Pflegefachkraft, alle Rechte")};
    sb.clients = {QStringLiteral("1")};
    sb.lastClient = QStringLiteral("1");
    // Only this user has a last client and a last station; for the others LASTMAND and LASTSTAT
    // stay empty, so the data holds both cases.
    sb.lastStation = QStringLiteral("1");
    sb.rights.insert(kDemoClient, allRights(4));
    users << sb;

    // A carer: records services, reports and protocols, only views medication and
    // attendance, no options page. His client comes from GP_USER2, as it does for
    // users who were given more clients than F1..F5 hold.
    UserRecord mk;
    mk.user = {2, QStringLiteral("MK"), QStringLiteral("m.keller"), QStringLiteral("linde"), QStringLiteral("Keller"),
               QStringLiteral("Markus"), QStringLiteral("Pflegehelfer/in"), QStringLiteral("1F2E3D4C5B6A"), QDate(),
               QStringLiteral("Pflegehelfer, eingeschränkte Rechte, Mandant über GP_USER2")};
    mk.moreClients = {QStringLiteral("1")};
    // All sixteen right numbers have an explicit value here, so none of this user's rights falls
    // under the rule for empty fields. A number outside rightNumbers() would have no field and
    // would fail the build.
    mk.rights.insert(kDemoClient, {{7, 1}, {22, 3}, {24, 3}, {26, 3}, {27, 3}, {29, 3}, {30, 3}, {32, 3}, {33, 2},
                                   {35, 2}, {41, 1}, {52, 3}, {67, 3}, {80, 3}, {81, 3}, {104, 2}});
    users << mk;

    // Empty right fields count as full access; the head of nursing shows that.
    UserRecord ah;
    ah.user = {3, QStringLiteral("AH"), QStringLiteral("a.hoffmann"), QStringLiteral("sonne"),
               QStringLiteral("Hoffmann"), QStringLiteral("Anna"), QStringLiteral("Pflegedienstleitung"), QString(),
               QDate(), QStringLiteral("Pflegedienstleitung, ohne Schlüssel, Mandant in F3")};
    ah.clients = {QString(), QString(), QStringLiteral("1")};
    QMap<int, int> ahRights = allRights(4);
    // With 81 and 104 taken out of the map, rightRows adds no pair for them and their fields stay
    // NULL; the other fourteen hold 4.
    ahRights.remove(81);
    ahRights.remove(104);
    ah.rights.insert(kDemoClient, ahRights);
    users << ah;

    // The end date lies 31 days before today, so the access has run out on whatever day the tree
    // is built. Six rights have a value and the other ten fields stay NULL.
    UserRecord tw;
    tw.user = {4, QStringLiteral("TW"), QStringLiteral("t.wagner"), QStringLiteral("ahorn"), QStringLiteral("Wagner"),
               QStringLiteral("Thomas"), QStringLiteral("Altenpflegehelfer/in"), QStringLiteral("2B4D6F8A0C1E"),
               today.addDays(-31), QStringLiteral("Zugang abgelaufen")};
    tw.clients = {QStringLiteral("1")};
    tw.rights.insert(kDemoClient, {{22, 3}, {24, 3}, {27, 3}, {30, 3}, {32, 3}, {33, 2}});
    users << tw;

    // Both the client list and the rights name client 2 only. The two must agree, or this would
    // turn into the case of the next user, who is named for a client but has no rights there.
    UserRecord lr;
    lr.user = {5, QStringLiteral("LR"), QStringLiteral("l.roth"), QStringLiteral("birke"), QStringLiteral("Roth"),
               QStringLiteral("Lisa"), QStringLiteral("Pflegefachkraft"), QStringLiteral("3C5E7092B4D6"), QDate(),
               QStringLiteral("nur Mandant 2, kein Zugang zu Mandant 1")};
    lr.clients = {QStringLiteral("2")};
    lr.rights.insert(2, allRights(4));
    users << lr;

    // Named for client 1 in F3, but the main program never gave her rights there: the
    // login is refused for want of rights, not of the client.
    UserRecord pw;
    pw.user = {6, QStringLiteral("PW"), QStringLiteral("p.wolf"), QStringLiteral("tulpe"), QStringLiteral("Wolf"),
               QStringLiteral("Petra"), QStringLiteral("Hilfskraft"), QStringLiteral("4D6F8091A2B3"), QDate(),
               QStringLiteral("Mandant 1 in F3, aber ohne Benutzerrechte (GP_USERID)")};
    pw.clients = {QString(), QString(), QStringLiteral("1")};
    users << pw;

    return users;
}

// ---------------------------------------------------------------------------
// Residents

struct CareLevel {
    // Entries run from oldest to newest, and only the first may be -1: careLevelRows ends each
    // level on the day before the next one begins and takes that start from the next entry's
    // number of days.
    int sinceDaysAgo;                      // -1: since admission
    const char *level;
};

// The text members point at UTF-8 string literals and become QStrings only when the rows are
// built. Designated initialisers must follow this member order; an omitted member takes the
// default given here, or zero where there is none.
struct Resident {
    int intnr;
    int bnr;
    const char *name;
    const char *vorname;
    const char *strasse;
    const char *plz;
    const char *ort;
    const char *geschlecht;
    QDate gebdat;                          // invalid: not known yet
    const char *zimmer;
    const char *versStatus;
    const char *versStatus2;
    // A number other than 0 has to match an INR in stationRows, because markerRows picks the
    // residents of a station by it.
    int station;                           // 0: all stations
    int admittedDaysAgo;
    // Zero already counts as discharged, with today as the leaving date, since residentRows tests
    // for values from 0 up. That is why "still here" needs a negative number.
    int dischargedDaysAgo = -1;            // -1: still living here
    const char *ausGrund = "";
    // The regular attendance codes, this one for Monday to Friday and the next for Saturday and
    // Sunday. An empty string is stored as NULL and means that no code has been entered.
    const char *anwWerk = "AN";
    const char *anwSaSo = "AN";
    QList<int> markers = {};               // W1..W8 that are set
    QList<CareLevel> levels = {};
};

// Residents differ in INTNR and BNR on purpose: the documentation tables store the
// INTNR under the name BNR, and a mix-up must show.
QList<Resident> residents()
{
    // The list is built to cover edge cases: a birthday on 29 February (3), a missing birth date
    // (6), discharges 20 and 45 days ago (7 and 11), and care levels that changed during the stay
    // (1, 3, 8 and 9). Keep such a case somewhere when changing a resident.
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

// The short name of a resident is the surname, a comma, a blank and the first name. It goes into
// KBZ, which holds 40 characters.
QString residentKbz(const Resident &r)
{
    return QString::fromUtf8(r.name) + QStringLiteral(", ") + QString::fromUtf8(r.vorname);
}

// Text fields left empty are NULL, as the main program's forms leave them.
Value text(const char *value)
{
    // The literals are UTF-8, so fromUtf8 is needed to keep the umlauts. An empty or null pointer
    // gives an empty QString and therefore NULL.
    const QString s = QString::fromUtf8(value);
    return s.isEmpty() ? Value() : Value(s);
}

// An invalid QDate stands for "not known" or "no limit" in the lists above and is stored as NULL:
// the missing birth date of resident 6, or BIS for users whose access does not end.
Value date(const QDate &d)
{
    return d.isValid() ? Value(d) : Value();
}

// Absences in the attendance calendar, so that the "present today" filter has
// something to leave out on both stations.
struct Absence {
    // The INTNR of an entry in residents(), not the BNR. The two offsets below are both inclusive
    // and count away from today in opposite directions.
    int intnr;
    const char *code;
    int fromDaysAgo;
    int untilDaysAhead;
};

QList<Absence> absences()
{
    // Both absences contain today: the first runs from two days ago to four days ahead, the second
    // from today to six days ahead, seven days each. If a range left today out, that resident
    // would count as present.
    return {{4, "KH", 2, 4}, {9, "UR", 0, 6}};
}

QString monthName(int month)
{
    // The month must be 1 to 12, as QDate::month gives it for a valid date; the name is read at
    // month - 1 without a range check, so 0 or 13 would read outside the array.
    static const char *const names[] = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                                        "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
    return QString::fromUtf8(names[month - 1]);
}

// ---------------------------------------------------------------------------
// Service catalogue

struct ServiceGroup {
    int intnr;
    const char *name;
};

QList<ServiceGroup> serviceGroups()
{
    // A service refers to a group by number, but the catalogue table stores the group's name.
    // Renaming a group here changes both tables alike, because both read this list.
    return {{1, "Grundpflege"},  {2, "Behandlungspflege"}, {3, "Mobilisation"},
            {4, "Ausscheidung"}, {5, "Ernährung"},         {6, "Soziale Betreuung"}};
}

// The source of one PD_LstOptions row. The defaults make a row with all switches off and the texts
// NULL, which is what a service gets when it gives no options.
struct ServiceOptions {
    bool present = true;                   // false: the service has no options row
    // No service in the catalogue below sets this one, so KZ1 is false in each options row.
    bool kz1 = false;
    bool kz2 = false;                      // signing needs a vital record of area Strg5
    bool kz3 = false;                      // follow-up takes the start time
    bool kz4 = false;                      // follow-up also gets an end time
    bool kz5 = false;                      // follow-up kind text is the service name
    bool kz6 = false;                      // signing needs the catalogue's qualification
    const char *strg1 = "";                // follow-up protocol
    const char *strg2 = "";                // follow-up kind text
    const char *strg5 = "";                // vital area
};

// As in Resident, the initialisers must follow this order. The minutes have no default of their
// own: leaving them out would give the service a duration of 0.
struct Service {
    int intnr;
    const char *kbz;
    int lstnr;
    int group;
    const char *link;
    const char *qualifikation = "";
    int minutes;
    // Zero means that there is no such change, here and in the next member; priceRows then adds no
    // row. A real duration of 0 minutes can therefore not be expressed.
    int minutesSinceChange = 0;            // a newer duration valid for the last 90 days
    int minutesFromTomorrow = 0;           // a duration that is not valid yet
    bool cancelled = false;
    ServiceOptions options = {};
};

// Searches the short group list for the number. An unknown number gives an empty string, which
// would go into the catalogue as the group name, so each service must use a number from
// serviceGroups().
QString groupName(int intnr)
{
    for (const ServiceGroup &g : serviceGroups()) {
        if (g.intnr == intnr)
            return QString::fromUtf8(g.name);
    }
    return {};
}

QList<Service> services()
{
    // The INTNR, not the LSTNR, ties a service to its options and durations, so it must be unique.
    // Service 101 has an old, a current and a future duration, 107 is cancelled and 602 has no
    // options row; they are the cases to keep when the list changes.
    return {
        {.intnr = 101, .kbz = "Ganzwaschung", .lstnr = 1010, .group = 1, .link = "SGB XI", .minutes = 25,
         .minutesSinceChange = 20, .minutesFromTomorrow = 22},
        {.intnr = 102, .kbz = "Teilwaschung", .lstnr = 1020, .group = 1, .link = "SGB XI", .minutes = 12},
        {.intnr = 103, .kbz = "Duschen", .lstnr = 1030, .group = 1, .link = "SGB XI", .minutes = 30},
        {.intnr = 104, .kbz = "Mund- und Zahnpflege", .lstnr = 1040, .group = 1, .link = "SGB XI", .minutes = 5},
        {.intnr = 105, .kbz = "Intimpflege", .lstnr = 1050, .group = 1, .link = "SGB XI", .minutes = 8,
         .options = {.kz3 = true, .kz4 = true, .kz5 = true, .strg1 = "HYGIENE"}},
        {.intnr = 106, .kbz = "An- und Auskleiden", .lstnr = 1060, .group = 1, .link = "SGB XI", .minutes = 10},
        {.intnr = 107, .kbz = "Vollbad", .lstnr = 1070, .group = 1, .link = "SGB XI", .minutes = 35,
         .cancelled = true},
        {.intnr = 201, .kbz = "Blutzucker messen", .lstnr = 2010, .group = 2, .link = "SGB V", .minutes = 5,
         .options = {.kz2 = true, .strg5 = "D"}},
        {.intnr = 202, .kbz = "Insulin injizieren", .lstnr = 2020, .group = 2, .link = "SGB V",
         .qualifikation = "Pflegefachkraft", .minutes = 5, .options = {.kz6 = true}},
        {.intnr = 203, .kbz = "Verbandwechsel", .lstnr = 2030, .group = 2, .link = "SGB V",
         .qualifikation = "Pflegefachkraft", .minutes = 15, .minutesSinceChange = 20, .options = {.kz6 = true}},
        {.intnr = 204, .kbz = "Blutdruck messen", .lstnr = 2040, .group = 2, .link = "SGB V", .minutes = 5,
         .options = {.kz2 = true, .strg5 = "F"}},
        {.intnr = 205, .kbz = "Kompressionsstrümpfe", .lstnr = 2050, .group = 2, .link = "SGB V",
         .qualifikation = "Pflegehelfer/in", .minutes = 10, .options = {.kz6 = true}},
        {.intnr = 206, .kbz = "Medikamente verabreichen", .lstnr = 2060, .group = 2, .link = "SGB V",
         .qualifikation = "Altenpflegehelfer/in", .minutes = 5, .options = {.kz6 = true}},
        {.intnr = 301, .kbz = "Lagerung", .lstnr = 3010, .group = 3, .link = "SGB XI", .minutes = 10,
         .options = {.kz3 = true, .kz4 = true, .strg1 = "BEWEGUNG", .strg2 = "Lagerungswechsel"}},
        {.intnr = 302, .kbz = "Transfer Bett/Rollstuhl", .lstnr = 3020, .group = 3, .link = "SGB XI",
         .minutes = 8},
        {.intnr = 303, .kbz = "Gehtraining", .lstnr = 3030, .group = 3, .link = "SGB XI", .minutes = 15},
        {.intnr = 401, .kbz = "Toilettengang", .lstnr = 4010, .group = 4, .link = "SGB XI", .minutes = 8},
        {.intnr = 402, .kbz = "Inkontinenzversorgung", .lstnr = 4020, .group = 4, .link = "SGB XI", .minutes = 10},
        {.intnr = 403, .kbz = "Stuhlkontrolle", .lstnr = 4030, .group = 4, .link = "SGB XI", .minutes = 3,
         .options = {.kz3 = true, .strg1 = "STUHLGANG", .strg2 = "Kontrolle"}},
        {.intnr = 501, .kbz = "Essen reichen", .lstnr = 5010, .group = 5, .link = "SGB XI", .minutes = 20},
        {.intnr = 502, .kbz = "Getränke anreichen", .lstnr = 5020, .group = 5, .link = "SGB XI", .minutes = 5},
        // Names a qualification without requiring it: only KZ6 makes it a requirement.
        {.intnr = 503, .kbz = "Sondenkost verabreichen", .lstnr = 5030, .group = 5, .link = "SGB V",
         .qualifikation = "Pflegefachkraft", .minutes = 15},
        {.intnr = 601, .kbz = "Einzelbetreuung", .lstnr = 6010, .group = 6, .link = "§ 43b SGB XI", .minutes = 30},
        {.intnr = 602, .kbz = "Gruppenangebot", .lstnr = 6020, .group = 6, .link = "§ 43b SGB XI", .minutes = 45,
         .options = {.present = false}},
    };
}

// The name is the link: users and services carry the same text, and the rank is found through it.
// A spelling that differs from this list would have no rank.
struct Qualification {
    const char *name;
    int rank;
};

QList<Qualification> qualifications()
{
    // By the rule printed in the notes, a service is open from the required rank up. Service 205
    // asks for rank 20, which the carer MK has; service 206 asks for 30 and is beyond him. The
    // gaps of ten leave room for ranks in between.
    return {{"Hilfskraft", 10},      {"Pflegehelfer/in", 20},     {"Altenpflegehelfer/in", 30},
            {"Pflegefachkraft", 40}, {"Wohnbereichsleitung", 50}, {"Pflegedienstleitung", 60}};
}

// ---------------------------------------------------------------------------
// Rows

QList<NamedRow> userRows(const QList<UserRecord> &users)
{
    // One row per user. The key identifier and the note are not written here: keys have a table of
    // their own and the notes appear only in DEMO.txt.
    QList<NamedRow> rows;
    for (const UserRecord &u : users) {
        NamedRow row = {{QStringLiteral("INTNR"), u.user.intnr},
                        {QStringLiteral("KBZ"), u.user.kbz},
                        {QStringLiteral("BenutzerKennung"), u.user.kennung},
                        {QStringLiteral("PASS"), u.user.password},
                        {QStringLiteral("BIS"), date(u.user.bis)},
                        {QStringLiteral("AKTIV"), QStringLiteral("F")},
                        {QStringLiteral("Name"), u.user.name},
                        {QStringLiteral("Vorname"), u.user.vorname},
                        {QStringLiteral("Qualifikation"), u.user.qualifikation}};
        for (int i = 0; i < u.clients.size(); ++i) {
            // Empty entries are skipped but still count for the position, so a client in third
            // place lands in F3 and not in F1.
            if (!u.clients[i].isEmpty())
                row.append({QStringLiteral("F%1").arg(i + 1), u.clients[i]});
        }
        if (!u.lastClient.isEmpty())
            row.append({QStringLiteral("LASTMAND"), u.lastClient});
        if (!u.lastStation.isEmpty())
            row.append({QStringLiteral("LASTSTAT"), u.lastStation});
        rows << row;
    }
    return rows;
}

QList<NamedRow> user2Rows(const QList<UserRecord> &users)
{
    QList<NamedRow> rows;
    for (const UserRecord &u : users) {
        // A user without further clients still gets a row that holds only the UserID, so GP_USER2
        // has one row for each user in GP_USER.
        NamedRow row = {{QStringLiteral("UserID"), u.user.intnr}};
        for (int i = 0; i < u.moreClients.size(); ++i)
            row.append({QStringLiteral("F%1").arg(i + 6), u.moreClients[i]});
        rows << row;
    }
    return rows;
}

QList<NamedRow> rightRows(const QList<UserRecord> &users)
{
    // Keyed on (Mandant, USERID): the rows go in key order, client by client.
    QMap<QPair<int, int>, NamedRow> ordered;
    // The map sorts by client first and user second, which is the order of the table's key.
    // Walking the users alone would mix the clients as soon as someone had rights for two of them.
    for (const UserRecord &u : users) {
        for (auto client = u.rights.cbegin(); client != u.rights.cend(); ++client) {
            NamedRow row = {{QStringLiteral("Mandant"), client.key()}, {QStringLiteral("USERID"), u.user.intnr}};
            // The field is named by the bare number, such as "22". Rights that are missing from
            // the map add no pair, so their fields stay NULL and are not stored as 0.
            for (auto right = client.value().cbegin(); right != client.value().cend(); ++right)
                row.append({QString::number(right.key()), right.value()});
            ordered.insert({client.key(), u.user.intnr}, row);
        }
    }
    return ordered.values();
}

QList<NamedRow> keyRows(const QList<UserRecord> &users)
{
    QList<NamedRow> rows;
    for (const UserRecord &u : users) {
        // Users without a key get no row. The stored text is the reader's telegram form of the
        // identifier, produced by the same function that prints it in DEMO.txt, so the two agree.
        if (!u.user.keyId.isEmpty())
            rows << NamedRow{{QStringLiteral("UserID"), u.user.intnr}, {QStringLiteral("KeyID"), keyTelegram(u.user.keyId)}};
    }
    return rows;
}

QList<NamedRow> clientRows()
{
    // Client 2 has no folder in the tree: it is there for the user who works only for it.
    return {{{QStringLiteral("ENR"), 1}, {QStringLiteral("KBZ"), QStringLiteral("Haus Abendsonne")},
             {QStringLiteral("EART"), QStringLiteral("Stationäre Pflege")}},
            {{QStringLiteral("ENR"), 2}, {QStringLiteral("KBZ"), QStringLiteral("Tagespflege Am Park")},
             {QStringLiteral("EART"), QStringLiteral("Tagespflege")}}};
}

// Spells out all twenty switches KZ1 to KZ20: with {2, 13, 14, 19} these four are true and the
// other sixteen are false. Nothing is left NULL, so "off" and "not set" do not mix. A number above
// 20 in the list has no effect.
NamedRow switches(const QList<int> &on)
{
    NamedRow row;
    for (int i = 1; i <= 20; ++i)
        row.append({QStringLiteral("KZ%1").arg(i), on.contains(i)});
    return row;
}

QList<NamedRow> stationRows()
{
    // The windows from Morgens to Nachts are time fields and need a QTime. The shift limits are
    // text of five characters, "06:00", so the two notations in these rows cannot be exchanged.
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
    // Appended after the named fields. The row must not name a KZ field itself, because the later
    // pair would win when the record is filled.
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
    // The INR values "1" and "2" have to match demoStations(), from which the station folders are
    // named.
    return {rosengarten, lindenhof};
}

QList<NamedRow> autoValueRows()
{
    // Both counters well into use, as in an installation that has run for a while.
    return {{{QStringLiteral("Range"), 7}, {QStringLiteral("Value"), 10412}, {QStringLiteral("PrevValue"), 10411}},
            {{QStringLiteral("Range"), 14}, {QStringLiteral("Value"), 23768}, {QStringLiteral("PrevValue"), 23767}}};
}

QList<NamedRow> residentRows(const QDate &today)
{
    // Past days are stored as positive offsets in the list, hence the minus signs: admittedDaysAgo
    // 410 gives an EDAT of today minus 410 days.
    QList<NamedRow> rows;
    for (const Resident &r : residents()) {
        // One test drives both AKTIV and ADAT, so a resident cannot be active and have a leaving
        // date at the same time.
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
        // The fallbacks for both ends of the chain: the first level may start at admission, and
        // the last one ends on the day of discharge or, for a resident who still lives here, at
        // the far open end.
        const QDate admitted = today.addDays(-r.admittedDaysAgo);
        const QDate end = r.dischargedDaysAgo >= 0 ? today.addDays(-r.dischargedDaysAgo) : kOpenEnd;
        // Resident 1 was admitted 1480 days ago and changed level 210 days ago. The first row runs
        // from today - 1480 to today - 211, the second from today - 210 to the open end. There is
        // no gap and no overlap, so a look-up for one day finds a single row.
        for (int i = 0; i < r.levels.size(); ++i) {
            const CareLevel &level = r.levels[i];
            const QDate from = level.sinceDaysAgo < 0 ? admitted : today.addDays(-level.sinceDaysAgo);
            const QDate to = i + 1 < r.levels.size() ? today.addDays(-r.levels[i + 1].sinceDaysAgo - 1) : end;
            // BNR receives the INTNR here, as it does in the attendance and marker tables. Writing
            // r.bnr would attach the levels to numbers that none of the INTNRs match.
            rows << NamedRow{{QStringLiteral("BNR"), r.intnr},
                             {QStringLiteral("VON"), from},
                             {QStringLiteral("BIS"), to},
                             {QStringLiteral("PSTUFE"), QString::fromUtf8(level.level)}};
        }
    }
    return rows;
}

QList<NamedRow> attendanceFormRows()
{
    // The codes are the key of the table and fit its four characters. Those used by residents()
    // and absences(), AN, KH, UR and KZ, are all in the list with the calendar flag on.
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
    // Indexes the residents by INTNR so that each absence can reach the regular codes of its
    // resident.
    QMap<int, Resident> byNumber;
    for (const Resident &r : residents())
        byNumber.insert(r.intnr, r);
    QList<NamedRow> rows;
    for (const Absence &a : absences()) {
        // The number of an absence must exist in residents(): operator[] on a QMap inserts a blank
        // entry for an unknown key, and the calendar row would carry BNR 0.
        const Resident &r = byNumber[a.intnr];
        const QDate from = today.addDays(-a.fromDaysAgo);
        const QDate until = today.addDays(a.untilDaysAhead);
        // INTNR is left out of the row because it is the counter field of the table. The month is
        // stored twice, as a name and as a number, both from the same date.
        NamedRow row = {{QStringLiteral("BNR"), r.intnr},
                        {QStringLiteral("JAHR"), today.year()},
                        {QStringLiteral("Monat"), monthName(today.month())},
                        {QStringLiteral("Monatszahl"), today.month()}};
        // Only today's month is written, so an absence that crosses the month's end is cut there.
        // In a month of 30 days Tag31 is not named and stays NULL.
        for (int day = 1; day <= today.daysInMonth(); ++day) {
            const QDate d(today.year(), today.month(), day);
            const bool weekend = d.dayOfWeek() >= 6;
            // Both ends of the absence are included. If today is the 15th, the absence with
            // offsets 2 and 4 covers the 13th to the 19th; on other days the weekend or weekday
            // code applies, days 6 and 7 being Saturday and Sunday.
            const char *code = (d >= from && d <= until) ? a.code : (weekend ? r.anwSaSo : r.anwWerk);
            row.append({QStringLiteral("Tag%1").arg(day, 2, 10, QLatin1Char('0')), text(code)});
        }
        rows << row;
    }
    return rows;
}

QList<NamedRow> markerRows(int inr)
{
    QList<NamedRow> rows;
    for (const Resident &r : residents()) {
        // Residents without a marker get no row. Station 0 belongs to both stations: station 1
        // receives the residents 1, 3, 5 and 12, station 2 receives 8, 10 and 12.
        if (r.markers.isEmpty() || (r.station != inr && r.station != 0))
            continue;
        NamedRow row = {{QStringLiteral("BNR"), r.intnr}};
        // All eight markers are written, so a row holds false and not NULL for those that are off.
        for (int w = 1; w <= 8; ++w)
            row.append({QStringLiteral("W%1").arg(w), r.markers.contains(w)});
        rows << row;
    }
    return rows;
}

QList<NamedRow> qualificationRows()
{
    QList<NamedRow> rows;
    for (const Qualification &q : qualifications())
        rows << NamedRow{{QStringLiteral("Name"), QString::fromUtf8(q.name)}, {QStringLiteral("Wertigkeit"), q.rank}};
    return rows;
}

QList<NamedRow> groupRows()
{
    QList<NamedRow> rows;
    for (const ServiceGroup &g : serviceGroups())
        rows << NamedRow{{QStringLiteral("INTNR"), g.intnr}, {QStringLiteral("LstGrpName"), QString::fromUtf8(g.name)}};
    return rows;
}

QList<NamedRow> catalogueRows()
{
    // The withdrawn service carries the number of the main program's cancellation;
    // the terminal only tests whether the mark is empty.
    QList<NamedRow> rows;
    for (const Service &s : services()) {
        // LSTGRUPPE takes the name of the group, not its number. STORNOID is NULL for a service in
        // use, and that emptiness is the mark, so a placeholder text must not be written there.
        rows << NamedRow{{QStringLiteral("INTNR"), s.intnr},
                         {QStringLiteral("KBZ"), QString::fromUtf8(s.kbz)},
                         {QStringLiteral("LSTNR"), s.lstnr},
                         {QStringLiteral("LSTGRUPPE"), groupName(s.group)},
                         {QStringLiteral("VerKnuepf"), text(s.link)},
                         {QStringLiteral("Qualifikation"), text(s.qualifikation)},
                         {QStringLiteral("STORNOID"), s.cancelled ? Value(QStringLiteral("4711")) : Value()}};
    }
    return rows;
}

QList<NamedRow> optionRows()
{
    QList<NamedRow> rows;
    for (const Service &s : services()) {
        const ServiceOptions &o = s.options;
        // Service 602 is left out here on purpose, so that the case of a service without options
        // occurs. That is not the same as a row with all switches off.
        if (!o.present)
            continue;
        // In spite of its name, the LstNr field holds the INTNR of the service: 201 and not 2010.
        // The same goes for LeistNr in the price table.
        rows << NamedRow{{QStringLiteral("LstNr"), s.intnr},   {QStringLiteral("KZ1"), o.kz1},
                         {QStringLiteral("KZ2"), o.kz2},       {QStringLiteral("KZ3"), o.kz3},
                         {QStringLiteral("KZ4"), o.kz4},       {QStringLiteral("KZ5"), o.kz5},
                         {QStringLiteral("KZ6"), o.kz6},       {QStringLiteral("Strg1"), text(o.strg1)},
                         {QStringLiteral("Strg2"), text(o.strg2)}, {QStringLiteral("Strg5"), text(o.strg5)}};
    }
    return rows;
}

QList<NamedRow> priceRows(const QDate &today)
{
    // Keyed on (LeistNr, Datum), so the last row of a service up to a day is the
    // duration valid on that day.
    QList<NamedRow> rows;
    // Planned and charged duration always get the same minutes in the demo. The lambda only
    // appends, so the calls for a service must go from the oldest date to the newest to keep key
    // order.
    auto add = [&](const Service &s, const QDate &from, int minutes) {
        rows << NamedRow{{QStringLiteral("LeistNr"), s.intnr},
                         {QStringLiteral("Datum"), from},
                         {QStringLiteral("DauerPlan"), minutes},
                         {QStringLiteral("DauerRech"), minutes}};
    };
    for (const Service &s : services()) {
        // Service 101 gets 25 minutes from 800 days ago, 20 from 90 days ago and 22 from tomorrow.
        // A look-up for today finds 20; one that ignored the date and took the last row would
        // wrongly find 22.
        add(s, today.addDays(-800), s.minutes);
        if (s.minutesSinceChange)
            add(s, today.addDays(-90), s.minutesSinceChange);
        if (s.minutesFromTomorrow)
            add(s, today.addDays(1), s.minutesFromTomorrow);
    }
    return rows;
}

} // namespace

// ---------------------------------------------------------------------------
// Table definitions

namespace tables {

// The one source of the right numbers, for the fields of GP_USERID and for allRights. A right
// given to a user in userRecords must be listed here, or its row is refused for an unknown field.
QList<int> rightNumbers()
{
    return {7, 22, 24, 26, 27, 29, 30, 32, 33, 35, 41, 52, 67, 80, 81, 104};
}

// Users are found by INTNR from every other user table, so that is the key; the
// look-ups by short sign work on an index of the view.
TableDef gpUser()
{
    return {QStringLiteral("GP_USER.DB"),
            joinFields({QStringLiteral("INTNR:I,KBZ:A10,BenutzerKennung:A40,PASS:A20,BIS:D,AKTIV:A1"),
                        QStringLiteral("Name:A40,Vorname:A40"), numbered(QStringLiteral("F"), 1, 5, QStringLiteral("A10")),
                        QStringLiteral("LASTMAND:A10,LASTSTAT:A10,Qualifikation:A40")}),
            1};
}

TableDef gpUser2()
{
    // The F numbers go on where GP_USER stops at F5, so both tables together hold up to 25 clients
    // for a user.
    return {QStringLiteral("GP_USER2.DB"),
            joinFields({QStringLiteral("UserID:I"), numbered(QStringLiteral("F"), 6, 25, QStringLiteral("A10"))}), 1};
}

TableDef gpUserId()
{
    // Each right is a short integer field whose name is the number itself. The two fields in front
    // of them, client and user, form the key, so a user can have one row for each client.
    QStringList rights;
    for (int right : rightNumbers())
        rights << QStringLiteral("%1:S").arg(right);
    return {QStringLiteral("GP_USERID.DB"),
            joinFields({QStringLiteral("Mandant:I,USERID:I"), rights.join(QLatin1Char(','))}), 2};
}

// A user may have several keys and a key may move between users: no key.
TableDef gpUserKey()
{
    return {QStringLiteral("GP_UserKey.DB"), QStringLiteral("UserID:I,KeyID:A30,KeyID1:A1"), 0};
}

TableDef gpFstamm()
{
    return {QStringLiteral("GP_FSTAMM.DB"), QStringLiteral("ENR:I,KBZ:A40,EART:A40"), 1};
}

// INR is text: it names the station's folder.
TableDef gpStationen()
{
    // The shift times are A5, just wide enough for "06:00", while the windows below them are real
    // time fields. stationRows has to supply the matching kind of value for each.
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

TableDef gpBtrStamm()
{
    // STATION is an integer here although INR in GP_Stationen is text, so station 1 is the number
    // 1 in this table and the text "1" in the other. The value 0 has no row there.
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

TableDef gpAnwFormen()
{
    return {QStringLiteral("GP_ANWFORMEN.DB"), QStringLiteral("KBZ:A4,Name:A40,KalPos:L"), 1};
}

// One code per day of the month, the day always in two digits.
TableDef gpAnwesen()
{
    // The field name is padded to two digits, Tag01 to Tag31. attendanceRows builds its names with
    // the same format; if one of them changes alone, the rows fail with an unknown field.
    QStringList dayFields;
    for (int day = 1; day <= 31; ++day)
        dayFields << QStringLiteral("Tag%1:A4").arg(day, 2, 10, QLatin1Char('0'));
    return {QStringLiteral("GP_Anwesen.DB"),
            joinFields({QStringLiteral("INTNR:+,BNR:I,JAHR:I,Monat:A20,Monatszahl:I"), dayFields.join(QLatin1Char(','))}),
            1};
}

TableDef pdKennzeichen()
{
    return {QStringLiteral("PD_Kennzeichen.DB"),
            joinFields({QStringLiteral("BNR:I"), numbered(QStringLiteral("W"), 1, 8, QStringLiteral("L"))}), 1};
}

TableDef pdQualifikationen()
{
    return {QStringLiteral("PD_Qualifikationen.DB"), QStringLiteral("Name:A40,Wertigkeit:I"), 0};
}

TableDef pdLeistgruppen()
{
    return {QStringLiteral("PD_Leistgruppen.DB"), QStringLiteral("INTNR:I,LstGrpName:A40"), 1};
}

TableDef pdLeistkatalog()
{
    // Qualifikation only names a level. Whether it is required stands in KZ6 of PD_LstOptions, so
    // both tables belong to a change of that rule.
    return {QStringLiteral("PD_Leistkatalog.DB"),
            QStringLiteral("INTNR:I,KBZ:A40,LSTNR:I,LSTGRUPPE:A40,VerKnuepf:A40,Qualifikation:A40,STORNOID:A12"), 1};
}

TableDef pdLstOptions()
{
    return {QStringLiteral("PD_LstOptions.DB"),
            joinFields({QStringLiteral("LstNr:I"), numbered(QStringLiteral("KZ"), 1, 6, QStringLiteral("L")),
                        QStringLiteral("Strg1:A40,Strg2:A40,Strg5:A10")}),
            1};
}

TableDef pdLeistpreise()
{
    // Two key fields: a service can have many durations, but only one that starts on a given day.
    return {QStringLiteral("PD_Leistpreise.DB"), QStringLiteral("LeistNr:I,Datum:D,DauerPlan:I,DauerRech:I"), 2};
}

// DauerGesamt is calculated by the page and has no place in the file.
TableDef pdPflNachweis()
{
    // INTNR is an autoincrement field, which the file numbers itself. M50 is a memo of which up to
    // 50 bytes stay in the record and the rest goes to an .MB file; that is why MB is among the
    // companions removed with a table.
    return {QStringLiteral("PD_PFLNachweis.DB"),
            joinFields({QStringLiteral("INTNR:+,BNR:I,DATUM:D,KUERZEL:A40,Anzahl:I,Lstnr:I,LstName:A60"),
                        QStringLiteral("Schicht:A40,SchichtColor:A30,Verknuepf:A40,Beginn:T,Dauer:I,Erledvon:A40"),
                        QStringLiteral("LKZ:A1,LoeschVon:A3,LoeschGrund:A40,INTLSTNR:I,SchichtIDX:A2,KBZ:A40"),
                        QStringLiteral("Individual:M50,Grad:I,STORNOID:A12")}),
            1};
}

TableDef pdStornoInfo()
{
    return {QStringLiteral("PD_StornoInfo.DB"), QStringLiteral("INTNR:+,Datum:D,PGMName:A40,Kuerzel:A40,Grund:A40"),
            1};
}

} // namespace tables

// ---------------------------------------------------------------------------

QList<int> demoStations()
{
    // These numbers name the station folders and must agree with the INR values in stationRows and
    // the station numbers of the residents. Adding a number here alone would give a folder without
    // a station record.
    return {1, 2};
}

QString clientFolder(const QString &root, int enr)
{
    // The program folder of the main program ends with a backslash and the client
    // number is appended without a separator: a subfolder named by the number.
    return QDir(root).filePath(QString::number(enr));
}

QString stationFolder(const QString &root, int enr, int inr)
{
    // The station folder lies inside the client folder: client 1 and station 2 give <root>/1/2.
    return QDir(clientFolder(root, enr)).filePath(QString::number(inr));
}

bool createTable(const QString &folder, const TableDef &def, const QList<NamedRow> &rows,
                 const DemoTreeOptions &options, QString *error, QStringList *created)
{
    // The field list is parsed before anything on disk is touched, so a mistake in a definition
    // cannot cost an existing table.
    data::FieldList fields;
    QString why;
    if (!data::parseFieldList(def.fields, &fields, &why))
        return fail(error, QStringLiteral("%1: %2").arg(def.fileName, why));
    if (!ensureFolder(folder, error))
        return false;
    // An existing table is an error unless options.replace is set. With it, the old file and its
    // companions are removed first, because an old index left beside the new table would describe
    // records that are gone.
    if (!data::paradox::PxFile::findFile(folder, def.fileName).isEmpty()) {
        if (!options.replace)
            return fail(error, QStringLiteral("%1 exists already in %2").arg(def.fileName, folder));
        if (!removeTableFiles(folder, def.fileName, error))
            return false;
    }
    data::paradox::CreateOptions create;
    create.keyFields = def.keyFields;
    // Windows-1252 holds the umlauts, the ß and the § of the demo texts. The fields are measured
    // in bytes, and in this code page each of these characters takes one.
    create.codePage = 1252;
    create.password = options.password;
    if (!data::PxTable::create(folder, def.fileName, fields, create, &why))
        return fail(error, why);

    const QString path = QDir(folder).filePath(def.fileName);
    data::paradox::PxFile file;
    // The same password as at creation is needed again, because the table is filled through a
    // separate open of the finished file.
    if (!file.open(path, true, options.password, &why))
        return fail(error, why);
    // Rows are inserted one by one in list order, and the first bad one ends the work. The table
    // and the rows before it stay on disk, so the next run needs options.replace.
    for (const NamedRow &row : rows) {
        Record record;
        if (!recordFromNamedRow(fields, row, def.fileName, &record, error))
            return false;
        if (!file.insert(record, nullptr, &why))
            return fail(error, QStringLiteral("%1: %2").arg(def.fileName, why));
    }
    file.close();
    // The path is reported only after the file has been closed, so each table listed in created is
    // complete.
    if (created)
        created->append(path);
    return true;
}

QList<DemoUser> demoUsers(const QDate &today)
{
    // Hands out the public part of the cast. Date and order are those of userRecords, so with the
    // same day the list agrees with the rows in GP_USER.
    QList<DemoUser> users;
    for (const UserRecord &u : userRecords(today))
        users << u.user;
    return users;
}

QString keyTelegram(const QString &keyId)
{
    // Asks the receiver's own class for the text, so the form stored in GP_UserKey follows the one
    // the receiver works with if that ever changes.
    return users::TelegramReceiver::telegramText(keyId);
}

bool buildProgramFolder(const QString &root, const DemoTreeOptions &options, QString *error, QStringList *created)
{
    // All user tables are made from this one list, so the numbers that link them agree. The &&
    // chain creates them in order and stops at the first failure, with error already set by
    // createTable.
    const QList<UserRecord> users = userRecords(resolvedToday(options));
    return createTable(root, tables::gpUser(), userRows(users), options, error, created)
           && createTable(root, tables::gpUser2(), user2Rows(users), options, error, created)
           && createTable(root, tables::gpUserId(), rightRows(users), options, error, created)
           && createTable(root, tables::gpUserKey(), keyRows(users), options, error, created)
           && createTable(root, tables::gpFstamm(), clientRows(), options, error, created);
}

bool buildClient(const QString &root, int enr, const DemoTreeOptions &options, QString *error, QStringList *created)
{
    // enr only selects the folder; the rows are the same for each client number. Residents, care
    // levels and attendance share this one date, so the ranges fit together.
    const QDate today = resolvedToday(options);
    const QString folder = clientFolder(root, enr);
    return createTable(folder, tables::gpStationen(), stationRows(), options, error, created)
           && createTable(folder, tables::gpAutoWerte(), autoValueRows(), options, error, created)
           && createTable(folder, tables::gpBtrStamm(), residentRows(today), options, error, created)
           && createTable(folder, tables::gpPstufen(), careLevelRows(today), options, error, created)
           && createTable(folder, tables::gpAnwFormen(), attendanceFormRows(), options, error, created)
           && createTable(folder, tables::gpAnwesen(), attendanceRows(today), options, error, created);
}

bool buildStation(const QString &root, int enr, int inr, const DemoTreeOptions &options, QString *error,
                  QStringList *created)
{
    // Only the markers depend on the station. The catalogue tables are written in full for each
    // folder, and the last two tables are created without rows, ready for records to be added.
    const QDate today = resolvedToday(options);
    const QString folder = stationFolder(root, enr, inr);
    // Each station keeps its own catalogue (client setting LstKatalog off), the same
    // one on both stations of the demo.
    return createTable(folder, tables::pdKennzeichen(), markerRows(inr), options, error, created)
           && createTable(folder, tables::pdQualifikationen(), qualificationRows(), options, error, created)
           && createTable(folder, tables::pdLeistgruppen(), groupRows(), options, error, created)
           && createTable(folder, tables::pdLeistkatalog(), catalogueRows(), options, error, created)
           && createTable(folder, tables::pdLstOptions(), optionRows(), options, error, created)
           && createTable(folder, tables::pdLeistpreise(), priceRows(today), options, error, created)
           && createTable(folder, tables::pdPflNachweis(), {}, options, error, created)
           && createTable(folder, tables::pdStornoInfo(), {}, options, error, created);
}

bool writeDemoNotes(const QString &root, const DemoTreeOptions &options, QString *error, QStringList *created)
{
    const QDate today = resolvedToday(options);
    // The whole text is composed in memory first, so the folder and the file are touched only once
    // it is complete.
    QString out;
    out += QStringLiteral("Trovix demo installation\n"
                          "========================\n\n"
                          "Every name, password and key in this tree is invented demo data.\n"
                          "Dates are laid around %1.\n\n")
               .arg(today.toString(QStringLiteral("dd.MM.yyyy")));
    out += QStringLiteral("Client 1 \"Haus Abendsonne\" with station 1 \"Rosengarten\" and station 2 \"Lindenhof\".\n"
                          "Start the terminal with client 1 and station 1 or 2.\n\n");
    // The notes tell only whether a table password is in use and do not print it.
    out += options.password.isEmpty()
               ? QStringLiteral("Tables are not encrypted.\n\n")
               : QStringLiteral("Tables are encrypted with the table password given when the tree was built.\n\n");
    out += QStringLiteral("Users (log in by short sign and password, or by key):\n\n");
    for (const DemoUser &u : demoUsers(today)) {
        // The negative widths pad on the right: the short sign to 3 characters and the password to
        // 6, which keeps the columns in line. Longer values are not cut, they only shift the rest
        // of the line.
        out += QStringLiteral("  %1  password %2  %3, %4 (%5)\n")
                   .arg(u.kbz, -3)
                   .arg(u.password, -6)
                   .arg(u.name, u.vorname, u.qualifikation);
        out += QStringLiteral("      user identifier %1\n").arg(u.kennung);
        // Only users with a key get this line. Identifier and reader text stand side by side
        // because the tables hold the latter while the test key takes the former.
        if (!u.keyId.isEmpty())
            out += QStringLiteral("      key %1, reader text %2\n").arg(u.keyId, keyTelegram(u.keyId));
        if (u.bis.isValid())
            out += QStringLiteral("      valid until %1\n").arg(u.bis.toString(QStringLiteral("dd.MM.yyyy")));
        out += QStringLiteral("      %1\n\n").arg(u.note);
    }
    out += QStringLiteral("A key id can be given to the terminal as its 12-character test key (Alt+F9).\n\n");
    out += QStringLiteral("User-identifier login: with a file named LongSecurityKV.DAT in the program folder the\n"
                          "login dialog offers the user identifiers instead of the short sign, and the\n"
                          "identifier becomes the login name that records carry.\n\n");
    out += QStringLiteral("Qualifications (rank; a service that requires one may be signed from that rank up):\n");
    for (const Qualification &q : qualifications())
        out += QStringLiteral("  %1 %2\n").arg(q.rank, 3).arg(QString::fromUtf8(q.name));
    out += QStringLiteral("\nIdle screen: the logos and the empty-mailbox picture are in Bilder. For a slide\n"
                          "show instead of the moving logo, switch it on in the options and choose the\n"
                          "folder %1.\n")
               .arg(QDir(root).filePath(QStringLiteral("Bilder/DiaShow")));

    // The notes may be written on their own, so the root folder is created here if needed.
    if (!ensureFolder(root, error))
        return false;
    const QString path = QDir(root).filePath(QStringLiteral("DEMO.txt"));
    // An existing DEMO.txt is overwritten whether or not options.replace is set; that option
    // guards only the tables. The text is saved as UTF-8, unlike the tables and the help pages.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(out.toUtf8()) < 0)
        return fail(error, QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    if (created)
        created->append(path);
    return true;
}

bool writeInstallationFiles(const QString &root, const DemoTreeOptions &options, QString *error, QStringList *created)
{
    // The result is not tested here: if the folder is missing, opening the first file fails and
    // that error names the path.
    QDir().mkpath(root);
    // Writes one file into the root and replaces an older one. A short write counts as a failure
    // as well, and the path goes into created only after the full length has been accepted.
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(QDir(root).filePath(name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
            if (error)
                *error = QStringLiteral("%1: %2").arg(f.fileName(), f.errorString());
            return false;
        }
        if (created)
            created->append(f.fileName());
        return true;
    };
    // The main program the terminal checks for, reduced to its version block, and the
    // installation settings with the table password (demo tables: none unless asked).
    return write(QStringLiteral("KURVANTO.EXE"), shell::makeVersionedStandIn(options.mainProgramVersion))
           && write(QStringLiteral("TROVIX.INI"),
                    QByteArray("[Datenbank]\r\nTabellenPasswort=") + options.password + QByteArray("\r\n"));
}

namespace {

// Pictures are drawn from shapes only: the builder runs without a display and fonts.
QImage logoPicture(bool tablet)
{
    // RGB32 has no alpha channel, which suits the JPG format it is saved in. The two variants
    // differ only in the right end of the colour band: green for the tablet, light blue otherwise.
    QImage image(500, 169, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(0, 0, 500, 0);
    band.setColorAt(0, QColor(0x1B, 0x4F, 0x8A));
    band.setColorAt(1, tablet ? QColor(0x2E, 0x9E, 0x6B) : QColor(0x4A, 0x90, 0xD9));
    p.setBrush(band);
    p.setPen(Qt::NoPen);
    // The band leaves 20 pixels above and below (20 + 129 + 20 = 169) and 10 at each side, so the
    // rounded corners show on the black ground.
    p.drawRoundedRect(QRectF(10, 20, 480, 129), 30, 30);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(55, 45, 26, 79));   // a cross: care
    p.drawRect(QRectF(29, 71, 79, 26));
    QPainterPath wave;
    wave.moveTo(140, 110);
    // Eight curves, each 40 wide, run from x = 140 to 460. The test alternates the control point:
    // 140 % 80 is 60 and pulls up to y = 60, 180 % 80 is 20 and pulls down to 130. A different
    // start or step would break the alternation.
    for (int x = 140; x <= 420; x += 40)
        wave.quadTo(x + 20, x % 80 == 60 ? 60 : 130, x + 40, 95);
    // Without NoBrush the open path would be filled with the white of the cross, and the wave
    // would become a solid shape.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 8, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(wave);
    return image;
}

QImage mailboxPicture()
{
    QImage image(48, 48, QImage::Format_RGB32);
    image.fill(QColor(0xF7, 0xF6, 0xF5));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 2));
    p.setBrush(QColor(0xFF, 0xFF, 0xFF));
    p.drawRect(QRectF(6, 12, 36, 24));     // an empty envelope
    // The two lines run from the upper corners to the same point at (24, 26) and form the flap.
    p.drawLine(QPointF(6, 12), QPointF(24, 26));
    p.drawLine(QPointF(42, 12), QPointF(24, 26));
    return image;
}

QImage slidePicture(int n)
{
    // n counts from 0. The modulo keeps the colour index in range for larger numbers, but the sun
    // would leave the picture: n = 3 puts its centre at x = 900 in an image 800 wide.
    const QList<QColor> skies{QColor(0x87, 0xCE, 0xEB), QColor(0xF4, 0xA4, 0x60), QColor(0x2F, 0x4F, 0x7F)};
    QImage image(800, 600, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 600);
    sky.setColorAt(0, skies.at(n % skies.size()));
    sky.setColorAt(1, Qt::white);
    // The gradient covers the whole image. A new QImage has undefined pixels, so this fill has to
    // come before the other shapes.
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xD7, 0x00));
    // For the three slides the centre lies at x = 150, 400 and 650, with a radius of 60.
    p.drawEllipse(QPointF(150 + 250 * n, 140), 60, 60);   // the sun moves from slide to slide
    p.setBrush(QColor(0x3C, 0x8D, 0x2F));
    // The ellipse is wider and deeper than the image, so only its upper arc shows; the top lies at
    // y = 420 in the middle of the picture.
    p.drawEllipse(QRectF(-200, 420, 1200, 400));          // a hill
    return image;
}

} // namespace

bool writePictures(const QString &root, QString *error, QStringList *created)
{
    const QString pictures = QDir(root).filePath(QStringLiteral("Bilder"));
    const QString slides = QDir(pictures).filePath(QStringLiteral("DiaShow"));
    // Creating the inner folder creates Bilder as well, so one call serves all the pictures saved
    // below.
    if (!QDir().mkpath(slides))
        return fail(error, QStringLiteral("cannot make %1").arg(slides));
    // The format is passed explicitly and not left to the file name. Saving as JPG needs Qt's JPEG
    // plugin at run time; without it save returns false and the build ends here.
    auto save = [&](const QImage &image, const QString &path, const char *format) {
        if (!image.save(path, format))
            return fail(error, QStringLiteral("cannot write %1").arg(path));
        if (created)
            created->append(path);
        return true;
    };
    if (!save(logoPicture(false), QDir(pictures).filePath(QStringLiteral("kv_tx_anmeldung.jpg")), "JPG")
        || !save(logoPicture(true), QDir(pictures).filePath(QStringLiteral("kv_tx_anmeldung_i.jpg")), "JPG")
        || !save(mailboxPicture(), QDir(pictures).filePath(QStringLiteral("Post_leer.bmp")), "BMP"))
        return false;
    // The loop counts from 0 for the picture and from 1 for the file, which gives Bild1.jpg to
    // Bild3.jpg.
    for (int n = 0; n < 3; ++n)
        if (!save(slidePicture(n), QDir(slides).filePath(QStringLiteral("Bild%1.jpg").arg(n + 1)), "JPG"))
            return false;
    return true;
}

bool writeHelpPages(const QString &root, QString *error, QStringList *created)
{
    const QString folder = QDir(root).filePath(QStringLiteral("Hilfe/Trovix"));
    if (!QDir().mkpath(folder))
        return fail(error, QStringLiteral("cannot make %1").arg(folder));
    struct Page {
        const char *topic;
        const char *title;
        const char *text;
    };
    // The topic is the file name without its suffix. Title and text go into the page as they
    // stand, so the text may contain HTML tags and a special character in either would have to be
    // escaped here.
    static const Page pages[] = {
        {"0000", "Grundlagen",
         "<p>Melden Sie sich mit Ihrem Schlüssel am Leser an (im Tablet-Modus: Bildschirm antippen, "
         "Kürzel und Passwort eingeben). Wählen Sie dann ein Programm aus.</p>"
         "<p>Jede Seite endet mit <b>Fertig</b> (speichern) oder <b>Abbruch</b> (verwerfen). "
         "Nehmen Sie den Schlüssel ab, um sich abzumelden.</p>"},
        {"0036", "weitere Erfassungsprogramme",
         "<p>Hier finden Sie die selteneren Protokolle: Hygiene, Miktion, Stuhlgang, Ein- und Ausfuhr "
         "und den Verlauf selbstschützender Maßnahmen.</p>"},
        {"0039", "Dienstprogramme",
         "<p>Die Optionen dieses Terminals (nur mit der Berechtigung für den Mandantenstamm), "
         "der Neustart und der Wechsel des Wohnbereichs.</p>"},
    };
    for (const Page &page : pages) {
        // %1 appears twice, in the title and in the heading. Passing both strings to one arg call
        // fills all places in a single pass, so a percent sign in the text is not taken for a
        // placeholder.
        const QString html = QStringLiteral("<html><head><meta charset=\"windows-1252\"><title>%1</title></head>"
                                            "<body><h2>%1</h2>%2</body></html>\r\n")
                                 .arg(QString::fromUtf8(page.title), QString::fromUtf8(page.text));
        const QString path = QDir(folder).filePath(QLatin1String(page.topic) + QStringLiteral(".htm"));
        QFile file(path);
        // Latin-1 and the declared windows-1252 agree for the umlauts and the ß, so the pages
        // display correctly. A character beyond Latin-1, such as a typographic quote or the euro
        // sign, would be lost in this encoding.
        QStringEncoder encoder(QStringEncoder::Latin1);
        // encode returns a lazy object that does its work when converted, so the type is written
        // out as QByteArray; auto would keep only that object.
        const QByteArray bytes = encoder.encode(html);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            return fail(error, QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
        if (created)
            created->append(path);
    }
    return true;
}

bool buildDemoTree(const QString &root, const DemoTreeOptions &options, QString *error, QStringList *created)
{
    // The plain files come first; they overwrite older ones without asking. An existing table
    // therefore stops a build without options.replace only after these files have been renewed.
    if (!writeInstallationFiles(root, options, error, created) || !writePictures(root, error, created)
        || !writeHelpPages(root, error, created))
        return false;
    // The root tables and the client's tables come before the stations, which take their folders
    // from the client folder.
    if (!buildProgramFolder(root, options, error, created) || !buildClient(root, kDemoClient, options, error, created))
        return false;
    for (int inr : demoStations()) {
        if (!buildStation(root, kDemoClient, inr, options, error, created))
            return false;
    }
    // The notes are written last, so a build that fails on a table does not renew DEMO.txt.
    return writeDemoNotes(root, options, error, created);
}

QStringList existingTables(const QString &root)
{
    // Exactly the folders that buildDemoTree puts tables into. Other subfolders are not searched,
    // not even those of another client.
    QStringList folders = {root, clientFolder(root, kDemoClient)};
    for (int inr : demoStations())
        folders << stationFolder(root, kDemoClient, inr);
    QStringList found;
    // A folder that does not exist yet gives an empty list, so a fresh root yields no tables and
    // no error.
    for (const QString &folder : folders) {
        const QDir dir(folder);
        for (const QString &entry : dir.entryList(QDir::Files)) {
            // Any .DB file counts, whether or not the demo would write a table of that name. Case
            // is ignored, so a file ending in .db is reported too.
            if (QFileInfo(entry).suffix().compare(QStringLiteral("DB"), Qt::CaseInsensitive) == 0)
                found << dir.filePath(entry);
        }
    }
    return found;
}

} // namespace trovix::demo
