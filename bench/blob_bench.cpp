// Writing memos into a large blob file: every write that stores or frees a blob walks
// the block headers of the .MB to find room, so its cost grows with the file.
//
//   TROVIX_BENCH_MEMOS   memos in the table before the measured writes (default 5000)

#include "data/paradox/pxfile.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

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

struct Fixture {
    QTemporaryDir dir;
    PxFile file;
    qint64 lastHandle = -1;
    Record lastRecord;

    bool build(qint64 memos)
    {
        QString error;
        const QString path = dir.filePath(QStringLiteral("NOTIZ.DB"));
        if (!PxFile::create(path, {FieldDef{QStringLiteral("ID"), FieldType::Long, 0}, FieldDef{QStringLiteral("TEXT"), FieldType::Memo, 10}},
                            CreateOptions{}, &error)
            || !file.open(path, true, {}, &error))
            return false;
        for (qint64 i = 0; i < memos; ++i)
            if (!file.insert({int(i), note(i, 150 + int(i % 200))}, &lastHandle, &error))
                return false;
        // Rebuilt by the formula of the loop, since the first edit passes it as the record's old
        // values: with 5000 memos, ID 4999 and 349 characters.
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

} // namespace

BENCHMARK(BM_EditMemo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AppendMemo)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
