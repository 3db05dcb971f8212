// Several processes on one table, as several terminals on the shared drive: nothing
// lost, nothing twice, and a writer killed at any moment leaves a sound table.
#include "fixtures.h"

#include "data/paradox/pxfile.h"
#include "data/paradox/pxtable.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <memory>

using namespace trovix;
using namespace trovix::data;
using namespace trovix::test;
using trovix::data::paradox::PxFile;

class TestPxConcurrency : public QObject {
    Q_OBJECT

    // Where a writer is killed: a pause drawn from here lands the kill somewhere inside
    // a write rather than always between two. One seed for the run, printed, so that a
    // failure can be run again with the same draws (TROVIX_KILL_SEED).
    quint32 m_seed = 0;
    QRandomGenerator m_killPoints;
    unsigned killPause() { return m_killPoints.bounded(800u); }

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void fourWritersAppend_data();
    void fourWritersAppend();
    void killedWriterLeavesSoundTable_data();
    void killedWriterLeavesSoundTable();
    void writerKilledAmongThreeOthers_data();
    void writerKilledAmongThreeOthers();
    void openCursorSeesOtherWriters();
    void recordLockExcludesSecondEditor();
    void editSeesWhatOthersChangedMeanwhile_data();
    void editSeesWhatOthersChangedMeanwhile();
};

void TestPxConcurrency::initTestCase()
{
    m_seed = qEnvironmentVariableIsSet("TROVIX_KILL_SEED") ? quint32(qEnvironmentVariableIntValue("TROVIX_KILL_SEED"))
                                                           : QRandomGenerator::system()->generate();
    m_killPoints.seed(m_seed);
    qInfo("kill points from seed %u", m_seed);
}

void TestPxConcurrency::cleanup()
{
    if (QTest::currentTestFailed())
        qInfo("the kill points of this run come from seed %u: TROVIX_KILL_SEED=%u draws them again", m_seed, m_seed);
}

// The worker's standard output stays readable through the returned object, while its error output
// goes straight to the test's own. The caller owns the process. Destroying a QProcess kills it, so
// a test that returns early on a failed check leaves no worker running.
static std::unique_ptr<QProcess> startWorker(const QString &table, int worker, int count)
{
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QStringLiteral(PXWORKER), {QStringLiteral("append"), table, QString::number(worker), QString::number(count)});
    return p;
}

// Every record intact, no (worker, seq) twice; returns the records of each worker.
static QMap<int, QList<int>> verify(const QString &folder, const QString &name, int autoIncColumn)
{
    QMap<int, QList<int>> seqs;
    PxFile f;
    QString error;
    // The second argument opens the table for writing, unlike the watcher and the readers in the
    // kill tests. Those tests look for leftover journal files only after this open.
    if (!f.open(QDir(folder).filePath(name), true, {}, &error)) {
        qWarning("%s", qPrintable(error));
        return {};
    }
    // The structural check comes before any record is decoded, so damage to the files is reported
    // as such and not as a wrong value.
    const QStringList faults = f.check();
    if (!faults.isEmpty()) {
        qWarning("check: %s", qPrintable(faults.join(QLatin1String("; "))));
        return {};
    }
    const FieldList fields = f.fieldDefs();
    const int wi = indexOfField(fields, u"WORKER"), si = indexOfField(fields, u"SEQ"), ni = indexOfField(fields, u"NOTE");
    QSet<int> ids;
    QSet<QPair<int, int>> seen;
    bool sound = true;
    // The shared lock is held over the whole walk, so that all records come from one state of the
    // table. A failure to lock is not tested here but shows up in error below.
    f.lockShared(&error);
    f.forEachRecord([&](qint64, const uchar *r) {
        const Record rec = f.decodeRecord(r, &error);
        const int w = rec[wi].toInt(), s = rec[si].toInt();
        // The note is a function of worker and sequence number, so recomputing it exposes a record
        // whose parts come from different writes, or a memo that belongs to another record.
        if (seen.contains({w, s}) || rec[ni].toString() != workerNote(w, s))
            sound = false;
        seen.insert({w, s});
        if (autoIncColumn >= 0) {
            // Auto-increment values must differ across all workers, not just within one, hence a
            // single set for the whole table.
            if (ids.contains(rec[autoIncColumn].toInt()))
                sound = false;
            ids.insert(rec[autoIncColumn].toInt());
        }
        seqs[w].append(s);
        // The walk goes on after a bad record; the verdict is kept in sound and given once at the
        // end.
        return true;
    }, &error);
    f.unlock();
    if (!sound || !error.isEmpty()) {
        qWarning("records are torn or doubled %s", qPrintable(error));
        return {};
    }
    return seqs;
}

void TestPxConcurrency::fourWritersAppend_data()
{
    QTest::addColumn<QString>("fields");
    QTest::addColumn<int>("keyFields");
    // The trailing number is the count of leading key fields. With 0 the ID column comes first,
    // which is why the tests pass column 0 to verify() for the unkeyed table.
    QTest::newRow("unkeyed with autoincrement") << "ID:+,WORKER:I,SEQ:I,NOTE:M20" << 0;
    QTest::newRow("keyed") << "WORKER:I,SEQ:I,NOTE:M20" << 2;
}

void TestPxConcurrency::fourWritersAppend()
{
    QFETCH(QString, fields);
    QFETCH(int, keyFields);
    QTemporaryDir dir;
    QVERIFY(makeTable(dir.path(), QStringLiteral("SHARED.DB"), fields, {}, keyFields));
    const QString table = dir.filePath(QStringLiteral("SHARED.DB"));
    // Declared after the temporary folder and so destroyed before it: on an early return the
    // workers are killed before their files are removed.
    std::vector<std::unique_ptr<QProcess>> workers;
    for (int w = 1; w <= 4; ++w)
        workers.push_back(startWorker(table, w, 500));
    // All four are already running at this point, so waiting for them one after another does not
    // serialise their writes.
    for (auto &p : workers) {
        QVERIFY(p->waitForFinished(240000));
        QCOMPARE(p->exitCode(), 0);
    }
    const QMap<int, QList<int>> seqs = verify(dir.path(), QStringLiteral("SHARED.DB"), keyFields ? -1 : 0);
    QCOMPARE(seqs.size(), 4);
    for (auto it = seqs.begin(); it != seqs.end(); ++it) {
        QList<int> s = it.value();
        std::sort(s.begin(), s.end());
        // Together with the duplicate check in verify(), these three comparisons are complete: 500
        // different integers between 0 and 499 can only be each of them once.
        QCOMPARE(s.size(), 500);
        QCOMPARE(s.first(), 0);
        QCOMPARE(s.last(), 499);
    }
}

// Kill rows for an unkeyed and a keyed table, the kill coming after `rounds` growing
// numbers of appended records.
static void addKillRows(int rounds, int first, int step)
{
    QTest::addColumn<QString>("fields");
    QTest::addColumn<int>("keyFields");
    QTest::addColumn<int>("afterRecords");
    QTest::addColumn<bool>("secondaryIndex");
    for (int round = 0; round < rounds; ++round) {
        const int after = first + round * step;
        QTest::addRow("unkeyed, killed after %d", after) << "ID:+,WORKER:I,SEQ:I,NOTE:M20" << 0 << after << false;
        QTest::addRow("keyed, killed after %d", after) << "WORKER:I,SEQ:I,NOTE:M20" << 2 << after << false;
        QTest::addRow("keyed with a secondary index, killed after %d", after)
            << "WORKER:I,SEQ:I,NOTE:M20" << 2 << after << true;
    }
}

// Stores the low byte first, so 14 becomes 0E 00. Both bytes must lie inside the array.
static void put16(QByteArray &b, int at, int v)
{
    b[at] = char(v);
    b[at + 1] = char(v >> 8);
}

// Gives KILL.DB (keyed by WORKER and SEQ) an incrementing secondary index on SEQ,
// KILL.X02 and KILL.Y02, laid out as Borland's samples lay out theirs.
static bool addSequenceIndex(const QString &folder)
{
    const QByteArray db = readBytes(QDir(folder).filePath(QStringLiteral("KILL.DB")));
    const QByteArray px = readBytes(QDir(folder).filePath(QStringLiteral("KILL.PX")));
    if (db.size() < 0x800 || px.size() < 0x800 || uchar(db[0x39]) < 5)
        return false;
    const bool v7 = uchar(db[0x39]) >= 12;
    QByteArray x(0x800, '\0');
    // Starts from the table's own header so that fields not patched below agree with it. Each
    // replace here swaps equal lengths, which keeps the file at exactly 0x800 bytes.
    x.replace(0, 0x78, db.left(0x78));
    // The size follows from the fields listed below: 4 + 4 + 4 + 2 = 14 bytes.
    put16(x, 0, 14);                               // SEQ, WORKER, SEQ, block number
    x[4] = 5;                                      // incrementing secondary index
    x.replace(6, 12, QByteArray(12, '\0'));        // no records, no blocks
    x[0x15] = 2;
    put16(x, 0x21, 4);
    put16(x, 0x23, 3);
    put16(x, 0x3A, 0);
    put16(x, 0x4D, 0);
    x[0x55] = 0;
    x[0x2F] = px[0x2C];                            // in step with the primary index
    int pos = 0x78;
    // One type byte and one size byte per field, eight bytes in all, which moves pos from 0x78 to
    // 0x80.
    for (int type : {4, 4, 4, 3}) {
        x[pos++] = char(type);
        x[pos++] = char(type == 3 ? 2 : 4);
    }
    // Skips 20 bytes that stay zero, so the name starts at 0x94. The space reserved for it depends
    // on the version: the field names follow at 0x199 with 261 bytes, or at 0xE3 with 79.
    pos += 4 + 4 * 4;
    x.replace(pos, 8, "KILL.X02");
    pos += v7 ? 261 : 79;
    for (const char *name : {"SEQ", "WORKER", "SEQ", "Blk Num"}) {
        const QByteArray n(name);
        x.replace(pos, n.size(), n);
        // The extra step leaves one zero byte from the initial fill as the terminator of each
        // name.
        pos += int(n.size()) + 1;
    }
    for (int number : {2, 2, 3, 4}) {
        put16(x, pos, number);
        pos += 2;
    }
    const QByteArray sortOrder("DBWINUS0");
    x.replace(pos, sortOrder.size(), sortOrder);

    QByteArray y(0x800, '\0');
    y.replace(0, 0x58, px.left(0x58));
    // Three four-byte key fields plus six further bytes make 18 bytes per entry. The three fields
    // are described from 0x58 on and repeat the first three of the .X02 file.
    put16(y, 0, 4 + 4 + 4 + 6);
    y[4] = 4;
    y.replace(6, 12, QByteArray(12, '\0'));
    put16(y, 0x1E, 1);
    y[0x20] = 0;
    put16(y, 0x21, 3);
    for (int i = 0; i < 3; ++i) {
        y[0x58 + 2 * i] = 4;
        y[0x58 + 2 * i + 1] = 4;
    }
    y.replace(0x58 + 6 + 4, 8, "KILL.Y02");
    return writeBytes(QDir(folder).filePath(QStringLiteral("KILL.X02")), x)
           && writeBytes(QDir(folder).filePath(QStringLiteral("KILL.Y02")), y);
}

void TestPxConcurrency::killedWriterLeavesSoundTable_data()
{
    addKillRows(4, 20, 97);
}

void TestPxConcurrency::killedWriterLeavesSoundTable()
{
    QFETCH(QString, fields);
    QFETCH(int, keyFields);
    QFETCH(int, afterRecords);
    QFETCH(bool, secondaryIndex);
    QTemporaryDir dir;
    QVERIFY(makeTable(dir.path(), QStringLiteral("KILL.DB"), fields, {}, keyFields));
    if (secondaryIndex) {
        QVERIFY(addSequenceIndex(dir.path()));
        PxFile sound;
        QString error;
        QVERIFY2(sound.open(dir.filePath(QStringLiteral("KILL.DB")), false, {}, &error), qPrintable(error));
        QCOMPARE(sound.check(), QStringList());
    }
    const QString table = dir.filePath(QStringLiteral("KILL.DB"));
    auto worker = startWorker(table, 7, 1000000);
    QVERIFY(worker->waitForReadyRead(30000));
    PxFile watcher;
    QString error;
    QVERIFY2(watcher.open(table, false, {}, &error), qPrintable(error));
    // The count of finished writes: read under the shared lock, which the writer holds
    // from its journal to its journal's removal. Read without it, the header can be that
    // of a write still in flight (it is written before the table is synced and the
    // journal removed), which the kill then rightly rolls back.
    auto finished = [&] {
        quint32 n = 0;
        if (watcher.lockShared(&error)) {
            if (watcher.refreshHeader(nullptr, &error))
                n = watcher.header().numRecords;
            watcher.unlock();
        }
        return n;
    };
    QTRY_VERIFY_WITH_TIMEOUT(finished() >= quint32(afterRecords), 60000);
    // Land somewhere inside a write rather than always between two.
    QThread::usleep(killPause());
    ::kill(pid_t(worker->processId()), SIGKILL);
    QVERIFY(worker->waitForFinished(10000));
    watcher.close();

    const QMap<int, QList<int>> seqs = verify(dir.path(), QStringLiteral("KILL.DB"), keyFields ? -1 : 0);
    QCOMPARE(seqs.size(), 1);
    QList<int> s = seqs.value(7);
    std::sort(s.begin(), s.end());
    QVERIFY(s.size() >= afterRecords);
    // One writer appends in order: what survives is exactly the writes that completed.
    for (int i = 0; i < s.size(); ++i)
        QCOMPARE(s[i], i);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("KILL.DB.TRJ"))));
    // Nobody but our own writer touched the files: its journal was put back, never kept aside.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("KILL.DB.TRJ.KEPT"))));
}

void TestPxConcurrency::writerKilledAmongThreeOthers_data()
{
    addKillRows(3, 15, 61);
}

// A writer killed at a random point while three others append: every record it was
// told had been written is there, the others lose nothing, and a reader that opens
// the table right after the kill (before any writer came by) reads a sound table.
void TestPxConcurrency::writerKilledAmongThreeOthers()
{
    QFETCH(QString, fields);
    QFETCH(int, keyFields);
    QFETCH(int, afterRecords);
    QFETCH(bool, secondaryIndex);
    QTemporaryDir dir;
    QVERIFY(makeTable(dir.path(), QStringLiteral("KILL.DB"), fields, {}, keyFields));
    if (secondaryIndex) {
        QVERIFY(addSequenceIndex(dir.path()));
        PxFile sound;
        QString error;
        QVERIFY2(sound.open(dir.filePath(QStringLiteral("KILL.DB")), false, {}, &error), qPrintable(error));
        QCOMPARE(sound.check(), QStringList());
    }
    const QString table = dir.filePath(QStringLiteral("KILL.DB"));
    constexpr int kOthersCount = 250;
    std::vector<std::unique_ptr<QProcess>> others;
    for (int w = 1; w <= 3; ++w)
        others.push_back(startWorker(table, w, kOthersCount));
    auto victim = std::make_unique<QProcess>();
    victim->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    victim->start(QStringLiteral(PXWORKER), {QStringLiteral("appendack"), table, QStringLiteral("7"), QStringLiteral("1000000")});
    int acknowledged = 0;      // records the victim was told were written: 0 .. acknowledged-1
    QByteArray pending;
    auto readAcks = [&] {
        pending += victim->readAllStandardOutput();
        qsizetype nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            acknowledged = pending.left(nl).toInt() + 1;
            pending.remove(0, nl + 1);
        }
    };
    QElapsedTimer clock;
    clock.start();
    while (acknowledged < afterRecords && clock.elapsed() < 60000) {
        victim->waitForReadyRead(1000);
        readAcks();
    }
    QVERIFY(acknowledged >= afterRecords);
    QThread::usleep(killPause());
    ::kill(pid_t(victim->processId()), SIGKILL);
    QVERIFY(victim->waitForFinished(10000));
    readAcks();
    qInfo("killed after %d acknowledged records; %s", acknowledged,
          QFile::exists(table + QStringLiteral(".TRJ")) ? "inside a write (journal left)" : "between writes");

    // Read-only opens right after the kill: one that never writes and one that may
    // roll back. Both see a sound table.
    for (bool mayRepair : {false, true}) {
        PxFile reader;
        reader.setMayRepair(mayRepair);
        QString error;
        QVERIFY2(reader.open(table, false, {}, &error), qPrintable(error));
        const QStringList faults = reader.check();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'|')));
        QVERIFY2(reader.lockShared(&error), qPrintable(error));
        QVERIFY2(reader.forEachRecord([&](qint64, const uchar *r) {
            reader.decodeRecord(r, &error);
            return error.isEmpty();
        }, &error), qPrintable(error));
        reader.unlock();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    for (auto &p : others) {
        QVERIFY(p->waitForFinished(240000));
        QCOMPARE(p->exitCode(), 0);
    }
    const QMap<int, QList<int>> seqs = verify(dir.path(), QStringLiteral("KILL.DB"), keyFields ? -1 : 0);
    QCOMPARE(seqs.size(), 4);
    for (int w = 1; w <= 3; ++w)
        QCOMPARE(seqs.value(w).size(), kOthersCount);
    QList<int> s = seqs.value(7);
    std::sort(s.begin(), s.end());
    // Every acknowledged record, and at most the one whose acknowledgement the kill cut off.
    QVERIFY2(s.size() == acknowledged || s.size() == acknowledged + 1,
             qPrintable(QStringLiteral("%1 records of %2 acknowledged").arg(s.size()).arg(acknowledged)));
    for (int i = 0; i < s.size(); ++i)
        QCOMPARE(s[i], i);
    QVERIFY(!QFile::exists(table + QStringLiteral(".TRJ.KEPT")));
}

void TestPxConcurrency::openCursorSeesOtherWriters()
{
    QTemporaryDir dir;
    QVERIFY(makeTable(dir.path(), QStringLiteral("SEE.DB"), QStringLiteral("WORKER:I,SEQ:I,NOTE:M20")));
    PxTable t;
    QVERIFY(t.open(dir.path(), QStringLiteral("SEE.DB")));
    QVERIFY(!t.first());
    QCOMPARE(t.recordCount(), 0);
    auto worker = startWorker(dir.filePath(QStringLiteral("SEE.DB")), 1, 25);
    QVERIFY(worker->waitForFinished(60000));
    // The same cursor, never reopened, has to find the 25 records another process wrote after its
    // own open.
    QVERIFY(t.first());
    QCOMPARE(t.recordCount(), 25);
    QVERIFY(t.setFilter(QStringLiteral("SEQ >= 20")));
    t.setFiltered(true);
    QVERIFY(t.first());
    // The sequence numbers run from 0 to 24, so 20 to 24 pass the filter.
    QCOMPARE(t.recordCount(), 5);
}

void TestPxConcurrency::recordLockExcludesSecondEditor()
{
    QTemporaryDir dir;
    QVERIFY(makeTable(dir.path(), QStringLiteral("LOCK.DB"), QStringLiteral("ID:I,NAME:A10"), {{1, QStringLiteral("a")}, {2, QStringLiteral("b")}}, 1));
    // Two table objects in one process must shut each other out just as two programs would.
    PxTable first, second;
    QVERIFY(first.open(dir.path(), QStringLiteral("LOCK.DB")));
    QVERIFY(second.open(dir.path(), QStringLiteral("LOCK.DB")));
    QVERIFY(first.locate(QStringLiteral("ID"), 1));
    QVERIFY(second.locate(QStringLiteral("ID"), 1));
    QVERIFY(first.edit());
    QVERIFY(!second.edit());
    QVERIFY2(second.lastError().contains(QLatin1String("locked")), qPrintable(second.lastError()));
    // Moving to record 2 shows that the refusal concerned the one record and not the whole table.
    QVERIFY(second.locate(QStringLiteral("ID"), 2));
    QVERIFY(second.edit());     // another record is free
    second.cancel();
    QVERIFY(first.setValue(u"NAME", QStringLiteral("A")));
    QVERIFY(first.post());
    QVERIFY(second.locate(QStringLiteral("ID"), 1));
    QVERIFY(second.edit());     // released by post
    QCOMPARE(second.value(u"NAME").toString(), QStringLiteral("A"));
    second.cancel();
}

void TestPxConcurrency::editSeesWhatOthersChangedMeanwhile_data()
{
    QTest::addColumn<int>("keyFields");
    QTest::newRow("unkeyed") << 0;
    QTest::newRow("keyed") << 1;
}

void TestPxConcurrency::editSeesWhatOthersChangedMeanwhile()
{
    QFETCH(int, keyFields);
    QTemporaryDir dir;
    QVERIFY(makeTable(dir.path(), QStringLiteral("ED.DB"), QStringLiteral("ID:I,NAME:A10"), {{1, QStringLiteral("a")}}, keyFields));
    // Both cursors stand on the only record. The other one posts before this one edits, so the
    // record lock is free again and only the stale copy is at stake.
    PxTable mine, theirs;
    QVERIFY(mine.open(dir.path(), QStringLiteral("ED.DB")));
    QVERIFY(theirs.open(dir.path(), QStringLiteral("ED.DB")));
    QVERIFY(mine.first());
    QCOMPARE(mine.value(u"NAME").toString(), QStringLiteral("a"));
    QVERIFY(theirs.first());
    QVERIFY(theirs.edit());
    QVERIFY(theirs.setValue(u"NAME", QStringLiteral("b")));
    QVERIFY(theirs.post());
    // Still on the row read before: the edit must start from what is there now.
    QVERIFY2(mine.edit(), qPrintable(mine.lastError()));
    QCOMPARE(mine.value(u"NAME").toString(), QStringLiteral("b"));
    QVERIFY(mine.setValue(u"NAME", QStringLiteral("c")));
    QVERIFY2(mine.post(), qPrintable(mine.lastError()));
    // Reads the table afresh, so the result is what was stored and not what a cursor remembers.
    QCOMPARE(readAll(dir.path(), QStringLiteral("ED.DB")), (QList<Record>{{1, QStringLiteral("c")}}));
}

// Provides a main function with a QCoreApplication and no GUI. The moc output is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPxConcurrency)
#include "tst_pxconcurrency.moc"
