// How long the nurse waits on the medication pages of a station of 40 residents whose
// preparation and administration tables hold ten years: 200 residents over those years
// with 8 orders each, 320 preparation and 320 administration records a day (about 1.17
// million each), built with the engine's batch append. SQLite with indexes does the
// same filters and writes in the same run.
//  - the preparation list of today: the first build in the process (the in-memory
//    indexes of the tables are built on the way, 280 records appended), the build
//    again (everything found prepared), and the build of a new day each time;
//  - the administration record's button list for the morning of today;
//  - saving 40 administrations.
//
//   TROVIX_MED_DAYS  days of history (default 3650)
#include "common/clock.h"
#include "data/paradox/pxfile.h"
#include "data/paradox/pxmemindex.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "data/worklocks.h"
#include "demotree.h"
#include "medication/administration.h"
#include "medication/preparation.h"
#include "pagecache.h"
#include "pfl_table.h"
#include "app/calendarattendance.h"
#include "residents/residentlist.h"
#include "calendar/presence.h"
#include "stations/stations.h"
#include "shell/messages.h"
#include "shell/settings/clientsettings.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace trovix;
using pfl::exec;
using pfl::SqliteDb;
using pfl::timeEach;

namespace {

// Changing these sizes changes several checks further down: the 280 expected appends follow from
// kStationResidents and kOrders, and kOrders must match the number of rows in kShapes. Both
// databases are filled from the same constants, so they keep the same number of rows.
constexpr int kResidents = 200;
constexpr int kStationResidents = 40;
constexpr int kOrders = 8;
constexpr int kPerDay = kStationResidents * kOrders;
// Records are collected in memory and written once this many are waiting, tested at the end of
// each day. With 320 a day that is every 625 days (625 * 320 = 200000), so 3650 days take five
// full batches and a last one of 525 days, 168000 records.
constexpr int kBatch = 200000;
// Residents 1 to 40 each get one record in the saving benchmarks. A value above kStationResidents
// would prepare medication for residents who are no longer active on the station.
constexpr int kSaved = 40;
// The reference day for all dates here. main() sets the clock to the same day, and the generated
// history stops the day before, so that today starts out unprepared.
const QDate kToday(2026, 6, 15);

// Text that is not a number makes atoi give 0, and zero or a negative value falls back to 3650, so
// the history has at least one day and the division by historyDays in the builders cannot be by
// zero.
int days()
{
    const char *t = std::getenv("TROVIX_MED_DAYS");
    const int v = t ? std::atoi(t) : 0;
    return v > 0 ? v : 3650;
}

// Answers each message with its unattended result, so that a run never waits for a person. The
// text goes to stderr, apart from the results, and is not kept: a message alone does not fail a
// benchmark.
class SilentPrompter : public shell::Prompter {
public:
    int ask(const shell::Message &m) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(m.text));
        return m.unattendedResult();
    }
};

// Order k of a resident: the group, the doses of the eight times and the medication.
struct OrderShape {
    const char *group;
    // The position in the list is the time of day and indexes kDoseFields and kPreparedFields. The
    // list may stop early, and an empty string means no dose at that time, so {"1", "", "1"} fills
    // Morgens and Abends only.
    QList<const char *> doses;
};
// The index is the order number k, and other code relies on the positions: k 3 is flagged BTM, k 4
// gets no stock, k 6 gets the interval fields, and k 7, the only one of group C, is the one left
// out of the expected appends. Reordering the rows means changing those places too.
const OrderShape kShapes[kOrders] = {
    {"A", {"1", "", "1"}},         {"A", {"1/2"}},          {"A", {"", "1", "", "1"}}, {"A", {"1", "1", "1"}},
    {"G", {"20", "", "20"}},       {"E", {"8"}},            {"I", {"", "", "", "", "1"}},
    {"C", {"1", "1", "4"}},
};
const char *const kDoseFields[8] = {"Morgens", "Mittags", "Abends", "Nachts", "Reserve1", "Reserve2", "Reserve3",
                                    "Reserve4"};
// Runs parallel to kDoseFields, because the preparation table names its last four columns
// differently. The one dose of order 6 stands at index 4, so it goes to Reserve1 in the order and
// to Z1 in the preparation.
const char *const kPreparedFields[8] = {"Morgens", "Mittags", "Abends", "Nachts", "Z1", "Z2", "Z3", "Z4"};

// Resident 7 with order 3 gets 100 + 3 + 10 * 2 = 123. Since k stays below 10 the ids of different
// orders never collide, while residents with the same remainder by 5 share their medications,
// which gives 40 different ids in all.
int medIdOf(int bnr, int k) { return 100 + k + 10 * (bnr % 5); }
QString medicationOf(int bnr, int k) { return QStringLiteral("Medikament %1 retard").arg(medIdOf(bnr, k)); }
// Padded to three digits, so resident 7 is "Bewohner 007, Vorname". The resident row, the history
// and the prepared rows all take the text from here, which keeps them equal.
QString kbzOf(int bnr) { return QStringLiteral("Bewohner %1, Vorname").arg(bnr, 3, 10, QLatin1Char('0')); }
// The residents of station 1 today are 1..40; the others lived there before.
bool current(int bnr) { return bnr <= kStationResidents; }

// Owns the temporary folder and everything opened on it. Members are destroyed in reverse order,
// so the folder, declared first, goes last, after the database and the session in it. The objects
// also hold pointers to one another (messages to prompter, list to session and stationRecord), so
// a member has to stay below the ones it points to, and the fixture must not be moved.
struct Fixture {
    QTemporaryDir tmp;
    QString root;
    QString station;
    int historyDays = 0;
    qint64 prepared = 0;
    qint64 given = 0;
    double buildSeconds = 0;
    double sqliteSeconds = 0;
    // Empty means the data is ready. ready() and main() look at this text alone, so a failed build
    // has to leave something in it.
    std::string error;

    SilentPrompter prompter;
    shell::Messages messages{&prompter, {}};
    data::DatabaseSession session;
    stations::Station stationRecord;
    data::WorkLocks locks;
    shell::ClientSettings client;
    std::unique_ptr<calendar::Presence> presence;
    std::unique_ptr<residents::ResidentList> list;
    SqliteDb db;

    bool build();
    bool buildMasterData();
    bool buildHistory();
    bool buildSqlite();
    medication::MedEnvironment environment();
    // Returns false so that a build step can record its reason and leave in one statement.
    bool fail(const QString &why)
    {
        error = why.toStdString();
        return false;
    }
};

bool write(const QString &folder, const demo::TableDef &def, const QList<demo::NamedRow> &rows, QString *error)
{
    demo::DemoTreeOptions options;
    options.replace = true;
    return demo::createTable(folder, def, rows, options, error);
}

bool Fixture::buildMasterData()
{
    QString err;
    const QString clientFolder = root + QStringLiteral("1");
    demo::NamedRow stationRow{{"INR", "1"},         {"KBZ", "Rosengarten"},  {"FRUEHVERW", true},
                              {"FRUEHVON", "06:00"}, {"FRUEHBIS", "14:00"}, {"Morgens_Von", QTime(6, 0)},
                              {"Morgens_Bis", QTime(10, 0)}};
    // Sets the twenty fields KZ1 to KZ20, of which only KZ14 is true.
    for (int i = 1; i <= 20; ++i)
        stationRow.append({QStringLiteral("KZ%1").arg(i), i == 14});
    QList<demo::NamedRow> residents;
    QList<demo::NamedRow> orders;
    QList<demo::NamedRow> stock;
    int key = 0;
    for (int bnr = 1; bnr <= kResidents; ++bnr) {
        // Resident n arrives n days after the first day of the history, and the orders below start
        // on that same date. Only residents 1 to 40 are written as active.
        residents << demo::NamedRow{{"INTNR", bnr},
                                    {"BNR", 5000 + bnr},
                                    {"NAME", QStringLiteral("Bewohner %1").arg(bnr, 3, 10, QLatin1Char('0'))},
                                    {"Vorname", "Vorname"},
                                    {"KBZ", kbzOf(bnr)},
                                    {"STATION", 1},
                                    {"AKTIV", current(bnr)},
                                    {"EDAT", kToday.addDays(-days() + bnr)}};
        for (int k = 0; k < kOrders; ++k) {
            // The key runs on across residents, so order k of resident bnr has the number (bnr -
            // 1) * 8 + k + 1.
            demo::NamedRow o{{"INTNR", ++key},
                             {"BNR", bnr},
                             {"VerordGruppe", kShapes[k].group},
                             {"VON", QDateTime(kToday.addDays(-days() + bnr), QTime(0, 0))},
                             {"MedID", QString::number(medIdOf(bnr, k))},
                             {"Medikament", medicationOf(bnr, k)},
                             {"Einheit", "Tbl."},
                             {"BTM", k == 3}};
            if (k == 6)
                o << QPair<QString, data::Value>{"INTERVALL", "T"} << QPair<QString, data::Value>{"TAGE", "1"};
            // Orders of former residents end in the past, resident 41's 41 days ago and resident
            // 200's 200 days ago. Those of the present residents get no end and stay open.
            if (!current(bnr))
                o.append({"BIS", QDateTime(kToday.addDays(-bnr), QTime(0, 0))});
            for (int i = 0; i < kShapes[k].doses.size(); ++i) {
                // Looks at the first character: an empty string marks a time without a dose, and
                // its field is left unset.
                if (*kShapes[k].doses[i])
                    o.append({QString::fromLatin1(kDoseFields[i]), QString::fromLatin1(kShapes[k].doses[i])});
            }
            orders << o;
            // Stock for most medications of the station's residents, not for all.
            if (current(bnr) && k != 4)
                stock << demo::NamedRow{{"BNR", bnr}, {"MedID", medIdOf(bnr, k)}, {"Bestand", 100000.0}};
        }
    }
    // The chain stops at the first table that cannot be written, so err belongs to that table. The
    // last table is created without rows.
    if (!write(clientFolder, demo::tables::gpStationen(), {stationRow}, &err)
        || !write(clientFolder, demo::tables::gpBtrStamm(), residents, &err)
        || !write(station, demo::tables::pdArztVer(), orders, &err)
        || !write(station, demo::tables::pdMedBestand(), stock, &err)
        || !write(station, demo::tables::pdStornoInfo(), {}, &err))
        return fail(err);
    return true;
}

// The tables of ten years, in blocks large enough to hold them.
bool createLarge(const QString &folder, const demo::TableDef &def, QString *err)
{
    data::FieldList fields;
    data::paradox::CreateOptions options;
    options.keyFields = def.keyFields;
    options.blockSizeKiB = 16;
    // The field list must be parsed before the file is created from it, and && keeps that order
    // and skips the creation if parsing fails.
    return data::parseFieldList(def.fields, &fields, err)
           && data::paradox::PxFile::create(QDir(folder).filePath(def.fileName), fields, options, err);
}

bool Fixture::buildHistory()
{
    QString err;
    if (!createLarge(station, demo::tables::pdMedStell(), &err) || !createLarge(station, demo::tables::pdMedikament(), &err))
        return fail(err);
    data::PxTable prep;
    data::PxTable give;
    if (!prep.open(station, demo::tables::pdMedStell().fileName) || !give.open(station, demo::tables::pdMedikament().fileName))
        return fail(prep.lastError() + give.lastError());
    static const char *const codes[4] = {"MO", "MI", "AB", "NA"};
    QList<data::Record> preps;
    QList<data::Record> gives;
    const data::FieldList &pf = prep.fields();
    const data::FieldList &gf = give.fields();
    // Finds a column by its name in the table's own field list, so that the records below do not
    // depend on the order of the columns.
    auto at = [](const data::FieldList &f, const char *name) { return data::indexOfField(f, QString::fromLatin1(name)); };
    // Day 0 lies historyDays back and the last day written is yesterday. Today therefore has no
    // preparations, which is what lets the first build append its full 280.
    const QDate first = kToday.addDays(-historyDays);
    // The two lists grow together, one record each per slot, so the size of preps speaks for both.
    // `last` writes the remainder that did not fill a batch; without it up to 199999 records of
    // each table would be lost.
    auto flush = [&](bool last) {
        if ((preps.size() >= kBatch || last) && !preps.isEmpty()) {
            if (!prep.appendRecords(preps) || !give.appendRecords(gives))
                return false;
            preps.clear();
            gives.clear();
        }
        return true;
    };
    for (int d = 0; d < historyDays; ++d) {
        const QDate day = first.addDays(d);
        // Eight slots in a row are the eight orders of one resident, so a day covers 40
        // neighbouring numbers. Their start moves with the day: halfway through 3650 days the
        // offset is 1825 * 200 / 3650 = 100, giving residents 101 to 140. On the last 18 days it
        // is 0, giving the present residents 1 to 40. The outer remainder wraps numbers above 200
        // back to 1.
        for (int slot = 0; slot < kPerDay; ++slot) {
            // The 40 residents of the day: those who lived there then.
            const int bnr = 1 + (slot / kOrders + (historyDays - d) * kResidents / historyDays) % kResidents;
            const int k = slot % kOrders;
            data::Record p(pf.size());
            p[at(pf, "DATUM")] = day;
            p[at(pf, "Zeit")] = QTime(18, 0);
            p[at(pf, "BNR")] = bnr;
            p[at(pf, "KBZ")] = kbzOf(bnr);
            p[at(pf, "MedID")] = medIdOf(bnr, k);
            p[at(pf, "Medikament")] = medicationOf(bnr, k);
            p[at(pf, "MedEinheit")] = QStringLiteral("Tbl.");
            p[at(pf, "BTM")] = k == 3;
            for (int i = 0; i < kShapes[k].doses.size(); ++i) {
                if (*kShapes[k].doses[i])
                    p[at(pf, kPreparedFields[i])] = QString::fromLatin1(kShapes[k].doses[i]);
            }
            p[at(pf, "ErledVon")] = QStringLiteral("SB");
            p[at(pf, "BestandOK")] = true;
            p[at(pf, "BestandGebucht")] = true;
            preps.append(p);
            data::Record g(gf.size());
            g[at(gf, "BNR")] = bnr;
            g[at(gf, "KBZ")] = kbzOf(bnr);
            g[at(gf, "DATUM")] = day;
            // One minute per slot from 08:00. The highest slot, 319, gives 13:19, which stays
            // inside the station's early shift of 06:00 to 14:00.
            g[at(gf, "ZEIT")] = QTime(8, 0).addSecs(60 * (slot % 600));
            g[at(gf, "KUERZEL")] = QStringLiteral("SB");
            g[at(gf, "INTVERORDNR")] = int(prepared + preps.size());
            g[at(gf, "MedID")] = medIdOf(bnr, k);
            g[at(gf, "MEDIKAMENT")] = medicationOf(bnr, k);
            g[at(gf, "SCHICHT")] = QStringLiteral("Frühschicht");
            g[at(gf, "SCHICHTCOLOR")] = QString::fromLatin1(codes[slot % 4]);
            g[at(gf, "Dosis")] = QStringLiteral("1");
            g[at(gf, "ERLEDVON")] = QStringLiteral("SB");
            gives.append(g);
        }
        prepared += kPerDay;
        given += kPerDay;
        // Runs only after a whole day, so a batch never splits a day between two appends.
        if (!flush(d == historyDays - 1))
            return fail(prep.lastError() + give.lastError());
    }
    return true;
}

// Loads the same days, residents and medications into SQLite with fewer columns, and with one
// morning dose in place of the different dose shapes. Dates are stored as Julian day numbers, so
// that a day is found by comparing integers.
bool Fixture::buildSqlite()
{
    const QString path = QDir(tmp.path()).filePath(QStringLiteral("med.sqlite"));
    sqlite3 *raw = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &raw);
    db.reset(raw);
    // No rollback journal and no waiting for the disk. Both settings last as long as the
    // connection, so they also hold for the timed SQLite writes later, not just for this load.
    // Without a journal a transaction cannot be rolled back, and nothing here tries to.
    if (!exec(db.get(), "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF")
        || !exec(db.get(), "CREATE TABLE arztver (INTNR INTEGER PRIMARY KEY, BNR INTEGER, VerordGruppe TEXT,"
                           " VON INTEGER, BIS INTEGER, ABGESETZTARZTNAME TEXT, STORNOID TEXT, Medikament TEXT,"
                           " Morgens TEXT, Mittags TEXT, Abends TEXT, Nachts TEXT)")
        || !exec(db.get(), "CREATE TABLE medstell (INTNR INTEGER PRIMARY KEY, DATUM INTEGER, BNR INTEGER, KBZ TEXT,"
                           " Medikament TEXT, Morgens TEXT, Mittags TEXT, Abends TEXT, Nachts TEXT, ErledVon TEXT,"
                           " BestandOK INTEGER, STORNOID TEXT)")
        || !exec(db.get(), "CREATE TABLE medikament (INTNR INTEGER PRIMARY KEY, BNR INTEGER, DATUM INTEGER,"
                           " MEDIKAMENT TEXT, Dosis TEXT, SCHICHT TEXT, SCHICHTCOLOR TEXT, BeiBedarf INTEGER,"
                           " STORNOID TEXT)")
        || !exec(db.get(), "BEGIN"))
        return fail(QStringLiteral("sqlite: cannot create the tables"));
    sqlite3_stmt *o = nullptr;
    sqlite3_prepare_v2(db.get(),
                       "INSERT INTO arztver (BNR, VerordGruppe, VON, BIS, ABGESETZTARZTNAME, STORNOID, Medikament,"
                       " Morgens) VALUES (?,?,?,?,'','',?,'1')",
                       -1, &o, nullptr);
    for (int bnr = 1; bnr <= kResidents; ++bnr) {
        for (int k = 0; k < kOrders; ++k) {
            sqlite3_bind_int(o, 1, bnr);
            // The group text lives in a constant table, so SQLite may keep the pointer
            // (SQLITE_STATIC). The medication name below is a temporary that is gone after the
            // statement, so SQLite has to copy it (SQLITE_TRANSIENT).
            sqlite3_bind_text(o, 2, kShapes[k].group, -1, SQLITE_STATIC);
            sqlite3_bind_int64(o, 3, kToday.addDays(-days() + bnr).toJulianDay());
            // sqlite3_reset keeps the bound values, so the end date has to be set on every row, to
            // null for an open order; otherwise a row would carry the value of the one before.
            if (current(bnr))
                sqlite3_bind_null(o, 4);
            else
                sqlite3_bind_int64(o, 4, kToday.addDays(-bnr).toJulianDay());
            sqlite3_bind_text(o, 5, medicationOf(bnr, k).toUtf8().constData(), -1, SQLITE_TRANSIENT);
            sqlite3_step(o);
            sqlite3_reset(o);
        }
    }
    sqlite3_finalize(o);
    sqlite3_stmt *p = nullptr;
    sqlite3_stmt *g = nullptr;
    sqlite3_prepare_v2(db.get(),
                       "INSERT INTO medstell (DATUM, BNR, KBZ, Medikament, Morgens, ErledVon, BestandOK, STORNOID)"
                       " VALUES (?,?,?,?,'1','SB',1,'')",
                       -1, &p, nullptr);
    sqlite3_prepare_v2(db.get(),
                       "INSERT INTO medikament (BNR, DATUM, MEDIKAMENT, Dosis, SCHICHT, SCHICHTCOLOR, BeiBedarf,"
                       " STORNOID) VALUES (?,?,?,'1','Frühschicht',?,0,'')",
                       -1, &g, nullptr);
    static const char *const codes[4] = {"MO", "MI", "AB", "NA"};
    const QDate first = kToday.addDays(-historyDays);
    for (int d = 0; d < historyDays; ++d) {
        const qint64 day = first.addDays(d).toJulianDay();
        for (int slot = 0; slot < kPerDay; ++slot) {
            // Must stay the same formula as in buildHistory(). If only one of them changes, the
            // two databases hold different residents on the same day and the timings no longer
            // compare like with like.
            const int bnr = 1 + (slot / kOrders + (historyDays - d) * kResidents / historyDays) % kResidents;
            const QByteArray med = medicationOf(bnr, slot % kOrders).toUtf8();
            const QByteArray kbz = kbzOf(bnr).toUtf8();
            sqlite3_bind_int64(p, 1, day);
            sqlite3_bind_int(p, 2, bnr);
            sqlite3_bind_text(p, 3, kbz.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(p, 4, med.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_step(p);
            sqlite3_reset(p);
            sqlite3_bind_int(g, 1, bnr);
            sqlite3_bind_int64(g, 2, day);
            sqlite3_bind_text(g, 3, med.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(g, 4, codes[slot % 4], -1, SQLITE_STATIC);
            sqlite3_step(g);
            sqlite3_reset(g);
        }
    }
    sqlite3_finalize(p);
    sqlite3_finalize(g);
    // The rows were inserted in one transaction, which spares a commit per row, and the indexes
    // come after it, because building an index over finished rows costs less than updating it on
    // each insert.
    if (!exec(db.get(), "COMMIT") || !exec(db.get(), "CREATE INDEX arztver_bnr ON arztver (BNR)")
        || !exec(db.get(), "CREATE INDEX medstell_datum ON medstell (DATUM)")
        || !exec(db.get(), "CREATE INDEX medikament_datum ON medikament (DATUM)"))
        return fail(QStringLiteral("sqlite: cannot index the tables"));
    return true;
}

// The order matters: historyDays, root and station are read by the build steps, the tables must
// exist before the session opens on them, and the client has to be chosen before its station. It
// stops at the first failure, with the objects after it not yet made.
bool Fixture::build()
{
    historyDays = days();
    // The trailing slash is needed because folders are made by plain joining, such as root + "1"
    // for the client folder.
    root = tmp.path() + QLatin1Char('/');
    station = root + QStringLiteral("1/1");
    // Creates the client folder "1" on the way, so the master tables have their place as well.
    QDir().mkpath(station);
    QDir().mkpath(root + QStringLiteral("work"));
    QString err;
    data::FieldList keyFields;
    if (!data::parseFieldList(QStringLiteral("KEY:A20"), &keyFields, &err)
        || !data::PxTable::create(root, QStringLiteral("GP_UserKey.DB"), keyFields, {}, &err))
        return fail(err);
    std::fprintf(stderr, "building %d days: %lld preparation and %lld administration records by batch append in %s ...\n",
                 historyDays, qint64(historyDays) * kPerDay, qint64(historyDays) * kPerDay, qPrintable(root));
    QElapsedTimer timer;
    timer.start();
    if (!buildMasterData() || !buildHistory())
        return false;
    buildSeconds = timer.nsecsElapsed() / 1e9;
    std::fprintf(stderr, "  %.1f s\n", buildSeconds);
    timer.restart();
    if (!buildSqlite())
        return false;
    sqliteSeconds = timer.nsecsElapsed() / 1e9;
    std::fprintf(stderr, "  SQLite with the same rows and its indexes: %.1f s\n", sqliteSeconds);

    session.setProgramFolder(root);
    session.setWorkFolder(root + QStringLiteral("work"));
    if (session.initialise() != data::DatabaseSession::InitResult::Ready || !session.setClient(QStringLiteral("1"))
        || !session.setStation(QStringLiteral("1")))
        return fail(QStringLiteral("no session on the tables"));
    if (!stationRecord.LoadStationRecord(session, QStringLiteral("1")))
        return fail(QStringLiteral("no station record"));
    // Takes the time from the installed clock, not from the computer. main() has set it to 07:30,
    // within the early shift of the station row, so the shift does not depend on when the
    // benchmark is run.
    stationRecord.FindCurrentShift(Clock::instance().time());
    locks.setStationFolder(station);
    locks.setTerminalId(QStringLiteral("00000001"));
    locks.setLoginName(QStringLiteral("SB"));
    // Has to exist before the environment below, whose attendance is made from it.
    presence = std::make_unique<calendar::Presence>(&session);
    residents::ResidentList::Environment env;
    env.session = &session;
    env.station = &stationRecord;
    env.messages = &messages;
    env.client = &client;
    env.attendance = app::attendanceFromCalendar(*presence);
    list = std::make_unique<residents::ResidentList>(env);
    return true;
}

// Gives each preparation or administration object its own environment, though all of them share
// the fixture's session, locks and messages. The two callbacks capture this and ask the list and
// the presence only when called, so the fixture has to outlive every object made with it.
medication::MedEnvironment Fixture::environment()
{
    medication::MedEnvironment env;
    env.session = &session;
    env.station = &stationRecord;
    env.messages = &messages;
    env.locks = &locks;
    env.loginName = QStringLiteral("SB");
    env.residents = [this] { return medication::stationResidents(*list); };
    env.isPresent = [this](int intnr, const QDate &day) { return presence->isPresent(intnr, day); };
    return env;
}

// Builds the data on the first call and gives the same fixture from then on. main() makes that
// first call, which keeps the long build out of every measurement.
Fixture &fixture()
{
    static Fixture f;
    static const bool built = [] {
        // A build can fail without a text, and since readers judge by the text alone, it gets a
        // general one here.
        if (!f.build() && f.error.empty())
            f.error = "building the tables failed";
        if (!f.error.empty())
            std::fprintf(stderr, "CANNOT BUILD THE DATA: %s\n", f.error.c_str());
        return true;
    }();
    (void)built;
    return f;
}

bool ready(benchmark::State &state)
{
    if (fixture().error.empty())
        return true;
    // SkipWithError marks the run as failed but does not leave the function, so the caller has to
    // return when this gives false.
    state.SkipWithError(fixture().error.c_str());
    return false;
}

void counters(benchmark::State &state)
{
    // Sizes of the generated history, 1168000 each at 3650 days. Rows that the benchmarks append
    // later are not added.
    state.counters["preparations"] = double(fixture().prepared);
    state.counters["administrations"] = double(fixture().given);
}

// One build of the preparation list of `day`, "alle" groups and times.
bool buildList(const QDate &day, int *appended, std::string *error)
{
    // A new object for each build, so that nothing held by an earlier one shortens the work. The
    // measured time covers the build, the work table and the buttons, the whole way to a page that
    // can be shown.
    medication::MedPreparation p(fixture().environment());
    p.setSettings(day, QStringLiteral("alle"), QStringLiteral("alle"));
    const int result = p.BuildMedStellList();
    if (result != medication::MedPreparation::Prepared) {
        *error = "the build gave " + std::to_string(result);
        return false;
    }
    p.FillMedStellWorkTab();
    const medication::MedButtonList buttons = p.GenMedStellSelectButtons();
    // Uses the result, so that the compiler cannot drop work whose outcome nobody reads.
    benchmark::DoNotOptimize(buttons.items.size());
    *appended = p.appendedCount();
    return true;
}

// 40 residents with seven of their eight orders make 280; the order of group C is not prepared in
// advance. The SQLite query leaves out the same group and arrives at the same number.
constexpr int kExpectedAppends = kStationResidents * (kOrders - 1);

void BuildPreparationListFirstInProcess(benchmark::State &state)
{
    if (!ready(state))
        return;
    // Comes after ready(), so that indexes left over from building the data are gone as well. It
    // runs for one iteration only, because a second one would find today prepared and append
    // nothing.
    data::paradox::forgetMemIndexes();
    int appended = 0;
    timeEach(state, [&](std::string *error) { return buildList(kToday, &appended, error); });
    if (appended != kExpectedAppends)
        state.SkipWithError(("appended " + std::to_string(appended)).c_str());
    state.counters["appended"] = appended;
    counters(state);
}

// As after the computer started: no in-memory index, and the station's tables no longer
// in the page cache either, for a day nobody has prepared yet.
void BuildPreparationListFirstOnAColdCache(benchmark::State &state)
{
    if (!ready(state))
        return;
    // The indexes go first and then the files of the station and client folders, so both have to
    // be read again. The day 5000 ahead is far from the starting days of the other benchmarks, so
    // it is still unprepared and gives the full 280.
    data::paradox::forgetMemIndexes();
    bench::dropFromPageCache(fixture().station);
    bench::dropFromPageCache(fixture().root + QStringLiteral("1"));
    int appended = 0;
    timeEach(state, [&](std::string *error) { return buildList(kToday.addDays(5000), &appended, error); });
    if (appended != kExpectedAppends)
        state.SkipWithError(("appended " + std::to_string(appended)).c_str());
    state.counters["appended"] = appended;
    counters(state);
}

void BuildPreparationListAgain(benchmark::State &state)
{
    if (!ready(state))
        return;
    // Starts at -1 so that a run in which no build finished is not taken for the expected 0. Today
    // must already have been prepared in this process, which the first benchmark sees to; run by
    // itself, this one would append in its first build.
    int appended = -1;
    timeEach(state, [&](std::string *error) { return buildList(kToday, &appended, error); });
    if (appended != 0)
        state.SkipWithError(("appended " + std::to_string(appended)).c_str());
    counters(state);
}

void BuildPreparationListOfANewDay(benchmark::State &state)
{
    if (!ready(state))
        return;
    // Static because the library calls the function several times with growing iteration counts.
    // Starting at 1 again would meet days that are already prepared, and the appended count would
    // be 0 instead of 280.
    static int next = 1;
    int appended = 0;
    timeEach(state, [&](std::string *error) {
        if (!buildList(kToday.addDays(next++), &appended, error))
            return false;
        if (appended != kExpectedAppends)
            *error = "appended " + std::to_string(appended);
        return appended == kExpectedAppends;
    });
    state.counters["appended"] = appended;
    counters(state);
}

// Today's preparations signed, so that the administration record has its list.
bool signToday(std::string *error)
{
    // Signing happens once per process and later calls return at once. The flag is set only on
    // success, so a failed attempt is made again by the next caller.
    static bool done = false;
    if (done)
        return true;
    // Builds the list itself, so it does not matter whether a preparation benchmark ran before:
    // records of today are added if they are lacking and found otherwise.
    medication::MedPreparation p(fixture().environment());
    p.setSettings(kToday, QStringLiteral("alle"), QStringLiteral("alle"));
    if (p.BuildMedStellList() != medication::MedPreparation::Prepared || !p.FillMedStellWorkTab()) {
        *error = "no preparation list of today";
        return false;
    }
    QList<int> keys;
    for (const medication::MedButtonItem &b : p.GenMedStellSelectButtons().items)
        keys << b.key;
    // At least 40 must be signed, one for each resident on average; with fewer, the administration
    // list would be measured on too little data.
    if (p.SaveGestMed(keys).signedCount < kStationResidents) {
        *error = "today's preparations could not be signed";
        return false;
    }
    done = true;
    return true;
}

void AdministrationButtonList(benchmark::State &state)
{
    if (!ready(state))
        return;
    std::string error;
    // Outside the timed part, since signing is the work of another page and only the condition for
    // having a list here.
    if (!signToday(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    qsizetype buttons = 0;
    timeEach(state, [&](std::string *e) {
        // Constructed anew inside the timed part, so each iteration opens the lists from the
        // start.
        medication::MedAdministration a(fixture().environment());
        if (a.openLists({kToday, QStringLiteral("morgens"), QStringLiteral("08:00"), QStringLiteral("Frühschicht")})
            != medication::MedAdministration::ListResult::Listed) {
            *e = "no button list";
            return false;
        }
        buttons = a.buttons().items.size();
        return true;
    });
    state.counters["buttons"] = double(buttons);
    counters(state);
}

// As after the terminal started: no table has an in-memory index yet.
void AdministrationButtonListFirstInProcess(benchmark::State &state)
{
    std::string error;
    // Signing reads the tables and so has to come before the indexes are forgotten. The call
    // inside AdministrationButtonList then returns at once because today is signed. If the data is
    // not ready, the code goes on and AdministrationButtonList reports it.
    if (ready(state) && !signToday(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    data::paradox::forgetMemIndexes();
    AdministrationButtonList(state);
}

// As after the computer started: no in-memory index and nothing in the page cache.
void AdministrationButtonListFirstOnAColdCache(benchmark::State &state)
{
    std::string error;
    if (ready(state) && !signToday(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Again after signing, which would otherwise bring the files back into the page cache before
    // the measurement.
    data::paradox::forgetMemIndexes();
    bench::dropFromPageCache(fixture().station);
    bench::dropFromPageCache(fixture().root + QStringLiteral("1"));
    AdministrationButtonList(state);
}

// 40 signed morning preparations of a day of their own, one per resident.
bool prepareForty(const QDate &day, std::string *error)
{
    // Appends straight to the table instead of building and signing a list, which keeps the set-up
    // short and gives exactly one button's worth of data per resident.
    data::PxTable t;
    if (!t.open(fixture().station, QStringLiteral("PD_MedStell.DB"))) {
        *error = t.lastError().toStdString();
        return false;
    }
    const data::FieldList &f = t.fields();
    QList<data::Record> rows;
    for (int bnr = 1; bnr <= kSaved; ++bnr) {
        data::Record r(f.size());
        r[data::indexOfField(f, u"DATUM")] = day;
        r[data::indexOfField(f, u"BNR")] = bnr;
        r[data::indexOfField(f, u"KBZ")] = kbzOf(bnr);
        // Order 0 has a morning dose, matching the list for "morgens" that the caller opens.
        // ErledVon is filled in, so the row counts as signed.
        r[data::indexOfField(f, u"MedID")] = medIdOf(bnr, 0);
        r[data::indexOfField(f, u"Medikament")] = medicationOf(bnr, 0);
        r[data::indexOfField(f, u"Morgens")] = QStringLiteral("1");
        r[data::indexOfField(f, u"ErledVon")] = QStringLiteral("SB");
        r[data::indexOfField(f, u"BestandOK")] = true;
        rows << r;
    }
    if (!t.appendRecords(rows)) {
        *error = t.lastError().toStdString();
        return false;
    }
    return true;
}

void SaveFortyAdministrations(benchmark::State &state)
{
    if (!ready(state))
        return;
    // Each iteration needs a day without administrations, and the count goes on over repeated
    // calls of the function. It starts at 1000 to keep away from the new days of the preparation
    // benchmark, which start at 1.
    static int next = 1000;
    for (auto _ : state) {
        state.PauseTiming();
        const QDate day = kToday.addDays(next++);
        std::string error;
        // Held by pointer so that it can be destroyed at a chosen moment, while the timer is
        // paused.
        auto a = std::make_unique<medication::MedAdministration>(fixture().environment());
        if (!prepareForty(day, &error)
            || a->openLists({day, QStringLiteral("morgens"), QStringLiteral("08:00"), QStringLiteral("Frühschicht")})
                   != medication::MedAdministration::ListResult::Listed) {
            // An empty error means that the rows were written but no list came of them. The loop
            // has to be left by hand after SkipWithError.
            state.SkipWithError(error.empty() ? "no list of the day" : error.c_str());
            break;
        }
        QList<int> keys;
        for (const medication::MedButtonItem &b : a->buttons().items)
            keys << b.key;
        state.ResumeTiming();
        // The only call that is timed; preparing the day, opening the list and collecting the keys
        // all happen while the timer is paused.
        const medication::MedAdministration::Saved saved = a->SaveMedNach(keys);
        state.PauseTiming();
        a.reset();
        // The timer must be running again when the iteration ends, so it is resumed before the
        // check, which costs next to nothing.
        state.ResumeTiming();
        if (saved.written != kSaved) {
            state.SkipWithError(("written " + std::to_string(saved.written)).c_str());
            break;
        }
    }
    counters(state);
}

// --- SQLite doing the same ------------------------------------------------------------

int countRows(sqlite3_stmt *s)
{
    int n = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        // Reads a column of each row, so that SQLite has to deliver the row and the compiler
        // cannot drop the loop.
        benchmark::DoNotOptimize(sqlite3_column_text(s, 0));
        ++n;
    }
    // Needed before the next bind, which SQLite refuses on a statement that is still in the middle
    // of its rows.
    sqlite3_reset(s);
    return n;
}

// The build's filters: the day's preparations (the shadow), each resident's live orders
// except as-needed ones, the appends of a new day in one transaction, the day's
// preparations still to sign.
void SqlitePreparationListOfANewDay(benchmark::State &state)
{
    if (!ready(state))
        return;
    sqlite3 *db = fixture().db.get();
    sqlite3_stmt *day = nullptr;
    sqlite3_stmt *orders = nullptr;
    sqlite3_stmt *insert = nullptr;
    sqlite3_stmt *open = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM medstell WHERE DATUM=?", -1, &day, nullptr);
    sqlite3_prepare_v2(db,
                       "SELECT INTNR, Medikament, VON, BIS, Morgens, Mittags, Abends, Nachts FROM arztver WHERE BNR=?"
                       " AND VerordGruppe<>'C' AND ABGESETZTARZTNAME='' AND STORNOID=''",
                       -1, &orders, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO medstell (DATUM, BNR, KBZ, Medikament, Morgens, ErledVon, STORNOID) VALUES (?,?,?,?,?,'','')",
                       -1, &insert, nullptr);
    sqlite3_prepare_v2(db, "SELECT * FROM medstell WHERE DATUM=? AND ErledVon='' AND STORNOID=''", -1, &open, nullptr);
    // Goes on over repeated calls, as in the benchmark it is compared with. A day used twice would
    // hold 560 open rows against 280 appended, and the check at the end would fail.
    static int next = 1;
    int appended = 0;
    timeEach(state, [&](std::string *) {
        const qint64 d = kToday.addDays(next++).toJulianDay();
        sqlite3_bind_int64(day, 1, d);
        // Finds nothing on a new day; it is there for the cost of the lookup, and the count is not
        // used.
        countRows(day);
        exec(db, "BEGIN");
        appended = 0;
        for (int bnr = 1; bnr <= kStationResidents; ++bnr) {
            sqlite3_bind_int(orders, 1, bnr);
            while (sqlite3_step(orders) == SQLITE_ROW) {
                sqlite3_bind_int64(insert, 1, d);
                sqlite3_bind_int(insert, 2, bnr);
                sqlite3_bind_text(insert, 3, kbzOf(bnr).toUtf8().constData(), -1, SQLITE_TRANSIENT);
                // The text belongs to the orders statement and is valid only until that moves to
                // its next row, so it is copied. Column 1 is the medication and column 4, below,
                // the morning dose.
                sqlite3_bind_text(insert, 4, reinterpret_cast<const char *>(sqlite3_column_text(orders, 1)), -1,
                                  SQLITE_TRANSIENT);
                sqlite3_bind_text(insert, 5, reinterpret_cast<const char *>(sqlite3_column_text(orders, 4)), -1,
                                  SQLITE_TRANSIENT);
                sqlite3_step(insert);
                sqlite3_reset(insert);
                ++appended;
            }
            sqlite3_reset(orders);
        }
        exec(db, "COMMIT");
        sqlite3_bind_int64(open, 1, d);
        // The new rows have an empty ErledVon, so the day must show as many unsigned rows as were
        // inserted. This also exposes an insert that failed, since its step result is not looked
        // at.
        return countRows(open) == appended;
    });
    sqlite3_finalize(day);
    sqlite3_finalize(orders);
    sqlite3_finalize(insert);
    sqlite3_finalize(open);
    state.counters["appended"] = appended;
    counters(state);
}

// The administration list's filters: the day's signed, valid preparations, the day's
// administrations of every shift, and of the shift.
void SqliteAdministrationButtonList(benchmark::State &state)
{
    if (!ready(state))
        return;
    sqlite3 *db = fixture().db.get();
    sqlite3_stmt *prepared = nullptr;
    sqlite3_stmt *given = nullptr;
    sqlite3_stmt *shift = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM medstell WHERE DATUM=? AND ErledVon<>'' AND STORNOID=''", -1, &prepared,
                       nullptr);
    sqlite3_prepare_v2(db, "SELECT * FROM medikament WHERE DATUM=?", -1, &given, nullptr);
    sqlite3_prepare_v2(db, "SELECT * FROM medikament WHERE SCHICHT='Frühschicht' AND DATUM=?", -1, &shift, nullptr);
    // Yesterday, not today: it is the last day of the history, while nothing writes rows of today
    // into SQLite. It gives 320 preparations and 320 administrations, so the rows counter shows
    // 640.
    const qint64 d = kToday.addDays(-1).toJulianDay();
    int rows = 0;
    timeEach(state, [&](std::string *) {
        for (sqlite3_stmt *s : {prepared, given, shift})
            sqlite3_bind_int64(s, 1, d);
        rows = countRows(prepared) + countRows(given);
        // Run for its time only. Its rows are already among the administrations counted above.
        countRows(shift);
        return rows > 0;
    });
    for (sqlite3_stmt *s : {prepared, given, shift})
        sqlite3_finalize(s);
    state.counters["rows"] = rows;
    counters(state);
}

// Saving: the day's administrations read again, 40 inserted in one transaction.
void SqliteSaveFortyAdministrations(benchmark::State &state)
{
    if (!ready(state))
        return;
    sqlite3 *db = fixture().db.get();
    sqlite3_stmt *given = nullptr;
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "SELECT BNR, MEDIKAMENT, Dosis, SCHICHTCOLOR FROM medikament WHERE DATUM=?", -1, &given,
                       nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO medikament (BNR, DATUM, MEDIKAMENT, Dosis, SCHICHT, SCHICHTCOLOR, BeiBedarf, STORNOID)"
                       " VALUES (?,?,?,'1','Frühschicht','MO',0,'')",
                       -1, &insert, nullptr);
    static int next = 1000;
    timeEach(state, [&](std::string *) {
        const qint64 d = kToday.addDays(next++).toJulianDay();
        // IMMEDIATE takes the write lock before the day is read, so no other writer can come
        // between the reading and the inserts.
        exec(db, "BEGIN IMMEDIATE");
        sqlite3_bind_int64(given, 1, d);
        countRows(given);
        for (int bnr = 1; bnr <= kSaved; ++bnr) {
            sqlite3_bind_int(insert, 1, bnr);
            sqlite3_bind_int64(insert, 2, d);
            sqlite3_bind_text(insert, 3, medicationOf(bnr, 0).toUtf8().constData(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        // The iteration counts as successful if the commit is; the single inserts are not checked.
        return exec(db, "COMMIT");
    });
    sqlite3_finalize(given);
    sqlite3_finalize(insert);
    counters(state);
}

// The first build runs first: nothing before it in this process has filtered the
// tables; the administration list's first opening follows before anything else reads
// the administrations. Then both again with the files dropped from the page cache.
BENCHMARK(BuildPreparationListFirstInProcess)->Unit(benchmark::kMillisecond)->Iterations(1);
// Fixed at one iteration like the other first-run benchmarks, because the first opening rebuilds
// the indexes and a second would already profit from them.
BENCHMARK(AdministrationButtonListFirstInProcess)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BuildPreparationListFirstOnAColdCache)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(AdministrationButtonListFirstOnAColdCache)->Unit(benchmark::kMillisecond)->Iterations(1);
// From here on the benchmarks repeat for at least two seconds each, and the SQLite counterpart
// stands next to the one it is compared with.
BENCHMARK(BuildPreparationListAgain)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BuildPreparationListOfANewDay)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(SqlitePreparationListOfANewDay)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(AdministrationButtonList)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(SqliteAdministrationButtonList)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(SaveFortyAdministrations)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(SqliteSaveFortyAdministrations)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // 07:30 on the reference day. It is installed before the first call of fixture(), which reads
    // the clock to find the station's shift.
    FixedClock clock(QDateTime(kToday, QTime(7, 30)));
    Clock::install(&clock);
    benchmark::Initialize(&argc, argv);
    // This call builds the data, before any benchmark starts. The reason for a failure has been
    // printed by then, so only the exit code is left to set.
    if (!fixture().error.empty())
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The clock is a local of main() and ends with it, so the global pointer to it is taken back
    // first.
    Clock::install(nullptr);
    return 0;
}
