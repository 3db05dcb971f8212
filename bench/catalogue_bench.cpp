// The catalogue page against a large house: opening the service grid of the demo
// catalogue (about 300 services), "Fertig" with 20 records, and the history page of one
// resident and day, next to a service record table of ten years of a 200-bed home (about
// 2,000,000 records). Run under the offscreen platform.
//
// The record table is built once per run with the engine's batch append; its size is
// TROVIX_BENCH_RECORDS (default 10,000, so that a run in CI stays quick; set 2000000
// for the figures of a real house). The size and the build time are printed.
#include "common/clock.h"
#include "data/paradox/pxfile.h"
#include "data/recordstamp.h"
#include "data/session.h"
#include "demotree.h"
#include "grids/ui/buttongrid.h"
#include "services/catalogue.h"
#include "services/servicehistory.h"
#include "services/servicerecords.h"
#include "services/ui/historypage.h"
#include "shell/messages.h"
#include "users/rights.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

using namespace trovix;

namespace {

constexpr qint64 kDefaultRecords = 10000;
constexpr qint64 kRecordsPerDay = 550;
constexpr qint64 kBatchRecords = 50000;
constexpr qint64 kRecordsIn2KiBBlocks = 200000;

class Silent : public shell::Prompter {
public:
    int ask(const shell::Message &m) override { return m.unattendedResult(); }
};

struct House {
    QTemporaryDir dir;
    QString station;
    qint64 records = 0;
    double buildSeconds = 0;
    QDate first;                                   // the day of the first record
    Silent prompter;
    shell::Messages messages{&prompter, {}};
    data::DatabaseSession session;
    std::unique_ptr<services::ServiceCatalogue> catalogue;
    std::unique_ptr<users::Rights> rights;
    data::RecordStamper stamper;

    House()
    {
        const QString root = dir.path() + QLatin1Char('/');
        station = root + QStringLiteral("1/1");
        QDir().mkpath(station);
        QDir().mkpath(root + QStringLiteral("work"));
        demo::DemoTreeOptions options;
        options.today = Clock::instance().today();
        QString error;
        if (!demo::buildStation(root, 1, 1, options, &error))
            std::fprintf(stderr, "demo station: %s\n", qPrintable(error));
        buildRecords();
        session.setProgramFolder(root);
        session.setWorkFolder(root + QStringLiteral("work"));
        session.initialise();
        session.setClient(QStringLiteral("1"));
        session.setStation(QStringLiteral("1"));
        catalogue = std::make_unique<services::ServiceCatalogue>(session);
        rights = std::make_unique<users::Rights>(session, messages, false);
        stamper.setSource([] {
            data::RecordStamp s;
            s.now = Clock::instance().now();
            s.loginName = QStringLiteral("SB");
            s.shiftName = QStringLiteral("Frühschicht");
            s.shiftColor = QStringLiteral("clGreen");
            s.shiftIndex = QStringLiteral("1");
            return s;
        });
    }

    void buildRecords()
    {
        bool ok = false;
        records = qEnvironmentVariableIntValue("TROVIX_BENCH_RECORDS", &ok);
        if (!ok || records <= 0)
            records = kDefaultRecords;
        data::paradox::PxFile file;
        QString error;
        const QString path = data::paradox::PxFile::findFile(station, QStringLiteral("PD_PFLNachweis.DB"));
        // Ten years of records do not fit the 65,535 blocks of 2 KiB that Borland's tools
        // give a table of this record size; a real house's table has larger blocks too.
        if (records > kRecordsIn2KiBBlocks && !recreateWithLargeBlocks(path, &error)) {
            std::fprintf(stderr, "create: %s\n", qPrintable(error));
            return;
        }
        if (!file.open(path, true, {}, &error)) {
            std::fprintf(stderr, "open: %s\n", qPrintable(error));
            return;
        }
        const data::FieldList fields = fieldDefs(file);
        first = Clock::instance().today().addYears(-10);
        QElapsedTimer timer;
        timer.start();
        QList<data::Record> batch;
        batch.reserve(int(std::min(records, kBatchRecords)));
        for (qint64 n = 0; n < records; ++n) {
            data::Record r(fields.size());
            const auto set = [&](const char *name, const data::Value &v) {
                const int i = data::indexOfField(fields, QString::fromLatin1(name));
                if (i >= 0)
                    r[i] = v;
            };
            // 200 residents, about 550 records a day over ten years.
            set("BNR", int(n % 200) + 1);
            set("DATUM", first.addDays(n / kRecordsPerDay));
            set("Beginn", QTime(6 + int(n / 200 % 8) * 2, 0));
            set("KUERZEL", QStringLiteral("SB"));
            set("Anzahl", 1);
            set("Lstnr", 1010 + int(n % 25) * 10);
            set("LstName", QStringLiteral("Ganzwaschung"));
            set("Schicht", QStringLiteral("Frühschicht"));
            set("SchichtColor", QStringLiteral("clGreen"));
            set("Dauer", 20);
            set("Erledvon", QStringLiteral("SB"));
            set("INTLSTNR", 101);
            set("SchichtIDX", QStringLiteral("1"));
            set("KBZ", QStringLiteral("Bewohner %1").arg(n % 200 + 1));
            batch.append(std::move(r));
            if (batch.size() == kBatchRecords || n == records - 1) {
                if (!file.insertMany(batch, &error)) {
                    std::fprintf(stderr, "append before record %lld: %s\n", n + 1, qPrintable(error));
                    records = n + 1 - batch.size();
                    break;
                }
                batch.clear();
            }
        }
        file.close();
        buildSeconds = timer.elapsed() / 1000.0;
        std::fprintf(stderr, "PD_PFLNachweis: %lld records appended in %.1f s\n", records, buildSeconds);
    }

    // A day in the middle of the table, with records of every resident.
    QDate historyDay() const { return first.addDays(records / kRecordsPerDay / 2); }

    static bool recreateWithLargeBlocks(const QString &path, QString *error)
    {
        const demo::TableDef def = demo::tables::pdPflNachweis();
        data::FieldList fields;
        if (!data::parseFieldList(def.fields, &fields, error))
            return false;
        for (const char *suffix : {".DB", ".PX", ".MB"})
            QFile::remove(path.chopped(3) + QString::fromLatin1(suffix));
        data::paradox::CreateOptions options;
        options.keyFields = def.keyFields;
        options.blockSizeKiB = 32;
        return data::paradox::PxFile::create(path, fields, options, error);
    }

    static data::FieldList fieldDefs(data::paradox::PxFile &file)
    {
        data::FieldList out;
        for (const auto &f : file.fields())
            out << f.def;
        return out;
    }

    services::ServiceRecords::Environment environment()
    {
        services::ServiceRecords::Environment env;
        env.session = &session;
        env.catalogue = catalogue.get();
        env.rights = rights.get();
        env.messages = &messages;
        env.stamper = &stamper;
        env.useAutoTimeEntry = [] { return true; };
        return env;
    }
};

House &house()
{
    static House h;
    return h;
}

// What the page does between "next" on step 2 and the grid on screen, with "alle".
void OpenServiceGrid(benchmark::State &state)
{
    House &h = house();
    QTemporaryDir settings;
    QWidget window;
    auto *area = new grids::ui::WorkPlace(QStringLiteral("LstWorkPlace1"), &window);
    grids::ui::ButtonGrids grids(grids::ui::ButtonGrids::Options{1280, settings.path(), true, false, {}});
    window.resize(1280, 1024);
    area->setGeometry(0, 0, 1280, 900);
    window.show();
    const QString filter = services::ServiceCatalogue::GetLeistkatFilter({services::GroupChoice{true, {}}});
    int buttons = 0;
    for (auto _ : state) {
        const auto items = h.catalogue->serviceItems(filter);
        grids.beginGrid(grids::Range::Services, area);
        for (const services::CatalogueItem &item : *items)
            grids.addItem(grids::Range::Services, area, QString::number(item.key), item.label, item.label);
        QCoreApplication::processEvents();
        buttons = grids.counter(grids::Range::Services);
        state.PauseTiming();
        grids.freeRange(grids::Range::Services);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["buttons"] = buttons;
    state.counters["records"] = double(h.records);
}

// "Fertig" with 4 residents x 5 services: open the record table, sign and append 20
// records, close.
void SaveTwentyRecords(benchmark::State &state)
{
    House &h = house();
    const QList<services::ResidentChoice> residents = {
        {1, QStringLiteral("Bewohner 1")}, {2, QStringLiteral("Bewohner 2")},
        {3, QStringLiteral("Bewohner 3")}, {4, QStringLiteral("Bewohner 4")}};
    const QList<int> servicesChosen = {101, 102, 103, 104, 106};
    int written = 0;
    for (auto _ : state) {
        services::ServiceRecords records(h.environment());
        written = records.SaveLstByCatalog(residents, servicesChosen).written;
        records.close();
        h.catalogue->close();
    }
    if (written != 20)
        state.SkipWithError("not all 20 records were written");
    state.counters["records"] = double(h.records);
}

// The engine's share of the save: 20 bare appends of a finished record to the same table.
void AppendTwentyBare(benchmark::State &state)
{
    House &h = house();
    data::paradox::PxFile file;
    QString error;
    if (!file.open(data::paradox::PxFile::findFile(h.station, QStringLiteral("PD_PFLNachweis.DB")), true, {}, &error)) {
        state.SkipWithError("cannot open the record table");
        return;
    }
    const data::FieldList fields = House::fieldDefs(file);
    data::Record r(fields.size());
    r[data::indexOfField(fields, u"BNR")] = 1;
    r[data::indexOfField(fields, u"DATUM")] = Clock::instance().today();
    r[data::indexOfField(fields, u"LstName")] = QStringLiteral("Duschen");
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i)
            if (!file.insert(r, nullptr, &error))
                state.SkipWithError("append failed");
    }
    state.counters["records"] = double(h.records);
}

// The history page of one resident and day as the nurse opens it: the record table
// opened and filtered to the resident and day, the rows in the page's grid.
void HistoryPage(benchmark::State &state, int resident)
{
    House &h = house();
    services::ServiceHistory history(h.session);
    services::ui::ServiceHistoryPage::Environment env;
    env.history = &history;
    services::ui::ServiceHistoryPage page(env);
    page.resize(1280, 800);
    const QDate day = h.historyDay();
    int rows = 0;
    for (auto _ : state) {
        page.showDay(day, resident);
        rows = page.model()->rowCount();
        state.PauseTiming();
        history.close();
        state.ResumeTiming();
    }
    if (rows == 0)
        state.SkipWithError("no records on the day");
    state.counters["rows"] = rows;
    state.counters["records"] = double(h.records);
}

// The first opening in the process also builds the engine's in-memory index of the
// table; later openings find it current.
void HistoryPageFirstOpening(benchmark::State &state) { HistoryPage(state, 17); }
void HistoryPageOneResident(benchmark::State &state) { HistoryPage(state, 17); }
void HistoryPageAllResidents(benchmark::State &state) { HistoryPage(state, -1); }

BENCHMARK(HistoryPageFirstOpening)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(HistoryPageOneResident)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(HistoryPageAllResidents)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(OpenServiceGrid)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(SaveTwentyRecords)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(AppendTwentyBare)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    house();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
