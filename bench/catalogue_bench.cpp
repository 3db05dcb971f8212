// The catalogue page against a large house: opening the service grid of the demo
// catalogue (about 300 services) and "Fertig" with 20 records, next to a service
// record table of ten years of a 200-bed home. Run under the offscreen platform.
//
// The record table is built once per run through the engine's own append; its size is
// TROVIX_BENCH_RECORDS. Ten years of a 200-bed home are about 2,000,000 records, but the
// engine's append still grows with the table (2,000 appends 2.7 s, 8,000 appends 40 s on
// the build machine), so building that many would take hours: the default is 10,000
// until the append is fast enough, and the size is printed with the figures.
#include "common/clock.h"
#include "data/paradox/pxfile.h"
#include "data/recordstamp.h"
#include "data/session.h"
#include "demotree.h"
#include "grids/ui/buttongrid.h"
#include "services/catalogue.h"
#include "services/servicerecords.h"
#include "shell/messages.h"
#include "users/rights.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace trovix;

namespace {

constexpr qint64 kDefaultRecords = 10000;

class Silent : public shell::Prompter {
public:
    int ask(const shell::Message &m) override { return m.unattendedResult(); }
};

struct House {
    QTemporaryDir dir;
    QString station;
    qint64 records = 0;
    double buildSeconds = 0;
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
        if (!file.open(path, true, {}, &error)) {
            std::fprintf(stderr, "open: %s\n", qPrintable(error));
            return;
        }
        const data::FieldList fields = fieldDefs(file);
        const QDate first = Clock::instance().today().addYears(-10);
        QElapsedTimer timer;
        timer.start();
        data::Record r(fields.size());
        const auto set = [&](const char *name, const data::Value &v) {
            const int i = data::indexOfField(fields, QString::fromLatin1(name));
            if (i >= 0)
                r[i] = v;
        };
        for (qint64 n = 0; n < records; ++n) {
            // 200 residents, about 550 records a day over ten years.
            set("BNR", int(n % 200) + 1);
            set("DATUM", first.addDays(n / 550));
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
            if (!file.insert(r, nullptr, &error)) {
                std::fprintf(stderr, "insert %lld: %s\n", n, qPrintable(error));
                records = n;
                break;
            }
        }
        file.close();
        buildSeconds = timer.elapsed() / 1000.0;
        std::fprintf(stderr, "PD_PFLNachweis: %lld records appended in %.1f s\n", records, buildSeconds);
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
