// A table we create is, byte for byte, the header a Borland tool writes for the same
// fields: every sample of the current version is recreated and compared offset by offset.
#include "fixtures.h"

#include "common/clock.h"
#include "data/paradox/pxcrypt.h"
#include "data/paradox/pxfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace trovix;
using namespace trovix::data;
using namespace trovix::test;
using trovix::data::paradox::CreateOptions;
using trovix::data::paradox::PxFile;

class TestPxCreate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sameHeaderAsBorland_data();
    void sameHeaderAsBorland();
    void encryptedLikeBorland();
    void encryptedTableGetsEncryptedIndex();
    void timeStampFromClock();
    void blockSize_data();
    void blockSize();
    void sortOrderByCodePage_data();
    void sortOrderByCodePage();
};

namespace {

struct Range {
    int from;
    int to;   // exclusive
};

// Offsets that hold what must differ between two tables of the same fields: counts of
// records and blocks, change counters, the time stamp, and the pointers Borland's
// engine leaves behind from its memory.
QList<Range> dbVolatile(int fields)
{
    return {{0x06, 0x12},  // records, blocks, first and last block
            {0x12, 0x14},  // grows as the table is written
            {0x16, 0x1E},  // pointers
            {0x2D, 0x2F},  // change counters
            {0x30, 0x38},  // pointers
            {0x3A, 0x3C},  // blocks again
            {0x40, 0x48},  // pointers to the password data
            {0x49, 0x4D},  // last auto-increment value
            {0x60, 0x64},  // time stamp
            {0x70, 0x72},  // change counter
            {0x78 + 2 * fields, 0x78 + 2 * fields + 4 + 4 * fields}};  // pointers
}

QList<Range> pxVolatile(int keyFields)
{
    return {{0x06, 0x12}, {0x12, 0x14}, {0x16, 0x21}, {0x2B, 0x2F}, {0x30, 0x38},
            {0x3A, 0x3C}, {0x49, 0x4D}, {0x58 + 2 * keyFields, 0x58 + 2 * keyFields + 4}};
}

// "0x51: 0x1a8 here, 0x0 in the sample" for every compared offset that differs.
QStringList differences(const QByteArray &ours, const QByteArray &theirs, int length, const QList<Range> &skip)
{
    QStringList out;
    if (ours.size() < length || theirs.size() < length)
        return {QStringLiteral("files shorter than %1 bytes").arg(length)};
    for (int i = 0; i < length; ++i) {
        bool skipped = false;
        for (const Range &r : skip)
            skipped = skipped || (i >= r.from && i < r.to);
        if (!skipped && ours[i] != theirs[i])
            out << QStringLiteral("0x%1: %2 here, %3 in the sample")
                       .arg(i, 0, 16).arg(uchar(ours[i]), 2, 16, QLatin1Char('0')).arg(uchar(theirs[i]), 2, 16, QLatin1Char('0'));
    }
    return out;
}

} // namespace

void TestPxCreate::sameHeaderAsBorland_data()
{
    TROVIX_NEED_FIXTURES();
    QTest::addColumn<QString>("sample");
    QTest::addColumn<int>("blockSizeKiB");
    // The block size is Borland's default wherever the sample's maker kept it.
    QTest::newRow("AREACODES, 16 KiB blocks chosen") << "db/AREACODES.DB" << 16;
    QTest::newRow("CONTACTS") << "db/CONTACTS.DB" << 0;
    QTest::newRow("CUSTOMER, memo and graphic") << "db/CUSTOMER.DB" << 0;
    QTest::newRow("DECIMAL, BCD") << "db/DECIMAL.DB" << 0;
    QTest::newRow("HERCULES, memos") << "db/HERCULES.DB" << 0;
    QTest::newRow("ORDERS, code page 437") << "db/ORDERS.DB" << 0;
    QTest::newRow("SERVER, two key fields") << "db/SERVER.DB" << 0;
    QTest::newRow("indexed, empty") << "joins/indexed.db" << 0;
}

void TestPxCreate::sameHeaderAsBorland()
{
    QFETCH(QString, sample);
    QFETCH(int, blockSizeKiB);
    PxFile borland;
    QString error;
    QVERIFY2(borland.open(fixturePath(sample), false, {}, &error), qPrintable(error));
    const paradox::PxHeader bh = borland.header();
    QCOMPARE(int(bh.version), 12);
    CreateOptions options;
    options.keyFields = bh.keyFields;
    options.codePage = bh.codePage;
    options.blockSizeKiB = blockSizeKiB;
    // The sort order the sample's maker chose; the defaults are checked below.
    options.sortOrder = bh.sortOrderId;
    // Tables restructured by Borland carry the name of its temporary table: ours is
    // created under that name so that the name field compares too.
    QTemporaryDir dir;
    const QString path = dir.filePath(bh.tableName);
    QVERIFY2(PxFile::create(path, borland.fieldDefs(), options, &error), qPrintable(error));

    const QByteArray theirs = readBytes(fixturePath(sample));
    const QByteArray ours = readBytes(path);
    const int hs = bh.headerSize;
    QVERIFY2(differences(ours, theirs, hs, dbVolatile(bh.numFields)).isEmpty(),
             qPrintable(differences(ours, theirs, hs, dbVolatile(bh.numFields)).join(QLatin1String("; "))));
    QCOMPARE(ours.size(), hs);

    if (bh.keyFields > 0) {
        const QByteArray theirPx = readBytes(PxFile::companion(fixturePath(sample), QStringLiteral(".PX")));
        const QByteArray ourPx = readBytes(PxFile::companion(path, QStringLiteral(".PX")));
        const int pxHeader = uchar(theirPx[2]) | (uchar(theirPx[3]) << 8);
        const QStringList px = differences(ourPx, theirPx, pxHeader, pxVolatile(bh.keyFields));
        QVERIFY2(px.isEmpty(), qPrintable(QStringLiteral(".PX: ") + px.join(QLatin1String("; "))));
    }
    const QString theirMb = PxFile::companion(fixturePath(sample), QStringLiteral(".MB"));
    if (!theirMb.isEmpty()) {
        // The blob file's header up to its free-space directory, which lists what the
        // sample's blobs left free.
        const QStringList mb = differences(readBytes(PxFile::companion(path, QStringLiteral(".MB"))), readBytes(theirMb), 0x38,
                                           {{0x03, 0x05}});
        QVERIFY2(mb.isEmpty(), qPrintable(QStringLiteral(".MB: ") + mb.join(QLatin1String("; "))));
    }
}

// Encrypted tables: the header as Borland writes it, the key from the password.
void TestPxCreate::encryptedLikeBorland()
{
    TROVIX_NEED_FIXTURES();
    PxFile borland;
    QString error;
    QVERIFY2(borland.open(fixturePath(QStringLiteral("encrypt/encrypted.db")), false, "123", &error), qPrintable(error));
    CreateOptions options;
    options.codePage = borland.header().codePage;
    options.password = "123";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("E.DB"));
    QVERIFY2(PxFile::create(path, borland.fieldDefs(), options, &error), qPrintable(error));
    const QByteArray theirs = readBytes(fixturePath(QStringLiteral("encrypt/encrypted.db")));
    const QByteArray ours = readBytes(path);
    QCOMPARE(ours.mid(0x3C, 4).toHex(), theirs.mid(0x3C, 4).toHex());
    QCOMPARE(ours.mid(0x25, 4).toHex(), theirs.mid(0x25, 4).toHex());
    QCOMPARE(ours.mid(0x5C, 4).toHex(), theirs.mid(0x5C, 4).toHex());
    PxFile reopened;
    QVERIFY2(reopened.open(path, true, "123", &error), qPrintable(error));
    QVERIFY2(reopened.insert({1, QStringLiteral("Value 1")}, nullptr, &error), qPrintable(error));
    QCOMPARE(reopened.check(), QStringList());
}

// The primary index made for an encrypted table carries the table's key and is
// encrypted with it, from the create on and through every write.
void TestPxCreate::encryptedTableGetsEncryptedIndex()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("SECRET.DB"));
    const QString pxPath = dir.filePath(QStringLiteral("SECRET.PX"));
    FieldList fields;
    QString error;
    QVERIFY(parseFieldList(QStringLiteral("KEY:A20,N:I"), &fields, &error));
    CreateOptions options;
    options.password = "kurvdb";
    options.keyFields = 1;
    QVERIFY2(PxFile::create(path, fields, options, &error), qPrintable(error));
    auto indexKey = [&] {
        const QByteArray px = readBytes(pxPath);
        return px.size() < 0x29 ? 0u
                                : quint32(uchar(px[0x25])) | (quint32(uchar(px[0x26])) << 8)
                                      | (quint32(uchar(px[0x27])) << 16) | (quint32(uchar(px[0x28])) << 24);
    };
    const quint32 key = paradox::passwordKey("kurvdb");
    QCOMPARE(indexKey(), key);

    constexpr int kRecords = 300;   // several data blocks, so the index lists several keys
    {
        PxFile f;
        QVERIFY2(f.open(path, true, "kurvdb", &error), qPrintable(error));
        QCOMPARE(f.check(), QStringList());
        // Out of key order, so that records land in the middle of blocks and split them.
        for (int i = 0; i < kRecords; ++i) {
            const int k = (i * 7) % kRecords;
            QVERIFY2(f.insert({QStringLiteral("Schluessel-%1").arg(k, 3, 10, QLatin1Char('0')), k}, nullptr, &error),
                     qPrintable(error));
        }
        QCOMPARE(f.check(), QStringList());
    }
    QCOMPARE(indexKey(), key);

    PxFile without;
    QVERIFY(!without.open(path, false, {}, &error));
    QVERIFY2(error.contains(QLatin1String("password")), qPrintable(error));

    PxFile f;
    QVERIFY2(f.open(path, false, "kurvdb", &error), qPrintable(error));
    QCOMPARE(f.check(), QStringList());
    QVERIFY(f.lockShared(&error));
    QStringList keys;
    QVERIFY(f.forEachRecord([&](qint64, const uchar *r) {
        keys << f.decodeField(r, 0).toString();
        return true;
    }, &error));
    f.unlock();
    QCOMPARE(keys.size(), kRecords);
    QStringList sorted = keys;
    sorted.sort();
    QCOMPARE(keys, sorted);

    // On disk: no key in the clear, and the first block read with the table's key
    // holds the index's first key.
    const QByteArray px = readBytes(pxPath);
    QVERIFY(!px.contains("Schluessel"));
    const int headerSize = uchar(px[2]) | (uchar(px[3]) << 8);
    const int blockSize = uchar(px[5]) * 1024;
    QVERIFY(px.size() >= headerSize + blockSize);
    QByteArray first = px.mid(headerSize, blockSize);
    paradox::decryptDbBlock(reinterpret_cast<uchar *>(first.data()), blockSize, key, 1);
    QVERIFY(first.contains("Schluessel-"));
}

void TestPxCreate::timeStampFromClock()
{
    const QDateTime at(QDate(2026, 3, 14), QTime(9, 30), Qt::UTC);
    FixedClock clock(at);
    Clock::install(&clock);
    QTemporaryDir dir;
    const bool made = makeTable(dir.path(), QStringLiteral("T.DB"), QStringLiteral("A:A10"));
    Clock::install(nullptr);
    QVERIFY(made);
    const QByteArray head = readBytes(dir.filePath(QStringLiteral("T.DB")));
    const quint32 stamp = uchar(head[0x60]) | (uchar(head[0x61]) << 8) | (uchar(head[0x62]) << 16) | (quint32(uchar(head[0x63])) << 24);
    QCOMPARE(qint64(stamp), at.toSecsSinceEpoch());
}

void TestPxCreate::blockSize_data()
{
    QTest::addColumn<QString>("fields");
    QTest::addColumn<int>("kib");
    QTest::newRow("short record") << "A:A10" << 2;
    QTest::newRow("604-byte record") << "A:A255,B:A255,C:A94" << 2;
    QTest::newRow("record just fits 2 KiB") << "A:A255,B:A255,C:A255,D:A255,E:A255,F:A255,G:A255,H:A255,I:A2" << 2;
    QTest::newRow("record too long for 2 KiB") << "A:A255,B:A255,C:A255,D:A255,E:A255,F:A255,G:A255,H:A255,I:A3" << 4;
    QString fields;
    for (int i = 0; i < 17; ++i)
        fields += QStringLiteral("F%1:A255,").arg(i);
    fields.chop(1);
    QTest::newRow("record too long for 4 KiB") << fields << 16;
}

void TestPxCreate::blockSize()
{
    QFETCH(QString, fields);
    QFETCH(int, kib);
    QTemporaryDir dir;
    // Keyed, so that the index (2 KiB blocks whatever the table's) is written and
    // checked beside blocks of another size.
    QList<Record> rows;
    for (int i = 0; i < 30; ++i)
        rows.append({QStringLiteral("Key %1").arg(i, 3, 10, QLatin1Char('0'))});
    QVERIFY(makeTable(dir.path(), QStringLiteral("B.DB"), fields, rows, 1));
    PxFile f;
    QString error;
    QVERIFY2(f.open(dir.filePath(QStringLiteral("B.DB")), false, {}, &error), qPrintable(error));
    QCOMPARE(int(f.header().blockSizeCode), kib);
    QCOMPARE(int(uchar(readBytes(dir.filePath(QStringLiteral("B.PX")))[5])), 2);
    QCOMPARE(f.check(), QStringList());
    QCOMPARE(readAll(dir.path(), QStringLiteral("B.DB")).size(), 30);
}

void TestPxCreate::sortOrderByCodePage_data()
{
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QByteArray>("asked");
    QTest::addColumn<QByteArray>("written");   // empty: refused
    QTest::addColumn<int>("number");
    QTest::newRow("1252") << 1252 << QByteArray() << QByteArray("DBWINUS0") << 76;
    QTest::newRow("850") << 850 << QByteArray() << QByteArray("ascii") << 0;
    QTest::newRow("437") << 437 << QByteArray() << QByteArray("ascii") << 0;
    QTest::newRow("1251") << 1251 << QByteArray() << QByteArray("ancyrr") << 143;
    QTest::newRow("866") << 866 << QByteArray() << QByteArray("cyrr") << 192;
    QTest::newRow("1250 needs a choice") << 1250 << QByteArray() << QByteArray() << 0;
    QTest::newRow("1250 chosen") << 1250 << QByteArray("anpolish") << QByteArray("anpolish") << 94;
    QTest::newRow("1252 chosen") << 1252 << QByteArray("ANSII850") << QByteArray("ANSII850") << 17;
    QTest::newRow("wrong page for the order") << 1252 << QByteArray("intl") << QByteArray() << 0;
    QTest::newRow("unknown order") << 1252 << QByteArray("nosuch") << QByteArray() << 0;
}

void TestPxCreate::sortOrderByCodePage()
{
    QFETCH(int, codePage);
    QFETCH(QByteArray, asked);
    QFETCH(QByteArray, written);
    QFETCH(int, number);
    QTemporaryDir dir;
    CreateOptions options;
    options.codePage = codePage;
    options.sortOrder = asked;
    QString error;
    const QString path = dir.filePath(QStringLiteral("S.DB"));
    const bool made = PxFile::create(path, {FieldDef{QStringLiteral("A"), FieldType::Alpha, 10}}, options, &error);
    if (written.isEmpty()) {
        QVERIFY(!made);
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(path));
        return;
    }
    QVERIFY2(made, qPrintable(error));
    PxFile f;
    QVERIFY2(f.open(path, false, {}, &error), qPrintable(error));
    QCOMPARE(f.header().sortOrderId, written);
    QCOMPARE(int(f.header().sortOrder), number);
    QCOMPARE(int(f.header().codePage), codePage);
}

QTEST_GUILESS_MAIN(TestPxCreate)
#include "tst_pxcreate.moc"
