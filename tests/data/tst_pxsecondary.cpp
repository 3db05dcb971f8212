// Secondary indexes, stamps and key order beside Borland's engine: every write keeps
// the .Xnn/.Ynn and .XGn/.YGn files listing exactly the table's records in the
// index's order (read here on their own, and compared with a sort done here), or is
// refused and leaves every file as it was.
#include "fixtures.h"
#include "indexreading.h"

#include "data/paradox/pxcollation.h"
#include "data/paradox/pxfile.h"
#include "data/paradox/pxfile_p.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstring>

using namespace trovix;
using namespace trovix::data;
using namespace trovix::data::paradox;
using namespace trovix::test;

using namespace indexreading;

namespace {

// A value for field `f` that the table does not hold yet (numbers) or another record's
// (the rest), so that appends and edits move entries around in every index.
Value freshValue(const PxField &f, int field, int n, const QList<TableRecord> &records)
{
    // The number cases add n to a high base, so different n give different values: a Long with n =
    // 2 gets 900002. An Alpha is "K" and n padded to three digits, "K002", cut to the field's
    // size. Other types borrow the field from record n % size; the empty check keeps that
    // remainder from dividing by zero.
    switch (f.def.type) {
    case FieldType::Short:
        return 20000 + n;
    case FieldType::Long:
    case FieldType::AutoInc:
        return 900000 + n;
    case FieldType::Number:
    case FieldType::Currency:
        return 900000.0 + n;
    case FieldType::Alpha:
        return QStringLiteral("K%1").arg(n, 3, 10, QLatin1Char('0')).left(f.def.size);
    default:
        return records.isEmpty() ? Value() : records[n % records.size()].values[field];
    }
}


} // namespace

class TestPxSecondary : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void indexesFollowWrites_data();
    void indexesFollowWrites();
    void unkeptIndexRefusesWrites_data();
    void unkeptIndexRefusesWrites();
    void collation_data();
    void collation();
    void samplesAreInOurOrder_data();
    void samplesAreInOurOrder();
    void dictionaryKeyLandsInBorlandsOrder();
    void unknownSortOrderRefusesAlphaKeys();
    void checkFindsStaleIndex();
    void interruptedWriteRestoresIndexes();
    void indexLayoutAsBorlandBuildsIt();
    void createdTableStartsInStep();
    void indexLeftBehindIsBuiltWhole_data();
    void indexLeftBehindIsBuiltWhole();
};

void TestPxSecondary::indexesFollowWrites_data()
{
    TROVIX_NEED_FIXTURES();
    QTest::addColumn<QString>("sample");
    QTest::newRow("CUSTOMER, incrementing .X06") << "db/CUSTOMER.DB";
    QTest::newRow("C, two incrementing indexes") << "joins/C.DB";
    QTest::newRow("fk4, composite .XG0") << "joins/fk4.db";
    QTest::newRow("AREACODES, case-insensitive composite") << "db/AREACODES.DB";
    QTest::newRow("fk1, empty") << "joins/fk1.db";
    QTest::newRow("multiple, two empty indexes") << "joins/multiple.db";
    QTest::newRow("fk3, index on the third field") << "joins/fk3.db";
}

void TestPxSecondary::indexesFollowWrites()
{
    QFETCH(QString, sample);
    QTemporaryDir dir;
    const QString path = copyWithoutValidity(sample, dir.path());
    PxFile f;
    QString error;
    QVERIFY2(f.open(path, true, {}, &error), qPrintable(error));
    verifyAllIndexes(dir.path(), f, false);   // Borland's own files pass the same reading
    // A failed QVERIFY inside the helper returns from the helper alone, so the test has to ask for
    // itself whether to stop. Otherwise the next write would run on files already known to be
    // wrong.
    if (QTest::currentTestFailed())
        return;
    const QList<PxField> fields = f.fields();
    const int keyFields = f.header().keyFields;
    // Appends: fresh keys, the other fields from existing records in reverse.
    for (int n = 0; n < 3; ++n) {
        const QList<TableRecord> records = tableRecords(f);
        // The list is read anew in each round and grows as n does: a table starting with 20
        // records gives 20 - 1 - 0 = 19, then 21 - 1 - 1 = 19. The doubled remainder is for short
        // lists: a table that started empty has 2 records at n = 2, and -1 becomes (-1 + 2) % 2 =
        // 1.
        Record r = records.isEmpty() ? Record(fields.size()) : records[((records.size() - 1 - n) % records.size() + records.size()) % records.size()].values;
        for (int i = 0; i < fields.size(); ++i) {
            // Key fields get a new value, blobs stay null. The last case applies to the first
            // append to an empty table, as later rounds have a record to copy from: a Long then
            // gets 900007, while Alpha fields outside the key stay null.
            if (i < keyFields)
                r[i] = freshValue(fields[i], i, n, records);
            else if (isBlobType(fields[i].def.type))
                r[i] = Value();
            else if (records.isEmpty() && fields[i].def.type != FieldType::Alpha)
                r[i] = freshValue(fields[i], i, 7 - n, records);
        }
        qint64 handle = 0;
        QVERIFY2(f.insert(r, &handle, &error), qPrintable(error));
        verifyAllIndexes(dir.path(), f);
        if (QTest::currentTestFailed())
            return;
    }
    // Edits: every indexed field of one record takes another record's value; then a key moves.
    QList<TableRecord> records = tableRecords(f);
    QVERIFY(records.size() >= 2);
    {
        // Returning false ends the walk at the first record. The handle must belong to the same
        // record as the values in before, which come from the head of the list, because update is
        // given both.
        qint64 handle = -1;
        f.lockShared(&error);
        f.forEachRecord([&](qint64 h, const uchar *) { handle = h; return false; }, &error);
        f.unlock();
        const Record before = records.first().values;
        Record after = before;
        for (int i = keyFields; i < fields.size(); ++i)
            if (!isBlobType(fields[i].def.type))
                after[i] = records.last().values[i];
        // Receives the record's handle after the edit; the second edit starts from it and not from
        // the handle found above.
        qint64 moved = 0;
        QVERIFY2(f.update(handle, before, after, &moved, &error), qPrintable(error));
        verifyAllIndexes(dir.path(), f);
        if (QTest::currentTestFailed())
            return;
        Record rekeyed = after;
        // The appends used n from 0 to 2, so 50 gives a numeric key a value they did not take. A
        // Long becomes 900050 and passes the appended 900000 to 900002, which moves the record
        // from first place.
        rekeyed[0] = freshValue(fields[0], 0, 50, records);
        QVERIFY2(f.update(moved, after, rekeyed, &moved, &error), qPrintable(error));
        verifyAllIndexes(dir.path(), f);
        if (QTest::currentTestFailed())
            return;
    }
    // Deletes: the first record, twice.
    for (int n = 0; n < 2; ++n) {
        // Handle and values are fetched again in both rounds, since the first removal leaves
        // another record in first place. The shared lock is given back before remove is called.
        qint64 handle = -1;
        Record before;
        f.lockShared(&error);
        f.forEachRecord([&](qint64 h, const uchar *r) { handle = h; before = f.decodeRecord(r); return false; }, &error);
        f.unlock();
        QVERIFY2(f.remove(handle, before, &error), qPrintable(error));
        verifyAllIndexes(dir.path(), f);
        if (QTest::currentTestFailed())
            return;
    }
    // The .PX keeps the block size Borland gave it.
    QCOMPARE(readBytes(PxFile::companion(path, QStringLiteral(".PX"))).at(5),
             readBytes(fixturePath(sample.left(sample.lastIndexOf(QLatin1Char('/')) + 1)
                                   + QFileInfo(PxFile::companion(fixturePath(sample), QStringLiteral(".PX"))).fileName()))
                 .at(5));
}

void TestPxSecondary::unkeptIndexRefusesWrites_data()
{
    TROVIX_NEED_FIXTURES();
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QString>("patchFile");     // empty: the sample as it is; "-NAME": NAME removed
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("checkReports");
    QTest::newRow("descending index of a table without key")
        << "joins/indexed.db" << QString() << 0 << QByteArray() << "without a key" << false;
    QTest::newRow("index of a table without key") << "joins/case.db" << QString() << 0 << QByteArray() << "without a key" << false;
    // CUSTOMER.X06 names its field (6) at 0x1A7.
    QTest::newRow("descending") << "db/CUSTOMER.DB" << "CUSTOMER.X06" << 0x1A7 << QByteArray("\x06\x80", 2) << "descending" << false;
    // The field number is stored low byte first: 63 00 is 0x63 = 99, while the table has 10
    // fields. In the row above, 0x80 in the second byte makes field 6 descending. The length is
    // passed because the zero byte would otherwise end the string and leave one byte to patch.
    QTest::newRow("names a field the table lacks")
        << "db/CUSTOMER.DB" << "CUSTOMER.X06" << 0x1A7 << QByteArray("\x63\x00", 2) << "field 99 of 10" << true;
    QTest::newRow("names a field of another type")
        << "db/CUSTOMER.DB" << "CUSTOMER.X06" << 0x1A7 << QByteArray("\x02\x00", 2) << "does not match" << true;
    QTest::newRow("unknown index options") << "db/CUSTOMER.DB" << "CUSTOMER.X06" << 0x55 << QByteArray("\x20", 1) << "options 0x20" << false;
    QTest::newRow("partner missing") << "db/CUSTOMER.DB" << "-CUSTOMER.Y06" << 0 << QByteArray() << "partner file" << true;
    QTest::newRow("not an index") << "db/CUSTOMER.DB" << "CUSTOMER.X06" << 4 << QByteArray("\x02", 1) << "file types" << true;
}

void TestPxSecondary::unkeptIndexRefusesWrites()
{
    QFETCH(QString, sample);
    QFETCH(QString, patchFile);
    QFETCH(int, offset);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QFETCH(bool, checkReports);
    QTemporaryDir dir;
    const QString path = copyWithoutValidity(sample, dir.path());
    if (patchFile.startsWith(QLatin1Char('-'))) {
        QVERIFY(QFile::remove(dir.filePath(patchFile.mid(1))));
    } else if (!patchFile.isEmpty()) {
        QFile p(dir.filePath(patchFile));
        QVERIFY(p.open(QIODevice::ReadWrite));
        p.seek(offset);
        p.write(bytes);
    }
    // Taken after the patch, so that the refusal is measured against the damaged folder and not
    // against the sample.
    const auto before = snapshot(dir.path());
    PxFile f;
    QString error;
    QVERIFY2(f.open(path, true, {}, &error), qPrintable(error));
    Record r(f.fields().size());
    // One filled field is enough. Field 1 is used where there is one, which leaves field 0 null; a
    // table with a single field has to use field 0.
    const int free = f.fields().size() > 1 ? 1 : 0;
    r[free] = f.fields()[free].def.type == FieldType::Alpha ? Value(QStringLiteral("x")) : Value(7);
    QVERIFY(!f.insert(r, nullptr, &error));
    // Both parts are needed: the first shows that an index caused the refusal, the second that it
    // was the obstacle this row set up.
    QVERIFY2(error.contains(QLatin1String("secondary index")) && error.contains(reason), qPrintable(error));
    QCOMPARE(snapshot(dir.path()), before);
    // Damage is a fault of the table; a kind of index not kept here is not.
    const QStringList faults = f.check();
    // This compares both ways: with checkReports false the reason must be absent from the faults,
    // so an index that is merely of an unkept kind does not make the table look damaged.
    QCOMPARE(faults.join(QLatin1Char('\n')).contains(reason), checkReports);
}

void TestPxSecondary::collation_data()
{
    QTest::addColumn<QByteArray>("sortOrder");
    QTest::addColumn<bool>("caseInsensitive");
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<int>("expected");
    const int less = KeyCollation::Less, greater = KeyCollation::Greater, equal = KeyCollation::Equal,
              unknown = KeyCollation::Unknown;
    // Byte order takes the values as they are: B is 0x42 and a is 0x61, so Banana comes first.
    // Likewise the dash 0x2D lies below A 0x41, and the umlaut 0xFC above z 0x7A, which holds only
    // when bytes are compared unsigned.
    QTest::newRow("ascii: capitals first") << QByteArray("ascii") << false << QByteArray("Banana") << QByteArray("apple") << less;
    QTest::newRow("ascii: punctuation by byte") << QByteArray("ascii") << false << QByteArray("--") << QByteArray("AB") << less;
    QTest::newRow("ascii: umlaut by byte") << QByteArray("ascii") << false << QByteArray("M\xFCller") << QByteArray("Mz") << greater;
    QTest::newRow("intl: letters whatever their case") << QByteArray("ANSII850") << false << QByteArray("apple") << QByteArray("Banana") << less;
    QTest::newRow("intl: shorter first") << QByteArray("ANSII850") << false << QByteArray("Aptos") << QByteArray("Aptos X") << less;
    QTest::newRow("intl: digits before letters") << QByteArray("intl") << false << QByteArray("Zimmer 9") << QByteArray("Zimmer A") << less;
    // M against N settles this at the first letter, before the umlaut is reached. In the next row
    // the umlaut meets a u after equal letters, and the answer has to be Unknown instead of a
    // guess.
    QTest::newRow("intl: decided before the umlaut") << QByteArray("ANSIINTL") << false << QByteArray("M\xFCller") << QByteArray("Nagel") << less;
    QTest::newRow("intl: umlaut decides") << QByteArray("ANSIINTL") << false << QByteArray("M\xFCller") << QByteArray("Mueller") << unknown;
    QTest::newRow("intl: case tie") << QByteArray("ANSII850") << false << QByteArray("abc") << QByteArray("ABC") << unknown;
    QTest::newRow("intl: punctuation decides") << QByteArray("intl850") << false << QByteArray("A-B") << QByteArray("AB") << unknown;
    QTest::newRow("intl: equal") << QByteArray("ANSII850") << false << QByteArray("Gr\xFC\xDF") << QByteArray("Gr\xFC\xDF") << equal;
    QTest::newRow("case-insensitive: case tie is equal") << QByteArray("DBWINUS0") << true << QByteArray("ab") << QByteArray("AB") << equal;
    QTest::newRow("case-insensitive: dash before letters") << QByteArray("DBWINUS0") << true << QByteArray("--") << QByteArray("ab") << less;
    QTest::newRow("case-insensitive: underscore unknown") << QByteArray("DBWINUS0") << true << QByteArray("_") << QByteArray("a") << unknown;
    // Even a against b gives Unknown here: an order that is not known does not fall back to byte
    // order.
    QTest::newRow("unknown order") << QByteArray("BLLT1DE0") << false << QByteArray("a") << QByteArray("b") << unknown;
}

void TestPxSecondary::collation()
{
    QFETCH(QByteArray, sortOrder);
    QFETCH(bool, caseInsensitive);
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(int, expected);
    KeyCollation c = KeyCollation::forSortOrder(sortOrder, 0);
    c.setCaseInsensitive(caseInsensitive);
    const int len = 12;
    // Alpha values are compared over the whole width of a field, so the shorter ones are filled up
    // with zero bytes. The longest inputs, such as "Zimmer 9" with 8 characters, fit into the 12.
    QByteArray pa = a.leftJustified(len, '\0'), pb = b.leftJustified(len, '\0');
    QCOMPARE(int(c.compareAlpha(reinterpret_cast<const uchar *>(pa.constData()), reinterpret_cast<const uchar *>(pb.constData()), len)),
             expected);
    // The other way round: the opposite, or as unknown.
    const int back = c.compareAlpha(reinterpret_cast<const uchar *>(pb.constData()), reinterpret_cast<const uchar *>(pa.constData()), len);
    QCOMPARE(back, expected == KeyCollation::Unknown ? int(KeyCollation::Unknown) : -expected);
}

void TestPxSecondary::samplesAreInOurOrder_data()
{
    TROVIX_NEED_FIXTURES();
    QTest::addColumn<QString>("sample");
    // Keyed samples with alpha keys, under byte and dictionary orders.
    QTest::newRow("HERCULES (ANSII850)") << "db/HERCULES.DB";
    QTest::newRow("SERVER (ANSII850, two alpha keys)") << "db/SERVER.DB";
    QTest::newRow("ZIPCODES (ascii)") << "areas/ZIPCODES.DB";
    QTest::newRow("AREACODE (ascii)") << "db/AREACODE.DB";
    QTest::newRow("mtdemo FILMS (Paradox 3)") << "mtdemo/FILMS.DB";
}

void TestPxSecondary::samplesAreInOurOrder()
{
    QFETCH(QString, sample);
    PxFile f;
    QString error;
    QVERIFY2(f.open(fixturePath(sample), false, {}, &error), qPrintable(error));
    const KeyCollation c = KeyCollation::forSortOrder(f.header().sortOrderId, f.header().sortOrder);
    const QList<KeyPart> parts = primaryKeyParts(f.header(), f.fields());
    // These two checks keep the sample meaningful: without an alpha key part, or with an order of
    // unknown kind, the comparison below would say nothing about text order.
    QVERIFY(hasAlphaPart(parts));
    QVERIFY(c.kind() != KeyCollation::Kind::Unknown);
    const QList<TableRecord> records = tableRecords(f);
    QVERIFY(records.size() >= 2);
    // Neighbours are enough, as the records come in the table's order. Less is demanded strictly:
    // Equal would mean two records with one key, and Unknown a pair the collation cannot rank.
    for (int i = 1; i < records.size(); ++i)
        QVERIFY2(compareKeys(c, parts, reinterpret_cast<const uchar *>(records[i - 1].bytes.constData()),
                             reinterpret_cast<const uchar *>(records[i].bytes.constData()))
                     == KeyCollation::Less,
                 qPrintable(QStringLiteral("record %1").arg(i + 1)));
}

void TestPxSecondary::dictionaryKeyLandsInBorlandsOrder()
{
    TROVIX_NEED_FIXTURES();
    QTemporaryDir dir;
    const QString path = copyFixture(QStringLiteral("db/HERCULES.DB"), dir.path());
    PxFile f;
    QString error;
    QVERIFY2(f.open(path, true, {}, &error), qPrintable(error));
    // Byte order would put a small letter after every capital; the dictionary order
    // of the table puts it by its letter.
    Record r(f.fields().size());
    // In bytes g is 0x67 and H is 0x48, so byte order would put this key behind HERC_BODY; by its
    // letter it belongs between F and H.
    r[0] = QStringLiteral("gateway");
    QVERIFY2(f.insert(r, nullptr, &error), qPrintable(error));
    QStringList keys;
    for (const TableRecord &t : tableRecords(f))
        keys.append(t.values[0].toString());
    const int at = int(keys.indexOf(QStringLiteral("gateway")));
    QVERIFY(at > 0);
    QCOMPARE(keys.at(at - 1), QStringLiteral("FILTERED_MAIL_LIST3"));
    QCOMPARE(keys.at(at + 1), QStringLiteral("HERC_BODY"));
    QCOMPARE(f.check(), QStringList());
    // A key that differs from one there only in case has no place known here.
    const auto before = snapshot(dir.path());
    // HERC_BODY is in the table, so placing this key would need the rule for equal letters in
    // different case, where the collation answers Unknown. A guessed place could leave the table
    // out of order, hence the refusal.
    r[0] = QStringLiteral("Herc_Body");
    QVERIFY(!f.insert(r, nullptr, &error));
    QVERIFY2(error.contains(QLatin1String("ANSII850")) && error.contains(QLatin1String("not known")), qPrintable(error));
    QCOMPARE(snapshot(dir.path()), before);
}

void TestPxSecondary::unknownSortOrderRefusesAlphaKeys()
{
    TROVIX_NEED_FIXTURES();
    QTemporaryDir dir;
    const QString path = copyFixture(QStringLiteral("db/HERCULES.DB"), dir.path());
    {
        // The same table under the German Latin-1 order, whose rules are not known here.
        QFile db(path);
        QVERIFY(db.open(QIODevice::ReadWrite));
        QByteArray head = db.read(0x800);
        // Both names are 8 bytes long, so the new one replaces the old in place and shifts
        // nothing. The seek is needed because the read has moved the file position. The block's
        // end closes the file, which writes out the change before the snapshot is taken.
        const qsizetype at = head.indexOf("ANSII850");
        QVERIFY(at > 0);
        db.seek(at);
        db.write("BLLT1DE0");
    }
    const auto before = snapshot(dir.path());
    PxFile f;
    QString error;
    QVERIFY2(f.open(path, true, {}, &error), qPrintable(error));
    Record r(f.fields().size());
    r[0] = QStringLiteral("ZZZ");
    QVERIFY(!f.insert(r, nullptr, &error));
    QVERIFY2(error.contains(QLatin1String("BLLT1DE0")), qPrintable(error));
    f.close();
    QCOMPARE(snapshot(dir.path()), before);
}

void TestPxSecondary::checkFindsStaleIndex()
{
    TROVIX_NEED_FIXTURES();
    QTemporaryDir dir;
    const QString path = copyFixture(QStringLiteral("db/CUSTOMER.DB"), dir.path());
    PxFile f;
    QString error;
    QVERIFY2(f.open(path, true, {}, &error), qPrintable(error));
    QCOMPARE(f.check(), QStringList());
    Record r(f.fields().size());
    // Field 5, counted from 0, is the sixth, the one CUSTOMER.X06 indexes.
    r[1] = QStringLiteral("Anna");
    r[5] = QStringLiteral("Bonn");
    QVERIFY2(f.insert(r, nullptr, &error), qPrintable(error));
    QCOMPARE(f.check(), QStringList());
    // Borland's index from before the append, as a program that does not keep it leaves it.
    QFile::remove(dir.filePath(QStringLiteral("CUSTOMER.X06")));
    // QFile::copy does not overwrite, so the current index is removed first. CUSTOMER.Y06 stays as
    // the append left it.
    QVERIFY(QFile::copy(fixturePath(QStringLiteral("db/CUSTOMER.X06")), dir.filePath(QStringLiteral("CUSTOMER.X06"))));
    const QStringList faults = f.check();
    QVERIFY2(faults.join(QLatin1Char('\n')).contains(QLatin1String("CUSTOMER.X06 is out of date: it lists 20 records, the table holds 21")),
             qPrintable(faults.join(QLatin1Char('\n'))));
}

void TestPxSecondary::interruptedWriteRestoresIndexes()
{
    TROVIX_NEED_FIXTURES();
    QTemporaryDir dir;
    const QString path = copyFixture(QStringLiteral("db/CUSTOMER.DB"), dir.path());
    const auto before = snapshot(dir.path());
    // A write that died after it had written the index files: the journal holds what
    // they were; the files hold something else.
    Journal j;
    // The three fixed places are the table, its memo file and its primary index; further files are
    // numbered on from 3, where index starts below.
    j.sizes[0] = before.value(QStringLiteral("CUSTOMER.DB")).size();
    j.sizes[1] = before.value(QStringLiteral("CUSTOMER.MB")).size();
    j.sizes[2] = before.value(QStringLiteral("CUSTOMER.PX")).size();
    j.regions.append({0, 0, before.value(QStringLiteral("CUSTOMER.DB")).left(0x800)});
    const QByteArray garbage(3000, 'x');
    quint8 index = 3;
    for (const QString &name : {QStringLiteral("CUSTOMER.X06"), QStringLiteral("CUSTOMER.Y06")}) {
        const qint64 size = before.value(name).size();
        // The garbage starts at 0x800 and is 3000 bytes long, so it ends at 2048 + 3000 = 5048. A
        // shorter file grows to that size and a longer one keeps its own. The old size stands
        // beside it, so that growth can be undone.
        j.further.append({name, size, std::max<qint64>(size, 0x800 + garbage.size())});
        j.regions.append({index, 0, before.value(name)});
        // What the write put there, so that recovery knows the files as its own.
        j.written.append({index, 0x800, garbage});
        ++index;
    }
    Journal parsed;
    QVERIFY(parsed.parse(j.serialize()));
    QCOMPARE(parsed.further.size(), 2);
    QCOMPARE(parsed.further[1].sizeAfter, j.further[1].sizeAfter);
    QCOMPARE(parsed.written.size(), 2);
    for (const QString &name : {QStringLiteral("CUSTOMER.X06"), QStringLiteral("CUSTOMER.Y06")}) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Offset and bytes have to be those listed in j.written, by which recovery knows the files
        // as its own.
        file.seek(0x800);
        file.write(garbage);
    }
    {
        QFile jf(dir.filePath(QStringLiteral("CUSTOMER.DB.TRJ")));
        QVERIFY(jf.open(QIODevice::WriteOnly));
        jf.write(j.serialize());
    }
    PxFile f;
    QString error;
    QVERIFY2(f.open(path, true, {}, &error), qPrintable(error));
    // No write is needed to set recovery off: once a shared lock has been taken, the index files
    // must have their old bytes and lengths again.
    QVERIFY2(f.lockShared(&error), qPrintable(error));
    f.unlock();
    f.close();
    QCOMPARE(snapshot(dir.path()), before);
    // A journal naming a file outside the table's folder is not a journal of ours.
    Journal evil = j;
    // serialize takes the name as it stands; parse is where it is checked, and it must refuse the
    // whole journal, not just this entry.
    evil.further[0].fileName = QStringLiteral("../CUSTOMER.X06");
    Journal rejected;
    QVERIFY(!rejected.parse(evil.serialize()));
}

void TestPxSecondary::indexLayoutAsBorlandBuildsIt()
{
    TROVIX_NEED_FIXTURES();
    // ZIPCODES.PX has two levels, the root in the middle of one chain through all
    // blocks, and a free entry in every block.
    const QByteArray borland = readBytes(fixturePath(QStringLiteral("areas/ZIPCODES.PX")));
    const int prs = 11, kl = 5, bs = 2048, hs = 0x800;
    QList<IndexLeaf> leaves;
    for (quint32 b = 1; b <= 5; ++b) {
        const int at = hs + int(b - 1) * bs;
        if (b == 3)
            continue;   // the root
        for (int i = 0; i <= s16(borland, at + 4) / prs; ++i) {
            const int e = at + 6 + i * prs;
            leaves.append({borland.mid(e, kl), bigShort(borland, e + kl), bigShort(borland, e + kl + 2)});
        }
    }
    std::sort(leaves.begin(), leaves.end(), [](const IndexLeaf &a, const IndexLeaf &b) { return a.key < b.key; });
    // Built anew from its leaves, it comes out as Borland built it, but for what lies
    // after the entries of a block.
    const QByteArray built = buildIndexFile(borland.left(hs), leaves, kl, 1);
    QCOMPARE(built.size(), borland.size());
    QCOMPARE(built.left(hs), borland.left(hs));
    for (int b = 1; b <= 5; ++b) {
        const int at = hs + (b - 1) * bs;
        const int n = s16(borland, at + 4) / prs + 1;
        QVERIFY2(built.mid(at, 6 + n * prs) == borland.mid(at, 6 + n * prs), qPrintable(QStringLiteral("block %1").arg(b)));
    }

    // An append at the end changes its entries where they are and nothing else.
    QTemporaryDir dir;
    const QString path = copyWithoutValidity(QStringLiteral("areas/ZIPCODES.DB"), dir.path());
    PxFile f;
    QString error;
    QVERIFY2(f.open(path, true, {}, &error), qPrintable(error));
    Record r(f.fields().size());
    r[0] = QStringLiteral("99999");
    QVERIFY2(f.insert(r, nullptr, &error), qPrintable(error));
    const QByteArray ours = readBytes(dir.filePath(QStringLiteral("ZIPCODES.PX")));
    QCOMPARE(ours.size(), borland.size());
    QList<int> differing;
    for (int i = 0; i < ours.size(); ++i)
        if (ours[i] != borland[i])
            differing.append(i);
    // The stamp, the index's count of its writes (at 0x49, and in this Paradox 4 index
    // at 0x2D as well: 1 to 2), the last leaf's count (30 to 31) and the root's sum (8409
    // to 8410).
    const int lastLeafCount = hs + 4 * bs + 6 + 133 * prs + kl + 3;
    const int rootSum = hs + 2 * bs + 6 + 3 * prs + kl + 3;
    QCOMPARE(differing, QList<int>({0x2C, 0x2D, 0x49, rootSum, lastLeafCount}));
    QCOMPARE(uchar(ours[0x2C]), uchar(readBytes(path)[0x2D]));
    QCOMPARE(uchar(ours[0x2D]), uchar(2));
    QCOMPARE(uchar(ours[0x49]), uchar(2));
}

void TestPxSecondary::createdTableStartsInStep()
{
    QTemporaryDir dir;
    QVERIFY(makeTable(dir.path(), QStringLiteral("NEU.DB"), QStringLiteral("K:I,Name:A20"), {}, 1));
    const QByteArray db = readBytes(dir.filePath(QStringLiteral("NEU.DB")));
    QByteArray px = readBytes(dir.filePath(QStringLiteral("NEU.PX")));
    QCOMPARE(uchar(px[0x2C]), uchar(db[0x2D]));
    QCOMPARE(u16(px, 0x0C), quint16(0));   // no blocks
    QCOMPARE(u16(px, 0x1E), quint16(1));   // yet block 1 is named as root, as Borland writes it
    QCOMPARE(uchar(px[0x20]), uchar(0));
    // After writes, still in step, and the index keeps its block size.
    QVERIFY(makeTable(dir.path(), QStringLiteral("ZWEI.DB"), QStringLiteral("K:I,Name:A20"), {{1, QStringLiteral("a")}, {2, QStringLiteral("b")}}, 1));
    px = readBytes(dir.filePath(QStringLiteral("ZWEI.PX")));
    QCOMPARE(uchar(px[0x2C]), uchar(readBytes(dir.filePath(QStringLiteral("ZWEI.DB")))[0x2D]));
    QCOMPARE(u16(px, 0x1E), quint16(1));
    // Byte 0x20 is 0 in the table without records and 1 once two are in. The root at 0x1E is block
    // 1 in both, so it does not tell an empty index from a filled one.
    QCOMPARE(uchar(px[0x20]), uchar(1));
}


void TestPxSecondary::indexLeftBehindIsBuiltWhole_data()
{
    QTest::addColumn<bool>("append");        // what the other program did: an append, else an edit
    QTest::addColumn<bool>("stampInStep");   // and whether it then stamped the index in step anyway
    QTest::newRow("a record missing, stamp behind") << true << false;
    QTest::newRow("a record missing, stamp in step") << true << true;
    QTest::newRow("nothing missing, stamp behind") << false << false;
}

// Another program wrote the table and its primary index but left a secondary index as it
// was (a non-maintained index, or a writer that does not keep it). Our next write builds
// that index anew, whole, instead of adding its own change and stamping it in step.
void TestPxSecondary::indexLeftBehindIsBuiltWhole()
{
    QFETCH(bool, append);
    QFETCH(bool, stampInStep);
    QTemporaryDir dir;
    QList<Record> rows;
    for (int i = 1; i <= 30; ++i)
        rows.append({i, i % 7, QStringLiteral("r%1").arg(i)});
    QVERIFY(makeTable(dir.path(), QStringLiteral("S.DB"), QStringLiteral("K:I,DAY:I,NAME:A20"), rows, 1));
    const QString path = dir.filePath(QStringLiteral("S.DB"));
    SecondaryIndexOptions index;
    index.fields = {QStringLiteral("DAY")};
    QString made, error;
    QVERIFY2(PxFile::createIndex(path, index, &made, &error), qPrintable(error));
    const QString x = dir.filePath(QStringLiteral("S.X02")), y = dir.filePath(QStringLiteral("S.Y02"));
    QCOMPARE(made, x);
    const QByteArray xBefore = readBytes(x), yBefore = readBytes(y);
    {
        // The other program: table and primary index written, the index files untouched.
        QVERIFY(QFile::rename(x, x + QStringLiteral(".away")) && QFile::rename(y, y + QStringLiteral(".away")));
        PxFile other;
        QVERIFY2(other.open(path, true, {}, &error), qPrintable(error));
        if (append) {
            QVERIFY2(other.insert({100, 3, QStringLiteral("fremd")}, nullptr, &error), qPrintable(error));
        } else {
            const Placed first = placedRecords(other).first();
            Record after = first.values;
            after[2] = QStringLiteral("geändert");
            QVERIFY2(other.update(first.handle, first.values, after, nullptr, &error), qPrintable(error));
        }
        other.close();
        QVERIFY(QFile::rename(x + QStringLiteral(".away"), x) && QFile::rename(y + QStringLiteral(".away"), y));
        QCOMPARE(readBytes(x), xBefore);
        QCOMPARE(readBytes(y), yBefore);
        if (stampInStep) {
            QByteArray stamped = xBefore;
            stamped[0x2F] = readBytes(dir.filePath(QStringLiteral("S.PX"))).at(0x2C);
            QVERIFY(writeBytes(x, stamped));
        }
    }
    PxFile f;
    QVERIFY2(f.open(path, true, {}, &error), qPrintable(error));
    QVERIFY2(f.insert({200, 5, QStringLiteral("unser")}, nullptr, &error), qPrintable(error));
    verifyAllIndexes(dir.path(), f);
}

QTEST_GUILESS_MAIN(TestPxSecondary)
#include "tst_pxsecondary.moc"
