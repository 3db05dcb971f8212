/*
 * Checks the rich-text reader and writer against fixed samples and against each other. A body goes
 * through readRichText, and the resulting document is compared either in the bracket notation of
 * describe() or as plain text. The writer is held to exact bytes for chosen documents, and to
 * reading back as an equal document for sample and random ones. StoredRichText is then tested on
 * top of both: an unedited body must come back exactly as it was stored, while an edited one is
 * written anew. The random tests share one seed, which has to be set before they run.
 */
#include "controlrtf.h"
#include "randomrichtext.h"
#include "richtextdescribe.h"

#include "common/rtfreader.h"
#include "common/rtfwriter.h"
#include "common/storedrichtext.h"
#include "shell/settings/inifile.h"

#include <QRandomGenerator>
#include <QTest>

using namespace trovix::richtext;
using trovix::test::describe;
using trovix::test::randomDocument;

using trovix::test::control;
using trovix::test::kFonts;
using trovix::test::kRedBlue;
using trovix::test::kTwoFonts;

// Qt Test runs the private slots as tests and first calls the slot of the same name ending in
// _data to fill the rows. QFETCH finds a column by its name and type, so a column renamed in a
// _data slot must be renamed in its test too.
class TestRtf : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void readsControlOutput_data();
    void readsControlOutput();
    void keepsWhatItDoesNotUnderstandAsText_data();
    void keepsWhatItDoesNotUnderstandAsText();
    void codePages_data();
    void codePages();
    void memoTextIsReadAsDecoded();
    void plainTextIsNotRtf_data();
    void plainTextIsNotRtf();
    void writesTheControlsLayout_data();
    void writesTheControlsLayout();
    void controlOutputRoundTrips_data();
    void controlOutputRoundTrips();
    void randomDocumentsRoundTrip();
    void writtenTextIsAscii();
    void unchangedBodyIsNeverRewritten_data();
    void unchangedBodyIsNeverRewritten();
    void changedBodyIsWrittenAnew();
    void plainTextView_data();
    void plainTextView();
    void forwardedBodyTakesOneFont();

private:
    // Set once in initTestCase. One random test uses it as it is and the other XORs it with a
    // constant, so the two draw different sequences from a single seed.
    quint32 m_seed = 0;
};

void TestRtf::initTestCase()
{
    m_seed = trovix::test::randomSeed();
}

// Expected values use one bracket per run, with the attributes that differ from the default before
// the bar, ¶ between paragraphs and paragraph formats in angle brackets. A run in MS Sans Serif at
// 20 half-points therefore shows neither font nor size. controlOutputRoundTrips uses these rows as
// well, so a body added here must also survive being written and read again.
void TestRtf::readsControlOutput_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");

    QTest::newRow("one line") << control("Bewohnerin hat gut geschlafen.\\par")
                              << QStringLiteral("[Bewohnerin hat gut geschlafen.]");
    // The escapes are bytes in Windows-1252: \'fc is ü and \'80 is the euro sign.
    QTest::newRow("umlauts, sharp s and euro")
        << control("Frau M\\'fcller f\\'fchlt sich wohl: \\'e4\\'f6\\'fc \\'c4\\'d6\\'dc \\'df, 5 \\'80\\par")
        << QStringLiteral("[Frau Müller fühlt sich wohl: äöü ÄÖÜ ß, 5 €]");
    QTest::newRow("upper-case hex") << control("Gr\\'DC\\'DFe\\par") << QStringLiteral("[GrÜße]");
    // One space after a control word ends the word and is not text. Of the two spaces after \i0
    // the second one is therefore kept, and it forms the unformatted run "[ ]" between the italic
    // and the underlined word.
    QTest::newRow("bold, italic, underline")
        << control("Blutdruck \\b erh\\'f6ht\\b0 , \\i bitte\\i0  \\ul beobachten\\ulnone\\par")
        << QStringLiteral("[Blutdruck ][b|erhöht][, ][i|bitte][ ][u|beobachten]");
    QTest::newRow("attributes together")
        << control("\\b\\i\\ul alles\\ulnone\\i0\\b0  nichts\\par")
        << QStringLiteral("[b,i,u|alles][ nichts]");
    QTest::newRow("strike-out") << control("\\strike alt\\strike0  neu\\par") << QStringLiteral("[s|alt][ neu]");
    QTest::newRow("ul0 ends underline") << control("\\ul a\\ul0 b\\par") << QStringLiteral("[u|a][b]");
    // The second space after \cf2 is text and already blue. \cf0 goes back to the default colour,
    // so the last run lists none.
    QTest::newRow("colours")
        << control("\\cf1 rot\\cf2  blau\\cf0  normal\\par", kFonts, kRedBlue)
        << QStringLiteral("[c=ff0000|rot][c=0000ff| blau][ normal]");
    QTest::newRow("colour and bold")
        << control("Hallo \\cf1\\b Welt\\cf0\\b0\\par", kFonts, "\\red255\\green0\\blue0;")
        << QStringLiteral("[Hallo ][b,c=ff0000|Welt]");
    // The CR LF after \par is only layout in the stream. \line stays inside its paragraph as
    // U+2028, a \par on its own gives an empty paragraph, and the final \par closes the last
    // paragraph without opening another: four paragraphs in all.
    QTest::newRow("paragraphs, line and tab")
        << control("Zeile eins\\par\r\nZeile zwei\\line weiter\\tab Ende\\par\r\n\\par\r\nnach Leerzeile\\par")
        << QStringLiteral("[Zeile eins] ¶ [Zeile zwei\u2028weiter\tEnde] ¶  ¶ [nach Leerzeile]");
    QTest::newRow("fonts and sizes")
        << control("klein \\f1\\fs28 gro\\'df\\f0\\fs20  wieder\\par", kTwoFonts)
        << QStringLiteral("[klein ][f=Arial,fs=28|groß][ wieder]");
    // A closing brace brings back the formatting in force at its opening brace, so no \b0 or \i0
    // is needed here.
    QTest::newRow("formatting in groups")
        << control("a {\\b fett {\\i kursiv}} b\\par") << QStringLiteral("[a ][b|fett ][b,i|kursiv][ b]");
    QTest::newRow("unicode escapes")
        << control("\\u945?\\u946? und \\u1044?\\u1072? und \\u8364?\\par")
        << QStringLiteral("[αβ und Да und €]");
    QTest::newRow("negative unicode: a surrogate pair")
        << control("Smiley \\u-10179?\\u-8704?\\par") << QStringLiteral("[Smiley \U0001F600]");
    QTest::newRow("uc2 skips two bytes")
        << control("{\\uc2\\u8364\\'80\\'80} x\\par") << QStringLiteral("[€ x]");
    QTest::newRow("uc0 has no fallback")
        << control("{\\uc0\\u8364 x}\\par") << QStringLiteral("[€x]");
    // Three characters should be skipped, but the group closes first. The skip must not run past
    // the brace, or "abc" would be lost.
    QTest::newRow("fallback skip ends at a group")
        << control("{\\uc3\\u8364}abc\\par") << QStringLiteral("[€abc]");
    QTest::newRow("escaped symbols")
        << control("a\\\\b \\{x\\} c\\~d e\\-f g\\_h\\par")
        << QStringLiteral("[a\\b {x} c\u00A0d e\u00ADf g\u2011h]");
    QTest::newRow("named punctuation")
        << control("\\ldblquote Ja\\rdblquote  \\endash  \\emdash  \\bullet  \\lquote x\\rquote\\par")
        << QStringLiteral("[“Ja” – — • ‘x’]");
    QTest::newRow("last paragraph without par") << control("ohne Absatzende")
                                                << QStringLiteral("[ohne Absatzende]");
    QTest::newRow("empty body") << control("\\par") << QString();
    QTest::newRow("plain resets")
        << control("\\b\\i fett\\plain\\f0\\fs20  normal\\par") << QStringLiteral("[b,i|fett][ normal]");
    QTest::newRow("centred then left")
        << control("\\qc Mitte\\par\r\n\\pard Links\\par") << QStringLiteral("<center>[Mitte] ¶ [Links]");
    // Indents are in twips, 1440 to the inch, so 720 is half an inch; the first line may be
    // negative, for a hanging indent. \pard clears all of it before \qj, which is why the second
    // paragraph shows its alignment alone.
    QTest::newRow("indents and alignment")
        << control("\\qr\\fi-360\\li720\\ri100 rechts\\par\r\n\\pard\\qj Block\\par")
        << QStringLiteral("<right,li=720,ri=100,fi=-360>[rechts] ¶ <justify>[Block]");
    // \sl276 with \slmult1 is a multiple of 240, thus 1.15 lines, and \fs22 is 11 points. The
    // \*\generator group is ignorable but must not count as something the reader failed to
    // understand.
    QTest::newRow("WordPad of Windows 10")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1031{\\fonttbl{\\f0\\fnil\\fcharset0 "
                      "Calibri;}}\r\n{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n\\pard\\sa200\\sl276"
                      "\\slmult1\\f0\\fs22\\lang7 Hallo\\par\r\n}\r\n")
        << QStringLiteral("<sa=200,sl=276,mult>[f=Calibri,fs=22|Hallo]");
    // Without braces around the entries, only the semicolon separates one font from the next.
    QTest::newRow("font table without entry groups")
        << QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl\\f0\\fswiss MS Sans Serif;\\f1\\froman Times New Roman;}"
                      "\\pard\\f1\\fs20 Zeit\\par}")
        << QStringLiteral("[f=Times New Roman|Zeit]");
    // The nested groups sit before and inside the face name. Were their digits or "Arial" taken
    // into the name, the run would no longer be in the default font and would list an f=
    // attribute.
    QTest::newRow("panose and alternative in the font table")
        << control("x\\par", "{\\fonttbl{\\f0\\fswiss\\fcharset0\\fprq2{\\*\\panose 020b0604020202020204}"
                             "MS Sans Serif{\\*\\falt Arial};}}")
        << QStringLiteral("[x]");
    QTest::newRow("trailing NUL of the stream") << control("x\\par") + QByteArray(1, '\0')
                                                << QStringLiteral("[x]");
    QTest::newRow("a backslash and line end is a paragraph")
        << control("eins\\\r\nzwei\\par") << QStringLiteral("[eins] ¶ [zwei]");
    QTest::newRow("line ends in the stream are nothing")
        << control("zusammen\r\ngeschrieben\\par") << QStringLiteral("[zusammengeschrieben]");
    // These words set the neutral value, so passing over them loses nothing and the body still
    // counts as fully understood. A non-zero \highlight1 is in the table of
    // keepsWhatItDoesNotUnderstandAsText instead.
    QTest::newRow("neutral words")
        << control("\\highlight0\\cb0\\up0\\v0\\charscalex100 x\\par") << QStringLiteral("[x]");
}

void TestRtf::readsControlOutput()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);
    const ReadResult result = readRichText(rtf);
    QVERIFY(result.isRtf);
    QCOMPARE(describe(result.document), expected);
    // On failure the joined problem list is printed, which names the control word that the reader
    // stumbled over.
    QVERIFY2(result.fullyUnderstood, qPrintable(result.problems.join(u"; ")));
    QVERIFY(!result.damaged);
    QVERIFY(result.problems.isEmpty());
}

// These bodies are well formed but hold more than the document can express. Each must therefore
// lose its full understanding without counting as damaged, and a problem must contain the text in
// the third column.
void TestRtf::keepsWhatItDoesNotUnderstandAsText_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("named");  // what the problem line names

    QTest::newRow("picture") << control("Vor {\\pict\\wmetafile8\\picw100\\pich100 0102ab03}nach\\par")
                             << QStringLiteral("Vor nach") << QStringLiteral("\\pict");
    // \bin6 takes the six bytes after its space as raw data, here }{\}x}, braces and backslash
    // included. Only the brace after them closes the picture; parsing the data as RTF would upset
    // the group count and the "b" behind it.
    QTest::newRow("picture with binary data")
        << control("a{\\pict\\pngblip\\bin6 }{\\}x}}b\\par") << QStringLiteral("ab") << QStringLiteral("\\pict");
    // The instruction with the address is dropped and the result group is read as ordinary text.
    QTest::newRow("link keeps its text")
        << control("Siehe {\\field{\\*\\fldinst{HYPERLINK \"http://example.org\"}}{\\fldrslt{\\ul\\cf1 Link}}}\\par",
                   kFonts, "\\red0\\green0\\blue255;")
        << QStringLiteral("Siehe Link") << QStringLiteral("\\field");
    QTest::newRow("unknown ignorable destination")
        << control("{\\*\\unbekannt geheim}sichtbar\\par") << QStringLiteral("sichtbar")
        << QStringLiteral("\\*\\unbekannt");
    QTest::newRow("highlight") << control("\\highlight1 markiert\\highlight0\\par") << QStringLiteral("markiert")
                               << QStringLiteral("\\highlight");
    QTest::newRow("unknown word keeps its text")
        << control("\\quatsch1 Text\\par") << QStringLiteral("Text") << QStringLiteral("\\quatsch");
    // \pntext carries the bullet ready-made for readers without list support: \'b7 is · and \tab
    // follows. The \*\pn group describes the same bullet again and must add no text, or it would
    // appear twice.
    QTest::newRow("bullet")
        << control("{\\pntext\\f0\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf0\\pnindent0{\\pntxtb\\'b7}}\\fi-720\\li720 Punkt\\par")
        << QStringLiteral("·\tPunkt") << QStringLiteral("\\pntext");
    // Each \cell becomes a tab and \row ends the paragraph, so the last cell leaves a tab before
    // the line end.
    QTest::newRow("table") << control("\\trowd\\cellx1000\\cellx2000 A\\cell B\\cell\\row\r\n\\pard nach\\par")
                           << QStringLiteral("A\tB\t\r\nnach") << QStringLiteral("\\cell");
    QTest::newRow("superscript") << control("m\\super 2\\nosupersub\\par") << QStringLiteral("m2")
                                 << QStringLiteral("\\super");
    QTest::newRow("object keeps its result")
        << control("{\\object\\objemb{\\*\\objclass Paint}{\\*\\objdata 0102}{\\result Ergebnis}}\\par")
        << QStringLiteral("Ergebnis") << QStringLiteral("\\object");
    QTest::newRow("wavy underline is underline")
        << control("\\ulwave Welle\\ulnone\\par") << QStringLiteral("Welle") << QStringLiteral("\\ulwave");
    // Hidden text is shown rather than dropped, since leaving it out would lose part of the body
    // without the user seeing it.
    QTest::newRow("hidden text is kept") << control("sichtbar{\\v versteckt}\\par")
                                         << QStringLiteral("sichtbarversteckt") << QStringLiteral("\\v");
    QTest::newRow("page break is a paragraph") << control("eins\\page zwei\\par")
                                               << QStringLiteral("eins\r\nzwei") << QStringLiteral("\\page");
    QTest::newRow("header text is not body")
        << control("{\\header Kopf}Rumpf\\par") << QStringLiteral("Rumpf") << QStringLiteral("\\header");
    QTest::newRow("unknown symbol keeps its character")
        << control("a\\!b\\par") << QStringLiteral("a!b") << QStringLiteral("\\!");
    // The colour table has no entry 5. The text stays and the problem names the number, not the
    // control word.
    QTest::newRow("colour missing from the table")
        << control("\\cf5 bunt\\par") << QStringLiteral("bunt") << QStringLiteral("colour 5");
}

void TestRtf::keepsWhatItDoesNotUnderstandAsText()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, plain);
    QFETCH(QString, named);
    const ReadResult result = readRichText(rtf);
    QCOMPARE(result.document.plainText(), plain);
    QVERIFY(!result.fullyUnderstood);
    QVERIFY(!result.damaged);
    // The list is joined before the search, so the name may stand anywhere within a longer problem
    // line.
    QVERIFY2(result.problems.join(u' ').contains(named), qPrintable(result.problems.join(u"; ")));
    // Never a control word in what is shown.
    QVERIFY(!result.document.plainText().contains(u'\\'));
}

void TestRtf::codePages_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<bool>("understood");

    // In code page 1250 \'9c is ś, \'b9 is ą and \'e6 is ć. The font has \fcharset0, which must
    // leave the document's code page in force and not switch to 1252.
    QTest::newRow("ansicpg1250")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\\f0 "
                      "\\'9cl\\'b9ski \\'e6\\par}")
        << QStringLiteral("śląski ć") << true;
    // The same byte \'c4 is Д under font 1 and Ä under font 0, so bytes have to be decoded with
    // the character set of the font current at that point.
    QTest::newRow("fcharset204 font in a 1252 document")
        << control("\\f1\\'c4\\'e0 \\f0\\'c4\\par",
                   "{\\fonttbl{\\f0\\fnil\\fcharset0 MS Sans Serif;}{\\f1\\fnil\\fcharset204 Arial;}}")
        << QStringLiteral("Да Ä") << true;
    QTest::newRow("fcharset161 Greek")
        << control("\\f1\\'e1\\'e2\\par",
                   "{\\fonttbl{\\f0\\fnil\\fcharset0 MS Sans Serif;}{\\f1\\fnil\\fcharset161 Arial;}}")
        << QStringLiteral("αβ") << true;
    // Two escapes make one character: 82 a0 is あ. The lead byte has to wait for the next escape
    // before anything can be decoded.
    QTest::newRow("Shift-JIS pairs")
        << control("\\f1\\'82\\'a0\\'82\\'a2\\par",
                   "{\\fonttbl{\\f0\\fnil\\fcharset0 MS Sans Serif;}{\\f1\\fnil\\fcharset128 MS Gothic;}}")
        << QStringLiteral("あい") << true;
    // The literal is split before "e" because a C++ hex escape takes in all hex digits that
    // follow, and \xdfe would be one number too large for a char.
    QTest::newRow("literal 8-bit bytes in the code page") << QByteArray("{\\rtf1\\ansi Gr\xfc\xdf" "e\\par}")
                                                          << QStringLiteral("Grüße") << true;
    QTest::newRow("undefined 1252 bytes pass through") << control("\\'81\\'8d\\par") << QStringLiteral("\u0081\u008D")
                                                       << true;
    QTest::newRow("DEL among plain text") << control("a\x7f" "b\x7f\\par") << QStringLiteral("a\u007Fb\u007F") << true;
    // The text is still read, but as the code page was a guess the body may not claim to be fully
    // understood.
    QTest::newRow("unknown code page reads as 1252")
        << QByteArray("{\\rtf1\\ansi\\ansicpg4711 \\'e4\\par}") << QStringLiteral("ä") << false;
    QTest::newRow("unknown character set reads as 1252")
        << control("\\f1\\'e4\\par", "{\\fonttbl{\\f0\\fnil\\fcharset0 MS Sans Serif;}{\\f1\\fnil\\fcharset99 X;}}")
        << QStringLiteral("ä") << false;
}

void TestRtf::codePages()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, plain);
    QFETCH(bool, understood);
    const ReadResult result = readRichText(rtf);
    QCOMPARE(result.document.plainText(), plain);
    QCOMPARE(result.fullyUnderstood, understood);
}

void TestRtf::memoTextIsReadAsDecoded()
{
    // The engine hands a memo over decoded with the table's code page: literal
    // characters beyond ASCII are already what they stand for, escapes still decode.
    const QByteArray bytes = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 MS Sans Serif;}}"
                             "\\pard\\f0\\fs20 Gr\xfc\xdf" "e \\'e4 \\u8364? \x80\\par}";
    // Decoding turns the raw byte 0x80 into the euro sign before the reader sees it. The
    // QStringView overload must leave such characters alone and decode just the escapes; the
    // comparison at the end demands the same document from both overloads.
    const QString memo = trovix::shell::decodeWindows1252(bytes);
    const ReadResult result = readRichText(QStringView(memo));
    QVERIFY(result.isRtf);
    QCOMPARE(result.document.plainText(), QStringLiteral("Grüße ä € €"));
    QVERIFY(result.fullyUnderstood);
    QCOMPARE(readRichText(QStringView(memo)).document, readRichText(bytes).document);
}

void TestRtf::plainTextIsNotRtf_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("one line") << QStringLiteral("Hat gut gegessen.") << QStringLiteral("[Hat gut gegessen.]");
    QTest::newRow("CR LF lines") << QStringLiteral("Zeile 1\r\nZeile 2") << QStringLiteral("[Zeile 1] ¶ [Zeile 2]");
    // Only CR LF in that order is one line end. LF CR counts as two and leaves an empty paragraph
    // between the lines.
    QTest::newRow("LF CR is two line ends") << QStringLiteral("Kopf\n\rRumpf")
                                            << QStringLiteral("[Kopf] ¶  ¶ [Rumpf]");
    QTest::newRow("trailing line end") << QStringLiteral("a\r\n") << QStringLiteral("[a] ¶ ");
    QTest::newRow("umlauts") << QStringLiteral("Größe äöü €") << QStringLiteral("[Größe äöü €]");
    QTest::newRow("braces and backslashes") << QStringLiteral("{\\b nicht fett}")
                                            << QStringLiteral("[{\\b nicht fett}]");
    // The RTF opening counts only at the very start of the text, and the next row shows that it
    // must be in lower case.
    QTest::newRow("rtf later in the text") << QStringLiteral("x {\\rtf1 y}") << QStringLiteral("[x {\\rtf1 y}]");
    QTest::newRow("upper-case RTF is not RTF") << QStringLiteral("{\\RTF1 z}") << QStringLiteral("[{\\RTF1 z}]");
    QTest::newRow("tab kept") << QStringLiteral("a\tb") << QStringLiteral("[a\tb]");
    QTest::newRow("empty") << QString() << QString();
}

void TestRtf::plainTextIsNotRtf()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const ReadResult result = readRichText(QStringView(text));
    QVERIFY(!result.isRtf);
    QVERIFY(result.fullyUnderstood);
    QCOMPARE(describe(result.document), expected);
    // CR LF is folded into LF first, so that the second replacement meets only lone CRs. In the
    // other order each CR LF would turn into two line ends.
    QCOMPARE(result.document.plainText(u"\n"), QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    // Plain bytes read as Windows-1252.
    const auto bytes = trovix::shell::encodeWindows1252(text);
    QVERIFY(bytes);
    QCOMPARE(readRichText(QByteArrayView(*bytes)).document, result.document);
}

// The expected bytes are exact, down to the CR LF after each \par and around the closing brace.
// Each sample is also read back, so a row works only for a document that loses nothing when
// written.
void TestRtf::writesTheControlsLayout_data()
{
    QTest::addColumn<Document>("document");
    QTest::addColumn<QByteArray>("rtf");

    const QByteArray head = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fnil\\fcharset0 MS Sans Serif;}}\r\n";
    // Kept apart from head because the colour table, when there is one, goes between the two.
    const QByteArray view = "\\viewkind4\\uc1\\pard\\lang1031\\f0\\fs20";
    CharFormat plain;
    CharFormat boldRed;
    boldRed.bold = true;
    boldRed.color = Color{255, 0, 0};
    CharFormat arial;
    arial.fontName = QStringLiteral("Arial");
    arial.halfPoints = 28;
    arial.italic = true;

    QTest::newRow("empty") << Document{} << head + view + "\\par\r\n}\r\n";
    QTest::newRow("one line") << Document::fromPlainText(u"Hallo") << head + view + " Hallo\\par\r\n}\r\n";
    QTest::newRow("umlauts and euro") << Document::fromPlainText(u"Grüße, 5 €")
                                      << head + view + " Gr\\'fc\\'dfe, 5 \\'80\\par\r\n}\r\n";
    QTest::newRow("paragraphs") << Document::fromPlainText(u"eins\r\nzwei\r\n\r\ndrei")
                                << head + view + " eins\\par\r\nzwei\\par\r\n\\par\r\ndrei\\par\r\n}\r\n";
    // Only what changes between runs is written. Red is \cf1, not \cf0, because the lone semicolon
    // at the start of the colour table is entry 0, the default colour. The space after \b0 ends
    // the word, so "!" follows directly.
    Document colored;
    colored.append(u"Hallo ", plain);
    colored.append(u"Welt", boldRed);
    colored.append(u"!", plain);
    QTest::newRow("bold and red")
        << colored
        << head + "{\\colortbl ;\\red255\\green0\\blue0;}\r\n" + view + " Hallo \\cf1\\b Welt\\cf0\\b0 !\\par\r\n}\r\n";
    Document fonts;
    fonts.append(u"a", plain);
    fonts.append(u"b", arial);
    QTest::newRow("second font")
        << fonts
        << "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fnil\\fcharset0 MS Sans Serif;}"
           "{\\f1\\fnil\\fcharset0 Arial;}}\r\n" + view + " a\\i\\f1\\fs28 b\\par\r\n}\r\n";
    QTest::newRow("escapes, tab and line")
        << Document::fromPlainText(QStringLiteral("a\\b{c}\td\u2028e\u00A0f"))
        << head + view + " a\\\\b\\{c\\}\\tab d\\line e\\~f\\par\r\n}\r\n";
    QTest::newRow("outside 1252") << Document::fromPlainText(QStringLiteral("Да \U0001F600"))
                                  << head + view + "\\u1044?\\u1072? \\u-10179?\\u-8704?\\par\r\n}\r\n";
    // The paragraph words stand between \pard and \lang. A new \pard appears before the second
    // paragraph because its format differs; in the row "paragraphs", where the formats are equal,
    // nothing is repeated.
    Document centred = Document::fromPlainText(u"Mitte\nLinks");
    centred.paragraphs[0].format.alignment = Alignment::Center;
    centred.paragraphs[0].format.firstLineIndent = -360;
    centred.paragraphs[0].format.leftIndent = 720;
    QTest::newRow("paragraph formats")
        << centred
        << head + "\\viewkind4\\uc1\\pard\\qc\\fi-360\\li720\\lang1031\\f0\\fs20 Mitte\\par\r\n\\pard Links\\par\r\n}\r\n";
    // Two spaces are needed: the first ends \fs20 and the second is the text's own.
    QTest::newRow("leading space after a word") << Document::fromPlainText(u" x")
                                                << head + view + "  x\\par\r\n}\r\n";
}

void TestRtf::writesTheControlsLayout()
{
    QFETCH(Document, document);
    QFETCH(QByteArray, rtf);
    QCOMPARE(writeRtf(document), rtf);
    QCOMPARE(readRichText(rtf).document, document);
}

void TestRtf::controlOutputRoundTrips_data()
{
    // The "expected" column comes along but is not fetched in this test.
    readsControlOutput_data();
}

// The first comparison is between documents, not bytes, because the samples come in layouts the
// writer does not copy, such as WordPad's.
void TestRtf::controlOutputRoundTrips()
{
    QFETCH(QByteArray, rtf);
    const Document read = readRichText(rtf).document;
    const QByteArray written = writeRtf(read);
    const ReadResult again = readRichText(written);
    QCOMPARE(again.document, read);
    QVERIFY(again.fullyUnderstood);
    // Writing is a fixed point: what we wrote reads back and writes the same bytes.
    QCOMPARE(writeRtf(again.document), written);
}

void TestRtf::randomDocumentsRoundTrip()
{
    QRandomGenerator rng(m_seed);
    for (int n = 0; n < 500; ++n) {
        const Document doc = randomDocument(rng);
        const QByteArray rtf = writeRtf(doc);
        const ReadResult back = readRichText(rtf);
        // Printed before QCOMPARE, which leaves the function on failure. Seed and index together
        // tell which document went wrong.
        if (!(back.document == doc)) {
            qWarning("document %d of seed %u:\n%s\nread back as\n%s\nfrom %s", n, m_seed, qPrintable(describe(doc)),
                     qPrintable(describe(back.document)), rtf.constData());
        }
        QCOMPARE(back.document, doc);
        QVERIFY(back.fullyUnderstood);
        // The same through the memo path.
        QCOMPARE(readRichText(QStringView(writeRtfText(doc))).document, doc);
    }
}

void TestRtf::writtenTextIsAscii()
{
    QRandomGenerator rng(m_seed ^ 0x5a5a5a5au);
    for (int n = 0; n < 200; ++n) {
        const QByteArray rtf = writeRtf(randomDocument(rng));
        // The casts matter where char is signed: a raw 0xFC would be negative there and pass a
        // plain comparison with 0x80. Below 0x20 only CR and LF are allowed, so a tab in the text
        // has to go out as \tab.
        for (char c : rtf)
            QVERIFY2(uchar(c) < 0x80 && (uchar(c) >= 0x20 || c == '\r' || c == '\n'), rtf.constData());
    }
}

void TestRtf::unchangedBodyIsNeverRewritten_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("control output") << QString::fromLatin1(control("Hallo \\b Welt\\b0\\par"));
    QTest::newRow("another writer's layout")
        << QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 MS Sans Serif;}}{\\*\\generator X 1.0;}\\f0\\fs20 Hallo}");
    QTest::newRow("not understood") << QString::fromLatin1(control("{\\pict\\wmetafile8 0102}Bild\\par"));
    // Damaged input is included on purpose: as long as nobody edits the document, the stored text
    // goes back as it was, unclosed groups and all.
    QTest::newRow("damaged") << QStringLiteral("{\\rtf1 offen {\\b fett");
    QTest::newRow("plain text") << QStringLiteral("alte Bemerkung\r\nzweite Zeile");
    QTest::newRow("empty") << QString();
}

void TestRtf::unchangedBodyIsNeverRewritten()
{
    QFETCH(QString, stored);
    const StoredRichText body(stored);
    QVERIFY(!body.isModified(body.document()));
    QCOMPARE(body.textToStore(body.document()), stored);
    // A document that shows the same, in pieces, is no change either.
    Document pieces;
    // Puts every QChar into a run of its own with the same format. isModified therefore has to
    // compare what the runs show and not how the text is divided among them, as an editor may
    // split it differently.
    for (const Paragraph &p : body.document().paragraphs) {
        pieces.paragraphs.append(Paragraph{{}, p.format});
        for (const Run &run : p.runs) {
            for (QChar c : run.text)
                pieces.paragraphs.last().runs.append(Run{QString(c), run.format});
        }
    }
    QVERIFY(!body.isModified(pieces));
    QCOMPARE(body.textToStore(pieces), stored);
}

// The counterpart of the previous test: a change of formatting alone, with the same characters,
// must already count as modified.
void TestRtf::changedBodyIsWrittenAnew()
{
    const StoredRichText body(QString::fromLatin1(control("Hallo\\par")));
    Document edited = body.document();
    edited.paragraphs[0].runs[0].format.bold = true;
    QVERIFY(body.isModified(edited));
    const QString text = body.textToStore(edited);
    QVERIFY(text != body.stored());
    QCOMPARE(readRichText(QStringView(text)).document, edited);

    // A body that began as plain text can be extended too. The result is checked through the
    // reader, so the test does not settle in which form it is stored.
    const StoredRichText old(QStringLiteral("alte Bemerkung"));
    Document longer = old.document();
    longer.append(u" ergänzt", CharFormat{});
    QCOMPARE(readRichText(QStringView(old.textToStore(longer))).document.plainText(),
             QStringLiteral("alte Bemerkung ergänzt"));
}

// \par and \line both become the separator, CR LF by default or the one passed in, so the plain
// view no longer tells them apart.
void TestRtf::plainTextView_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("crlf");
    QTest::addColumn<QString>("lf");
    QTest::newRow("paragraphs and line") << control("a\\par b\\line c\\par") << QStringLiteral("a\r\nb\r\nc")
                                         << QStringLiteral("a\nb\nc");
    QTest::newRow("formatting is gone") << control("\\b fett\\b0  und \\i kursiv\\par")
                                        << QStringLiteral("fett und kursiv") << QStringLiteral("fett und kursiv");
    QTest::newRow("empty lines kept") << control("a\\par\\par\\par b\\par") << QStringLiteral("a\r\n\r\n\r\nb")
                                      << QStringLiteral("a\n\n\nb");
}

void TestRtf::plainTextView()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, crlf);
    QFETCH(QString, lf);
    const Document doc = readRichText(rtf).document;
    QCOMPARE(doc.plainText(), crlf);
    QCOMPARE(doc.plainText(u"\n"), lf);
}

void TestRtf::forwardedBodyTakesOneFont()
{
    // A forwarded body: the composed text, then all of it in the editor's body font.
    CharFormat other;
    other.fontName = QStringLiteral("Arial");
    other.halfPoints = 28;
    other.bold = true;
    // LF CR gives two line ends, so this makes three paragraphs with an empty one in the middle.
    Document doc = Document::fromPlainText(u"Erfassung (Quelle) vom/von: 01.02.2024/SB\n\rgegessen: ½", other);
    // Replaces face and size in all runs but leaves the other attributes, which is why bold is
    // still expected below.
    doc = withFont(doc, QStringLiteral("MS Sans Serif"), 20);
    const QByteArray rtf = writeRtf(doc);
    // The two closing braces after the first entry show that Arial has left the font table
    // altogether.
    QVERIFY(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fnil\\fcharset0 MS Sans Serif;}}"));
    QVERIFY(rtf.contains("\\f0\\fs20\\b Erfassung"));
    const Document back = readRichText(rtf).document;
    QCOMPARE(back.paragraphs.size(), 3);
    for (const Paragraph &p : back.paragraphs) {
        for (const Run &run : p.runs) {
            QCOMPARE(run.format.fontName, QStringLiteral("MS Sans Serif"));
            QCOMPARE(run.format.halfPoints, 20);
            QVERIFY(run.format.bold);
        }
    }
    QCOMPARE(back.plainText(u"\n"), QStringLiteral("Erfassung (Quelle) vom/von: 01.02.2024/SB\n\ngegessen: ½"));
}

// Runs the tests under QCoreApplication, without a GUI. The .moc include below is needed because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRtf)
#include "tst_rtf.moc"
