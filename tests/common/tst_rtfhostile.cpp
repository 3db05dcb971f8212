/*
 * Feeds the RTF reader broken, oversized and random input and checks that a document still comes
 * out with the text that could be read. Fixed rows pin down the text and problem for known kinds
 * of damage, and the large inputs put load on nesting, parameters and the problem list. The random
 * tests send their input through checkReads, which writes the document out and demands an equal,
 * undamaged one on reading it back. They take their sequences from a seed set before the first
 * test.
 */
#include "randomrichtext.h"
#include "richtextdescribe.h"

#include "common/rtfreader.h"
#include "common/rtfwriter.h"

#include <QRandomGenerator>
#include <QTest>

using namespace trovix::richtext;

// Bodies come from a shared table that other programs write: whatever lies there gives
// a document, a clear word on what was wrong, and every character that could be read.
class TestRtfHostile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void damagedInputKeepsItsText_data();
    void damagedInputKeepsItsText();
    void deepNesting_data();
    void deepNesting();
    void tenMegabytesOfText();
    void tenMegabytesOfOpenGroups();
    void hugeParameters_data();
    void hugeParameters();
    void manyControlWords();
    void randomMutations();
    void randomBytes();

private:
    quint32 m_seed = 0;
};

void TestRtfHostile::initTestCase()
{
    m_seed = trovix::test::randomSeed();
}

void TestRtfHostile::damagedInputKeepsItsText_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("problem");

    // The two groups are the document itself and the one opened before \b.
    QTest::newRow("not closed") << QByteArray("{\\rtf1\\ansi Hallo {\\b Welt") << QStringLiteral("Hallo Welt")
                                << QStringLiteral("2 groups not closed");
    QTest::newRow("only the magic") << QByteArray("{\\rtf") << QString() << QStringLiteral("1 group not closed");
    // The first brace ends the document. What follows is kept as text in a new paragraph, with the
    // surplus brace as an ordinary character.
    QTest::newRow("closed too early")
        << QByteArray("{\\rtf1 eins}} zwei") << QStringLiteral("eins\r\n} zwei")
        << QStringLiteral("text after the end of the document");
    QTest::newRow("text after the end") << QByteArray("{\\rtf1 a\\par}\r\nNachtrag") << QStringLiteral("a\r\nNachtrag")
                                        << QStringLiteral("text after the end of the document");
    QTest::newRow("trailing backslash") << QByteArray("{\\rtf1 a\\") << QStringLiteral("a\\")
                                        << QStringLiteral("ends with a backslash");
    // Only the \' marker is dropped. The lone digit "e" stays as text, as does "zz" in the next
    // row.
    QTest::newRow("truncated hex") << QByteArray("{\\rtf1 a\\'e") << QStringLiteral("ae")
                                   << QStringLiteral("\\' without two hexadecimal digits");
    QTest::newRow("bad hex") << QByteArray("{\\rtf1 a\\'zz b}") << QStringLiteral("azz b")
                             << QStringLiteral("\\' without two hexadecimal digits");
    // The length exceeds what is left, so the rest of the input counts as binary data and only
    // "vor" remains.
    QTest::newRow("bin past the end") << QByteArray("{\\rtf1 vor\\bin999999999 abc}") << QStringLiteral("vor")
                                      << QStringLiteral("\\bin999999999 runs past the end");
    QTest::newRow("unclosed font table") << QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}") << QString()
                                         << QStringLiteral("2 groups not closed");
    QTest::newRow("skipped group never closed")
        << QByteArray("{\\rtf1 sichtbar{\\*\\unbekannt x") << QStringLiteral("sichtbar")
        << QStringLiteral("2 groups not closed");
}

void TestRtfHostile::damagedInputKeepsItsText()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, plain);
    QFETCH(QString, problem);
    const ReadResult result = readRichText(rtf);
    QVERIFY(result.isRtf);
    QVERIFY(result.damaged);
    QVERIFY(!result.fullyUnderstood);
    QCOMPARE(result.document.plainText(), plain);
    // contains() on the list looks for an entry equal to the whole string, so the wording and the
    // number of groups must match exactly.
    QVERIFY2(result.problems.contains(problem), qPrintable(result.problems.join(u"; ")));
    // The memo path says the same.
    QCOMPARE(readRichText(QStringView(QString::fromLatin1(rtf))).document, result.document);
}

void TestRtfHostile::deepNesting_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("closed");
    // The braces are added inside the document's own group, so kMaxGroupDepth - 1 of them reach
    // the limit exactly and must not yet count as damage.
    QTest::newRow("at the limit") << kMaxGroupDepth - 1 << true;
    QTest::newRow("100000 closed") << 100000 << true;
    QTest::newRow("100000 left open") << 100000 << false;
}

void TestRtfHostile::deepNesting()
{
    QFETCH(int, depth);
    QFETCH(bool, closed);
    QByteArray rtf = "{\\rtf1\\ansi ";
    rtf += QByteArray(depth, '{');
    rtf += "\\b tief";
    if (closed)
        rtf += QByteArray(depth, '}');
    rtf += " oben}";
    const ReadResult result = readRichText(rtf);
    QCOMPARE(result.document.plainText(), QStringLiteral("tief oben"));
    // Both reasons for damage are covered: more groups than the limit, even if all are closed, and
    // groups left open. The text has to be the same in either case.
    QCOMPARE(result.damaged, depth >= kMaxGroupDepth || !closed);
    if (closed) {
        // The state outside the deep groups comes back: "oben" is not bold.
        const QList<Run> &runs = result.document.paragraphs.last().runs;
        QVERIFY(runs.first().format.bold);
        QVERIFY(!runs.last().format.bold);
    }
}

void TestRtfHostile::tenMegabytesOfText()
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 MS Sans Serif;}}\\f0\\fs20 ";
    const QByteArray line = "Die Bewohnerin hat gut geschlafen, \\b \\'fcber\\b0  Nacht ruhig.\\par\r\n";
    while (rtf.size() < 10 * 1024 * 1024)
        rtf += line;
    rtf += '}';
    const ReadResult result = readRichText(rtf);
    QVERIFY(result.fullyUnderstood);
    // The lines counted are those added by the loop. Header and closing brace take 84 bytes, so
    // after subtracting 80 only a few bytes are left over, and the integer division drops them.
    const qsizetype lines = (rtf.size() - 80) / line.size();
    QVERIFY(result.document.paragraphs.size() >= lines);
    // Two spaces follow \b0: the first ends the word and the second is the gap before "Nacht".
    QCOMPARE(result.document.paragraphs.last().text(), QStringLiteral("Die Bewohnerin hat gut geschlafen, über Nacht ruhig."));
    // And the same amount of plain text, and written out again.
    const QString plain = result.document.plainText();
    QCOMPARE(readRichText(QStringView(plain)).document.paragraphs.size(), result.document.paragraphs.size());
    QCOMPARE(readRichText(writeRtf(result.document)).document, result.document);
}

// A reader that called itself for each brace would run out of stack long before ten million
// levels.
void TestRtfHostile::tenMegabytesOfOpenGroups()
{
    QByteArray rtf = "{\\rtf1 ";
    rtf += QByteArray(10 * 1024 * 1024, '{');
    rtf += "x";
    const ReadResult result = readRichText(rtf);
    QVERIFY(result.damaged);
    QCOMPARE(result.document.plainText(), QStringLiteral("x"));
}

void TestRtfHostile::hugeParameters_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("plain");

    // Far more digits than any integer type holds. The number has to be consumed as a whole, since
    // digits left over would turn up in the text.
    const QByteArray digits(10000, '9');
    QTest::newRow("10000-digit font size") << "{\\rtf1 \\fs" + digits + " a}" << QStringLiteral("a");
    QTest::newRow("10000-digit negative indent") << "{\\rtf1 \\li-" + digits + " a}" << QStringLiteral("a");
    QTest::newRow("10000-digit unicode") << "{\\rtf1 \\u" + digits + "?a}" << QStringLiteral("a");
    QTest::newRow("10000-digit bin") << "{\\rtf1 a\\bin" + digits + " xyz}" << QStringLiteral("a");
    // The count is the largest signed 32-bit value. The skip still ends with the group, so "d"
    // survives while "abc" and the escape are taken as fallback.
    QTest::newRow("huge uc skips to the group's end") << QByteArray("{\\rtf1 {\\uc2147483647\\u8364 abc\\'e4}d}")
                                                      << QStringLiteral("€d");
    QTest::newRow("10000-digit uc") << "{\\rtf1 {\\uc" + digits + "\\u8364 abc}d}" << QStringLiteral("€d");
    // A negative count skips nothing, so "a" is kept. The negative \bin in the next row likewise
    // swallows no text.
    QTest::newRow("negative uc") << QByteArray("{\\rtf1 \\uc-5\\u8364 a}") << QStringLiteral("€a");
    QTest::newRow("negative bin") << QByteArray("{\\rtf1 \\bin-5 a}") << QStringLiteral("a");
    QTest::newRow("huge colour number") << "{\\rtf1 \\cf" + digits + " a}" << QStringLiteral("a");
    QTest::newRow("huge font number") << "{\\rtf1 \\f" + digits + " a}" << QStringLiteral("a");
    QTest::newRow("10000-letter word") << "{\\rtf1 \\" + QByteArray(10000, 'x') + " a}" << QStringLiteral("a");
    // Character zero is not put into the text, but its fallback ? is still skipped.
    QTest::newRow("unicode zero") << QByteArray("{\\rtf1 \\u0?a}") << QStringLiteral("a");
}

void TestRtfHostile::hugeParameters()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, plain);
    const ReadResult result = readRichText(rtf);
    QCOMPARE(result.document.plainText(), plain);
    // Nothing may go wrong silently: either a problem is listed or the body counts as fully
    // understood.
    QVERIFY(!result.problems.isEmpty() || result.fullyUnderstood);
    // Whatever was read writes out and reads back the same.
    QCOMPARE(readRichText(writeRtf(result.document)).document, result.document);
}

void TestRtfHostile::manyControlWords()
{
    // 200,000 distinct unknown words: the problem list stays short.
    QByteArray rtf = "{\\rtf1 ";
    // A digit would end the control word and begin its parameter, so the base-36 digits 0 to 9 are
    // replaced by a to j. For example, 37 is "11" in base 36 and gives the word \wbb.
    for (int i = 0; i < 200000; ++i)
        rtf += "\\w" + QByteArray::number(i, 36).replace('0', 'a').replace('1', 'b').replace('2', 'c')
                   .replace('3', 'd').replace('4', 'e').replace('5', 'f').replace('6', 'g').replace('7', 'h')
                   .replace('8', 'i').replace('9', 'j') + ' ';
    rtf += "Text}";
    const ReadResult result = readRichText(rtf);
    QCOMPARE(result.document.plainText(), QStringLiteral("Text"));
    QVERIFY(!result.fullyUnderstood);
    // Unknown words are gathered in a single entry, which names some of them and sums up the rest
    // with "more". Its length must not grow with the input.
    QCOMPARE(result.problems.size(), 1);
    QVERIFY(result.problems.first().size() < 2000);
    QVERIFY(result.problems.first().contains(QStringLiteral("more")));
}

namespace {

// Bits of RTF a mutation splices in: what a damaged or hostile body is made of.
const QByteArray kPieces[] = {"{", "}", "\\", "\\'", "\\'e4", "\\u", "\\u-1", "\\uc9", "\\bin", "\\bin3 ",
                              "\\*", "{\\*\\x ", "{\\pict ", "{\\fonttbl", "{\\colortbl", ";", "\\f1", "\\cf2",
                              "\\par", "\\pard", "\\b", "\\fs999999999999", "\\'", "\\\r\n", "\0", "\xff",
                              "{\\field{\\*\\fldinst x}{\\fldrslt y}}", "\\fcharset128 ", "\\'82", "\\ansicpg932"};

// Makes one to seven random edits on its own copy, as the upper bound of bounded() is exclusive:
// inserting a piece, removing up to 15 bytes, overwriting one byte or doubling a stretch of up to
// 63.
QByteArray mutated(QByteArray rtf, QRandomGenerator &rng)
{
    const int edits = int(rng.bounded(1, 8));
    for (int e = 0; e < edits; ++e) {
        // Removals can empty the array, and there is no position to draw from then; 0 is still
        // valid for an insertion.
        const qsizetype at = rtf.isEmpty() ? 0 : qsizetype(rng.bounded(int(rtf.size())));
        switch (rng.bounded(4)) {
        case 0:
            rtf.insert(at, kPieces[rng.bounded(int(std::size(kPieces)))]);
            break;
        case 1:
            rtf.remove(at, rng.bounded(1, 16));
            break;
        case 2:
            if (!rtf.isEmpty())
                rtf[at] = char(rng.bounded(256));
            break;
        default:
            rtf.insert(at, rtf.mid(at, rng.bounded(1, 64)));
            break;
        }
    }
    return rtf;
}

// The first body has ordinary formatting with a colour and a double-byte font. The second has a
// field and a picture whose four raw bytes are themselves braces, so a small change to \bin4
// shifts every group after it.
const QByteArray kSeeds[] = {
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fnil\\fcharset0 MS Sans Serif;}{\\f1\\fnil"
    "\\fcharset128 MS Gothic;}}\r\n{\\colortbl ;\\red255\\green0\\blue0;}\r\n\\viewkind4\\uc1\\pard\\lang1031\\f0"
    "\\fs20 Frau M\\'fcller \\cf1\\b f\\'fchlt\\cf0\\b0  sich \\i wohl\\i0 .\\par\r\n\\f1\\'82\\'a0 \\u8364?\\par\r\n}\r\n",
    "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt Link}} {\\pict\\bin4 }}{}x} \\'e4\\par}",
};

// Reading anything gives a document whose text writes out and reads back the same.
void checkReads(const QByteArray &rtf)
{
    const ReadResult result = readRichText(rtf);
    if (result.damaged || !result.fullyUnderstood)
        QVERIFY(!result.problems.isEmpty());
    // The original may be damaged, but what the writer makes of it must not be.
    const ReadResult again = readRichText(writeRtf(result.document));
    QCOMPARE(again.document, result.document);
    QVERIFY(!again.damaged);
}

} // namespace

void TestRtfHostile::randomMutations()
{
    QRandomGenerator rng(m_seed);
    for (int n = 0; n < 20000; ++n) {
        const QByteArray rtf = mutated(kSeeds[n % std::size(kSeeds)], rng);
        checkReads(rtf);
        // A failed QVERIFY or QCOMPARE in checkReads only returns from that function, so the loop
        // has to ask for itself. Stopping here reports the first bad input and not thousands.
        if (QTest::currentTestFailed()) {
            // Percent-encoded because the input may contain zero bytes, which would cut off the %s
            // output, and bytes that are not printable.
            qWarning("mutation %d of seed %u: %s", n, m_seed, rtf.toPercentEncoding().constData());
            return;
        }
    }
}

void TestRtfHostile::randomBytes()
{
    QRandomGenerator rng(m_seed ^ 0xa5a5a5a5u);
    static const char kAlphabet[] = "{}\\'*;abu0123456789- \r\n\x80\xe4";
    for (int n = 0; n < 5000; ++n) {
        QByteArray rtf = "{\\rtf";
        const int length = int(rng.bounded(0, 300));
        // The array's size includes the terminating zero of the literal; the - 1 keeps it from
        // being drawn.
        for (int i = 0; i < length; ++i)
            rtf += kAlphabet[rng.bounded(int(sizeof(kAlphabet) - 1))];
        checkReads(rtf);
        if (QTest::currentTestFailed()) {
            qWarning("input %d of seed %u: %s", n, m_seed, rtf.toPercentEncoding().constData());
            return;
        }
    }
}

QTEST_GUILESS_MAIN(TestRtfHostile)
#include "tst_rtfhostile.moc"
