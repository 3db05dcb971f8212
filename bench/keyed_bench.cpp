// Keyed writes to the service-record table with its index on the day: one append, the
// 20 appends of a service page's save, an edit that moves a record to another day, and a
// delete, at 10,000 records and at a million or two. Each write opens the table, writes
// under its lock and closes it, as a terminal does; SQLite appends the same row to a
// table with an index on the day in the same run.
//
//   TROVIX_KEYED_RECORDS  table sizes, comma-separated (default 10000,1000000)
//   TROVIX_KEYED_CHECK    set: the built table is checked before it is timed
//   TROVIX_KEYED_ITERATIONS  writes timed per benchmark (default 200)

#include "data/paradox/pxfile.h"
#include "ondisk.h"
#include "pfl_table.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTime>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

using namespace trovix::data;
using trovix::data::paradox::PxFile;

namespace {

using namespace pfl;

// Records handed to one insertMany while a table is built, so that only one batch is held in
// memory: 1,000,000 records go in as ten calls.
constexpr int kBatch = 100000;

// Entries that do not parse to a number above 0 are dropped, since toLongLong gives 0 for them:
// "10000,abc,-5" leaves only 10000. If nothing is left, registerAll registers no benchmark.
QList<qint64> sizes()
{
    const QByteArray text = qgetenv("TROVIX_KEYED_RECORDS");
    QList<qint64> out;
    for (const QByteArray &part : (text.isEmpty() ? QByteArray("10000,1000000") : text).split(','))
        if (part.toLongLong() > 0)
            out.append(part.toLongLong());
    return out;
}

// Stores the low 16 bits of `v`, low byte first: 10 becomes 0A 00. Both `at` and `at + 1` must lie
// inside `b`.
void put16(QByteArray &b, int at, int v)
{
    b[at] = char(v);
    b[at + 1] = char(v >> 8);
}

// The day index beside the table: an incrementing secondary index on DATUM (.X03 with
// its .Y03), empty, laid out as Borland's samples lay out theirs.
bool addDayIndex(const QString &folder)
{
    // Must run after PxFile::create, whose .DB and .PX headers serve as patterns here, and before
    // the first record goes in, because both index files are written without entries.
    QFile dbf(QDir(folder).filePath(QStringLiteral("PD_PFLNachweis.DB")));
    QFile pxf(QDir(folder).filePath(QStringLiteral("PD_PFLNachweis.PX")));
    if (!dbf.open(QIODevice::ReadOnly) || !pxf.open(QIODevice::ReadOnly))
        return false;
    const QByteArray db = dbf.read(0x800), px = pxf.read(0x800);
    // These are the lengths copied from each header below; the single bytes read at 0x39 and 0x2C
    // lie within them too.
    if (db.size() < 0x78 || px.size() < 0x58)
        return false;
    const bool v7 = uchar(db[0x39]) >= 12;
    QByteArray x(0x800, '\0');
    // The header starts as a copy of the table's own, so what is not overwritten below keeps the
    // table's value. Each replace puts in as many bytes as it takes out, here and in `y`;
    // otherwise all later offsets would shift and the file would no longer be 0x800 bytes long.
    x.replace(0, 0x78, db.left(0x78));
    put16(x, 0, 4 + 4 + 2);                         // DATUM, INTNR, block number
    x[4] = 5;
    // Clears what the copy brought over from the table at bytes 6 to 17.
    x.replace(6, 12, QByteArray(12, '\0'));
    x[5] = 2;
    put16(x, 0x21, 3);
    put16(x, 0x23, 2);
    put16(x, 0x3A, 0);
    put16(x, 0x4D, 0);
    x[0x55] = 0;
    x[0x2F] = px[0x2C];
    int pos = 0x78;
    // One type and size pair for each index field, in the order of the names written further down.
    // The sizes 4, 4 and 2 add up to the record length of 10 set at offset 0; a changed field
    // needs both places changed.
    for (auto [type, size] : {std::pair{2, 4}, std::pair{0x16, 4}, std::pair{3, 2}}) {
        x[pos++] = char(type);
        x[pos++] = char(size);
    }
    // Passes over 4 bytes and then 4 for each of the three fields, all left zero: from 0x7E to
    // 0x8E, where the file name begins.
    pos += 4 + 4 * 3;
    const QByteArray xName("PD_PFLNachweis.X03");
    x.replace(pos, xName.size(), xName);
    // The space for the file name has a fixed length that depends on the version byte read above,
    // so the field names start at 221 for older tables and at 403 from 12 on.
    pos += v7 ? 261 : 79;
    for (const char *name : {"DATUM", "INTNR", "Blk Num"}) {
        const QByteArray n(name);
        x.replace(pos, n.size(), n);
        // The extra byte is the terminating zero, already there from the zero fill.
        pos += int(n.size()) + 1;
    }
    for (int number : {3, 1, 3}) {
        put16(x, pos, number);
        pos += 2;
    }
    x.replace(pos, 8, "DBWINUS0");

    // The .Y03 takes its first 0x58 bytes from the table's .PX in the same way. Its two field
    // pairs at 0x58 repeat the first two of the .X03, DATUM and INTNR.
    QByteArray y(0x800, '\0');
    y.replace(0, 0x58, px.left(0x58));
    put16(y, 0, 8 + 6);
    y[4] = 4;
    y[5] = 2;
    y.replace(6, 12, QByteArray(12, '\0'));
    put16(y, 0x1E, 1);
    y[0x20] = 0;
    put16(y, 0x21, 2);
    y[0x58] = 2;
    y[0x59] = 4;
    y[0x5A] = 0x16;
    y[0x5B] = 4;
    y.replace(0x58 + 4 + 4, 18, "PD_PFLNachweis.Y03");
    QFile xf(QDir(folder).filePath(QStringLiteral("PD_PFLNachweis.X03")));
    QFile yf(QDir(folder).filePath(QStringLiteral("PD_PFLNachweis.Y03")));
    // A short write counts as failure, just as a file that cannot be opened does. The .Y03 is
    // tried only once the .X03 has been written.
    return xf.open(QIODevice::WriteOnly) && xf.write(x) == x.size() && yf.open(QIODevice::WriteOnly)
           && yf.write(y) == y.size();
}

// The files of one table size, shared by all benchmarks of that size, so the changes of one are
// still there for the next. The temporary folder belongs to this object and is removed with it.
struct Table {
    QTemporaryDir tmp;
    QString path;
    QString sqlite;
    // The size as built. Appends and deletes do not change it; it also goes into recordFor with
    // each later entry, so that those are generated for the same size as the built ones.
    qint64 count = 0;
    qint64 next = 0;       // the generator's next entry for appends
    qint64 sqliteNext = 0; // the same for SQLite's appends, whose keys must not repeat
    // Empty if the table can be used. A failed build keeps its message here, so each later
    // benchmark of that size is skipped with it instead of building again.
    std::string error;
};

// Built tables by size, kept for the whole run; main empties the map before it returns.
std::map<qint64, std::unique_ptr<Table>> &tables()
{
    static std::map<qint64, std::unique_ptr<Table>> t;
    return t;
}

// Returns the table of `size`, building it on first request: the Paradox table with its index,
// then a SQLite table from the same generated records. The result is stored even if the build
// failed, so the caller must look at `error`.
Table *tableOf(qint64 size)
{
    auto &all = tables();
    auto it = all.find(size);
    if (it != all.end())
        return it->second.get();
    auto t = std::make_unique<Table>();
    t->count = size;
    t->next = size;
    t->sqliteNext = size;
    t->path = QDir(t->tmp.path()).filePath(QStringLiteral("PD_PFLNachweis.DB"));
    FieldList fields;
    QString err;
    paradox::CreateOptions options;
    options.keyFields = 1;
    options.blockSizeKiB = 16;
    // The order matters: create makes the files addDayIndex reads, and the index is in place
    // before the table is opened for the batches below, so that they go into an indexed table.
    if (!parseFieldList(QString::fromLatin1(kFields), &fields, &err) || !PxFile::create(t->path, fields, options, &err)
        || !addDayIndex(t->tmp.path())) {
        t->error = ("create: " + err).toStdString();
        return all.emplace(size, std::move(t)).first->second.get();
    }
    std::fprintf(stderr, "building %lld records with the day index ...\n", size);
    QElapsedTimer timer;
    timer.start();
    {
        // The block ends the life of this PxFile before the check below opens the table again.
        PxFile file;
        if (!file.open(t->path, true, {}, &err))
            t->error = err.toStdString();
        // An error from open means no pass at all, and one from a batch ends the loop. The last
        // batch may be smaller: 250,000 records go in as 100,000, 100,000 and 50,000.
        for (qint64 from = 0; t->error.empty() && from < size; from += kBatch) {
            QList<Record> batch;
            for (qint64 i = from; i < std::min(size, from + kBatch); ++i)
                batch.append(recordFor(i, size));
            if (!file.insertMany(batch, &err))
                t->error = err.toStdString();
        }
    }
    std::fprintf(stderr, "  %.1f s\n", timer.nsecsElapsed() / 1e9);
    // Setting the variable is enough, even to an empty value. If the table cannot be opened, that
    // error stands in as the only fault.
    if (t->error.empty() && qEnvironmentVariableIsSet("TROVIX_KEYED_CHECK")) {
        PxFile file;
        const QStringList faults = file.open(t->path, false, {}, &err) ? file.check() : QStringList{err};
        if (!faults.isEmpty())
            t->error = ("check: " + faults.join(QStringLiteral("; "))).toStdString();
    }

    t->sqlite = QDir(t->tmp.path()).filePath(QStringLiteral("pfl.sqlite"));
    sqlite3 *raw = nullptr;
    sqlite3_open(QFile::encodeName(t->sqlite).constData(), &raw);
    SqliteDb db(raw);
    sqlite3_stmt *stmt = nullptr;
    // The build runs without a journal or syncs and in a single transaction; the finished files
    // are put on disk by syncFolderFiles below.
    const bool ok = exec(db.get(), "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF")
                    && exec(db.get(), "CREATE TABLE pfl (INTNR INTEGER PRIMARY KEY, BNR INTEGER, DATUM INTEGER,"
                                      " KUERZEL TEXT, LstName TEXT, Dauer INTEGER)")
                    && exec(db.get(), "BEGIN")
                    && sqlite3_prepare_v2(db.get(), "INSERT INTO pfl VALUES (?,?,?,?,?,?)", -1, &stmt, nullptr) == SQLITE_OK;
    for (qint64 i = 0; ok && i < size; ++i) {
        const Record r = recordFor(i, size);
        // Entry i gets key i + 1, so the build uses keys 1 to `size` and the first timed append
        // continues with `size` + 1.
        sqlite3_bind_int64(stmt, 1, i + 1);
        sqlite3_bind_int(stmt, 2, r[1].toInt());
        sqlite3_bind_int64(stmt, 3, r[2].toDate().toJulianDay());
        const QByteArray k = r[3].toString().toUtf8(), n = r[6].toString().toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy, as `k` and `n` are gone at the end of
        // the pass while the statement lives on.
        sqlite3_bind_text(stmt, 4, k.constData(), int(k.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 5, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(stmt, 6, r[11].toInt());
        sqlite3_step(stmt);
        // A statement has to be reset before it can be bound and stepped again; the old bindings
        // stay, but each pass sets all six anew.
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    // The index is created after the rows are in, so it is built once over the full table instead
    // of being kept up with each insert.
    if (!ok || !exec(db.get(), "COMMIT") || !exec(db.get(), "CREATE INDEX pfl_datum ON pfl (DATUM)"))
        t->error = "sqlite build failed";
    if (t->error.empty() && !syncFolderFiles(t->tmp.path()))
        t->error = "cannot put the built tables on disk";
    return all.emplace(size, std::move(t)).first->second.get();
}

// Builds or finds the table before the caller starts its timed loop. On null the benchmark has
// already been marked as skipped, and the caller must return at once.
Table *ready(benchmark::State &state)
{
    Table *t = tableOf(state.range(0));
    if (!t->error.empty()) {
        state.SkipWithError(t->error.c_str());
        return nullptr;
    }
    return t;
}

// Open, write under the lock, close.
bool appendOne(Table *t, std::string *error)
{
    PxFile file;
    QString err;
    Record r = recordFor(t->next, t->count);
    // The first field goes in empty, so the record brings no value of its own for it.
    r[0] = Value();
    // All appends fall on one day, the same one sqliteAppend uses, so both engines add to their
    // day index under the same date.
    r[2] = firstDay().addDays(kDays);
    // Counted up before the write, so a failed append uses up its entry as well. The counter lives
    // in the Table, and keyed/append20 goes on where keyed/append stopped.
    ++t->next;
    if (!file.open(t->path, true, {}, &err) || !file.insert(r, nullptr, &err)) {
        *error = err.toStdString();
        return false;
    }
    return true;
}

void BM_KeyedAppend(benchmark::State &state)
{
    Table *t = ready(state);
    if (!t)
        return;
    timeEach(state, [&](std::string *error) { return appendOne(t, error); });
    state.counters["records"] = double(t->count);
}

// A service page saves its records one after the other.
void BM_KeyedAppend20(benchmark::State &state)
{
    Table *t = ready(state);
    if (!t)
        return;
    // One timed call covers twenty rounds of open, write and close, so the figure is for the whole
    // save and not for one record. The first failure ends the call.
    timeEach(state, [&](std::string *error) {
        for (int i = 0; i < 20; ++i)
            if (!appendOne(t, error))
                return false;
        return true;
    });
    state.counters["records"] = double(t->count);
}

// The first record of the block `step` blocks past the middle, as it is now.
bool recordInTheMiddle(PxFile &file, qint64 step, qint64 *handle, Record *values, QString *error)
{
    const auto &h = file.header();
    // Successive steps take successive blocks from the middle up to about three quarters of the
    // file, then start over. With 100 blocks, steps 0 to 25 give blocks 50 to 75 and step 26 gives
    // 50 again.
    const quint32 block = quint32(h.fileBlocks / 2 + step % (h.fileBlocks / 4 + 1));
    *handle = h.blockOffset(block) + 6;
    // The values are read from the file each time, because update and remove are given the
    // record's present values and earlier writes may have changed them.
    QByteArray bytes;
    if (!file.readRecord(*handle, &bytes, error))
        return false;
    *values = file.decodeRecord(reinterpret_cast<const uchar *>(bytes.constData()), error);
    return true;
}

// An edit that moves a record to another day: its entry in the day index moves.
void BM_KeyedEdit(benchmark::State &state)
{
    Table *t = ready(state);
    if (!t)
        return;
    qint64 step = 0;
    timeEach(state, [&](std::string *error) {
        PxFile file;
        QString err;
        qint64 handle = 0;
        Record before;
        bool ok = file.open(t->path, true, {}, &err) && recordInTheMiddle(file, step++, &handle, &before, &err);
        if (ok) {
            Record after = before;
            // `step` has already been counted up by the call above, so the first edit moves its
            // record 40 days on, the second one 40 days back, and so on in turn.
            after[2] = before[2].toDate().addDays(step % 2 ? 40 : -40);
            // The new handle is not asked for, since the next call finds its record by block.
            ok = file.update(handle, before, after, nullptr, &err);
        }
        *error = err.toStdString();
        return ok;
    });
    state.counters["records"] = double(t->count);
}

// Removes the first record of one block after another, in the same walk as the edits. It is
// registered after the appends and edits, which therefore work on the table before it shrinks.
void BM_KeyedDelete(benchmark::State &state)
{
    Table *t = ready(state);
    if (!t)
        return;
    qint64 step = 0;
    timeEach(state, [&](std::string *error) {
        PxFile file;
        QString err;
        qint64 handle = 0;
        Record before;
        const bool ok = file.open(t->path, true, {}, &err) && recordInTheMiddle(file, step++, &handle, &before, &err)
                        && file.remove(handle, before, &err);
        *error = err.toStdString();
        return ok;
    });
    state.counters["records"] = double(t->count);
}

// Open a connection, one INSERT in its own transaction (the index on the day kept), close;
// `synchronous` as SQLite's pragma names it (FULL is its default).
void sqliteAppend(benchmark::State &state, const char *synchronous)
{
    Table *t = ready(state);
    if (!t)
        return;
    // A reference, so that the count survives this benchmark: the OFF and FULL runs insert into
    // the same table, and the second must go on with unused keys.
    qint64 &next = t->sqliteNext;
    timeEach(state, [&](std::string *error) {
        sqlite3 *raw = nullptr;
        sqlite3_open(QFile::encodeName(t->sqlite).constData(), &raw);
        SqliteDb db(raw);
        sqlite3_stmt *stmt = nullptr;
        // SQLite keeps neither setting in the file, so each new connection sets them again;
        // without this, the OFF and FULL runs would not differ.
        const std::string pragmas = std::string("PRAGMA journal_mode=DELETE; PRAGMA synchronous=") + synchronous;
        // IMMEDIATE takes the write lock at the start of the transaction rather than at the first
        // write.
        bool ok = exec(db.get(), pragmas.c_str()) && exec(db.get(), "BEGIN IMMEDIATE")
                  && sqlite3_prepare_v2(db.get(), "INSERT INTO pfl VALUES (?,?,?,?,?,?)", -1, &stmt, nullptr) == SQLITE_OK;
        if (ok) {
            const Record r = recordFor(next, t->count);
            // The record is made from the entry before the increment and the key is the value
            // after it, which keeps the build's pairing of entry i with key i + 1.
            sqlite3_bind_int64(stmt, 1, ++next);
            sqlite3_bind_int(stmt, 2, r[1].toInt());
            sqlite3_bind_int64(stmt, 3, firstDay().addDays(kDays).toJulianDay());
            const QByteArray k = r[3].toString().toUtf8(), n = r[6].toString().toUtf8();
            sqlite3_bind_text(stmt, 4, k.constData(), int(k.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, 5, n.constData(), int(n.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(stmt, 6, r[11].toInt());
            // A completed INSERT reports SQLITE_DONE; a repeated key, for instance, gives another
            // code and fails the append.
            ok = sqlite3_step(stmt) == SQLITE_DONE;
        }
        // Finalised on both paths, before the connection closes; a null statement from a failed
        // prepare is allowed.
        sqlite3_finalize(stmt);
        if (!ok || !exec(db.get(), "COMMIT")) {
            *error = "sqlite append failed";
            return false;
        }
        return true;
    });
    state.counters["records"] = double(t->count);
}

// Registers one group per size. The first benchmark to run for a size also sets off the build of
// its table.
void registerAll()
{
    for (qint64 size : sizes()) {
        // The first writes after building read cold blocks; enough iterations that the
        // figure is the steady one (TROVIX_KEYED_ITERATIONS: fewer, for a slow engine).
        const int few = qEnvironmentVariableIntValue("TROVIX_KEYED_ITERATIONS") > 0
                            ? qEnvironmentVariableIntValue("TROVIX_KEYED_ITERATIONS")
                            : 200;
        benchmark::RegisterBenchmark("keyed/append", BM_KeyedAppend)->Arg(size)->Unit(benchmark::kMillisecond)->Iterations(few);
        // Each iteration makes 20 appends, so a tenth of the iterations is used: 200 gives 20
        // iterations and 400 records. The lower bound of 1 matters for settings below 10, where
        // the division gives 0.
        benchmark::RegisterBenchmark("keyed/append20", BM_KeyedAppend20)->Arg(size)->Unit(benchmark::kMillisecond)->Iterations(std::max(1, few / 10));
        benchmark::RegisterBenchmark("keyed/edit", BM_KeyedEdit)->Arg(size)->Unit(benchmark::kMillisecond)->Iterations(few);
        benchmark::RegisterBenchmark("keyed/delete", BM_KeyedDelete)->Arg(size)->Unit(benchmark::kMillisecond)->Iterations(few);
        // The last argument is passed on to sqliteAppend as `synchronous`.
        benchmark::RegisterBenchmark("sqlite/append", sqliteAppend, "OFF")->Arg(size)->Unit(benchmark::kMillisecond)->Iterations(few);
        benchmark::RegisterBenchmark("sqlite/append_sync_full", sqliteAppend, "FULL")->Arg(size)->Unit(benchmark::kMillisecond)->Iterations(few);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Removes the temporary folders while the application object still exists, rather than during
    // the destruction of statics after main.
    tables().clear();
    return 0;
}
