// Writing memos into a large blob file: every write that stores or frees a blob walks
// the block headers of the .MB to find room, so its cost grows with the file; and one
// batch write of many records with memos, whose room is found record after record.
//
//   TROVIX_BENCH_MEMOS   memos in the table before the measured writes (default 5000)
//   TROVIX_BENCH_BATCH   records of each batch write, comma-separated
//                        (default 1000,10000,100000)

#include "data/paradox/pxfile.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <vector>

using trovix::data::FieldDef;
using trovix::data::FieldType;
using trovix::data::Record;
using trovix::data::paradox::CreateOptions;
using trovix::data::paradox::PxFile;

namespace {

// Times edits and appends of memo records in one NOTIZ table that both benchmarks share. shared
// builds it on first use with as many memos as the environment asks for, 5000 if that is unset,
// unreadable or not above zero, and hands out null when building fails. Writes stay in the file,
// so the appends, registered second, meet what the edits left. An edit starts from lastHandle and
// lastRecord, which have to match the record in the table.
qint64 memoCount()
{
    const char *text = std::getenv("TROVIX_BENCH_MEMOS");
    const qint64 v = text ? std::atoll(text) : 0;
    return v > 0 ? v : 5000;
}

QString note(qint64 i, int size)
{
    QString text = QStringLiteral("Eintrag %1: ").arg(i);
    while (text.size() < size)
        text += QStringLiteral("Bewohnerin ruhig, trinkt gut. ");
    text.truncate(size);
    return text;
}

// A new table of an id and a memo at `path`, open for writing.
bool openNewMemoTable(const QString &path, PxFile *file, QString *error)
{
    return PxFile::create(path, {FieldDef{QStringLiteral("ID"), FieldType::Long, 0}, FieldDef{QStringLiteral("TEXT"), FieldType::Memo, 10}},
                          CreateOptions{}, error)
           && file->open(path, true, {}, error);
}

struct Fixture {
    QTemporaryDir dir;
    PxFile file;
    qint64 lastHandle = -1;
    Record lastRecord;

    bool build(qint64 memos)
    {
        QString error;
        const QString path = dir.filePath(QStringLiteral("NOTIZ.DB"));
        if (!openNewMemoTable(path, &file, &error))
            return false;
        for (qint64 i = 0; i < memos; ++i)
            if (!file.insert({int(i), note(i, 150 + int(i % 200))}, &lastHandle, &error))
                return false;
        lastRecord = {int(memos - 1), note(memos - 1, 150 + int((memos - 1) % 200))};
        return true;
    }
};

Fixture *shared()
{
    static std::unique_ptr<Fixture> f;
    if (!f) {
        f = std::make_unique<Fixture>();
        // A failed build is dropped, so the next benchmark tries again.
        if (!f->build(memoCount()))
            f.reset();
    }
    return f.get();
}

void BM_AppendMemo(benchmark::State &state)
{
    Fixture *f = shared();
    if (!f) {
        state.SkipWithError("could not build the table");
        return;
    }
    qint64 i = 1000000;
    QString error;
    for (auto _ : state) {
        // Braces evaluate from left to right, so note sees the raised i: the first ID is 1000001,
        // with the same number in its text.
        if (!f->file.insert({int(++i), note(i, 200)}, nullptr, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
    }
    state.counters["mb_bytes"] = double(QFileInfo(f->dir.filePath(QStringLiteral("NOTIZ.MB"))).size());
}

void BM_EditMemo(benchmark::State &state)
{
    Fixture *f = shared();
    if (!f) {
        state.SkipWithError("could not build the table");
        return;
    }
    qint64 i = 0;
    QString error;
    for (auto _ : state) {
        Record after = f->lastRecord;
        after[1] = note(++i, 100 + int(i % 400));
        // The handle is taken back from the update, and the new values below, so the next round
        // starts from the record just written.
        if (!f->file.update(f->lastHandle, f->lastRecord, after, &f->lastHandle, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        f->lastRecord = after;
    }
    state.counters["mb_bytes"] = double(QFileInfo(f->dir.filePath(QStringLiteral("NOTIZ.MB"))).size());
}

// A pool of texts of the sizes the batch spreads over, shared by the records (so that a
// batch of 100,000 does not hold a gigabyte of strings before it is written).
QList<QString> textPool(int smallest, int largest)
{
    QList<QString> pool;
    constexpr int kTexts = 997;
    for (int i = 0; i < kTexts; ++i)
        pool.append(note(i, smallest + int((qint64(i) * 7919) % (largest - smallest + 1))));
    return pool;
}

// Records 0 to n - 1, each with a memo from `pool`.
QList<Record> pooledRecords(const QList<QString> &pool, qint64 n)
{
    QList<Record> records;
    records.reserve(n);
    for (qint64 i = 0; i < n; ++i)
        records.append({int(i), pool.at(i % pool.size())});
    return records;
}

// One insertMany of N records into a new table, each with a memo from `pool`. The time
// is the wall-clock time of that call alone (the table is made and the records listed
// before it, the files removed after it); per_record_us divides it by N.
void batchInsert(benchmark::State &state, const QList<QString> &pool)
{
    const qint64 n = state.range(0);
    QList<Record> records = pooledRecords(pool, n);
    QString error;
    qint64 mbBytes = 0;
    double seconds = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("NOTIZ.DB"));
        PxFile file;
        if (!openNewMemoTable(path, &file, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        QElapsedTimer clock;
        clock.start();
        const bool ok = file.insertMany(records, &error);
        const double took = clock.nsecsElapsed() / 1e9;
        if (!ok) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        state.SetIterationTime(took);
        seconds += took;
        if (file.header().numRecords != quint32(n)) {
            state.SkipWithError("the table does not hold the records of the batch");
            return;
        }
        mbBytes = QFileInfo(dir.filePath(QStringLiteral("NOTIZ.MB"))).size();
    }
    state.counters["per_record_us"] = seconds * 1e6 / (double(n) * double(state.iterations()));
    state.counters["mb_bytes"] = double(mbBytes);
}

// Memos of 2 to 20 KB: each in blocks of its own.
void BM_BatchMemos(benchmark::State &state)
{
    static const QList<QString> pool = textPool(2048, 20 * 1024);
    batchInsert(state, pool);
}

// Memos of 100 to 2000 bytes: sub-allocated, several to a block.
void BM_BatchShortMemos(benchmark::State &state)
{
    static const QList<QString> pool = textPool(100, 2000);
    batchInsert(state, pool);
}

// One insert of a report of 1 to 4 KB (sub-allocated below 2 KB, in blocks of its own
// above) into a table that already holds N of them, written by one batch before the
// timing; the blob file's block map then has one span for most of its reports, which a
// placement that goes through every block pays for on each insert.
void BM_AppendReport(benchmark::State &state)
{
    static const QList<QString> pool = textPool(1024, 4096);
    const qint64 n = state.range(0);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("BERICHT.DB"));
    PxFile file;
    QString error;
    QList<Record> records = pooledRecords(pool, n);
    if (!openNewMemoTable(path, &file, &error) || !file.insertMany(records, &error) || file.header().numRecords != quint32(n)) {
        state.SkipWithError(qPrintable(QStringLiteral("could not build the table of %1 reports: %2").arg(n).arg(error)));
        return;
    }
    records.clear();
    qint64 i = n;
    for (auto _ : state) {
        if (!file.insert({int(i), pool.at(i % pool.size())}, nullptr, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        ++i;
    }
    if (file.header().numRecords != quint32(i))
        state.SkipWithError("the table does not hold every appended report");
    state.counters["mb_bytes"] = double(QFileInfo(dir.filePath(QStringLiteral("BERICHT.MB"))).size());
}

std::vector<qint64> batchSizes()
{
    std::vector<qint64> sizes;
    const QByteArray text = qgetenv("TROVIX_BENCH_BATCH");
    for (const QByteArray &part : (text.isEmpty() ? QByteArray("1000,10000,100000") : text).split(','))
        if (part.trimmed().toLongLong() > 0)
            sizes.push_back(part.trimmed().toLongLong());
    return sizes;
}

} // namespace

BENCHMARK(BM_EditMemo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AppendMemo)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    for (qint64 n : batchSizes()) {
        // Large batches take long enough for one run to be measured.
        const int iterations = n >= 100000 ? 1 : 3;
        benchmark::RegisterBenchmark("BM_BatchMemos", BM_BatchMemos)->Arg(n)->Unit(benchmark::kMillisecond)->Iterations(iterations)->UseManualTime();
        benchmark::RegisterBenchmark("BM_BatchShortMemos", BM_BatchShortMemos)->Arg(n)->Unit(benchmark::kMillisecond)->Iterations(iterations)->UseManualTime();
    }
    benchmark::RegisterBenchmark("BM_AppendReport", BM_AppendReport)->Arg(60000)->Unit(benchmark::kMicrosecond)->Iterations(2000);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
