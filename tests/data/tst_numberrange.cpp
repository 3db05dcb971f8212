// Numbers drawn from the shared counters: the first of a new range, the sequence, the
// missing table, and two processes drawing at the same instant.
#include "fixtures.h"

#include "data/numberrange.h"

#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace trovix;
using namespace trovix::data;
using namespace trovix::test;

class TestNumberRange : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstDrawsOfANewRange_data();
    void firstDrawsOfANewRange();
    void existingRangeContinues();
    void missingTableGivesMinusOne();
    void concurrentDrawsNeverRepeat();
};

static const char kFields[] = "Range:I,Value:I,PrevValue:I";

void TestNumberRange::firstDrawsOfANewRange_data()
{
    QTest::addColumn<int>("keyFields");
    QTest::newRow("unkeyed table") << 0;
    QTest::newRow("keyed on Range") << 1;
}

void TestNumberRange::firstDrawsOfANewRange()
{
    QFETCH(int, keyFields);
    QTemporaryDir dir;
    QVERIFY(makeTable(dir.path(), QStringLiteral("GP_AutoWerte.DB"), QString::fromLatin1(kFields), {{7, 500, 499}}, keyFields));
    QString error;
    QCOMPARE(NumberRange::draw(dir.path(), NumberRange::CareReports, &error), 10000);
    QList<Record> rows = readAll(dir.path(), QStringLiteral("gp_autowerte.db"));
    QCOMPARE(rows.size(), 2);
    const Record range14 = rows[0][0].toInt() == 14 ? rows[0] : rows[1];
    QCOMPARE(range14, (Record{14, 10001, 10000}));
    QCOMPARE(NumberRange::draw(dir.path(), NumberRange::CareReports, &error), 10001);
    QCOMPARE(NumberRange::draw(dir.path(), NumberRange::Messages, &error), 500);
}

void TestNumberRange::existingRangeContinues()
{
    QTemporaryDir dir;
    QVERIFY(makeTable(dir.path(), QStringLiteral("GP_AUTOWERTE.DB"), QString::fromLatin1(kFields), {{14, 23456, 23455}}));
    QCOMPARE(NumberRange::draw(dir.path(), 14), 23456);
    const QList<Record> rows = readAll(dir.path(), QStringLiteral("GP_AUTOWERTE.DB"));
    QCOMPARE(rows, (QList<Record>{{14, 23457, 23456}}));
}

void TestNumberRange::missingTableGivesMinusOne()
{
    QTemporaryDir dir;
    QString error;
    QCOMPARE(NumberRange::draw(dir.path(), 14, &error), -1);
    QVERIFY2(error.contains(QLatin1String("GP_AutoWerte")), qPrintable(error));
}

void TestNumberRange::concurrentDrawsNeverRepeat()
{
    QTemporaryDir dir;
    // Range 14 exists, range 7 does not: both paths race.
    QVERIFY(makeTable(dir.path(), QStringLiteral("GP_AutoWerte.DB"), QString::fromLatin1(kFields), {{14, 10000, 9999}}));
    std::vector<std::unique_ptr<QProcess>> workers;
    for (int i = 0; i < 4; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral(PXWORKER), {QStringLiteral("draw"), dir.path(), QString::number(i % 2 ? 7 : 14), QStringLiteral("60")});
        workers.push_back(std::move(p));
    }
    QMap<int, QSet<int>> drawn;
    for (int i = 0; i < 4; ++i) {
        QVERIFY(workers[i]->waitForFinished(120000));
        QCOMPARE(workers[i]->exitCode(), 0);
        const QList<QByteArray> lines = workers[i]->readAllStandardOutput().split('\n');
        for (const QByteArray &line : lines) {
            if (line.isEmpty())
                continue;
            QSet<int> &set = drawn[i % 2 ? 7 : 14];
            QVERIFY2(!set.contains(line.toInt()), line.constData());
            set.insert(line.toInt());
        }
    }
    QCOMPARE(drawn[14].size(), 120);
    QCOMPARE(drawn[7].size(), 120);
    QCOMPARE(*std::min_element(drawn[7].begin(), drawn[7].end()), 10000);
    const QList<Record> rows = readAll(dir.path(), QStringLiteral("GP_AutoWerte.DB"));
    QCOMPARE(rows.size(), 2);   // one record per range, however the first draws raced
    for (const Record &r : rows)
        QCOMPARE(r[1].toInt(), 10000 + 120);
}

QTEST_GUILESS_MAIN(TestNumberRange)
#include "tst_numberrange.moc"
