// What a table's validity checks cost a write: one insert into a table in a folder of
// many files, without a .VAL (the engine looks for one under its usual names) and with
// one (read and compared on every write, the record checked).
//
//   TROVIX_BENCH_FILES   other files in the table's folder (default 2000)

#include "data/paradox/pxfile.h"
#include "valfile.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

using trovix::data::FieldList;
using trovix::data::paradox::CreateOptions;
using trovix::data::paradox::PxFile;

namespace {

int otherFiles()
{
    const char *text = std::getenv("TROVIX_BENCH_FILES");
    const int v = text ? std::atoi(text) : 0;
    return v > 0 ? v : 2000;
}

void BM_InsertBesideValidity(benchmark::State &state)
{
    QTemporaryDir dir;
    for (int i = 0; i < otherFiles(); ++i) {
        QFile f(dir.filePath(QStringLiteral("TABELLE%1.DB").arg(i, 5, 10, QLatin1Char('0'))));
        if (!f.open(QIODevice::WriteOnly)) {
            state.SkipWithError("the folder could not be filled");
            return;
        }
    }
    const QString path = dir.filePath(QStringLiteral("T.DB"));
    FieldList fields;
    QString error;
    PxFile file;
    if (!trovix::data::parseFieldList(QStringLiteral("Name:A20,Anzahl:S,Datum:D"), &fields, &error)
        || !PxFile::create(path, fields, CreateOptions{}, &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    if (state.range(0)) {
        trovix::test::ValCheck name;
        name.field = QStringLiteral("Name");
        name.required = true;
        trovix::test::ValCheck anzahl;
        anzahl.field = QStringLiteral("Anzahl");
        anzahl.minimum = 1;
        anzahl.maximum = 1000;
        anzahl.defaultValue = 5;
        QFile val(dir.filePath(QStringLiteral("T.VAL")));
        const QByteArray bytes = trovix::test::buildValFile(path, {name, anzahl});
        if (bytes.isEmpty() || !val.open(QIODevice::WriteOnly) || val.write(bytes) != bytes.size()) {
            state.SkipWithError("the validity file could not be written");
            return;
        }
    }
    if (!file.open(path, true, {}, &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    int i = 0;
    for (auto _ : state) {
        if (!file.insert({QStringLiteral("Name %1").arg(++i), (i % 900) + 1, QDate(2025, 1, 1)}, nullptr, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
    }
    state.SetLabel(state.range(0) ? "with .VAL" : "without .VAL");
}
BENCHMARK(BM_InsertBesideValidity)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
