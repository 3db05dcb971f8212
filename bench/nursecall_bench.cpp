// Reading the last record of the nurse-call system's protocol file when it has grown to
// 1 GiB (a sparse file made by ftruncate, with a real record as its last 35 bytes):
// what a changed size costs the watch, and what the size query alone costs. The file
// lies in $TMPDIR and is read through the page cache, as a local protocol file is.
#include "nursecall/protocolfile.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

using trovix::nursecall::ProtocolCheck;

namespace {

constexpr qint64 kFileSize = qint64(1) << 30;
// A record as a nurse-call system writes it: room 0012, state "1" at position 30.
const QByteArray kLine("LR1 0012 05.03.13 14:22:05 ST1 B1\r\n");

struct Fixture {
    QTemporaryDir dir;
    QString path;
    QByteArray record = kLine.left(34);

    QString build()
    {
        if (!dir.isValid())
            return QStringLiteral("no temporary folder");
        path = dir.filePath(QStringLiteral("130305.log"));
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return QStringLiteral("cannot create ") + path;
        const bool written = ::ftruncate(fd, kFileSize) == 0
                             && ::pwrite(fd, kLine.constData(), size_t(kLine.size()), kFileSize - kLine.size())
                                    == kLine.size();
        if (::close(fd) != 0 || !written)
            return QStringLiteral("cannot make the 1 GiB file ") + path;
        const ProtocolCheck check = trovix::nursecall::readLastRecord(path);
        if (check.outcome != ProtocolCheck::Outcome::Record || check.size != kFileSize || check.record != record)
            return QStringLiteral("the file does not read back as made: ") + path;
        return {};
    }
};

Fixture *fixture()
{
    static std::unique_ptr<Fixture> f = std::make_unique<Fixture>();
    return f.get();
}

void BM_ReadLastRecordOf1GiBProtocolFile(benchmark::State &state)
{
    Fixture *f = fixture();
    for (auto _ : state) {
        const ProtocolCheck check = trovix::nursecall::readLastRecord(f->path);
        if (check.record != f->record) {
            state.SkipWithError("wrong record read");
            return;
        }
        benchmark::DoNotOptimize(check);
    }
    state.counters["file_bytes"] = double(kFileSize);
}

// A notification whose size differs from the last known one: size query, then the read.
void BM_ChangedSizeCheckOf1GiBProtocolFile(benchmark::State &state)
{
    Fixture *f = fixture();
    for (auto _ : state) {
        const ProtocolCheck check = trovix::nursecall::checkProtocolFile(f->path, 0);
        if (check.outcome != ProtocolCheck::Outcome::Record) {
            state.SkipWithError("the record was not read");
            return;
        }
        benchmark::DoNotOptimize(check);
    }
}

// A poll of a file that has not changed: the size query alone.
void BM_UnchangedSizeCheckOf1GiBProtocolFile(benchmark::State &state)
{
    Fixture *f = fixture();
    for (auto _ : state) {
        const ProtocolCheck check = trovix::nursecall::checkProtocolFile(f->path, kFileSize);
        if (check.outcome != ProtocolCheck::Outcome::Unchanged) {
            state.SkipWithError("the size was not the known one");
            return;
        }
        benchmark::DoNotOptimize(check);
    }
}

} // namespace

BENCHMARK(BM_ReadLastRecordOf1GiBProtocolFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChangedSizeCheckOf1GiBProtocolFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnchangedSizeCheckOf1GiBProtocolFile)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    // Without its file no figure would mean anything: stop before measuring.
    const QString error = fixture()->build();
    if (!error.isEmpty()) {
        std::fprintf(stderr, "trovix-nursecall-bench: %s\n", qPrintable(error));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
