// The real executable on a demo installation, headless: a good start reaches the idle
// screen, takes a key and shuts down cleanly on SIGTERM; bad starts show their message
// and end by themselves; SIGTERM while a start-up message is up ends the program the
// normal way. The key reader is a pseudo-terminal or switched off, never a port of the
// machine.
#include "fixtures.h"
#include "pseudoterminal.h"
#include "users/telegramreceiver.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace trovix;
using namespace trovix::test;

namespace {

const QByteArray kNoReader = "[Lock]\r\nUseUSB=1\r\nUseCom=0\r\n";

} // namespace

class TestTerminalApp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void goodStartTakesAKeyAndShutsDown();
    void badStartEndsByItself_data();
    void badStartEndsByItself();
    void sigtermDuringTheStartUpMessage();

private:
    // A home of the terminal's own: settings file (with `lock` as its [Lock] section),
    // work folder. `messageMs` caps how long a message stays up (0: its own time).
    QProcessEnvironment environment(const QTemporaryDir &home, const QByteArray &lock, int messageMs) const;
    QString eventLog() const;
    QTemporaryDir m_tree;
};

void TestTerminalApp::initTestCase()
{
    QByteArray out, err;
    QCOMPARE(runTool(demoToolPath(), {QStringLiteral("--force"), m_tree.path()}, &out, &err), 0);
    QVERIFY(QFile::exists(m_tree.filePath(QStringLiteral("KURVANTO.EXE"))));
}

QProcessEnvironment TestTerminalApp::environment(const QTemporaryDir &home, const QByteArray &lock,
                                                 int messageMs) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TROVIX_PROGRAM_DIR"), m_tree.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("TMPDIR"), home.filePath(QStringLiteral("tmp")));
    if (messageMs > 0)
        env.insert(QStringLiteral("TROVIX_MESSAGE_MS"), QString::number(messageMs));
    else
        env.remove(QStringLiteral("TROVIX_MESSAGE_MS"));
    QDir().mkpath(home.filePath(QStringLiteral("tmp")));
    writeBytes(home.filePath(QStringLiteral("data/ZRB/Kurvanto/DuzirUreduzid.INI")), lock);
    return env;
}

QString TestTerminalApp::eventLog() const
{
    const QDate today = QDate::currentDate();
    return QString::fromLatin1(readBytes(m_tree.filePath(
        QStringLiteral("1/EventLog/TRVX_%1%2.log").arg(today.year()).arg(today.month(), 2, 10, QLatin1Char('0')))));
}

void TestTerminalApp::goodStartTakesAKeyAndShutsDown()
{
    PseudoTerminal reader;
    QVERIFY(reader.isOpen());
    QTemporaryDir home;
    QProcess terminal;
    terminal.setProcessEnvironment(environment(home, reader.lockSection(50), 0));
    terminal.setProcessChannelMode(QProcess::ForwardedChannels);
    terminal.start(QStringLiteral(TROVIX_APP), {QStringLiteral("1"), QStringLiteral("1")});
    QVERIFY(terminal.waitForStarted(10000));
    // The reader is reset when the port opens, near the end of the start-up.
    QVERIFY(reader.waitToHear("ATZ\r", 20000));
    QVERIFY(QFileInfo(home.filePath(QStringLiteral("tmp/TOUCHTMP"))).isDir());
    // Nobody was logged in, so the start-up wrote nothing into the event log.
    QVERIFY(QDir(m_tree.path()).entryList({QStringLiteral("TRVX_*.log")}).isEmpty());

    // The idle screen takes the nurse's key.
    const QByteArray key = users::TelegramReceiver::telegramBytes(QStringLiteral("0A1B2C3D4E5F"));
    QVERIFY(reader.sendUntil(key, [this] { return eventLog().contains(QLatin1String("|SB|")); }));
    QTRY_VERIFY_WITH_TIMEOUT(eventLog().contains(QLatin1String("|angemeldet")), 10000);

    ::kill(pid_t(terminal.processId()), SIGTERM);
    QVERIFY(terminal.waitForFinished(20000));
    QCOMPARE(terminal.exitStatus(), QProcess::NormalExit);
    QCOMPARE(terminal.exitCode(), 0);
    // The shutdown logged her out: her last line.
    QVERIFY2(eventLog().trimmed().endsWith(QLatin1String("|APP_Close")), qPrintable(eventLog()));
    QVERIFY(eventLog().contains(QLatin1String("|SB|")));
}

void TestTerminalApp::badStartEndsByItself_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no parameters") << QStringList();
    QTest::newRow("a path as client") << QStringList{QStringLiteral("../.."), QStringLiteral("1")};
    QTest::newRow("free all users") << QStringList{QStringLiteral("/freeallusers")};
}

void TestTerminalApp::badStartEndsByItself()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir home;
    QProcess terminal;
    // Its messages close themselves after 200 ms instead of five or ten seconds.
    terminal.setProcessEnvironment(environment(home, kNoReader, 200));
    terminal.setProcessChannelMode(QProcess::ForwardedChannels);
    terminal.start(QStringLiteral(TROVIX_APP), arguments);
    // The message closes itself after its time; then the window ends the program.
    QVERIFY(terminal.waitForFinished(20000));
    QCOMPARE(terminal.exitStatus(), QProcess::NormalExit);
    QCOMPARE(terminal.exitCode(), 0);
}

// The message about the missing start parameters stays up for ten seconds; SIGTERM
// closes it and ends the program normally at once, rather than killing the process.
void TestTerminalApp::sigtermDuringTheStartUpMessage()
{
    QTemporaryDir home;
    QProcess terminal;
    terminal.setProcessEnvironment(environment(home, kNoReader, 0));
    terminal.setProcessChannelMode(QProcess::ForwardedChannels);
    terminal.start(QStringLiteral(TROVIX_APP), {});
    QVERIFY(terminal.waitForStarted(10000));
    // The work folder is made by the start-up checks, after the handler is in place.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(home.filePath(QStringLiteral("tmp/TOUCHTMP"))).isDir(), 20000);
    QElapsedTimer sinceSignal;
    sinceSignal.start();
    ::kill(pid_t(terminal.processId()), SIGTERM);
    QVERIFY(terminal.waitForFinished(20000));
    QCOMPARE(terminal.exitStatus(), QProcess::NormalExit);
    QCOMPARE(terminal.exitCode(), 0);
    QVERIFY2(sinceSignal.elapsed() < 8000, "the start-up message was waited out instead of closed");
}

// The windows belong to the child process, so the test itself needs no GUI application.
QTEST_GUILESS_MAIN(TestTerminalApp)
#include "tst_terminalapp.moc"
