// Damaged tables: every fault gives an error that names the file and what is wrong,
// never a crash, a hang or a read out of bounds. This suite also runs under
// AddressSanitizer.
#include "fixtures.h"

#include "data/paradox/pxfile.h"
#include "data/paradox/pxtable.h"

#include "data/filelock.h"
#include "data/paradox/pxfile_p.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace trovix;
using namespace trovix::data;
using namespace trovix::test;
using trovix::data::paradox::PxFile;
using namespace Qt::StringLiterals;

// Qt Test runs the private slots in the order they are declared and pairs each X_data() with X()
// by name, so a renamed test must take its table of rows along. Each test builds or copies its
// tables in a QTemporaryDir of its own, so no damage carries over from one test function call to
// the next.
class TestPxDamaged : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void truncated_data();
    void truncated();
    void patched_data();
    void patched();
    void randomDamageNeverCrashes_data();
    void randomDamageNeverCrashes();
    void notATable();
    void writeRefused_data();
    void writeRefused();
    void createOtherEndingKeepsCompanions();
    void journalBelongsToOneTableFile();
    void readerAfterInterruptedWrite_data();
    void readerAfterInterruptedWrite();
    void garbageJournalBlocksNoReader();
    void lockHeldTooLong_data();
    void lockHeldTooLong();
    void createAllOrNothing_data();
    void createAllOrNothing();
    void folderInPlaceOfAFile();
};

// Overwrites bytes in place. A failed QVERIFY or QCOMPARE in here returns from this helper only:
// the test is marked as failed, but its caller carries on with the next line.
static void patch(const QString &path, qint64 offset, const QByteArray &bytes)
{
    QFile f(path);
    // ReadWrite keeps what the file holds; WriteOnly alone would empty it first and turn a small
    // patch into a truncation.
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek(offset));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Low byte first, the order of the header and block words patched below: le16(900) is 0x0384 and
// gives the bytes 84 03.
static QByteArray le16(int v) { return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF); }

// Opens, scans, decodes and checks; collects every error met on the way.
static QStringList exercise(const QString &path, const QByteArray &password = {})
{
    // The order of the list matters: truncated() and notATable() look at errors.first(). A failed
    // open returns its message alone; otherwise decode errors come first, then the scan's own
    // error, then the findings of check(), then the last error of PxTable.
    QStringList errors;
    PxFile f;
    QString error;
    if (!f.open(path, true, password, &error))
        return {error};
    if (f.lockShared(&error)) {
        // Returning true after a record that doesn't decode keeps the scan going, so one bad
        // record doesn't hide the ones behind it.
        f.forEachRecord([&](qint64, const uchar *r) {
            QString decodeError;
            f.decodeRecord(r, &decodeError);
            if (!decodeError.isEmpty())
                errors.append(decodeError);
            return true;
        }, &error);
        f.unlock();
    }
    // Holds either the reason the lock was refused or the reason the scan stopped; both leave
    // through the same string.
    if (!error.isEmpty())
        errors.append(error);
    errors += f.check();
    // The same file once more through the cursor class, which takes folder and name apart instead
    // of a path. Walking it to the end and then asking for an order by the first field reaches
    // code that the plain scan above doesn't.
    PxTable t;
    PxTable::OpenOptions options;
    options.password = password;
    if (t.open(QFileInfo(path).path(), QFileInfo(path).fileName(), options)) {
        for (bool ok = t.first(); ok; ok = t.next())
            t.record();
        t.setIndexFields({t.fields().first().name});
        t.first();
    }
    // Only the last error is kept by the time this is read, so several faults met by the cursor
    // show up here as one.
    if (!t.lastError().isEmpty())
        errors.append(t.lastError());
    return errors;
}

void TestPxDamaged::truncated_data()
{
    TROVIX_NEED_FIXTURES();
    QTest::addColumn<QString>("sample");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("fault");
    // Five cuts for each of the four samples, 20 rows in all. The sizes move through the layout:
    // nothing, 40 bytes, 0x90 (144, within the field list), 0x800 (2048, the header and no block),
    // and 2148, which leaves 100 bytes of the first block.
    for (const char *sample : {"db/CUSTOMER.DB", "fields/memo.db", "encrypt/encrypted.db", "areas/ZIPCODES.DB"}) {
        QTest::addRow("%s empty", sample) << sample << qint64(0) << "shorter than a header";
        QTest::addRow("%s 40 bytes", sample) << sample << qint64(40) << "shorter than a header";
        QTest::addRow("%s inside the field list", sample) << sample << qint64(0x90) << "header";
        QTest::addRow("%s header only", sample) << sample << qint64(0x800) << "past the end";
        // An empty fault asks only for some error that starts with the file's name; the wording
        // may differ between the samples.
        QTest::addRow("%s inside the first block", sample) << sample << qint64(0x800 + 100) << "";
    }
    // A cut far behind the header, so that the header reads well and the loss has to be noticed
    // from the blocks.
    QTest::newRow("zipcodes halfway") << "areas/ZIPCODES.DB" << qint64(700000) << "cut short";
}

void TestPxDamaged::truncated()
{
    QFETCH(QString, sample);
    QFETCH(qint64, size);
    QFETCH(QString, fault);
    QTemporaryDir dir;
    const QString path = copyFixture(sample, dir.path());
    QVERIFY(QFile::resize(path, size));
    // The password goes along so that an encrypted sample fails because of the cut and not because
    // it can't be opened.
    const QStringList errors = exercise(path, samplePassword(sample));
    QVERIFY(!errors.isEmpty());
    // The first message has to begin with the file name, while the fault looked for below may
    // stand in any of the messages.
    QVERIFY2(errors.first().startsWith(QFileInfo(path).fileName()), qPrintable(errors.first()));
    if (!fault.isEmpty())
        QVERIFY2(errors.join(u'|').contains(fault), qPrintable(errors.join(u'|')));
}

void TestPxDamaged::patched_data()
{
    TROVIX_NEED_FIXTURES();
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QString>("file");      // the table itself or a companion
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("fault");
    // CUSTOMER.DB: 2 KiB blocks, 4 blocks in the chain 1-2-3-4, memos in .MB.
    QTest::newRow("garbage header") << "db/CUSTOMER.DB" << "CUSTOMER.DB" << qint64(0) << QByteArray(0x60, '\xA5') << "header";
    // Offset 0x78 lies in the field list, so the header's own numbers stay as they were and only a
    // field's description is wrong.
    QTest::newRow("unknown field type") << "db/CUSTOMER.DB" << "CUSTOMER.DB" << qint64(0x78) << QByteArray("\x33\x04") << "unknown type";
    QTest::newRow("no fields") << "db/CUSTOMER.DB" << "CUSTOMER.DB" << qint64(0x21) << le16(0) << "0 fields";
    // The first word of the header is the record size, the same one that writeRefused() reads with
    // headerWord(path, 0). 77 no longer agrees with the fields listed in the header.
    QTest::newRow("record size off") << "db/CUSTOMER.DB" << "CUSTOMER.DB" << qint64(0) << le16(77) << "record";
    // The word at 2 is the header size: 0xF000 is 61440, so block 1 would begin beyond the end of
    // this small table.
    QTest::newRow("header size past the file") << "db/CUSTOMER.DB" << "CUSTOMER.DB" << qint64(2) << le16(0xF000) << "header size";
    QTest::newRow("block size code 0") << "db/CUSTOMER.DB" << "CUSTOMER.DB" << qint64(5) << QByteArray(1, '\0') << "block size";
    // Blocks count from 1 and block n starts at 0x800 + (n - 1) * 0x800, so this is block 3. Its
    // first word is the number of the next block; 1 in place of 4 makes the chain 1-2-3-1, which a
    // reader without a check would follow for ever.
    QTest::newRow("chain loops") << "db/CUSTOMER.DB" << "CUSTOMER.DB" << qint64(0x800 + 2 * 0x800) << le16(1) << "loops";
    // The same link word in block 1: the chain leads to block 900 of a table with four.
    QTest::newRow("chain leaves the file") << "db/CUSTOMER.DB" << "CUSTOMER.DB" << qint64(0x800) << le16(900) << "outside the file";
    QTest::newRow("first block past the end") << "db/CUSTOMER.DB" << "CUSTOMER.DB" << qint64(0x0E) << le16(300) << "outside the file";
    // The third word of a block tells how far its records reach. 0x7000 is 28672, far more than a
    // block of 2048 bytes holds.
    QTest::newRow("block claims too much") << "db/CUSTOMER.DB" << "CUSTOMER.DB" << qint64(0x800 + 4) << le16(0x7000) << "claims";
    // The length 4 must be given: without it QByteArray would stop at the first zero byte and
    // patch one byte only. Low byte first, 13 00 00 00 is a count of 19, small enough to be
    // believed and caught only by counting the records.
    QTest::newRow("count disagrees") << "db/CUSTOMER.DB" << "CUSTOMER.DB" << qint64(6) << QByteArray("\x13\x00\x00\x00", 4) << "header counts";
    // 0x99 is 153, above the 20 that the message names as the most these blocks can hold. This
    // count and the next are refused by that limit, not by comparing them with the records found.
    QTest::newRow("count past what the blocks hold") << "db/CUSTOMER.DB" << "CUSTOMER.DB" << qint64(6) << QByteArray("\x99\x00\x00\x00", 4) << "at most 20";
    QTest::newRow("count of 4294967295") << "db/CUSTOMER.DB" << "CUSTOMER.DB" << qint64(6) << QByteArray("\xFF\xFF\xFF\xFF", 4) << "at most 20";
    // 0x800 is block 1 and 6 its block header; 4 + 240 leads to the blob pointer within the first
    // record. Low byte first the four bytes read 0x7F0000FF, where the upper three bytes are the
    // offset into the .MB: 0x7F000000, far past its end.
    QTest::newRow("blob pointer past the end") << "fields/memo.db" << "memo.db" << qint64(0x800 + 6 + 4 + 240) << QByteArray("\xFF\x00\x00\x7F", 4) << "past the end";
    // The same pointer with offset 0: it lies within the file, but what stands there is the .MB's
    // header block, of type 0, and not a blob.
    QTest::newRow("blob pointer to the header block") << "fields/memo.db" << "memo.db" << qint64(0x800 + 6 + 4 + 240) << QByteArray("\xFF\x00\x00\x00", 4) << "type 0";
    // Four bytes further on is the length kept beside the pointer. It becomes 65535 and no longer
    // matches the length stored in the .MB.
    QTest::newRow("blob length wrong") << "fields/memo.db" << "memo.db" << qint64(0x800 + 6 + 4 + 244) << QByteArray("\xFF\xFF\x00\x00", 4) << "does not match";
    // Here the table stays whole and the blob file is hit: in the block at 0x1000, past 12 bytes,
    // 5 * 63 skips 63 entries of five bytes each and zeroes the one after them.
    QTest::newRow("blob entry zeroed") << "fields/memo.db" << "memo.mb" << qint64(0x1000 + 12 + 5 * 63) << QByteArray(5, '\0') << "entry";
    // Integers in Paradox records are stored high byte first with the sign bit flipped, unlike the
    // words of the headers: 80 63 is 99, and the table has only four blocks.
    QTest::newRow("index points nowhere") << "db/CUSTOMER.DB" << "CUSTOMER.PX" << qint64(0x800 + 6 + 4) << QByteArray("\x80\x63", 2) << "index";
    // The word at 0x1E of the .PX names the block of the index root; 77 lies beyond the end of the
    // index file.
    QTest::newRow("index root past the end") << "db/CUSTOMER.DB" << "CUSTOMER.PX" << qint64(0x1E) << le16(77) << "index";
}

void TestPxDamaged::patched()
{
    QFETCH(QString, sample);
    QFETCH(QString, file);
    QFETCH(qint64, offset);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, fault);
    QTemporaryDir dir;
    const QString path = copyFixture(sample, dir.path());
    patch(dir.filePath(file), offset, bytes);
    const QStringList errors = exercise(path);
    // A fault that reads well is the worse outcome: damage nobody reports would be taken for data.
    QVERIFY2(!errors.isEmpty(), "the damage went unnoticed");
    const QString all = errors.join(u'|');
    QVERIFY2(all.contains(fault), qPrintable(all));
    // Messages that begin with one of these four words are findings about a part of the table and
    // may leave out the file. The others must name the table, even where the patched file is a
    // companion.
    for (const QString &e : errors)
        if (!e.startsWith(QLatin1String("record")) && !e.startsWith(QLatin1String("the ")) && !e.startsWith(QLatin1String("index"))
            && !e.startsWith(QLatin1String("block")))
            QVERIFY2(e.contains(QFileInfo(path).fileName(), Qt::CaseInsensitive), qPrintable(e));
}

// Here `file` is the file to damage and `sample` the table that is then opened, so a table is also
// tried with damage in its memos, its indexes and the indexes of those.
void TestPxDamaged::randomDamageNeverCrashes_data()
{
    TROVIX_NEED_FIXTURES();
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QString>("file");
    QTest::newRow("customer header") << "db/CUSTOMER.DB" << "CUSTOMER.DB";
    QTest::newRow("customer memos") << "db/CUSTOMER.DB" << "CUSTOMER.MB";
    QTest::newRow("customer index") << "db/CUSTOMER.DB" << "CUSTOMER.PX";
    QTest::newRow("customer secondary index") << "db/CUSTOMER.DB" << "CUSTOMER.X06";
    QTest::newRow("customer secondary index's index") << "db/CUSTOMER.DB" << "CUSTOMER.Y06";
    QTest::newRow("composite index") << "db/AREACODES.DB" << "AREACODES.XG0";
    QTest::newRow("composite index's index") << "db/AREACODES.DB" << "AREACODES.YG0";
    QTest::newRow("encrypted memos") << "encrypt/encryptedmemo.db" << "encryptedmemo.mb";
    QTest::newRow("paradox 3 table") << "mtdemo/CUSTOMER.DB" << "CUSTOMER.DB";
}

void TestPxDamaged::randomDamageNeverCrashes()
{
    QFETCH(QString, sample);
    QFETCH(QString, file);
    // A fixed seed, set anew for each row: a crash in some round comes back at the same round with
    // the same bytes.
    QRandomGenerator gen(4711);
    QTemporaryDir dir;
    // The sample is copied again for each round, so that a round's table carries only its own one
    // to six changes.
    for (int round = 0; round < 150; ++round) {
        const QString path = copyFixture(sample, dir.path());
        QFile f(dir.filePath(file));
        const qint64 size = f.size();
        QVERIFY(f.open(QIODevice::ReadWrite));
        // bounded(6) yields 0 to 5, so there is at least one change. A byte may by chance be
        // replaced by its own value.
        const int flips = 1 + gen.bounded(6);
        // bounded(4) is nonzero three times in four; those changes land in the first 0x1000 bytes,
        // or within the whole file if it is shorter. The fourth goes anywhere.
        for (int i = 0; i < flips; ++i) {
            // Mostly the structures at the front, where a flip does most harm.
            const qint64 at = gen.bounded(4) ? gen.bounded(qint64(std::min<qint64>(size, 0x1000))) : gen.bounded(size);
            f.seek(at);
            f.write(QByteArray(1, char(gen.bounded(256))));
        }
        // Closing writes out what QFile still buffers; exercise() opens the file by itself and
        // would otherwise see an undamaged table.
        f.close();
        exercise(path, samplePassword(sample));   // any verdict is fine; surviving it is the test
    }
}

void TestPxDamaged::notATable()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("TEXT.DB"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // 31 bytes repeated 200 times make 6200, much more than a header needs. The file must
    // therefore be refused for what it says and not for being too short.
    f.write(QByteArray("This is a letter, not a table.\n").repeated(200));
    f.close();
    const QStringList errors = exercise(path);
    QVERIFY(!errors.isEmpty());
    QVERIFY2(errors.first().startsWith(QLatin1String("TEXT.DB: damaged table header")), qPrintable(errors.first()));
}

// Every file of a folder with its bytes: a refused write must leave all of them as
// they were.
static QMap<QString, QByteArray> snapshot(const QString &folder)
{
    // A QMap is sorted by name, so two snapshots compare equal whatever order the folder lists its
    // files in. Folders aren't in it, and a test that puts a folder in the way has to compare the
    // entry list as well.
    QMap<QString, QByteArray> out;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : names)
        out.insert(name, readBytes(QDir(folder).filePath(name)));
    return out;
}

// As with patch(), a failure ends this helper and not the test that called it.
static void patchFile(const QString &path, qint64 offset, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek(offset));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The detour over uchar matters where char is signed: a byte such as 0x90 would otherwise turn
// negative and spoil the high half. The bytes 00 08 give 0x0800. The file must reach at least to
// offset + 1.
static quint16 headerWord(const QString &path, int offset)
{
    const QByteArray b = readBytes(path);
    return quint16(uchar(b.at(offset)) | (uchar(b.at(offset + 1)) << 8));
}

namespace {

// One damaged table: how to build it, what `check` says beforehand, and the write
// that must be refused.
enum class Damage {
    BlockClaimsTooMuch,       // a keyed table's block claims more records than fit
    CutInLastBlock,           // the .DB ends inside its last block
    BlobFileMissing,          // records point into a .MB that is gone
    FreeListIntoChain,        // the free list's head is a block of the data chain
    IndexLevelsZero,          // the .PX says 0 levels for a keyed table with records
    IndexLevelsSeventeen,
    Fuzzed,                   // a table found by fuzzing, from tests/data/damaged
};

// Append goes to insert(), Edit to update(), Delete to remove(). The last two name an existing
// record and need what remember() stored, so a row may use them only with a damage that calls it;
// BlobFileMissing and Fuzzed don't and are paired with Append.
enum class Write { Append, Edit, Delete };

} // namespace

// QTest::addColumn and QFETCH carry the values in a QVariant and need both types declared to it.
// The macro has to stand at global scope, outside the unnamed namespace, and before the first use.
Q_DECLARE_METATYPE(Damage)
Q_DECLARE_METATYPE(Write)

void TestPxDamaged::writeRefused_data()
{
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<QString>("fuzzed");       // folder under tests/data/damaged
    QTest::addColumn<Write>("write");
    // The two texts are kept apart because check() and a write may meet the damage at different
    // places: in one of the fuzzed tables check() reports block 1 while the append already stops
    // at the header of T.PX.
    QTest::addColumn<QString>("checkSays");
    QTest::addColumn<QString>("writeSays");

    QTest::newRow("block claims too much, append") << Damage::BlockClaimsTooMuch << QString() << Write::Append
                                                   << "block 1 claims" << "block 1 claims";
    QTest::newRow("block claims too much, delete") << Damage::BlockClaimsTooMuch << QString() << Write::Delete
                                                   << "block 1 claims" << "block 1 claims";
    QTest::newRow("cut inside the last block, append") << Damage::CutInLastBlock << QString() << Write::Append
                                                       << "cut short" << "block 1 is cut short";
    QTest::newRow("cut inside the last block, edit") << Damage::CutInLastBlock << QString() << Write::Edit
                                                     << "cut short" << "cut short";
    QTest::newRow("blob file missing, append with a memo") << Damage::BlobFileMissing << QString() << Write::Append
                                                           << "blob file (.MB) is missing" << "T.MB is missing";
    QTest::newRow("free list into the chain, append") << Damage::FreeListIntoChain << QString() << Write::Append
                                                      << "free block list holds block 1" << "free block list holds block 1";
    QTest::newRow("free list into the chain, delete") << Damage::FreeListIntoChain << QString() << Write::Delete
                                                      << "free block list holds block 1" << "free block list holds block 1";
    QTest::newRow("index with 0 levels, append") << Damage::IndexLevelsZero << QString() << Write::Append
                                                 << "0 levels" << "T.PX: the primary index has 0 levels";
    QTest::newRow("index with 17 levels, edit") << Damage::IndexLevelsSeventeen << QString() << Write::Edit
                                                << "17 levels" << "T.PX: the primary index has 17 levels";
    QTest::newRow("fuzzed: insert splits past the block") << Damage::Fuzzed << "insert-split-overflow" << Write::Append
                                                          << "block 1 claims" << "T.PX: the primary index has no valid header";
    QTest::newRow("fuzzed: insert scans past the block") << Damage::Fuzzed << "insert-keyscan-overflow" << Write::Append
                                                         << "686 blocks need more" << "686 blocks need more";
    QTest::newRow("fuzzed: index levels 0") << Damage::Fuzzed << "px-levels0-checkgap" << Write::Append
                                            << "0 levels" << "0 levels";
}

void TestPxDamaged::writeRefused()
{
    QFETCH(Damage, damage);
    QFETCH(QString, fuzzed);
    QFETCH(Write, write);
    QFETCH(QString, checkSays);
    QFETCH(QString, writeSays);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("T.DB"));
    // Stays -1 unless remember() ran; the edit and delete branches check it before they use the
    // handle.
    qint64 handle = -1;
    Record before;
    auto remember = [&] {
        // The record an edit or a delete will name, taken while the table is sound.
        PxFile f;
        QString error;
        QVERIFY2(f.open(path, false, {}, &error) && f.lockShared(&error), qPrintable(error));
        // Returning false ends the scan after the first record, so handle and before belong to
        // that one.
        QVERIFY(f.forEachRecord([&](qint64 h, const uchar *r) {
            handle = h;
            before = f.decodeRecord(r);
            return false;
        }, &error));
        f.unlock();
    };
    QList<Record> rows;
    switch (damage) {
    case Damage::BlockClaimsTooMuch: {
        // Keys 0, 2, ... 14 leave gaps, so the append of key 1 further down belongs between 0 and
        // 2, in block 1, which is the damaged one.
        for (int i = 0; i < 16; i += 2)
            rows.append({i, QStringLiteral("n%1").arg(i)});
        QVERIFY(makeTable(dir.path(), QStringLiteral("T.DB"), QStringLiteral("K:I,Name:A200"), rows, 1));
        remember();
        // Both sizes come from the table just made. The word at hs + 4, in the header of block 1,
        // is the offset of the last record, not a count: (40 - 1) * rs claims 40 records. With 4 +
        // 200 = 204 bytes each that is 7956, for a block that was given 8.
        const int rs = headerWord(path, 0), hs = headerWord(path, 2);
        patchFile(path, hs + 4, le16((40 - 1) * rs));
        break;
    }
    case Damage::CutInLastBlock:
        // Records of 4 + 4 + 20 + 10 = 38 bytes, 30 of them in block 1. Cut 100 bytes into it, the
        // file keeps the 6 bytes of block header, two whole records and a part of the third.
        for (int i = 0; i < 30; ++i)
            rows.append({Value(), i, QStringLiteral("n%1").arg(i), Value()});
        QVERIFY(makeTable(dir.path(), QStringLiteral("T.DB"), QStringLiteral("ID:+,K:I,Name:A20,Text:M10"), rows));
        // Has to come before the damage: it reads the table and demands that this works. The same
        // order holds in the other branches.
        remember();
        QVERIFY(QFile::resize(path, headerWord(path, 2) + 100));
        break;
    case Damage::BlobFileMissing:
        // The text is longer than its field of ten bytes, so the record points into T.MB and the
        // loss of that file matters.
        QVERIFY(makeTable(dir.path(), QStringLiteral("T.DB"), QStringLiteral("ID:+,K:I,Text:M10"),
                          {{Value(), 1, QStringLiteral("Sturz im Bad, Arzt informiert. Sturz im Bad, Arzt informiert.")}}));
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("T.MB"))));
        break;
    case Damage::FreeListIntoChain:
        for (int i = 0; i < 10; ++i)
            rows.append({Value(), QStringLiteral("n%1").arg(i)});
        QVERIFY(makeTable(dir.path(), QStringLiteral("T.DB"), QStringLiteral("ID:+,Name:A200"), rows));
        remember();
        // The word at 0x4D is the head of the free list. Block 1 holds records; a writer that took
        // it as free would overwrite them.
        patchFile(path, 0x4D, le16(1));
        break;
    case Damage::IndexLevelsZero:
    case Damage::IndexLevelsSeventeen:
        for (int i = 0; i < 200; ++i)
            rows.append({i, QStringLiteral("n%1").arg(i)});
        QVERIFY(makeTable(dir.path(), QStringLiteral("T.DB"), QStringLiteral("K:I,Name:A20"), rows, 1));
        remember();
        // The byte at 0x20 of the .PX is the number of index levels. Only this byte differs
        // between the two cases: 0 for an index that has entries, 17 for one deeper than is
        // accepted.
        patchFile(dir.filePath(QStringLiteral("T.PX")), 0x20, QByteArray(1, damage == Damage::IndexLevelsZero ? 0 : 17));
        break;
    case Damage::Fuzzed: {
        const QDir from(QStringLiteral(TROVIX_DAMAGED_DIR "/") + fuzzed);
        const QStringList names = from.entryList(QDir::Files);
        QVERIFY(!names.isEmpty());
        // The copies keep their names, and the test opens T.DB, so each folder of fuzzed files
        // must hold a table of that name.
        for (const QString &name : names) {
            QVERIFY(QFile::copy(from.filePath(name), dir.filePath(name)));
            // QFile::copy takes over the permissions. From a read-only source tree the copies
            // couldn't be opened for writing, and the write would fail for that reason instead of
            // the damage.
            QFile::setPermissions(dir.filePath(name), QFile::ReadOwner | QFile::WriteOwner);
        }
        break;
    }
    }

    // Taken after the damage and before the table is opened for writing, so a change made by
    // opening or by check() would show up as well.
    const QMap<QString, QByteArray> was = snapshot(dir.path());
    PxFile file;
    QString error;
    // The open has to succeed in every row. These are faults that leave the table readable in
    // part; refusing is the task of the write.
    QVERIFY2(file.open(path, true, {}, &error), qPrintable(error));
    const QString faults = file.check().join(u'|');
    QVERIFY2(faults.contains(checkSays), qPrintable(faults));

    error.clear();
    bool written = false;
    switch (write) {
    case Write::Append: {
        // All fields start out empty. Memo fields get a text too long for the record, which makes
        // the append need the blob file, and a keyed table gets a key.
        Record values(file.fields().size());
        for (int i = 0; i < file.fields().size(); ++i)
            if (file.fields()[i].def.type == FieldType::Memo)
                values[i] = QStringLiteral("Keine Besonderheiten, schlief. Keine Besonderheiten, schlief.");
        if (file.isKeyed())
            values[0] = 1;
        written = file.insert(values, nullptr, &error);
        break;
    }
    case Write::Edit: {
        QVERIFY(handle >= 0);
        Record after = before;
        after[1] = QStringLiteral("neu");
        written = file.update(handle, before, after, nullptr, &error);
        break;
    }
    case Write::Delete:
        QVERIFY(handle >= 0);
        written = file.remove(handle, before, &error);
        break;
    }
    QVERIFY2(!written, "the damaged table was written");
    // The message starts with the table even where the fault is in a companion; the companion's
    // name then follows within it, as in the rows that expect T.PX or T.MB.
    QVERIFY2(error.startsWith(QLatin1String("T.DB: ")), qPrintable(error));
    QVERIFY2(error.contains(writeSays), qPrintable(error));
    file.close();
    const QMap<QString, QByteArray> now = snapshot(dir.path());
    // Comparing the names first catches a journal left behind or a missing T.MB made anew, which
    // the loop over the old files wouldn't notice.
    QCOMPARE(now.keys(), was.keys());
    for (auto it = was.cbegin(); it != was.cend(); ++it)
        QVERIFY2(now.value(it.key()) == it.value(), qPrintable(it.key() + QStringLiteral(" changed")));
}

// PLAN.BAK beside PLAN.DB is a table of its own: its companions and its journal are
// named after its whole file name, and creating it touches nothing of PLAN.DB.
void TestPxDamaged::createOtherEndingKeepsCompanions()
{
    QTemporaryDir dir;
    QVERIFY(makeTable(dir.path(), QStringLiteral("PLAN.DB"), QStringLiteral("ID:+,Text:M10"),
                      {{Value(), QStringLiteral("Wundversorgung links, Verband gewechselt, Haut intakt.")}}));
    const QMap<QString, QByteArray> plan = snapshot(dir.path());
    // Makes sure there is a PLAN.MB that could be overwritten; without it the comparison below
    // would prove nothing about blob files.
    QVERIFY(plan.contains(QStringLiteral("PLAN.MB")));
    QVERIFY(makeTable(dir.path(), QStringLiteral("PLAN.BAK"), QStringLiteral("K:I,Text:M10"),
                      {{1, QStringLiteral("Eine Notiz, die länger ist als ihr Feld im Datensatz.")}}, 1));
    const QMap<QString, QByteArray> now = snapshot(dir.path());
    // Runs over the earlier files only, since the files of PLAN.BAK are expected to be new.
    for (auto it = plan.cbegin(); it != plan.cend(); ++it)
        QVERIFY2(now.value(it.key()) == it.value(), qPrintable(it.key() + QStringLiteral(" changed")));
    QVERIFY(now.contains(QStringLiteral("PLAN.BAK.MB")));
    QVERIFY(now.contains(QStringLiteral("PLAN.BAK.PX")));
    const QList<Record> planRows = readAll(dir.path(), QStringLiteral("PLAN.DB"));
    QCOMPARE(planRows.size(), 1);
    QCOMPARE(planRows[0][1].toString(), QStringLiteral("Wundversorgung links, Verband gewechselt, Haut intakt."));
    const QList<Record> bakRows = readAll(dir.path(), QStringLiteral("PLAN.BAK"));
    QCOMPARE(bakRows.size(), 1);
    QCOMPARE(bakRows[0][1].toString(), QStringLiteral("Eine Notiz, die länger ist als ihr Feld im Datensatz."));
    PxFile bak;
    QString error;
    QVERIFY2(bak.open(dir.filePath(QStringLiteral("PLAN.BAK")), false, {}, &error), qPrintable(error));
    QCOMPARE(bak.check(), QStringList());
}

// The journal of an interrupted write to PLAN.BAK is rolled back onto PLAN.BAK only.
void TestPxDamaged::journalBelongsToOneTableFile()
{
    QTemporaryDir dir;
    QVERIFY(makeTable(dir.path(), QStringLiteral("PLAN.DB"), QStringLiteral("K:I"), {{1}, {2}}));
    QVERIFY(makeTable(dir.path(), QStringLiteral("PLAN.BAK"), QStringLiteral("K:I"), {{7}}));
    const QString bakPath = dir.filePath(QStringLiteral("PLAN.BAK"));
    const QByteArray bakBefore = readBytes(bakPath);
    // An append to PLAN.BAK that died after its journal and its data were written.
    {
        PxFile bak;
        QString error;
        QVERIFY2(bak.open(bakPath, true, {}, &error), qPrintable(error));
        QVERIFY2(bak.insert({8}, nullptr, &error), qPrintable(error));
    }
    paradox::Journal j;
    // Index 0 stands for the table file itself. The region puts the old bytes back from offset 0,
    // and the size tells how long the file was before the write, in case the append made it
    // longer.
    j.sizes[0] = bakBefore.size();
    j.regions.append({0, 0, bakBefore});
    QVERIFY(writeBytes(bakPath + QStringLiteral(".TRJ"), j.serialize()));
    // The table and its journal are left out because the rollback is meant to change the one and
    // remove the other.
    const QMap<QString, QByteArray> others = [&] {
        QMap<QString, QByteArray> m = snapshot(dir.path());
        m.remove(QStringLiteral("PLAN.BAK"));
        m.remove(QStringLiteral("PLAN.BAK.TRJ"));
        return m;
    }();

    // A write to PLAN.DB neither sees nor takes the other table's journal.
    PxFile plan;
    QString error;
    QVERIFY2(plan.open(dir.filePath(QStringLiteral("PLAN.DB")), true, {}, &error), qPrintable(error));
    QVERIFY2(plan.insert({3}, nullptr, &error), qPrintable(error));
    plan.close();
    QVERIFY(QFileInfo::exists(bakPath + QStringLiteral(".TRJ")));
    // Rows 1 and 2 and the new 3. A journal of PLAN.BAK rolled back here would have put the wrong
    // bytes into this table.
    QCOMPARE(readAll(dir.path(), QStringLiteral("PLAN.DB")).size(), 3);
    // The next open of PLAN.BAK rolls its own write back.
    QCOMPARE(readAll(dir.path(), QStringLiteral("PLAN.BAK")), QList<Record>{{7}});
    QVERIFY(!QFileInfo::exists(bakPath + QStringLiteral(".TRJ")));
    QCOMPARE(readBytes(bakPath), bakBefore);
    const QMap<QString, QByteArray> now = snapshot(dir.path());
    // The files of PLAN.DB are passed over, as the append of 3 changed them on purpose.
    for (auto it = others.cbegin(); it != others.cend(); ++it)
        if (!it.key().startsWith(QLatin1String("PLAN.DB")))
            QVERIFY2(now.value(it.key()) == it.value(), qPrintable(it.key() + QStringLiteral(" changed")));
}

void TestPxDamaged::readerAfterInterruptedWrite_data()
{
    QTest::addColumn<bool>("mayRepair");
    QTest::newRow("reader may write: rolls back") << true;
    QTest::newRow("reader may not write: reads around") << false;
}

// A killed write leaves its journal. Readers (check, dump, every terminal that only
// reads) open the table at once and see it as it was before that write.
void TestPxDamaged::readerAfterInterruptedWrite()
{
    QFETCH(bool, mayRepair);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("T.DB"));
    QList<Record> rows;
    // Repeated three times, each text is too long for the ten bytes in the record, so every row
    // has a blob.
    for (int i = 0; i < 12; ++i)
        rows.append({i, QStringLiteral("Notiz %1, lang genug für die Blobdatei: ").arg(i).repeated(3)});
    QVERIFY(makeTable(dir.path(), QStringLiteral("T.DB"), QStringLiteral("K:I,Text:M10"), rows, 1));
    const QMap<QString, QByteArray> before = snapshot(dir.path());
    {
        PxFile f;
        QString error;
        QVERIFY2(f.open(path, true, {}, &error), qPrintable(error));
        // A new key with a long text touches the table, the blob file and the index, which is why
        // the journal below needs a region for all three.
        QVERIFY2(f.insert({100, QStringLiteral("neu, lang genug für die Blobdatei, neu, lang genug")}, nullptr, &error),
                 qPrintable(error));
    }
    // The journal as the write left it when it died after touching every file.
    paradox::Journal j;
    // The position in this list is the file number within the journal, both for sizes and for
    // regions: 0 the table, 1 the blobs, 2 the primary index. Another order would roll the bytes
    // back into the wrong files.
    const char *names[3] = {"T.DB", "T.MB", "T.PX"};
    for (int i = 0; i < 3; ++i) {
        const QByteArray bytes = before.value(QString::fromLatin1(names[i]));
        j.sizes[i] = bytes.size();
        j.regions.append({quint8(i), 0, bytes});
    }
    QVERIFY(writeBytes(path + QStringLiteral(".TRJ"), j.serialize()));
    const QMap<QString, QByteArray> killed = snapshot(dir.path());

    PxFile reader;
    // Set before open(), because the journal is dealt with while the table is being opened.
    reader.setMayRepair(mayRepair);
    QString error;
    QVERIFY2(reader.open(path, false, {}, &error), qPrintable(error));
    // 12, although the file on disk already says 13 if the journal isn't rolled back: the header,
    // too, must be seen as it was before the write.
    QCOMPARE(reader.header().numRecords, quint32(12));
    QCOMPARE(reader.check(), QStringList());
    QVERIFY2(reader.lockShared(&error), qPrintable(error));
    QList<Record> seen;
    QVERIFY2(reader.forEachRecord([&](qint64, const uchar *r) {
        seen.append(reader.decodeRecord(r, &error));
        return true;
    }, &error), qPrintable(error));
    reader.unlock();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(seen, rows);
    // After a rollback the folder equals the first snapshot, which also means that the journal is
    // gone. Without leave to repair, the journal and the half-finished files must stay byte for
    // byte as they were.
    if (mayRepair) {
        QCOMPARE(snapshot(dir.path()), before);
    } else {
        QCOMPARE(snapshot(dir.path()), killed);
        // The next writer rolls back and writes as usual.
        PxFile writer;
        QVERIFY2(writer.open(path, true, {}, &error), qPrintable(error));
        QVERIFY2(writer.insert({101, QStringLiteral("danach")}, nullptr, &error), qPrintable(error));
        QCOMPARE(writer.check(), QStringList());
        // 12 old rows and key 101. A count of 14 would mean that key 100 of the interrupted write
        // had survived.
        QCOMPARE(readAll(dir.path(), QStringLiteral("T.DB")).size(), 13);
    }
}

// A journal that is not whole was cut short before its writer touched the table.
void TestPxDamaged::garbageJournalBlocksNoReader()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("T.DB"));
    QVERIFY(makeTable(dir.path(), QStringLiteral("T.DB"), QStringLiteral("ID:+,Text:M10"), {{Value(), QStringLiteral("x")}}));
    QVERIFY(writeBytes(path + QStringLiteral(".TRJ"), "garbage\n"));
    // The order counts: the reader that may not repair leaves the journal in place, so the second
    // one still finds it and removes it.
    for (bool mayRepair : {false, true}) {
        PxFile reader;
        reader.setMayRepair(mayRepair);
        QString error;
        QVERIFY2(reader.open(path, false, {}, &error), qPrintable(error));
        QCOMPARE(reader.check(), QStringList());
        QCOMPARE(QFileInfo::exists(path + QStringLiteral(".TRJ")), !mayRepair);
    }
}

void TestPxDamaged::lockHeldTooLong_data()
{
    QTest::addColumn<bool>("writing");
    QTest::newRow("writer") << true;
    QTest::newRow("reader") << false;
}

// A program that holds the table lock and hangs: readers and writers give up after
// the set time with a message naming the table, and nothing is written.
void TestPxDamaged::lockHeldTooLong()
{
    QFETCH(bool, writing);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("T.DB"));
    QVERIFY(makeTable(dir.path(), QStringLiteral("T.DB"), QStringLiteral("ID:+,K:I"), {{Value(), 1}}));
    PxFile other;
    QString error;
    QVERIFY2(other.open(path, true, {}, &error), qPrintable(error));
    // A descriptor of its own within the same process plays the other program. That works only if
    // the lock belongs to the open file and not to the process: classic fcntl locks of one process
    // never block each other.
    const int hung = ::open(QFile::encodeName(path).constData(), O_RDWR);
    QVERIFY(hung >= 0);
    // Each row uses the weakest lock that gets in the way: a shared one is enough to stop a
    // writer, while a reader is stopped only by an exclusive one.
    QVERIFY(RangeLock::lock(hung, kTableLockOffset, 1, writing ? RangeLock::Mode::Shared : RangeLock::Mode::Exclusive,
                            false, &error));
    const QMap<QString, QByteArray> was = snapshot(dir.path());
    other.setLockWait(300);
    QElapsedTimer clock;
    clock.start();
    bool done;
    if (writing) {
        done = other.insert({Value(), 2}, nullptr, &error);
    } else {
        done = other.lockShared(&error);
    }
    QVERIFY(!done);
    // Only the lower limit is checked, in milliseconds. An upper one would fail now and then on a
    // busy machine.
    QVERIFY2(clock.elapsed() >= 300, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(error.startsWith(QLatin1String("T.DB: ")) && error.contains(QLatin1String("locked by another program")),
             qPrintable(error));
    QCOMPARE(snapshot(dir.path()), was);
    ::close(hung);
    // Once the lock is gone the same open goes on as usual.
    QVERIFY2(writing ? other.insert({Value(), 2}, nullptr, &error) : other.lockShared(&error), qPrintable(error));
}

void TestPxDamaged::createAllOrNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("inTheWay");      // a folder made before the create
    QTest::addColumn<QString>("says");
    // 249 + 3 is 252 and 249 + 7 is 256, one more than a name may have. The table itself could be
    // created here, but none of its writes could keep a journal.
    const QString longStem(249, u'L');
    // 249 + ".DB" fits 255 bytes; its journal 249 + ".DB.TRJ" does not.
    QTest::newRow("journal name too long") << longStem + u".DB"_s << QString() << "the name is too long";
    // 253 + 3 is 256: here the name of the table alone is already too long.
    QTest::newRow("table name too long") << QString(253, u'L') + u".DB"_s << QString() << "the name is too long";
    QTest::newRow("folder where the table goes") << u"T.DB"_s << u"T.DB"_s << "a folder of this name is in the way";
    QTest::newRow("folder where the blobs go") << u"T.DB"_s << u"T.MB"_s << "T.MB is there already";
    QTest::newRow("folder where the index goes") << u"T.DB"_s << u"T.PX"_s << "T.PX is there already";
    // The prefix "file:" makes the test put a file in the way instead of a folder; the five
    // characters are cut off before the name is used.
    QTest::newRow("stale blob file") << u"T.DB"_s << u"file:T.MB"_s << "T.MB is there already";
}

void TestPxDamaged::createAllOrNothing()
{
    QFETCH(QString, name);
    QFETCH(QString, inTheWay);
    QFETCH(QString, says);
    QTemporaryDir dir;
    if (inTheWay.startsWith(QLatin1String("file:")))
        QVERIFY(writeBytes(dir.filePath(inTheWay.mid(5)), "alt"));
    else if (!inTheWay.isEmpty())
        QVERIFY(QDir(dir.path()).mkdir(inTheWay));
    const QMap<QString, QByteArray> was = snapshot(dir.path());
    // snapshot() passes over folders, so the entry list is needed to see that the folder in the
    // way is still there and that no new one was made.
    const QStringList entriesBefore = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    FieldList fields;
    QString error;
    // A memo field and a key: the create needs a .MB and a .PX beside the table, so that each of
    // those names can be blocked.
    QVERIFY(parseFieldList(u"K:I,Text:M10"_s, &fields, &error));
    paradox::CreateOptions options;
    options.keyFields = 1;
    QVERIFY(!PxTable::create(dir.path(), name, fields, options, &error));
    QVERIFY2(error.contains(says), qPrintable(error));
    // Only the first 20 characters are compared, which for T.DB is the whole name and for the very
    // long names just their beginning.
    QVERIFY2(error.startsWith(name.left(20)), qPrintable(error));
    // A create that fails halfway must take back the files it has already made.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), entriesBefore);
    QCOMPARE(snapshot(dir.path()), was);
}

// A folder where the table or its blob file should be is named as such.
void TestPxDamaged::folderInPlaceOfAFile()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("ORDNER.DB")));
    PxFile f;
    QString error;
    QVERIFY(!f.open(dir.filePath(QStringLiteral("ORDNER.DB")), false, {}, &error));
    QCOMPARE(error, QStringLiteral("ORDNER.DB: is a folder, not a table"));

    QVERIFY(makeTable(dir.path(), QStringLiteral("T.DB"), QStringLiteral("K:I,Text:M10"), {{1, QStringLiteral("kurz")}}));
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("T.MB"))));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("T.MB")));
    const QMap<QString, QByteArray> was = snapshot(dir.path());
    // The same PxFile is used again after its failed open. A folder in place of the blobs doesn't
    // keep the table from opening; the error comes with the first write that needs them.
    QVERIFY2(f.open(dir.filePath(QStringLiteral("T.DB")), true, {}, &error), qPrintable(error));
    QVERIFY(!f.insert({2, QStringLiteral("eine Notiz, die in die Blobdatei muss")}, nullptr, &error));
    // "Is a directory" is the system's own text for the error, put behind the name of the file
    // that caused it.
    QVERIFY2(error.contains(QLatin1String("T.MB: Is a directory")), qPrintable(error));
    QCOMPARE(snapshot(dir.path()), was);
}

// Starts the tests with a QCoreApplication, so no display is needed. The .moc file has to be
// included at the end because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestPxDamaged)
#include "tst_pxdamaged.moc"
