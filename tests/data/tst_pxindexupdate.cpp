// Keyed writes change the index files in place: random appends, batches, edits, key
// moves and deletes on Borland's samples and on tables deep enough to split index
// levels leave every index as one built anew would list it, and a write to a large
// table changes a few blocks of each index file, not the files.
#include "fixtures.h"
#include "indexreading.h"

#include "data/paradox/pxfile.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <random>

using namespace trovix;
using namespace trovix::data;
using namespace trovix::data::paradox;
using namespace trovix::test;
using namespace indexreading;

class TestPxIndexUpdate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void randomWritesKeepIndexes_data();
    void randomWritesKeepIndexes();
    void oneWriteChangesFewBlocks();
    void emptiedIndexBlockGoesToFreeList();
    void blockTakenAgainElsewhereMovesItsEntry_data();
    void blockTakenAgainElsewhereMovesItsEntry();
};

void TestPxIndexUpdate::randomWritesKeepIndexes_data()
{
    QTest::addColumn<QString>("sample");      // empty: a table created here
    QTest::addColumn<QString>("fields");
    QTest::addColumn<int>("grow");            // records added first, in batches of 2000
    QTest::addColumn<int>("steps");
    QTest::addColumn<quint32>("seed");
    // Descending indexes made here before the writes: "FIELD[,FIELD]" or
    // "NAME=FIELD[,FIELD]", a trailing "/i" without regard to case; ";" between them.
    QTest::addColumn<QString>("descending");
    if (haveFixtures()) {
        QTest::newRow("CUSTOMER") << "db/CUSTOMER.DB" << QString() << 0 << 60 << 11u << QString();
        QTest::newRow("C, two indexes") << "joins/C.DB" << QString() << 0 << 60 << 12u << QString();
        QTest::newRow("fk4, composite") << "joins/fk4.db" << QString() << 0 << 60 << 13u << QString();
        QTest::newRow("AREACODES, case-insensitive composite") << "db/AREACODES.DB" << QString() << 0 << 40 << 14u << QString();
        QTest::newRow("fk1, empty indexes") << "joins/fk1.db" << QString() << 0 << 40 << 15u << QString();
        QTest::newRow("ZIPCODES, Borland's two-level .PX") << "areas/ZIPCODES.DB" << QString() << 0 << 40 << 19u << QString();
        // Enough entries that the .X has more blocks than one .Y block lists.
        QTest::newRow("C grown to two .Y levels") << "joins/C.DB" << QString() << 24000 << 25 << 16u << QString();
        // Borland's ascending indexes beside descending ones of ours.
        QTest::newRow("CUSTOMER with a descending index by date")
            << "db/CUSTOMER.DB" << QString() << 0 << 60 << 21u << QStringLiteral("Entered_Down=DateEntered");
        QTest::newRow("AREACODES with a descending one without regard to case")
            << "db/AREACODES.DB" << QString() << 0 << 40 << 22u << QStringLiteral("ste_down=State/i");
    }
    // Long keys in small blocks: the .PX grows three levels and more.
    QTest::newRow("created, deep primary index") << QString() << QStringLiteral("Name:A200,N:I,Tag:D") << 600 << 60 << 17u << QString();
    QTest::newRow("created, two key fields") << QString() << QStringLiteral("K:I,Name:A120,N:I") << 2000 << 60 << 18u << QString();
    QTest::newRow("created, descending .Xnn and named beside the deep primary index")
        << QString() << QStringLiteral("Name:A200,N:I,Tag:D") << 600 << 60 << 23u << QStringLiteral("Tag;Down=N,Tag");
    QTest::newRow("created, alpha key, descending composite without regard to case")
        << QString() << QStringLiteral("Name:A120,N:I,Txt:A30") << 2000 << 60 << 24u << QStringLiteral("TN=Txt,N/i");
    // A descending index whose .X has more blocks than one .Y block lists.
    QTest::newRow("created, descending grown to two .Y levels")
        << QString() << QStringLiteral("Id:I,D:D,N:I") << 30000 << 25 << 25u << QStringLiteral("D;DN=D,N");
}

// Random appends, batches, edits, key moves and deletes; after each the .PX and every
// .X/.Y read on their own must list exactly the table's records, and check is clean.
void TestPxIndexUpdate::randomWritesKeepIndexes()
{
    QFETCH(QString, sample);
    QFETCH(QString, fields);
    QFETCH(int, grow);
    QFETCH(int, steps);
    QFETCH(quint32, seed);
    QFETCH(QString, descending);
    qInfo("seed %u", seed);
    QTemporaryDir dir;
    QString path;
    if (sample.isEmpty()) {
        path = dir.filePath(QStringLiteral("KEYED.DB"));
        FieldList list;
        QString err;
        QVERIFY(parseFieldList(fields, &list, &err));
        CreateOptions options;
        options.keyFields = fields.startsWith(QLatin1String("K:")) ? 2 : 1;
        options.blockSizeKiB = 1;
        QVERIFY2(PxFile::create(path, list, options, &err), qPrintable(err));
    } else {
        path = copyWithoutValidity(sample, dir.path());
    }
    QString error;
    for (const QString &wanted : descending.split(u';', Qt::SkipEmptyParts)) {
        SecondaryIndexOptions o;
        QString on = wanted;
        o.caseInsensitive = on.endsWith(QLatin1String("/i"));
        if (o.caseInsensitive)
            on.chop(2);
        if (on.contains(u'=')) {
            o.name = on.section(u'=', 0, 0);
            on = on.section(u'=', 1);
        }
        o.fields = on.split(u',');
        o.descending = true;
        QVERIFY2(PxFile::createIndex(path, o, nullptr, &error), qPrintable(error));
    }
    PxFile f;
    QVERIFY2(f.open(path, true, {}, &error), qPrintable(error));
    const QList<PxField> fieldList = f.fields();
    const int keyFields = f.header().keyFields;
    for (int i = 0; i < fieldList.size(); ++i)
        if (!isBlobType(fieldList[i].def.type) && randomValue(fieldList[i], 1).isNull())
            QSKIP("a field type this test does not draw values for");
    std::mt19937 rng(seed);
    QSet<QString> keys;
    for (const Placed &p : placedRecords(f))
        keys.insert(keyOf(p.values, keyFields));
    auto fresh = [&](const QList<Placed> &records) {
        Record r = records.isEmpty() ? Record(fieldList.size()) : records[rng() % records.size()].values;
        for (int i = 0; i < fieldList.size(); ++i) {
            if (isBlobType(fieldList[i].def.type))
                r[i] = Value();
            else if (i >= keyFields && (records.isEmpty() || rng() % 2))
                r[i] = randomValue(fieldList[i], rng());
        }
        for (int tries = 0; tries < 100; ++tries) {
            for (int i = 0; i < keyFields; ++i)
                r[i] = randomValue(fieldList[i], rng());
            if (!keys.contains(keyOf(r, keyFields)))
                break;
        }
        keys.insert(keyOf(r, keyFields));
        return r;
    };
    for (int done = 0; done < grow; done += 2000) {
        QList<Record> batch;
        const QList<Placed> records = placedRecords(f);
        for (int i = 0; i < std::min(2000, grow - done); ++i)
            batch.append(fresh(records));
        QVERIFY2(f.insertMany(batch, &error), qPrintable(error));
    }
    verifyPrimaryIndex(f, grow > 0);
    verifyAllIndexes(dir.path(), f, grow > 0);
    if (!descending.isEmpty()) {
        int down = 0;
        for (const QString &x : indexFiles(dir.path(), QFileInfo(path).completeBaseName(), QStringLiteral("X")))
            down += (uchar(readBytes(dir.filePath(x))[0x55]) & 0x10) != 0;
        QCOMPARE(down, int(descending.count(u';')) + 1);
    }
    // The grown tables' indexes reach a second .Y level, the .PX of long keys a third.
    if (grow >= 20000)
        for (const QString &y : indexFiles(dir.path(), QFileInfo(path).completeBaseName(), QStringLiteral("Y")))
            QVERIFY2(uchar(readBytes(dir.filePath(y))[0x20]) >= 2, qPrintable(y));
    int keyBytes = 0;
    for (int i = 0; i < keyFields; ++i)
        keyBytes += fieldList[i].bytes;
    if (sample.isEmpty() && keyBytes >= 100)
        QVERIFY(uchar(readBytes(PxFile::companion(path, QStringLiteral(".PX")))[0x20]) >= 3);
    if (QTest::currentTestFailed())
        return;
    for (int step = 0; step < steps; ++step) {
        const QList<Placed> records = placedRecords(f);
        const int op = records.isEmpty() ? 0 : int(rng() % 6);
        QString what;
        if (op == 0) {
            what = QStringLiteral("append");
            QVERIFY2(f.insert(fresh(records), nullptr, &error), qPrintable(error));
        } else if (op == 1) {
            QList<Record> batch;
            for (int i = 1 + int(rng() % 40); i > 0; --i)
                batch.append(fresh(records));
            what = QStringLiteral("batch of %1").arg(batch.size());
            QVERIFY2(f.insertMany(batch, &error), qPrintable(error));
        } else if (op == 2 || op == 3) {
            const Placed &p = records[rng() % records.size()];
            Record after = p.values;
            if (op == 2) {
                what = QStringLiteral("edit");
                for (int i = keyFields; i < fieldList.size(); ++i)
                    if (!isBlobType(fieldList[i].def.type) && rng() % 2)
                        after[i] = randomValue(fieldList[i], rng());
            } else {
                what = QStringLiteral("key move");
                const Record moved = fresh(records);
                keys.remove(keyOf(p.values, keyFields));
                for (int i = 0; i < keyFields; ++i)
                    after[i] = moved[i];
            }
            QVERIFY2(f.update(p.handle, p.values, after, nullptr, &error), qPrintable(error));
        } else {
            const Placed &p = records[rng() % records.size()];
            what = QStringLiteral("delete");
            QVERIFY2(f.remove(p.handle, p.values, &error), qPrintable(error));
            keys.remove(keyOf(p.values, keyFields));
        }
        verifyPrimaryIndex(f);
        if (!QTest::currentTestFailed())
            verifyAllIndexes(dir.path(), f);
        if (QTest::currentTestFailed()) {
            qWarning("after step %d (%s)", step + 1, qPrintable(what));
            return;
        }
    }
    QCOMPARE(f.header().numRecords, quint32(keys.size()));
}

// One record written to a large table changes a few blocks of each index file, not the
// files: an index built anew would move every entry after the changed one.
void TestPxIndexUpdate::oneWriteChangesFewBlocks()
{
    TROVIX_NEED_FIXTURES();
    QTemporaryDir dir;
    const QString path = copyWithoutValidity(QStringLiteral("joins/C.DB"), dir.path());
    PxFile f;
    QString error;
    QVERIFY2(f.open(path, true, {}, &error), qPrintable(error));
    QCOMPARE(f.fields().size(), 3);
    QList<Record> batch;
    for (int i = 0; i < 6000; ++i)
        batch.append(Record{2 * (i + 10), (i * 7919) % 6000, (i * 104729) % 5000});
    QVERIFY2(f.insertMany(batch, &error), qPrintable(error));
    // Granules of 256 bytes that differ, per file: the header, and a block split at most
    // (the block, its new neighbour, the back link of the next); an index built anew
    // moves half the entries of the file on average.
    auto changed = [&](const QMap<QString, QByteArray> &a, const QMap<QString, QByteArray> &b) {
        QMap<QString, int> out;
        for (auto it = b.begin(); it != b.end(); ++it) {
            const QByteArray &was = a.value(it.key());
            int n = 0;
            for (qsizetype at = 0; at < std::max(was.size(), it.value().size()); at += 256)
                n += was.mid(at, 256) != it.value().mid(at, 256);
            out.insert(it.key(), n);
        }
        return out;
    };
    const QList<Placed> records = placedRecords(f);
    const Placed middle = records[records.size() / 2];
    struct Write {
        const char *name;
        std::function<bool()> run;
    };
    // A delete leaves room in its block, so that the append after it moves no records
    // (a block split moves half its records, and their entries name the new block).
    const QList<Write> writes = {
        {"delete", [&] { return f.remove(middle.handle, middle.values, &error); }},
        {"append in the middle", [&] {
             Record r = middle.values;
             r[1] = 1234;
             r[2] = 4321;
             return f.insert(r, nullptr, &error);
         }},
        {"edit of the indexed fields", [&] {
             const QList<Placed> now = placedRecords(f);
             const Placed &p = now[now.size() / 3];
             Record after = p.values;
             after[1] = 17;
             after[2] = 4999;
             return f.update(p.handle, p.values, after, nullptr, &error);
         }},
    };
    for (const Write &w : writes) {
        const QMap<QString, QByteArray> before = snapshot(dir.path());
        QVERIFY2(w.run(), qPrintable(error));
        const QMap<QString, int> granules = changed(before, snapshot(dir.path()));
        for (auto it = granules.begin(); it != granules.end(); ++it) {
            if (it.key().endsWith(QLatin1String(".DB")) || it.key().endsWith(QLatin1String(".PX"))
                || it.key().contains(QLatin1String(".X")) || it.key().contains(QLatin1String(".Y")))
                QVERIFY2(it.value() <= 26, qPrintable(QStringLiteral("%1: %2 changed %3 granules").arg(QLatin1String(w.name), it.key()).arg(it.value())));
        }
        verifyPrimaryIndex(f);
        verifyAllIndexes(dir.path(), f);
    }
}

// Deleting every record listed in one block of an .X empties that block: it leaves the
// .X chain for the free list (an index built anew would have none), the .Y drops its
// entry, later writes go on from there, and the next split takes that block.
void TestPxIndexUpdate::emptiedIndexBlockGoesToFreeList()
{
    TROVIX_NEED_FIXTURES();
    QTemporaryDir dir;
    const QString path = copyWithoutValidity(QStringLiteral("joins/C.DB"), dir.path());
    PxFile f;
    QString error;
    QVERIFY2(f.open(path, true, {}, &error), qPrintable(error));
    QList<Record> batch;
    for (int i = 0; i < 3000; ++i)
        batch.append(Record{2 * (i + 10), i, (i * 104729) % 5000});
    QVERIFY2(f.insertMany(batch, &error), qPrintable(error));
    const QString xPath = dir.filePath(QStringLiteral("C.X02"));
    QByteArray x = readBytes(xPath);
    const int rs = u16(x, 0), hs = u16(x, 2), bs = uchar(x[5]) * 1024;
    QCOMPARE(rs, 10);
    const quint32 second = u16(x, hs + (u16(x, 0x0E) - 1) * bs);
    QVERIFY(second > 1);
    QSet<int> keys;
    const int at = hs + int(second - 1) * bs;
    for (int i = 0; i <= s16(x, at + 4) / rs; ++i) {
        const QByteArray key = x.mid(at + 6 + i * rs + 4, 4);
        keys.insert(qint32((quint32(uchar(key[0])) << 24 | quint32(uchar(key[1])) << 16 | quint32(uchar(key[2])) << 8
                            | quint32(uchar(key[3]))) ^ 0x80000000u));
    }
    QVERIFY(keys.size() > 1);
    for (const Placed &p : placedRecords(f)) {
        if (!keys.contains(p.values[0].toInt()))
            continue;
        QVERIFY2(f.remove(p.handle, p.values, &error), qPrintable(error));
    }
    x = readBytes(xPath);
    QCOMPARE(u16(x, 0x4D), quint16(second));
    verifyPrimaryIndex(f);
    verifyAllIndexes(dir.path(), f);
    if (QTest::currentTestFailed())
        return;
    for (int i = 0; i < 40; ++i)
        QVERIFY2(f.insert(Record{2 * (i + 10) + 1, 5 + i * 3, i}, nullptr, &error), qPrintable(error));
    verifyPrimaryIndex(f);
    verifyAllIndexes(dir.path(), f);
    if (QTest::currentTestFailed())
        return;
    // Enough entries of one value to split its block: the first split takes the free
    // block back into the chain.
    batch.clear();
    for (int i = 0; i < 300; ++i)
        batch.append(Record{100000 + i, 1500, i});
    QVERIFY2(f.insertMany(batch, &error), qPrintable(error));
    x = readBytes(xPath);
    QCOMPARE(u16(x, 0x4D), quint16(0));
    bool chained = false;
    for (quint32 b = u16(x, 0x0E), steps = 0; b && steps <= u16(x, 0x0C); b = u16(x, hs + int(b - 1) * bs), ++steps)
        chained = chained || b == second;
    QVERIFY(chained);
    verifyPrimaryIndex(f);
    verifyAllIndexes(dir.path(), f);
}

void TestPxIndexUpdate::blockTakenAgainElsewhereMovesItsEntry_data()
{
    QTest::addColumn<int>("newKey");
    QTest::newRow("after a block in the middle") << 45;
    QTest::newRow("at the end") << 1000;
}

// A key move empties the record's block, which goes on the free list, and the record's
// new place needs a new block: the same block, now elsewhere in the chain. Its index
// entry moves with it.
void TestPxIndexUpdate::blockTakenAgainElsewhereMovesItsEntry()
{
    QFETCH(int, newKey);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ONE.DB"));
    FieldList fields;
    QString error;
    // 1024-byte records: one to a 2 KiB block.
    QVERIFY(parseFieldList(QStringLiteral("K:I,A:A255,B:A255,C:A255,D:A255"), &fields, &error));
    CreateOptions options;
    options.keyFields = 1;
    QVERIFY2(PxFile::create(path, fields, options, &error), qPrintable(error));
    PxFile f;
    QVERIFY2(f.open(path, true, {}, &error), qPrintable(error));
    QCOMPARE(f.header().recordsPerBlock(), 1);
    for (int key : {10, 20, 30, 40, 50})
        QVERIFY2(f.insert(Record{key, QStringLiteral("r%1").arg(key)}, nullptr, &error), qPrintable(error));
    Placed third;
    for (const Placed &p : placedRecords(f))
        if (p.values[0].toInt() == 30)
            third = p;
    QCOMPARE(third.values.value(0).toInt(), 30);
    const quint32 block = quint32((third.handle - f.header().headerSize) / f.header().blockSize()) + 1;
    Record moved = third.values;
    moved[0] = newKey;
    qint64 handle = 0;
    QVERIFY2(f.update(third.handle, third.values, moved, &handle, &error), qPrintable(error));
    QCOMPARE(quint32((handle - f.header().headerSize) / f.header().blockSize()) + 1, block);
    verifyPrimaryIndex(f);
    verifyAllIndexes(dir.path(), f);
    QCOMPARE(f.check(), QStringList());
}

QTEST_GUILESS_MAIN(TestPxIndexUpdate)
#include "tst_pxindexupdate.moc"
