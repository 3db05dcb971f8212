/*
 * Runs the shell's main window through its program buttons and checks what the user sees, what is
 * written to the event log and which hooks are called. Each test that needs the main window builds
 * a fresh Terminal, whose hooks record calls in plain members instead of leaving the program. The
 * usual path is a button touch, the page that opens, its end through "Fertig" or "Abbruch", and
 * the return to the program selection. Pages are plain widgets the test installs, so an
 * uninstalled page can be tested too. The help window and its browser are also tested on their
 * own. The program's main function must describe the screen before the application object exists.
 */
#include "fixtures.h"
#include "whenshown.h"
#include "scriptedprompter.h"

#include "common/clock.h"
#include "shell/dialogclosewatcher.h"
#include "shell/messages.h"
#include "shell/pages.h"
#include "shell/settings/terminalsettings.h"
#include "shell/terminalcontext.h"
#include "shell/ui/helpwindow.h"
#include "shell/ui/mainwindow.h"
#include "shell/ui/programpages.h"
#include "qtwarnings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStackedWidget>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace trovix;
using namespace Qt::StringLiterals;
using namespace trovix::shell;
using namespace trovix::shell::ui;
using trovix::test::ScriptedPrompter;
using trovix::test::whenShown;
using trovix::test::writeBytes;

// Lets a Page be a column of a test table: QTest::addColumn and QFETCH carry their values in a
// QVariant, which needs the type declared.
Q_DECLARE_METATYPE(trovix::shell::Page)

namespace {

// Used in three places that must agree: the screen described in main(), the check in
// screenHasTheConfiguredSize() and the default window size of Terminal::show().
constexpr int kScreenWidth = 1366;
constexpr int kScreenHeight = 768;


// Gives the bytes of a help page in the code page it declares. The "ö" of "Größe" becomes the
// single byte F6, where UTF-8 would give C3 B6, so the text reads correctly only if the help
// window follows the page's charset.
QByteArray windows1252(const QString &text)
{
    // The encoder is asked for by name because this code page is not one of the fixed encodings of
    // QStringConverter. Whether the name is known depends on how Qt was built.
    QStringEncoder encoder("windows-1252");
    return encoder.encode(text);
}

// The main window on a terminal whose program folder is a temporary folder, with the
// hooks recorded.
struct Terminal {
    // The tablet flag must be chosen here, since the context is filled in before the window
    // receives it. The window is left on the program selection but not shown; tests that need real
    // visibility or sizes call show() as well.
    explicit Terminal(bool tablet = false)
    {
        // The program folder ends in a slash, the settings folder below does not. The temporary
        // folder is already there, as members are created before this body runs.
        context.programFolder = dir.path() + QLatin1Char('/');
        context.settingsFolder = dir.filePath(QStringLiteral("settings"));
        QDir().mkpath(context.settingsFolder);
        context.clientParameter = QStringLiteral("101");
        context.stationParameter = QStringLiteral("3");
        context.tabletMode = tablet;

        // The hooks keep a pointer to this object, so it must stay where it was built and outlive
        // the window.
        MainWindow::Hooks hooks;
        hooks.shutdown = [this] { ++shutdowns; };
        hooks.writeEvent = [this](const QString &line) { lines.append(line); };
        hooks.logout = [this] { ++logouts; };
        hooks.mayOpenOptions = [this] { return optionsAllowed; };
        hooks.optionsClosed = [this](bool saved) { optionsClosings.append(saved); };
        // Counts every request for a resident and answers with residentChosen, so a test can play
        // a user who picks somebody or one who backs out.
        hooks.chooseResident = [this] {
            ++residentChoices;
            return residentChosen;
        };
        hooks.stationChange = [this](int number) { stations.append(number); };
        // Nothing is started: the call is recorded and reported as a success, which lets the
        // restart run to its end inside a test.
        hooks.startProgram = [this](const QString &program, const QStringList &arguments) {
            started.append(program);
            startedWith = arguments;
            return true;
        };
        window = std::make_unique<MainWindow>(hooks);
        window->setTerminal(&context, &messages);
        // Same clean-up as at logout; here it brings the window to its starting state.
        window->screenCleanUp();
    }

    ~Terminal()
    {
        if (window && window->idleCoverShown())
            window->hideIdleCover();
    }

    // The size is set before the window appears, so the first layout already has it. Waiting for
    // the exposure matters to tests that read isVisible() or send mouse events.
    void show(int width = kScreenWidth, int height = kScreenHeight)
    {
        window->fitToScreen(QRect(0, 0, width, height));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // Searches the whole tree below the window by object name, hidden widgets included. It gives
    // null for an unknown name.
    QPushButton *button(const QString &name) const { return window->findChild<QPushButton *>(name); }
    template <typename T = QWidget>
    T *named(const QString &name) const
    {
        return window->findChild<T *>(name);
    }
    // Clicks the button directly, without a mouse event, so it also works on a window that was
    // never shown. A disabled button ignores it, as in Qt generally.
    void click(const QString &name) const
    {
        QPushButton *b = button(name);
        QVERIFY2(b, qPrintable(name));
        b->click();
    }
    // isVisibleTo() tells whether the bar would be seen if the window were shown. That is why
    // tests can ask for it without calling show().
    bool bottomBarShown() const { return named(QStringLiteral("BottomBar"))->isVisibleTo(window.get()); }
    bool residentBarShown() const { return named(QStringLiteral("BTRPanel"))->isVisibleTo(window.get()); }

    // A placeholder stands in for a page that later work builds.
    QWidget *buildPage(Page page, MainWindow::PageSetup setup = {})
    {
        // The widget gets no name here; the window names it after its page, which
        // rightLevelChoosesAndReachesThePage() checks. The returned pointer is for comparing and
        // is not deleted by the tests.
        auto *widget = new QWidget;
        window->installPage(page, widget, std::move(setup));
        return widget;
    }

    // Writes a file below the program folder; the path is relative to it. The restart test uses it
    // too, for the program it expects to be started.
    void writeHelp(const QString &relative, const QByteArray &bytes) const
    {
        QVERIFY(writeBytes(dir.filePath(relative), bytes));
    }

    QTemporaryDir dir;
    TerminalContext context;
    ScriptedPrompter prompter;
    // Must come after the prompter, whose address it takes. The second argument, the log function,
    // stays empty; pagesNotBuiltSayNotYetAvailable() installs messages of its own to see the log.
    Messages messages{&prompter, {}};
    QStringList lines;
    QStringList started;
    QStringList startedWith;
    QList<bool> optionsClosings;
    QList<int> stations;
    int shutdowns = 0;
    int logouts = 0;
    int residentChoices = 0;
    bool residentChosen = true;
    bool optionsAllowed = true;
    // Declared last and therefore destroyed first. The window was given the addresses of the
    // context and the messages, and its hooks write into the members above, so these must still
    // exist while it goes.
    std::unique_ptr<MainWindow> window;
};

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in "_data" is not a
// test: it fills the table for the slot of the same name, which then runs once for every row.
class TestProgramPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // These three are called by Qt Test itself: initTestCase() once at the start, init() and
    // cleanup() around every test and every row of a table.
    void initTestCase();
    void init();
    void cleanup();

    void screenHasTheConfiguredSize();
    void buttonsAndCaptions_data();
    void buttonsAndCaptions();
    void frameOnTheProgramSelection();
    void pagesInTableOrder();
    void emptyPlacesStayDisabled();
    void logoutPlaceInTabletMode();
    void programColumns_data();
    void programColumns();
    void buttonPagesColumns();
    void idleCoverBlocksButtons();
    void utilitiesOpenAndEnd_data();
    void utilitiesOpenAndEnd();
    void morePrograms();
    void rightLevelChoosesAndReachesThePage_data();
    void rightLevelChoosesAndReachesThePage();
    void pagesNotBuiltSayNotYetAvailable_data();
    void pagesNotBuiltSayNotYetAvailable();
    void residentFirst();
    void ownerDecidesFertigAndAbbruch();
    void cleanUpDiscardsAnOpenPage();
    void pageShownOverTheOpenOne_data();
    void pageShownOverTheOpenOne();
    void pageShownOverTheProgramSelection();
    void cleanUpEmptiesThePageOver();
    void onlyAnInstalledPageShowsOver();
    void recordingAndHistoryTabs_data();
    void recordingAndHistoryTabs();
    void tabComesIntoViewWithItsOwnBars();
    void stationButtons();
    void optionsPage();
    void optionsNotSavedToldInGerman();
    void restart();
    void restartWithoutTheProgram();
    void helpWindowShowsTheTopic();
    void helpOfProgramSelection();
    void helpMissingIsTold();
    void helpWindowClosesOnTheCloseSignal();
    void helpStaysInsideTheHelpFolder();

private:
    // Time stands still at this moment, so the clock in the frame can be compared as text:
    // "05.03.2014  12:00".
    FixedClock m_clock{QDateTime(QDate(2014, 3, 5), QTime(12, 0))};
};

void TestProgramPages::initTestCase()
{
    qRegisterMetaType<trovix::shell::Page>();
}

// The clock is in place before the test body builds a window, so the first text of the clock panel
// already comes from it.
void TestProgramPages::init()
{
    trovix::test::failOnQtWarnings();
    Clock::install(&m_clock);
}

// Taken out again after every test, also a failed one, so that the global clock does not point at
// this object once it is gone.
void TestProgramPages::cleanup() { Clock::install(nullptr); }

// The sizes in the layout tests rest on this screen. If the configuration from main() is not
// applied, this test says so first.
void TestProgramPages::screenHasTheConfiguredSize()
{
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, kScreenWidth, kScreenHeight));
}

// A place without a program shows "..." and is disabled. PgmBTN21 is such a place only outside
// tablet mode; logoutPlaceInTabletMode() covers the other case.
void TestProgramPages::buttonsAndCaptions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("PgmBTN1") << "PgmBTN1" << "Leistungsnachweis (lt. Planung)" << true;
    QTest::newRow("PgmBTN7") << "PgmBTN7" << "Leistungsnachweis (aus Katalog des Betreuten)" << true;
    QTest::newRow("PgmBTN11") << "PgmBTN11" << "Bewegungsförderungsprotokoll" << true;
    QTest::newRow("PgmBTN15") << "PgmBTN15" << "Dienstprogramme" << true;
    QTest::newRow("PgmBTN16") << "PgmBTN16" << "..." << false;
    QTest::newRow("PgmBTN17") << "PgmBTN17" << "Info an Schichtübergabe" << true;
    QTest::newRow("PgmBTN18") << "PgmBTN18" << "Hilfe" << true;
    QTest::newRow("PgmBTN19") << "PgmBTN19" << "..." << false;
    QTest::newRow("PgmBTN20") << "PgmBTN20" << "weitere Erfassungsprogramme" << true;
    QTest::newRow("PgmBTN21") << "PgmBTN21" << "..." << false;
    QTest::newRow("MoreBTN1") << "MoreBTN1" << "Hygieneprotokoll" << true;
    QTest::newRow("MoreBTN5") << "MoreBTN5" << "Verlauf selbstschützende Maßnahme" << true;
    QTest::newRow("MoreBTN6") << "MoreBTN6" << "..." << false;
    QTest::newRow("MoreBTN24") << "MoreBTN24" << "..." << false;
    QTest::newRow("DPBtn1") << "DPBtn1" << "Optionen" << true;
    // Has a caption but starts disabled: the restart needs its own permission, given by the
    // options or by setRestartAllowed().
    QTest::newRow("DPBtn2") << "DPBtn2" << "Trovix neu starten" << false;
    QTest::newRow("DPBtn8") << "DPBtn8" << "..." << false;
    QTest::newRow("STNChangeBTN1") << "STNChangeBTN1" << "..." << false;
    QTest::newRow("STNChangeBTN16") << "STNChangeBTN16" << "..." << false;
}

void TestProgramPages::buttonsAndCaptions()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(bool, enabled);
    Terminal t;
    QPushButton *b = t.button(name);
    QVERIFY(b);
    QCOMPARE(b->text(), caption);
    QCOMPARE(b->isEnabled(), enabled);
    // The window's own lookup must reach the very widget found by object name, not a second one
    // with the same caption.
    QCOMPARE(t.window->programButton(name), b);
}

void TestProgramPages::frameOnTheProgramSelection()
{
    Terminal t;
    // Needed for the cancelled marker below: isVisible() stays false for every child of a window
    // that is not shown.
    t.show();
    QCOMPARE(t.window->currentPage(), Page::PGMSelectSheet);
    QCOMPARE(t.named<QLabel>(QStringLiteral("TitleLabel"))->text(), QStringLiteral("Programmauswahl"));
    // The text for "no resident"; an empty name brings it back at the end of this test.
    QCOMPARE(t.named<QLabel>(QStringLiteral("BTRLabel"))->text(), QStringLiteral("Name, Vorname"));
    for (const char *name : {"BTRPrevBTN", "BTRNextBTN"})
        QVERIFY(t.named<QToolButton>(QLatin1String(name)));
    QVERIFY(t.button(QStringLiteral("BTRSearchBTN")));
    QVERIFY(!t.bottomBarShown());
    // The bottom bar is hidden at this point, so only the existence of the buttons is checked, not
    // their visibility.
    for (const char *name : {"FertigBTN", "AbbruchBTN", "HilfeBTN", "TerminBTN", "InfoBTN", "MailClientBTN"})
        QVERIFY2(t.button(QLatin1String(name)), name);
    QVERIFY(!t.button(QStringLiteral("InfoBTN"))->isEnabled());
    QCOMPARE(t.named<QLabel>(QStringLiteral("ClockPanel"))->text(), QStringLiteral("05.03.2014  12:00"));
    QVERIFY(t.named<QLabel>(QStringLiteral("ShiftPanel")));
    QLabel *storno = t.named<QLabel>(QStringLiteral("StornoPanel"));
    QCOMPARE(storno->text(), QStringLiteral("STORNIERT"));
    QVERIFY(!storno->isVisible());
    t.window->setCancelledMarkerVisible(true);
    QVERIFY(storno->isVisible());
    // The marker belongs to the work just ended; the clean-up must not leave it standing for the
    // next user.
    t.window->screenCleanUp();
    QVERIFY(!storno->isVisible());

    t.window->setResidentName(QStringLiteral("Muster, Anna"));
    QCOMPARE(t.named<QLabel>(QStringLiteral("BTRLabel"))->text(), QStringLiteral("Muster, Anna"));
    t.window->setResidentName(QString());
    QCOMPARE(t.named<QLabel>(QStringLiteral("BTRLabel"))->text(), QStringLiteral("Name, Vorname"));
}

// No page has been installed here, and still the stack holds a widget for every entry of the page
// table. The index from pageIndex() therefore fits from the start, and a page installed later has
// its place waiting.
void TestProgramPages::pagesInTableOrder()
{
    Terminal t;
    auto *pages = t.named<QStackedWidget>(QStringLiteral("MainPages"));
    QVERIFY(pages);
    QCOMPARE(pages->count(), kPageCount);
    for (const PageInfo &info : pageTable())
        QCOMPARE(pages->widget(pageIndex(info.page))->objectName(), info.objectName);
    // The idle cover is still there, over the whole frame.
    QCOMPARE(t.window->idleCover()->objectName(), QStringLiteral("IdleCover"));
}

// Rights arrive as calls of setButtonEnabled(). A right that is granted must not bring an empty
// place to life, while a real program can be switched off and on again.
void TestProgramPages::emptyPlacesStayDisabled()
{
    Terminal t;
    for (const char *name : {"PgmBTN16", "PgmBTN19", "PgmBTN21", "MoreBTN7", "DPBtn4"}) {
        t.window->setButtonEnabled(QLatin1String(name), true);
        QVERIFY2(!t.button(QLatin1String(name))->isEnabled(), name);
        // touchButton() reports whether the touch led to anything, so a refused touch can be
        // checked without looking at the page.
        QVERIFY(!t.window->touchButton(QLatin1String(name)));
    }
    // The rights switch the others off and on again.
    t.window->setButtonEnabled(QStringLiteral("PgmBTN15"), false);
    QVERIFY(!t.window->touchButton(QStringLiteral("PgmBTN15")));
    QVERIFY(t.lines.isEmpty());
    t.window->setButtonEnabled(QStringLiteral("PgmBTN15"), true);
    QVERIFY(t.window->touchButton(QStringLiteral("PgmBTN15")));
}

// In tablet mode the last place of the program selection, otherwise empty, becomes the logout
// button. It calls the logout hook once.
void TestProgramPages::logoutPlaceInTabletMode()
{
    Terminal t(true);
    QPushButton *logout = t.button(QStringLiteral("PgmBTN21"));
    QCOMPARE(logout->text(), QStringLiteral("Abmelden"));
    QVERIFY(logout->isEnabled());
    logout->click();
    QCOMPARE(t.logouts, 1);
}

// The numbers leave 32 pixels at the left, 32 between columns and about 40 at the right. For 1366:
// 32 + 410 + 32 = 474, then 474 + 410 + 32 = 916, and 916 + 410 = 1326. For 800 the rounding down
// to 221 leaves 41 at the right.
void TestProgramPages::programColumns_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("left1");
    QTest::addColumn<int>("left2");
    QTest::addColumn<int>("left3");
    QTest::addColumn<int>("buttonWidth");
    QTest::newRow("1366") << 1366 << 32 << 474 << 916 << 410;
    QTest::newRow("1024") << 1024 << 32 << 360 << 688 << 296;
    QTest::newRow("800") << 800 << 32 << 285 << 538 << 221;
}

// Checks the three columns on screens of different width but the same height of 600, where the
// rows have the least room.
void TestProgramPages::programColumns()
{
    QFETCH(int, width);
    QFETCH(int, left1);
    QFETCH(int, left2);
    QFETCH(int, left3);
    QFETCH(int, buttonWidth);
    Terminal t;
    t.show(width, 600);
    QWidget *page = t.named(QStringLiteral("PGMSelectSheet"));
    // The layout may settle only after some events have been handled, so this waits for the width
    // before any position is read.
    QTRY_COMPARE(page->width(), width);
    const int lefts[3] = {left1, left2, left3};
    int lastBottom = 0;
    for (int n = 1; n <= 21; ++n) {
        QPushButton *b = t.button(QStringLiteral("PgmBTN%1").arg(n));
        // The buttons are numbered along the rows: 1, 2 and 3 stand side by side and 4 is back in
        // the first column, as (4 - 1) % 3 is 0.
        QCOMPARE(b->x(), lefts[(n - 1) % 3]);
        QCOMPARE(b->width(), buttonWidth);
        QVERIFY(b->height() > 20);
        lastBottom = std::max(lastBottom, b->geometry().bottom());
    }
    // The lowest edge of all 21 buttons must lie inside the page, so that no row is cut off at the
    // bottom.
    QVERIFY(lastBottom < page->height());
}

// These pages are numbered down the columns, unlike the program selection. Each page is opened
// before it is measured, since a stacked widget lays out the page in view.
void TestProgramPages::buttonPagesColumns()
{
    Terminal t;
    t.show();
    t.click(QStringLiteral("PgmBTN20"));
    QTRY_COMPARE(t.named(QStringLiteral("MorePGMPage"))->width(), kScreenWidth);
    QCOMPARE(t.button(QStringLiteral("MoreBTN1"))->x(), 32);
    QCOMPARE(t.button(QStringLiteral("MoreBTN9"))->x(), 474);
    QCOMPARE(t.button(QStringLiteral("MoreBTN24"))->x(), 916);
    // With eight places to a column, 8 ends the first column and 24 the third, so they must stand
    // in the same row.
    QCOMPARE(t.button(QStringLiteral("MoreBTN8"))->y(), t.button(QStringLiteral("MoreBTN24"))->y());
    t.click(QStringLiteral("AbbruchBTN"));
    t.click(QStringLiteral("PgmBTN15"));
    QCOMPARE(t.button(QStringLiteral("DPBtn1"))->x(), 916);
    QCOMPARE(t.button(QStringLiteral("DPBtn1"))->width(), 410);
    QCOMPARE(t.button(QStringLiteral("STNChangeBTN1"))->x(), 32);
    // The station buttons are a little narrower than the others: 32 + 405 + 32 = 469 for the
    // second column, which then ends at 874, left of the utilities column at 916.
    QCOMPARE(t.button(QStringLiteral("STNChangeBTN9"))->x(), 469);
    QCOMPARE(t.button(QStringLiteral("STNChangeBTN9"))->width(), 405);
}

// The clicks here do not pass through the cover as a mouse event would, so the window itself has
// to refuse them while the cover is shown. After hideIdleCover() the same click works.
void TestProgramPages::idleCoverBlocksButtons()
{
    Terminal t;
    t.show();
    t.window->showIdleCover();
    QVERIFY(t.window->idleCoverShown());
    t.click(QStringLiteral("PgmBTN15"));
    QVERIFY(!t.window->touchButton(QStringLiteral("PgmBTN20")));
    QCOMPARE(t.window->currentPage(), Page::PGMSelectSheet);
    QVERIFY(t.lines.isEmpty());
    t.window->hideIdleCover();
    QVERIFY(!t.window->idleCoverShown());
    t.click(QStringLiteral("PgmBTN15"));
    QCOMPARE(t.window->currentPage(), Page::DPPage);
}

void TestProgramPages::utilitiesOpenAndEnd_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("line");
    QTest::newRow("Abbruch") << "AbbruchBTN" << "PGM_End(Cancel): Dienstprogramme";
    QTest::newRow("Fertig") << "FertigBTN" << "PGM_End(OK): Dienstprogramme";
}

// Follows one program from start to end. Both buttons lead back to the same state and differ only
// in the word in the end line.
void TestProgramPages::utilitiesOpenAndEnd()
{
    QFETCH(QString, end);
    QFETCH(QString, line);
    Terminal t;
    t.show();
    t.click(QStringLiteral("PgmBTN15"));
    QCOMPARE(t.window->currentPage(), Page::DPPage);
    QCOMPARE(t.window->title(), QStringLiteral("Dienstprogramme"));
    QCOMPARE(t.lines, QStringList{QStringLiteral("PGM_Start: Dienstprogramme")});
    // No right was set for this button, and it opens at level 4, the row called "full" in the
    // table of right levels.
    QCOMPARE(t.window->pageRightLevel(), 4);
    // The number of the help topic is also the name of its file: helpWindowShowsTheTopic() puts
    // this page's text in 0039.htm.
    QCOMPARE(t.window->protocol().help().topic, QStringLiteral("0039"));
    QVERIFY(t.bottomBarShown());
    QVERIFY(!t.residentBarShown());

    t.click(end);
    QCOMPARE(t.window->currentPage(), Page::PGMSelectSheet);
    QCOMPARE(t.window->title(), QStringLiteral("Programmauswahl"));
    QCOMPARE(t.lines.size(), 2);
    QCOMPARE(t.lines.last(), line);
    QVERIFY(!t.bottomBarShown());
    // Back on the program selection, which works on no resident.
    QVERIFY(!t.residentBarShown());
    // The program selection itself is not an open program, so nothing is left that a later end
    // line could refer to.
    QVERIFY(!t.window->protocol().isOpen());
}

void TestProgramPages::morePrograms()
{
    Terminal t;
    t.click(QStringLiteral("PgmBTN20"));
    QCOMPARE(t.window->currentPage(), Page::MorePGMPage);
    QCOMPARE(t.window->title(), QStringLiteral("weitere Programme"));
    QCOMPARE(t.lines, QStringList{QStringLiteral("PGM_Start: weitere Programme")});
    // Its pages are not built yet: touching them leaves the page as it is.
    t.click(QStringLiteral("MoreBTN1"));
    QCOMPARE(t.window->currentPage(), Page::MorePGMPage);
    QCOMPARE(t.lines.size(), 1);
}

// One button can lead to two pages: level 2 may only look and gets the history, level 3 and above
// gets the page for recording. The title follows the page, not the button.
void TestProgramPages::rightLevelChoosesAndReachesThePage_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<Page>("page");
    QTest::addColumn<QString>("title");
    QTest::newRow("view only") << 2 << Page::LstNachHistorie << "Leistungsnachweis (Historie)";
    QTest::newRow("record") << 3 << Page::LstNachPlanSheet << "Leistungsnachweis (lt. Planung)";
    QTest::newRow("full") << 4 << Page::LstNachPlanSheet << "Leistungsnachweis (lt. Planung)";
}

void TestProgramPages::rightLevelChoosesAndReachesThePage()
{
    QFETCH(int, value);
    QFETCH(Page, page);
    QFETCH(QString, title);
    Terminal t;
    QList<QPair<QString, int>> opened;
    MainWindow::PageSetup setup;
    // Tells which button opened the page and at what level. The same setup goes to both pages, so
    // the record alone does not say which page was opened; currentPage() does.
    setup.opened = [&opened](const ProgramButton &button, int level) { opened.append({button.name, level}); };
    QWidget *plan = t.buildPage(Page::LstNachPlanSheet, setup);
    QWidget *history = t.buildPage(Page::LstNachHistorie, setup);
    QCOMPARE(plan->objectName(), QStringLiteral("LstNachPlanSheet"));
    QCOMPARE(history->objectName(), QStringLiteral("LstNachHistorie"));

    t.window->setButtonRight(QStringLiteral("PgmBTN1"), value);
    QCOMPARE(t.window->buttonRight(QStringLiteral("PgmBTN1")), value);
    t.click(QStringLiteral("PgmBTN1"));
    QCOMPARE(t.window->currentPage(), page);
    QCOMPARE(t.window->page(page), page == Page::LstNachPlanSheet ? plan : history);
    QCOMPARE(t.window->pageRightLevel(), value);
    QCOMPARE(t.window->title(), title);
    QCOMPARE(t.lines, QStringList{QStringLiteral("PGM_Start: ") + title});
    // Exactly one entry: the page that was not chosen must not be told that it was opened.
    QCOMPARE(opened, (QList<QPair<QString, int>>{{QStringLiteral("PgmBTN1"), value}}));
}

// Level 3 gets both tabs and starts on the recording; level 2 gets the history tab alone, and so
// has no recording to return to.
void TestProgramPages::recordingAndHistoryTabs_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<Page>("shown");
    QTest::newRow("record") << 3 << QStringList{"BerichtTabSheetTabBTN", "BerichtTabHistorieTabBTN"}
                            << Page::BerichtTabSheet;
    QTest::newRow("view only") << 2 << QStringList{"BerichtTabHistorieTabBTN"} << Page::BerichtTabHistorie;
}

// The reports page shows its recording and history tabs, finger-sized; a touch on a
// tab shows its page, and "back to the recording tab" returns from the history.
void TestProgramPages::recordingAndHistoryTabs()
{
    QFETCH(int, value);
    QFETCH(QStringList, tabs);
    QFETCH(Page, shown);
    Terminal t;
    t.show(800, 600);
    MainWindow::PageSetup reports;
    // This entry alone joins the two pages into tabs of one program. The history page is installed
    // without any setup of its own.
    reports.historyTab = Page::BerichtTabHistorie;
    QWidget *recording = t.buildPage(Page::BerichtTabSheet, reports);
    QWidget *history = t.buildPage(Page::BerichtTabHistorie);
    QVERIFY(!t.window->tabRow()->isVisible());
    t.window->setButtonRight(QStringLiteral("PgmBTN2"), value);
    QVERIFY(t.window->touchButton(QStringLiteral("PgmBTN2")));
    QCOMPARE(t.window->currentPage(), shown);
    QVERIFY(t.window->tabRow()->isVisible());
    // Collected in the order the tabs were added and compared with the table as a list, so a wrong
    // order or an extra tab fails as well.
    QStringList names;
    for (auto *tab : t.window->tabRow()->findChildren<QPushButton *>()) {
        names << tab->objectName();
        QVERIFY(tab->isVisible());
        QVERIFY2(tab->height() >= 48 && tab->width() >= 48, qPrintable(tab->objectName()));
        // A tab is named after its page with "TabBTN" added: BerichtTabSheet gives
        // BerichtTabSheetTabBTN. Only the tab of the page in view may be checked.
        QCOMPARE(tab->isChecked(), tab->objectName() == pageInfo(shown).objectName + QStringLiteral("TabBTN"));
    }
    QCOMPARE(names, tabs);
    if (tabs.size() == 2) {
        QTest::mouseClick(t.named<QPushButton>(QStringLiteral("BerichtTabHistorieTabBTN")), Qt::LeftButton);
        QCOMPARE(t.window->currentPage(), Page::BerichtTabHistorie);
        QCOMPARE(t.window->page(Page::BerichtTabHistorie), history);
        QCOMPARE(t.window->title(), QStringLiteral("Berichte (Historie)"));
        QVERIFY(t.named<QPushButton>(QStringLiteral("BerichtTabHistorieTabBTN"))->isChecked());
        QVERIFY(!t.named<QPushButton>(QStringLiteral("BerichtTabSheetTabBTN"))->isChecked());
        QVERIFY(t.window->backToRecordingTab());
        QCOMPARE(t.window->page(t.window->currentPage()), recording);
        QCOMPARE(t.window->title(), QStringLiteral("Berichte"));
        QVERIFY(t.named<QPushButton>(QStringLiteral("BerichtTabSheetTabBTN"))->isChecked());
    }
    // Refused in both rows: with two tabs the recording is already in view, and with the history
    // alone there is none.
    QVERIFY(!t.window->backToRecordingTab());
    // An existing page, but not a tab of the open program; showTab() must not serve as a way into
    // another program.
    QVERIFY(!t.window->showTab(Page::TrinkTabSheet));
    QVERIFY(t.window->finishPage());
    // The same end line is expected in both rows, also when only the history was ever in view.
    QCOMPARE(t.lines.last(), QStringLiteral("PGM_End(OK): Berichte"));
    QCOMPARE(t.window->currentPage(), Page::PGMSelectSheet);
    QVERIFY(!t.window->tabRow()->isVisible());
}

// A tab that comes into view is told so (it lists what is current now), and shows the
// bars it asks for: the service history follows the resident bar, the catalogue page
// with its grid of residents has none.
void TestProgramPages::tabComesIntoViewWithItsOwnBars()
{
    Terminal t;
    t.show(1024, 768);
    // The setup of the recording page decides on the link to the history and on its own bars. The
    // history page keeps the default, which shows the resident bar.
    MainWindow::PageSetup catalogue;
    catalogue.historyTab = Page::LstNachHistorie;
    catalogue.residentBar = false;
    QStringList shown;
    catalogue.shown = [&shown] { shown << QStringLiteral("catalogue"); };
    t.buildPage(Page::LstNachKatalogSheet, catalogue);
    MainWindow::PageSetup history;
    history.shown = [&shown] { shown << QStringLiteral("history"); };
    t.buildPage(Page::LstNachHistorie, history);
    t.window->setButtonRight(QStringLiteral("PgmBTN4"), 4);
    QVERIFY(t.window->touchButton(QStringLiteral("PgmBTN4")));
    QWidget *bar = t.named<QWidget>(QStringLiteral("BTRPanel"));
    QVERIFY(!bar->isVisible());
    // The first opening does not call "shown"; the calls come with the changes between tabs that
    // follow.
    QVERIFY(shown.isEmpty());
    QTest::mouseClick(t.named<QPushButton>(QStringLiteral("LstNachHistorieTabBTN")), Qt::LeftButton);
    QCOMPARE(shown, QStringList{QStringLiteral("history")});
    QVERIFY(bar->isVisible());
    QVERIFY(t.window->backToRecordingTab());
    // The recording page is told again on the way back, so it can refresh what may have changed
    // meanwhile.
    QCOMPARE(shown, QStringList({QStringLiteral("history"), QStringLiteral("catalogue")}));
    QVERIFY(!bar->isVisible());
    t.window->cancelPage();
}

// The second column is the caption expected in the message, the third the page whose arrival makes
// the button work.
void TestProgramPages::pagesNotBuiltSayNotYetAvailable_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("pageName");
    QTest::addColumn<int>("page");   // -1: a dialog
    QTest::newRow("PgmBTN1") << QStringLiteral("PgmBTN1") << QStringLiteral("Leistungsnachweis (lt. Planung)") << int(Page::LstNachPlanSheet);
    QTest::newRow("PgmBTN2") << QStringLiteral("PgmBTN2") << QStringLiteral("Berichte") << int(Page::BerichtTabSheet);
    QTest::newRow("PgmBTN3") << QStringLiteral("PgmBTN3") << QStringLiteral("Informationen zum Betreuten") << int(Page::BTRInfoPage);
    // The button's own caption, not its page's: the nurse looks for what she touched.
    QTest::newRow("PgmBTN6") << QStringLiteral("PgmBTN6") << QStringLiteral("An-/Abwesenheiten festlegen") << int(Page::AnwTabSheet);
    // Leads to the same page as PgmBTN2 but must be announced under its own caption.
    QTest::newRow("PgmBTN17") << QStringLiteral("PgmBTN17") << QStringLiteral("Info an Schichtübergabe") << int(Page::BerichtTabSheet);
    // This page serves several buttons, here PgmBTN11, MoreBTN1 and MoreBTN3, so its own name
    // could not tell the user which one was meant.
    QTest::newRow("PgmBTN11") << QStringLiteral("PgmBTN11") << QStringLiteral("Bewegungsförderungsprotokoll") << int(Page::UniProtSheet);
    QTest::newRow("MoreBTN1") << QStringLiteral("MoreBTN1") << QStringLiteral("Hygieneprotokoll") << int(Page::UniProtSheet);
    QTest::newRow("MoreBTN3") << QStringLiteral("MoreBTN3") << QStringLiteral("Stuhlgangprotokoll") << int(Page::UniProtSheet);
    QTest::newRow("PgmBTN14") << QStringLiteral("PgmBTN14") << QStringLiteral("Vitalwerte") << int(Page::VitalMainTAB);
    QTest::newRow("MoreBTN5") << QStringLiteral("MoreBTN5") << QStringLiteral("Verlauf selbstschützende Maßnahme") << int(Page::FixVerlaufSheet);
    QTest::newRow("PgmBTN9") << QStringLiteral("PgmBTN9") << QStringLiteral("Termine") << -1;
    QTest::newRow("PgmBTN12") << QStringLiteral("PgmBTN12") << QStringLiteral("Nachrichten") << -1;
}

// Touches the same button twice, first without and then with its page or dialog. The first touch
// must be explained and leave no trace; the second must work without another message.
void TestProgramPages::pagesNotBuiltSayNotYetAvailable()
{
    QFETCH(QString, button);
    QFETCH(QString, pageName);
    QFETCH(int, page);
    Terminal t;
    QStringList logged;
    // Replaces the messages of the Terminal, which have no log function, so that the text written
    // to the log can be seen.
    Messages logging(&t.prompter, [&logged](const QString &line) { logged << line; });
    t.window->setTerminal(&t.context, &logging);

    const QString text = QStringLiteral("Die Seite \u201E") + pageName + QStringLiteral("\u201C ist noch nicht verf\u00FCgbar.");
    QVERIFY(!t.window->touchButton(button));
    QCOMPARE(t.window->currentPage(), Page::PGMSelectSheet);
    QCOMPARE(t.prompter.texts(), QStringList{text});
    QCOMPARE(t.prompter.shown.first().kind, MessageKind::Information);
    QCOMPARE(t.prompter.shown.first().closeMs, 5000);
    // The message is logged by Messages, not through the window's event hook, which is why t.lines
    // can still be empty below.
    QVERIFY2(logged.contains(QStringLiteral("MSDLG: ") + text), qPrintable(logged.join(QLatin1Char('|'))));
    // No resident is asked for a page that is not there.
    QCOMPARE(t.residentChoices, 0);
    QVERIFY(t.lines.isEmpty());

    // The page or dialog arrives: the button does its work and says nothing more.
    int runs = 0;
    // A dialog has no place among the pages; its button gets an action instead. A page is found as
    // soon as it is installed.
    if (page < 0)
        t.window->setButtonAction(button, [&runs] { ++runs; });
    else
        t.buildPage(Page(page));
    QVERIFY(t.window->touchButton(button));
    // Still the one message from the first touch.
    QCOMPARE(t.prompter.shown.size(), 1);
    if (page < 0)
        QCOMPARE(runs, 1);
    else
        QCOMPARE(t.window->currentPage(), Page(page));
}

// Some programs work on a resident and ask for one before their page opens. If none is chosen, the
// page stays closed and no start line is written; the next touch asks again.
void TestProgramPages::residentFirst()
{
    Terminal t;
    t.buildPage(Page::BerichtTabSheet);
    t.residentChosen = false;
    t.click(QStringLiteral("PgmBTN2"));
    QCOMPARE(t.residentChoices, 1);
    QCOMPARE(t.window->currentPage(), Page::PGMSelectSheet);
    QVERIFY(t.lines.isEmpty());
    t.residentChosen = true;
    t.click(QStringLiteral("PgmBTN2"));
    QCOMPARE(t.residentChoices, 2);
    QCOMPARE(t.window->currentPage(), Page::BerichtTabSheet);
    QCOMPARE(t.lines, QStringList{QStringLiteral("PGM_Start: Berichte")});
    QVERIFY(t.residentBarShown());
}

// The window leaves the decision to the handlers of the page. A save that returns false keeps the
// page open without an end line; one that returns true ends it.
void TestProgramPages::ownerDecidesFertigAndAbbruch()
{
    Terminal t;
    bool canSave = false;
    int discarded = 0;
    MainWindow::PageSetup setup;
    // Captured by reference, so the test can let the second attempt succeed without installing the
    // page again.
    setup.handlers.save = [&canSave] { return canSave; };
    setup.handlers.discard = [&discarded] { ++discarded; };
    t.buildPage(Page::VitalMainTAB, setup);

    t.click(QStringLiteral("PgmBTN14"));
    QCOMPARE(t.window->currentPage(), Page::VitalMainTAB);
    t.click(QStringLiteral("FertigBTN"));
    QCOMPARE(t.window->currentPage(), Page::VitalMainTAB);
    QCOMPARE(t.lines, QStringList{QStringLiteral("PGM_Start: Vitalwerte")});
    canSave = true;
    t.click(QStringLiteral("FertigBTN"));
    QCOMPARE(t.window->currentPage(), Page::PGMSelectSheet);
    QCOMPARE(t.lines.last(), QStringLiteral("PGM_End(OK): Vitalwerte"));
    // A saved page must not be discarded as well. Only "Abbruch" below calls the other handler.
    QCOMPARE(discarded, 0);

    t.click(QStringLiteral("PgmBTN14"));
    t.click(QStringLiteral("AbbruchBTN"));
    QCOMPARE(discarded, 1);
    QCOMPARE(t.lines.last(), QStringLiteral("PGM_End(Cancel): Vitalwerte"));
}

// Checks the way out that passes neither "Fertig" nor "Abbruch". The page must still get the
// chance to drop its work, or it would be there for the next user.
void TestProgramPages::cleanUpDiscardsAnOpenPage()
{
    Terminal t;
    int discarded = 0;
    MainWindow::PageSetup setup;
    setup.handlers.discard = [&discarded] { ++discarded; };
    t.buildPage(Page::MedStellTABSheet, setup);
    t.click(QStringLiteral("PgmBTN10"));
    QCOMPARE(t.window->currentPage(), Page::MedStellTABSheet);
    // Logout: the clean-up drops the page's work without an end line.
    t.window->screenCleanUp();
    QCOMPARE(discarded, 1);
    QCOMPARE(t.lines, QStringList{QStringLiteral("PGM_Start: Medikamente stellen")});
    QCOMPARE(t.window->currentPage(), Page::PGMSelectSheet);
}

// "saves" is what the page's save handler answers; it has no effect in the "Abbruch" row, where
// only discard is called. "returns" tells whether the page underneath comes back.
void TestProgramPages::pageShownOverTheOpenOne_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("saves");
    QTest::addColumn<bool>("returns");
    QTest::newRow("Fertig") << u"FertigBTN"_s << true << true;
    QTest::newRow("Abbruch") << u"AbbruchBTN"_s << true << true;
    QTest::newRow("Fertig that the page refuses") << u"FertigBTN"_s << false << false;
}

// A page shown over an open one (the document page over the information page): its
// own "Fertig" and "Abbruch" bring back the open page as it was, tabs, title, bars,
// "Info" and help alike, which stays open; nothing is logged for the page over it.
void TestProgramPages::pageShownOverTheOpenOne()
{
    QFETCH(QString, button);
    QFETCH(bool, saves);
    QFETCH(bool, returns);
    Terminal t;
    t.show(800, 600);
    MainWindow::PageSetup reports;
    reports.historyTab = Page::BerichtTabHistorie;
    int reportDiscards = 0;
    reports.handlers.discard = [&reportDiscards] { ++reportDiscards; };
    t.buildPage(Page::BerichtTabSheet, reports);
    t.buildPage(Page::BerichtTabHistorie);
    MainWindow::PageSetup over;
    QStringList calls;
    // Both handlers write into one list, so the test sees which was called, how often and in what
    // order.
    over.handlers.save = [&calls, saves] {
        calls << u"save"_s;
        return saves;
    };
    over.handlers.discard = [&calls] { calls << u"discard"_s; };
    over.residentBar = false;
    QWidget *document = t.buildPage(Page::PDFTabSheet, over);

    t.window->setButtonRight(u"PgmBTN2"_s, 3);
    QVERIFY(t.window->touchButton(u"PgmBTN2"_s));
    QVERIFY(t.window->tabRow()->isVisible());
    // Switched on by hand, so that it can be seen going off under the page over it and coming back
    // on afterwards.
    t.window->infoButton()->setEnabled(true);
    // Copies taken before the other page is shown; they are the state that must be found again
    // after the return.
    const HelpTopic help = t.window->protocol().help();
    const QStringList opened = t.lines;

    QVERIFY(t.window->showOver(Page::PDFTabSheet, u"Informationen im Detail"_s, HelpTopic{u"Informationen im Detail"_s, u"0019"_s}));
    QCOMPARE(t.window->currentPage(), Page::PDFTabSheet);
    QCOMPARE(t.window->page(Page::PDFTabSheet), document);
    QCOMPARE(t.window->pageOver(), std::optional<Page>(Page::PDFTabSheet));
    QCOMPARE(t.window->title(), u"Informationen im Detail"_s);
    QCOMPARE(t.window->protocol().help().topic, u"0019"_s);
    QVERIFY(!t.residentBarShown());
    QVERIFY(t.bottomBarShown());
    QVERIFY(!t.window->tabRow()->isVisible());
    QVERIFY(!t.window->infoButton()->isEnabled());
    QVERIFY(t.button(u"AbbruchBTN"_s)->isVisible());

    t.click(button);
    const QString expected = button == u"FertigBTN"_s ? u"save"_s : u"discard"_s;
    // One call only: "Fertig" must not discard afterwards, and a refused save must not turn into a
    // discard.
    QCOMPARE(calls, QStringList{expected});
    // The open page underneath is neither ended nor discarded.
    QCOMPARE(t.lines, opened);
    QCOMPARE(reportDiscards, 0);
    QVERIFY(t.window->protocol().isOpen());
    // A refused save leaves the page over in view, so there is no return to check in this row.
    if (!returns) {
        QCOMPARE(t.window->currentPage(), Page::PDFTabSheet);
        QVERIFY(t.window->pageOver());
        return;
    }
    QVERIFY(!t.window->pageOver());
    QCOMPARE(t.window->currentPage(), Page::BerichtTabSheet);
    QCOMPARE(t.window->title(), u"Berichte"_s);
    QCOMPARE(t.window->protocol().help().topic, help.topic);
    QVERIFY(t.residentBarShown());
    QVERIFY(t.bottomBarShown());
    QVERIFY(t.window->tabRow()->isVisible());
    QVERIFY(t.window->infoButton()->isEnabled());
    // The bottom bar ends the page underneath again.
    QVERIFY(t.window->finishPage());
    QCOMPARE(t.lines.last(), u"PGM_End(OK): Berichte"_s);
    // Ending the page underneath must not reach the handlers of the page that was shown over it.
    QCOMPARE(calls, QStringList{expected});
}

// A page can also be shown when no program is open. The bottom bar, hidden on the selection, has
// to appear, as it is the way back.
void TestProgramPages::pageShownOverTheProgramSelection()
{
    Terminal t;
    t.show(800, 600);
    int discards = 0;
    MainWindow::PageSetup over;
    over.handlers.discard = [&discards] { ++discards; };
    over.residentBar = false;
    t.buildPage(Page::PDFTabSheet, over);
    QVERIFY(t.window->showOver(Page::PDFTabSheet, u"Liste"_s, HelpTopic{}));
    QVERIFY(t.bottomBarShown());
    // Showing the same page again only changes its title and does not build up a second level: a
    // single "Abbruch" leads to the program selection, with one discard.
    QVERIFY(t.window->showOver(Page::PDFTabSheet, u"Zweite Liste"_s, HelpTopic{}));
    QCOMPARE(t.window->title(), u"Zweite Liste"_s);
    t.click(u"AbbruchBTN"_s);
    QCOMPARE(discards, 1);
    QCOMPARE(t.window->currentPage(), Page::PGMSelectSheet);
    QCOMPARE(t.window->title(), u"Programmauswahl"_s);
    QVERIFY(!t.bottomBarShown());
    // Back on the program selection, which works on no resident.
    QVERIFY(!t.residentBarShown());
    // False when nothing is shown over another page, so a caller can tell that there was nothing
    // to leave.
    QVERIFY(!t.window->returnFromOver());
    QVERIFY(t.lines.isEmpty());
}

// Logout with the page over another in view: it is emptied, and nothing it covered
// comes back.
void TestProgramPages::cleanUpEmptiesThePageOver()
{
    Terminal t;
    QStringList calls;
    MainWindow::PageSetup info;
    info.handlers.discard = [&calls] { calls << u"info"_s; };
    t.buildPage(Page::BTRInfoPage, info);
    MainWindow::PageSetup over;
    over.handlers.discard = [&calls] { calls << u"document"_s; };
    t.buildPage(Page::PDFTabSheet, over);
    t.click(u"PgmBTN3"_s);
    QCOMPARE(t.window->currentPage(), Page::BTRInfoPage);
    QVERIFY(t.window->showOver(Page::PDFTabSheet, u"Liste"_s, HelpTopic{}));
    t.window->screenCleanUp();
    // Both pages drop their work, the covered one first and then the one over it.
    QCOMPARE(calls, (QStringList{u"info"_s, u"document"_s}));
    QVERIFY(!t.window->pageOver());
    QCOMPARE(t.window->currentPage(), Page::PGMSelectSheet);
    QVERIFY(!t.window->protocol().isOpen());
}

// Without a page installed for it, showOver() refuses and changes nothing, so the user is not led
// to an empty page.
void TestProgramPages::onlyAnInstalledPageShowsOver()
{
    Terminal t;
    QVERIFY(!t.window->showOver(Page::PDFTabSheet, u"Liste"_s, HelpTopic{}));
    QVERIFY(!t.window->pageOver());
    QCOMPARE(t.window->currentPage(), Page::PGMSelectSheet);
    QVERIFY(!t.window->returnFromOver());
}

// A station place is empty until it gets a caption and is enabled. Place 1 stays empty and its
// click is ignored, so only number 2 reaches the hook.
void TestProgramPages::stationButtons()
{
    Terminal t;
    t.click(QStringLiteral("PgmBTN15"));
    t.window->setButtonCaption(QStringLiteral("STNChangeBTN2"), QStringLiteral("zu \"WB2\" wechseln"));
    t.window->setButtonEnabled(QStringLiteral("STNChangeBTN2"), true);
    t.click(QStringLiteral("STNChangeBTN1"));
    t.click(QStringLiteral("STNChangeBTN2"));
    QCOMPARE(t.stations, QList<int>{2});
    QCOMPARE(t.button(QStringLiteral("STNChangeBTN2"))->text(), QStringLiteral("zu \"WB2\" wechseln"));
}

// Options are a program within the utilities: they write their own start and end lines, while the
// utilities stay open underneath. A page shown through showOver() writes neither.
void TestProgramPages::optionsPage()
{
    Terminal t;
    const QString path = TerminalSettings::filePath(t.context.settingsFolder);
    TerminalSettings settings;
    settings.terminalId = QStringLiteral("00004711");
    // The file is written and read back first, so the settings in memory and on disk agree.
    // "Abbruch" further down relies on this file to undo the change.
    QVERIFY(settings.writeDefaultFile(path));
    settings.read(path);
    // The version text given here and the terminal number from the settings come together in the
    // title checked below.
    OptionsPage *options = t.window->installOptionsPage(
        &settings, OptionsPageEnvironment{path, QStringLiteral("3.4.1 Build 17"), false, [] { return QStringLiteral("SchwA"); }});
    QCOMPARE(t.window->page(Page::OptionsPage), options);
    QVERIFY(!t.button(QStringLiteral("DPBtn2"))->isEnabled());

    t.click(QStringLiteral("PgmBTN15"));
    // The hook refuses, and the touch leaves the utilities page in view.
    t.optionsAllowed = false;
    t.click(QStringLiteral("DPBtn1"));
    QCOMPARE(t.window->currentPage(), Page::DPPage);

    t.optionsAllowed = true;
    t.click(QStringLiteral("DPBtn1"));
    const QString title = QStringLiteral("Optionen (Programmversion 3.4.1 Build 17 - Terminal-Nr.: 00004711)");
    QCOMPARE(t.window->currentPage(), Page::OptionsPage);
    QCOMPARE(t.window->title(), title);
    // The options bring their own "OptFertigBTN" and "OptAbbruchBTN", so the common bar must be
    // out of the way.
    QVERIFY(!t.bottomBarShown());
    QCOMPARE(t.lines.last(), QStringLiteral("PGM_Start: ") + title);

    // The restart button follows its box at once.
    auto *restartBox = qobject_cast<QCheckBox *>(options->control(QStringLiteral("UseRestartBTN")));
    QVERIFY(restartBox);
    restartBox->click();
    QVERIFY(t.button(QStringLiteral("DPBtn2"))->isEnabled());

    options->findChild<QPushButton *>(QStringLiteral("OptAbbruchBTN"))->click();
    QCOMPARE(t.window->currentPage(), Page::DPPage);
    QCOMPARE(t.window->title(), QStringLiteral("Dienstprogramme"));
    QVERIFY(t.bottomBarShown());
    // The hook receives false, for closed without saving.
    QCOMPARE(t.optionsClosings, QList<bool>{false});
    QCOMPARE(t.lines.last(), QStringLiteral("PGM_End(Cancel): ") + title);
    // "Abbruch" read the file again: the restart stays off.
    QVERIFY(!t.button(QStringLiteral("DPBtn2"))->isEnabled());

    // The utilities page is still the open page.
    t.click(QStringLiteral("AbbruchBTN"));
    QCOMPARE(t.lines.last(), QStringLiteral("PGM_End(Cancel): Dienstprogramme"));
}

// The settings file cannot be written: the nurse reads German and what to do; the
// system's own reason is in the event log.
void TestProgramPages::optionsNotSavedToldInGerman()
{
    Terminal t;
    const QString path = TerminalSettings::filePath(t.context.settingsFolder);
    TerminalSettings settings;
    QVERIFY(settings.writeDefaultFile(path));
    settings.read(path);
    // A folder where the file should be: no file system lets that be written.
    QVERIFY(QFile::remove(path));
    // mkpath() creates a folder with the name of the settings file.
    QVERIFY(QDir().mkpath(path));
    t.window->installOptionsPage(&settings, OptionsPageEnvironment{path, QStringLiteral("3.4.1 Build 17"), false, {}});
    t.click(QStringLiteral("PgmBTN15"));
    t.click(QStringLiteral("DPBtn1"));
    QCOMPARE(t.window->currentPage(), Page::OptionsPage);
    t.window->optionsPage()->findChild<QPushButton *>(QStringLiteral("OptFertigBTN"))->click();
    // A failed save keeps the page open, so the changes made on it are not lost.
    QCOMPARE(t.window->currentPage(), Page::OptionsPage);
    QCOMPARE(t.prompter.texts(), QStringList{MainWindow::settingsNotSavedText()});
    // Only the beginning and the path are compared, since the reason in between comes from the
    // system and differs between platforms.
    QVERIFY(t.lines.last().startsWith(QStringLiteral("Einstellungen nicht gespeichert: ")));
    QVERIFY(t.lines.last().contains(path));
}

void TestProgramPages::restart()
{
    Terminal t(true);
    // The file only has to exist. It is never run, because the hook records the call instead.
    t.writeHelp(QStringLiteral("TXRestart.EXE"), "MZ");
    t.show();
    t.window->setRestartAllowed(true);
    t.click(QStringLiteral("PgmBTN15"));
    t.click(QStringLiteral("DPBtn2"));
    QCOMPARE(t.started.size(), 1);
    QCOMPARE(QFileInfo(t.started.first()).fileName(), QStringLiteral("TXRestart.EXE"));
    // The two values come from the client and station parameters of the context. The last argument
    // is expected here because the terminal is in tablet mode.
    QCOMPARE(t.startedWith, (QStringList{"/MasterKey", "101", "3", "/TabletLogin"}));
    // The new program is started and this one shuts down once, with its window already hidden.
    QCOMPARE(t.shutdowns, 1);
    QVERIFY(!t.window->isVisible());
}

// With no program file in the folder, nothing may be started and, above all, nothing shut down:
// otherwise the terminal would be left without a program.
void TestProgramPages::restartWithoutTheProgram()
{
    Terminal t;
    t.show();
    t.window->setRestartAllowed(true);
    t.click(QStringLiteral("PgmBTN15"));
    t.click(QStringLiteral("DPBtn2"));
    QVERIFY(t.started.isEmpty());
    QCOMPARE(t.shutdowns, 0);
    QVERIFY(t.window->isVisible());
}

void TestProgramPages::helpWindowShowsTheTopic()
{
    Terminal t;
    // Written before the touch, under the number of the topic that the utilities page sets when it
    // opens.
    t.writeHelp(QStringLiteral("Hilfe/Trovix/0039.htm"),
                windows1252(QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                           "charset=windows-1252\"></head><body><h1>Dienstprogramme</h1>"
                                           "<p>Größe der Schaltflächen</p></body></html>")));
    t.show();
    t.click(QStringLiteral("PgmBTN15"));
    QString caption;
    QString panel;
    QString text;
    // Has to be prepared before "Hilfe" is touched: that click returns only after the help window
    // is closed, and this function is what closes it. The texts are copied out because the window
    // may be gone afterwards.
    auto ran = whenShown<HelpWindow>([&](HelpWindow *w) {
        caption = w->windowTitle();
        panel = w->findChild<QLabel *>(QStringLiteral("HelpTitlePanel"))->text();
        text = w->browser()->toPlainText();
        w->findChild<QPushButton *>(QStringLiteral("HelpFertigBTN"))->click();
    });
    t.click(QStringLiteral("HilfeBTN"));
    // Without this check, a help window that never appeared would show up only as empty texts
    // below.
    QVERIFY(*ran);
    QCOMPARE(caption, QStringLiteral("ZRB Trovix Onlinehilfe - Thema: Dienstprogramme"));
    QCOMPARE(panel, QStringLiteral("Dienstprogramme"));
    QVERIFY2(text.contains(QStringLiteral("Größe der Schaltflächen")), qPrintable(text));
    QVERIFY(t.prompter.shown.isEmpty());
    // Closing the help leaves the page open.
    QCOMPARE(t.window->currentPage(), Page::DPPage);
}

void TestProgramPages::helpOfProgramSelection()
{
    Terminal t;
    // Folder and file are spelled in another case than in the test above. The topic must be found
    // all the same, also on a file system that tells the cases apart.
    t.writeHelp(QStringLiteral("hilfe/TROVIX/0000.HTM"), "<html><body><p>Grundlagen der Bedienung</p></body></html>");
    QString caption;
    QString text;
    auto ran = whenShown<HelpWindow>([&](HelpWindow *w) {
        caption = w->windowTitle();
        text = w->browser()->toPlainText();
        w->accept();
    });
    t.click(QStringLiteral("PgmBTN18"));
    QVERIFY(*ran);
    QCOMPARE(caption, QStringLiteral("ZRB Trovix Onlinehilfe - Thema: Grundlagen"));
    QVERIFY(text.contains(QStringLiteral("Grundlagen der Bedienung")));
    // Reading help is not a program, so it leaves no start line.
    QVERIFY(t.lines.isEmpty());
}

// Two different failures with two texts: a topic whose file is not there, and no topic at all.
void TestProgramPages::helpMissingIsTold()
{
    Terminal t;
    auto ran = whenShown<HelpWindow>([](HelpWindow *w) { w->reject(); }, 300);
    t.click(QStringLiteral("PgmBTN18"));
    QCOMPARE(t.prompter.texts(),
             QStringList{QStringLiteral(
                 "Hilfethema (Grundlagen) Index #0000 nicht gefunden! Hilfe kann nicht angezeigt werden.")});
    QCOMPARE(t.prompter.shown.first().closeMs, 10000);
    // On the utilities page, after the clean-up, no topic is left over from before.
    t.click(QStringLiteral("PgmBTN15"));
    t.click(QStringLiteral("AbbruchBTN"));
    // After "Abbruch" the utilities' topic must be gone. A topic left over would bring the message
    // about a missing file instead.
    t.window->showHelp();
    QCOMPARE(t.prompter.texts().last(),
             QStringLiteral("Hilfethema nicht definiert. Hilfe kann nicht angezeigt werden."));
    // Longer than the 300 given to whenShown() above, so a help window that came late would still
    // have been noticed.
    QTest::qWait(350);
    QVERIFY(!*ran);
}

void TestProgramPages::helpWindowClosesOnTheCloseSignal()
{
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("settings"));
    // The folder must exist before the window is built, as the window places the file for the
    // close signal in it; the check after the constructor relies on that.
    QVERIFY(QDir().mkpath(settings));
    const QString page = dir.filePath(QStringLiteral("Hilfe/Trovix/0010.htm"));
    QVERIFY(writeBytes(page, "<html><body>Ernährung</body></html>"));
    HelpWindow window(QStringLiteral("Ernährungsprotokoll"), page, settings);
    QVERIFY(QFile::exists(DialogCloseWatcher::filePathIn(settings)));
    // Timers fire only while events are handled, so this one goes off inside exec(), when the
    // window is already waiting.
    QTimer::singleShot(50, [&settings] { DialogCloseWatcher::fireIn(settings); });
    // Should the signal be missed, the test must still end.
    QTimer::singleShot(5000, &window, &QDialog::accept);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(window.exec(), int(QDialog::Rejected));
    QVERIFY(clock.elapsed() < 5000);
}

// The browser is given the help folder and must show nothing from outside it, whether asked for a
// page, an image or a link. Within the folder it is tolerant about case and backslashes.
void TestProgramPages::helpStaysInsideTheHelpFolder()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Hilfe/Trovix"));
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("Hilfe/Trovix/0001.htm")),
                       "<html><body><a href=\"0002.HTM\">weiter</a></body></html>"));
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("Hilfe/Trovix/0002.htm")), "<html><body>Seite zwei</body></html>"));
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("Hilfe/Trovix/Bilder/Logo.png")), "PNGDATA"));
    // Lies two folders above the help folder, exactly where "../../geheim.htm" leads. It really
    // exists, so a refusal below cannot come from a missing file.
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("geheim.htm")), "<html><body>geheim</body></html>"));

    HelpBrowser browser(folder);
    QVERIFY(browser.showFile(dir.filePath(QStringLiteral("Hilfe/Trovix/0001.htm"))));
    QVERIFY(!browser.showFile(dir.filePath(QStringLiteral("geheim.htm"))));
    // Written with a backslash and in the wrong case, yet it must find Bilder/Logo.png.
    QCOMPARE(browser.loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("bilder\\LOGO.PNG"))).toByteArray(),
             QByteArray("PNGDATA"));
    QVERIFY(browser.loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("../../geheim.htm"))).isNull());
    QVERIFY(browser.loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("http://example.com/a.png"))).isNull());
    // The same outside file again, this time by its full path instead of a relative one.
    QVERIFY(browser.loadResource(QTextDocument::HtmlResource,
                                 QUrl::fromLocalFile(dir.filePath(QStringLiteral("geheim.htm"))))
                .isNull());

    // Links: a neighbour page in another case is followed, the world outside is not.
    Q_EMIT browser.anchorClicked(QUrl(QStringLiteral("http://example.com/")));
    QVERIFY(browser.currentFile().endsWith(QStringLiteral("0001.htm")));
    Q_EMIT browser.anchorClicked(QUrl(QStringLiteral("../../geheim.htm")));
    QVERIFY(browser.currentFile().endsWith(QStringLiteral("0001.htm")));
    Q_EMIT browser.anchorClicked(QUrl(QStringLiteral("0002.HTM")));
    // currentFile() gives the name as it is on disk, in small letters, not as the link spells it.
    QVERIFY(browser.currentFile().endsWith(QStringLiteral("0002.htm")));
    QVERIFY(browser.toPlainText().contains(QStringLiteral("Seite zwei")));
}

// The terminal's screens are set by a configuration of the offscreen platform, so the
// layout is tested at the size of a real touch screen.
int main(int argc, char **argv)
{
    QTemporaryDir configDir;
    const QString config = configDir.filePath(QStringLiteral("screen.json"));
    // With both dpi values at 96 and a ratio of 1 nothing is scaled, so the widths in the tests
    // are plain pixels.
    writeBytes(config, QStringLiteral("{\"screens\": [{\"name\": \"touch\", \"x\": 0, \"y\": 0, \"width\": %1, "
                                      "\"height\": %2, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                           .arg(kScreenWidth)
                           .arg(kScreenHeight)
                           .toUtf8());
    // Must be set before the QApplication is created, which reads the variable and loads the
    // platform. Set later, it would have no effect and the layout would be tested on another
    // screen.
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.toLocal8Bit());
    QApplication app(argc, argv);
    TestProgramPages test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_programpages.moc"
