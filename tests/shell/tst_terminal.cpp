// The terminal process in-process on a demo installation: login and logout
// completion, the program buttons by the rights of whoever logs in, the shift in the
// status bar, and the idle screen's tap reaching the key reader.
#include "app/terminal.h"
#include "residents/residentlist.h"
#include "common/clock.h"
#include "demotree.h"
#include "fixtures.h"
#include "grids/ui/buttongrid.h"
#include "services/ui/serviceinfo.h"
#include "shell/ui/idlescreen.h"
#include "whenshown.h"
#include "shell/ui/mainwindow.h"
#include "shell/ui/messagedialog.h"
#include "users/telegramreceiver.h"
#include "data/paradox/pxtable.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using namespace trovix;
using namespace trovix::test;

namespace {

const QDateTime kMorning(QDate(2026, 12, 14), QTime(10, 0));
const QString kNurseKey = QStringLiteral("0A1B2C3D4E5F");
const QString kHelperKey = QStringLiteral("1F2E3D4C5B6A");

QString keyMessage(const QString &key)
{
    return users::TelegramReceiver::telegramText(key) + QLatin1Char('\r');
}

// Touches "OK" on every message box of the terminal as soon as it is up, so that a
// test does not wait out each box's own time. What the boxes said is in the event log.
class MessageBoxCloser {
public:
    MessageBoxCloser()
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (auto *box = qobject_cast<shell::MessageBoxDialog *>(window); box && box->isVisible()) {
                    ++closed;
                    box->done(shell::ResultOk);
                }
            }
        });
        m_poll.start(5);
    }
    int closed = 0;

private:
    QTimer m_poll;
};

} // namespace

class TestTerminal : public QObject {
    Q_OBJECT

    FixedClock m_clock{kMorning};
    std::unique_ptr<QTemporaryDir> m_dir;
    shell::TimedMessageDialog m_dialog;
    std::unique_ptr<app::Terminal> m_terminal;

    QString tree() const { return m_dir->filePath(QStringLiteral("tree")); }
    QString eventLog() const
    {
        return QString::fromLatin1(readBytes(tree() + QStringLiteral("/1/EventLog/TRVX_202612.log")));
    }
    // Before the first login the log is in the program folder.
    QString startLog() const { return QString::fromLatin1(readBytes(tree() + QStringLiteral("/TRVX_202612.log"))); }
    QString logLine(const QString &user, const QString &event) const
    {
        return QStringLiteral("|%1|Terminal-ID#%2|%3").arg(user, m_terminal->context().terminalId, event);
    }
    shell::ui::MainWindow *window() const { return m_terminal->window(); }
    QPushButton *button(const QString &name) const { return window()->findChild<QPushButton *>(name); }
    QString label(const QString &name) const
    {
        auto *l = window()->findChild<QLabel *>(name);
        return l ? l->text() : QStringLiteral("<no %1>").arg(name);
    }

    // A demo tree and a terminal started on it for client 1, station 1.
    void start(const QByteArray &lockSection, const QStringList &extraArguments = {},
               const QString &station = QStringLiteral("1"), const QByteArray &clientSettings = {})
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        demo::DemoTreeOptions options;
        options.today = kMorning.date();
        QString error;
        QVERIFY2(demo::buildDemoTree(tree(), options, &error), qPrintable(error));
        if (!clientSettings.isEmpty())
            QVERIFY(writeBytes(tree() + QStringLiteral("/1/1.INI"), clientSettings));
        QVERIFY(writeBytes(m_dir->filePath(QStringLiteral("data/ZRB/Kurvanto/DuzirUreduzid.INI")),
                           "[Lock]\r\n" + lockSection));
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("tmp"))));
        shell::StartEnvironment env;
        env.programFolder = tree();
        env.tempFolder = m_dir->filePath(QStringLiteral("tmp"));
        env.appDataFolder = m_dir->filePath(QStringLiteral("data"));
        env.arguments = QStringList{QStringLiteral("1"), station} + extraArguments;
        m_terminal = std::make_unique<app::Terminal>(m_dialog);
        QVERIFY(m_terminal->start(env, QRect(0, 0, 1024, 768)));
        QVERIFY(window()->idleCoverShown());
    }

private Q_SLOTS:
    void initTestCase() { Clock::install(&m_clock); }
    void cleanupTestCase() { Clock::install(nullptr); }
    void cleanup()
    {
        if (m_terminal && window())
            window()->close();
        m_terminal.reset();
        m_dir.reset();
        m_clock.set(kMorning);
    }

    void testKeyLogsInAndOut()
    {
        start("UseUSB=1\r\nUseCom=0\r\n", {kNurseKey});
        m_terminal->sendTestKey();
        QVERIFY(m_terminal->currentLogin().isLoggedIn());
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
        QVERIFY(eventLog().contains(QStringLiteral("|angemeldet\r\n")) || eventLog().contains(QStringLiteral("|angemeldet\n")));
        // Then which lock files of Borland's engine lie in the folders of the tables.
        QVERIFY2(eventLog().trimmed().endsWith(QStringLiteral("|SB|Terminal-ID#%1|BDE-Sperrdateien: Programmordner keine; "
                                                              "Mandantenordner keine; Stationsordner keine")
                                                   .arg(m_terminal->context().terminalId)),
                 qPrintable(eventLog()));

        // The options page is open to the nurse (right 41).
        QVERIFY(window()->touchButton(QStringLiteral("PgmBTN15")));
        QVERIFY(window()->touchButton(QStringLiteral("DPBtn1")));
        QCOMPARE(window()->currentPage(), shell::Page::OptionsPage);
        window()->cancelPage();

        m_terminal->sendTestKey();  // taken off
        QVERIFY(!m_terminal->currentLogin().hasUser());
        QVERIFY(window()->idleCoverShown());
        QCOMPARE(window()->windowTitle(), shell::ui::MainWindow::loggedOutCaption());
        QCOMPARE(label(QStringLiteral("ShiftPanel")), QString());
        QVERIFY(eventLog().contains(QStringLiteral("|abgemeldet")));
        // Logged out, a touch on a program button opens nothing.
        QVERIFY(!window()->touchButton(QStringLiteral("PgmBTN15")));
    }

    // The client check refuses her at this station: what was shown and her logout are
    // in the log under her name.
    void refusedKeyLoginIsLogged()
    {
        start("UseUSB=1\r\nUseCom=0\r\n", {kNurseKey}, QStringLiteral("9"));
        MessageBoxCloser closer;
        m_terminal->sendTestKey();
        QVERIFY(!m_terminal->currentLogin().hasUser());
        QCOMPARE(closer.closed, 1);
        const QString log = startLog();
        const QStringList lines = log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines.at(0).endsWith(
                     logLine(QStringLiteral("SB"), QStringLiteral("MSDLG: Die angeforderte Station (9) wurde nicht gefunden!"))),
                 qPrintable(log));
        QVERIFY(lines.at(1).endsWith(logLine(QStringLiteral("SB"), QStringLiteral("MSDLG_Result 1"))));
        QVERIFY(lines.at(2).endsWith(logLine(QStringLiteral("SB"), QStringLiteral("abgemeldet"))));
        // Logged out again: nothing more is written in her name.
        window()->touchButton(QStringLiteral("PgmBTN15"));
        m_terminal->writeEvent(QStringLiteral("nach der Abmeldung"));
        QCOMPARE(startLog(), log);
    }

    void printFooterCarriesTheLoginName()
    {
        start("UseUSB=1\r\nUseCom=0\r\n", {kNurseKey});
        m_terminal->sendTestKey();
        QVERIFY(m_terminal->currentLogin().isLoggedIn());
        QCOMPARE(m_terminal->context().printFooter,
                 QStringLiteral("ZRB Trovix Pflegedokumentation (c) 2026 | am/von: 14.12.2026 (10:00) / SB"));
        m_clock.set(kMorning.addSecs(600));
        QVERIFY(window()->touchButton(QStringLiteral("PgmBTN15")));
        window()->cancelPage();
        QCOMPARE(m_terminal->context().printFooter,
                 QStringLiteral("ZRB Trovix Pflegedokumentation (c) 2026 | am/von: 14.12.2026 (10:10) / SB"));
    }

    // A record made on a page carries the moment, the resident, the nurse and her shift.
    void newRecordsStampedWithLoginAndShift()
    {
        start("UseUSB=1\r\nUseCom=0\r\n", {kNurseKey});
        m_terminal->sendTestKey();
        QVERIFY(m_terminal->currentLogin().isLoggedIn());
        residents::ResidentList &residents = m_terminal->residentList();
        QVERIFY(residents.BuildResidentList());
        QVERIFY(residents.table().locate(QStringLiteral("INTNR"), 5));
        residents.TakeCurrentResident();
        QCOMPARE(residents.current().intnr, 5);
        m_clock.set(QDateTime(kMorning.date(), QTime(10, 41, 33)));
        const QString station = tree() + QStringLiteral("/1/1");
        QVERIFY(makeTable(station, QStringLiteral("PD_Probe.DB"),
                          QStringLiteral("Datum:D,Zeit:T,BNR:I,KUERZEL:A20,SCHICHT:A30,SCHICHTCOLOR:A20")));
        {
            data::PxTable table;
            QVERIFY(table.open(station, QStringLiteral("PD_Probe.DB")));
            QString error;
            QVERIFY2(m_terminal->recordStamper().insert(table, &error), qPrintable(error));
            QVERIFY(table.post());
        }
        const QList<data::Record> rows = readAll(station, QStringLiteral("PD_Probe.DB"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().mid(0, 5), (data::Record{kMorning.date(), QTime(10, 41), 5, QStringLiteral("SB"),
                                                       QStringLiteral("Frühschicht")}));
        QVERIFY(!rows.first().at(5).toString().isEmpty());
        QCOMPARE(rows.first().at(5).toString(), m_terminal->station().currentShiftColorText());

        // Logged out: nobody is the author, no resident is chosen.
        m_terminal->sendTestKey();
        QCOMPARE(m_terminal->recordStamper().current().loginName, QString());
        QCOMPARE(m_terminal->recordStamper().current().residentNumber, -1);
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
        start("UseUSB=1\r\nUseCom=0\r\n", {kNurseKey});
        if (keyTableMissing) {
            for (const QString &name : QDir(tree()).entryList({QStringLiteral("GP_UserKey.*")}, QDir::Files))
                QVERIFY(QFile::remove(tree() + QLatin1Char('/') + name));
            QDir(tree() + QStringLiteral("/SOURCEDB")).removeRecursively();
        } else {
            QVERIFY(QDir(m_terminal->context().workFolder).removeRecursively());
        }
        QVERIFY(!m_terminal->context().abort);
        MessageBoxCloser closer;
        m_terminal->sendTestKey();
        QCOMPARE(closer.closed, 1);
        QVERIFY(m_terminal->context().abort);
        QTRY_VERIFY(!window()->isVisible());
        QVERIFY(!m_terminal->currentLogin().hasUser());
    }

    // The client's words reach every caption that carries one, the options page too.
    void clientTermsAfterLogin()
    {
        start("UseUSB=1\r\nUseCom=0\r\n", {kNurseKey}, QStringLiteral("1"),
              "[Mandant]\r\nCap4=Bewohner\r\nCap5=Bewohners\r\nCap6=Bewohner\r\nCap8=Bewohner\r\n"
              "Cap21=Wohnbereich\r\nCap25=Pflegeprozess\r\n");
        m_terminal->sendTestKey();
        QVERIFY(m_terminal->currentLogin().isLoggedIn());
        QCOMPARE(button(QStringLiteral("PgmBTN3"))->text(), QStringLiteral("Informationen zum Bewohner"));
        QCOMPARE(button(QStringLiteral("PgmBTN7"))->text(), QStringLiteral("Leistungsnachweis (aus Katalog des Bewohners)"));
        shell::OptionsPage *options = window()->optionsPage();
        QVERIFY(options);
        auto caption = [options](const char *key) {
            auto *box = qobject_cast<QAbstractButton *>(options->control(QLatin1String(key)));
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
        start("UseUSB=1\r\nUseCom=0\r\n", {kNurseKey});
        m_terminal->handleKeyMessage(keyMessage(kNurseKey));
        QVERIFY(m_terminal->currentLogin().isLoggedIn());
        QCOMPARE(window()->buttonRight(QStringLiteral("PgmBTN10")), 4);
        QCOMPARE(window()->buttonRight(QStringLiteral("DPBtn1")), 4);
        m_terminal->handleKeyMessage(QStringLiteral("020000000000000300\r"));
        QVERIFY(!m_terminal->currentLogin().hasUser());

        m_terminal->handleKeyMessage(keyMessage(kHelperKey));
        QCOMPARE(m_terminal->currentLogin().loginName, QStringLiteral("MK"));
        QCOMPARE(window()->buttonRight(QStringLiteral("PgmBTN10")), 2);
        QVERIFY(button(QStringLiteral("PgmBTN10"))->isEnabled());
        QCOMPARE(window()->buttonRight(QStringLiteral("DPBtn1")), 1);
        // Right 41 at 1: the options page is refused with its message (which closes
        // itself after five seconds).
        QVERIFY(window()->touchButton(QStringLiteral("PgmBTN15")));
        window()->touchButton(QStringLiteral("DPBtn1"));
        QVERIFY(window()->currentPage() != shell::Page::OptionsPage);
        QVERIFY(eventLog().contains(QStringLiteral(
            "|MK|Terminal-ID#%1|MSDLG: Sie können diesen Programmteil nicht aufrufen, da Sie keine oder "
            "unzureichende Zugangsberechtigungen für den Programmteil \"Mandantenstamm\" besitzen.")
                                        .arg(m_terminal->context().terminalId)));

        // The nurse's key while the helper is still logged in: he leaves first.
        window()->cancelPage();
        m_terminal->handleKeyMessage(keyMessage(kNurseKey));
        QCOMPARE(m_terminal->currentLogin().loginName, QStringLiteral("SB"));
        QVERIFY(eventLog().contains(QStringLiteral("|MK|Terminal-ID#%1|abgemeldet").arg(m_terminal->context().terminalId)));
        QCOMPARE(window()->buttonRight(QStringLiteral("PgmBTN10")), 4);
    }

    void ownKeyAgainChangesNothing()
    {
        start("UseUSB=1\r\nUseCom=0\r\n", {kNurseKey});
        m_terminal->handleKeyMessage(keyMessage(kNurseKey));
        QVERIFY(window()->touchButton(QStringLiteral("PgmBTN15")));
        const QString before = eventLog();
        // A garbled telegram came in between, so the reader reports her key again.
        m_terminal->handleKeyMessage(keyMessage(kNurseKey));
        QCOMPARE(m_terminal->currentLogin().loginName, QStringLiteral("SB"));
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
        start("UseUSB=1\r\nUseCom=0\r\n", {kNurseKey});
        m_terminal->sendTestKey();
        QVERIFY(m_terminal->workLocks().acquire(data::WorkLocks::Kind::PT).isEmpty());
        const QString lock = tree() + QStringLiteral("/1/1/") + data::WorkLocks::fileName(data::WorkLocks::Kind::PT);
        QVERIFY(QFile::exists(lock));
        if (byShutdown)
            window()->close();
        else
            m_terminal->sendTestKey();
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
        start("UseUSB=1\r\nUseCom=0\r\n", {kNurseKey});
        m_terminal->sendTestKey();
        QVERIFY(window()->touchButton(QStringLiteral("PgmBTN15")));
        QVERIFY(m_terminal->workLocks().acquire(data::WorkLocks::Kind::PT).isEmpty());
        const QString lock = tree() + QStringLiteral("/1/1/") + data::WorkLocks::fileName(data::WorkLocks::Kind::PT);
        QVERIFY(QFile::exists(lock));
        if (finish)
            QVERIFY(window()->finishPage());
        else
            window()->cancelPage();
        QVERIFY(!QFile::exists(lock));
        QVERIFY(m_terminal->currentLogin().isLoggedIn());
    }

    void planPageTransfersUnderTheLock()
    {
        start("UseUSB=1\r\nUseCom=0\r\n", {kNurseKey});
        m_terminal->sendTestKey();
        const QString lock = tree() + QStringLiteral("/1/1/") + data::WorkLocks::fileName(data::WorkLocks::Kind::PT);
        QVERIFY(window()->touchButton(QStringLiteral("PgmBTN1")));
        QCOMPARE(window()->currentPage(), shell::Page::LstNachPlanSheet);
        QVERIFY(QFile::exists(lock));
        int today = 0;
        for (const data::Record &r : readAll(tree() + QStringLiteral("/1/1"), QStringLiteral("PD_PFLTERMINE.DB"))) {
            if (r.value(2).toDate() == kMorning.date())
                ++today;
        }
        QVERIFY(today > 0);
        window()->cancelPage();
        QVERIFY(!QFile::exists(lock));
    }

    // The bottom bar's "Info" on the plan page: the planned service touched last, if it
    // has remarks, in the service information window, read-only.
    void infoShowsThePlannedServiceTouchedLast()
    {
        start("UseUSB=1\r\nUseCom=0\r\n", {kNurseKey});
        m_terminal->sendTestKey();
        QVERIFY(window()->touchButton(QStringLiteral("PgmBTN1")));
        QCOMPARE(window()->currentPage(), shell::Page::LstNachPlanSheet);
        auto touch = [this](const QString &name) {
            auto *w = window()->findChild<QWidget *>(name);
            QVERIFY2(w && w->isVisible(), qPrintable(name));
            QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        };
        touch(QStringLiteral("BTR000"));
        touch(QStringLiteral("PlanStepNextBtn"));
        touch(QStringLiteral("SCH000"));
        touch(QStringLiteral("PlanStepNextBtn"));
        auto *info = window()->bottomBar()->findChild<QPushButton *>(QStringLiteral("InfoBTN"));
        QVERIFY(info);
        grids::ui::GridButton *withRemarks = nullptr;
        grids::ui::GridButton *without = nullptr;
        for (auto *b : window()->findChildren<grids::ui::GridButton *>()) {
            if (!b->objectName().startsWith(QLatin1String("LSP")) || b->tag() < 0)
                continue;
            (b->hint() == QLatin1String("Y") ? withRemarks : without) = b;
        }
        QVERIFY2(withRemarks && without, "the demo plan has planned services with and without remarks");
        touch(without->objectName());
        QVERIFY(!info->isEnabled());
        touch(withRemarks->objectName());
        QVERIFY(info->isEnabled());
        QString caption;
        bool readOnly = false;
        const auto ran = test::whenShown<services::ui::TLstgInfoScreen>([&](services::ui::TLstgInfoScreen *w) {
            caption = w->findChild<QLabel *>(QStringLiteral("LstInfoTabCaption"))->text();
            readOnly = w->findChild<QLineEdit *>(QStringLiteral("LstNameEdit"))->isReadOnly();
            w->findChild<QPushButton *>(QStringLiteral("FertigBtn"))->click();
        });
        QTest::mouseClick(info, Qt::LeftButton);
        QVERIFY(*ran);
        QVERIFY2(caption.startsWith(QLatin1String("Informationen zu einer geplanten Leistung von ")), qPrintable(caption));
        QVERIFY(readOnly);
        window()->cancelPage();
    }

    void catalogueOfTheFirstStation_data()
    {
        QTest::addColumn<QByteArray>("clientSettings");
        QTest::addColumn<QString>("catalogue");
        QTest::newRow("own catalogue") << QByteArray() << "/1/2";
        QTest::newRow("shared catalogue") << QByteArray("[Mandant]\r\nLstKatalog=T\r\n") << "/1/1";
    }
    void catalogueOfTheFirstStation()
    {
        QFETCH(QByteArray, clientSettings);
        QFETCH(QString, catalogue);
        start("UseUSB=1\r\nUseCom=0\r\n", {kNurseKey}, QStringLiteral("2"), clientSettings);
        m_terminal->sendTestKey();
        QVERIFY(m_terminal->currentLogin().isLoggedIn());
        QVERIFY(m_terminal->session().folder(data::DatabaseSession::Folder::Station).endsWith(QStringLiteral("/1/2")));
        const QString folder = m_terminal->session().folder(data::DatabaseSession::Folder::Catalogue);
        QVERIFY2(QDir::cleanPath(folder).endsWith(catalogue), qPrintable(folder));
        // Station 2's early shift runs 06:30-14:30 beside its day shift; the early wins.
        QCOMPARE(m_terminal->station().inr(), QStringLiteral("2"));
        QCOMPARE(label(QStringLiteral("ShiftPanel")), QStringLiteral("Frühschicht"));
    }

    void tapOnIdleScreenPollsTheReader()
    {
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(master >= 0);
        QCOMPARE(::grantpt(master), 0);
        QCOMPARE(::unlockpt(master), 0);
        termios raw{};
        ::tcgetattr(master, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(master, TCSANOW, &raw);
        const QByteArray slave(::ptsname(master));
        start("UseUSB=0\r\nUseCom=1\r\nComPort=" + slave + "\r\nComPoll=40\r\n");
        QVERIFY(m_terminal->keyReader().isOpen());
        QVERIFY(!m_terminal->keyReader().isPolling());

        QTest::mouseClick(window()->idleCover(), Qt::LeftButton, {}, QPoint(900, 700));
        QVERIFY(m_terminal->keyReader().isPolling());
        QVERIFY(m_terminal->keyReader().pollTimeoutRunning());
        QByteArray heard;
        char buffer[64];
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const ssize_t n = ::read(master, buffer, sizeof buffer);
                if (n > 0)
                    heard.append(buffer, int(n));
                return heard.contains("3131");
            }(),
            5000);
        // Nothing new on the screen: still the idle cover.
        QVERIFY(window()->idleCoverShown());

        // The reader answers with keys; the terminal goes on sending until it reacts.
        auto answerUntil = [&](const QString &key, const std::function<bool()> &done) {
            const QByteArray bytes = users::TelegramReceiver::telegramBytes(key);
            for (int i = 0; i < 30 && !done(); ++i) {
                if (::write(master, bytes.constData(), size_t(bytes.size())) != bytes.size())
                    return false;
                QTest::qWait(120);
            }
            return done();
        };
        QVERIFY(answerUntil(kNurseKey, [this] { return m_terminal->currentLogin().isLoggedIn(); }));
        // Logged in by key: polled until logout, no time-out.
        QVERIFY(m_terminal->keyReader().isPolling());
        QVERIFY(!m_terminal->keyReader().pollTimeoutRunning());
        // Another key without the removal in between: still polled afterwards, so that
        // the second user's removal is seen.
        QVERIFY(answerUntil(kHelperKey, [this] { return m_terminal->currentLogin().loginName == u"MK"; }));
        QVERIFY(m_terminal->keyReader().isPolling());
        QVERIFY(!m_terminal->keyReader().pollTimeoutRunning());
        QVERIFY(answerUntil(QStringLiteral("000000000000"), [this] { return !m_terminal->currentLogin().hasUser(); }));
        QVERIFY(!m_terminal->keyReader().isPolling());
        QVERIFY(window()->idleCoverShown());
        window()->close();
        ::close(master);
    }
};

QTEST_MAIN(TestTerminal)
#include "tst_terminal.moc"
