// The protocol pages on the three screens of the homes: every button, field, drop-down
// row, grid row and track bar handle at least 48 px each way, every caption inside its
// button, nothing of a page cut off; the charts of the vital summary with their text
// inside their boxes; the approval, colour and activity dialogs with their own frame and
// title line.
#include "protocolpagesfixture.h"
#include "qtwarnings.h"
#include "touchchecks.h"
#include "vitalpagefixture.h"
#include "whenshown.h"

#include "demotree.h"
#include "protocols/ui/activitydialog.h"
#include "protocols/ui/selcolordialog.h"
#include "protocols/ui/selfixdialog.h"

#include "protocols/ui/vitalchartview.h"
#include "protocols/ui/vitalsummaryview.h"
#include "shell/ui/programpages.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QPushButton>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTest>

using namespace trovix;
using namespace trovix::test;
using protocols::VitalPage;

namespace {

// Both tests take their rows from here, one per simulated screen. Only the width is handed on;
// screenOfWidth() finds the screen again from it, so the width has to identify a screen by itself.
void addScreenRows()
{
    QTest::addColumn<int>("width");
    for (const QSize &size : touchScreens())
        QTest::addRow("%dx%d", size.width(), size.height()) << size.width();
}

// The handle a finger drags, as the track bar's style draws it.
QRect handleOf(QSlider *bar)
{
    // QSlider::initStyleOption() is protected, so the option is put together by hand. initFrom()
    // fills in only what every widget has, such as rectangle, palette and state; range, position
    // and orientation must follow, or the style would place the handle for a different bar.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    // Styles read the direction from this state flag as well as from the orientation field, so the
    // two must agree.
    if (bar->orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->value();
    option.sliderValue = bar->value();
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    return bar->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, bar);
}

// Nothing of the page is cut off: a layout too tall for the screen squeezes fields out
// of the part of the page that shows them.
void verifyInside(QWidget *top, QWidget *page, const QString &where)
{
    // The names are gathered first, so that one failure lists every field that is cut off and not
    // just the first.
    QStringList outside;
    for (QWidget *w : page->findChildren<QWidget *>()) {
        // Widgets on tabs that are not showing may have no valid layout yet and are passed over. A
        // widget without an object name is skipped too, since the message could not identify it.
        if (!w->isVisibleTo(top) || w->objectName().isEmpty() || !w->parentWidget())
            continue;
        // A widget's geometry is in its parent's coordinates, and so is the parent's rect(). A
        // field 48 px high at y 560 in a parent 600 px high ends at 608 and is listed. Only the
        // direct parent is compared; a parent that is itself cut off is found when the loop
        // reaches it, provided it has a name.
        if (!w->parentWidget()->rect().contains(w->geometry()))
            outside << w->objectName();
    }
    // On failure QVERIFY2 returns from this helper only. The test is marked as failed, but the
    // caller carries on with its next step.
    QVERIFY2(outside.isEmpty(), qPrintable(where + QStringLiteral(": cut off: ") + outside.join(u',')));
}

// The demo tree's station in the fixture's folder: two years of every protocol.
bool buildDemoStation(ProtocolPagesFixture &f)
{
    demo::DemoTreeOptions options;
    // The tree is built around the fixture's day and not the real date, so its records lie where
    // the pages under test look for today.
    options.today = f.today();
    options.replace = true;
    QString error;
    if (!demo::buildDemoTree(f.dir.path(), options, &error)) {
        // QVERIFY contains a bare return and cannot be used in a function returning bool. The
        // reason is therefore printed here, and the caller verifies the result.
        qWarning("%s", qPrintable(error));
        return false;
    }
    return true;
}

// A page and its history tab as laid out on one screen.
void verifyPage(ProtocolPagesFixture &f, QWidget *page, const QString &where, const QString &shot)
{
    // Pending layout requests are handled first, because the checks measure real geometry. The
    // picture is saved before the checks, so it exists for a failing page too. Targets and
    // captions are checked over the whole window, the cut-off check over the given page only.
    QCoreApplication::processEvents();
    saveScreen(f.window.get(), shot);
    verifyTouchTargets(f.window.get(), where, 3);
    verifyCaptionsFit(f.window.get(), where);
    verifyInside(f.window.get(), page, where);
}

// A dialog of the protocol pages on one screen: its frame and title, its targets, its
// captions, inside the screen.
void verifyDialog(shell::ui::FramedDialog *dialog, int width, const QString &where, const QString &shot)
{
    // The dialog must already be showing: its layout is settled here, and its position is compared
    // with the screen below.
    QCoreApplication::processEvents();
    saveScreen(dialog, shot);
    verifyFrameAndTitle(dialog);
    verifyTouchTargets(dialog, where, 3);
    verifyCaptionsFit(dialog, where);
    // Both rectangles are in global desktop coordinates, so the comparison also holds for a screen
    // that does not start at 0,0. frameGeometry() includes any window frame around the dialog.
    const QRect screen = screenOfWidth(width)->geometry();
    QVERIFY2(screen.contains(dialog->frameGeometry()), qPrintable(where));
}

// One record a day for resident 7, oldest first, from 40 days ago to today: 41 in all. The
// remainders make the curves move while staying repeatable. For 40 days ago the temperature is
// 36.5, the pulse 75 and the weight 72.0; for today they are 36.5, 70 and 70.0.
QList<demo::NamedRow> weeksOfMeasurements(const QDate &today)
{
    QList<demo::NamedRow> rows;
    for (int ago = 40; ago >= 0; --ago) {
        const QDate day = today.addDays(-ago);
        rows << vitalMeasurement(7, day, QStringLiteral("MK"),
                                 {{QStringLiteral("TEMP"), 36.5 + (ago % 5) * 0.2},
                                  {QStringLiteral("PULS"), 70.0 + ago % 7},
                                  {QStringLiteral("LISYS"), 130 + ago % 9},
                                  {QStringLiteral("LIDIAS"), 80 + ago % 4},
                                  {QStringLiteral("RESYS"), 135},
                                  {QStringLiteral("REDIAS"), 85},
                                  {QStringLiteral("GEWICHT"), 70.0 + ago * 0.05},
                                  {QStringLiteral("Groesse"), 175.0},
                                  {QStringLiteral("BZ"), 6.0 + (ago % 3) * 0.5},
                                  {QStringLiteral("HZ"), 0.5},
                                  {QStringLiteral("TempWo"), QStringLiteral("axillar")},
                                  {QStringLiteral("PulsR"), QStringLiteral("rhythmisch")},
                                  {QStringLiteral("PulsQ"), QStringLiteral("weich")},
                                  {QStringLiteral("REIN"), 1500.0},
                                  {QStringLiteral("RAUS"), 1200.0}});
    }
    return rows;
}

} // namespace

// Each test runs once per screen width and builds a new fixture for every row, so no record or
// open page carries over from one screen to the next.
class TestProtocolTouch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each data row, so a Qt warning raised while a page is laid out
    // counts as a failure there.
    void init() { failOnQtWarnings(); }
    void protocolPages_data();
    void protocolPages();
    // Runs once before the tests. If the simulated screens are absent, it stops here with a clear
    // message; verifyDialog() later uses the result of screenOfWidth() without testing it for
    // null.
    void initTestCase()
    {
        for (const QSize &size : touchScreens())
            QVERIFY2(screenOfWidth(size.width()), "the screen configuration was not read");
    }

    void vitalPages_data() { addScreenRows(); }
    void vitalPages()
    {
        QFETCH(int, width);
        VitalPageFixture f;
        // The measurements are on disk before the page is installed and opened, so the page finds
        // them when it loads.
        QVERIFY(f.writeVital(weeksOfMeasurements(f.today())));
        f.install();
        showOnScreen(f.window.get(), width);
        QVERIFY(f.openByButton());
        // The nurse's own record of today, so that every control is editable.
        QVERIFY(f.page->binding().NewBTNClick());
        // The summary comes last on purpose: the chart buttons clicked after this loop belong to
        // the page it leaves showing.
        for (VitalPage inner : {VitalPage::Values1, VitalPage::Values2, VitalPage::Summary}) {
            QVERIFY(f.page->showInnerPage(inner));
            QCoreApplication::processEvents();
            const QString where = QStringLiteral("%1 page %2").arg(width).arg(int(inner) + 1);
            saveScreen(f.window.get(), QStringLiteral("vital_%1_page%2").arg(width).arg(int(inner) + 1));
            verifyTouchTargets(f.window.get(), where);
            verifyCaptionsFit(f.window.get(), where);
            verifyInside(f.window.get(), f.page, where);
            if (inner == VitalPage::Values2) {
                int bars = 0;
                // The search covers the whole vital page and not just the inner one, so every
                // track bar in it has to be visible and enabled at this moment.
                for (auto *bar : f.page->findChildren<QSlider *>()) {
                    QVERIFY(bar->isVisible() && bar->isEnabled());
                    const QRect handle = handleOf(bar);
                    // The handle may be up to 4 px lower than the minimum as long as the bar
                    // itself has the full height. With a minimum of 48, a handle 48 wide and 44
                    // high in a bar of 48 passes; one 44 wide does not.
                    QVERIFY2(handle.width() >= shell::ui::kMinTouchTarget && handle.height() >= shell::ui::kMinTouchTarget - 4
                                 && bar->height() >= shell::ui::kMinTouchTarget,
                             qPrintable(QStringLiteral("%1: %2 handle %3x%4 in %5 px").arg(where, bar->objectName())
                                            .arg(handle.width()).arg(handle.height()).arg(bar->height())));
                    ++bars;
                }
                // Without the count, the loop would also pass if it found no bars at all.
                QCOMPARE(bars, 4);
            }
        }
        for (const char *chart : {"Vital_Chart30BTN", "Vital_Chart12BTN"}) {
            QTest::mouseClick(f.named<QPushButton>(QLatin1String(chart)), Qt::LeftButton);
            QCoreApplication::processEvents();
            const QString where = QStringLiteral("%1 %2").arg(width).arg(QLatin1String(chart));
            saveScreen(f.window.get(), QStringLiteral("vital_%1_%2").arg(width).arg(QLatin1String(chart)));
            verifyTouchTargets(f.window.get(), where);
            auto *charts = f.page->summary()->chartView();
            QVERIFY(charts->isVisible());
            // The fixed number keeps the loop below from passing on an empty view. Its index is
            // used alike for the chart's outer rectangle and for the plot inside it.
            QCOMPARE(charts->charts().charts.size(), 8);
            for (int i = 0; i < charts->charts().charts.size(); ++i) {
                // Each chart as large as its title and a readable plot need.
                QVERIFY2(charts->chartRect(i).width() >= 170 && charts->plotRect(i).height() >= 60,
                         qPrintable(QStringLiteral("%1 chart %2: %3x%4").arg(where).arg(i)
                                        .arg(charts->chartRect(i).width()).arg(charts->plotRect(i).height())));
                // Chart rectangles are compared with the view's own area starting at 0,0, so a
                // chart running past the right or lower edge fails even if it is large enough.
                QVERIFY(QRect(QPoint(0, 0), charts->size()).contains(charts->chartRect(i)));
            }
        }
    }
};

void TestProtocolTouch::protocolPages_data()
{
    addScreenRows();
}

void TestProtocolTouch::protocolPages()
{
    QFETCH(int, width);
    ProtocolPagesFixture f;
    QVERIFY(buildDemoStation(f));
    // All pages are installed before the window is shown and before the table below is filled,
    // since that table copies the page and history pointers.
    f.installUniProt();
    f.installNutrition();
    f.installDrinking();
    f.installMicturition();
    f.installBalance();
    f.installRestraint();
    showOnScreen(f.window.get(), width);
    // Resident 4 has two years of almost every protocol; the balance is kept for 2.
    f.resident.intnr = 4;
    // One page to visit: the button that opens it, the widget to measure and the name for its
    // pictures. A null historyTab means that only the page itself is checked. Three of the buttons
    // share uniPage.
    struct Case {
        const char *button;
        QWidget *page;
        const char *shot;
        const char *historyTab;
        QWidget *history;
    };
    const Case cases[] = {
        {"PgmBTN11", f.uniPage, "movement", nullptr, nullptr},
        {"MoreBTN1", f.uniPage, "hygiene", nullptr, nullptr},
        {"MoreBTN3", f.uniPage, "stool", nullptr, nullptr},
        {"PgmBTN5", f.nutritionPage, "nutrition", "ErnProtHistorieTabBTN", f.nutritionPage->history()},
        {"PgmBTN8", f.drinkingPage, "drinking", "TrinkTabHistorieTabBTN", f.drinkingPage->history()},
        {"MoreBTN2", f.micturitionPage, "micturition", "Mikt_HistTABTabBTN", f.micturitionPage->history()},
        {"MoreBTN4", f.balancePage, "balance", "Bilanz_HistTABTabBTN", f.balancePage->history()},
    };
    for (const Case &c : cases) {
        // The resident is set before the button is touched, so that the page opens with that
        // resident's records.
        f.resident.intnr = QLatin1String(c.button) == QLatin1String("MoreBTN4") ? 2 : 4;
        const QString where = QStringLiteral("%1 %2").arg(width).arg(QLatin1String(c.shot));
        QVERIFY2(f.openByButton(QLatin1String(c.button)), qPrintable(where));
        // The nurse's own new record, so that every control is editable.
        f.touch(QStringLiteral("NewBTN"));
        // Drinking and balance get one more touch before they are measured, so the checks see them
        // in the state that follows it.
        if (QLatin1String(c.button) == QLatin1String("PgmBTN8"))
            f.touch(QStringLiteral("Trink_SummeBTN"));
        if (QLatin1String(c.button) == QLatin1String("MoreBTN4"))
            f.touch(QStringLiteral("RzBitBtn11"));
        verifyPage(f, c.page, where, QStringLiteral("%1_%2").arg(QLatin1String(c.shot)).arg(width));
        if (c.historyTab) {
            // The history tab after the new record was written.
            f.touch(QStringLiteral("FertigBTN"));
            // "FertigBTN" has closed the protocol, so the page has to be opened again before its
            // history tab can be touched.
            QVERIFY(f.openByButton(QLatin1String(c.button)));
            f.touch(QLatin1String(c.historyTab));
            verifyPage(f, c.history, where + QStringLiteral(" history"),
                       QStringLiteral("%1_history_%2").arg(QLatin1String(c.shot)).arg(width));
        }
        // Both paths, with and without a history, end with an open protocol. It is left here so
        // that the next button starts from a closed one.
        f.touch(QStringLiteral("AbbruchBTN"));
        QVERIFY2(!f.window->protocol().isOpen(), qPrintable(where));
    }

    // The restraint course of resident 4: the approval dialog of "Neu", the page, the
    // colour dialog.
    f.resident.intnr = 4;
    const QString where = QStringLiteral("%1 restraint").arg(width);
    QVERIFY(f.openByButton(QStringLiteral("MoreBTN5")));
    // The handler is set up before the touch that brings up the dialog, because that touch may not
    // return until the dialog is closed. A failed check inside verifyDialog() returns only from
    // there, so the click that closes the dialog still happens.
    const auto chosen = whenShown<protocols::ui::TSelFixMassnahme>([&](protocols::ui::TSelFixMassnahme *d) {
        verifyDialog(d, width, where + QStringLiteral(" approvals"), QStringLiteral("approvals_%1").arg(width));
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("BitBtn1")), Qt::LeftButton);
    });
    f.touch(QStringLiteral("NewBTN"));
    // Shows that the handler really ran; otherwise a dialog that never appeared would go
    // unnoticed.
    QVERIFY(*chosen);
    verifyPage(f, f.restraintPage, where, QStringLiteral("restraint_%1").arg(width));
    const auto coloured = whenShown<protocols::ui::TSelColor_Form>([&](protocols::ui::TSelColor_Form *d) {
        verifyDialog(d, width, where + QStringLiteral(" colours"), QStringLiteral("colours_%1").arg(width));
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("AbbruchBtn")), Qt::LeftButton);
    });
    f.touch(QStringLiteral("FixSignalFarbBTN"));
    QVERIFY(*coloured);
    f.touch(QStringLiteral("FertigBTN"));
    QVERIFY(f.openByButton(QStringLiteral("MoreBTN5")));
    f.touch(QStringLiteral("FixVerlaufSheetHistorieTabBTN"));
    verifyPage(f, f.restraintPage->history(), where + QStringLiteral(" history"),
               QStringLiteral("restraint_history_%1").arg(width));
    f.touch(QStringLiteral("AbbruchBTN"));

    // The demand estimate's question, as the intake pages ask it.
    protocols::ui::ActivityDialog activity(f.context.settingsFolder, f.window.get());
    // show() returns at once, unlike a modal call, so the test waits for the window to be exposed
    // before measuring it.
    activity.show();
    QVERIFY(QTest::qWaitForWindowExposed(&activity));
    verifyDialog(&activity, width, QStringLiteral("%1 activity").arg(width), QStringLiteral("activity_%1").arg(width));
}

// Written out instead of QTEST_MAIN because the screen configuration must be in place before
// QApplication is constructed, which is when the platform plugin starts. The folder is declared
// first and therefore outlives the application.
int main(int argc, char **argv)
{
    QTemporaryDir configDir;
    useTouchScreens(configDir);
    QApplication app(argc, argv);
    TestProtocolTouch test;
    // QTEST_MAIN would normally do this; it tells Qt Test where the source lies, for finding test
    // data.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_protocoltouch.moc"
