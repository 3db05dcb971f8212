// The seven-day report list of a station of 40 residents: 850 reports of 1 to 4 KB
// of text each, one resident per group and page run, laid out, written as PDF, and
// shown (loaded by the viewer's PDF engine with its first page rendered at the width
// of a 1024 pixel screen). The target for writing and showing is under 2 s. The same
// list once more with the bodies stored as the main program's editor writes them (RTF)
// and printed as formatted text, their reading timed with the rest.
#include "printing/bands.h"
#include "printing/lists/remarktext.h"
#include "printing/layout.h"
#include "printing/pdfoutput.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace trovix::printing;
using namespace Qt::StringLiterals;

namespace {

// Residents get neighbouring blocks of reports: 850 over 40 is 21.25, so a block has 21 or 22 of
// them.
constexpr int kResidents = 40;
constexpr int kReports = 850;
// Each call of reportValues starts from this seed again, so the plain and the RTF benchmark carry
// the same words in the same order.
constexpr quint32 kSeed = 20261214;

// A body as the rich-text editor stores it: paragraphs, a word in bold now and then.
QString asRtf(const QString &text)
{
    QString rtf = u"{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fnil\\fcharset0 MS Sans Serif;}}"
                  u"\\viewkind4\\uc1\\pard\\f0\\fs16 "_s;
    // Counts words across line breaks, so the 17th, 34th and so on of the whole body are bold,
    // wherever the lines end.
    int word = 0;
    for (const QString &line : text.split(u'\n')) {
        // Bodies normally end in a space or a line break; skipping empty parts keeps that trailing
        // space from counting as a word.
        for (const QString &w : line.split(u' ', Qt::SkipEmptyParts)) {
            QString escaped = w;
            // The codes are the characters' positions in code page 1252, which the RTF header
            // declares. Only these four are replaced, which covers the non-ASCII letters of the
            // word pool; a pool with capital umlauts, braces or backslashes would need more
            // escapes here.
            escaped.replace(u"ä"_s, u"\\'e4"_s).replace(u"ö"_s, u"\\'f6"_s).replace(u"ü"_s, u"\\'fc"_s).replace(u"ß"_s, u"\\'df"_s);
            rtf += ++word % 17 == 0 ? u"\\b "_s + escaped + u"\\b0 "_s : escaped + u' ';
        }
        rtf += u"\\par\r\n"_s;
    }
    return rtf + u"}\r\n"_s;
}

// Makes the field values of every report, keyed by the names that reportList binds with field()
// and key(). A field renamed on one side must be renamed on the other. With rtf set only the text
// differs, since asRtf draws no random numbers.
QList<QVariantHash> reportValues(bool rtf)
{
    static const QStringList pool = QStringLiteral(
        "Bewohnerin hat gut geschlafen und am Morgen selbständig gefrühstückt. Blutdruck gemessen, Werte im "
        "Normbereich. Mobilisation im Flur mit Rollator, etwa zwanzig Minuten, danach müde. Angehörige haben "
        "angerufen und nach dem Befinden gefragt. Wundversorgung am linken Unterschenkel nach Plan, Wunde "
        "reizlos. Trinkmenge bis Mittag 800 ml, zum Trinken erinnert. Nachmittags Teilnahme an der Singgruppe.")
                                       .split(u' ');
    QRandomGenerator random(kSeed);
    QList<QVariantHash> rows;
    for (int i = 0; i < kReports; ++i) {
        // 1024 to 4095 characters. The loop below stops at the first word that reaches the length,
        // so a body may run over by part of a word.
        const int length = 1024 + int(random.bounded(3 * 1024));
        QString text;
        // About one word in twelve is followed by a line break instead of a space, which gives
        // paragraphs of uneven length.
        while (text.size() < length)
            text += pool[random.bounded(int(pool.size()))] + (random.bounded(12) == 0 ? u'\n' : u' ');
        // Integer division keeps the rows ordered by resident, as grouping needs: i = 0 to 21 give
        // 0, i = 22 gives 880 / 850 = 1, and i = 849 gives 39.
        const int resident = i * kResidents / kReports;
        rows.append({{u"resident"_s, u"Bewohner %1"_s.arg(resident + 1, 2, 10, QLatin1Char('0'))},
                     {u"date"_s, QDate(2026, 12, 7).addDays(i % 7)},
                     {u"time"_s, QTime(6 + i % 14, (i * 7) % 60)},
                     {u"summary"_s, u"Pflegebericht %1"_s.arg(i + 1)},
                     {u"user"_s, u"SB"_s},
                     {u"shift"_s, i % 3 == 0 ? u"Früh"_s : u"Spät"_s},
                     {u"text"_s, rtf ? asRtf(text) : text}});
    }
    return rows;
}

RowList reportRows()
{
    return RowList(reportValues(false));
}

// A text element one line high. The text may be fixed, a field of the row or the page number, as
// the callers below show; they change height, font or growth on the returned copy before adding it
// to a band.
Text cell(double left, double width, Dyn<QString> text, double top = 0, bool bold = false)
{
    Text t;
    t.left = left;
    t.top = top;
    t.width = width;
    t.height = 5;
    t.text = std::move(text);
    t.font.bold = bold;
    return t;
}

// Builds the page header, the resident group, the detail band and the footer. Each band is copied
// into the report when it is pushed, so its elements must be complete by then. With rich set, the
// rows' text must already have gone through printableRichText.
Printout reportList(bool rich = false)
{
    Printout report;
    report.title = u"Berichte der letzten 7 Tage"_s;
    Band header;
    header.height = 24;
    Text title = cell(0, 190, u"Berichte über Bewohner"_s, 0, true);
    title.font.points = 14;
    title.height = 8;
    header.elements = {title,
                       cell(0, 30, u"Mandant:"_s, 9),
                       cell(30, 100, u"(1) Haus am See"_s, 9),
                       cell(0, 30, u"Zeitraum:"_s, 14),
                       cell(30, 100, u"07.12.2026 - 14.12.2026"_s, 14)};
    const QStringList captions{u"Datum"_s, u"Uhrzeit"_s, u"Kurzbeschreibung"_s, u"angelegt von"_s, u"in Schicht"_s,
                               u"Signalfarbe"_s};
    // Seven edges for six captions: each width is the distance to the next edge, so the third
    // column runs from 40 to 120. The detail cells below repeat these positions as plain numbers
    // and must be moved along with them.
    const double columns[] = {0, 22, 40, 120, 145, 168, 190};
    for (int i = 0; i < captions.size(); ++i)
        header.elements.push_back(cell(columns[i], columns[i + 1] - columns[i], captions[i], 19, true));
    header.elements.push_back(Line{0, 24, 190, 24, 0.3});
    report.pageHeader.push_back(header);

    Group resident;
    resident.key = key(u"resident"_s);
    resident.startsNewPage = true;
    resident.repeatOnNewPage = true;
    Band groupLine;
    groupLine.height = 7;
    groupLine.elements.push_back(cell(0, 190, field(u"resident"_s), 1, true));
    resident.header.push_back(groupLine);
    report.groups.push_back(resident);

    Band detail;
    detail.height = 13;
    detail.elements = {cell(0, 22, field(u"date"_s)),
                       cell(22, 18, field(u"time"_s)),
                       cell(40, 80, field(u"summary"_s)),
                       cell(120, 25, field(u"user"_s)),
                       cell(145, 23, field(u"shift"_s)),
                       Box{170, 1, 8, 3, QColor(Qt::white)},
                       cell(0, 20, u"Bericht:"_s, 6, true)};
    // The body starts beside its label and takes the remaining 170 of the 190 width. At 1 KB or
    // more it cannot fit the 5 high cell, hence the growth.
    Text body = cell(20, 170, field(u"text"_s), 6);
    body.grows = true;
    body.rich = rich;
    detail.elements.push_back(body);
    detail.elements.push_back(Line{0, 12.5, 190, 12.5, 0.2, QColor(Qt::gray), true});
    report.detail.push_back(detail);

    Band footer;
    footer.height = 6;
    Text credit = cell(0, 150, u"Trovix 2026 | am/von: 14.12.2026 (09:30) / SB"_s, 1);
    credit.font.points = 7;
    Text number = cell(150, 40, pageNumbers(u"Seite %1 von %2"_s), 1);
    // The text names the total number of pages, which is not known until the whole list has been
    // laid out.
    number.late = true;
    number.align = Qt::AlignRight;
    footer.elements = {credit, number};
    report.pageFooter.push_back(footer);
    return report;
}

void LayOutReportList(benchmark::State &state)
{
    const Printout report = reportList();
    const RowList rows = reportRows();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // Nothing is painted here: the writer only serves as the device whose resolution and fonts the
    // measurer works with. The buffer is declared first because the writer needs it for its whole
    // life.
    QPdfWriter writer(&buffer);
    writer.setResolution(1200);
    const TextMeasurer measurer(&writer);
    for (auto _ : state) {
        const Layout layout = layOut(report, rows, measurer);
        state.counters["pages"] = double(layout.pages.size());
        // Keeps the compiler from dropping a layout whose result is otherwise hardly used.
        benchmark::DoNotOptimize(layout.pages.data());
    }
}

// The list and a place to write it, made before the timing starts.
struct ListRun {
    const Printout report = reportList();
    const RowList rows = reportRows();
    QTemporaryDir dir;
    // Initialised from dir, so it must stay declared after it. The folder and the list in it are
    // removed when the run ends.
    const QString path = dir.filePath(u"list.pdf"_s);
    PdfResult result;

    // Writes the list; false, with the benchmark stopped, when it could not.
    bool write(benchmark::State &state)
    {
        // Gets the report and the rows, not a finished layout, so laying out is part of the time.
        // Each iteration writes over the same path, and the result is kept for the caller to
        // compare page counts.
        result = writePdf(report, rows, path);
        if (!result.ok) {
            state.SkipWithError(qPrintable(result.error));
            return false;
        }
        state.counters["pages"] = result.pageCount;
        return true;
    }
};

void WriteReportList(benchmark::State &state)
{
    ListRun run;
    for (auto _ : state) {
        if (!run.write(state))
            return;
    }
}

void WriteAndShowReportList(benchmark::State &state)
{
    ListRun run;
    for (auto _ : state) {
        if (!run.write(state))
            return;
        // A new document for each iteration, so that loading is timed every time. A page count
        // other than the writer's counts as a failure too.
        QPdfDocument document;
        if (document.load(run.path) != QPdfDocument::Error::None || document.pageCount() != run.result.pageCount) {
            state.SkipWithError("the written list could not be shown");
            return;
        }
        const QSizeF points = document.pagePointSize(0);
        // The height follows the page's proportions: an A4 page of 595 by 842 points would become
        // 1024 by 1449 pixels.
        const QImage first = document.render(0, QSize(1024, int(1024 * points.height() / points.width())));
        if (first.isNull()) {
            state.SkipWithError("the first page did not render");
            return;
        }
    }
}

// The bodies stored as RTF: each read and made into rich text as the list does it, then
// the list written and shown as above.
void WriteAndShowRichReportList(benchmark::State &state)
{
    const Printout report = reportList(true);
    const QList<QVariantHash> stored = reportValues(true);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"list.pdf"_s);
    for (auto _ : state) {
        RowList rows;
        // The row is a copy, so stored keeps its RTF and the next iteration has the same
        // conversion to do; insert replaces the text under its existing key.
        for (QVariantHash row : stored) {
            row.insert(u"text"_s, trovix::printlists::printableRichText(row.value(u"text"_s).toString()));
            rows.append(std::move(row));
        }
        const PdfResult result = writePdf(report, rows, path);
        QPdfDocument document;
        if (!result.ok || document.load(path) != QPdfDocument::Error::None || document.pageCount() != result.pageCount) {
            state.SkipWithError(qPrintable(u"not written or not shown: "_s + result.error));
            return;
        }
        const QSizeF points = document.pagePointSize(0);
        if (document.render(0, QSize(1024, int(1024 * points.height() / points.width()))).isNull()) {
            state.SkipWithError("the first page did not render");
            return;
        }
        state.counters["pages"] = result.pageCount;
    }
}

// No iteration count is set, so the library picks one and may call a function several times while
// finding it; the setup before each loop then runs again, outside the timing.
BENCHMARK(LayOutReportList)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteReportList)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteAndShowReportList)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteAndShowRichReportList)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must come before the application object, which picks its platform plugin when constructed.
    // Offscreen lets the benchmark run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::printf("seed %u, %d reports of %d residents\n", kSeed, kReports, kResidents);
    // TROVIX_KEEP_PDF=path writes the list there first, to look at what is timed.
    if (qEnvironmentVariableIsSet("TROVIX_KEEP_PDF")) {
        // Writes the plain list, not the RTF one, before any benchmark runs. A failure is only
        // printed, and the benchmarks still follow.
        const RowList rows = reportRows();
        const PdfResult kept = writePdf(reportList(), rows, qEnvironmentVariable("TROVIX_KEEP_PDF"));
        std::printf("kept: %s\n", kept.ok ? "yes" : qPrintable(kept.error));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
