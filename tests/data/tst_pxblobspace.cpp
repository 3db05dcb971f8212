// Space in the blob file: replaced and deleted blobs are freed and their room reused,
// the header's free-space list is kept as Borland keeps it, and room is found by
// walking the block headers, never by guessing where a block starts.
#include "fixtures.h"

#include "data/paradox/pxfile.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

using namespace trovix;
using namespace trovix::data;
using namespace trovix::test;
using trovix::data::paradox::PxFile;

class TestPxBlobSpace : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void directoryOfBorlandSamples_data();
    void directoryOfBorlandSamples();
    void fortyEditsReuseSpace_data();
    void fortyEditsReuseSpace();
    void deleteFreesBlobs();
    void editOfBorlandSample_data();
    void editOfBorlandSample();
    void fileEndingInsideBlobIsNotWrittenInto();
    void twoWritersTakeTurns();
    void unsoundBlocksAreLeftAlone_data();
    void unsoundBlocksAreLeftAlone();
    void fullBlobFileRefusesTheWrite_data();
    void fullBlobFileRefusesTheWrite();
};

namespace {

quint32 u16(const QByteArray &b, qint64 at) { return uchar(b[at]) | (uchar(b[at + 1]) << 8); }
quint32 u32(const QByteArray &b, qint64 at) { return u16(b, at) | (u16(b, at + 2) << 16); }

// The blob file as its headers describe it, read independently of the engine.
struct MbLayout {
    bool sound = true;
    int liveBlobs = 0;
    QList<QPair<quint32, quint32>> directory;   // what the header's list should say
    QByteArray text;                            // for the record of what was seen
};

MbLayout layoutOf(const QByteArray &mb)
{
    MbLayout out;
    qint64 at = 4096;
    while (at < mb.size()) {
        const int type = uchar(mb[at]);
        const quint32 count = u16(mb, at + 1);
        out.text += QByteArray::number(at, 16) + ':' + QByteArray::number(type) + 'x' + QByteArray::number(count) + ' ';
        if (count == 0 || type < 2 || type > 4) {
            out.sound = false;
            return out;
        }
        if (type == 2)
            ++out.liveBlobs;
        if (type == 3) {
            int used = 0;
            for (int i = 0; i < 64; ++i) {
                const qint64 e = at + 12 + 5 * i;
                if (mb[e] != 0 && mb[e + 4] != 0) {
                    ++out.liveBlobs;
                    used += uchar(mb[e + 1]);
                }
            }
            if (256 - 21 - used > 0)
                out.directory.append({quint32(at) | 2, quint32(256 - 21 - used)});
        }
        if (type == 4)
            out.directory.append({quint32(at) | 3, count});
        at += qint64(count) * 4096;
    }
    return out;
}

QList<QPair<quint32, quint32>> directoryIn(const QByteArray &mb)
{
    QList<QPair<quint32, quint32>> out;
    for (qint64 at = 0x38; at + 8 <= 4096 && u32(mb, at) != 0; at += 8)
        out.append({u32(mb, at), u32(mb, at + 4)});
    return out;
}

QString noteText(int edit, int size)
{
    QString text = QStringLiteral("Bearbeitung %1: ").arg(edit);
    while (text.size() < size)
        text += QStringLiteral("Bewohnerin ruhig, trinkt gut. ");
    text.truncate(size);
    return text;
}

qint64 onlyHandle(PxFile &f, Record *record)
{
    qint64 handle = -1;
    QString error;
    f.forEachRecord([&](qint64 h, const uchar *r) { handle = h; *record = f.decodeRecord(r, &error); return false; }, &error);
    return handle;
}

} // namespace

// Our reading of the header's list (offset and kind, then room) is what every Borland
// sample's blocks imply.
void TestPxBlobSpace::directoryOfBorlandSamples_data()
{
    TROVIX_NEED_FIXTURES();
    QTest::addColumn<QString>("mb");
    for (const char *name : {"db/CUSTOMER.MB", "db/HERCULES.MB", "fields/fmemo.mb", "fields/memo.mb", "fields/graphic.mb",
                             "fields/graphic240.mb", "fields/ole.mb"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestPxBlobSpace::directoryOfBorlandSamples()
{
    QFETCH(QString, mb);
    const QByteArray bytes = readBytes(fixturePath(mb));
    const MbLayout layout = layoutOf(bytes);
    QVERIFY2(layout.sound, layout.text.constData());
    QCOMPARE(directoryIn(bytes), layout.directory);
}

void TestPxBlobSpace::fortyEditsReuseSpace_data()
{
    QTest::addColumn<int>("small");
    QTest::addColumn<int>("large");
    QTest::newRow("sub-allocated memo") << 300 << 300;
    QTest::newRow("memo in its own blocks") << 5000 << 5000;
    QTest::newRow("growing and shrinking") << 40 << 9000;
}

// 40 edits of one memo leave one live copy, and after the first few the file no
// longer grows.
void TestPxBlobSpace::fortyEditsReuseSpace()
{
    QFETCH(int, small);
    QFETCH(int, large);
    QTemporaryDir dir;
    QVERIFY(makeTable(dir.path(), QStringLiteral("N.DB"), QStringLiteral("Id:I,Notiz:M10"), {{1, noteText(0, large)}}));
    PxFile f;
    QString error;
    QVERIFY2(f.open(dir.filePath(QStringLiteral("N.DB")), true, {}, &error), qPrintable(error));
    QList<qint64> sizes;
    QString last;
    for (int edit = 1; edit <= 40; ++edit) {
        Record before;
        const qint64 handle = onlyHandle(f, &before);
        QVERIFY(handle >= 0);
        last = noteText(edit, edit % 2 ? small : large);
        QVERIFY2(f.update(handle, before, {1, last}, nullptr, &error), qPrintable(error));
        sizes.append(QFileInfo(dir.filePath(QStringLiteral("N.MB"))).size());
    }
    QCOMPARE(f.check(), QStringList());
    f.close();
    QCOMPARE(sizes.last(), sizes.at(3));
    const QByteArray mb = readBytes(dir.filePath(QStringLiteral("N.MB")));
    const MbLayout layout = layoutOf(mb);
    QVERIFY2(layout.sound, layout.text.constData());
    QCOMPARE(layout.liveBlobs, 1);
    QCOMPARE(directoryIn(mb), layout.directory);
    const QList<Record> rows = readAll(dir.path(), QStringLiteral("N.DB"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][1].toString(), last);
}

void TestPxBlobSpace::deleteFreesBlobs()
{
    QTemporaryDir dir;
    QVERIFY(makeTable(dir.path(), QStringLiteral("D.DB"), QStringLiteral("Id:I,Notiz:M10,Bild:B0"),
                      {{1, noteText(1, 200), QByteArray(7000, 'x')}, {2, noteText(2, 3000), QByteArray()}, {3, noteText(3, 100), QByteArray(50, 'y')}}));
    QCOMPARE(layoutOf(readBytes(dir.filePath(QStringLiteral("D.MB")))).liveBlobs, 5);
    const QByteArray secret = noteText(1, 200).toLatin1();
    QVERIFY(readBytes(dir.filePath(QStringLiteral("D.MB"))).contains(secret));
    PxFile f;
    QString error;
    QVERIFY2(f.open(dir.filePath(QStringLiteral("D.DB")), true, {}, &error), qPrintable(error));
    Record first;
    const qint64 handle = onlyHandle(f, &first);
    QCOMPARE(first[0].toInt(), 1);
    QVERIFY2(f.remove(handle, first, &error), qPrintable(error));
    QCOMPARE(f.check(), QStringList());
    f.close();
    const QByteArray mb = readBytes(dir.filePath(QStringLiteral("D.MB")));
    const MbLayout layout = layoutOf(mb);
    QVERIFY2(layout.sound, layout.text.constData());
    QCOMPARE(layout.liveBlobs, 3);
    QCOMPARE(directoryIn(mb), layout.directory);
    // The deleted note is gone from the file, not only from the record.
    QVERIFY(!mb.contains(secret));
    const QList<Record> rows = readAll(dir.path(), QStringLiteral("D.DB"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0][1].toString(), noteText(2, 3000));
    QCOMPARE(rows[1][2].toByteArray(), QByteArray(50, 'y'));
}

// Borland's own blob file: edits reuse its free room and keep its list right, and the
// other records' blobs stay as they were.
void TestPxBlobSpace::editOfBorlandSample_data()
{
    TROVIX_NEED_FIXTURES();
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QString>("field");
    QTest::newRow("customer comments") << "db/CUSTOMER.DB" << QByteArray() << "Comments";
    QTest::newRow("hercules memo") << "db/HERCULES.DB" << QByteArray() << "";
    QTest::newRow("encrypted memo") << "encrypt/encryptedmemo.db" << QByteArray("123") << "TEXT";
}

void TestPxBlobSpace::editOfBorlandSample()
{
    QFETCH(QString, sample);
    QFETCH(QByteArray, password);
    QFETCH(QString, field);
    QTemporaryDir dir;
    const QString path = copyFixture(sample, dir.path());
    const QString name = QFileInfo(path).fileName();
    const QList<Record> before = readAll(dir.path(), name, password);
    const QString mbPath = PxFile::companion(path, QStringLiteral(".MB"));
    const int liveBefore = layoutOf(readBytes(mbPath)).liveBlobs;
    const qint64 sizeBefore = QFileInfo(mbPath).size();
    PxFile f;
    QString error;
    QVERIFY2(f.open(path, true, password, &error), qPrintable(error));
    int memo = field.isEmpty() ? -1 : indexOfField(f.fieldDefs(), field);
    for (int i = 0; memo < 0 && i < f.fieldDefs().size(); ++i)
        if (f.fieldDefs()[i].type == FieldType::Memo)
            memo = i;
    QVERIFY(memo >= 0);
    QString last;
    for (int edit = 0; edit < 40; ++edit) {
        Record rec;
        const qint64 handle = onlyHandle(f, &rec);
        Record after = rec;
        last = noteText(edit, 100 + edit * 7);
        after[memo] = last;
        QVERIFY2(f.update(handle, rec, after, nullptr, &error), qPrintable(error));
    }
    QCOMPARE(f.check(), QStringList());
    f.close();
    if (password.isEmpty()) {
        const QByteArray mb = readBytes(mbPath);
        const MbLayout layout = layoutOf(mb);
        QVERIFY2(layout.sound, layout.text.constData());
        QCOMPARE(directoryIn(mb), layout.directory);
        QVERIFY(layout.liveBlobs <= liveBefore + 1);
    }
    QCOMPARE(QFileInfo(mbPath).size(), sizeBefore);
    const QList<Record> after = readAll(dir.path(), name, password);
    QCOMPARE(after.size(), before.size());
    QCOMPARE(after[0][memo].toString(), last);
    for (int i = 1; i < before.size(); ++i)
        QCOMPARE(compareRecords(after[i], before[i]), 0);
}

// A file that ends inside a blob of several blocks, whose data where the last 4 KiB of
// the file begin looks like a sub-allocated block: a new small blob goes after the
// blob, never into its data.
void TestPxBlobSpace::fileEndingInsideBlobIsNotWrittenInto()
{
    QTemporaryDir dir;
    QByteArray big(3 * 4096 + 200, 'b');
    // Where block 4 of the file (the blob's fourth block) begins: the blob's data
    // there reads like an empty sub-allocated block.
    const int inBlob = 3 * 4096 - 9;
    big.replace(inBlob, 332, QByteArray(332, '\0'));
    big[inBlob] = 3;
    big[inBlob + 1] = 1;
    QVERIFY(makeTable(dir.path(), QStringLiteral("E.DB"), QStringLiteral("Id:I,Daten:B0"), {{1, big}}));
    const QString mbPath = dir.filePath(QStringLiteral("E.MB"));
    // Written only as far as the blob's data goes, as Borland leaves a last blob.
    QVERIFY(QFile::resize(mbPath, 4096 + 9 + big.size()));
    PxFile f;
    QString error;
    QVERIFY2(f.open(dir.filePath(QStringLiteral("E.DB")), true, {}, &error), qPrintable(error));
    QVERIFY2(f.insert({2, QByteArray(300, 's')}, nullptr, &error), qPrintable(error));
    f.close();
    const QList<Record> rows = readAll(dir.path(), QStringLiteral("E.DB"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0][1].toByteArray(), big);
    QCOMPARE(rows[1][1].toByteArray(), QByteArray(300, 's'));
    const QByteArray mb = readBytes(mbPath);
    QCOMPARE(mb.size(), 4096 + 4 * 4096 + 4096);
    QCOMPARE(int(mb[4096 + 4 * 4096]), 3);
}

// Each writer keeps the block map of its last write; a write by the other in between
// must not be written over.
void TestPxBlobSpace::twoWritersTakeTurns()
{
    QTemporaryDir dir;
    QVERIFY(makeTable(dir.path(), QStringLiteral("W.DB"), QStringLiteral("Id:I,Notiz:M10")));
    PxFile a;
    PxFile b;
    QString error;
    QVERIFY2(a.open(dir.filePath(QStringLiteral("W.DB")), true, {}, &error), qPrintable(error));
    QVERIFY2(b.open(dir.filePath(QStringLiteral("W.DB")), true, {}, &error), qPrintable(error));
    QMap<int, QString> expected;
    for (int i = 0; i < 60; ++i) {
        PxFile &w = i % 2 ? b : a;
        if (i % 5 == 4 && !expected.isEmpty()) {
            // The other writer deletes the first record.
            Record first;
            const qint64 handle = onlyHandle(w, &first);
            QVERIFY2(w.remove(handle, first, &error), qPrintable(error));
            expected.remove(first[0].toInt());
        } else if (i % 3 == 2 && !expected.isEmpty()) {
            Record first;
            const qint64 handle = onlyHandle(w, &first);
            const QString text = noteText(i, i % 2 ? 3000 + i : 60 + i);
            QVERIFY2(w.update(handle, first, {first[0], text}, nullptr, &error), qPrintable(error));
            expected[first[0].toInt()] = text;
        } else {
            const QString text = noteText(i, i % 4 ? 80 + i * 3 : 4500);
            QVERIFY2(w.insert({i, text}, nullptr, &error), qPrintable(error));
            expected[i] = text;
        }
    }
    QCOMPARE(a.check(), QStringList());
    a.close();
    b.close();
    const MbLayout layout = layoutOf(readBytes(dir.filePath(QStringLiteral("W.MB"))));
    QVERIFY2(layout.sound, layout.text.constData());
    QCOMPARE(layout.liveBlobs, int(expected.size()));
    const QList<Record> rows = readAll(dir.path(), QStringLiteral("W.DB"));
    QCOMPARE(rows.size(), int(expected.size()));
    for (const Record &r : rows)
        QCOMPARE(r[1].toString(), expected.value(r[0].toInt()));
}

void TestPxBlobSpace::unsoundBlocksAreLeftAlone_data()
{
    QTest::addColumn<int>("offset");     // in the first sub-allocated block
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("unknown block type") << 0 << QByteArray("\x09\x01\x00", 3);
    QTest::newRow("block of no length") << 0 << QByteArray("\x03\x00\x00", 3);
    QTest::newRow("entry reaching past the block") << 12 + 5 * 63 << QByteArray("\xF0\x20\x01\x00\x05", 5);
    QTest::newRow("entries overlapping") << 12 + 5 * 10 << QByteArray("\x15\x05\x01\x00\x05", 5);
}

// Where the blocks do not add up, a write only adds at the end: it neither frees nor
// fills anything in the part it cannot read.
void TestPxBlobSpace::unsoundBlocksAreLeftAlone()
{
    QFETCH(int, offset);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    QVERIFY(makeTable(dir.path(), QStringLiteral("U.DB"), QStringLiteral("Id:I,Notiz:M10"),
                      {{1, noteText(1, 100)}, {2, noteText(2, 120)}}));
    const QString mbPath = dir.filePath(QStringLiteral("U.MB"));
    QByteArray mb = readBytes(mbPath);
    QCOMPARE(int(mb[4096]), 3);
    mb.replace(4096 + offset, bytes.size(), bytes);
    QVERIFY(writeBytes(mbPath, mb));
    PxFile f;
    QString error;
    QVERIFY2(f.open(dir.filePath(QStringLiteral("U.DB")), true, {}, &error), qPrintable(error));
    Record first;
    const qint64 handle = onlyHandle(f, &first);
    // The edit may be refused or done; either way the damaged block is as it was.
    QVERIFY(f.check().join(QLatin1Char(' ')).contains(QLatin1String("U.MB: the")));
    f.update(handle, first, {1, noteText(3, 90)}, nullptr, &error);
    QVERIFY2(f.insert({3, noteText(4, 150)}, nullptr, &error), qPrintable(error));
    f.close();
    const QByteArray after = readBytes(mbPath);
    QCOMPARE(after.mid(4096, 4096).toHex(), mb.mid(4096, 4096).toHex());
    QVERIFY(after.size() > mb.size());
    const QList<Record> rows = readAll(dir.path(), QStringLiteral("U.DB"));
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows.last()[1].toString(), noteText(4, 150));
}

// A blob is addressed by 32 bits of its block's offset, so a blob file ends at 4 GiB: the
// last block below it is still written, a blob that would lie beyond it is refused with
// the table as it was, never written at an address cut to 32 bits over another blob.
// The file is made that long without its middle (a sparse file).
void TestPxBlobSpace::fullBlobFileRefusesTheWrite_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("a blob of its own blocks") << 3000;
    QTest::newRow("a sub-allocated blob") << 300;
}

void TestPxBlobSpace::fullBlobFileRefusesTheWrite()
{
    QFETCH(int, size);
    QTemporaryDir dir;
    QVERIFY(makeTable(dir.path(), QStringLiteral("F.DB"), QStringLiteral("Id:I,Notiz:M10"),
                      {{1, QString(3000, QLatin1Char('a'))}}));
    const QString mbPath = dir.filePath(QStringLiteral("F.MB"));
    QVERIFY(QFile::resize(mbPath, (qint64(1) << 32) - 4096));
    PxFile f;
    QString error;
    QVERIFY2(f.open(dir.filePath(QStringLiteral("F.DB")), true, {}, &error), qPrintable(error));
    // The last block of the file's room.
    QVERIFY2(f.insert({2, QString(size, QLatin1Char('b'))}, nullptr, &error), qPrintable(error));
    QCOMPARE(QFileInfo(mbPath).size(), qint64(1) << 32);
    QVERIFY(!f.insert({3, QString(size, QLatin1Char('c'))}, nullptr, &error));
    QVERIFY2(error.contains(QStringLiteral("4 GiB")), qPrintable(error));
    f.close();
    QCOMPARE(QFileInfo(mbPath).size(), qint64(1) << 32);
    const QList<Record> rows = readAll(dir.path(), QStringLiteral("F.DB"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0][1].toString(), QString(3000, QLatin1Char('a')));
    QCOMPARE(rows[1][1].toString(), QString(size, QLatin1Char('b')));
}

QTEST_GUILESS_MAIN(TestPxBlobSpace)
#include "tst_pxblobspace.moc"
