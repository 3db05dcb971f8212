// "Aktuelle Termine" and "Terminverwaltung..." on the three screens of the homes: every
// button and row at least 48 px each way, every caption inside its button, the windows
// on the screen with their frame and title line, the month calendar's days large enough
// for a finger and inside the window.
#include "appointmentfixture.h"
#include "qtwarnings.h"
#include "touchchecks.h"

#include "calendar/ui/appointmentdialog.h"
#include "calendar/ui/overviewwindow.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QProgressBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>

using namespace trovix;
using namespace trovix::test;
using calendar::AppointmentEditor;

namespace {

// Dates are counted from the fixture's own today, so the rows lie one, two and three days ahead
// whatever day that is. The overview test looks for the start of the first text, so a change to
// that text has to be made there too. The result tells whether the rows were written, and the
// tests check it before they build a window.
bool writeSome(AppointmentFixture &f)
{
    const QDate today = f.today();
    return f.writeAppointments(
        {AppointmentFixture::appointment(QStringLiteral("U"), QStringLiteral("SB"), 0, today.addDays(1),
                                         QStringLiteral("Gespräch mit der Pflegedienstleitung über den Dienstplan")),
         AppointmentFixture::appointment(QStringLiteral("U"), QStringLiteral("SB"), 0, today.addDays(3),
                                         QStringLiteral("Fortbildung"), true),
         AppointmentFixture::appointment(QStringLiteral("B"), QStringLiteral("SB"), 12, today.addDays(2),
                                         QStringLiteral("Zahnarzt"), false, QTime(14, 30), QStringLiteral("Becker, G."))});
}

// The form and its keyboard share the folder of the touch window, so w has to outlive the form
// built with this setup.
calendar::ui::TTerminForm::Setup editorSetup(const TouchWindow &w)
{
    calendar::ui::TTerminForm::Setup setup;
    setup.settingsFolder = w.dir.path();
    setup.keyboard.settingsFolder = w.dir.path();
    return setup;
}

// The first `rows` rows of the dialog's lists, as large as a finger needs.
void verifyRows(QDialog *dialog, const QString &where, int rows)
{
    // Rows get their final size only when the dialog is laid out on the screen, hence the wait
    // before measuring. A QVERIFY ends only this helper; the calling test goes on.
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    verifyTouchTargets(dialog, where, rows);
    dialog->hide();
}

} // namespace

class TestAppointmentTouch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Runs before each data row. The "show all" choice is set through a static function and
        // not on one editor, so it is put back here and no run depends on what an earlier one
        // left.
        trovix::test::failOnQtWarnings();
        AppointmentEditor::setRememberedShowAll(true);
    }
    void initTestCase()
    {
        // Checks that the configuration prepared in main() took effect. A failure here keeps QTest
        // from running the tests at all, instead of letting them measure on the wrong screen size.
        for (const QSize &size : touchScreens())
            QVERIFY2(screenOfWidth(size.width()), "the screen configuration was not read");
    }

    void overview_data() { addTouchScreenRows(); }
    void overview()
    {
        QFETCH(int, width);
        AppointmentFixture f;
        QVERIFY(writeSome(f));
        TouchWindow w(width);
        calendar::AppointmentOverview logic = f.overview();
        calendar::ui::TTKModul::Setup setup;
        setup.settingsFolder = w.dir.path();
        setup.options = noSections();
        setup.options.ownAppointments = true;
        setup.options.residentAppointments = true;
        // The window stands on the stack although it has a parent. That works because locals are
        // destroyed in reverse order: the window goes before w, whose widget would otherwise
        // delete it as a child, and before logic, which it uses.
        calendar::ui::TTKModul window(logic, setup, w.window.get());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The click only starts the build, which goes on in the event loop. The checks up to the
        // disabled button must follow without processing events, or the build could be over before
        // they look.
        window.AktualisierenBTNClick();
        // While it builds the bar shows how far it is and the buttons wait.
        QVERIFY(window.building());
        QVERIFY(window.progress()->isVisible());
        QCOMPARE(window.progress()->maximum(), calendar::AppointmentOverview::kSteps);
        QVERIFY(!window.button(QStringLiteral("AktualisierenBTN"))->isEnabled());
        // Runs the event loop until the build ends, and fails if that takes longer than QTest's
        // timeout.
        QTRY_VERIFY(!window.building());
        QVERIFY(!window.progress()->isVisible());
        QVERIFY(window.page()->toPlainText().contains(QStringLiteral("Gespräch mit der Pflegedienstleitung")));
        window.hide();
        verifyDialog(&window, w.geometry, QStringLiteral("Aktuelle Termine at %1").arg(width));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        saveScreen(&window, QStringLiteral("aktuelle_termine_%1").arg(width));
        window.hide();
    }

    // Two rows for each screen, because the editor is checked both for the user's own appointments
    // and for those of the residents.
    void editor_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("residents");
        for (const QSize &size : touchScreens()) {
            QTest::addRow("%d own", size.width()) << size.width() << false;
            QTest::addRow("%d residents", size.width()) << size.width() << true;
        }
    }
    void editor()
    {
        QFETCH(int, width);
        QFETCH(bool, residents);
        AppointmentFixture f;
        QVERIFY(writeSome(f));
        TouchWindow w(width);
        AppointmentEditor logic(f.editorEnv(), residents ? AppointmentEditor::Kind::Resident : AppointmentEditor::Kind::User);
        QVERIFY(logic.open());
        calendar::ui::TTerminForm form(logic, editorSetup(w), w.window.get());
        // The row count is handed to verifyRows below; with an empty grid that check would pass
        // without having looked at a row.
        QVERIFY(form.grid()->rowCount() >= 1);
        const QString where = QStringLiteral("Terminverwaltung at %1").arg(width);
        verifyDialog(&form, w.geometry, where);
        verifyRows(&form, where, form.grid()->rowCount());
        // Every column beside the others without scrolling sideways.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The header's length is the sum of the column widths. One pixel more than the visible
        // width is allowed: with 700 px visible, 701 passes and 702 fails.
        QVERIFY2(form.grid()->horizontalHeader()->length() <= form.grid()->viewport()->width() + 1, qPrintable(where));
        // The month calendar under the date: inside the window, a finger's size per day.
        form.DatumClick();
        QCalendarWidget *calendar = form.calendar();
        QVERIFY(calendar->isVisible());
        // geometry() is given in the coordinates of the calendar's parent, so this comparison
        // holds only while the calendar is a direct child of the form.
        QVERIFY2(form.rect().contains(calendar->geometry()), qPrintable(where));
        verifyTouchTargets(&form, where + QStringLiteral(" calendar"));
        auto *days = calendar->findChild<QTableView *>();
        QVERIFY(days);
        // Row 0 of the table inside QCalendarWidget holds the names of the weekdays, so the days
        // begin at row 1. A day may be 40 px high, but needs the full 48 px in width.
        for (int row = 1; row < days->model()->rowCount(); ++row)
            QVERIFY2(days->rowHeight(row) >= 40 && days->columnWidth(0) >= 48,
                     qPrintable(QStringLiteral("%1: day row %2 is %3x%4").arg(where).arg(row).arg(days->columnWidth(0))
                                    .arg(days->rowHeight(row))));
        saveScreen(&form, QStringLiteral("terminverwaltung_%1_%2_kalender").arg(width).arg(residents ? "btr" : "eigene"));
        // The same click closes the calendar again, so that the second picture shows the form
        // without it.
        form.DatumClick();
        QVERIFY(!calendar->isVisible());
        saveScreen(&form, QStringLiteral("terminverwaltung_%1_%2").arg(width).arg(residents ? "btr" : "eigene"));
        form.hide();
        logic.close();
    }
};

// QTEST_MAIN does not fit here: the screens must be set up before QApplication starts, as it reads
// them then. configDir is declared first so that its folder is removed only after the application
// is gone.
int main(int argc, char **argv)
{
    QTemporaryDir configDir;
    useTouchScreens(configDir);
    QApplication app(argc, argv);
    TestAppointmentTouch test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_appointmenttouch.moc"
