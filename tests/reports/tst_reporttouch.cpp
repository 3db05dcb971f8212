// The report controls' dialogs and the two forwarding windows on the three screens of
// the homes: every button and row at least 48 px each way, every caption inside its
// button, each window on the screen with its frame and title line.
#include "data/worklocks.h"
#include "fixtures.h"
#include "protocols/ui/selcolordialog.h"
#include "qtwarnings.h"
#include "protocolwindow.h"
#include "reportfixture.h"
#include "reports/coursechoice.h"
#include "reports/forwardwindow.h"
#include "reports/reportpage.h"
#include "reports/textblockchoice.h"
#include "reports/ui/forwardwindowdialog.h"
#include "reports/ui/reportdialogs.h"
#include "reports/ui/reportspage.h"
#include "touchchecks.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace trovix;
using namespace trovix::test;
using reports::ReportMode;

namespace {

// The report tables beside the terminal's main window.
struct ReportWindow : ProtocolWindow {
    ReportWindow()
    {
        write(demo::tables::pdStornoInfo(), {});
        write(demo::tables::gpAutoWerte(),
              {{{QStringLiteral("Range"), 14}, {QStringLiteral("Value"), 23768}, {QStringLiteral("PrevValue"), 23767}}},
              clientFolder());
    }
    bool writeReports(const QList<demo::NamedRow> &rows) { return write(demo::tables::pdBerichte(), rows); }
    bool writeNotes(const QList<demo::NamedRow> &rows) { return write(demo::tables::pdSchicht(), rows); }
    ScriptedReportDialogs dialogs;
};

QString where(const char *what, int width) { return QStringLiteral("%1 at %2").arg(QString::fromUtf8(what)).arg(width); }

// Resident 7's reports: a course of a start and a continuation, and one more; the text
// blocks of two categories.
template <typename Fixture>
bool fill(Fixture &f)
{
    return f.writeReports({ReportFixture::marked(ReportFixture::reportRow(501, 3, QStringLiteral("SB"),
                                                                          QStringLiteral("Sturz im Bad")),
                                                 'B', 501),
                           ReportFixture::marked(ReportFixture::reportRow(502, 2, QStringLiteral("MK")), 'V', 501),
                           ReportFixture::reportRow(503, 1, QStringLiteral("SB"))})
           && f.writeNotes({ReportFixture::noteRow(1, QStringLiteral("MK"), QStringLiteral("Schlaf"))})
           && f.write(demo::tables::pdTextBausteine(),
                      {{{QStringLiteral("INTNR"), 1}, {QStringLiteral("NAME"), QStringLiteral("Allgemeinbefinden")}},
                       {{QStringLiteral("INTNR"), 2}, {QStringLiteral("NAME"), QStringLiteral("Ernährung")}},
                       {{QStringLiteral("INTNR"), 100},
                        {QStringLiteral("NAME"), QStringLiteral("gut geschlafen")},
                        {QStringLiteral("TEXTE"), QStringLiteral("Hat die Nacht gut und ruhig geschlafen.")},
                        {QStringLiteral("Parent"), 1}},
                       {{QStringLiteral("INTNR"), 101},
                        {QStringLiteral("NAME"), QStringLiteral("trinkt wenig")},
                        {QStringLiteral("TEXTE"), QStringLiteral("Trinkt nur wenig, Getränke immer wieder anbieten.")},
                        {QStringLiteral("Parent"), 2}}});
}

void showAndCheck(shell::ui::FramedDialog *dialog, const QRect &screen, const QString &at, const QString &picture,
                  int rows = 0)
{
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    verifyShownDialog(dialog, screen, at);
    if (rows > 0)
        verifyTouchTargets(dialog, at, rows);
    saveScreen(dialog, picture);
    dialog->hide();
}

} // namespace

class TestReportTouch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { failOnQtWarnings(); }
    void initTestCase()
    {
        for (const QSize &size : touchScreens())
            QVERIFY2(screenOfWidth(size.width()), "the screen configuration was not read");
    }

    void reportDialogs_data() { addTouchScreenRows(); }
    void reportDialogs()
    {
        QFETCH(int, width);
        ReportFixture f;
        QVERIFY(fill(f));
        TouchWindow w(width);
        const QString folder = w.dir.path();

        protocols::ui::TSelColor_Form colour(protocols::kNoSignalColour, folder, w.window.get());
        QCOMPARE(colour.preview()->text(), QStringLiteral("<keine>"));
        showAndCheck(&colour, w.geometry, where("Farbauswahl", width), QStringLiteral("farbauswahl_%1").arg(width));

        reports::TextBlockChoice blocks;
        QVERIFY(blocks.FormActivate(f.session));
        reports::ui::TSelectTBS blockDialog(blocks, folder, w.window.get());
        QCOMPARE(blockDialog.blocks()->rowCount(), 2);
        showAndCheck(&blockDialog, w.geometry, where("Textbaustein", width),
                     QStringLiteral("textbaustein_%1").arg(width), 2);

        reports::ReportPage page(f.environment(), f.dialogs.make());
        QVERIFY(page.PgmBTN2Click(3));
        reports::CourseChoice course(reports::CourseChoiceKind::Continuation, page.frame());
        QVERIFY(course.fillOpenCourses());
        reports::ui::TMasterBericht courseDialog(course, folder, w.window.get());
        QCOMPARE(courseDialog.list()->rowCount(), 1);
        showAndCheck(&courseDialog, w.geometry, where("Bericht wählen", width),
                     QStringLiteral("bericht_waehlen_%1").arg(width), 1);

        reports::TargetChoice target;
        reports::ui::TToSelectForm targetDialog(target, folder, w.window.get());
        showAndCheck(&targetDialog, w.geometry, where("Auswahl Übergabe an", width),
                     QStringLiteral("auswahl_uebergabe_%1").arg(width));
        page.close();
    }

    // The page in both modes in the main window, opened by its buttons.
    void reportPage_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("button");
        for (const QSize &size : touchScreens())
            for (const char *button : {"PgmBTN2", "PgmBTN17"})
                QTest::addRow("%d %s", size.width(), button) << size.width() << QString::fromLatin1(button);
    }
    void reportPage()
    {
        QFETCH(int, width);
        QFETCH(QString, button);
        ReportWindow f;
        QVERIFY(fill(f));
        reports::ReportPage logic(f.windowEnvironment(), f.dialogs.make());
        auto *page = new reports::ui::ReportsPage(logic, f.bindingEnvironment(), {});
        // The send button as the terminal shows it: the record bar's widest row.
        for (ReportMode m : {ReportMode::Reports, ReportMode::Handover})
            page->view(m)->binding().setForward([] {});
        f.window->installPage(shell::Page::BerichtTabSheet, page, reports::ui::reportPageSetup(page, *f.window));
        f.window->installPage(shell::Page::BerichtTabHistorie, page->historyPage(), reports::ui::reportHistorySetup(page, *f.window));
        f.window->setButtonRight(QStringLiteral("PgmBTN2"), 3);
        f.window->setButtonRight(QStringLiteral("PgmBTN17"), 3);
        const QRect screen = showOnScreen(f.window.get(), width);
        QVERIFY(f.window->touchButton(button));
        QVERIFY(logic.isOpen());
        const bool handover = button == QLatin1String("PgmBTN17");
        QCOMPARE(logic.mode(), handover ? ReportMode::Handover : ReportMode::Reports);
        const QString at = QStringLiteral("%1 at %2").arg(button).arg(width);
        for (const char *tab : {"BerichtTabSheetTabBTN", "BerichtTabHistorieTabBTN"}) {
            auto *tabButton = f.window->findChild<QPushButton *>(QString::fromLatin1(tab));
            QVERIFY(tabButton);
            tabButton->click();
            const QString shown = at + QLatin1Char(' ') + tabButton->text();
            const QStringList faults = layoutFaults(f.window.get(), screen);
            QVERIFY2(faults.isEmpty(), qPrintable(shown + QStringLiteral(": ") + faults.join(QStringLiteral("; "))));
            verifyTouchTargets(f.window.get(), shown, 1);
            verifyCaptionsFit(f.window.get(), shown);
            saveScreen(f.window.get(), QStringLiteral("%1_%2_%3").arg(handover ? "schicht" : "berichte", tab).arg(width));
        }
        QCOMPARE(f.window->findChild<QPushButton *>(QStringLiteral("BerichtTabHistorieTabBTN"))->text(),
                 reports::reportPageLayout(logic.mode()).historyTab);
        f.window->cancelPage();
    }

    // At logout the close signal ends every dialog as "Abbruch" would.
    void closedAtLogout_data()
    {
        QTest::addColumn<QString>("dialog");
        for (const char *name : {"colour", "text block", "course", "target"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void closedAtLogout()
    {
        QFETCH(QString, dialog);
        ReportFixture f;
        QVERIFY(fill(f));
        TouchWindow w(1024);
        const QString folder = w.dir.path();
        QVERIFY(data::DialogCloseSignal::arm(folder));
        // The nurse taps something first: what she tapped is not taken.
        bool closedByHand = false;
        const auto logout = [&](QDialog *d, const std::function<void()> &tap) {
            QTimer::singleShot(0, d, [folder, tap] {
                tap();
                data::DialogCloseSignal::fire(folder);
            });
            QTimer::singleShot(5000, d, [d, &closedByHand] {
                closedByHand = true;
                d->reject();
            });
        };
        reports::ReportPage page(f.environment(), f.dialogs.make());
        QVERIFY(page.PgmBTN2Click(3));
        if (dialog == QLatin1String("colour")) {
            protocols::ui::TSelColor_Form d(255, folder, w.window.get());
            logout(&d, [&d] { d.colourButtons().at(11)->click(); });   // yellow
            QCOMPARE(d.run(), 255);
        } else if (dialog == QLatin1String("text block")) {
            reports::TextBlockChoice blocks;
            QVERIFY(blocks.FormActivate(f.session));
            reports::ui::TSelectTBS d(blocks, folder, w.window.get());
            logout(&d, [&d] { d.blocks()->setCurrentCell(1, 1); });
            QVERIFY(!d.run());
        } else if (dialog == QLatin1String("course")) {
            reports::CourseChoice course(reports::CourseChoiceKind::End, page.frame());
            QVERIFY(course.fillOpenCourses());
            reports::ui::TMasterBericht d(course, folder, w.window.get());
            logout(&d, [&d] { d.list()->setCurrentCell(0, 0); });
            QCOMPARE(d.run().masterId, -1);
        } else {
            reports::ui::TToSelectForm d(reports::TargetChoice{}, folder, w.window.get());
            logout(&d, [] {});
            QCOMPARE(d.run(), int(reports::TargetChoice::Cancelled));
        }
        QVERIFY2(!closedByHand, "the dialog did not close on the signal");
        page.close();
    }

    void forwardWindows_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("target");
        for (const QSize &size : touchScreens())
            for (ReportMode mode : {ReportMode::Handover, ReportMode::Reports})
                QTest::addRow("%d %s", size.width(), mode == ReportMode::Handover ? "handover" : "reports")
                    << size.width() << int(mode);
    }
    void forwardWindows()
    {
        QFETCH(int, width);
        QFETCH(int, target);
        const ReportMode mode = ReportMode(target);
        ReportFixture f;
        QVERIFY(fill(f));
        TouchWindow w(width);
        reports::ForwardWindow window(mode, f.environment(), f.dialogs.make());
        QVERIFY(window.open({QStringLiteral("Vitalwerte"),
                             QStringLiteral("Erfassung (Quelle) vom/von: 14.12.2026/SB\n\raktuelle Vitalwerte: \n"
                                            "Temperatur: 37,2 Grad\n")},
                            3));
        protocols::ui::ProtocolBinding::Environment binding;
        binding.settingsFolder = w.dir.path();
        reports::ui::ForwardWindowDialog dialog(window, binding, {}, w.dir.path(), w.window.get());
        QCOMPARE(dialog.windowTitle(), reports::ForwardWindow::caption(mode, QStringLiteral("SB")));
        QVERIFY(dialog.grid()->rowCount() >= 2);
        showAndCheck(&dialog, w.geometry, where(mode == ReportMode::Handover ? "Info an Schichtübergabe" : "Info an Berichte", width),
                     QStringLiteral("%1_%2").arg(mode == ReportMode::Handover ? "info_schicht" : "info_berichte").arg(width),
                     2);
        window.AbbruchClick();
    }
};

int main(int argc, char **argv)
{
    QTemporaryDir configDir;
    useTouchScreens(configDir);
    QApplication app(argc, argv);
    TestReportTouch test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reporttouch.moc"
