#include "nursecall/nursecallwatch.h"
#include "watchfixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTimer>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace trovix;
using namespace trovix::nursecall;
using test::callLine;
using State = NurseCallWatch::State;

namespace {

const QString kNoAnswer = QStringLiteral("Lichtruf: Speicherort der Protokolldatei antwortet nicht");
constexpr qint64 kGiB = qint64(1) << 30;

} // namespace

class TestNurseCallWatch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void callAppendedShowsWithinTwoSeconds();
    void burstOfNotificationsIsOneCheck();
    void unchangedSizeGivesNoUpdate();
    void dayChangeFollowsTheNewFileAtTheNextNotification();
    void displaySwitchedOnWhileNobodyWatches();
    void pollingWhereNothingCanBeWatched();
    void folderGoneWhileWatchedIsPolled();
    void fileMissingAtTheStartWatchesNothing_data();
    void fileMissingAtTheStartWatchesNothing();
    void nothingConfiguredWatchesNothing_data();
    void nothingConfiguredWatchesNothing();
    void pauseStopsHearingResumeCatchesUp();
    void resumeWatchesTheFolderLastGiven();
    void resumeWithoutAFolderWatchesNothing();
    void lastKnownSizeSurvivesALogin();
    void callWrittenDuringALoginShowsAtTheNextIdleScreen();
    void faultsAreLoggedOncePerHour_data();
    void faultsAreLoggedOncePerHour();
    void lockedRecordIsReadOnceItIsFree();
    void fileBeyondFourGigabytes();
    void shareThatStopsAnsweringFreezesNothing();
    void shareThatHangsAtTheStart();
    void loginDialogWhileTheFileIsSought_data();
    void loginDialogWhileTheFileIsSought();
};

void TestNurseCallWatch::callAppendedShowsWithinTwoSeconds()
{
    test::ProtocolFolder lr;
    test::RunningWatch run(lr.options());
    QVERIFY(run.start(lr));
    QCOMPARE(run.watch.watchedFolder(), lr.folder());
    QCOMPARE(run.watch.currentPath(), lr.file());

    QElapsedTimer took;
    took.start();
    QVERIFY(test::appendTo(lr.file(), callLine(12)));
    QTRY_COMPARE_WITH_TIMEOUT(run.opened.count(), 1, 2000);
    QVERIFY2(took.elapsed() >= 900, "the check waits its second after the notification");
    QCOMPARE(run.room(0), QStringLiteral("12"));
    QCOMPARE(run.watch.lastKnownSize(), qint64(70));

    QVERIFY(test::appendTo(lr.file(), callLine(12, '0')));
    QTRY_COMPARE_WITH_TIMEOUT(run.cleared.count(), 1, 2000);
    QCOMPARE(run.opened.count(), 1);
    QVERIFY(lr.lines.isEmpty());
}

// Five writes within the second after the first notification: one check, which reads
// the last record as it is by then.
void TestNurseCallWatch::burstOfNotificationsIsOneCheck()
{
    test::ProtocolFolder lr;
    test::RunningWatch run(lr.options());
    QVERIFY(run.start(lr));
    for (int room : {21, 22, 23, 24, 25})
        QVERIFY(test::appendTo(lr.file(), callLine(room)));
    QTRY_COMPARE_WITH_TIMEOUT(run.checked.count(), 1, 2000);
    QTRY_VERIFY(!run.watch.checkPending());
    QCOMPARE(run.checked.count(), 1);
    QCOMPARE(run.opened.count(), 1);
    QCOMPARE(run.room(0), QStringLiteral("25"));
}

// The state byte of the last record rewritten in place: the size stays, so nothing is
// read and the call stays shown.
void TestNurseCallWatch::unchangedSizeGivesNoUpdate()
{
    test::ProtocolFolder lr;
    test::RunningWatch run(lr.options());
    QVERIFY(run.start(lr));
    QVERIFY(test::appendTo(lr.file(), callLine(12)));
    QTRY_COMPARE_WITH_TIMEOUT(run.opened.count(), 1, 2000);

    QFile file(lr.file());
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(35 + 29));
    QCOMPARE(file.write("0", 1), qint64(1));
    file.close();
    QTRY_COMPARE_WITH_TIMEOUT(run.checked.count(), 2, 2000);
    QCOMPARE(run.watch.lastOutcome(), ProtocolCheck::Outcome::Unchanged);
    QTRY_VERIFY(!run.watch.checkPending());
    QCOMPARE(run.cleared.count(), 0);
    QCOMPARE(run.opened.count(), 1);
}

void TestNurseCallWatch::dayChangeFollowsTheNewFileAtTheNextNotification()
{
    test::ProtocolFolder lr;
    lr.clock().set(QDateTime(QDate(2013, 3, 5), QTime(23, 59, 50)));
    QVERIFY(test::writeFile(lr.file(), callLine(3, '0')));
    NurseCallWatch watch(lr.options());
    QSignalSpy opened(&watch, &NurseCallWatch::callOpened);
    QSignalSpy cleared(&watch, &NurseCallWatch::callCleared);
    watch.start();
    QTRY_COMPARE(watch.state(), State::Watching);
    QTRY_VERIFY(!watch.checkPending());
    cleared.clear();

    // Midnight passes: the clock alone starts no check.
    lr.clock().set(QDateTime(QDate(2013, 3, 6), QTime(0, 0, 10)));
    QCoreApplication::processEvents();
    QVERIFY(!watch.checkPending());
    QCOMPARE(watch.currentPath(), lr.file());

    // Of the size of yesterday's file: the size alone would not tell them apart.
    const QString next = lr.file(QStringLiteral("130306.log"));
    QCOMPARE(watch.lastKnownSize(), qint64(35));
    QVERIFY(test::writeFile(next, callLine(7)));
    QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 2000);
    QCOMPARE(opened.at(0).at(0).toString(), QStringLiteral("7"));
    QCOMPARE(watch.currentPath(), next);
    QCOMPARE(watch.lastKnownSize(), qint64(35));

    // The new day's file is watched for its growth as the old one was.
    QVERIFY(test::appendTo(next, callLine(7, '0')));
    QTRY_COMPARE_WITH_TIMEOUT(cleared.count(), 1, 2000);
}

// The flag turned on after the idle screen was shown: nothing until the next one.
void TestNurseCallWatch::displaySwitchedOnWhileNobodyWatches()
{
    test::ProtocolFolder lr;
    lr.settings.use = false;
    QVERIFY(test::writeFile(lr.file(), callLine(3, '0')));
    NurseCallWatch watch(lr.options());
    QSignalSpy opened(&watch, &NurseCallWatch::callOpened);
    watch.start();
    QCOMPARE(watch.state(), State::Off);
    QVERIFY(!watch.checkPending());
    QVERIFY(!watch.displayOn());

    lr.settings.use = true;
    QVERIFY(watch.displayOn());
    QVERIFY(test::appendTo(lr.file(), callLine(12)));
    QCoreApplication::processEvents();
    QCOMPARE(watch.state(), State::Off);
    QVERIFY(!watch.checkPending());

    // The next idle screen: the call still open shows, and what follows does too.
    watch.stop();
    watch.start();
    QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 2000);
    QCOMPARE(opened.at(0).at(0).toString(), QStringLiteral("12"));
    QCOMPARE(watch.state(), State::Watching);
    QVERIFY(test::appendTo(lr.file(), callLine(14)));
    QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 2, 2000);
    QCOMPARE(opened.at(1).at(0).toString(), QStringLiteral("14"));
}

// A folder on a share (here: said to be one) is polled; a call shows within 2 s.
void TestNurseCallWatch::pollingWhereNothingCanBeWatched()
{
    test::ProtocolFolder lr;
    NurseCallWatch::Options options = lr.options();
    std::atomic<int> asked{0};
    options.isNetworkMount = [&asked](const QString &) {
        ++asked;
        return true;
    };
    test::RunningWatch run(options);
    QVERIFY(run.start(lr, State::Polling));
    QCOMPARE(asked.load(), 1);

    QElapsedTimer took;
    took.start();
    QVERIFY(test::appendTo(lr.file(), callLine(31)));
    QTRY_COMPARE_WITH_TIMEOUT(run.opened.count(), 1, 2000);
    QVERIFY(took.elapsed() < 2000);
    QCOMPARE(run.room(0), QStringLiteral("31"));
    QVERIFY(test::appendTo(lr.file(), callLine(31, '0')));
    QTRY_COMPARE_WITH_TIMEOUT(run.cleared.count(), 1, 2000);
    QCOMPARE(run.opened.count(), 1);
}

// The folder taken away under the watch (a share unmounted): polling takes over, and
// a call in the folder that comes back is seen.
void TestNurseCallWatch::folderGoneWhileWatchedIsPolled()
{
    test::ProtocolFolder lr;
    test::RunningWatch run(lr.options());
    QVERIFY(run.start(lr));
    QVERIFY(QDir(lr.folder()).removeRecursively());
    QTRY_COMPARE_WITH_TIMEOUT(run.watch.state(), State::Polling, 2000);
    QTRY_COMPARE_WITH_TIMEOUT(lr.logged(QStringLiteral("Lichtruf: Verzeichnis der Protokolldatei nicht gefunden")), 1,
                              2000);
    QCOMPARE(run.watch.lastKnownSize(), qint64(-1));

    QVERIFY(QDir().mkpath(lr.folder()));
    QVERIFY(test::writeFile(lr.file(), callLine(9)));
    QTRY_COMPARE_WITH_TIMEOUT(run.opened.count(), 1, 2000);
    QCOMPARE(run.room(0), QStringLiteral("9"));
}

void TestNurseCallWatch::fileMissingAtTheStartWatchesNothing_data()
{
    QTest::addColumn<bool>("folderThere");
    QTest::addColumn<QString>("line");
    QTest::newRow("file missing") << true << "Lichtruf: Protokolldatei nicht gefunden (";
    QTest::newRow("folder missing") << false << "Lichtruf: Verzeichnis der Protokolldatei nicht gefunden (";
}

void TestNurseCallWatch::fileMissingAtTheStartWatchesNothing()
{
    QFETCH(bool, folderThere);
    QFETCH(QString, line);
    test::ProtocolFolder lr;
    if (!folderThere)
        QVERIFY(QDir(lr.folder()).removeRecursively());
    NurseCallWatch watch(lr.options());
    QSignalSpy opened(&watch, &NurseCallWatch::callOpened);
    watch.start();
    QTRY_COMPARE(watch.state(), State::NotWatching);
    QCOMPARE(lr.lines, QStringList{line + lr.file() + u')'});
    QCOMPARE(watch.watchedFolder(), QString());

    // Not even a file that comes later is watched in this idle period.
    QVERIFY(QDir().mkpath(lr.folder()));
    QVERIFY(test::writeFile(lr.file(), callLine(12)));
    QCoreApplication::processEvents();
    QVERIFY(!watch.checkPending());
    QCOMPARE(watch.state(), State::NotWatching);

    // The next idle screen watches it, and shows the call it holds.
    watch.stop();
    watch.start();
    QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 2000);
    QCOMPARE(watch.state(), State::Watching);
    QCOMPARE(opened.at(0).at(0).toString(), QStringLiteral("12"));
}

void TestNurseCallWatch::nothingConfiguredWatchesNothing_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("fileUse");
    QTest::addColumn<QString>("fixedName");
    QTest::newRow("no folder") << "" << 1 << "";
    QTest::newRow("fixed name, none given") << "folder" << 0 << "";
}

// Without a folder or a name there is no file to look for: nothing is watched, and
// nothing goes into the log as if a file had gone missing.
void TestNurseCallWatch::nothingConfiguredWatchesNothing()
{
    QFETCH(QString, folder);
    QFETCH(int, fileUse);
    QFETCH(QString, fixedName);
    test::ProtocolFolder lr;
    QVERIFY(test::writeFile(lr.file(), callLine(3, '0')));
    lr.settings.folder = folder.isEmpty() ? QString() : lr.folder();
    lr.settings.fileUse = fileUse;
    lr.settings.fixedName = fixedName;
    NurseCallWatch watch(lr.options());
    watch.start();
    QCOMPARE(watch.state(), State::NotWatching);
    QVERIFY(!watch.checkPending());
    QCOMPARE(watch.currentPath(), QString());
    QVERIFY(lr.lines.isEmpty());
}

void TestNurseCallWatch::pauseStopsHearingResumeCatchesUp()
{
    test::ProtocolFolder lr;
    test::RunningWatch run(lr.options());
    QVERIFY(run.start(lr));
    run.watch.pause();
    QCOMPARE(run.watch.state(), State::Paused);
    QVERIFY(test::appendTo(lr.file(), callLine(12)));
    QCoreApplication::processEvents();
    QVERIFY(!run.watch.checkPending());

    // The call that came while the login dialog was open shows when it is left.
    run.watch.resume();
    QTRY_COMPARE_WITH_TIMEOUT(run.opened.count(), 1, 2000);
    QCOMPARE(run.watch.state(), State::Watching);
    QCOMPARE(run.room(0), QStringLiteral("12"));
    run.watch.resume();  // not paused: nothing more
    QTRY_VERIFY(!run.watch.checkPending());
    QCOMPARE(run.opened.count(), 1);
}

// Resuming watches the folder the watch was last given, even when this idle screen
// found no protocol file.
void TestNurseCallWatch::resumeWatchesTheFolderLastGiven()
{
    test::ProtocolFolder lr;
    test::RunningWatch run(lr.options());
    QVERIFY(run.start(lr));
    run.watch.stop();
    QVERIFY(QFile::remove(lr.file()));
    run.watch.start();
    QTRY_COMPARE(run.watch.state(), State::NotWatching);
    run.watch.pause();
    run.watch.resume();
    QTRY_COMPARE(run.watch.state(), State::Watching);
    QCOMPARE(run.watch.watchedFolder(), lr.folder());
    QVERIFY(test::writeFile(lr.file(), callLine(5)));
    QTRY_COMPARE_WITH_TIMEOUT(run.opened.count(), 1, 2000);
}

void TestNurseCallWatch::resumeWithoutAFolderWatchesNothing()
{
    test::ProtocolFolder lr;
    NurseCallWatch watch(lr.options());
    watch.start();
    QTRY_COMPARE(watch.state(), State::NotWatching);
    watch.pause();
    QCOMPARE(watch.state(), State::Paused);
    watch.resume();
    QCOMPARE(watch.state(), State::NotWatching);
    QVERIFY(!watch.checkPending());
}

// A call shown before a login is not shown again after it until the file changes.
void TestNurseCallWatch::lastKnownSizeSurvivesALogin()
{
    test::ProtocolFolder lr;
    test::RunningWatch run(lr.options());
    QCOMPARE(run.watch.lastKnownSize(), qint64(0));
    QVERIFY(run.start(lr));
    QVERIFY(test::appendTo(lr.file(), callLine(12)));
    QTRY_COMPARE_WITH_TIMEOUT(run.opened.count(), 1, 2000);
    run.watch.stop();
    QCOMPARE(run.watch.state(), State::Off);
    QCOMPARE(run.watch.lastKnownSize(), qint64(70));

    run.watch.start();
    QTRY_COMPARE(run.watch.state(), State::Watching);
    QTRY_VERIFY(!run.watch.checkPending());
    QCOMPARE(run.watch.lastOutcome(), ProtocolCheck::Outcome::Unchanged);
    QCOMPARE(run.opened.count(), 1);
    QVERIFY(test::appendTo(lr.file(), callLine(12, '0')));
    QTRY_COMPARE_WITH_TIMEOUT(run.cleared.count(), 1, 2000);
    QCOMPARE(run.watch.lastKnownSize(), qint64(105));
}

// A call that came while someone was logged in and is still open shows as soon as the
// idle screen is back, not only at the next change of the file.
void TestNurseCallWatch::callWrittenDuringALoginShowsAtTheNextIdleScreen()
{
    test::ProtocolFolder lr;
    test::RunningWatch run(lr.options());
    QVERIFY(run.start(lr));
    QCOMPARE(run.watch.lastKnownSize(), qint64(35));
    run.watch.stop();
    QVERIFY(test::appendTo(lr.file(), callLine(44)));
    QCoreApplication::processEvents();
    QCOMPARE(run.opened.count(), 0);
    run.watch.start();
    QTRY_COMPARE_WITH_TIMEOUT(run.opened.count(), 1, 2000);
    QCOMPARE(run.room(0), QStringLiteral("44"));
}

// Each kind of fault: no call, the display as it was, one line in the log however
// often it recurs within the hour, and the next line an hour later.
void TestNurseCallWatch::faultsAreLoggedOncePerHour_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("line");
    QTest::newRow("file removed") << "file removed" << "Lichtruf: Protokolldatei nicht gefunden (";
    QTest::newRow("folder at the name") << "folder at the name" << "Lichtruf: Protokolldatei nicht lesbar (";
    QTest::newRow("FIFO at the name") << "fifo" << "Lichtruf: Protokolldatei nicht lesbar (";
    QTest::newRow("no read permission") << "no read permission" << "Lichtruf: Protokolldatei nicht lesbar (";
    QTest::newRow("locked") << "locked" << "Lichtruf: Protokolldatei gesperrt (";
    QTest::newRow("cut short") << "cut short" << "Lichtruf: Protokolldatei kürzer als ein Datensatz (";
    QTest::newRow("garbage") << "garbage" << "Lichtruf: Zimmernummer im letzten Datensatz ungültig (";
    QTest::newRow("huge sparse file") << "huge" << "Lichtruf: Zimmernummer im letzten Datensatz ungültig (";
}

void TestNurseCallWatch::faultsAreLoggedOncePerHour()
{
    QFETCH(QString, fault);
    QFETCH(QString, line);
    if (fault == QLatin1String("no read permission") && ::geteuid() == 0)
        QSKIP("root reads a file without read permission (the FIFO and the folder rows fail for root too)");
    test::ProtocolFolder lr;
    NurseCallWatch::Options options = lr.options();
    options.checkDelayMs = 50;
    test::RunningWatch run(options);
    QVERIFY(run.start(lr));

    int writer = -1;
    // Step 0 makes the fault; the later steps make it happen again.
    auto step = [&](int n) {
        const QByteArray path = QFile::encodeName(lr.file());
        if (fault == QLatin1String("file removed")) {
            if (n == 0)
                QVERIFY(QFile::remove(lr.file()));
        } else if (fault == QLatin1String("folder at the name")) {
            if (n == 0) {
                QVERIFY(QFile::remove(lr.file()));
                QVERIFY(QDir().mkpath(lr.file()));
            }
        } else if (fault == QLatin1String("fifo")) {
            if (n == 0) {
                QVERIFY(QFile::remove(lr.file()));
                QCOMPARE(::mkfifo(path.constData(), 0644), 0);
            }
        } else if (fault == QLatin1String("no read permission")) {
            if (n == 0)
                QVERIFY(QFile::setPermissions(lr.file(), QFile::WriteOwner));
            QVERIFY(test::appendTo(lr.file(), callLine(40 + n)));
        } else if (fault == QLatin1String("locked")) {
            if (n == 0) {
                writer = ::open(path.constData(), O_RDWR | O_CLOEXEC);
                QVERIFY(writer >= 0);
                struct flock lock {};
                lock.l_type = F_WRLCK;
                lock.l_whence = SEEK_SET;
                QCOMPARE(::fcntl(writer, F_OFD_SETLK, &lock), 0);
            }
            QVERIFY(test::appendTo(lr.file(), callLine(40 + n)));
        } else if (fault == QLatin1String("cut short")) {
            QVERIFY(QFile(lr.file()).resize(10 + 5 * n));
        } else if (fault == QLatin1String("garbage")) {
            QVERIFY(test::appendTo(lr.file(), test::protocolLine("0x" + QByteArray::number(n), '1')));
        } else if (fault == QLatin1String("huge")) {
            QVERIFY(QFile(lr.file()).resize(kGiB + 35 * n));
        } else {
            QFAIL("no such fault");
        }
        // Something else in the folder: a notification even where the file itself
        // can no longer be watched.
        QVERIFY(test::writeFile(lr.file(QStringLiteral("anstoss%1.txt").arg(n)), "x"));
    };
    const auto closeWriter = qScopeGuard([&writer] {
        if (writer >= 0)
            ::close(writer);
    });

    step(0);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(lr.logged(line), 1, 2000);
    QVERIFY(lr.lines.first().contains(lr.file()));
    int before = int(run.checked.count());
    step(1);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(run.checked.count() >= before + 2 || (run.checked.count() > before && !run.watch.checkPending()),
                             3000);
    QCOMPARE(lr.logged(line), 1);

    lr.clock().advance(60 * 60 * 1000);
    step(2);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(lr.logged(line), 2, 2000);
    QCOMPARE(lr.lines.size(), 2);
    QCOMPARE(run.opened.count(), 0);
    QCOMPARE(run.cleared.count(), 0);
}

// A record written under a lock is read once the lock is gone, without a further
// notification: its size was not taken as known while it could not be read.
void TestNurseCallWatch::lockedRecordIsReadOnceItIsFree()
{
    test::ProtocolFolder lr;
    test::RunningWatch run(lr.options());
    QVERIFY(run.start(lr));
    const int writer = ::open(QFile::encodeName(lr.file()).constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(writer >= 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    QCOMPARE(::fcntl(writer, F_OFD_SETLK, &lock), 0);
    QVERIFY(test::appendTo(lr.file(), callLine(12)));
    QTRY_COMPARE_WITH_TIMEOUT(lr.logged(QStringLiteral("Lichtruf: Protokolldatei gesperrt (")), 1, 2000);
    QCOMPARE(run.watch.lastKnownSize(), qint64(35));
    QCOMPARE(run.opened.count(), 0);
    ::close(writer);
    QTRY_COMPARE_WITH_TIMEOUT(run.opened.count(), 1, 2000);
    QCOMPARE(run.room(0), QStringLiteral("12"));
    QCOMPARE(run.watch.lastKnownSize(), qint64(70));
}

void TestNurseCallWatch::fileBeyondFourGigabytes()
{
    test::ProtocolFolder lr;
    test::RunningWatch run(lr.options());
    QVERIFY(run.start(lr));
    QVERIFY(test::writeSparse(lr.file(), 5 * kGiB, callLine(77)));
    QTRY_COMPARE_WITH_TIMEOUT(run.opened.count(), 1, 2000);
    QCOMPARE(run.room(0), QStringLiteral("77"));
    QCOMPARE(run.watch.lastKnownSize(), 5 * kGiB);
}

namespace {

// A share that answers when the test lets it: while `hold` is set every look at the
// file waits for a release. Shared, so that a look still waiting when the test ends
// finds it alive.
struct SlowShare {
    std::atomic<bool> hold{false};
    std::atomic<int> calls{0};
    QSemaphore released;
};

} // namespace

// A size query that does not come back: the user interface goes on, the log says so
// once, what is asked meanwhile waits its turn, a login stops the watch at once, and
// a late answer after it is dropped.
void TestNurseCallWatch::shareThatStopsAnsweringFreezesNothing()
{
    test::ProtocolFolder lr;
    QVERIFY(test::writeFile(lr.file(), callLine(3, '0')));
    auto share = std::make_shared<SlowShare>();
    NurseCallWatch::Options options = lr.options();
    options.noAnswerMs = 100;
    options.checkFile = [share](const QString &path, qint64 lastKnown) {
        ++share->calls;
        if (share->hold)
            share->released.acquire();
        return checkProtocolFile(path, lastKnown);
    };
    NurseCallWatch watch(options);
    QSignalSpy opened(&watch, &NurseCallWatch::callOpened);
    watch.start();
    QTRY_VERIFY(watch.state() == State::Watching && !watch.checkPending());
    QCOMPARE(share->calls.load(), 1);
    share->hold = true;
    QVERIFY(test::appendTo(lr.file(), callLine(12)));
    QTRY_COMPARE_WITH_TIMEOUT(lr.logged(kNoAnswer), 1, 3000);
    QCOMPARE(lr.lines.first(), kNoAnswer + QStringLiteral(" (") + lr.file() + u')');
    QCOMPARE(share->calls.load(), 2);

    // The window's timers still run.
    bool ticked = false;
    QTimer::singleShot(10, this, [&ticked] { ticked = true; });
    QTRY_VERIFY(ticked);

    // The login dialog comes and goes: the resume waits for the worker.
    watch.pause();
    watch.resume();
    QCOMPARE(watch.state(), State::Starting);
    share->hold = false;
    share->released.release();
    QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 2000);
    QCOMPARE(opened.at(0).at(0).toString(), QStringLiteral("12"));
    QTRY_COMPARE(watch.state(), State::Watching);
    QTRY_COMPARE(share->calls.load(), 3);   // the resume's own look, once it could go
    QCOMPARE(lr.logged(kNoAnswer), 1);

    // Silent again, and then the login: stop does not wait, the answer is dropped.
    share->hold = true;
    QVERIFY(test::appendTo(lr.file(), callLine(13)));
    QTRY_COMPARE_WITH_TIMEOUT(share->calls.load(), 4, 2000);
    QElapsedTimer stopping;
    stopping.start();
    watch.stop();
    QVERIFY(stopping.elapsed() < 50);
    QCOMPARE(watch.state(), State::Off);
    share->hold = false;
    share->released.release();
    QTRY_VERIFY(!watch.checkPending());
    QCOMPARE(opened.count(), 1);
    QCOMPARE(watch.lastKnownSize(), qint64(70));

    // The next idle screen works as before: the call whose answer was dropped is still
    // open and shows, and so does the next.
    watch.start();
    QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 2, 2000);
    QCOMPARE(opened.at(1).at(0).toString(), QStringLiteral("13"));
    QCOMPARE(watch.state(), State::Watching);
    QVERIFY(test::appendTo(lr.file(), callLine(14)));
    QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 3, 2000);
    QCOMPARE(opened.at(2).at(0).toString(), QStringLiteral("14"));
}

// A share that hangs on the first question: the watch can be stopped and even
// destroyed while its thread still waits.
void TestNurseCallWatch::shareThatHangsAtTheStart()
{
    test::ProtocolFolder lr;
    QVERIFY(test::writeFile(lr.file(), callLine(3, '0')));
    auto share = std::make_shared<SlowShare>();
    NurseCallWatch::Options options = lr.options();
    options.noAnswerMs = 100;
    options.isNetworkMount = [share](const QString &) {
        ++share->calls;
        share->released.acquire();
        return false;
    };
    auto watch = std::make_unique<NurseCallWatch>(options);
    watch->start();
    QCOMPARE(watch->state(), State::Starting);
    QTRY_COMPARE_WITH_TIMEOUT(lr.logged(kNoAnswer), 1, 3000);
    QCOMPARE(share->calls.load(), 1);
    watch->stop();
    QElapsedTimer gone;
    gone.start();
    watch.reset();
    QVERIFY(gone.elapsed() < 50);
    share->released.release();
}

void TestNurseCallWatch::loginDialogWhileTheFileIsSought_data()
{
    QTest::addColumn<bool>("answerWhilePaused");
    QTest::newRow("answer after the dialog") << false;
    QTest::newRow("answer while the dialog is open") << true;
}

// The login dialog opens and closes while the share still looks for the file: the
// watch is set up all the same once the answer is in and the dialog is gone.
void TestNurseCallWatch::loginDialogWhileTheFileIsSought()
{
    QFETCH(bool, answerWhilePaused);
    test::ProtocolFolder lr;
    QVERIFY(test::writeFile(lr.file(), callLine(3, '0')));
    auto share = std::make_shared<SlowShare>();
    NurseCallWatch::Options options = lr.options();
    options.isNetworkMount = [share](const QString &) {
        ++share->calls;
        share->released.acquire();
        return false;
    };
    NurseCallWatch watch(options);
    watch.start();
    QTRY_COMPARE(share->calls.load(), 1);
    watch.pause();
    QCOMPARE(watch.state(), State::Paused);
    if (answerWhilePaused) {
        share->released.release();
        QTRY_COMPARE(watch.watchedFolder(), lr.folder());
        QCOMPARE(watch.state(), State::Paused);
        share->released.release();   // for the resume's own search
    }
    watch.resume();
    QCOMPARE(watch.state(), State::Starting);
    if (!answerWhilePaused)
        share->released.release();
    QTRY_COMPARE(watch.state(), State::Watching);
    QCOMPARE(share->calls.load(), answerWhilePaused ? 2 : 1);
}

QTEST_GUILESS_MAIN(TestNurseCallWatch)
#include "tst_nursecallwatch.moc"
