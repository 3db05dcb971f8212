// The doctor's order print of one resident on a station of 40 whose order table holds
// ten years of orders (3000, most of them stopped, ended or cancelled, many with
// remarks in RTF): the work copy of the table with its companion files, reading and filtering
// the copy, the master data and the resident line, laying out the three pages and
// writing the PDF. The target for all of it together is under 500 ms.
#include "liststation.h"

#include "common/clock.h"
#include "data/session.h"
#include "demotree.h"
#include "medication/orderprint.h"
#include "printing/lists/listcontext.h"
#include "printing/lists/workcopy.h"
#include "printing/pdfoutput.h"
#include "residents/residentlist.h"
#include "stations/stations.h"
#include "shell/messages.h"
#include "shell/settings/clientsettings.h"
#include "users/login.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace trovix;
using namespace Qt::StringLiterals;

namespace {

// Fills a demo station with rows computed from loop counters, so each run times the same data,
// then measures the order print as a whole and two of its parts separately. main fixes the date,
// builds the station and stores its address in a global, which the benchmark functions read
// because they are registered before main starts. A pass that fails, or that writes another number
// of pages than expected, ends its benchmark with an error instead of a figure.
constexpr int kResidents = 40;
constexpr int kLivePerResident = 15;
constexpr int kHistoryPerResident = 60;
// Must lie between 1 and kResidents: build() gives the larger set of live orders to the resident
// with this number, and orderCount() counts on exactly one such resident.
constexpr int kPrinted = 7;               // the resident whose orders are printed
constexpr int kPrintedOrders = 28;
// A check, not a setting: both benchmarks that write a PDF stop when the page count differs. It
// has to be adjusted along with kPrintedOrders, the remarks or the layout if these change the
// length of the print.
constexpr int kPages = 3;
// The dates of orders and the start of care levels are counted back from this day, and main sets
// the clock to it, so the age of the data does not depend on when the benchmark runs.
const QDate kToday(2026, 12, 14);

// A station of client 1 with its order table, residents, care levels and master data.
class Station : public bench::ListStation {
public:
    // Collects all rows in memory first and writes the tables only at the end. False means that a
    // table or the final open failed.
    bool build(QString *error)
    {
        const QString client = root + u"1"_s;
        const QString station = client + u"/1"_s;
        QDir().mkpath(station);
        demo::DemoTreeOptions options;
        QList<demo::NamedRow> residents, levels, master, orders;
        for (int r = 1; r <= kResidents; ++r) {
            residents << demo::NamedRow{{u"INTNR"_s, r}, {u"KBZ"_s, u"Bewohner %1, Anna"_s.arg(r, 2, 10, QLatin1Char('0'))},
                                        {u"AKTIV"_s, true}, {u"STATION"_s, 1}};
            levels << demo::NamedRow{{u"BNR"_s, r}, {u"VON"_s, kToday.addDays(-3000)}, {u"BIS"_s, QDate(2099, 12, 31)},
                                     {u"PSTUFE"_s, u"Pflegegrad 3"_s}};
        }
        for (int m = 1; m <= 120; ++m)
            master << demo::NamedRow{{u"INTNR"_s, m}, {u"Medikament"_s, u"Medikament %1 mg"_s.arg(m * 5)},
                                     {u"Wirkstoff"_s, u"Wirkstoff %1"_s.arg(m)}, {u"MedKategorie"_s, u"Gruppe %1"_s.arg(m % 12)}};
        // Runs on across all residents, so INTNR is unique in the whole order table and not just
        // per resident.
        int key = 0;
        const char *groups[] = {"A", "A", "A", "C", "E", "G", "I"};
        // Everything about an order follows from the resident number and n. For resident 7 and n =
        // 0, MedID is 1 + 49 % 120 = 50 and the name "Medikament 250 mg", which is what master row
        // 50 holds; the two formulas must stay in step.
        auto order = [&](int bnr, int n, bool live) {
            demo::NamedRow row{{u"INTNR"_s, ++key},
                               {u"BNR"_s, bnr},
                               {u"DATUM"_s, kToday.addDays(-30 - n)},
                               {u"VerordGruppe"_s, QString::fromLatin1(groups[n % 7])},
                               {u"VON"_s, QDateTime(kToday.addDays(-30 - n * 40), QTime(0, 0))},
                               {u"MedID"_s, QString::number(1 + (bnr * 7 + n) % 120)},
                               {u"Medikament"_s, u"Medikament %1 mg"_s.arg((1 + (bnr * 7 + n) % 120) * 5)},
                               {u"Einheit"_s, u"Tbl."_s},
                               {u"Morgens"_s, u"1"_s},
                               {u"Abends"_s, n % 2 ? u"1/2"_s : u"1"_s},
                               {u"Kuerzel"_s, u"SB"_s},
                               {u"VerordArztName"_s, u"Dr. med. Hartmann"_s},
                               {u"BTM"_s, n % 11 == 0}};
            if (n % 3 == 0)
                row << demo::NamedRow{{u"Reserve1"_s, u"1"_s}, {u"Res1Zeit"_s, u"10:00:00"_s}};
            // As the main program's editor stores a remark: RTF with a word in bold.
            if (n % 4 == 0)
                row.append({u"VOBemerkung"_s,
                            u"{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fnil\\fcharset0 MS Sans "
                            u"Serif;}}\\viewkind4\\uc1\\pard\\f0\\fs16 Vor der Gabe Puls und Blutdruck messen; bei Werten "
                            u"unter 100 systolisch \\b nicht\\b0  geben und den Hausarzt verst\\'e4ndigen. Verordnung %1.\\par\r\n}"_s
                                .arg(key)});
            // The same n picks group "C" in the list above, so it is the orders of that group that
            // carry this text.
            if (n % 7 == 3)
                row.append({u"AbgesetztArztZulNr"_s, u"Schmerzen"_s});
            // Orders that are no longer live end in one of three ways, in turn by n % 3: stopped
            // by a doctor, past their end date, or cancelled. The end date stays after the start:
            // n = 28 starts 30 + 28 * 40 = 1150 days back and ends 28 * 30 = 840 days back.
            if (!live) {
                if (n % 3 == 0)
                    row.append({u"ABGESETZTARZTNAME"_s, u"Dr. med. Weber"_s});
                else if (n % 3 == 1)
                    row.append({u"BIS"_s, QDateTime(kToday.addDays(-n * 30), QTime(0, 0))});
                else
                    row.append({u"STORNOID"_s, QString::number(n)});
            }
            orders << row;
        };
        for (int r = 1; r <= kResidents; ++r) {
            // n runs on from the live orders into the history: 0 to 27 live and 28 to 87 past for
            // the printed resident, 0 to 14 and 15 to 74 for the others. Higher n also means an
            // older start.
            const int live = r == kPrinted ? kPrintedOrders : kLivePerResident;
            for (int n = 0; n < live + kHistoryPerResident; ++n)
                order(r, n, n < live);
        }
        demo::NamedRow stationRow{{u"INR"_s, u"1"_s}, {u"KBZ"_s, u"Wohnbereich 1"_s}};
        for (int i = 1; i <= 20; ++i)
            stationRow.append({u"KZ%1"_s.arg(i), i == 2});
        // The order table goes into the station's folder, the other four into the client's folder
        // above it. The chain stops at the first failure, so open() runs only when all five tables
        // exist.
        return demo::createTable(client, demo::tables::gpStationen(), {stationRow}, options, error)
               && demo::createTable(client, demo::tables::gpBtrStamm(), residents, options, error)
               && demo::createTable(client, demo::tables::gpPstufen(), levels, options, error)
               && demo::createTable(client, demo::tables::gpMedStamm(), master, options, error)
               && demo::createTable(station, demo::tables::pdArztVer(), orders, options, error) && open(error);
    }

    // The bytes of the order table and its companion files, as the work copy copies them.
    qint64 tableBytes() const
    {
        qint64 bytes = 0;
        for (const QFileInfo &f : QDir(root + u"1/1"_s).entryInfoList({u"PD_ARZTVER.*"_s}, QDir::Files))
            bytes += f.size();
        return bytes;
    }

    // Mirrors the loops in build(): 39 * (15 + 60) + 28 + 60 = 3013. A change there needs the same
    // change here, as the reported counts come from this sum.
    int orderCount() const { return (kResidents - 1) * (kLivePerResident + kHistoryPerResident) + kPrintedOrders + kHistoryPerResident; }


};

// Points to a local of main and is set only after a successful build, before the first benchmark
// runs.
Station *g_station = nullptr;

// Turns anything the prompter recorded into a benchmark error, as a pass that raised a message did
// not do the plain work to be timed. It does not clear the record.
bool told(benchmark::State &state)
{
    if (g_station->prompter.said.isEmpty())
        return false;
    state.SkipWithError(qPrintable(g_station->prompter.said.join(u" / "_s)));
    return true;
}

// Work copy, reading, layout and PDF: what the nurse waits for after the button.
void PrintOrdersOfOneResident(benchmark::State &state)
{
    const QString path = g_station->dir.filePath(u"order.pdf"_s);
    for (auto _ : state) {
        const printlists::PreparedList list = medication::prepareCurrentOrders(g_station->context, kPrinted);
        // If told() has already reported, its text stays: the library keeps the first error
        // message of a run, so the general one below does not replace it.
        if (!list.ok || told(state)) {
            state.SkipWithError("the print could not be prepared");
            return;
        }
        // The rows are reached through a pointer, hence the check of list.ok first. Each pass
        // writes to the same path, and the prepared list is also destroyed within the timed pass.
        const printing::PdfResult written = printing::writePdf(list.printout, *list.rows, path);
        if (!written.ok || written.pageCount != kPages) {
            state.SkipWithError(qPrintable(u"written: %1, %2 pages"_s.arg(written.error).arg(written.pageCount)));
            // SkipWithError does not leave the loop by itself, so the return is needed.
            return;
        }
        state.counters["pages"] = written.pageCount;
        state.counters["orders printed"] = list.rows->rowCount();
    }
    state.counters["orders in the table"] = g_station->orderCount();
}

// Only the work copy of the order table with its companion files.
void CopyOrderTable(benchmark::State &state)
{
    for (auto _ : state) {
        // The copy lives for one pass, so its destruction is part of the time too.
        const printlists::WorkCopy copy = printlists::consolidate(g_station->context, u"PD_ARZTVER.DB"_s);
        if (!copy.made || told(state)) {
            state.SkipWithError("the work copy could not be made");
            return;
        }
    }
    state.counters["orders in the table"] = g_station->orderCount();
    // Summed after the loop, so listing the folder is not timed.
    state.counters["table bytes"] = double(g_station->tableBytes());
}

// Only laying out the three pages and writing the PDF of a print prepared before.
void WriteOrderPrint(benchmark::State &state)
{
    // Prepared once outside the loop and therefore not timed; each pass lays out the same rows
    // again.
    const printlists::PreparedList list = medication::prepareCurrentOrders(g_station->context, kPrinted);
    if (!list.ok) {
        state.SkipWithError("the print could not be prepared");
        return;
    }
    const QString path = g_station->dir.filePath(u"written.pdf"_s);
    for (auto _ : state) {
        const printing::PdfResult written = printing::writePdf(list.printout, *list.rows, path);
        if (!written.ok || written.pageCount != kPages) {
            state.SkipWithError(qPrintable(u"written: %1, %2 pages"_s.arg(written.error).arg(written.pageCount)));
            return;
        }
    }
}

BENCHMARK(PrintOrdersOfOneResident)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyOrderTable)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteOrderPrint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Has to come before the QGuiApplication, which picks its platform plugin when constructed;
    // with "offscreen" no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    FixedClock clock(QDateTime(kToday, QTime(9, 30)));
    // Installed before any print is prepared, so that code asking Clock for the date gets the day
    // the rows were dated from.
    Clock::install(&clock);
    Station station;
    QString error;
    if (!station.build(&error)) {
        std::fprintf(stderr, "cannot build the station: %s\n", qPrintable(error));
        return 1;
    }
    g_station = &station;
    // TROVIX_KEEP_PDF=path writes the print there first, to look at what is timed.
    if (qEnvironmentVariableIsSet("TROVIX_KEEP_PDF")) {
        const printlists::PreparedList list = medication::prepareCurrentOrders(station.context, kPrinted);
        // When preparing failed, an empty result stands in, so the rows are not dereferenced.
        const printing::PdfResult kept =
            list.ok ? printing::writePdf(list.printout, *list.rows, qEnvironmentVariable("TROVIX_KEEP_PDF")) : printing::PdfResult{};
        std::printf("kept: %s, %d pages\n", kept.ok ? "yes" : qPrintable(kept.error), kept.pageCount);
    }
    std::printf("%d orders of %d residents; resident %d has %d live orders\n", station.orderCount(), kResidents,
                kPrinted, kPrintedOrders);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Takes the local clock out of use before it is destroyed at the end of main.
    Clock::install(nullptr);
    return 0;
}
