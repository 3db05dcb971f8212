// A write cut off at each of its system calls in turn: an append to a keyed table with a
// secondary index (and blobs) is killed just before every call that changes a file.
// A reader that never writes sees the table as it was, its indexes included (no index
// of the cut-off write beside the data of before); the next writer puts the cut-off
// write back and writes its own, and nothing is kept aside.
#include "fixtures.h"
#include "hookedprocess.h"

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

} // namespace

void TestPxCrashPoints::killedAtEveryWrite_data()
{
    QTest::addColumn<QString>("fields");
    QTest::addColumn<int>("keyFields");
    QTest::addColumn<QList<Key>>("before");
    QTest::addColumn<int>("worker");
    QTest::addColumn<int>("seq");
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
    QTest::newRow("keyed: into the last block, a long memo") << keyed << 2 << run(1, 0, 10) << 9 << 0;
    QTest::newRow("keyed: into the last block, no memo") << keyed << 2 << run(1, 0, 10) << 9 << 1;
    QTest::newRow("keyed: a new block at the end, a short memo") << keyed << 2 << run(1, 0, 48) << 9 << 3;
    QTest::newRow("keyed: a full block split in the middle, a long memo")
        << keyed << 2 << (run(2, 0, 24) + run(4, 0, 24)) << 3 << 0;
    QTest::newRow("keyed: into the middle of a block, a short memo")
        << keyed << 2 << (run(2, 0, 20) + run(4, 0, 20)) << 3 << 3;
    QTest::newRow("unkeyed with auto-increment: a new block, a long memo")
        << QStringLiteral("ID:+,WORKER:I,SEQ:I,NOTE:M20") << 0 << run(1, 0, 53) << 9 << 0;
}

void TestPxCrashPoints::killedAtEveryWrite()
{
    QFETCH(QString, fields);
    QFETCH(int, keyFields);
    QFETCH(QList<Key>, before);
    QFETCH(int, worker);
    QFETCH(int, seq);
    QTemporaryDir pristine;
    {
        QList<Record> rows;
        for (const Key &k : std::as_const(before))
            rows.append(keyFields ? Record{k.first, k.second, k.second % 7, workerNote(k.first, k.second)}
                                  : Record{Value(), k.first, k.second, workerNote(k.first, k.second)});
        QVERIFY(makeTable(pristine.path(), kTable, fields, {}, keyFields));
        PxFile f;
        QString error;
        QVERIFY2(f.open(pristine.filePath(kTable), true, {}, &error), qPrintable(error));
        QVERIFY2(f.insertMany(rows, &error), qPrintable(error));
        f.close();
        if (keyFields) {
            paradox::SecondaryIndexOptions index;
            index.fields = {QStringLiteral("DAY")};
            QString made;
            QVERIFY2(PxFile::createIndex(pristine.filePath(kTable), index, &made, &error), qPrintable(error));
        }
    }
    QMap<QString, QByteArray> files;
    for (const QString &name : QDir(pristine.path()).entryList(QDir::Files))
        files.insert(name, readBytes(pristine.filePath(name)));
    auto restore = [&](const QString &folder) {
        for (auto it = files.begin(); it != files.end(); ++it)
            if (!writeBytes(QDir(folder).filePath(it.key()), it.value()))
                return false;
        return true;
    };
    const QSet<Key> was(before.begin(), before.end());
    const QStringList args{QStringLiteral("append"), QString(), QString::number(worker), QStringLiteral("1"),
                           QString::number(seq)};
    auto argsFor = [&](const QString &folder) {
        QStringList a = args;
        a[1] = QDir(folder).filePath(kTable);
        return a;
    };

    // Uncut, the append's calls that change files, in order.
    QList<hooked::Call> changes;
    {
        QTemporaryDir dir;
        QVERIFY(restore(dir.path()));
        const QString log = dir.filePath(QStringLiteral("calls.log"));
        int code = 0;
        QCOMPARE(hooked::run(hooked::Run(QStringLiteral(PXWORKER), argsFor(dir.path()), dir.path()).loggedTo(log), &code),
                 QProcess::NormalExit);
        QCOMPARE(code, 0);
        for (const hooked::Call &c : hooked::readLog(log))
            if (c.changesAFile())
                changes.append(c);
        PxFile f;
        QString error;
        QVERIFY2(f.open(dir.filePath(kTable), false, {}, &error), qPrintable(error));
        QSet<Key> after;
        QVERIFY2(recordsOf(f, &after, &error), qPrintable(error));
        QVERIFY(after == was + QSet<Key>({{worker, seq}}));
        QCOMPARE(f.check(), QStringList());
    }
    QVERIFY2(changes.size() >= 4, qPrintable(QString::number(changes.size())));

    for (int k = 1; k <= changes.size(); ++k) {
        const QString at = QStringLiteral("killed before call %1 of %2, %3").arg(k).arg(changes.size()).arg(changes[k - 1].text());
        QTemporaryDir dir;
        QVERIFY(restore(dir.path()));
        const QString table = dir.filePath(kTable);
        int code = 0;
        QVERIFY2(hooked::run(hooked::Run(QStringLiteral(PXWORKER), argsFor(dir.path()), dir.path()).killedAt(k), &code)
                     == QProcess::CrashExit,
                 qPrintable(at));
        QString error;
        {
            // Leaves every byte as it is; reads the table as it was before the write.
            PxFile reader;
            reader.setMayRepair(false);
            QVERIFY2(reader.open(table, false, {}, &error), qPrintable(at + QStringLiteral(": ") + error));
            const QStringList faults = reader.check();
            QVERIFY2(faults.isEmpty(), qPrintable(at + QStringLiteral(": ") + faults.join(u'|')));
            QSet<Key> seen;
            QVERIFY2(recordsOf(reader, &seen, &error), qPrintable(at + QStringLiteral(": ") + error));
            QVERIFY2(seen == was, qPrintable(at + QStringLiteral(": %1 records").arg(seen.size())));
            for (const QString &field : {QStringLiteral("WORKER"), QStringLiteral("DAY")})
                QVERIFY2(diskIndexAgrees(reader, field, was, &error), qPrintable(at + QStringLiteral(": ") + error));
        }
        {
            PxFile writer;
            QVERIFY2(writer.open(table, true, {}, &error), qPrintable(at + QStringLiteral(": ") + error));
            const Record r = keyFields ? Record{8, 100, 100 % 7, workerNote(8, 100)}
                                       : Record{Value(), 8, 100, workerNote(8, 100)};
            QVERIFY2(writer.insert(r, nullptr, &error), qPrintable(at + QStringLiteral(": ") + error));
        }
        QVERIFY2(!QFile::exists(table + QStringLiteral(".TRJ")), qPrintable(at));
        QVERIFY2(!QFile::exists(table + QStringLiteral(".TRJ.KEPT")), qPrintable(at));
        PxFile reader;
        reader.setMayRepair(false);
        QVERIFY2(reader.open(table, false, {}, &error), qPrintable(at + QStringLiteral(": ") + error));
        const QStringList faults = reader.check();
        QVERIFY2(faults.isEmpty(), qPrintable(at + QStringLiteral(": ") + faults.join(u'|')));
        QSet<Key> seen;
        QVERIFY2(recordsOf(reader, &seen, &error), qPrintable(at + QStringLiteral(": ") + error));
        QVERIFY2(seen == was + QSet<Key>({{8, 100}}), qPrintable(at + QStringLiteral(": %1 records").arg(seen.size())));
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
    {
        QList<Record> rows;
        for (int i = 0; i < records; ++i)
            rows.append(Record{1, i, i % 7, workerNote(1, i)});
        QVERIFY(makeTable(pristine.path(), kTable, QStringLiteral("WORKER:I,SEQ:I,DAY:I,NOTE:M20"), {}, 2));
        PxFile f;
        QVERIFY2(f.open(pristine.filePath(kTable), true, {}, &error), qPrintable(error));
        QVERIFY2(f.insertMany(rows, &error), qPrintable(error));
        f.close();
        paradox::SecondaryIndexOptions index;
        index.fields = {QStringLiteral("DAY")};
        QString made;
        QVERIFY2(PxFile::createIndex(pristine.filePath(kTable), index, &made, &error), qPrintable(error));
    }
    QMap<QString, QByteArray> files;
    for (const QString &name : QDir(pristine.path()).entryList(QDir::Files))
        files.insert(name, readBytes(pristine.filePath(name)));
    auto restore = [&](const QString &folder) {
        for (auto it = files.begin(); it != files.end(); ++it)
            if (!writeBytes(QDir(folder).filePath(it.key()), it.value()))
                return false;
        return true;
    };
    auto argsFor = [&](const QString &folder) {
        return QStringList{QStringLiteral("remove"), QDir(folder).filePath(kTable), QString::number(removed)};
    };
    int changes = 0;
    {
        QTemporaryDir dir;
        QVERIFY(restore(dir.path()));
        const QString log = dir.filePath(QStringLiteral("calls.log"));
        int code = 0;
        QCOMPARE(hooked::run(hooked::Run(QStringLiteral(PXWORKER), argsFor(dir.path()), dir.path()).loggedTo(log), &code),
                 QProcess::NormalExit);
        QCOMPARE(code, 0);
        for (const hooked::Call &c : hooked::readLog(log))
            changes += c.changesAFile();
    }
    for (int k = 1; k <= changes; ++k) {
        QTemporaryDir dir;
        QVERIFY(restore(dir.path()));
        int code = 0;
        QVERIFY(hooked::run(hooked::Run(QStringLiteral(PXWORKER), argsFor(dir.path()), dir.path()).killedAt(k), &code)
                == QProcess::CrashExit);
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

QTEST_GUILESS_MAIN(TestPxCrashPoints)
#include "tst_pxcrashpoints.moc"
