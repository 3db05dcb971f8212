// Two terminals writing care reports into one report table at the same moment: real
// processes, one counter of range 14. Every report gets a number of its own, and every
// number drawn is in the table once.

#include "reportfixture.h"
#include "workerprocess.h"

#include <QSet>

using namespace trovix;
using trovix::test::ReportFixture;

namespace {

class Worker : public test::WorkerProcess {
public:
    Worker(const QString &root, const QString &login, int count)
        : WorkerProcess(QStringLiteral(REPORTWORKER), {root, login, QString::number(count)})
    {
    }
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
    QCOMPARE(a.waitFor({QStringLiteral("ready"), QStringLiteral("no ")}), QStringLiteral("ready"));
    QCOMPARE(b.waitFor({QStringLiteral("ready"), QStringLiteral("no ")}), QStringLiteral("ready"));
    QVERIFY(a.signal());
    QVERIFY(b.signal());

    QSet<int> numbers;
    for (Worker *w : {&a, &b}) {
        // Everything after "ready" up to the end of the process.
        const QStringList lines = w->finish().mid(w->lines.indexOf(QStringLiteral("ready")) + 1);
        QCOMPARE(lines.value(lines.size() - 1), QStringLiteral("done"));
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
