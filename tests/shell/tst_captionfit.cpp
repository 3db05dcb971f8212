/*
 * Exercises the German hyphenator and the fitter that lays a caption out inside a button-sized
 * box. The hyphenation tests write the break points of a word as bars between its pieces and
 * compare that with a table, once for compound joints alone and once for all breaks. The layout
 * tests give the fitter a bold 12 point font and check the lines, font and size it returns, and
 * with them the order of its means: wrap at blanks first, then hyphenate, then shrink. The tests
 * of that order derive their boxes from measured text, so they don't depend on fixed glyph widths.
 */
#include "shell/hyphenation.h"
#include "shell/ui/captionfit.h"
#include "qtwarnings.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QTest>

using namespace trovix::shell;
using namespace trovix::shell::ui;

namespace {

// The letters of a caption without blanks and hyphens: a layout may add or drop
// those at its breaks, but must neither lose nor reorder anything else.
QString letters(const QString &text)
{
    QString out = text;
    // Blanks at a break may vanish, so they are dropped from both sides of the comparison.
    out.remove(QLatin1Char(' '));
    // This also takes out hyphens the caption has itself, as in "An-/Abwesenheiten", so only the
    // other characters are compared.
    out.remove(QLatin1Char('-'));
    return out;
}

QFont captionFont(qreal points = 12)
{
    // Qt substitutes another family where this one is not installed. Tests that need an exact
    // width measure with this same font instead of using a number.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

// Makes break points readable: "Wagen" with one point at 2 becomes "Wa|gen". With joints set,
// points inside a compound part are passed over and their letters stay in the piece being
// gathered, because from moves on only at an accepted point.
QString breaks(const QString &word, bool joints)
{
    QStringList parts;
    int from = 0;
    for (const HyphenPoint &p : hyphenationPoints(word)) {
        if (joints && !p.joint)
            continue;
        // Positions count from the start of the word and not from the last break, hence the
        // difference as length. The points must come in ascending order for it to stay positive.
        parts.append(word.mid(from, p.position - from));
        from = p.position;
    }
    // The rest behind the last point. A word without points comes back unchanged, which is how the
    // tables express "no break".
    parts.append(word.mid(from));
    return parts.join(QLatin1Char('|'));
}

} // namespace

// QtTest runs the private slots in their declared order. A slot with a _data partner runs once for
// each row the partner added.
class TestCaptionFit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls init() before each test function and again before each row of a table, so the
    // setting covers every case.
    void init() { trovix::test::failOnQtWarnings(); }
    void compoundJoints_data();
    void compoundJoints();
    void syllables_data();
    void syllables();
    void fitsInEveryBox_data();
    void fitsInEveryBox();
    void wrapsBeforeItHyphenates();
    void hyphenatesBeforeItShrinks();
    void shrinksWhenNothingElseHelps();
    void keepsExplicitLineBreaks();
    void heightForWidthMatchesTheLayout();
    void mnemonicEscaped();
};

void TestCaptionFit::compoundJoints_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("expected");
    // The linking s stays with the part before it, so the break comes after "Bewegungs". Breaks
    // between plain syllables must not show up in this table.
    QTest::newRow("Bewegungsförderungsprotokoll")
        << QStringLiteral("Bewegungsförderungsprotokoll") << QStringLiteral("Bewegungs|förderungs|protokoll");
    QTest::newRow("Medikamentennachweis") << QStringLiteral("Medikamentennachweis")
                                          << QStringLiteral("Medikamenten|nachweis");
    QTest::newRow("Leistungsnachweis") << QStringLiteral("Leistungsnachweis") << QStringLiteral("Leistungs|nachweis");
    QTest::newRow("Schichtübergabe") << QStringLiteral("Schichtübergabe") << QStringLiteral("Schicht|übergabe");
    QTest::newRow("Ernährungsprotokoll") << QStringLiteral("Ernährungsprotokoll")
                                         << QStringLiteral("Ernährungs|protokoll");
    QTest::newRow("Seitenbreite") << QStringLiteral("Seitenbreite") << QStringLiteral("Seiten|breite");
    QTest::newRow("part inside a longer part") << QStringLiteral("Medikamentenübergabe")
                                               << QStringLiteral("Medikamenten|übergabe");
    // A point at position 0 would leave an empty piece, which breaks() would show as "|Protokoll".
    QTest::newRow("part at the start is no joint") << QStringLiteral("Protokoll") << QStringLiteral("Protokoll");
    // The parenthesis is part of the word and counts in the positions: the joint lies at 10 here,
    // and at 9 in the bare word.
    QTest::newRow("in parentheses") << QStringLiteral("(Leistungsnachweis)")
                                    << QStringLiteral("(Leistungs|nachweis)");
}

void TestCaptionFit::compoundJoints()
{
    QFETCH(QString, word);
    QFETCH(QString, expected);
    QCOMPARE(breaks(word, true), expected);
}

void TestCaptionFit::syllables_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one consonant") << QStringLiteral("Wagen") << QStringLiteral("Wa|gen");
    // Of several consonants only the last moves to the next syllable, here the t. A single one
    // moves over as well, as the g of "Wagen" does.
    QTest::newRow("two consonants") << QStringLiteral("Kasten") << QStringLiteral("Kas|ten");
    // The letter groups ck, sch and ch act as one consonant and move over whole. Without that rule
    // this would be "Zuc|ker".
    QTest::newRow("ck stays") << QStringLiteral("Zucker") << QStringLiteral("Zu|cker");
    QTest::newRow("sch stays") << QStringLiteral("Tasche") << QStringLiteral("Ta|sche");
    QTest::newRow("ch stays") << QStringLiteral("Küche") << QStringLiteral("Kü|che");
    // "A|bend" would leave a single letter in front of the break.
    QTest::newRow("no lonely letter") << QStringLiteral("Abend") << QStringLiteral("Abend");
    QTest::newRow("short word") << QStringLiteral("Info") << QStringLiteral("Info");
    // The joint before "übergabe" is a break already. Another one after its ü would leave that
    // letter alone between two breaks, so "über" stays whole.
    QTest::newRow("no lonely letter beside a joint") << QStringLiteral("Medikamentenübergabe")
                                                     << QStringLiteral("Me|di|ka|men|ten|über|ga|be");
    QTest::newRow("Maßnahme") << QStringLiteral("Maßnahme") << QStringLiteral("Maß|nah|me");
    // As long as "Maßnahme", which does break, so it is the digits and not the length that prevent
    // a break.
    QTest::newRow("digits do not count") << QStringLiteral("12345678") << QStringLiteral("12345678");
}

void TestCaptionFit::syllables()
{
    QFETCH(QString, word);
    QFETCH(QString, expected);
    // With false the joints count too, as they are break points like the others.
    QCOMPARE(breaks(word, false), expected);
}

void TestCaptionFit::fitsInEveryBox_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("box");
    const QStringList captions{QStringLiteral("Bewegungsförderungsprotokoll"),
                               QStringLiteral("Medikamentennachweis"),
                               QStringLiteral("Leistungsnachweis (aus Katalog des Betreuten)"),
                               QStringLiteral("Verlauf selbstschützende Maßnahme"),
                               QStringLiteral("An-/Abwesenheiten festlegen"),
                               QStringLiteral("Bewegungsf./Hygiene/Stuhlg.")};
    // Program buttons at 800, 1024 and 1280, grid buttons at 800, option rows.
    const QList<QSize> boxes{QSize(202, 36), QSize(276, 50), QSize(361, 80), QSize(300, 52), QSize(120, 40),
                             QSize(260, 40)};
    // Six captions in six boxes give 36 rows. The box is part of the row name, so a failure shows
    // which pair it was.
    for (const QString &caption : captions)
        for (const QSize &box : boxes)
            QTest::addRow("%s %dx%d", qPrintable(caption), box.width(), box.height()) << caption << box;
}

void TestCaptionFit::fitsInEveryBox()
{
    QFETCH(QString, caption);
    QFETCH(QSize, box);
    const FittedCaption fitted = fitCaption(caption, captionFont(), box);
    QVERIFY(fitted.fits);
    QVERIFY2(fitted.size.width() <= box.width() && fitted.size.height() <= box.height(),
             qPrintable(fitted.lines.join(QLatin1Char('|'))));
    // The returned font may be smaller than the one passed in, and the lines are only meaningful
    // when measured with it.
    const QFontMetricsF metrics(fitted.font);
    for (const QString &line : fitted.lines)
        QVERIFY2(metrics.horizontalAdvance(line) <= box.width(), qPrintable(line));
    // Joining without a separator is enough, since letters() removes blanks and hyphens on both
    // sides. A lost, doubled or displaced letter makes the strings differ.
    QCOMPARE(letters(fitted.lines.join(QString())), letters(caption));
}

void TestCaptionFit::wrapsBeforeItHyphenates()
{
    // Room for each word on a line of its own: no word is broken, the font stays.
    const QString caption = QStringLiteral("Leistungsnachweis (aus Katalog des Betreuten)");
    const QFontMetricsF metrics(captionFont());
    // The cast cuts off the fraction of a pixel, and the 4 pixels more than make up for it. The
    // longest word then just fits, and a height of 400 leaves room for many lines.
    const int width = int(metrics.horizontalAdvance(QStringLiteral("Leistungsnachweis"))) + 4;
    const FittedCaption fitted = fitCaption(caption, captionFont(), QSize(width, 400));
    QCOMPARE(fitted.font.pointSizeF(), 12.0);
    QCOMPARE(fitted.lines.first(), QStringLiteral("Leistungsnachweis"));
    // The caption has no hyphen of its own, so one at the end of a line could only come from a
    // broken word.
    for (const QString &line : fitted.lines)
        QVERIFY2(!line.endsWith(QLatin1Char('-')), qPrintable(line));
}

void TestCaptionFit::hyphenatesBeforeItShrinks()
{
    const QString caption = QStringLiteral("Bewegungsförderungsprotokoll");
    const QFontMetricsF metrics(captionFont());
    // Measured with the hyphen, which needs room on the line too. The 2 pixels make up for the
    // fraction lost in the cast but are far too few for "protokoll".
    const int width = int(metrics.horizontalAdvance(QStringLiteral("Bewegungsförderungs-"))) + 2;
    const FittedCaption fitted = fitCaption(caption, captionFont(), QSize(width, 200));
    QCOMPARE(fitted.font.pointSizeF(), 12.0);
    // The break is taken at the last joint that fits. "Bewegungs-" would fit as well but would
    // fill the line less.
    QCOMPARE(fitted.lines, (QStringList{QStringLiteral("Bewegungsförderungs-"), QStringLiteral("protokoll")}));
}

void TestCaptionFit::shrinksWhenNothingElseHelps()
{
    // One line of height only: the words cannot wrap, so the font has to give way.
    const QString caption = QStringLiteral("Medikamentennachweis");
    const QFontMetricsF metrics(captionFont());
    // The box has four fifths of the width needed and less than two lines of height. With width
    // growing in step with the size, the font has to go down to about 9.6 points.
    const QSize box(int(metrics.horizontalAdvance(caption) * 0.8), int(metrics.height()) + 1);
    const FittedCaption fitted = fitCaption(caption, captionFont(), box);
    QVERIFY(fitted.fits);
    QVERIFY(fitted.font.pointSizeF() < 12.0);
    // The word must come back whole and without a hyphen, so it was the smaller font that made it
    // fit.
    QCOMPARE(fitted.lines, QStringList{caption});
}

void TestCaptionFit::keepsExplicitLineBreaks()
{
    // The box has room to spare for the text on one line, so the break can only come from the
    // newline.
    const FittedCaption fitted = fitCaption(QStringLiteral("Müller, Anna\nZi. 12"), captionFont(), QSize(400, 200));
    QCOMPARE(fitted.lines, (QStringList{QStringLiteral("Müller, Anna"), QStringLiteral("Zi. 12")}));
}

void TestCaptionFit::heightForWidthMatchesTheLayout()
{
    const QString caption = QStringLiteral("Alter der Betreuten in der Terminübersicht verbergen");
    const QFontMetricsF metrics(captionFont());
    // The height is computed first and then used as the box. If it were a line short, fitCaption()
    // would have to shrink the font, and the comparison with 12 points would fail.
    const int height = captionHeightForWidth(caption, captionFont(), 150);
    const FittedCaption fitted = fitCaption(caption, captionFont(), QSize(150, height));
    QVERIFY(fitted.fits);
    QCOMPARE(fitted.font.pointSizeF(), 12.0);
    // Makes sure that the width really forces wrapping, since a single line would prove little
    // about the height.
    QVERIFY(fitted.lines.size() >= 3);
    // A lower bound that leaves out the last line: three lines need at least two line spacings.
    QVERIFY(height >= int(metrics.lineSpacing() * (fitted.lines.size() - 1)));
}

void TestCaptionFit::mnemonicEscaped()
{
    // Qt takes a single ampersand in a button text as the mark of a shortcut letter and shows a
    // doubled one as one ampersand.
    QCOMPARE(escapeMnemonic(QStringLiteral("&")), QStringLiteral("&&"));
    QCOMPARE(escapeMnemonic(QStringLiteral("A & B")), QStringLiteral("A && B"));
}

// Fonts and their metrics need a GUI application object, which this macro creates before the tests
// run. The moc output is included below it because the Q_OBJECT class is declared in a source
// file.
QTEST_MAIN(TestCaptionFit)
#include "tst_captionfit.moc"
