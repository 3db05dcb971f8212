// A write cut off at each of its system calls in turn: an append to a keyed table with a
// secondary index (and blobs) is killed just before every call that changes a file.
// A reader that never writes sees the table as it was, its indexes included (no index
// of the cut-off write beside the data of before); the next writer puts the cut-off
// write back and writes its own, and nothing is kept aside.
#include "fixtures.h"
#include "hookedprocess.h"
#include "indexreading.h"

#include "data/paradox/pxdiskindex.h"
#include "data/paradox/pxfile.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace trovix;
using namespace trovix::data;
using namespace trovix::test;
using trovix::data::paradox::PxFile;

class TestPxCrashPoints : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killedAtEveryWrite_data();
    void killedAtEveryWrite();
    void rollbackRestoresEveryByte_data();
    void rollbackRestoresEveryByte();
    void writeOrderOfOneWrite_data();
    void writeOrderOfOneWrite();
    void tornBlockIsKeptAside_data();
    void tornBlockIsKeptAside();
    void tornBlockPastTheEndLeavesTheTable_data();
    void tornBlockPastTheEndLeavesTheTable();
};

namespace {

const QString kTable = QStringLiteral("T.DB");

using Key = QPair<int, int>;

// The records (WORKER, SEQ) as a reader sees them; false, with the reason, where a
// record is not whole or the table cannot be read.
bool recordsOf(PxFile &f, QSet<Key> *out, QString *why)
{
    const FieldList fields = f.fieldDefs();
    const int wi = indexOfField(fields, u"WORKER"), si = indexOfField(fields, u"SEQ"), ni = indexOfField(fields, u"NOTE");
    bool whole = true;
    if (!f.lockShared(why))
        return false;
    const bool read = f.forEachRecord([&](qint64, const uchar *r) {
        const Record rec = f.decodeRecord(r, why);
        const Key k{rec[wi].toInt(), rec[si].toInt()};
        whole = whole && !out->contains(k) && rec[ni].toString() == workerNote(k.first, k.second);
        out->insert(k);
        return whole;
    }, why);
    f.unlock();
    if (read && !whole)
        *why = QStringLiteral("a record is torn or doubled");
    return read && whole;
}

// Where an index on disk answers a range over `field` that takes every record, it
// must lead to exactly the records the reader sees.
bool diskIndexAgrees(PxFile &f, const QString &field, const QSet<Key> &records, QString *why)
{
    const FieldList fields = f.fieldDefs();
    const int column = indexOfField(fields, field);
    paradox::PxIndexPlan plan;
    if (!paradox::planIndex(f.fields(), f.codePage(), {IndexCondition{column, IndexCondition::Op::Ge, 0}}, &plan))
        return true;
    if (!f.lockShared(why))
        return false;
    std::vector<qint64> handles;
    QString used;
    bool agrees = true;
    if (f.refreshHeader(nullptr, why) && paradox::lookupDiskIndex(f, plan, &handles, &used)) {
        QSet<Key> found;
        const int wi = indexOfField(fields, u"WORKER"), si = indexOfField(fields, u"SEQ");
        for (qint64 h : handles) {
            QByteArray bytes;
            if (!f.readRecord(h, &bytes, why))
                break;
            const Record rec = f.decodeRecord(reinterpret_cast<const uchar *>(bytes.constData()), why);
            found.insert({rec[wi].toInt(), rec[si].toInt()});
        }
        agrees = found == records && qsizetype(handles.size()) == records.size();
        if (!agrees)
            *why = QStringLiteral("%1 leads to %2 records (%3 distinct), the reader sees %4")
                       .arg(used).arg(handles.size()).arg(found.size()).arg(records.size());
    }
    f.unlock();
    return agrees;
}

// What a reader that never writes finds wrong with the table: a fault its check names,
// a torn record, other records than `expected`, an index on disk that leads elsewhere.
QString readerFault(const QString &table, const QSet<Key> &expected)
{
    PxFile reader;
    reader.setMayRepair(false);
    QString error;
    if (!reader.open(table, false, {}, &error))
        return error;
    const QStringList faults = reader.check();
    if (!faults.isEmpty())
        return faults.join(u'|');
    QSet<Key> seen;
    if (!recordsOf(reader, &seen, &error))
        return error;
    if (seen != expected)
        return QStringLiteral("%1 records of %2 expected").arg(seen.size()).arg(expected.size());
    for (const QString &field : {QStringLiteral("WORKER"), QStringLiteral("DAY")})
        if (!diskIndexAgrees(reader, field, expected, &error))
            return error;
    return {};
}

// The worker's table in `folder`: `keys` as pxworker writes them (a day SEQ % 7 and its
// note), with an index on DAY where the table is keyed (descending when asked).
bool makeWorkerTable(const QString &folder, const QString &fields, int keyFields, const QList<Key> &keys,
                     bool descending = false)
{
    QList<Record> rows;
    for (const Key &k : keys)
        rows.append(keyFields ? Record{k.first, k.second, k.second % 7, workerNote(k.first, k.second)}
                              : Record{Value(), k.first, k.second, workerNote(k.first, k.second)});
    if (!makeTable(folder, kTable, fields, rows, keyFields))
        return false;
    if (!keyFields)
        return true;
    paradox::SecondaryIndexOptions index;
    index.fields = {QStringLiteral("DAY")};
    index.descending = descending;
    QString made, error;
    if (!PxFile::createIndex(QDir(folder).filePath(kTable), index, &made, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    return true;
}

bool restoreFiles(const QMap<QString, QByteArray> &files, const QString &folder)
{
    for (auto it = files.begin(); it != files.end(); ++it)
        if (!writeBytes(QDir(folder).filePath(it.key()), it.value()))
            return false;
    return true;
}

// The calls that change a file, of a run to its end.
bool changesOf(const QStringList &args, const QMap<QString, QByteArray> &files, QList<hooked::Call> *changes)
{
    QTemporaryDir dir;
    if (!restoreFiles(files, dir.path()))
        return false;
    QStringList a = args;
    a.replaceInStrings(QStringLiteral("%TABLE%"), QDir(dir.path()).filePath(kTable));
    QTemporaryDir logs;
    const QString log = logs.filePath(QStringLiteral("calls.log"));
    int code = 0;
    if (hooked::run(hooked::Run(QStringLiteral(PXWORKER), a, dir.path()).loggedTo(log), &code) != QProcess::NormalExit
        || code != 0)
        return false;
    for (const hooked::Call &c : hooked::readLog(log))
        if (c.changesAFile())
            changes->append(c);
    return true;
}

// Kills a run before its call `k` that changes a file, on a copy of `files` in `folder`.
bool killedRun(const QStringList &args, const QMap<QString, QByteArray> &files, const QString &folder, int k)
{
    QStringList a = args;
    a.replaceInStrings(QStringLiteral("%TABLE%"), QDir(folder).filePath(kTable));
    int code = 0;
    return restoreFiles(files, folder)
           && hooked::run(hooked::Run(QStringLiteral(PXWORKER), a, folder).killedAt(k), &code) == QProcess::CrashExit;
}

// T.DB of the worker's fields in blocks of `blockKiB`, holding `records` records of
// worker 1 written by one batch.
bool makeBlockTable(const QString &table, int blockKiB, int records, QString *error)
{
    FieldList fields;
    if (!parseFieldList(QStringLiteral("ID:+,WORKER:I,SEQ:I,NOTE:M20"), &fields, error))
        return false;
    paradox::CreateOptions options;
    options.blockSizeKiB = blockKiB;
    if (!PxFile::create(table, fields, options, error))
        return false;
    if (records == 0)
        return true;
    PxFile f;
    QList<Record> rows;
    for (int i = 0; i < records; ++i)
        rows.append({Value(), 1, i, workerNote(1, i)});
    return f.open(table, true, {}, error) && f.insertMany(rows, error);
}

// The worker's append of one record to `table`.
QStringList appendArgs(const QString &table)
{
    return {QStringLiteral("append"), table, QStringLiteral("9"), QStringLiteral("1"), QStringLiteral("1")};
}

// Which call of that append, run on a copy of `files`, changes a file first by writing a
// whole block of T.DB (at `offset`, or anywhere past the header when -1); 0 when none.
int blockWriteOf(const QMap<QString, QByteArray> &files, int blockKiB, qint64 offset)
{
    QList<hooked::Call> changes;
    if (!changesOf(appendArgs(QStringLiteral("%TABLE%")), files, &changes))
        return 0;
    for (int i = 0; i < changes.size(); ++i)
        if (changes[i].op == QLatin1String("pwrite") && changes[i].path.endsWith(QLatin1String("/T.DB"))
            && (offset < 0 ? changes[i].offset > 0 : changes[i].offset == offset) && changes[i].length == blockKiB * 1024)
            return i + 1;
    return 0;
}

// The append to `table` (whose folder holds `files`) killed at that block write, which
// gets as far as the first page boundary it crosses.
bool tornAppend(const QString &table, const QMap<QString, QByteArray> &files, int blockKiB, qint64 offset)
{
    const int blockWrite = blockWriteOf(files, blockKiB, offset);
    if (blockWrite == 0)
        return false;
    hooked::Run torn(QStringLiteral(PXWORKER), appendArgs(table), QFileInfo(table).path());
    torn.killedAt(blockWrite).tear = true;
    int code = 0;
    return hooked::run(torn, &code) == QProcess::CrashExit;
}

// What is wrong with the order of the calls of one or more writes for the files to
// survive a power cut: empty when the journal of each write is on the disk (bytes and
// name) before the table's first byte changes, every file it changes is synced after
// its last change and before the journal goes, the folder is synced after a file is
// made or removed and before the journal goes, and after the journal is removed. A
// rollback (the journal there before the first call) is held to the same.
QString orderFault(const QList<hooked::Call> &calls, const QString &journal, const QString &folder)
{
    auto isSync = [](const hooked::Call &c) { return c.op == QLatin1String("fsync") || c.op == QLatin1String("fdatasync"); };
    auto syncedBetween = [&](const QString &path, qsizetype from, qsizetype to) {
        for (qsizetype i = from + 1; i < to; ++i)
            if (isSync(calls[i]) && calls[i].path == path)
                return true;
        return false;
    };
    qsizetype start = 0;
    int writes = 0;
    while (start < calls.size()) {
        qsizetype removed = -1;
        for (qsizetype i = start; i < calls.size() && removed < 0; ++i)
            if (calls[i].op == QLatin1String("unlink") && calls[i].path == journal)
                removed = i;
        if (removed < 0)
            break;
        ++writes;
        const QString which = QStringLiteral("write %1: ").arg(writes);
        // Its journal: made, written and synced, its name synced, before any table byte.
        qsizetype made = -1, lastJournalWrite = -1, firstTableChange = -1;
        for (qsizetype i = start; i < removed; ++i) {
            const hooked::Call &c = calls[i];
            if (!c.changesAFile())
                continue;
            if (c.path == journal) {
                if (c.op == QLatin1String("create") || c.op == QLatin1String("trunc-open"))
                    made = i;
                else
                    lastJournalWrite = i;
            } else if (firstTableChange < 0) {
                firstTableChange = i;
            }
        }
        if (made >= 0) {
            if (lastJournalWrite < 0 || (firstTableChange >= 0 && lastJournalWrite > firstTableChange))
                return which + QStringLiteral("the journal is not written before the table");
            const qsizetype end = firstTableChange >= 0 ? firstTableChange : removed;
            qsizetype journalSynced = -1;
            for (qsizetype i = lastJournalWrite + 1; i < end && journalSynced < 0; ++i)
                if (isSync(calls[i]) && calls[i].path == journal)
                    journalSynced = i;
            if (journalSynced < 0)
                return which + QStringLiteral("the journal is not on the disk before %1").arg(calls[end].text());
            if (!syncedBetween(folder, made, end))
                return which + QStringLiteral("the journal's name is not on the disk before %1").arg(calls[end].text());
        }
        // Every file it changed synced after its last change, before the journal goes;
        // the folder synced after a file was made or removed.
        QMap<QString, qsizetype> lastChange;
        qsizetype lastFolderChange = -1;
        for (qsizetype i = start; i < removed; ++i) {
            const hooked::Call &c = calls[i];
            if (!c.changesAFile() || c.path == journal)
                continue;
            if (c.op == QLatin1String("create") || c.op == QLatin1String("unlink") || c.op == QLatin1String("rename"))
                lastFolderChange = i;
            if (c.op != QLatin1String("unlink"))
                lastChange[c.path] = i;
        }
        for (auto it = lastChange.begin(); it != lastChange.end(); ++it)
            if (!syncedBetween(it.key(), it.value(), removed))
                return which + QStringLiteral("%1 is not on the disk before the journal goes").arg(QFileInfo(it.key()).fileName());
        if (lastFolderChange >= 0 && !syncedBetween(folder, lastFolderChange, removed))
            return which + QStringLiteral("the folder is not synced after %1").arg(calls[lastFolderChange].text());
        qsizetype next = calls.size();
        for (qsizetype i = removed + 1; i < calls.size() && next == calls.size(); ++i)
            if (calls[i].changesAFile())
                next = i;
        if (!syncedBetween(folder, removed, next))
            return which + QStringLiteral("the folder is not synced after the journal is removed");
        start = removed + 1;
    }
    return writes == 0 ? QStringLiteral("no write removed its journal") : QString();
}

} // namespace

void TestPxCrashPoints::killedAtEveryWrite_data()
{
    QTest::addColumn<QString>("fields");
    QTest::addColumn<int>("keyFields");
    QTest::addColumn<QList<Key>>("before");
    QTest::addColumn<int>("worker");
    QTest::addColumn<int>("seq");
    QTest::addColumn<bool>("descending");   // the index on DAY
    // With an index on DAY (SEQ % 7) beside the table; 42-byte records, 48 to a 2 KiB block.
    const QString keyed = QStringLiteral("WORKER:I,SEQ:I,DAY:I,NOTE:M20");
    auto run = [](int worker, int from, int count) {
        QList<Key> keys;
        for (int s = from; s < from + count; ++s)
            keys.append({worker, s});
        return keys;
    };
    // The worker's SEQ 0 takes a memo of blocks of its own, SEQ 3 a sub-allocated one,
    // SEQ 1 none.
    QTest::newRow("keyed: into the last block, a long memo") << keyed << 2 << run(1, 0, 10) << 9 << 0 << false;
    QTest::newRow("keyed: into the last block, no memo") << keyed << 2 << run(1, 0, 10) << 9 << 1 << false;
    QTest::newRow("keyed: a new block at the end, a short memo") << keyed << 2 << run(1, 0, 48) << 9 << 3 << false;
    QTest::newRow("keyed: a full block split in the middle, a long memo")
        << keyed << 2 << (run(2, 0, 24) + run(4, 0, 24)) << 3 << 0 << false;
    QTest::newRow("keyed: into the middle of a block, a short memo")
        << keyed << 2 << (run(2, 0, 20) + run(4, 0, 20)) << 3 << 3 << false;
    QTest::newRow("unkeyed with auto-increment: a new block, a long memo")
        << QStringLiteral("ID:+,WORKER:I,SEQ:I,NOTE:M20") << 0 << run(1, 0, 53) << 9 << 0 << false;
    QTest::newRow("keyed, descending index: a full block split in the middle, a long memo")
        << keyed << 2 << (run(2, 0, 24) + run(4, 0, 24)) << 3 << 0 << true;
    QTest::newRow("keyed, descending index: a new block at the end, a short memo")
        << keyed << 2 << run(1, 0, 48) << 9 << 3 << true;
}

void TestPxCrashPoints::killedAtEveryWrite()
{
    QFETCH(QString, fields);
    QFETCH(int, keyFields);
    QFETCH(QList<Key>, before);
    QFETCH(int, worker);
    QFETCH(int, seq);
    QFETCH(bool, descending);
    QTemporaryDir pristine;
    QVERIFY(makeWorkerTable(pristine.path(), fields, keyFields, before, descending));
    const QMap<QString, QByteArray> files = indexreading::snapshot(pristine.path());
    int down = 0;
    for (auto it = files.begin(); it != files.end(); ++it)
        down += it.key().contains(QLatin1String(".X")) && (uchar(it.value().at(0x55)) & 0x10);
    QCOMPARE(down, descending ? 1 : 0);
    const QSet<Key> was(before.begin(), before.end());
    const QStringList args{QStringLiteral("append"), QStringLiteral("%TABLE%"), QString::number(worker), QStringLiteral("1"),
                           QString::number(seq)};

    // Uncut, the append's calls that change files, in order; and what it leaves.
    QList<hooked::Call> changes;
    QVERIFY(changesOf(args, files, &changes));
    {
        QTemporaryDir dir;
        QVERIFY(restoreFiles(files, dir.path()));
        int code = 0;
        QStringList a = args;
        a[1] = dir.filePath(kTable);
        QCOMPARE(hooked::run(hooked::Run(QStringLiteral(PXWORKER), a, dir.path()), &code), QProcess::NormalExit);
        const QString fault = readerFault(dir.filePath(kTable), was + QSet<Key>({{worker, seq}}));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
    QVERIFY2(changes.size() >= 4, qPrintable(QString::number(changes.size())));

    for (int k = 1; k <= changes.size(); ++k) {
        const QString at = QStringLiteral("killed before call %1 of %2, %3").arg(k).arg(changes.size()).arg(changes[k - 1].text());
        QTemporaryDir dir;
        const QString table = dir.filePath(kTable);
        QVERIFY2(killedRun(args, files, dir.path(), k), qPrintable(at));
        // A reader that leaves every byte as it is reads the table as it was before the write.
        QString fault = readerFault(table, was);
        QVERIFY2(fault.isEmpty(), qPrintable(at + QStringLiteral(": ") + fault));
        {
            QString error;
            PxFile writer;
            QVERIFY2(writer.open(table, true, {}, &error), qPrintable(at + QStringLiteral(": ") + error));
            const Record r = keyFields ? Record{8, 100, 100 % 7, workerNote(8, 100)}
                                       : Record{Value(), 8, 100, workerNote(8, 100)};
            QVERIFY2(writer.insert(r, nullptr, &error), qPrintable(at + QStringLiteral(": ") + error));
        }
        QVERIFY2(!QFile::exists(table + QStringLiteral(".TRJ")), qPrintable(at));
        QVERIFY2(!QFile::exists(table + QStringLiteral(".TRJ.KEPT")), qPrintable(at));
        fault = readerFault(table, was + QSet<Key>({{8, 100}}));
        QVERIFY2(fault.isEmpty(), qPrintable(at + QStringLiteral(" and the next write: ") + fault));
    }
}

void TestPxCrashPoints::rollbackRestoresEveryByte_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("removed");
    // The last record gone, the indexes are built anew and shorter than they were.
    QTest::newRow("the table's only record") << 1 << 1;
    QTest::newRow("the first of many") << 100 << 1;
}

// A delete killed before each of its calls that change a file, then rolled back by the
// next open that may write: every file of the table byte for byte as it was.
void TestPxCrashPoints::rollbackRestoresEveryByte()
{
    QFETCH(int, records);
    QFETCH(int, removed);
    QTemporaryDir pristine;
    QString error;
    QList<Key> keys;
    for (int i = 0; i < records; ++i)
        keys.append({1, i});
    QVERIFY(makeWorkerTable(pristine.path(), QStringLiteral("WORKER:I,SEQ:I,DAY:I,NOTE:M20"), 2, keys));
    const QMap<QString, QByteArray> files = indexreading::snapshot(pristine.path());
    const QStringList args{QStringLiteral("remove"), QStringLiteral("%TABLE%"), QString::number(removed)};
    QList<hooked::Call> calls;
    QVERIFY(changesOf(args, files, &calls));
    const int changes = int(calls.size());
    for (int k = 1; k <= changes; ++k) {
        QTemporaryDir dir;
        QVERIFY(killedRun(args, files, dir.path(), k));
        {
            PxFile f;
            QVERIFY2(f.open(dir.filePath(kTable), true, {}, &error), qPrintable(error));
            QVERIFY2(f.lockShared(&error), qPrintable(error));
            f.unlock();
        }
        QStringList now = QDir(dir.path()).entryList(QDir::Files);
        QCOMPARE(now, files.keys());
        for (const QString &name : std::as_const(now))
            QVERIFY2(readBytes(dir.filePath(name)) == files.value(name),
                     qPrintable(QStringLiteral("killed before call %1 of %2: %3 differs").arg(k).arg(changes).arg(name)));
    }
}

void TestPxCrashPoints::writeOrderOfOneWrite_data()
{
    QTest::addColumn<QString>("fields");
    QTest::addColumn<int>("keyFields");
    QTest::addColumn<bool>("withoutBlobFile");   // the write makes the .MB
    QTest::addColumn<int>("cutOffAt");           // a write before it killed at this call: rolled back first
    QTest::newRow("append to a table with memos") << QStringLiteral("ID:+,WORKER:I,SEQ:I,NOTE:M20") << 0 << false << 0;
    QTest::newRow("keyed append with a secondary index")
        << QStringLiteral("WORKER:I,SEQ:I,DAY:I,NOTE:M20") << 2 << false << 0;
    QTest::newRow("an append that makes the blob file") << QStringLiteral("ID:+,WORKER:I,SEQ:I,NOTE:M20") << 0 << true << 0;
    QTest::newRow("a rollback, then the append")
        << QStringLiteral("WORKER:I,SEQ:I,DAY:I,NOTE:M20") << 2 << false << 8;
    QTest::newRow("a rollback that removes the blob file it made, then the append")
        << QStringLiteral("ID:+,WORKER:I,SEQ:I,NOTE:M20") << 0 << true << 5;
}

// The system calls of one append, recorded: the order in which its files reach the disk.
void TestPxCrashPoints::writeOrderOfOneWrite()
{
    QFETCH(QString, fields);
    QFETCH(int, keyFields);
    QFETCH(bool, withoutBlobFile);
    QFETCH(int, cutOffAt);
    QTemporaryDir dir;
    const QString table = dir.filePath(kTable);
    QVERIFY(makeWorkerTable(dir.path(), fields, keyFields, {}));
    if (withoutBlobFile)
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("T.MB"))));
    const QStringList args{QStringLiteral("append"), table, QStringLiteral("9"), QStringLiteral("1")};
    int code = 0;
    if (cutOffAt > 0) {
        QCOMPARE(hooked::run(hooked::Run(QStringLiteral(PXWORKER), args, dir.path()).killedAt(cutOffAt), &code),
                 QProcess::CrashExit);
        QVERIFY(QFile::exists(table + QStringLiteral(".TRJ")));
    }
    QTemporaryDir logs;
    const QString log = logs.filePath(QStringLiteral("calls.log"));
    QCOMPARE(hooked::run(hooked::Run(QStringLiteral(PXWORKER), args, dir.path()).loggedTo(log), &code),
             QProcess::NormalExit);
    QCOMPARE(code, 0);
    const QList<hooked::Call> calls = hooked::readLog(log);
    QStringList trace;
    for (const hooked::Call &c : calls)
        if (c.op != QLatin1String("pread"))
            trace << c.text();
    const QString journal = QFileInfo(table).canonicalFilePath() + QStringLiteral(".TRJ");
    const QString folder = QFileInfo(dir.path()).canonicalFilePath();
    const QString fault = orderFault(calls, journal, folder);
    QVERIFY2(fault.isEmpty(), qPrintable(fault + QStringLiteral("\n  ") + trace.join(QStringLiteral("\n  "))));
    int expectedWrites = cutOffAt > 0 ? 2 : 1;
    int removals = 0;
    for (const hooked::Call &c : calls)
        removals += c.op == QLatin1String("unlink") && c.path == journal;
    QCOMPARE(removals, expectedWrites);
    if (withoutBlobFile && cutOffAt == 0)
        QVERIFY(std::any_of(calls.begin(), calls.end(), [](const hooked::Call &c) {
            return c.op == QLatin1String("create") && c.path.endsWith(QLatin1String("/T.MB"));
        }));

    // The check is one that fails: without any one of the syncs the order is wrong.
    for (qsizetype i = 0; i < calls.size(); ++i) {
        if (calls[i].op != QLatin1String("fsync") && calls[i].op != QLatin1String("fdatasync"))
            continue;
        QList<hooked::Call> without = calls;
        without.removeAt(i);
        QVERIFY2(!orderFault(without, journal, folder).isEmpty(),
                 qPrintable(QStringLiteral("the order holds without %1").arg(calls[i].text())));
    }
}

// A block of 4 KiB lies across two pages of the file; a kill while the system copies it
// can leave the first page new and the second old. That is what another program's write
// into the block would look like too (its record where ours was, its blank fields where
// ours had text), so it is not rolled back on a guess: the journal is kept, writes stop
// and check says so, every byte left as it is.
void TestPxCrashPoints::tornBlockIsKeptAside_data()
{
    QTest::addColumn<int>("blockKiB");
    QTest::addColumn<int>("records");     // before the append: its record lies past the block's first page
    QTest::newRow("4 KiB") << 4 << 60;
    QTest::newRow("32 KiB") << 32 << 400;
}

void TestPxCrashPoints::tornBlockIsKeptAside()
{
    QFETCH(int, blockKiB);
    QFETCH(int, records);
    QTemporaryDir dir;
    const QString table = dir.filePath(kTable);
    QString error;
    QVERIFY2(makeBlockTable(table, blockKiB, records, &error), qPrintable(error));
    {
        PxFile f;
        QVERIFY2(f.open(table, false, {}, &error), qPrintable(error));
        // 42-byte records: the next one lies in a later page of the block than its count.
        const qint64 blockStart = f.header().headerSize;
        QVERIFY(blockStart / 4096 != (blockStart + 6 + qint64(records) * 42) / 4096);
    }
    const QMap<QString, QByteArray> files = indexreading::snapshot(dir.path());
    QVERIFY(tornAppend(table, files, blockKiB, -1));
    const QByteArray left = readBytes(table);
    QVERIFY(left != files.value(kTable));

    PxFile f;
    QVERIFY2(f.open(table, true, {}, &error), qPrintable(error));
    QVERIFY(!f.insert({Value(), 8, 100, QString()}, nullptr, &error));
    QVERIFY2(error.contains(QLatin1String("writes to this table are stopped")), qPrintable(error));
    QVERIFY(QFile::exists(table + QStringLiteral(".TRJ.KEPT")));
    QCOMPARE(readBytes(table), left);
    QVERIFY(f.check().join(u'|').contains(QLatin1String("T.DB.TRJ.KEPT")));
}

void TestPxCrashPoints::tornBlockPastTheEndLeavesTheTable_data()
{
    QTest::addColumn<int>("blockKiB");
    QTest::newRow("4 KiB") << 4;
    QTest::newRow("32 KiB") << 32;
}

// The first record of an empty table goes into a block past the end of the file; a kill
// while the system copies it leaves part of it there, beyond every block the header
// counts. The table is as it was: nothing is put back or cut off (the bytes may as well
// be another program's write under way), the journal goes, and writes go on.
void TestPxCrashPoints::tornBlockPastTheEndLeavesTheTable()
{
    QFETCH(int, blockKiB);
    QTemporaryDir dir;
    const QString table = dir.filePath(kTable);
    QString error;
    QVERIFY2(makeBlockTable(table, blockKiB, 0, &error), qPrintable(error));
    const QMap<QString, QByteArray> files = indexreading::snapshot(dir.path());
    const QByteArray empty = files.value(kTable);
    QVERIFY(tornAppend(table, files, blockKiB, empty.size()));
    const QByteArray left = readBytes(table);
    QVERIFY(left.size() > empty.size() && left.size() < empty.size() + blockKiB * 1024);
    QCOMPARE(left.left(empty.size()), empty);
    QVERIFY(QFile::exists(table + QStringLiteral(".TRJ")));

    // A reader that may not repair reads the table as it was and finds nothing wrong.
    {
        PxFile reader;
        reader.setMayRepair(false);
        QVERIFY2(reader.open(table, false, {}, &error), qPrintable(error));
        QCOMPARE(reader.check(), QStringList());
        QSet<Key> seen;
        QVERIFY2(recordsOf(reader, &seen, &error), qPrintable(error));
        QVERIFY(seen.isEmpty());
    }
    PxFile f;
    QVERIFY2(f.open(table, true, {}, &error), qPrintable(error));
    QVERIFY2(f.lockShared(&error), qPrintable(error));
    f.unlock();
    QVERIFY(!QFile::exists(table + QStringLiteral(".TRJ")));
    QVERIFY(!QFile::exists(table + QStringLiteral(".TRJ.KEPT")));
    QCOMPARE(readBytes(table), left);
    QVERIFY2(f.insert({Value(), 8, 100, workerNote(8, 100)}, nullptr, &error), qPrintable(error));
    QCOMPARE(f.check(), QStringList());
    QSet<Key> seen;
    QVERIFY2(recordsOf(f, &seen, &error), qPrintable(error));
    QCOMPARE(seen, (QSet<Key>{{8, 100}}));
}

QTEST_GUILESS_MAIN(TestPxCrashPoints)
#include "tst_pxcrashpoints.moc"
