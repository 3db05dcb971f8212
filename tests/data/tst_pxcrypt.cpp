/*
 * Checks the ciphers for table blocks and memo files in both directions. The fixture tests decrypt
 * real encrypted files and look for known text, number encodings and zero padding, while the
 * round-trip tests encrypt and decrypt seeded random bytes and expect to get them back. Small
 * helpers read key, header size, block size and record size straight from the raw table bytes, and
 * those values then go into the decrypt calls. The ciphers change the buffer in place, so a test
 * that compares keeps its own copy of the input. The last tests cover the step from a password to
 * the 32-bit key found in the table header.
 */
#include "data/paradox/pxcrypt.h"
#include "fixtures.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QtEndian>
#include <QTest>

using namespace trovix::data::paradox;

namespace {

// Unit of the chunk count in a memo block's header; a memo file is a whole number of these.
constexpr int MbBlockSize = 4096;

QString encryptDir()
{
    // The trailing slash has to stay, because readFixture appends the bare file name to this path.
    return trovix::test::fixturePath(QStringLiteral("encrypt/"));
}

// An unreadable file and an empty one both come back as an empty array. The helpers below index
// into the bytes without a size check, so test for emptiness first.
QByteArray readFixture(const QString &name)
{
    QFile file(encryptDir() + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Needs offset + 2 to lie within the bytes. The offset may be odd, since qFromLittleEndian reads
// from an unaligned address.
quint16 u16At(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

quint32 u32At(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

// Version 3 tables (file version id up to 4) keep the key at 0x25; later versions
// moved it to 0x5C and leave a placeholder at the old place.
quint32 tableKey(const QByteArray &db)
{
    // Without the cast an id of 0x80 or more would be negative where char is signed, and so would
    // pass as version 3.
    const bool version3 = uchar(db.at(0x39)) <= 4;
    return u32At(db, version3 ? 0x25 : 0x5C);
}

int headerSize(const QByteArray &db) { return u16At(db, 0x02); }
// The byte at 0x05 counts KiB, so a code of 2 gives 2048.
int blockSize(const QByteArray &db) { return uchar(db.at(0x05)) * 1024; }
int recordSize(const QByteArray &db) { return u16At(db, 0x00); }

// Blocks are numbered from 1 and follow the header directly. With a 2048-byte header and 2048-byte
// blocks, block 3 starts at 2048 + 2 * 2048 = 6144. The number is also an input of the cipher, so
// it must be the block's place in the file.
QByteArray decryptedDbBlock(const QByteArray &db, quint32 blockNumber)
{
    const int size = blockSize(db);
    QByteArray block = db.mid(headerSize(db) + int(blockNumber - 1) * size, size);
    // mid() returns fewer bytes near the end of the file. A partial block is reported as an empty
    // array instead of being decrypted.
    if (block.size() != size)
        return {};
    decryptDbBlock(reinterpret_cast<uchar *>(block.data()), size, tableKey(db), blockNumber);
    return block;
}

// A data block starts with next, previous and the byte offset of its last record.
int usedBytes(const QByteArray &block, int recSize)
{
    // The offset counts from the end of the 6-byte block header. Four records of 20 bytes store
    // 60, which gives 6 + 60 + 20 = 86. It is read as signed, so a stored -recSize yields 6, the
    // bare header.
    return 6 + qFromLittleEndian<qint16>(block.constData() + 4) + recSize;
}

bool allZeroFrom(const QByteArray &bytes, int offset)
{
    // An offset at or past the end leaves nothing to look at and counts as all zero, which is what
    // a completely full block needs.
    for (int i = offset; i < bytes.size(); ++i) {
        if (bytes.at(i) != 0)
            return false;
    }
    return true;
}

// The same seed gives the same bytes on each run, so a failing round trip can be repeated.
QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator rng(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(rng.bounded(256));
    return bytes;
}

// data() detaches a shared array first. That is why a test can write through this pointer into a
// copy of its plain bytes and still compare with the untouched original.
uchar *raw(QByteArray &bytes)
{
    return reinterpret_cast<uchar *>(bytes.data());
}

// The offset is in bytes from the start of the file, but chunks counts units of MbBlockSize.
struct MbBlock {
    int offset;
    uchar type;
    int chunks;
};

// Follows the block sizes through a decrypted memo file: each header holds a type byte and a
// 16-bit chunk count, and the count leads to the next header. Counts of 1 and 2 put the blocks at
// 0, 4096 and 12288.
QList<MbBlock> mbBlocks(const QByteArray &mb)
{
    QList<MbBlock> blocks;
    int offset = 0;
    // The three header bytes must lie inside the file, so a count that leads past the end finishes
    // the walk without a read there.
    while (offset + 3 <= mb.size()) {
        const MbBlock block {offset, uchar(mb.at(offset)), u16At(mb, offset + 1)};
        blocks.append(block);
        // A count of zero would keep the walk on the same block for ever. The block is appended
        // before this test, so the caller still sees the zero.
        if (block.chunks == 0)
            break;
        offset += block.chunks * MbBlockSize;
    }
    return blocks;
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the slot of the same name without that ending.
class TestPxCrypt : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fixturesCarryKeys();
    void decryptsVersion7Table();
    void decryptsVersion35Table();
    void blockNumberChangesTheCipher();
    void decryptsMemoFile();
    void memoRunsDecryptOnTheirOwn();
    void memoBlobsMatchTheirLeaders();
    void dbRoundTrip_data();
    void dbRoundTrip();
    void mbRoundTrip_data();
    void mbRoundTrip();
    void dbChunksUseTheirIndex();
    void mbChunksShareParameters();
    void onlyLowTwoKeyBytesMatter();
    void passwordKeyOfFixtures();
    void passwordKeyIsDeterministic();
    void passwordKeyDistinguishesPasswords();
};

void TestPxCrypt::fixturesCarryKeys()
{
    TROVIX_NEED_FIXTURES();
    const QByteArray v7 = readFixture(QStringLiteral("encrypted.db"));
    const QByteArray v35 = readFixture(QStringLiteral("encrypted35.db"));
    QVERIFY(!v7.isEmpty());
    QVERIFY(!v35.isEmpty());

    // One fixture lies on each side of the version limit, so both branches of tableKey are used.
    QVERIFY(uchar(v7.at(0x39)) > 4);
    QVERIFY(uchar(v35.at(0x39)) <= 4);
    QVERIFY(tableKey(v7) != 0);
    QVERIFY(tableKey(v35) != 0);
    // The newer table must not be read from the old place, which holds a placeholder.
    QVERIFY(u32At(v7, 0x25) != tableKey(v7));
}

void TestPxCrypt::decryptsVersion7Table()
{
    TROVIX_NEED_FIXTURES();
    const QByteArray db = readFixture(QStringLiteral("encrypted.db"));
    QVERIFY(!db.isEmpty());
    // The text must not be readable in the raw file, or finding it after decryption would prove
    // nothing.
    QVERIFY(!db.mid(headerSize(db)).contains("Value 1"));

    const QByteArray block = decryptedDbBlock(db, 1);
    QVERIFY(!block.isEmpty());
    const int recSize = recordSize(db);
    const int first = 6;
    // The 4-byte Id comes first in the record, so the text starts at 6 + 4 = 10.
    QCOMPARE(block.indexOf("Value 1"), first + 4);
    // Id is a long stored big-endian with the sign bit flipped: 1 is 80 00 00 01.
    QCOMPARE(block.mid(first, 4), QByteArray::fromHex("80000001"));
    QCOMPARE(block.indexOf("Value 2"), first + recSize + 4);
    QCOMPARE(block.indexOf("Last one"), first + 3 * recSize + 4);
    // "Last one" sits in the fourth record, so the used part must end after exactly four.
    QCOMPARE(usedBytes(block, recSize), first + 4 * recSize);
    // The unused rest of the block is zeros on disk; it only comes out as zeros if
    // every table byte is right for every chunk of the block.
    QVERIFY(allZeroFrom(block, usedBytes(block, recSize)));
}

void TestPxCrypt::decryptsVersion35Table()
{
    TROVIX_NEED_FIXTURES();
    const QByteArray db = readFixture(QStringLiteral("encrypted35.db"));
    QVERIFY(!db.isEmpty());
    QCOMPARE(tableKey(db), u32At(db, 0x25));

    const QByteArray block = decryptedDbBlock(db, 1);
    QVERIFY(!block.isEmpty());
    const int recSize = recordSize(db);
    // A number field is a big-endian double with the sign bit flipped: 1.0 and 2.0.
    QCOMPARE(block.mid(6, 8), QByteArray::fromHex("bff0000000000000"));
    QCOMPARE(block.indexOf("Test 1"), 6 + 8);
    // 2.0 is 40 00 and zeros as a big-endian double; with the top bit flipped the first byte
    // becomes C0.
    QCOMPARE(block.mid(6 + recSize, 8), QByteArray::fromHex("c000000000000000"));
    QCOMPARE(block.indexOf("Test2"), 6 + recSize + 8);
    QCOMPARE(usedBytes(block, recSize), 6 + 2 * recSize);
    QVERIFY(allZeroFrom(block, usedBytes(block, recSize)));
}

void TestPxCrypt::blockNumberChangesTheCipher()
{
    TROVIX_NEED_FIXTURES();
    const QByteArray db = readFixture(QStringLiteral("encrypted.db"));
    QVERIFY(!db.isEmpty());
    QByteArray block = db.mid(headerSize(db), blockSize(db));
    // These are the bytes of block 1, decrypted as if they were block 2, so the text must not
    // appear.
    decryptDbBlock(raw(block), block.size(), tableKey(db), 2);
    QVERIFY(!block.contains("Value 1"));
}

void TestPxCrypt::decryptsMemoFile()
{
    TROVIX_NEED_FIXTURES();
    const QByteArray db = readFixture(QStringLiteral("encryptedmemo.db"));
    QByteArray mb = readFixture(QStringLiteral("encryptedmemo.mb"));
    QVERIFY(!db.isEmpty());
    QCOMPARE(mb.size() % MbBlockSize, 0);
    // The first byte is the type of the header block, which is 0 in plain form. Seeing another
    // value here shows that the file really is encrypted.
    QVERIFY(uchar(mb.at(0)) != 0);

    decryptMbBytes(raw(mb), mb.size(), tableKey(db));
    QCOMPARE(uchar(mb.at(0)), uchar(0));
    QCOMPARE(u16At(mb, 1), quint16(1));
    QCOMPARE(u16At(mb, 0x0B), quint16(MbBlockSize));

    const QList<MbBlock> blocks = mbBlocks(mb);
    QVERIFY(blocks.size() > 1);
    int covered = 0;
    // The first block is the file's own header with type 0 and was checked above, so the loop
    // starts with the second.
    for (const MbBlock &b : blocks.mid(1)) {
        QVERIFY2(b.type >= 2 && b.type <= 4, qPrintable(QStringLiteral("type %1 at %2").arg(b.type).arg(b.offset)));
        QVERIFY(b.chunks > 0);
        covered += b.chunks;
    }
    // The chain of block sizes has to land exactly on the end of the file.
    QCOMPARE((1 + covered) * MbBlockSize, int(mb.size()));
}

void TestPxCrypt::memoRunsDecryptOnTheirOwn()
{
    TROVIX_NEED_FIXTURES();
    const quint32 key = tableKey(readFixture(QStringLiteral("encryptedmemo.db")));
    const QByteArray encrypted = readFixture(QStringLiteral("encryptedmemo.mb"));
    // The second part read below ends at 3 * 4096 + 512 + 4096 = 16896. A file of whole blocks
    // with more than 16384 bytes has at least 20480, so neither part is clipped.
    QVERIFY(encrypted.size() > 4 * MbBlockSize);
    QByteArray whole = encrypted;
    decryptMbBytes(raw(whole), whole.size(), key);

    // A reader fetches single blocks, or a blob's tail from inside its block.
    for (int offset : {MbBlockSize, 3 * MbBlockSize + 512}) {
        QByteArray part = encrypted.mid(offset, MbBlockSize);
        decryptMbBytes(raw(part), part.size(), key);
        QCOMPARE(part, whole.mid(offset, MbBlockSize));
    }
}

void TestPxCrypt::memoBlobsMatchTheirLeaders()
{
    TROVIX_NEED_FIXTURES();
    const QByteArray db = readFixture(QStringLiteral("encryptedmemo.db"));
    QByteArray mb = readFixture(QStringLiteral("encryptedmemo.mb"));
    QVERIFY(!db.isEmpty());
    QVERIFY(!mb.isEmpty());
    QCOMPARE(u16At(db, 0x21), quint16(1)); // the memo is the only field
    decryptMbBytes(raw(mb), mb.size(), tableKey(db));

    const QByteArray block = decryptedDbBlock(db, 1);
    const int recSize = recordSize(db);
    // Behind the leader come 10 more bytes: 4 for the location, 4 for the length and 2 that this
    // test doesn't read.
    const int leaderSize = recSize - 10;
    // Turns usedBytes round: without the 6 header bytes, what is left is a whole number of
    // records.
    const int records = (usedBytes(block, recSize) - 6) / recSize;
    QCOMPARE(records, 2);
    for (int r = 0; r < records; ++r) {
        const int rec = 6 + r * recSize;
        const QByteArray leader = block.mid(rec, leaderSize);
        const quint32 location = u32At(block, rec + leaderSize);
        const quint32 length = u32At(block, rec + leaderSize + 4);
        // Index 0xFF marks a blob that has a block of its own.
        QCOMPARE(location & 0xFF, 0xFFu);
        // The low byte is the index, the rest is the file offset, so blobs start at multiples of
        // 256: 0x000010FF means offset 0x1000.
        const int at = int(location & ~0xFFu);
        // The 9 bytes are the blob's header, with the length at 3 and the data at 9. The range is
        // checked before the bytes are read.
        QVERIFY(at > 0 && at + 9 + int(length) <= mb.size());
        QCOMPARE(uchar(mb.at(at)), uchar(2));
        QCOMPARE(u32At(mb, at + 3), length);
        // The leader in the record repeats the first bytes of the blob.
        QCOMPARE(mb.mid(at + 9, leaderSize), leader);
    }
}

void TestPxCrypt::dbRoundTrip_data()
{
    QTest::addColumn<quint32>("key");
    QTest::addColumn<quint32>("blockNumber");
    QTest::addColumn<int>("size");
    QTest::newRow("fixture key, block 1") << 0x0a25e09au << 1u << 2048;
    QTest::newRow("all ones, block 255") << 0xFFFFFFFFu << 255u << 4096;
    // Blocks 255 and 256 lie on both sides of the point where the number modulo 256 returns to 0;
    // 70000 in the next row leaves 112.
    QTest::newRow("one, block 256") << 1u << 256u << 1024;
    QTest::newRow("mixed, block 70000") << 0x12345678u << 70000u << 32768;
    QTest::newRow("zero low bytes, block 2") << 0xABCD0000u << 2u << 256;
}

void TestPxCrypt::dbRoundTrip()
{
    QFETCH(quint32, key);
    QFETCH(quint32, blockNumber);
    QFETCH(int, size);
    const QByteArray plain = randomBytes(size, key ^ blockNumber);

    QByteArray data = plain;
    encryptDbBlock(raw(data), size, key, blockNumber);
    // Without this check a pair of functions that do nothing would pass the round trip.
    QVERIFY(data != plain);
    decryptDbBlock(raw(data), size, key, blockNumber);
    QCOMPARE(data, plain);

    // The other order has to cancel out too, so decrypting must lose nothing even on bytes that
    // were never encrypted.
    decryptDbBlock(raw(data), size, key, blockNumber);
    QVERIFY(data != plain);
    encryptDbBlock(raw(data), size, key, blockNumber);
    QCOMPARE(data, plain);
}

void TestPxCrypt::mbRoundTrip_data()
{
    QTest::addColumn<quint32>("key");
    QTest::addColumn<int>("size");
    QTest::newRow("fixture key") << 0x0a25e09au << 4096;
    QTest::newRow("a and b wrap") << 0x0000FFFFu << 8192;
    QTest::newRow("single chunk") << 0x00000100u << 256;
}

void TestPxCrypt::mbRoundTrip()
{
    QFETCH(quint32, key);
    QFETCH(int, size);
    const QByteArray plain = randomBytes(size, key + 7);

    QByteArray data = plain;
    encryptMbBytes(raw(data), size, key);
    QVERIFY(data != plain);
    decryptMbBytes(raw(data), size, key);
    QCOMPARE(data, plain);

    decryptMbBytes(raw(data), size, key);
    encryptMbBytes(raw(data), size, key);
    QCOMPARE(data, plain);
}

void TestPxCrypt::dbChunksUseTheirIndex()
{
    const QByteArray chunk = randomBytes(256, 11);
    // Both halves hold the same plain bytes, so a difference after encryption can only come from
    // the chunk's place in the block.
    QByteArray block = chunk + chunk;
    encryptDbBlock(raw(block), block.size(), 0x0a25e09a, 3);
    QVERIFY(block.left(256) != block.mid(256));

    // Only the block number modulo 256 takes part.
    QByteArray a = chunk;
    QByteArray b = chunk;
    encryptDbBlock(raw(a), a.size(), 0x0a25e09a, 3);
    encryptDbBlock(raw(b), b.size(), 0x0a25e09a, 3 + 256);
    QCOMPARE(a, b);
}

// In contrast to table blocks, equal chunks of a memo file encrypt to equal bytes wherever they
// stand. That is what lets a reader decrypt from the middle of a file without knowing the offset.
void TestPxCrypt::mbChunksShareParameters()
{
    const QByteArray chunk = randomBytes(256, 13);
    QByteArray run = chunk + chunk + chunk;
    encryptMbBytes(raw(run), run.size(), 0x0a25e09a);
    QVERIFY(run.left(256) != chunk);
    QCOMPARE(run.mid(256, 256), run.left(256));
    QCOMPARE(run.mid(512, 256), run.left(256));
}

void TestPxCrypt::onlyLowTwoKeyBytesMatter()
{
    const QByteArray plain = randomBytes(2048, 17);
    QByteArray full = plain;
    QByteArray low = plain;
    QByteArray other = plain;
    encryptDbBlock(raw(full), full.size(), 0x0a25e09a, 1);
    encryptDbBlock(raw(low), low.size(), 0x0000e09a, 1);
    // Differs from the first key in the lowest bit only, which lies within the two bytes that
    // count.
    encryptDbBlock(raw(other), other.size(), 0x0a25e09b, 1);
    QCOMPARE(full, low);
    QVERIFY(full != other);
}

void TestPxCrypt::passwordKeyOfFixtures()
{
    TROVIX_NEED_FIXTURES();
    // The three sample tables share one key; the password "123" was recovered from it
    // by trying short passwords, and all 32 bits agree.
    const quint32 key = tableKey(readFixture(QStringLiteral("encrypted.db")));
    QCOMPARE(tableKey(readFixture(QStringLiteral("encrypted35.db"))), key);
    QCOMPARE(tableKey(readFixture(QStringLiteral("encryptedmemo.db"))), key);
    QCOMPARE(passwordKey(QByteArrayLiteral("123")), key);
}

void TestPxCrypt::passwordKeyIsDeterministic()
{
    QCOMPARE(passwordKey(QByteArray()), 0u);
    // 300 bytes is more than a one-byte length or index could hold.
    const QByteArray longPassword = randomBytes(300, 19);
    for (const QByteArray &pw : {QByteArrayLiteral("Pflege"), QByteArrayLiteral("x"), longPassword})
        QCOMPARE(passwordKey(pw), passwordKey(QByteArray(pw)));
}

void TestPxCrypt::passwordKeyDistinguishesPasswords()
{
    // The pairs differ in the last character, in the length, or only in upper and lower case.
    const QList<QByteArray> passwords = {
        QByteArrayLiteral("123"), QByteArrayLiteral("124"), QByteArrayLiteral("1234"),
        QByteArrayLiteral("Pflege"), QByteArrayLiteral("pflege"), QByteArrayLiteral("a"),
    };
    QSet<quint32> keys;
    for (const QByteArray &pw : passwords)
        keys.insert(passwordKey(pw));
    // The set drops duplicates, so two passwords with the same key would leave it smaller than the
    // list.
    QCOMPARE(keys.size(), passwords.size());
}

QTEST_GUILESS_MAIN(TestPxCrypt)
#include "tst_pxcrypt.moc"
