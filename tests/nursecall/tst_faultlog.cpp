/*
 * Checks that a fault is written at most once an hour for its kind, what text it gets and how the
 * line ends up in the log file. The tests move a fixed clock by hand instead of waiting, and read
 * the answer of report() along with the lines handed to a collecting lambda. The last test swaps
 * that lambda for the real file writer and compares the file byte by byte.
 */
#include "common/clock.h"
#include "nursecall/faultlog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace trovix;
using namespace trovix::nursecall;

Q_DECLARE_METATYPE(trovix::nursecall::Fault)

namespace {

QDateTime at(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

} // namespace

class TestFaultLog : public QObject {
    Q_OBJECT

    FixedClock m_clock{at(2013, 3, 5, 7, 8, 9)};

private Q_SLOTS:
    // Runs before each test function and each data row. Tests move the shared clock, so without
    // the reset a row would start at the time the previous one left behind.
    void init()
    {
        m_clock.set(at(2013, 3, 5, 7, 8, 9));
        Clock::install(&m_clock);
    }
    void cleanup() { Clock::install(nullptr); }

    void oncePerKindAndHour_data();
    void oncePerKindAndHour();
    void kindsCountApart();
    void clockSetBackWritesAgain();
    void lineGoesToTheProgramFoldersLog();
};

void TestFaultLog::oncePerKindAndHour_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("text");
    QTest::newRow("folder missing") << Fault::FolderMissing
                                    << "Lichtruf: Verzeichnis der Protokolldatei nicht gefunden (/mnt/lr/130305.log)";
    QTest::newRow("file missing") << Fault::FileMissing << "Lichtruf: Protokolldatei nicht gefunden (/mnt/lr/130305.log)";
    QTest::newRow("unreadable") << Fault::Unreadable << "Lichtruf: Protokolldatei nicht lesbar (/mnt/lr/130305.log)";
    QTest::newRow("locked") << Fault::Locked << "Lichtruf: Protokolldatei gesperrt (/mnt/lr/130305.log)";
    QTest::newRow("cut short") << Fault::CutShort
                               << "Lichtruf: Protokolldatei kürzer als ein Datensatz (/mnt/lr/130305.log)";
    QTest::newRow("garbage") << Fault::Garbage
                             << "Lichtruf: Zimmernummer im letzten Datensatz ungültig (/mnt/lr/130305.log)";
    QTest::newRow("no answer") << Fault::NoAnswer
                               << "Lichtruf: Speicherort der Protokolldatei antwortet nicht (/mnt/lr/130305.log)";
}

void TestFaultLog::oncePerKindAndHour()
{
    QFETCH(Fault, fault);
    QFETCH(QString, text);
    QStringList lines;
    // The lambda holds a reference to the list, so the list is declared first and outlives the
    // log.
    FaultLog log([&](const QString &line) { lines << line; });
    const QString detail = QStringLiteral("/mnt/lr/130305.log");
    QVERIFY(log.report(fault, detail));
    QVERIFY(!log.report(fault, detail));
    // The first line is written at 07:08:09. This step leads to 08:08:08, one second short of the
    // hour, and the fault stays silent although the clock has passed 08:00; the next second makes
    // it a full hour and the line is written again. What counts is elapsed time, not the hour on
    // the clock.
    m_clock.advance(59 * 60 * 1000 + 59 * 1000);
    QVERIFY(!log.report(fault, detail));
    m_clock.advance(1000);
    QVERIFY(log.report(fault, detail));
    QCOMPARE(lines, (QStringList{text, text}));
    // The hour counts from the line written last, not from the first.
    m_clock.advance(30 * 60 * 1000);
    QVERIFY(!log.report(fault, detail));
    QCOMPARE(lines.size(), 2);
}

void TestFaultLog::kindsCountApart()
{
    QStringList lines;
    FaultLog log([&](const QString &line) { lines << line; });
    QVERIFY(log.report(Fault::FileMissing, QStringLiteral("a")));
    QVERIFY(log.report(Fault::Garbage, QStringLiteral("b")));
    // The detail differs from the first report, but only the kind decides: a new path does not
    // bring a second line within the hour.
    QVERIFY(!log.report(Fault::FileMissing, QStringLiteral("c")));
    QVERIFY(log.report(Fault::Locked, QStringLiteral("d")));
    QCOMPARE(lines.size(), 3);
}

void TestFaultLog::clockSetBackWritesAgain()
{
    QStringList lines;
    FaultLog log([&](const QString &line) { lines << line; });
    QVERIFY(log.report(Fault::FileMissing, QStringLiteral("a")));
    // The last line now lies a minute in the future. If that counted as less than an hour ago, a
    // clock set back by a day would silence the fault for a day and an hour.
    m_clock.advance(-60 * 1000);
    QVERIFY(log.report(Fault::FileMissing, QStringLiteral("a")));
    QCOMPARE(lines.size(), 2);
}

// While nobody is logged in the lines go to the program folder's monthly file, with
// the terminal's version and identifier and nobody's client, station or user; "ü"
// is one byte there, as in every line of the log.
void TestFaultLog::lineGoesToTheProgramFoldersLog()
{
    QTemporaryDir program;
    FaultLog log(programFolderLog(program.path(), QStringLiteral("1.0.0.1"), QStringLiteral("00012345")));
    QVERIFY(log.report(Fault::CutShort, QStringLiteral("/mnt/lr/130305.log: 10 Bytes")));
    // The month in the file name comes from the fixed clock, March 2013. The log object still
    // exists when the file is read, so report() must have put the line into the file by the time
    // it returns.
    QFile file(QDir(program.path()).filePath(QStringLiteral("TRVX_201303.log")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("TX_1.0.0.1|05.03.2013 07:08:09||||Terminal-ID#00012345|Lichtruf: Protokolldatei "
                                        "k\xFCrzer als ein Datensatz (/mnt/lr/130305.log: 10 Bytes)\n"));
}

QTEST_GUILESS_MAIN(TestFaultLog)
#include "tst_faultlog.moc"
