// What a table cannot take, refused with a message that names the table and the
// limit, leaving every byte as it was: auto-increment values Borland's engine would
// never hand out, a record past the 65,535 blocks a table can have, and a header that
// counts records its blocks cannot hold.
#include "fixtures.h"

#include "data/paradox/pxfile.h"
#include "data/paradox/pxtable.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace trovix;
using namespace trovix::data;
using namespace trovix::test;
using trovix::data::paradox::PxFile;

// Drives the Paradox table code into writes it must refuse and checks that the refusal costs
// nothing on disk. A case builds a small table in a temporary folder or copies one of the full
// tables in m_full, in several tests overwrites the header's record count, takes a snapshot of the
// folder, tries the action, and compares message and bytes. The snapshot has to come after the
// damage and before the action. initTestCase has to succeed first, because tableAtBlockLimit
// copies what it left in m_full. The last test turns the question round: changes made by other
// processes must not cause a refusal.
class TestPxLimits : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void explicitAutoIncrement_data();
    void explicitAutoIncrement();
    void tableAtBlockLimit_data();
    void tableAtBlockLimit();
    void impossibleRecordCount_data();
    void impossibleRecordCount();
    void countDisagreesWithBlocks_data();
    void countDisagreesWithBlocks();
    void writesRefuseACountTheBlocksDisagreeWith_data();
    void writesRefuseACountTheBlocksDisagreeWith();
    void countCheckFollowsOtherWriters_data();
    void countCheckFollowsOtherWriters();

private:
    QTemporaryDir m_full;     // tables of 65,535 blocks, made once and copied for each case
};

namespace {

// Takes the full contents of every file in the folder, hidden ones too, so that a table is
// compared together with its index files and with anything a write leaves beside it.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> out;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        out.insert(name, readBytes(QDir(folder).filePath(name)));
    return out;
}

// Returns an empty string when nothing changed, otherwise what did, so that a QCOMPARE against
// QString() prints the file at once. The names are compared first: a file added or removed counts
// as a change even if the table's own bytes are the same.
QString unchanged(const QMap<QString, QByteArray> &was, const QString &folder)
{
    const QMap<QString, QByteArray> now = snapshot(folder);
    if (now.keys() != was.keys())
        return QStringLiteral("files now: %1").arg(now.keys().join(u' '));
    for (auto it = was.cbegin(); it != was.cend(); ++it)
        if (now.value(it.key()) != it.value())
            return it.key() + QStringLiteral(" changed");
    return {};
}

// Reads the four bytes from disk, not through an open PxFile, so the answer is what was really
// written. A file too short for them gives 0.
quint32 headerLong(const QString &path, int at)
{
    const QByteArray b = readBytes(path);
    return b.size() >= at + 4 ? qFromLittleEndian<quint32>(b.constData() + at) : 0;
}

// Overwrites four bytes in place without going through PxFile, so nothing else in the table is
// adjusted to match. QVERIFY and QCOMPARE return only from this helper: a failure is recorded, but
// the calling test runs on. The file is closed on return, so a snapshot taken next sees the new
// value.
void patchLong(const QString &path, int at, quint32 v)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite) && f.seek(at));
    char bytes[4];
    qToLittleEndian<quint32>(v, bytes);
    QCOMPARE(f.write(bytes, 4), qint64(4));
}

// 65,535 blocks of 1 KiB, one record of 1,018 bytes each: a table at Paradox's limit
// in 64 MiB. `freeOne` deletes one record so that its block goes on the free list.
QString makeFullTable(const QString &folder, const QString &name, bool keyed, bool freeOne)
{
    FieldList fields;
    QString error;
    if (!parseFieldList(QStringLiteral("K:I,Text:A255,More:A255,Most:A255,Rest:A249"), &fields, &error)) {
        qWarning("%s", qPrintable(error));
        return {};
    }
    paradox::CreateOptions options;
    options.keyFields = keyed ? 1 : 0;
    options.blockSizeKiB = 1;
    const QString path = QDir(folder).filePath(name);
    if (!PxFile::create(path, fields, options, &error)) {
        qWarning("%s", qPrintable(error));
        return {};
    }
    QList<Record> rows;
    rows.reserve(0xFFFF);
    // Keys 0, 2, 4, ... so that a keyed insert of an odd key falls between two records.
    for (int i = 0; i < 0xFFFF; ++i)
        rows.append({2 * i, QStringLiteral("Eintrag %1").arg(i), Value(), Value(), Value()});
    PxFile f;
    // All rows go in as one batch, with the file opened for writing once.
    if (!f.open(path, true, {}, &error) || !f.insertMany(rows, &error)) {
        qWarning("%s", qPrintable(error));
        return {};
    }
    // Guards the table itself: with any other number of blocks the limit would not be reached, and
    // the cases built on it would prove nothing.
    if (f.header().fileBlocks != 0xFFFF) {
        qWarning("%d blocks, not 65535", int(f.header().fileBlocks));
        return {};
    }
    if (freeOne) {
        qint64 handle = -1;
        Record before;
        if (!f.lockShared(&error))
            return {};
        // The callback notes each record it passes and stops at the first key that is not below
        // 5000. Keys are even and ascending, so that is K = 5000, row 2,500 counted from 0: a
        // block inside the chain is freed, not its first or last.
        f.forEachRecord([&](qint64 h, const uchar *r) {
            handle = h;
            before = f.decodeRecord(r);
            return before[0].toInt() < 5000;
        }, &error);
        f.unlock();
        // The record was alone in its block, so removing it empties the block. The handle and the
        // decoded old contents both come from the walk above.
        if (!f.remove(handle, before, &error)) {
            qWarning("%s", qPrintable(error));
            return {};
        }
    }
    return path;
}

// T.DB, keyed: 20 records of 24 bytes, one block of 2 KiB that holds at most 85.
QString makeTwentyRecords(const QString &folder)
{
    // Keys run 0, 2, ... 38, which leaves every odd key free for an insert between two records.
    // The limit of 85 follows from the sizes: 85 x 24 = 2,040 bytes fit in 2 KiB, 86 x 24 = 2,064
    // do not. An empty path tells the caller that the table could not be made.
    QList<Record> rows;
    for (int i = 0; i < 40; i += 2)
        rows.append({i, QStringLiteral("n%1").arg(i)});
    return makeTable(folder, QStringLiteral("T.DB"), QStringLiteral("K:I,Name:A20"), rows, 1)
               ? QDir(folder).filePath(QStringLiteral("T.DB"))
               : QString();
}

// T.DB as a write meets it: keyed in one block (20 records), keyed under an index of
// two levels (16,990 records in 200 blocks), or without a key (200 records in three
// blocks). Keys 0, 2, 4, ...; `records` gets how many.
QString makeCountTable(const QString &folder, const QString &kind, int *records)
{
    // The kinds are plain strings shared with the _data functions. One that matches neither name
    // compared here is taken as the large keyed table, so a new kind needs its own branch.
    const bool keyed = kind != QLatin1String("unkeyed");
    // With 85 records to a block, 16,990 records fill 199 blocks and put 75 in the last, and 200
    // records split into 85, 85 and 30.
    const int n = kind == QLatin1String("keyed, one block") ? 20 : (keyed ? 16990 : 200);
    QList<Record> rows;
    for (int i = 0; i < n; ++i)
        rows.append({2 * i, QStringLiteral("n%1").arg(2 * i)});
    *records = n;
    return makeTable(folder, QStringLiteral("T.DB"), QStringLiteral("K:I,Name:A20"), rows, keyed ? 1 : 0)
               ? QDir(folder).filePath(QStringLiteral("T.DB"))
               : QString();
}

// The first record and its handle.
bool firstRecord(PxFile &f, Record *record, qint64 *handle)
{
    // Success is judged by the handle alone, so the caller must pass one that is not positive,
    // such as -1. An empty table leaves it as it was and the result is false.
    QString error;
    if (!f.lockShared(&error))
        return false;
    f.forEachRecord([&](qint64 h, const uchar *r) {
        *handle = h;
        *record = f.decodeRecord(r);
        // Stops the walk after one record, so the rest of the chain is not read on the way to it.
        return false;
    }, &error);
    f.unlock();
    return *handle > 0;
}

} // namespace

void TestPxLimits::initTestCase()
{
    QVERIFY(m_full.isValid());
    // Building 65,535 blocks is slow, hence once for all cases. PLAIN and KEYED have no block
    // left, FREED has exactly one to give. If one of them cannot be made, Qt Test runs none of the
    // test functions.
    QVERIFY(!makeFullTable(m_full.path(), QStringLiteral("PLAIN.DB"), false, false).isEmpty());
    QVERIFY(!makeFullTable(m_full.path(), QStringLiteral("KEYED.DB"), true, false).isEmpty());
    QVERIFY(!makeFullTable(m_full.path(), QStringLiteral("FREED.DB"), false, true).isEmpty());
}

void TestPxLimits::explicitAutoIncrement_data()
{
    QTest::addColumn<bool>("keyed");
    // Since 0 already means blank, a literal zero is written as INT_MIN here and turned back into
    // 0 by valueOf.
    QTest::addColumn<QList<int>>("given");       // 0: left blank, the table hands out the next
    QTest::addColumn<int>("refusedAt");          // -1: every one goes in
    QTest::addColumn<QString>("says");
    QTest::addColumn<QList<int>>("stored");      // the numbers the table then holds
    QTest::addColumn<int>("counter");            // the header's last handed-out value
    for (const bool keyed : {false, true}) {
        const char *kind = keyed ? "keyed" : "plain";
        // The two blanks become 1 and 2, so the explicit 2 at position 2, counted from 0,
        // collides. What went in before it stays: 1 and 2, with the counter at 2.
        QTest::addRow("%s: a number in use", kind) << keyed << QList<int>{0, 0, 2} << 2 << "value 2 is in use"
                                                   << QList<int>{1, 2} << 2;
        QTest::addRow("%s: negative", kind) << keyed << QList<int>{0, -3} << 1 << "1 or more, not -3" << QList<int>{1} << 1;
        QTest::addRow("%s: zero", kind) << keyed << QList<int>{0, INT_MIN} << 1 << "1 or more, not 0" << QList<int>{1} << 1;
        // The blank gets 1, the explicit 10 lifts the counter to 10, and the next blank continues
        // from there with 11.
        QTest::addRow("%s: above the counter raises it", kind) << keyed << QList<int>{0, 10, 0} << -1 << QString()
                                                               << QList<int>{1, 10, 11} << 11;
        // 5 lies below the counter but no record has it, so it is accepted. The counter must stay
        // at 10: falling back to 5 would lead the table to hand out 10 a second time.
        QTest::addRow("%s: a free number below the counter", kind) << keyed << QList<int>{0, 10, 5} << -1 << QString()
                                                                   << QList<int>{1, 5, 10} << 10;
        // Single writes simply yield 1, 2 and 3. The name speaks of the batch run, which adds an
        // explicit 3 that the same batch has just handed out.
        QTest::addRow("%s: one the table handed out in the same batch", kind)
            << keyed << QList<int>{0, 0, 0} << -1 << QString() << QList<int>{1, 2, 3} << 3;
    }
}

// One write per value, and then all of them again as one batch (all or nothing): a
// refused value leaves the table as it was.
void TestPxLimits::explicitAutoIncrement()
{
    QFETCH(bool, keyed);
    QFETCH(QList<int>, given);
    QFETCH(int, refusedAt);
    QFETCH(QString, says);
    QFETCH(QList<int>, stored);
    QFETCH(int, counter);
    auto valueOf = [](int g) { return g == 0 ? Value() : Value(g == INT_MIN ? 0 : g); };
    // Each pass starts with an empty table of its own, so the numbers count from 1 again.
    for (const bool batch : {false, true}) {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A key is made of the leading fields, so the keyed table needs ID first. The plain one
        // has it second, which also covers a counter field that is not at the start of the record.
        // `id` follows this order.
        const QString fields = keyed ? QStringLiteral("ID:+,Text:A20") : QStringLiteral("Text:A20,ID:+");
        QVERIFY(makeTable(dir.path(), QStringLiteral("A.DB"), fields, {}, keyed ? 1 : 0));
        const QString path = dir.filePath(QStringLiteral("A.DB"));
        const int id = keyed ? 0 : 1;
        PxFile f;
        QString error;
        QVERIFY2(f.open(path, true, {}, &error), qPrintable(error));
        auto row = [&](int g) {
            Record r(2);
            r[id] = valueOf(g);
            r[1 - id] = QStringLiteral("Zeile");
            return r;
        };
        if (batch) {
            // Each batch built here must be refused. Where every single value is acceptable, one
            // repeated number is added: 0, 10, 0 becomes 0, 10, 0, 11, and the 11 clashes with the
            // one given to the third row. The message must then name record 4 of 4, since records
            // are counted from 1 and refusedAt from 0.
            QList<Record> rows;
            for (int g : std::as_const(given))
                rows.append(row(g));
            // A batch that repeats a number is refused as a whole.
            if (refusedAt < 0)
                rows.append(row(stored.last()));
            const QMap<QString, QByteArray> was = snapshot(dir.path());
            QVERIFY(!f.insertMany(rows, &error));
            // The batch names the record it could not take.
            QVERIFY2(error.startsWith(QStringLiteral("record %1 of %2: A.DB: field ID: ").arg(refusedAt < 0 ? rows.size() : refusedAt + 1).arg(rows.size())),
                     qPrintable(error));
            // The rows before the refused one were acceptable by themselves, so this also shows
            // that none of them, and no raised counter, reached the disk.
            QCOMPARE(unchanged(was, dir.path()), QString());
            continue;
        }
        for (int i = 0; i < given.size(); ++i) {
            // Taken anew before each value, because the accepted ones before it have changed the
            // file.
            const QMap<QString, QByteArray> was = snapshot(dir.path());
            error.clear();
            const bool ok = f.insert(row(given[i]), nullptr, &error);
            // With refusedAt at -1 this holds for every position, so all values must go in.
            if (i != refusedAt) {
                QVERIFY2(ok, qPrintable(error));
                continue;
            }
            QVERIFY(!ok);
            QVERIFY2(error.startsWith(QLatin1String("A.DB: field ID: ")) && error.contains(says)
                         && error.contains(QLatin1String("nothing was written")),
                     qPrintable(error));
            QCOMPARE(unchanged(was, dir.path()), QString());
            // Values after the refused one are not tried, but the checks below still run: they
            // show that the earlier records and the counter outlived the refusal.
            break;
        }
        QList<int> ids;
        for (const Record &r : readAll(dir.path(), QStringLiteral("A.DB")))
            ids.append(r[id].toInt());
        // An unkeyed table gives its records as they were entered, such as 1, 10, 5, while
        // `stored` lists them ascending.
        std::sort(ids.begin(), ids.end());
        QCOMPARE(ids, stored);
        // The counter is read from the file while f is still open, so it must have been written
        // with the insert and not held back until close.
        QCOMPARE(int(headerLong(path, 0x49)), counter);
        QVERIFY(f.check().isEmpty());
    }
}

void TestPxLimits::tableAtBlockLimit_data()
{
    QTest::addColumn<QString>("table");
    // The size is how many records to add. A negative sign asks for a key past the last one
    // instead of keys between existing ones.
    QTest::addColumn<int>("records");      // appended in one write
    QTest::addColumn<bool>("fits");
    QTest::newRow("unkeyed append") << "PLAIN.DB" << 1 << false;
    QTest::newRow("keyed insert between two keys") << "KEYED.DB" << 1 << false;
    QTest::newRow("keyed insert past the last key") << "KEYED.DB" << -1 << false;
    QTest::newRow("a freed block is taken again") << "FREED.DB" << 1 << true;
    // One block is free and each record needs a whole one, so the second record has no place. The
    // first must not stay behind either.
    QTest::newRow("a batch one record too long") << "FREED.DB" << 2 << false;
}

void TestPxLimits::tableAtBlockLimit()
{
    QFETCH(QString, table);
    QFETCH(int, records);
    QFETCH(bool, fits);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Matches on the base name, so the index of KEYED.DB is copied along with it.
    for (const QString &name : QDir(m_full.path()).entryList(QDir::Files))
        if (name.startsWith(QFileInfo(table).completeBaseName()))
            QVERIFY(QFile::copy(QDir(m_full.path()).filePath(name), dir.filePath(name)));
    const QString path = dir.filePath(table);
    const QMap<QString, QByteArray> was = snapshot(dir.path());
    PxFile f;
    QString error;
    QVERIFY2(f.open(path, true, {}, &error), qPrintable(error));
    const quint32 before = f.header().numRecords;
    QList<Record> rows;
    // Odd keys 1 and 3 fall between the even ones. 0x7FFFFFF0 lies far above the last key, 2 x
    // 65,534 = 131,068, and so goes to the end of the chain.
    for (int i = 0; i < std::abs(records); ++i)
        rows.append({records < 0 ? 0x7FFFFFF0 : 2 * i + 1, QStringLiteral("neu"), Value(), Value(), Value()});
    const bool ok = rows.size() == 1 ? f.insert(rows.first(), nullptr, &error) : f.insertMany(rows, &error);
    if (fits) {
        QVERIFY2(ok, qPrintable(error));
        QCOMPARE(f.header().numRecords, before + quint32(rows.size()));
        QVERIFY(f.check().isEmpty());
        return;
    }
    QVERIFY(!ok);
    // Only insertMany puts the record's number in front. For two rows the message starts with
    // "record 2 of 2: FREED.DB: the table is full", which also pins down that the first one had
    // found room.
    const QString prefix = rows.size() > 1 ? QStringLiteral("record %1 of %1: ").arg(rows.size()) : QString();
    QVERIFY2(error.startsWith(prefix + table + QStringLiteral(": the table is full")), qPrintable(error));
    QVERIFY2(error.contains(QLatin1String("65535 blocks of 1 KiB")) && error.contains(QLatin1String("65535 records of 1018 bytes"))
                 && error.contains(QLatin1String("nothing was written")),
             qPrintable(error));
    // Closed before the comparison, so that anything written on closing would show as well.
    f.close();
    QCOMPARE(unchanged(was, dir.path()), QString());
}

void TestPxLimits::impossibleRecordCount_data()
{
    QTest::addColumn<quint32>("count");
    QTest::addColumn<QString>("action");
    // 86 is the smallest count that one block of 85 records cannot hold. The two large values lie
    // near the top of the 32-bit range and would be negative if taken as signed.
    for (const quint32 count : {0xFFFFFFFFu, 0xFFFFFF02u, 86u}) {
        for (const char *action : {"read", "check", "append", "edit", "delete", "index"})
            QTest::addRow("%u, %s", count, action) << count << QString::fromLatin1(action);
    }
}

// A keyed table with a secondary index whose header claims more records than its
// blocks can hold: what reads it names the table and the fault, what would write it
// refuses, also through a handle opened before the damage; nothing is sized by the
// count and nothing changes on disk.
void TestPxLimits::impossibleRecordCount()
{
    QFETCH(quint32, count);
    QFETCH(QString, action);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = makeTwentyRecords(dir.path());
    QVERIFY(!path.isEmpty());
    // The index on Name gives each write a second file to keep in step, and the snapshot covers
    // that file too.
    paradox::SecondaryIndexOptions o;
    o.fields = {QStringLiteral("Name")};
    QString error;
    QVERIFY2(PxFile::createIndex(path, o, nullptr, &error), qPrintable(error));
    // Opened while the header still counts 20. The writes below go through this handle, so they
    // are refused only if the header is read again from disk.
    PxFile early;
    QVERIFY2(early.open(path, true, {}, &error), qPrintable(error));
    Record first;
    qint64 handle = -1;
    QVERIFY(early.lockShared(&error));
    // Handle and contents are fetched before the damage, because edit and delete need them and the
    // table cannot be read afterwards.
    QVERIFY(early.forEachRecord([&](qint64 h, const uchar *r) {
        handle = h;
        first = early.decodeRecord(r);
        return false;
    }, &error));
    early.unlock();
    patchLong(path, 6, count);
    // Holds the damaged state, so a silent repair of the count would also be reported as a change.
    const QMap<QString, QByteArray> was = snapshot(dir.path());

    QStringList said;
    if (action == QLatin1String("read")) {
        PxTable t;
        // PxTable may refuse at open or only at the first record; either is accepted as long as
        // lastError explains it. PxFile has to refuse at open.
        QVERIFY(!t.open(dir.path(), QStringLiteral("T.DB")) || !t.first());
        said << t.lastError();
        PxFile f;
        QVERIFY(!f.open(path, false, {}, &error));
        said << error;
    } else if (action == QLatin1String("check")) {
        said << early.check();
    } else if (action == QLatin1String("append")) {
        QVERIFY(!early.insert({5, QStringLiteral("x")}, nullptr, &error));
        said << error;
    } else if (action == QLatin1String("edit")) {
        Record after = first;
        after[1] = QStringLiteral("neu");
        QVERIFY(!early.update(handle, first, after, nullptr, &error));
        said << error;
    } else if (action == QLatin1String("delete")) {
        QVERIFY(!early.remove(handle, first, &error));
        said << error;
    } else {
        // Here the damaged table is met afresh by createIndex, with the same field and a second
        // index name.
        early.close();
        o.name = QStringLiteral("Zweit");
        QVERIFY(!PxFile::createIndex(path, o, nullptr, &error));
        said << error;
    }
    for (const QString &s : std::as_const(said)) {
        // The findings of check() need not name the table, as its caller knows which one it asked
        // about.
        QVERIFY2(s.contains(QLatin1String("T.DB")) || action == QLatin1String("check"), qPrintable(s));
        QVERIFY2(s.contains(QStringLiteral("counts %1 records").arg(count)) && s.contains(QLatin1String("at most 85")),
                 qPrintable(s));
    }
    early.close();
    QCOMPARE(unchanged(was, dir.path()), QString());
}

void TestPxLimits::countDisagreesWithBlocks_data()
{
    QTest::addColumn<quint32>("count");
    QTest::addColumn<QString>("action");
    // All three are below 85, so the limit on what the blocks can hold does not catch them. Only
    // counting the 20 records does: one too few, one too many, and a table that claims to be
    // empty.
    for (const quint32 count : {19u, 21u, 0u}) {
        for (const char *action : {"scan", "dump", "check", "insert without its index"})
            QTest::addRow("%u, %s", count, action) << count << QString::fromLatin1(action);
    }
}

// A count its blocks could hold, but not the one they hold: a read of the whole table
// names the table as damaged, and so does a write that walks the chain.
void TestPxLimits::countDisagreesWithBlocks()
{
    QFETCH(quint32, count);
    QFETCH(QString, action);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = makeTwentyRecords(dir.path());
    QVERIFY(!path.isEmpty());
    patchLong(path, 6, count);
    QString said;
    if (action == QLatin1String("scan")) {
        PxTable t;
        // Opening must succeed, as the count is possible by itself. The mismatch comes out when
        // the records are read.
        QVERIFY(t.open(dir.path(), QStringLiteral("T.DB")));
        QVERIFY(!t.first());
        said = t.lastError();
    } else if (action == QLatin1String("dump")) {
        QByteArray out, err;
        QCOMPARE(runTool(tableToolPath(), {QStringLiteral("dump"), path}, &out, &err), 1);
        said = QString::fromUtf8(err);
    } else if (action == QLatin1String("check")) {
        PxFile f;
        QString error;
        QVERIFY(f.open(path, false, {}, &error));
        said = f.check().join(u'|');
    } else {
        // Without its .PX the write finds the place by walking the chain, and rebuilds it.
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("T.PX"))));
        // Taken after T.PX is gone, so an index rebuilt by the refused insert would show up as a
        // new file.
        const QMap<QString, QByteArray> was = snapshot(dir.path());
        PxFile f;
        QString error;
        QVERIFY(f.open(path, true, {}, &error));
        QVERIFY(!f.insert({5, QStringLiteral("x")}, nullptr, &error));
        said = error;
        f.close();
        QCOMPARE(unchanged(was, dir.path()), QString());
    }
    QVERIFY2(said.contains(QLatin1String("T.DB")) || action == QLatin1String("check"), qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("counts %1 records, the blocks hold 20").arg(count)), qPrintable(said));
}

void TestPxLimits::writesRefuseACountTheBlocksDisagreeWith_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("action");
    // 0 is not "no difference" but a header that counts no records at all.
    QTest::addColumn<int>("off");      // the header's count against the records: -1, +1; 0 counts none
    const QStringList all = {QStringLiteral("append at the end"), QStringLiteral("batch append"), QStringLiteral("edit"),
                             QStringLiteral("delete"), QStringLiteral("tool append"),
                             QStringLiteral("append after a write of this process")};
    for (const QString &kind : {QStringLiteral("keyed, one block"), QStringLiteral("keyed, two index levels"),
                                QStringLiteral("unkeyed")}) {
        // Only a keyed table has an order to insert into, so the unkeyed kind goes without this
        // action. That makes 7 actions for each keyed kind and 6 for the other, each with three
        // counts: 60 cases.
        QStringList actions = all;
        if (kind != QLatin1String("unkeyed"))
            actions.insert(1, QStringLiteral("insert between two keys"));
        for (const QString &action : std::as_const(actions))
            for (const int off : {-1, 1, 0})
                QTest::addRow("%s, %s, %s", qPrintable(kind), qPrintable(action),
                              off == 0 ? "counts none" : (off < 0 ? "one too few" : "one too many"))
                    << kind << action << off;
    }
}

// Writes that find their place without walking the chain (through the .PX, at the end
// of the chain, at a record's handle) refuse a table whose header counts other records
// than its blocks hold, as the writes that walk it do, and leave every byte as it was.
void TestPxLimits::writesRefuseACountTheBlocksDisagreeWith()
{
    QFETCH(QString, kind);
    QFETCH(QString, action);
    QFETCH(int, off);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    int records = 0;
    const QString path = makeCountTable(dir.path(), kind, &records);
    QVERIFY(!path.isEmpty());
    // Above every key in the table: with 20 records the last key is 38 and this is 140.
    const int pastTheEnd = 2 * records + 100;
    QString error;
    // A correct write comes first and its handle is closed before the damage. Whatever this
    // process may remember of that write must not let the next one through. It uses the key just
    // below pastTheEnd, which leaves that one free, and `records` grows to match the blocks.
    if (action == QLatin1String("append after a write of this process")) {
        PxFile f;
        QVERIFY2(f.open(path, true, {}, &error), qPrintable(error));
        QVERIFY2(f.insert({pastTheEnd - 1, QStringLiteral("vorher")}, nullptr, &error), qPrintable(error));
        ++records;
    }
    // With 20 records this gives 19, 21 or 0; after the earlier write of this process, 20, 22 or
    // 0.
    const quint32 count = off == 0 ? 0u : quint32(records + off);
    patchLong(path, 6, count);
    const QMap<QString, QByteArray> was = snapshot(dir.path());
    QString said;
    if (action == QLatin1String("tool append")) {
        QByteArray out, err;
        const QByteArray line = QStringLiteral(R"({"K":%1,"Name":"x"})").arg(pastTheEnd).toUtf8() + "\n";
        QVERIFY(runTool(tableToolPath(), {QStringLiteral("append"), path}, &out, &err, line) != 0);
        said = QString::fromUtf8(err);
    } else {
        PxFile f;
        QVERIFY2(f.open(path, true, {}, &error), qPrintable(error));
        Record first;
        qint64 handle = -1;
        // Fetching one record must still work here, as the walk stops before it could compare the
        // count.
        QVERIFY(firstRecord(f, &first, &handle));
        // Starts as true, so that only a write that really returned false passes.
        bool written = true;
        if (action == QLatin1String("append at the end") || action == QLatin1String("append after a write of this process")) {
            written = f.insert({pastTheEnd, QStringLiteral("x")}, nullptr, &error);
        } else if (action == QLatin1String("insert between two keys")) {
            written = f.insert({5, QStringLiteral("x")}, nullptr, &error);
        } else if (action == QLatin1String("batch append")) {
            written = f.insertMany({{pastTheEnd, QStringLiteral("x")}, {pastTheEnd + 1, QStringLiteral("y")}}, &error);
        } else if (action == QLatin1String("edit")) {
            Record after = first;
            after[1] = QStringLiteral("neu");
            written = f.update(handle, first, after, nullptr, &error);
        } else {
            // Catches a misspelt action, which would otherwise run as a delete.
            QCOMPARE(action, QStringLiteral("delete"));
            written = f.remove(handle, first, &error);
        }
        QVERIFY2(!written, "the write went into a table whose count disagrees with its blocks");
        said = error;
    }
    QVERIFY2(said.contains(QLatin1String("T.DB")), qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("counts %1 records, the blocks hold %2").arg(count).arg(records)),
             qPrintable(said));
    QVERIFY2(said.contains(QLatin1String("damaged")), qPrintable(said));
    QCOMPARE(unchanged(was, dir.path()), QString());
}

void TestPxLimits::countCheckFollowsOtherWriters_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("meanwhile");
    for (const QString &kind : {QStringLiteral("keyed, one block"), QStringLiteral("unkeyed")})
        for (const char *meanwhile : {"one record appended", "100 records appended (new blocks)",
                                      "the first record deleted", "three records deleted and 90 appended"})
            QTest::addRow("%s, %s", qPrintable(kind), meanwhile) << kind << QString::fromLatin1(meanwhile);
}

// What another process of ours writes between two writes of this one keeps the count
// and the blocks in step: the check of the count lets the next write through.
void TestPxLimits::countCheckFollowsOtherWriters()
{
    QFETCH(QString, kind);
    QFETCH(QString, meanwhile);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    int records = 0;
    const QString path = makeCountTable(dir.path(), kind, &records);
    QVERIFY(!path.isEmpty());
    PxFile f;
    QString error;
    QVERIFY2(f.open(path, true, {}, &error), qPrintable(error));
    // The first write through f, made before anyone else touches the table. The same handle is
    // used again after the others have written, so whatever it keeps about the count has to follow
    // their changes.
    QVERIFY2(f.insert({100000, QStringLiteral("erste")}, nullptr, &error), qPrintable(error));
    ++records;
    // Runs the table tool as a process of its own, with one JSON record per line on its input.
    // Keys start at 200,000, above the 100,000 written before and below the 300,000 written last.
    auto append = [&](int from, int count) {
        QByteArray lines;
        for (int i = 0; i < count; ++i)
            lines += QStringLiteral(R"({"K":%1,"Name":"a"})").arg(200000 + from + i).toUtf8() + "\n";
        QByteArray out, err;
        return runTool(tableToolPath(), {QStringLiteral("append"), path}, &out, &err, lines) == 0;
    };
    // Deletion needs a helper program as well, so that it too happens outside this process. One
    // that crashes, reports an error or takes over a minute counts as failed.
    auto removeFirst = [&](int count) {
        QProcess p;
        p.start(QStringLiteral(PXWORKER), {QStringLiteral("remove"), path, QString::number(count)});
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    if (meanwhile == QLatin1String("one record appended")) {
        QVERIFY(append(0, 1));
        records += 1;
    } else if (meanwhile == QLatin1String("100 records appended (new blocks)")) {
        // More than one block's worth of 85, so at least one new block joins the chain whatever
        // room the last one had.
        QVERIFY(append(0, 100));
        records += 100;
    } else if (meanwhile == QLatin1String("the first record deleted")) {
        QVERIFY(removeFirst(1));
        records -= 1;
    } else {
        // Three deleted and 90 added: the count rises by 87. A check that only looked for growth
        // or only for shrinking would miss half of this.
        QVERIFY(removeFirst(3));
        QVERIFY(append(0, 90));
        records += 87;
    }
    QVERIFY2(f.insert({300000, QStringLiteral("danach")}, nullptr, &error), qPrintable(error));
    ++records;
    // For the keyed table and this last case: 20 + 1 - 3 + 90 + 1 = 109.
    QCOMPARE(f.header().numRecords, quint32(records));
    QCOMPARE(f.check(), QStringList());
}

QTEST_GUILESS_MAIN(TestPxLimits)
#include "tst_pxlimits.moc"
