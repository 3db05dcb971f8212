// The nurse-call display in the whole terminal: the nurse-call system, another process,
// appends to its protocol file and the terminal's idle screen shows the call; nothing
// while someone is logged in; the watch back after the logout; paused behind the
// tablet login dialog.
#include "app/terminal.h"
#include "common/clock.h"
#include "nursecall/ui/calllabel.h"
#include "nursecall/ui/nursecalldisplay.h"
#include "protocolrecords.h"
#include "qtwarnings.h"
#include "shell/ui/idlescreen.h"
#include "terminalfixture.h"
#include "touchchecks.h"
#include "users/ui/logindialog.h"
#include "whenshown.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace trovix;
using namespace trovix::test;
using State = nursecall::NurseCallWatch::State;

namespace {

const QDateTime kMorning(QDate(2026, 12, 14), QTime(10, 0));

} // namespace

class TestNurseCallTerminal : public QObject {
    Q_OBJECT

    FixedClock m_clock{kMorning};
    std::unique_ptr<TerminalFixture> m_t;
    std::unique_ptr<QTemporaryDir> m_lr;
    QString m_file;

    app::Terminal &terminal() const { return m_t->terminal(); }
    nursecall::NurseCallWatch &watch() const { return terminal().nurseCallDisplay()->watch(); }
    // The call as the window shows it: found by its name, whatever made it.
    QLabel *callLabel() const { return m_t->named<QLabel>(QStringLiteral("LRCallLabel")); }
    QString shownCall() const
    {
        QLabel *label = callLabel();
        return label && label->isVisible() ? label->text() : QString();
    }
    bool watchingSettled() const { return watch().state() == State::Watching && !watch().checkPending(); }

    // The terminal with the display switched on, on a protocol folder of its own whose
    // file holds one cleared call; the idle screen is up and watching.
    void start(const QByteArray &nameSettings, const QString &fileName, TerminalFixture::Options options = {})
    {
        m_lr = std::make_unique<QTemporaryDir>();
        QVERIFY(m_lr->isValid());
        m_file = QDir(m_lr->path()).filePath(fileName);
        QVERIFY(writeFile(m_file, callLine(3, '0')));
        options.settings += "[LRSys]\r\nLRUse=1\r\nLRPath=" + m_lr->path().toLocal8Bit() + "\r\n" + nameSettings;
        QVERIFY(m_t->start(options));
        QVERIFY(m_t->window()->idleCoverShown());
        QTRY_VERIFY_WITH_TIMEOUT(watchingSettled(), 5000);
    }
    void startInTablet()
    {
        TerminalFixture::Options options;
        options.keyReader = false;
        options.extraArguments = {QStringLiteral("/TabletLogin")};
        start("LRFileUse=0\r\nLRFest=LRPROT.LOG\r\n", QStringLiteral("LRPROT.LOG"), options);
    }

    // The nurse-call system: the demo script in a process of its own.
    bool nurseCallSystem(const QString &what, const QString &room) const
    {
        QProcess process;
        process.start(QStringLiteral("bash"), {QStringLiteral(TROVIX_NURSECALL_DEMO), what, room, m_file});
        return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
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
        m_lr.reset();
        m_clock.set(kMorning);
    }

    void callOnTheIdleScreen_data();
    void callOnTheIdleScreen();
    void nothingWhileLoggedIn();
    void loginDialogPausesTheWatch();
};

void TestNurseCallTerminal::callOnTheIdleScreen_data()
{
    QTest::addColumn<QByteArray>("nameSettings");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QSize>("screen");
    QTest::newRow("fixed name, 1024") << QByteArray("LRFileUse=0\r\nLRFest=LRPROT.LOG\r\n") << "LRPROT.LOG"
                                      << QSize(1024, 768);
    // The terminal's clock says 14 December 2026.
    QTest::newRow("today's name, 1024") << QByteArray("LRFileUse=1\r\n") << "261214.log" << QSize(1024, 768);
    QTest::newRow("fixed name, 800") << QByteArray("LRFileUse=0\r\nLRFest=LRPROT.LOG\r\n") << "LRPROT.LOG"
                                     << QSize(800, 600);
    QTest::newRow("fixed name, 1280") << QByteArray("LRFileUse=0\r\nLRFest=LRPROT.LOG\r\n") << "LRPROT.LOG"
                                      << QSize(1280, 1024);
}

// A call appended by the nurse-call system shows within two seconds, blinking in the
// middle instead of the logo; its clearing takes it away and gives the logo back.
void TestNurseCallTerminal::callOnTheIdleScreen()
{
    QFETCH(QByteArray, nameSettings);
    QFETCH(QString, fileName);
    QFETCH(QSize, screen);
    TerminalFixture::Options options;
    options.screen = QRect(QPoint(0, 0), screen);
    start(nameSettings, fileName, options);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(shownCall().isEmpty());

    QVERIFY(nurseCallSystem(QStringLiteral("call"), QStringLiteral("0012")));
    QElapsedTimer took;
    took.start();
    QTRY_COMPARE_WITH_TIMEOUT(shownCall(), QStringLiteral("Ruf Zimmer 12"), 2000);
    QVERIFY(took.elapsed() < 2000);
    auto *label = qobject_cast<nursecall::ui::CallLabel *>(callLabel());
    QVERIFY(label);
    QVERIFY(label->isBlinking());
    QCOMPARE(label->parentWidget(), m_t->window()->idleCover());
    const QPoint middle = label->geometry().center();
    QVERIFY(qAbs(middle.x() - screen.width() / 2) <= 1);
    QVERIFY(qAbs(middle.y() - screen.height() / 2) <= 1);
    QVERIFY(!terminal().idleScreen()->logo()->isVisible());
    saveScreen(m_t->window(), QStringLiteral("nursecall-idle-%1").arg(screen.width()));

    QVERIFY(nurseCallSystem(QStringLiteral("clear"), QStringLiteral("12")));
    took.restart();
    QTRY_VERIFY_WITH_TIMEOUT(!callLabel(), 2000);
    QVERIFY(took.elapsed() < 2000);
    QVERIFY(terminal().idleScreen()->logo()->isVisible());
}

// Logged in, the terminal neither watches nor shows; a call shown before goes at the
// login. After the logout the watch is back: the call that came meanwhile shows, and
// so do the next ones.
void TestNurseCallTerminal::nothingWhileLoggedIn()
{
    start("LRFileUse=0\r\nLRFest=LRPROT.LOG\r\n", QStringLiteral("LRPROT.LOG"));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(nurseCallSystem(QStringLiteral("call"), QStringLiteral("4")));
    QTRY_COMPARE_WITH_TIMEOUT(shownCall(), QStringLiteral("Ruf Zimmer 4"), 2000);

    QVERIFY(m_t->logInByKey());
    QVERIFY(!callLabel());
    QCOMPARE(watch().state(), State::Off);
    QVERIFY(!watch().checkPending());
    QVERIFY(nurseCallSystem(QStringLiteral("clear"), QStringLiteral("4")));
    QVERIFY(nurseCallSystem(QStringLiteral("call"), QStringLiteral("0021")));
    // Whatever the watch would have heard: no timer runs and no look is under way, so
    // nothing can come of the appends while she works.
    QCoreApplication::processEvents();
    QCOMPARE(watch().state(), State::Off);
    QVERIFY(!watch().checkPending());
    QVERIFY(!callLabel());

    QVERIFY(m_t->logOutByKey());
    QVERIFY(m_t->window()->idleCoverShown());
    QTRY_COMPARE_WITH_TIMEOUT(shownCall(), QStringLiteral("Ruf Zimmer 21"), 2000);
    QCOMPARE(watch().state(), State::Watching);
    QVERIFY(nurseCallSystem(QStringLiteral("clear"), QStringLiteral("21")));
    QTRY_VERIFY_WITH_TIMEOUT(!callLabel(), 2000);
    QVERIFY(nurseCallSystem(QStringLiteral("call"), QStringLiteral("7")));
    QTRY_COMPARE_WITH_TIMEOUT(shownCall(), QStringLiteral("Ruf Zimmer 7"), 2000);
}

// Behind the tablet login dialog the watch pauses; left without a login it takes up
// what came meanwhile; the login stops it.
void TestNurseCallTerminal::loginDialogPausesTheWatch()
{
    startInTablet();
    if (QTest::currentTestFailed())
        return;
    State behindDialog = State::Off;
    const auto cancelled = whenShown<users::ui::LoginDialog>([&](users::ui::LoginDialog *dialog) {
        behindDialog = watch().state();
        QVERIFY(nurseCallSystem(QStringLiteral("call"), QStringLiteral("12")));
        dialog->cancelButton()->click();
    });
    m_t->touch(m_t->window()->idleCover());
    QVERIFY(*cancelled);
    QCOMPARE(behindDialog, State::Paused);
    QTRY_COMPARE_WITH_TIMEOUT(shownCall(), QStringLiteral("Ruf Zimmer 12"), 2000);
    QCOMPARE(watch().state(), State::Watching);

    QVERIFY(m_t->logInByDialog());
    QVERIFY(!callLabel());
    QCOMPARE(watch().state(), State::Off);
}

QTEST_MAIN(TestNurseCallTerminal)
#include "tst_nursecallterminal.moc"
