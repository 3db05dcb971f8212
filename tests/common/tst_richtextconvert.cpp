/*
 * Checks that rich text passes between the RTF-backed document model and Qt's text editor without
 * loss. Most tests load a Document with setRichText, optionally edit it as a user would, read it
 * back with richTextOf and compare either the models or their short text from describe. The tests
 * with a StoredRichText go one step further, to the string that would be written to the record.
 * Each test builds its own editor; only the random seed is shared, and initTestCase sets it before
 * the first test runs.
 */
#include "controlrtf.h"
#include "randomrichtext.h"
#include "qtwarnings.h"
#include "richtextdescribe.h"

#include "common/rtfreader.h"
#include "common/rtfwriter.h"
#include "common/storedrichtext.h"
#include "shell/ui/richtextconvert.h"

#include <QApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

using namespace trovix::richtext;
using namespace trovix::shell::ui;
using trovix::test::control;
using trovix::test::describe;

class TestRichTextConvert : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Qt Test calls this before each row of a data-driven test too, so the warning check is set up
    // anew for every row.
    void init() { trovix::test::failOnQtWarnings(); }
    void documentSurvivesTheEditor_data();
    void documentSurvivesTheEditor();
    void randomDocumentsSurviveTheEditor();
    void editorFormattingReachesTheStore_data();
    void editorFormattingReachesTheStore();
    void textBlockInsertedAtTheCursor_data();
    void textBlockInsertedAtTheCursor();
    void textBlockReplacesTheSelectionAndUndoesInOneStep();
    void typingIntoAnEmptyBodyUsesTheBodyFont();
    void forwardedBodyInOneFont();
    void untouchedEditorIsNoChange();

private:
    // Drawn once per run, so the number printed at the start is the one a failing random document
    // is reported with.
    quint32 m_seed = 0;
};

void TestRichTextConvert::initTestCase()
{
    m_seed = trovix::test::randomSeed();
}

void TestRichTextConvert::documentSurvivesTheEditor_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::newRow("umlauts") << control("Frau M\\'fcller f\\'fchlt sich wohl, \\'df \\'80\\par");
    QTest::newRow("bold italic underline strike")
        << control("a \\b b\\b0  \\i c\\i0  \\ul d\\ulnone  \\strike e\\strike0\\par");
    // The colour table opens with an empty entry, so \cf1 is red, \cf2 is blue and \cf0 returns to
    // the automatic colour.
    QTest::newRow("colours") << control("\\cf1 rot\\cf2  blau\\cf0  auto\\par", trovix::test::kFonts,
                                        trovix::test::kRedBlue);
    QTest::newRow("fonts and sizes") << control("klein \\f1\\fs28 gro\\'df\\f0\\fs16  winzig\\par",
                                                trovix::test::kTwoFonts);
    QTest::newRow("paragraphs, empty ones, line and tab")
        << control("eins\\par\r\n\\par\r\nzwei\\line drei\\tab vier\\par\r\n\\par");
    // \pard resets the paragraph format, so each paragraph shows only its own settings. The last
    // two set line spacing in both ways: 276 as a multiple, and a negative value for an exact
    // height.
    QTest::newRow("paragraph formats")
        << control("\\qc Mitte\\par\r\n\\pard\\qr\\li720\\ri360\\fi-360\\sb120\\sa200 rechts\\par\r\n"
                   "\\pard\\qj\\sl276\\slmult1 Block\\par\r\n\\pard\\sl-300 genau\\par");
    QTest::newRow("special spaces") << control("a\\~b\\-c\\_d\\par");
    QTest::newRow("outside 1252") << control("\\u1044?\\u1072? \\u-10179?\\u-8704?\\par");
    // The bytes c4 and e0 have to be decoded by the character set of font 1, not by the code page
    // in the header.
    QTest::newRow("other character set")
        << control("\\f1\\'c4\\'e0\\par", "{\\fonttbl{\\f0\\fnil\\fcharset0 MS Sans Serif;}{\\f1\\fnil\\fcharset204 Arial;}}");
    QTest::newRow("empty") << control("\\par");
}

void TestRichTextConvert::documentSurvivesTheEditor()
{
    QFETCH(QByteArray, rtf);
    const Document doc = readRichText(rtf).document;
    QTextDocument editor;
    setRichText(&editor, doc);
    // The editor's plain text shows a non-breaking space as a space.
    QCOMPARE(editor.toPlainText(), doc.plainText(u"\n").replace(QChar(kNonBreakingSpace), u' '));
    // Covers the character and paragraph formats, which the plain text above cannot show.
    QCOMPARE(richTextOf(editor), doc);
    // Filling a QTextDocument normally marks it as modified; loading a body must not look like an
    // edit by the user.
    QVERIFY(!editor.isModified());
}

void TestRichTextConvert::randomDocumentsSurviveTheEditor()
{
    QRandomGenerator rng(m_seed);
    // All documents come from one generator, so document n is reached only by drawing the ones
    // before it.
    for (int n = 0; n < 300; ++n) {
        const Document doc = trovix::test::randomDocument(rng);
        QTextDocument editor;
        setRichText(&editor, doc);
        const Document back = richTextOf(editor);
        // The number has to be reported first, because a failing QCOMPARE leaves the function at
        // once.
        if (!(back == doc))
            qWarning("document %d of seed %u", n, m_seed);
        QCOMPARE(back, doc);
    }
}

void TestRichTextConvert::editorFormattingReachesTheStore_data()
{
    // The number selects a case of the switch in the test; 3 is handled by its default branch.
    QTest::addColumn<int>("what");
    QTest::addColumn<QString>("expected");
    QTest::newRow("bold") << 0 << QStringLiteral("[Blutdruck ][b|hoch]");
    QTest::newRow("italic") << 1 << QStringLiteral("[Blutdruck ][i|hoch]");
    QTest::newRow("underline") << 2 << QStringLiteral("[Blutdruck ][u|hoch]");
    QTest::newRow("red") << 3 << QStringLiteral("[Blutdruck ][c=ff0000|hoch]");
}

void TestRichTextConvert::editorFormattingReachesTheStore()
{
    QFETCH(int, what);
    QFETCH(QString, expected);
    const StoredRichText stored(QString::fromLatin1(control("Blutdruck hoch\\par")));
    QTextEdit edit;
    setRichText(edit.document(), stored.document());
    QTextCursor cursor(edit.document());
    cursor.movePosition(QTextCursor::End);
    // "Blutdruck " is 10 characters long, so the selection runs from position 14 back to 10.
    cursor.movePosition(QTextCursor::PreviousWord, QTextCursor::KeepAnchor);
    QCOMPARE(cursor.selectedText(), QStringLiteral("hoch"));
    // The cursor is a separate object; the formatting calls below act on the widget's own cursor
    // and would miss the word without this.
    edit.setTextCursor(cursor);
    switch (what) {
    case 0:
        edit.setFontWeight(QFont::Bold);
        break;
    case 1:
        edit.setFontItalic(true);
        break;
    case 2:
        edit.setFontUnderline(true);
        break;
    default:
        edit.setTextColor(QColor(255, 0, 0));
        break;
    }
    const Document edited = richTextOf(*edit.document());
    QCOMPARE(describe(edited), expected);
    QVERIFY(stored.isModified(edited));
    // Kept in a variable because the QStringView in the next line does not own its characters.
    const QString text = stored.textToStore(edited);
    QCOMPARE(describe(readRichText(QStringView(text)).document), expected);
}

void TestRichTextConvert::textBlockInsertedAtTheCursor_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("expected");
    QTest::newRow("at the start") << 0 << QStringLiteral("[b|Sturz][ im Bad] ¶ [Hallo Welt]");
    QTest::newRow("in the middle") << 6 << QStringLiteral("[Hallo ][b|Sturz][ im Bad] ¶ [Welt]");
    // The inserted block ends in an empty paragraph, so text behind the cursor moves into a
    // paragraph of its own. Here nothing is behind it, and the expected text ends after the
    // separator.
    QTest::newRow("at the end") << 10 << QStringLiteral("[Hallo Welt][b|Sturz][ im Bad] ¶ ");
}

void TestRichTextConvert::textBlockInsertedAtTheCursor()
{
    QFETCH(int, position);
    QFETCH(QString, expected);
    QTextDocument editor;
    setRichText(&editor, Document::fromPlainText(u"Hallo Welt"));
    // A text block as the text-block table holds it: a short RTF of its own.
    const Document block = readRichText(control("{\\b Sturz} im Bad\\par\r\n\\par")).document;
    QTextCursor cursor(&editor);
    cursor.setPosition(position);
    insertRichText(cursor, block);
    QCOMPARE(describe(richTextOf(editor)), expected);
}

void TestRichTextConvert::textBlockReplacesTheSelectionAndUndoesInOneStep()
{
    QTextDocument editor;
    setRichText(&editor, Document::fromPlainText(u"Hallo Welt"));
    QTextCursor cursor(&editor);
    cursor.setPosition(6);
    // Selects positions 6 to 10, "Welt".
    cursor.setPosition(10, QTextCursor::KeepAnchor);
    insertRichText(cursor, Document::fromPlainText(u"Erde\nMond"));
    QCOMPARE(editor.toPlainText(), QStringLiteral("Hallo Erde\nMond"));
    // One undo has to take back both the removal of "Welt" and the two inserted paragraphs, so
    // insertRichText must make them a single edit step.
    editor.undo();
    QCOMPARE(editor.toPlainText(), QStringLiteral("Hallo Welt"));
}

void TestRichTextConvert::typingIntoAnEmptyBodyUsesTheBodyFont()
{
    QTextEdit edit;
    // No font is passed in, so the typed text takes whatever format setRichText leaves in the
    // empty editor.
    setRichText(edit.document(), Document{});
    QTest::keyClicks(&edit, QStringLiteral("Neu"));
    const Document doc = richTextOf(*edit.document());
    QCOMPARE(doc.plainText(), QStringLiteral("Neu"));
    // first() needs a non-empty list; the comparison above has already ended the test if nothing
    // was typed.
    const CharFormat &f = doc.paragraphs.first().runs.first().format;
    QCOMPARE(f.fontName, QStringLiteral("MS Sans Serif"));
    QCOMPARE(f.halfPoints, 20);
    QVERIFY(writeRtf(doc).contains("{\\f0\\fnil\\fcharset0 MS Sans Serif;}"));
}

void TestRichTextConvert::forwardedBodyInOneFont()
{
    CharFormat arial;
    arial.fontName = QStringLiteral("Arial");
    arial.halfPoints = 28;
    arial.italic = true;
    Document doc;
    // "\n" and "\r" each end a paragraph, which puts an empty one between this line and
    // "Bemerkung" and gives the three counted below.
    doc.append(u"Erfassung (Quelle) vom/von: 01.02.2024/SB\n\r", CharFormat{});
    doc.append(u"Bemerkung", arial);
    QTextDocument editor;
    setRichText(&editor, doc);
    // This takes points while the model counts half points: 10 here is the 20 checked below and
    // passed to withFont.
    setFontOfAll(&editor, QStringLiteral("MS Sans Serif"), 10);
    const Document back = richTextOf(editor);
    QCOMPARE(back.paragraphs.size(), 3);
    for (const Paragraph &p : back.paragraphs) {
        for (const Run &run : p.runs) {
            QCOMPARE(run.format.fontName, QStringLiteral("MS Sans Serif"));
            QCOMPARE(run.format.halfPoints, 20);
        }
    }
    // Only font name and size are unified; other attributes such as italic stay.
    QVERIFY(back.paragraphs.last().runs.first().format.italic);
    QCOMPARE(back, withFont(doc, QStringLiteral("MS Sans Serif"), 20));
}

void TestRichTextConvert::untouchedEditorIsNoChange()
{
    // A body from another writer, with a picture the editor cannot show: looked at in
    // the editor and saved with the record, it is written back as it was.
    const QString stored = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs24 "
                                          "Wunde {\\pict\\pngblip 89504e47} gr\\'f6\\'dfer\\par}");
    const StoredRichText body(stored);
    QVERIFY(!body.fullyUnderstood());
    QTextEdit edit;
    setRichText(edit.document(), body.document());
    // The spaces before and after the picture group both remain, hence two in a row.
    QCOMPARE(edit.toPlainText(), QStringLiteral("Wunde  größer"));
    // The editor's document has no picture, so the original string can only come back because the
    // text read from the editor equals the one loaded.
    QCOMPARE(body.textToStore(richTextOf(*edit.document())), stored);
}

QTEST_MAIN(TestRichTextConvert)
#include "tst_richtextconvert.moc"
