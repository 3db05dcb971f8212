// The index a filter builds in memory gives the rows a scan gives, in the same order,
// over tables of every shape its build takes apart: many equal keys, a chain that runs
// back and forth through the file, blocks with free slots and freed blocks, keys whose
// bits differ in several fields or across a whole field, an encrypted table, and
// records appended by another writer after the build.
#include "data/paradox/pxfile.h"
#include "data/paradox/pxtable.h"
#include "fixtures.h"

#include <QDate>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>
#include <QtEndian>
#include <QFile>

using namespace trovix::data;
using trovix::data::paradox::PxFile;
using trovix::test::readBytes;
using trovix::test::walk;
using trovix::test::writeBytes;

namespace {

const char *const kFields = "NR:I,BNR:I,DATUM:D,Beginn:T,A:S,B:S,C:S,D:S,WIDE:I";

struct Shape {
    int count = 0;
    int residents = 1;        // 1: every record of one resident, and none blank
    int days = 1;
    bool keyed = false;       // keyed on a number in random order: records move between blocks
    int deletions = 0;        // records deleted, spread over the table, and a run of them
    QByteArray password;
};

Record rowAt(const Shape &s, quint32 *x, int i)
{
    *x = *x * 1664525u + 1013904223u;
    const quint32 y = *x ^ (*x >> 15);
    Record r(9);
    r[0] = s.keyed ? int(y & 0x7FFFFFF) : i;
    if (s.residents == 1 || y % 29 != 0)
        r[1] = 1 + int((y >> 3) % quint32(s.residents));
    if (s.days == 1 || y % 31 != 0)
        r[2] = QDate(2024, 3, 1).addDays(int((y >> 7) % quint32(s.days)));
    r[3] = QTime(6, 0).addSecs(int((y >> 5) % 960) * 60);
    r[4] = int((y >> 2) % 9) - 4;
    r[5] = int((y >> 9) % 7) - 3;
    r[6] = int((y >> 13) % 600) - 300;
    r[7] = int((y >> 19) % 5);
    r[8] = int(*x * 2654435761u);
    return r;
}

bool makeTable(const QString &folder, const Shape &s, QString *error)
{
    FieldList fields;
    paradox::CreateOptions options;
    options.keyFields = s.keyed ? 1 : 0;
    options.password = s.password;
    if (!parseFieldList(QString::fromLatin1(kFields), &fields, error)
        || !PxTable::create(folder, QStringLiteral("SHAPE.DB"), fields, options, error))
        return false;
    PxTable t;
    PxTable::OpenOptions open;
    open.password = s.password;
    if (!t.open(folder, QStringLiteral("SHAPE.DB"), open)) {
        *error = t.lastError();
        return false;
    }
    quint32 x = 99;
    QSet<int> keys;
    QList<Record> batch;
    for (int i = 0; batch.size() < s.count; ++i) {
        const Record r = rowAt(s, &x, i);
        if (s.keyed) {
            if (keys.contains(r[0].toInt()))
                continue;
            keys.insert(r[0].toInt());
        }
        batch.append(r);
    }
    // Keyed tables in several writes, so that later records split earlier blocks.
    const qsizetype step = s.keyed ? 4000 : batch.size();
    for (qsizetype from = 0; from < batch.size(); from += step) {
        if (!t.appendRecords(batch.mid(from, step))) {
            *error = t.lastError();
            return false;
        }
    }
    if (s.deletions == 0)
        return true;
    PxFile f;
    if (!f.open(t.path(), true, s.password, error))
        return false;
    std::vector<qint64> handles;
    if (!f.lockShared(error))
        return false;
    const bool walked = f.refreshHeader(nullptr, error)
                        && f.forEachRecord([&](qint64 h, const uchar *) { handles.push_back(h); return true; }, error);
    f.unlock();
    if (!walked)
        return false;
    // Every so many records, and then a run long enough to empty whole blocks.
    std::vector<qint64> doomed;
    const size_t every = std::max<size_t>(2, handles.size() / size_t(s.deletions));
    for (size_t i = 1; i < handles.size() && doomed.size() < size_t(s.deletions) / 2; i += every)
        doomed.push_back(handles[i]);
    for (size_t i = handles.size() / 3; i < handles.size() && doomed.size() < size_t(s.deletions); ++i)
        if ((i - 1) % every != 0)
            doomed.push_back(handles[i]);
    // From the back, so that the handles still to come stay where they were.
    std::sort(doomed.begin(), doomed.end(), std::greater<>());
    for (const qint64 h : doomed) {
        QByteArray bytes;
        if (!f.lockShared(error))
            return false;
        const bool read = f.refreshHeader(nullptr, error) && f.readRecord(h, &bytes, error, true);
        const Record before = read ? f.decodeRecord(reinterpret_cast<const uchar *>(bytes.constData())) : Record();
        f.unlock();
        if (!read || !f.remove(h, before, error))
            return false;
    }
    return true;
}

// The rows of SHAPE.DB in `folder` that pass `filter`, with or without an index in
// memory; `use` (where given) is told how the index answered.
QList<Record> filteredRows(const QString &folder, const QString &filter, bool indexUse, PxTable::IndexUse *use)
{
    PxTable t;
    t.setIndexUse(indexUse);
    if (!t.open(folder, QStringLiteral("SHAPE.DB")) || !t.setFilter(filter))
        return {};
    t.setFiltered(true);
    const QList<Record> rows = walk(t);
    if (use)
        *use = t.lastIndexUse();
    return rows;
}

// BNR and DATUM as the table stores them: big-endian with the sign bit flipped.
QByteArray storedBnrAndDay(int bnr, const QDate &day)
{
    QByteArray bytes(8, Qt::Uninitialized);
    qToBigEndian(quint32(bnr) ^ 0x80000000u, bytes.data());
    qToBigEndian(quint32(day.toJulianDay() - QDate(1, 1, 1).toJulianDay() + 1) ^ 0x80000000u, bytes.data() + 4);
    return bytes;
}

} // namespace

class TestPxMemIndex : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void orderMatchesScan_data();
    void orderMatchesScan();
    void inPlaceEditByAnotherProgram_data();
    void inPlaceEditByAnotherProgram();
    void editThenAppend_data();
    void editThenAppend();
};

void TestPxMemIndex::orderMatchesScan_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("residents");
    QTest::addColumn<int>("days");
    QTest::addColumn<bool>("keyed");
    QTest::addColumn<int>("deletions");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<int>("appendedAfter");
    QTest::addColumn<int>("updateAfter");   // how the index is brought up to date after them
    const int none = int(PxTable::IndexUse::None);
    const int appended = int(PxTable::IndexUse::Appended);
    const int built = int(PxTable::IndexUse::Built);
    QTest::newRow("large, two threads") << 40000 << 200 << 3650 << false << 0 << QByteArray() << 0 << none;
    QTest::newRow("small") << 3000 << 6 << 20 << false << 0 << QByteArray() << 0 << none;
    QTest::newRow("one key for all") << 40000 << 1 << 1 << false << 0 << QByteArray() << 0 << none;
    QTest::newRow("few keys, many ties") << 40000 << 3 << 2 << false << 0 << QByteArray() << 0 << none;
    QTest::newRow("chain out of file order") << 40000 << 20 << 30 << true << 0 << QByteArray() << 0 << none;
    QTest::newRow("free slots and freed blocks") << 36000 << 20 << 30 << false << 400 << QByteArray() << 0 << none;
    QTest::newRow("keyed with deletions") << 12000 << 6 << 20 << true << 300 << QByteArray() << 0 << none;
    QTest::newRow("encrypted") << 36000 << 20 << 30 << false << 0 << QByteArray("geheim") << 0 << none;
    QTest::newRow("appended afterwards") << 40000 << 200 << 3650 << false << 0 << QByteArray() << 120 << appended;
    QTest::newRow("appended afterwards, rebuilt") << 3000 << 6 << 20 << true << 0 << QByteArray() << 300 << built;
}

void TestPxMemIndex::orderMatchesScan()
{
    QFETCH(int, count);
    QFETCH(int, residents);
    QFETCH(int, days);
    QFETCH(bool, keyed);
    QFETCH(int, deletions);
    QFETCH(QByteArray, password);
    QFETCH(int, appendedAfter);
    QFETCH(int, updateAfter);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Shape shape{count, residents, days, keyed, deletions, password};
    QString error;
    QVERIFY2(makeTable(dir.path(), shape, &error), qPrintable(error));

    PxTable::OpenOptions options;
    options.password = password;
    PxTable withIndex;
    PxTable scan;
    QVERIFY(withIndex.open(dir.path(), QStringLiteral("SHAPE.DB"), options));
    QVERIFY(scan.open(dir.path(), QStringLiteral("SHAPE.DB"), options));
    scan.setIndexUse(false);
    // A resident and a day (packed into two digits of the sort), a bare range, four
    // small fields with negative values, a field whose every bit differs (an odd count
    // of digits) and an equal part before it (an even count).
    const QStringList expressions = {QStringLiteral("BNR=2 and DATUM='05.03.2024'"),
                                     QStringLiteral("DATUM>='10.03.2024' and DATUM<'14.03.2024'"),
                                     QStringLiteral("BNR<2"),
                                     QStringLiteral("A=-2 and B=1 and C>-100 and D=3"),
                                     QStringLiteral("A=0 and B=-3 and C<=0"),
                                     QStringLiteral("WIDE>0 and WIDE<400000000"),
                                     QStringLiteral("BNR=1 and WIDE<0")};
    PxTable::IndexUse firstUse = PxTable::IndexUse::None;
    auto compareAll = [&](const QString &when) {
        int found = 0;
        bool first = true;
        for (const QString &expression : expressions) {
            for (PxTable *t : {&withIndex, &scan}) {
                QVERIFY2(t->setFilter(expression), qPrintable(t->lastError()));
                t->setFiltered(true);
            }
            const QList<Record> a = walk(withIndex);
            const QList<Record> b = walk(scan);
            QVERIFY2(withIndex.lastIndexUse() != PxTable::IndexUse::None, qPrintable(expression));
            if (std::exchange(first, false))
                firstUse = withIndex.lastIndexUse();
            QVERIFY2(a == b, qPrintable(QStringLiteral("%1, %2: %3 rows with the index, %4 without")
                                             .arg(when, expression)
                                             .arg(a.size())
                                             .arg(b.size())));
            found += int(a.size());
        }
        // Rows that pass at all, or the comparison above proves little.
        QVERIFY2(found > 0, qPrintable(when));
    };
    compareAll(QStringLiteral("built"));
    if (QTest::currentTestFailed() || appendedAfter == 0)
        return;

    // Another writer appends, one record a write, as a terminal beside ours does.
    PxFile other;
    QVERIFY2(other.open(withIndex.path(), true, password, &error), qPrintable(error));
    quint32 x = 4242;
    for (int i = 0; i < appendedAfter; ++i) {
        Record r = rowAt(shape, &x, count + i);
        r[0] = keyed ? int(0x8000000 + i) : count + i;
        if (i % 3 == 0) {
            r[1] = 2;
            r[2] = QDate(2024, 3, 5);
        }
        QVERIFY2(other.insert(r, nullptr, &error), qPrintable(error));
    }
    compareAll(QStringLiteral("after appends"));
    QCOMPARE(int(firstUse), updateAfter);
}

void TestPxMemIndex::inPlaceEditByAnotherProgram_data()
{
    QTest::addColumn<bool>("intoTheRange");
    QTest::addColumn<bool>("soonAfter");     // within the clock tick of the table's last change
    QTest::newRow("a record moved into the range") << true << false;
    QTest::newRow("a record moved out of the range") << false << false;
    QTest::newRow("into the range, in the tick of the index's making") << true << true;
}

// Another program changes a record's key fields in place and leaves the header as it
// was (the test writes the bytes itself): the next filter answers from the table as it
// is now, not from the index in memory as it was.
void TestPxMemIndex::inPlaceEditByAnotherProgram()
{
    QFETCH(bool, intoTheRange);
    QFETCH(bool, soonAfter);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Shape shape{3000, 6, 20, false, 0, {}};
    QString error;
    QVERIFY2(makeTable(dir.path(), shape, &error), qPrintable(error));
    const QString filter = QStringLiteral("BNR=2 and DATUM='05.03.2024'");
    auto answer = [&](bool indexUse, PxTable::IndexUse *use) { return filteredRows(dir.path(), filter, indexUse, use); };
    PxTable::IndexUse use = PxTable::IndexUse::None;
    const QList<Record> before = answer(true, &use);
    QCOMPARE(use, PxTable::IndexUse::Built);
    QVERIFY(!before.isEmpty());
    QCOMPARE(before, answer(false, nullptr));

    // The record to change: one outside the range, or the first inside it.
    PxFile f;
    QVERIFY2(f.open(dir.filePath(QStringLiteral("SHAPE.DB")), false, {}, &error), qPrintable(error));
    qint64 handle = -1;
    QVERIFY(f.lockShared(&error));
    QVERIFY(f.forEachRecord([&](qint64 h, const uchar *r) {
        const Record rec = f.decodeRecord(r);
        const bool inside = rec[1] == Value(2) && rec[2] == Value(QDate(2024, 3, 5));
        if (inside != intoTheRange)
            handle = h;
        return handle < 0;
    }, &error));
    f.unlock();
    f.close();
    QVERIFY(handle > 0);
    const QByteArray bytes = storedBnrAndDay(intoTheRange ? 2 : 5, QDate(2024, 3, 5));
    const QString path = dir.filePath(QStringLiteral("SHAPE.DB"));
    const QByteArray headerBefore = readBytes(path).left(0x800);
    const QDateTime seenAt = QFileInfo(path).lastModified();
    if (soonAfter) {
        // Changed in the same tick as the filter's index saw the table: the stamps of
        // the two writes may be equal.
        const QByteArray whole = readBytes(path);
        QVERIFY(writeBytes(path, whole));
        answer(true, &use);
    }
    {
        QFile raw(path);
        QVERIFY(raw.open(QIODevice::ReadWrite) && raw.seek(handle + 4));
        QCOMPARE(raw.write(bytes), qint64(8));
        // A moment later, as a person at another computer would make the change: the
        // file's time says so whatever the clock's tick.
        QVERIFY(raw.flush());
        if (!soonAfter)
            QVERIFY(raw.setFileTime(seenAt.addSecs(1), QFileDevice::FileModificationTime));
    }
    QCOMPARE(readBytes(path).left(0x800), headerBefore);

    const QList<Record> expected = answer(false, nullptr);
    QCOMPARE(expected.size(), before.size() + (intoTheRange ? 1 : -1));
    const QList<Record> got = answer(true, &use);
    QCOMPARE(use, PxTable::IndexUse::Built);
    QCOMPARE(got, expected);
}

void TestPxMemIndex::editThenAppend_data()
{
    QTest::addColumn<bool>("intoTheRange");
    QTest::newRow("into the range") << true;
    QTest::newRow("out of the range") << false;
}

// A record changed in place and then one appended, before the next filter: the index in
// memory sees both. The edit raises the change count as Borland's engine does, so the
// header counts more writes than new records and the index is built anew. (An edit that
// leaves the header alone, followed by an append, is not caught here: only reading the
// whole table could tell, and that costs every catch-up after another terminal's appends
// a full walk of the table.)
void TestPxMemIndex::editThenAppend()
{
    QFETCH(bool, intoTheRange);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Shape shape{3000, 6, 20, false, 0, {}};
    QString error;
    QVERIFY2(makeTable(dir.path(), shape, &error), qPrintable(error));
    const QString filter = QStringLiteral("BNR=2 and DATUM='05.03.2024'");
    auto answer = [&](bool indexUse) { return filteredRows(dir.path(), filter, indexUse, nullptr); };
    const QList<Record> before = answer(true);
    QVERIFY(!before.isEmpty());

    const QString path = dir.filePath(QStringLiteral("SHAPE.DB"));
    PxFile f;
    QVERIFY2(f.open(path, true, {}, &error), qPrintable(error));
    qint64 handle = -1;
    Record old;
    QVERIFY(f.lockShared(&error));
    QVERIFY(f.refreshHeader(nullptr, &error));
    QVERIFY(f.forEachRecord([&](qint64 h, const uchar *r) {
        const Record rec = f.decodeRecord(r);
        const bool inside = rec[1] == Value(2) && rec[2] == Value(QDate(2024, 3, 5));
        // Not in the last block, where the append's check of the old records would see it.
        if (inside != intoTheRange && h < 0x4000) {
            handle = h;
            old = rec;
        }
        return handle < 0;
    }, &error));
    f.unlock();
    QVERIFY(handle > 0);
    Record changed = old;
    changed[1] = intoTheRange ? 2 : 5;
    changed[2] = QDate(2024, 3, 5);
    QVERIFY2(f.update(handle, old, changed, nullptr, &error), qPrintable(error));
    // Appended outside the range: only the edit changes the answer.
    Record appended = old;
    appended[0] = 999999;
    appended[1] = 5;
    QVERIFY2(f.insert(appended, nullptr, &error), qPrintable(error));

    const QList<Record> expected = answer(false);
    QCOMPARE(expected.size(), before.size() + (intoTheRange ? 1 : -1));
    QCOMPARE(answer(true), expected);
}

QTEST_GUILESS_MAIN(TestPxMemIndex)
#include "tst_pxmemindex.moc"
