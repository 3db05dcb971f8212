// The real executable on a demo installation, headless: a good start reaches the idle
// screen and shuts down cleanly; bad starts show their message and end by themselves.
#include "fixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace trovix;
using namespace trovix::test;

class TestTerminalApp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void goodStartReachesIdleAndShutsDown();
    void badStartEndsByItself_data();
    void badStartEndsByItself();

private:
    QProcessEnvironment environment(const QString &home) const;
    // One installation serves all tests here, while the settings and temporary files go to a new
    // home folder for each run.
    QTemporaryDir m_tree;
};

void TestTerminalApp::initTestCase()
{
    QByteArray out, err;
    QCOMPARE(runTool(demoToolPath(), {QStringLiteral("--force"), m_tree.path()}, &out, &err), 0);
    QVERIFY(QFile::exists(m_tree.filePath(QStringLiteral("KURVANTO.EXE"))));
}

// Points the program at the shared tree and at a home of its own, so that no settings of the
// machine or of another run play a part. The temporary folder is created here because TMPDIR must
// name an existing one. The offscreen platform lets it run without a display.
QProcessEnvironment TestTerminalApp::environment(const QString &home) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TROVIX_PROGRAM_DIR"), m_tree.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
    QDir().mkpath(home + QStringLiteral("/tmp"));
    return env;
}

void TestTerminalApp::goodStartReachesIdleAndShutsDown()
{
    QTemporaryDir home;
    QProcess terminal;
    terminal.setProcessEnvironment(environment(home.path()));
    terminal.setProcessChannelMode(QProcess::ForwardedChannels);
    terminal.start(QStringLiteral(TROVIX_APP), {QStringLiteral("1"), QStringLiteral("1")});
    QVERIFY(terminal.waitForStarted(10000));
    const QString settings = home.filePath(QStringLiteral("data/ZRB/Kurvanto/DuzirUreduzid.INI"));
    // The home folder is new, so this file can only come from the process just started; its
    // appearance is the sign that the start has got this far.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(settings), 20000);
    QVERIFY(QFileInfo(home.filePath(QStringLiteral("tmp/TOUCHTMP"))).isDir());
    // Idle: the window stays up with nobody logged in.
    QVERIFY(!terminal.waitForFinished(3000));
    ::kill(pid_t(terminal.processId()), SIGTERM);
    QVERIFY(terminal.waitForFinished(20000));
    // A process ended by an unhandled SIGTERM would count as a crash exit. A normal exit with code
    // 0 therefore proves that the program took the signal and shut down in order.
    QCOMPARE(terminal.exitStatus(), QProcess::NormalExit);
    QCOMPARE(terminal.exitCode(), 0);
    // Nobody was logged in, so nothing reached the event log.
    QVERIFY(QDir(m_tree.path()).entryList({QStringLiteral("TRVX_*.log")}).isEmpty());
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
    terminal.setProcessEnvironment(environment(home.path()));
    terminal.setProcessChannelMode(QProcess::ForwardedChannels);
    // No signal is sent here: the process must end without help within 40 seconds, which leaves
    // time for the message to run out.
    terminal.start(QStringLiteral(TROVIX_APP), arguments);
    // The message closes itself after its time; then the window ends the program.
    QVERIFY(terminal.waitForFinished(40000));
    QCOMPARE(terminal.exitStatus(), QProcess::NormalExit);
    // A refused start also ends with code 0, so the code does not tell it from a good one.
    QCOMPARE(terminal.exitCode(), 0);
}

// The windows belong to the child process, so the test itself needs no GUI application.
QTEST_GUILESS_MAIN(TestTerminalApp)
#include "tst_terminalapp.moc"
