// The plan page, the history page, the cancellation dialogs and the service information
// window on the three screens of the homes: every button and row at least 48 px each
// way, every caption inside its button, dialogs on the screen with their frame and
// title line.
#include "historyfixture.h"
#include "planpagefixture.h"
#include "touchchecks.h"
#include "whenshown.h"

#include "services/ui/serviceinfo.h"
#include "services/ui/stornodialogs.h"
#include "shell/terminalcontext.h"
#include "shell/ui/captionfit.h"
#include "shell/ui/daydialog.h"
#include "shell/ui/keyboard.h"
#include "shell/ui/look.h"
#include "shell/ui/mainwindow.h"
#include "qtwarnings.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace trovix;
using namespace trovix::test;
using shell::Page;

namespace {

// Each row carries only the width; the height appears just in its tag. The tests find the screen
// again by that width, so the screens must differ in it.
void addScreenRows()
{
    QTest::addColumn<int>("width");
    for (const QSize &size : touchScreens())
        QTest::addRow("%dx%d", size.width(), size.height()) << size.width();
}

// The terminal's window on the screen `width` wide, as the nurse sees it.
struct Window {
    // The window gets its terminal and its look before it is shown, so what the tests measure is
    // the finished window. geometry keeps the result of showOnScreen and serves as the bounds
    // every dialog of these tests must stay in.
    explicit Window(int width)
    {
        context.settingsFolder = dir.path();
        shell::ui::MainWindow::Hooks hooks;
        window = std::make_unique<shell::ui::MainWindow>(hooks);
        window->setTerminal(&context, &messages);
        shell::ui::applyLook(window.get(), {0, true, false});
        geometry = showOnScreen(window.get(), width);
    }

    // The order of the members matters, as they are destroyed from the last to the first: the
    // window goes while the context, the messages and the settings folder it was given still
    // exist, and the prompter outlives the messages that point to it.
    QTemporaryDir dir;
    shell::TerminalContext context;
    ScriptedPrompter prompter;
    shell::Messages messages{&prompter, nullptr};
    QRect geometry;
    std::unique_ptr<shell::ui::MainWindow> window;
};

} // namespace

class TestServiceTouch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this before every data row, so the watch for Qt warnings is set anew for each
    // screen.
    void init() { trovix::test::failOnQtWarnings(); }
    void initTestCase()
    {
        // A check ahead of all rows: if the platform did not take up the screens set in main, the
        // run stops here with a plain message instead of failing later on sizes.
        for (const QSize &size : touchScreens())
            QVERIFY2(screenOfWidth(size.width()), "the screen configuration was not read");
    }

    void planPageSteps_data() { addScreenRows(); }
    // Walks the page through its three steps as a user would and measures each one. The window is
    // declared after the fixture, so it is gone before the grids, tables and messages that env
    // points to.
    void planPageSteps()
    {
        QFETCH(int, width);
        PageFixture f;
        // The grids laid out for this screen's width.
        f.page.reset();
        // The assignment destroys the grids the fixture had before, which is why its page is
        // dropped first and a new one is built on these.
        f.buttons = std::make_unique<grids::ui::ButtonGrids>(
            grids::ui::ButtonGrids::Options{width, f.dir.path(), false, false, {}});
        grids::ui::ButtonGrids *grids = f.buttons.get();
        PlanPage::Environment env;
        env.grids = grids;
        env.station = &f.station;
        env.transfer = f.transfer.get();
        env.workList = &f.work;
        env.records = f.records.get();
        env.messages = &f.messages;
        // Fills the residents' grid from the fixture's list, with intnr as text for the key. The
        // capture is by reference, so the fixture must outlive the page.
        env.buildResidentGrid = [&f](grids::ui::ButtonGrids &g, grids::ui::WorkPlace *area) {
            g.beginGrid(Range::Residents, area);
            for (const PlanResident &r : f.residents)
                g.addItem(Range::Residents, area, QString::number(r.intnr), r.kbz, r.kbz);
            return g.finishGrid(Range::Residents);
        };
        auto *page = new PlanPage(env);
        Window w(width);
        shell::ui::PageSetup setup;
        // Touching the program button ends in PgmBTN1Click, which puts the page on step 1; the
        // check after the touch proves that this hook ran.
        setup.opened = [page](const shell::ProgramButton &, int) { page->PgmBTN1Click(); };
        w.window->installPage(Page::LstNachPlanSheet, page, setup);
        QVERIFY(w.window->touchButton(QStringLiteral("PgmBTN1")));
        QCOMPARE(page->step(), 1);
        for (int step = 1; step <= 3; ++step) {
            // A short turn of the event loop lets posted layout and paint events run, so that the
            // sizes are final when they are measured.
            QTest::qWait(1);
            const QString where = QStringLiteral("%1 step %2").arg(width).arg(step);
            QCOMPARE(page->step(), step);
            verifyTouchTargets(w.window.get(), where);
            verifyCaptionsFit(w.window.get(), where);
            // Every button of the step's grid lies inside its work area.
            grids::ui::WorkPlace *area = page->workPlace(step);
            // right() of a QRect is left + width - 1. In a viewport 1000 px wide the last visible
            // column is 999, so a button ending at 999 passes and one ending at 1000 is cut off
            // and fails.
            for (auto *button : area->findChildren<grids::ui::GridButton *>())
                QVERIFY2(button->geometry().right() < area->viewport()->width(), qPrintable(where));
            // Steps 1 and 2 each get a choice, the first resident and then the first shift, before
            // Next is pressed. The comparison of step() at the top of the next turn shows that the
            // page moved on.
            if (step == 1)
                grids->MultiPanelUpDown(grids->button(Range::Residents, 0));
            if (step == 2)
                grids->MultiPanelUpDown(grids->button(Range::Shifts, 0));
            if (step < 3)
                page->PlanStepNextBtnClick();
        }
        // An empty grid would pass the loop above without a single button being measured; at least
        // three planned services rule that out for the last step.
        QVERIFY(grids->counter(Range::PlannedServices) > 2);
        page->close();
    }

    void historyPage_data() { addScreenRows(); }
    void historyPage()
    {
        QFETCH(int, width);
        HistoryFixture f({{1, 0, "SCHW", ""}, {2, 0, "SCHW", "3"}, {3, 0, "MAIER", ""}});
        // release() rather than get(): the page is handed on to the window, and the fixture must
        // not delete it as well.
        ServiceHistoryPage *page = f.page.release();
        Window w(width);
        // Reached by its tab, the page lists its day as it comes into view.
        shell::ui::PageSetup setup;
        // The fixture has to outlive the window, because this hook calls into it whenever the page
        // comes into view.
        setup.shown = [page, &f] { page->showDay(f.today()); };
        w.window->installPage(Page::LstNachHistorie, page, setup);
        // An empty widget is enough for the catalogue, which is only the way to the history:
        // PgmBTN4 opens it, and its historyTab leads on to the page under test.
        shell::ui::PageSetup catalogue;
        catalogue.historyTab = Page::LstNachHistorie;
        w.window->installPage(Page::LstNachKatalogSheet, new QWidget, catalogue);
        QVERIFY(w.window->touchButton(QStringLiteral("PgmBTN4")));
        QVERIFY(w.window->showTab(Page::LstNachHistorie));
        QTest::qWait(1);
        QVERIFY(page->isVisible());
        // Three rows for the three records of the fixture, which also proves that the shown hook
        // called showDay.
        QCOMPARE(page->model()->rowCount(), 3);
        const QString where = QString::number(width);
        verifyTouchTargets(w.window.get(), where, 3);
        verifyCaptionsFit(w.window.get(), where);
        // Every column fits beside the others without scrolling sideways.
        QTableView *grid = page->grid();
        // length() of the header is the sum of its visible columns, so a grid exactly as wide as
        // its viewport still passes.
        QVERIFY2(grid->horizontalHeader()->length() <= grid->viewport()->width(), qPrintable(where));
        // The calendar of the day field: on the screen, every day and both month arrows
        // finger-sized, six weeks shown, the names German.
        QRect calendar;
        // Cells and arrows that are too small are gathered as text and judged after the dialog has
        // closed; a QVERIFY inside the lambda would leave only the lambda and not the test.
        QStringList small;
        QString month;
        QString monday;
        // Set up before the click, since the dialog is open only while LstHistDatumClick runs. The
        // lambda measures it and rejects it, which lets the click return; *shown then tells
        // whether a dialog came up at all.
        const auto shown = test::whenShown<shell::ui::DayDialog>([&](shell::ui::DayDialog *dialog) {
            calendar = dialog->frameGeometry();
            auto *view = dialog->calendar()->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
            // Row 0 of the calendar's model holds the names of the weekdays and is not touched, so
            // the measuring starts at row 1.
            for (int row = 1; row < view->model()->rowCount(); ++row)
                for (int column = 0; column < view->model()->columnCount(); ++column) {
                    const QRect cell = view->visualRect(view->model()->index(row, column));
                    // A cell of full size that is partly scrolled out is listed too, which is how
                    // a missing sixth week is noticed. A cell in row 6, column 0, of 47 by 50 px
                    // is noted as "6/0 47x50".
                    if (cell.width() < 48 || cell.height() < 48 || !view->viewport()->rect().contains(cell))
                        small << QStringLiteral("%1/%2 %3x%4").arg(row).arg(column).arg(cell.width()).arg(cell.height());
                }
            for (const char *arrow : {"qt_calendar_prevmonth", "qt_calendar_nextmonth"}) {
                auto *button = dialog->calendar()->findChild<QToolButton *>(QLatin1String(arrow));
                if (button->width() < 48 || button->height() < 48)
                    small << QLatin1String(arrow);
            }
            month = dialog->calendar()->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"))->text();
            monday = view->model()->data(view->model()->index(0, 0)).toString();
            dialog->reject();
        });
        page->LstHistDatumClick();
        QVERIFY(*shown);
        // calendar was taken from frameGeometry(), so the frame and title line have to be on the
        // screen as well.
        QVERIFY2(w.geometry.contains(calendar), qPrintable(where));
        QVERIFY2(small.isEmpty(), qPrintable(where + QStringLiteral(": ") + small.join(u',')));
        QCOMPARE(month, QLocale(QLocale::German).standaloneMonthName(f.today().month()));
        // Keeps the comparison above meaningful: it needs a day in a month whose name differs in
        // the two languages, such as März and March. With April the German check would prove
        // nothing, and this line fails.
        QVERIFY(month != QLocale(QLocale::English).standaloneMonthName(f.today().month()));
        QCOMPARE(monday, QStringLiteral("Mo."));
    }

    // Every screen gives six rows, three image sets times two keyboards. A width of 1024 with set
    // 42 yields the tags "1024 image set 42" and "1024 image set 42 classic keyboard".
    void cancellationDialogs_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("imageSet");
        QTest::addColumn<bool>("classicKeyboard");
        for (const QSize &size : touchScreens())
            for (const char *set : {"42", "52", "62"})
                for (const bool classic : {false, true})
                    QTest::addRow("%d image set %s%s", size.width(), set, classic ? " classic keyboard" : "")
                        << size.width() << QString::fromLatin1(set) << classic;
    }
    void cancellationDialogs()
    {
        QFETCH(int, width);
        QFETCH(QString, imageSet);
        QFETCH(bool, classicKeyboard);
        Window w(width);
        shell::KeyboardOptions keys;
        keys.useOldKeyboard = classicKeyboard;
        keys.imageSet = imageSet;
        keys.settingsFolder = w.dir.path();
        services::ui::TStorno_Form form(w.dir.path(), imageSet, keys, w.window.get());
        // The keyboard is opened before the dialog is measured, so the checks cover the form with
        // the keyboard in it.
        if (classicKeyboard)
            form.keyboardButton()->click();
        verifyDialog(&form, w.geometry, QString::fromLatin1(QTest::currentDataTag()));
        if (classicKeyboard) {
            auto *keyboard = form.findChild<shell::EmbeddedKeyboard *>();
            // isVisibleTo asks whether the keyboard would be seen once the form is, so the answer
            // does not depend on the form being on the screen at this moment.
            QVERIFY(keyboard && keyboard->isVisibleTo(&form));
            QVERIFY2(form.rect().contains(keyboard->geometry()), "the keyboard lies outside the dialog");
        }

        services::Storno::Info info;
        info.program = QStringLiteral("Leistungsnachweis");
        info.datum = QDate(2025, 3, 10);
        info.kuerzel = QStringLiteral("SCHW");
        // W is among the widest letters of a proportional font, so forty of them make a hard case
        // for the width of the label.
        info.grund = QString(40, QLatin1Char('W'));
        services::ui::TStorno_InfoForm infoForm(info, w.window.get());
        verifyDialog(&infoForm, w.geometry, QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(" info"));
        // The reason at its full length stays readable.
        auto *reason = infoForm.findChild<QLabel *>(QStringLiteral("StornoInfoValue4"));
        // Either the label is wide enough for the reason on one line or it wraps; a label that
        // does neither would cut the text.
        QVERIFY(reason->width() >= QFontMetrics(reason->font()).horizontalAdvance(info.grund)
                || reason->wordWrap());
    }

    void serviceInformationWindow_data() { addScreenRows(); }
    void serviceInformationWindow()
    {
        QFETCH(int, width);
        HistoryFixture f({{1, 0, "SCHW", ""}});
        Window w(width);
        // The window is given this table by reference and works on its current record, so the
        // table is declared first and set on a record before the window is built.
        data::PxTable table;
        QVERIFY(table.open(f.stationFolder(), ServiceHistory::fileName()));
        QVERIFY(table.first());
        TLstgInfoScreen::Setup setup;
        setup.readOnly = false;
        setup.loginName = QStringLiteral("SCHW");
        setup.keyboard.useOldKeyboard = true;
        TLstgInfoScreen window(table, setup, w.window.get());
        verifyDialog(&window, w.geometry, QString::number(width));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *count = window.findChild<QLineEdit *>(QStringLiteral("AnzahlEdit"));
        QTest::mouseClick(count, Qt::LeftButton);
        shell::EmbeddedKeyboard *keys = nullptr;
        // The keyboard may appear only after the click has been handled, so the search is repeated
        // until it succeeds or times out. The test for null comes before isVisible(), and the
        // assignment leaves keys set for the check below.
        QTRY_VERIFY((keys = window.findChild<shell::EmbeddedKeyboard *>()) && keys->isVisible());
        QVERIFY2(window.rect().contains(keys->geometry()), "the keyboard lies outside the window");
        window.hide();
    }
};

// Written out instead of using QTEST_MAIN because the screens must be configured before
// QApplication starts the platform plugin. The folder is declared before the application and so
// outlives it.
int main(int argc, char **argv)
{
    QTemporaryDir configDir;
    useTouchScreens(configDir);
    QApplication app(argc, argv);
    TestServiceTouch test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_servicetouch.moc"
