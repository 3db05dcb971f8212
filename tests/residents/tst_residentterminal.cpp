// The resident controls in the running terminal: the information page through the
// selection dialog, the bar's text, markers and picture, and stepping onto a resident
// who is away today on a recording page.
#include "app/terminal.h"
#include "common/clock.h"
#include "data/memtable.h"
#include "fixtures.h"
#include "grids/gridranges.h"
#include "grids/ui/buttongrid.h"
#include "residents/ui/infopage.h"
#include "residents/ui/selbtrdialog.h"
#include "shell/ui/mainwindow.h"
#include "qtwarnings.h"
#include "terminalfixture.h"
#include "whenshown.h"

#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace trovix;
using namespace trovix::test;

namespace {

const QDateTime kMorning(QDate(2026, 12, 14), QTime(10, 0));

// A null list gives no captions instead of a crash, so a page list that was not found shows up as
// a failed comparison with the expected texts.
QStringList captions(const QTreeWidget *list)
{
    QStringList out;
    for (int i = 0; list && i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(0);
    return out;
}

} // namespace

class TestResidentTerminal : public QObject {
    Q_OBJECT

    FixedClock m_clock{kMorning};
    std::unique_ptr<TerminalFixture> m_t;
    // Holds INTNR values, not the four-digit numbers shown in the dialog. The fake calendar looks
    // here each time it is asked, so an entry takes effect without the list being told.
    QSet<int> m_absent;

    shell::ui::MainWindow *window() const { return m_t->window(); }
    template <typename T = QWidget>
    T *named(const QString &name) const
    {
        return m_t->named<T>(name);
    }
    QString barText() const { return named<QLabel>(QStringLiteral("BTRLabel"))->text(); }
    QString eventLog() const { return m_t->eventLog(); }
    app::Terminal &terminal() const { return m_t->terminal(); }
    // The messages shown that speak of an absence.
    QStringList absenceTexts() const
    {
        return m_t->prompter.texts().filter(QStringLiteral("ABWESENHEIT"));
    }

    // The residents of the resident grid on the page in view, in order.
    QList<int> gridResidents() const
    {
        QList<int> out;
        for (int n = 1; auto *b = named<grids::ui::GridButton>(grids::buttonName(grids::Range::Residents, n)); ++n)
            out << b->tag();
        return out;
    }
    // A recording page of one resident at a time whose own work comes later.
    void installPlaceholder(shell::Page page)
    {
        shell::ui::PageSetup setup;
        setup.handlers.save = [] { return true; };
        window()->installPage(page, new QWidget, setup);
    }

    // The terminal with residents' pictures on, the nurse logged in by her key. With
    // `fakeCalendar` the residents in m_absent are away today, everyone else present.
    void start(bool fakeCalendar = true, const QString &station = QStringLiteral("1"),
               const QByteArray &interface = {})
    {
        TerminalFixture::Options options;
        options.station = station;
        options.settings = "[Interface]\r\nShowBTRImg=1\r\n" + interface;
        QVERIFY(m_t->start(options));
        if (fakeCalendar) {
            residents::AttendanceSource attendance;
            attendance.isPresent = [this](int intnr, const QDate &) { return !m_absent.contains(intnr); };
            terminal().setAttendanceSource(attendance);
        }
        QVERIFY(m_t->logInByKey());
    }

    // Picks the resident with that INTNR in the selection dialog as soon as it is up.
    std::shared_ptr<bool> pickInDialog(int bnr)
    {
        return whenShown<residents::ui::TSelBTR>([bnr](residents::ui::TSelBTR *dialog) {
            QTableWidget *grid = dialog->grid();
            for (int row = 0; row < grid->rowCount(); ++row)
                if (grid->item(row, 0)->text() == QString::number(bnr))
                    dialog->moveTo(row);
            dialog->finish();
        });
    }

private Q_SLOTS:
    void initTestCase() { Clock::install(&m_clock); }
    void cleanupTestCase() { Clock::install(nullptr); }
    void init()
    {
        failOnQtWarnings();
        m_t = std::make_unique<TerminalFixture>();
    }
    void cleanup()
    {
        m_t.reset();
        m_absent.clear();
    }

    void informationPageThroughTheDialog()
    {
        start();
        const auto picked = pickInDialog(1001);
        QVERIFY(window()->touchButton(QStringLiteral("PgmBTN3")));
        QVERIFY(*picked);
        QCOMPARE(window()->currentPage(), shell::Page::BTRInfoPage);
        QCOMPARE(window()->title(), QStringLiteral("Informationen zum Betreuten"));
        QVERIFY(eventLog().contains(QStringLiteral("|PGM_Start: Informationen zum Betreuten")));
        QCOMPARE(barText(), QStringLiteral("(1001) Müller, Erna geb.: 12.04.1931 - Zimmer: 101"));
        // Station 1 shows markers; Erna Müller has the first one set.
        auto *first = named(QStringLiteral("Sig1"));
        auto *second = named(QStringLiteral("Sig2"));
        QVERIFY(first->isVisibleTo(window()) && second->isVisibleTo(window()));
        // Both markers end at y = 70. A set one starts at 50 and is 20 high, an unset one starts
        // at 60 and is 10 high, so only the upper edge tells them apart.
        QCOMPARE(first->geometry(), QRect(first->x(), 50, 10, 20));
        QCOMPARE(second->geometry(), QRect(second->x(), 60, 10, 10));
        // Her picture is a JPEG of the picture table.
        QVERIFY(!named<QLabel>(QStringLiteral("BTRImg1"))->pixmap().isNull());

        const auto *page = qobject_cast<residents::ui::ResidentInfoPage *>(window()->page(shell::Page::BTRInfoPage));
        QVERIFY(page);
        QCOMPARE(captions(page->list(QStringLiteral("LV1"))),
                 QStringList({QStringLiteral("Müller, Thomas (0561 312244)"), QStringLiteral("Müller, Karin (0561 312244)")}));
        // The welfare office's cover ran out last year; the new cost bearer is listed
        // with the insurer.
        QCOMPARE(captions(page->list(QStringLiteral("LV5"))),
                 QStringList({QStringLiteral("AOK Hessen (0561 7891)"),
                              QStringLiteral("Landeswohlfahrtsverband Hessen (0561 10040)")}));
        QCOMPARE(captions(page->list(QStringLiteral("LV6"))),
                 QStringList({QStringLiteral("Rezept vollständig"), QStringLiteral("Fahrtkosten")}));
        // A panel may be hidden when it has nothing for the resident; the check on LV1Panel
        // further down covers the one that is not.
        QVERIFY(!page->findChild<QWidget *>(QStringLiteral("LV2Panel"))->isVisibleTo(window()));

        // The next resident fills the panels anew; Helga Schulz has no birth date.
        named<QToolButton>(QStringLiteral("BTRNextBTN"))->click();
        QVERIFY(barText() != QStringLiteral("(1001) Müller, Erna geb.: 12.04.1931 - Zimmer: 101"));
        QVERIFY(!captions(page->list(QStringLiteral("LV1"))).contains(QStringLiteral("Müller, Thomas (0561 312244)")));
        // The relatives' panel stays even when it is empty.
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("LV1Panel"))->isVisibleTo(window()));
    }

    // "Informationen Pflege- und Betreuungsdaten anzeigen": the care-information panel
    // below the lists, which the printing work fills with its list buttons.
    void careInformationPanelByItsOption_data()
    {
        QTest::addColumn<QByteArray>("usage");
        QTest::addColumn<bool>("shown");
        QTest::newRow("off") << QByteArray() << false;
        QTest::newRow("on") << QByteArray("[Usage]\r\nIP_Main=1\r\n") << true;
    }
    void careInformationPanelByItsOption()
    {
        QFETCH(QByteArray, usage);
        QFETCH(bool, shown);
        TerminalFixture::Options options;
        options.settings = usage;
        QVERIFY(m_t->start(options));
        QVERIFY(m_t->logInByKey());
        const auto picked = pickInDialog(1001);
        QVERIFY(window()->touchButton(QStringLiteral("PgmBTN3")));
        QVERIFY(*picked);
        auto *page = qobject_cast<residents::ui::ResidentInfoPage *>(window()->page(shell::Page::BTRInfoPage));
        QVERIFY(page);
        QWidget *panel = page->careInformationPanel();
        QVERIFY(panel);
        QCOMPARE(panel->objectName(), QStringLiteral("InfoPanel2"));
        QCOMPARE(panel->isVisible(), shown);
        if (shown) {
            auto *caption = panel->findChild<QLabel *>(QStringLiteral("InfoPanel2Caption"));
            QVERIFY(caption && caption->isVisible());
            QCOMPARE(caption->text(), QStringLiteral(" Pflege- und Betreuungsdaten"));
        }
    }

    void realCalendarLeavesOutTheAbsent()
    {
        // The demo calendar has Wilhelm Krüger (1004) in hospital today; station 1
        // checks presence and does not open absent residents read-only.
        start(false);
        QStringList numbers;
        const auto seen = whenShown<residents::ui::TSelBTR>([&](residents::ui::TSelBTR *dialog) {
            for (int row = 0; row < dialog->grid()->rowCount(); ++row)
                numbers << dialog->grid()->item(row, 0)->text();
            dialog->reject();
        });
        QVERIFY(!window()->touchButton(QStringLiteral("PgmBTN3")));
        QVERIFY(*seen);
        QVERIFY(numbers.contains(QStringLiteral("1001")));
        QVERIFY(!numbers.contains(QStringLiteral("1004")));
        residents::ResidentList &list = terminal().residentList();
        list.FilterAllActiveResidents();
        QVERIFY(list.table().locate(QStringLiteral("INTNR"), 4));
        QVERIFY(list.table().value(u"Abwesend").toBool());
        QVERIFY(list.table().locate(QStringLiteral("INTNR"), 1));
        QVERIFY(!list.table().value(u"Abwesend").toBool());
        // The regular codes of the month come from the residence periods.
        QCOMPARE(list.table().value(u"ANW_Werk").toString(), QStringLiteral("AN"));
        QVERIFY(!list.table().value(u"EDAT").toString().isEmpty());
    }

    // "An-/Abwesenheiten festlegen" is where absences are entered: the resident away
    // today (Wilhelm Krüger, in hospital in the demo calendar) can be chosen there, in
    // the dialog before the page and in the one of the bar's search button on it.
    void absentResidentOnTheAttendancePage()
    {
        start(false);
        QStringList numbers;
        const auto pick = [&numbers](residents::ui::TSelBTR *dialog) {
            numbers.clear();
            for (int row = 0; row < dialog->grid()->rowCount(); ++row) {
                numbers << dialog->grid()->item(row, 0)->text();
                if (numbers.last() == QLatin1String("1004"))
                    dialog->moveTo(row);
            }
            dialog->finish();
        };
        auto picked = whenShown<residents::ui::TSelBTR>(pick);
        QVERIFY(window()->touchButton(QStringLiteral("PgmBTN6")));
        QVERIFY(*picked);
        QVERIFY2(numbers.contains(QStringLiteral("1004")), qPrintable(numbers.join(u' ')));
        QCOMPARE(window()->currentPage(), shell::Page::AnwTabSheet);
        QCOMPARE(terminal().residentList().current().intnr, 4);
        QVERIFY(absenceTexts().isEmpty());
        picked = whenShown<residents::ui::TSelBTR>(pick);
        m_t->touch(named(QStringLiteral("BTRSearchBTN")));
        QVERIFY(*picked);
        QVERIFY(numbers.contains(QStringLiteral("1004")));
        QCOMPARE(terminal().residentList().current().intnr, 4);
    }

    void cancelledDialogOpensNothing()
    {
        start();
        const auto cancelled = whenShown<residents::ui::TSelBTR>([](residents::ui::TSelBTR *d) { d->reject(); });
        QVERIFY(!window()->touchButton(QStringLiteral("PgmBTN3")));
        QVERIFY(*cancelled);
        QCOMPARE(window()->currentPage(), shell::Page::PGMSelectSheet);
        QCOMPARE(terminal().residentList().current().intnr, -1);
    }

    void absentResidentRefusedOnARecordingPage()
    {
        start();
        const auto picked = pickInDialog(1001);
        QVERIFY(window()->touchButton(QStringLiteral("PgmBTN3")));
        QVERIFY(*picked);
        window()->cancelPage();
        // A recording page of one resident at a time (its own work comes later).
        shell::ui::PageSetup setup;
        setup.handlers.save = [] { return true; };
        window()->installPage(shell::Page::VitalMainTAB, new QWidget, setup);

        // The resident after Erna Müller is away today.
        residents::ResidentList &list = terminal().residentList();
        const auto after = [&list](int intnr) {
            const qsizetype keep = list.table().recNo();
            list.table().locate(QStringLiteral("INTNR"), intnr);
            list.table().next();
            const QPair<int, QString> next{list.table().value(u"INTNR").toInt(),
                                           list.table().value(u"Name").toString() + QStringLiteral(", ")
                                               + list.table().value(u"Vorname").toString()};
            list.table().setRecNo(keep);
            return next;
        };
        const int away = after(1).first;
        m_absent.insert(away);

        // A recording page asks for the resident first; the one away today is refused
        // there, with the message, and leaves the list.
        QStringList inDialog;
        const auto refusedInDialog = whenShown<residents::ui::TSelBTR>([this, away, &inDialog](residents::ui::TSelBTR *dialog) {
            QTableWidget *grid = dialog->grid();
            const auto pick = [grid, dialog](int bnr) {
                for (int row = 0; row < grid->rowCount(); ++row)
                    if (grid->item(row, 0)->text() == QString::number(bnr))
                        dialog->moveTo(row);
            };
            const int rows = grid->rowCount();
            pick(1000 + away);
            dialog->finish();
            inDialog = absenceTexts();
            QVERIFY(dialog->isVisible());
            QCOMPARE(grid->rowCount(), rows - 1);
            pick(1001);
            dialog->finish();
        });
        QVERIFY(window()->touchButton(QStringLiteral("PgmBTN14")));
        QVERIFY(*refusedInDialog);
        QCOMPARE(inDialog.size(), 1);
        QVERIFY(inDialog.first().startsWith(QStringLiteral("Für den Betreuten (")));
        QVERIFY(inDialog.first().endsWith(QStringLiteral(") kann aufgrund seiner ABWESENHEIT für den 14.12.2026 keine "
                                                         "Erfassung durchgeführt werden.")));
        QCOMPARE(window()->currentPage(), shell::Page::VitalMainTAB);
        QVERIFY(list.documentationPage());
        QCOMPARE(list.current().intnr, 1);
        QVERIFY(named(QStringLiteral("BTRPanel"))->isVisibleTo(window()));
        const QString before = barText();

        // Now the one after her falls ill while the page is open: stepping there is refused.
        const QPair<int, QString> next = after(1);
        QVERIFY(next.first != away);
        m_absent.insert(next.first);
        named<QToolButton>(QStringLiteral("BTRNextBTN"))->click();
        QCOMPARE(absenceTexts().size(), 2);
        QCOMPARE(absenceTexts().last(), QStringLiteral("Für den Betreuten (") + next.second
                                            + QStringLiteral(") kann aufgrund seiner ABWESENHEIT für den 14.12.2026 "
                                                             "keine Erfassung durchgeführt werden."));
        QCOMPARE(list.current().intnr, 1);
        QCOMPARE(list.table().value(u"INTNR").toInt(), 1);
        QCOMPARE(barText(), before);
        QVERIFY(eventLog().contains(QStringLiteral("MSDLG: Für den Betreuten (") + next.second));

        // Back is open: the resident before her is present.
        named<QToolButton>(QStringLiteral("BTRPrevBTN"))->click();
        QVERIFY(list.current().intnr != 1);
        QVERIFY(barText() != before);
        QVERIFY(named<QToolButton>(QStringLiteral("BTRNextBTN"))->isEnabled());
    }

    // Station 1 checks presence and hides absent residents. The list was filtered by a
    // page before; then another terminal enters absences: the grid walk finds them and
    // leaves out exactly those, not the resident after each as well.
    void gridKeepsTheResidentAfterOneFoundAbsent_data()
    {
        QTest::addColumn<QList<int>>("absentPlaces");   // places in the grid, from 0
        QTest::newRow("the second") << QList<int>{1};
        QTest::newRow("two apart") << QList<int>{1, 3};
        QTest::newRow("the first") << QList<int>{0};
    }
    void gridKeepsTheResidentAfterOneFoundAbsent()
    {
        QFETCH(QList<int>, absentPlaces);
        start();
        QVERIFY(window()->touchButton(QStringLiteral("PgmBTN4")));
        const QList<int> before = gridResidents();
        QVERIFY(before.size() >= 4);
        window()->cancelPage();
        QList<int> expected = before;
        for (int place : absentPlaces) {
            m_absent.insert(before.at(place));
            expected.removeOne(before.at(place));
        }
        QVERIFY(window()->touchButton(QStringLiteral("PgmBTN4")));
        QCOMPARE(gridResidents(), expected);
    }

    // Station 2 opens absent residents read-only (KZ20). One chosen for "Vitalwerte"
    // makes the page view only; the next, present one gives it its button's level back.
    void absentChosenFirstIsViewOnlyUntilTheNext()
    {
        start(true, QStringLiteral("2"));
        installPlaceholder(shell::Page::VitalMainTAB);
        const int buttonLevel = shell::pageRightLevel(window()->buttonRight(QStringLiteral("PgmBTN14")));
        QVERIFY(buttonLevel >= 3);
        // The page before ends at another level: the information page.
        const auto info = pickInDialog(1008);
        QVERIFY(window()->touchButton(QStringLiteral("PgmBTN3")));
        QVERIFY(*info);
        window()->cancelPage();

        m_absent.insert(8);
        const auto picked = pickInDialog(1008);
        QVERIFY(window()->touchButton(QStringLiteral("PgmBTN14")));
        QVERIFY(*picked);
        QCOMPARE(window()->currentPage(), shell::Page::VitalMainTAB);
        QCOMPARE(terminal().residentList().current().intnr, 8);
        QCOMPARE(window()->pageRightLevel(), 2);
        // The bar says why the page only shows.
        QLabel *absent = named<QLabel>(QStringLiteral("BTRAbsentLabel"));
        QVERIFY(absent);
        QVERIFY(absent->isVisible());
        QCOMPARE(absent->text(), QStringLiteral("ABWESEND"));
        named<QToolButton>(QStringLiteral("BTRNextBTN"))->click();
        QVERIFY(terminal().residentList().current().intnr != 8);
        QCOMPARE(window()->pageRightLevel(), buttonLevel);
        QVERIFY(!absent->isVisible());
        QVERIFY(absenceTexts().isEmpty());
        // Back to him by the arrow: view only again, and said so.
        named<QToolButton>(QStringLiteral("BTRPrevBTN"))->click();
        QCOMPARE(terminal().residentList().current().intnr, 8);
        QCOMPARE(window()->pageRightLevel(), 2);
        QVERIFY(absent->isVisible());
    }

    // Where an absent resident is refused (station 1), the bar never marks the resident
    // it stays with as absent.
    void refusedAbsentLeavesNoMark()
    {
        start();
        installPlaceholder(shell::Page::VitalMainTAB);
        const auto picked = pickInDialog(1001);
        QVERIFY(window()->touchButton(QStringLiteral("PgmBTN14")));
        QVERIFY(*picked);
        residents::ResidentList &list = terminal().residentList();
        QVERIFY(list.table().locate(QStringLiteral("INTNR"), 1));
        QVERIFY(list.table().next());
        m_absent.insert(list.table().value(u"INTNR").toInt());
        QVERIFY(list.table().locate(QStringLiteral("INTNR"), 1));
        named<QToolButton>(QStringLiteral("BTRNextBTN"))->click();
        QCOMPARE(absenceTexts().size(), 1);
        QCOMPARE(list.current().intnr, 1);
        QLabel *absent = named<QLabel>(QStringLiteral("BTRAbsentLabel"));
        QVERIFY(absent);
        QVERIFY(!absent->isVisible());
    }

    // The alternative interface has no selection dialog: a recording page takes the
    // resident chosen before, under the same absence rule the dialog applies.
    void alternativeInterfaceRefusesTheAbsent()
    {
        start(true, QStringLiteral("1"), "UseModernBTRSelInterface=1\r\n");
        installPlaceholder(shell::Page::VitalMainTAB);
        QVERIFY(window()->touchButton(QStringLiteral("PgmBTN3")));
        const residents::CurrentResident chosen = terminal().residentList().current();
        QVERIFY(chosen.isSet());
        window()->cancelPage();
        m_absent.insert(chosen.intnr);
        QVERIFY(!window()->touchButton(QStringLiteral("PgmBTN14")));
        QCOMPARE(window()->currentPage(), shell::Page::PGMSelectSheet);
        QCOMPARE(absenceTexts().size(), 1);
        QVERIFY2(absenceTexts().first().contains(QStringLiteral("(") + chosen.name + QStringLiteral(", ")
                                                 + chosen.vorname + QStringLiteral(") kann aufgrund")),
                 qPrintable(absenceTexts().first()));
    }

    // The bar is shown where a page works on one resident, and then always names the
    // current one: not on the program selection, not on the service pages with their
    // grids of residents, on their history with the resident it follows.
    void barOnlyWhereOneResidentIsShown()
    {
        start();
        QWidget *bar = named(QStringLiteral("BTRPanel"));
        QVERIFY(!bar->isVisible());
        const auto picked = pickInDialog(1013);
        QVERIFY(window()->touchButton(QStringLiteral("PgmBTN3")));
        QVERIFY(*picked);
        QVERIFY(bar->isVisible());
        QVERIFY(barText().startsWith(QStringLiteral("(1013) Hoffmann, Anneliese")));
        m_t->touch(named(QStringLiteral("FertigBTN")));
        QVERIFY(!bar->isVisible());
        for (const char *button : {"PgmBTN4", "PgmBTN7", "PgmBTN1"}) {
            m_t->touch(window()->programButton(QLatin1String(button)));
            QVERIFY2(window()->currentPage() != shell::Page::PGMSelectSheet, button);
            QVERIFY2(!bar->isVisible(), button);
            if (QLatin1String(button) == QLatin1String("PgmBTN4")) {
                // The history lists every resident of the day: nobody is current yet.
                m_t->touch(named(QStringLiteral("LstNachHistorieTabBTN")));
                QVERIFY(bar->isVisible());
                QCOMPARE(barText(), shell::ui::MainWindow::noResidentText());
                named<QToolButton>(QStringLiteral("BTRNextBTN"))->click();
                const residents::CurrentResident now = terminal().residentList().current();
                QVERIFY(now.isSet());
                QVERIFY2(barText().startsWith(QStringLiteral("(%1) %2").arg(now.bnr).arg(now.kbz)), qPrintable(barText()));
                m_t->touch(named(QStringLiteral("LstNachKatalogSheetTabBTN")));
                QVERIFY(!bar->isVisible());
            }
            m_t->touch(named(QStringLiteral("AbbruchBTN")));
            QVERIFY(!bar->isVisible());
        }
    }

    // The alternative interface takes the first resident for the attendance page
    // without a dialog: the bar names him, as the calendar shows him.
    void barNamesTheResidentTakenWithoutTheDialog()
    {
        start(true, QStringLiteral("1"), "UseModernBTRSelInterface=1\r\n");
        QVERIFY(window()->touchButton(QStringLiteral("PgmBTN6")));
        QCOMPARE(window()->currentPage(), shell::Page::AnwTabSheet);
        const residents::CurrentResident now = terminal().residentList().current();
        QVERIFY(now.isSet());
        QVERIFY2(barText().startsWith(QStringLiteral("(%1) %2").arg(now.bnr).arg(now.kbz)), qPrintable(barText()));
    }

    void stationChange()
    {
        start();
        QVERIFY(window()->touchButton(QStringLiteral("PgmBTN15")));
        QCOMPARE(window()->currentPage(), shell::Page::DPPage);
        QPushButton *one = named<QPushButton>(QStringLiteral("STNChangeBTN1"));
        QPushButton *two = named<QPushButton>(QStringLiteral("STNChangeBTN2"));
        QCOMPARE(one->text(), QStringLiteral("zu \"Rosengarten\" wechseln"));
        QCOMPARE(two->text(), QStringLiteral("zu \"Lindenhof\" wechseln"));
        QVERIFY(!one->isEnabled());
        QVERIFY(two->isEnabled());
        QCOMPARE(named<QPushButton>(QStringLiteral("STNChangeBTN3"))->text(), QStringLiteral("..."));

        two->click();
        QVERIFY(terminal().currentLogin().isLoggedIn());
        QCOMPARE(terminal().currentLogin().stationNumber, QStringLiteral("2"));
        QCOMPARE(terminal().station().inr(), QStringLiteral("2"));
        QVERIFY(window()->windowTitle().contains(QStringLiteral("Station: Lindenhof")));
        QVERIFY(eventLog().contains(QStringLiteral("Station/WB wechseln gestartet: von Station/WB #1 auf Station/WB #2")));
        QVERIFY(eventLog().contains(QStringLiteral("|2|SB|Terminal-ID#")));
        QVERIFY(eventLog().contains(QStringLiteral("Station/WB gewechselt auf Station/WB #2")));
        QVERIFY(one->isEnabled());
        QVERIFY(!two->isEnabled());
        // The next page builds the list of the new station.
        QVERIFY(!terminal().residentList().isOpen());
        window()->cancelPage();
        const auto picked = pickInDialog(1008);
        QVERIFY(window()->touchButton(QStringLiteral("PgmBTN3")));
        QVERIFY(*picked);
        QCOMPARE(barText(), QStringLiteral("(1008) Richter, Elisabeth geb.: 24.12.1929 - Zimmer: 201"));
    }
};

// Real windows and dialogs are opened, so this test needs the full widget application, unlike the
// resident list test.
QTEST_MAIN(TestResidentTerminal)
#include "tst_residentterminal.moc"
