// Text as Borland stores it beyond plain fields: formatted memos and the character set
// a sort order names.
#include "fixtures.h"

#include "data/paradox/pxcodec.h"
#include "data/paradox/pxfile.h"
#include "data/paradox/pxfmemo.h"

#include <QTemporaryDir>
#include <QTest>

using namespace trovix;
using namespace trovix::data;
using namespace trovix::test;
using trovix::data::paradox::PxFile;

// The samples show that Borland's bytes are read correctly and that the same texts written here
// give the same bytes. Tables made in a temporary folder add what needs writing: umlauts, long
// texts and a code page chosen by sort order.
class TestPxText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sampleText_data();
    void sampleText();
    void formattedMemoAsBorlandWritesIt();
    void formattedMemoRoundTrip_data();
    void formattedMemoRoundTrip();
    void plainTextInFormattedMemoStillReads();
    void toolDumpsFormattedMemoText();
    void roman8TableWritten();
};

namespace {

// Decodes the records while the shared lock is held and leaves the file open, since the caller
// still asks it for code page and fields. A failure to open or lock is logged and gives an empty
// list, which the caller's row check turns into a failed test.
QList<Record> sampleRows(const QString &relative, PxFile *file)
{
    QString error;
    if (!file->open(fixturePath(relative), false, {}, &error) || !file->lockShared(&error)) {
        qWarning("%s", qPrintable(error));
        return {};
    }
    QList<Record> rows;
    file->forEachRecord([&](qint64, const uchar *r) { rows.append(file->decodeRecord(r, &error)); return true; }, &error);
    file->unlock();
    return rows;
}

// A line is "01234567890" ten times over, 110 characters without its line end.
QString fiveLines(const QString &eol)
{
    QString text;
    for (int i = 0; i < 5; ++i)
        text += QStringLiteral("01234567890012345678900123456789001234567890012345678900123456789001234567890012345678900123456789001234567890") + eol;
    return text;
}

} // namespace

void TestPxText::sampleText_data()
{
    TROVIX_NEED_FIXTURES();
    QTest::addColumn<QString>("relative");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("codePage");
    QTest::newRow("formatted memo, short") << "fields/fmemo.db" << 0 << "FMEMO" << "123" << 850;
    QTest::newRow("formatted memo, five lines") << "fields/fmemo.db" << 1 << "FMEMO" << fiveLines(QStringLiteral("\n")) << 850;
    // Code page 0 in the header, "BLROM800" as sort order: HP Roman-8, where the same
    // bytes in 1252 would read "ëø¾ô".
    QTest::newRow("HP Roman-8 by sort order") << "db/ROMAN8.db" << 0 << "A" << QStringLiteral("\u0160\u00BD\u0192\u00B6") << 1051;
}

void TestPxText::sampleText()
{
    QFETCH(QString, relative);
    QFETCH(int, row);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    QFETCH(int, codePage);
    PxFile file;
    const QList<Record> rows = sampleRows(relative, &file);
    // Also catches the empty list of a failed open, before the file is asked for its code page.
    QVERIFY(row < rows.size());
    QCOMPARE(file.codePage()->number(), codePage);
    const int column = indexOfField(file.fieldDefs(), field);
    QVERIFY2(column >= 0, qPrintable(field));
    QCOMPARE(rows[row][column].toString(), expected);
}

// The structure we write for a text is the one a Borland tool wrote for that text.
void TestPxText::formattedMemoAsBorlandWritesIt()
{
    TROVIX_NEED_FIXTURES();
    const QByteArray mb = readBytes(fixturePath(QStringLiteral("fields/fmemo.mb")));
    const QByteArray mine = paradox::formattedMemo("123");
    QCOMPARE(mine.size(), 169);
    QVERIFY(mb.contains(mine));
    const QByteArray longer = paradox::formattedMemo(fiveLines(QStringLiteral("\n")).toLatin1());
    // Both sizes leave 166 bytes around the text: 169 - 3 above, and 726 - 560 here, as five lines
    // of 110 characters with CR LF take 5 * 112 = 560. The LF ends passed in are turned into CR LF
    // by formattedMemo.
    QCOMPARE(longer.size(), 726);
    QVERIFY(mb.contains(longer));
}

void TestPxText::formattedMemoRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("readBack");
    QTest::newRow("short") << "Pflege" << "Pflege";
    QTest::newRow("umlauts") << QStringLiteral("Grö\u00DFe über Maß") << QStringLiteral("Grö\u00DFe über Maß");
    QTest::newRow("lines") << "erste\nzweite\n" << "erste\nzweite\n";
    // The kind of line end is not kept: CR LF comes back as LF, which is why the rows carry two
    // texts.
    QTest::newRow("windows lines") << "erste\r\nzweite" << "erste\nzweite";
    QTest::newRow("long") << QString(5000, QLatin1Char('x')) << QString(5000, QLatin1Char('x'));
}

// What we write reads back, and the file holds the sectioned structure with the text
// ended by CR LF lines, not the plain text.
void TestPxText::formattedMemoRoundTrip()
{
    QFETCH(QString, text);
    QFETCH(QString, readBack);
    QTemporaryDir dir;
    QVERIFY(makeTable(dir.path(), QStringLiteral("F.DB"), QStringLiteral("Id:I,Notiz:F10"), {{1, text}}));
    const QList<Record> rows = readAll(dir.path(), QStringLiteral("F.DB"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][1].toString(), readBack);
    QByteArray stored;
    // The expected bytes are made from readBack, with its LF ends, in code page 1252. The last
    // check replaces them in a copy, because replace changes the array it is called on.
    QVERIFY(paradox::CodePage::get(1252)->encode(readBack, &stored));
    const QByteArray mb = readBytes(dir.filePath(QStringLiteral("F.MB")));
    QVERIFY(mb.contains(paradox::formattedMemo(stored)));
    if (readBack.contains(QLatin1Char('\n')))
        QVERIFY(mb.contains(QByteArray(stored).replace("\n", "\r\n")));
}

// Earlier versions of this engine stored plain text in formatted memos; it still reads.
void TestPxText::plainTextInFormattedMemoStillReads()
{
    QByteArray text;
    // False means that the bytes lack the structure, be it plain text or a piece of two bytes. The
    // third call shows that a proper memo is still accepted, so refusing everything would not
    // pass.
    QVERIFY(!paradox::formattedMemoText("Hallo Welt, ein langer Text ohne Struktur", &text));
    QVERIFY(!paradox::formattedMemoText(QByteArray("\x07\x00", 2), &text));
    QVERIFY(paradox::formattedMemoText(paradox::formattedMemo("abc"), &text));
    QCOMPARE(text, QByteArray("abc"));
}

void TestPxText::toolDumpsFormattedMemoText()
{
    TROVIX_NEED_FIXTURES();
    QByteArray out;
    QByteArray err;
    const int rc = runTool(tableToolPath(), {QStringLiteral("dump"), fixturePath(QStringLiteral("fields/fmemo.db"))}, &out, &err);
    QVERIFY2(rc == 0, err.constData());
    QVERIFY2(out.contains("\"123\""), out.constData());
    // The sample's texts consist of digits, so a font name in the dump could come only from the
    // formatting around them.
    QVERIFY2(!out.contains("Arial"), out.constData());
}

// A table made with the ROMAN8 sort order carries code page 0, as Borland's does, and
// its texts are stored in HP Roman-8.
void TestPxText::roman8TableWritten()
{
    QTemporaryDir dir;
    paradox::CreateOptions options;
    options.codePage = 1051;
    options.sortOrder = "BLROM800";
    QString error;
    const QString path = dir.filePath(QStringLiteral("R.DB"));
    QVERIFY2(PxFile::create(path, {FieldDef{QStringLiteral("A"), FieldType::Alpha, 20}}, options, &error), qPrintable(error));
    PxFile f;
    QVERIFY2(f.open(path, true, {}, &error), qPrintable(error));
    QCOMPARE(int(f.header().codePage), 0);
    // The header's 0 does not name the page; the 1051 has to come from the sort order, found again
    // after reopening.
    QCOMPARE(f.codePage()->number(), 1051);
    const QString text = QStringLiteral("\u0160\u00BD\u0192\u00B6");
    QVERIFY2(f.insert({text}, nullptr, &error), qPrintable(error));
    f.close();
    // The four characters are one byte each in Roman-8. The table is closed first, so the bytes
    // are looked for in the finished file, and readAll then decodes them from there.
    QVERIFY(readBytes(path).contains(QByteArray("\xEB\xF8\xBE\xF4")));
    const QList<Record> rows = readAll(dir.path(), QStringLiteral("R.DB"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][0].toString(), text);
}

QTEST_GUILESS_MAIN(TestPxText)
#include "tst_pxtext.moc"
