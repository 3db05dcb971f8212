// Writing tables other programs read: round trips through a second reader, the byte
// layout where it matters, keyed order with a valid index, and refusals that leave
// the table untouched.
#include "fixtures.h"

#include "data/paradox/pxcrypt.h"
#include "data/paradox/pxfile.h"
#include "data/paradox/pxtable.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace trovix;
using namespace trovix::data;
using namespace trovix::test;
using trovix::data::paradox::PxFile;

// Creates small tables in a temporary directory of each test's own, or copies sample tables there,
// changes them through PxFile or PxTable and then examines what was left behind. The evidence
// comes from readAll, from the files' raw bytes and from PxFile::check, whose empty list means
// that it found no fault. Tests share no table, only the field list, the generators of text and
// bytes and compareRow, so they can run in any order. Where a test has several handles on one
// file, the order of close, lock and header refresh decides what each of them sees.
class TestPxWrite : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs the slot ending in _data first and then calls its namesake once for each row
    // added there, so the two names must change together.
    void everyTypeRoundTrips_data();
    void everyTypeRoundTrips();
    void umlautIsOneByte();
    void manyBlocks();
    void appendToReopenedTableWithMemos_data();
    void appendToReopenedTableWithMemos();
    void keyedTableStaysOrdered();
    void duplicateKeyRefused();
    void refusedValuesLeaveTableUntouched_data();
    void refusedValuesLeaveTableUntouched();
    void autoIncrementContinues();
    void editInPlaceAndMove();
    void removeFreesEmptyBlock();
    void foreignHeaderBytesKept();
    void encryptedRoundTrip();
    void appendToBorlandEncryptedTable();
    void caseInsensitiveNames();
    void createLaysOutCompanions();
    void blockOneNeverFree_data();
    void blockOneNeverFree();
    void encryptedIndexStaysEncrypted();
};

// Seventeen fields whose positions matter: the rows of everyTypeRoundTrips_data list their values
// in this order, and compareRow skips index 14, the autoincrement field AI. A field added or moved
// here means changing both.
static const char kAllTypes[] =
    "A:A20,D:D,S:S,I:I,C:$,N:N,L:L,M:M10,F:F10,B:B10,G:G10,O:O10,T:T,TS:@,AI:+,BCD:#2,Y:Y6";

// The same size and seed give the same bytes, so a test can build its expected value again instead
// of keeping it. The bytes cover 0 to 255, so zeros and values above 127 turn up in the middle of
// a blob.
static QByteArray bigBytes(int size, int seed)
{
    // The buffer may start uninitialized because the loop below writes each byte of it.
    QByteArray out(size, Qt::Uninitialized);
    QRandomGenerator gen(seed);
    for (char &c : out)
        c = char(gen.bounded(256));
    return out;
}

// Repeats one sentence and cuts it to exactly `size` characters. The sentence has an umlaut, so
// memo text is tested beyond ASCII, and it holds the word that encryptedRoundTrip looks for in the
// raw memo file; keep both when changing it.
static QString bigText(int size)
{
    QString out;
    out.reserve(size);
    const QString words = QStringLiteral("Pflegebericht Frühdienst: Bewohnerin gut geschlafen, Blutdruck stabil. ");
    // Whole sentences are added, so the text can run past `size` until truncate cuts it back.
    while (out.size() < size)
        out += words;
    out.truncate(size);
    return out;
}

// Each record needs 17 values in the order of kAllTypes. Index 14 stays NULL, since the table
// fills in that number itself.
void TestPxWrite::everyTypeRoundTrips_data()
{
    QTest::addColumn<Record>("row");
    const QDate day(2013, 3, 5);
    // The bytes 00 01 02 are given with their length because a QByteArray made from the bare
    // literal would end at the leading zero and be empty.
    QTest::newRow("values") << Record{QStringLiteral("Müller, Jürgen"), day, 12, 123456, 12.5, -3.25, true,
                                      QStringLiteral("kurz"), QStringLiteral("{\\rtf1 x}"), QByteArray("\x00\x01\x02", 3),
                                      bigBytes(3000, 1), bigBytes(100, 2), QTime(14, 30, 5, 250),
                                      QDateTime(day, QTime(6, 0)), Value(), QStringLiteral("-12.5"), QByteArray("abcdef")};
    QTest::newRow("nulls") << Record(17);
    // Zero numbers, false, midnight and the first day of year 1 must come back as values. The
    // empty memo text at index 7 is the exception: compareRow expects it back as NULL.
    QTest::newRow("zeros are not null") << Record{QStringLiteral("0"), QDate(1, 1, 1), 0, 0, 0.0, 0.0, false, QString(),
                                                  Value(), Value(), Value(), Value(), QTime(0, 0), Value(), Value(),
                                                  QStringLiteral("0"), Value()};
    // Both blobs need a length that 16 bits cannot hold: 70000 and 200000 are above 65535.
    QTest::newRow("memo over 64 KiB") << Record{QStringLiteral("lang"), Value(), Value(), Value(), Value(), Value(),
                                                Value(), bigText(70000), Value(), bigBytes(200000, 3), Value(), Value(),
                                                Value(), Value(), Value(), Value(), Value()};
    // The memo and blob fields are declared with 10, and both values are 11 long ("elf Zeichen"
    // has 11 characters), so each is one more than the declared size.
    QTest::newRow("blob just over the leader") << Record{Value(), Value(), Value(), Value(), Value(), Value(), Value(),
                                                         QStringLiteral("elf Zeichen"), Value(), bigBytes(11, 4),
                                                         Value(), Value(), Value(), Value(), Value(), Value(), Value()};
    // The text fills its 20 characters exactly. The integers are one above the lowest value of
    // their width, -32767 rather than -32768 and -2147483647 rather than -2147483648.
    QTest::newRow("extremes") << Record{QStringLiteral("x").repeated(20), QDate(9999, 12, 31), -32767, -2147483647,
                                        -1e300, 1e-300, false, Value(), Value(), Value(), Value(), Value(),
                                        QTime(23, 59, 59, 999), QDateTime(QDate(100, 1, 1), QTime(0, 0, 0, 1)), Value(),
                                        QStringLiteral("99999999999999999999999999999.99"), QByteArray("\xff\xff\xff\xff\xff\xff", 6)};
}

// QCOMPARE and QVERIFY2 return only from the function they stand in. After a mismatch the test is
// marked as failed, but the caller goes on with its next statement.
static void compareRow(const Record &expected, const Record &got)
{
    // The sizes are compared first so that got[i] stays in range in the loop.
    QCOMPARE(got.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        if (i == 14)   // autoincrement: the table hands out the number
            continue;
        const Value &e = expected[i];
        const Value &g = got[i];
        // Text that is empty when written is expected to read back as NULL, so both kinds of blank
        // share one branch.
        const bool blankText = (e.typeId() == QMetaType::QString && e.toString().isEmpty());
        if (isNull(e) || blankText) {
            QVERIFY2(isNull(g), qPrintable(QStringLiteral("field %1 should be NULL").arg(i)));
            continue;
        }
        QVERIFY2(!isNull(g), qPrintable(QStringLiteral("field %1 is NULL").arg(i)));
        // The type of the expected value picks the comparison. Bytes are compared as bytes because
        // a detour through text could change them, and doubles as numbers so that their formatting
        // plays no part; what is left is compared as text.
        if (e.typeId() == QMetaType::QByteArray)
            QCOMPARE(g.toByteArray(), e.toByteArray());
        else if (e.typeId() == QMetaType::Double)
            QCOMPARE(g.toDouble(), e.toDouble());
        else if (e.typeId() == QMetaType::QDateTime)
            QCOMPARE(g.toDateTime(), e.toDateTime());
        else
            QCOMPARE(g.toString(), e.toString());
    }
}

void TestPxWrite::everyTypeRoundTrips()
{
    QFETCH(Record, row);
    QTemporaryDir dir;
    // The row goes in twice so that two records with blobs stand side by side and the
    // autoincrement has a step to show.
    QVERIFY(makeTable(dir.path(), QStringLiteral("ALL.DB"), QString::fromLatin1(kAllTypes), {row, row}));
    // A second, independent reader.
    const QList<Record> rows = readAll(dir.path(), QStringLiteral("ALL.DB"));
    QCOMPARE(rows.size(), 2);
    compareRow(row, rows[0]);
    compareRow(row, rows[1]);
    // compareRow leaves the autoincrement field out, so this is where it is checked: the second
    // record's number must be one higher than the first's.
    QCOMPARE(rows[0][14].toInt() + 1, rows[1][14].toInt());
    PxFile f;
    QString error;
    QVERIFY(f.open(dir.filePath(QStringLiteral("ALL.DB")), false, {}, &error));
    QCOMPARE(f.check(), QStringList());
}

// In Windows-1252 "ä" is the single byte E4, while UTF-8 would write C3 A4. The first byte of the
// field therefore tells the two apart, and the zero after it shows that the rest of the field is
// padding.
void TestPxWrite::umlautIsOneByte()
{
    QTemporaryDir dir;
    QVERIFY(makeTable(dir.path(), QStringLiteral("U.DB"), QStringLiteral("Name:A10"), {{QStringLiteral("ä")}}));
    QFile raw(dir.filePath(QStringLiteral("U.DB")));
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    PxFile f;
    QString error;
    QVERIFY(f.open(raw.fileName(), false, {}, &error));
    QCOMPARE(f.codePage()->number(), 1252);
    // Records start after the 6-byte head of a block, and the field is the first in its record, so
    // this is also the offset of its first character.
    const qint64 firstRecord = f.header().blockOffset(1) + 6;
    QCOMPARE(uchar(bytes.at(firstRecord)), uchar(0xE4));
    QCOMPARE(uchar(bytes.at(firstRecord + 1)), uchar(0));
}

void TestPxWrite::manyBlocks()
{
    QTemporaryDir dir;
    QVERIFY(makeTable(dir.path(), QStringLiteral("BIG.DB"), QStringLiteral("NR:I,TEXT:A60,NOTE:M5")));
    PxFile f;
    QString error;
    QVERIFY(f.open(dir.filePath(QStringLiteral("BIG.DB")), true, {}, &error));
    // Every seventh record gets a memo of 100 + i characters, from 100 at i = 0 to 3096 at i =
    // 2996. The length depends on i, so a memo attached to the wrong record shows up below.
    for (int i = 0; i < 3000; ++i)
        QVERIFY2(f.insert({i, QStringLiteral("Zeile %1").arg(i), i % 7 == 0 ? QVariant(bigText(100 + i)) : QVariant()},
                          nullptr, &error),
                 qPrintable(error));
    // Guards the test itself: with few blocks the chain would hardly be exercised.
    QVERIFY(f.header().fileBlocks > 50);
    QCOMPARE(f.check(), QStringList());
    // f still has the table open, so the rows must be visible to another reader without a close.
    // The table has no key, so they are expected in the order of insertion and row i must hold i.
    const QList<Record> rows = readAll(dir.path(), QStringLiteral("BIG.DB"));
    QCOMPARE(rows.size(), 3000);
    for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i][0].toInt(), i);
        if (i % 7 == 0)
            QCOMPARE(rows[i][2].toString(), bigText(100 + i));
    }
}

void TestPxWrite::appendToReopenedTableWithMemos_data()
{
    TROVIX_NEED_FIXTURES();
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QString>("memoField");
    // An empty memoField makes the test take the first blob field it finds in the table.
    QTest::newRow("memo") << "fields/memo.db" << "";
    QTest::newRow("formatted memo") << "fields/fmemo.db" << "";
    QTest::newRow("keyed customer") << "db/CUSTOMER.DB" << "Comments";
    QTest::newRow("graphic") << "fields/graphic.db" << "";
}

void TestPxWrite::appendToReopenedTableWithMemos()
{
    QFETCH(QString, sample);
    QFETCH(QString, memoField);
    QTemporaryDir dir;
    const QString path = copyFixture(sample, dir.path());
    QVERIFY(!path.isEmpty());
    const QString name = QFileInfo(path).fileName();
    const QList<Record> before = readAll(dir.path(), name);
    QVERIFY(!before.isEmpty());

    PxFile f;
    QString error;
    QVERIFY2(f.open(path, true, {}, &error), qPrintable(error));
    // With no name given the index starts at -1, and the loop below runs only while it is
    // negative, so it stops at the first blob field.
    int blobColumn = memoField.isEmpty() ? -1 : indexOfField(f.fieldDefs(), memoField);
    for (int i = 0; blobColumn < 0 && i < f.fields().size(); ++i)
        if (isBlobType(f.fields()[i].def.type))
            blobColumn = i;
    QVERIFY(blobColumn >= 0);
    const bool text = isTextType(f.fields()[blobColumn].def.type);
    QList<Value> added;
    for (int i = 0; i < 3; ++i) {
        Record row(f.fields().size());
        // The three sizes are a short memo, a longer one and one beyond 64 KiB (70000 is more than
        // 65536).
        const int size = i == 0 ? 300 : (i == 1 ? 5000 : 70000);
        // i is the seed as well, so the three binary values differ in content and not just in
        // length.
        added.append(text ? Value(bigText(size)) : Value(bigBytes(size, i)));
        row[blobColumn] = added.last();
        QVERIFY2(f.insert(row, nullptr, &error), qPrintable(error));
    }
    QCOMPARE(f.check(), QStringList());
    f.close();

    const QList<Record> after = readAll(dir.path(), name);
    QCOMPARE(after.size(), before.size() + 3);
    // The old memos are untouched, the new ones come back whole.
    for (const Record &old : before)
        QVERIFY(std::any_of(after.begin(), after.end(), [&](const Record &r) { return compareRecords(r, old) == 0; }));
    // Rows are looked up by content and not by position, because in a keyed table the key decides
    // where a new record goes.
    for (const Value &v : added)
        QVERIFY(std::any_of(after.begin(), after.end(), [&](const Record &r) { return r[blobColumn] == v; }));
}

void TestPxWrite::keyedTableStaysOrdered()
{
    QTemporaryDir dir;
    QVERIFY(makeTable(dir.path(), QStringLiteral("K.DB"), QStringLiteral("ID:I,NAME:A100"), {}, 1));
    QList<int> keys;
    // The keys run from -4000 to 3497 in steps of 3. None occurs twice, so no insert may be
    // refused, and both signs occur, so negative keys must sort before positive ones.
    for (int i = 0; i < 2500; ++i)
        keys.append(i * 3 - 4000);
    // Another order every run; the seed is printed so that a failing order can be had again.
    const quint32 seed = qEnvironmentVariableIsSet("TROVIX_SHUFFLE_SEED")
                             ? quint32(qEnvironmentVariableIntValue("TROVIX_SHUFFLE_SEED"))
                             : QRandomGenerator::system()->generate();
    qInfo("keys shuffled with seed %u (TROVIX_SHUFFLE_SEED)", seed);
    // std::shuffle leaves its use of the generator to the standard library, so a seed repeats the
    // order only with the same library.
    QRandomGenerator order(seed);
    std::shuffle(keys.begin(), keys.end(), order);
    PxFile f;
    QString error;
    QVERIFY(f.open(dir.filePath(QStringLiteral("K.DB")), true, {}, &error));
    for (int k : keys)
        QVERIFY2(f.insert({k, QStringLiteral("Name %1").arg(k)}, nullptr, &error), qPrintable(error));
    QCOMPARE(f.check(), QStringList());
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("K.PX"))));
    const QList<Record> rows = readAll(dir.path(), QStringLiteral("K.DB"));
    QCOMPARE(rows.size(), keys.size());
    // Sorting the shuffled keys gives the expected result: the records must lie in ascending
    // numeric order, whatever order they came in.
    std::sort(keys.begin(), keys.end());
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(rows[i][0].toInt(), keys[i]);

    // A second level of index appears once one index block no longer holds every data block.
    QFile px(dir.filePath(QStringLiteral("K.PX")));
    QVERIFY(px.open(QIODevice::ReadOnly));
    QVERIFY(uchar(px.readAll().at(0x20)) >= 1);
}

void TestPxWrite::duplicateKeyRefused()
{
    QTemporaryDir dir;
    QVERIFY(makeTable(dir.path(), QStringLiteral("K.DB"), QStringLiteral("ID:I,NAME:A10"), {{1, QStringLiteral("a")}}, 1));
    PxFile f;
    QString error;
    QVERIFY(f.open(dir.filePath(QStringLiteral("K.DB")), true, {}, &error));
    // Same key, different name: the refusal must depend on the key alone. The count and check()
    // below then show that the failed insert added nothing.
    QVERIFY(!f.insert({1, QStringLiteral("b")}, nullptr, &error));
    QVERIFY2(error.contains(QLatin1String("key")), qPrintable(error));
    QCOMPARE(f.header().numRecords, 1u);
    QCOMPARE(f.check(), QStringList());
}

// Each row breaks one rule of the table "A:A5,M:M5,S:S" that the test creates: six characters for
// five, letters that Windows-1252 lacks, and 40000 in a short integer that ends at 32767. "why" is
// a piece of the expected error message.
void TestPxWrite::refusedValuesLeaveTableUntouched_data()
{
    QTest::addColumn<Record>("row");
    QTest::addColumn<QString>("why");
    QTest::newRow("text too long") << Record{QStringLiteral("sechs!"), Value(), Value()} << "does not fit";
    QTest::newRow("not in code page") << Record{QStringLiteral("ł"), Value(), Value()} << "code page";
    QTest::newRow("memo not in code page") << Record{Value(), QStringLiteral("Ωmega").repeated(10), Value()} << "code page";
    QTest::newRow("short out of range") << Record{Value(), Value(), 40000} << "range";
}

void TestPxWrite::refusedValuesLeaveTableUntouched()
{
    QFETCH(Record, row);
    QFETCH(QString, why);
    QTemporaryDir dir;
    QVERIFY(makeTable(dir.path(), QStringLiteral("R.DB"), QStringLiteral("A:A5,M:M5,S:S"), {{QStringLiteral("gut"), QStringLiteral("memo"), 1}}));
    QFile file(dir.filePath(QStringLiteral("R.DB")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The whole file is kept before f opens it. The comparison after the close therefore covers
    // the header and its counters as well as the records, and a refused value must not change one
    // byte.
    const QByteArray before = file.readAll();
    file.close();
    PxFile f;
    QString error;
    QVERIFY(f.open(file.fileName(), true, {}, &error));
    QVERIFY(!f.insert(row, nullptr, &error));
    QVERIFY2(error.contains(why), qPrintable(error));
    f.close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

void TestPxWrite::autoIncrementContinues()
{
    TROVIX_NEED_FIXTURES();
    QTemporaryDir dir;
    const QString path = copyFixture(QStringLiteral("encrypt/encrypted.db"), dir.path());
    PxFile f;
    QString error;
    QVERIFY(f.open(path, true, "123", &error));
    // The sample's counter stands at 4. A NULL in the autoincrement field asks the table for the
    // next number, so the new record must get 5 and the header must then say 5.
    const quint32 last = f.header().autoInc;
    QCOMPARE(last, 4u);
    qint64 handle = 0;
    QVERIFY2(f.insert({Value(), QStringLiteral("Value 5")}, &handle, &error), qPrintable(error));
    QByteArray rec;
    // The record is read back by the handle that insert returned, between lockShared and unlock.
    QVERIFY(f.lockShared(&error));
    QVERIFY(f.readRecord(handle, &rec, &error));
    f.unlock();
    QCOMPARE(f.decodeField(reinterpret_cast<const uchar *>(rec.constData()), 0).toInt(), 5);
    QCOMPARE(f.header().autoInc, 5u);
}

// Covers both kinds of edit. Changing NAME leaves the key alone, so the record keeps its place and
// its memo; changing ID from 2 to 9 moves the record behind 3, so the keys read 1, 3, 9.
void TestPxWrite::editInPlaceAndMove()
{
    QTemporaryDir dir;
    QVERIFY(makeTable(dir.path(), QStringLiteral("E.DB"), QStringLiteral("ID:I,NAME:A20,NOTE:M5"),
                      {{1, QStringLiteral("eins"), bigText(3000)}, {2, QStringLiteral("zwei"), Value()},
                       {3, QStringLiteral("drei"), Value()}}, 1));
    PxTable t;
    // The name is in lower case on purpose, though the table was created as E.DB.
    QVERIFY(t.open(dir.path(), QStringLiteral("e.db")));
    QVERIFY(t.locate(QStringLiteral("ID"), 1));
    QVERIFY(t.edit());
    QVERIFY(t.setValue(u"NAME", QStringLiteral("Eins")));
    QVERIFY2(t.post(), qPrintable(t.lastError()));
    QVERIFY(t.locate(QStringLiteral("ID"), 2));
    QVERIFY(t.edit());
    QVERIFY(t.setValue(u"ID", 9));
    QVERIFY2(t.post(), qPrintable(t.lastError()));
    t.close();
    const QList<Record> rows = readAll(dir.path(), QStringLiteral("E.DB"));
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0][1].toString(), QStringLiteral("Eins"));
    QCOMPARE(rows[0][2].toString(), bigText(3000));   // the memo kept its blob
    QCOMPARE(rows[1][0].toInt(), 3);
    QCOMPARE(rows[2][0].toInt(), 9);
    QCOMPARE(rows[2][1].toString(), QStringLiteral("zwei"));
    PxFile f;
    QString error;
    QVERIFY(f.open(dir.filePath(QStringLiteral("E.DB")), false, {}, &error));
    QCOMPARE(f.check(), QStringList());
}

void TestPxWrite::removeFreesEmptyBlock()
{
    QTemporaryDir dir;
    QVERIFY(makeTable(dir.path(), QStringLiteral("D.DB"), QStringLiteral("ID:I,PAD:A200")));
    PxFile f;
    QString error;
    QVERIFY(f.open(dir.filePath(QStringLiteral("D.DB")), true, {}, &error));
    for (int i = 0; i < 40; ++i)
        QVERIFY(f.insert({i, QStringLiteral("x")}, nullptr, &error));
    // Taken before the removals, as the count that the freed block is measured against.
    const quint16 blocks = f.header().usedBlocks;
    const int perBlock = f.header().recordsPerBlock();
    PxTable t;
    QVERIFY(t.open(dir.path(), QStringLiteral("D.DB")));
    // The table has no key, so the IDs 0 to perBlock - 1 are the records of the first block, and
    // removing them empties exactly that one.
    for (int i = 0; i < perBlock; ++i) {
        QVERIFY(t.locate(QStringLiteral("ID"), i));
        QVERIFY2(t.remove(), qPrintable(t.lastError()));
    }
    // The records were removed through t, so f has to read the header again before its counts can
    // be compared.
    QVERIFY(f.refreshHeader(nullptr, &error));
    QCOMPARE(f.header().usedBlocks, quint16(blocks - 1));
    QVERIFY(f.header().firstFreeBlock != 0);
    QCOMPARE(f.check(), QStringList());
    // Block 1 stays in the chain; the freed block is used again before the file grows.
    QCOMPARE(f.header().firstBlock, quint16(1));
    const quint16 fileBlocks = f.header().fileBlocks;
    // As many records as were removed go back in. The free block alone has room for them, so the
    // file must keep its size and the total is 40 again.
    for (int i = 0; i < perBlock; ++i)
        QVERIFY(f.insert({100 + i, QStringLiteral("y")}, nullptr, &error));
    QCOMPARE(f.header().fileBlocks, fileBlocks);
    QCOMPARE(f.check(), QStringList());
    QCOMPARE(readAll(dir.path(), QStringLiteral("D.DB")).size(), 40);
}

void TestPxWrite::foreignHeaderBytesKept()
{
    TROVIX_NEED_FIXTURES();
    QTemporaryDir dir;
    const QString path = copyFixture(QStringLiteral("db/CUSTOMER.DB"), dir.path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // 0x800 bytes from the start of the file are compared, before and after a single insert.
    const QByteArray before = file.read(0x800);
    file.close();
    PxFile f;
    QString error;
    QVERIFY(f.open(path, true, {}, &error));
    Record row(f.fields().size());
    row[1] = QStringLiteral("Anna");
    QVERIFY2(f.insert(row, nullptr, &error), qPrintable(error));
    f.close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray after = file.read(0x800);
    // Only the counts, block numbers, change count and autoincrement may differ.
    const QList<QPair<int, int>> owned = {{0x06, 4}, {0x0A, 8}, {0x2D, 1}, {0x3A, 2}, {0x49, 4}, {0x4D, 2}};
    for (int i = 0; i < before.size(); ++i) {
        // Each pair is an offset and a length with the end left out: {0x0A, 8} covers 0x0A to
        // 0x11, so byte 0x12 must already be unchanged.
        const bool ours = std::any_of(owned.begin(), owned.end(), [&](auto r) { return i >= r.first && i < r.first + r.second; });
        if (!ours)
            QVERIFY2(before[i] == after[i], qPrintable(QStringLiteral("header byte 0x%1 changed").arg(i, 0, 16)));
    }
}

void TestPxWrite::encryptedRoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("SECRET.DB"));
    FieldList fields;
    QString error;
    QVERIFY(parseFieldList(QStringLiteral("ID:I,TEXT:A40,NOTE:M10"), &fields, &error));
    paradox::CreateOptions options;
    options.password = "kurvdb";
    options.keyFields = 1;
    QVERIFY2(PxFile::create(path, fields, options, &error), qPrintable(error));
    PxFile f;
    QVERIFY(f.open(path, true, "kurvdb", &error));
    QVERIFY(f.header().encryption != 0);
    // The memos run from 500 to 5400 characters, far beyond the 10 declared for NOTE, so their
    // text has to go to the .MB file that is searched below.
    for (int i = 0; i < 50; ++i)
        QVERIFY2(f.insert({i, QStringLiteral("Geheimnis %1").arg(i), bigText(500 + i * 100)}, nullptr, &error), qPrintable(error));
    QCOMPARE(f.check(), QStringList());
    f.close();
    QFile raw(path);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    // Both searched words are plain ASCII and would stand in the file letter for letter if it were
    // not encrypted. This one comes from TEXT in the .DB; the one below comes from bigText in the
    // memo file.
    QVERIFY(!raw.readAll().contains("Geheimnis"));
    QFile rawMemo(dir.filePath(QStringLiteral("SECRET.MB")));
    QVERIFY(rawMemo.open(QIODevice::ReadOnly));
    QVERIFY(!rawMemo.readAll().contains("Pflegebericht"));
    QVERIFY(!f.open(path, false, "falsch", &error));
    QVERIFY(readAll(dir.path(), QStringLiteral("SECRET.DB")).isEmpty());   // not without the password
    const QList<Record> rows = readAll(dir.path(), QStringLiteral("SECRET.DB"), "kurvdb");
    QCOMPARE(rows.size(), 50);
    QCOMPARE(rows[49][1].toString(), QStringLiteral("Geheimnis 49"));
    QCOMPARE(rows[49][2].toString(), bigText(500 + 49 * 100));
}

void TestPxWrite::appendToBorlandEncryptedTable()
{
    TROVIX_NEED_FIXTURES();
    QTemporaryDir dir;
    const QString path = copyFixture(QStringLiteral("encrypt/encryptedmemo.db"), dir.path());
    PxFile f;
    QString error;
    QVERIFY2(f.open(path, true, "123", &error), qPrintable(error));
    const quint32 before = f.header().numRecords;
    // The long memo goes in before the short one, and the two lengths tell the last two rows apart
    // when they are read back in the order of insertion.
    QVERIFY2(f.insert({bigText(9000)}, nullptr, &error), qPrintable(error));
    QVERIFY2(f.insert({bigText(600)}, nullptr, &error), qPrintable(error));
    QCOMPARE(f.check(), QStringList());
    const QList<Record> rows = readAll(dir.path(), QFileInfo(path).fileName(), "123");
    QCOMPARE(quint32(rows.size()), before + 2);
    QCOMPARE(rows.last()[0].toString(), bigText(600));
    QCOMPARE(rows[rows.size() - 2][0].toString(), bigText(9000));
}

void TestPxWrite::caseInsensitiveNames()
{
    QTemporaryDir dir;
    QVERIFY(makeTable(dir.path(), QStringLiteral("GP_Stationen.DB"), QStringLiteral("INR:I,KBZ:A10"), {{1, QStringLiteral("WB1")}}));
    PxTable t;
    // On a case-sensitive file system this name matches no file exactly, so open has to find the
    // table by ignoring case. The field name below is looked up the same way.
    QVERIFY2(t.open(dir.path(), QStringLiteral("GP_STATIONEN.DB")), qPrintable(t.lastError()));
    QVERIFY(t.first());
    QCOMPARE(t.value(u"kbz").toString(), QStringLiteral("WB1"));
    QVERIFY(PxTable::exists(dir.path(), QStringLiteral("gp_stationen.db")));
}

void TestPxWrite::createLaysOutCompanions()
{
    QTemporaryDir dir;
    // The memo field calls for an .MB file and the key for a .PX file, so both must exist before
    // the first record is written.
    QVERIFY(makeTable(dir.path(), QStringLiteral("PD_Berichte.DB"), QStringLiteral("ID:I,TEXT:M20"), {}, 1));
    QFile mb(dir.filePath(QStringLiteral("PD_Berichte.MB")));
    QVERIFY(mb.open(QIODevice::ReadOnly));
    const QByteArray head = mb.readAll();
    QCOMPARE(head.size(), 4096);
    QCOMPARE(head.at(0), '\0');
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("PD_Berichte.PX"))));
    FieldList fields;
    QString error;
    QVERIFY(parseFieldList(QStringLiteral("X:I"), &fields, &error));
    // The name differs from the existing table only in case and must still count as taken.
    QVERIFY(!PxTable::create(dir.path(), QStringLiteral("PD_BERICHTE.db"), fields, {}, &error));
    QVERIFY2(error.contains(QLatin1String("exists")), qPrintable(error));
    // The .DB, .MB and .PX make three files; a fourth would mean that the refused create had left
    // something behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 3);
}

namespace {

// The blocks of the free list, read from the file as another program would.
QList<quint16> freeList(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // 0x80 bytes are enough for the fields used here, the last of which is the head of the free
    // list at 0x4D and 0x4E.
    const QByteArray head = f.read(0x80);
    auto le16 = [](const QByteArray &b, int at) { return quint16(uchar(b[at]) | (uchar(b[at + 1]) << 8)); };
    const int headerSize = le16(head, 2);
    const int blockSize = uchar(head[5]) * 1024;
    QList<quint16> list;
    // Block number 0 ends the list. The limit of 1000 ends the walk even if a damaged list runs in
    // a circle.
    for (quint16 b = le16(head, 0x4D); b && list.size() < 1000; ) {
        list.append(b);
        // Blocks are numbered from 1 and follow the header: with a header and blocks of 2048 bytes
        // each, block 3 starts at 2048 + 2 * 2048 = 6144. Its first two bytes name the next block.
        f.seek(headerSize + qint64(b - 1) * blockSize);
        b = le16(f.read(2), 0);
    }
    return list;
}

} // namespace

// The direction of deletion matters with several blocks: from the front block 1 is the first to
// become empty, from the back it is the last.
void TestPxWrite::blockOneNeverFree_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<bool>("fromTheFront");
    QTest::newRow("one block") << 5 << true;
    QTest::newRow("three blocks, first record first") << 25 << true;
    QTest::newRow("three blocks, last record first") << 25 << false;
}

// Every record deleted one by one: block 1 is never on the free list, and the next
// record goes into block 1 again, as Borland keeps it the first block.
void TestPxWrite::blockOneNeverFree()
{
    QFETCH(int, records);
    QFETCH(bool, fromTheFront);
    QTemporaryDir dir;
    QVERIFY(makeTable(dir.path(), QStringLiteral("D.DB"), QStringLiteral("ID:I,PAD:A200")));
    const QString path = dir.filePath(QStringLiteral("D.DB"));
    PxFile f;
    QString error;
    QVERIFY(f.open(path, true, {}, &error));
    for (int i = 0; i < records; ++i)
        QVERIFY2(f.insert({i, QStringLiteral("x")}, nullptr, &error), qPrintable(error));
    // The threshold stands for the capacity of a block: 5 records must fit in one, and 25 must
    // not.
    QCOMPARE(f.header().fileBlocks > 1, records > 10);
    const quint16 fileBlocks = f.header().fileBlocks;
    for (int left = records; left > 0; --left) {
        // The handles are collected anew on each pass, because a removal may change where the
        // remaining records are. The shared lock is given back before remove is called.
        QList<QPair<qint64, Record>> all;
        QVERIFY(f.lockShared(&error));
        QVERIFY(f.forEachRecord([&](qint64 h, const uchar *r) { all.append({h, f.decodeRecord(r)}); return true; }, &error));
        f.unlock();
        QCOMPARE(all.size(), left);
        // The reference points into `all`, which therefore has to live until remove has returned.
        const auto &victim = fromTheFront ? all.first() : all.last();
        QVERIFY2(f.remove(victim.first, victim.second, &error), qPrintable(error));
        QVERIFY2(!freeList(path).contains(1), qPrintable(QStringLiteral("block 1 freed with %1 records left").arg(left - 1)));
        QCOMPARE(f.check(), QStringList());
    }
    QVERIFY(f.refreshHeader(nullptr, &error));
    QCOMPARE(f.header().numRecords, quint32(0));
    // Without records the chain is empty and firstBlock is 0, although block 1 was not put on the
    // free list.
    QCOMPARE(f.header().firstBlock, quint16(0));
    QVERIFY2(f.insert({99, QStringLiteral("y")}, nullptr, &error), qPrintable(error));
    QCOMPARE(f.header().firstBlock, quint16(1));
    QCOMPARE(f.header().lastBlock, quint16(1));
    // The file keeps the blocks it had, so the new record must have gone into existing space.
    QCOMPARE(f.header().fileBlocks, fileBlocks);
    QCOMPARE(f.check(), QStringList());
    QCOMPARE(readAll(dir.path(), QStringLiteral("D.DB")), (QList<Record>{{99, QStringLiteral("y")}}));
}

// An index whose header carries the table's key (as Borland writes one for an
// encrypted table) is written encrypted again, never in the clear under that header.
void TestPxWrite::encryptedIndexStaysEncrypted()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("SECRET.DB"));
    FieldList fields;
    QString error;
    QVERIFY(parseFieldList(QStringLiteral("KEY:A20,N:I"), &fields, &error));
    paradox::CreateOptions options;
    options.password = "kurvdb";
    options.keyFields = 1;
    QVERIFY2(PxFile::create(path, fields, options, &error), qPrintable(error));
    quint32 key = 0;
    {
        PxFile f;
        QVERIFY(f.open(path, true, "kurvdb", &error));
        key = f.header().encryption;
        // The numbers are padded to two digits, "Schluessel-00" to "Schluessel-29", so that the
        // order as text is also the order of insertion.
        for (int i = 0; i < 30; ++i)
            QVERIFY2(f.insert({QStringLiteral("Schluessel-%1").arg(i, 2, 10, QLatin1Char('0')), i}, nullptr, &error), qPrintable(error));
    }
    // The index is what Borland's tools can leave for an encrypted table: the key in
    // its header, its blocks encrypted with it (read here independently of the engine).
    const QString pxPath = dir.filePath(QStringLiteral("SECRET.PX"));
    QFile px(pxPath);
    QVERIFY(px.open(QIODevice::ReadOnly));
    QByteArray all = px.readAll();
    px.close();
    // Little-endian header size at bytes 2 and 3, and the block size in KiB at byte 5, as in the
    // .DB header that freeList reads.
    const int headerSize = uchar(all[2]) | (uchar(all[3]) << 8);
    const int blockSize = uchar(all[5]) * 1024;
    QCOMPARE(quint32(uchar(all[0x25])) | (quint32(uchar(all[0x26])) << 8) | (quint32(uchar(all[0x27])) << 16)
                 | (quint32(uchar(all[0x28])) << 24), key);
    // Searched before and after decryption: finding the key value afterwards proves that the index
    // does hold it, so its absence here is due to encryption.
    QVERIFY(!all.contains("Schluessel-00"));
    // decryptDbBlock takes the block's number along with the key, so b has to advance together
    // with the offset and start at 1.
    for (qint64 at = headerSize, b = 1; at + blockSize <= all.size(); at += blockSize, ++b)
        paradox::decryptDbBlock(reinterpret_cast<uchar *>(all.data()) + at, blockSize, key, quint32(b));
    QVERIFY(all.contains("Schluessel-00"));
    {
        PxFile f;
        QVERIFY(f.open(path, true, "kurvdb", &error));
        QCOMPARE(f.check(), QStringList());
        // "Schluessel-00a" sorts between "Schluessel-00" and "Schluessel-01", so the insert falls
        // among existing records instead of at the end.
        QVERIFY2(f.insert({QStringLiteral("Schluessel-00a"), 99}, nullptr, &error), qPrintable(error));
        QCOMPARE(f.check(), QStringList());
    }
    // The file is read again after f has gone out of scope. Both halves must hold together: no key
    // text in the clear, and the same key still in the header.
    QVERIFY(px.open(QIODevice::ReadOnly));
    all = px.readAll();
    QVERIFY(!all.contains("Schluessel"));
    QCOMPARE(quint32(uchar(all[0x25])) | (quint32(uchar(all[0x26])) << 8) | (quint32(uchar(all[0x27])) << 16)
                 | (quint32(uchar(all[0x28])) << 24), key);
}

// The tests use no windows, so a main with QCoreApplication is enough. The .moc file below is
// needed because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestPxWrite)
#include "tst_pxwrite.moc"
