// The shared monthly event log: when nothing is written, the file of the month, the
// exact bytes of a line, a file held by another terminal, and failed writes whose
// report must not loop.
#include "common/clock.h"
#include "data/eventlog.h"
#include "data/filelock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using namespace trovix;
using namespace trovix::data;

namespace {

// Built without a time zone, so the figures are local wall-clock time and reappear unchanged in
// the log: at(2013, 3, 5, 7, 8, 9) is stamped 05.03.2013 07:08:09.
QDateTime at(int y, int m, int d, int hh, int mm, int ss) { return QDateTime(QDate(y, m, d), QTime(hh, mm, ss)); }

// A complete identity, from which tests blank or replace single fields, so a changed result can be
// put down to that field alone.
EventLog::Identity loggedIn(const QString &folder)
{
    EventLog::Identity id;
    id.folder = folder;
    id.versionText = QStringLiteral("3.3.0.12");
    id.client = QStringLiteral("1");
    id.station = QStringLiteral("2");
    id.loginName = QStringLiteral("HM");
    id.terminalId = QStringLiteral("00012345");
    return id;
}

// A file that can't be opened gives the same empty array as an empty file, so a test that must
// tell the two apart has to list the folder. Opened without the Text flag, so line ends arrive
// exactly as stored.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Hidden files are listed too, so a stray helper file beside the log would fail the comparisons.
// The names come without their path and sorted by name, which tests expecting two files rely on.
QStringList filesIn(const QString &folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

} // namespace

// Qt Test calls the private slots in the order declared here and feeds a test from the slot of the
// same name ending in _data. init() and cleanup() surround each data row, not just each function,
// so rows share nothing but m_clock, which init() sets back. Each test makes its own temporary
// folder and its own EventLog.
class TestEventLog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void nothingWrittenWithoutLogin_data();
    void nothingWrittenWithoutLogin();
    void emptyTextIsNotWritten();
    void withoutLoginWritesForNobody();
    void fileOfTheMonth_data();
    void fileOfTheMonth();
    void firstEventOfJanuaryOpensTheNewYearsFile();
    void lineLayout_data();
    void lineLayout();
    void charactersAreSingleBytes_data();
    void charactersAreSingleBytes();
    void linesAreAppended();
    void fileHeldElsewhereDropsTheEntryAtOnce();
    void missingFolderLosesTheEntryQuietly_data();
    void missingFolderLosesTheEntryQuietly();
    void failedWriteIsReportedOnceAndCannotLoop_data();
    void failedWriteIsReportedOnceAndCannotLoop();
    void linesOfTwoWritersStayWhole();

private:
    // Installed by address in init(), so it has to outlive the code that asks for the time. Tests
    // move it with set() or advance(), the latter in milliseconds.
    FixedClock m_clock{at(2013, 3, 5, 7, 8, 9)};
};

void TestEventLog::init()
{
    // Set again each time because tests move the clock, one of them as far back as 1999; the
    // expected lines count on this start value.
    m_clock.set(at(2013, 3, 5, 7, 8, 9));
    Clock::install(&m_clock);
}

// Runs after a failed test as well, so the address of m_clock doesn't stay installed beyond the
// test that used it.
void TestEventLog::cleanup() { Clock::install(nullptr); }

void TestEventLog::nothingWrittenWithoutLogin_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("start-up") << QStringLiteral("APP_StartUp");
    QTest::newRow("start-up, user-identifier mode") << QStringLiteral("APP_StartUp with Longsecurity");
    QTest::newRow("close") << QStringLiteral("APP_Close");
    QTest::newRow("message") << QStringLiteral("MSDLG: Die Startparameter Mandant/Station sind ungültig oder fehlen!");
}

// Only the login name is blank while folder, version and terminal stay valid, so the refusal can
// come from nothing else. The folder is listed as well, because a refused write must not leave
// even an empty file behind.
void TestEventLog::nothingWrittenWithoutLogin()
{
    QFETCH(QString, text);
    QTemporaryDir dir;
    EventLog log;
    EventLog::Identity id = loggedIn(dir.path());
    id.loginName.clear();
    log.setIdentity(id);
    QCOMPARE(log.write(text), false);
    QCOMPARE(filesIn(dir.path()), QStringList());
}

// The identity is complete here, so it is the text alone that makes write() return false.
void TestEventLog::emptyTextIsNotWritten()
{
    QTemporaryDir dir;
    EventLog log;
    log.setIdentity(loggedIn(dir.path()));
    QCOMPARE(log.write(QString()), false);
    QCOMPARE(filesIn(dir.path()), QStringList());
}

// The program folder's log of faults that happen while nobody is logged in: the line
// is written all the same, with the fields of client, station and user empty.
void TestEventLog::withoutLoginWritesForNobody()
{
    QTemporaryDir dir;
    EventLog log;
    EventLog::Identity id = loggedIn(dir.path());
    id.client.clear();
    id.station.clear();
    id.loginName.clear();
    log.setIdentity(id);
    // The ordinary write() refuses under this very identity, and writeWithoutLogin() still refuses
    // an empty text. Both are checked before the accepted line, while the folder must still be
    // empty.
    QCOMPARE(log.write(QStringLiteral("Lichtruf: x")), false);
    QCOMPARE(log.writeWithoutLogin(QString()), false);
    QCOMPARE(filesIn(dir.path()), QStringList());
    QCOMPARE(log.writeWithoutLogin(QStringLiteral("Lichtruf: Protokolldatei gesperrt (ä)")), true);
    // The four bars after the time enclose three empty fields: client, station and user keep their
    // places, so the terminal stays the sixth field. The ä is expected as the single byte E4.
    QCOMPARE(contentOf(QDir(dir.path()).filePath(QStringLiteral("TRVX_201303.log"))),
             QByteArray("TX_3.3.0.12|05.03.2013 07:08:09||||Terminal-ID#00012345|Lichtruf: Protokolldatei gesperrt (\xE4)\n"));
}

// The rows cover a month that needs its leading zero (04), one that doesn't (10), and both sides
// of a year's end one second apart.
void TestEventLog::fileOfTheMonth_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("file");
    QTest::newRow("April 2012") << at(2012, 4, 15, 12, 0, 0) << QStringLiteral("TRVX_201204.log");
    QTest::newRow("first second of 2013") << at(2013, 1, 1, 0, 0, 0) << QStringLiteral("TRVX_201301.log");
    QTest::newRow("last second of 2012") << at(2012, 12, 31, 23, 59, 59) << QStringLiteral("TRVX_201212.log");
    QTest::newRow("October") << at(2014, 10, 3, 8, 30, 0) << QStringLiteral("TRVX_201410.log");
}

void TestEventLog::fileOfTheMonth()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, file);
    m_clock.set(now);
    QTemporaryDir dir;
    EventLog log;
    log.setIdentity(loggedIn(dir.path()));
    // The path is asked for before anything is written, so it has to follow from folder and clock
    // alone; the write must then create exactly this file.
    QCOMPARE(log.currentFile(), QDir(dir.path()).filePath(file));
    QVERIFY(log.write(QStringLiteral("angemeldet")));
    QCOMPARE(filesIn(dir.path()), QStringList{file});
}

// One EventLog with one identity lives across the turn of the year, so the file has to be chosen
// at each write and not once in setIdentity().
void TestEventLog::firstEventOfJanuaryOpensTheNewYearsFile()
{
    QTemporaryDir dir;
    EventLog log;
    log.setIdentity(loggedIn(dir.path()));
    m_clock.set(at(2012, 12, 31, 23, 59, 59));
    QVERIFY(log.write(QStringLiteral("PGM_Start: Vitalwerte")));
    // 2000 ms take 31.12.2012 23:59:59 to 01.01.2013 00:00:01, so file name and time stamp both
    // change.
    m_clock.advance(2000);
    QVERIFY(log.write(QStringLiteral("PGM_End(OK): Vitalwerte")));

    QCOMPARE(filesIn(dir.path()), (QStringList{QStringLiteral("TRVX_201212.log"), QStringLiteral("TRVX_201301.log")}));
    QCOMPARE(contentOf(QDir(dir.path()).filePath(QStringLiteral("TRVX_201301.log"))),
             QByteArray("TX_3.3.0.12|01.01.2013 00:00:01|1|2|HM|Terminal-ID#00012345|PGM_End(OK): Vitalwerte\n"));
    QCOMPARE(contentOf(QDir(dir.path()).filePath(QStringLiteral("TRVX_201212.log"))),
             QByteArray("TX_3.3.0.12|31.12.2012 23:59:59|1|2|HM|Terminal-ID#00012345|PGM_Start: Vitalwerte\n"));
}

void TestEventLog::lineLayout_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("terminalId");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("full") << QStringLiteral("3.3.0.12") << QStringLiteral("00012345") << QStringLiteral("angemeldet")
                          << QByteArray("TX_3.3.0.12|05.03.2013 07:08:09|1|2|HM|Terminal-ID#00012345|angemeldet\n");
    // Without a version the whole first field goes, its separator included: the line starts with
    // the date, not with a bar.
    QTest::newRow("no version") << QString() << QStringLiteral("00012345") << QStringLiteral("abgemeldet")
                                << QByteArray("05.03.2013 07:08:09|1|2|HM|Terminal-ID#00012345|abgemeldet\n");
    // Without a terminal identifier the field stays but is empty, the Terminal-ID# prefix going
    // with it, so two bars stand before the text. This differs from the missing version, which
    // shifts the fields.
    QTest::newRow("no terminal identifier")
        << QStringLiteral("3.3.0.12") << QString() << QStringLiteral("APP_Close")
        << QByteArray("TX_3.3.0.12|05.03.2013 07:08:09|1|2|HM||APP_Close\n");
    QTest::newRow("neither") << QString() << QString() << QStringLiteral("Keyboard Hide")
                             << QByteArray("05.03.2013 07:08:09|1|2|HM||Keyboard Hide\n");
    QTest::newRow("text with field separator")
        << QStringLiteral("3.3.0.12") << QStringLiteral("00012345") << QStringLiteral("MSDLG_Result 1")
        << QByteArray("TX_3.3.0.12|05.03.2013 07:08:09|1|2|HM|Terminal-ID#00012345|MSDLG_Result 1\n");
}

void TestEventLog::lineLayout()
{
    QFETCH(QString, version);
    QFETCH(QString, terminalId);
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    EventLog log;
    EventLog::Identity id = loggedIn(dir.path());
    id.versionText = version;
    id.terminalId = terminalId;
    log.setIdentity(id);
    // formatLine() leaves out the newline that write() adds. Reading the expected bytes as Latin-1
    // gives one character for each byte, so the string and the file can be checked against the
    // same value. The fixed clock makes both calls yield the same time stamp.
    QCOMPARE(log.formatLine(text) + QLatin1Char('\n'), QString::fromLatin1(expected));
    QVERIFY(log.write(text));
    const QByteArray written = contentOf(log.currentFile());
    QCOMPARE(written, expected);
    QVERIFY(!written.contains('\r'));
}

void TestEventLog::charactersAreSingleBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ä") << QStringLiteral("Keyboard Show: Bemerkung ä") << QByteArray("Keyboard Show: Bemerkung \xE4");
    QTest::newRow("umlauts and ß") << QStringLiteral("ÄÖÜäöüß") << QByteArray("\xC4\xD6\xDC\xE4\xF6\xFC\xDF");
    // The euro sign is U+20AC, and only its low byte AC reaches the file. The umlauts lie below
    // U+0100, so their code is already the byte: ä is U+00E4 and becomes E4.
    QTest::newRow("euro sign loses its high byte") << QStringLiteral("5 €") << QByteArray("5 \xAC");
}

void TestEventLog::charactersAreSingleBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    EventLog log;
    log.setIdentity(loggedIn(dir.path()));
    QVERIFY(log.write(text));
    const QByteArray written = contentOf(log.currentFile());
    // The leading bar pins the start of the text, so extra bytes in front of it would be noticed
    // as well.
    QVERIFY2(written.endsWith("|" + bytes + "\n"), written.constData());
    // One byte for each character plus one for the newline. In UTF-8 the seven letters of the
    // umlaut row would take fourteen bytes and break this.
    QCOMPARE(written.size(), log.formatLine(text).size() + 1);
}

void TestEventLog::linesAreAppended()
{
    QTemporaryDir dir;
    EventLog log;
    log.setIdentity(loggedIn(dir.path()));
    QVERIFY(log.write(QStringLiteral("angemeldet")));
    // 61000 ms carry 07:08:09 over the minute to 07:09:10, and the further 1000 ms give 07:09:11,
    // so each line must take its time when it is written.
    m_clock.advance(61000);
    QVERIFY(log.write(QStringLiteral("PGM_Start: Berichte")));
    m_clock.advance(1000);
    QVERIFY(log.write(QStringLiteral("abgemeldet")));
    QCOMPARE(contentOf(log.currentFile()),
             QByteArray("TX_3.3.0.12|05.03.2013 07:08:09|1|2|HM|Terminal-ID#00012345|angemeldet\n"
                        "TX_3.3.0.12|05.03.2013 07:09:10|1|2|HM|Terminal-ID#00012345|PGM_Start: Berichte\n"
                        "TX_3.3.0.12|05.03.2013 07:09:11|1|2|HM|Terminal-ID#00012345|abgemeldet\n"));
}

void TestEventLog::fileHeldElsewhereDropsTheEntryAtOnce()
{
    QTemporaryDir dir;
    EventLog log;
    log.setIdentity(loggedIn(dir.path()));
    QStringList reported;
    // The reporter is there to show that it isn't called: a held file counts as a lost line, not
    // as a fault to show the user.
    log.setFailureReporter([&](const QString &m) { reported.append(m); });
    QVERIFY(log.write(QStringLiteral("angemeldet")));
    const QByteArray before = contentOf(log.currentFile());

    // Another terminal has the file open for its own line.
    const int other = ::open(QFile::encodeName(log.currentFile()).constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(other >= 0);
    // The failing QVERIFY and QCOMPARE macros return from the function, so the descriptor is
    // closed by a guard rather than by a last statement.
    auto closeOther = qScopeGuard([other] { ::close(other); });
    // The lock is taken through a second open of the file in this same process; the test needs it
    // to shut out the log's own open as another terminal's would.
    QVERIFY(RangeLock::lock(other, 0, 0, RangeLock::Mode::Exclusive, false, nullptr));

    QElapsedTimer timer;
    timer.start();
    // True although the line is dropped, as the unchanged content below shows. A caller can't take
    // true as proof that the line is in the file.
    QCOMPARE(log.write(QStringLiteral("PGM_Start: Vitalwerte")), true);
    // One second is a generous limit for a slow machine; the point is that write() doesn't wait
    // for the holder.
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(contentOf(log.currentFile()), before);
    QCOMPARE(reported, QStringList());

    RangeLock::unlock(other, 0, 0);
    QVERIFY(log.write(QStringLiteral("abgemeldet")));
    // The new line follows directly on the old content: the dropped one isn't kept for later and
    // doesn't appear once the file is free.
    QCOMPARE(contentOf(log.currentFile()),
             before + "TX_3.3.0.12|05.03.2013 07:08:09|1|2|HM|Terminal-ID#00012345|abgemeldet\n");
}

void TestEventLog::missingFolderLosesTheEntryQuietly_data()
{
    QTest::addColumn<bool>("emptyFolder");
    QTest::newRow("folder does not exist") << false;
    QTest::newRow("no folder at all") << true;
}

void TestEventLog::missingFolderLosesTheEntryQuietly()
{
    QFETCH(bool, emptyFolder);
    QTemporaryDir dir;
    // An unusual month, so that a file wrongly made in the current folder is recognised.
    m_clock.set(at(1999, 7, 1, 10, 0, 0));
    // Neither the folder nor its parent "1" exists, and the log must create neither.
    const QString missing = QDir(dir.path()).filePath(QStringLiteral("1/EventLog"));
    EventLog log;
    log.setIdentity(loggedIn(emptyFolder ? QString() : missing));
    QStringList reported;
    log.setFailureReporter([&](const QString &m) { reported.append(m); });
    // Reported as success, just like an entry dropped because the file is held; false together
    // with a report is kept for real write errors.
    QCOMPARE(log.write(QStringLiteral("angemeldet")), true);
    QCOMPARE(reported, QStringList());
    QVERIFY(!QFileInfo::exists(missing));
    // With an empty folder the path could shrink to the bare file name, which would land in the
    // current directory.
    QVERIFY(!QFileInfo::exists(QDir::current().filePath(QStringLiteral("TRVX_199907.log"))));
}

// The message depends on whether the file of the month was there before the failing write: one
// wording for appending, another for creating.
void TestEventLog::failedWriteIsReportedOnceAndCannotLoop_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QString>("message");
    QTest::newRow("appending") << true
                               << QStringLiteral("Fehler beim Schreiben der Log-Datei. Protokollführung nicht möglich!");
    QTest::newRow("creating") << false
                              << QStringLiteral("Fehler beim Anlegen der Log-Datei. Protokollführung nicht möglich!");
}

void TestEventLog::failedWriteIsReportedOnceAndCannotLoop()
{
    QFETCH(bool, fileExists);
    QFETCH(QString, message);
    QTemporaryDir dir;
    EventLog log;
    log.setIdentity(loggedIn(dir.path()));
    if (fileExists)
        QVERIFY(log.write(QStringLiteral("angemeldet")));
    // Empty in the "creating" row, because contentOf() returns nothing for a missing file; the
    // comparison after the failure then accepts a missing file or an empty one.
    const QByteArray before = contentOf(log.currentFile());

    // The reporter behaves like the timed message dialog: it logs the message and its
    // result, which would fail the same way again.
    QStringList reported;
    QList<bool> nestedResults;
    // Runs inside the failing write() and calls the same log again. If those nested writes
    // reported their own failure, this lambda would call itself without end.
    log.setFailureReporter([&](const QString &m) {
        reported.append(m);
        nestedResults.append(log.write(QStringLiteral("MSDLG: ") + m));
        nestedResults.append(log.write(QStringLiteral("MSDLG_Result 1")));
    });

    // A real write error: no file of this process may grow beyond 0 bytes.
    bool result = true;
    {
        struct rlimit previous {};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &previous) == 0);
        // Exceeding the file size limit raises SIGXFSZ, whose default action ends the process.
        // Ignored, the signal lets the system call fail with an error that the log can handle.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit none = previous;
        // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise
        // the soft one again without special rights.
        none.rlim_cur = 0;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &none) == 0);
        // The limit holds for the whole process, test output to a file included, so the result is
        // only stored here and compared once limit and handler are restored.
        result = log.write(QStringLiteral("PGM_Start: Vitalwerte"));
        ::setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, oldHandler);
    }

    QCOMPARE(result, false);
    QCOMPARE(reported, QStringList{message});
    // Both nested writes are refused, and since the list of reports holds one message, neither of
    // them reached the reporter.
    QCOMPARE(nestedResults, (QList<bool>{false, false}));
    QCOMPARE(contentOf(log.currentFile()), before);

    // The guard is lifted after the report: the next line is written again.
    QVERIFY(log.write(QStringLiteral("abgemeldet")));
    QVERIFY(contentOf(log.currentFile()).endsWith("|abgemeldet\n"));
    // Still the one report from before: a successful write adds none.
    QCOMPARE(reported.size(), 1);
}

void TestEventLog::linesOfTwoWritersStayWhole()
{
    QTemporaryDir dir;
    constexpr int kLines = 300;
    // Each thread has its own EventLog, as two terminals would; they share only the folder and the
    // clock, which nobody moves while they run. The result of write() is left aside because a line
    // may be dropped while the other thread holds the file.
    auto writer = [&](const QString &terminal) {
        EventLog log;
        EventLog::Identity id = loggedIn(dir.path());
        id.terminalId = terminal;
        log.setIdentity(id);
        for (int i = 0; i < kLines; ++i)
            log.write(QStringLiteral("Zeile %1 von Terminal %2 mit etwas Text, damit Zeilen lang sind").arg(i).arg(terminal));
    };
    std::thread a(writer, QStringLiteral("00000001"));
    std::thread b(writer, QStringLiteral("00000002"));
    // Both threads must have ended before the file is read, and they use dir, which belongs to
    // this function.
    a.join();
    b.join();

    const QByteArray content = contentOf(QDir(dir.path()).filePath(QStringLiteral("TRVX_201303.log")));
    QVERIFY(content.endsWith('\n'));
    // The last newline is cut off first, otherwise split() would yield an empty last element that
    // the pattern rejects. The check above makes sure that the byte removed is a newline.
    const QList<QByteArray> lines = content.chopped(1).split('\n');
    // The back reference \1 ties the terminal named in the text to the one in the identifier
    // field, so a line pieced together from both writers doesn't match even if its shape is right.
    const QRegularExpression whole(QStringLiteral(
        "^TX_3\\.3\\.0\\.12\\|05\\.03\\.2013 07:08:09\\|1\\|2\\|HM\\|Terminal-ID#(0000000[12])\\|"
        "Zeile (\\d+) von Terminal \\1 mit etwas Text, damit Zeilen lang sind$"));
    QSet<QByteArray> seen;
    for (const QByteArray &line : lines) {
        QVERIFY2(whole.match(QString::fromLatin1(line)).hasMatch(), line.constData());
        // Line number and terminal make each text unique, so a repeated line would mean that one
        // entry was written twice.
        QVERIFY2(!seen.contains(line), line.constData());
        seen.insert(line);
    }
    // An upper bound and not an exact count, since dropped lines are allowed: at most 2 * 300 =
    // 600, and at least one.
    QVERIFY(lines.size() <= 2 * kLines);
    QVERIFY(!lines.isEmpty());
}

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestEventLog)
#include "tst_eventlog.moc"
