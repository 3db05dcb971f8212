// The written file: A4 in both orientations, fonts embedded, and every way a write
// can fail reported as a failure that leaves the earlier document as it was.

#include "pdftools.h"
#include "testprintout.h"

#include "fixtures.h"
#include "printing/pdfoutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace trovix::printing;
using namespace trovix::test;
using namespace Qt::StringLiterals;

namespace {

// The smallest list the tests share: the framed page plus one detail band showing the row's id. It
// is returned by value, so a test can change its copy without touching the others.
Printout simplePrintout()
{
    Printout printout = framedPrintout();
    printout.title = u"Testliste"_s;
    printout.detail.push_back(textBand(u"row"_s, 8, field(u"id"_s)));
    return printout;
}

// Lets writes to files grow to `bytes` and no further while it lives, as a full disk
// would: a write past it fails with EFBIG instead of stopping the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Ignored before the limit is lowered, because the signal's default action ends the
        // process.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limited = m_old;
        // Only the soft limit goes down. The hard limit stays, which lets the destructor raise the
        // soft one again without special rights.
        limited.rlim_cur = bytes;
        m_ok = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        // Undone in reverse order: the limit is lifted while the signal is still ignored.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    // To be checked before the write, as without a limit in force a successful write would prove
    // nothing.
    bool ok() const { return m_ok; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_ok = false;
};

// Hidden files are listed too, so a leftover temporary file with a leading dot would show up.
// Subfolders are not listed.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// Each test writes into a fresh temporary folder, checks the `PdfResult` and then what is on the
// disk. The tests that read the PDF back through `pdfInfo`, `pdfPages` or `pdfFonts` begin with
// `TROVIX_NEED_POPPLER`; the failure tests compare plain bytes and file names instead.
class PdfOutput : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pageSize_data();
    void pageSize();
    void fontsAreEmbedded();
    void replacesTheEarlierDocument();
    void unwritablePlace_data();
    void unwritablePlace();
    void diskFull_data();
    void diskFull();
    void printoutThatCannotBeLaidOut();
    void noPagesRemovesTheEarlierDocument();
};

void PdfOutput::pageSize_data()
{
    QTest::addColumn<Orientation>("orientation");
    QTest::addColumn<QString>("size");
    // A4 is 210 x 297 mm, which at 72 points per inch rounds to 595 x 842. Landscape swaps the
    // two.
    QTest::newRow("portrait") << Orientation::Portrait << u"595 x 842 pts (A4)"_s;
    QTest::newRow("landscape") << Orientation::Landscape << u"842 x 595 pts (A4)"_s;
}

void PdfOutput::pageSize()
{
    TROVIX_NEED_POPPLER();
    QFETCH(Orientation, orientation);
    QFETCH(QString, size);
    Printout printout = simplePrintout();
    printout.page.orientation = orientation;
    // A band as wide as the page is in this orientation, right-aligned text at its end.
    Band wide;
    wide.height = 8;
    Text end;
    // Read after the orientation is set, since the width depends on it.
    end.width = printout.page.contentWidth();
    end.height = 8;
    end.align = Qt::AlignRight;
    end.text = u"RECHTS"_s;
    wide.elements.push_back(end);
    printout.detail = {wide};
    QTemporaryDir dir;
    const QString path = dir.filePath(u"list.pdf"_s);
    const RowList rows = numberedRows(1);
    const PdfResult result = writePdf(printout, rows, path);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(pdfInfo(path, u"Page size"_s), size);
    QCOMPARE(pdfInfo(path, u"Title"_s), u"Testliste"_s);
    // `value(0)` gives an empty text when there is no page, so the check fails instead of reading
    // past the end.
    QVERIFY(pdfPages(path).value(0).contains(u"RECHTS"_s));
}

void PdfOutput::fontsAreEmbedded()
{
    TROVIX_NEED_POPPLER();
    Printout printout = simplePrintout();
    Band styled = textBand(u"styled"_s, 8, u"fett kursiv"_s);
    std::get<Text>(styled.elements[0]).font.bold = true;
    std::get<Text>(styled.elements[0]).font.italic = true;
    printout.summary.push_back(styled);
    Band rich = textBand(u"rich"_s, 8, u"<p>normal <b>fett</b> <i>kursiv</i> <b><i>beides</i></b></p>"_s);
    // Marks the text as markup, so this one band asks for all four styles, while the band before
    // it asks for bold and italic through its font.
    std::get<Text>(rich.elements[0]).rich = true;
    printout.summary.push_back(rich);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"list.pdf"_s);
    const RowList rows = numberedRows(2);
    QVERIFY(writePdf(printout, rows, path).ok);
    const QStringList fonts = pdfFonts(path);
    // Plain, bold, oblique, bold oblique: each a font of its own.
    QVERIFY2(fonts.size() >= 4, qPrintable(fonts.join(u'\n')));
    // The dash belongs to the search: "DejaVuSans-Oblique" is not found inside
    // "DejaVuSans-BoldOblique", so the plain oblique font must be there itself.
    for (const QString &style : {u"Bold"_s, u"Oblique"_s, u"BoldOblique"_s})
        QVERIFY2(fonts.join(u'\n').contains(u"DejaVuSans-"_s + style), qPrintable(style + u" missing:\n"_s + fonts.join(u'\n')));
    for (const QString &font : fonts) {
        // name type encoding emb sub uni object ID
        const QStringList columns = font.split(u' ', Qt::SkipEmptyParts);
        QVERIFY2(columns.size() >= 6, qPrintable(font));
        // Counted from the right because a type such as "CID TrueType" splits into two columns.
        // The object ID is two numbers, so emb, sub, uni and the ID make up the last five columns,
        // and emb is the first of them.
        QCOMPARE(columns[columns.size() - 5], u"yes"_s);
    }
}

void PdfOutput::replacesTheEarlierDocument()
{
    TROVIX_NEED_POPPLER();
    QTemporaryDir dir;
    const QString path = dir.filePath(u"list.pdf"_s);
    const RowList five = numberedRows(5);
    QVERIFY(writePdf(simplePrintout(), five, path).ok);
    const RowList one = numberedRows(1);
    const PdfResult result = writePdf(simplePrintout(), one, path);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.pageCount, 1);
    const QString text = pdfPages(path).value(0);
    QVERIFY(text.contains(rowId(0)));
    // The fifth row exists only in the first list, so finding its id would mean that old content
    // survived.
    QVERIFY(!text.contains(rowId(4)));
    QCOMPARE(filesIn(dir.path()), QStringList{u"list.pdf"_s});
}

void PdfOutput::unwritablePlace_data()
{
    QTest::addColumn<QString>("relative");
    QTest::newRow("folder missing") << u"missing/list.pdf"_s;
    QTest::newRow("folder is a file") << u"afile/list.pdf"_s;
    // Here the folder exists, but the document's own name is taken by a directory.
    QTest::newRow("document is a folder") << u"afolder"_s;
}

void PdfOutput::unwritablePlace()
{
    QFETCH(QString, relative);
    QTemporaryDir dir;
    // Both obstacles are set up for every row; the row's path decides which one, if either, is in
    // the way.
    QVERIFY(writeBytes(dir.filePath(u"afile"_s), "not a folder"));
    QVERIFY(QDir(dir.path()).mkdir(u"afolder"_s));
    const QString path = dir.filePath(relative);
    const RowList rows = numberedRows(2);
    const PdfResult result = writePdf(simplePrintout(), rows, path);
    QVERIFY(!result.ok);
    QCOMPARE(result.pageCount, 0);
    QVERIFY2(result.error.contains(path), qPrintable(result.error));
    // `afolder` is missing from the expected list because `filesIn` names files only. Anything
    // else here would be a remnant of the failed write.
    QCOMPARE(filesIn(dir.path()), QStringList{u"afile"_s});
    QCOMPARE(readBytes(dir.filePath(u"afile"_s)), QByteArray("not a folder"));
}

void PdfOutput::diskFull_data()
{
    // Where the disk runs full, as a share of what the document needs.
    QTest::addColumn<double>("share");
    QTest::newRow("at once") << 0.0;
    QTest::newRow("half way") << 0.5;
    QTest::newRow("one byte short") << 1.0;
}

void PdfOutput::diskFull()
{
    QFETCH(double, share);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"list.pdf"_s);
    const RowList rows = numberedRows(400);
    QVERIFY(writePdf(simplePrintout(), rows, path).ok);
    // A first write without a limit measures the size. The file is then overwritten with a short
    // text that stands for the earlier document.
    const qint64 needed = QFileInfo(path).size();
    QVERIFY(writeBytes(path, "the earlier document"));
    PdfResult result;
    {
        // For a document of 50000 bytes the three shares give limits of 0, 24999 and 49999. The
        // lower bound matters for the share 0.0: -1 converted to the unsigned `rlim_t` would
        // become a huge limit. The block ends right after the write, so the checks and the last
        // write run without the limit.
        FileSizeLimit limit(rlim_t(std::max<qint64>(qint64(needed * share) - 1, 0)));
        QVERIFY(limit.ok());
        result = writePdf(simplePrintout(), rows, path);
    }
    QVERIFY2(!result.ok, qPrintable(u"written: %1 bytes"_s.arg(QFileInfo(path).size())));
    QVERIFY2(!result.error.isEmpty(), "a failed write without a reason");
    QCOMPARE(readBytes(path), QByteArray("the earlier document"));
    QCOMPARE(filesIn(dir.path()), QStringList{u"list.pdf"_s});
    // The same list writes once there is room again.
    QVERIFY(writePdf(simplePrintout(), rows, path).ok);
}

void PdfOutput::printoutThatCannotBeLaidOut()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"list.pdf"_s);
    QVERIFY(writeBytes(path, "the earlier document"));
    Printout printout = simplePrintout();
    // A header this tall leaves no space for rows, so the write fails over the layout and not over
    // the disk.
    printout.pageHeader.push_back(textBand(u"huge header"_s, 280, u"ZU GROSS"_s));
    const RowList rows = numberedRows(2);
    const PdfResult result = writePdf(printout, rows, path);
    QVERIFY(!result.ok);
    QVERIFY2(result.error.contains(u"no room"_s), qPrintable(result.error));
    QCOMPARE(readBytes(path), QByteArray("the earlier document"));
    QCOMPARE(filesIn(dir.path()), QStringList{u"list.pdf"_s});
}

void PdfOutput::noPagesRemovesTheEarlierDocument()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"list.pdf"_s);
    QVERIFY(writeBytes(path, "the earlier document"));
    Printout printout = simplePrintout();
    // With no rows this setting yields a success with zero pages, unlike the failures above, which
    // also count zero pages but have `ok` false. The old file has to go, or it would pass for the
    // result of this list.
    printout.whenEmpty = WhenEmpty::NoPages;
    const RowList none;
    const PdfResult result = writePdf(printout, none, path);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.pageCount, 0);
    QVERIFY(!QFile::exists(path));
    QVERIFY(filesIn(dir.path()).isEmpty());
}

// Laying out text with fonts needs a GUI application object, hence not the guiless variant.
QTEST_MAIN(PdfOutput)
#include "tst_pdfoutput.moc"
