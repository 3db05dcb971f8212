// Our engine beside a program that writes the same tables without our lock and without
// our journal: a write of ours cut off in the middle is undone only over files that
// hold nothing but what it left; once the other program has written, its work stays,
// the journal is kept aside, writes are refused naming the table, and check reports it.
#include "fixtures.h"
#include "hookedprocess.h"

#include "data/filelock.h"
#include "data/paradox/pxcodec.h"
#include "data/paradox/pxfile.h"
#include "data/session.h"

#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <cstring>
#include <sys/resource.h>

using namespace trovix;
using namespace trovix::data;
using namespace trovix::test;
using trovix::data::paradox::PxFile;

class TestPxForeign : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killedAppendThenForeignAppend_data();
    void killedAppendThenForeignAppend();
    void foreignAppendWhileWriting_data();
    void foreignAppendWhileWriting();
    void killedWriteThenForeignWrite_data();
    void killedWriteThenForeignWrite();
    void foreignMemoInTheSameBlockWhileWriting();
};

namespace {

quint16 le16At(const QByteArray &b, int at) { return quint16(uchar(b[at]) | (uchar(b[at + 1]) << 8)); }
void put16At(QByteArray &b, int at, quint16 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

// Appends one record the way Borland's engine does when the last block is full: a new
// block at the end of the file, linked from the last one, and the header's counts
// raised. Raw bytes, no lock, no journal: that program knows neither.
bool foreignAppend(const QString &path, double key, QString *why)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)) {
        *why = f.errorString();
        return false;
    }
    QByteArray head = f.read(0x80);
    const int recordSize = le16At(head, 0);
    const int headerSize = le16At(head, 2);
    const int blockSize = uchar(head[5]) * 1024;
    const quint16 fileBlocks = le16At(head, 0x0C);
    const quint16 lastBlock = le16At(head, 0x10);
    f.seek(headerSize + qint64(lastBlock - 1) * blockSize);
    QByteArray last = f.read(blockSize);
    const int lastCount = qint16(le16At(last, 4)) / recordSize + 1;
    QByteArray record = last.mid(6 + (lastCount - 1) * recordSize, recordSize);
    QString error;
    if (!paradox::encodeFixed(FieldType::Number, 0, key, reinterpret_cast<uchar *>(record.data()), nullptr, &error)) {
        *why = error;
        return false;
    }
    const quint16 added = fileBlocks + 1;
    QByteArray block(blockSize, '\0');
    put16At(block, 0, 0);
    put16At(block, 2, lastBlock);
    put16At(block, 4, 0);
    std::memcpy(block.data() + 6, record.constData(), recordSize);
    put16At(last, 0, added);
    f.seek(headerSize + qint64(added - 1) * blockSize);
    f.write(block);
    f.seek(headerSize + qint64(lastBlock - 1) * blockSize);
    f.write(last.left(2));
    const quint32 records = quint32(uchar(head[6])) | (quint32(uchar(head[7])) << 8) | (quint32(uchar(head[8])) << 16)
                            | (quint32(uchar(head[9])) << 24) ;
    const quint32 raised = records + 1;
    for (int i = 0; i < 4; ++i)
        head[6 + i] = char(raised >> (8 * i));
    put16At(head, 0x0A, le16At(head, 0x0A) + 1);
    put16At(head, 0x0C, added);
    put16At(head, 0x10, added);
    head[0x2D] = char(uchar(head[0x2D]) + 1);
    f.seek(0);
    f.write(head);
    return f.flush();
}

QList<double> keysOf(const QString &path)
{
    QList<double> keys;
    PxFile f;
    f.setMayRepair(false);
    QString error;
    if (!f.open(path, false, {}, &error) || !f.lockShared(&error))
        return keys;
    f.forEachRecord([&](qint64, const uchar *r) {
        keys.append(f.decodeField(r, 0).toDouble());
        return true;
    }, &error);
    f.unlock();
    return keys;
}

} // namespace

void TestPxForeign::killedAppendThenForeignAppend_data()
{
    QTest::addColumn<bool>("foreign");
    QTest::newRow("nobody wrote since: rolled back") << false;
    QTest::newRow("a foreign append since: kept") << true;
}

void TestPxForeign::killedAppendThenForeignAppend()
{
    TROVIX_NEED_FIXTURES();
    QFETCH(bool, foreign);
    QTemporaryDir dir;
    const QString path = copyFixture(QStringLiteral("db/ORDERS.DB"), dir.path());
    const QString journal = path + QStringLiteral(".TRJ");
    const QString kept = journal + QStringLiteral(".KEPT");
    QString error;
    // Fill three more blocks so that the last one is full and the file larger than the
    // journal of one append: the next append must add a block at the end of the file.
    {
        PxFile f;
        QVERIFY2(f.open(path, true, {}, &error), qPrintable(error));
        const int perBlock = f.header().recordsPerBlock();
        QVERIFY(f.header().numRecords % perBlock == 0);
        QVERIFY(f.lockShared(&error));
        Record last;
        QVERIFY(f.forEachRecord([&](qint64, const uchar *r) { last = f.decodeRecord(r); return true; }, &error));
        f.unlock();
        for (int i = 0; i < 3 * perBlock; ++i) {
            last[0] = 100000.0 + i;
            QVERIFY2(f.insert(last, nullptr, &error), qPrintable(error));
        }
    }
    const qint64 sizeBefore = QFileInfo(path).size();
    const int recordsBefore = int(keysOf(path).size());

    // Our append, cut off where it first writes past the end of the table: the journal
    // is there, the header still the old one.
    QProcess worker;
    worker.setChildProcessModifier([sizeBefore] {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{rlim_t(sizeBefore), rlim_t(sizeBefore)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    worker.start(QStringLiteral(PXWORKER), {QStringLiteral("appendkey"), path, QStringLiteral("900000"), QStringLiteral("1")});
    QVERIFY(worker.waitForFinished(30000));
    QCOMPARE(worker.exitStatus(), QProcess::CrashExit);
    QVERIFY2(QFile::exists(journal), "the append was not cut off inside its write");

    if (foreign) {
        QVERIFY2(foreignAppend(path, 950000.0, &error), qPrintable(error));
        // A checker that never writes reads the files as they are, and says why.
        PxFile checker;
        checker.setMayRepair(false);
        QVERIFY2(checker.open(path, false, {}, &error), qPrintable(error));
        const QString faults = checker.check().join(u'|');
        QVERIFY2(faults.contains(QLatin1String("does not match the files")), qPrintable(faults));
        QVERIFY(keysOf(path).contains(950000.0));
    }

    const qint64 sizeNow = QFileInfo(path).size();
    PxFile f;
    QVERIFY2(f.open(path, true, {}, &error), qPrintable(error));
    Record row(f.fields().size());
    row[0] = 960000.0;
    const bool written = f.insert(row, nullptr, &error);
    QVERIFY(!QFile::exists(journal));
    if (!foreign) {
        QVERIFY2(written, qPrintable(error));
        QVERIFY(!QFile::exists(kept));
        const QList<double> keys = keysOf(path);
        QCOMPARE(keys.size(), recordsBefore + 1);
        QVERIFY(!keys.contains(900000.0));
        QVERIFY(keys.contains(960000.0));
        QCOMPARE(f.check(), QStringList());
        return;
    }
    QVERIFY(!written);
    QVERIFY2(error.startsWith(QLatin1String("ORDERS.DB: writes to this table are stopped")), qPrintable(error));
    QVERIFY2(error.contains(QLatin1String("ORDERS.DB.TRJ.KEPT")), qPrintable(error));
    QCOMPARE(DatabaseSession::userText(error),
             QStringLiteral("In die Tabelle ORDERS.DB wird nicht mehr geschrieben, bis die Verwaltung sie geprüft hat. Es "
                            "wurde nichts gespeichert. Bitte die Verwaltung benachrichtigen."));
    QVERIFY(QFile::exists(kept));
    // Nothing cut, nothing put back: the foreign record is there and readable.
    QCOMPARE(QFileInfo(path).size(), sizeNow);
    QList<double> keys = keysOf(path);
    QCOMPARE(keys.size(), recordsBefore + 1);
    QVERIFY(keys.contains(950000.0));
    QVERIFY(!keys.contains(960000.0));
    const QString faults = f.check().join(u'|');
    QVERIFY2(faults.contains(QLatin1String("ORDERS.DB.TRJ.KEPT")), qPrintable(faults));
    QVERIFY(!f.insert(row, nullptr, &error));

    // Once someone has looked and removed the kept journal, writes go on, over the
    // foreign record.
    QVERIFY(QFile::remove(kept));
    QVERIFY2(f.insert(row, nullptr, &error), qPrintable(error));
    keys = keysOf(path);
    QCOMPARE(keys.size(), recordsBefore + 2);
    QVERIFY(keys.contains(950000.0));
    QVERIFY(keys.contains(960000.0));
    QCOMPARE(f.check(), QStringList());
}

void TestPxForeign::foreignAppendWhileWriting_data()
{
    // An append reads the last block after the memo is encoded, an edit before.
    QTest::addColumn<bool>("edit");
    QTest::newRow("append") << false;
    QTest::newRow("edit") << true;
}

// A program that does not take our lock appends while a write of ours is being prepared
// (a long memo keeps it busy): our write finds the table changed before it writes,
// writes nothing, and says so; the foreign record stays, the table is sound, and the
// write goes through when tried again.
void TestPxForeign::foreignAppendWhileWriting()
{
    QFETCH(bool, edit);
    QTemporaryDir dir;
    QVERIFY(makeTable(dir.path(), QStringLiteral("W.DB"), QStringLiteral("ID:N,NOTE:M10"), {{1.0, QStringLiteral("eins")}}));
    const QString path = dir.filePath(QStringLiteral("W.DB"));
    const qint64 blobFileBefore = QFileInfo(dir.filePath(QStringLiteral("W.MB"))).size();

    std::atomic<bool> appended = false;
    QString foreignError;
    std::thread foreignWriter([&] {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        QElapsedTimer clock;
        clock.start();
        while (fd >= 0 && clock.elapsed() < 20000) {
            QString ignored;
            if (RangeLock::lock(fd, kTableLockOffset, 1, RangeLock::Mode::Shared, false, &ignored)) {
                RangeLock::unlock(fd, kTableLockOffset, 1);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            // Our writer holds the table and has read the header by now.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            appended = foreignAppend(path, 2.0, &foreignError);
            break;
        }
        if (fd >= 0)
            ::close(fd);
    });
    PxFile f;
    QString error;
    QVERIFY2(f.open(path, true, {}, &error), qPrintable(error));
    const QString longNote(24 * 1024 * 1024, QLatin1Char('x'));
    qint64 first = -1;
    QVERIFY(f.lockShared(&error));
    QVERIFY(f.forEachRecord([&](qint64 h, const uchar *) { first = h; return false; }, &error));
    f.unlock();
    const Record one{1.0, QStringLiteral("eins")};
    const bool written = edit ? f.update(first, one, {1.0, longNote}, nullptr, &error)
                              : f.insert({3.0, longNote}, nullptr, &error);
    foreignWriter.join();
    QVERIFY2(appended, qPrintable(foreignError));
    QVERIFY(!written);
    QVERIFY2(error == QLatin1String("W.DB: another program changed the table header while this write was prepared; "
                                    "nothing was written, please try again"), qPrintable(error));
    QCOMPARE(DatabaseSession::userText(error),
             QStringLiteral("Die Tabelle W.DB wurde gerade von einem anderen Programm geändert. Es wurde nichts "
                            "gespeichert. Bitte noch einmal versuchen."));
    QVERIFY(!QFile::exists(path + QStringLiteral(".TRJ")));
    QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("W.MB"))).size(), blobFileBefore);
    QCOMPARE(keysOf(path), (QList<double>{1.0, 2.0}));
    QCOMPARE(f.check(), QStringList());

    if (edit) {
        QVERIFY2(f.update(first, one, {1.0, QStringLiteral("neu")}, nullptr, &error), qPrintable(error));
        QCOMPARE(readAll(dir.path(), QStringLiteral("W.DB")).first(), (Record{1.0, QStringLiteral("neu")}));
    } else {
        QVERIFY2(f.insert({3.0, QStringLiteral("drei")}, nullptr, &error), qPrintable(error));
        QCOMPARE(keysOf(path), (QList<double>{1.0, 2.0, 3.0}));
    }
    QCOMPARE(f.check(), QStringList());
}

void TestPxForeign::killedWriteThenForeignWrite_data()
{
    QTest::addColumn<bool>("lastBlockFull");   // the killed write starts a new block
    QTest::addColumn<bool>("blockWritten");    // killed before its header, else before its first table byte
    QTest::addColumn<QString>("foreign");      // what another program appends meanwhile; empty: nothing
    QTest::addColumn<bool>("rolledBack");
    const QString sameIdNoNote = QStringLiteral(R"({"Name":"Mueller"})");
    const QString otherText = QStringLiteral(R"({"Name":"Maier","Note":"Visite"})");
    for (bool full : {false, true}) {
        for (bool written : {false, true}) {
            const QString where = QStringLiteral("%1, killed before %2")
                                      .arg(full ? QStringLiteral("a new block") : QStringLiteral("into the last block"),
                                           written ? QStringLiteral("its header") : QStringLiteral("the table"));
            QTest::addRow("%s, nobody wrote since: rolled back", qPrintable(where)) << full << written << QString() << true;
            // Every byte of it one that ours has or had there: the same auto-increment
            // value, the note left blank where ours had text.
            QTest::addRow("%s, a foreign append of the same id without the note: kept", qPrintable(where))
                << full << written << sameIdNoNote << false;
            QTest::addRow("%s, a foreign append of another name: kept", qPrintable(where))
                << full << written << otherText << false;
        }
    }
}

// The killed write: {"Name":"Mueller","Note":"Visite"}, auto-increment id. The other
// program's append is written by this engine on a copy of the table as it was, and its
// bytes put over the table's: what a program that knows neither our lock nor our
// journal leaves.
void TestPxForeign::killedWriteThenForeignWrite()
{
    QFETCH(bool, lastBlockFull);
    QFETCH(bool, blockWritten);
    QFETCH(QString, foreign);
    QFETCH(bool, rolledBack);
    QTemporaryDir dir, theirs;
    const QString fields = QStringLiteral("ID:+,Name:A20,Note:A20");
    // 44-byte records: 46 to a 2 KiB block.
    const int before = lastBlockFull ? 46 : 45;
    QList<Record> rows;
    for (int i = 0; i < before; ++i)
        rows.append({Value(), QStringLiteral("Bewohner %1").arg(i), QString()});
    QVERIFY(makeTable(dir.path(), QStringLiteral("V.DB"), fields, rows));
    const QString path = dir.filePath(QStringLiteral("V.DB"));
    QVERIFY(writeBytes(theirs.filePath(QStringLiteral("V.DB")), readBytes(path)));
    {
        PxFile f;
        QString error;
        QVERIFY2(f.open(path, true, {}, &error), qPrintable(error));
        QCOMPARE(f.header().recordsPerBlock(), 46);
        QCOMPARE(int(f.header().fileBlocks), 1);
    }
    const qint64 sizeBefore = QFileInfo(path).size();
    const QByteArray ours = R"({"Name":"Mueller","Note":"Visite"})" "\n";

    // Where to cut it off: found from a run to the end on a copy.
    int killAt = 0;
    {
        QTemporaryDir probe;
        QVERIFY(writeBytes(probe.filePath(QStringLiteral("V.DB")), readBytes(path)));
        const QString log = probe.filePath(QStringLiteral("calls.log"));
        int code = 0;
        QCOMPARE(hooked::run(hooked::Run(tableToolPath(), {QStringLiteral("append"), probe.filePath(QStringLiteral("V.DB"))},
                                        probe.path()).loggedTo(log).reading(ours), &code), QProcess::NormalExit);
        QCOMPARE(code, 0);
        int n = 0;
        for (const hooked::Call &c : hooked::readLog(log)) {
            if (!c.changesAFile())
                continue;
            ++n;
            const bool table = c.path.endsWith(QLatin1String("/V.DB")) && c.op == QLatin1String("pwrite");
            if (table && killAt == 0 && (!blockWritten || c.offset == 0))
                killAt = n;
        }
        QVERIFY(killAt > 0);
    }
    int code = 0;
    QCOMPARE(hooked::run(hooked::Run(tableToolPath(), {QStringLiteral("append"), path}, dir.path()).killedAt(killAt).reading(ours),
                         &code),
             QProcess::CrashExit);
    QVERIFY(QFile::exists(path + QStringLiteral(".TRJ")));
    if (!foreign.isEmpty()) {
        QByteArray out;
        QCOMPARE(runTool(tableToolPath(), {QStringLiteral("append"), theirs.filePath(QStringLiteral("V.DB"))}, &out, nullptr,
                         foreign.toUtf8() + "\n"), 0);
        QVERIFY(writeBytes(path, readBytes(theirs.filePath(QStringLiteral("V.DB")))));
    }
    const qint64 sizeFound = QFileInfo(path).size();

    PxFile f;
    QString error;
    QVERIFY2(f.open(path, true, {}, &error), qPrintable(error));
    const bool written = f.insert({Value(), QStringLiteral("Danach"), QString()}, nullptr, &error);
    QVERIFY(!QFile::exists(path + QStringLiteral(".TRJ")));
    const QList<Record> now = readAll(dir.path(), QStringLiteral("V.DB"));
    if (rolledBack) {
        QVERIFY2(written, qPrintable(error));
        QVERIFY(!QFile::exists(path + QStringLiteral(".TRJ.KEPT")));
        QCOMPARE(now.size(), before + 1);
        // The id the cut-off write had taken is handed out again: nobody holds it.
        QCOMPARE(now.last(), (Record{before + 1, QStringLiteral("Danach"), Value()}));
        QCOMPARE(f.check(), QStringList());
        return;
    }
    QVERIFY(!written);
    QVERIFY2(error.contains(QLatin1String("writes to this table are stopped")), qPrintable(error));
    QVERIFY(QFile::exists(path + QStringLiteral(".TRJ.KEPT")));
    // Nothing put back, nothing cut off: the other program's record is there, under its id.
    QCOMPARE(QFileInfo(path).size(), sizeFound);
    QVERIFY(sizeFound > sizeBefore || !lastBlockFull);
    QCOMPARE(now.size(), before + 1);
    QCOMPARE(now.last().value(0).toInt(), before + 1);
    QCOMPARE(now.last().value(1).toString(), foreign.contains(QLatin1String("Maier")) ? QStringLiteral("Maier")
                                                                                      : QStringLiteral("Mueller"));
    QVERIFY(f.check().join(u'|').contains(QLatin1String("V.DB.TRJ.KEPT")));
    // Once someone has looked and removed the kept journal, writes go on with the next id.
    QVERIFY(QFile::remove(path + QStringLiteral(".TRJ.KEPT")));
    QVERIFY2(f.insert({Value(), QStringLiteral("Danach"), QString()}, nullptr, &error), qPrintable(error));
    const QList<Record> later = readAll(dir.path(), QStringLiteral("V.DB"));
    QCOMPARE(later.size(), before + 2);
    QCOMPARE(later.last(), (Record{before + 2, QStringLiteral("Danach"), Value()}));
    QCOMPARE(f.check(), QStringList());
}

// Another program puts a memo into a free slot of the sub-allocated blob block that our
// append is about to write, after our write has read that block and before it writes
// (the blob file's length and the table's header stay as they were): our write finds
// the block changed and writes nothing; the other memo stays.
void TestPxForeign::foreignMemoInTheSameBlockWhileWriting()
{
    QTemporaryDir dir, theirs, probe;
    QVERIFY(makeTable(dir.path(), QStringLiteral("W.DB"), QStringLiteral("ID:I,NOTE:M10"),
                      {{1, QStringLiteral("die erste Notiz, länger als ihr Feld")}}));
    const QString path = dir.filePath(QStringLiteral("W.DB"));
    const QString mb = dir.filePath(QStringLiteral("W.MB"));
    for (const QString &folder : {theirs.path(), probe.path()})
        for (const QString &name : {QStringLiteral("W.DB"), QStringLiteral("W.MB")})
            QVERIFY(writeBytes(QDir(folder).filePath(name), readBytes(dir.filePath(name))));
    // Their memo, written by this engine on a copy: it goes where ours would go.
    {
        PxFile f;
        QString error;
        QVERIFY2(f.open(theirs.filePath(QStringLiteral("W.DB")), true, {}, &error), qPrintable(error));
        QVERIFY2(f.insert({2, QStringLiteral("die fremde Notiz im freien Platz")}, nullptr, &error), qPrintable(error));
    }
    const QByteArray mbBefore = readBytes(mb), mbTheirs = readBytes(theirs.filePath(QStringLiteral("W.MB")));
    QCOMPARE(mbTheirs.size(), mbBefore.size());
    qint64 block = -1;
    for (qint64 at = 4096; at < mbBefore.size(); at += 4096)
        if (mbBefore.mid(at, 4096) != mbTheirs.mid(at, 4096)) {
            QCOMPARE(block, qint64(-1));
            block = at;
        }
    QVERIFY(block > 0);
    const QByteArray foreignBlock = mbTheirs.mid(block, 4096);
    const QString blockFile = theirs.filePath(QStringLiteral("block.bin"));
    QVERIFY(writeBytes(blockFile, foreignBlock));
    const QByteArray ours = R"({"ID":3,"NOTE":"unsere Notiz, auch länger als ihr Feld"})" "\n";

    // The moment: our write's last read of that block, just before its journal.
    int runAt = 0;
    {
        const QString log = probe.filePath(QStringLiteral("calls.log"));
        int code = 0;
        QCOMPARE(hooked::run(hooked::Run(tableToolPath(), {QStringLiteral("append"), probe.filePath(QStringLiteral("W.DB"))},
                                        probe.path()).loggedTo(log).reading(ours), &code), QProcess::NormalExit);
        QCOMPARE(code, 0);
        const QList<hooked::Call> calls = hooked::readLog(log);
        for (qsizetype i = 0; i < calls.size(); ++i) {
            if (calls[i].op == QLatin1String("create") && calls[i].path.endsWith(QLatin1String(".TRJ")))
                break;
            if (calls[i].op == QLatin1String("pread") && calls[i].path.endsWith(QLatin1String("/W.MB"))
                && calls[i].offset == block)
                runAt = int(i + 1);
        }
        QVERIFY(runAt > 0);
    }
    const QByteArray dbBefore = readBytes(path);
    hooked::Run run(tableToolPath(), {QStringLiteral("append"), path}, dir.path());
    run.reading(ours);
    run.runAt = runAt;
    run.command = QStringLiteral("dd if='%1' of='%2' bs=4096 seek=%3 conv=notrunc status=none")
                      .arg(blockFile, mb).arg(block / 4096);
    int code = 0;
    QCOMPARE(hooked::run(run, &code), QProcess::NormalExit);
    QVERIFY2(code != 0, "our append went through over the other program's memo");
    QCOMPARE(readBytes(mb).mid(block, 4096), foreignBlock);
    QCOMPARE(readBytes(path), dbBefore);
    QVERIFY(!QFile::exists(path + QStringLiteral(".TRJ")));

    // Tried again, it writes beside the other memo.
    QByteArray out, err;
    QCOMPARE(runTool(tableToolPath(), {QStringLiteral("append"), path}, &out, &err, ours), 0);
    QVERIFY(readBytes(mb).contains("die fremde Notiz im freien Platz"));
    const QList<Record> rows = readAll(dir.path(), QStringLiteral("W.DB"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.last(), (Record{3, QStringLiteral("unsere Notiz, auch länger als ihr Feld")}));
}

QTEST_GUILESS_MAIN(TestPxForeign)
#include "tst_pxforeign.moc"
