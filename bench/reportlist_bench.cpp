// The seven-day care report list of a station of 40 residents as the terminal makes
// it: 850 reports of the last seven days (1 to 4 KB of text each, stored as the main
// program's rich-text editor writes them) among a year of older and cancelled ones in
// the station's PD_BERICHTE.DB; the work copy, reading and filtering it, the rich text
// of every body, the layout with one resident after the other, the PDF, and showing it
// (loaded by the viewer's PDF engine with its first page rendered at the width of a
// 1024 pixel screen). The target for all of it is under 2 s.
#include "liststation.h"

#include "common/clock.h"
#include "data/session.h"
#include "demotree.h"
#include "printing/lists/listcontext.h"
#include "printing/lists/reportlists.h"
#include "printing/pdfoutput.h"
#include "residents/residentlist.h"
#include "shell/messages.h"
#include "shell/settings/clientsettings.h"
#include "stations/stations.h"
#include "users/login.h"

#include <QDir>
#include <QGuiApplication>
#include <QPdfDocument>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace trovix;
using namespace Qt::StringLiterals;

namespace {

constexpr int kResidents = 40;
constexpr int kRecent = 850;       // within the last seven days, not cancelled
constexpr int kOlder = 3000;       // older than seven days, or cancelled
constexpr quint32 kSeed = 20261214;
const QDate kToday(2026, 12, 14);

QString rtfBody(QRandomGenerator &random)
{
    static const QStringList pool = QStringLiteral(
        "Bewohnerin hat gut geschlafen und am Morgen selbständig gefrühstückt. Blutdruck gemessen, Werte im "
        "Normbereich. Mobilisation mit Rollator über den Flur, Gangbild sicher. Angehörige telefonisch über den "
        "Arzttermin informiert. Medikamente nach Plan gegeben, keine Auffälligkeiten. Wundverband gewechselt, Wunde "
        "reizlos. Trinkmenge bis Mittag 800 ml, zum Trinken erinnert. Nachmittags Teilnahme an der Singgruppe.")
                                       .split(u' ');
    const int length = 1024 + int(random.bounded(3 * 1024));
    QString rtf = u"{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fnil\\fcharset0 MS Sans Serif;}}"
                  u"\\viewkind4\\uc1\\pard\\f0\\fs16 "_s;
    int words = 0;
    while (rtf.size() < length) {
        QString w = pool.at(int(random.bounded(pool.size())));
        w.replace(u"ä"_s, u"\\'e4"_s).replace(u"ö"_s, u"\\'f6"_s).replace(u"ü"_s, u"\\'fc"_s).replace(u"ß"_s, u"\\'df"_s);
        rtf += ++words % 17 == 0 ? u"\\b "_s + w + u"\\b0 "_s : w + u' ';
        if (words % 40 == 0)
            rtf += u"\\par\r\n"_s;
    }
    return rtf + u"\\par\r\n}\r\n"_s;
}

class Station : public bench::ListStation {
public:
    bool build(QString *error)
    {
        const QString station = stationFolder();
        QDir().mkpath(station);
        QList<demo::NamedRow> residents, reports;
        for (int r = 1; r <= kResidents; ++r)
            residents << demo::NamedRow{{u"INTNR"_s, r}, {u"KBZ"_s, u"Bewohner %1, Anna"_s.arg(r, 2, 10, QLatin1Char('0'))},
                                        {u"AKTIV"_s, true}, {u"STATION"_s, 1}};
        QRandomGenerator random(kSeed);
        auto report = [&](int n, int daysAgo, bool cancelled) {
            demo::NamedRow row{{u"BNR"_s, 1 + n % kResidents},
                               {u"Datum"_s, kToday.addDays(-daysAgo)},
                               {u"Uhrzeit"_s, QTime(6 + n % 16, n % 60)},
                               {u"KUERZEL"_s, u"SB"_s},
                               {u"SCHICHT"_s, n % 3 == 0 ? u"Frühschicht"_s : u"Spätschicht"_s},
                               {u"SCHICHTCOLOR"_s, u"clBlack"_s},
                               {u"Kurzbeschreibung"_s, u"Pflegebericht %1"_s.arg(n)},
                               {u"Bericht"_s, rtfBody(random)}};
            if (n % 9 == 0)
                row.append({u"SignalColor"_s, 255});
            if (cancelled)
                row.append({u"STORNOID"_s, u"ST%1"_s.arg(n)});
            reports << row;
        };
        int n = 0;
        for (int i = 0; i < kOlder; ++i, ++n)
            report(n, i % 10 == 0 ? int(random.bounded(8)) : 8 + int(random.bounded(358)), i % 10 == 0);
        for (int i = 0; i < kRecent; ++i, ++n)
            report(n, int(random.bounded(8)), false);
        demo::NamedRow stationRow{{u"INR"_s, u"1"_s}, {u"KBZ"_s, u"Wohnbereich 1"_s}};
        const demo::TableDef reportTable{
            u"PD_Berichte.DB"_s,
            u"ID:+,BNR:I,Datum:D,Uhrzeit:T,KUERZEL:A20,SCHICHT:A40,SCHICHTCOLOR:A20,Kurzbeschreibung:A80,Bericht:M50,"
            "SignalColor:I,B:L,V:L,E:L,BVE_Image:G,MasterID:A20,Bezug:A20,STORNOID:A12"_s,
            1,
            {},
            32};
        demo::DemoTreeOptions options;
        if (!demo::createTable(clientFolder(), demo::tables::gpStationen(), {stationRow}, options, error)
            || !demo::createTable(clientFolder(), demo::tables::gpBtrStamm(), residents, options, error)
            || !demo::createTable(station, reportTable, reports, options, error))
            return false;
        return open(error);
    }
};

Station *g_station = nullptr;

printlists::PreparedList prepareStationList()
{
    return printlists::prepareReportList(
        g_station->context, printlists::lastSevenDays(printlists::ReportSelection::Table::Reports, std::nullopt),
        u"Berichte der letzten 7 Tage"_s);
}

// Everything from the touch to the first page on the screen.
void SevenDayReportListOfAStationWrittenAndShown(benchmark::State &state)
{
    const QString path = g_station->dir.filePath(u"reports.pdf"_s);
    for (auto _ : state) {
        const printlists::PreparedList list = prepareStationList();
        if (!list.ok || !g_station->prompter.said.isEmpty() || list.rows->rowCount() != kRecent) {
            state.SkipWithError(qPrintable(u"not prepared: %1"_s.arg(g_station->prompter.said.join(u" / "_s))));
            return;
        }
        const printing::PdfResult written = printing::writePdf(list.printout, *list.rows, path);
        QPdfDocument document;
        if (!written.ok || document.load(path) != QPdfDocument::Error::None || document.pageCount() != written.pageCount) {
            state.SkipWithError(qPrintable(u"not written or not shown: "_s + written.error));
            return;
        }
        const QSizeF points = document.pagePointSize(0);
        if (document.render(0, QSize(1024, int(1024 * points.height() / points.width()))).isNull()) {
            state.SkipWithError("the first page did not render");
            return;
        }
        state.counters["reports"] = list.rows->rowCount();
        state.counters["pages"] = written.pageCount;
    }
}

// The part before the layout: work copy, reading, filtering, the rich text of the bodies.
void SevenDayReportListOfAStationPrepared(benchmark::State &state)
{
    for (auto _ : state) {
        const printlists::PreparedList list = prepareStationList();
        if (!list.ok || list.rows->rowCount() != kRecent) {
            state.SkipWithError("not prepared");
            return;
        }
    }
}

BENCHMARK(SevenDayReportListOfAStationWrittenAndShown)->Unit(benchmark::kMillisecond);
BENCHMARK(SevenDayReportListOfAStationPrepared)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    FixedClock clock(QDateTime(kToday, QTime(9, 30)));
    Clock::install(&clock);
    Station station;
    QString error;
    if (!station.build(&error)) {
        std::fprintf(stderr, "the station cannot be built: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("seed %u\n", kSeed);
    g_station = &station;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Clock::install(nullptr);
    return 0;
}
