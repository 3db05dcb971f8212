// How long the nurse waits on the planned-services and history pages:
//  - the first transfer from planning of a day for 200 residents with 20 plan rows each;
//  - the history of one day (all residents) and of one resident and day, on a large
//    PD_PFLNachweis.
// The size of the service-record table is TROVIX_BENCH_RECORDS (default 10,000, so that a
// run in CI stays quick; 2000000 for ten years of a 200-bed home); it is built once with
// the engine's batch append into the temporary folder and kept, and the time the build
// took is printed.
#include "common/clock.h"
#include "data/paradox/pxfile.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "data/worklocks.h"
#include "demotree.h"
#include "services/plantransfer.h"
#include "services/servicehistory.h"
#include "stations/stations.h"
#include "shell/messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace trovix;

namespace {

constexpr int kResidents = 200;
constexpr int kPlanRows = 20;
const QDate kToday(2026, 6, 15);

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

class SilentPrompter : public shell::Prompter {
public:
    int ask(const shell::Message &m) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(m.text));
        return m.unattendedResult();
    }
};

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

void BM_FirstTransferOfTheDay(benchmark::State &state)
{
    FixedClock clock(QDateTime(kToday, QTime(6, 10)));
    Clock::install(&clock);
    Station1 s(QStringLiteral("trovix-plan-bench"));
    const QStringList shifts = {QStringLiteral("Frühschicht"), QStringLiteral("Spätschicht"),
                                QStringLiteral("Nachtschicht")};
    QList<demo::NamedRow> catalogue, rules;
    QList<services::PlanResident> residents;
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
        state.SkipWithError("tables");
        return;
    }
    stations::Station station;
    SilentPrompter prompter;
    shell::Messages messages(&prompter, {});
    data::WorkLocks locks;
    locks.setStationFolder(s.folder());
    locks.setTerminalId(QStringLiteral("00000001"));
    locks.setLoginName(QStringLiteral("BENCH"));
    services::PlanTransfer::Environment env;
    env.session = &s.session;
    env.station = &station;
    env.messages = &messages;
    env.locks = &locks;
    env.residents = [&residents] { return residents; };
    int appended = 0;
    for (auto _ : state) {
        state.PauseTiming();
        write(s.folder(), demo::tables::pdPflTermine(), {});
        services::PlanTransfer transfer(env);
        state.ResumeTiming();
        if (!transfer.TransferFromPlanning()) {
            state.SkipWithError("transfer refused");
            break;
        }
        appended = transfer.appendedCount();
        transfer.closePlanTables();
    }
    state.counters["planned"] = appended;
    Clock::install(nullptr);
}
BENCHMARK(BM_FirstTransferOfTheDay)->Unit(benchmark::kMillisecond)->Iterations(3);

// The service records: a year of days, every resident about eight records a day until
// the wanted size is reached; the benchmark day lies in the middle.
struct History {
    History() : station(QStringLiteral("trovix-history-bench"))
    {
        bool given = false;
        size = qEnvironmentVariableIntValue("TROVIX_BENCH_RECORDS", &given);
        if (!given || size <= 0)
            size = 10000;
        const QString path = station.folder() + QStringLiteral("/PD_PFLNachweis.DB");
        const QString sizeMark = station.folder() + QStringLiteral("/size.txt");
        QFile mark(sizeMark);
        if (QFile::exists(path) && mark.open(QIODevice::ReadOnly) && mark.readAll().toLongLong() == size)
            return;
        QElapsedTimer t;
        t.start();
        if (!write(station.folder(), demo::tables::pdPflNachweis(), {}))
            return;
        data::paradox::PxFile file;
        QString error;
        if (!file.open(path, true, {}, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return;
        }
        const data::FieldList &fields = file.fieldDefs();
        auto at = [&fields](const char *name) { return data::indexOfField(fields, QString::fromLatin1(name)); };
        const int bnr = at("BNR"), datum = at("DATUM"), kuerzel = at("KUERZEL"), anzahl = at("Anzahl"),
                  lstnr = at("Lstnr"), name = at("LstName"), schicht = at("Schicht"), beginn = at("Beginn"),
                  erled = at("Erledvon"), kbz = at("KBZ");
        const qint64 perDay = kResidents * 8;
        const qint64 days = (size + perDay - 1) / perDay;
        const QDate first = kToday.addDays(-days / 2);
        constexpr qint64 kBatch = 50000;
        QList<data::Record> batch;
        for (qint64 i = 0; i < size; ++i) {
            data::Record row(fields.size());
            const int resident = int(i % kResidents) + 1;
            row[bnr] = resident;
            row[datum] = first.addDays(i / perDay);
            row[kuerzel] = QStringLiteral("PK%1").arg(i % 7);
            row[anzahl] = 1;
            row[lstnr] = 1000 + int(i % 30);
            row[name] = QStringLiteral("Leistung %1").arg(i % 30);
            row[schicht] = QStringLiteral("Frühschicht");
            row[beginn] = QTime(6 + int(i / kResidents % 8) * 2, 0);
            row[erled] = QStringLiteral("PK%1").arg(i % 7);
            row[kbz] = QStringLiteral("Bewohner %1").arg(resident);
            batch.append(std::move(row));
            if (batch.size() == kBatch || i == size - 1) {
                if (!file.insertMany(batch, &error)) {
                    std::fprintf(stderr, "append before record %lld: %s\n", i + 1, qPrintable(error));
                    return;
                }
                batch.clear();
                std::fprintf(stderr, "%lld records, %lld s\n", i + 1, t.elapsed() / 1000);
            }
        }
        file.close();
        std::fprintf(stderr, "built %lld service records in %.1f s\n", size, t.elapsed() / 1000.0);
        if (mark.open(QIODevice::WriteOnly | QIODevice::Truncate))
            mark.write(QByteArray::number(size));
    }

    Station1 station;
    qint64 size = 0;
};

History &history()
{
    static History h;
    return h;
}

void BM_HistoryOfOneDay(benchmark::State &state)
{
    History &h = history();
    int rows = 0;
    for (auto _ : state) {
        services::ServiceHistory list(h.station.session);
        if (!list.show(kToday)) {
            state.SkipWithError("history");
            break;
        }
        rows = int(list.rows().size());
    }
    state.counters["rows"] = rows;
    state.counters["table"] = double(h.size);
}
BENCHMARK(BM_HistoryOfOneDay)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HistoryOfOneResident(benchmark::State &state)
{
    History &h = history();
    int rows = 0;
    for (auto _ : state) {
        services::ServiceHistory list(h.station.session);
        if (!list.show(kToday, 17)) {
            state.SkipWithError("history");
            break;
        }
        rows = int(list.rows().size());
    }
    state.counters["rows"] = rows;
    state.counters["table"] = double(h.size);
}
BENCHMARK(BM_HistoryOfOneResident)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
