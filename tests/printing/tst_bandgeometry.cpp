// Where texts land on the written page, read back with pdftotext -bbox: what the
// layout measured is what the page shows (wrapping inside the box, alignment), and
// split texts, footers and anchored elements stand where the layout put them.

#include "pdftools.h"
#include "testprintout.h"

#include "printing/pdfoutput.h"

#include <QTemporaryDir>
#include <QTest>

using namespace trovix::printing;
using namespace trovix::test;
using namespace Qt::StringLiterals;

namespace {

enum class Edge { Left, Right, Top, Bottom, CentreX };

// Every word that starts with `prefix` on `page` (or only the topmost of them) has
// its `edge` within [min, max] mm.
struct Check {
    QString prefix;
    int page = 1;
    Edge edge = Edge::Left;
    double min = 0, max = 0;
    bool topmostOnly = false;
};

// The lowest word starting with `upper` ends above the highest starting with `lower`.
struct Below {
    QString upper, lower;
};

struct GeometryCase {
    Printout printout = framedPrintout();
    RowList rows;
    QList<Check> checks;
    QList<Below> below;
};
using MakeGeometryCase = std::function<GeometryCase()>;

// Words of 3 to 14 letters, the same on every run.
QString prose(int count, const QString &prefix)
{
    QStringList words;
    for (int i = 0; i < count; ++i)
        words << prefix + QString(3 + (i * 7) % 12, QChar(u'a' + i % 26));
    return words.join(u' ');
}

Band bandWith(Text text, double height)
{
    Band band;
    band.height = height;
    band.elements.push_back(std::move(text));
    return band;
}

Text textAt(double left, double width, double height, Dyn<QString> value)
{
    Text text;
    text.left = left;
    text.width = width;
    text.height = height;
    text.text = std::move(value);
    return text;
}

// Page left margin 10 mm, text padding 0.5 mm; a little slack for glyph edges.
constexpr double Slack = 0.4;

GeometryCase wrappedInsideItsBox()
{
    GeometryCase c;
    Text text = textAt(20, 40, 5, field(u"text"_s));
    text.grows = true;
    c.printout.detail.push_back(bandWith(text, 5));
    c.rows.append({{u"text"_s, prose(200, u"q"_s)}});
    c.checks = {{u"q"_s, 1, Edge::Left, 30.5 - Slack, 70}, {u"q"_s, 1, Edge::Right, 30.5, 69.5 + Slack}};
    return c;
}

GeometryCase richTextWrappedInsideItsBox()
{
    GeometryCase c = wrappedInsideItsBox();
    Text &text = std::get<Text>(c.printout.detail[0].elements[0]);
    text.rich = true;
    c.rows = RowList();
    c.rows.append({{u"text"_s, u"<p>"_s + prose(100, u"q"_s) + u"</p><p><b>"_s + prose(100, u"q"_s) + u"</b></p>"_s}});
    return c;
}

GeometryCase alignments()
{
    GeometryCase c;
    Text right = textAt(0, 190, 6, u"RECHTS"_s);
    right.align = Qt::AlignRight;
    Text centre = textAt(0, 190, 6, u"MITTE"_s);
    centre.top = 6;
    centre.align = Qt::AlignHCenter;
    Text bottom = textAt(0, 50, 20, u"UNTEN"_s);
    bottom.top = 12;
    bottom.align = Qt::AlignLeft | Qt::AlignBottom;
    Band band;
    band.height = 32;
    band.elements = {right, centre, bottom};
    c.printout.detail.push_back(band);
    c.rows = numberedRows(1);
    // The list starts at 20 mm: the bottom-aligned box ends at 20 + 32 - 0.5 padding.
    c.checks = {{u"RECHTS"_s, 1, Edge::Right, 199.5 - Slack, 199.5 + Slack},
                {u"MITTE"_s, 1, Edge::CentreX, 105 - Slack, 105 + Slack},
                {u"UNTEN"_s, 1, Edge::Bottom, 51.5 - 1.2, 51.5 + Slack}};
    return c;
}

GeometryCase continuedBelowThePageHeader()
{
    GeometryCase c;
    Text text = textAt(0, 100, 5, field(u"text"_s));
    text.grows = true;
    c.printout.detail.push_back(bandWith(text, 5));
    QStringList lines;
    for (int i = 0; i < 100; ++i)
        lines << u"zeile%1"_s.arg(i);
    c.rows.append({{u"text"_s, lines.join(u'\n')}});
    // Page 1 holds what fits of the 100 lines into its 259 mm; page 2 goes on right
    // below the 10 mm header that ends at 20 mm; both stop above the footer at 279 mm.
    c.checks = {{u"zeile"_s, 1, Edge::Top, 20, 279},        {u"zeile"_s, 1, Edge::Bottom, 20, 279},
                {u"zeile"_s, 2, Edge::Bottom, 20, 279},     {u"zeile"_s, 2, Edge::Top, 20 - Slack, 21.5, true},
                {u"Seite"_s, 1, Edge::Top, 279, 287}, {u"Seite"_s, 2, Edge::Bottom, 279, 287}};
    return c;
}

// The same lines as one rich paragraph: the part on page 2 is drawn line by line.
GeometryCase richContinuedBelowThePageHeader()
{
    GeometryCase c = continuedBelowThePageHeader();
    std::get<Text>(c.printout.detail[0].elements[0]).rich = true;
    QStringList lines;
    for (int i = 0; i < 100; ++i)
        lines << u"zeile%1"_s.arg(i);
    c.rows = RowList();
    c.rows.append({{u"text"_s, u"<p style=\"margin:0\">"_s + lines.join(u"<br>"_s) + u"</p>"_s}});
    // And at the left edge of its box, as on page 1.
    c.checks.append({u"zeile"_s, 2, Edge::Left, 10.5 - Slack, 10.5 + Slack});
    c.checks.append({u"zeile"_s, 1, Edge::Left, 10.5 - Slack, 10.5 + Slack});
    return c;
}

GeometryCase anchoredBelowTheGrowth()
{
    GeometryCase c;
    Band band;
    band.height = 12;
    Text body = textAt(0, 60, 5, field(u"text"_s));
    body.grows = true;
    Text after = textAt(0, 60, 5, u"DANACH"_s);
    after.top = 6;
    after.anchorBottom = true;
    Text beside = textAt(100, 60, 5, u"DANEBEN"_s);
    band.elements = {body, after, beside};
    c.printout.detail.push_back(band);
    c.printout.summary.push_back(textBand(u"summary"_s, 6, u"SUMME"_s));
    c.rows.append({{u"text"_s, prose(60, u"k"_s)}});
    c.below = {{u"k"_s, u"DANACH"_s}, {u"DANACH"_s, u"SUMME"_s}};
    // The fixed field beside the text stays at the top of the band.
    c.checks = {{u"DANEBEN"_s, 1, Edge::Top, 20, 21.5}};
    return c;
}

double edgeOf(const PdfWord &word, Edge edge)
{
    switch (edge) {
    case Edge::Left:
        return word.left;
    case Edge::Right:
        return word.right;
    case Edge::Top:
        return word.top;
    case Edge::Bottom:
        return word.bottom;
    case Edge::CentreX:
        return (word.left + word.right) / 2;
    }
    return 0;
}

} // namespace

Q_DECLARE_METATYPE(MakeGeometryCase)

class BandGeometry : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void geometry_data();
    void geometry();
};

void BandGeometry::geometry_data()
{
    QTest::addColumn<MakeGeometryCase>("make");
    QTest::newRow("wrapped inside its box") << MakeGeometryCase(wrappedInsideItsBox);
    QTest::newRow("rich text wrapped inside its box") << MakeGeometryCase(richTextWrappedInsideItsBox);
    QTest::newRow("right, centred and bottom alignment") << MakeGeometryCase(alignments);
    QTest::newRow("continued below the page header") << MakeGeometryCase(continuedBelowThePageHeader);
    QTest::newRow("rich text continued below the page header") << MakeGeometryCase(richContinuedBelowThePageHeader);
    QTest::newRow("anchored below the growth") << MakeGeometryCase(anchoredBelowTheGrowth);
}

void BandGeometry::geometry()
{
    TROVIX_NEED_POPPLER();
    QFETCH(MakeGeometryCase, make);
    const GeometryCase c = make();
    QTemporaryDir dir;
    const QString path = dir.filePath(u"list.pdf"_s);
    const PdfResult result = writePdf(c.printout, c.rows, path);
    QVERIFY2(result.ok, qPrintable(result.error));
    const QList<PdfWord> words = pdfWords(path);
    QVERIFY(!words.isEmpty());
    for (const Check &check : c.checks) {
        QList<PdfWord> matching;
        for (const PdfWord &word : words) {
            if (word.page == check.page && word.text.startsWith(check.prefix))
                matching.append(word);
        }
        QVERIFY2(!matching.isEmpty(), qPrintable(u"no word \"%1...\" on page %2"_s.arg(check.prefix).arg(check.page)));
        if (check.topmostOnly) {
            matching = {*std::min_element(matching.begin(), matching.end(),
                                          [](const PdfWord &a, const PdfWord &b) { return a.top < b.top; })};
        }
        for (const PdfWord &word : matching) {
            const double at = edgeOf(word, check.edge);
            QVERIFY2(at >= check.min && at <= check.max,
                     qPrintable(u"\"%1\" on page %2 at %3 mm, outside %4 to %5"_s.arg(word.text)
                                    .arg(word.page)
                                    .arg(at)
                                    .arg(check.min)
                                    .arg(check.max)));
        }
    }
    for (const Below &pair : c.below) {
        double upperBottom = -1, lowerTop = 1e9;
        for (const PdfWord &word : words) {
            if (word.text.startsWith(pair.upper))
                upperBottom = std::max(upperBottom, word.page * 1000 + word.bottom);
            if (word.text.startsWith(pair.lower))
                lowerTop = std::min(lowerTop, word.page * 1000 + word.top);
        }
        QVERIFY2(upperBottom >= 0 && lowerTop < 1e9, qPrintable(pair.upper + u" / "_s + pair.lower));
        QVERIFY2(upperBottom <= lowerTop + 0.1, qPrintable(u"\"%1\" does not end above \"%2\""_s.arg(pair.upper, pair.lower)));
    }
}

QTEST_MAIN(BandGeometry)
#include "tst_bandgeometry.moc"
