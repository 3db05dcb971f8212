// How long the nurse waits for the resident list and the resident grid: a house of
// 200 residents with ten years of attendance records and residence periods, asked
// through the attendance calendar's presence test. Run under the offscreen platform.
#include "calendar/presence.h"
#include "common/clock.h"
#include "data/memtable.h"
#include "data/session.h"
#include "demotree.h"
#include "grids/ui/buttongrid.h"
#include "app/calendarattendance.h"
#include "residents/residentlist.h"
#include "residents/ui/residentbuttons.h"
#include "stations/stations.h"
#include "shell/messages.h"
#include "shell/settings/clientsettings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace trovix;

namespace {

constexpr int kResidents = 200;
constexpr int kYears = 10;
// A day outside the absences (the 10th to the 20th of each month): all 200 have a button.
const QDate kToday(2026, 12, 5);

// Takes the month as 1 to 12; anything else reads outside the array. The literals are UTF-8, so
// "März" needs fromUtf8 to keep its umlaut.
QString monthName(int month)
{
    static const char *names[] = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                                  "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
    return QString::fromUtf8(names[month - 1]);
}

// Stops the process through qFatal when a table can't be created, which is why the callers ignore
// the result. With replace set, tables left by an interrupted build are overwritten.
bool write(const QString &folder, const demo::TableDef &def, const QList<demo::NamedRow> &rows)
{
    demo::DemoTreeOptions options;
    options.replace = true;
    QString error;
    if (!demo::createTable(folder, def, rows, options, &error)) {
        qFatal("%s", qPrintable(error));
        return false;
    }
    return true;
}

// The house: one station, 200 residents, every fifth away somewhere in each month.
// Writing ten years of calendar records one by one takes minutes; the house is kept
// in the temporary folder and built again only when it is missing or incomplete.
struct House {
    // The trailing slash matters: the subfolders and the marker file are appended to this as plain
    // text.
    QString root = QDir::temp().filePath(QStringLiteral("trovix-resident-bench-1/"));
    data::DatabaseSession session;
    stations::Station station;
    shell::ClientSettings client;
    shell::Messages messages{nullptr, {}};
    std::unique_ptr<calendar::Presence> presence;
    // Declared last and so destroyed first, before the session, station, messages and client whose
    // addresses open() puts into its environment.
    std::unique_ptr<residents::ResidentList> list;

    House()
    {
        const QString clientFolder = root + QStringLiteral("1");
        const QString complete = root + QStringLiteral("complete");
        // The marker file is created only after every table is written, so a build that was cut
        // short leaves none and the next run starts over. It records nothing about the contents:
        // after a change to the rows or the constants above, delete the folder or change its name,
        // or the old house is used again.
        if (!QFileInfo::exists(complete))
            writeTables(clientFolder);
        QFile(complete).open(QIODevice::WriteOnly);
        open();
    }

    void writeTables(const QString &clientFolder)
    {
        QDir().mkpath(clientFolder + QStringLiteral("/1"));
        QDir().mkpath(root + QStringLiteral("work"));
        demo::NamedRow stationRow{{"INR", "1"}, {"KBZ", "Rosengarten"}};
        // KZ1 to KZ20, with only KZ13 and KZ19 set.
        for (int i = 1; i <= 20; ++i)
            stationRow.append({QStringLiteral("KZ%1").arg(i), i == 13 || i == 19});
        write(clientFolder, demo::tables::gpStationen(), {stationRow});

        QList<demo::NamedRow> residents, markers, months, periods;
        for (int n = 1; n <= kResidents; ++n) {
            // Month and day come from remainders, and the day stops at 28, so every date is valid:
            // n = 59 gives 4 December 1949. The number in the name is padded to three digits, so
            // that sorting by text gives the numeric order. BNR is 5000 + n here, while the
            // markers, months and periods below carry plain n in theirs.
            residents << demo::NamedRow{{"INTNR", n},
                                        {"BNR", 5000 + n},
                                        {"NAME", QStringLiteral("Name%1").arg(n, 3, 10, QLatin1Char('0'))},
                                        {"Vorname", QStringLiteral("Vorname")},
                                        {"KBZ", QStringLiteral("Name%1, Vorname").arg(n, 3, 10, QLatin1Char('0'))},
                                        {"GEBDAT", QDate(1930 + n % 20, 1 + n % 12, 1 + n % 28)},
                                        {"ZIMMER", QString::number(100 + n)},
                                        {"VersStatus", "Rentner"},
                                        {"VersStatus2", "AOK"},
                                        {"STATION", 1},
                                        {"AKTIV", true},
                                        {"EDAT", QDate(2010, 1, 1)},
                                        {"Anw_Werk", "AN"},
                                        {"Anw_SaSo", "AN"}};
            demo::NamedRow m{{"BNR", n}};
            // Each resident gets one or two of the eight markers: n = 1 has W4, n = 2 has W3 and
            // W8.
            for (int w = 1; w <= 8; ++w)
                m.append({QStringLiteral("W%1").arg(w), (n + w) % 5 == 0});
            markers << m;
            // Every second resident has an earlier stay that ends the day before the current one
            // begins on 1 January 2010.
            if (n % 2 == 0)
                periods << demo::NamedRow{{"INTNR", n}, {"BNR", n}, {"EDAT", QDate(2005, 3, 1)},
                                          {"ADAT", QDate(2009, 12, 31)}, {"Anw_Werk", "AN"}, {"Anw_SaSo", "AN"}};
        }
        // Whole years from 2017 to 2026: 10 x 12 x 200 = 24000 rows, one per resident and month.
        for (int year = kToday.year() - kYears + 1; year <= kToday.year(); ++year)
            for (int month = 1; month <= 12; ++month)
                for (int n = 1; n <= kResidents; ++n) {
                    demo::NamedRow row{{"BNR", n}, {"JAHR", year}, {"Monat", monthName(month)}, {"Monatszahl", month}};
                    const QDate first(year, month, 1);
                    // Only days the month really has are filled, so February 2026 ends at Tag28.
                    // Residents 5, 10, 15 and so on, 40 in all, get KH from the 10th to the 20th.
                    for (int day = 1; day <= first.daysInMonth(); ++day)
                        row.append({QStringLiteral("Tag%1").arg(day, 2, 10, QLatin1Char('0')),
                                    n % 5 == 0 && day >= 10 && day <= 20 ? QStringLiteral("KH") : QStringLiteral("AN")});
                    months << row;
                }
        write(clientFolder, demo::tables::gpBtrStamm(), residents);
        // This table goes into the station's folder below the client's; the others lie in the
        // client folder itself.
        write(clientFolder + QStringLiteral("/1"), demo::tables::pdKennzeichen(), markers);
        write(clientFolder, demo::tables::gpAnwesen(), months);
        write(clientFolder,
              {QStringLiteral("GP_EAZeiten.DB"),
               QStringLiteral("INTNR:I,BNR:I,EDAT:D,ADAT:D,Anw_Werk:A4,Anw_SaSo:A4,EinGrund:A40,AusGrund:A40"), 1},
              periods);
    }

    void open()
    {
        // The session gets its folders before initialise(), and its client and station before the
        // station record is read through it. Both are "1", matching the folders made in
        // writeTables().
        session.setProgramFolder(root);
        session.setWorkFolder(root + QStringLiteral("work"));
        session.initialise();
        session.setClient(QStringLiteral("1"));
        session.setStation(QStringLiteral("1"));
        station.LoadStationRecord(session, QStringLiteral("1"));
        residents::ResidentList::Environment env;
        env.session = &session;
        env.station = &station;
        env.messages = &messages;
        env.client = &client;
        presence = std::make_unique<calendar::Presence>(&session);
        // The real calendar: the first build reads the year, later ones find it cached.
        env.attendance = app::attendanceFromCalendar(*presence);
        list = std::make_unique<residents::ResidentList>(env);
    }
};

// Built on the first call and shared by both benchmarks. They call it ahead of their timed loops,
// so neither building nor opening the house is measured.
House &house()
{
    static House h;
    return h;
}

void BuildResidentList(benchmark::State &state)
{
    House &h = house();
    for (auto _ : state) {
        // Closing is part of the measured time; it comes first so that each pass starts from a
        // closed list.
        h.list->close();
        h.list->BuildResidentList();
        h.list->FilterActiveResidents();
        benchmark::DoNotOptimize(h.list->count());
    }
    state.counters["residents"] = double(h.list->count());
}

void BuildResidentGrid(benchmark::State &state)
{
    House &h = house();
    QTemporaryDir settings;
    QWidget window;
    auto *area = new grids::ui::WorkPlace(QStringLiteral("BTRWorkPlace"), &window);
    // Declared after the window and the settings folder, so it is destroyed while both still
    // exist.
    grids::ui::ButtonGrids grids(grids::ui::ButtonGrids::Options{1280, settings.path(), true, false, {}});
    window.resize(1280, 768);
    area->setGeometry(0, 0, 1280, 700);
    window.show();
    int buttons = 0;
    for (auto _ : state) {
        residents::ui::GenBTRSelectButtons(grids, area, *h.list);
        QCoreApplication::processEvents();   // painted once, as the nurse sees it
        // Clearing away the buttons is not timed. They are counted before freeRange() empties the
        // range.
        state.PauseTiming();
        buttons = grids.counter(grids::Range::Residents);
        grids.freeRange(grids::Range::Residents);
        // No event loop runs here, and processEvents() leaves objects waiting from deleteLater()
        // alone. Sending their events by hand keeps them from piling up over the passes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["buttons"] = buttons;
}

BENCHMARK(BuildResidentList)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildResidentGrid)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must be set before the QApplication is constructed, since that is when Qt chooses its
    // platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Installed before any benchmark runs, so the house is opened with the time fixed at 9:00 on
    // kToday.
    FixedClock clock(QDateTime(kToday, QTime(9, 0)));
    Clock::install(&clock);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The clock is a local of main, so the pointer to it is withdrawn before it goes out of scope.
    Clock::install(nullptr);
    return 0;
}
