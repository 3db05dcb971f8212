// How long the nurse waits on the planned-services and history pages:
//  - the first transfer from planning of a day for 200 residents with 20 plan rows each,
//    into a table of planned services that already holds TROVIX_BENCH_RECORDS of earlier
//    days: with the table's files in the page cache (warm), and with them dropped from
//    it first (cold: posix_fadvise(POSIX_FADV_DONTNEED) on every file of the station
//    folder after an fdatasync, and no index of this process in memory);
//  - the history of one day (all residents) and of one resident and day, on a
//    PD_PFLNachweis of TROVIX_BENCH_RECORDS records.
// TROVIX_BENCH_RECORDS defaults to 10,000, so that a run in CI stays quick; 2000000 is
// ten years of a 200-bed home. The tables are built once with the engine's batch append
// into the temporary folder and kept; a benchmark whose table could not be built to that
// size fails with the reason instead of timing a smaller one.
#include "common/clock.h"
#include "data/paradox/pxfile.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "data/worklocks.h"
#include "demotree.h"
#include "pagecache.h"
#include "services/plantransfer.h"
#include "services/servicehistory.h"
#include "stations/stations.h"
#include "shell/messages.h"

#include "data/paradox/pxmemindex.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>

using namespace trovix;

namespace {

// Times two pages against tables created in the temporary folder: the transfer of planned services
// for 200 residents, and the history list of a day, for the whole house or one resident. The
// transfer benchmark writes its plan tables first and recreates one table empty before each
// transfer, under a clock fixed to kToday. The history benchmarks share one large table, which
// history() builds on first use or takes over from an earlier run. Station1 gives both kinds their
// folder and session.
constexpr int kResidents = 200;
constexpr int kPlanRows = 20;
const QDate kToday(2026, 6, 15);

// Creates the table with the given rows, replacing one left by an earlier run. An empty row list
// gives an empty table, which the transfer loop and History both use. The error text goes to
// stderr and the caller gets false.
bool write(const QString &folder, const demo::TableDef &def, const QList<demo::NamedRow> &rows)
{
    demo::DemoTreeOptions options;
    options.replace = true;
    QString error;
    if (!demo::createTable(folder, def, rows, options, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    return true;
}

qint64 benchRecords()
{
    bool given = false;
    const qint64 size = qEnvironmentVariableIntValue("TROVIX_BENCH_RECORDS", &given);
    return given && size > 0 ? size : 10000;
}

// Creates `def` in `folder` and fills it with `size` records, `fill(i, row)` giving the
// fields of record i, in one batch append of 50,000 at a time; false with `error` when
// the table does not end up holding all of them.
bool buildTable(const QString &folder, const demo::TableDef &def, qint64 size,
                const std::function<void(qint64, const data::FieldList &, data::Record *)> &fill, std::string *error)
{
    QElapsedTimer t;
    t.start();
    if (!write(folder, def, {})) {
        *error = "cannot create " + def.fileName.toStdString();
        return false;
    }
    const QString path = QDir(folder).filePath(def.fileName);
    data::paradox::PxFile file;
    QString why;
    if (!file.open(path, true, {}, &why)) {
        *error = why.toStdString();
        return false;
    }
    const data::FieldList fields = file.fieldDefs();
    constexpr qint64 kBatch = 50000;
    QList<data::Record> batch;
    for (qint64 i = 0; i < size; ++i) {
        data::Record row(fields.size());
        fill(i, fields, &row);
        batch.append(std::move(row));
        if (batch.size() == kBatch || i == size - 1) {
            if (!file.insertMany(batch, &why)) {
                *error = QStringLiteral("%1: append before record %2: %3").arg(def.fileName).arg(i + 1).arg(why).toStdString();
                return false;
            }
            batch.clear();
        }
    }
    if (qint64(file.header().numRecords) != size) {
        *error = QStringLiteral("%1 holds %2 records, %3 were appended").arg(def.fileName).arg(file.header().numRecords).arg(size).toStdString();
        return false;
    }
    std::fprintf(stderr, "built %s of %lld records in %.1f s\n", qPrintable(def.fileName), size, t.elapsed() / 1000.0);
    return true;
}

qint64 recordsOf(const QString &path)
{
    data::paradox::PxFile file;
    QString error;
    return file.open(path, false, {}, &error) ? qint64(file.header().numRecords) : -1;
}

using bench::dropFromPageCache;

// Lets code that asks the user run with nobody present: the text goes to stderr and the message's
// own unattended answer is returned at once, so no question holds up the timing.
class SilentPrompter : public shell::Prompter {
public:
    int ask(const shell::Message &m) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(m.text));
        return m.unattendedResult();
    }
};

// A folder tree under the temporary directory and a session pointed at it as client 1, station 1.
// The name is fixed and nothing is deleted afterwards, which is how History can find its table
// again in a later run.
struct Station1 {
    explicit Station1(const QString &name)
    {
        root = QDir::temp().filePath(name) + QLatin1Char('/');
        QDir().mkpath(root + QStringLiteral("1/1"));
        QDir().mkpath(root + QStringLiteral("work"));
        session.setProgramFolder(root);
        session.setWorkFolder(root + QStringLiteral("work"));
        session.initialise();
        session.setClient(QStringLiteral("1"));
        session.setStation(QStringLiteral("1"));
    }
    QString folder() const { return root + QStringLiteral("1/1"); }

    QString root;
    data::DatabaseSession session;
};

// The plan of 200 residents with 20 rules each, and a table of planned services that
// holds TROVIX_BENCH_RECORDS of earlier days, made once; the table's files are kept
// aside as built, so that every transfer starts from the same table.
struct Planning {
    Planning() : s(QStringLiteral("trovix-plan-bench"))
    {
        const QStringList shifts = {QStringLiteral("Frühschicht"), QStringLiteral("Spätschicht"),
                                    QStringLiteral("Nachtschicht")};
        QList<demo::NamedRow> catalogue, rules;
        int key = 0;
        for (int r = 1; r <= kResidents; ++r) {
            residents.append({r, QStringLiteral("Bewohner %1").arg(r)});
            for (int i = 0; i < kPlanRows; ++i) {
                ++key;
                catalogue << demo::NamedRow{{QStringLiteral("Master"), key},
                                            {QStringLiteral("BNR"), r},
                                            {QStringLiteral("DATUM"), kToday.addDays(-100)},
                                            {QStringLiteral("INTLeistNr"), 100 + i},
                                            {QStringLiteral("Anzahl"), 1},
                                            {QStringLiteral("LSTNR"), 1000 + i},
                                            {QStringLiteral("LSTNAME"), QStringLiteral("Leistung %1").arg(i)},
                                            {QStringLiteral("SCHICHT"), shifts[i % 3]},
                                            {QStringLiteral("DAUER"), 10}};
                demo::NamedRow rule{{QStringLiteral("INTNR"), key},
                                    {QStringLiteral("BNR"), r},
                                    {QStringLiteral("INTBTRLEISKATNR"), key},
                                    {QStringLiteral("DATUM"), kToday.addDays(-100)},
                                    {QStringLiteral("BEGINN"), QTime(6 + i / 2, (i % 2) * 30)},
                                    {QStringLiteral("WDH"), QStringLiteral("0")},
                                    {QStringLiteral("WDHIDX"), 0}};
                for (const char *flag : {"Son", "Mon", "Die", "Mit", "Don", "Fri", "Sam"})
                    rule.append({QString::fromLatin1(flag), true});
                rules << rule;
            }
        }
        if (!write(s.folder(), demo::tables::pdBtrLeistKat(), catalogue)
            || !write(s.folder(), demo::tables::pdBtrLeisZeit(), rules)) {
            error = "cannot write the plan tables";
            return;
        }
        size = benchRecords();
        const qint64 perDay = qint64(kResidents) * kPlanRows;
        const bool built = buildTable(s.folder(), demo::tables::pdPflTermine(), size,
            [&](qint64 i, const data::FieldList &fields, data::Record *row) {
                auto set = [&](const char *name, const data::Value &v) { (*row)[data::indexOfField(fields, QString::fromLatin1(name))] = v; };
                const int resident = int(i % kResidents) + 1, rule = int(i % perDay);
                set("BNR", resident);
                set("DATUM", kToday.addDays(-1 - i / perDay));
                set("INTLSTNR", 100 + rule % kPlanRows);
                set("INTBTRLSTNR", rule + 1);
                set("ANZAHL", 1);
                set("LSTNR", 1000 + rule % kPlanRows);
                set("LSTNAME", QStringLiteral("Leistung %1").arg(rule % kPlanRows));
                set("SCHICHT", shifts[rule % 3]);
                set("SCHICHTIDX", QString::number(rule % 3 + 1));
                set("BEGINN", QTime(6 + rule % kPlanRows / 2, (rule % 2) * 30));
                set("Dauer", 10);
                set("KBZ", QStringLiteral("Bewohner %1").arg(resident));
                set("SELECTED", true);
            },
            &error);
        if (!built)
            return;
        pristine = QDir(s.root).filePath(QStringLiteral("pristine"));
        QDir(pristine).removeRecursively();
        QDir().mkpath(pristine);
        for (const QString &name : plannedFiles())
            if (!QFile::copy(QDir(s.folder()).filePath(name), QDir(pristine).filePath(name))) {
                error = "cannot keep a copy of " + name.toStdString();
                return;
            }
    }

    QStringList plannedFiles() const
    {
        return QDir(s.folder()).entryList({QStringLiteral("PD_PFLTERMINE.*")}, QDir::Files);
    }

    // The table of planned services as it was built.
    bool restore()
    {
        for (const QString &name : QDir(pristine).entryList(QDir::Files)) {
            const QString target = QDir(s.folder()).filePath(name);
            QFile::remove(target);
            if (!QFile::copy(QDir(pristine).filePath(name), target))
                return false;
        }
        return true;
    }

    Station1 s;
    QList<services::PlanResident> residents;
    QString pristine;
    qint64 size = 0;
    std::string error;
};

Planning &planning()
{
    static Planning p;
    return p;
}

void firstTransferOfTheDay(benchmark::State &state, bool cold)
{
    FixedClock clock(QDateTime(kToday, QTime(6, 10)));
    Clock::install(&clock);
    Planning &p = planning();
    if (!p.error.empty()) {
        state.SkipWithError(p.error.c_str());
        Clock::install(nullptr);
        return;
    }
    stations::Station station;
    SilentPrompter prompter;
    shell::Messages messages(&prompter, {});
    data::WorkLocks locks;
    locks.setStationFolder(p.s.folder());
    locks.setTerminalId(QStringLiteral("00000001"));
    locks.setLoginName(QStringLiteral("BENCH"));
    services::PlanTransfer::Environment env;
    env.session = &p.s.session;
    env.station = &station;
    env.messages = &messages;
    env.locks = &locks;
    env.residents = [&p] { return p.residents; };
    int appended = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool restored = p.restore();
        data::paradox::forgetMemIndexes();
        if (cold)
            dropFromPageCache(p.s.folder());
        services::PlanTransfer transfer(env);
        state.ResumeTiming();
        if (!restored) {
            state.SkipWithError("cannot restore the table of planned services");
            break;
        }
        if (!transfer.TransferFromPlanning()) {
            state.SkipWithError("transfer refused");
            break;
        }
        appended = transfer.appendedCount();
        transfer.closePlanTables();
    }
    if (appended != kResidents * kPlanRows && !state.error_occurred())
        state.SkipWithError("the transfer did not plan every rule of the day");
    state.counters["planned"] = appended;
    state.counters["table"] = double(recordsOf(QDir(p.s.folder()).filePath(QStringLiteral("PD_PFLTERMINE.DB"))) - appended);
    Clock::install(nullptr);
}
BENCHMARK_CAPTURE(firstTransferOfTheDay, warm, false)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(firstTransferOfTheDay, cold, true)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();

// The service records: a year of days, every resident about eight records a day until
// the wanted size is reached; the benchmark day lies in the middle. Kept between runs
// with a mark of its size, and used again only when it holds that many records.
struct History {
    History() : station(QStringLiteral("trovix-history-bench"))
    {
        size = benchRecords();
        const QString path = station.folder() + QStringLiteral("/PD_PFLNachweis.DB");
        const QString sizeMark = station.folder() + QStringLiteral("/size.txt");
        QFile mark(sizeMark);
        if (QFile::exists(path) && mark.open(QIODevice::ReadOnly) && mark.readAll().toLongLong() == size
            && recordsOf(path) == size)
            return;
        mark.close();
        QFile::remove(sizeMark);
        const qint64 perDay = kResidents * 8;
        const qint64 days = (size + perDay - 1) / perDay;
        const QDate first = kToday.addDays(-days / 2);
        const bool built = buildTable(station.folder(), demo::tables::pdPflNachweis(), size,
            [&](qint64 i, const data::FieldList &fields, data::Record *row) {
                auto set = [&](const char *name, const data::Value &v) { (*row)[data::indexOfField(fields, QString::fromLatin1(name))] = v; };
                const int resident = int(i % kResidents) + 1;
                set("BNR", resident);
                set("DATUM", first.addDays(i / perDay));
                set("KUERZEL", QStringLiteral("PK%1").arg(i % 7));
                set("Anzahl", 1);
                set("Lstnr", 1000 + int(i % 30));
                set("LstName", QStringLiteral("Leistung %1").arg(i % 30));
                set("Schicht", QStringLiteral("Frühschicht"));
                set("Beginn", QTime(6 + int(i / kResidents % 8) * 2, 0));
                set("Erledvon", QStringLiteral("PK%1").arg(i % 7));
                set("KBZ", QStringLiteral("Bewohner %1").arg(resident));
            },
            &error);
        if (built && mark.open(QIODevice::WriteOnly | QIODevice::Truncate))
            mark.write(QByteArray::number(size));
    }

    Station1 station;
    qint64 size = 0;
    std::string error;
};

// Built on the first call and kept for the rest of the program, so a run limited to the transfer
// benchmark does not build the table. The callers fetch it before their timing loop.
History &history()
{
    static History h;
    return h;
}

// One resident (17) or all of them on the benchmark day; the rows are checked against
// what the generator put there.
void historyOfTheDay(benchmark::State &state, int resident)
{
    History &h = history();
    if (!h.error.empty()) {
        state.SkipWithError(h.error.c_str());
        return;
    }
    // Records of the day: every resident's eight, as far as the table reaches.
    const qint64 perDay = kResidents * 8;
    const qint64 days = (h.size + perDay - 1) / perDay;
    const qint64 dayIndex = days / 2;
    const qint64 onTheDay = std::clamp<qint64>(h.size - dayIndex * perDay, 0, perDay);
    const qint64 expected = resident ? (onTheDay / kResidents + (onTheDay % kResidents >= resident ? 1 : 0)) : onTheDay;
    int rows = 0;
    for (auto _ : state) {
        services::ServiceHistory list(h.station.session);
        if (!(resident ? list.show(kToday, resident) : list.show(kToday))) {
            state.SkipWithError("history");
            break;
        }
        rows = int(list.rows().size());
    }
    if (rows != expected && !state.error_occurred())
        state.SkipWithError(qPrintable(QStringLiteral("%1 rows where the table holds %2 for the day").arg(rows).arg(expected)));
    state.counters["rows"] = rows;
    state.counters["table"] = double(recordsOf(h.station.folder() + QStringLiteral("/PD_PFLNachweis.DB")));
}
BENCHMARK_CAPTURE(historyOfTheDay, all_residents, 0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(historyOfTheDay, one_resident, 17)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
