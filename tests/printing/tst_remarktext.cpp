// Remarks and report bodies as the printed lists hand them to the band layer: RTF as
// formatted text, plain text and RTF the reader does not fully understand as plain
// text, never a control word. Read back as Qt reads the rich text it is given.
#include "printing/lists/remarktext.h"

#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using namespace trovix;
using namespace Qt::StringLiterals;

namespace {

// What one word of a printed text looks like.
struct Look {
    // A default Look is the expectation for text without any formatting of its own. The rows name
    // just the members that differ, so a new member needs a default that means "not set".
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QColor color;              // invalid: none of its own, the band's colour
    double points = 0;         // 0: the band's size
    Qt::Alignment align = Qt::AlignLeft;
};

// Wraps a body in the header of an RTF editor. \fs counts half points, so \fs16 is 8 pt, which is
// why the formatted rows expect points = 8. In the colour table the entry before the first
// semicolon is empty, so \cf1 is red and \cf2 green. The blank after \fs16 ends the control word
// and is not text.
QString rtf(const QString &body)
{
    return u"{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fnil\\fcharset0 MS Sans Serif;}}"
           u"{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}\\viewkind4\\uc1\\pard\\f0\\fs16 "_s
           + body + u"\r\n}\r\n"_s;
}

// The character format at the first character of `word`.
QTextCharFormat formatOf(QTextDocument &document, const QString &word, Qt::Alignment *align)
{
    const QTextCursor found = document.find(word);
    if (found.isNull())
        return {};
    // A cursor reports the format of the character before its position, so it has to stand one
    // past the start of the word. For a word starting at 9 it goes to 10 and reads the character
    // at 9; at 9 itself it would read the blank before the word.
    QTextCursor at(&document);
    at.setPosition(found.selectionStart() + 1);
    *align = at.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    return at.charFormat();
}

} // namespace

// Lets a Look travel through a QVariant, which the test's data column and QFETCH need.
Q_DECLARE_METATYPE(Look)

class TstRemarkText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void printedAs_data();
    void printedAs();
    void blankIsNothing_data();
    void blankIsNothing();
};

void TstRemarkText::printedAs_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("text");    // the printed text, paragraphs joined by "\n"
    QTest::addColumn<QString>("word");
    QTest::addColumn<Look>("look");

    QTest::newRow("plain text") << u"Puls vor der Gabe messen"_s << u"Puls vor der Gabe messen"_s << u"Gabe"_s << Look{};
    // Blanks and line ends at the outside go, while the line end between the two lines becomes a
    // paragraph break.
    QTest::newRow("plain text with line ends and blanks around it")
        << u"  Erste Zeile\r\nZweite Zeile\r\n\r\n"_s << u"Erste Zeile\nZweite Zeile"_s << u"Zweite"_s << Look{};
    // The text is read back through setHtml, so the tags have to arrive escaped. Unescaped, "<b>"
    // would vanish from the text and make the word bold.
    QTest::newRow("plain text that looks like markup is printed as it stands")
        << u"<b>nicht fett</b> & <i>Kursiv</i>"_s << u"<b>nicht fett</b> & <i>Kursiv</i>"_s << u"fett"_s << Look{};
    // A backslash alone does not make a text RTF.
    QTest::newRow("plain text with a backslash keeps it")
        << u"Ordner C:\\Arzt\\Briefe"_s << u"Ordner C:\\Arzt\\Briefe"_s << u"Briefe"_s << Look{};

    // One remark serves the seven rows that follow, each looking at one word. Each format is
    // switched off again after its word, so a format that leaks or is dropped shows up at some
    // word. Where two blanks follow a control word, the first ends it and the second is printed.
    const QString formatted = rtf(u"Puls \\b vor\\b0  der \\i Gabe\\i0  \\ul messen\\ulnone , \\strike alt\\strike0  "
                                  u"\\cf1 rot\\cf0  \\fs28 gross\\fs16\\par"_s);
    const QString formattedText = u"Puls vor der Gabe messen, alt rot gross"_s;
    QTest::newRow("RTF: plain word at the editor's size") << formatted << formattedText << u"Puls"_s << Look{.points = 8};
    QTest::newRow("RTF: bold") << formatted << formattedText << u"vor"_s << Look{.bold = true, .points = 8};
    QTest::newRow("RTF: italic") << formatted << formattedText << u"Gabe"_s << Look{.italic = true, .points = 8};
    QTest::newRow("RTF: underline") << formatted << formattedText << u"messen"_s << Look{.underline = true, .points = 8};
    QTest::newRow("RTF: struck out") << formatted << formattedText << u"alt"_s << Look{.strikeOut = true, .points = 8};
    QTest::newRow("RTF: colour") << formatted << formattedText << u"rot"_s << Look{.color = QColor(255, 0, 0), .points = 8};
    QTest::newRow("RTF: size") << formatted << formattedText << u"gross"_s << Look{.points = 14};

    // \par ends a paragraph and shows as "\n" from the join. \line stays inside its paragraph as
    // the line separator U+2028. The last \par must not leave an empty paragraph behind.
    QTest::newRow("RTF: paragraphs, a line break and a centred line")
        << rtf(u"Erste\\par Zweite\\line Zeile\\par\\qc Mitte\\par"_s) << u"Erste\nZweite\u2028Zeile\nMitte"_s << u"Mitte"_s
        << Look{.points = 8, .align = Qt::AlignHCenter};
    QTest::newRow("RTF: umlauts by code page and by Unicode")
        << rtf(u"F\\'fc\\'dfe hochlegen, \\u8364? 5\\par"_s) << u"Füße hochlegen, € 5"_s << u"Füße"_s << Look{.points = 8};
    QTest::newRow("RTF: braces and backslashes written as text")
        << rtf(u"Klammer \\{ und \\\\ bleiben\\par"_s) << u"Klammer { und \\ bleiben"_s << u"bleiben"_s << Look{.points = 8};

    // What the reader does not fully understand is printed as its plain text: the
    // words, no formatting, none of the picture.
    QTest::newRow("RTF with a picture: plain text")
        << rtf(u"Wunde \\b links\\b0  {\\*\\shppict{\\pict\\pngblip\\picw10\\pich10 89504e470d0a1a0a}} siehe Foto\\par"_s)
        << u"Wunde links  siehe Foto"_s << u"links"_s << Look{};
    // As plain text a cell ends in a tab and a row in a line end, which gives "A1", tab, "B1",
    // tab, then "Ende" in a paragraph of its own. The bold of A1 is lost with the rest of the
    // formatting.
    QTest::newRow("RTF with a table: plain text")
        << rtf(u"\\trowd\\cellx1000\\cellx2000 \\b A1\\b0\\cell B1\\cell\\row\\pard Ende\\par"_s) << u"A1\tB1\t\nEnde"_s
        << u"A1"_s << Look{};
    // The closing brace is missing. The words read so far are kept, but neither the 10 pt of \fs20
    // nor the bold is.
    QTest::newRow("damaged RTF: plain text of what could be read")
        << u"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Abgebrochen \\b fett"_s << u"Abgebrochen fett"_s << u"fett"_s
        << Look{};
}

void TstRemarkText::printedAs()
{
    QFETCH(QString, stored);
    QFETCH(QString, text);
    QFETCH(QString, word);
    QFETCH(Look, look);

    const QString html = printlists::printableRichText(stored);
    QTextDocument document;
    document.setHtml(html);
    QStringList paragraphs;
    // A block is one paragraph and its text comes without the paragraph end, so the join puts
    // exactly one "\n" between two. An empty paragraph too many would show as an extra "\n".
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        paragraphs << block.text();
    QCOMPARE(paragraphs.join(u'\n'), text);
    QVERIFY2(!html.contains(u"\\rtf"_s) && !html.contains(u"\\fs"_s), qPrintable(html));

    Qt::Alignment align = {};
    const QTextCharFormat f = formatOf(document, word, &align);
    QVERIFY2(f.isValid(), qPrintable(u"\"%1\" not in the printed text"_s.arg(word)));
    QCOMPARE(f.fontWeight() >= QFont::Bold, look.bold);
    QCOMPARE(f.fontItalic(), look.italic);
    QCOMPARE(f.fontUnderline(), look.underline);
    QCOMPARE(f.fontStrikeOut(), look.strikeOut);
    // Asks whether a colour is set at all, since a format without one still returns a default
    // brush. Text without a colour of its own has to leave the property out so that the band's
    // colour applies.
    QCOMPARE(f.hasProperty(QTextFormat::ForegroundBrush), look.color.isValid());
    if (look.color.isValid())
        QCOMPARE(f.foreground().color(), look.color);
    // A size of 0 in the Look asks for the property to be absent, not for a size of zero.
    if (look.points > 0)
        QCOMPARE(f.fontPointSize(), look.points);
    else
        QVERIFY(!f.hasProperty(QTextFormat::FontPointSize));
    // The print's own font stands for the editor's.
    QVERIFY(!f.hasProperty(QTextFormat::FontFamilies));
    QCOMPARE(align, look.align);
}

void TstRemarkText::blankIsNothing_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("empty") << QString();
    // White space alone counts as no remark. It has to give the same empty string as a missing
    // text, not markup around nothing.
    QTest::newRow("blanks and line ends") << u"  \r\n\t \r\n"_s;
}

void TstRemarkText::blankIsNothing()
{
    QFETCH(QString, stored);
    QCOMPARE(printlists::printableRichText(stored), QString());
}

QTEST_MAIN(TstRemarkText)
#include "tst_remarktext.moc"
