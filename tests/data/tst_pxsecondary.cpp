// Secondary indexes, stamps and key order beside Borland's engine: every write keeps
// the .Xnn/.Ynn and .XGn/.YGn files listing exactly the table's records in the
// index's order (read here on their own, and compared with a sort done here), or is
// refused and leaves every file as it was.
#include "fixtures.h"

#include "data/paradox/pxcollation.h"
#include "data/paradox/pxfile.h"
#include "data/paradox/pxfile_p.h"

#include <QDate>
#include <QDir>
#include <QSet>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <random>
#include <cstring>

using namespace trovix;
using namespace trovix::data;
using namespace trovix::data::paradox;
using namespace trovix::test;

namespace {

QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> out;
    for (const QString &name : QDir(folder).entryList(QDir::Files))
        out.insert(name, readBytes(QDir(folder).filePath(name)));
    return out;
}

quint16 u16(const QByteArray &b, int at) { return quint16(uchar(b[at]) | (uchar(b[at + 1]) << 8)); }
qint16 s16(const QByteArray &b, int at) { return qint16(u16(b, at)); }
quint32 bigShort(const QByteArray &b, int at) { return ((quint32(uchar(b[at])) << 8) | uchar(b[at + 1])) ^ 0x8000; }

// The secondary index files beside a table, by their own names.
QStringList indexFiles(const QString &folder, const QString &base, const QString &kind)
{
    QStringList out;
    for (const QString &name : QDir(folder).entryList(QDir::Files))
        if (name.startsWith(base + QLatin1Char('.'), Qt::CaseInsensitive)
            && name.mid(base.size() + 1, 1).compare(kind, Qt::CaseInsensitive) == 0)
            out.append(name);
    return out;
}

struct TableRecord {
    QByteArray bytes;
    Record values;
    quint32 block;
};

// The table's records with their blocks, read through the engine.
QList<TableRecord> tableRecords(PxFile &f)
{
    QList<TableRecord> out;
    QString error;
    if (!f.lockShared(&error))
        return out;
    f.forEachRecord([&](qint64 handle, const uchar *r) {
        out.append({QByteArray(reinterpret_cast<const char *>(r), f.header().recordSize), f.decodeRecord(r),
                    quint32((handle - f.header().headerSize) / f.header().blockSize()) + 1});
        return true;
    }, &error);
    f.unlock();
    return out;
}

// Reads one .X file on its own: its header's field numbers, and its records by walking
// the block chain; then checks them against the table sorted here, its .Y file against
// its blocks, and the stamps against the table's.
void verifyIndex(const QString &folder, const QString &xName, const QString &yName, PxFile &table, bool ours)
{
    const QByteArray x = readBytes(QDir(folder).filePath(xName));
    const QByteArray y = readBytes(QDir(folder).filePath(yName));
    QVERIFY2(x.size() >= 0x800 && y.size() >= 0x800, qPrintable(xName));
    const int rs = u16(x, 0), hs = u16(x, 2), bs = uchar(x[5]) * 1024;
    const int nFields = u16(x, 0x21), keyFields = u16(x, 0x23);
    const int secCount = keyFields - table.header().keyFields;
    QVERIFY(secCount >= 1);
    // Field numbers follow the field names, which follow the table name.
    int pos = 0x78 + 2 * nFields + 4 + 4 * nFields + (uchar(x[0x39]) >= 12 ? 261 : 79);
    for (int i = 0; i < nFields; ++i)
        pos = x.indexOf('\0', pos) + 1;
    QList<int> secFields;
    for (int i = 0; i < secCount; ++i)
        secFields.append(u16(x, pos + 2 * i) - 1);

    // What the index must list: the table sorted here by the index fields, then the key.
    QList<TableRecord> records = tableRecords(table);
    const QList<PxField> &fields = table.fields();
    std::stable_sort(records.begin(), records.end(), [&](const TableRecord &a, const TableRecord &b) {
        for (int f : secFields) {
            const int c = compareValues(a.values[f], b.values[f]);
            if (c)
                return c < 0;
        }
        for (int f = 0; f < table.header().keyFields; ++f) {
            const int c = compareValues(a.values[f], b.values[f]);
            if (c)
                return c < 0;
        }
        return false;
    });
    QList<QByteArray> expected;
    for (const TableRecord &r : records) {
        QByteArray e;
        for (int f : secFields)
            e += r.bytes.mid(fields[f].offset, fields[f].bytes);
        for (int f = 0; f < table.header().keyFields; ++f)
            e += r.bytes.mid(fields[f].offset, fields[f].bytes);
        e += char((r.block >> 8) ^ 0x80);
        e += char(r.block & 0xFF);
        expected.append(e);
    }

    QList<QByteArray> listed;
    QList<QPair<quint32, QByteArray>> firstKeys;
    for (quint32 b = u16(x, 0x0E), steps = 0; b; ++steps) {
        QVERIFY2(steps <= u16(x, 0x0C), "the .X chain loops");
        const int at = hs + int(b - 1) * bs;
        const int add = s16(x, at + 4);
        const int n = add < 0 ? 0 : add / rs + 1;
        if (n)
            firstKeys.append({b, x.mid(at + 6, rs - 2)});
        for (int i = 0; i < n; ++i)
            listed.append(x.mid(at + 6 + i * rs, rs));
        b = u16(x, at);
    }
    QCOMPARE(listed.size(), expected.size());
    for (int i = 0; i < listed.size(); ++i)
        QVERIFY2(listed[i] == expected[i], qPrintable(QStringLiteral("%1 entry %2").arg(xName).arg(i + 1)));
    QCOMPARE(quint32(u16(x, 6) | (u16(x, 8) << 16)), quint32(expected.size()));

    // The .Y leads to every .X block by its first key, in chain order.
    const int prs = u16(y, 0), yhs = u16(y, 2), ybs = uchar(y[5]) * 1024, kl = rs - 2;
    QCOMPARE(prs, kl + 6);
    QList<QPair<quint32, QByteArray>> leaves;
    std::function<void(quint32, int)> walk = [&](quint32 b, int level) {
        const int at = yhs + int(b - 1) * ybs;
        const int add = s16(y, at + 4);
        for (int i = 0; add >= 0 && i <= add / prs; ++i) {
            const int e = at + 6 + i * prs;
            if (level > 1)
                walk(bigShort(y, e + kl), level - 1);
            else
                leaves.append({bigShort(y, e + kl), y.mid(e, kl)});
        }
    };
    if (u16(y, 0x0C))
        walk(u16(y, 0x1E), uchar(y[0x20]));
    else
        QCOMPARE(u16(y, 0x1E), quint16(1));   // an empty index names block 1 as root
    QCOMPARE(leaves, firstKeys);

    // Stamps in step: every .X carries the .PX's stamp (in all of Borland's samples);
    // after a write of ours that is the table's change count, the .X carries the
    // table's second count, and the .Y the .X's own.
    const QByteArray db = readBytes(table.path());
    const QByteArray px = readBytes(PxFile::companion(table.path(), QStringLiteral(".PX")));
    QCOMPARE(uchar(x[0x2F]), uchar(px[0x2C]));
    if (!ours)
        return;
    QCOMPARE(uchar(px[0x2C]), uchar(db[0x2D]));
    QCOMPARE(uchar(x[0x2E]), uchar(db[0x2E]));
    QCOMPARE(uchar(y[0x2C]), uchar(x[0x2D]));
}

void verifyAllIndexes(const QString &folder, PxFile &table, bool ours = true)
{
    const QString base = QFileInfo(table.path()).completeBaseName();
    for (const QString &xName : indexFiles(folder, base, QStringLiteral("X"))) {
        QString yName = xName;
        yName[base.size() + 1] = xName.at(base.size() + 1).isUpper() ? QLatin1Char('Y') : QLatin1Char('y');
        verifyIndex(folder, xName, yName, table, ours);
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(table.check(), QStringList());
}

// A value for field `f` that the table does not hold yet (numbers) or another record's
// (the rest), so that appends and edits move entries around in every index.
Value freshValue(const PxField &f, int field, int n, const QList<TableRecord> &records)
{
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


// The .PX read on its own: one chain through every block from the header's first to
// its last, every entry above the leaves naming its block's first key and the sum of
// its counts, the leaves naming every data block that holds records in chain order
// with its first key and count (what building the index anew gives, entry for entry),
// and the header counting every entry.
void verifyPrimaryIndex(PxFile &table, bool ours = true)
{
    const QByteArray db = readBytes(table.path());
    const QByteArray px = readBytes(PxFile::companion(table.path(), QStringLiteral(".PX")));
    QVERIFY(px.size() >= 0x800);
    const int prs = u16(px, 0), hs = u16(px, 2), bs = uchar(px[5]) * 1024, kl = prs - 6;
    const int blocks = u16(px, 0x0C);
    if (ours)
        QCOMPARE(uchar(px[0x2C]), uchar(db[0x2D]));
    if (blocks == 0)
        return;
    QSet<quint32> seen;
    quint32 last = 0;
    for (quint32 b = u16(px, 0x0E); b; b = u16(px, hs + int(b - 1) * bs)) {
        QVERIFY2(b <= quint32(blocks) && !seen.contains(b), "the .PX chain is broken");
        QCOMPARE(u16(px, hs + int(b - 1) * bs + 2), quint16(last));
        seen.insert(b);
        last = b;
    }
    QCOMPARE(seen.size(), blocks);
    QCOMPARE(u16(px, 0x10), quint16(last));

    struct Leaf {
        quint32 block;
        QByteArray key;
        quint32 count;
        bool operator==(const Leaf &o) const { return block == o.block && key == o.key && count == o.count; }
    };
    QList<Leaf> expected;
    const int rs = u16(db, 0), dhs = u16(db, 2), dbs = uchar(db[5]) * 1024;
    for (quint32 b = u16(db, 0x0E), steps = 0; b && steps < 70000; b = u16(db, dhs + int(b - 1) * dbs), ++steps) {
        const int add = s16(db, dhs + int(b - 1) * dbs + 4);
        if (add >= 0)
            expected.append({b, db.mid(dhs + int(b - 1) * dbs + 6, kl), std::min<quint32>(add / rs + 1, 0xFFFF)});
    }
    QList<Leaf> leaves;
    int entries = 0;
    bool sound = true;
    // Gives the first key and the sum of the counts under block b.
    std::function<QPair<QByteArray, quint32>(quint32, int)> walk = [&](quint32 b, int level) -> QPair<QByteArray, quint32> {
        const int at = hs + int(b - 1) * bs;
        const int add = s16(px, at + 4);
        quint32 sum = 0;
        QByteArray first;
        if (add < 0 || add % prs) {
            sound = false;
            return {};
        }
        for (int i = 0; i <= add / prs; ++i) {
            const int e = at + 6 + i * prs;
            ++entries;
            const QByteArray key = px.mid(e, kl);
            const quint32 stat = bigShort(px, e + kl + 2);
            if (level > 1) {
                const auto below = walk(bigShort(px, e + kl), level - 1);
                if (below.first != key || below.second != stat)
                    sound = false;
            } else {
                leaves.append({bigShort(px, e + kl), key, stat});
            }
            if (i == 0)
                first = key;
            sum += stat;
        }
        return {first, std::min<quint32>(sum, 0xFFFF)};
    };
    walk(u16(px, 0x1E), uchar(px[0x20]));
    QVERIFY2(sound, "an entry above the leaves does not name its block's first key and sum");
    QCOMPARE(leaves.size(), expected.size());
    for (int i = 0; i < leaves.size(); ++i)
        QVERIFY2(leaves[i] == expected[i], qPrintable(QStringLiteral("leaf entry %1").arg(i + 1)));
    QCOMPARE(quint32(u16(px, 6) | (u16(px, 8) << 16)), quint32(entries));
}

// A random value of a field's type; `unique` draws from a range wide enough for keys.
Value randomValue(const PxField &f, quint32 r)
{
    switch (f.def.type) {
    case FieldType::Short:
        return int(r % 30000);
    case FieldType::Long:
    case FieldType::AutoInc:
        return int(1 + r % 90000000);
    case FieldType::Number:
    case FieldType::Currency:
        return double(r % 1000000) / 4;
    case FieldType::Date:
        return QDate(2000, 1, 1).addDays(int(r % 9000));
    case FieldType::Alpha: {
        QString t;
        for (int i = 0; i < std::min(f.def.size, 8); ++i)
            t += QChar(char16_t(i == 0 ? u'A' + (r >> 3) % 26 : u'0' + ((r >> (i * 3)) + i) % 10));
        return t;
    }
    case FieldType::Logical:
        return bool(r & 1);
    default:
        return Value();
    }
}

struct Placed {
    qint64 handle;
    Record values;
};

QList<Placed> placedRecords(PxFile &f)
{
    QList<Placed> out;
    QString error;
    if (!f.lockShared(&error))
        return out;
    f.forEachRecord([&](qint64 handle, const uchar *r) {
        out.append({handle, f.decodeRecord(r)});
        return true;
    }, &error);
    f.unlock();
    return out;
}

QString keyOf(const Record &r, int keyFields)
{
    QStringList parts;
    for (int i = 0; i < keyFields; ++i)
        parts.append(r.value(i).toString());
    return parts.join(QChar(1));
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
    void randomWritesKeepIndexes_data();
    void randomWritesKeepIndexes();
    void oneWriteChangesFewBlocks();
    void emptiedIndexBlockGoesToFreeList();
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
    const QString path = copyFixture(sample, dir.path());
    PxFile f;
    QString error;
    QVERIFY2(f.open(path, true, {}, &error), qPrintable(error));
    verifyAllIndexes(dir.path(), f, false);   // Borland's own files pass the same reading
    if (QTest::currentTestFailed())
        return;
    const QList<PxField> fields = f.fields();
    const int keyFields = f.header().keyFields;
    // Appends: fresh keys, the other fields from existing records in reverse.
    for (int n = 0; n < 3; ++n) {
        const QList<TableRecord> records = tableRecords(f);
        Record r = records.isEmpty() ? Record(fields.size()) : records[((records.size() - 1 - n) % records.size() + records.size()) % records.size()].values;
        for (int i = 0; i < fields.size(); ++i) {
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
        qint64 handle = -1;
        f.lockShared(&error);
        f.forEachRecord([&](qint64 h, const uchar *) { handle = h; return false; }, &error);
        f.unlock();
        const Record before = records.first().values;
        Record after = before;
        for (int i = keyFields; i < fields.size(); ++i)
            if (!isBlobType(fields[i].def.type))
                after[i] = records.last().values[i];
        qint64 moved = 0;
        QVERIFY2(f.update(handle, before, after, &moved, &error), qPrintable(error));
        verifyAllIndexes(dir.path(), f);
        if (QTest::currentTestFailed())
            return;
        Record rekeyed = after;
        rekeyed[0] = freshValue(fields[0], 0, 50, records);
        QVERIFY2(f.update(moved, after, rekeyed, &moved, &error), qPrintable(error));
        verifyAllIndexes(dir.path(), f);
        if (QTest::currentTestFailed())
            return;
    }
    // Deletes: the first record, twice.
    for (int n = 0; n < 2; ++n) {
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
    const QString path = copyFixture(sample, dir.path());
    if (patchFile.startsWith(QLatin1Char('-'))) {
        QVERIFY(QFile::remove(dir.filePath(patchFile.mid(1))));
    } else if (!patchFile.isEmpty()) {
        QFile p(dir.filePath(patchFile));
        QVERIFY(p.open(QIODevice::ReadWrite));
        p.seek(offset);
        p.write(bytes);
    }
    const auto before = snapshot(dir.path());
    PxFile f;
    QString error;
    QVERIFY2(f.open(path, true, {}, &error), qPrintable(error));
    Record r(f.fields().size());
    const int free = f.fields().size() > 1 ? 1 : 0;
    r[free] = f.fields()[free].def.type == FieldType::Alpha ? Value(QStringLiteral("x")) : Value(7);
    QVERIFY(!f.insert(r, nullptr, &error));
    QVERIFY2(error.contains(QLatin1String("secondary index")) && error.contains(reason), qPrintable(error));
    QCOMPARE(snapshot(dir.path()), before);
    // Damage is a fault of the table; a kind of index not kept here is not.
    const QStringList faults = f.check();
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
    QTest::newRow("ascii: capitals first") << QByteArray("ascii") << false << QByteArray("Banana") << QByteArray("apple") << less;
    QTest::newRow("ascii: punctuation by byte") << QByteArray("ascii") << false << QByteArray("--") << QByteArray("AB") << less;
    QTest::newRow("ascii: umlaut by byte") << QByteArray("ascii") << false << QByteArray("M\xFCller") << QByteArray("Mz") << greater;
    QTest::newRow("intl: letters whatever their case") << QByteArray("ANSII850") << false << QByteArray("apple") << QByteArray("Banana") << less;
    QTest::newRow("intl: shorter first") << QByteArray("ANSII850") << false << QByteArray("Aptos") << QByteArray("Aptos X") << less;
    QTest::newRow("intl: digits before letters") << QByteArray("intl") << false << QByteArray("Zimmer 9") << QByteArray("Zimmer A") << less;
    QTest::newRow("intl: decided before the umlaut") << QByteArray("ANSIINTL") << false << QByteArray("M\xFCller") << QByteArray("Nagel") << less;
    QTest::newRow("intl: umlaut decides") << QByteArray("ANSIINTL") << false << QByteArray("M\xFCller") << QByteArray("Mueller") << unknown;
    QTest::newRow("intl: case tie") << QByteArray("ANSII850") << false << QByteArray("abc") << QByteArray("ABC") << unknown;
    QTest::newRow("intl: punctuation decides") << QByteArray("intl850") << false << QByteArray("A-B") << QByteArray("AB") << unknown;
    QTest::newRow("intl: equal") << QByteArray("ANSII850") << false << QByteArray("Gr\xFC\xDF") << QByteArray("Gr\xFC\xDF") << equal;
    QTest::newRow("case-insensitive: case tie is equal") << QByteArray("DBWINUS0") << true << QByteArray("ab") << QByteArray("AB") << equal;
    QTest::newRow("case-insensitive: dash before letters") << QByteArray("DBWINUS0") << true << QByteArray("--") << QByteArray("ab") << less;
    QTest::newRow("case-insensitive: underscore unknown") << QByteArray("DBWINUS0") << true << QByteArray("_") << QByteArray("a") << unknown;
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
    QVERIFY(hasAlphaPart(parts));
    QVERIFY(c.kind() != KeyCollation::Kind::Unknown);
    const QList<TableRecord> records = tableRecords(f);
    QVERIFY(records.size() >= 2);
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
    r[1] = QStringLiteral("Anna");
    r[5] = QStringLiteral("Bonn");
    QVERIFY2(f.insert(r, nullptr, &error), qPrintable(error));
    QCOMPARE(f.check(), QStringList());
    // Borland's index from before the append, as a program that does not keep it leaves it.
    QFile::remove(dir.filePath(QStringLiteral("CUSTOMER.X06")));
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
    j.sizes[0] = before.value(QStringLiteral("CUSTOMER.DB")).size();
    j.sizes[1] = before.value(QStringLiteral("CUSTOMER.MB")).size();
    j.sizes[2] = before.value(QStringLiteral("CUSTOMER.PX")).size();
    j.regions.append({0, 0, before.value(QStringLiteral("CUSTOMER.DB")).left(0x800)});
    const QByteArray garbage(3000, 'x');
    quint8 index = 3;
    for (const QString &name : {QStringLiteral("CUSTOMER.X06"), QStringLiteral("CUSTOMER.Y06")}) {
        const qint64 size = before.value(name).size();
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
    QVERIFY2(f.lockShared(&error), qPrintable(error));
    f.unlock();
    f.close();
    QCOMPARE(snapshot(dir.path()), before);
    // A journal naming a file outside the table's folder is not a journal of ours.
    Journal evil = j;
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
    const QString path = copyFixture(QStringLiteral("areas/ZIPCODES.DB"), dir.path());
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
    // The stamp, the last leaf's count (30 to 31) and the root's sum (8409 to 8410).
    const int lastLeafCount = hs + 4 * bs + 6 + 133 * prs + kl + 3;
    const int rootSum = hs + 2 * bs + 6 + 3 * prs + kl + 3;
    QCOMPARE(differing, QList<int>({0x2C, rootSum, lastLeafCount}));
    QCOMPARE(uchar(ours[0x2C]), uchar(readBytes(path)[0x2D]));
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
    QCOMPARE(uchar(px[0x20]), uchar(1));
}


void TestPxSecondary::randomWritesKeepIndexes_data()
{
    QTest::addColumn<QString>("sample");      // empty: a table created here
    QTest::addColumn<QString>("fields");
    QTest::addColumn<int>("grow");            // records added first, in batches of 2000
    QTest::addColumn<int>("steps");
    QTest::addColumn<quint32>("seed");
    if (haveFixtures()) {
        QTest::newRow("CUSTOMER") << "db/CUSTOMER.DB" << QString() << 0 << 60 << 11u;
        QTest::newRow("C, two indexes") << "joins/C.DB" << QString() << 0 << 60 << 12u;
        QTest::newRow("fk4, composite") << "joins/fk4.db" << QString() << 0 << 60 << 13u;
        QTest::newRow("AREACODES, case-insensitive composite") << "db/AREACODES.DB" << QString() << 0 << 40 << 14u;
        QTest::newRow("fk1, empty indexes") << "joins/fk1.db" << QString() << 0 << 40 << 15u;
        // Enough entries that the .X has more blocks than one .Y block lists.
        QTest::newRow("C grown to two .Y levels") << "joins/C.DB" << QString() << 24000 << 25 << 16u;
    }
    // Long keys in small blocks: the .PX grows three levels and more.
    QTest::newRow("created, deep primary index") << QString() << QStringLiteral("Name:A200,N:I,Tag:D") << 600 << 60 << 17u;
    QTest::newRow("created, two key fields") << QString() << QStringLiteral("K:I,Name:A120,N:I") << 2000 << 60 << 18u;
}

// Random appends, batches, edits, key moves and deletes; after each the .PX and every
// .X/.Y read on their own must list exactly the table's records, and check is clean.
void TestPxSecondary::randomWritesKeepIndexes()
{
    QFETCH(QString, sample);
    QFETCH(QString, fields);
    QFETCH(int, grow);
    QFETCH(int, steps);
    QFETCH(quint32, seed);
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
        path = copyFixture(sample, dir.path());
    }
    PxFile f;
    QString error;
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
void TestPxSecondary::oneWriteChangesFewBlocks()
{
    TROVIX_NEED_FIXTURES();
    QTemporaryDir dir;
    const QString path = copyFixture(QStringLiteral("joins/C.DB"), dir.path());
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
// entry, and later writes go on from there.
void TestPxSecondary::emptiedIndexBlockGoesToFreeList()
{
    TROVIX_NEED_FIXTURES();
    QTemporaryDir dir;
    const QString path = copyFixture(QStringLiteral("joins/C.DB"), dir.path());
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
}

QTEST_GUILESS_MAIN(TestPxSecondary)
#include "tst_pxsecondary.moc"
