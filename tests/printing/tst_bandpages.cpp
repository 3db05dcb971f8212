// What the pages of a written list say, read back with pdftotext: page x of y, band
// order, repeated group lines, page breaks at the edges, long texts split whole.

#include "pdftools.h"
#include "testprintout.h"

#include "printing/pdfoutput.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace trovix::printing;
using namespace trovix::test;
using namespace Qt::StringLiterals;

namespace {

struct Case {
    Printout printout = framedPrintout();
    RowList rows;
    // 0: more than one page, as many as the fonts make of it.
    int pages = 1;
    // Per page: texts it shows, in this order from top to bottom.
    QList<QStringList> inOrder;
    // Per page: texts it must not show.
    QList<QStringList> absent;
    // A text that must come through whole over all pages, page bands taken out.
    QString whole;
    // Texts that appear exactly once in the whole document.
    QStringList once;
};
using MakeCase = std::function<Case()>;

Dyn<QString> labelled(const QString &label, const QString &name)
{
    return [label, name](const Scope &s) { return label + s.row.text(name); };
}

Group groupBy(const QString &name, const QString &label)
{
    Group group;
    group.key = key(name);
    group.header.push_back(textBand(u"group header"_s, 6, labelled(label, name)));
    return group;
}

QStringList wordList(int count, const QString &prefix)
{
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list << prefix + QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
    return list;
}

// Words w0001 w0002 ... as one text.
QString words(int count, const QString &prefix = u"w"_s)
{
    return wordList(count, prefix).join(u' ');
}

// The same, one word a line: as tall as `count` lines of its font, whatever the
// width of its letters.
QString lines(int count, const QString &prefix = u"w"_s)
{
    return wordList(count, prefix).join(u'\n');
}

QStringList ids(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << rowId(i - 1);
    return out;
}

Case pageNumbersOnEveryPage()
{
    Case c;
    c.printout.detail.push_back(textBand(u"row"_s, 10, field(u"id"_s)));
    c.rows = numberedRows(60);
    c.pages = 3; // 25 rows of 10 mm fit into 259 mm
    c.inOrder = {QStringList{u"KOPF"_s} + ids(1, 25), QStringList{u"KOPF"_s} + ids(26, 50),
                 QStringList{u"KOPF"_s} + ids(51, 60)};
    c.absent = {{rowId(25)}, {rowId(24), rowId(50)}, {rowId(49)}};
    return c;
}

Case bandOrder()
{
    Case c;
    c.printout.titleBands.push_back(textBand(u"title"_s, 8, u"TITEL"_s));
    Group group = groupBy(u"g"_s, u"GRUPPE "_s);
    group.footer.push_back(textBand(u"group footer"_s, 6, labelled(u"ENDE "_s, u"g"_s)));
    c.printout.groups.push_back(group);
    c.printout.detail.push_back(textBand(u"row"_s, 6, field(u"id"_s)));
    c.printout.summary.push_back(textBand(u"summary"_s, 6, u"SUMME"_s));
    c.rows = numberedRows(3, [](int i, QVariantHash &row) { row[u"g"_s] = i < 2 ? u"A"_s : u"B"_s; });
    c.inOrder = {{u"TITEL"_s, u"KOPF"_s, u"GRUPPE A"_s, rowId(0), rowId(1), u"ENDE A"_s, u"GRUPPE B"_s, rowId(2),
                  u"ENDE B"_s, u"SUMME"_s, u"Seite 1 von 1"_s}};
    return c;
}

Case groupLineRepeated(bool ownContinuation)
{
    Case c;
    Group group = groupBy(u"g"_s, u"GRUPPE "_s);
    group.repeatOnNewPage = true;
    if (ownContinuation)
        group.continuation.push_back(textBand(u"continuation"_s, 6, labelled(u"WEITER "_s, u"g"_s)));
    c.printout.groups.push_back(group);
    c.printout.detail.push_back(textBand(u"row"_s, 10, field(u"id"_s)));
    c.rows = numberedRows(60, [](int, QVariantHash &row) { row[u"g"_s] = u"A"_s; });
    // 6 mm of group line and 25 rows on page 1; each later page: 6 mm of
    // continuation and 25 rows.
    c.pages = 3;
    const QString repeated = ownContinuation ? u"WEITER A"_s : u"GRUPPE A"_s;
    c.inOrder = {QStringList{u"KOPF"_s, u"GRUPPE A"_s} + ids(1, 25), QStringList{u"KOPF"_s, repeated} + ids(26, 50),
                 QStringList{u"KOPF"_s, repeated} + ids(51, 60)};
    if (ownContinuation)
        c.absent = {{u"WEITER"_s}, {u"GRUPPE"_s}, {u"GRUPPE"_s}};
    return c;
}

Case exactlyFullPage(int rows)
{
    Case c;
    c.printout.detail.push_back(textBand(u"row"_s, FrameRoom / 7, field(u"id"_s)));
    c.rows = numberedRows(rows);
    c.pages = rows <= 7 ? 1 : 2;
    c.inOrder = {ids(1, 7)};
    if (rows > 7)
        c.inOrder << ids(8, rows);
    return c;
}

Case groupFooterThatDoesNotFit()
{
    Case c;
    Group group;
    group.key = key(u"g"_s);
    group.repeatOnNewPage = true;
    group.continuation.push_back(textBand(u"continuation"_s, 6, labelled(u"WEITER "_s, u"g"_s)));
    group.footer.push_back(textBand(u"group footer"_s, 6, labelled(u"ENDE "_s, u"g"_s)));
    c.printout.groups.push_back(group);
    c.printout.detail.push_back(textBand(u"row"_s, FrameRoom / 7, field(u"id"_s)));
    c.rows = numberedRows(7, [](int, QVariantHash &row) { row[u"g"_s] = u"A"_s; });
    c.pages = 2;
    c.inOrder = {ids(1, 7), {u"KOPF"_s, u"WEITER A"_s, u"ENDE A"_s, u"Seite 2 von 2"_s}};
    c.absent = {{u"ENDE"_s, u"WEITER"_s}, {u"ROW"_s}};
    return c;
}

Case noRows()
{
    Case c;
    c.printout.titleBands.push_back(textBand(u"title"_s, 8, u"TITEL"_s));
    c.printout.groups.push_back(groupBy(u"g"_s, u"GRUPPE "_s));
    c.printout.detail.push_back(textBand(u"row"_s, 6, field(u"id"_s)));
    c.inOrder = {{u"TITEL"_s, u"KOPF"_s, u"Seite 1 von 1"_s}};
    c.absent = {{u"GRUPPE"_s, u"ROW"_s}};
    return c;
}

Case groupsOnNewPages()
{
    Case c;
    Group group = groupBy(u"g"_s, u"GRUPPE "_s);
    group.startsNewPage = true;
    c.printout.groups.push_back(group);
    c.printout.detail.push_back(textBand(u"row"_s, 6, field(u"id"_s)));
    c.rows = numberedRows(5, [](int i, QVariantHash &row) { row[u"g"_s] = QString(QChar(u'A' + i / 2)); });
    c.pages = 3;
    c.inOrder = {{u"GRUPPE A"_s, rowId(0), rowId(1)}, {u"GRUPPE B"_s, rowId(2), rowId(3)}, {u"GRUPPE C"_s, rowId(4)}};
    c.absent = {{u"GRUPPE B"_s}, {u"GRUPPE A"_s, u"GRUPPE C"_s}, {u"GRUPPE B"_s}};
    return c;
}

Case suppressedPerRecord()
{
    Case c;
    Band row = textBand(u"row"_s, 6, field(u"id"_s));
    row.printIf = [](const Scope &s) { return s.row.value(u"show"_s).toBool(); };
    c.printout.detail.push_back(row);
    Band note = textBand(u"note"_s, 6, labelled(u"NOTIZ "_s, u"id"_s));
    note.printIf = [](const Scope &s) { return !s.row.value(u"show"_s).toBool(); };
    c.printout.detail.push_back(note);
    c.rows = numberedRows(4, [](int i, QVariantHash &r) { r[u"show"_s] = i % 2 == 0; });
    c.inOrder = {{rowId(0), u"NOTIZ "_s + rowId(1), rowId(2), u"NOTIZ "_s + rowId(3)}};
    c.absent = {{u"NOTIZ "_s + rowId(0), u"NOTIZ "_s + rowId(2)}};
    return c;
}

Case groupHeaderKeptWithItsRow()
{
    Case c;
    c.printout.groups.push_back(groupBy(u"g"_s, u"GRUPPE "_s));
    Band row = textBand(u"row"_s, 40, field(u"id"_s));
    c.printout.detail.push_back(row);
    // Group A: 6 mm header and six rows of 40 mm leave 13 mm: room for the header of
    // B, not for its first row.
    c.rows = numberedRows(7, [](int i, QVariantHash &r) { r[u"g"_s] = i < 6 ? u"A"_s : u"B"_s; });
    c.pages = 2;
    c.inOrder = {QStringList{u"GRUPPE A"_s} + ids(1, 6), {u"GRUPPE B"_s, rowId(6)}};
    c.absent = {{u"GRUPPE B"_s}};
    return c;
}

Case nestedGroups()
{
    Case c;
    Group outer = groupBy(u"outer"_s, u"AUSSEN "_s);
    outer.repeatOnNewPage = true;
    Group inner = groupBy(u"inner"_s, u"INNEN "_s);
    c.printout.groups = {outer, inner};
    c.printout.detail.push_back(textBand(u"row"_s, 10, field(u"id"_s)));
    // R1/A, R1/B (x30: runs onto page 2), R2/B: the inner header prints again at the
    // change of the outer group although its own key stays the same.
    c.rows = numberedRows(33, [](int i, QVariantHash &r) {
        r[u"outer"_s] = i < 32 ? u"R1"_s : u"R2"_s;
        r[u"inner"_s] = i < 1 ? u"A"_s : u"B"_s;
    });
    c.pages = 2;
    c.inOrder = {{u"AUSSEN R1"_s, u"INNEN A"_s, rowId(0), u"INNEN B"_s, rowId(1)},
                 {u"KOPF"_s, u"AUSSEN R1"_s, rowId(31), u"AUSSEN R2"_s, u"INNEN B"_s, rowId(32)}};
    // Only the outer group repeats on page 2.
    c.absent = {{}, {u"INNEN A"_s}};
    return c;
}

// Two detail bands per row, 10 and 30 mm: six rows fill 240 of the 259 mm, and the
// seventh row's first band would still fit below them, its second not.
Case rowOfTwoBands(bool together)
{
    Case c;
    c.printout.detail.push_back(textBand(u"first"_s, 10, labelled(u"ERSTE "_s, u"id"_s)));
    c.printout.detail.push_back(textBand(u"second"_s, 30, labelled(u"ZWEITE "_s, u"id"_s)));
    c.printout.keepDetailsTogether = together;
    c.rows = numberedRows(8);
    c.pages = 2;
    const QString first7 = u"ERSTE "_s + rowId(6);
    const QString second7 = u"ZWEITE "_s + rowId(6);
    if (together) {
        c.inOrder = {{u"ZWEITE "_s + rowId(5)}, {first7, second7, u"ZWEITE "_s + rowId(7)}};
        c.absent = {{first7}, {u"ZWEITE "_s + rowId(5)}};
    } else {
        c.inOrder = {{u"ZWEITE "_s + rowId(5), first7}, {second7, u"ZWEITE "_s + rowId(7)}};
        c.absent = {{second7}, {first7}};
    }
    return c;
}

// A line of 9 pt DejaVu Sans is 3.7 mm high: 70 lines fill the 259 mm of a page.
Case tallDetailMovesWhole()
{
    Case c;
    Band band = textBand(u"row"_s, 10, field(u"text"_s), true);
    c.printout.detail.push_back(band);
    c.rows.append({{u"text"_s, lines(40, u"a"_s)}});
    c.rows.append({{u"text"_s, lines(55, u"b"_s)}});
    c.pages = 2;
    // The second text is shorter than a page but longer than what is left of page 1.
    c.inOrder = {{u"a0001"_s, u"a0040"_s}, {u"b0001"_s, u"b0055"_s}};
    c.absent = {{u"b0001"_s}, {u"a0040"_s}};
    return c;
}

Case detailLongerThanPages()
{
    Case c;
    c.printout.detail.push_back(textBand(u"row"_s, 10, field(u"text"_s), true));
    c.rows.append({{u"text"_s, lines(180)}});
    c.pages = 3;
    c.inOrder = {{u"w0001"_s}, {}, {u"w0180"_s}};
    c.whole = lines(180);
    c.once = wordList(180, u"w"_s);
    return c;
}

// Two growing texts of different line heights side by side and a fixed field: each
// text goes on from where it stopped, no line lost and none twice.
Case splitBesideFixedFields()
{
    Case c;
    Band band = textBand(u"row"_s, 12, field(u"text"_s), true);
    std::get<Text>(band.elements[0]).width = 60;
    Text label;
    label.left = 110;
    label.width = 60;
    label.height = 6;
    label.text = field(u"id"_s);
    band.elements.push_back(label);
    Text second;
    second.left = 110;
    second.top = 6;
    second.width = 80;
    second.height = 6;
    second.grows = true;
    second.font.points = 14;
    second.text = field(u"other"_s);
    band.elements.push_back(second);
    Line rule;
    rule.y1 = rule.y2 = 12;
    rule.x2 = 190;
    rule.anchorBottom = true;
    band.elements.push_back(rule);
    c.printout.detail.push_back(band);
    c.printout.summary.push_back(textBand(u"summary"_s, 6, u"SUMME"_s));
    c.rows = numberedRows(1, [](int, QVariantHash &r) {
        r[u"text"_s] = lines(150);
        r[u"other"_s] = lines(60, u"x"_s);
    });
    c.pages = 3;
    c.inOrder = {{u"w0001"_s, rowId(0), u"x0001"_s}, {}, {u"w0150"_s, u"SUMME"_s}};
    c.once = wordList(150, u"w"_s) + wordList(60, u"x"_s) + QStringList{rowId(0)};
    return c;
}

// A growing rich text field "text".
Band richBand()
{
    Band band = textBand(u"row"_s, 10, field(u"text"_s), true);
    std::get<Text>(band.elements[0]).rich = true;
    return band;
}

// Rich text: one paragraph a word without paragraph spacing, every tenth bold, split
// over pages like plain text.
Case richTextSplitWhole()
{
    Case c;
    c.printout.detail.push_back(richBand());
    c.printout.summary.push_back(textBand(u"summary"_s, 6, u"SUMME"_s));
    QString html;
    const QStringList list = wordList(180, u"w"_s);
    for (int i = 0; i < list.size(); ++i)
        html += (i % 10 == 0 ? u"<p style=\"margin:0\"><b>%1</b></p>"_s : u"<p style=\"margin:0\">%1</p>"_s).arg(list[i]);
    c.rows.append({{u"text"_s, html}});
    c.pages = 3;
    c.inOrder = {{u"w0001"_s}, {}, {u"w0180"_s, u"SUMME"_s}};
    c.once = list;
    c.absent = {{u"<p>"_s, u"<b>"_s}};
    return c;
}

// One long rich paragraph, broken over pages between two of its lines.
Case richParagraphSplitWhole()
{
    Case c;
    c.printout.detail.push_back(richBand());
    const QStringList list = wordList(1500, u"w"_s);
    c.rows.append({{u"text"_s, u"<p>"_s + list.mid(0, 700).join(u' ') + u" <i>"_s + list.mid(700).join(u' ')
                                   + u"</i></p>"_s}});
    c.pages = 0;
    c.once = list;
    return c;
}

// Letters in a font whose line (288 mm) is taller than the 259 mm of a page: cut off
// at the foot, but each one printed once with its baseline on the page, and the
// layout goes on instead of waiting for a page that is tall enough.
Case lineTallerThanAPage()
{
    Case c;
    Band band = textBand(u"row"_s, 10, field(u"text"_s), true);
    std::get<Text>(band.elements[0]).font.points = 700;
    std::get<Text>(band.elements[0]).width = 190;
    c.printout.detail.push_back(band);
    c.printout.summary.push_back(textBand(u"summary"_s, 6, u"SUMME"_s));
    c.rows.append({{u"text"_s, u"Q\nW\nZ"_s}});
    c.pages = 0;
    c.once = {u"Q"_s, u"W"_s, u"Z"_s, u"SUMME"_s};
    return c;
}

} // namespace

Q_DECLARE_METATYPE(MakeCase)

class BandPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pages_data();
    void pages();
    void randomTextsComeThroughWhole();
};

void BandPages::pages_data()
{
    QTest::addColumn<MakeCase>("make");
    QTest::newRow("page x of y on every page") << MakeCase(pageNumbersOnEveryPage);
    QTest::newRow("order of bands") << MakeCase(bandOrder);
    QTest::newRow("group line repeated on pages 2 and 3") << MakeCase([] { return groupLineRepeated(false); });
    QTest::newRow("own continuation line on pages 2 and 3") << MakeCase([] { return groupLineRepeated(true); });
    QTest::newRow("exactly one full page") << MakeCase([] { return exactlyFullPage(7); });
    QTest::newRow("one row past a full page") << MakeCase([] { return exactlyFullPage(8); });
    QTest::newRow("group footer that does not fit") << MakeCase(groupFooterThatDoesNotFit);
    QTest::newRow("no rows: title and footer") << MakeCase(noRows);
    QTest::newRow("each group on a new page") << MakeCase(groupsOnNewPages);
    QTest::newRow("bands suppressed per row") << MakeCase(suppressedPerRecord);
    QTest::newRow("group header kept with its first row") << MakeCase(groupHeaderKeptWithItsRow);
    QTest::newRow("nested groups") << MakeCase(nestedGroups);
    QTest::newRow("detail taller than the rest moves whole") << MakeCase(tallDetailMovesWhole);
    QTest::newRow("bands of a row apart at a page break") << MakeCase([] { return rowOfTwoBands(false); });
    QTest::newRow("bands of a row kept together") << MakeCase([] { return rowOfTwoBands(true); });
    QTest::newRow("detail longer than a page is split") << MakeCase(detailLongerThanPages);
    QTest::newRow("split beside fixed fields") << MakeCase(splitBesideFixedFields);
    QTest::newRow("rich text split whole") << MakeCase(richTextSplitWhole);
    QTest::newRow("rich paragraph split whole") << MakeCase(richParagraphSplitWhole);
    QTest::newRow("line taller than a page") << MakeCase(lineTallerThanAPage);
}

namespace {

// The pages' text without the lines of the page header and footer.
QString listText(const QStringList &pages)
{
    QStringList kept;
    for (const QString &page : pages) {
        for (const QString &line : page.split(u'\n')) {
            if (!line.contains(u"KOPF"_s) && !line.contains(u"Seite"_s))
                kept << line;
        }
    }
    return kept.join(u'\n');
}

} // namespace

void BandPages::pages()
{
    TROVIX_NEED_POPPLER();
    QFETCH(MakeCase, make);
    const Case c = make();
    QTemporaryDir dir;
    // To look at the pages: TROVIX_KEEP_PDF=1 keeps the folder and says where it is.
    if (qEnvironmentVariableIsSet("TROVIX_KEEP_PDF")) {
        dir.setAutoRemove(false);
        qInfo("%s", qPrintable(dir.path()));
    }
    const QString path = dir.filePath(u"list.pdf"_s);
    const PdfResult result = writePdf(c.printout, c.rows, path);
    QVERIFY2(result.ok, qPrintable(result.error));
    if (c.pages > 0)
        QCOMPARE(result.pageCount, c.pages);
    else
        QVERIFY2(result.pageCount > 1, qPrintable(QString::number(result.pageCount)));
    const QStringList pages = pdfPages(path);
    QCOMPARE(pages.size(), result.pageCount);
    for (int i = 0; i < result.pageCount; ++i) {
        const QString number = u"Seite %1 von %2"_s.arg(i + 1).arg(result.pageCount);
        QVERIFY2(pages[i].contains(number), qPrintable(u"page %1 lacks \"%2\":\n%3"_s.arg(i + 1).arg(number, pages[i])));
    }
    for (int i = 0; i < c.inOrder.size(); ++i) {
        const QString missing = firstMissingInOrder(pages[i], c.inOrder[i]);
        QVERIFY2(missing.isEmpty(),
                 qPrintable(u"page %1: \"%2\" missing or out of order:\n%3"_s.arg(i + 1).arg(missing, pages[i])));
    }
    for (int i = 0; i < c.absent.size(); ++i) {
        for (const QString &text : c.absent[i])
            QVERIFY2(!pages[i].contains(text), qPrintable(u"page %1 shows \"%2\":\n%3"_s.arg(i + 1).arg(text, pages[i])));
    }
    if (!c.whole.isEmpty())
        QVERIFY2(squeezed(listText(pages)).contains(squeezed(c.whole)), "the long text did not come through whole");
    const QString all = pages.join(u'\f');
    for (const QString &text : c.once) {
        const QRegularExpression word(u"\\b"_s + QRegularExpression::escape(text) + u"\\b"_s);
        QCOMPARE(all.count(word), 1);
    }
}

// Rows of random lengths, some longer than a page, in random groups: every word of
// every row is printed once, in order, and every page carries its number.
void BandPages::randomTextsComeThroughWhole()
{
    TROVIX_NEED_POPPLER();
    const quint32 seed = qEnvironmentVariableIsSet("TROVIX_PRINT_SEED")
                             ? quint32(qEnvironmentVariableIntValue("TROVIX_PRINT_SEED"))
                             : QRandomGenerator::global()->generate();
    qInfo("seed %u (set TROVIX_PRINT_SEED to repeat)", seed);
    QRandomGenerator random(seed);
    for (int round = 0; round < 4; ++round) {
        Printout printout = framedPrintout();
        Group group;
        group.key = key(u"g"_s);
        group.repeatOnNewPage = true;
        group.header.push_back(textBand(u"group"_s, 1 + random.bounded(20), u"GRUPPE"_s));
        group.footer.push_back(textBand(u"footer"_s, 1 + random.bounded(30), u"ENDE"_s));
        printout.groups.push_back(group);
        Band band = textBand(u"row"_s, 2 + random.bounded(40), field(u"text"_s), true);
        std::get<Text>(band.elements[0]).font.points = 6 + random.bounded(10);
        std::get<Text>(band.elements[0]).width = 20 + random.bounded(170);
        printout.detail.push_back(band);
        RowList rows;
        QString all;
        const int count = 1 + random.bounded(12);
        for (int r = 0; r < count; ++r) {
            const QString text = words(random.bounded(3) == 0 ? random.bounded(2500) : random.bounded(200),
                                       u"r%1w"_s.arg(r));
            rows.append({{u"g"_s, random.bounded(3)}, {u"text"_s, text}});
            all += text;
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(u"random.pdf"_s);
        const PdfResult result = writePdf(printout, rows, path);
        QVERIFY2(result.ok, qPrintable(result.error));
        const QStringList pages = pdfPages(path);
        QCOMPARE(pages.size(), result.pageCount);
        for (int i = 0; i < pages.size(); ++i)
            QVERIFY2(pages[i].contains(u"Seite %1 von %2"_s.arg(i + 1).arg(pages.size())), qPrintable(pages[i]));
        QString printed = squeezed(listText(pages));
        printed.remove(u"GRUPPE"_s);
        printed.remove(u"ENDE"_s);
        QVERIFY2(printed == squeezed(all), qPrintable(u"round %1: the printed words differ from the rows' words"_s.arg(round)));
    }
}

QTEST_MAIN(BandPages)
#include "tst_bandpages.moc"
