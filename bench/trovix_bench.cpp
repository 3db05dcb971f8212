// The engine against SQLite on the work the terminal does all day: reading a large
// documentation table, appending one entry, and picking out one resident's day.
//
// Both engines get the same rows from one deterministic generator, so every benchmark
// can check its answer (record count, checksum, hits) against the generator rather
// than against the other engine, and fails instead of reporting a time for a wrong
// result.
//
//   TROVIX_BENCH_RECORDS   rows of the large table (default 1000000)
//   TROVIX_BENCH_NEIGHBOURS other tables in the append folder (default 300)

#include "data/paradox/pxfile.h"
#include "data/paradox/pxmemindex.h"
#include "data/paradox/pxtable.h"
#include "ondisk.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTime>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

using trovix::data::FieldList;
using trovix::data::PxTable;
using trovix::data::Record;
using trovix::data::Value;
using trovix::data::paradox::PxFile;

namespace {

// Together with kDays this sets how selective the filter is: a million rows spread over 100
// residents and 1000 days leave about 10 rows for one resident on one day.
constexpr int kResidents = 100;
constexpr int kDays = 1000;
constexpr qint64 kSmallTable = 10000;
// Day 500 counted from firstDay(), which is 16 May 2023. Taking the middle of the range keeps the
// wanted rows away from both ends of the table.
constexpr int kFilterDayIndex = kDays / 2;
// The order matters beyond the table itself: recordFor fills its values in this order, the scans
// take field 1 for BNR, and the walk reads BNR at a fixed byte offset. A change here has to be
// carried through to all of them and to kFieldCount.
const char *const kFieldList = "ID:+,BNR:I,DATUM:D,ZEIT:T,KUERZEL:A10,LEISTUNG:A40,MENGE:N";
constexpr int kFieldCount = 7;

// Unset, empty, non-numeric, zero and negative values all end in the fallback, because atoll gives
// 0 for text without a number. TROVIX_BENCH_NEIGHBOURS=0 therefore means 300 neighbours, not none.
qint64 envNumber(const char *name, qint64 fallback)
{
    const char *text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    const qint64 v = std::atoll(text);
    return v > 0 ? v : fallback;
}

// Read both when the benchmarks are registered and when the tables are built. The two readings
// have to agree, since the append benchmarks find their files by this number.
qint64 largeTableRecords() { return envNumber("TROVIX_BENCH_RECORDS", 1000000); }

QDate firstDay() { return QDate(2022, 1, 1); }

// The SplitMix64 step, used as a stateless hash: the same index gives the same bits in any order
// of calls, and neighbouring indices give unrelated ones. The first addition keeps index 0 from
// being mapped to 0.
quint64 mix(quint64 x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Entries store a position in this list, so its length and order are part of the generated data.
// The umlauts make both engines carry text beyond ASCII, and each name has to fit the ten
// characters of KUERZEL.
const QStringList &staff()
{
    static const QStringList names = {QStringLiteral("KM"), QStringLiteral("SBr"), QStringLiteral("AJ"),
                                      QStringLiteral("Müller"), QStringLiteral("PFL-03"), QStringLiteral("HöR"),
                                      QStringLiteral("TK"), QStringLiteral("Nacht-1"), QStringLiteral("ÜbW"),
                                      QStringLiteral("LS")};
    return names;
}

// Handled like staff(): a position is stored, not the text. Each text has to fit the 40 characters
// of LEISTUNG, or the two engines would no longer hold the same rows.
const QStringList &activities()
{
    static const QStringList names = {
        QStringLiteral("Grundpflege im Bett"), QStringLiteral("Körperpflege am Waschbecken"),
        QStringLiteral("Medikamentengabe (oral)"), QStringLiteral("Lagerung 30° links"),
        QStringLiteral("Flüssigkeitszufuhr"), QStringLiteral("Blutdruckmessung"),
        QStringLiteral("Blutzuckermessung"), QStringLiteral("Inkontinenzversorgung"),
        QStringLiteral("Mobilisation in den Rollstuhl"), QStringLiteral("Verbandswechsel Unterschenkel"),
        QStringLiteral("Essen angereicht"), QStringLiteral("Nachtruhe, schläft"),
        QStringLiteral("Toilettengang begleitet"), QStringLiteral("Hautbeobachtung, keine Rötung"),
        QStringLiteral("Kompressionsstrümpfe angezogen"), QStringLiteral("Sturzprophylaxe besprochen")};
    return names;
}

// One documentation entry; the day runs from the first to the last of kDays over
// the table, so a table holds about the same number of entries for every day.
struct Entry {
    int bnr;
    int dayIndex;
    // Milliseconds since midnight, in whole seconds.
    int msecs;
    int staff;
    int activity;
    int amountTenths;   // -1: no amount (a blank field)
};

// Depends on nothing but its arguments, so a row can be generated again at any time for an insert
// or a check. total affects the day alone; resident, time, staff, activity and amount follow from
// i.
Entry entryAt(qint64 i, qint64 total)
{
    const quint64 h = mix(quint64(i));
    Entry e;
    e.bnr = 1 + int(h % kResidents);
    // Multiplied before dividing, as i / total would be 0 in integers for each row of the table.
    // With a million rows, i = 499999 gives day 499 and i = 500000 gives day 500. An index at or
    // past total runs on beyond the last day: i = 1000000 gives day 1000.
    e.dayIndex = int(i * kDays / total);
    // Seconds from 21600 to 79199, that is 06:00:00 to 21:59:59. The largest result, 79199000,
    // still fits an int.
    e.msecs = int(6 * 3600 + (h >> 8) % (16 * 3600)) * 1000;
    // Each field takes its bits from a different place in the hash, so that staff, activity and
    // amount do not simply follow the resident number.
    e.staff = int((h >> 24) % quint64(staff().size()));
    e.activity = int((h >> 32) % quint64(activities().size()));
    // About one entry in seven has no amount. The others hold 0 to 499 tenths, which recordFor and
    // bindEntry turn into 0.0 to 49.9.
    e.amountTenths = (h >> 40) % 7 == 0 ? -1 : int((h >> 44) % 500);
    return e;
}

// Values stand in the order of kFieldList. The first is blank because ID is an autoincrement
// field, just as the SQLite insert leaves its ID out; a negative amount becomes a blank value too,
// not a number.
Record recordFor(const Entry &e)
{
    return Record{Value(),
                  e.bnr,
                  firstDay().addDays(e.dayIndex),
                  QTime::fromMSecsSinceStartOfDay(e.msecs),
                  staff().at(e.staff),
                  activities().at(e.activity),
                  e.amountTenths < 0 ? Value() : Value(e.amountTenths / 10.0)};
}

// --- SQLite helpers ----------------------------------------------------------------

struct SqliteCloser {
    // sqlite3_close refuses to close a connection that still has unfinalised statements. Functions
    // holding both therefore declare the SqliteDb first and the SqliteStmt after it, so that the
    // statement is destroyed before the connection.
    void operator()(sqlite3 *db) const { sqlite3_close(db); }
};
using SqliteDb = std::unique_ptr<sqlite3, SqliteCloser>;

struct StmtFinalizer {
    void operator()(sqlite3_stmt *s) const { sqlite3_finalize(s); }
};
using SqliteStmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// Without create, a missing file is an error instead of a new empty database, so a wrong path
// cannot pass for a table without rows. On failure the result is null and the reason is in error.
SqliteDb openSqlite(const QString &path, bool create, std::string *error)
{
    sqlite3 *raw = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, flags, nullptr);
    // SQLite usually hands back a handle even when opening fails, and that handle must be closed
    // as well. It is wrapped before rc is looked at; the message is copied into error before the
    // return closes it.
    SqliteDb db(raw);
    if (rc != SQLITE_OK) {
        *error = raw ? sqlite3_errmsg(raw) : "sqlite3_open_v2 failed";
        return nullptr;
    }
    return db;
}

bool exec(sqlite3 *db, const char *sql, std::string *error)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    *error = std::string(sql) + ": " + (message ? message : "?");
    // The message was allocated by SQLite and has to go back through sqlite3_free, which accepts
    // null. By now its text has been copied into error.
    sqlite3_free(message);
    return false;
}

// Returns null with the text of the statement in error when it does not compile. The connection
// must outlive the returned statement.
SqliteStmt prepare(sqlite3 *db, const char *sql, std::string *error)
{
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
        *error = std::string(sql) + ": " + sqlite3_errmsg(db);
        return nullptr;
    }
    return SqliteStmt(raw);
}

// The same columns as the Paradox table, stored the way Paradox stores them: the day
// and the time of day as numbers, so both engines compare numbers in the filter.
const char *const kSqliteSchema =
    "CREATE TABLE doku (ID INTEGER PRIMARY KEY AUTOINCREMENT, BNR INTEGER, DATUM INTEGER,"
    " ZEIT INTEGER, KUERZEL TEXT, LEISTUNG TEXT, MENGE REAL)";
// ID is left out so that SQLite assigns it. The numbers ?1 to ?6 are the positions bindEntry uses,
// so the two have to change together.
const char *const kSqliteInsert =
    "INSERT INTO doku (BNR, DATUM, ZEIT, KUERZEL, LEISTUNG, MENGE) VALUES (?1, ?2, ?3, ?4, ?5, ?6)";

// Binds all six parameters on each call, the blank amount as NULL, so nothing from the previous
// row can remain. The texts are bound with SQLITE_STATIC, meaning SQLite keeps the pointer and
// makes no copy: both vectors must stay alive and unchanged until the statement has been stepped.
// The first bind that fails ends the chain.
bool bindEntry(sqlite3_stmt *stmt, const Entry &e, const std::vector<QByteArray> &staffUtf8,
               const std::vector<QByteArray> &activityUtf8)
{
    const QByteArray &s = staffUtf8[size_t(e.staff)];
    const QByteArray &a = activityUtf8[size_t(e.activity)];
    return sqlite3_bind_int(stmt, 1, e.bnr) == SQLITE_OK
        && sqlite3_bind_int64(stmt, 2, firstDay().addDays(e.dayIndex).toJulianDay()) == SQLITE_OK
        && sqlite3_bind_int(stmt, 3, e.msecs) == SQLITE_OK
        && sqlite3_bind_text(stmt, 4, s.constData(), int(s.size()), SQLITE_STATIC) == SQLITE_OK
        && sqlite3_bind_text(stmt, 5, a.constData(), int(a.size()), SQLITE_STATIC) == SQLITE_OK
        && (e.amountTenths < 0 ? sqlite3_bind_null(stmt, 6) : sqlite3_bind_double(stmt, 6, e.amountTenths / 10.0))
               == SQLITE_OK;
}

// Converted once ahead of the inserts, so that no row pays for turning UTF-16 into UTF-8.
std::vector<QByteArray> utf8(const QStringList &list)
{
    std::vector<QByteArray> out;
    for (const QString &s : list)
        out.push_back(s.toUtf8());
    return out;
}

// One transaction around all rows, with syncing off, keeps the build from paying for a commit per
// row. Leaving early on an error closes the connection without COMMIT, and SQLite then rolls the
// rows back.
bool buildSqlite(const QString &path, qint64 records, std::string *error)
{
    SqliteDb db = openSqlite(path, true, error);
    if (!db || !exec(db.get(), "PRAGMA journal_mode=DELETE; PRAGMA synchronous=OFF", error)
        || !exec(db.get(), kSqliteSchema, error) || !exec(db.get(), "BEGIN", error))
        return false;
    SqliteStmt stmt = prepare(db.get(), kSqliteInsert, error);
    if (!stmt)
        return false;
    const auto staffUtf8 = utf8(staff());
    const auto activityUtf8 = utf8(activities());
    for (qint64 i = 0; i < records; ++i) {
        if (!bindEntry(stmt.get(), entryAt(i, records), staffUtf8, activityUtf8)
            || sqlite3_step(stmt.get()) != SQLITE_DONE) {
            *error = sqlite3_errmsg(db.get());
            return false;
        }
        // A statement that has been stepped must be reset before it is bound again; otherwise the
        // binds for the next row fail with SQLITE_MISUSE.
        sqlite3_reset(stmt.get());
    }
    return exec(db.get(), "COMMIT", error);
}

// Gives -1 when the database cannot be opened or read, a value no real count can have. The reason
// is left in error if opening or preparing failed.
qint64 sqliteCount(const QString &path, std::string *error)
{
    SqliteDb db = openSqlite(path, false, error);
    SqliteStmt stmt = db ? prepare(db.get(), "SELECT count(*) FROM doku", error) : nullptr;
    if (!stmt || sqlite3_step(stmt.get()) != SQLITE_ROW)
        return -1;
    return sqlite3_column_int64(stmt.get(), 0);
}

// --- the tables, built once per run --------------------------------------------------

QString appendTableName(qint64 records) { return QStringLiteral("APP%1.DB").arg(records); }
// The number is the row count at build time. Appends do not change the name, so a file goes by its
// starting size however much it has grown.
QString appendSqliteName(qint64 records) { return QStringLiteral("app%1.sqlite").arg(records); }

struct Tables {
    // Removes the folder with all tables when it is destroyed. The object behind tables() is
    // static, so that happens at the end of the program and the files last for all benchmarks.
    QTemporaryDir tmp;
    QString scanFolder;
    QString appendFolder;
    QString scanTable;            // full path of DOKU.DB
    QString sqliteScan;           // with an index on (BNR, DATUM); the scan query avoids it
    qint64 records = 0;
    qint64 neighbours = 0;
    qint64 pxBytes = 0;
    // Taken after the index has been created, so it includes the index pages.
    qint64 sqliteBytes = 0;
    int recordSize = 0;
    int blockSize = 0;
    double pxBuildSeconds = 0;
    double sqliteBuildSeconds = 0;
    double sqliteIndexSeconds = 0;
    qint64 bnrSum = 0;            // over every record: what a scan must add up to
    qint64 filterHits = 0;
    // 0 means not chosen yet; generated resident numbers start at 1.
    int filterResident = 0;
    QDate filterDay;
    // Empty after a successful build. ready() goes by this text alone, so each way of failing in
    // build() has to leave something here.
    std::string error;

    // Returns false so that a caller can record the reason and leave in one statement.
    bool fail(const QString &what)
    {
        error = what.toStdString();
        return false;
    }

    bool build();
    bool buildPx(const QString &path, qint64 count);
};

// Creates the table, opens it for writing and fills it with rows 0 to count - 1. count is also
// passed to entryAt as the total, so a small table covers the same 1000 days: 10000 rows give 10
// for each day. The file object goes out of scope on return, before build() copies the table.
bool Tables::buildPx(const QString &path, qint64 count)
{
    FieldList fields;
    QString err;
    if (!trovix::data::parseFieldList(QString::fromLatin1(kFieldList), &fields, &err)
        || !PxFile::create(path, fields, {}, &err))
        return fail(err);
    PxFile file;
    if (!file.open(path, true, {}, &err))
        return fail(err);
    // Batches of a bounded size: one write each, and memory for one batch only.
    constexpr qint64 kBatch = 100000;
    // min shortens the last batch: 250000 rows go in as 100000, 100000 and 50000.
    for (qint64 from = 0; from < count; from += kBatch) {
        QList<Record> batch;
        for (qint64 i = from; i < std::min(count, from + kBatch); ++i)
            batch.append(recordFor(entryAt(i, count)));
        if (!file.insertMany(batch, &err))
            return fail(QStringLiteral("insert from %1: %2").arg(from).arg(err));
    }
    return true;
}

bool Tables::build()
{
    if (!tmp.isValid())
        return fail(QStringLiteral("no temporary folder"));
    records = largeTableRecords();
    neighbours = envNumber("TROVIX_BENCH_NEIGHBOURS", 300);
    const QDir root(tmp.path());
    scanFolder = root.filePath(QStringLiteral("scan"));
    appendFolder = root.filePath(QStringLiteral("append"));
    QDir().mkpath(scanFolder);
    QDir().mkpath(appendFolder);
    scanTable = QDir(scanFolder).filePath(QStringLiteral("DOKU.DB"));
    std::fprintf(stderr, "building %lld records through PxFile::insertMany in %s ...\n", records,
                 qPrintable(tmp.path()));

    QElapsedTimer timer;
    timer.start();
    if (!buildPx(scanTable, records))
        return false;
    pxBuildSeconds = timer.nsecsElapsed() / 1e9;
    std::fprintf(stderr, "  %.1f s (%.1f us per insert)\n", pxBuildSeconds, pxBuildSeconds * 1e6 / records);

    {
        PxFile file;
        QString err;
        if (!file.open(scanTable, false, {}, &err))
            return fail(err);
        recordSize = file.header().recordSize;
        blockSize = file.header().blockSize();
        if (qint64(file.header().numRecords) != records)
            return fail(QStringLiteral("the table holds %1 records, %2 were inserted").arg(file.header().numRecords).arg(records));
    }
    pxBytes = QFileInfo(scanTable).size();

    // A documentation folder holds hundreds of tables; the append goes to one of them.
    FieldList memoFields, keyedFields;
    QString err;
    trovix::data::parseFieldList(QStringLiteral("BNR:I,NOTIZ:M20"), &memoFields, &err);
    trovix::data::parseFieldList(QStringLiteral("BNR:I,NAME:A30"), &keyedFields, &err);
    for (qint64 i = 0; i < neighbours; ++i) {
        trovix::data::paradox::CreateOptions options;
        const bool keyed = i % 3 == 0;
        options.keyFields = keyed ? 1 : 0;
        const QString path = QDir(appendFolder).filePath(QStringLiteral("T%1.DB").arg(i, 4, 10, QLatin1Char('0')));
        if (!PxFile::create(path, keyed ? keyedFields : memoFields, options, &err))
            return fail(err);
    }
    if (!QFile::copy(scanTable, QDir(appendFolder).filePath(appendTableName(records))))
        return fail(QStringLiteral("cannot copy the large table"));
    if (records != kSmallTable && !buildPx(QDir(appendFolder).filePath(appendTableName(kSmallTable)), kSmallTable))
        return false;

    sqliteScan = root.filePath(QStringLiteral("doku.sqlite"));
    timer.restart();
    if (!buildSqlite(sqliteScan, records, &error))
        return false;
    sqliteBuildSeconds = timer.nsecsElapsed() / 1e9;
    if (!QFile::copy(sqliteScan, QDir(appendFolder).filePath(appendSqliteName(records))))
        return fail(QStringLiteral("cannot copy the SQLite database"));
    if (records != kSmallTable && !buildSqlite(QDir(appendFolder).filePath(appendSqliteName(kSmallTable)), kSmallTable, &error))
        return false;
    {
        timer.restart();
        SqliteDb db = openSqlite(sqliteScan, false, &error);
        if (!db || !exec(db.get(), "CREATE INDEX doku_bnr_datum ON doku (BNR, DATUM)", &error))
            return false;
        sqliteIndexSeconds = timer.nsecsElapsed() / 1e9;
    }
    sqliteBytes = QFileInfo(sqliteScan).size();
    if (!syncFolderFiles(appendFolder))
        return fail(QStringLiteral("cannot put the tables to append to on disk"));

    // The resident documented first on the chosen day, so that the filter finds at
    // least one row however few records the table has.
    filterDay = firstDay().addDays(kFilterDayIndex);
    for (qint64 i = 0; i < records && !filterResident; ++i) {
        const Entry e = entryAt(i, records);
        if (e.dayIndex == kFilterDayIndex)
            filterResident = e.bnr;
    }
    for (qint64 i = 0; i < records; ++i) {
        const Entry e = entryAt(i, records);
        bnrSum += e.bnr;
        if (e.bnr == filterResident && e.dayIndex == kFilterDayIndex)
            ++filterHits;
    }
    std::fprintf(stderr, "  SQLite: %.1f s in one transaction, index %.1f s\n", sqliteBuildSeconds,
                 sqliteIndexSeconds);
    return true;
}

Tables &tables()
{
    // Both statics are initialised on the first call, so build() runs once even if it fails; later
    // calls find the same error and do not try again. The first call comes from ready() or, at the
    // latest, before a timed loop starts.
    static Tables t;
    static const bool built = [] {
        if (!t.build())
            std::fprintf(stderr, "building the tables failed: %s\n", t.error.c_str());
        return true;
    }();
    (void)built;
    return t;
}

// Each benchmark calls this before its loop. That places the one long build outside the measured
// time, and after a failed build the benchmark is reported as skipped with the build's message.
bool ready(benchmark::State &state)
{
    Tables &t = tables();
    if (t.error.empty())
        return true;
    state.SkipWithError(t.error.c_str());
    return false;
}

// --- scan ----------------------------------------------------------------------------

void readBytes(benchmark::State &state)
{
    if (!ready(state))
        return;
    const Tables &t = tables();
    // 1 MiB, allocated once outside the loop so that the allocation is not measured.
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        // Opened and closed on each pass, as the table scans do, so the comparison includes the
        // same kind of overhead.
        const int fd = ::open(QFile::encodeName(t.scanTable).constData(), O_RDONLY | O_CLOEXEC);
        qint64 total = 0;
        ssize_t n = 0;
        // A failed open skips the loop and leaves total at 0. A failed read ends it early, so both
        // show up in the comparison with the file size below.
        while (fd >= 0 && (n = ::read(fd, buffer.data(), buffer.size())) > 0) {
            total += n;
            benchmark::DoNotOptimize(buffer.data());
        }
        if (fd >= 0)
            ::close(fd);
        if (total != t.pxBytes) {
            state.SkipWithError("read fewer bytes than the file holds");
            // SkipWithError marks the run as failed but does not leave the loop, so the break is
            // needed here and in the other benchmarks.
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * t.pxBytes);
}

// One pass over the scanned table as a reader makes it: open, shared lock, the block
// chain from first to last, unlock, close. `visit(file, records, count, recordSize)`
// gets every block's records and returns what it adds to the checksum; false with
// `err` when the table could not be read.
template <typename Visit>
bool passOverScanTable(const Tables &t, qint64 *count, qint64 *sum, QString *err, Visit &&visit)
{
    PxFile file;
    *count = 0;
    *sum = 0;
    bool ok = file.open(t.scanTable, false, {}, err) && file.lockShared(err);
    const qint64 recordSize = ok ? file.header().recordSize : 0;
    ok = ok && file.forEachBlock(
                   [&](qint64, const uchar *records, int n) {
                       *sum += visit(file, records, n, recordSize);
                       *count += n;
                       return true;
                   },
                   err);
    file.unlock();
    file.close();
    return ok;
}

// Times passes over the scanned table whose `decodeBlock(file, records, n, recordSize)`
// gives the sum of the BNR of a block's records: every record seen and their sum right,
// or the benchmark fails. Every side reads BNR as the int it is (value<int>(), inline);
// toInt()'s call into Qt's conversions took a tenth of a decode scan's instructions and
// measured the harness, not the decode. The loop over a block's records keeps what it
// needs in locals: behind the captures of a lambda, the barrier after each record made
// the compiler fetch them again, another tenth.
template <typename DecodeBlock>
void timeDecodeScan(benchmark::State &state, DecodeBlock decodeBlock)
{
    if (!ready(state))
        return;
    const Tables &t = tables();
    for (auto _ : state) {
        QString err;
        qint64 count = 0;
        qint64 bnrSum = 0;
        const bool ok = passOverScanTable(t, &count, &bnrSum, &err, decodeBlock);
        if (!ok || count != t.records || bnrSum != t.bnrSum) {
            state.SkipWithError(ok ? "the scan saw other records than were written" : qPrintable(err));
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * t.records);
    state.SetBytesProcessed(state.iterations() * t.pxBytes);
}

// The reader's work: every field of every record decoded into the values the UI gets,
// a record at a time into one row that the next record's values replace.
void scanTrovix(benchmark::State &state)
{
    Record row(kFieldCount);
    Value *const values = row.data();   // the row is ours alone: detached once, here
    timeDecodeScan(state, [values](PxFile &file, const uchar *records, int n, qint64 recordSize) {
        Value *const into = values;
        qint64 sum = 0;
        for (int i = 0; i < n; ++i) {
            file.decodeRecordInto(records + i * recordSize, into);
            // The whole row handed to code the compiler cannot see into, as a caller
            // that reads it: one barrier for the row, where one for each value cost the
            // loop over them more than decoding a field.
            benchmark::DoNotOptimize(static_cast<const Value *>(into));
            sum += into[1].value<int>();
        }
        return sum;
    });
}

// The same, each field asked for on its own: what a caller pays that decodes value by
// value.
void scanTrovixPerField(benchmark::State &state)
{
    timeDecodeScan(state, [](PxFile &file, const uchar *records, int n, qint64 recordSize) {
        qint64 sum = 0;
        for (int i = 0; i < n; ++i) {
            const uchar *record = records + i * recordSize;
            for (int f = 0; f < kFieldCount; ++f) {
                Value v = file.decodeField(record, f);
                if (f == 1)
                    sum += v.value<int>();
                benchmark::DoNotOptimize(v);
            }
        }
        return sum;
    });
}

// The walk without decoding: what the block reads and the chain cost on their own.
void scanTrovixWalk(benchmark::State &state)
{
    if (!ready(state))
        return;
    const Tables &t = tables();
    for (auto _ : state) {
        QString err;
        qint64 count = 0;
        qint64 sum = 0;
        const bool ok = passOverScanTable(t, &count, &sum, &err, [](PxFile &, const uchar *records, int n, qint64 recordSize) {
            unsigned low = 0;
            for (int i = 0; i < n; ++i)
                low += records[i * recordSize + 7];   // low byte of BNR
            return qint64(low);
        });
        benchmark::DoNotOptimize(sum);
        if (!ok || count != t.records) {
            state.SkipWithError(ok ? "the walk saw other records than were written" : qPrintable(err));
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * t.records);
    state.SetBytesProcessed(state.iterations() * t.pxBytes);
}

// How a screen goes through a table: the cursor, one row after the other.
void scanTrovixCursor(benchmark::State &state)
{
    if (!ready(state))
        return;
    const Tables &t = tables();
    for (auto _ : state) {
        PxTable table;
        qint64 count = 0;
        qint64 bnrSum = 0;
        bool ok = table.open(t.scanFolder, QStringLiteral("doku.db"));
        for (bool more = ok && table.first(); more; more = table.next()) {
            const Record r = table.record();
            bnrSum += r.at(1).value<int>();
            benchmark::DoNotOptimize(r);
            ++count;
        }
        const std::string err = table.lastError().toStdString();
        table.close();
        if (!ok || count != t.records || bnrSum != t.bnrSum) {
            state.SkipWithError(err.empty() ? "the cursor saw other records than were written" : err.c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * t.records);
}

// SQLite reading every column of every row; `asValues` also turns them into the
// values the engine hands out, so that the two do the same work.
void scanSqlite(benchmark::State &state, bool asValues)
{
    if (!ready(state))
        return;
    const Tables &t = tables();
    std::string error;
    for (auto _ : state) {
        SqliteDb db = openSqlite(t.sqliteScan, false, &error);
        SqliteStmt stmt = db ? prepare(db.get(), "SELECT ID, BNR, DATUM, ZEIT, KUERZEL, LEISTUNG, MENGE FROM doku", &error)
                             : nullptr;
        if (!stmt) {
            state.SkipWithError(error.c_str());
            break;
        }
        qint64 count = 0;
        qint64 bnrSum = 0;
        int rc;
        sqlite3_stmt *s = stmt.get();
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            if (asValues) {
                Value id = int(sqlite3_column_int64(s, 0));
                Value bnr = sqlite3_column_int(s, 1);
                Value day = QDate::fromJulianDay(sqlite3_column_int64(s, 2));
                Value time = QTime::fromMSecsSinceStartOfDay(sqlite3_column_int(s, 3));
                Value kuerzel = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 4)),
                                                  sqlite3_column_bytes(s, 4));
                Value leistung = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 5)),
                                                   sqlite3_column_bytes(s, 5));
                Value menge = sqlite3_column_type(s, 6) == SQLITE_NULL ? Value() : Value(sqlite3_column_double(s, 6));
                bnrSum += bnr.value<int>();
                benchmark::DoNotOptimize(id);
                benchmark::DoNotOptimize(day);
                benchmark::DoNotOptimize(time);
                benchmark::DoNotOptimize(kuerzel);
                benchmark::DoNotOptimize(leistung);
                benchmark::DoNotOptimize(menge);
            } else {
                benchmark::DoNotOptimize(sqlite3_column_int64(s, 0));
                bnrSum += sqlite3_column_int(s, 1);
                benchmark::DoNotOptimize(sqlite3_column_int64(s, 2));
                benchmark::DoNotOptimize(sqlite3_column_int(s, 3));
                benchmark::DoNotOptimize(sqlite3_column_text(s, 4));
                benchmark::DoNotOptimize(sqlite3_column_bytes(s, 4));
                benchmark::DoNotOptimize(sqlite3_column_text(s, 5));
                benchmark::DoNotOptimize(sqlite3_column_bytes(s, 5));
                benchmark::DoNotOptimize(sqlite3_column_double(s, 6));
            }
            ++count;
        }
        if (rc != SQLITE_DONE || count != t.records || bnrSum != t.bnrSum) {
            state.SkipWithError(rc != SQLITE_DONE ? sqlite3_errmsg(db.get()) : "SQLite returned other rows than were written");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * t.records);
    state.SetBytesProcessed(state.iterations() * t.sqliteBytes);
}

// --- append --------------------------------------------------------------------------

qint64 pxRecordCount(const QString &path)
{
    PxFile file;
    QString err;
    // The count comes from the header, so no record is read. -1 stands for a table that could not
    // be opened.
    return file.open(path, false, {}, &err) ? qint64(file.header().numRecords) : -1;
}

// Times one append per iteration: `appendOne(entry, error)` writes the generator's
// entry `entry` and says whether it got there. The entries go on from the rows already
// there; `countRows()` before and after checks that none went missing.
template <typename CountRows, typename AppendOne>
void timeAppends(benchmark::State &state, CountRows countRows, const char *lostRows, AppendOne appendOne)
{
    // The library may call a benchmark several times with growing iteration counts. Each call
    // counts afresh and goes on from there, so the table keeps growing between calls. Both counts
    // lie outside the timed loop.
    const qint64 before = countRows();
    qint64 i = before;
    for (auto _ : state) {
        std::string error;
        if (!appendOne(i++, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    // With 10000 rows before and 250 iterations the table must hold 10250. An error from an append
    // is kept, since its message says more than a wrong count.
    if (countRows() != before + qint64(state.iterations()) && !state.error_occurred())
        state.SkipWithError(lostRows);
    // The size at the start of this call, which can lie above the size in the benchmark's name
    // after earlier calls have added rows.
    state.counters["records"] = double(before);
}

// Open, lock, append, unlock, close: PxFile::insert takes and drops the lock itself.
void appendTrovix(benchmark::State &state, qint64 size)
{
    if (!ready(state))
        return;
    const Tables &t = tables();
    const QString path = QDir(t.appendFolder).filePath(appendTableName(size));
    timeAppends(
        state, [&] { return pxRecordCount(path); }, "the table does not hold every appended record",
        [&](qint64 entry, std::string *error) {
            // A new object for each append, so opening the table is part of the measured time, as
            // when a single entry is saved.
            PxFile file;
            QString err;
            // The day is worked out against the large table for both sizes: entry 10000 falls on
            // day 10 when that table has a million rows.
            if (!file.open(path, true, {}, &err) || !file.insert(recordFor(entryAt(entry, t.records)), nullptr, &err)) {
                *error = err.toStdString();
                return false;
            }
            file.close();
            return true;
        });
}

// The same append as the terminal writes it: through the cursor, field by field.
void appendTrovixCursor(benchmark::State &state, qint64 size)
{
    if (!ready(state))
        return;
    const Tables &t = tables();
    const QString name = appendTableName(size);
    const QString path = QDir(t.appendFolder).filePath(name);
    timeAppends(
        state, [&] { return pxRecordCount(path); }, "the table does not hold every appended record",
        [&](qint64 entry, std::string *error) {
            PxTable table;
            // Prepared in memory first; the fields are then handed to the cursor one at a time.
            const Record r = recordFor(entryAt(entry, t.records));
            bool ok = table.open(t.appendFolder, name) && table.append();
            // Starts at 1 because field 0 is ID, which the engine fills in. The first value that
            // is refused ends the loop, and post() is then not called.
            for (int f = 1; ok && f < kFieldCount; ++f)
                ok = table.setValue(f, r.at(f));
            ok = ok && table.post();
            if (!ok) {
                *error = table.lastError().toStdString();
                return false;
            }
            table.close();
            return true;
        });
}

// Open a connection, one INSERT in its own transaction, close.
void appendSqlite(benchmark::State &state, qint64 size, const char *synchronous)
{
    if (!ready(state))
        return;
    const Tables &t = tables();
    const QString path = QDir(t.appendFolder).filePath(appendSqliteName(size));
    // Held for the whole run, since bindEntry passes SQLite pointers into these arrays.
    const auto staffUtf8 = utf8(staff());
    const auto activityUtf8 = utf8(activities());
    const std::string pragmas = std::string("PRAGMA journal_mode=DELETE; PRAGMA synchronous=") + synchronous;
    std::string countError;
    timeAppends(
        state, [&] { return sqliteCount(path, &countError); }, "the database does not hold every appended row",
        [&](qint64 entry, std::string *error) {
            SqliteDb db = openSqlite(path, false, error);
            // IMMEDIATE takes the write lock at the start of the transaction instead of at the
            // INSERT.
            bool ok = db && exec(db.get(), pragmas.c_str(), error) && exec(db.get(), "BEGIN IMMEDIATE", error);
            SqliteStmt stmt = ok ? prepare(db.get(), kSqliteInsert, error) : nullptr;
            ok = stmt && bindEntry(stmt.get(), entryAt(entry, t.records), staffUtf8, activityUtf8)
                 && sqlite3_step(stmt.get()) == SQLITE_DONE;
            // This is unique_ptr's reset: it finalises the statement, so none is left on the
            // connection when COMMIT runs.
            stmt.reset();
            ok = ok && exec(db.get(), "COMMIT", error);
            // Opening, preparing and exec write their own message, while a failed bind or step
            // leaves error empty and is looked up here. db cannot be null at this point, since a
            // failed open has set error.
            if (!ok && error->empty())
                *error = sqlite3_errmsg(db.get());
            return ok;
        });
}

// --- filter --------------------------------------------------------------------------

// How the engine answers the filter: the table has no index of BNR or DATUM on disk.
enum class TrovixFilter {
    IndexKept,     // the index in memory that an earlier filter of this process built
    IndexBuilt,    // that index built anew within the time, as by the first filter
    NoIndex,       // every row tested, as SQLite does NOT INDEXED
};

void filterTrovix(benchmark::State &state, TrovixFilter how)
{
    if (!ready(state))
        return;
    const Tables &t = tables();
    const QString expression = QStringLiteral("BNR=%1 and DATUM='%2'")
                                   .arg(t.filterResident)
                                   .arg(t.filterDay.toString(QStringLiteral("dd.MM.yyyy")));
    const PxTable::IndexUse expected = how == TrovixFilter::IndexKept    ? PxTable::IndexUse::Current
                                       : how == TrovixFilter::IndexBuilt ? PxTable::IndexUse::Built
                                                                         : PxTable::IndexUse::None;
    qint64 hits = 0;
    bool first = true;
    for (auto _ : state) {
        if (how == TrovixFilter::IndexBuilt) {
            state.PauseTiming();
            trovix::data::paradox::forgetMemIndexes();
            state.ResumeTiming();
        }
        PxTable table;
        table.setIndexUse(how != TrovixFilter::NoIndex);
        bool ok = table.open(t.scanFolder, QStringLiteral("DOKU.DB")) && table.setFilter(expression);
        table.setFiltered(true);
        ok = ok && table.first();
        hits = table.recordCount();
        const std::string err = table.lastError().toStdString();
        const PxTable::IndexUse use = table.lastIndexUse();
        table.close();
        if (!ok || hits != t.filterHits) {
            state.SkipWithError(err.empty() ? "the filter found other rows than were written" : err.c_str());
            break;
        }
        // The first pass of the kept index may be the one that builds it.
        if (use != expected && !(how == TrovixFilter::IndexKept && std::exchange(first, false))) {
            state.SkipWithError("the filter was answered another way than this benchmark times");
            break;
        }
        first = false;
    }
    state.counters["hits"] = double(hits);
}

enum class SqliteFilter {
    IndexKept,     // the index on (BNR, DATUM) made with the database
    IndexBuilt,    // an index on (BNR, DATUM) made within the time (and dropped after it)
    NoIndex,       // NOT INDEXED: every row tested
};

void filterSqlite(benchmark::State &state, SqliteFilter how)
{
    if (!ready(state))
        return;
    const Tables &t = tables();
    const char *sql = how == SqliteFilter::IndexKept
        ? "SELECT ID, BNR, DATUM, ZEIT, KUERZEL, LEISTUNG, MENGE FROM doku INDEXED BY doku_bnr_datum WHERE BNR=?1 AND DATUM=?2"
        : how == SqliteFilter::IndexBuilt
        ? "SELECT ID, BNR, DATUM, ZEIT, KUERZEL, LEISTUNG, MENGE FROM doku INDEXED BY doku_built WHERE BNR=?1 AND DATUM=?2"
        : "SELECT ID, BNR, DATUM, ZEIT, KUERZEL, LEISTUNG, MENGE FROM doku NOT INDEXED WHERE BNR=?1 AND DATUM=?2";
    std::string error;
    qint64 hits = 0;
    for (auto _ : state) {
        SqliteDb db = openSqlite(t.sqliteScan, false, &error);
        if (how == SqliteFilter::IndexBuilt
            && (!db || !exec(db.get(), "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", &error)
                || !exec(db.get(), "CREATE INDEX doku_built ON doku (BNR, DATUM)", &error))) {
            state.SkipWithError(error.c_str());
            break;
        }
        SqliteStmt stmt = db ? prepare(db.get(), sql, &error) : nullptr;
        if (!stmt) {
            state.SkipWithError(error.c_str());
            break;
        }
        sqlite3_bind_int(stmt.get(), 1, t.filterResident);
        sqlite3_bind_int64(stmt.get(), 2, t.filterDay.toJulianDay());
        hits = 0;
        while (sqlite3_step(stmt.get()) == SQLITE_ROW)
            ++hits;
        if (how == SqliteFilter::IndexBuilt) {
            state.PauseTiming();
            stmt.reset();
            const bool dropped = exec(db.get(), "DROP INDEX doku_built", &error);
            state.ResumeTiming();
            if (!dropped) {
                state.SkipWithError(error.c_str());
                break;
            }
        }
        if (hits != t.filterHits) {
            state.SkipWithError("SQLite found other rows than were written");
            break;
        }
    }
    state.counters["hits"] = double(hits);
}

// --- summary -------------------------------------------------------------------------

// Passes everything on to the console and keeps the times for the closing table.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    explicit SummaryReporter(OutputOptions options) : ConsoleReporter(options) {}

    // Called as results come in. A plain run is stored under its name, a later one replacing it,
    // until a median arrives for that name; from then on plain runs are passed over. Failed runs
    // and the other aggregates, such as the mean, do not reach the table.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || (run.run_type == Run::RT_Aggregate && !median))
                continue;
            // UseRealTime() adds "/real_time" to every name; the table goes without it.
            std::string name = run.run_name.str();
            const std::string suffix = "/real_time";
            if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                name.resize(name.size() - suffix.size());
            if (median)
                m_fromMedian.insert(name);
            else if (m_fromMedian.count(name))
                continue;
            // The adjusted times come in the unit of the benchmark. For milliseconds the
            // multiplier is 1000, so toNs is 1e6 and 2.5 ms is stored as 2500000 ns.
            const double toNs = 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            m_ns[name] = run.GetAdjustedRealTime() * toNs;
            m_cpuNs[name] = run.GetAdjustedCPUTime() * toNs;
        }
    }

    void printSummary() const
    {
        if (m_ns.empty())
            return;
        const Tables &t = tables();
        std::printf("\nSummary: %lld records of %d bytes, %d KiB blocks, .DB %.1f MiB, SQLite %s file %.1f MiB\n",
                    t.records, t.recordSize, t.blockSize / 1024, t.pxBytes / 1048576.0, sqlite3_libversion(),
                    t.sqliteBytes / 1048576.0);
        std::printf("Build: PxFile::insertMany in batches %.1f s (%.1f us each); SQLite one transaction %.1f s\n",
                    t.pxBuildSeconds, t.pxBuildSeconds * 1e6 / std::max<qint64>(t.records, 1), t.sqliteBuildSeconds);
        std::printf("Append folder: %lld other tables; SQLite journal_mode=DELETE, synchronous as named\n", t.neighbours);
        std::printf("Filter: BNR=%d and DATUM='%s', %lld rows; each engine with its index kept from before, with the index "
                    "built within the time, and testing every row\n",
                    t.filterResident, qPrintable(t.filterDay.toString(QStringLiteral("dd.MM.yyyy"))), t.filterHits);
        QFile loadavg(QStringLiteral("/proc/loadavg"));
        if (loadavg.open(QIODevice::ReadOnly))
            std::printf("Load average at the end: %s", loadavg.readLine().constData());
        std::printf("\n");
        // The CPU time shows what the work costs when other processes share the machine.
        std::printf("%-44s %12s %12s\n", "benchmark", "time", "cpu");
        for (const auto &[name, ns] : m_ns)
            std::printf("%-44s %12s %12s\n", name.c_str(), format(ns).c_str(), format(m_cpuNs.at(name)).c_str());

        std::printf("\nTargets\n");
        const std::string big = std::to_string(t.records);
        const std::string small = std::to_string(kSmallTable);
        if (has("scan/trovix_cursor") && has("scan/trovix")) {
            const double ratio = m_ns.at("scan/trovix_cursor") / m_ns.at("scan/trovix");
            std::printf("  cursor scan within twice the decode scan: %.2fx  %s\n", ratio, verdict(ratio <= 2.0));
        }
        if (has("scan/read_bytes") && has("scan/trovix")) {
            const double ratio = m_ns.at("scan/read_bytes") / m_ns.at("scan/trovix");
            std::printf("  decode scan at least a third of the speed of reading the bytes: %.2f  %s\n", ratio,
                        verdict(ratio >= 1.0 / 3));
        }
        for (const char *kind : {"append/trovix/", "append/trovix_cursor/"}) {
            const std::string a = kind + small;
            const std::string b = kind + big;
            if (has(a) && has(b)) {
                const double worst = std::max(m_ns.at(a), m_ns.at(b));
                const double ratio = m_ns.at(b) / m_ns.at(a);
                std::printf("  %-22s under 1 ms: %s  %s;  %s/%s records: %.2fx  %s\n", kind, format(worst).c_str(),
                            verdict(worst < 1e6), big.c_str(), small.c_str(), ratio, verdict(ratio <= 1.5));
            }
        }
        // The first filter of a process builds the index in memory: that is the one the
        // target is about.
        if (has("filter/trovix_memory_index_built"))
            std::printf("  first filter (index built) under 50 ms: %s  %s\n",
                        format(m_ns.at("filter/trovix_memory_index_built")).c_str(),
                        verdict(m_ns.at("filter/trovix_memory_index_built") < 50e6));
    }

private:
    // Asked before each m_ns.at(), which throws for an unknown name. A benchmark that was filtered
    // out or failed has no entry, and its target is then not printed.
    bool has(const std::string &name) const { return m_ns.count(name) > 0; }
    static const char *verdict(bool met) { return met ? "met" : "MISSED"; }
    // Switches to milliseconds at 1000000 ns: 2500000 gives 2.5 ms and 850000 gives 850.0 us.
    static std::string format(double ns)
    {
        char text[32];
        if (ns >= 1e6)
            std::snprintf(text, sizeof text, "%.1f ms", ns / 1e6);
        else
            std::snprintf(text, sizeof text, "%.1f us", ns / 1e3);
        return text;
    }

    std::map<std::string, double> m_ns;
    std::map<std::string, double> m_cpuNs;
    // Names whose stored time is a median and must not be replaced by a single run.
    std::set<std::string> m_fromMedian;
};

void registerAll()
{
    const qint64 big = largeTableRecords();
    using benchmark::RegisterBenchmark;
    auto ms = [](benchmark::internal::Benchmark *b) { b->Unit(benchmark::kMillisecond)->UseRealTime(); };
    auto us = [](benchmark::internal::Benchmark *b) { b->Unit(benchmark::kMicrosecond)->UseRealTime(); };

    ms(RegisterBenchmark("scan/read_bytes", readBytes));
    ms(RegisterBenchmark("scan/trovix", scanTrovix));
    ms(RegisterBenchmark("scan/trovix_per_field", scanTrovixPerField));
    ms(RegisterBenchmark("scan/trovix_walk_only", scanTrovixWalk));
    ms(RegisterBenchmark("scan/trovix_cursor", scanTrovixCursor));
    ms(RegisterBenchmark("scan/sqlite_native", scanSqlite, false));
    ms(RegisterBenchmark("scan/sqlite_as_values", scanSqlite, true));

    ms(RegisterBenchmark("filter/trovix_memory_index_kept", filterTrovix, TrovixFilter::IndexKept));
    ms(RegisterBenchmark("filter/trovix_memory_index_built", filterTrovix, TrovixFilter::IndexBuilt)->MeasureProcessCPUTime());
    ms(RegisterBenchmark("filter/trovix_no_index", filterTrovix, TrovixFilter::NoIndex));
    ms(RegisterBenchmark("filter/sqlite_index_kept", filterSqlite, SqliteFilter::IndexKept));
    ms(RegisterBenchmark("filter/sqlite_index_built", filterSqlite, SqliteFilter::IndexBuilt));
    ms(RegisterBenchmark("filter/sqlite_no_index", filterSqlite, SqliteFilter::NoIndex));

    // Appends last: they grow the tables that they write to (never the scanned one).
    std::vector<qint64> sizes{kSmallTable};
    if (big != kSmallTable)
        sizes.push_back(big);
    for (const qint64 size : sizes) {
        const std::string n = std::to_string(size);
        us(RegisterBenchmark(("append/trovix/" + n).c_str(), appendTrovix, size));
        us(RegisterBenchmark(("append/trovix_cursor/" + n).c_str(), appendTrovixCursor, size));
        us(RegisterBenchmark(("append/sqlite_sync_off/" + n).c_str(), appendSqlite, size, "OFF"));
        us(RegisterBenchmark(("append/sqlite_sync_normal/" + n).c_str(), appendSqlite, size, "NORMAL"));
        us(RegisterBenchmark(("append/sqlite_sync_full/" + n).c_str(), appendSqlite, size, "FULL"));
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Takes the library's own options out of argv. Whatever remains is unknown, and the program
    // ends with 1 before any table is built.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    registerAll();
    // Colour codes are written only to a terminal, so output sent to a file or pipe stays plain
    // text.
    SummaryReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                   : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The reporter has its times only after the run, and the tables it describes still exist,
    // since they last until the program ends.
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
