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
#include "reports/handoveroverview.h"
#include "reports/reportpage.h"
#include "reports/textblockchoice.h"
#include "reports/ui/forwardwindowdialog.h"
#include "reports/ui/handoveroverviewdialog.h"
#include "reports/ui/reportdialogs.h"
#include "reports/ui/reportspage.h"
#include "stations/stations.h"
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
    // pdStornoInfo is created without rows. gpAutoWerte gets one row, whose Value 23768 is one
    // above its PrevValue 23767, and it goes to the client folder instead of the folder write()
    // takes by default.
    ReportWindow()
    {
        write(demo::tables::pdStornoInfo(), {});
        write(demo::tables::gpAutoWerte(),
              {{{QStringLiteral("Range"), 14}, {QStringLiteral("Value"), 23768}, {QStringLiteral("PrevValue"), 23767}}},
              clientFolder());
    }
    // These two have the names and parameters that fill() calls on a ReportFixture too, so the one
    // template fills either fixture. Renaming one of them stops fill() from compiling for this
    // window.
    bool writeReports(const QList<demo::NamedRow> &rows) { return write(demo::tables::pdBerichte(), rows); }
    bool writeNotes(const QList<demo::NamedRow> &rows) { return write(demo::tables::pdSchicht(), rows); }
    ScriptedReportDialogs dialogs;
};

// Labels a failed check with the window and the width: where("Farbauswahl", 1024) gives
// "Farbauswahl at 1024". The text is read as UTF-8 because some captions hold umlauts.
QString where(const char *what, int width) { return QStringLiteral("%1 at %2").arg(QString::fromUtf8(what)).arg(width); }

// Resident 7's reports: a course of a start and a continuation, and one more; the text
// blocks of two categories.
template <typename Fixture>
bool fill(Fixture &f)
{
    // The second argument of reportRow() is the age in days. Report 501 is marked 'B' with its own
    // number and 502 'V' with 501, which makes 502 the continuation of 501; 503 has no mark and
    // belongs to no course. Among the text blocks, records 1 and 2 have no Parent and are the
    // categories, while 100 and 101 name theirs in Parent. The && chain stops at the first table
    // that cannot be written and returns false.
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

// Shows one dialog without running its event loop, checks it, keeps a picture and hides it. With
// rows at 0 the touch target check is left out, as for the dialogs called without a row count. A
// failing QVERIFY in here returns from this helper alone: the test counts as failed, but its
// caller goes on with the next dialog.
void showAndCheck(shell::ui::FramedDialog *dialog, const QRect &screen, const QString &at, const QString &picture,
                  int rows = 0)
{
    dialog->show();
    // The window system may still move or resize the window until it is exposed, so its geometry
    // is not measured before that.
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    verifyShownDialog(dialog, screen, at);
    if (rows > 0)
        verifyTouchTargets(dialog, at, rows);
    saveScreen(dialog, picture);
    // Hidden again so that the next dialog of the same test is not checked or pictured with this
    // one still on the screen.
    dialog->hide();
}

// The overview for two residents, now 09:15: a note each, for Frau Schäfer a red report
// and an open course with one continuation; older and cancelled rows that it leaves out.
reports::HandoverOverviewData overviewOf(ReportFixture &f)
{
    using F = ReportFixture;
    reports::HandoverOverviewData data;
    // The arguments of noteRow() are the age in days, the sign, the title, the resident and the
    // time. "vorgestern" is two days old and falls outside the 24 hours, and 11001 is red like
    // 11000 but carries a STORNOID, so neither may appear. The course 10900 began 20 days ago and
    // is still listed, because open courses are not bound to that period; 10901 continues it 4
    // days ago.
    const bool written =
        f.writeNotes({F::noteRow(0, QStringLiteral("MK"), QStringLiteral("Nachtruhe"), 7, QTime(5, 30)),
                      F::noteRow(0, QStringLiteral("AH"), QStringLiteral("Besuch"), 8, QTime(7, 0)),
                      F::noteRow(2, QStringLiteral("AH"), QStringLiteral("vorgestern"), 8, QTime(7, 0))})
        && f.writeReports({F::with(F::with(F::reportRow(11000, 0, QStringLiteral("SB")), QStringLiteral("Uhrzeit"),
                                           QTime(8, 0)),
                                   QStringLiteral("SignalColor"), 255),
                           F::with(F::with(F::reportRow(11001, 0, QStringLiteral("SB")), QStringLiteral("SignalColor"), 255),
                                   QStringLiteral("STORNOID"), QStringLiteral("3")),
                           F::marked(F::reportRow(10900, 20, QStringLiteral("MK"), QStringLiteral("Sturz")), 'B', 10900),
                           F::marked(F::reportRow(10901, 4, QStringLiteral("MK")), 'V', 10900)});
    // No shift in use: the notes of the last 24 hours.
    stations::Station station;
    // Becker comes before Schäfer although his number 8 is the higher one. The expected grid rows
    // follow this order: 0 and 1 are his, 2 to 5 are hers.
    const auto residents = [] {
        return QList<QPair<int, QString>>{{8, QStringLiteral("Becker, Paul")}, {7, QStringLiteral("Schäfer, Anna")}};
    };
    // QVERIFY returns without a value and cannot be used in a function that returns data, so a
    // failure is reported as a Qt warning; init() calls failOnQtWarnings() ahead of each test. If
    // the tables were not written, build() is not called and the data stays empty.
    if (!written || !reports::HandoverOverview::build(f.session, station, residents, f.clock.now(), &data))
        qWarning("the overview's tables could not be written or read");
    return data;
}

QStringList rowTexts(QTableWidget *grid, int row)
{
    // Cells without an item are skipped, not added as empty texts. A resident's heading therefore
    // gives a list of one, such as {"Becker, Paul"}, and overviewContent() tells headings from
    // entries by that length.
    QStringList out;
    for (int c = 0; c < grid->columnCount(); ++c)
        if (grid->item(row, c))
            out << grid->item(row, c)->text();
    return out;
}

} // namespace

// Qt Test runs each slot once for every row of the slot with the same name and the ending _data.
// The tests build their fixture, window and dialogs anew on each run, so no row depends on what an
// earlier one wrote or tapped.
class TestReportTouch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { failOnQtWarnings(); }
    void initTestCase()
    {
        // Runs once before the other tests. Each width they will ask for must belong to a screen
        // that main() set up; without this check a configuration that was not read would show up
        // later as misleading layout faults.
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
        // The choice reads its blocks from the tables here, so this has to come before the dialog
        // is built on it.
        QVERIFY(blocks.FormActivate(f.session));
        reports::ui::TSelectTBS blockDialog(blocks, folder, w.window.get());
        QCOMPARE(blockDialog.blocks()->rowCount(), 2);
        showAndCheck(&blockDialog, w.geometry, where("Textbaustein", width),
                     QStringLiteral("textbaustein_%1").arg(width), 2);

        reports::ReportPage page(f.environment(), f.dialogs.make());
        // The course choice works on the page's frame, so the page is opened first and closed at
        // the end of the test, after the course dialog was checked.
        QVERIFY(page.PgmBTN2Click(3));
        reports::CourseChoice course(reports::CourseChoiceKind::Continuation, page.frame());
        QVERIFY(course.fillOpenCourses());
        reports::ui::TMasterBericht courseDialog(course, folder, w.window.get());
        // Three reports make one course: 501 and 502 belong together, and 503 is in none.
        QCOMPARE(courseDialog.list()->rowCount(), 1);
        showAndCheck(&courseDialog, w.geometry, where("Bericht wählen", width),
                     QStringLiteral("bericht_waehlen_%1").arg(width), 1);

        reports::TargetChoice target;
        reports::ui::TToSelectForm targetDialog(target, folder, w.window.get());
        showAndCheck(&targetDialog, w.geometry, where("Auswahl Übergabe an", width),
                     QStringLiteral("auswahl_uebergabe_%1").arg(width));
        page.close();
    }

    void overviewContent_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<bool>("red");
        // The expected dates are worked out from the fixture's fixed day instead of the real date,
        // so the texts hold on whatever day the test runs.
        const QString today = ReportFixture::kToday().toString(QStringLiteral("dd.MM.yyyy"));
        const auto day = [](int back) { return ReportFixture::kToday().addDays(-back).toString(QStringLiteral("dd.MM.yyyy")); };
        QTest::newRow("Herr Becker") << 0 << QStringList{"Becker, Paul"} << false;
        QTest::newRow("his note") << 1
                                  << QStringList{"Übergabeinfo", today, "07:00", "AH", "Besuch", "Übergabe: Besuch. Bitte beachten"}
                                  << false;
        QTest::newRow("Frau Schäfer") << 2 << QStringList{"Schäfer, Anna"} << false;
        QTest::newRow("her note") << 3
                                  << QStringList{"Übergabeinfo", today, "05:30", "MK", "Nachtruhe",
                                                 "Übergabe: Nachtruhe. Bitte beachten"}
                                  << false;
        QTest::newRow("her red report") << 4
                                        << QStringList{"Signalfarbe", today, "08:00", "SB", "Bericht 11000",
                                                       "Bericht Nummer 11000 für Frau Schäfer. Wichtig"}
                                        << true;
        // The row shows the start of the course, 20 days back, with its title and sign; the last
        // cell counts the continuations and dates the latest one, here 10901 from 4 days back.
        // overviewOf() gives 10900 no time, so 08:30 is the one that ReportFixture fills in.
        QTest::newRow("her open course") << 5
                                         << QStringList{"Verlauf offen", day(20), "08:30", "MK", "Sturz",
                                                        QStringLiteral("seit %1, 1 Fortsetzung, zuletzt %2").arg(day(20), day(4))}
                                         << false;
    }
    void overviewContent()
    {
        QFETCH(int, row);
        QFETCH(QStringList, cells);
        QFETCH(bool, red);
        ReportFixture f;
        const reports::HandoverOverviewData data = overviewOf(f);
        TouchWindow w(1024);
        reports::ui::HandoverOverviewDialog dialog(data, w.dir.path(), w.window.get());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Übersicht zur Schichtübergabe"));
        // Two headings, one entry for Becker and three for Schäfer. If the old note or the
        // cancelled report slipped in, or the continuation got a row of its own, the count would
        // be higher.
        QCOMPARE(dialog.grid()->rowCount(), 6);
        QCOMPARE(rowTexts(dialog.grid(), row), cells);
        const bool heading = cells.size() == 1;
        // A heading is one cell across the whole width and has no entry behind it; the other rows
        // have single cells and an entry that a tap can return.
        QCOMPARE(dialog.grid()->columnSpan(row, 0), heading ? dialog.grid()->columnCount() : 1);
        QCOMPARE(dialog.entryAt(row).has_value(), !heading);
        // The colour number 255 has to come out as pure red, so its lowest byte is the red part.
        // Read in the order of QRgb, the same number would be blue.
        QCOMPARE(dialog.grid()->item(row, 0)->background().color() == QColor(255, 0, 0), red);
        const QString since = dialog.findChild<QLabel *>(QStringLiteral("SeitLabel"))->text();
        // One arg() call replaces both places marked %1. With the clock at 09:15 and no shift in
        // use, the period begins at 09:15 on the day before.
        QCOMPARE(since, QStringLiteral("Übergabeinfos seit %1, Berichte mit Signalfarbe seit %1, alle offenen Verläufe")
                            .arg(f.clock.now().addDays(-1).toString(QStringLiteral("dd.MM.yyyy hh:mm"))));
    }

    // A tap on an entry closes the window with it; a resident's heading opens nothing.
    void overviewTap_data()
    {
        // The numbers are grid rows as overviewContent_data() lists them: 3 is her note, 4 her red
        // report and 5 her open course.
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("title");     // empty: the window stays open
        QTest::addColumn<QString>("file");
        QTest::newRow("a heading") << 0 << QString() << QString();
        QTest::newRow("a note") << 3 << "Nachtruhe" << "PD_Schicht.DB";
        QTest::newRow("a report") << 4 << "Bericht 11000" << "PD_Berichte.DB";
        QTest::newRow("a course") << 5 << "Sturz" << "PD_Berichte.DB";
    }
    void overviewTap()
    {
        QFETCH(int, row);
        QFETCH(QString, title);
        QFETCH(QString, file);
        ReportFixture f;
        const reports::HandoverOverviewData data = overviewOf(f);
        TouchWindow w(1024);
        reports::ui::HandoverOverviewDialog dialog(data, w.dir.path(), w.window.get());
        bool stayedOpen = false;
        // run() does not return before the dialog closes, so the tap is queued beforehand and
        // carried out by the dialog's own event loop. The result is kept in stayedOpen and
        // compared after run(), since a QCOMPARE in the lambda would leave just the lambda.
        QTimer::singleShot(0, &dialog, [&dialog, &stayedOpen, row] {
            QTableWidget *grid = dialog.grid();
            // The click goes to the viewport and not to the table, because the viewport receives
            // the mouse events of the cells and visualItemRect() counts in its coordinates.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(row, 1)).center());
            stayedOpen = dialog.isVisible();
            // Without this a dialog that stays open would keep run() waiting and the test would
            // hang.
            if (stayedOpen)
                dialog.reject();
        });
        const std::optional<reports::OverviewEntry> tapped = dialog.run();
        QCOMPARE(stayedOpen, title.isEmpty());
        QCOMPARE(tapped.has_value(), !title.isEmpty());
        if (!tapped)
            return;
        QCOMPARE(tapped->title, title);
        QCOMPARE(tapped->fileName, file);
        // The key of the very row, for the page to find it.
        bool keyFound = false;
        // The file name picks the table, and number and title must match in the same record. For
        // the course that is 10900, which holds the title "Sturz", and not its continuation 10901.
        for (const auto &r : file == QLatin1String("PD_Schicht.DB") ? f.noteRows() : f.reportRows())
            keyFound = keyFound || (r.value(QStringLiteral("INTNR")) == tapped->key
                                    && r.value(QStringLiteral("KURZBESCHREIBUNG")).toString() == title);
        QVERIFY(keyFound);
    }

    void overviewWindow_data() { addTouchScreenRows(); }
    void overviewWindow()
    {
        QFETCH(int, width);
        ReportFixture f;
        const reports::HandoverOverviewData data = overviewOf(f);
        TouchWindow w(width);
        reports::ui::HandoverOverviewDialog dialog(data, w.dir.path(), w.window.get());
        // The 6 is the number of grid rows that overviewContent() expects from the same data.
        showAndCheck(&dialog, w.geometry, where("Übersicht zur Schichtübergabe", width),
                     QStringLiteral("uebergabe_uebersicht_%1").arg(width), 6);
        // Nothing to hand over: the window says so.
        reports::ui::HandoverOverviewDialog empty(reports::HandoverOverviewData{}, w.dir.path(), w.window.get());
        // The dialog has not been shown yet, so isVisible() would be false in any case.
        // isVisibleTo() tells whether the grid would appear once the dialog is shown.
        QVERIFY(!empty.grid()->isVisibleTo(&empty));
        QCOMPARE(empty.findChild<QLabel *>(QStringLiteral("LeerLabel"))->text(), reports::HandoverOverview::emptyText());
        showAndCheck(&empty, w.geometry, where("leere Übersicht", width), QStringLiteral("uebergabe_leer_%1").arg(width));
    }

    // The page in both modes in the main window, opened by its buttons.
    void reportPage_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("button");
        // Each screen is combined with both buttons, as one button opens the reports and the other
        // the handover notes, with their own columns and captions.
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
        // One ReportsPage serves two tabs of the main window: the page itself becomes the first
        // and its historyPage() the second. Both work on the same logic, so the mode chosen by the
        // button holds for both.
        auto *page = new reports::ui::ReportsPage(logic, f.bindingEnvironment(), {});
        // The send button as the terminal shows it: the record bar's widest row.
        for (ReportMode m : {ReportMode::Reports, ReportMode::Handover})
            page->view(m)->binding().setForward([] {});
        f.window->installPage(shell::Page::BerichtTabSheet, page, reports::ui::reportPageSetup(page, *f.window));
        f.window->installPage(shell::Page::BerichtTabHistorie, page->historyPage(), reports::ui::reportHistorySetup(page, *f.window));
        // The rights are set before the tap, as the page is meant to open through the button, the
        // way the nurse does it, and not by a direct call.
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
            // The layouts of the page just brought forward settle as the event loop would
            // let them before the nurse sees it.
            QCoreApplication::sendPostedEvents();
            const QString shown = at + QLatin1Char(' ') + tabButton->text();
            // The faults are collected as a list and joined, so that one failure names all that
            // were found on this tab.
            const QStringList faults = layoutFaults(f.window.get(), screen);
            QVERIFY2(faults.isEmpty(), qPrintable(shown + QStringLiteral(": ") + faults.join(QStringLiteral("; "))));
            verifyTouchTargets(f.window.get(), shown, 1);
            verifyCaptionsFit(f.window.get(), shown);
            // The name holds mode, tab and width, so no picture of one run overwrites another:
            // "berichte_BerichtTabSheetTabBTN_1024".
            saveScreen(f.window.get(), QStringLiteral("%1_%2_%3").arg(handover ? "schicht" : "berichte", tab).arg(width));
        }
        QCOMPARE(f.window->findChild<QPushButton *>(QStringLiteral("BerichtTabHistorieTabBTN"))->text(),
                 reports::reportPageLayout(logic.mode()).historyTab);
        // The loop above ended on the history tab, so that one is in front and gives the window
        // its title. Another order of the tabs in the loop would change what is expected here.
        QCOMPARE(f.window->title(), reports::reportPageLayout(logic.mode()).historyTab);
        if (!handover) {
            // The "Verlauf" column shows the lights of the course: red for 501, yellow for 502.
            auto *grid = page->view(ReportMode::Reports)->grid();
            QCOMPARE(grid->rowCount(), 3);
            // The column is addressed by its number; the header check below it catches a moved
            // column before the lamps are read from the wrong one.
            const int course = 5;
            QCOMPARE(grid->horizontalHeaderItem(course)->text(), QStringLiteral("Verlauf"));
            // The red lamp sits at the top of the light, the yellow one in its middle.
            const auto lampOf = [grid](int row, int y) {
                // A cell without a picture gives an invalid colour, which is what the last check
                // expects of report 503.
                const QPixmap p = grid->item(row, course)->data(Qt::DecorationRole).value<QPixmap>();
                return p.isNull() ? QColor() : p.toImage().pixelColor(16, y);
            };
            // Limits are used and not exact colours, so shading in the drawing does no harm.
            // Yellow differs from red by its green part: above 200 for yellow, below 80 for red.
            QVERIFY(lampOf(0, 5).red() > 200 && lampOf(0, 5).green() < 80);
            QVERIFY(lampOf(1, 15).red() > 200 && lampOf(1, 15).green() > 200);
            QVERIFY(!lampOf(2, 5).isValid());
        }
        // The logic was declared after the fixture and is destroyed before it, so the page is
        // ended here while both still exist.
        f.window->cancelPage();
    }

    // At logout the close signal ends every dialog as "Abbruch" would.
    void closedAtLogout_data()
    {
        QTest::addColumn<QString>("dialog");
        // The names choose the branch in closedAtLogout(). The target dialog has the final else,
        // so a new name without a branch of its own would end up there unnoticed.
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
        // The signal is tied to a folder: arming, firing and the dialogs must all be given the
        // same one.
        QVERIFY(data::DialogCloseSignal::arm(folder));
        // The nurse taps something first: what she tapped is not taken.
        bool closedByHand = false;
        // Queues two steps for the event loop that run() will start: the tap followed at once by
        // the signal, and the emergency exit after five seconds. The first timer copies folder and
        // tap, because it fires after this lambda has returned.
        const auto logout = [&](QDialog *d, const std::function<void()> &tap) {
            QTimer::singleShot(0, d, [folder, tap] {
                tap();
                data::DialogCloseSignal::fire(folder);
            });
            // Ends a dialog that ignored the signal, so that the test fails instead of hanging.
            // The result would look the same as a proper close, which is why the flag is needed.
            // The dialog is the timer's context, so the timer is dropped if the dialog is
            // destroyed earlier.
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
            // The dialog started with 255, and this value must come back in spite of the tap on
            // yellow.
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
            // -1 stands for no course, although the one in the list was selected before the signal
            // came.
            QCOMPARE(d.run().masterId, -1);
        } else {
            reports::ui::TToSelectForm d(reports::TargetChoice{}, folder, w.window.get());
            // Nothing is tapped first in this dialog; the signal alone has to lead to Cancelled.
            logout(&d, [] {});
            QCOMPARE(d.run(), int(reports::TargetChoice::Cancelled));
        }
        QVERIFY2(!closedByHand, "the dialog did not close on the signal");
        page.close();
    }

    void forwardWindows_data()
    {
        QTest::addColumn<int>("width");
        // The mode travels through the data table as an int and is turned back into a ReportMode
        // at the start of the test.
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
        // The entry to forward is a title and a text of several lines. It has to be opened before
        // the dialog is built, which shows the window's state.
        QVERIFY(window.open({QStringLiteral("Vitalwerte"),
                             QStringLiteral("Erfassung (Quelle) vom/von: 14.12.2026/SB\n\raktuelle Vitalwerte: \n"
                                            "Temperatur: 37,2 Grad\n")},
                            3));
        protocols::ui::ProtocolBinding::Environment binding;
        binding.settingsFolder = w.dir.path();
        reports::ui::ForwardWindowDialog dialog(window, binding, {}, w.dir.path(), [] {}, w.window.get());
        QCOMPARE(dialog.windowTitle(), reports::ForwardWindow::caption(mode, QStringLiteral("SB")));
        // The touch check below is given two rows, so a shorter list is reported here first.
        QVERIFY(dialog.grid()->rowCount() >= 2);
        showAndCheck(&dialog, w.geometry, where(mode == ReportMode::Handover ? "Info an Schichtübergabe" : "Info an Berichte", width),
                     QStringLiteral("%1_%2").arg(mode == ReportMode::Handover ? "info_schicht" : "info_berichte").arg(width),
                     2);
        // Hiding the dialog does not end the forwarding begun by open(); this cancels it.
        window.AbbruchClick();
    }
};

int main(int argc, char **argv)
{
    // Qt reads the screen configuration when the QApplication is created, so useTouchScreens()
    // must run before it; this is why the test has its own main() and not QTEST_MAIN. The folder
    // is declared first and is therefore removed last, after the application has gone.
    QTemporaryDir configDir;
    useTouchScreens(configDir);
    QApplication app(argc, argv);
    TestReportTouch test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reporttouch.moc"
