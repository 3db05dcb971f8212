// The printed lists in the running terminal on the demo tree: a list opened as the
// information page's list buttons will open it (by its button's name, through the
// page context's printed lists) shows on the document page over the information page,
// pages and zooms there, and "Fertig" or "Abbruch" go back; the user's temporary
// document is there while it is shown and gone after the logout, and every user has
// a document of his own. The document page on the three screens of the homes.
#include "app/terminal.h"
#include "common/clock.h"
#include "pdftools.h"
#include "printing/documentview.h"
#include "printing/printedlists.h"
#include "data/paradox/pxtable.h"
#include "printing/ui/pdftabsheet.h"
#include "qtwarnings.h"
#include "reports/ui/reportdialogs.h"
#include "residents/residentlist.h"
#include "residents/ui/selbtrdialog.h"
#include "shell/ui/mainwindow.h"
#include "terminalfixture.h"
#include "touchchecks.h"
#include "whenshown.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfView>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTableWidget>
#include <QTest>

using namespace trovix;
using namespace trovix::test;
using namespace Qt::StringLiterals;
using printing::ui::PDFTabSheet;
using shell::Page;

namespace {

const QDate kDay(2025, 3, 10);
constexpr int kKlein = 1018;    // BNR; his orders fill three pages
constexpr int kMueller = 1001;  // two care plans of the same latest date

// Pages of the document as the view draws them: how many pixels are print.
int darkPixels(QPdfView *view)
{
    const QImage image = view->viewport()->grab().toImage();
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 100)
                ++dark;
    return dark;
}

// Klein's uncancelled reports in the station's table, in its order.
struct Report {
    QDate day;
    bool start = false;
    QString bezug;
};

QList<Report> kleinsReports(const QString &stationFolder)
{
    QList<Report> out;
    data::PxTable reports;
    if (!reports.open(stationFolder, u"PD_Berichte.DB"_s))
        return out;
    for (bool more = reports.first(); more; more = reports.next()) {
        if (reports.value(u"BNR").toInt() == kKlein - 1000 && reports.value(u"STORNOID").toString().isEmpty())
            out.append({reports.value(u"Datum").toDate(), reports.value(u"B").toBool(), reports.value(u"Bezug").toString()});
    }
    return out;
}

} // namespace

class TestPrintingTerminal : public QObject {
    Q_OBJECT

    FixedClock m_clock{QDateTime(kDay, QTime(9, 30))};
    std::unique_ptr<TerminalFixture> m_t;

    shell::ui::MainWindow *window() const { return m_t->window(); }
    app::Terminal &terminal() const { return m_t->terminal(); }
    PDFTabSheet *documentPage() const { return m_t->named<PDFTabSheet>(u"PDFTabSheet"_s); }
    QAbstractButton *pageButton(const QString &name) const { return documentPage()->button(name); }
    QString documentOf(const QString &login) const
    {
        return printing::temporaryDocumentPath(terminal().context().workFolder, login);
    }
    QString titleLine() const { return documentPage()->titleLine()->text(); }

    void start(const QRect &screen = QRect(0, 0, 1024, 768), bool carePanel = false)
    {
        TerminalFixture::Options options;
        options.screen = screen;
        if (carePanel)
            options.settings = "[Usage]\r\nIP_Main=1\r\n";
        QVERIFY(m_t->start(options));
    }

    // Klein's information page on the screen `width` pixels wide, the nurse logged in.
    void startOnInformationPage(int width, bool carePanel)
    {
        QScreen *screen = screenOfWidth(width);
        QVERIFY(screen);
        start(screen->geometry(), carePanel);
        window()->setScreen(screen);
        QVERIFY(m_t->logInByKey());
        openInformationPage(kKlein);
    }

    // The information page of the resident `bnr`, chosen in the selection dialog.
    void openInformationPage(int bnr)
    {
        const auto picked = whenShown<residents::ui::TSelBTR>([bnr](residents::ui::TSelBTR *dialog) {
            QTableWidget *grid = dialog->grid();
            for (int row = 0; row < grid->rowCount(); ++row)
                if (grid->item(row, 0)->text() == QString::number(bnr))
                    dialog->moveTo(row);
            dialog->finish();
        });
        QVERIFY(window()->touchButton(u"PgmBTN3"_s));
        QVERIFY(*picked);
        QCOMPARE(window()->currentPage(), Page::BTRInfoPage);
        QCOMPARE(terminal().residentList().current().intnr, bnr - 1000);
    }

    // The resident `intnr` made current without a page, as a page would.
    void chooseResident(int intnr)
    {
        residents::ResidentList &list = terminal().residentList();
        QVERIFY(list.BuildResidentList());
        QVERIFY(list.table().locate(u"INTNR"_s, intnr));
        list.TakeCurrentResident();
        QCOMPARE(list.current().intnr, intnr);
    }

    // What the information page shows again when the document page is left.
    void verifyBackOnTheInformationPage()
    {
        QCOMPARE(window()->currentPage(), Page::BTRInfoPage);
        QVERIFY(!window()->pageOver());
        QCOMPARE(window()->title(), u"Informationen zum Betreuten"_s);
        QCOMPARE(window()->protocol().help().topic, u"0018"_s);
        QVERIFY(m_t->named(u"BTRPanel"_s)->isVisible());
        QVERIFY(window()->protocol().isOpen());
        QVERIFY(!documentPage()->isShowing());
        QCOMPARE(documentPage()->pageCount(), 0);
    }

private Q_SLOTS:
    void initTestCase() { Clock::install(&m_clock); }
    void cleanupTestCase() { Clock::install(nullptr); }
    void init()
    {
        failOnQtWarnings();
        m_t = std::make_unique<TerminalFixture>();
    }
    void cleanup() { m_t.reset(); }

    void ordersShownOverTheInformationPage_data();
    void ordersShownOverTheInformationPage();
    void carePlanFittedToTheWholePage();
    void listNotMadeLeavesThePageAsItIs();
    void listWithoutRowsSaysSo();
    void eachUserHasADocumentOfHisOwn();
    void documentPageOnEveryScreen_data();
    void documentPageOnEveryScreen();
    void listButtonsOfTheCarePanel();
    void listFromItsButtonToTheLastPageAndBack_data();
    void listFromItsButtonToTheLastPageAndBack();
    void courseListFromTheChoice_data();
    void courseListFromTheChoice();
    void courseChoiceOnEveryScreen_data();
    void courseChoiceOnEveryScreen();
    void carePanelOnEveryScreen_data();
    void carePanelOnEveryScreen();
};

void TestPrintingTerminal::ordersShownOverTheInformationPage_data()
{
    QTest::addColumn<QString>("leaveBy");
    QTest::newRow("Fertig") << u"FertigBTN"_s;
    QTest::newRow("Abbruch") << u"AbbruchBTN"_s;
}

// Klein's doctor's orders from his information page: the document page over it with
// the title line of page 1 of 3, the next page, the zooms, and back.
void TestPrintingTerminal::ordersShownOverTheInformationPage()
{
    TROVIX_NEED_POPPLER();
    QFETCH(QString, leaveBy);
    start();
    QVERIFY(m_t->logInByKey());
    openInformationPage(kKlein);
    const QString document = documentOf(u"SB"_s);
    QVERIFY(!QFile::exists(document));

    QVERIFY(terminal().printedLists().open(u"PPrintBtn1"_s));
    QVERIFY(QFile::exists(document));
    QCOMPARE(window()->currentPage(), Page::PDFTabSheet);
    QCOMPARE(window()->pageOver(), std::optional<Page>(Page::PDFTabSheet));
    QCOMPARE(window()->title(), u"Informationen im Detail"_s);
    QCOMPARE(window()->protocol().help().topic, u"0019"_s);
    QVERIFY(!m_t->named(u"BTRPanel"_s)->isVisible());
    QVERIFY(m_t->named(u"BottomBar"_s)->isVisible());
    // The file is the list of his orders, with the footer of the nurse logged in.
    const QString written = pdfPages(document).join(u'\f');
    QVERIFY2(squeezed(written).contains(squeezed(u"Klein, Herbert"_s)), qPrintable(written));
    QVERIFY(written.contains(u"am/von: 10.03.2025 (09:30) / SB"_s));

    QCOMPARE(titleLine(), u"aktuelle ärztliche Verordnungen -  (Seite 1 von 3)"_s);
    m_t->touch(pageButton(u"PDFNext"_s));
    QCOMPARE(titleLine(), u"aktuelle ärztliche Verordnungen -  (Seite 2 von 3)"_s);
    m_t->touch(pageButton(u"PDFLast"_s));
    QCOMPARE(titleLine(), u"aktuelle ärztliche Verordnungen -  (Seite 3 von 3)"_s);

    // Fitted to the page width; the whole page and back.
    QPdfView *view = documentPage()->view();
    QCOMPARE(documentPage()->zoom(), printing::zoom::pageWidth());
    const double width = printing::zoom::effectiveFactor(printing::zoom::pageWidth(), documentPage()->viewGeometry());
    QVERIFY(qAbs(view->zoomFactor() - width) < 1e-6);
    m_t->touch(pageButton(u"ZoomGSeite"_s));
    QCOMPARE(documentPage()->zoom(), printing::zoom::wholePage());
    QVERIFY(view->zoomFactor() < width);
    m_t->touch(pageButton(u"ZoomVBreite"_s));
    QCOMPARE(documentPage()->zoom(), printing::zoom::pageWidth());
    QVERIFY(qAbs(view->zoomFactor() - width) < 1e-6);
    QTRY_VERIFY(darkPixels(view) > 200);

    m_t->touch(m_t->named(leaveBy));
    verifyBackOnTheInformationPage();
    // The document stays until the next one or the logout; nothing is logged for it.
    QVERIFY(QFile::exists(document));
    const QString log = m_t->eventLog();
    QCOMPARE(int(log.count(u"PGM_"_s)), 1);
    QVERIFY(log.contains(u"|PGM_Start: Informationen zum Betreuten"_s));

    // The information page itself still ends with the bottom bar.
    m_t->touch(m_t->named(u"FertigBTN"_s));
    QCOMPARE(window()->currentPage(), Page::PGMSelectSheet);
    QVERIFY(m_t->eventLog().contains(u"|PGM_End(OK): Informationen zum Betreuten"_s));
    QVERIFY(m_t->logOutByKey());
    QVERIFY(!QFile::exists(document));
}

void TestPrintingTerminal::carePlanFittedToTheWholePage()
{
    start();
    QVERIFY(m_t->logInByKey());
    openInformationPage(kMueller);
    QVERIFY(terminal().printedLists().open(u"PPrintBtn2"_s));
    QCOMPARE(window()->currentPage(), Page::PDFTabSheet);
    QCOMPARE(documentPage()->zoom(), printing::zoom::wholePage());
    QVERIFY(titleLine().startsWith(u"Pflegeplan Tabellarisch (aktuell) -  (Seite 1 von "_s));
    QVERIFY(QFile::exists(documentOf(u"SB"_s)));
    m_t->touch(m_t->named(u"AbbruchBTN"_s));
    verifyBackOnTheInformationPage();
}

// Klein has no care plan: the nurse is told, the information page stays, and no
// document is written.
void TestPrintingTerminal::listNotMadeLeavesThePageAsItIs()
{
    start();
    QVERIFY(m_t->logInByKey());
    openInformationPage(kKlein);
    m_t->prompter.shown.clear();
    QVERIFY(!terminal().printedLists().open(u"PPrintBtn2"_s));
    QCOMPARE(m_t->prompter.texts(), QStringList{u"Keine Daten für Anzeige vorhanden!"_s});
    QCOMPARE(window()->currentPage(), Page::BTRInfoPage);
    QVERIFY(!window()->pageOver());
    QCOMPARE(window()->title(), u"Informationen zum Betreuten"_s);
    QVERIFY(!QFile::exists(documentOf(u"SB"_s)));
    // A button whose list nobody provides does nothing.
    QVERIFY(!terminal().printedLists().open(u"PPrintBtn7"_s));
    QCOMPARE(window()->currentPage(), Page::BTRInfoPage);
}

// Bauer has no doctor's orders: the document page says there is nothing to show, and
// no file is written.
void TestPrintingTerminal::listWithoutRowsSaysSo()
{
    start();
    QVERIFY(m_t->logInByKey());
    openInformationPage(1017);
    QVERIFY(terminal().printedLists().open(u"PPrintBtn1"_s));
    QCOMPARE(window()->currentPage(), Page::PDFTabSheet);
    QCOMPARE(titleLine(), u"aktuelle ärztliche Verordnungen - Keine Daten für Ansicht vorhanden."_s);
    QCOMPARE(documentPage()->pageCount(), 0);
    QVERIFY(!QFile::exists(documentOf(u"SB"_s)));
    for (QAbstractButton *button : documentPage()->buttons())
        QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
    m_t->touch(m_t->named(u"FertigBTN"_s));
    verifyBackOnTheInformationPage();
}

// Two users on the terminal one after the other: each writes a document of his own
// login name, and the logout takes the user's own away.
void TestPrintingTerminal::eachUserHasADocumentOfHisOwn()
{
    TROVIX_NEED_POPPLER();
    start();
    QVERIFY(m_t->logInByKey(TerminalFixture::nurseKey()));
    chooseResident(kKlein - 1000);
    QVERIFY(terminal().printedLists().open(u"PPrintBtn1"_s));
    const QString first = documentOf(u"SB"_s);
    QVERIFY(QFile::exists(first));
    QVERIFY(m_t->logOutByKey());
    QVERIFY(!QFile::exists(first));
    QCOMPARE(documentPage()->pageCount(), 0);
    QVERIFY(!window()->pageOver());

    QVERIFY(m_t->logInByKey(TerminalFixture::helperKey()));
    chooseResident(kKlein - 1000);
    QVERIFY(terminal().printedLists().open(u"PPrintBtn1"_s));
    const QString second = documentOf(u"MK"_s);
    QVERIFY(second != first);
    QCOMPARE(documentPage()->temporaryDocument(), second);
    QVERIFY(QFile::exists(second));
    QVERIFY(!QFile::exists(first));
    QVERIFY(pdfPages(second).join(u'\f').contains(u"am/von: 10.03.2025 (09:30) / MK"_s));
    // Shown over the program selection it came from, and back there.
    m_t->touch(m_t->named(u"FertigBTN"_s));
    QCOMPARE(window()->currentPage(), Page::PGMSelectSheet);
    QVERIFY(m_t->logOutByKey());
    QVERIFY(!QFile::exists(second));
}

void TestPrintingTerminal::documentPageOnEveryScreen_data()
{
    addTouchScreenRows();
}

// Klein's orders on each screen: every target a finger can hit, every caption whole,
// the title line inside the page and the page drawn.
void TestPrintingTerminal::documentPageOnEveryScreen()
{
    QFETCH(int, width);
    startOnInformationPage(width, false);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(terminal().printedLists().open(u"PPrintBtn1"_s));
    QCoreApplication::sendPostedEvents();
    const QString where = u"document page %1"_s.arg(width);
    QTRY_VERIFY(darkPixels(documentPage()->view()) > 200);
    saveScreen(window(), u"printing-orders-%1"_s.arg(width));
    verifyTouchTargets(window(), where);
    verifyCaptionsFit(window(), where);
    const QRect inWindow = window()->rect();
    for (QAbstractButton *button : documentPage()->buttons()) {
        QVERIFY2(button->isVisible(), qPrintable(button->objectName()));
        QVERIFY2(inWindow.contains(QRect(button->mapTo(window(), QPoint(0, 0)), button->size())),
                 qPrintable(where + u": "_s + button->objectName()));
    }
    QLabel *title = documentPage()->titleLine();
    QVERIFY(inWindow.contains(QRect(title->mapTo(window(), QPoint(0, 0)), title->size())));
    QTRY_VERIFY2(title->heightForWidth(title->width()) <= title->height(), qPrintable(where));
    QVERIFY2(documentPage()->view()->height() >= window()->height() / 2, qPrintable(where));
}

// The nine buttons in the care-information panel, with the captions of the client's
// terms; a button is touchable only when its list is there.
void TestPrintingTerminal::listButtonsOfTheCarePanel()
{
    start(QRect(0, 0, 1024, 768), true);
    QVERIFY(m_t->logInByKey());
    openInformationPage(kKlein);
    QWidget *panel = m_t->named(u"InfoPanel2"_s);
    QVERIFY(panel->isVisible());
    const QList<std::tuple<QString, QString, bool>> expected{
        {u"PPrintBtn1"_s, u"akt. ärztliche Verordnungen"_s, true},
        {u"PPrintBtn2"_s, u"aktueller Pflegeplan Tabellarisch"_s, true},
        {u"PPrintBtn3"_s, u"Berichte der letzten 7 Tage"_s, true},
        {u"PPrintBtn4"_s, u"Schichtübergabe (akt. Betreuter)"_s, true},
        {u"PPrintBtn5"_s, u"Schichtübergabe (alle Betreuten)"_s, true},
        {u"PPrintBtn6"_s, u"Berichte nach Verlaufsauswahl"_s, true},
        {u"PPrintBtn7"_s, u"<frei>"_s, false},
        {u"PPrintBtn8"_s, u"<frei>"_s, false},
        {u"PPrintBtn9"_s, u"<frei>"_s, false}};
    for (const auto &[name, caption, enabled] : expected) {
        auto *button = panel->findChild<QAbstractButton *>(name);
        QVERIFY2(button, qPrintable(name));
        QVERIFY2(button->isVisible(), qPrintable(name));
        QCOMPARE(button->text(), caption);
        QCOMPARE(button->isEnabled(), enabled);
    }
}

void TestPrintingTerminal::listFromItsButtonToTheLastPageAndBack_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("firstReport");
    QTest::newRow("doctor's orders") << u"PPrintBtn1"_s << u"aktuelle ärztliche Verordnungen"_s << 3 << QString();
    // His reports of 03.03. to 10.03., a busy week on the demo tree.
    QTest::newRow("reports of the last seven days")
        << u"PPrintBtn3"_s << u"Berichte der letzten 7 Tage"_s << 3 << u"03.03.2025"_s;
}

// The nurse's way: on the information page she touches the list button, pages to the
// last page, fits the page to the width, and comes back; the document is there while
// it is shown and gone after the logout.
void TestPrintingTerminal::listFromItsButtonToTheLastPageAndBack()
{
    QFETCH(QString, button);
    QFETCH(QString, title);
    QFETCH(int, pages);
    QFETCH(QString, firstReport);
    start(QRect(0, 0, 1024, 768), true);
    QVERIFY(m_t->logInByKey());
    openInformationPage(kKlein);
    const QString document = documentOf(u"SB"_s);
    QVERIFY(!QFile::exists(document));
    auto *listButton = m_t->named<QAbstractButton>(button);
    QVERIFY(listButton->isEnabled());
    m_t->touch(listButton);
    QCOMPARE(window()->currentPage(), Page::PDFTabSheet);
    QVERIFY(QFile::exists(document));
    QVERIFY(!m_t->named(u"BTRPanel"_s)->isVisible());
    if (!firstReport.isEmpty() && havePoppler()) {
        const QStringList written = pdfPages(document);
        QCOMPARE(int(written.size()), pages);
        for (const QString &page : written)
            QVERIFY2(squeezed(page).contains(squeezed(u"Klein, Herbert"_s)), qPrintable(page));
        // Each page continues under his resident line of the week's first day; one
        // "Bericht:" for every report of his in the station's table from that day on.
        qsizetype listed = 0;
        for (const QString &page : written) {
            QVERIFY2(squeezed(page).contains(squeezed(u"per "_s + firstReport)), qPrintable(page));
            listed += page.count(u"Bericht:"_s);
        }
        qsizetype reports = 0;
        for (const Report &r : kleinsReports(m_t->stationFolder()))
            reports += r.day >= QDate::fromString(firstReport, u"dd.MM.yyyy"_s) ? 1 : 0;
        QCOMPARE(listed, reports);
    }
    QCOMPARE(titleLine(), u"%1 -  (Seite 1 von %2)"_s.arg(title).arg(pages));
    m_t->touch(pageButton(u"PDFLast"_s));
    QCOMPARE(titleLine(), u"%1 -  (Seite %2 von %2)"_s.arg(title).arg(pages));
    QCOMPARE(documentPage()->currentPage(), pages);
    m_t->touch(pageButton(u"ZoomGSeite"_s));
    m_t->touch(pageButton(u"ZoomVBreite"_s));
    QCOMPARE(documentPage()->zoom(), printing::zoom::pageWidth());
    const double width = printing::zoom::effectiveFactor(printing::zoom::pageWidth(), documentPage()->viewGeometry());
    QVERIFY(qAbs(documentPage()->view()->zoomFactor() - width) < 1e-6);
    QTRY_VERIFY(darkPixels(documentPage()->view()) > 200);
    QVERIFY(QFile::exists(document));

    m_t->touch(m_t->named(u"FertigBTN"_s));
    verifyBackOnTheInformationPage();
    // Touchable again for the next list.
    QVERIFY(listButton->isEnabled());
    QVERIFY(QFile::exists(document));
    QVERIFY(m_t->logOutByKey());
    QVERIFY(!QFile::exists(document));
}

void TestPrintingTerminal::courseListFromTheChoice_data()
{
    QTest::addColumn<bool>("choose");
    QTest::newRow("a course chosen") << true;
    QTest::newRow("the choice cancelled") << false;
}

// "Berichte nach Verlaufsauswahl": "Bericht wählen..." offers every course Klein's
// reports started, ended ones too; the one chosen is listed whole whatever its dates,
// and without a choice no document is made and the information page stays.
void TestPrintingTerminal::courseListFromTheChoice()
{
    QFETCH(bool, choose);
    start(QRect(0, 0, 1024, 768), true);
    QVERIFY(m_t->logInByKey());
    openInformationPage(kKlein);
    const QString document = documentOf(u"SB"_s);

    // His starts in the order of the table, and the days of each course's reports.
    QStringList starts;
    QHash<QString, QStringList> daysOfCourse;
    for (const Report &r : kleinsReports(m_t->stationFolder())) {
        if (r.start)
            starts << r.bezug;
        if (!r.bezug.isEmpty())
            daysOfCourse[r.bezug] << r.day.toString(u"dd.MM.yyyy"_s);
    }
    QVERIFY2(starts.size() >= 2, "the demo tree gives Klein more than one course");

    int offered = -1;
    QString caption;
    QStringList texts;
    const auto answered = whenShown<reports::ui::TMasterBericht>([&](reports::ui::TMasterBericht *dialog) {
        offered = dialog->list()->rowCount();
        caption = dialog->windowTitle();
        for (QLabel *label : dialog->findChildren<QLabel *>())
            texts << label->text();
        // The first course, long ended.
        dialog->list()->setCurrentCell(0, 0);
        dialog->findChild<QPushButton *>(choose ? u"FertigBtn"_s : u"AbbruchBtn"_s)->click();
    });
    m_t->touch(m_t->named<QAbstractButton>(u"PPrintBtn6"_s));
    QVERIFY(*answered);
    QCOMPARE(offered, int(starts.size()));
    QCOMPARE(caption, u"Bericht wählen..."_s);
    QVERIFY2(texts.contains(u"Bitte wählen Sie aus der Übersicht das Ereignis aus, für das Sie eine Übersicht "
                            u"erhalten möchten."_s),
             qPrintable(texts.join(u'|')));

    if (!choose) {
        QCOMPARE(window()->currentPage(), Page::BTRInfoPage);
        QVERIFY(!window()->pageOver());
        QCOMPARE(window()->title(), u"Informationen zum Betreuten"_s);
        QVERIFY(m_t->named(u"BTRPanel"_s)->isVisible());
        QVERIFY(!QFile::exists(document));
        QVERIFY(m_t->named<QAbstractButton>(u"PPrintBtn6"_s)->isEnabled());
        return;
    }
    QCOMPARE(window()->currentPage(), Page::PDFTabSheet);
    QVERIFY(QFile::exists(document));
    QVERIFY(titleLine().startsWith(u"Berichte nach Verlaufsauswahl -  (Seite 1 von "_s));
    if (havePoppler()) {
        const QString written = pdfPages(document).join(u'\f');
        const QStringList days = daysOfCourse.value(starts.first());
        QVERIFY(days.size() >= 3);
        // Every report of the course and nothing else: one "Bericht:" line each.
        QCOMPARE(int(written.count(u"Bericht:"_s)), int(days.size()));
        for (const QString &day : days)
            QVERIFY2(written.contains(day), qPrintable(day));
    }
    m_t->touch(m_t->named(u"AbbruchBTN"_s));
    verifyBackOnTheInformationPage();
    QVERIFY(m_t->logOutByKey());
    QVERIFY(!QFile::exists(document));
}

void TestPrintingTerminal::courseChoiceOnEveryScreen_data()
{
    addTouchScreenRows();
}

// "Bericht wählen..." over the information page on each screen: on the screen, framed,
// its prompt whole, every target a finger can hit, his courses in its list.
void TestPrintingTerminal::courseChoiceOnEveryScreen()
{
    QFETCH(int, width);
    startOnInformationPage(width, true);
    if (QTest::currentTestFailed())
        return;
    const QString where = u"course choice %1"_s.arg(width);
    int rows = 0;
    const auto checked = whenShown<reports::ui::TMasterBericht>([&](reports::ui::TMasterBericht *dialog) {
        rows = dialog->list()->rowCount();
        saveScreen(dialog, u"printing-coursechoice-%1"_s.arg(width));
        verifyShownDialog(dialog, window()->screen()->geometry(), where);
        for (QLabel *label : dialog->findChildren<QLabel *>())
            if (label->wordWrap())
                QVERIFY2(label->heightForWidth(label->width()) <= label->height(), qPrintable(where + label->text()));
        dialog->findChild<QPushButton *>(u"AbbruchBtn"_s)->click();
    });
    m_t->touch(m_t->named<QAbstractButton>(u"PPrintBtn6"_s));
    QVERIFY(*checked);
    QVERIFY(rows >= 2);
    QCOMPARE(window()->currentPage(), Page::BTRInfoPage);
}

void TestPrintingTerminal::carePanelOnEveryScreen_data()
{
    addTouchScreenRows();
}

// The information page with its care panel on each screen: the list buttons big enough
// for a gloved finger, their captions whole.
void TestPrintingTerminal::carePanelOnEveryScreen()
{
    QFETCH(int, width);
    startOnInformationPage(width, true);
    if (QTest::currentTestFailed())
        return;
    QWidget *panel = m_t->named(u"InfoPanel2"_s);
    // Scrolled to, as the nurse does where the contacts fill the page.
    m_t->named<QScrollArea>(u"InfoScroll"_s)->ensureWidgetVisible(panel, 0, 0);
    QCoreApplication::sendPostedEvents();
    const QString where = u"care panel %1"_s.arg(width);
    saveScreen(window(), u"printing-carepanel-%1"_s.arg(width));
    verifyTouchTargets(window(), where);
    verifyCaptionsFit(window(), where);
    for (int i = 1; i <= 9; ++i) {
        auto *button = panel->findChild<QAbstractButton *>(u"PPrintBtn%1"_s.arg(i));
        QVERIFY(button);
        QVERIFY2(panel->rect().contains(QRect(button->mapTo(panel, QPoint(0, 0)), button->size())),
                 qPrintable(where + u": "_s + button->objectName()));
    }
}

int main(int argc, char **argv)
{
    QTemporaryDir configDir;
    useTouchScreens(configDir);
    QApplication app(argc, argv);
    TestPrintingTerminal test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_printingterminal.moc"
