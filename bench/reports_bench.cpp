// The report table of a 200-bed home after ten years, three reports a day for every
// resident (2,190,000 records, with the index on BNR the main program keeps), as the
// report page uses it:
//   - opening the report page for a resident: the frame opened on PD_Berichte, filtered
//     to the resident's 10,950 reports, positioned on the last one, its rules worked out;
//   - moving from the first of them to the last ("LAST");
//   - "Verlauf ansehen" on the resident's latest course: every report of the resident
//     whose Bezug is the course's, copied whole into the course list;
//   - the choice list of "Verlauf - weiterer Verlauf": the resident's open courses;
//   - and the overview for the incoming shift over all 200 residents.
// Each is checked against what was written.
//
// Every resident has a course each 30 days: a start, four continuations every other day,
// an end on the tenth day (the traffic light in BVE_Image of each); now and then a signal
// colour; one report in 500 cancelled. The bodies are rich text as the main program's
// editor writes it. A Paradox .MB addresses its blocks with 32 bits, so it cannot pass
// 4 GiB: the newest reports have bodies of 1 to 4 KB, as many as keep the .MB below
// 3.8 GiB, the older ones bodies of 150 to 300 bytes (the builder says how many).
//
//   TROVIX_BENCH_REPORT_DAYS   days of reports (default 3650), for a smaller trial

#include "batchbuild.h"
#include "common/clock.h"
#include "data/paradox/pxfile.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "demotree.h"
#include "reports/handoveroverview.h"
#include "reports/reportpage.h"
#include "shell/messages.h"
#include "stations/stations.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTime>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using namespace trovix;
using namespace trovix::data;
using namespace trovix::reports;

namespace {

constexpr int kResidents = 200;
constexpr int kPerDay = 3;
constexpr int kCoursePeriod = 30;
constexpr int kBatch = 50000;
constexpr qint64 kMbBudget = qint64(3800) * 1024 * 1024;
const QDate kFirstDay(2016, 3, 11);

int days()
{
    const char *text = std::getenv("TROVIX_BENCH_REPORT_DAYS");
    const int d = text ? std::atoi(text) : 0;
    return d > 0 ? d : 3650;
}
qint64 records() { return qint64(kResidents) * days() * kPerDay; }
QDate today() { return kFirstDay.addDays(days()); }

quint64 mix(quint64 x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

struct Slot {
    int day;
    int ofDay;
    int resident;
    quint64 hash;
};

Slot slotOf(qint64 i)
{
    return {int(i / (kResidents * kPerDay)), int((i / kResidents) % kPerDay), 1 + int(i % kResidents), mix(quint64(i))};
}

qint64 indexOf(int day, int ofDay, int resident)
{
    return (qint64(day) * kPerDay + ofDay) * kResidents + (resident - 1);
}

int masterIdOf(qint64 i) { return 10000 + int(i); }

// The course mark of a slot: 'B' on a course's first day, 'V' every other day after, 'E'
// on the tenth day; `start` is the index of the course's start.
char courseMark(const Slot &s, qint64 *start)
{
    const int offset = (s.resident * 7) % kCoursePeriod;
    if (s.day < offset)
        return 0;
    const int rel = (s.day - offset) % kCoursePeriod;
    *start = indexOf(s.day - rel, 0, s.resident);
    if (rel == 0 && s.ofDay == 0)
        return 'B';
    if ((rel == 2 || rel == 4 || rel == 6 || rel == 8) && s.ofDay == 1)
        return 'V';
    if (rel == 10 && s.ofDay == 2)
        return 'E';
    return 0;
}

bool cancelled(qint64 i, char mark) { return mark == 0 && i % 500 == 7; }

QTime timeOf(const Slot &s) { return QTime(7 + s.ofDay * 5 + int(s.hash % 4), int((s.hash >> 8) % 60)); }

// Every start is red; now and then another report red or yellow; 0 for none.
int signalOf(const Slot &s, char mark)
{
    if (mark == 'B' || (s.hash >> 24) % 25 == 0)
        return mark == 'B' || (s.hash >> 32) % 2 ? 255 : 65535;
    return 0;
}

// Bodies: 150 to 300 bytes, or 1 to 4 KB for the long ones.
int bodySize(qint64 i, bool isLong)
{
    const quint64 h = mix(quint64(i) ^ 0x5EED);
    return isLong ? 1024 + int(h % 3073) : 150 + int(h % 151);
}

// What a body of that size takes in the .MB: sub-allocated in 16-byte chunks below 2 KB
// (235 chunks a 4 KiB block), whole 4 KiB blocks above.
qint64 mbBytes(int size)
{
    if (size < 2048) {
        const int chunks = (size + 15) / 16;
        return 4096 / std::max(1, 235 / chunks);
    }
    return (qint64(size) + 9 + 4095) / 4096 * 4096;
}

QString rtfBody(qint64 i, int size)
{
    static const char *const sentences[] = {
        "Hat in der Nacht gut geschlafen und ist gut gelaunt aufgestanden. ",
        "Fr\\'fchst\\'fcck mit Unterst\\'fctzung eingenommen, trinkt gen\\'fcgend. ",
        "Klagt \\'fcber Schmerzen im rechten Knie, \\b Bedarfsmedikation\\b0  gegeben. ",
        "Mobilisation mit dem Rollator \\'fcber den Flur, \\i sicher\\i0 . ",
        "Haut an den Fersen intakt, Lagerung nach Plan. ",
        "Besuch der Tochter am Nachmittag, Stimmung danach sehr gut. ",
        "Hausarzt informiert, Blutdruck und Puls kontrolliert. ",
        "Isst nur mit Ermunterung, Wunschkost angeboten. ",
    };
    QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fswiss\\fcharset0 "
                                 "Arial;}}\r\n\\viewkind4\\uc1\\pard\\f0\\fs20 ");
    const QString end = QStringLiteral("\\par\r\n}\r\n");
    quint64 h = mix(quint64(i));
    while (out.size() + end.size() < size) {
        out += QString::fromLatin1(sentences[h % std::size(sentences)]);
        h = mix(h);
        if (h % 5 == 0)
            out += QStringLiteral("\\par\r\n");
    }
    out.truncate(std::max<qsizetype>(0, size - end.size()));
    // A cut may leave half an escape or control word: end on whole text.
    const qsizetype slash = out.lastIndexOf(QLatin1Char('\\'));
    if (slash > out.size() - 8)
        out.truncate(slash);
    return out + end;
}

struct Fixture {
    QTemporaryDir tmp;
    QString station;
    QString table;
    qint64 firstLong = 0;        // records from here on have bodies of 1 to 4 KB
    double buildSeconds = 0;
    double indexSeconds = 0;
    std::string error;

    bool build();
};

bool Fixture::build()
{
    station = QDir(tmp.path()).filePath(QStringLiteral("1/1"));
    QDir().mkpath(station);
    QDir().mkpath(QDir(tmp.path()).filePath(QStringLiteral("work")));
    table = QDir(station).filePath(reportFileName());
    FieldList fields;
    QString err;
    if (!parseFieldList(demo::tables::pdBerichte().fields, &fields, &err)) {
        error = err.toStdString();
        return false;
    }
    // As many long bodies as the .MB can hold, counted from the newest report back.
    const QByteArray pictures[3] = {coursePicture(CourseMark::Start), coursePicture(CourseMark::Continuation),
                                    coursePicture(CourseMark::End)};
    qint64 mb = 4096;
    for (qint64 i = 0; i < records(); ++i) {
        qint64 start = 0;
        mb += mbBytes(bodySize(i, false)) + (courseMark(slotOf(i), &start) ? mbBytes(pictures[0].size()) : 0);
    }
    firstLong = records();
    while (firstLong > 0) {
        const qint64 more = mbBytes(bodySize(firstLong - 1, true)) - mbBytes(bodySize(firstLong - 1, false));
        if (mb + more > kMbBudget)
            break;
        mb += more;
        --firstLong;
    }
    paradox::CreateOptions options;
    options.keyFields = 1;
    int recordSize = 0;
    for (const FieldDef &f : fields)
        recordSize += paradox::recordBytes(f.type, f.size);
    for (int kib : {4, 8, 16, 32}) {
        options.blockSizeKiB = kib;
        if (records() / ((kib * 1024 - 6) / recordSize) < 60000)
            break;
    }
    if (!paradox::PxFile::create(table, fields, options, &err)) {
        error = err.toStdString();
        return false;
    }
    std::fprintf(stderr,
                 "building %lld reports (%d bytes, %d KiB blocks), bodies of 1 to 4 KB from record %lld on "
                 "(%lld of them), about %.0f MiB of .MB, in %s ...\n",
                 records(), recordSize, options.blockSizeKiB, firstLong, records() - firstLong, mb / 1048576.0,
                 qPrintable(station));
    QElapsedTimer timer;
    timer.start();
    {
        PxTable t;
        if (!t.open(station, reportFileName())) {
            error = t.lastError().toStdString();
            return false;
        }
        static const char *const titles[] = {"Allgemeinbefinden", "Schlaf", "Ernährung", "Schmerzen", "Mobilität",
                                             "Besuch", "Körperpflege", "Arztbesuch"};
        auto at = [&](const char *name) { return indexOfField(fields, QString::fromLatin1(name)); };
        const int bnr = at("BNR"), datum = at("Datum"), uhrzeit = at("Uhrzeit"), kuerzel = at("KUERZEL"),
                  schicht = at("SCHICHT"), colour = at("SCHICHTCOLOR"), kurz = at("Kurzbeschreibung"),
                  bericht = at("Bericht"), signal = at("SignalColor"), b = at("B"), v = at("V"), e = at("E"),
                  image = at("BVE_Image"), master = at("MasterID"), bezug = at("Bezug"), storno = at("STORNOID");
        error = bench::appendInBatches(t, records(), kBatch, [&](qint64 i) {
            const Slot s = slotOf(i);
            Record r(fields.size());
            const QTime time = timeOf(s);
            r[bnr] = s.resident;
            r[datum] = kFirstDay.addDays(s.day);
            r[uhrzeit] = time;
            r[kuerzel] = QStringLiteral("PFL-%1").arg(s.hash % 30);
            r[schicht] = time < QTime(14, 0) ? QStringLiteral("Frühschicht") : QStringLiteral("Spätschicht");
            r[colour] = time < QTime(14, 0) ? QStringLiteral("clGreen") : QStringLiteral("clBlue");
            r[kurz] = QString::fromUtf8(titles[(s.hash >> 16) % std::size(titles)]);
            r[bericht] = rtfBody(i, bodySize(i, i >= firstLong));
            r[master] = masterIdOf(i);
            qint64 start = 0;
            const char mark = courseMark(s, &start);
            r[b] = mark == 'B';
            r[v] = mark == 'V';
            r[e] = mark == 'E';
            if (mark) {
                r[image] = pictures[mark == 'B' ? 0 : mark == 'V' ? 1 : 2];
                r[bezug] = QString::number(masterIdOf(start));
            }
            if (const int c = signalOf(s, mark))
                r[signal] = c;
            if (cancelled(i, mark))
                r[storno] = QString::number(1 + i / 500);
            return r;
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
    std::fprintf(stderr, "  built in %.1f s (.DB %.0f MiB, .MB %.0f MiB), index on BNR made in %.1f s\n", buildSeconds,
                 QFileInfo(table).size() / 1048576.0,
                 QFileInfo(QDir(station).filePath(QStringLiteral("PD_Berichte.MB"))).size() / 1048576.0, indexSeconds);
    return true;
}

bool g_built = false;

Fixture &fixture()
{
    g_built = true;
    static Fixture f;
    static const bool built = f.build();
    Q_UNUSED(built)
    return f;
}

bool ready(benchmark::State &state)
{
    if (!fixture().error.empty()) {
        state.SkipWithError(("the report table could not be built: " + fixture().error).c_str());
        return false;
    }
    return true;
}

// The terminal around the page: a session on the tree, unattended messages, a login.
struct Terminal {
    FixedClock clock{QDateTime(today(), QTime(9, 30))};
    shell::Messages messages{nullptr, {}};
    DatabaseSession session;
    int resident = 1;
    int views = 0;
    qsizetype listed = -1;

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

    protocols::FrameEnvironment environment()
    {
        protocols::FrameEnvironment env;
        env.session = &session;
        env.messages = &messages;
        env.resident = [this] {
            residents::CurrentResident r;
            r.intnr = resident;
            return r;
        };
        env.loginName = [] { return QStringLiteral("PFL-3"); };
        return env;
    }
    ReportDialogs dialogs()
    {
        ReportDialogs d;
        d.showCourse = [this](CourseChoice &dialog) {
            ++views;
            listed = dialog.count();
        };
        d.chooseCourse = [this](CourseChoice &dialog) {
            listed = dialog.count();
            return CourseChoice::cancel();
        };
        return d;
    }
};

qint64 reportsOf(int resident)
{
    Q_UNUSED(resident)
    return qint64(days()) * kPerDay;
}

bool opened(ReportPage &page, int resident, std::string *error)
{
    const Dataset *t = page.frame().table();
    if (!t || !page.frame().tableOpen() || t->recordCount() != reportsOf(resident)
        || page.frame().value(u"BNR").toInt() != resident || t->recNo() != t->recordCount() - 1
        || page.frame().value(u"MasterID").toInt() != masterIdOf(indexOf(days() - 1, kPerDay - 1, resident))) {
        *error = "the page shows other reports than were written, or not the last one";
        return false;
    }
    return true;
}

void openReportPage(benchmark::State &state)
{
    if (!ready(state))
        return;
    Terminal terminal;
    ReportPage page(terminal.environment(), terminal.dialogs());
    int next = 0;
    for (auto _ : state) {
        terminal.resident = 1 + (next++ * 37) % kResidents;
        std::string error;
        if (!page.PgmBTN2Click(3) || !opened(page, terminal.resident, &error)) {
            state.SkipWithError(error.empty() ? "the page did not open" : error.c_str());
            break;
        }
        benchmark::DoNotOptimize(page.controls());
        state.PauseTiming();
        page.OKBtnClick();
        state.ResumeTiming();
    }
    state.counters["reports_shown"] = double(reportsOf(1));
}

void moveToLast(benchmark::State &state)
{
    if (!ready(state))
        return;
    Terminal terminal;
    ReportPage page(terminal.environment(), terminal.dialogs());
    terminal.resident = 77;
    if (!page.PgmBTN2Click(3)) {
        state.SkipWithError("the page did not open");
        return;
    }
    const int last = masterIdOf(indexOf(days() - 1, kPerDay - 1, terminal.resident));
    for (auto _ : state) {
        state.PauseTiming();
        page.MoveTable(QStringLiteral("FIRST"));
        state.ResumeTiming();
        if (!page.MoveTable(QStringLiteral("LAST")) || page.frame().value(u"MasterID").toInt() != last
            || page.controls().navigator.last) {
            state.SkipWithError("LAST did not show the resident's last report");
            break;
        }
    }
}

// The resident's latest course that has ended: its start, continuations and end.
qint64 latestEndedCourse(int resident)
{
    const int offset = (resident * 7) % kCoursePeriod;
    int startDay = offset + (days() - 1 - offset) / kCoursePeriod * kCoursePeriod;
    if (startDay + 10 >= days())
        startDay -= kCoursePeriod;
    return indexOf(startDay, 0, resident);
}

void viewCourse(benchmark::State &state)
{
    if (!ready(state))
        return;
    Terminal terminal;
    ReportPage page(terminal.environment(), terminal.dialogs());
    int next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        terminal.resident = 1 + (next++ * 37) % kResidents;
        const qint64 start = latestEndedCourse(terminal.resident);
        // The end of the course, on the tenth day: the report on screen.
        const Slot end = slotOf(start);
        const int endId = masterIdOf(indexOf(end.day + 10, 2, terminal.resident));
        bool positioned = page.PgmBTN2Click(3);
        while (positioned && page.frame().value(u"MasterID").toInt() > endId)
            positioned = page.MoveTable(QStringLiteral("PRIOR"));
        if (!positioned || page.frame().value(u"MasterID").toInt() != endId) {
            state.SkipWithError("the course's end is not where it was written");
            break;
        }
        terminal.views = 0;
        state.ResumeTiming();
        if (!page.report().courseViewClick() || terminal.views != 1 || terminal.listed != 6) {
            state.SkipWithError("the course view does not list the six reports of the course");
            break;
        }
    }
}

void openCourseChoice(benchmark::State &state)
{
    if (!ready(state))
        return;
    Terminal terminal;
    int next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        terminal.resident = 1 + (next++ * 37) % kResidents;
        ReportPage page(terminal.environment(), terminal.dialogs());
        if (!page.PgmBTN2Click(3)) {
            state.SkipWithError("the page did not open");
            break;
        }
        CourseChoice choice(CourseChoiceKind::Continuation, page.frame());
        state.ResumeTiming();
        if (!choice.fillOpenCourses()) {
            state.SkipWithError("the open courses could not be read");
            break;
        }
        // Only a course begun in the last ten days is still open.
        const int offset = (terminal.resident * 7) % kCoursePeriod;
        const int lastStart = offset + (days() - 1 - offset) / kCoursePeriod * kCoursePeriod;
        const qsizetype expected = lastStart + 10 >= days() ? 1 : 0;
        if (choice.count() != expected) {
            state.SkipWithError("the open courses are not the ones written");
            break;
        }
    }
}

// The overview for the incoming shift for all 200 residents: the reports with a signal
// colour of the last 24 hours and the open courses (the table holds no handover notes).
void handoverOverview(benchmark::State &state)
{
    if (!ready(state))
        return;
    Terminal terminal;
    QList<QPair<int, QString>> residents;
    for (int r = 1; r <= kResidents; ++r)
        residents.append({r, QStringLiteral("Bewohner %1").arg(r)});
    // What was written: yesterday's coloured, uncancelled reports from 09:30 on, and the
    // courses whose end on the tenth day is still to come.
    const QDateTime now = terminal.clock.now();
    qsizetype coloured = 0;
    qsizetype open = 0;
    for (int r = 1; r <= kResidents; ++r) {
        for (int ofDay = 0; ofDay < kPerDay; ++ofDay) {
            const qint64 i = indexOf(days() - 1, ofDay, r);
            const Slot s = slotOf(i);
            qint64 start = 0;
            const char mark = courseMark(s, &start);
            if (signalOf(s, mark) && !cancelled(i, mark) && QDateTime(today().addDays(-1), timeOf(s)) >= now.addDays(-1))
                ++coloured;
        }
        const int offset = (r * 7) % kCoursePeriod;
        const int lastStart = offset + (days() - 1 - offset) / kCoursePeriod * kCoursePeriod;
        if (lastStart + 10 >= days())
            ++open;
    }
    stations::Station station;
    for (auto _ : state) {
        HandoverOverviewData data;
        QString message;
        if (!HandoverOverview::build(terminal.session, station, [&residents] { return residents; }, now, &data,
                                     &message)) {
            state.SkipWithError(("the overview could not be read: " + message.toStdString()).c_str());
            break;
        }
        qsizetype signals = 0;
        qsizetype courses = 0;
        for (const ResidentOverview &r : data.residents) {
            signals += r.signalReports.size();
            courses += r.openCourses.size();
            if (!r.notes.isEmpty())
                signals = -1;
        }
        if (signals != coloured || courses != open) {
            state.SkipWithError("the overview lists other reports than were written");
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
    QCoreApplication app(argc, argv);
    using benchmark::RegisterBenchmark;
    auto ms = [](benchmark::internal::Benchmark *b) { b->Unit(benchmark::kMillisecond)->UseRealTime(); };
    const std::string name = "reports_" + std::to_string(records());
    ms(RegisterBenchmark((name + "/open_page_for_resident").c_str(), openReportPage));
    ms(RegisterBenchmark((name + "/move_to_last").c_str(), moveToLast));
    ms(RegisterBenchmark((name + "/course_view").c_str(), viewCourse));
    ms(RegisterBenchmark((name + "/open_courses_choice").c_str(), openCourseChoice));
    ms(RegisterBenchmark((name + "/handover_overview").c_str(), handoverOverview));
    benchmark::RunSpecifiedBenchmarks();
    if (!g_built) {
        benchmark::Shutdown();
        return 0;
    }
    const Fixture &f = fixture();
    if (f.error.empty())
        std::printf("\n%lld reports (%lld with bodies of 1 to 4 KB), .DB %.0f MiB, .MB %.0f MiB; built in %.1f s, "
                    "index on BNR in %.1f s\n",
                    records(), records() - f.firstLong, QFileInfo(f.table).size() / 1048576.0,
                    QFileInfo(QDir(f.station).filePath(QStringLiteral("PD_Berichte.MB"))).size() / 1048576.0,
                    f.buildSeconds, f.indexSeconds);
    benchmark::Shutdown();
    return f.error.empty() ? 0 : 1;
}
