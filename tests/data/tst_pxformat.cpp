// Bytes the engine writes where a Borland tool has written the same thing: decimal
// (BCD) values of every sign and scale, pictures behind their header, and the counters
// in the headers of index files; compared byte for byte with the samples, and read
// back as the values they hold.
#include "fixtures.h"

#include "data/paradox/pxcodec.h"
#include "data/paradox/pxfile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace trovix;
using namespace trovix::data;
using namespace trovix::test;
using trovix::data::paradox::PxFile;

class TestPxFormat : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void bcdBytes_data();
    void bcdBytes();
    void bcdRefused_data();
    void bcdRefused();
    void bcdDecoded_data();
    void bcdDecoded();
    void bcdAsTheSample();
    void graphicAsTheSample_data();
    void graphicAsTheSample();
    void graphicWithoutHeaderReads_data();
    void graphicWithoutHeaderReads();
    void indexCounters_data();
    void indexCounters();
};

namespace {

QByteArray times(const char *hexByte, int n) { return QByteArray(hexByte).repeated(n); }

quint16 word(const QByteArray &b, int at) { return qFromLittleEndian<quint16>(b.constData() + at); }
quint32 dword(const QByteArray &b, int at) { return qFromLittleEndian<quint32>(b.constData() + at); }

// The records of a table's block chain as the file holds them.
QList<QByteArray> rawRecords(const QString &path)
{
    QList<QByteArray> out;
    PxFile f;
    QString error;
    if (!f.open(path, false, {}, &error) || !f.lockShared(&error)) {
        qWarning("%s", qPrintable(error));
        return out;
    }
    const int rs = f.header().recordSize;
    f.forEachRecord([&](qint64, const uchar *r) {
        out.append(QByteArray(reinterpret_cast<const char *>(r), rs));
        return true;
    }, &error);
    f.unlock();
    return out;
}

} // namespace

void TestPxFormat::bcdBytes_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("hex");
    // The first four as fields/bcd.db holds them: the sign bit clear for a negative
    // value, its decimals in byte 0 all the same, only the digits inverted.
    QTest::newRow("1.23 in #2") << 2 << "1.23" << "c2" + times("00", 14) + "0123";
    QTest::newRow("-1.23 in #2") << 2 << "-1.23" << "42" + times("ff", 14) + "fedc";
    QTest::newRow("1 in #0") << 0 << "1" << "c0" + times("00", 15) + "01";
    QTest::newRow("-1 in #0") << 0 << "-1" << "40" + times("ff", 15) + "fe";
    QTest::newRow("0 in #2") << 2 << "0" << "c2" + times("00", 16);
    QTest::newRow("-0.00 is zero") << 2 << "-0.00" << "c2" + times("00", 16);
    QTest::newRow("0.5 in #32") << 32 << "0.5" << "e050" + times("00", 15);
    QTest::newRow("-0.5 in #32") << 32 << "-0.5" << "60af" + times("ff", 15);
    QTest::newRow(".5 in #32") << 32 << ".5" << "e050" + times("00", 15);
    QTest::newRow("the sample's 0.122999999999999998 in #32") << 32 << "0.122999999999999998"
                                                              << "e0122999999999999998" + times("00", 7);
    QTest::newRow("-12.5 in #4") << 4 << "-12.5" << "44" + times("ff", 13) + "edafff";
    QTest::newRow("32 digits in #0") << 0 << QString(32, u'9') << "c0" + times("99", 16);
    QTest::newRow("-9.5 in #31") << 31 << "-9.5" << "5f6a" + times("ff", 15);
    QTest::newRow("leading zeros") << 2 << "007.10" << "c2" + times("00", 14) + "0710";
}

void TestPxFormat::bcdBytes()
{
    QFETCH(int, decimals);
    QFETCH(QString, value);
    QFETCH(QByteArray, hex);
    uchar bytes[17];
    QString error;
    QVERIFY2(paradox::encodeBcd(value, decimals, bytes, &error), qPrintable(error));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(bytes), 17).toHex(), hex);
}

void TestPxFormat::bcdRefused_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("says");
    QTest::newRow("a whole number in #32") << 32 << "1" << "digits before the decimal point";
    QTest::newRow("33 digits in #0") << 0 << QString(33, u'9') << "digits before the decimal point";
    QTest::newRow("31 digits in #2") << 2 << QString(31, u'9') << "digits before the decimal point";
    QTest::newRow("three decimals in #2") << 2 << "1.234" << "more than 2 decimals";
    QTest::newRow("letters") << 2 << "1.2a" << "not a decimal number";
    QTest::newRow("a sign alone") << 2 << "-" << "not a decimal number";
}

void TestPxFormat::bcdRefused()
{
    QFETCH(int, decimals);
    QFETCH(QString, value);
    QFETCH(QString, says);
    uchar bytes[17];
    QString error;
    QVERIFY(!paradox::encodeBcd(value, decimals, bytes, &error));
    QVERIFY2(error.contains(says), qPrintable(error));
}

void TestPxFormat::bcdDecoded_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<QString>("value");
    // fields/bcd.db, field C (#32): Borland's 18 digits, then what its memory held.
    QTest::newRow("sample 0.122999999999999998") << 32 << QByteArray("e01229999999999999980b00e00000bf4a")
                                                 << "0.122999999999999998";
    QTest::newRow("sample -0.122999999999999998") << 32 << QByteArray("60edd666666666666667f4ff1fffff40b5")
                                                  << "-0.122999999999999998";
    QTest::newRow("sample 0.999900000000000011, a digit among the stray nibbles")
        << 32 << QByteArray("e09999000000000000118a00e00000ef4a") << "0.999900000000000011";
    QTest::newRow("sample -1.23") << 2 << "42" + times("ff", 14) + "fedc" << "-1.23";
    QTest::newRow("sample 0.00") << 2 << "c2" + times("00", 16) << "0";
    QTest::newRow("negative as this engine wrote it before") << 2 << "3d" + times("ff", 14) + "fedc" << "-1.23";
    QTest::newRow("32 digits, none stray") << 0 << "c0" + times("99", 16) << QString(32, u'9');
    QTest::newRow("30 decimals, none stray") << 30 << "de01" + times("23", 15) << "1.232323232323232323232323232323";
}

void TestPxFormat::bcdDecoded()
{
    QFETCH(int, decimals);
    QFETCH(QByteArray, hex);
    QFETCH(QString, value);
    const QByteArray bytes = QByteArray::fromHex(hex);
    QCOMPARE(bytes.size(), 17);
    QCOMPARE(paradox::decodeBcd(reinterpret_cast<const uchar *>(bytes.constData()), decimals), value);
}

// The values Borland's records 1 and 2 hold, appended by us to a copy of its table:
// the fields of our records are the bytes of Borland's.
void TestPxFormat::bcdAsTheSample()
{
    TROVIX_NEED_FIXTURES();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = copyFixture(QStringLiteral("fields/bcd.db"), dir.path());
    QVERIFY(!path.isEmpty());
    {
        PxFile f;
        QString error;
        QVERIFY2(f.open(path, true, {}, &error), qPrintable(error));
        QVERIFY2(f.insert({QStringLiteral("1.23"), QStringLiteral("1"), Value()}, nullptr, &error), qPrintable(error));
        QVERIFY2(f.insert({QStringLiteral("-1.23"), QStringLiteral("-1"), Value()}, nullptr, &error), qPrintable(error));
        QVERIFY2(f.insert({Value(), Value(), QStringLiteral("0.122999999999999998")}, nullptr, &error),
                 qPrintable(error));
    }
    const QList<QByteArray> records = rawRecords(path);
    QCOMPARE(records.size(), 6);
    for (int i = 0; i < 2; ++i) {
        for (int field = 0; field < 2; ++field)
            QVERIFY2(records[3 + i].mid(field * 17, 17) == records[i].mid(field * 17, 17),
                     qPrintable(QStringLiteral("record %1, field %2: ours %3, Borland's %4")
                                    .arg(i + 1).arg(field + 1)
                                    .arg(QString::fromLatin1(records[3 + i].mid(field * 17, 17).toHex()),
                                         QString::fromLatin1(records[i].mid(field * 17, 17).toHex()))));
    }
    // Borland's 18 digits of the value, without what its memory held after them.
    QCOMPARE(records[5].mid(34, 10), records[0].mid(34, 10));
    QCOMPARE(records[5].mid(44, 7), QByteArray(7, '\0'));
}

void TestPxFormat::graphicAsTheSample_data()
{
    TROVIX_NEED_FIXTURES();
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QList<int>>("pictureSizes");
    QTest::newRow("graphic.db, no leader") << "fields/graphic.db" << QList<int>{20078, 9618, 2074678};
    QTest::newRow("graphic240.db, a leader of 240") << "fields/graphic240.db" << QList<int>{20078};
}

// Borland's pictures read as the pictures inside their header; written again into a
// table of the same fields, record and blob file hold them as Borland's do: the same
// leader, length and blob bytes. Only where the blob lies and its modification number
// are ours to choose.
void TestPxFormat::graphicAsTheSample()
{
    QFETCH(QString, sample);
    QFETCH(QList<int>, pictureSizes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString theirs = copyFixture(sample, dir.path());
    QVERIFY(!theirs.isEmpty());
    PxFile source;
    QString error;
    QVERIFY2(source.open(theirs, false, {}, &error), qPrintable(error));
    int graphic = -1;
    for (int i = 0; i < source.fields().size(); ++i)
        if (source.fields()[i].def.type == FieldType::Graphic)
            graphic = i;
    QVERIFY(graphic >= 0);
    QList<Record> rows;
    QVERIFY(source.lockShared(&error));
    QVERIFY(source.forEachRecord([&](qint64, const uchar *r) {
        rows.append(source.decodeRecord(r, &error));
        return true;
    }, &error));
    source.unlock();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(rows.size(), pictureSizes.size());
    for (int i = 0; i < rows.size(); ++i) {
        const QByteArray picture = rows[i][graphic].toByteArray();
        QCOMPARE(int(picture.size()), pictureSizes[i]);
        QVERIFY2(picture.startsWith("BM"), "not the bitmap inside the header");
    }

    const QString ours = dir.filePath(QStringLiteral("ours.db"));
    paradox::CreateOptions options;
    options.keyFields = source.header().keyFields;
    QVERIFY2(PxFile::create(ours, source.fieldDefs(), options, &error), qPrintable(error));
    {
        PxFile out;
        QVERIFY2(out.open(ours, true, {}, &error), qPrintable(error));
        for (const Record &r : std::as_const(rows))
            QVERIFY2(out.insert(r, nullptr, &error), qPrintable(error));
    }
    const QList<QByteArray> theirRecords = rawRecords(theirs);
    const QList<QByteArray> ourRecords = rawRecords(ours);
    QCOMPARE(ourRecords.size(), theirRecords.size());
    const paradox::PxField &f = source.fields()[graphic];
    const QByteArray theirMb = readBytes(PxFile::companion(theirs, QStringLiteral(".MB")));
    const QByteArray ourMb = readBytes(PxFile::companion(ours, QStringLiteral(".MB")));
    for (int i = 0; i < ourRecords.size(); ++i) {
        const QByteArray a = ourRecords[i], b = theirRecords[i];
        // Everything of the record but the blob's place (4 bytes) and number (2).
        QCOMPARE(a.left(f.offset + f.def.size).toHex(), b.left(f.offset + f.def.size).toHex());
        QCOMPARE(a.mid(f.offset + f.def.size + 4, 4).toHex(), b.mid(f.offset + f.def.size + 4, 4).toHex());
        QCOMPARE(a.mid(f.offset + f.bytes).toHex(), b.mid(f.offset + f.bytes).toHex());
        const quint32 ourAt = dword(a, f.offset + f.def.size) & ~0xFFu;
        const quint32 theirAt = dword(b, f.offset + f.def.size) & ~0xFFu;
        const quint32 length = dword(b, f.offset + f.def.size + 4);
        QCOMPARE(quint8(a.at(f.offset + f.def.size)), quint8(0xFF));
        // The block's type, its count of 4 KiB blocks and the length, then the blob.
        QCOMPARE(ourMb.mid(ourAt, 7).toHex(), theirMb.mid(theirAt, 7).toHex());
        QVERIFY2(ourMb.mid(ourAt + 9, length) == theirMb.mid(theirAt + 9, length),
                 qPrintable(QStringLiteral("picture %1: our blob differs from Borland's").arg(i + 1)));
        QCOMPARE(ourMb.mid(ourAt + 9, 8).toHex(), theirMb.mid(theirAt + 9, 8).toHex());
    }
}

void TestPxFormat::graphicWithoutHeaderReads_data()
{
    QTest::addColumn<QByteArray>("picture");
    QByteArray noise(5000, Qt::Uninitialized);
    QRandomGenerator gen(20260615);
    for (char &c : noise)
        c = char(gen.bounded(256));
    QTest::newRow("a bitmap") << "BM" + noise;
    // The header's first bytes, but a length that does not match: no header of Borland's.
    QByteArray alike("\x01\x00\x00\x01\x10\x00\x00\x00", 8);
    QTest::newRow("begins like a header") << alike + noise;
    QTest::newRow("short, in the leader") << QByteArray("GIF89a");
}

// Pictures that earlier versions of this engine stored without the header: a table
// whose graphic field was written as plain blob bytes reads them unchanged.
void TestPxFormat::graphicWithoutHeaderReads()
{
    QFETCH(QByteArray, picture);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(makeTable(dir.path(), QStringLiteral("ALT.DB"), QStringLiteral("Nr:I,Bild:B10"), {{1, picture}}, 1));
    const QString path = dir.filePath(QStringLiteral("ALT.DB"));
    // The field's type byte: B (0x0D) becomes G (0x10), the bytes stay as they are.
    QByteArray head = readBytes(path);
    QCOMPARE(quint8(head.at(0x78 + 2)), quint8(FieldType::Blob));
    head[0x78 + 2] = char(FieldType::Graphic);
    QVERIFY(writeBytes(path, head));
    const QList<Record> rows = readAll(dir.path(), QStringLiteral("ALT.DB"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][1].toByteArray(), picture);
}

void TestPxFormat::indexCounters_data()
{
    QTest::addColumn<int>("appends");
    QTest::addColumn<QString>("sameAs");     // a Borland table with that history
    QTest::newRow("made, never written") << 0 << "joins/fk3.db";
    QTest::newRow("three records added one by one") << 3 << "joins/C.DB";
}

// The index files' write counts (0x49) and the numbers Borland gives the files of a
// table as it writes them (0x12), in a table of ours with the history of a sample.
void TestPxFormat::indexCounters()
{
    QFETCH(int, appends);
    QFETCH(QString, sameAs);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("K.DB"));
    FieldList fields;
    QString error;
    QVERIFY(parseFieldList(QStringLiteral("K:I,A:I,B:I"), &fields, &error));
    paradox::CreateOptions options;
    options.keyFields = 1;
    QVERIFY2(PxFile::create(path, fields, options, &error), qPrintable(error));
    for (const QString &on : {QStringLiteral("A"), QStringLiteral("B")}) {
        paradox::SecondaryIndexOptions o;
        o.fields = {on};
        QVERIFY2(PxFile::createIndex(path, o, nullptr, &error), qPrintable(error));
    }
    {
        PxFile f;
        QVERIFY2(f.open(path, true, {}, &error), qPrintable(error));
        for (int i = 0; i < appends; ++i)
            QVERIFY2(f.insert({i + 1, 10 - i, i * 7}, nullptr, &error), qPrintable(error));
        QVERIFY(f.check().isEmpty());
    }
    const QByteArray db = readBytes(path), px = readBytes(dir.filePath(QStringLiteral("K.PX")));
    const QByteArray x2 = readBytes(dir.filePath(QStringLiteral("K.X02"))), y2 = readBytes(dir.filePath(QStringLiteral("K.Y02")));
    const QByteArray x3 = readBytes(dir.filePath(QStringLiteral("K.X03"))), y3 = readBytes(dir.filePath(QStringLiteral("K.Y03")));
    // One write of the index files more than the records added: Borland's count.
    QCOMPARE(dword(px, 0x49), quint32(2 + appends));
    QCOMPARE(dword(y2, 0x49), quint32(2 + appends));
    QCOMPARE(dword(y3, 0x49), quint32(2 + appends));
    QCOMPARE(dword(x2, 0x49), quint32(appends));
    QCOMPARE(dword(x3, 0x49), quint32(appends));
    // Each file its own number, in the order they were made; an index's .Y after its .X.
    QCOMPARE(QList<int>({word(db, 0x12), word(px, 0x12), word(x2, 0x12), word(y2, 0x12), word(x3, 0x12), word(y3, 0x12)}),
             QList<int>({3, 4, 5, 6, 7, 8}));

    if (!haveFixtures())
        QSKIP(qPrintable(missingFixturesNote()));
    const QString pxName = PxFile::companion(fixturePath(sameAs), QStringLiteral(".PX"));
    const QByteArray theirPx = readBytes(pxName);
    QCOMPARE(dword(px, 0x49), dword(theirPx, 0x49));
    const QDir folder = QFileInfo(fixturePath(sameAs)).dir();
    const QString stem = QFileInfo(fixturePath(sameAs)).completeBaseName();
    int compared = 0;
    for (const QString &name : folder.entryList(QDir::Files)) {
        if (QFileInfo(name).completeBaseName() != stem)
            continue;
        const QString ext = QFileInfo(name).suffix().toUpper();
        const QByteArray theirs = readBytes(folder.filePath(name));
        if (ext.startsWith(u'X')) {
            QCOMPARE(dword(x2, 0x49), dword(theirs, 0x49));
            ++compared;
        } else if (ext.startsWith(u'Y')) {
            QCOMPARE(dword(y2, 0x49), dword(theirs, 0x49));
            ++compared;
        }
    }
    QVERIFY2(compared > 0, qPrintable(sameAs + QStringLiteral(" has no secondary index")));
}

QTEST_GUILESS_MAIN(TestPxFormat)
#include "tst_pxformat.moc"
