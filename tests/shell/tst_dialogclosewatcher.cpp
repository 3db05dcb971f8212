/*
 * Exercises a close signal that travels through the file system: arm() writes Thread.TXT into a
 * folder, and fire() or fireIn() removes it again, upon which the watchers armed on that folder
 * emit closeRequested and disarm themselves. The signal arrives through the event loop, so tests
 * that expect it poll with QTRY_COMPARE, while tests that expect silence wait kQuietMs and then
 * check the count. Each test works in its own temporary folder, which keeps one test's file
 * changes from reaching another's watcher.
 */
#include "shell/dialogclosewatcher.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace trovix::shell;
using namespace Qt::StringLiterals;

namespace {

// A file that cannot be opened comes back as the text <missing>, so a failed comparison tells an
// absent file from an empty one.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // By default a failed check returns from this helper only. The test is marked as failed, but
    // its function carries on after the call.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Long enough for a folder notification to arrive when one is coming.
constexpr int kQuietMs = 300;

} // namespace

class TestDialogCloseWatcher : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void armWritesDummyLine();
    void armOverwrites();
    void armNeedsAFolder_data();
    void armNeedsAFolder();
    void fireClosesEveryArmedWatcher();
    void otherChangesDoNotClose();
    void closesOnlyOncePerArming();
    void disarmedWatcherStaysQuiet();
    void rearmAfterClose();
    void fireWithoutFile();
};

void TestDialogCloseWatcher::armWritesDummyLine()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    DialogCloseWatcher watcher(dir.path());
    // Construction alone must not arm the watcher; it takes arm() to write the file.
    QVERIFY(!watcher.isArmed());
    QVERIFY(watcher.arm());
    QVERIFY(watcher.isArmed());
    QCOMPARE(watcher.filePath(), dir.filePath(u"Thread.TXT"_s));
    QCOMPARE(contentOf(dir.filePath(u"Thread.TXT"_s)), QByteArray("Dummy\n"));
}

void TestDialogCloseWatcher::armOverwrites()
{
    QTemporaryDir dir;
    // The old content is longer than "Dummy\n", so writing without truncating would leave a tail
    // behind and fail the comparison.
    writeFile(dir.filePath(u"Thread.TXT"_s), QByteArray("left over from a crash\r\nsecond line"));
    DialogCloseWatcher watcher(dir.path());
    QVERIFY(watcher.arm());
    QCOMPARE(contentOf(watcher.filePath()), QByteArray("Dummy\n"));
}

void TestDialogCloseWatcher::armNeedsAFolder_data()
{
    QTest::addColumn<bool>("empty");
    QTest::newRow("no settings folder") << true;
    QTest::newRow("folder does not exist") << false;
}

void TestDialogCloseWatcher::armNeedsAFolder()
{
    QFETCH(bool, empty);
    QTemporaryDir dir;
    // A null name stands for no folder at all; the other row names a subfolder that was never
    // created.
    const QString folder = empty ? QString() : dir.filePath(u"missing"_s);
    DialogCloseWatcher watcher(folder);
    QVERIFY(!watcher.arm());
    QVERIFY(!watcher.isArmed());
    // arm() must not create the missing folder to get its way.
    QVERIFY(!QFile::exists(dir.filePath(u"missing/Thread.TXT"_s)));
}

void TestDialogCloseWatcher::fireClosesEveryArmedWatcher()
{
    QTemporaryDir dir;
    DialogCloseWatcher first(dir.path());
    DialogCloseWatcher second(dir.path());
    QSignalSpy firstSpy(&first, &DialogCloseWatcher::closeRequested);
    QSignalSpy secondSpy(&second, &DialogCloseWatcher::closeRequested);
    QVERIFY(first.arm());
    // Both watchers share one file: this call rewrites what the first one already watches, and a
    // single removal then has to reach both.
    QVERIFY(second.arm());

    QVERIFY(DialogCloseWatcher::fireIn(dir.path()));
    QVERIFY(!QFile::exists(dir.filePath(u"Thread.TXT"_s)));
    QTRY_COMPARE(firstSpy.count(), 1);
    QTRY_COMPARE(secondSpy.count(), 1);
    QVERIFY(!first.isArmed());
    QVERIFY(!second.isArmed());
}

void TestDialogCloseWatcher::otherChangesDoNotClose()
{
    QTemporaryDir dir;
    DialogCloseWatcher watcher(dir.path());
    QSignalSpy spy(&watcher, &DialogCloseWatcher::closeRequested);
    QVERIFY(watcher.arm());

    // Creating and removing a neighbour changes the folder twice while Thread.TXT stays, so a
    // folder change alone must not count as the signal.
    writeFile(dir.filePath(u"DuzirUreduzid.INI"_s), QByteArray("[System]\r\n"));
    QFile::remove(dir.filePath(u"DuzirUreduzid.INI"_s));
    QTest::qWait(kQuietMs);
    QCOMPARE(spy.count(), 0);
    QVERIFY(watcher.isArmed());

    // The same watcher still reacts to the real signal afterwards.
    QVERIFY(watcher.fire());
    QTRY_COMPARE(spy.count(), 1);
}

void TestDialogCloseWatcher::closesOnlyOncePerArming()
{
    QTemporaryDir dir;
    DialogCloseWatcher watcher(dir.path());
    DialogCloseWatcher later(dir.path());
    QSignalSpy spy(&watcher, &DialogCloseWatcher::closeRequested);
    QVERIFY(watcher.arm());
    QVERIFY(watcher.fire());
    QTRY_COMPARE(spy.count(), 1);

    // Another dialog arms and is closed again: the first one is long gone.
    QVERIFY(later.arm());
    QVERIFY(later.fire());
    // QTRY_COMPARE would succeed at once on a count that is already 1. Only a fixed wait gives a
    // wrong second signal time to arrive.
    QTest::qWait(kQuietMs);
    QCOMPARE(spy.count(), 1);
}

void TestDialogCloseWatcher::disarmedWatcherStaysQuiet()
{
    QTemporaryDir dir;
    DialogCloseWatcher watcher(dir.path());
    QSignalSpy spy(&watcher, &DialogCloseWatcher::closeRequested);
    QVERIFY(watcher.arm());
    watcher.disarm();
    QVERIFY(QFile::exists(watcher.filePath()));  // other dialogs may still count on it
    // fire() still succeeds on a disarmed watcher, yet that watcher does not emit.
    QVERIFY(watcher.fire());
    QTest::qWait(kQuietMs);
    QCOMPARE(spy.count(), 0);
}

void TestDialogCloseWatcher::rearmAfterClose()
{
    QTemporaryDir dir;
    DialogCloseWatcher watcher(dir.path());
    QSignalSpy spy(&watcher, &DialogCloseWatcher::closeRequested);
    QVERIFY(watcher.arm());
    QVERIFY(watcher.fire());
    QTRY_COMPARE(spy.count(), 1);
    // Firing removed the file, so arming again has to write it anew. The spy keeps counting across
    // both rounds, hence 2 below.
    QVERIFY(watcher.arm());
    QCOMPARE(contentOf(watcher.filePath()), QByteArray("Dummy\n"));
    QVERIFY(watcher.fire());
    QTRY_COMPARE(spy.count(), 2);
}

void TestDialogCloseWatcher::fireWithoutFile()
{
    QTemporaryDir dir;
    // With nothing to remove, fireIn() still reports success; an empty folder name is a failure.
    QVERIFY(DialogCloseWatcher::fireIn(dir.path()));
    QVERIFY(!DialogCloseWatcher::fireIn(QString()));
}

// No widgets are involved, so a plain QCoreApplication supplies the event loop that delivers the
// notifications.
QTEST_GUILESS_MAIN(TestDialogCloseWatcher)
#include "tst_dialogclosewatcher.moc"
