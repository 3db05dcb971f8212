// The vital-signs table of a 200-bed home after ten years, two measurements a day for
// every resident (1,460,000 records, with the index on BNR the main program keeps), as
// the vital page and the intake pages use it:
//   - opening the vital page for a resident: table opened in the station folder,
//     filtered to the resident's valid measurements, positioned on the last one, the
//     record state worked out;
//   - the latest-values summary: the latest value of each sign and the trend marks over
//     all of the resident's measurements;
//   - DemandForDay for today and for a day five years back: a table of its own, the
//     latest values up to that day, the checks and both figures;
//   - the page with its widgets: "Vitalwerte" opened for a resident with every field
//     shown, and the summary's charts of the last 12 months.

#include "common/clock.h"
#include "data/paradox/pxfile.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "protocols/protocolframe.h"
#include "protocols/ui/vitalchartview.h"
#include "protocols/ui/vitalsignspage.h"
#include "protocols/ui/vitalsummaryview.h"
#include "protocols/vitalcharts.h"
#include "protocols/vitaldemand.h"
#include "protocols/vitalrecord.h"
#include "protocols/vitalsigns.h"
#include "shell/messages.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTime>

#include <cstdio>
#include <memory>
#include <string>

using namespace trovix;
using namespace trovix::data;
using namespace trovix::protocols;

namespace {

constexpr int kResidents = 200;
constexpr int kDays = 3650;
constexpr int kPerDay = 2;
constexpr qint64 kRecords = qint64(kResidents) * kDays * kPerDay;
constexpr int kBatch = 200000;
const QDate kFirstDay(2016, 3, 11);
const QDate kToday = kFirstDay.addDays(kDays);   // the day after the last measurement

const char *const kFields =
    "INTNR:+,BNR:I,DATUM:D,Zeit:T,KUERZEL:A40,LISYS:I,LIDIAS:I,RESYS:I,REDIAS:I,PULS:N,BZ:N,HZ:N,TEMP:N,TempWo:A10,"
    "GEWICHT:N,Groesse:N,PulsR:A12,PulsQ:A5,REIN:N,RAUS:N,BEMERK:M20,STORNOID:A12";

quint64 mix(quint64 x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Record `i`: day i / (residents * 2), then resident, then morning or evening. Every
// resident has temperature, pulse and blood pressure each morning, weight and height
// weekly, a quarter of them blood sugar twice a day; one record in 500 is cancelled.
Record recordAt(qint64 i, const FieldList &fields)
{
    const int day = int(i / (kResidents * kPerDay));
    const int resident = 1 + int((i / kPerDay) % kResidents);
    const bool morning = i % kPerDay == 0;
    const quint64 h = mix(quint64(i));
    Record r(fields.size());
    auto set = [&](const char *name, const Value &v) { r[indexOfField(fields, QString::fromLatin1(name))] = v; };
    set("BNR", resident);
    set("DATUM", kFirstDay.addDays(day));
    set("Zeit", morning ? QTime(7, int(h % 50)) : QTime(18, int(h % 50)));
    set("KUERZEL", QStringLiteral("PFL-%1").arg(h % 30));
    set("TEMP", 36.2 + double(h % 15) / 10.0);
    set("TempWo", QStringLiteral("axillar"));
    set("PULS", double(60 + (h >> 8) % 35));
    if (morning) {
        set("LISYS", int(115 + (h >> 16) % 40));
        set("LIDIAS", int(65 + (h >> 24) % 25));
        set("PulsR", QStringLiteral("rhythmisch"));
        set("PulsQ", QStringLiteral("weich"));
        if ((day + resident) % 7 == 0) {
            set("RESYS", int(120 + (h >> 16) % 40));
            set("REDIAS", int(70 + (h >> 24) % 25));
            set("GEWICHT", 50.0 + double(resident % 40) + double((h >> 32) % 20) / 10.0);
            set("Groesse", double(150 + resident % 40));
        }
    }
    if (resident % 4 == 0) {
        set("BZ", 5.0 + double((h >> 40) % 60) / 10.0);
        if (morning && (day + resident) % 7 == 3)
            set("HZ", double((h >> 44) % 20) / 10.0);
    }
    if (i % 500 == 7)
        set("STORNOID", QString::number(1 + i / 500));
    return r;
}

struct Fixture {
    QTemporaryDir tmp;
    QString station;
    QString table;
    double buildSeconds = 0;
    double indexSeconds = 0;
    qint64 validPerResident[kResidents + 1] = {};
    std::string error;

    bool build();
};

bool Fixture::build()
{
    station = QDir(tmp.path()).filePath(QStringLiteral("1/1"));
    QDir().mkpath(station);
    QDir().mkpath(QDir(tmp.path()).filePath(QStringLiteral("work")));
    table = QDir(station).filePath(QStringLiteral("PD_VITAL.DB"));
    FieldList fields;
    QString err;
    paradox::CreateOptions options;
    options.keyFields = 1;
    // 205-byte records: 4 KiB blocks would need more blocks than a Paradox table can number.
    options.blockSizeKiB = 8;
    if (!parseFieldList(QString::fromLatin1(kFields), &fields, &err)
        || !paradox::PxFile::create(table, fields, options, &err)) {
        error = err.toStdString();
        return false;
    }
    std::fprintf(stderr, "building %lld vital records by batch append in %s ...\n", kRecords, qPrintable(station));
    QElapsedTimer timer;
    timer.start();
    {
        PxTable t;
        if (!t.open(station, QStringLiteral("PD_VITAL.DB"))) {
            error = t.lastError().toStdString();
            return false;
        }
        for (qint64 from = 0; from < kRecords; from += kBatch) {
            QList<Record> batch;
            batch.reserve(kBatch);
            for (qint64 i = from; i < std::min(kRecords, from + kBatch); ++i) {
                batch.append(recordAt(i, fields));
                if (i % 500 != 7)
                    ++validPerResident[1 + (i / kPerDay) % kResidents];
            }
            if (!t.appendRecords(batch)) {
                error = t.lastError().toStdString();
                return false;
            }
        }
    }
    buildSeconds = timer.nsecsElapsed() / 1e9;
    timer.restart();
    paradox::SecondaryIndexOptions idx;
    idx.fields = {QStringLiteral("BNR")};
    if (!paradox::PxFile::createIndex(table, idx, nullptr, &err)) {
        error = err.toStdString();
        return false;
    }
    indexSeconds = timer.nsecsElapsed() / 1e9;
    std::fprintf(stderr, "  built in %.1f s, index on BNR made in %.1f s\n", buildSeconds, indexSeconds);
    return true;
}

Fixture &fixture()
{
    static Fixture f;
    static const bool built = f.build();
    Q_UNUSED(built)
    return f;
}

bool ready(benchmark::State &state)
{
    const Fixture &f = fixture();
    if (!f.error.empty()) {
        state.SkipWithError(("the vital table could not be built: " + f.error).c_str());
        return false;
    }
    return true;
}

// The terminal around the page: a session on the tree, unattended messages, a login.
struct Terminal {
    FixedClock clock{QDateTime(kToday, QTime(9, 30))};
    shell::Messages messages{nullptr, {}};
    DatabaseSession session;
    int resident = 1;

    Terminal()
    {
        Clock::install(&clock);
        const QString root = fixture().tmp.path() + QLatin1Char('/');
        session.setProgramFolder(root);
        session.setWorkFolder(root + QStringLiteral("work"));
        session.initialise();
        session.setClient(QStringLiteral("1"));
        session.setStation(QStringLiteral("1"));
    }
    ~Terminal() { Clock::install(nullptr); }

    FrameEnvironment environment()
    {
        FrameEnvironment env;
        env.session = &session;
        env.messages = &messages;
        env.resident = [this] {
            residents::CurrentResident r;
            r.intnr = resident;
            r.geschlecht = resident % 2 ? QStringLiteral("W") : QStringLiteral("M");
            r.aktAlter = QStringLiteral("84");
            return r;
        };
        env.loginName = [] { return QStringLiteral("PFL-3"); };
        return env;
    }
};

bool checkOpened(const ProtocolFrame &frame, int resident, std::string *error)
{
    const Dataset *t = frame.table();
    if (!t || !frame.tableOpen()) {
        *error = "the vital table did not open";
        return false;
    }
    if (t->recordCount() != fixture().validPerResident[resident] || frame.value(u"BNR").toInt() != resident
        || t->recNo() != t->recordCount() - 1) {
        *error = "the page shows other records than were written, or not the last one";
        return false;
    }
    return true;
}

void openVitalPage(benchmark::State &state)
{
    if (!ready(state))
        return;
    Terminal terminal;
    ProtocolFrame frame(terminal.environment(), vital::description());
    int next = 0;
    for (auto _ : state) {
        terminal.resident = 1 + (next++ * 37) % kResidents;
        std::string error;
        if (!frame.open(3) || !checkOpened(frame, terminal.resident, &error)) {
            state.SkipWithError(error.empty() ? "the page did not open" : error.c_str());
            break;
        }
        state.PauseTiming();
        frame.close();
        state.ResumeTiming();
    }
    state.counters["records_shown"] = double(fixture().validPerResident[1]);
}

void latestValuesSummary(benchmark::State &state)
{
    if (!ready(state))
        return;
    Terminal terminal;
    terminal.resident = 8;    // a diabetic: blood and urine sugar among the signs
    VitalSigns page(terminal.environment());
    if (!page.PgmBTN14Click(3)) {
        state.SkipWithError("the vital page did not open");
        return;
    }
    for (auto _ : state) {
        if (!page.VitalPageControlChange(VitalPage::Summary) || page.trendMarks().size() != 11
            || !page.latestSign(QStringLiteral("HZ")).isSet() || !page.latestSign(QStringLiteral("Groesse")).isSet()) {
            state.SkipWithError("the summary lacks signs that were written");
            break;
        }
        state.PauseTiming();
        page.VitalPageControlChange(VitalPage::Values1);
        state.ResumeTiming();
    }
}

void demandForDay(benchmark::State &state, bool today)
{
    if (!ready(state))
        return;
    Terminal terminal;
    VitalDemand::Environment env;
    env.session = &terminal.session;
    env.person = [](int intnr) {
        return DemandPerson{intnr % 2 ? QStringLiteral("W") : QStringLiteral("M"), QStringLiteral("84")};
    };
    env.askActivity = [] { return std::optional<Activity>(Activity::Leicht); };
    VitalDemand demand(env);
    const QString day = today ? QString() : kFirstDay.addDays(kDays / 2).toString(QStringLiteral("dd.MM.yyyy"));
    int next = 0;
    for (auto _ : state) {
        const int resident = 1 + (next++ * 37) % kResidents;
        const QString result = demand.DemandForDay(QString::number(resident), day);
        if (!result.startsWith(QLatin1String("Energiebedarf per "))) {
            state.SkipWithError(("no estimate: " + result.toStdString()).c_str());
            break;
        }
    }
}

// What the nurse waits for after touching "Vitalwerte": the frame opened and every
// control of the page showing the resident's last measurement.
void openPageWithWidgets(benchmark::State &state)
{
    if (!ready(state))
        return;
    Terminal terminal;
    VitalSigns vital(terminal.environment());
    ui::VitalSignsPage page(vital, {});
    auto *author = page.findChild<QLabel *>(QStringLiteral("Vital_Kuerzel"));
    int next = 0;
    for (auto _ : state) {
        terminal.resident = 1 + (next++ * 37) % kResidents;
        std::string error;
        if (!page.open(3) || !checkOpened(vital.frame(), terminal.resident, &error)
            || !author || author->text() != vital.frame().text(u"KUERZEL")) {
            state.SkipWithError(error.empty() ? "the page did not show the resident's last measurement" : error.c_str());
            break;
        }
        state.PauseTiming();
        page.cancel();
        state.ResumeTiming();
    }
}

// The summary's charts of twelve months: one walk over the resident's ten years.
void charts12Months(benchmark::State &state)
{
    if (!ready(state))
        return;
    Terminal terminal;
    terminal.resident = 8;
    VitalSigns vital(terminal.environment());
    if (!vital.PgmBTN14Click(3)) {
        state.SkipWithError("the vital page did not open");
        return;
    }
    for (auto _ : state) {
        const VitalCharts charts = buildVitalCharts(*vital.frame().table(), kToday, ChartPeriod::Months12, nullptr);
        // 52 or 53 weeks of the last year hold measurements of every sign charted.
        if (charts.charts.first().series.first().points.size() < 52 || charts.charts.at(6).isEmpty()) {
            state.SkipWithError("the charts lack weeks that were written");
            break;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The page is measured without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    using benchmark::RegisterBenchmark;
    auto ms = [](benchmark::internal::Benchmark *b) { b->Unit(benchmark::kMillisecond)->UseRealTime(); };
    ms(RegisterBenchmark("vital_1460000/open_page_for_resident", openVitalPage));
    ms(RegisterBenchmark("vital_1460000/latest_values_summary", latestValuesSummary));
    ms(RegisterBenchmark("vital_1460000/demand_for_day/today", demandForDay, true));
    ms(RegisterBenchmark("vital_1460000/demand_for_day/five_years_back", demandForDay, false));
    ms(RegisterBenchmark("vital_1460000/open_page_with_its_widgets", openPageWithWidgets));
    ms(RegisterBenchmark("vital_1460000/charts_12_months", charts12Months));
    benchmark::RunSpecifiedBenchmarks();
    const Fixture &f = fixture();
    if (f.error.empty())
        std::printf("\n%lld records, .DB %.0f MiB; built by batch append in %.1f s, index on BNR made in %.1f s\n",
                    kRecords, QFileInfo(f.table).size() / 1048576.0, f.buildSeconds, f.indexSeconds);
    benchmark::Shutdown();
    return f.error.empty() ? 0 : 1;
}
