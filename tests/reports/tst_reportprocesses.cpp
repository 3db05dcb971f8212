// Two terminals writing care reports into one report table at the same moment: real
// processes, one counter of range 14. Every report gets a number of its own, and every
// number drawn is in the table once.

#include "reportfixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSet>

using namespace trovix;
using trovix::test::ReportFixture;

namespace {

class Worker {
public:
    Worker(const QString &root, const QString &login, int count)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(REPORTWORKER), {root, login, QString::number(count)});
    }
    bool go() { return m_process.write("go\n") == 3 && m_process.waitForBytesWritten(5000); }
    ~Worker()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // The lines up to one that starts with `last`; stops after 50 s or at the end.
    QStringList readUntil(const QString &last)
    {
        QStringList lines;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 50000) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                lines << line;
                if (line.startsWith(last))
                    return lines;
            }
            if (m_process.state() == QProcess::NotRunning && !m_process.canReadLine())
                return lines;
            m_process.waitForReadyRead(100);
        }
        return lines;
    }
    bool finished() { return m_process.waitForFinished(30000) && m_process.exitCode() == 0; }

private:
    QProcess m_process;
};

} // namespace

class TestReportProcesses : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void twoTerminalsGetDistinctNumbers();
};

void TestReportProcesses::twoTerminalsGetDistinctNumbers()
{
    ReportFixture f;
    QVERIFY(f.writeReports({}));
    constexpr int kEach = 40;
    Worker a(f.root, QStringLiteral("SB"), kEach);
    Worker b(f.root, QStringLiteral("MK"), kEach);
    QCOMPARE(a.readUntil(QStringLiteral("ready")).last(), QStringLiteral("ready"));
    QCOMPARE(b.readUntil(QStringLiteral("ready")).last(), QStringLiteral("ready"));
    QVERIFY(a.go());
    QVERIFY(b.go());
    const QStringList linesA = a.readUntil(QStringLiteral("done"));
    const QStringList linesB = b.readUntil(QStringLiteral("done"));
    QVERIFY(a.finished());
    QVERIFY(b.finished());

    QSet<int> numbers;
    for (const QStringList &lines : {linesA, linesB}) {
        QCOMPARE(lines.last(), QStringLiteral("done"));
        QCOMPARE(lines.size(), kEach + 1);
        for (const QString &line : lines.mid(0, kEach)) {
            QVERIFY2(line.startsWith(QStringLiteral("report ")), qPrintable(line));
            numbers.insert(line.mid(7).toInt());
        }
    }
    QCOMPARE(numbers.size(), 2 * kEach);
    // The table holds each report once with the number its terminal was given.
    const QList<test::TableRow> rows = f.reportRows();
    QCOMPARE(rows.size(), 2 * kEach);
    QSet<int> stored;
    for (const test::TableRow &r : rows)
        stored.insert(r.value(QStringLiteral("MASTERID")).toInt());
    QCOMPARE(stored, numbers);
    QCOMPARE(*std::min_element(numbers.cbegin(), numbers.cend()), 23768);
    QCOMPARE(*std::max_element(numbers.cbegin(), numbers.cend()), 23768 + 2 * kEach - 1);
    QCOMPARE(f.nextNumber(), 23768 + 2 * kEach);
}

QTEST_GUILESS_MAIN(TestReportProcesses)
#include "tst_reportprocesses.moc"
