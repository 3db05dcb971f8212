// A nurse's walk through every landed page of the running terminal, on each of the
// three screens of the homes (800 x 600, 1024 x 768, 1280 x 1024): the program
// selection, the three service pages and their history, the information page and the
// attendance calendar. On each page: nothing outside the screen or under another
// widget, the resident bar whole and only where a page works on one resident, and
// the texts the pages must show.
#include "app/terminal.h"
#include "calendar/ui/attendancepage.h"
#include "common/clock.h"
#include "data/paradox/pxtable.h"
#include "fixtures.h"
#include "grids/gridranges.h"
#include "grids/ui/buttongrid.h"
#include "qtwarnings.h"
#include "residents/residentlist.h"
#include "residents/ui/selbtrdialog.h"
#include "services/ui/historypage.h"
#include "services/ui/serviceinfo.h"
#include "shell/pages.h"
#include "shell/ui/daydialog.h"
#include "shell/ui/mainwindow.h"
#include "shell/ui/progresswindow.h"
#include "shell/ui/touchcontrols.h"
#include "terminalfixture.h"
#include "waitingwindows.h"
#include "touchchecks.h"
#include "whenshown.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

using namespace trovix;
using namespace trovix::test;

namespace {

const QDateTime kMorning(QDate(2026, 12, 14), QTime(7, 35));

} // namespace

class TestNurseWalk : public QObject {
    Q_OBJECT

    FixedClock m_clock{kMorning};
    std::unique_ptr<TerminalFixture> m_t;
    QRect m_screen;

    shell::ui::MainWindow *window() const { return m_t->window(); }
    template <typename T = QWidget>
    T *named(const QString &name) const
    {
        return m_t->named<T>(name);
    }
    void touch(QWidget *widget) { m_t->touch(widget); }
    grids::ui::GridButton *gridButton(grids::Range range, int number) const
    {
        return named<grids::ui::GridButton>(grids::buttonName(range, number));
    }
    QString barText() const { return named<QLabel>(QStringLiteral("BTRLabel"))->text(); }

    // The page in view as the nurse sees it: laid out, nothing outside or overlapping,
    // the resident bar shown where `bar` says, its text whole.
    void look(const QString &where, bool bar)
    {
        QCoreApplication::processEvents();
        const QString tag = QStringLiteral("%1-%2").arg(where).arg(m_screen.width());
        saveImage(composeScreen(m_screen), QStringLiteral("walk-") + tag);
        QWidget *residentBar = named(QStringLiteral("BTRPanel"));
        QCOMPARE(residentBar->isVisible(), bar);
        QStringList faults = layoutFaults(window(), m_screen);
        QVERIFY2(faults.isEmpty(), qPrintable(tag + QStringLiteral(": ") + faults.join(QStringLiteral("; "))));
        if (bar) {
            auto *label = named<shell::ui::FittedLabel>(QStringLiteral("BTRLabel"));
            const shell::ui::FittedCaption fitted = label->fittedCaption();
            QVERIFY2(fitted.fits && fitted.lines.join(u' ') == label->text(),
                     qPrintable(QStringLiteral("%1: the bar cuts \"%2\"").arg(tag, label->text())));
        }
    }

    // Opens the page of `button` on the resident numbered `bnr`: in the selection dialog
    // when the page asks for one, else with the bar's search button.
    void openWithResident(const QString &button, int bnr)
    {
        QStringList dialogFaults;
        const auto pick = [this, bnr, button, &dialogFaults] {
            return whenShown<residents::ui::TSelBTR>([this, bnr, button, &dialogFaults](residents::ui::TSelBTR *dialog) {
                saveImage(composeScreen(m_screen), QStringLiteral("walk-choose-%1-%2").arg(button).arg(m_screen.width()));
                dialogFaults = layoutFaults(dialog, m_screen);
                if (!m_screen.contains(dialog->frameGeometry()))
                    dialogFaults << QStringLiteral("the dialog reaches beyond the screen");
                QTableWidget *grid = dialog->grid();
                if (grid->horizontalHeader()->length() > grid->viewport()->width())
                    dialogFaults << QStringLiteral("the list scrolls sideways");
                for (int row = 0; row < dialog->grid()->rowCount(); ++row)
                    if (dialog->grid()->item(row, 0)->text() == QString::number(bnr))
                        dialog->moveTo(row);
                dialog->finish();
            });
        };
        // One watch for the dialog, whichever of the two brings it.
        const auto chosen = pick();
        QVERIFY(window()->touchButton(button));
        if (m_t->terminal().residentList().current().bnr != bnr)
            touch(named(QStringLiteral("BTRSearchBTN")));
        QVERIFY(*chosen);
        QVERIFY2(dialogFaults.isEmpty(), qPrintable(dialogFaults.join(QStringLiteral("; "))));
        QCOMPARE(m_t->terminal().residentList().current().bnr, bnr);
    }

    // Every text of the list fits its column: names of residents and services read whole.
    void verifyCellsWhole(QTableView *grid, const QString &where)
    {
        QStringList cut;
        const QFontMetrics metrics(grid->font());
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            for (int column = 0; column < grid->model()->columnCount(); ++column) {
                if (grid->isColumnHidden(column))
                    continue;
                const QString text = grid->model()->index(row, column).data().toString();
                if (metrics.horizontalAdvance(text) + 8 > grid->columnWidth(column))
                    cut << QStringLiteral("%1 (%2 px)").arg(text).arg(grid->columnWidth(column));
            }
        const QString header = grid->model()->headerData(services::ui::HistoryModel::LstName, Qt::Horizontal).toString();
        if (QFontMetrics(grid->horizontalHeader()->font()).horizontalAdvance(header) + 8
            > grid->columnWidth(services::ui::HistoryModel::LstName))
            cut << header;
        QVERIFY2(grid->horizontalHeader()->length() <= grid->viewport()->width(), qPrintable(where));
        QVERIFY2(cut.isEmpty(), qPrintable(where + QStringLiteral(": ") + cut.join(QStringLiteral(", "))));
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

    void walk_data()
    {
        QTest::addColumn<int>("width");
        for (const QSize &size : touchScreens())
            QTest::addRow("%dx%d", size.width(), size.height()) << size.width();
    }
    void walk()
    {
        QFETCH(int, width);
        m_screen = screenOfWidth(width)->geometry();
        TerminalFixture::Options options;
        options.screen = m_screen;
        // The care-information panel on the information page.
        options.settings = "[Usage]\r\nIP_Main=1\r\n";
        // The house calls its residents "Bewohner".
        options.clientSettings = "[Mandant]\r\nCap4=Bewohner\r\nCap6=Bewohner\r\nCap7=Bewohner\r\n"
                                 "Cap9=Bewohner\r\n";
        QVERIFY(m_t->start(options));
        window()->setScreen(screenOfWidth(width));
        window()->fitToScreen(m_screen);
        // A code of the main program that the calendar does not offer, on Wilhelm
        // Krüger's 20th.
        {
            data::PxTable attendance;
            QVERIFY(attendance.open(m_t->tree() + QStringLiteral("/1"), QStringLiteral("GP_Anwesen.DB")));
            QVERIFY(attendance.locate(QStringLiteral("BNR"), 4));
            QVERIFY(attendance.edit());
            QVERIFY(attendance.setValue(u"Tag20", QStringLiteral("EN")));
            QVERIFY(attendance.post());
        }
        QVERIFY(m_t->logInByKey());
        look(QStringLiteral("programs"), false);

        touch(window()->programButton(QStringLiteral("PgmBTN20")));
        look(QStringLiteral("more"), false);
        touch(named(QStringLiteral("AbbruchBTN")));

        // The catalogue page, its three steps, then its history by the tab.
        touch(window()->programButton(QStringLiteral("PgmBTN4")));
        look(QStringLiteral("catalogue1"), false);
        QCOMPARE(named<QLabel>(QStringLiteral("PageControl4Header"))->text(),
                 QStringLiteral("Schritt 1 von 3 - Auswahl der Bewohner"));
        touch(gridButton(grids::Range::Residents, 1));
        touch(named(QStringLiteral("LstStepNextBTN")));
        look(QStringLiteral("catalogue2"), false);
        touch(gridButton(grids::Range::ServiceGroups, 0));
        touch(named(QStringLiteral("LstStepNextBTN")));
        look(QStringLiteral("catalogue3"), false);
        touch(gridButton(grids::Range::Services, 1));
        touch(named(QStringLiteral("FertigBTN")));
        touch(window()->programButton(QStringLiteral("PgmBTN4")));
        touch(named(QStringLiteral("LstNachHistorieTabBTN")));
        look(QStringLiteral("history"), true);
        auto *history = qobject_cast<services::ui::ServiceHistoryPage *>(window()->page(shell::Page::LstNachHistorie));
        QVERIFY(history->grid()->model()->rowCount() > 0);
        verifyCellsWhole(history->grid(), QStringLiteral("history-%1").arg(width));
        QCOMPARE(history->model()->headerData(services::ui::HistoryModel::Betreuter, Qt::Horizontal, Qt::DisplayRole)
                     .toString(),
                 QStringLiteral("Bewohner"));
        // Her record's information window names itself.
        QStringList infoTexts;
        QStringList infoFaults;
        const auto info = whenShown<services::ui::TLstgInfoScreen>([&](services::ui::TLstgInfoScreen *w) {
            saveImage(composeScreen(m_screen), QStringLiteral("walk-serviceinfo-%1").arg(m_screen.width()));
            for (const QLabel *label : w->findChildren<QLabel *>())
                if (label->isVisible())
                    infoTexts << label->text();
            infoFaults = layoutFaults(w, m_screen);
            if (!m_screen.contains(w->frameGeometry()))
                infoFaults << QStringLiteral("the window reaches beyond the screen");
            w->reject();
        });
        touch(history->infoButton());
        QVERIFY(*info);
        QVERIFY2(infoTexts.contains(QStringLiteral("Informationen zu einer Leistung ...")), qPrintable(infoTexts.join(u'|')));
        QVERIFY(infoTexts.contains(QStringLiteral("Informationen Leistung - Benutzer SB")));
        QVERIFY2(infoFaults.isEmpty(), qPrintable(infoFaults.join(QStringLiteral("; "))));
        // Its calendar comes over the page, whole on the screen.
        QStringList calendarFaults;
        const auto calendar = whenShown<shell::ui::DayDialog>([&](shell::ui::DayDialog *dialog) {
            saveImage(composeScreen(m_screen), QStringLiteral("walk-history-calendar-%1").arg(m_screen.width()));
            calendarFaults = layoutFaults(dialog, m_screen);
            if (!m_screen.contains(dialog->frameGeometry()))
                calendarFaults << QStringLiteral("the calendar reaches beyond the screen");
            dialog->reject();
        });
        touch(history->dayField());
        QVERIFY(*calendar);
        QVERIFY2(calendarFaults.isEmpty(), qPrintable(calendarFaults.join(QStringLiteral("; "))));
        touch(named(QStringLiteral("AbbruchBTN")));

        // The resident's own catalogue.
        touch(window()->programButton(QStringLiteral("PgmBTN7")));
        look(QStringLiteral("owncatalogue1"), false);
        touch(gridButton(grids::Range::Residents, 0));
        touch(named(QStringLiteral("BTRLstKatStepNextBTN")));
        look(QStringLiteral("owncatalogue2"), false);
        {
            // Reading the residents' catalogues, then building their buttons.
            WaitingWindows waiting;
            touch(named(QStringLiteral("BTRLstKatStepNextBTN")));
            QCOMPARE(waiting.titles, QStringList({QStringLiteral("Bitte warten ... ermittle Daten."),
                                                  QStringLiteral("Bitte warten ...")}));
        }
        look(QStringLiteral("owncatalogue3"), false);
        touch(named(QStringLiteral("AbbruchBTN")));

        // By plan: the transfer's waiting window once, the client's words, the steps'
        // captions.
        {
            WaitingWindows waiting;
            touch(window()->programButton(QStringLiteral("PgmBTN1")));
            QCOMPARE(waiting.titles, QStringList{QStringLiteral("Bitte warten ... ermittele Leistungen/Termine.")});
        }
        look(QStringLiteral("plan1"), false);
        QCOMPARE(named<QLabel>(QStringLiteral("PlanStepHeader"))->text(),
                 QStringLiteral("Schritt 1 von 3 - Auswahl der Bewohner"));
        QCOMPARE(named(QStringLiteral("PlanWorkPlace1"))->accessibleName(), QStringLiteral("1. Bewohner auswählen ..."));
        QCOMPARE(named(QStringLiteral("PlanWorkPlace2"))->accessibleName(), QStringLiteral("2. Auswahl der Schicht ..."));
        QCOMPARE(named(QStringLiteral("PlanWorkPlace3"))->accessibleName(),
                 QStringLiteral("3. Leistung(en) auswählen ..."));
        touch(gridButton(grids::Range::Residents, 0));
        touch(named(QStringLiteral("PlanStepNextBtn")));
        look(QStringLiteral("plan2"), false);
        touch(named(QStringLiteral("PlanStepNextBtn")));
        look(QStringLiteral("plan3"), false);
        touch(named(QStringLiteral("AbbruchBTN")));

        // The information page and the attendance calendar of a resident.
        openWithResident(QStringLiteral("PgmBTN3"), 1013);
        look(QStringLiteral("information"), true);
        QVERIFY(named(QStringLiteral("InfoPanel2"))->isVisible());
        touch(named(QStringLiteral("FertigBTN")));
        openWithResident(QStringLiteral("PgmBTN6"), 1004);
        look(QStringLiteral("attendance"), true);
        auto *attendance = qobject_cast<calendar::ui::AttendancePage *>(window()->page(shell::Page::AnwTabSheet));
        const calendar::MonthView &month = attendance->sheet().view();
        QCOMPARE(month.cells[size_t(month.cellOfDay(20))].caption, QStringLiteral("unbest. (unbestimmt)"));
        QCOMPARE(month.cells[size_t(month.cellOfDay(15))].caption, QStringLiteral("KH (Krankenhausaufenthalt)"));
        touch(named(QStringLiteral("AbbruchBTN")));
        QVERIFY(m_t->logOutByKey());
    }
};

int main(int argc, char **argv)
{
    QTemporaryDir configDir;
    trovix::test::useTouchScreens(configDir);
    QApplication app(argc, argv);
    TestNurseWalk test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_nursewalk.moc"
