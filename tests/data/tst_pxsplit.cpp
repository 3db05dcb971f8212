// A keyed insert into a full block splits it. For records from the shortest to the
// longest a block can hold, in every block size Paradox tables use, and at every place
// in the block: the insert succeeds, no block claims more records than it holds, and a
// reader that walks the file's bytes itself (not the engine's) finds every record whole
// and in key order; the engine's check agrees.
#include "fixtures.h"

#include "data/paradox/pxfile.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace trovix;
using namespace trovix::data;
using namespace trovix::test;
using trovix::data::paradox::CreateOptions;
using trovix::data::paradox::PxFile;

class TestPxSplit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void insertAtEveryPlaceOfAFullBlock_data();
    void insertAtEveryPlaceOfAFullBlock();
};

namespace {

quint16 le16(const QByteArray &b, qint64 at) { return quint16(uchar(b[at]) | (uchar(b[at + 1]) << 8)); }
quint32 le32(const QByteArray &b, qint64 at) { return quint32(le16(b, at)) | (quint32(le16(b, at + 2)) << 16); }

// A key field (long integer) and alpha fields that fill the record to `recordSize`.
QString fieldsFor(int recordSize)
{
    QStringList fields{QStringLiteral("K:I")};
    for (int left = recordSize - 4, i = 1; left > 0; ++i) {
        const int size = std::min(left, 255);
        fields << QStringLiteral("F%1:A%2").arg(i).arg(size);
        left -= size;
    }
    return fields.join(u',');
}

// The text of alpha field `field` (1-based) of the record with `key`, as long as the field.
QByteArray fillFor(int key, int field, int size)
{
    QByteArray text;
    while (text.size() < size)
        text += QByteArray("k") + QByteArray::number(key) + "f" + QByteArray::number(field) + ";";
    return text.left(size);
}

Record recordFor(int key, const FieldList &fields)
{
    Record r{key};
    for (int i = 1; i < fields.size(); ++i)
        r.append(QString::fromLatin1(fillFor(key, i, fields[i].size)));
    return r;
}

// Walks the .DB's chain from its header on the bytes alone and returns the keys in
// chain order; fails the test where a block claims more than it can hold or a record's
// bytes are not the ones its key was written with.
bool keysOnDisk(const QString &path, const FieldList &fields, QList<int> *keys)
{
    const QByteArray db = readBytes(path);
    if (db.size() < 0x78) {
        qWarning("%s is shorter than a header", qPrintable(path));
        return false;
    }
    const int rs = le16(db, 0), hs = le16(db, 2), bs = uchar(db[5]) * 1024;
    const quint32 records = le32(db, 6);
    const quint16 fileBlocks = le16(db, 0x0C), last = le16(db, 0x10);
    quint16 b = le16(db, 0x0E), previous = 0;
    for (int steps = 0; b; ++steps) {
        const qint64 at = hs + qint64(b - 1) * bs;
        if (steps > fileBlocks || b > fileBlocks || at + 6 > db.size()) {
            qWarning("the chain leaves the file at block %d", b);
            return false;
        }
        const qint16 add = qint16(le16(db, at + 4));
        const int n = add < 0 ? 0 : add / rs + 1;
        if (add >= 0 && (add % rs != 0 || 6 + qint64(n) * rs > bs || at + 6 + qint64(n) * rs > db.size())) {
            qWarning("block %d claims %d bytes of %d-byte records in a %d-byte block", b, add + rs, rs, bs);
            return false;
        }
        if (le16(db, at + 2) != previous || n == 0) {
            qWarning("block %d points back to %d instead of %d, or holds nothing", b, le16(db, at + 2), previous);
            return false;
        }
        for (int i = 0; i < n; ++i) {
            const qint64 r = at + 6 + qint64(i) * rs;
            // A long integer: big-endian with the sign bit flipped.
            const quint32 raw = (quint32(uchar(db[r])) << 24) | (quint32(uchar(db[r + 1])) << 16)
                                | (quint32(uchar(db[r + 2])) << 8) | quint32(uchar(db[r + 3]));
            const int key = int(raw ^ 0x80000000u);
            qint64 offset = r + 4;
            for (int f = 1; f < fields.size(); ++f) {
                if (db.mid(offset, fields[f].size) != fillFor(key, f, fields[f].size)) {
                    qWarning("block %d record %d (key %d): field %d is not what was written", b, i + 1, key, f);
                    return false;
                }
                offset += fields[f].size;
            }
            keys->append(key);
        }
        previous = b;
        b = le16(db, at);
    }
    if (previous != last || quint32(keys->size()) != records) {
        qWarning("the chain ends at %d (header: %d) with %lld records (header: %u)", previous, last,
                 qlonglong(keys->size()), records);
        return false;
    }
    return true;
}

} // namespace

void TestPxSplit::insertAtEveryPlaceOfAFullBlock_data()
{
    QTest::addColumn<int>("blockKiB");
    QTest::addColumn<int>("recordSize");
    QTest::addColumn<bool>("blockHasSuccessor");
    for (int kib : {1, 2, 4, 8, 16, 32}) {
        const int room = kib * 1024 - 6;
        // The shortest record, the longest, and the shortest and longest that fit a block
        // once, twice, ... : the sizes where the number of records a block holds changes.
        QList<int> sizes{4, room};
        for (int perBlock : {1, 2, 3, 4, 5, 8, 33}) {
            sizes << room / perBlock << room / (perBlock + 1) + 1;
        }
        std::sort(sizes.begin(), sizes.end());
        sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
        for (int size : std::as_const(sizes)) {
            if (size < 4 || size > room)
                continue;
            for (bool successor : {true, false})
                QTest::addRow("%d KiB blocks, %d-byte records (%d a block), %s", kib, size, room / size,
                              successor ? "a block follows" : "the last block")
                    << kib << size << successor;
        }
    }
}

void TestPxSplit::insertAtEveryPlaceOfAFullBlock()
{
    QFETCH(int, blockKiB);
    QFETCH(int, recordSize);
    QFETCH(bool, blockHasSuccessor);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("SPLIT.DB"));
    FieldList fields;
    QString error;
    QVERIFY2(parseFieldList(fieldsFor(recordSize), &fields, &error), qPrintable(error));
    CreateOptions options;
    options.keyFields = 1;
    options.blockSizeKiB = blockKiB;
    QVERIFY2(PxFile::create(path, fields, options, &error), qPrintable(error));
    int perBlock = 0;
    QList<int> keys;
    {
        PxFile f;
        QVERIFY2(f.open(path, true, {}, &error), qPrintable(error));
        QCOMPARE(int(f.header().recordSize), recordSize);
        perBlock = f.header().recordsPerBlock();
        // Keys 10, 20, ...: the first block full, then (maybe) one record in a second.
        QList<Record> rows;
        for (int i = 1; i <= perBlock + (blockHasSuccessor ? 1 : 0); ++i) {
            rows.append(recordFor(10 * i, fields));
            keys.append(10 * i);
        }
        QVERIFY2(f.insertMany(rows, &error), qPrintable(error));
        QCOMPARE(int(f.header().fileBlocks), blockHasSuccessor ? 2 : 1);
    }
    const QString pxPath = dir.filePath(QStringLiteral("SPLIT.PX"));
    const QByteArray db = readBytes(path), px = readBytes(pxPath);

    // Every place for a few records a block; beyond that the places near both ends and
    // the middle, where the split decides, and a seeded sample of the rest.
    QList<int> places;
    if (perBlock <= 512) {
        for (int p = 0; p <= perBlock; ++p)
            places << p;
    } else {
        const int half = perBlock / 2;
        for (int p : {0, 1, 2, half - 2, half - 1, half, half + 1, half + 2, perBlock - 2, perBlock - 1, perBlock})
            places << p;
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("seed %u for the sampled places", seed);
        QRandomGenerator gen(seed);
        for (int i = 0; i < 48; ++i)
            places << int(gen.bounded(perBlock + 1));
    }
    for (int place : std::as_const(places)) {
        QVERIFY(writeBytes(path, db));
        QVERIFY(writeBytes(pxPath, px));
        const int key = 10 * place + 5;
        {
            PxFile f;
            QVERIFY2(f.open(path, true, {}, &error), qPrintable(error));
            QVERIFY2(f.insert(recordFor(key, fields), nullptr, &error),
                     qPrintable(QStringLiteral("at place %1: %2").arg(place).arg(error)));
        }
        QList<int> expected = keys;
        expected.insert(place, key);
        QList<int> found;
        QVERIFY2(keysOnDisk(path, fields, &found), qPrintable(QStringLiteral("at place %1").arg(place)));
        QCOMPARE(found, expected);
        PxFile reader;
        QVERIFY2(reader.open(path, false, {}, &error), qPrintable(error));
        const QStringList faults = reader.check();
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("at place %1: %2").arg(place).arg(faults.join(u'|'))));
    }
}

QTEST_GUILESS_MAIN(TestPxSplit)
#include "tst_pxsplit.moc"
