// The rules of the document page as tables of cases: title line, line scrolling,
// paging, zoom steps and fitted zooms, the temporary document of each user, writing
// it and what the user is told when that or showing it fails.

#include "fixtures.h"
#include "printing/documentview.h"
#include "testprintout.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace trovix::printing;
using namespace Qt::StringLiterals;

// QTest passes the columns of a data table through QVariant, so these types have to be declared
// before addColumn() and QFETCH use them. The declarations must stand outside any namespace.
Q_DECLARE_METATYPE(Zoom)
Q_DECLARE_METATYPE(ViewGeometry)
Q_DECLARE_METATYPE(DocumentFault)

class DocumentView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest runs each function once per row of the function of the same name with _data at the
    // end, so the two names have to be changed together.
    void titleLine_data();
    void titleLine();
    void lineScroll_data();
    void lineScroll();
    void paging_data();
    void paging();
    void zoomSteps_data();
    void zoomSteps();
    void fittedZoom_data();
    void fittedZoom();
    void temporaryDocument_data();
    void temporaryDocument();
    void renderedDocument_data();
    void renderedDocument();
    void faultMessages_data();
    void faultMessages();
};

void DocumentView::titleLine_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("line");
    // A blank, a dash, two blanks, then the bracket.
    QTest::newRow("first of three") << 1 << 3 << u"Dokument"_s + u' ' + u'-' + u' ' + u' ' + u"(Seite 1 von 3)"_s;
    QTest::newRow("after next page") << 2 << 3 << u"Dokument -  (Seite 2 von 3)"_s;
    QTest::newRow("single page") << 1 << 1 << u"Dokument -  (Seite 1 von 1)"_s;
    // Without pages the page number plays no part: a count of 0 or below gives the same text, even
    // when the page is given as 1.
    QTest::newRow("no pages") << 0 << 0 << u"Dokument - Keine Daten für Ansicht vorhanden."_s;
    QTest::newRow("negative count") << 1 << -1 << u"Dokument - Keine Daten für Ansicht vorhanden."_s;
}

void DocumentView::titleLine()
{
    QFETCH(int, page);
    QFETCH(int, count);
    QFETCH(QString, line);
    QCOMPARE(documentTitleLine(u"Dokument"_s, page, count), line);
}

void DocumentView::lineScroll_data()
{
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("result");
    // One line is 72. From 100 the view goes up to 28; from 50 it would be -22 and stops at 0. The
    // pair 72 and 73 marks the edge: 0 and 1.
    QTest::newRow("up at 50") << true << 50 << 1000 << 0;
    QTest::newRow("up at 100") << true << 100 << 1000 << 28;
    QTest::newRow("up at 72") << true << 72 << 1000 << 0;
    QTest::newRow("up at 73") << true << 73 << 1000 << 1;
    QTest::newRow("up at 0") << true << 0 << 1000 << 0;
    QTest::newRow("down at 0") << false << 0 << 1000 << 72;
    QTest::newRow("down at 100") << false << 100 << 1000 << 172;
    // 950 + 72 = 1022 lies beyond the end, so the result is the maximum, 1000.
    QTest::newRow("down near the end") << false << 950 << 1000 << 1000;
    QTest::newRow("down at the end") << false << 1000 << 1000 << 1000;
    // When the whole page is visible the maximum is 0, and scrolling down must stay there.
    QTest::newRow("down without room") << false << 0 << 0 << 0;
}

void DocumentView::lineScroll()
{
    QFETCH(bool, up);
    QFETCH(int, position);
    QFETCH(int, maximum);
    QFETCH(int, result);
    // Going up needs no maximum, since only the lower limit 0 can be reached.
    QCOMPARE(up ? scroll::lineUp(position) : scroll::lineDown(position, maximum), result);
}

void DocumentView::paging_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("result");
    // Pages count from 1. At either end the button leaves the page as it is.
    QTest::newRow("first") << u"first"_s << 3 << 5 << 1;
    QTest::newRow("prior") << u"prior"_s << 3 << 5 << 2;
    QTest::newRow("prior on the first") << u"prior"_s << 1 << 5 << 1;
    QTest::newRow("next") << u"next"_s << 1 << 3 << 2;
    QTest::newRow("next on the last") << u"next"_s << 3 << 3 << 3;
    QTest::newRow("last") << u"last"_s << 1 << 3 << 3;
    // With no pages all four buttons give 0, never page 1, which would not exist.
    QTest::newRow("first without pages") << u"first"_s << 0 << 0 << 0;
    QTest::newRow("next without pages") << u"next"_s << 0 << 0 << 0;
    QTest::newRow("prior without pages") << u"prior"_s << 0 << 0 << 0;
    QTest::newRow("last without pages") << u"last"_s << 0 << 0 << 0;
}

void DocumentView::paging()
{
    QFETCH(QString, button);
    QFETCH(int, page);
    QFETCH(int, count);
    QFETCH(int, result);
    // No case expects -1, so a value that was never set cannot pass.
    int got = -1;
    if (button == u"first")
        got = paging::first(count);
    else if (button == u"prior")
        got = paging::prior(page, count);
    else if (button == u"next")
        got = paging::next(page, count);
    else
        got = paging::last(count);
    QCOMPARE(got, result);
}

namespace {

// An A4 page (595 x 842 pt) at 96 dpi is 793.7 x 1122.5 pixels at 100 %.
ViewGeometry a4In(double width, double height)
{
    // Page size in points, size of the viewport in pixels, the resolution, and a margin of 6 on
    // each side. The two margins together are the 12 that the cases below add or take off.
    return {QSizeF(595.276, 841.89), QSizeF(width, height), 96, 6};
}

} // namespace

void DocumentView::zoomSteps_data()
{
    QTest::addColumn<Zoom>("from");
    QTest::addColumn<QString>("button");
    QTest::addColumn<Zoom>("to");
    const Zoom at100 = zoom::hundredPercent();
    // The view is the one in zoomSteps(), where page width comes to exactly 100 %. That is why the
    // case "plus from page width" ends at 1.1.
    QTest::newRow("100 %") << zoom::pageWidth() << u"100"_s << Zoom{ZoomMode::Custom, 1.0};
    QTest::newRow("plus 10 % from 100 %") << at100 << u"+"_s << Zoom{ZoomMode::Custom, 1.1};
    QTest::newRow("minus 10 % from 100 %") << at100 << u"-"_s << Zoom{ZoomMode::Custom, 0.9};
    QTest::newRow("plus from page width") << zoom::pageWidth() << u"+"_s << Zoom{ZoomMode::Custom, 1.1};
    // (600 - 12) / 1122.5 is 0.5238. The step starts from the whole percent, 52, and ends at 42.
    // Without the rounding it would be 0.4238 and the comparison would fail.
    QTest::newRow("minus from whole page") << zoom::wholePage() << u"-"_s << Zoom{ZoomMode::Custom, 0.42};
    // The factor stays between 0.1 and 4.0; a step past either end changes nothing.
    QTest::newRow("minus at the smallest") << Zoom{ZoomMode::Custom, 0.1} << u"-"_s << Zoom{ZoomMode::Custom, 0.1};
    QTest::newRow("plus at the largest") << Zoom{ZoomMode::Custom, 4.0} << u"+"_s << Zoom{ZoomMode::Custom, 4.0};
    // The fitted modes carry the factor 1.0, which is compared too, although their real size only
    // follows from the view.
    QTest::newRow("page width") << at100 << u"width"_s << Zoom{ZoomMode::PageWidth, 1.0};
    QTest::newRow("whole page") << at100 << u"page"_s << Zoom{ZoomMode::WholePage, 1.0};
}

void DocumentView::zoomSteps()
{
    QFETCH(Zoom, from);
    QFETCH(QString, button);
    QFETCH(Zoom, to);
    // A viewport exactly one A4 page wide plus margins: page width is 100 %; the
    // whole page fits at 52 % (588 of 1122.5 pixels).
    const ViewGeometry view = a4In(793.7 + 12, 600);
    // The two buttons with a step need the view because they may start from a fitted mode, whose
    // factor depends on it. The other three do not look at where they start.
    Zoom got;
    if (button == u"100")
        got = zoom::hundredPercent();
    else if (button == u"+")
        got = zoom::in(from, view);
    else if (button == u"-")
        got = zoom::out(from, view);
    else if (button == u"width")
        got = zoom::pageWidth();
    else
        got = zoom::wholePage();
    QCOMPARE(got.mode, to.mode);
    // Adding and subtracting tenths is not exact in binary, so the factors are compared with a
    // tiny tolerance.
    QVERIFY2(qAbs(got.factor - to.factor) < 1e-9, qPrintable(QString::number(got.factor)));
}

void DocumentView::fittedZoom_data()
{
    QTest::addColumn<Zoom>("zoom");
    QTest::addColumn<ViewGeometry>("view");
    QTest::addColumn<double>("factor");
    QTest::newRow("page width on 1280") << zoom::pageWidth() << a4In(1280, 700) << (1280.0 - 12) / 793.7;
    // The smaller of the two ratios counts. Here it is the height: 688 / 1122.5 is about 0.61,
    // while the width would allow 1.60.
    QTest::newRow("whole page on 1280 x 700") << zoom::wholePage() << a4In(1280, 700) << (700.0 - 12) / 1122.5;
    // Here the width is the limit: 388 / 793.7 is about 0.49, while the height would allow 1.77.
    QTest::newRow("whole page on a tall view") << zoom::wholePage() << a4In(400, 2000) << (400.0 - 12) / 793.7;
    // The page lies on its side, so its width is now 1122.5 pixels: 1012 / 1122.5 is about 0.90.
    QTest::newRow("landscape page width") << zoom::pageWidth()
                                          << ViewGeometry{QSizeF(841.89, 595.276), QSizeF(1024, 600), 96, 6}
                                          << (1024.0 - 12) / 1122.5;
    // A custom factor is taken as it is, whatever the size of the view.
    QTest::newRow("custom stays") << Zoom{ZoomMode::Custom, 1.3} << a4In(800, 600) << 1.3;
}

void DocumentView::fittedZoom()
{
    QFETCH(Zoom, zoom);
    QFETCH(ViewGeometry, view);
    QFETCH(double, factor);
    // The expected values use page sizes rounded to a tenth of a pixel, hence the wider tolerance
    // than in zoomSteps().
    QVERIFY2(qAbs(zoom::effectiveFactor(zoom, view) - factor) < 1e-3,
             qPrintable(QString::number(zoom::effectiveFactor(zoom, view))));
}

void DocumentView::temporaryDocument_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("path");
    // The name is the login followed by a fixed number. Each user thus has one document, which the
    // next one replaces, and two users sharing a work folder do not meet.
    QTest::newRow("SB") << u"SB"_s << u"/work/SB554732134453.PDF"_s;
    QTest::newRow("MK") << u"MK"_s << u"/work/MK554732134453.PDF"_s;
}

void DocumentView::temporaryDocument()
{
    QFETCH(QString, login);
    QFETCH(QString, path);
    QCOMPARE(temporaryDocumentPath(u"/work"_s, login), path);
    // A slash at the end of the folder must not give a double one in the path.
    QCOMPARE(temporaryDocumentPath(u"/work/"_s, login), path);
}

void DocumentView::renderedDocument_data()
{
    QTest::addColumn<QString>("before");   // what stands at the path: "", "file", "folder"
    QTest::addColumn<bool>("folderMissing");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("closeMs");
    const QString blocked = u"Temporäre Datei (PDF) konnte nicht gelöscht/erstellt werden!"_s;
    const QString notWritten = u"Fehler! Das Dokument konnte nicht erstellt werden. Dokument kann nicht angezeigt werden!"_s;
    QTest::newRow("first document") << QString() << false << 3 << true << 3 << QString() << 0;
    QTest::newRow("replaces the earlier") << u"file"_s << false << 1 << true << 1 << QString() << 0;
    // What stands in the way cannot be removed, so nothing is written. This message closes after 5
    // seconds, the one for a failed writing after 10.
    QTest::newRow("a folder in the way") << u"folder"_s << false << 2 << false << 0 << blocked << 5000;
    QTest::newRow("work folder missing") << QString() << true << 2 << false << 0 << notWritten << 10000;
    // No rows and no pages count as success without a file. The earlier document still has to go,
    // or the user would be shown the old one.
    QTest::newRow("no pages, earlier gone") << u"file"_s << false << 0 << true << 0 << QString() << 0;
}

void DocumentView::renderedDocument()
{
    QFETCH(QString, before);
    QFETCH(bool, folderMissing);
    QFETCH(int, rows);
    QFETCH(bool, ok);
    QFETCH(int, pages);
    QFETCH(QString, message);
    QFETCH(int, closeMs);
    QTemporaryDir dir;
    // The folder "fehlt" is only named and never created, so writing into it has to fail.
    const QString folder = folderMissing ? dir.filePath(u"fehlt"_s) : dir.path();
    const QString path = temporaryDocumentPath(folder, u"SB"_s);
    // The old file also begins with %PDF but is only a few bytes long, so the size check at the
    // end tells it from a new document. The folder gets a subfolder because an empty one could be
    // removed more easily.
    if (before == u"file")
        QVERIFY(trovix::test::writeBytes(path, "%PDF-1.4 ein alter Stand"));
    else if (before == u"folder")
        QVERIFY(QDir().mkpath(QDir(path).filePath(u"darin"_s)));

    Printout printout = trovix::test::framedPrintout();
    // Without this setting an empty source could still give a page, as the printouts with the
    // default do.
    printout.whenEmpty = WhenEmpty::NoPages;
    // A row of 200 mm leaves no room for a second one on the page, so the number of rows is the
    // number of pages.
    printout.detail.push_back(trovix::test::textBand(u"row"_s, 200, field(u"id"_s)));
    const RenderedDocument rendered = renderDocument(printout, trovix::test::numberedRows(rows), path);
    QCOMPARE(rendered.ok, ok);
    QCOMPARE(rendered.pageCount, pages);
    QCOMPARE(rendered.message.text, message);
    // The technical detail is filled exactly when the document failed.
    QCOMPARE(rendered.detail.isEmpty(), ok);
    // Kind, time and buttons are checked only for a failure; after a success there is no message
    // to show, only its empty text.
    if (!ok) {
        QCOMPARE(rendered.message.kind, trovix::shell::MessageKind::Error);
        QCOMPARE(rendered.message.closeMs, closeMs);
        QCOMPARE(rendered.message.buttons, trovix::shell::Buttons(trovix::shell::Button::Ok));
    }
    // Never an old document left where the new one should be.
    if (pages > 0)
        QVERIFY(trovix::test::readBytes(path).startsWith("%PDF") && QFileInfo(path).size() > 1000);
    else if (before == u"folder")
        QVERIFY(QFileInfo(path).isDir());
    else
        QVERIFY(!QFileInfo::exists(path));
}

void DocumentView::faultMessages_data()
{
    QTest::addColumn<DocumentFault>("fault");
    QTest::addColumn<QString>("text");
    // All four messages end with the same sentence, and each begins with what is wrong with the
    // file.
    const QString end = u" Dokument kann nicht angezeigt werden!"_s;
    QTest::newRow("missing") << DocumentFault::Missing
                             << u"Fehler! Das Dokument (SB554732134453.PDF) wurde nicht gefunden."_s + end;
    QTest::newRow("damaged") << DocumentFault::Damaged
                             << u"Fehler! Das Dokument (SB554732134453.PDF) ist beschädigt oder kein PDF-Dokument."_s + end;
    QTest::newRow("protected") << DocumentFault::Protected
                               << u"Fehler! Das Dokument (SB554732134453.PDF) ist geschützt."_s + end;
    QTest::newRow("unreadable") << DocumentFault::Unreadable
                                << u"Fehler! Das Dokument (SB554732134453.PDF) konnte nicht gelesen werden."_s + end;
}

void DocumentView::faultMessages()
{
    QFETCH(DocumentFault, fault);
    QFETCH(QString, text);
    // The path has a folder in front, but the expected texts name only the file, so the folder
    // must not appear in the message.
    const trovix::shell::Message message = documentFaultMessage(fault, temporaryDocumentPath(u"/tmp/TOUCHTMP"_s, u"SB"_s));
    QCOMPARE(message.text, text);
    QCOMPARE(message.kind, trovix::shell::MessageKind::Error);
    QCOMPARE(message.closeMs, 10000);
}

// Writing a document needs the fonts of a GUI application.
QTEST_MAIN(DocumentView)
#include "tst_documentview.moc"
