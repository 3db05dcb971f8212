// The login flow of the terminal without a window, on a demo installation: key
// messages, login and logout completion in their order, the test key, the station
// change, the release of every key log-in, the shift clock and the shutdown. The screen
// is a recorder of what the flow asks of it; messages go to a scripted prompter.
#include "demotree.h"
#include "fixtures.h"
#include "scriptedprompter.h"

#include "common/clock.h"
#include "data/eventlog.h"
#include "data/session.h"
#include "data/worklocks.h"
#include "shell/messages.h"
#include "shell/settings/clientsettings.h"
#include "shell/settings/terminalsettings.h"
#include "shell/terminalcontext.h"
#include "stations/stations.h"
#include "users/loginflow.h"
#include "users/telegramreceiver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace trovix;
using namespace trovix::test;

namespace {

const QDateTime kMorning(QDate(2026, 12, 14), QTime(10, 0));
const QString kNurseKey = QStringLiteral("0A1B2C3D4E5F");     // SB, all rights
const QString kHelperKey = QStringLiteral("1F2E3D4C5B6A");    // MK
const QString kCaption =
    QStringLiteral("ZRB Kurvanto TROVIX - Mandant: (1) Haus Abendsonne - Station: Rosengarten - Benutzer: SB");
const QString kClientText =
    QStringLiteral("Mandant: (1) Haus Abendsonne - Station: Rosengarten    -    Benutzer: SB");

QString keyMessage(const QString &key)
{
    return users::TelegramReceiver::telegramText(key) + QLatin1Char('\r');
}

QString removed()
{
    return keyMessage(users::Login::emptyKey());
}

// A terminal without a window on a demo tree: what the flow needs, and a record of
// what it asked of the screen.
struct Flow {
    explicit Flow(const QString &root)
    {
        context.programFolder = root + QLatin1Char('/');
        context.workFolder = QDir(work.path()).filePath(QStringLiteral("TOUCHTMP"));
        context.settingsFolder = work.path();
        QDir().mkpath(context.workFolder);
        context.logFolder = root;
        context.terminalId = QStringLiteral("00004711");
        context.versionText = QStringLiteral("1.0.0.1");
        context.clientParameter = QStringLiteral("1");
        context.stationParameter = QStringLiteral("1");
        session.setMessageSink([this](const QString &text, int ms) { messages.error(text, ms); });
        locks.setEventWriter([this](const QString &text) { flow->writeEvent(text); });

        users::LoginFlow::Environment env{&context, &settings, &client, &careModel, &session,
                                          &locks,   &log,      &messages, &station, &current};
        users::LoginFlow::Hooks hooks;
        hooks.screenCleanUp = [this] { calls << QStringLiteral("clean up"); };
        hooks.showIdleScreen = [this] { calls << QStringLiteral("idle shown"); };
        hooks.removeIdleScreen = [this] { calls << QStringLiteral("idle removed"); };
        hooks.showLogin = [this](const QString &caption, const QString &clientText, const QString &shift) {
            calls << QStringLiteral("login");
            shown = {caption, clientText, shift};
        };
        hooks.showLoggedOut = [this] { calls << QStringLiteral("logged out"); };
        hooks.showShift = [this](const QString &shift) { calls << QStringLiteral("shift ") + shift; };
        hooks.showButtonStates = [this](const QList<users::ButtonState> &states) {
            calls << QStringLiteral("buttons");
            buttons.clear();
            for (const users::ButtonState &s : states)
                buttons.insert(s.name, s.value);
        };
        hooks.showClientTerms = [this](const shell::ClientSettings &) { calls << QStringLiteral("terms"); };
        hooks.showStationButtons = [this](const QList<stations::StationButton> &b) {
            calls << QStringLiteral("station buttons");
            stationButtons = b;
        };
        hooks.pollReader = [this](bool untilLogout) {
            calls << (untilLogout ? QStringLiteral("poll until logout") : QStringLiteral("poll stopped"));
        };
        hooks.releaseWork = [this] { calls << QStringLiteral("release work"); };
        hooks.stationChanged = [this] { calls << QStringLiteral("station changed"); };
        hooks.endProgram = [this] { calls << QStringLiteral("end"); };
        flow = std::make_unique<users::LoginFlow>(env, hooks);
        flow->updateLogIdentity();
        flow->configureSession();
    }

    QString eventLog() const
    {
        return QString::fromLatin1(readBytes(context.programFolder + QStringLiteral("1/EventLog/TRVX_202612.log")));
    }
    // The hooks called since the last look.
    QStringList take() { return std::exchange(calls, {}); }

    QTemporaryDir work;
    shell::TerminalContext context;
    shell::TerminalSettings settings;
    shell::ClientSettings client;
    shell::CareModel careModel;
    data::DatabaseSession session;
    data::WorkLocks locks;
    data::EventLog log;
    ScriptedPrompter prompter;
    shell::Messages messages{&prompter, [this](const QString &line) { flow->writeEvent(line); }};
    stations::Station station;
    users::CurrentLogin current;
    std::unique_ptr<users::LoginFlow> flow;

    QStringList calls;
    QStringList shown;
    QHash<QString, int> buttons;
    QList<stations::StationButton> stationButtons;
};

} // namespace

class TestLoginFlow : public QObject {
    Q_OBJECT

    FixedClock m_clock{kMorning};
    QTemporaryDir m_dir;
    QString m_master;   // the demo tree as built; every test works on a copy

    std::unique_ptr<QTemporaryDir> m_copy;
    QString root() const { return m_copy->filePath(QStringLiteral("tree")); }

    // Of the nurse (INTNR 1): AKTIV in GP_USER and KeyID1 in GP_UserKey.
    QString marker(const QString &table, const char *keyField, const char *field) const
    {
        data::PxTable t;
        if (!t.open(root(), table))
            return QStringLiteral("<no table>");
        for (bool more = t.first(); more; more = t.next())
            if (t.value(QString::fromLatin1(keyField)).toInt() == 1)
                return t.value(QString::fromLatin1(field)).toString();
        return QStringLiteral("<no row>");
    }
    QString aktiv() const { return marker(QStringLiteral("GP_USER.DB"), "INTNR", "AKTIV"); }
    QString keyMarker() const { return marker(QStringLiteral("GP_UserKey.DB"), "UserID", "KeyID1"); }
    QString ptLock() const
    {
        return root() + QStringLiteral("/1/1/") + data::WorkLocks::fileName(data::WorkLocks::Kind::PT);
    }

private Q_SLOTS:
    void initTestCase()
    {
        Clock::install(&m_clock);
        QVERIFY(m_dir.isValid());
        m_master = m_dir.filePath(QStringLiteral("tree"));
        demo::DemoTreeOptions options;
        options.today = kMorning.date();
        QString error;
        QVERIFY2(demo::buildDemoTree(m_master, options, &error), qPrintable(error));
    }
    void cleanupTestCase() { Clock::install(nullptr); }
    void init()
    {
        m_clock.set(kMorning);
        m_copy = std::make_unique<QTemporaryDir>();
        QVERIFY(m_copy->isValid());
        QVERIFY(copyTree(m_master, root()));
    }

    // Key on: the reader is polled until logout, the screen cleaned up, the idle screen
    // removed, caption, status bar and buttons set; the station's locks are ready. Key
    // off: everything the other way round, in the order of the logout completion.
    void keyOnAndOff()
    {
        Flow f(root());
        f.flow->handleKeyMessage(keyMessage(kNurseKey));
        QVERIFY(f.current.isLoggedIn());
        QCOMPARE(f.take(), (QStringList{"poll until logout", "clean up", "idle removed", "login", "terms", "buttons"}));
        QCOMPARE(f.shown, (QStringList{kCaption, kClientText, QStringLiteral("Frühschicht")}));
        QCOMPARE(f.buttons.value(QStringLiteral("PgmBTN10")), 4);
        QCOMPARE(f.station.inr(), QStringLiteral("1"));
        QVERIFY(f.flow->shiftClockRunning());
        QCOMPARE(aktiv(), QStringLiteral("T"));
        QCOMPARE(keyMarker(), QStringLiteral("T"));
        QVERIFY(f.eventLog().contains(QStringLiteral("|SB|Terminal-ID#00004711|angemeldet")));
        QVERIFY(f.locks.acquire(data::WorkLocks::Kind::PT).isEmpty());
        QVERIFY(QFile::exists(ptLock()));
        QVERIFY(f.prompter.shown.isEmpty());

        f.flow->handleKeyMessage(removed());
        QVERIFY(!f.current.hasUser());
        QCOMPARE(f.take(),
                 (QStringList{"idle shown", "clean up", "logged out", "poll stopped", "release work", "buttons"}));
        QVERIFY(!QFile::exists(ptLock()));
        QVERIFY(!f.flow->shiftClockRunning());
        QCOMPARE(f.buttons.value(QStringLiteral("PgmBTN10")), 33);   // the design value again
        QCOMPARE(aktiv(), QStringLiteral("F"));
        QCOMPARE(keyMarker(), QString());
        QVERIFY(f.eventLog().trimmed().endsWith(QStringLiteral("|SB|Terminal-ID#00004711|abgemeldet")));
    }

    // The reader reports an empty reader when it is polled first: nobody is logged out.
    void firstRemovalAfterStartChangesNothing()
    {
        Flow f(root());
        f.flow->handleKeyMessage(removed());
        QVERIFY(f.take().isEmpty());
        QCOMPARE(f.eventLog(), QStringLiteral("<missing>"));
        QVERIFY(f.flow->readyForLogin());
        // A terminal about to end takes no login.
        f.context.abort = true;
        QVERIFY(!f.flow->readyForLogin());
        f.flow->handleKeyMessage(keyMessage(kNurseKey));
        QVERIFY(!f.current.hasUser());
    }

    // Another key while someone is logged in: the first leaves completely first.
    void anotherKeyLogsTheFirstUserOut()
    {
        Flow f(root());
        f.flow->handleKeyMessage(keyMessage(kNurseKey));
        f.take();
        f.flow->handleKeyMessage(keyMessage(kHelperKey));
        QCOMPARE(f.current.loginName, QStringLiteral("MK"));
        QCOMPARE(f.take(), (QStringList{"idle shown", "clean up", "logged out", "poll stopped", "release work", "buttons",
                                        "poll until logout", "clean up", "idle removed", "login", "terms", "buttons"}));
        QCOMPARE(f.buttons.value(QStringLiteral("PgmBTN10")), 2);
        const QString log = f.eventLog();
        QVERIFY(log.indexOf(QStringLiteral("|SB|Terminal-ID#00004711|abgemeldet"))
                < log.indexOf(QStringLiteral("|MK|Terminal-ID#00004711|angemeldet")));
        QCOMPARE(aktiv(), QStringLiteral("F"));
        // Her own key again while she is logged in changes nothing.
        f.flow->handleKeyMessage(keyMessage(kHelperKey));
        QVERIFY(f.take().isEmpty());
    }

    // Alt+F9 puts the test key on while the idle screen shows and takes it off while
    // someone is logged in; without a test key it does nothing.
    void testKey_data()
    {
        QTest::addColumn<QString>("testKey");
        QTest::newRow("the nurse's key") << kNurseKey;
        QTest::newRow("none given") << QString();
    }
    void testKey()
    {
        QFETCH(QString, testKey);
        Flow f(root());
        f.context.testKey = testKey;
        f.flow->sendTestKey(false);   // nobody logged in, no idle screen: nothing
        QVERIFY(f.take().isEmpty());
        f.flow->sendTestKey(true);
        QCOMPARE(f.current.isLoggedIn(), !testKey.isEmpty());
        f.flow->sendTestKey(false);
        QVERIFY(!f.current.hasUser());
        QCOMPARE(f.take().contains(QStringLiteral("logged out")), !testKey.isEmpty());
    }

    void stationChange()
    {
        Flow f(root());
        f.settings.useStationChange = true;
        f.flow->handleKeyMessage(keyMessage(kNurseKey));
        f.flow->SetSTNButtons();
        QCOMPARE(f.stationButtons.size(), 16);
        QCOMPARE(f.stationButtons.at(1).caption, QStringLiteral("zu \"Lindenhof\" wechseln"));
        QVERIFY(!f.stationButtons.at(0).enabled);
        QVERIFY(f.locks.acquire(data::WorkLocks::Kind::PT).isEmpty());
        f.take();

        f.flow->STNChangeBTNClick(2);
        QCOMPARE(f.take(), (QStringList{"release work", "login", "station buttons", "station changed"}));
        QCOMPARE(f.current.stationNumber, QStringLiteral("2"));
        QCOMPARE(f.context.stationParameter, QStringLiteral("2"));
        QCOMPARE(f.station.inr(), QStringLiteral("2"));
        QVERIFY(f.shown.first().endsWith(QStringLiteral("Station: Lindenhof - Benutzer: SB")));
        QVERIFY(f.session.folder(data::DatabaseSession::Folder::Station).endsWith(QStringLiteral("/1/2")));
        QVERIFY(f.stationButtons.at(0).enabled);
        QVERIFY(!f.stationButtons.at(1).enabled);
        const QString log = f.eventLog();
        QVERIFY(log.contains(QStringLiteral("|1|SB|Terminal-ID#00004711|Station/WB wechseln gestartet: "
                                            "von Station/WB #1 auf Station/WB #2")));
        QVERIFY(log.contains(QStringLiteral("|2|SB|Terminal-ID#00004711|Station/WB gewechselt auf Station/WB #2")));
        // The locks now belong to the new station's folder; the old one's stays held.
        QVERIFY(f.locks.acquire(data::WorkLocks::Kind::PT).isEmpty());
        QVERIFY(QFile::exists(root() + QStringLiteral("/1/2/") + data::WorkLocks::fileName(data::WorkLocks::Kind::PT)));
        // A button without a station does nothing.
        f.flow->STNChangeBTNClick(3);
        f.flow->STNChangeBTNClick(17);
        QVERIFY(f.take().isEmpty());
    }

    // The user is checked again for the new station: refused, he is logged out.
    void refusedStationChangeLogsOut()
    {
        Flow f(root());
        f.settings.useStationChange = true;
        f.flow->handleKeyMessage(keyMessage(kNurseKey));
        f.flow->SetSTNButtons();
        f.take();
        for (const QString &name : QDir(root()).entryList({QStringLiteral("GP_USERID.*")}, QDir::Files))
            QVERIFY(QFile::remove(root() + QLatin1Char('/') + name));
        f.flow->STNChangeBTNClick(2);
        QVERIFY(!f.current.hasUser());
        const QStringList calls = f.take();
        QCOMPARE(calls.first(), QStringLiteral("release work"));
        QVERIFY(calls.contains(QStringLiteral("logged out")));
        QVERIFY(!calls.contains(QStringLiteral("station changed")));
        QVERIFY(f.prompter.texts().contains(
            QStringLiteral("Die Datei Benuterrechte wurde nicht gefunden. Abbruch!")));
        QCOMPARE(aktiv(), QStringLiteral("F"));
    }

    // "/FREEALLUSERS": the count of key log-ins is taken first, then every marker goes.
    void freeAllUsers()
    {
        {
            Flow f(root());
            f.flow->handleKeyMessage(keyMessage(kNurseKey));
            QVERIFY(f.current.isLoggedIn());
            // The terminal dies without logging out: her markers stay.
        }
        Flow f(root());
        QCOMPARE(keyMarker(), QStringLiteral("T"));
        QCOMPARE(f.flow->freeAllUsers(), std::optional<int>(1));
        QCOMPARE(keyMarker(), QString());
        QCOMPARE(f.flow->freeAllUsers(), std::optional<int>(0));
        QVERIFY(f.prompter.shown.isEmpty());
        for (const QString &name : QDir(root()).entryList({QStringLiteral("GP_UserKey.*")}, QDir::Files))
            QVERIFY(QFile::remove(root() + QLatin1Char('/') + name));
        QDir(root() + QStringLiteral("/SOURCEDB")).removeRecursively();
        QCOMPARE(f.flow->freeAllUsers(), std::nullopt);
        QVERIFY(!f.prompter.shown.isEmpty());
    }

    // Without a session no login can work: the program ends.
    void failedSessionEndsTheProgram()
    {
        Flow f(root());
        QVERIFY(QDir(f.context.workFolder).removeRecursively());
        f.flow->handleKeyMessage(keyMessage(kNurseKey));
        QVERIFY(f.context.abort);
        QCOMPARE(f.take(), QStringList{"end"});
        QCOMPARE(f.prompter.shown.size(), 1);
        QVERIFY(!f.current.hasUser());
        QVERIFY(!f.flow->readyForLogin());
    }

    void shiftClock()
    {
        Flow f(root());
        f.flow->handleKeyMessage(keyMessage(kNurseKey));
        f.take();
        m_clock.set(QDateTime(kMorning.date(), QTime(14, 1)));
        f.flow->updateShift();
        QCOMPARE(f.take(), QStringList{"shift Spätschicht"});
    }

    // Closing the window: her last line is "APP_Close", and she is logged out.
    void shutdownLogsOut()
    {
        Flow f(root());
        f.flow->handleKeyMessage(keyMessage(kNurseKey));
        QVERIFY(f.locks.acquire(data::WorkLocks::Kind::PT).isEmpty());
        f.flow->shutdown();
        QVERIFY(!QFile::exists(ptLock()));
        QVERIFY(f.eventLog().trimmed().endsWith(QStringLiteral("|SB|Terminal-ID#00004711|APP_Close")));
        QCOMPARE(aktiv(), QStringLiteral("F"));
        QCOMPARE(keyMarker(), QString());
    }
};

QTEST_GUILESS_MAIN(TestLoginFlow)
#include "tst_loginflow.moc"
