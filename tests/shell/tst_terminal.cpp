// The terminal process in-process on a demo installation: login and logout
// completion, the program buttons by the rights of whoever logs in, the shift in the
// status bar, and the idle screen's tap reaching the key reader.
#include "app/terminal.h"
#include "common/clock.h"
#include "demotree.h"
#include "fixtures.h"
#include "shell/ui/idlescreen.h"
#include "shell/ui/mainwindow.h"
#include "users/telegramreceiver.h"

#include <QDir>
#include <QFile>
#include <QLabel>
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

} // namespace

class TestTerminal : public QObject {
    Q_OBJECT

    FixedClock m_clock{kMorning};
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<app::Terminal> m_terminal;

    QString tree() const { return m_dir->filePath(QStringLiteral("tree")); }
    QString eventLog() const
    {
        return QString::fromLatin1(readBytes(tree() + QStringLiteral("/1/EventLog/TRVX_202612.log")));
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
        m_terminal = std::make_unique<app::Terminal>();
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
        QVERIFY(eventLog().endsWith(QStringLiteral("|angemeldet\r\n")) || eventLog().endsWith(QStringLiteral("|angemeldet\n")));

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
