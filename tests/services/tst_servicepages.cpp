// The catalogue and resident-catalogue pages in the running terminal, driven through
// their widgets: the continue question, "Abbruch", and the resident's own catalogue.
#include "app/terminal.h"
#include "common/clock.h"
#include "data/memtable.h"
#include "data/paradox/pxtable.h"
#include "demotree.h"
#include "fixtures.h"
#include "grids/gridranges.h"
#include "grids/ui/buttongrid.h"
#include "services/residentcatalogue.h"
#include "services/ui/cataloguepage.h"
#include "services/ui/historypage.h"
#include "qtwarnings.h"
#include "shell/ui/mainwindow.h"
#include "shell/ui/progresswindow.h"
#include "terminalfixture.h"
#include "waitingwindows.h"
#include "whenshown.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

using namespace trovix;
using namespace trovix::test;

namespace {
// A fixed morning in the early shift: the tests expect 07:35 as the automatic start time and find
// "Frühschicht" already chosen.
const QDateTime kMorning(QDate(2026, 12, 14), QTime(7, 35));
} // namespace

// Drives the terminal as a nurse would, by touching program buttons, grid buttons and step
// buttons, then compares page, header, event log and the service record table. Each test starts
// its own terminal, either through start() or with its own options, because the settings have to
// be in place before the start.
class TestServicePages : public QObject {
    Q_OBJECT

    FixedClock m_clock{kMorning};
    // Made anew in init() and dropped in cleanup(), so records and settings of one test do not
    // reach the next.
    std::unique_ptr<TerminalFixture> m_t;

    QString station() const { return m_t->stationFolder(); }
    shell::ui::MainWindow *window() const { return m_t->window(); }
    template <typename T = QWidget>
    T *named(const QString &name) const
    {
        // Looks a widget up by its object name; the grid helpers below build on it.
        return m_t->named<T>(name);
    }
    QString eventLog() const { return m_t->eventLog(); }
    void touch(QWidget *widget) { m_t->touch(widget); }
    grids::ui::GridButton *gridButton(grids::Range range, int number) const
    {
        // A button's name is made of its range and number, so this finds it by position in the
        // grid. It yields null past the last button, which the loops over a grid use as their end.
        return named<grids::ui::GridButton>(grids::buttonName(range, number));
    }
    grids::ui::GridButton *gridButton(grids::Range range, const QString &caption) const
    {
        // The caption alone may occur in more than one grid, so the range read from the object
        // name has to match too.
        for (auto *b : window()->findChildren<grids::ui::GridButton *>())
            if (grids::rangeOfName(b->objectName()) == range && b->caption() == caption)
                return b;
        return nullptr;
    }
    // The first resident of the grid who has a catalogue of his own; null when none.
    grids::ui::GridButton *firstResidentWithOwnCatalogue() const
    {
        // A resident has a row per service in his catalogue; the set reduces these rows to the
        // residents' numbers.
        QSet<int> assigned;
        data::PxTable own;
        if (!own.open(station(), services::ResidentCatalogue::fileName()))
            return nullptr;
        for (bool more = own.first(); more; more = own.next())
            assigned.insert(own.value(u"BNR").toInt());
        // The tag of a resident's button is his BNR. The walk follows the button numbers, so the
        // result is the first in display order and not in table order.
        for (int n = 1; gridButton(grids::Range::Residents, n); ++n)
            if (assigned.contains(gridButton(grids::Range::Residents, n)->tag()))
                return gridButton(grids::Range::Residents, n);
        return nullptr;
    }
    int recordCount() const
    {
        data::PxTable t;
        // Yields -1 when the table cannot be opened, so a test that expects 0 records does not
        // pass on an unreadable table.
        return t.open(station(), QStringLiteral("PD_PFLNachweis.DB")) ? int(t.recordCount()) : -1;
    }

    // The terminal with these [Interface] settings, the nurse logged in by her key.
    void start(const QByteArray &interface)
    {
        TerminalFixture::Options options;
        // Empty settings leave a bare [Interface] section, so the terminal runs on its defaults.
        options.settings = "[Interface]\r\n" + interface;
        QVERIFY(m_t->start(options));
        QVERIFY(m_t->logInByKey());
    }

    // Residents 1 and 2, group "Grundpflege", service "Duschen".
    void chooseOnCataloguePage()
    {
        // Goes through the three steps and stops before the end, so that the caller can choose
        // "Fertig" or "Abbruch". With two residents and one service, finishing writes two records.
        touch(window()->programButton(QStringLiteral("PgmBTN4")));
        QCOMPARE(window()->currentPage(), shell::Page::LstNachKatalogSheet);
        touch(gridButton(grids::Range::Residents, 1));
        touch(gridButton(grids::Range::Residents, 2));
        touch(named(QStringLiteral("LstStepNextBTN")));
        touch(gridButton(grids::Range::ServiceGroups, QStringLiteral("Grundpflege")));
        touch(named(QStringLiteral("LstStepNextBTN")));
        touch(gridButton(grids::Range::Services, QStringLiteral("Duschen")));
    }

private Q_SLOTS:
    // The clock is installed once, before the first terminal starts, and taken out again after the
    // last test, while the clock object still exists.
    void initTestCase() { Clock::install(&m_clock); }
    void cleanupTestCase() { Clock::install(nullptr); }
    void init()
    {
        failOnQtWarnings();
        m_t = std::make_unique<TerminalFixture>();
    }
    void cleanup() { m_t.reset(); }

    void continueQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("continues");
        QTest::newRow("yes: a new selection") << int(shell::ResultYes) << true;
        QTest::newRow("no: the page ends") << int(shell::ResultNo) << false;
    }
    void continueQuestion()
    {
        QFETCH(int, answer);
        QFETCH(bool, continues);
        start("UseContinueQuestion=1\r\nUseAutoTimeEntry=1\r\n");
        chooseOnCataloguePage();
        // The page and the service record history are its two tabs.
        QVERIFY(named<QPushButton>(QStringLiteral("LstNachKatalogSheetTabBTN")));
        QVERIFY(named<QPushButton>(QStringLiteral("LstNachHistorieTabBTN")));
        // The question comes up while "Fertig" is being handled, so its answer has to be queued
        // before the touch.
        m_t->prompter.answers = {answer};
        touch(named(QStringLiteral("FertigBTN")));
        QCOMPARE(m_t->prompter.shown.size(), 1);
        const shell::Message &asked = m_t->prompter.shown.first();
        QCOMPARE(asked.text, services::ui::continueQuestionText());
        QCOMPARE(asked.buttons, shell::Buttons(shell::Button::Yes | shell::Button::No));
        QCOMPARE(asked.defaultResult, int(shell::ResultNo));   // unattended, the page ends
        // Both residents' records are written whatever the answer; it decides only how the page
        // goes on.
        QCOMPARE(recordCount(), 2);
        data::PxTable t;
        QVERIFY(t.open(station(), QStringLiteral("PD_PFLNachweis.DB")));
        QVERIFY(t.first());
        // UseAutoTimeEntry=1 enters the time of the fixed clock. The resident-catalogue test below
        // runs without the setting and finds no start time.
        QCOMPARE(t.value(u"Beginn").toTime(), QTime(7, 35));
        // The end is logged just when the page really closes, so "yes" must leave no such line.
        const bool ended = eventLog().contains(QLatin1String("|PGM_End(OK): Leistungsnachweis (aus Katalog)"));
        QCOMPARE(ended, !continues);
        if (continues) {
            QCOMPARE(window()->currentPage(), shell::Page::LstNachKatalogSheet);
            QCOMPARE(named<QLabel>(QStringLiteral("PageControl4Header"))->text(),
                     QStringLiteral("Schritt 1 von 3 - Auswahl der Betreuten"));
            // After "yes" the residents are offered again with none pressed, and the service
            // buttons of the last round are gone.
            QVERIFY(gridButton(grids::Range::Residents, 1));
            QVERIFY(!gridButton(grids::Range::Residents, 1)->isDown());
            QVERIFY(!gridButton(grids::Range::Services, 1));
        } else {
            QCOMPARE(window()->currentPage(), shell::Page::PGMSelectSheet);
        }
    }

    void cancelWritesNothing()
    {
        start({});
        chooseOnCataloguePage();
        // The choices are complete at this point, so it is the cancelling alone that keeps the
        // table empty.
        touch(named(QStringLiteral("AbbruchBTN")));
        QCOMPARE(window()->currentPage(), shell::Page::PGMSelectSheet);
        QVERIFY(eventLog().contains(QLatin1String("|PGM_End(Cancel): Leistungsnachweis (aus Katalog)")));
        QCOMPARE(recordCount(), 0);
        // Leaving the page also clears its grid.
        QVERIFY(!gridButton(grids::Range::Residents, 1));
    }

    void nextNeedsAResident()
    {
        start({});
        touch(window()->programButton(QStringLiteral("PgmBTN4")));
        // No resident is touched before "next", so the page must show its message and stay on step
        // 1.
        touch(named(QStringLiteral("LstStepNextBTN")));
        QCOMPARE(m_t->prompter.texts(), QStringList{QStringLiteral("Bitte wählen Sie mindestens einen Betreuten aus.")});
        QCOMPARE(named<QLabel>(QStringLiteral("PageControl4Header"))->text(),
                 QStringLiteral("Schritt 1 von 3 - Auswahl der Betreuten"));
    }

    // The client's words of the plan page and the service history are those of the
    // login: the client's file is read at every login, not once at start-up.
    void clientWordsOfEveryLogin()
    {
        TerminalFixture::Options options;
        // These captions replace the house's words in the client's file; the second login below
        // runs with an empty section instead.
        options.clientSettings = "[Mandant]\r\nCap4=Bewohner\r\nCap6=Bewohner\r\nCap7=Bewohner\r\nCap9=Bewohner\r\n"
                                 "Cap30=Bewohnertermine\r\n";
        QVERIFY(m_t->start(options));
        // Collects four texts in a fixed order: step header, accessible name of the first work
        // place, the message for a missing choice and a column header of the history.
        const auto words = [this] {
            QStringList out;
            touch(window()->programButton(QStringLiteral("PgmBTN1")));
            // If the page did not open, its widgets could not be found. A marker text is returned
            // instead, which makes the comparison fail with a readable reason.
            if (window()->currentPage() != shell::Page::LstNachPlanSheet)
                return QStringList{QStringLiteral("<the plan page did not open>")};
            out << named<QLabel>(QStringLiteral("PlanStepHeader"))->text();
            out << named(QStringLiteral("PlanWorkPlace1"))->accessibleName();
            touch(named(QStringLiteral("PlanStepNextBtn")));
            // The prompter keeps the messages of the earlier login too, so the last one is taken.
            out << m_t->prompter.texts().value(m_t->prompter.texts().size() - 1);
            touch(named(QStringLiteral("LstNachHistorieTabBTN")));
            auto *history = qobject_cast<services::ui::ServiceHistoryPage *>(window()->page(shell::Page::LstNachHistorie));
            out << history->model()->headerData(services::ui::HistoryModel::Betreuter, Qt::Horizontal, Qt::DisplayRole).toString();
            // Back to the program selection, from where the second call starts again.
            touch(named(QStringLiteral("AbbruchBTN")));
            return out;
        };
        QVERIFY(m_t->logInByKey());
        QCOMPARE(words(), QStringList({QStringLiteral("Schritt 1 von 3 - Auswahl der Bewohner"),
                                       QStringLiteral("1. Bewohner auswählen ..."),
                                       QStringLiteral("Bitte wählen Sie mindestens einen Bewohner aus."),
                                       QStringLiteral("Bewohner")}));
        QVERIFY(m_t->logOutByKey());
        // The main program goes back to the house's words.
        QVERIFY(writeBytes(m_t->tree() + QStringLiteral("/1/1.INI"), "[Mandant]\r\n"));
        QVERIFY(m_t->logInByKey());
        QCOMPARE(words(), QStringList({QStringLiteral("Schritt 1 von 3 - Auswahl der Betreuten"),
                                       QStringLiteral("1. Betreute auswählen ..."),
                                       QStringLiteral("Bitte wählen Sie mindestens einen Betreuten aus."),
                                       QStringLiteral("Betreuter")}));
    }

    // "Info" on a service of the residents' own catalogues that has remarks shows it
    // read-only, with the resident's name.
    void residentCatalogueInfo()
    {
        start({});
        touch(window()->programButton(QStringLiteral("PgmBTN7")));
        touch(gridButton(grids::Range::Residents, 0));
        touch(named(QStringLiteral("BTRLstKatStepNextBTN")));
        touch(gridButton(grids::Range::Shifts, 0));
        touch(named(QStringLiteral("BTRLstKatStepNextBTN")));
        // The grid has to offer a service with remarks and one without; the hint "Y" marks those
        // with. The loop keeps the last button of each kind.
        grids::ui::GridButton *withRemarks = nullptr;
        grids::ui::GridButton *without = nullptr;
        for (int n = 1; gridButton(grids::Range::PlannedServices, n); ++n) {
            grids::ui::GridButton *b = gridButton(grids::Range::PlannedServices, n);
            (b->hint() == QLatin1String("Y") ? withRemarks : without) = b;
        }
        QVERIFY(withRemarks && without);
        QPushButton *info = window()->infoButton();
        // The service without remarks is touched first, to see the button disabled before the
        // other service enables it.
        touch(without);
        QVERIFY(!info->isEnabled());
        touch(withRemarks);
        QVERIFY(info->isEnabled());
        QString caption, remarks;
        bool readOnly = false;
        // The handler is set up before "Info" is touched and closes the window itself. The touch
        // returns after that, which is why the flag can be checked without waiting.
        const auto ran = test::whenShown<services::ui::TLstgInfoScreen>([&](services::ui::TLstgInfoScreen *w) {
            caption = w->findChild<QLabel *>(QStringLiteral("LstInfoTabCaption"))->text();
            remarks = w->findChild<QTextEdit *>(QStringLiteral("IndividualEdit"))->toPlainText();
            readOnly = w->findChild<QLineEdit *>(QStringLiteral("AnzahlEdit"))->isReadOnly();
            w->findChild<QPushButton *>(QStringLiteral("FertigBtn"))->click();
        });
        touch(info);
        QVERIFY(*ran);
        // A service's caption has three lines, with shift, resident and service; section 1 is the
        // second line, the resident's name.
        QCOMPARE(caption, QStringLiteral("Informationen zu einer geplanten Leistung von ")
                              + withRemarks->caption().section(u'\n', 1, 1));
        QVERIFY(!remarks.isEmpty());
        QVERIFY(readOnly);
        touch(named(QStringLiteral("AbbruchBTN")));
        QCOMPARE(window()->currentPage(), shell::Page::PGMSelectSheet);
    }

    // The end of the resident-catalogue page drops the copies of catalogue and options:
    // a requirement the main program adds between two pages is checked on the second.
    void residentCataloguePageReadsChangedOptions()
    {
        start({});
        // Records the first service of the same resident from start to end. It runs twice, before
        // and after the options change, so that any difference comes from the options.
        auto recordFirstService = [this] {
            touch(window()->programButton(QStringLiteral("PgmBTN7")));
            QCOMPARE(window()->currentPage(), shell::Page::LstNachBTRKatalogSheet);
            // Searched for again in each run, as the grid is built anew with the page.
            grids::ui::GridButton *first = firstResidentWithOwnCatalogue();
            QVERIFY(first);
            touch(first);
            touch(named(QStringLiteral("BTRLstKatStepNextBTN")));
            // The second "next" needs no touch on a shift, because the current one is already
            // chosen.
            touch(named(QStringLiteral("BTRLstKatStepNextBTN")));
            touch(gridButton(grids::Range::PlannedServices, 1));
            touch(named(QStringLiteral("FertigBTN")));
            QCOMPARE(window()->currentPage(), shell::Page::PGMSelectSheet);
        };
        recordFirstService();
        data::PxTable t;
        QVERIFY(t.open(station(), QStringLiteral("PD_PFLNachweis.DB")));
        QCOMPARE(t.recordCount(), 1);
        QVERIFY(t.first());
        QCOMPARE(t.value(u"Erledvon").toString(), QStringLiteral("SB"));
        // The requirement below is attached to exactly this service, so its number is taken from
        // the record and not assumed.
        const int service = t.value(u"INTLSTNR").toInt();
        // Closed so that the second run can write to the table, and opened afresh afterwards to
        // see the new record.
        t.close();

        // Now the service needs a blood pressure of the signer; hers of today has none.
        demo::DemoTreeOptions replace;
        // The station already has an options table, and this one is to take its place.
        replace.replace = true;
        QString error;
        QVERIFY2(demo::createTable(station(), demo::tables::pdLstOptions(),
                                   {{{QStringLiteral("LstNr"), service},
                                     {QStringLiteral("KZ2"), true},
                                     {QStringLiteral("Strg5"), QStringLiteral("F")}}},
                                   replace, &error),
                 qPrintable(error));
        // Messages of the first run are dropped, so that the count below covers the second run
        // alone.
        m_t->prompter.shown.clear();
        recordFirstService();
        const QStringList told = m_t->prompter.texts();
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains(QLatin1String("(Bereich:Blutdruck)")), qPrintable(told.first()));
        QVERIFY(t.open(station(), QStringLiteral("PD_PFLNachweis.DB")));
        QCOMPARE(t.recordCount(), 2);
        // The newest record is the last one. It is the same service and was stored despite the
        // unmet requirement, but without a signer.
        QVERIFY(t.last());
        QCOMPARE(t.value(u"INTLSTNR").toInt(), service);
        QCOMPARE(t.value(u"Erledvon").toString(), QString());
    }

    void residentCataloguePage()
    {
        start({});
        touch(window()->programButton(QStringLiteral("PgmBTN7")));
        QCOMPARE(window()->currentPage(), shell::Page::LstNachBTRKatalogSheet);
        QVERIFY(eventLog().contains(QLatin1String("|PGM_Start: Leistungsnachweis (aus Katalog des Betreuten)")));
        grids::ui::GridButton *first = firstResidentWithOwnCatalogue();
        QVERIFY(first);
        touch(first);
        touch(named(QStringLiteral("BTRLstKatStepNextBTN")));
        QCOMPARE(named<QLabel>(QStringLiteral("BTRKatMasterHeader"))->text(),
                 QStringLiteral("Schritt 2 von 3 - Auswahl der Schicht(en)"));
        // The current shift starts chosen.
        QVERIFY(gridButton(grids::Range::Shifts, QStringLiteral("Frühschicht"))->color() == grids::colors::selected);
        {
            // Reading the residents' catalogues, then building their buttons.
            WaitingWindows waiting;
            touch(named(QStringLiteral("BTRLstKatStepNextBTN")));
            QCOMPARE(waiting.titles, QStringList({QStringLiteral("Bitte warten ... ermittle Daten."),
                                                  QStringLiteral("Bitte warten ...")}));
        }
        // Both waiting windows have to be closed by now; one left open would block the page.
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(named<QLabel>(QStringLiteral("BTRKatMasterHeader"))->text(),
                 QStringLiteral("Schritt 3 von 3 - Auswahl der Leistung(en)"));
        // The first resident's three early services; the one from tomorrow is not offered.
        auto *service = gridButton(grids::Range::PlannedServices, 1);
        QVERIFY(service);
        // The grid numbers its buttons from 1 without gaps, so a missing fourth button means that
        // three are offered.
        QVERIFY(!gridButton(grids::Range::PlannedServices, 4));
        // The hint of a resident's button holds his name, which the service's caption repeats in
        // its second line.
        QVERIFY2(service->caption().startsWith(QStringLiteral("(Frühschicht)\n") + first->hint() + QLatin1Char('\n')),
                 qPrintable(service->caption()));
        touch(service);
        touch(named(QStringLiteral("FertigBTN")));
        QCOMPARE(window()->currentPage(), shell::Page::PGMSelectSheet);
        QVERIFY(eventLog().contains(QLatin1String("|PGM_End(OK): Leistungsnachweis (aus Katalog des Betreuten)")));
        data::PxTable t;
        QVERIFY(t.open(station(), QStringLiteral("PD_PFLNachweis.DB")));
        QCOMPARE(t.recordCount(), 1);
        QVERIFY(t.first());
        QCOMPARE(t.value(u"BNR").toInt(), first->tag());
        QCOMPARE(t.value(u"KBZ").toString(), first->hint());
        QCOMPARE(t.value(u"Schicht").toString(), QStringLiteral("Frühschicht"));
        QCOMPARE(t.value(u"Erledvon").toString(), QStringLiteral("SB"));
        // Automatic time entry is not set here, so the start time stays blank.
        QVERIFY(!t.value(u"Beginn").isValid());
        QVERIFY(service->caption().endsWith(t.value(u"Anzahl").toString() + QStringLiteral(" x ")
                                            + t.value(u"LstName").toString()));
    }
};

// The terminal's windows need a full QApplication.
QTEST_MAIN(TestServicePages)
#include "tst_servicepages.moc"
