// The terminal process in-process on a demo installation: login and logout
// completion, the program buttons by the rights of whoever logs in, the shift in the
// status bar, and the idle screen's tap reaching the key reader.
#include "app/terminal.h"
#include "common/clock.h"
#include "data/paradox/pxtable.h"
#include "fixtures.h"
#include "grids/ui/buttongrid.h"
#include "qtwarnings.h"
#include "residents/residentlist.h"
#include "services/ui/serviceinfo.h"
#include "shell/ui/mainwindow.h"
#include "terminalfixture.h"
#include "users/telegramreceiver.h"
#include "whenshown.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace trovix;
using namespace trovix::test;

namespace {

const QDateTime kMorning(QDate(2026, 12, 14), QTime(10, 0));
const QString kNurseKey = TerminalFixture::nurseKey();
const QString kHelperKey = TerminalFixture::helperKey();

// Builds the text form of a key telegram with the closing carriage return, for a test that calls
// handleKeyMessage() directly. Tests that go through the simulated reader send telegramBytes()
// instead.
QString keyMessage(const QString &key)
{
    return users::TelegramReceiver::telegramText(key) + QLatin1Char('\r');
}

} // namespace

// Runs the terminal inside the test process, so that its state can be read directly beside what
// the window shows and the log files hold. A test sets its options, calls start(), then logs in
// through the simulated reader, the test key or a direct key message. Texts are compared in German
// exactly as the user sees them.
class TestTerminal : public QObject {
    Q_OBJECT

    FixedClock m_clock{kMorning};
    // Made in init() and dropped in cleanup(). The accessors below dereference it unchecked, so
    // they may be used only between those two.
    std::unique_ptr<TerminalFixture> m_t;

    app::Terminal &terminal() const { return m_t->terminal(); }
    shell::ui::MainWindow *window() const { return m_t->window(); }
    QString eventLog() const { return m_t->eventLog(); }
    // Before the first login the log is in the program folder.
    QString startLog() const
    {
        // Year and month are fixed in the name, so this finds the log only while the clock stands
        // in December 2026. The bytes are decoded as Latin-1.
        return QString::fromLatin1(readBytes(m_t->tree() + QStringLiteral("/TRVX_202612.log")));
    }
    QString logLine(const QString &user, const QString &event) const
    {
        // Only the tail of a log line, so callers compare with endsWith(). The three values go
        // into one arg() call, which replaces them in a single pass: a percent sign inside an
        // event text is not taken for a placeholder.
        return QStringLiteral("|%1|Terminal-ID#%2|%3").arg(user, terminal().context().terminalId, event);
    }
    QPushButton *button(const QString &name) const { return m_t->named<QPushButton>(name); }
    QString label(const QString &name) const
    {
        // A missing label yields a text such as "<no ShiftPanel>", so the comparison fails with
        // the name in its output instead of crashing on a null pointer.
        auto *l = m_t->named<QLabel>(name);
        return l ? l->text() : QStringLiteral("<no %1>").arg(name);
    }

    // The terminal on the demo tree for client 1, the idle screen up.
    void start(TerminalFixture::Options options = {})
    {
        QVERIFY(m_t->start(options));
        // The idle cover is the common starting point: nobody is logged in yet, and the tests
        // check later whether it has gone or come back.
        QVERIFY(window()->idleCoverShown());
    }

private Q_SLOTS:
    // The clock is a member of this object and is installed by address for the whole run.
    // cleanupTestCase() takes it out again before the object is destroyed.
    void initTestCase() { Clock::install(&m_clock); }
    void cleanupTestCase() { Clock::install(nullptr); }
    void init()
    {
        // Qt Test calls init() before every test function and again for every data row, so rows do
        // not share a fixture.
        failOnQtWarnings();
        m_t = std::make_unique<TerminalFixture>();
    }
    void cleanup()
    {
        // The fixture goes first, while the clock still shows the time the test left it at. Only
        // then is the clock set back, because some tests move it and the next one counts on 10:00.
        m_t.reset();
        m_clock.set(kMorning);
    }

    // Alt+F9 with the test key of the third start parameter, without a reader.
    void testKeyLogsInAndOut()
    {
        // With the reader off, the key from the extra start argument is the only way in.
        // sendTestKey() works as a toggle: the first call logs the nurse in, the second one
        // further down logs her out.
        TerminalFixture::Options options;
        options.keyReader = false;
        options.extraArguments = {kNurseKey};
        start(options);
        terminal().sendTestKey();
        // Checked without waiting: the login has to be complete when sendTestKey() returns.
        QVERIFY(terminal().currentLogin().isLoggedIn());
        QVERIFY(!window()->idleCoverShown());
        QCOMPARE(window()->windowTitle(),
                 QStringLiteral("ZRB Kurvanto TROVIX - Mandant: (1) Haus Abendsonne - Station: Rosengarten - Benutzer: SB"));
        QCOMPARE(label(QStringLiteral("LoginPanel")),
                 QStringLiteral("Mandant: (1) Haus Abendsonne - Station: Rosengarten    -    Benutzer: SB"));
        QCOMPARE(label(QStringLiteral("ShiftPanel")), QStringLiteral("Frühschicht"));
        QCOMPARE(button(QStringLiteral("PgmBTN3"))->text(), QStringLiteral("Informationen zum Betreuten"));
        for (int i = 1; i <= 14; ++i)
            QVERIFY2(button(QStringLiteral("PgmBTN%1").arg(i))->isEnabled(), qPrintable(QString::number(i)));
        QVERIFY(eventLog().contains(QStringLiteral("|1|1|SB|")));
        // Either line end is accepted, but the event must be the last thing on its line.
        QVERIFY(eventLog().contains(QStringLiteral("|angemeldet\r\n")) || eventLog().contains(QStringLiteral("|angemeldet\n")));
        // Then which lock files of Borland's engine lie in the folders of the tables.
        QVERIFY2(eventLog().trimmed().endsWith(QStringLiteral("|SB|Terminal-ID#%1|BDE-Sperrdateien: Programmordner keine; "
                                                              "Mandantenordner keine; Stationsordner keine")
                                                   .arg(terminal().context().terminalId)),
                 qPrintable(eventLog()));

        // The options page is open to the nurse (right 41).
        QVERIFY(window()->touchButton(QStringLiteral("PgmBTN15")));
        // PgmBTN15 opens the page that carries DPBtn1, so the two touches must come in this order.
        QVERIFY(window()->touchButton(QStringLiteral("DPBtn1")));
        QCOMPARE(window()->currentPage(), shell::Page::OptionsPage);
        window()->cancelPage();

        terminal().sendTestKey();  // taken off
        QVERIFY(!terminal().currentLogin().hasUser());
        QVERIFY(window()->idleCoverShown());
        QCOMPARE(window()->windowTitle(), shell::ui::MainWindow::loggedOutCaption());
        QCOMPARE(label(QStringLiteral("ShiftPanel")), QString());
        QVERIFY(eventLog().contains(QStringLiteral("|abgemeldet")));
        // Logged out, a touch on a program button opens nothing.
        QVERIFY(!window()->touchButton(QStringLiteral("PgmBTN15")));
        // Covers the whole test: neither the login, the options page nor the touch after logout
        // may have raised a message.
        QVERIFY(m_t->prompter.shown.isEmpty());
    }

    // The client check refuses her at this station: what was shown and her logout are
    // in the log under her name.
    void refusedKeyLoginIsLogged()
    {
        TerminalFixture::Options options;
        // The demo installation has no station 9. The start itself still succeeds and reaches the
        // idle screen; the refusal comes only with the login.
        options.station = QStringLiteral("9");
        start(options);
        // The answer has to be laid ready before the key is sent, because the message comes up
        // while the login is being handled.
        m_t->prompter.answers = {shell::ResultOk};   // she touches "OK"
        // Waits for the message and not for a login, since this login is refused and
        // currentLogin() would stay empty.
        QVERIFY(m_t->reader().sendUntil(users::TelegramReceiver::telegramBytes(kNurseKey),
                                        [this] { return !m_t->prompter.shown.isEmpty(); }));
        QVERIFY(!terminal().currentLogin().hasUser());
        QCOMPARE(m_t->prompter.texts(), QStringList{QStringLiteral("Die angeforderte Station (9) wurde nicht gefunden!")});
        // The refused login leaves its lines in the log of the program folder, so startLog() is
        // read here and not eventLog().
        const QString log = startLog();
        const QStringList lines = log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Exactly three lines in this order: the message, the result of her touch on "OK", and the
        // logout. An additional line fails the test as much as a missing one.
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines.at(0).endsWith(
                     logLine(QStringLiteral("SB"), QStringLiteral("MSDLG: Die angeforderte Station (9) wurde nicht gefunden!"))),
                 qPrintable(log));
        QVERIFY(lines.at(1).endsWith(logLine(QStringLiteral("SB"), QStringLiteral("MSDLG_Result 1"))));
        QVERIFY(lines.at(2).endsWith(logLine(QStringLiteral("SB"), QStringLiteral("abgemeldet"))));
        // Logged out again: nothing more is written in her name.
        window()->touchButton(QStringLiteral("PgmBTN15"));
        // An event written with nobody logged in must leave the file unchanged, which the
        // comparison with the earlier copy shows.
        terminal().writeEvent(QStringLiteral("nach der Abmeldung"));
        QCOMPARE(startLog(), log);
    }

    void printFooterCarriesTheLoginName()
    {
        start();
        QVERIFY(m_t->logInByKey());
        // The footer already carries the time and the user right after the login, before a page
        // has been opened.
        QCOMPARE(terminal().context().printFooter,
                 QStringLiteral("ZRB Trovix Pflegedokumentation (c) 2026 | am/von: 14.12.2026 (10:00) / SB"));
        // 600 seconds take the clock from 10:00 to 10:10. After a page has been opened and
        // cancelled the footer must show the new time, so it is not fixed at login.
        m_clock.set(kMorning.addSecs(600));
        QVERIFY(window()->touchButton(QStringLiteral("PgmBTN15")));
        window()->cancelPage();
        QCOMPARE(terminal().context().printFooter,
                 QStringLiteral("ZRB Trovix Pflegedokumentation (c) 2026 | am/von: 14.12.2026 (10:10) / SB"));
    }

    // A record made on a page carries the moment, the resident, the nurse and her shift.
    void newRecordsStampedWithLoginAndShift()
    {
        start();
        QVERIFY(m_t->logInByKey());
        residents::ResidentList &residents = terminal().residentList();
        QVERIFY(residents.BuildResidentList());
        // locate() only moves the table's cursor; TakeCurrentResident() then makes that row the
        // chosen resident. Without the second call the stamp would have no resident 5 to write.
        QVERIFY(residents.table().locate(QStringLiteral("INTNR"), 5));
        residents.TakeCurrentResident();
        QCOMPARE(residents.current().intnr, 5);
        // The 33 seconds are there on purpose: the stored time must be 10:41, so the stamp cuts to
        // the minute.
        m_clock.set(QDateTime(kMorning.date(), QTime(10, 41, 33)));
        const QString station = m_t->stationFolder();
        // A table made for this test with just the columns the stamp fills. Their order matters,
        // because the checks below address the values by position, 0 for the date up to 5 for the
        // shift colour.
        QVERIFY(makeTable(station, QStringLiteral("PD_Probe.DB"),
                          QStringLiteral("Datum:D,Zeit:T,BNR:I,KUERZEL:A20,SCHICHT:A30,SCHICHTCOLOR:A20")));
        {
            // The inner block closes the table before readAll() opens the same file. No field is
            // set by hand between insert() and post(), so whatever the row holds comes from the
            // stamper.
            data::PxTable table;
            QVERIFY(table.open(station, QStringLiteral("PD_Probe.DB")));
            QString error;
            QVERIFY2(terminal().recordStamper().insert(table, &error), qPrintable(error));
            QVERIFY(table.post());
        }
        const QList<data::Record> rows = readAll(station, QStringLiteral("PD_Probe.DB"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().mid(0, 5), (data::Record{kMorning.date(), QTime(10, 41), 5, QStringLiteral("SB"),
                                                       QStringLiteral("Frühschicht")}));
        // The colour is compared with what the station reports instead of a fixed text. The check
        // for a non-empty value comes first, as two empty texts would also be equal.
        QVERIFY(!rows.first().at(5).toString().isEmpty());
        QCOMPARE(rows.first().at(5).toString(), terminal().station().currentShiftColorText());

        // Logged out: nobody is the author, no resident is chosen.
        QVERIFY(m_t->logOutByKey());
        QCOMPARE(terminal().recordStamper().current().loginName, QString());
        // -1 stands for no chosen resident; the logout must clear the choice of resident 5 made
        // above.
        QCOMPARE(terminal().recordStamper().current().residentNumber, -1);
    }

    // Without a session no login can work: the message, then the program ends. A key
    // table that cannot be made sets the abort flag, which ends it as well.
    void failedSessionEndsTheProgram_data()
    {
        QTest::addColumn<bool>("keyTableMissing");
        QTest::newRow("work folder gone") << false;
        QTest::newRow("GP_UserKey cannot be made") << true;
    }
    void failedSessionEndsTheProgram()
    {
        QFETCH(bool, keyTableMissing);
        start();
        if (keyTableMissing) {
            // The pattern takes the table's files whatever their extension. SOURCEDB is removed as
            // well, so that the login finds no GP_UserKey and cannot make one.
            for (const QString &name : QDir(m_t->tree()).entryList({QStringLiteral("GP_UserKey.*")}, QDir::Files))
                QVERIFY(QFile::remove(m_t->tree() + QLatin1Char('/') + name));
            QDir(m_t->tree() + QStringLiteral("/SOURCEDB")).removeRecursively();
        } else {
            // Removed only after start(), so the start-up succeeds and it is the session at login
            // that fails.
            QVERIFY(QDir(terminal().context().workFolder).removeRecursively());
        }
        // Makes sure the flag is still down. Were it already set, the wait below would end at once
        // and prove nothing about the key.
        QVERIFY(!terminal().context().abort);
        QVERIFY(m_t->reader().sendUntil(users::TelegramReceiver::telegramBytes(kNurseKey),
                                        [this] { return terminal().context().abort; }));
        QCOMPARE(m_t->prompter.shown.size(), 1);
        // The window closes some time after the flag is set, so this check keeps the event loop
        // running and tries again until its time-out.
        QTRY_VERIFY(!window()->isVisible());
        QVERIFY(!terminal().currentLogin().hasUser());
    }

    // The client's words reach every caption that carries one, the options page too.
    void clientTermsAfterLogin()
    {
        TerminalFixture::Options options;
        // Stands in for the client's settings file. Each word can be followed to a caption: Cap21
        // "Wohnbereich" turns up in UseStationChange, Cap25 "Pflegeprozess" in T_15. Without these
        // entries PgmBTN3 reads "Informationen zum Betreuten", as testKeyLogsInAndOut() expects.
        options.clientSettings = "[Mandant]\r\nCap4=Bewohner\r\nCap5=Bewohners\r\nCap6=Bewohner\r\nCap8=Bewohner\r\n"
                                 "Cap21=Wohnbereich\r\nCap25=Pflegeprozess\r\n";
        start(options);
        QVERIFY(m_t->logInByKey());
        QCOMPARE(button(QStringLiteral("PgmBTN3"))->text(), QStringLiteral("Informationen zum Bewohner"));
        QCOMPARE(button(QStringLiteral("PgmBTN7"))->text(), QStringLiteral("Leistungsnachweis (aus Katalog des Bewohners)"));
        shell::OptionsPage *page = window()->optionsPage();
        QVERIFY(page);
        // Looks a control up by its key. One that is missing or is not a button gives "<no T_2>"
        // or the like, since qobject_cast turns both into null.
        auto caption = [page](const char *key) {
            auto *box = qobject_cast<QAbstractButton *>(page->control(QLatin1String(key)));
            return box ? box->text() : QStringLiteral("<no %1>").arg(QLatin1String(key));
        };
        QCOMPARE(caption("T_2"), QStringLiteral("Termine Bewohner"));
        QCOMPARE(caption("T_3"), QStringLiteral("Geburtstage Bewohner"));
        QCOMPARE(caption("T_3_1"), QStringLiteral("Alter der Bewohner verbergen"));
        QCOMPARE(caption("T_15"), QStringLiteral("Überprüfung Pflegeprozess"));
        QCOMPARE(caption("UseStationChange"), QStringLiteral("Wohnbereich wechseln an diesem Terminal erlauben"));
    }

    void secondUserGetsOwnRights()
    {
        start();
        QVERIFY(m_t->logInByKey(kNurseKey));
        // The same two buttons are read for both users: the nurse has 4 on each, the helper 2 on
        // PgmBTN10 and 1 on DPBtn1. A right left over from the first login would show up as a 4.
        QCOMPARE(window()->buttonRight(QStringLiteral("PgmBTN10")), 4);
        QCOMPARE(window()->buttonRight(QStringLiteral("DPBtn1")), 4);
        QVERIFY(m_t->logOutByKey());

        QVERIFY(m_t->logInByKey(kHelperKey));
        QCOMPARE(terminal().currentLogin().loginName, QStringLiteral("MK"));
        QCOMPARE(window()->buttonRight(QStringLiteral("PgmBTN10")), 2);
        // A right of 2 is enough to keep the button enabled.
        QVERIFY(button(QStringLiteral("PgmBTN10"))->isEnabled());
        QCOMPARE(window()->buttonRight(QStringLiteral("DPBtn1")), 1);
        // Right 41 at 1: the options page is refused with its message.
        QVERIFY(window()->touchButton(QStringLiteral("PgmBTN15")));
        window()->touchButton(QStringLiteral("DPBtn1"));
        QVERIFY(window()->currentPage() != shell::Page::OptionsPage);
        const QString refusal = QStringLiteral(
            "Sie können diesen Programmteil nicht aufrufen, da Sie keine oder unzureichende Zugangsberechtigungen für "
            "den Programmteil \"Mandantenstamm\" besitzen.");
        // One message in all, so opening the page with PgmBTN15 was still allowed and only DPBtn1
        // was refused.
        QCOMPARE(m_t->prompter.texts(), QStringList{refusal});
        QVERIFY(eventLog().contains(QStringLiteral("|MK|Terminal-ID#%1|MSDLG: ").arg(terminal().context().terminalId)
                                    + refusal));

        // The nurse's key while the helper is still logged in: he leaves first.
        window()->cancelPage();
        // There is no logOutByKey() before this on purpose: the login of the nurse has to bring
        // about the helper's logout, which the log line under MK proves.
        QVERIFY(m_t->logInByKey(kNurseKey));
        QCOMPARE(terminal().currentLogin().loginName, QStringLiteral("SB"));
        QVERIFY(eventLog().contains(QStringLiteral("|MK|Terminal-ID#%1|abgemeldet").arg(terminal().context().terminalId)));
        QCOMPARE(window()->buttonRight(QStringLiteral("PgmBTN10")), 4);
    }

    void ownKeyAgainChangesNothing()
    {
        start();
        QVERIFY(m_t->logInByKey());
        QVERIFY(window()->touchButton(QStringLiteral("PgmBTN15")));
        // Copied after the page was opened. A hidden logout and new login would add lines and
        // leave DPPage, so the unchanged log and page together show that nothing happened.
        const QString before = eventLog();
        // A garbled telegram came in between, so the reader reports her key again.
        terminal().handleKeyMessage(keyMessage(kNurseKey));
        QCOMPARE(terminal().currentLogin().loginName, QStringLiteral("SB"));
        QCOMPARE(window()->currentPage(), shell::Page::DPPage);
        QCOMPARE(eventLog(), before);
    }

    void workLocksReleasedAtLogoutAndShutdown_data()
    {
        QTest::addColumn<bool>("byShutdown");
        QTest::newRow("key taken off") << false;
        QTest::newRow("window closed") << true;
    }
    void workLocksReleasedAtLogoutAndShutdown()
    {
        QFETCH(bool, byShutdown);
        start();
        QVERIFY(m_t->logInByKey());
        // An empty result means the lock was obtained; it then exists as a file in the station
        // folder, which is what the test watches.
        QVERIFY(terminal().workLocks().acquire(data::WorkLocks::Kind::PT).isEmpty());
        const QString lock = m_t->stationFolder() + QLatin1Char('/') + data::WorkLocks::fileName(data::WorkLocks::Kind::PT);
        QVERIFY(QFile::exists(lock));
        if (byShutdown)
            window()->close();
        else
            QVERIFY(m_t->logOutByKey());
        // Holds for both rows: closing the window while the nurse is still logged in must remove
        // the file just as a logout does.
        QVERIFY(!QFile::exists(lock));
    }

    // "Fertig" and "Abbruch" of a page give back what the terminal holds.
    void pageEndReleasesWorkLocks_data()
    {
        QTest::addColumn<bool>("finish");
        QTest::newRow("Fertig") << true;
        QTest::newRow("Abbruch") << false;
    }
    void pageEndReleasesWorkLocks()
    {
        QFETCH(bool, finish);
        start();
        QVERIFY(m_t->logInByKey());
        QVERIFY(window()->touchButton(QStringLiteral("PgmBTN15")));
        QVERIFY(terminal().workLocks().acquire(data::WorkLocks::Kind::PT).isEmpty());
        const QString lock = m_t->stationFolder() + QLatin1Char('/') + data::WorkLocks::fileName(data::WorkLocks::Kind::PT);
        QVERIFY(QFile::exists(lock));
        if (finish)
            QVERIFY(window()->finishPage());
        else
            window()->cancelPage();
        QVERIFY(!QFile::exists(lock));
        // Ending a page gives back the lock but not the login, unlike the two cases of the test
        // before.
        QVERIFY(terminal().currentLogin().isLoggedIn());
    }

    void planPageTransfersUnderTheLock()
    {
        start();
        QVERIFY(m_t->logInByKey());
        const QString lock = m_t->stationFolder() + QLatin1Char('/') + data::WorkLocks::fileName(data::WorkLocks::Kind::PT);
        QVERIFY(window()->touchButton(QStringLiteral("PgmBTN1")));
        QCOMPARE(window()->currentPage(), shell::Page::LstNachPlanSheet);
        // The test acquires nothing itself, so the lock file must come from opening the plan page.
        // It stays while the page is open and is gone after cancelPage().
        QVERIFY(QFile::exists(lock));
        int today = 0;
        for (const data::Record &r : readAll(m_t->stationFolder(), QStringLiteral("PD_PFLTERMINE.DB"))) {
            // Column 2 holds the date of the planned service. At least one row must fall on the
            // clock's day, 14.12.2026, while the page is still open.
            if (r.value(2).toDate() == kMorning.date())
                ++today;
        }
        QVERIFY(today > 0);
        // The plan page and the service history are the page's two tabs.
        QVERIFY(m_t->named<QPushButton>(QStringLiteral("LstNachPlanSheetTabBTN")));
        QVERIFY(m_t->named<QPushButton>(QStringLiteral("LstNachHistorieTabBTN")));
        window()->cancelPage();
        QVERIFY(!QFile::exists(lock));
    }

    // The bottom bar's "Info" on the plan page: the planned service touched last, if it
    // has remarks, in the service information window, read-only.
    void infoShowsThePlannedServiceTouchedLast()
    {
        start();
        QVERIFY(m_t->logInByKey());
        QVERIFY(window()->touchButton(QStringLiteral("PgmBTN1")));
        QCOMPARE(window()->currentPage(), shell::Page::LstNachPlanSheet);
        // The plan page is worked through in steps: a choice, then PlanStepNextBtn, twice over.
        // Only after that are the planned services there to be searched for below.
        m_t->touch(m_t->named(QStringLiteral("BTR000")));
        m_t->touch(m_t->named(QStringLiteral("PlanStepNextBtn")));
        m_t->touch(m_t->named(QStringLiteral("SCH000")));
        m_t->touch(m_t->named(QStringLiteral("PlanStepNextBtn")));
        QPushButton *info = window()->infoButton();
        grids::ui::GridButton *withRemarks = nullptr;
        grids::ui::GridButton *without = nullptr;
        for (auto *b : window()->findChildren<grids::ui::GridButton *>()) {
            // Skips other grids' buttons and those with a negative tag. Among the rest the hint
            // "Y" marks a service with remarks; if several match, the last one found is used.
            if (!b->objectName().startsWith(QLatin1String("LSP")) || b->tag() < 0)
                continue;
            (b->hint() == QLatin1String("Y") ? withRemarks : without) = b;
        }
        QVERIFY2(withRemarks && without, "the demo plan has planned services with and without remarks");
        // Touched in this order, the button must go from disabled to enabled, which shows that it
        // follows the latest touch.
        m_t->touch(without);
        QVERIFY(!info->isEnabled());
        m_t->touch(withRemarks);
        QVERIFY(info->isEnabled());
        QString caption;
        bool readOnly = false;
        // Registered before the click that opens the window, because the handler has to read it
        // and close it with "Fertig". It only copies values out: a failing QVERIFY inside the
        // lambda would leave just the lambda.
        const auto ran = test::whenShown<services::ui::TLstgInfoScreen>([&](services::ui::TLstgInfoScreen *w) {
            caption = w->findChild<QLabel *>(QStringLiteral("LstInfoTabCaption"))->text();
            readOnly = w->findChild<QLineEdit *>(QStringLiteral("LstNameEdit"))->isReadOnly();
            w->findChild<QPushButton *>(QStringLiteral("FertigBtn"))->click();
        });
        QTest::mouseClick(info, Qt::LeftButton);
        // Without this check a window that did not open would show up only as an empty caption.
        QVERIFY(*ran);
        QVERIFY2(caption.startsWith(QLatin1String("Informationen zu einer geplanten Leistung von ")), qPrintable(caption));
        QVERIFY(readOnly);
        window()->cancelPage();
    }

    void catalogueOfTheFirstStation_data()
    {
        QTest::addColumn<QByteArray>("clientSettings");
        QTest::addColumn<QString>("catalogue");
        // Both rows run at station 2. By default its catalogue lies in its own folder;
        // LstKatalog=T moves it to the folder of station 1.
        QTest::newRow("own catalogue") << QByteArray() << "/1/2";
        QTest::newRow("shared catalogue") << QByteArray("[Mandant]\r\nLstKatalog=T\r\n") << "/1/1";
    }
    void catalogueOfTheFirstStation()
    {
        QFETCH(QByteArray, clientSettings);
        QFETCH(QString, catalogue);
        TerminalFixture::Options options;
        options.station = QStringLiteral("2");
        options.clientSettings = clientSettings;
        start(options);
        QVERIFY(m_t->logInByKey());
        // The station folder is the same in both rows, so the setting may shift the catalogue
        // alone.
        QVERIFY(terminal().session().folder(data::DatabaseSession::Folder::Station).endsWith(QStringLiteral("/1/2")));
        const QString folder = terminal().session().folder(data::DatabaseSession::Folder::Catalogue);
        // cleanPath() drops a trailing slash and resolves dots, so a folder given as ".../1/2/"
        // still ends with "/1/2".
        QVERIFY2(QDir::cleanPath(folder).endsWith(catalogue), qPrintable(folder));
        // Station 2's early shift runs 06:30-14:30 beside its day shift; the early wins.
        QCOMPARE(terminal().station().inr(), QStringLiteral("2"));
        QCOMPARE(label(QStringLiteral("ShiftPanel")), QStringLiteral("Frühschicht"));
    }

    void tapOnIdleScreenPollsTheReader()
    {
        TerminalFixture::Options options;
        // A short poll interval keeps the waits for the reader brief.
        options.pollMs = 40;
        start(options);
        QVERIFY(terminal().keyReader().isOpen());
        // The port is open but silent: polling starts with the tap, not with the start-up.
        QVERIFY(!terminal().keyReader().isPolling());

        QTest::mouseClick(window()->idleCover(), Qt::LeftButton, {}, QPoint(900, 700));
        QVERIFY(terminal().keyReader().isPolling());
        // As long as nobody has logged in, polling is bounded by a time-out, so a stray tap does
        // not keep it going.
        QVERIFY(terminal().keyReader().pollTimeoutRunning());
        // Waits up to five seconds for the poll to arrive at the simulated reader, so it is shown
        // to leave the port and not just to be switched on.
        QVERIFY(m_t->reader().waitToHear("3131", 5000));
        // Nothing new on the screen: still the idle cover.
        QVERIFY(window()->idleCoverShown());

        // The reader answers with keys; the terminal goes on polling until it reacts.
        QVERIFY(m_t->logInByKey(kNurseKey));
        // Logged in by key: polled until logout, no time-out.
        QVERIFY(terminal().keyReader().isPolling());
        // The login lifts the time-out, because polling must last until the key is taken off,
        // however long that is.
        QVERIFY(!terminal().keyReader().pollTimeoutRunning());
        // Another key without the removal in between: still polled afterwards, so that
        // the second user's removal is seen.
        QVERIFY(m_t->logInByKey(kHelperKey));
        QCOMPARE(terminal().currentLogin().loginName, QStringLiteral("MK"));
        QVERIFY(terminal().keyReader().isPolling());
        QVERIFY(!terminal().keyReader().pollTimeoutRunning());
        QVERIFY(m_t->logOutByKey());
        // The logout ends the polling as well, which brings the reader back to the state before
        // the tap.
        QVERIFY(!terminal().keyReader().isPolling());
        QVERIFY(window()->idleCoverShown());
    }
};

// The tests use real widgets, so they need the application object this macro creates before
// running them. The .moc include after it is required because the Q_OBJECT class is declared in a
// .cpp file.
QTEST_MAIN(TestTerminal)
#include "tst_terminal.moc"
