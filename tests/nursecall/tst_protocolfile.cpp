/*
 * Tests how the last record of a protocol file is fetched, using real files in a temporary folder.
 * check_data() lists a setup, the size known from an earlier look and the expected result; check()
 * builds that setup on disk and compares what checkProtocolFile() returns. A line takes 35 bytes,
 * of which 34 are handed out as the record, so sizes of 35 and 70 stand for one and two lines.
 * Separate tests cover the spelling of the name, a writer's lock, the number of bytes read and
 * missing permissions. They share one folder, which cleanup() empties after each run.
 */
#include "nursecall/protocolfile.h"
#include "protocolrecords.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace trovix;
using namespace trovix::nursecall;
using Outcome = ProtocolCheck::Outcome;

// Lets QTest carry the enum through addColumn and QFETCH. It has to stand outside the namespaces,
// with the type's full name.
Q_DECLARE_METATYPE(trovix::nursecall::ProtocolCheck::Outcome)

namespace {

// The cast comes before the shift so that 5 * kGiB is computed in 64 bits; 5368709120 does not fit
// into an int.
constexpr qint64 kGiB = qint64(1) << 30;

// Bytes this process has read through read() and its kin, as /proc/self/io counts
// them before this reading, and how many this reading itself took.
struct ReadCounter {
    // Stays -1 if the counter could not be read, which tells the caller to skip.
    qint64 before = -1;
    qint64 own = 0;
};

// The kernel writes the counter's text before it adds the read that fetches it. The length of the
// text is therefore returned too, so that the caller can take it off the next reading.
ReadCounter bytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    const QByteArray text = io.readAll();
    // mid(6) steps over "rchar:", and trimmed() drops the blank in front of the number.
    for (const QByteArray &line : text.split('\n'))
        if (line.startsWith("rchar:"))
            return {line.mid(6).trimmed().toLongLong(), text.size()};
    return {};
}

} // namespace

class TestProtocolFile : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString file() const { return m_dir.filePath(QStringLiteral("130305.log")); }

private Q_SLOTS:
    // QTest runs this and cleanup() around each data row as well, so each row of check() starts
    // with an empty folder.
    void init() { QVERIFY(m_dir.isValid()); }
    void cleanup()
    {
        // Gives back the rights unreadableEvenForRoot() took away. In rows without a file the call
        // fails, and its result is ignored.
        QFile::setPermissions(file(), QFile::ReadOwner | QFile::WriteOwner);
        QDir(m_dir.path()).removeRecursively();
        // removeRecursively() deletes the folder itself too, but m_dir lives as long as the test
        // object, so the folder is made again for the next test.
        QDir().mkpath(m_dir.path());
    }

    void check_data();
    void check();
    void nameInAnotherCaseIsFound();
    void lockedWhileTheLastRecordIsWritten();
    void readsTheLastRecordOnlyOfAHugeFile();
    void unreadableEvenForRoot();
};

void TestProtocolFile::check_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<qint64>("lastKnown");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QByteArray>("record");
    const QByteArray two = test::callLine(3, '0') + test::callLine(12);
    QTest::newRow("changed size") << "two lines" << qint64(0) << Outcome::Record << qint64(70)
                                  << test::recordOf(test::callLine(12));
    // The size equals the last known one, so no record is handed out.
    QTest::newRow("unchanged size") << "two lines" << qint64(70) << Outcome::Unchanged << qint64(70) << QByteArray();
    // -1 is the size reported for a missing file, so a file that turns up again counts as changed.
    QTest::newRow("last known: missing") << "two lines" << qint64(-1) << Outcome::Record << qint64(70)
                                         << test::recordOf(test::callLine(12));
    QTest::newRow("one record") << "one line" << qint64(0) << Outcome::Record << qint64(35)
                                << test::recordOf(test::callLine(12));
    // One byte short of a whole line: 34 bytes would hold a record's length, yet the file counts
    // as cut short.
    QTest::newRow("34 bytes") << "34 bytes" << qint64(0) << Outcome::CutShort << qint64(34) << QByteArray();
    QTest::newRow("10 bytes") << "10 bytes" << qint64(0) << Outcome::CutShort << qint64(10) << QByteArray();
    // An empty file that was empty before is unchanged, not cut short: the comparison of sizes
    // wins over the check for a whole line.
    QTest::newRow("empty file") << "empty" << qint64(0) << Outcome::Unchanged << qint64(0) << QByteArray();
    QTest::newRow("empty file, was longer") << "empty" << qint64(70) << Outcome::CutShort << qint64(0) << QByteArray();
    QTest::newRow("file missing") << "no file" << qint64(70) << Outcome::FileMissing << qint64(-1) << QByteArray();
    // Absence is reported even though -1 matches the last known size; it must not turn into
    // Unchanged.
    QTest::newRow("file missing, known so") << "no file" << qint64(-1) << Outcome::FileMissing << qint64(-1) << QByteArray();
    QTest::newRow("folder missing") << "no folder" << qint64(0) << Outcome::FolderMissing << qint64(-1) << QByteArray();
    QTest::newRow("folder is a file") << "folder is a file" << qint64(0) << Outcome::FolderMissing << qint64(-1)
                                      << QByteArray();
    QTest::newRow("folder at the name") << "folder at the name" << qint64(0) << Outcome::Unreadable << qint64(-1)
                                        << QByteArray();
    // Opening a FIFO for reading normally blocks until a writer comes, so a check that simply
    // opened the name would hang here.
    QTest::newRow("FIFO at the name") << "fifo" << qint64(0) << Outcome::Unreadable << qint64(-1) << QByteArray();
    // The content is not judged: 34 zero bytes are a record like any other.
    QTest::newRow("1 GiB of nothing") << "1 GiB sparse" << qint64(0) << Outcome::Record << kGiB
                                      << QByteArray(34, '\0');
    QTest::newRow("1 GiB with a record") << "1 GiB with a record" << qint64(0) << Outcome::Record << kGiB
                                         << test::recordOf(test::callLine(12));
    // A 32-bit size would have wrapped long before.
    QTest::newRow("5 GiB with a record") << "5 GiB with a record" << qint64(0) << Outcome::Record << 5 * kGiB
                                         << test::recordOf(test::callLine(12));
    // The last known size needs its full width too: cut to 32 bits, 5 GiB would become 1 GiB and
    // the file would look changed.
    QTest::newRow("5 GiB, unchanged") << "5 GiB with a record" << 5 * kGiB << Outcome::Unchanged << 5 * kGiB
                                      << QByteArray();
}

void TestProtocolFile::check()
{
    QFETCH(QString, setup);
    QFETCH(qint64, lastKnown);
    QFETCH(Outcome, outcome);
    QFETCH(qint64, size);
    QFETCH(QByteArray, record);
    QString path = file();
    // A setup name that matches no branch fails in the last QVERIFY, so a misspelt row cannot pass
    // as "no file".
    if (setup == QLatin1String("two lines"))
        QVERIFY(test::writeFile(path, test::callLine(3, '0') + test::callLine(12)));
    else if (setup == QLatin1String("one line"))
        QVERIFY(test::writeFile(path, test::callLine(12)));
    else if (setup == QLatin1String("34 bytes"))
        QVERIFY(test::writeFile(path, test::callLine(12).left(34)));
    else if (setup == QLatin1String("10 bytes"))
        QVERIFY(test::writeFile(path, test::callLine(12).left(10)));
    else if (setup == QLatin1String("empty"))
        QVERIFY(test::writeFile(path, {}));
    else if (setup == QLatin1String("no folder"))
        path = m_dir.filePath(QStringLiteral("gone/130305.log"));
    else if (setup == QLatin1String("folder is a file")) {
        // A plain file stands where the path needs a folder, so nothing can exist below it.
        QVERIFY(test::writeFile(m_dir.filePath(QStringLiteral("LR")), "x"));
        path = m_dir.filePath(QStringLiteral("LR/130305.log"));
    } else if (setup == QLatin1String("folder at the name"))
        QVERIFY(QDir().mkpath(path));
    else if (setup == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    else if (setup == QLatin1String("1 GiB sparse"))
        QVERIFY(test::writeSparse(path, kGiB));
    else if (setup == QLatin1String("1 GiB with a record"))
        QVERIFY(test::writeSparse(path, kGiB, test::callLine(12)));
    else if (setup == QLatin1String("5 GiB with a record"))
        QVERIFY(test::writeSparse(path, 5 * kGiB, test::callLine(12)));
    else
        QVERIFY(setup == QLatin1String("no file"));

    const ProtocolCheck check = checkProtocolFile(path, lastKnown);
    QCOMPARE(check.outcome, outcome);
    QCOMPARE(check.size, size);
    QCOMPARE(check.record, record);
    // Where nothing is found, the path asked for comes back as it was given.
    QCOMPARE(check.path, path);
    // Both rows with this outcome put something other than a plain file at the name, hence the one
    // fixed text.
    if (outcome == Outcome::Unreadable)
        QCOMPARE(check.error, QStringLiteral("keine Datei"));
}

// The nurse-call systems write on Windows, where the name's case does not count.
void TestProtocolFile::nameInAnotherCaseIsFound()
{
    const QString onDisk = m_dir.filePath(QStringLiteral("130305.LOG"));
    QVERIFY(test::writeFile(onDisk, test::callLine(7)));
    QCOMPARE(locateProtocolFile(file()), onDisk);
    const ProtocolCheck check = checkProtocolFile(file(), 0);
    QCOMPARE(check.outcome, Outcome::Record);
    QCOMPARE(check.path, onDisk);
    QCOMPARE(check.record, test::recordOf(test::callLine(7)));
    QCOMPARE(lookUpProtocolFile(file()).outcome, Outcome::Found);
    QCOMPARE(lookUpProtocolFile(file()).size, qint64(35));
    // No spelling of this name exists in the folder, so the answer is an empty string, not the
    // path asked for.
    QCOMPARE(locateProtocolFile(m_dir.filePath(QStringLiteral("130306.log"))), QString());
}

// A writer holding a lock over the last record is in the middle of writing it: the
// record is not read now (it would be half of one) but at the next look.
void TestProtocolFile::lockedWhileTheLastRecordIsWritten()
{
    QVERIFY(test::writeFile(file(), test::callLine(3, '0') + test::callLine(12)));
    const int writer = ::open(QFile::encodeName(file()).constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(writer >= 0);
    // Zeroed as a whole because l_pid must be 0 for the F_OFD commands.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // Bytes 35 to 69, the second of the two lines.
    lock.l_start = 35;
    lock.l_len = 35;
    // An F_OFD lock belongs to the open file and not to the process. An F_SETLK lock would not
    // conflict with the check, which runs in the same process as this writer.
    QCOMPARE(::fcntl(writer, F_OFD_SETLK, &lock), 0);
    ProtocolCheck check = checkProtocolFile(file(), 0);
    QCOMPARE(check.outcome, Outcome::Locked);
    // The size is known although the record is held back.
    QCOMPARE(check.size, qint64(70));
    QVERIFY(check.record.isEmpty());

    // A lock on the records before does not hold up the last one.
    lock.l_type = F_UNLCK;
    // Start and length still name bytes 35 to 69, so exactly the first lock is released; without
    // this the writer would hold both ranges.
    QCOMPARE(::fcntl(writer, F_OFD_SETLK, &lock), 0);
    lock.l_type = F_WRLCK;
    lock.l_start = 0;
    lock.l_len = 35;
    QCOMPARE(::fcntl(writer, F_OFD_SETLK, &lock), 0);
    check = checkProtocolFile(file(), 0);
    QCOMPARE(check.outcome, Outcome::Record);
    QCOMPARE(check.record, test::recordOf(test::callLine(12)));
    ::close(writer);
}

// Whatever the size, one read of 34 bytes: the counter of bytes read grows by that
// and not by the gigabyte in front of it.
void TestProtocolFile::readsTheLastRecordOnlyOfAHugeFile()
{
    QVERIFY(test::writeSparse(file(), kGiB, test::callLine(12)));
    const ReadCounter before = bytesReadSoFar();
    if (before.before < 0)
        QSKIP("/proc/self/io cannot be read here");
    // Nothing else may read between the two counter readings, since its bytes would be counted as
    // well; the comparisons wait until after the second.
    const ProtocolCheck check = readLastRecord(file());
    const ReadCounter after = bytesReadSoFar();
    QCOMPARE(check.outcome, Outcome::Record);
    QCOMPARE(check.record, test::recordOf(test::callLine(12)));
    // If the first reading shows 1000 and took 100 bytes itself, the second has to show 1134: 1134
    // - 1000 - 100 = 34.
    QCOMPARE(after.before - before.before - before.own, qint64(34));
}

// chmod 000 stops every user but root; a folder without search right is refused to
// root as well only on some file systems, so root skips this one.
void TestProtocolFile::unreadableEvenForRoot()
{
    QVERIFY(test::writeFile(file(), test::callLine(12)));
    QVERIFY(QFile::setPermissions(file(), {}));
    if (::geteuid() == 0)
        QSKIP("root reads a file without read permission");
    const ProtocolCheck check = checkProtocolFile(file(), 0);
    QCOMPARE(check.outcome, Outcome::Unreadable);
    QVERIFY(!check.error.isEmpty());
    // The size stays -1, as for a missing file, so a later check that is given it sees a change
    // once the file can be read.
    QCOMPARE(check.size, qint64(-1));
}

QTEST_GUILESS_MAIN(TestProtocolFile)
#include "tst_protocolfile.moc"
