// The service-record table of a 200-bed home after ten years, with its index
// "IDXDatum" on DATUM as the main program keeps it, as the pages filter it: one
// resident's day and one day of the house (answered by that index on disk), the first
// filter of a session on fields no index covers (an index built in memory), with the
// table's files in the page cache and dropped from it (cold: an fdatasync and
// posix_fadvise(POSIX_FADV_DONTNEED) on every file of the folder before each pass), and
// filters after another process appended 100 records. SQLite with indexes does the same
// work in the same run. The CPU time counted is the whole process's: the index in
// memory is built by two threads.
//
//   TROVIX_PFL_RECORDS  records (default 2000000)

#include "data/paradox/pxfile.h"
#include "data/paradox/pxmemindex.h"
#include "data/paradox/pxtable.h"
#include "pagecache.h"
#include "pfl_table.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDate>
#include <QDir>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTime>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <string>
#include <unistd.h>

using namespace trovix::data;
using trovix::data::paradox::PxFile;
using namespace pfl;

namespace {

// Builds a Paradox table and a SQLite database from the same deterministic records, then times
// filters on both, checking the row counts and, on the Paradox side, how the index was used. The
// data is made once, on the first call of fixture(), and shared; ready() turns a failed build into
// a skipped benchmark. The timed steps open the table anew, so opening is part of the figures. The
// append benchmarks enlarge the shared table and so have to run last. Finally main starts this
// program again with --open-only to measure memory in a fresh process.
constexpr int kBatch = 250000;

// An unset, non-numeric, zero or negative value gives the default, because atoll returns 0 when
// the text does not start with a number. It stops at the first non-digit, so "2e6" counts as 2.
qint64 records()
{
    const char *t = std::getenv("TROVIX_PFL_RECORDS");
    const qint64 v = t ? std::atoll(t) : 0;
    return v > 0 ? v : 2000000;
}

// What the benchmarks share: paths, the values the filters ask for, the counts they must find and
// the build times. A non-empty error marks a failed build. tmp deletes the folder when the fixture
// is destroyed at program exit.
struct Fixture {
    QTemporaryDir tmp;
    QString folder;
    QString table;
    QString sqlite;
    qint64 count = 0;
    int resident = 0;
    QDate day;
    qint64 residentDayHits = 0;
    qint64 dayHits = 0;
    int service = 0;              // Lstnr - 100 of the filter no index covers
    qint64 residentServiceHits = 0;
    double buildSeconds = 0;
    double indexSeconds = 0;
    double sqliteSeconds = 0;
    std::string error;

    bool build();
};

// Failures of the Paradox steps leave their text in error. A failed SQLite statement returns false
// with error still empty, and fixture() then fills in a general text.
bool Fixture::build()
{
    count = records();
    folder = tmp.path();
    table = QDir(folder).filePath(QStringLiteral("PD_PFLNachweis.DB"));
    FieldList fields;
    QString err;
    paradox::CreateOptions options;
    options.keyFields = 1;
    options.blockSizeKiB = 16;    // 2,000,000 records of this size need more than 4 KiB blocks
    if (!parseFieldList(QString::fromLatin1(kFields), &fields, &err) || !PxFile::create(table, fields, options, &err)) {
        error = err.toStdString();
        return false;
    }
    std::fprintf(stderr, "building %lld records by batch append in %s ...\n", count, qPrintable(folder));
    QElapsedTimer timer;
    timer.start();
    {
        PxTable t;
        if (!t.open(folder, QStringLiteral("PD_PFLNachweis.DB"))) {
            error = t.lastError().toStdString();
            return false;
        }
        // Batches bound the records held in memory: 2,000,000 records go in as 8 batches of
        // 250,000, and std::min cuts the last one short when the count is no multiple of kBatch.
        for (qint64 from = 0; from < count; from += kBatch) {
            QList<Record> batch;
            for (qint64 i = from; i < std::min(count, from + kBatch); ++i)
                batch.append(recordFor(entryAt(i, count), i));
            if (!t.appendRecords(batch)) {
                error = t.lastError().toStdString();
                return false;
            }
        }
    }
    buildSeconds = timer.nsecsElapsed() / 1e9;
    std::fprintf(stderr, "  %.1f s\n", buildSeconds);
    timer.restart();
    paradox::SecondaryIndexOptions idx;
    idx.fields = {QStringLiteral("DATUM")};
    idx.name = QStringLiteral("IDXDatum");
    if (!PxFile::createIndex(table, idx, nullptr, &err)) {
        error = err.toStdString();
        return false;
    }
    indexSeconds = timer.nsecsElapsed() / 1e9;
    std::fprintf(stderr, "  index IDXDatum made in %.1f s\n", indexSeconds);

    // 1825 days after 1 January 2015 is 31 December 2019. With an even count, record count / 2
    // falls on exactly this day (1000000 * 3650 / 2000000 = 1825), so taking its resident
    // guarantees at least one hit for resident and day.
    day = firstDay().addDays(kDays / 2);
    resident = entryAt(count / 2, count).bnr;
    service = entryAt(count / 2, count).service;
    // Replays the generator instead of asking either database, so a filter that loses or adds rows
    // shows up as a wrong count. At the default size the day holds records 1000000 to 1000547,
    // which makes dayHits 548.
    for (qint64 i = 0; i < count; ++i) {
        const Entry e = entryAt(i, count);
        if (e.bnr == resident && e.service == service)
            ++residentServiceHits;
        if (e.day == kDays / 2) {
            ++dayHits;
            if (e.bnr == resident)
                ++residentDayHits;
        }
    }

    sqlite = QDir(folder).filePath(QStringLiteral("pfl.sqlite"));
    timer.restart();
    sqlite3 *raw = nullptr;
    sqlite3_open(QFile::encodeName(sqlite).constData(), &raw);
    SqliteDb db(raw);
    // Without journal and syncs an interrupted load cannot be rolled back, which matters little
    // for a file in a temporary folder. BEGIN puts the inserts into one transaction; otherwise
    // SQLite would commit after each row.
    if (!exec(db.get(), "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF")
        || !exec(db.get(), "CREATE TABLE pfl (INTNR INTEGER PRIMARY KEY, BNR INTEGER, DATUM INTEGER, KUERZEL TEXT,"
                           " Anzahl INTEGER, Lstnr INTEGER, LstName TEXT, Schicht TEXT, SchichtColor TEXT,"
                           " Verknuepf TEXT, Beginn INTEGER, Dauer INTEGER, Erledvon TEXT, LKZ TEXT, LoeschVon TEXT,"
                           " LoeschGrund TEXT, INTLSTNR INTEGER, SchichtIDX TEXT, KBZ TEXT, Individual TEXT,"
                           " Grad INTEGER, STORNOID TEXT)")
        || !exec(db.get(), "BEGIN"))
        return false;
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db.get(),
                       "INSERT INTO pfl (BNR, DATUM, KUERZEL, Anzahl, Lstnr, LstName, Schicht, SchichtColor, Verknuepf,"
                       " Beginn, Dauer, Erledvon, INTLSTNR, SchichtIDX, KBZ, Individual, Grad)"
                       " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                       -1, &stmt, nullptr);
    for (qint64 i = 0; i < count; ++i) {
        const Record r = recordFor(entryAt(i, count), i);
        int col = 1;
        // Field positions in the record, in the order of the INSERT columns. Positions 13 to 15
        // are skipped, so field 16 (INTLSTNR) goes to parameter 13. A change to the column list
        // needs the same change here.
        for (int f : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 17, 18, 19, 20}) {
            // Dates become Julian day numbers and times milliseconds since midnight (06:30 is
            // 23400000); sqliteQuery() turns them back. An empty value is bound as NULL
            // explicitly, because sqlite3_reset keeps old bindings and the previous row's text
            // would be stored again. SQLITE_TRANSIENT makes SQLite copy the text, whose UTF-8
            // buffer is gone after the statement.
            const Value &v = r.at(f);
            if (!v.isValid())
                sqlite3_bind_null(stmt, col);
            else if (v.typeId() == QMetaType::QDate)
                sqlite3_bind_int64(stmt, col, v.toDate().toJulianDay());
            else if (v.typeId() == QMetaType::QTime)
                sqlite3_bind_int(stmt, col, v.toTime().msecsSinceStartOfDay());
            else if (v.typeId() == QMetaType::Int)
                sqlite3_bind_int(stmt, col, v.toInt());
            else
                sqlite3_bind_text(stmt, col, v.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
            ++col;
        }
        sqlite3_step(stmt);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    if (!exec(db.get(), "COMMIT") || !exec(db.get(), "CREATE INDEX pfl_bnr_datum ON pfl (BNR, DATUM)")
        || !exec(db.get(), "CREATE INDEX pfl_datum ON pfl (DATUM)"))
        return false;
    sqliteSeconds = timer.nsecsElapsed() / 1e9;
    return true;
}

// The initialiser of the static built runs build() once, on the first call; later calls return the
// same object. A failed build is not retried, and error is then never empty, which is what ready()
// tests.
Fixture &fixture()
{
    static Fixture f;
    static const bool built = [] {
        if (!f.build() && f.error.empty())
            f.error = "building the tables failed";
        return true;
    }();
    (void)built;
    return f;
}

bool ready(benchmark::State &state)
{
    if (fixture().error.empty())
        return true;
    state.SkipWithError(fixture().error.c_str());
    return false;
}

QString dayText(const QDate &d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

// Opens the table, filters, and reads every row of the view through the cursor, as a
// page fills its list. Returns the rows, -1 on an error; `use` gets how the filter
// was answered.
qint64 filteredRows(const QString &expression, std::string *error, PxTable::IndexUse *use = nullptr)
{
    const Fixture &f = fixture();
    PxTable t;
    if (!t.open(f.folder, QStringLiteral("PD_PFLNachweis.DB")) || !t.setFilter(expression)) {
        *error = t.lastError().toStdString();
        return -1;
    }
    t.setFiltered(true);
    qint64 rows = 0;
    // Reads DATUM, LstName and Beginn, the same three columns sqliteQuery() reads, so both sides
    // produce a date, a text and a time per row. DoNotOptimize keeps the compiler from dropping
    // the unused results.
    for (bool more = t.first(); more; more = t.next()) {
        benchmark::DoNotOptimize(t.value(2));
        benchmark::DoNotOptimize(t.value(6));
        benchmark::DoNotOptimize(t.value(10));
        ++rows;
    }
    if (!t.lastError().isEmpty() && rows == 0)
        *error = t.lastError().toStdString();
    if (use)
        *use = t.lastIndexUse();
    return rows;
}

// A filter the index "IDXDatum" on disk must answer: fails the benchmark otherwise.
void filteredByIdxDatum(benchmark::State &state, const QString &expression, qint64 expected)
{
    std::string error;
    PxTable::IndexUse use = PxTable::IndexUse::None;
    filteredRows(expression, &error);   // the first open of the session reads the folder
    qint64 onDisk = 0;
    for (auto _ : state) {
        if (filteredRows(expression, &error, &use) != expected) {
            state.SkipWithError(error.empty() ? "other rows than were written" : error.c_str());
            break;
        }
        // A right row count alone could also come from reading the whole table, which would time
        // something else, so the way the filter was answered is checked as well.
        if (use != PxTable::IndexUse::OnDisk) {
            state.SkipWithError("the filter was not answered by the index IDXDatum on disk");
            break;
        }
        ++onDisk;
    }
    state.counters["hits"] = double(expected);
    state.counters["on_disk"] = double(onDisk);
}

// The filter of the first filter benchmarks: on fields no index on disk leads with.
QString uncoveredFilter()
{
    const Fixture &f = fixture();
    // Stored Lstnr values start at 100, so service 7 is asked for as Lstnr=107. With 2,000,000
    // records spread over 200 residents and 40 services, about 250 match.
    return QStringLiteral("BNR=%1 and Lstnr=%2").arg(f.resident).arg(100 + f.service);
}

void residentDayTrovix(benchmark::State &state)
{
    if (!ready(state))
        return;
    const Fixture &f = fixture();
    filteredByIdxDatum(state, QStringLiteral("BNR=%1 and DATUM='%2'").arg(f.resident).arg(dayText(f.day)),
                       f.residentDayHits);
}

void dayTrovix(benchmark::State &state)
{
    if (!ready(state))
        return;
    const Fixture &f = fixture();
    filteredByIdxDatum(state, QStringLiteral("DATUM='%1'").arg(dayText(f.day)), f.dayHits);
}

// oneResident is the extra argument given at registration; it selects both the SQL and the
// expected count. The database is opened again in each iteration, to match filteredRows(), which
// opens its table on each call.
void sqliteQuery(benchmark::State &state, bool oneResident)
{
    if (!ready(state))
        return;
    const Fixture &f = fixture();
    const char *sql = oneResident ? "SELECT * FROM pfl WHERE BNR=?1 AND DATUM=?2" : "SELECT * FROM pfl WHERE DATUM=?2";
    const qint64 expected = oneResident ? f.residentDayHits : f.dayHits;
    for (auto _ : state) {
        sqlite3 *raw = nullptr;
        sqlite3_open_v2(QFile::encodeName(f.sqlite).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
        SqliteDb db(raw);
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db.get(), sql, -1, &stmt, nullptr);
        if (oneResident)
            sqlite3_bind_int(stmt, 1, f.resident);
        sqlite3_bind_int64(stmt, 2, f.day.toJulianDay());
        qint64 rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            benchmark::DoNotOptimize(QDate::fromJulianDay(sqlite3_column_int64(stmt, 2)));
            benchmark::DoNotOptimize(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 6))));
            benchmark::DoNotOptimize(QTime::fromMSecsSinceStartOfDay(sqlite3_column_int(stmt, 10)));
            ++rows;
        }
        // Must come before db goes out of scope: sqlite3_close refuses to close a connection that
        // still has an unfinalized statement.
        sqlite3_finalize(stmt);
        if (rows != expected) {
            state.SkipWithError("SQLite found other rows than were written");
            break;
        }
    }
    state.counters["hits"] = double(expected);
}

using bench::dropFromPageCache;

// The first filter of a session on fields no index on disk leads with: the index is
// built in memory.
void firstFilterTrovix(benchmark::State &state, bool cold)
{
    if (!ready(state))
        return;
    const Fixture &f = fixture();
    const QString expression = uncoveredFilter();
    for (auto _ : state) {
        state.PauseTiming();
        paradox::forgetMemIndexes();
        if (cold)
            dropFromPageCache(f.folder);
        state.ResumeTiming();
        std::string error;
        PxTable::IndexUse use = PxTable::IndexUse::None;
        if (filteredRows(expression, &error, &use) != f.residentServiceHits) {
            state.SkipWithError(error.empty() ? "other rows than were written" : error.c_str());
            break;
        }
        if (use == PxTable::IndexUse::OnDisk) {
            state.SkipWithError("an index on disk answered the filter meant for none");
            break;
        }
    }
    state.counters["hits"] = double(f.residentServiceHits);
}

// The same question of SQLite, through the indexes it has (its index on BNR and DATUM
// narrows it to the resident), from a new connection.
void firstFilterSqlite(benchmark::State &state, bool cold)
{
    if (!ready(state))
        return;
    const Fixture &f = fixture();
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            dropFromPageCache(f.folder);
            state.ResumeTiming();
        }
        sqlite3 *raw = nullptr;
        sqlite3_open_v2(QFile::encodeName(f.sqlite).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
        SqliteDb db(raw);
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db.get(), "SELECT * FROM pfl WHERE BNR=?1 AND Lstnr=?2", -1, &stmt, nullptr);
        sqlite3_bind_int(stmt, 1, f.resident);
        sqlite3_bind_int(stmt, 2, 100 + f.service);
        qint64 rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            benchmark::DoNotOptimize(QDate::fromJulianDay(sqlite3_column_int64(stmt, 2)));
            benchmark::DoNotOptimize(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 6))));
            ++rows;
        }
        sqlite3_finalize(stmt);
        if (rows != f.residentServiceHits) {
            state.SkipWithError("SQLite found other rows than were written");
            break;
        }
    }
    state.counters["hits"] = double(f.residentServiceHits);
}

QString selfPath;   // this program, run again as the other process

// Another process appends 100 records (entries from `from` on) to the table, or rows to
// the SQLite database; false with `error` when it did not.
bool appendInAnotherProcess(bool toSqlite, qint64 from, std::string *error)
{
    const Fixture &f = fixture();
    QProcess child;
    child.start(selfPath, {toSqlite ? QStringLiteral("--append-sqlite") : QStringLiteral("--append"),
                           toSqlite ? f.sqlite : f.table, QString::number(from), QString::number(f.count)});
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        *error = "the other process did not append: " + child.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

// Another process appends 100 records between two filters; with `onDisk` the filter is
// one the index "IDXDatum" answers (the writer kept it), else one on fields no index
// covers, whose index in memory reads only the appended records.
void afterAppendsTrovix(benchmark::State &state, bool onDisk)
{
    if (!ready(state))
        return;
    const Fixture &f = fixture();
    const QString expression = onDisk ? QStringLiteral("BNR=%1 and DATUM='%2'").arg(f.resident).arg(dayText(f.day))
                                      : uncoveredFilter();
    const PxTable::IndexUse expected = onDisk ? PxTable::IndexUse::OnDisk : PxTable::IndexUse::Appended;
    std::string error;
    filteredRows(expression, &error);
    static qint64 next = f.count;
    double appendSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QElapsedTimer timer;
        timer.start();
        const bool appended = appendInAnotherProcess(false, next, &error);
        next += 100;
        appendSeconds += timer.nsecsElapsed() / 1e9;
        state.ResumeTiming();
        if (!appended) {
            state.SkipWithError(error.c_str());
            break;
        }
        PxTable t;
        if (!t.open(f.folder, QStringLiteral("PD_PFLNachweis.DB")) || !t.setFilter(expression)) {
            state.SkipWithError(t.lastError().toStdString().c_str());
            break;
        }
        t.setFiltered(true);
        t.first();
        benchmark::DoNotOptimize(t.recordCount());
        if (t.lastIndexUse() != expected) {
            state.SkipWithError(onDisk ? "the filter was not answered by the index IDXDatum on disk"
                                       : "the index was not kept current from the appended records alone");
            break;
        }
    }
    state.counters["append_process_ms"] = state.iterations() ? appendSeconds * 1e3 / double(state.iterations()) : 0;
}

// SQLite's side: another process inserts 100 rows, then the resident's day is asked
// from a new connection.
void afterAppendsSqlite(benchmark::State &state)
{
    if (!ready(state))
        return;
    const Fixture &f = fixture();
    static qint64 next = f.count;
    std::string error;
    for (auto _ : state) {
        state.PauseTiming();
        const bool appended = appendInAnotherProcess(true, next, &error);
        next += 100;
        state.ResumeTiming();
        if (!appended) {
            state.SkipWithError(error.c_str());
            break;
        }
        sqlite3 *raw = nullptr;
        sqlite3_open_v2(QFile::encodeName(f.sqlite).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
        SqliteDb db(raw);
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db.get(), "SELECT * FROM pfl WHERE BNR=?1 AND DATUM=?2", -1, &stmt, nullptr);
        sqlite3_bind_int(stmt, 1, f.resident);
        sqlite3_bind_int64(stmt, 2, f.day.toJulianDay());
        qint64 rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            ++rows;
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(rows);
    }
}

// "VmRSS" (resident now) or "VmHWM" (the most it has been) of this process, in KiB.
long memoryKiB(const char *which)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(which) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLong();
    return -1;
}

} // namespace

// A terminal with the table open and filtered, in a process of its own: the cursor,
// its blocks and whatever index answered, and no copy of the table.
int openOnly(const QString &folder, const QString &expression)
{
    const long before = memoryKiB("VmRSS");
    PxTable t;
    if (!t.open(folder, QStringLiteral("PD_PFLNachweis.DB")) || !t.setFilter(expression))
        return 1;
    t.setFiltered(true);
    t.first();
    const qsizetype rows = t.recordCount();
    const char *how = t.lastIndexUse() == PxTable::IndexUse::OnDisk ? "the index IDXDatum on disk"
                      : t.lastIndexUse() == PxTable::IndexUse::Built ? "an index built in memory"
                                                                      : "no index";
    std::printf("memory with %s answering (%lld rows): %ld KiB resident before opening, %ld KiB with the table open "
                "and filtered, %ld KiB at the most\n",
                how, qint64(rows), before, memoryKiB("VmRSS"), memoryKiB("VmHWM"));
    return 0;
}

// The other process of the after-appends benchmarks: appends 100 entries from `from` on.
int appendOnly(bool toSqlite, const QString &path, qint64 from, qint64 total)
{
    if (!toSqlite) {
        PxFile file;
        QString err;
        QList<Record> batch;
        for (qint64 i = from; i < from + 100; ++i)
            batch.append(recordFor(entryAt(i % total, total), i));
        if (!file.open(path, true, {}, &err) || !file.insertMany(batch, &err)) {
            std::fprintf(stderr, "%s\n", qPrintable(err));
            return 1;
        }
        return 0;
    }
    sqlite3 *raw = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &raw);
    SqliteDb db(raw);
    if (!exec(db.get(), "BEGIN IMMEDIATE"))
        return 1;
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db.get(), "INSERT INTO pfl (BNR, DATUM, Lstnr, LstName) VALUES (?,?,?,?)", -1, &stmt, nullptr);
    for (qint64 i = from; i < from + 100; ++i) {
        const Entry e = entryAt(i % total, total);
        sqlite3_bind_int(stmt, 1, e.bnr);
        sqlite3_bind_int64(stmt, 2, firstDay().addDays(e.day).toJulianDay());
        sqlite3_bind_int(stmt, 3, 100 + e.service);
        sqlite3_bind_text(stmt, 4, "Leistung", -1, SQLITE_STATIC);
        if (sqlite3_step(stmt) != SQLITE_DONE)
            return 1;
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    return exec(db.get(), "COMMIT") ? 0 : 1;
}

int main(int argc, char **argv)
{
    if (argc == 4 && std::string(argv[1]) == "--open-only") {
        QCoreApplication app(argc, argv);
        return openOnly(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    if (argc == 5 && (std::string(argv[1]) == "--append" || std::string(argv[1]) == "--append-sqlite")) {
        QCoreApplication app(argc, argv);
        return appendOnly(std::string(argv[1]) == "--append-sqlite", QString::fromLocal8Bit(argv[2]),
                          std::atoll(argv[3]), std::atoll(argv[4]));
    }
    selfPath = QString::fromLocal8Bit(argv[0]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QCoreApplication app(argc, argv);
    using benchmark::RegisterBenchmark;
    auto ms = [](benchmark::internal::Benchmark *b) { b->Unit(benchmark::kMillisecond)->UseRealTime(); };
    ms(RegisterBenchmark("pfl/resident_day/trovix", residentDayTrovix));
    ms(RegisterBenchmark("pfl/resident_day/sqlite_index", sqliteQuery, true));
    ms(RegisterBenchmark("pfl/one_day/trovix", dayTrovix));
    ms(RegisterBenchmark("pfl/one_day/sqlite_index", sqliteQuery, false));
    ms(RegisterBenchmark("pfl/first_filter_no_index_on_disk_warm/trovix", firstFilterTrovix, false)->Iterations(5)->MeasureProcessCPUTime());
    ms(RegisterBenchmark("pfl/first_filter_no_index_on_disk_cold/trovix", firstFilterTrovix, true)->Iterations(5)->MeasureProcessCPUTime());
    ms(RegisterBenchmark("pfl/first_filter_warm/sqlite_index", firstFilterSqlite, false)->Iterations(5)->MeasureProcessCPUTime());
    ms(RegisterBenchmark("pfl/first_filter_cold/sqlite_index", firstFilterSqlite, true)->Iterations(5)->MeasureProcessCPUTime());
    ms(RegisterBenchmark("pfl/after_100_appends_by_another_process_memory_index/trovix", afterAppendsTrovix, false)->Iterations(10));
    ms(RegisterBenchmark("pfl/after_100_appends_by_another_process_idxdatum/trovix", afterAppendsTrovix, true)->Iterations(10));
    ms(RegisterBenchmark("pfl/after_100_appends_by_another_process/sqlite_index", afterAppendsSqlite)->Iterations(10));
    benchmark::RunSpecifiedBenchmarks();
    const Fixture &f = fixture();
    if (f.error.empty()) {
        std::printf("\n%lld records, .DB %.0f MiB; built by batch append in %.1f s, index IDXDatum made in %.1f s; "
                    "SQLite build and indexes %.1f s\n",
                    f.count, QFileInfo(f.table).size() / 1048576.0, f.buildSeconds, f.indexSeconds, f.sqliteSeconds);
        std::fflush(stdout);
        // Each in a process of its own: the index on disk answers the first, the second
        // builds one in memory.
        for (const QString &expression : {QStringLiteral("BNR=%1 and DATUM='%2'").arg(f.resident).arg(dayText(f.day)),
                                          uncoveredFilter()}) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--open-only"), f.folder, expression});
            child.waitForFinished(120000);
        }
    }
    benchmark::Shutdown();
    return 0;
}
