// The document page as a nurse uses it: a written list shown page by page with its
// title line, the paging, zoom and line buttons on the real viewer, the temporary
// document of each user, the failures that are told, and the page on the three
// screens of the homes.

#include "printing/documentview.h"
#include "printing/ui/pdftabsheet.h"
#include "qtwarnings.h"
#include "scriptedprompter.h"
#include "shell/ui/look.h"
#include "shell/ui/programpages.h"
#include "testprintout.h"
#include "touchchecks.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace trovix;
using namespace trovix::printing;
using namespace trovix::printing::ui;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(Zoom)
Q_DECLARE_METATYPE(Orientation)

namespace {

// An A4 page at the screens' 96 dots per inch and 100 %; the PDF writer gives A4 in
// whole points.
constexpr double kA4WidthPixels = 595.0 * 96 / 72;
constexpr double kA4HeightPixels = 842.0 * 96 / 72;
constexpr int kPageMargin = 6;
// On the terminal the page stands under the main window's title line and above its
// bottom bar and status bar; the resident bar is hidden while a document is shown.
constexpr int kFrameBars = 140;

// One row per page: a band taller than half the room a page has for its rows.
Printout pagedList(Orientation orientation = Orientation::Portrait)
{
    Printout printout = test::framedPrintout();
    printout.page.orientation = orientation;
    const double room = orientation == Orientation::Portrait ? test::FrameRoom : test::FrameRoom - 87;
    Band row = test::textBand(u"row"_s, room * 0.75, field(u"id"_s));
    std::get<Text>(row.elements[0]).font.points = 14;
    printout.detail.push_back(std::move(row));
    return printout;
}

struct Harness {
    explicit Harness(const QString &workFolder = {})
    {
        PDFTabSheet::Environment env;
        env.messages = &messages;
        env.workFolder = workFolder.isEmpty() ? dir.path() : workFolder;
        env.log = [this](const QString &line) { details.append(line); };
        // The page stands in a host as in the main window's page area, whose size the
        // screen sets and no layout changes.
        auto *hostLayout = new QVBoxLayout(&host);
        hostLayout->setContentsMargins(0, 0, 0, 0);
        hostLayout->setSizeConstraint(QLayout::SetNoConstraint);
        page = new PDFTabSheet(env, &host);
        hostLayout->addWidget(page);
        page->setUser(u"SB"_s);
    }

    // The page where the terminal puts it on the screen `width` wide.
    void showOn(int width)
    {
        QScreen *screen = test::screenOfWidth(width);
        QVERIFY(screen);
        const QRect area = screen->geometry().adjusted(0, 0, 0, -kFrameBars);
        host.setScreen(screen);
        host.setGeometry(area);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
    }

    bool showPages(int pages, const Zoom &fit = zoom::pageWidth(), Orientation orientation = Orientation::Portrait,
                   const QString &title = u"Liste"_s)
    {
        const bool shown = page->renderAndShow(pagedList(orientation), test::numberedRows(pages), title, fit);
        // The title line may have taken another number of lines: the room of the view
        // is measured after the layout has followed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return shown;
    }

    void touch(const QString &name)
    {
        QAbstractButton *button = page->button(name);
        QVERIFY2(button, qPrintable(name));
        QVERIFY2(button->isEnabled(), qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    QScrollBar *scrollBar() const { return page->view()->verticalScrollBar(); }
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot); }

    QTemporaryDir dir;
    test::ScriptedPrompter prompter;
    QStringList logLines;
    QStringList details;
    shell::Messages messages{&prompter, [this](const QString &line) { logLines.append(line); }};
    QWidget host;
    PDFTabSheet *page = nullptr;
};

// The page as the viewer draws it: the bounding box of its white (the grey round the
// page is darker), and how many pixels on it are dark enough to be print.
struct Drawn {
    QRect page;
    int dark = 0;
};

Drawn drawnPage(QPdfView *view)
{
    const QImage image = view->viewport()->grab().toImage();
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) >= 250) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    Drawn drawn;
    drawn.page = QRect(QPoint(left, top), QPoint(right, bottom));
    for (int y = drawn.page.top(); y <= drawn.page.bottom(); ++y)
        for (int x = drawn.page.left(); x <= drawn.page.right(); ++x)
            if (qGray(image.pixel(x, y)) < 100)
                ++drawn.dark;
    return drawn;
}

double pageWidthFactor(const QSize &viewport, double pageWidthPixels = kA4WidthPixels)
{
    return (viewport.width() - 2.0 * kPageMargin) / pageWidthPixels;
}

double wholePageFactor(const QSize &viewport, double width = kA4WidthPixels, double height = kA4HeightPixels)
{
    return std::min(pageWidthFactor(viewport, width), (viewport.height() - 2.0 * kPageMargin) / height);
}

double wholePercent(double factor) { return std::round(factor * 100) / 100; }

} // namespace

class TestPdfPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { trovix::test::failOnQtWarnings(); }

    void titleLineFollowsThePage_data();
    void titleLineFollowsThePage();
    void pagingEntersAPageAtItsTop();
    void lineButtons_data();
    void lineButtons();
    void zoomButtons_data();
    void zoomButtons();
    void fittedPages_data();
    void fittedPages();
    void fittedPageFollowsTheRoom();
    void fittedWhenShownAfterwards_data();
    void fittedWhenShownAfterwards();
    void eachUserHasOwnDocument();
    void leavingAndLogout();
    void blockedTemporaryDocument();
    void documentNotWritten();
    void unreadableDocument_data();
    void unreadableDocument();
    void listWithoutPages();
    void readOnly();
    void screens_data();
    void screens();
};

void TestPdfPage::titleLineFollowsThePage_data()
{
    QTest::addColumn<QStringList>("touches");
    QTest::addColumn<int>("page");
    QTest::newRow("opened") << QStringList() << 1;
    QTest::newRow("next page") << QStringList{u"PDFNext"_s} << 2;
    QTest::newRow("last page") << QStringList{u"PDFLast"_s} << 3;
    QTest::newRow("next on the last") << QStringList{u"PDFLast"_s, u"PDFNext"_s} << 3;
    QTest::newRow("prior") << QStringList{u"PDFLast"_s, u"PDFPrior"_s} << 2;
    QTest::newRow("prior on the first") << QStringList{u"PDFPrior"_s} << 1;
    QTest::newRow("first") << QStringList{u"PDFLast"_s, u"PDFFirst"_s} << 1;
}

void TestPdfPage::titleLineFollowsThePage()
{
    QFETCH(QStringList, touches);
    QFETCH(int, page);
    Harness h;
    h.showOn(1024);
    QSignalSpy opened(h.page, &PDFTabSheet::opened);
    QVERIFY(h.showPages(3));
    QCOMPARE(opened.count(), 1);
    for (const QString &name : touches)
        h.touch(name);
    // The title, a blank, a dash, two blanks, the bracket.
    QCOMPARE(h.page->titleLine()->text(), u"Liste"_s + u" - "_s + u" (Seite %1 von 3)"_s.arg(page));
    QCOMPARE(h.page->currentPage(), page);
    QCOMPARE(h.page->view()->pageNavigator()->currentPage(), page - 1);
    QVERIFY(h.prompter.shown.isEmpty());
}

void TestPdfPage::pagingEntersAPageAtItsTop()
{
    Harness h;
    h.showOn(1024);
    QVERIFY(h.showPages(3));
    QTRY_VERIFY(h.scrollBar()->maximum() > 200);
    h.scrollBar()->setValue(200);
    h.touch(u"PDFFirst"_s);
    QCOMPARE(h.page->currentPage(), 1);
    QCOMPARE(h.scrollBar()->value(), 0);
    h.scrollBar()->setValue(200);
    h.touch(u"PDFNext"_s);
    QCOMPARE(h.page->currentPage(), 2);
    QCOMPARE(h.scrollBar()->value(), 0);
}

void TestPdfPage::lineButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("fromEnd");   // positions counted back from the end of the page
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("up at 50") << u"PDFLineUp"_s << false << 50 << 0;
    QTest::newRow("up at 100") << u"PDFLineUp"_s << false << 100 << 28;
    QTest::newRow("up at 72") << u"PDFLineUp"_s << false << 72 << 0;
    QTest::newRow("up at 73") << u"PDFLineUp"_s << false << 73 << 1;
    QTest::newRow("up at the top") << u"PDFLineUp"_s << false << 0 << 0;
    QTest::newRow("down at 0") << u"PDFLineDown"_s << false << 0 << 72;
    QTest::newRow("down at 100") << u"PDFLineDown"_s << false << 100 << 172;
    QTest::newRow("down 30 before the end") << u"PDFLineDown"_s << true << 30 << 0;
    QTest::newRow("down at the end") << u"PDFLineDown"_s << true << 0 << 0;
    QTest::newRow("up at the end") << u"PDFLineUp"_s << true << 0 << 72;
}

void TestPdfPage::lineButtons()
{
    QFETCH(QString, button);
    QFETCH(bool, fromEnd);
    QFETCH(int, from);
    QFETCH(int, to);
    Harness h;
    h.showOn(1024);
    QVERIFY(h.showPages(3));
    QTRY_VERIFY(h.scrollBar()->maximum() > 300);
    const int maximum = h.scrollBar()->maximum();
    h.scrollBar()->setValue(fromEnd ? maximum - from : from);
    QCOMPARE(h.page->scrollBar()->value(), h.scrollBar()->value());
    h.touch(button);
    QCOMPARE(h.scrollBar()->value(), fromEnd ? maximum - to : to);
    // The finger-wide bar beside the page moves with it.
    QCOMPARE(h.page->scrollBar()->value(), h.scrollBar()->value());
    QCOMPARE(h.page->currentPage(), 1);
}

void TestPdfPage::zoomButtons_data()
{
    QTest::addColumn<Zoom>("from");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("expected");
    QTest::newRow("100 %") << zoom::pageWidth() << u"Zoom100"_s << u"1.0"_s;
    QTest::newRow("plus from 100 %") << zoom::hundredPercent() << u"Zoom10Plus"_s << u"1.1"_s;
    QTest::newRow("minus from 100 %") << zoom::hundredPercent() << u"Zoom10Minus"_s << u"0.9"_s;
    QTest::newRow("plus from page width") << zoom::pageWidth() << u"Zoom10Plus"_s << u"width+"_s;
    QTest::newRow("minus from page width") << zoom::pageWidth() << u"Zoom10Minus"_s << u"width-"_s;
    QTest::newRow("minus from whole page") << zoom::wholePage() << u"Zoom10Minus"_s << u"page-"_s;
    QTest::newRow("page width") << zoom::hundredPercent() << u"ZoomVBreite"_s << u"width"_s;
    QTest::newRow("whole page") << zoom::hundredPercent() << u"ZoomGSeite"_s << u"page"_s;
    QTest::newRow("minus at the smallest") << Zoom{ZoomMode::Custom, 0.1} << u"Zoom10Minus"_s << u"0.1"_s;
    QTest::newRow("plus at the largest") << Zoom{ZoomMode::Custom, 4.0} << u"Zoom10Plus"_s << u"4.0"_s;
}

void TestPdfPage::zoomButtons()
{
    QFETCH(Zoom, from);
    QFETCH(QString, button);
    QFETCH(QString, expected);
    Harness h;
    h.showOn(1024);
    QVERIFY(h.showPages(2, from));
    const QSize viewport = h.page->view()->viewport()->size();
    h.touch(button);

    double factor = expected.toDouble();
    ZoomMode mode = ZoomMode::Custom;
    if (expected == u"width+")
        factor = wholePercent(pageWidthFactor(viewport) + 0.1);
    else if (expected == u"width-")
        factor = wholePercent(pageWidthFactor(viewport) - 0.1);
    else if (expected == u"page-")
        factor = wholePercent(wholePageFactor(viewport) - 0.1);
    else if (expected == u"width")
        factor = pageWidthFactor(viewport), mode = ZoomMode::PageWidth;
    else if (expected == u"page")
        factor = wholePageFactor(viewport), mode = ZoomMode::WholePage;
    QCOMPARE(h.page->zoom().mode, mode);
    QVERIFY2(qAbs(h.page->view()->zoomFactor() - factor) < 1e-6,
             qPrintable(u"%1 instead of %2"_s.arg(h.page->view()->zoomFactor()).arg(factor)));
    // The page is drawn that size wherever it fits the view.
    if (factor * kA4WidthPixels < viewport.width() - 2 * kPageMargin) {
        QTRY_VERIFY(drawnPage(h.page->view()).page.isValid());
        QVERIFY(qAbs(drawnPage(h.page->view()).page.width() - factor * kA4WidthPixels) <= 1.5);
    }
}

void TestPdfPage::fittedPages_data()
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<Orientation>("orientation");
    QTest::addColumn<Zoom>("fit");
    for (int screen : {800, 1024, 1280}) {
        QTest::addRow("list to the page width on %d", screen) << screen << Orientation::Portrait << zoom::pageWidth();
        QTest::addRow("care plan to the whole page on %d", screen) << screen << Orientation::Landscape << zoom::wholePage();
        QTest::addRow("portrait to the whole page on %d", screen) << screen << Orientation::Portrait << zoom::wholePage();
    }
}

// What the lists ask for: the care plan (landscape) fitted to the whole page, the
// others to the page width.
void TestPdfPage::fittedPages()
{
    QFETCH(int, screen);
    QFETCH(Orientation, orientation);
    QFETCH(Zoom, fit);
    Harness h;
    h.showOn(screen);
    QVERIFY(h.showPages(2, fit, orientation));
    QPdfView *view = h.page->view();
    const QSize viewport = view->viewport()->size();
    const bool landscape = orientation == Orientation::Landscape;
    const double width = landscape ? kA4HeightPixels : kA4WidthPixels;
    const double height = landscape ? kA4WidthPixels : kA4HeightPixels;
    const double factor = fit.mode == ZoomMode::PageWidth ? pageWidthFactor(viewport, width)
                                                          : wholePageFactor(viewport, width, height);
    QCOMPARE(h.page->zoom(), fit);
    QVERIFY2(qAbs(view->zoomFactor() - factor) < 1e-6, qPrintable(QString::number(view->zoomFactor())));
    QTRY_VERIFY(drawnPage(view).page.isValid());
    const QRect drawn = drawnPage(view).page;
    QVERIFY2(qAbs(drawn.width() - width * factor) <= 1.5, qPrintable(QString::number(drawn.width())));
    QCOMPARE(view->horizontalScrollBar()->maximum(), 0);
    if (fit.mode == ZoomMode::WholePage) {
        // All of the page in sight, nothing to scroll.
        QVERIFY2(qAbs(drawn.height() - height * factor) <= 1.5, qPrintable(QString::number(drawn.height())));
        QVERIFY(drawn.top() >= kPageMargin - 1 && drawn.bottom() <= viewport.height() - kPageMargin);
        QCOMPARE(h.scrollBar()->maximum(), 0);
    } else {
        QCOMPARE(drawn.left(), kPageMargin);
        QCOMPARE(drawn.right(), viewport.width() - kPageMargin - 1);
    }
}

void TestPdfPage::fittedPageFollowsTheRoom()
{
    Harness h;
    h.showOn(800);
    QVERIFY(h.showPages(3));
    h.touch(u"PDFNext"_s);
    const QSize before = h.page->view()->viewport()->size();
    h.host.resize(h.host.width() + 200, h.host.height());
    QTRY_VERIFY(h.page->view()->viewport()->width() > before.width());
    const QSize after = h.page->view()->viewport()->size();
    QTRY_VERIFY2(qAbs(h.page->view()->zoomFactor() - pageWidthFactor(after)) < 1e-6,
                 qPrintable(u"%1 instead of %2"_s.arg(h.page->view()->zoomFactor()).arg(pageWidthFactor(after))));
    QCOMPARE(h.page->currentPage(), 2);

    h.touch(u"ZoomGSeite"_s);
    h.host.resize(h.host.width(), h.host.height() - 100);
    QTRY_VERIFY(qAbs(h.page->view()->zoomFactor() - wholePageFactor(h.page->view()->viewport()->size())) < 1e-6);

    // A fixed zoom stays what it is.
    h.touch(u"Zoom100"_s);
    h.host.resize(h.host.width() - 300, h.host.height());
    QTRY_COMPARE(h.page->view()->viewport()->width(), after.width() - 300);
    QCOMPARE(h.page->view()->zoomFactor(), 1.0);
}

void TestPdfPage::fittedWhenShownAfterwards_data()
{
    QTest::addColumn<Zoom>("fit");
    QTest::newRow("page width") << zoom::pageWidth();
    QTest::newRow("whole page") << zoom::wholePage();
}

// A list writes its document while the page it was started from is still shown; the
// page host brings the document page up afterwards, and only then is there room to
// fit the page into.
void TestPdfPage::fittedWhenShownAfterwards()
{
    QFETCH(Zoom, fit);
    Harness h;
    QSignalSpy opened(h.page, &PDFTabSheet::opened);
    QVERIFY(h.showPages(3, fit));
    QCOMPARE(opened.count(), 1);
    QVERIFY(!h.page->isVisible());
    h.showOn(1280);
    QPdfView *view = h.page->view();
    auto expected = [&] {
        return fit.mode == ZoomMode::PageWidth ? pageWidthFactor(view->viewport()->size())
                                               : wholePageFactor(view->viewport()->size());
    };
    QTRY_VERIFY2(qAbs(view->zoomFactor() - expected()) < 1e-6,
                 qPrintable(u"%1 instead of %2"_s.arg(view->zoomFactor()).arg(expected())));
    QVERIFY(view->viewport()->width() > 1000);
    QCOMPARE(h.page->titleLine()->text(), u"Liste -  (Seite 1 von 3)"_s);
}

// Each user on the terminal gets a document of his own login name; the next list of
// the same user replaces it, and logout takes it away.
void TestPdfPage::eachUserHasOwnDocument()
{
    Harness h;
    h.showOn(1024);
    const QString first = QDir(h.dir.path()).filePath(u"SB554732134453.PDF"_s);
    const QString second = QDir(h.dir.path()).filePath(u"MK554732134453.PDF"_s);
    QCOMPARE(h.page->temporaryDocument(), first);

    QVERIFY(h.showPages(3));
    QCOMPARE(h.files(), QStringList{u"SB554732134453.PDF"_s});
    QCOMPARE(h.page->pageCount(), 3);
    QVERIFY(h.showPages(1, zoom::pageWidth(), Orientation::Portrait, u"Andere Liste"_s));
    QCOMPARE(h.files(), QStringList{u"SB554732134453.PDF"_s});
    QPdfDocument reread;
    QCOMPARE(reread.load(first), QPdfDocument::Error::None);
    QCOMPARE(reread.pageCount(), 1);
    reread.close();
    QCOMPARE(h.page->titleLine()->text(), u"Andere Liste -  (Seite 1 von 1)"_s);

    h.page->logout();
    QVERIFY(!QFileInfo::exists(first));
    QVERIFY(h.page->user().isEmpty());

    h.page->setUser(u"MK"_s);
    QCOMPARE(h.page->temporaryDocument(), second);
    QVERIFY(h.showPages(2));
    QCOMPARE(h.files(), QStringList{u"MK554732134453.PDF"_s});
    QCOMPARE(h.page->pageCount(), 2);
    QCOMPARE(h.page->titleLine()->text(), u"Liste -  (Seite 1 von 2)"_s);
    QVERIFY(h.prompter.shown.isEmpty());
}

void TestPdfPage::leavingAndLogout()
{
    Harness h;
    h.showOn(1024);
    QSignalSpy left(h.page, &PDFTabSheet::left);
    QVERIFY(h.showPages(3));
    const QString path = h.page->temporaryDocument();
    QVERIFY(QFileInfo::exists(path));

    // Leaving empties the viewer; the document stays until it is replaced or the user
    // logs out.
    h.page->leave();
    QCOMPARE(left.count(), 1);
    QVERIFY(!h.page->isShowing());
    QCOMPARE(h.page->pageCount(), 0);
    QCOMPARE(h.page->titleLine()->text(), QString());
    QCOMPARE(h.page->document()->status(), QPdfDocument::Status::Null);
    QVERIFY(QFileInfo::exists(path));
    for (QAbstractButton *b : h.page->buttons())
        QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));

    // Logout while a document is shown.
    QVERIFY(h.showPages(2));
    h.page->logout();
    QVERIFY(!h.page->isShowing());
    QCOMPARE(h.page->pageCount(), 0);
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(h.files().isEmpty());
    QCOMPARE(left.count(), 1);

    // A second logout, with nothing left to remove, tells nobody anything.
    h.page->logout();
    QVERIFY(h.prompter.shown.isEmpty());
    QVERIFY(h.details.isEmpty());
}

// The earlier document cannot be removed: nothing is written and nothing old is shown.
void TestPdfPage::blockedTemporaryDocument()
{
    Harness h;
    h.showOn(1024);
    QVERIFY(h.showPages(1));
    QSignalSpy opened(h.page, &PDFTabSheet::opened);
    const QString path = h.page->temporaryDocument();
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkpath(QDir(path).filePath(u"inside"_s)));

    QVERIFY(!h.showPages(3));
    QCOMPARE(h.prompter.texts(), QStringList{u"Temporäre Datei (PDF) konnte nicht gelöscht/erstellt werden!"_s});
    QCOMPARE(h.prompter.shown.first().closeMs, 5000);
    QCOMPARE(h.prompter.shown.first().kind, shell::MessageKind::Error);
    QCOMPARE(h.logLines.first(), u"MSDLG: Temporäre Datei (PDF) konnte nicht gelöscht/erstellt werden!"_s);
    QCOMPARE(opened.count(), 0);
    QVERIFY(!h.page->isShowing());
    QCOMPARE(h.page->pageCount(), 0);
    QVERIFY(QFileInfo(path).isDir());
}

void TestPdfPage::documentNotWritten()
{
    QTemporaryDir parent;
    Harness h(QDir(parent.path()).filePath(u"missing"_s));
    h.showOn(1024);
    QSignalSpy opened(h.page, &PDFTabSheet::opened);
    QVERIFY(!h.showPages(2));
    QCOMPARE(h.prompter.texts(),
             QStringList{u"Fehler! Das Dokument konnte nicht erstellt werden. Dokument kann nicht angezeigt werden!"_s});
    QCOMPARE(h.details.size(), 1);
    QVERIFY2(h.details.first().contains(u"cannot create"_s), qPrintable(h.details.first()));
    QCOMPARE(opened.count(), 0);
    QVERIFY(!h.page->isShowing());
}

void TestPdfPage::unreadableDocument_data()
{
    QTest::addColumn<QByteArray>("bytes");   // empty with `exists` false: no file
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("message");
    const QString missing = u"Fehler! Das Dokument (liste.pdf) wurde nicht gefunden. Dokument kann nicht angezeigt werden!"_s;
    const QString damaged = u"Fehler! Das Dokument (liste.pdf) ist beschädigt oder kein PDF-Dokument. "
                            "Dokument kann nicht angezeigt werden!"_s;
    QTest::newRow("missing") << QByteArray() << false << missing;
    QTest::newRow("empty file") << QByteArray() << true << damaged;
    QTest::newRow("not a PDF") << QByteArray("Datum;Uhrzeit;Kurzbeschreibung\n01.02.2024;08:00;Bericht\n") << true
                               << damaged;
    QTest::newRow("only the header") << QByteArray("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n") << true << damaged;
}

void TestPdfPage::unreadableDocument()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, exists);
    QFETCH(QString, message);
    Harness h;
    h.showOn(1024);
    QVERIFY(h.showPages(2));
    QSignalSpy opened(h.page, &PDFTabSheet::opened);
    const QString path = QDir(h.dir.path()).filePath(u"liste.pdf"_s);
    if (exists)
        test::writeBytes(path, bytes);

    QVERIFY(!h.page->showDocument(path, u"Liste"_s, zoom::pageWidth()));
    QCOMPARE(h.prompter.texts(), QStringList{message});
    QCOMPARE(h.prompter.shown.first().closeMs, 10000);
    QCOMPARE(h.details.size(), 1);
    QCOMPARE(opened.count(), 0);
    // Nothing of the list shown before is left standing as if it were this one.
    QVERIFY(!h.page->isShowing());
    QCOMPARE(h.page->pageCount(), 0);
    QCOMPARE(h.page->titleLine()->text(), QString());
    for (QAbstractButton *b : h.page->buttons())
        QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
}

void TestPdfPage::listWithoutPages()
{
    Harness h;
    h.showOn(1024);
    QVERIFY(h.showPages(2));
    QSignalSpy opened(h.page, &PDFTabSheet::opened);
    Printout empty = pagedList();
    empty.whenEmpty = WhenEmpty::NoPages;
    QVERIFY(h.page->renderAndShow(empty, RowList(), u"Berichte der letzten 7 Tage"_s, zoom::pageWidth()));
    QCOMPARE(opened.count(), 1);
    QVERIFY(h.page->isShowing());
    QCOMPARE(h.page->titleLine()->text(), u"Berichte der letzten 7 Tage - Keine Daten für Ansicht vorhanden."_s);
    QCOMPARE(h.page->pageCount(), 0);
    QCOMPARE(h.page->currentPage(), 0);
    QVERIFY(h.files().isEmpty());
    for (QAbstractButton *b : h.page->buttons())
        QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
    QVERIFY(h.prompter.shown.isEmpty());
}

// Nothing on the page copies, saves, prints or changes the document.
void TestPdfPage::readOnly()
{
    Harness h;
    h.showOn(1024);
    QVERIFY(h.showPages(2));
    QPdfView *view = h.page->view();
    QVERIFY(h.page->findChildren<QAction *>().isEmpty());
    QVERIFY(view->actions().isEmpty() && view->viewport()->actions().isEmpty() && h.page->actions().isEmpty());
    for (QWidget *w : {static_cast<QWidget *>(h.page), static_cast<QWidget *>(view), view->viewport()}) {
        QCOMPARE(w->contextMenuPolicy(), Qt::NoContextMenu);
        QVERIFY(!w->acceptDrops());
    }
    QCOMPARE(h.page->titleLine()->textInteractionFlags(), Qt::NoTextInteraction);

    const QList<QWidget *> windowsBefore = QApplication::topLevelWidgets();
    const QPoint middle = view->viewport()->rect().center();
    QContextMenuEvent menu(QContextMenuEvent::Mouse, middle, view->viewport()->mapToGlobal(middle));
    QApplication::sendEvent(view->viewport(), &menu);
    QVERIFY(!QApplication::activePopupWidget());

    QApplication::clipboard()->setText(u"vorher"_s);
    const QStringList filesBefore = h.files();
    // A double touch would select a word in a text view; then every key that selects,
    // copies, cuts, saves or prints.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, middle);
    for (QWidget *target : {static_cast<QWidget *>(view), view->viewport(), static_cast<QWidget *>(h.page)}) {
        for (const Qt::Key key : {Qt::Key_A, Qt::Key_C, Qt::Key_X, Qt::Key_Insert, Qt::Key_S, Qt::Key_P})
            QTest::keyClick(target, key, Qt::ControlModifier);
    }
    QCOMPARE(QApplication::clipboard()->text(), u"vorher"_s);
    QCOMPARE(h.files(), filesBefore);
    QVERIFY(!QApplication::activePopupWidget() && !QApplication::activeModalWidget());
    QCOMPARE(QApplication::topLevelWidgets().size(), windowsBefore.size());
    QCOMPARE(h.page->pageCount(), 2);
}

void TestPdfPage::screens_data()
{
    QTest::addColumn<int>("screen");
    for (const QSize &size : test::touchScreens())
        QTest::addRow("%d x %d", size.width(), size.height()) << size.width();
}

// Every button a finger can hit with its caption whole and large enough to read, the
// bar inside the screen, and the page drawn readable: dark print on a white page.
void TestPdfPage::screens()
{
    QFETCH(int, screen);
    Harness h;
    shell::ui::applyLook(&h.host, {0, true, false});
    h.showOn(screen);
    // The longest title of the lists, at a page number of three digits.
    const QString longTitle = u"Schichtübergaben der letzten 7 Tage (alle Bewohnerinnen und Bewohner)"_s;
    QVERIFY(h.showPages(3, zoom::pageWidth(), Orientation::Portrait, longTitle));
    const QString where = u"%1 pixels"_s.arg(screen);
    test::verifyTouchTargets(&h.host, where);

    const QRect window = h.page->rect();
    for (QAbstractButton *button : h.page->buttons()) {
        QVERIFY2(button->isVisible(), qPrintable(button->objectName()));
        const QRect placed(button->mapTo(h.page, QPoint(0, 0)), button->size());
        QVERIFY2(window.contains(placed), qPrintable(button->objectName()));
        if (auto *captioned = qobject_cast<shell::ui::ProgramButtonWidget *>(button)) {
            const shell::ui::FittedCaption caption = captioned->fittedCaption();
            QVERIFY2(caption.fits, qPrintable(button->objectName()));
            QVERIFY2(caption.font.pointSizeF() >= 10,
                     qPrintable(u"%1: %2 pt"_s.arg(button->objectName()).arg(caption.font.pointSizeF())));
        }
    }
    // The title line wraps rather than being cut.
    QLabel *titleLine = h.page->titleLine();
    QCOMPARE(titleLine->text(), longTitle + u" -  (Seite 1 von 3)"_s);
    QVERIFY(window.contains(QRect(titleLine->mapTo(h.page, QPoint(0, 0)), titleLine->size())));
    QTRY_VERIFY2(titleLine->heightForWidth(titleLine->width()) <= titleLine->height(), qPrintable(where));

    // Most of the page's height is left for the document.
    QPdfView *view = h.page->view();
    QVERIFY2(view->height() >= window.height() / 2, qPrintable(QString::number(view->height())));
    QTRY_VERIFY(drawnPage(view).dark > 200);
    test::saveScreen(&h.host, u"documentpage-%1"_s.arg(screen));
    const Drawn drawn = drawnPage(view);
    QCOMPARE(drawn.page.width(), view->viewport()->width() - 2 * kPageMargin);
    QCOMPARE(drawn.page.top(), kPageMargin);
}

// The three screens side by side, from a configuration of the offscreen platform.
int main(int argc, char **argv)
{
    QTemporaryDir configDir;
    trovix::test::useTouchScreens(configDir);
    QApplication app(argc, argv);
    TestPdfPage test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pdfpage.moc"
