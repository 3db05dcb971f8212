// Numbers drawn from the shared counters through the session: the first of a new range,
// the sequence, the missing table, an installation whose tables carry a password, and
// two processes drawing at the same instant.
#include "fixtures.h"

#include "data/numberrange.h"
#include "data/paradox/pxfile.h"
#include "data/session.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace trovix;
using namespace trovix::data;
using namespace trovix::test;

// Checks that drawing a number hands out the stored Value of a range, then moves that range's
// record on by one. Most tests build a GP_AutoWerte table in a temporary client folder, draw
// through a session set on that folder, and read the table back to compare the record with the
// number returned. The last test leaves the draws to separate worker processes and collects their
// printed numbers. Each test makes its own Client, so no counters carry over from one test to the
// next.
class TestNumberRange : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs this slot with its test by the _data suffix and runs the test once per row, so
    // renaming one means renaming both.
    void firstDrawsOfANewRange_data();
    void firstDrawsOfANewRange();
    void existingRangeContinues();
    void missingTableGivesMinusOne();
    void encryptedTableNeedsTheInstallationPassword();
    void concurrentDrawsNeverRepeat();
};

// Value is the next number to give and PrevValue the last one given: drawing from {14, 23456,
// 23455} returns 23456 and leaves {14, 23457, 23456}.
static const char kFields[] = "Range:I,Value:I,PrevValue:I";

namespace {

// A program folder with client 1 and a session on it; the counters lie in `folder`.
struct Client {
    // Declared before session, so it is destroyed after it: the directory is removed only once the
    // session is gone.
    QTemporaryDir root;
    QString folder;
    DatabaseSession session;

    explicit Client(const QByteArray &password = {})
    {
        folder = root.filePath(QStringLiteral("1"));
        QDir().mkpath(folder);
        session.setProgramFolder(root.path());
        session.setWorkFolder(root.path());
        session.setPassword(password);
        session.initialise();
        session.setClient(QStringLiteral("1"));
    }
};

} // namespace

void TestNumberRange::firstDrawsOfANewRange_data()
{
    QTest::addColumn<int>("keyFields");
    QTest::newRow("unkeyed table") << 0;
    QTest::newRow("keyed on Range") << 1;
}

void TestNumberRange::firstDrawsOfANewRange()
{
    QFETCH(int, keyFields);
    Client c;
    QVERIFY(makeTable(c.folder, QStringLiteral("GP_AutoWerte.DB"), QString::fromLatin1(kFields), {{7, 500, 499}}, keyFields));
    QString error;
    QCOMPARE(NumberRange::draw(c.session, NumberRange::CareReports, &error), 10000);
    // The table was made as GP_AutoWerte.DB, so on a case-sensitive file system this read relies
    // on the name being matched regardless of case.
    QList<Record> rows = readAll(c.folder, QStringLiteral("gp_autowerte.db"));
    QCOMPARE(rows.size(), 2);
    // The new record may stand before or after range 7, depending on the key, so it is picked by
    // its range number.
    const Record range14 = rows[0][0].toInt() == 14 ? rows[0] : rows[1];
    QCOMPARE(range14, (Record{14, 10001, 10000}));
    QCOMPARE(NumberRange::draw(c.session, NumberRange::CareReports, &error), 10001);
    // Range 7 still gives its own 500, so the two draws from range 14 did not touch its record.
    QCOMPARE(NumberRange::draw(c.session, NumberRange::Messages, &error), 500);
}

void TestNumberRange::existingRangeContinues()
{
    Client c;
    QVERIFY(makeTable(c.folder, QStringLiteral("GP_AUTOWERTE.DB"), QString::fromLatin1(kFields), {{14, 23456, 23455}}));
    QCOMPARE(NumberRange::draw(c.session, 14), 23456);
    const QList<Record> rows = readAll(c.folder, QStringLiteral("GP_AUTOWERTE.DB"));
    QCOMPARE(rows, (QList<Record>{{14, 23457, 23456}}));
}

void TestNumberRange::missingTableGivesMinusOne()
{
    Client c;
    QString error;
    QCOMPARE(NumberRange::draw(c.session, 14, &error), -1);
    QVERIFY2(error.contains(QLatin1String("GP_AutoWerte")), qPrintable(error));
}

// Where the installation protects its tables, every draw needs the table password; the
// session has it, and a session without it draws nothing and changes nothing.
void TestNumberRange::encryptedTableNeedsTheInstallationPassword()
{
    const QByteArray password("kennwt");
    Client c(password);
    const QString path = c.folder + QStringLiteral("/GP_AutoWerte.DB");
    FieldList fields;
    QString error;
    QVERIFY(parseFieldList(QString::fromLatin1(kFields), &fields, &error));
    paradox::CreateOptions options;
    options.password = password;
    QVERIFY2(paradox::PxFile::create(path, fields, options, &error), qPrintable(error));
    {
        paradox::PxFile f;
        QVERIFY2(f.open(path, true, password, &error), qPrintable(error));
        // Without this check the test could pass its first draws on a table that was never
        // encrypted.
        QVERIFY(f.header().encryption != 0);
        QVERIFY2(f.insert({14, 40000, 39999}, nullptr, &error), qPrintable(error));
    }
    QCOMPARE(NumberRange::draw(c.session, 14, &error), 40000);
    QCOMPARE(NumberRange::draw(c.session, 14, &error), 40001);
    // Range 7 has no record yet, so this draw also has to add one to an encrypted table.
    QCOMPARE(NumberRange::draw(c.session, 7, &error), 10000);

    Client other;
    QVERIFY(QFile::copy(path, other.folder + QStringLiteral("/GP_AutoWerte.DB")));
    QStringList logged;
    other.session.setEngineLog([&](const QString &line) { logged << line; });
    QCOMPARE(NumberRange::draw(other.session, 14, &error), -1);
    QVERIFY2(error.contains(QLatin1String("GP_AutoWerte")), qPrintable(error));
    QVERIFY2(logged.join(u'|').contains(QLatin1String("password")), qPrintable(logged.join(u'|')));

    // Two draws moved range 14 from 40000 to 40002; the second row is the one added for range 7.
    const QList<Record> rows = readAll(c.folder, QStringLiteral("GP_AutoWerte.DB"), password);
    QCOMPARE(rows.size(), 2);
    const Record range14 = rows[0][0].toInt() == 14 ? rows[0] : rows[1];
    QCOMPARE(range14, (Record{14, 40002, 40001}));
}

void TestNumberRange::concurrentDrawsNeverRepeat()
{
    Client c;
    // Range 14 exists, range 7 does not: both paths race.
    QVERIFY(makeTable(c.folder, QStringLiteral("GP_AutoWerte.DB"), QString::fromLatin1(kFields), {{14, 10000, 9999}}));
    std::vector<std::unique_ptr<QProcess>> workers;
    for (int i = 0; i < 4; ++i) {
        auto p = std::make_unique<QProcess>();
        // Even workers draw from range 14 and odd ones from range 7, 60 numbers each. All four are
        // started before any is waited for, so their draws can overlap.
        p->start(QStringLiteral(PXWORKER), {QStringLiteral("draw"), c.folder, QString::number(i % 2 ? 7 : 14), QStringLiteral("60")});
        workers.push_back(std::move(p));
    }
    QMap<int, QSet<int>> drawn;
    for (int i = 0; i < 4; ++i) {
        QVERIFY(workers[i]->waitForFinished(120000));
        QCOMPARE(workers[i]->exitCode(), 0);
        const QList<QByteArray> lines = workers[i]->readAllStandardOutput().split('\n');
        for (const QByteArray &line : lines) {
            // Splitting output that ends in a newline leaves an empty last piece.
            if (line.isEmpty())
                continue;
            QSet<int> &set = drawn[i % 2 ? 7 : 14];
            QVERIFY2(!set.contains(line.toInt()), line.constData());
            set.insert(line.toInt());
        }
    }
    // Two workers times 60 draws; a repeated number would already have failed above.
    QCOMPARE(drawn[14].size(), 120);
    QCOMPARE(drawn[7].size(), 120);
    QCOMPARE(*std::min_element(drawn[7].begin(), drawn[7].end()), 10000);
    const QList<Record> rows = readAll(c.folder, QStringLiteral("GP_AutoWerte.DB"));
    QCOMPARE(rows.size(), 2);   // one record per range, however the first draws raced
    // Both ranges start at 10000, one from its record and one as a new range, so both must end at
    // 10120. A lost update would leave Value lower.
    for (const Record &r : rows)
        QCOMPARE(r[1].toInt(), 10000 + 120);
}

// The class is declared in a .cpp file, so its moc output has to be included here, after the
// declaration.
QTEST_GUILESS_MAIN(TestNumberRange)
#include "tst_numberrange.moc"
