// Colours on the written pages, rendered with pdftoppm and sampled: alternating row
// shading (also from one print to the next), cell backgrounds, boxes, pictures,
// lines, and the background of a band split over two pages.

#include "pdftools.h"
#include "testprintout.h"

#include "printing/pdfoutput.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

using namespace trovix::printing;
using namespace trovix::test;
using namespace Qt::StringLiterals;

namespace {

// About 2 pixels to the millimetre: a 10 mm row is some 20 pixels high, enough for a sample in its
// middle to stay clear of the edges.
constexpr int Dpi = 50;
// framedPrintout(): 10 mm margin and a 10 mm page header above the first band.
constexpr double ListTop = 20;

const QColor White(255, 255, 255);
const QColor Silver(192, 192, 192);
const QColor Green(122, 219, 81);
const QColor LightRed(249, 126, 123);

struct Sample {
    int page = 1;
    double x = 0, y = 0; // millimetres from the page's top left corner
    QColor color;
};

// One report with its data and the colours expected on its pages. The test table holds the
// function that builds a case, not the case itself, so bands and shadings are made afresh when the
// test row runs.
struct ColourCase {
    Printout printout = framedPrintout();
    RowList rows;
    QList<Sample> samples;
};
using MakeColourCase = std::function<ColourCase()>;

// Rows of 10 mm; samples in the right half, where no text is.
QList<Sample> rowSamples(const QList<QColor> &colors)
{
    QList<Sample> out;
    // The text field ends at 110 mm (10 mm margin and 100 mm width), so x = 150 meets background
    // only. The third row, i = 2, is sampled at 20 + 20 + 5 = 45 mm.
    for (int i = 0; i < colors.size(); ++i)
        out.append({1, 150, ListTop + 10 * i + 5, colors[i]});
    return out;
}

ColourCase alternatingShading()
{
    ColourCase c;
    Band row = textBand(u"row"_s, 10, field(u"id"_s));
    // The shading is held by a shared pointer, so the copy of the band pushed into the printout
    // counts on in the same object.
    row.shading = std::make_shared<Shading>(White, Silver);
    c.printout.detail.push_back(row);
    c.rows = numberedRows(5);
    c.samples = rowSamples({White, Silver, White, Silver, White});
    return c;
}

ColourCase suppressedRowsTakeNoColour()
{
    ColourCase c;
    Band row = textBand(u"row"_s, 10, field(u"id"_s));
    row.shading = std::make_shared<Shading>(White, Silver);
    row.printIf = [](const Scope &s) { return s.row.value(u"show"_s).toBool(); };
    c.printout.detail.push_back(row);
    // Rows 1 and 2 are not printed, so rows 0, 3, 4 and 5 close up and stand at 20, 30, 40 and 50
    // mm. That is why six rows have only four samples.
    c.rows = numberedRows(6, [](int i, QVariantHash &r) { r[u"show"_s] = i != 1 && i != 2; });
    c.samples = rowSamples({White, Silver, White, Silver});
    return c;
}

// Any number other than 1 and 2 gives white, and so does a missing value, which toInt() reads as
// 0.
QColor stateColor(int state)
{
    return state == 1 ? Green : state == 2 ? LightRed : White;
}

ColourCase cellBackgrounds()
{
    ColourCase c;
    Band row;
    row.height = 10;
    row.background = Silver;
    for (int cell = 0; cell < 3; ++cell) {
        Text label;
        label.left = 40 * cell;
        label.width = 40;
        label.height = 10;
        label.text = QString::number(cell + 1) + u". Punkt"_s;
        const QString name = u"state%1"_s.arg(cell + 1);
        // `name` is captured by value because the function is called during printing, long after
        // this loop pass has ended.
        label.background = [name](const Scope &s) { return stateColor(s.row.value(name).toInt()); };
        row.elements.push_back(label);
    }
    c.printout.detail.push_back(row);
    c.rows.append({{u"state1"_s, 2}, {u"state2"_s, 0}, {u"state3"_s, 1}});
    c.rows.append({{u"state1"_s, 0}, {u"state2"_s, 1}, {u"state3"_s, 2}});
    const QList<QColor> expected{LightRed, White, Green, White, Green, LightRed};
    // Each sample lies 5 mm before the cell's right edge and 2 mm above its bottom. For i = 4, the
    // second cell of the second row, that is x = 10 + 40 + 35 = 85 and y = 20 + 10 + 8 = 38, where
    // state2 = 1 makes it green.
    for (int i = 0; i < expected.size(); ++i)
        c.samples.append({1, 10.0 + 40 * (i % 3) + 35, ListTop + 10 * (i / 3) + 8, expected[i]});
    // Between and beside the cells, the band's own background.
    c.samples.append({1, 180, ListTop + 5, Silver});
    return c;
}

// A single flat colour, so fitting the picture into its 8 mm square does not change what a sample
// in the middle shows.
QImage filled(const QColor &color)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

ColourCase boxesPicturesAndLines()
{
    ColourCase c;
    Band row;
    row.height = 20;
    Box signal;
    signal.left = 10;
    signal.top = 2;
    signal.width = 8;
    signal.height = 8;
    signal.fill = [](const Scope &s) { return QColor(s.row.text(u"signal"_s)); };
    row.elements.push_back(signal);
    Image picture;
    picture.left = 30;
    picture.top = 2;
    picture.width = 8;
    picture.height = 8;
    picture.image = filled(QColor(255, 128, 0));
    row.elements.push_back(picture);
    Line rule;
    rule.x1 = 0;
    rule.x2 = 190;
    rule.y1 = rule.y2 = 15;
    rule.width = 1;
    rule.color = QColor(0, 0, 255);
    row.elements.push_back(rule);
    c.printout.detail.push_back(row);
    c.rows.append({{u"signal"_s, u"#ff0000"_s}});
    // Element positions count from the band's corner, which lies at 10/20 mm on the page. The box
    // covers 20 to 28 mm across and 22 to 30 mm down, so 24/26 is its centre; the picture's centre
    // is 44/26. The last sample is 3 mm below the line, where a band without a background leaves
    // the paper white.
    c.samples = {{1, 10 + 14, ListTop + 6, QColor(255, 0, 0)},
                 {1, 10 + 34, ListTop + 6, QColor(255, 128, 0)},
                 {1, 100, ListTop + 15, QColor(0, 0, 255)},
                 {1, 100, ListTop + 18, White}};
    return c;
}

ColourCase splitBandKeepsItsBackground()
{
    ColourCase c;
    Band row = textBand(u"row"_s, 10, field(u"text"_s), true);
    row.background = QColor(255, 255, 160);
    c.printout.detail.push_back(row);
    QStringList lines;
    // The text has to be long enough to reach past 25 mm on page 2 and short enough to end before
    // 250 mm there. With 259 mm of list room on page 1, this holds for lines of roughly 2.2 to 4.1
    // mm; another font size may need another count.
    for (int i = 0; i < 120; ++i)
        lines << u"Zeile %1"_s.arg(i);
    c.rows.append({{u"text"_s, lines.join(u'\n')}});
    c.samples = {{1, 150, ListTop + 5, QColor(255, 255, 160)},
                 {1, 150, 250, QColor(255, 255, 160)},
                 {2, 150, ListTop + 5, QColor(255, 255, 160)},
                 // Below the last line on page 2 the band has ended.
                 {2, 150, 250, White}};
    return c;
}

bool near(const QColor &a, const QColor &b)
{
    // Leaves room for rounding in the renderer while keeping the test colours apart: White and
    // Silver, for one, differ by 63 in each channel.
    constexpr int tolerance = 12;
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

QColor pixel(const QImage &page, double x, double y)
{
    return page.pixelColor(int(x * Dpi / 25.4), int(y * Dpi / 25.4));
}

QString describe(const QColor &color)
{
    return u"(%1,%2,%3)"_s.arg(color.red()).arg(color.green()).arg(color.blue());
}

// A failed check leaves only this function: the test is marked as failed, but the caller runs on
// unless it asks for that itself.
void checkSamples(const QString &path, const QList<Sample> &samples)
{
    QMap<int, QImage> pages;
    for (const Sample &sample : samples) {
        // Several samples share a page, so each page is rendered once and kept for the rest of the
        // call.
        if (!pages.contains(sample.page))
            pages.insert(sample.page, pdfPageImage(path, sample.page, Dpi));
        const QImage &page = pages[sample.page];
        QVERIFY2(!page.isNull(), "pdftoppm gave no page");
        const QColor seen = pixel(page, sample.x, sample.y);
        QVERIFY2(near(seen, sample.color), qPrintable(u"page %1 at %2/%3 mm: %4, expected %5"_s.arg(sample.page)
                                                           .arg(sample.x)
                                                           .arg(sample.y)
                                                           .arg(describe(seen), describe(sample.color))));
    }
}

} // namespace

// QTest columns need their types known to the meta-type system, and the macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(MakeColourCase)
Q_DECLARE_METATYPE(CheckBoxTick)

class BandColours : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest calls a slot ending in _data first and then runs the slot of the same name once for
    // each row it added.
    void colours_data();
    void colours();
    void shadingContinuesIntoTheNextPrint();
    void checkBoxes_data();
    void checkBoxes();
    void tickStyleFromNumber_data();
    void tickStyleFromNumber();
    void storedColourNumbers_data();
    void storedColourNumbers();
};

void BandColours::colours_data()
{
    QTest::addColumn<MakeColourCase>("make");
    // The explicit wrapping matters: a bare function name would be stored as a function pointer,
    // which does not match the column's type.
    QTest::newRow("alternating shading") << MakeColourCase(alternatingShading);
    QTest::newRow("suppressed rows take no colour") << MakeColourCase(suppressedRowsTakeNoColour);
    QTest::newRow("cell backgrounds") << MakeColourCase(cellBackgrounds);
    QTest::newRow("boxes, pictures and lines") << MakeColourCase(boxesPicturesAndLines);
    QTest::newRow("split band keeps its background") << MakeColourCase(splitBandKeepsItsBackground);
}

void BandColours::colours()
{
    TROVIX_NEED_POPPLER();
    QFETCH(MakeColourCase, make);
    const ColourCase c = make();
    QTemporaryDir dir;
    const QString path = dir.filePath(u"list.pdf"_s);
    const PdfResult result = writePdf(c.printout, c.rows, path);
    QVERIFY2(result.ok, qPrintable(result.error));
    checkSamples(path, c.samples);
}

// One shading for the whole run: the second print goes on where the first stopped.
void BandColours::shadingContinuesIntoTheNextPrint()
{
    TROVIX_NEED_POPPLER();
    // Kept outside the band so that its count can be read after both prints.
    const auto shading = std::make_shared<Shading>(White, Silver);
    Printout printout = framedPrintout();
    Band row = textBand(u"row"_s, 10, field(u"id"_s));
    row.shading = shading;
    printout.detail.push_back(row);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"list.pdf"_s);
    const RowList rows = numberedRows(3);
    QVERIFY(writePdf(printout, rows, path).ok);
    // Has to come before the second print, which writes to the same path.
    checkSamples(path, rowSamples({White, Silver, White}));
    QVERIFY(writePdf(printout, rows, path).ok);
    // The first print used White, Silver, White, so the fourth row printed takes Silver.
    checkSamples(path, rowSamples({Silver, White, Silver}));
    // Two prints of three rows make six: each printed row takes exactly one colour, and nothing
    // else in the run may take one.
    QCOMPARE(shading->count(), 6);
}

// The two points tell the styles apart: a cross passes through the centre and misses the tick's
// stroke, a tick does the reverse. An unchecked box has to leave both blank.
void BandColours::checkBoxes_data()
{
    QTest::addColumn<CheckBoxTick>("style");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("centreInked");
    QTest::addColumn<bool>("tickInked");
    QTest::newRow("cross, checked") << CheckBoxTick::tsCross << true << true << false;
    QTest::newRow("cross, not checked") << CheckBoxTick::tsCross << false << false << false;
    QTest::newRow("tick, checked") << CheckBoxTick::tsTick << true << false << true;
    QTest::newRow("tick, not checked") << CheckBoxTick::tsTick << false << false << false;
}

// A 10 mm box at 30/22 mm on the page: its frame a unit inside, the diagonals
// through its centre, the tick's first stroke through 31.4/29.3 mm.
void BandColours::checkBoxes()
{
    TROVIX_NEED_POPPLER();
    QFETCH(CheckBoxTick, style);
    QFETCH(bool, checked);
    QFETCH(bool, centreInked);
    QFETCH(bool, tickInked);
    Printout printout = framedPrintout();
    Band band;
    band.height = 14;
    TQRCheckBox box;
    // With the 10 mm margin and the list starting at 20 mm, 20/2 in the band becomes 30/22 on the
    // page.
    box.left = 20;
    box.top = 2;
    box.width = box.height = 10;
    box.TickStyle = style;
    box.Checked = [](const Scope &s) { return s.row.value(u"on"_s).toBool(); };
    band.elements.push_back(box);
    printout.detail.push_back(band);
    RowList rows;
    rows.append({{u"on"_s, checked}});
    QTemporaryDir dir;
    const QString path = dir.filePath(u"list.pdf"_s);
    QVERIFY(writePdf(printout, rows, path).ok);
    // Three times the resolution of the colour samples, about 5.9 pixels to the millimetre,
    // because the lines looked for here are thin.
    constexpr int dpi = 150;
    const QImage page = pdfPageImage(path, 1, dpi);
    QVERIFY(!page.isNull());
    // Thin lines: the darkest pixel around the point.
    auto inked = [&](double x, double y) {
        int darkest = 255;
        // One pixel to each side is about 0.17 mm, which takes up rounding in the position without
        // reaching a neighbouring line.
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                darkest = std::min(darkest, qGray(page.pixel(int(x * dpi / 25.4) + dx, int(y * dpi / 25.4) + dy)));
        return darkest < 128;
    };
    // The middle of each of the four sides, a quarter millimetre inside the 10 mm square.
    QVERIFY2(inked(30.25, 27) && inked(39.75, 27) && inked(35, 22.25) && inked(35, 31.75), "frame missing");
    // A blank point 1 mm further left shows that the frame is not drawn too far out and that the
    // check does not find ink everywhere.
    QVERIFY(!inked(30.25 - 1, 27));
    QCOMPARE(inked(35, 27), centreInked);
    QCOMPARE(inked(31.40, 29.31), tickInked);
}

void BandColours::tickStyleFromNumber_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("known");
    QTest::addColumn<CheckBoxTick>("style");
    QTest::newRow("0 cross") << 0 << true << CheckBoxTick::tsCross;
    QTest::newRow("1 tick") << 1 << true << CheckBoxTick::tsTick;
    // For refused numbers the style only fills the column; it is not compared.
    QTest::newRow("2 refused") << 2 << false << CheckBoxTick::tsCross;
    QTest::newRow("-1 refused") << -1 << false << CheckBoxTick::tsCross;
}

void BandColours::tickStyleFromNumber()
{
    QFETCH(int, number);
    QFETCH(bool, known);
    QFETCH(CheckBoxTick, style);
    const std::optional<CheckBoxTick> got = tickStyleFrom(number);
    // Comes before the value is read: on a mismatch the test ends here, so an empty result is
    // never dereferenced below.
    QCOMPARE(got.has_value(), known);
    if (known)
        QCOMPARE(*got, style);
}

void BandColours::storedColourNumbers_data()
{
    QTest::addColumn<qint64>("number");
    QTest::addColumn<QColor>("color");
    QTest::newRow("white") << qint64(16777215) << White;
    // Red is in the low byte: 5364602 is 0x51DB7A, which gives red 0x7A = 122, green 0xDB = 219
    // and blue 0x51 = 81.
    QTest::newRow("green") << qint64(5364602) << Green;
    QTest::newRow("light red") << qint64(8093433) << LightRed;
    QTest::newRow("pure red in the low byte") << qint64(0x0000FF) << QColor(255, 0, 0);
    QTest::newRow("pure blue in the high byte") << qint64(0xFF0000) << QColor(0, 0, 255);
    QTest::newRow("black") << qint64(0) << QColor(0, 0, 0);
    // Numbers outside 0 to 0xFFFFFF, whether negative or too large, are expected as an invalid
    // colour. 0x1000000 is the first one above the range.
    QTest::newRow("system colour") << qint64(-16777201) << QColor();
    QTest::newRow("too large") << qint64(0x1000000) << QColor();
}

void BandColours::storedColourNumbers()
{
    QFETCH(qint64, number);
    QFETCH(QColor, color);
    // QColor's comparison includes validity, so an invalid colour does not pass for black although
    // both have zero channels.
    QCOMPARE(colorFromNumber(number), color);
}

QTEST_MAIN(BandColours)
#include "tst_bandcolours.moc"
