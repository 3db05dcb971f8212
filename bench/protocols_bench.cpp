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
// And the other protocol tables of the same home (protocol_tables.h), each with its
// usual daily count, the drinking table with 5,840,000 records:
//   - opening each protocol page for a resident: the frame opened on the table,
//     filtered to the resident, positioned on the last record, the record shown;
//   - the day and shift sums of nutrition and drinking and the balance of a day, for a
//     resident and a day, checked against the sums of the generator.

#include "common/clock.h"
#include "data/paradox/pxfile.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "demotree.h"
#include "protocol_tables.h"
#include "protocols/balance.h"
#include "protocols/drinking.h"
#include "protocols/micturition.h"
#include "protocols/nutrition.h"
#include "protocols/protocolframe.h"
#include "protocols/ui/vitalchartview.h"
#include "protocols/ui/vitalsignspage.h"
#include "protocols/ui/vitalsummaryview.h"
#include "protocols/vitalcharts.h"
#include "protocols/restraint.h"
#include "protocols/uniprot.h"
#include "protocols/vitaldemand.h"
#include "protocols/vitalrecord.h"
#include "protocols/vitalsigns.h"
#include "services/fieldvalues.h"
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
#include <map>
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
        error = bench::appendInBatches(t, kRecords, kBatch, [&](qint64 i) {
            if (i % 500 != 7)
                ++validPerResident[1 + (i / kPerDay) % kResidents];
            return recordAt(i, fields);
        });
        if (!error.empty())
            return false;
    }
    buildSeconds = timer.nsecsElapsed() / 1e9;
    timer.restart();
    error = bench::indexOnBnr(table);
    if (!error.empty())
        return false;
    indexSeconds = timer.nsecsElapsed() / 1e9;
    std::fprintf(stderr, "  built in %.1f s, index on BNR made in %.1f s\n", buildSeconds, indexSeconds);
    return true;
}

bool g_vitalBuilt = false;

Fixture &fixture()
{
    g_vitalBuilt = true;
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

    // On the tree of `root`; empty: the vital table's.
    explicit Terminal(QString root = {})
    {
        Clock::install(&clock);
        if (root.isEmpty())
            root = fixture().tmp.path() + QLatin1Char('/');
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

// --- the other protocol tables ------------------------------------------------------

using bench::Slot;
using bench::GrownTable;

int drinkMl(const Slot &s) { return 100 + int(s.hash % 200); }
int mealKcal(const Slot &s) { return 300 + int(s.hash % 400); }
int eatenIndex(const Slot &s) { return 1 + int((s.hash >> 12) % 5); }
// Every 20th day the balance records count nothing.
bool balanceRelevant(const Slot &s) { return (s.day + s.resident) % 20 != 0; }
double balanceMl(const Slot &s) { return 200.0 + double(s.hash % 600); }

using Setter = std::function<void(const char *, const data::Value &)>;

const GrownTable &grownTable(const QString &name)
{
    static const std::map<QString, GrownTable> tables = [] {
        std::map<QString, GrownTable> m;
        auto add = [&](const QString &name, const demo::TableDef &def, int perDay, const char *day, const char *time,
                       std::function<void(const Slot &, const Setter &)> fill) {
            m.emplace(name, GrownTable{def.fileName, def.fields, perDay, QString::fromLatin1(day), QString::fromLatin1(time),
                                      std::move(fill)});
        };
        add(QStringLiteral("drinking"), demo::tables::pdTrinkProt(), 8, "Datum", "Uhrzeit", [](const Slot &s, const Setter &set) {
            set("MTM", 1500);
            set("HTM", 2500);
            set("Angebot", QStringLiteral("Tee"));
            set("Einfuhr", drinkMl(s));
        });
        // The eaten button's picture is left out: 3.6 million of them would fill the disk.
        add(QStringLiteral("nutrition"), demo::tables::pdErnProt(), 5, "Datum", "Uhrzeit", [](const Slot &s, const Setter &set) {
            set("Mahlzeit", Nutrition::meals().at(s.ofDay));
            set("Kostform", QStringLiteral("normal"));
            set("Gegessen", Nutrition::eatenCaptions().at(eatenIndex(s) - 1));
            set("GegessenIMGIndex", eatenIndex(s));
            set("kcal_M", mealKcal(s));
            set("kcal_G", Nutrition::eatenKcal(eatenIndex(s), mealKcal(s)));
        });
        add(QStringLiteral("balance"), demo::tables::pdBilanzierung(), 4, "Datum", "ZEIT", [](const Slot &s, const Setter &set) {
            set(s.ofDay % 2 ? "Ausfuhr" : "Einfuhr", balanceMl(s));
            set("Einf_Bilanz_Rel", balanceRelevant(s));
            set("Aus_Bilanz_Rel", balanceRelevant(s));
        });
        add(QStringLiteral("micturition"), demo::tables::pdMiktion(), 5, "Datum", "VON", [](const Slot &s, const Setter &set) {
            set("BIS", bench::timeOf(s.ofDay, 5, s.hash).addSecs(600));
            set("TM", 150 + int(s.hash % 100));
            set("UV", QStringLiteral("mittel"));
        });
        add(QStringLiteral("positioning"), demo::tables::pdLagerung(), 6, "DATUM", "Zeit", [](const Slot &s, const Setter &set) {
            set("BIS", bench::timeOf(s.ofDay, 6, s.hash).addSecs(600));
            set("Art", QStringLiteral("Seitenlage links"));
        });
        add(QStringLiteral("hygiene"), demo::tables::pdHygiene(), 2, "DATUM", "Zeit", [](const Slot &s, const Setter &set) {
            set("BIS", bench::timeOf(s.ofDay, 2, s.hash).addSecs(1200));
            set("Art", QStringLiteral("Duschen"));
        });
        add(QStringLiteral("stool"), demo::tables::pdStuhlgang(), 1, "Datum", "Uhrzeit", [](const Slot &, const Setter &set) {
            set("Beschreibung", QStringLiteral("normal"));
        });
        add(QStringLiteral("restraint"), demo::tables::pdFixBericht(), 1, "Datum", "", [](const Slot &s, const Setter &set) {
            set("Zeit", bench::timeOf(s.ofDay, 1, s.hash).toString(QStringLiteral("hh:mm")));
            set("Kurzbeschreibung", QStringLiteral("ruhig"));
            set("FixiMassnahme", QStringLiteral("Bettgitter"));
        });
        return m;
    }();
    return tables.at(name);
}

bench::ProtocolTables &protocolTables()
{
    static bench::ProtocolTables tables;
    return tables;
}

// The terminal around a protocol page, on the tree of the protocol tables.
struct ProtocolTerminal : Terminal {
    ProtocolTerminal() : Terminal(protocolTables().root()) {}
};

bool tableReady(benchmark::State &state, const QString &name)
{
    const std::string error = protocolTables().ensure(grownTable(name));
    if (!error.empty()) {
        state.SkipWithError(("the table could not be built: " + error).c_str());
        return false;
    }
    return true;
}

// Opens the page for resident after resident; `open` returns the page's frame when it opened.
void openProtocolPage(benchmark::State &state, const QString &name,
                      const std::function<ProtocolFrame *(ProtocolTerminal &, int level)> &open)
{
    if (!tableReady(state, name))
        return;
    ProtocolTerminal terminal;
    const qint64 perResident = qint64(kDays) * grownTable(name).perDay;
    // The first page opened after start may build the engine's in-memory index of the
    // table: timed on its own.
    QElapsedTimer first;
    first.start();
    ProtocolFrame *opened = open(terminal, 3);
    state.counters["first_open_ms"] = first.nsecsElapsed() / 1e6;
    if (!opened) {
        state.SkipWithError("the page did not open");
        return;
    }
    opened->close();
    int next = 0;
    for (auto _ : state) {
        terminal.resident = 1 + (next++ * 37) % bench::kResidents;
        ProtocolFrame *frame = open(terminal, 3);
        if (!frame || !frame->tableOpen() || frame->table()->recordCount() != perResident
            || frame->value(u"BNR").toInt() != terminal.resident || !frame->hasRecord()) {
            state.SkipWithError("the page shows other records than were written");
            break;
        }
        state.PauseTiming();
        frame->close();
        state.ResumeTiming();
    }
    state.counters["records_shown"] = double(perResident);
}

template <typename Page>
std::function<ProtocolFrame *(ProtocolTerminal &, int)> pageOpener(std::function<bool(Page &, int)> open)
{
    return [open, page = std::shared_ptr<Page>()](ProtocolTerminal &t, int level) mutable -> ProtocolFrame * {
        if (!page)
            page = std::make_shared<Page>(t.environment(), nullptr);
        return open(*page, level) ? &page->frame() : nullptr;
    };
}

std::function<ProtocolFrame *(ProtocolTerminal &, int)> uniOpener(const char *range)
{
    return [range, page = std::shared_ptr<UniversalProtocol>()](ProtocolTerminal &t, int level) mutable -> ProtocolFrame * {
        if (!page)
            page = std::make_shared<UniversalProtocol>(t.environment());
        return page->SetUniProtLayout(QString::fromLatin1(range), level) ? page->frame() : nullptr;
    };
}

std::function<ProtocolFrame *(ProtocolTerminal &, int)> restraintOpener()
{
    return [page = std::shared_ptr<RestraintCourse>()](ProtocolTerminal &t, int level) mutable -> ProtocolFrame * {
        if (!page) {
            RestraintCourse::Environment env;
            env.frame = t.environment();
            page = std::make_shared<RestraintCourse>(env);
        }
        return page->MoreBTN5Click(level) ? &page->frame() : nullptr;
    };
}

// The records of resident `resident` on `day` (0-based) of a table.
template <typename F>
void forRecordsOf(const QString &name, int resident, int day, F visit)
{
    const int perDay = grownTable(name).perDay;
    for (int of = 0; of < perDay; ++of) {
        const qint64 i = qint64(day) * bench::kResidents * perDay + qint64(of) * bench::kResidents + (resident - 1);
        visit(bench::slotOf(i, perDay));
    }
}

// Which record of the resident's day the sums start from: the first uncancelled one.
int firstValidOfDay(const QString &name, int resident, int day)
{
    int at = -1, of = 0;
    forRecordsOf(name, resident, day, [&](const Slot &s) {
        if (at < 0 && !s.cancelled)
            at = of;
        ++of;
    });
    return at;
}

// Runs `sums` for resident and day after resident and day; `expected` gives what they must show.
// A page's sums for a resident and a day: `prepare` opens the page on the resident and
// moves to a record of the day (not timed), `sums` works them out (timed), `check`
// compares them with the generator's (not timed).
struct SumsCase {
    std::function<bool(ProtocolTerminal &, int resident, int day)> prepare;
    std::function<void()> sums;
    std::function<bool(int resident, int day)> check;
};

void daySums(benchmark::State &state, const QString &name, const SumsCase &c)
{
    if (!tableReady(state, name))
        return;
    ProtocolTerminal terminal;
    // The first sums after start build the engine's in-memory index on BNR and the day.
    if (!c.prepare(terminal, 1, kDays - 1)) {
        state.SkipWithError("the page did not open on the day");
        return;
    }
    QElapsedTimer first;
    first.start();
    c.sums();
    state.counters["first_call_ms"] = first.nsecsElapsed() / 1e6;
    if (!c.check(1, kDays - 1)) {
        state.SkipWithError("the sums differ from the records written");
        return;
    }
    int next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Fifty days of the last year for each resident, then the next resident.
        const int resident = 1 + ((next / 50) * 37) % bench::kResidents;
        const int day = kDays - 1 - (next * 11) % 365;
        ++next;
        const bool ready = c.prepare(terminal, resident, day);
        state.ResumeTiming();
        if (!ready) {
            state.SkipWithError("the page did not open on the day");
            break;
        }
        c.sums();
        state.PauseTiming();
        const bool right = c.check(resident, day);
        state.ResumeTiming();
        if (!right) {
            state.SkipWithError("the sums differ from the records written");
            break;
        }
    }
}

// Positions a page on record `of` of the resident's day: the day's records lie together
// at the end of the view's day order for the newest days, so the frame moves there by
// its navigation from the last record.
bool moveToDay(ProtocolFrame &frame, const QString &name, int resident, int day)
{
    const int perDay = grownTable(name).perDay;
    const qint64 target = qint64(day) * perDay + firstValidOfDay(name, resident, day);
    return frame.moveToRow(target) && frame.value(u"BNR").toInt() == resident;
}

// The page shown for `resident`: opened the first time, then moved by the resident change.
template <typename Page>
bool showResident(std::unique_ptr<Page> &page, ProtocolTerminal &t, int resident, const std::function<bool(Page &)> &open)
{
    t.resident = resident;
    if (!page) {
        page = std::make_unique<Page>(t.environment(), nullptr);
        return open(*page);
    }
    return page->frame().filterText() == QStringLiteral("BNR=%1").arg(resident) || page->frame().residentChanged();
}

SumsCase drinkingSums()
{
    auto page = std::make_shared<std::unique_ptr<Drinking>>();
    return {[page](ProtocolTerminal &t, int resident, int day) {
                return showResident<Drinking>(*page, t, resident, [](Drinking &p) { return p.PgmBTN8Click(3); })
                       && moveToDay((*page)->frame(), QStringLiteral("drinking"), resident, day);
            },
            [page] { (*page)->Trink_SummeBTNClick(false); },
            [page](int resident, int day) {
                qint64 dayMl = 0, shiftMl = 0;
                const QString shift = services::textOf((*page)->frame().value(u"SCHICHT"));
                forRecordsOf(QStringLiteral("drinking"), resident, day, [&](const Slot &s) {
                    if (s.cancelled)
                        return;
                    dayMl += drinkMl(s);
                    if (bench::shiftOf(bench::timeOf(s.ofDay, 8, s.hash)) == shift)
                        shiftMl += drinkMl(s);
                });
                return (*page)->sums().dayValues == QStringList{QString::number(dayMl) + QStringLiteral(" ml")}
                       && (*page)->sums().shiftValues == QStringList{QString::number(shiftMl) + QStringLiteral(" ml")};
            }};
}

SumsCase nutritionSums()
{
    auto page = std::make_shared<std::unique_ptr<Nutrition>>();
    return {[page](ProtocolTerminal &t, int resident, int day) {
                return showResident<Nutrition>(*page, t, resident, [](Nutrition &p) { return p.PgmBTN5Click(3); })
                       && moveToDay((*page)->frame(), QStringLiteral("nutrition"), resident, day);
            },
            [page] { (*page)->Ern_RefreshBTNClick(); },
            [page](int resident, int day) {
                qint64 meal = 0, eaten = 0;
                forRecordsOf(QStringLiteral("nutrition"), resident, day, [&](const Slot &s) {
                    if (!s.cancelled) {
                        meal += mealKcal(s);
                        eaten += Nutrition::eatenKcal(eatenIndex(s), mealKcal(s));
                    }
                });
                return (*page)->sums().dayValues.value(0) == QString::number(meal) + QStringLiteral(" kcal")
                       && (*page)->sums().dayValues.value(1) == QString::number(eaten) + QStringLiteral(" kcal");
            }};
}

SumsCase balanceOfDay()
{
    auto page = std::make_shared<std::unique_ptr<Balance>>();
    return {[page](ProtocolTerminal &t, int resident, int day) {
                return showResident<Balance>(*page, t, resident, [](Balance &p) { return p.MoreBTN4Click(3); })
                       && (*page)->setBalanceDate(bench::kFirstDay.addDays(day).toString(QStringLiteral("dd.MM.yyyy")));
            },
            [page] { (*page)->UpdateBilanz(); },
            [page](int resident, int day) {
                double in = 0, out = 0;
                forRecordsOf(QStringLiteral("balance"), resident, day, [&](const Slot &s) {
                    if (!s.cancelled && balanceRelevant(s))
                        (s.ofDay % 2 ? out : in) += balanceMl(s);
                });
                const BalanceDisplay &d = (*page)->display();
                return d.known && d.intakeText == Balance::mlText(in) && d.outputText == Balance::mlText(out);
            }};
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
    auto records = [](const char *name) {
        return std::string(name) + "_" + std::to_string(grownTable(QString::fromLatin1(name)).records());
    };
    auto page = [&](const char *name, std::function<ProtocolFrame *(ProtocolTerminal &, int)> open) {
        ms(RegisterBenchmark((records(name) + "/open_page_for_resident").c_str(),
                             [name, open](benchmark::State &st) { openProtocolPage(st, QString::fromLatin1(name), open); }));
    };
    page("drinking", pageOpener<Drinking>([](Drinking &p, int l) { return p.PgmBTN8Click(l); }));
    page("nutrition", pageOpener<Nutrition>([](Nutrition &p, int l) { return p.PgmBTN5Click(l); }));
    page("balance", pageOpener<Balance>([](Balance &p, int l) { return p.MoreBTN4Click(l); }));
    page("micturition", [p = std::shared_ptr<Micturition>()](ProtocolTerminal &t, int l) mutable -> ProtocolFrame * {
        if (!p)
            p = std::make_shared<Micturition>(t.environment());
        return p->MoreBTN2Click(l) ? &p->frame() : nullptr;
    });
    page("positioning", uniOpener("A"));
    page("hygiene", uniOpener("B"));
    page("stool", uniOpener("C"));
    page("restraint", restraintOpener());
    ms(RegisterBenchmark((records("drinking") + "/day_and_shift_sums").c_str(),
                         [](benchmark::State &st) { daySums(st, QStringLiteral("drinking"), drinkingSums()); }));
    ms(RegisterBenchmark((records("nutrition") + "/day_and_shift_sums").c_str(),
                         [](benchmark::State &st) { daySums(st, QStringLiteral("nutrition"), nutritionSums()); }));
    ms(RegisterBenchmark((records("balance") + "/balance_of_a_day").c_str(),
                         [](benchmark::State &st) { daySums(st, QStringLiteral("balance"), balanceOfDay()); }));
    benchmark::RunSpecifiedBenchmarks();
    if (!g_vitalBuilt) {
        benchmark::Shutdown();
        return 0;
    }
    const Fixture &f = fixture();
    if (f.error.empty())
        std::printf("\n%lld records, .DB %.0f MiB; built by batch append in %.1f s, index on BNR made in %.1f s\n",
                    kRecords, QFileInfo(f.table).size() / 1048576.0, f.buildSeconds, f.indexSeconds);
    benchmark::Shutdown();
    return f.error.empty() ? 0 : 1;
}
