// The lock files of a station's long work flows, read and written byte for byte as
// other terminals do, and the installation's service lock, the client utility lock and
// the dialog close signal.
#include "common/clock.h"
#include "data/worklocks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <barrier>
#include <chrono>
#include <thread>

using namespace trovix;
using namespace trovix::data;

using Kind = WorkLocks::Kind;
using Page = WorkLocks::MedicationPage;
// QFETCH and addColumn carry these enums inside a QVariant, so both types must be known to Qt's
// meta-type system. The macro specialises a Qt template and therefore has to stand at global
// scope, outside the anonymous namespace below, with fully qualified names.
Q_DECLARE_METATYPE(trovix::data::WorkLocks::Kind)
Q_DECLARE_METATYPE(trovix::data::WorkLocks::MedicationPage)

namespace {

// Builds a local time, since no time zone is passed. The lock line prints the same wall-clock
// values: at(2013, 3, 5, 7, 8, 9) appears in the file as 05.03.2013 07:08:09.
QDateTime at(int y, int m, int d, int hh, int mm, int ss) { return QDateTime(QDate(y, m, d), QTime(hh, mm, ss)); }

// Opens without the Text flag, so line ends arrive unconverted and comparisons are byte for byte.
// A file that cannot be opened and an empty file both give an empty array; a test that must tell
// them apart has to check existence as well.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Replaces earlier content and reports success when the whole array was accepted. The QFile closes
// as it leaves scope, so the code under test finds the bytes on disk once this returns.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Hidden files are listed too, so a helper file with a leading dot left beside the lock would make
// the comparisons fail. Folders are not listed, and a folder that does not exist gives an empty
// list.
QStringList filesIn(const QString &folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

// Fills up on the left to the 40 characters of the name field: "Schmidt" has 7, so 33 underscores
// precede it. A name longer than 40 would come back uncut, so the cutting done by the lock code
// needs its expected value written out.
QString pad(const QString &name) { return name.rightJustified(40, QLatin1Char('_')); }

// One workstation as the tests see it: its own WorkLocks plus everything that object reported.
// Several of these on the same folder stand for several computers sharing a station.
struct Terminal {
    WorkLocks locks;
    QStringList events;
    QStringList errors;

    // Both callbacks capture this, so a Terminal must stay where it was built: in a copy they
    // would still append to the lists of the original. The enabled state is not touched here and
    // keeps the default of WorkLocks.
    Terminal(const QString &station, const QString &id, const QString &login)
    {
        locks.setStationFolder(station);
        locks.setTerminalId(id);
        locks.setLoginName(login);
        locks.setEventWriter([this](const QString &e) { events.append(e); });
        locks.setErrorReporter([this](const QString &e) { errors.append(e); });
    }
};

} // namespace

// Qt Test runs the private slots as test cases and calls a slot ending in _data first to supply
// the rows for the slot of the same name. init and cleanup are run around each row, not once per
// function, so rows do not inherit a changed clock.
class TestWorkLocks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void lockFileLayout_data();
    void lockFileLayout();
    void holderNameInTheFile_data();
    void holderNameInTheFile();
    void acquireHoldsAndReleaseDeletes_data();
    void acquireHoldsAndReleaseDeletes();
    void ownLeftoverAfterCrashIsReplaced_data();
    void ownLeftoverAfterCrashIsReplaced();
    void planningHeldByAnotherTerminalNamesItsUser();
    void medicationLockExcludesWithinTheStation_data();
    void medicationLockExcludesWithinTheStation();
    void switchedOffLocksTouchNoFile();
    void lockNachweiseSetting_data();
    void lockNachweiseSetting();
    void releaseLeavesAnotherTerminalsFile();
    void racingTerminalsGetTheLockOnce();
    void fileBeingWrittenNamesItsHolder();
    void emptyOrUnreadableFileIsHeldByAnUnknownTerminal_data();
    void emptyOrUnreadableFileIsHeldByAnUnknownTerminal();
    void missingStationFolderReportsTheCreateError();
    void lockFileIsFoundWithoutRegardToCase();
    void holderMessages_data();
    void holderMessages();

    void serviceLockMessage_data();
    void serviceLockMessage();
    void noServiceLockWithoutTheFile();
    void clientUtilityLock();
    void dialogCloseSignal();

private:
    // Must outlive its installation in Clock, which is handed the address of this member. The
    // starting value is set again by init before each test.
    FixedClock m_clock{at(2013, 3, 5, 7, 8, 9)};
};

void TestWorkLocks::init()
{
    // ownLeftoverAfterCrashIsReplaced moves the clock back to the evening before; setting the time
    // here keeps the expected time stamps right whatever ran earlier.
    m_clock.set(at(2013, 3, 5, 7, 8, 9));
    Clock::install(&m_clock);
}

// Runs after a failed test as well, so the global clock does not keep a pointer to this fixture's
// member.
void TestWorkLocks::cleanup() { Clock::install(nullptr); }

// markerPosition counts from 1. For PT, 40 characters of name and one underscore come first, so
// the marker starts at 42. For MS and MN, "_RangeA_" or "_RangeB_" adds 8 characters after the
// name instead of 1, which gives 49. MS and MN share one file name and differ in the range and the
// description.
void TestWorkLocks::lockFileLayout_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("markerPosition");
    const QByteArray name = QByteArray(38, '_') + "HM";
    QTest::newRow("PT") << Kind::PT << QStringLiteral("KV_LLOCK.LCK")
                        << name + "_Terminal-ID#00012345: Lock-Datei (Leistungen Termine planen) angelegt von Benutzer HM am/um 05.03.2013 07:08:09"
                        << 42;
    QTest::newRow("MS") << Kind::MS << QStringLiteral("KV_MedLock.LCK")
                        << name + "_RangeA_Terminal-ID#00012345: Lock-Datei (Medikamente stellen) angelegt von Benutzer HM am/um 05.03.2013 07:08:09"
                        << 49;
    QTest::newRow("MN") << Kind::MN << QStringLiteral("KV_MedLock.LCK")
                        << name + "_RangeB_Terminal-ID#00012345: Lock-Datei (Medikamentennachweis) angelegt von Benutzer HM am/um 05.03.2013 07:08:09"
                        << 49;
}

void TestWorkLocks::lockFileLayout()
{
    QFETCH(Kind, kind);
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(int, markerPosition);
    QTemporaryDir station;
    Terminal t(station.path(), QStringLiteral("00012345"), QStringLiteral("HM"));
    // An empty result means that no other holder was found. It also comes back when locking is
    // switched off or the file could not be created, so tests that need certainty ask isHeld too.
    QCOMPARE(t.locks.acquire(kind), QString());
    QCOMPARE(filesIn(station.path()), QStringList{file});
    const QByteArray written = contentOf(QDir(station.path()).filePath(file));
    QCOMPARE(written, content);
    // indexOf counts from 0, hence the added 1. The check repeats part of the full comparison
    // above on purpose: it pins the offset itself, which depends on the fixed width of the name
    // field.
    QCOMPARE(written.indexOf("Terminal-ID#") + 1, markerPosition);
    QCOMPARE(t.events, QStringList());
    QCOMPARE(t.errors, QStringList());
}

// The name field is 40 bytes wide in each row. "Müller" takes 6 bytes because the umlaut is
// written as the single byte FC, leaving 34 underscores; in UTF-8 it would take 7 and shift what
// follows. "Ab\r\nCd" shrinks to 4 characters before it is padded, leaving 36.
void TestWorkLocks::holderNameInTheFile_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QByteArray>("prefix");
    QTest::newRow("umlaut is one byte") << QStringLiteral("Müller")
                                        << QByteArray(34, '_') + "M\xFCller_Terminal-ID#00012345: ";
    QTest::newRow("line breaks removed") << QStringLiteral("Ab\r\nCd")
                                         << QByteArray(36, '_') + "AbCd_Terminal-ID#00012345: ";
    // Cutting keeps the beginning of the name: the 40th character is the S of "Station", and the
    // separator follows directly with no padding.
    QTest::newRow("longer name cut to 40")
        << QStringLiteral("Schwester Hildegard von der Nachtwache Station Nord")
        << QByteArray("Schwester Hildegard von der Nachtwache S_Terminal-ID#00012345: ");
    QTest::newRow("exactly 40") << QString(40, QLatin1Char('x')) << QByteArray(40, 'x') + "_Terminal-ID#00012345: ";
}

void TestWorkLocks::holderNameInTheFile()
{
    QFETCH(QString, login);
    QFETCH(QByteArray, prefix);
    QTemporaryDir station;
    Terminal t(station.path(), QStringLiteral("00012345"), login);
    QCOMPARE(t.locks.acquire(Kind::PT), QString());
    const QByteArray written = contentOf(QDir(station.path()).filePath(QStringLiteral("KV_LLOCK.LCK")));
    // Comparing the start is enough for the name field. The login name may appear again further on
    // in the line, and the two checks that follow cover the whole content, so a line break
    // surviving there would be noticed.
    QVERIFY2(written.startsWith(prefix), written.constData());
    QVERIFY(!written.contains('\n'));
    QVERIFY(!written.contains('\r'));
}

void TestWorkLocks::acquireHoldsAndReleaseDeletes_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("file");
    QTest::newRow("PT") << Kind::PT << QStringLiteral("KV_LLOCK.LCK");
    QTest::newRow("MS") << Kind::MS << QStringLiteral("KV_MedLock.LCK");
    QTest::newRow("MN") << Kind::MN << QStringLiteral("KV_MedLock.LCK");
}

void TestWorkLocks::acquireHoldsAndReleaseDeletes()
{
    QFETCH(Kind, kind);
    QFETCH(QString, file);
    QTemporaryDir station;
    Terminal t(station.path(), QStringLiteral("00012345"), QStringLiteral("HM"));
    // The checks before and after show that isHeld follows acquire and releaseAll and does not
    // merely report that a file is present. The folder must end up empty, which also rules out
    // leftovers under another name.
    QVERIFY(!t.locks.isHeld(kind));
    QCOMPARE(t.locks.acquire(kind), QString());
    QVERIFY(t.locks.isHeld(kind));
    QVERIFY(QFileInfo::exists(QDir(station.path()).filePath(file)));
    // Logout gives back whatever is still held.
    t.locks.releaseAll();
    QVERIFY(!t.locks.isHeld(kind));
    QCOMPARE(filesIn(station.path()), QStringList());
}

// The last row leaves the file as MS and takes it as MN. That works because both kinds use the
// same file, and the event then names the kind now wanted, not the one that was crashed with.
void TestWorkLocks::ownLeftoverAfterCrashIsReplaced_data()
{
    QTest::addColumn<Kind>("crashedWith");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("event");
    QTest::newRow("PT") << Kind::PT << Kind::PT
                        << QStringLiteral("... LOCK-Datei (Leistungen Termine planen) nach Programmabsturz entfernt (Terminal-ID#00012345).");
    QTest::newRow("MS") << Kind::MS << Kind::MS
                        << QStringLiteral("... LOCK-Datei (Medikamente stellen) nach Programmabsturz entfernt (Terminal-ID#00012345).");
    QTest::newRow("MS left, MN wanted") << Kind::MS << Kind::MN
                                        << QStringLiteral("... LOCK-Datei (Medikamentennachweis) nach Programmabsturz entfernt (Terminal-ID#00012345).");
}

// A file carrying this terminal's own id cannot belong to a running lock elsewhere, so acquire
// replaces it and writes an event instead of refusing. The login name differs between the two
// runs, "Nacht" and "HM", which shows that the terminal id decides and not the user.
void TestWorkLocks::ownLeftoverAfterCrashIsReplaced()
{
    QFETCH(Kind, crashedWith);
    QFETCH(Kind, kind);
    QFETCH(QString, event);
    QTemporaryDir station;
    {
        // The terminal before its crash: it never released the lock.
        m_clock.set(at(2013, 3, 4, 22, 0, 0));
        // Leaving the inner block destroys this object without a release. The test depends on the
        // file surviving that: if the destructor of WorkLocks deleted it, there would be no
        // leftover and the expected event would be missing.
        Terminal before(station.path(), QStringLiteral("00012345"), QStringLiteral("Nacht"));
        QCOMPARE(before.locks.acquire(crashedWith), QString());
    }
    m_clock.set(at(2013, 3, 5, 7, 8, 9));
    Terminal after(station.path(), QStringLiteral("00012345"), QStringLiteral("HM"));
    QCOMPARE(after.locks.acquire(kind), QString());
    QCOMPARE(after.events, QStringList{event});
    QCOMPARE(after.errors, QStringList());
    QVERIFY(after.locks.isHeld(kind));
    const QString file = QDir(station.path()).filePath(WorkLocks::fileName(kind));
    // lockLine formats the line afresh, and it matches the file because the installed clock stands
    // still. The check after it makes sure that the new user and the new time are there, since the
    // old line said "Nacht" and 04.03.2013 22:00:00.
    QCOMPARE(contentOf(file), after.locks.lockLine(kind).toLatin1());
    QVERIFY(contentOf(file).endsWith("angelegt von Benutzer HM am/um 05.03.2013 07:08:09"));
}

void TestWorkLocks::planningHeldByAnotherTerminalNamesItsUser()
{
    QTemporaryDir station;
    Terminal first(station.path(), QStringLiteral("00000001"), QStringLiteral("Schmidt"));
    Terminal second(station.path(), QStringLiteral("00000002"), QStringLiteral("HM"));
    QCOMPARE(first.locks.acquire(Kind::PT), QString());
    // Kept so that the refused attempt can be shown to leave the first terminal's file unchanged
    // down to the byte.
    const QByteArray held = contentOf(QDir(station.path()).filePath(QStringLiteral("KV_LLOCK.LCK")));

    const QString holder = second.locks.acquire(Kind::PT);
    // The holder comes back as it stands in the file, still padded to 40 characters. For planning
    // no range follows, and holderLoginName takes off the leading underscores for display.
    QCOMPARE(holder, pad(QStringLiteral("Schmidt")));
    QCOMPARE(WorkLocks::holderLoginName(holder), QStringLiteral("Schmidt"));
    QCOMPARE(WorkLocks::planningHeldMessage(holder),
             QStringLiteral("Das Programm \"Übernahme aus Planung\" wird für diesen Wohnbereich/diese Station bereits auf "
                            "einem anderen Computer von Benutzer \"Schmidt\" ausgeführt. Der Aufruf ist z. Zt. nicht "
                            "möglich. Bitte versuchen Sie es später erneut."));
    QVERIFY(!second.locks.isHeld(Kind::PT));
    QCOMPARE(second.events, QStringList());
    QCOMPARE(contentOf(QDir(station.path()).filePath(QStringLiteral("KV_LLOCK.LCK"))), held);
    QVERIFY(first.locks.isHeld(Kind::PT));
}

// The holder is 47 characters here: the 40 of the name field and "_RangeA" or "_RangeB". The range
// tells which kind holds the lock, while the page is that of the kind that was refused. RangeA
// gives the same program name on both pages; RangeB gives a different wording on each.
void TestWorkLocks::medicationLockExcludesWithinTheStation_data()
{
    QTest::addColumn<Kind>("heldKind");
    QTest::addColumn<Kind>("wantedKind");
    QTest::addColumn<QString>("holder");
    QTest::addColumn<Page>("page");
    QTest::addColumn<QString>("program");
    QTest::newRow("MS held, MN wanted") << Kind::MS << Kind::MN << pad(QStringLiteral("Stell")) + QStringLiteral("_RangeA")
                                        << Page::AdministrationRecord << QStringLiteral("Übernahme aus ärztl. Verordnung");
    QTest::newRow("MN held, MS wanted") << Kind::MN << Kind::MS << pad(QStringLiteral("Stell")) + QStringLiteral("_RangeB")
                                        << Page::Preparation << QStringLiteral("Übernahme gest. Medikamente");
    QTest::newRow("MN held, MN wanted") << Kind::MN << Kind::MN << pad(QStringLiteral("Stell")) + QStringLiteral("_RangeB")
                                        << Page::AdministrationRecord << QStringLiteral("Übernahme gestellter Medikamente");
    QTest::newRow("MS held, MS wanted") << Kind::MS << Kind::MS << pad(QStringLiteral("Stell")) + QStringLiteral("_RangeA")
                                        << Page::Preparation << QStringLiteral("Übernahme aus ärztl. Verordnung");
}

void TestWorkLocks::medicationLockExcludesWithinTheStation()
{
    QFETCH(Kind, heldKind);
    QFETCH(Kind, wantedKind);
    QFETCH(QString, holder);
    QFETCH(Page, page);
    QFETCH(QString, program);
    QTemporaryDir client;
    // Both stations lie under one client folder, so the independence shown at the end comes from
    // the station folder alone.
    QVERIFY(QDir(client.path()).mkpath(QStringLiteral("1")));
    QVERIFY(QDir(client.path()).mkpath(QStringLiteral("2")));
    const QString station1 = QDir(client.path()).filePath(QStringLiteral("1"));
    const QString station2 = QDir(client.path()).filePath(QStringLiteral("2"));

    Terminal first(station1, QStringLiteral("00000001"), QStringLiteral("Stell"));
    QCOMPARE(first.locks.acquire(heldKind), QString());

    Terminal sameStation(station1, QStringLiteral("00000002"), QStringLiteral("HM"));
    // Each of the four combinations must be refused, equal kinds included, because MS and MN
    // compete for the same file.
    const QString got = sameStation.locks.acquire(wantedKind);
    QCOMPARE(got, holder);
    QVERIFY(!sameStation.locks.isHeld(wantedKind));
    QCOMPARE(WorkLocks::medicationHeldMessage(got, page),
             QStringLiteral("Ausführung nicht möglich. Grund: Auf einem anderen Computer dieses Bereichs wird das Programm \"")
                 + program + QStringLiteral("\" von Benutzer \"Stell\" ausgeführt. Bitte versuchen Sie es später erneut."));
    // The planning lock is a file of its own.
    QCOMPARE(sameStation.locks.acquire(Kind::PT), QString());

    Terminal otherStation(station2, QStringLiteral("00000003"), QStringLiteral("OS"));
    QCOMPARE(otherStation.locks.acquire(Kind::MS), QString());
    // MS has to be given back before MN is tried, as both would use the same file in this station.
    // Success with both kinds shows that the lock held in station 1 has no effect here.
    otherStation.locks.release(Kind::MS);
    QCOMPARE(otherStation.locks.acquire(Kind::MN), QString());
}

// With locking off, acquire lets the caller go on by returning an empty string, even for MN, whose
// file another terminal has in place. No lock is recorded, so isHeld stays false and the later
// releaseAll has nothing to delete.
void TestWorkLocks::switchedOffLocksTouchNoFile()
{
    QTemporaryDir station;
    const QString foreign = QDir(station.path()).filePath(QStringLiteral("KV_MedLock.LCK"));
    const QByteArray foreignContent = pad(QStringLiteral("Stell")).toLatin1()
                                      + "_RangeA_Terminal-ID#00000001: Lock-Datei (Medikamente stellen) angelegt von Benutzer Stell am/um 05.03.2013 06:00:00";
    QVERIFY(writeFile(foreign, foreignContent));

    Terminal t(station.path(), QStringLiteral("00012345"), QStringLiteral("HM"));
    t.locks.setEnabled(WorkLocks::enabledBySetting(QStringLiteral("F")));
    QCOMPARE(t.locks.acquire(Kind::PT), QString());
    QCOMPARE(t.locks.acquire(Kind::MN), QString());
    QCOMPARE(filesIn(station.path()), QStringList{QStringLiteral("KV_MedLock.LCK")});
    QCOMPARE(contentOf(foreign), foreignContent);
    QVERIFY(!t.locks.isHeld(Kind::PT));
    QVERIFY(!t.locks.isHeld(Kind::MN));

    // Not even the folder is looked at: one that does not exist raises no error.
    Terminal nowhere(QDir(station.path()).filePath(QStringLiteral("missing")), QStringLiteral("00012345"),
                     QStringLiteral("HM"));
    nowhere.locks.setEnabled(false);
    QCOMPARE(nowhere.locks.acquire(Kind::PT), QString());
    QCOMPARE(nowhere.errors, QStringList());
    t.locks.releaseAll();
    QCOMPARE(contentOf(foreign), foreignContent);
}

// "T" switches locking on; "F" and a missing value switch it off.
void TestWorkLocks::lockNachweiseSetting_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("T") << QStringLiteral("T") << true;
    QTest::newRow("F") << QStringLiteral("F") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestWorkLocks::lockNachweiseSetting()
{
    QFETCH(QString, setting);
    QFETCH(bool, enabled);
    QCOMPARE(WorkLocks::enabledBySetting(setting), enabled);
    // A new object starts with locking on although an empty setting means off. The setting
    // therefore has to be applied explicitly; leaving it out does not amount to passing an empty
    // one.
    WorkLocks fresh;
    QVERIFY(fresh.isEnabled());  // before the first login
}

// Release has to go by the terminal id in the file, not merely by what this object remembers.
// Otherwise a terminal whose file had been removed could delete the lock of whoever came next.
void TestWorkLocks::releaseLeavesAnotherTerminalsFile()
{
    QTemporaryDir station;
    const QString file = QDir(station.path()).filePath(QStringLiteral("KV_MedLock.LCK"));
    Terminal mine(station.path(), QStringLiteral("00012345"), QStringLiteral("HM"));
    Terminal other(station.path(), QStringLiteral("00000002"), QStringLiteral("OS"));

    // Held by the other terminal: refused, and logout here leaves it.
    QCOMPARE(other.locks.acquire(Kind::MN), QString());
    const QByteArray othersFile = contentOf(file);
    // Here mine was refused and holds nothing, so its releaseAll must not touch the file that
    // blocked it.
    QVERIFY(!mine.locks.acquire(Kind::MS).isEmpty());
    mine.locks.releaseAll();
    QCOMPARE(contentOf(file), othersFile);

    // Held here, deleted by hand, then taken by the other terminal: the flag here is no
    // licence to delete the other's file.
    other.locks.release(Kind::MN);
    QCOMPARE(mine.locks.acquire(Kind::MN), QString());
    // From here on mine still believes it holds MN, while the file written next belongs to other.
    // Releasing must clear that belief and still leave the file's bytes as they are.
    QVERIFY(QFile::remove(file));
    QCOMPARE(other.locks.acquire(Kind::MS), QString());
    const QByteArray takenOver = contentOf(file);
    mine.locks.release(Kind::MN);
    QVERIFY(!mine.locks.isHeld(Kind::MN));
    QCOMPARE(contentOf(file), takenOver);
}

// Checks that creating the file is decided in one step: if a terminal first looked and then
// created, two could both find nothing and both believe they had won. Each thread has its own
// WorkLocks, as separate computers would; the station folder, the barrier and the counters are
// shared.
void TestWorkLocks::racingTerminalsGetTheLockOnce()
{
    QTemporaryDir station;
    constexpr int kTerminals = 4;
    constexpr int kRounds = 500;
    const QString file = QDir(station.path()).filePath(QStringLiteral("KV_LLOCK.LCK"));
    // The count must equal the number of threads started below. With one thread too few, or one
    // leaving its loop early, the others would wait at the barrier forever.
    std::barrier sync(kTerminals);
    // Sized once and never grown, because std::atomic can be neither copied nor moved. Each round
    // has its own counter, so a round with two winners cannot be hidden by another with none.
    std::vector<std::atomic<int>> winners(kRounds);
    auto terminal = [&](int number) {
        WorkLocks locks;
        locks.setStationFolder(station.path());
        // Pads to eight digits, so number 3 becomes "00000003". The ids must differ, or a terminal
        // would take another's file for its own leftover and replace it.
        locks.setTerminalId(QStringLiteral("%1").arg(number, 8, 10, QLatin1Char('0')));
        locks.setLoginName(QStringLiteral("T%1").arg(number));
        for (int round = 0; round < kRounds; ++round) {
            // Lets the terminals start each attempt together, which makes a collision likely.
            sync.arrive_and_wait();
            // The second condition is needed because acquire also returns an empty string when the
            // file cannot be created; that must not count as a win.
            if (locks.acquire(Kind::PT).isEmpty() && locks.isHeld(Kind::PT))
                winners[round].fetch_add(1);
            // Nobody may release until everyone has tried. Without this wait a quick winner could
            // give the lock back and a slower terminal could rightly take it in the same round,
            // which would count two winners.
            sync.arrive_and_wait();
            // Called by the losers too, which must leave the winner's file alone. The wait after
            // it keeps these releases from overlapping the attempts of the next round.
            locks.release(Kind::PT);
            sync.arrive_and_wait();
        }
    };
    std::vector<std::thread> threads;
    for (int i = 1; i <= kTerminals; ++i)
        threads.emplace_back(terminal, i);
    for (auto &t : threads)
        t.join();
    // The result is judged here, after the join, and not inside the lambda: a failing QVERIFY
    // would merely return from the lambda and leave the other threads waiting at the barrier.
    // Rounds with no winner count as wrong just like rounds with several.
    int wrong = 0;
    for (int round = 0; round < kRounds; ++round)
        wrong += winners[round].load() == 1 ? 0 : 1;
    QVERIFY2(wrong == 0, qPrintable(QStringLiteral("%1 of %2 rounds without exactly one winner").arg(wrong).arg(kRounds)));
    QVERIFY(!QFileInfo::exists(file));
}

// The other terminal has created its file and not yet written its line when this one
// looks: the holder is read once the line is there, not taken as unknown.
void TestWorkLocks::fileBeingWrittenNamesItsHolder()
{
    QTemporaryDir station;
    const QString path = QDir(station.path()).filePath(WorkLocks::fileName(Kind::MS));
    // Creates the empty file before the writer thread starts, so acquire is sure to find it there
    // and cannot simply take the lock.
    QVERIFY(writeFile(path, QByteArray()));
    const QByteArray line = QByteArray(38, '_') + "SB_RangeA_Terminal-ID#00000077: Lock-Datei (Medikamente stellen) "
                            "angelegt von Benutzer SB am/um 10.03.2025 09:15:00";
    // Appends to the existing file after 20 ms, so acquire must keep looking for at least that
    // long before it settles for an unknown holder.
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Append))
            f.write(line);
    });
    Terminal t(station.path(), QStringLiteral("00012345"), QStringLiteral("HM"));
    const QString got = t.locks.acquire(Kind::MS);
    // Joined before any check, since a failing QCOMPARE returns from the test at once and
    // destroying a thread that is still joinable ends the program.
    writer.join();
    // 47 characters are the 40 of the name field plus "_RangeA", the part of the line that acquire
    // hands back for a medication lock.
    QCOMPARE(got, QString::fromLatin1(line.left(47)));
    QCOMPARE(WorkLocks::holderLoginName(got), QStringLiteral("SB"));
    QVERIFY(!t.locks.isHeld(Kind::MS));
}

void TestWorkLocks::emptyOrUnreadableFileIsHeldByAnUnknownTerminal_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("shape");  // 0 empty, 1 only a line end, 2 a folder in the file's place
    QTest::addColumn<QString>("holder");
    const QString unknown = pad(QStringLiteral("unbekannt"));
    QTest::newRow("PT, empty") << Kind::PT << 0 << unknown;
    QTest::newRow("PT, line end only") << Kind::PT << 1 << unknown;
    QTest::newRow("PT, unreadable") << Kind::PT << 2 << unknown;
    QTest::newRow("MS, empty") << Kind::MS << 0 << unknown + QLatin1Char('_');
    QTest::newRow("MN, unreadable") << Kind::MN << 2 << unknown + QLatin1Char('_');
}

void TestWorkLocks::emptyOrUnreadableFileIsHeldByAnUnknownTerminal()
{
    QFETCH(Kind, kind);
    QFETCH(int, shape);
    QFETCH(QString, holder);
    QTemporaryDir station;
    const QString path = QDir(station.path()).filePath(WorkLocks::fileName(kind));
    // A folder under the lock's name exists but cannot be opened as a file, which gives an
    // unreadable lock without depending on access rights or on the user running the test.
    if (shape == 2)
        QVERIFY(QDir().mkpath(path));
    else
        QVERIFY(writeFile(path, shape == 0 ? QByteArray() : QByteArray("\r\n")));

    Terminal t(station.path(), QStringLiteral("00012345"), QStringLiteral("HM"));
    const QString got = t.locks.acquire(kind);
    QCOMPARE(got, holder);
    QVERIFY(!t.locks.isHeld(kind));
    QCOMPARE(t.events, QStringList());
    QCOMPARE(t.errors, QStringList());
    // QFileInfo::exists accepts a folder as well, so this check holds for each shape. A lock that
    // cannot be read still counts as held and must not be cleared away, either here or by the
    // releaseAll at the end.
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(WorkLocks::holderLoginName(got), WorkLocks::unknownHolderName());
    if (kind == Kind::PT)
        QVERIFY(WorkLocks::planningHeldMessage(got).contains(QStringLiteral("von Benutzer \"unbekannt\" ausgeführt.")));
    else
        QVERIFY(WorkLocks::medicationHeldMessage(got, Page::Preparation)
                    .contains(QStringLiteral("das Programm \"unbekannt\" von Benutzer \"unbekannt\" ausgeführt.")));
    t.locks.releaseAll();
    QVERIFY(QFileInfo::exists(path));
}

// A failure to create the file goes to the error reporter and not into the return value, which
// stays empty as if nobody held the lock. A caller that looks at the string alone would carry on
// without a lock; isHeld gives the difference.
void TestWorkLocks::missingStationFolderReportsTheCreateError()
{
    QTemporaryDir root;
    // Neither "1" nor "1/7" exists, so the test also shows that acquire does not create the
    // station folder itself.
    Terminal t(QDir(root.path()).filePath(QStringLiteral("1/7")), QStringLiteral("00012345"), QStringLiteral("HM"));
    QCOMPARE(t.locks.acquire(Kind::MS), QString());
    QCOMPARE(t.errors,
             QStringList{QStringLiteral("Fehler beim Anlegen der Lock-Datei. Nicht genügend Rechte auf Stationsverzeichnis?")});
    QVERIFY(!t.locks.isHeld(Kind::MS));

    // No station folder set at all is treated as a failure too, reported once.
    Terminal none(QString(), QStringLiteral("00012345"), QStringLiteral("HM"));
    QCOMPARE(none.locks.acquire(Kind::PT), QString());
    QCOMPARE(none.errors.size(), 1);
    QVERIFY(!none.locks.isHeld(Kind::PT));
}

// Matters where the file system tells upper from lower case: looking for the exact name would miss
// this file and create a second one beside it, and two terminals would each believe they held the
// lock. The final listing shows that the one file stayed alone under its own spelling.
void TestWorkLocks::lockFileIsFoundWithoutRegardToCase()
{
    QTemporaryDir station;
    const QString lower = QDir(station.path()).filePath(QStringLiteral("kv_medlock.lck"));
    QVERIFY(writeFile(lower, pad(QStringLiteral("Win")).toLatin1()
                                 + "_RangeB_Terminal-ID#00000009: Lock-Datei (Medikamentennachweis) angelegt von Benutzer Win am/um 05.03.2013 06:00:00"));
    Terminal t(station.path(), QStringLiteral("00012345"), QStringLiteral("HM"));
    QCOMPARE(t.locks.acquire(Kind::MS), pad(QStringLiteral("Win")) + QStringLiteral("_RangeB"));
    QCOMPARE(filesIn(station.path()), QStringList{QStringLiteral("kv_medlock.lck")});
}

void TestWorkLocks::holderMessages_data()
{
    QTest::addColumn<QString>("holder");
    QTest::addColumn<int>("which");  // 0 planning, 1 preparation page, 2 administration record page
    QTest::addColumn<QString>("message");
    // The blank inside the name must survive, as the padding to be removed consists of underscores
    // and stands on the left.
    QTest::newRow("planning, name with blank")
        << pad(QStringLiteral("Anna Maria")) << 0
        << QStringLiteral("Das Programm \"Übernahme aus Planung\" wird für diesen Wohnbereich/diese Station bereits auf einem "
                          "anderen Computer von Benutzer \"Anna Maria\" ausgeführt. Der Aufruf ist z. Zt. nicht möglich. "
                          "Bitte versuchen Sie es später erneut.");
    QTest::newRow("RangeA on the administration record")
        << pad(QStringLiteral("Stell")) + QStringLiteral("_RangeA") << 2
        << QStringLiteral("Ausführung nicht möglich. Grund: Auf einem anderen Computer dieses Bereichs wird das Programm "
                          "\"Übernahme aus ärztl. Verordnung\" von Benutzer \"Stell\" ausgeführt. Bitte versuchen Sie es "
                          "später erneut.");
    QTest::newRow("RangeB on the preparation page")
        << pad(QStringLiteral("Nachweis")) + QStringLiteral("_RangeB") << 1
        << QStringLiteral("Ausführung nicht möglich. Grund: Auf einem anderen Computer dieses Bereichs wird das Programm "
                          "\"Übernahme gest. Medikamente\" von Benutzer \"Nachweis\" ausgeführt. Bitte versuchen Sie es "
                          "später erneut.");
    QTest::newRow("RangeB on the administration record")
        << pad(QStringLiteral("Nachweis")) + QStringLiteral("_RangeB") << 2
        << QStringLiteral("Ausführung nicht möglich. Grund: Auf einem anderen Computer dieses Bereichs wird das Programm "
                          "\"Übernahme gestellter Medikamente\" von Benutzer \"Nachweis\" ausgeführt. Bitte versuchen Sie es "
                          "später erneut.");
}

void TestWorkLocks::holderMessages()
{
    QFETCH(QString, holder);
    QFETCH(int, which);
    QFETCH(QString, message);
    // The numbers stand in for two functions and two pages: 0 takes the planning text, 1 the
    // preparation page, and any other value the administration record page.
    const QString got = which == 0 ? WorkLocks::planningHeldMessage(holder)
                                   : WorkLocks::medicationHeldMessage(holder, which == 1 ? Page::Preparation
                                                                                         : Page::AdministrationRecord);
    QCOMPARE(got, message);
}

void TestWorkLocks::serviceLockMessage_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("message");
    const QString head = QStringLiteral("Das Programm kann derzeit nicht ausgeführt werden. Grund: ");
    QTest::newRow("plain") << QStringLiteral("ZRB_Service.LCK")
                           << QByteArray("[System]\r\nReason=Datensicherung\r\nTime=14:30\r\n")
                           << head + QStringLiteral("Datensicherung\r\n\r\nDie Arbeiten dauern bis voraussichtlich 14:30 Uhr an.");
    // Chosen to tell Windows-1252 from Latin-1. Byte FC is ü in both, but 84, 93 and 80 are the
    // two quotation marks and the euro sign in Windows-1252 and control characters in Latin-1.
    QTest::newRow("Windows-1252 text") << QStringLiteral("ZRB_Service.LCK")
                                       << QByteArray("[System]\r\nReason=Wartung f\xFCr \x84Update\x93 \x80\r\nTime=16:00\r\n")
                                       << head + QStringLiteral("Wartung für „Update“ €\r\n\r\nDie Arbeiten dauern bis voraussichtlich 16:00 Uhr an.");
    // Reason occurs twice, and the one under [Other] must be ignored. Section and key names match
    // in any case, blanks around key and value are dropped, so "TIME = 12:00 " gives "12:00", and
    // the order of the keys and bare line feeds make no difference.
    QTest::newRow("other sections, any case, blanks")
        << QStringLiteral("zrb_service.lck")
        << QByteArray("[Other]\nReason=falsch\n; Kommentar\n[system]\nTIME = 12:00 \nreason= Umzug des Servers\n")
        << head + QStringLiteral("Umzug des Servers\r\n\r\nDie Arbeiten dauern bis voraussichtlich 12:00 Uhr an.");
    // The file's presence is what locks. Without reason and time the sentence keeps its gaps,
    // hence the two blanks before "Uhr".
    QTest::newRow("empty file still locks") << QStringLiteral("ZRB_Service.LCK") << QByteArray()
                                            << head + QStringLiteral("\r\n\r\nDie Arbeiten dauern bis voraussichtlich  Uhr an.");
}

void TestWorkLocks::serviceLockMessage()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, ini);
    QFETCH(QString, message);
    QTemporaryDir program;
    QVERIFY(writeFile(QDir(program.path()).filePath(fileName), ini));
    // The path must carry the name as it is spelled on disk, which the row with the lower-case
    // file name checks.
    QCOMPARE(ServiceLock::locate(program.path()), QDir(program.path()).filePath(fileName));
    const std::optional<QString> got = ServiceLock::check(program.path());
    QVERIFY(got.has_value());
    QCOMPARE(*got, message);
}

// No lock is a missing optional, which differs from a message with empty fields. A folder that
// does not exist counts as unlocked, and so does an empty path, which QDir on its own would take
// for the current directory.
void TestWorkLocks::noServiceLockWithoutTheFile()
{
    QTemporaryDir program;
    QVERIFY(!ServiceLock::check(program.path()).has_value());
    QCOMPARE(ServiceLock::locate(program.path()), QString());
    QVERIFY(!ServiceLock::check(QDir(program.path()).filePath(QStringLiteral("missing"))).has_value());
    QVERIFY(!ServiceLock::check(QString()).has_value());
}

void TestWorkLocks::clientUtilityLock()
{
    QTemporaryDir client;
    QVERIFY(!ClientUtilityLock::isSet(client.path()));
    // Written with no content: unlike the station locks, this one names no holder, and the
    // presence of the file is enough to set it.
    QVERIFY(writeFile(QDir(client.path()).filePath(QStringLiteral("KVLOCK.LCK")), QByteArray()));
    QVERIFY(ClientUtilityLock::isSet(client.path()));
    QVERIFY(!ClientUtilityLock::isSet(QString()));
    QCOMPARE(ClientUtilityLock::message(),
             QStringLiteral("Für den Mandanten wird derzeit ein Systemdienstprogramm (z.B. Verlegung) ausgeführt. Aus diesem "
                            "Grund ist das Anmelden an diesem Mandanten nicht möglich. Bitte versuchen Sie es später erneut."));
}

// The signal works in reverse: arm puts the file there, and fire gives the sign by deleting it.
// Arming again leaves one line and not two, because the file is overwritten.
void TestWorkLocks::dialogCloseSignal()
{
    QTemporaryDir settings;
    const QString file = QDir(settings.path()).filePath(QStringLiteral("Thread.TXT"));
    QVERIFY(!DialogCloseSignal::exists(settings.path()));
    QVERIFY(DialogCloseSignal::arm(settings.path()));
    QVERIFY(DialogCloseSignal::exists(settings.path()));
    QCOMPARE(contentOf(file), QByteArray("Dummy\n"));
    QVERIFY(DialogCloseSignal::arm(settings.path()));  // overwriting
    QCOMPARE(contentOf(file), QByteArray("Dummy\n"));
    QVERIFY(DialogCloseSignal::fire(settings.path()));
    QVERIFY(!QFileInfo::exists(file));
    // Firing with the file already gone still succeeds, as the state it is meant to bring about
    // has been reached. Arming, in contrast, fails when the folder is missing or the path is
    // empty.
    QVERIFY(DialogCloseSignal::fire(settings.path()));
    QVERIFY(!DialogCloseSignal::arm(QDir(settings.path()).filePath(QStringLiteral("missing"))));
    QVERIFY(!DialogCloseSignal::arm(QString()));
}

// Starts a QCoreApplication, so the tests run without a display. The moc output is included after
// it because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestWorkLocks)
#include "tst_worklocks.moc"
