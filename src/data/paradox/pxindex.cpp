/*
 * Keeps a table's primary index (.PX) in step with its data blocks and checks one against the
 * other. A write ends in rebuildIndex(), which tries the cheapest way first: entries changed
 * through the open IndexTree, then the old file patched in memory, then a new file from
 * buildIndexFile() under the header existingIndexHeader() supplies. The first way leaves its
 * result in pxTree, the other two leave a whole file in pxNew; pxTouched marks success. Before
 * that, indexedTarget() uses the same tree to place a record. checkPrimaryIndex() walks the stored
 * tree on its own and compares its leaves with the block chain.
 */
#include "data/paradox/pxfile_p.h"
#include "data/paradox/pxcrypt.h"
#include "data/paradox/pxbtree.h"
#include "data/paradox/pxcollation.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace trovix::data::paradox {

// The key is made of the table's first keyFields fields, so `fields` must hold at least that many.
int keyLength(const PxHeader &h, const QList<PxField> &fields)
{
    int len = 0;
    for (int i = 0; i < h.keyFields; ++i)
        len += fields[i].bytes;
    return len;
}

// High byte first with the top bit flipped, as a Short field is stored: 5 becomes 80 05, and 0
// becomes 80 00.
void encodeShortIndexValue(uchar *p, quint32 v)
{
    // A larger value is held at the limit, since wrapping would turn a count of 70000 into 4464.
    // What is read back is then 65535, not the true sum.
    v = std::min<quint32>(v, 0xFFFF);
    const quint32 flipped = v ^ 0x8000;
    p[0] = uchar(flipped >> 8);
    p[1] = uchar(flipped);
}

// Undoes the flip but not the limit: a stored 65535 may stand for more.
quint32 decodeShortIndexValue(const uchar *p) { return (quint32(p[0] << 8) | p[1]) ^ 0x8000; }

// `head` must reach past 0x58 bytes and carry its block size code at 5; its other layout fields
// are filled in here. `leaves` must be in key order, as their order becomes that of the tree.
QByteArray buildIndexFile(QByteArray head, const QList<IndexLeaf> &leaves, int keyLength, int keyFields)
{
    auto *hp = reinterpret_cast<uchar *>(head.data());
    const int prs = keyLength + 6;
    const int bs = hp[5] * 1024;
    // Borland leaves one entry free in every index block.
    const int per = std::max(2, (bs - 6) / prs - 1);
    // Levels from the leaves up; each chunk becomes one block.
    QList<QList<QList<IndexLeaf>>> levels;
    QList<IndexLeaf> level = leaves;
    // Ends because a block takes at least two entries, so each level has fewer blocks than
    // entries. With 2 KiB blocks and 10-byte keys a block takes 2042 / 16 - 1 = 126 entries: 300
    // leaves fill three blocks, and a root with three entries closes the tree.
    while (!level.isEmpty()) {
        QList<QList<IndexLeaf>> chunks;
        for (qsizetype from = 0; from < level.size(); from += per)
            chunks.append(level.mid(from, per));
        levels.append(chunks);
        if (chunks.size() == 1)
            break;
        QList<IndexLeaf> up;
        for (const QList<IndexLeaf> &c : std::as_const(chunks)) {
            quint32 sum = 0;
            for (const IndexLeaf &e : c)
                sum += e.stat;
            // The block number stays 0 here because none is handed out yet; it is looked up in
            // `numbers` when the entry is written.
            up.append({c.first().key, 0, sum});
        }
        level = up;
    }
    // Block numbers as Borland hands them out while an index grows: the first two
    // leaves, then the blocks above them, then the other leaves. The chain runs
    // through every block: the first leaf, the blocks above, the other leaves.
    QList<QList<quint32>> numbers(levels.size());
    QList<quint32> chainOrder;
    // With three leaf blocks and a root, the leaves get 1, 2 and 4 and the root 3; the chain then
    // runs 1, 3, 2, 4.
    quint32 nextNumber = 1;
    if (!levels.isEmpty()) {
        const qsizetype leafCount = levels[0].size();
        for (qsizetype i = 0; i < std::min<qsizetype>(2, leafCount); ++i)
            numbers[0].append(nextNumber++);
        for (qsizetype l = 1; l < levels.size(); ++l)
            for (qsizetype i = 0; i < levels[l].size(); ++i)
                numbers[l].append(nextNumber++);
        for (qsizetype i = 2; i < leafCount; ++i)
            numbers[0].append(nextNumber++);
        chainOrder.append(numbers[0][0]);
        for (qsizetype l = levels.size() - 1; l >= 1; --l)
            chainOrder += numbers[l];
        chainOrder += numbers[0].mid(1);
    }
    const quint32 blockCount = nextNumber - 1;
    QList<QByteArray> blocks(blockCount, QByteArray(bs, '\0'));
    quint32 total = 0;
    for (qsizetype l = 0; l < levels.size(); ++l) {
        for (qsizetype c = 0; c < levels[l].size(); ++c) {
            const QList<IndexLeaf> &entries = levels[l][c];
            auto *p = reinterpret_cast<uchar *>(blocks[numbers[l][c] - 1].data());
            // The offset of the last entry from the first, not the bytes in use: three entries of
            // 16 bytes give 32. Readers get the count back as 32 / 16 + 1.
            put16(p + 4, quint16(qint16((entries.size() - 1) * prs)));
            for (qsizetype i = 0; i < entries.size(); ++i) {
                // Entry i of block c stands for block c * per + i of the level below, which holds
                // because only the last block of a level can have fewer than `per` entries.
                const IndexLeaf &e = entries[i];
                uchar *ep = p + 6 + i * prs;
                std::memcpy(ep, e.key.constData(), std::min<qsizetype>(keyLength, e.key.size()));
                // Above the leaves an entry names the block of the level below.
                encodeShortIndexValue(ep + keyLength, l == 0 ? e.block : numbers[l - 1][c * per + i]);
                encodeShortIndexValue(ep + keyLength + 2, e.stat);
                encodeShortIndexValue(ep + keyLength + 4, 0);
            }
            // Counts the entries of the upper levels too: 300 leaves under three blocks and a root
            // make 303.
            total += quint32(entries.size());
        }
    }
    // Links are block numbers counted from 1, the next at 0 and the previous at 2, so that 0 can
    // mark either end.
    for (qsizetype i = 0; i < chainOrder.size(); ++i) {
        auto *p = reinterpret_cast<uchar *>(blocks[chainOrder[i] - 1].data());
        put16(p, i + 1 < chainOrder.size() ? chainOrder[i + 1] : 0);
        put16(p + 2, i > 0 ? chainOrder[i - 1] : 0);
    }
    put16(hp, quint16(prs));
    // Taken from the length of `head`, because the blocks are appended right behind it and readers
    // find block 1 at this offset.
    put16(hp + 2, quint16(head.size()));
    put32(hp + 6, total);
    put16(hp + 0x0A, quint16(blockCount));
    put16(hp + 0x0C, quint16(blockCount));
    put16(hp + 0x0E, blockCount ? 1 : 0);
    put16(hp + 0x10, chainOrder.isEmpty() ? 0 : quint16(chainOrder.last()));
    // An empty index still names block 1 as its root, as Borland writes it.
    put16(hp + 0x1E, levels.isEmpty() ? 1 : quint16(numbers.last().first()));
    hp[0x20] = uchar(levels.size());
    put16(hp + 0x21, quint16(keyFields));
    put16(hp + 0x23, 0);
    put16(hp + 0x3A, quint16(blockCount));
    QByteArray out = head;
    for (const QByteArray &b : std::as_const(blocks))
        out += b;
    return out;
}

// Opens the index once for the transaction: pxTreeState is 0 before the first try, 1 when the tree
// is ready and -1 after a failure.
bool Txn::openPxTree()
{
    if (pxTreeState != 0)
        return pxTreeState > 0;
    // Set before trying, so that each early return below leaves the failure recorded and later
    // calls do not open the file again.
    pxTreeState = -1;
    const QString existing = existingCompanion(QStringLiteral(".PX"));
    if (existing.isEmpty())
        return false;
    auto file = std::make_shared<BlockFile>();
    QString ignored;
    if (!file->open(existing, 0x58, &ignored))
        return false;
    const KeyCollation collation = KeyCollation::forSortOrder(h.sortOrderId, h.sortOrder);
    const QList<KeyPart> parts = primaryKeyParts(h, d.fields);
    // The collation and key parts are captured by value, as the tree goes on comparing after this
    // function has returned.
    auto tree = std::make_shared<IndexTree>(*file, keyLen(), [collation, parts](const uchar *a, const uchar *b) {
        const KeyCollation::Result r = compareKeys(collation, parts, a, b);
        return r == KeyCollation::Unknown ? kOrderUnknown : int(r);
    });
    if (!tree->usable())
        return false;
    pxFile = file;
    pxTree = tree;
    pxTreeState = 1;
    return true;
}

// Finds the block `record` belongs in, starting where the index points. `compare` is positive for
// a stored record that sorts after the one sought. With blocks starting at 10, 50 and 90 and a
// record 60, a start at 10 moves on to 50 and stops there, because 90 lies beyond. A false result
// means that the index gave no answer, and `target` is then untouched.
bool Txn::indexedTarget(const uchar *record, const std::function<int(const uchar *)> &compare, quint32 *target)
{
    quint32 b = 0;
    if (!openPxTree() || !pxTree->findBlock(record, &b) || !d.validBlockNumber(b))
        return false;
    QString ignored;
    // The index as the last write left it names a block near the place; this write's
    // own splits and frees are followed along the chain.
    for (int steps = 0; steps <= h.fileBlocks; ++steps) {
        // A block without records has no first key to compare, so the search gives up instead of
        // guessing a direction.
        QByteArray *blk = blockRef(b, &ignored);
        if (!blk || count(*blk, rs()) < 1)
            return false;
        const quint32 before = prev(*blk), after = next(*blk);
        // The first block of the chain has nothing before it and so also takes records that sort
        // ahead of its own first one.
        if (before && compare(rec(*blk, 0)) > 0) {
            b = before;
            continue;
        }
        if (after) {
            QByteArray *nb = blockRef(after, &ignored);
            // Both links must agree; a neighbour that does not point back means the chain cannot
            // be followed from here.
            if (!nb || prev(*nb) != b)
                return false;
            if (count(*nb, rs()) > 0 && compare(rec(*nb, 0)) <= 0) {
                b = after;
                continue;
            }
        }
        *target = b;
        return true;
    }
    // More steps than the file has blocks means the walk is going round in a circle.
    return false;
}

// Changes just the entries of the blocks this write made dirty, by comparing each block as it was
// read with what it holds now.
bool Txn::updateIndexEntries()
{
    if (!openPxTree())
        return false;
    QList<quint32> touched(dirty.begin(), dirty.end());
    std::sort(touched.begin(), touched.end());
    std::map<quint32, QByteArray> before;
    for (quint32 b : std::as_const(touched)) {
        // A dirty block without a copy in blocksRead gets no earlier state in `before`.
        const auto it = blocksRead.find(b);
        if (it != blocksRead.end())
            before.emplace(b, it->second);
    }
    bool ok = true;
    QString ignored;
    const QList<IndexTree::Change> changes = blockChanges(touched, before, rs(), keyLen(), [&](quint32 b) -> const uchar * {
        const QByteArray *blk = blockRef(b, &ignored, false);
        return blk ? reinterpret_cast<const uchar *>(blk->constData()) : nullptr;
    }, &ok);
    if (ok && pxTree->apply(changes))
        return true;
    // Partly changed: the full build starts from the file again.
    pxFile.reset();
    pxTree.reset();
    // Minus one rather than 0, so that openPxTree() does not open the file again in this
    // transaction; indexedTarget() finds no tree from here on either.
    pxTreeState = -1;
    return false;
}

bool Txn::rebuildIndex(QString *error)
{
    // Without a key there is no primary index to keep, which counts as success.
    if (h.keyFields == 0)
        return true;
    if (updateIndexEntries()) {
        pxTouched = true;
        return true;
    }
    QList<quint32> order;
    if (!chain(&order, error))
        return false;
    const int kl = keyLen();
    QList<IndexLeaf> leaves;
    // Empty blocks get no entry, having no first key to give; checkPrimaryIndex() expects the
    // same.
    for (quint32 b : std::as_const(order)) {
        QByteArray &blk = blocks[b];
        const int n = count(blk, rs());
        if (n > 0)
            leaves.append({QByteArray(reinterpret_cast<const char *>(rec(blk, 0)), kl), b, quint32(n)});
    }
    // Where the data blocks are still those the index lists, only their entries
    // change: the index keeps the layout its writer gave it.
    const QString existing = existingCompanion(QStringLiteral(".PX"));
    if (!existing.isEmpty()) {
        QFile f(existing);
        if (f.open(QIODevice::ReadOnly) && updateIndexInPlace(f.readAll(), leaves, kl, &pxNew)) {
            pxTouched = true;
            return true;
        }
    }
    QByteArray head = existingIndexHeader();
    auto *p = reinterpret_cast<uchar *>(head.data());
    // A header made afresh still has 0 here, and the readers in this code accept only 1.
    p[4] = 1;
    const int bs = uchar(head[5]) * 1024;
    // buildIndexFile() puts at least two entries into a block without looking whether they fit, so
    // that must be settled here. Blocks of 1 KiB take two entries for keys of up to 503 bytes:
    // 1018 / 509 = 2.
    if (bs < 1024 || bs > 32768 || (bs - 6) / (kl + 6) < 2)
        return refuse(error, QStringLiteral("the primary index has blocks of %1 bytes, too small for its keys").arg(bs));
    pxNew = buildIndexFile(head, leaves, kl, h.keyFields);
    pxTouched = true;
    return true;
}

// Gives new keys and record counts to an index whose leaves still name the same data blocks in the
// same order. It works on a copy and sets `out` only at the end, so a false result leaves nothing
// half done. The keys in `leaves` must have keyLength bytes.
bool updateIndexInPlace(const QByteArray &file, const QList<IndexLeaf> &leaves, int keyLength, QByteArray *out)
{
    if (file.size() < 0x58 || leaves.isEmpty())
        return false;
    QByteArray updated = file;
    auto *p = reinterpret_cast<uchar *>(updated.data());
    const int prs = le16(p), hs = le16(p + 2), bs = p[5] * 1024;
    const quint32 blockCount = le16(p + 0x0C), root = le16(p + 0x1E);
    const int levels = p[0x20];
    // An encrypted index (a key at 0x25) is turned down, because its entries are compared and
    // written here in the clear. The last block may be cut short in the file but must hold its
    // 6-byte start.
    if (p[4] != 1 || prs != keyLength + 6 || bs < 1024 || hs < 0x58 || le32(p + 0x25) != 0 || blockCount == 0
        || levels < 1 || levels > 16 || root < 1 || root > blockCount || updated.size() < hs + qint64(blockCount) * bs - bs + 6)
        return false;
    qsizetype next = 0;   // the leaf entry to be written next
    int visited = 0;
    // Rewrites the entries below `b`; gives the block's first key and record count.
    std::function<bool(quint32, int, QByteArray *, quint32 *)> update = [&](quint32 b, int level, QByteArray *firstKey,
                                                                             quint32 *sum) {
        // No sound tree reaches more blocks than the file has, so the count stops entries that
        // lead to the same block repeatedly.
        if (b < 1 || b > blockCount || ++visited > int(blockCount))
            return false;
        const qint64 at = hs + qint64(b - 1) * bs;
        // A negative size marks a block without entries. It is refused, as the entry above it
        // would have no first key to take.
        const int add = blockAddSize(p + at);
        const int n = add < 0 ? 0 : add / prs + 1;
        // The last test matters for a final block cut short: its entries must lie within the bytes
        // read before they are written to.
        if (n == 0 || add % prs || 6 + n * prs > bs || at + 6 + qint64(n) * prs > updated.size())
            return false;
        *sum = 0;
        for (int i = 0; i < n; ++i) {
            uchar *ep = p + at + 6 + i * prs;
            QByteArray key;
            quint32 stat = 0;
            if (level > 1) {
                if (!update(decodeShortIndexValue(ep + keyLength), level - 1, &key, &stat))
                    return false;
            } else {
                // A data block added, dropped or moved in the chain shows here as a different
                // number, and the index then needs another layout.
                if (next >= leaves.size() || decodeShortIndexValue(ep + keyLength) != leaves[next].block)
                    return false;
                key = leaves[next].key;
                stat = leaves[next].stat;
                ++next;
            }
            std::memcpy(ep, key.constData(), keyLength);
            // On a leaf this is the block's own record count, above it the sum below: children of
            // 30 and 12 records give 42.
            encodeShortIndexValue(ep + keyLength + 2, stat);
            if (i == 0)
                *firstKey = key;
            *sum += stat;
        }
        return true;
    };
    QByteArray firstKey;
    quint32 total = 0;
    // Leaves left over are data blocks the index does not list yet.
    if (!update(root, levels, &firstKey, &total) || next != leaves.size())
        return false;
    *out = updated;
    return true;
}

// Borland's index files count the writes that changed them at 0x49, where Paradox 3
// tables kept their own count: 2 in every index made and never written since, one more
// for each record added (joins/C: three inserts, .PX and both .Y at 5, both .X at 3).
// Its .PX files of Paradox 3 and 4 hold the same count at 0x2D as well.
void countIndexWrite(uchar *head)
{
    const quint32 was = le32(head + 0x49);
    // The byte at 0x2D follows only where it already agrees with the low byte of the count; a
    // count of 0 is left out because an unused zero byte would agree by chance. From 255 the byte
    // goes to 0 while the count goes to 256, and the two still agree next time.
    if (head[4] == 1 && was != 0 && head[0x2D] == uchar(was))
        head[0x2D] = uchar(was + 1);
    put32(head + 0x49, was + 1);
}

// Returns the header of the index on disk where it can be reused, which keeps its block size and
// other settings, and otherwise makes one. The caller must still set the type byte and the layout
// fields.
QByteArray Txn::existingIndexHeader()
{
    const QString px = existingCompanion(QStringLiteral(".PX"));
    if (!px.isEmpty()) {
        QFile f(px);
        if (f.open(QIODevice::ReadOnly)) {
            // The header's length stands at 2, so four bytes are read first to learn how much to
            // read in full.
            const QByteArray start = f.read(4);
            if (start.size() == 4) {
                const quint16 hs = le16(reinterpret_cast<const uchar *>(start.constData()) + 2);
                f.seek(0);
                const QByteArray head = f.read(hs);
                // The header must have room for the key's field list and the 79-byte name: 175
                // bytes for a key of two fields.
                if (hs >= 0x58 + 2 * h.keyFields + 4 + 79 && head.size() == hs && head.at(4) == 1)
                    return head;
            }
        }
    }
    QByteArray head(kDefaultHeaderSize, '\0');
    auto *p = reinterpret_cast<uchar *>(head.data());
    p[0x29] = h.sortOrder;
    p[0x39] = h.version;
    // An encrypted table's index carries the table's key here and its blocks are
    // encrypted with it (the header stays in the clear), as Borland's tools can leave
    // one: an index in the clear would show every block's first key to anyone.
    put32(p + 0x25, h.encryption);
    // Borland gives a new index 2 KiB blocks whatever the table's, unless fewer than
    // three keys would fit.
    for (int kib : {2, 4, 16, 32}) {
        // Keys of up to 674 bytes stay with 2 KiB, as 2042 / 680 = 3; one byte more moves to 4
        // KiB. If no size holds three, 32 remains and rebuildIndex() decides whether two fit.
        p[5] = uchar(kib);
        if ((kib * 1024 - 6) / (keyLength(h, d.fields) + 6) >= 3)
            break;
    }
    int pos = 0x58;
    for (int i = 0; i < h.keyFields; ++i) {
        const PxField &f = d.fields[i];
        p[pos++] = uchar(f.def.type);
        p[pos++] = uchar(f.def.type == FieldType::Bcd ? f.def.size : f.bytes);
    }
    pos += 4;
    // Cut to 78 bytes so that a zero byte still ends the name within a field of 79.
    const QByteArray name = companionFileName(QFileInfo(d.path).fileName(), QStringLiteral(".PX")).toLatin1().left(78);
    std::memcpy(p + pos, name.constData(), name.size());
    // Where the used header ends: Borland's name field is 261 bytes from version 7 on.
    put16(p + 0x51, quint16(pos + (h.version >= 12 ? 261 : 79)));
    // nextFileNumber() reads this word when a secondary index is made and numbers the new files
    // after the highest it finds.
    put16(p + 0x12, 4);
    // The write that builds it counts the second.
    put32(p + 0x49, 1);
    return head;
}

// Returns an empty string when the header can be used. A walk through the tree relies on these
// checks for its divisor, its block offsets and its depth.
QString indexHeaderFault(const QByteArray &head, qint64 fileSize, int keyLength)
{
    const auto *p = reinterpret_cast<const uchar *>(head.constData());
    if (head.size() < 0x58 || p[4] != 1)
        return QStringLiteral("the primary index has no valid header");
    const int prs = le16(p);
    const int hs = le16(p + 2);
    const int bs = p[5] * 1024;
    const int blocks = le16(p + 0x0C);
    const quint32 root = le16(p + 0x1E);
    const int levels = p[0x20];
    if (prs != keyLength + 6 || bs < 1024 || bs > 32768 || hs < 0x58)
        return QStringLiteral("the primary index header does not fit the table");
    // The last block need not be stored in full, only its 6-byte start: three blocks of 2048 bytes
    // behind a 2048-byte header need at least 6150 bytes.
    if (blocks > 0 && fileSize < hs + qint64(blocks - 1) * bs + 6)
        return QStringLiteral("the primary index is cut short: %1 bytes for %2 blocks").arg(fileSize).arg(blocks);
    // An empty index has no blocks and no levels (Borland still names block 1 as root).
    if (blocks == 0)
        return {};
    if (levels < 1 || levels > 16)
        return QStringLiteral("the primary index has %1 levels (1 to 16 are possible)").arg(levels);
    if (root < 1 || root > quint32(blocks))
        return QStringLiteral("the primary index's root is block %1 of %2").arg(root).arg(blocks);
    return {};
}

// `order`, `firstKeys` and `counts` run side by side, one element for each block of the chain. The
// check stops at the first fault it meets, since what follows would mostly repeat it.
void checkPrimaryIndex(PxFile::Impl &d, const QList<quint32> &order, const QList<QByteArray> &firstKeys,
                       const QList<int> &counts, QStringList *faults)
{
    QByteArray all;
    QString readError;
    if (!d.readIndexFile(&all, &readError)) {
        faults->append(readError.isEmpty() ? QStringLiteral("the primary index (.PX) is missing") : readError);
        return;
    }
    const auto *p = reinterpret_cast<const uchar *>(all.constData());
    const int kl = keyLength(d.h, d.fields);
    const QString headerFault = indexHeaderFault(all, all.size(), kl);
    if (!headerFault.isEmpty()) {
        faults->append(headerFault);
        return;
    }
    const int prs = le16(p);
    const int hs = le16(p + 2);
    const int bs = p[5] * 1024;
    const int blocks = le16(p + 0x0C);
    const quint32 root = le16(p + 0x1E);
    const int levels = p[0x20];
    const quint32 key = le32(p + 0x25);
    struct Entry {
        QByteArray key;
        quint32 block;
        quint32 stat;
    };
    QList<Entry> leaves;
    int visited = 0;
    std::function<bool(quint32, int)> collect = [&](quint32 b, int level) {
        // Also bounds the walk when damaged entries lead back to a block already visited.
        if (b < 1 || int(b) > blocks || ++visited > blocks) {
            faults->append(QStringLiteral("the primary index points to block %1 of %2").arg(b).arg(blocks));
            return false;
        }
        QByteArray blk = all.mid(hs + qint64(b - 1) * bs, bs);
        // Fills up a last block that the file holds only in part, so that decrypting and reading
        // can work on a whole block.
        blk.append(QByteArray(bs - blk.size(), '\0'));
        // The block's own number takes part in the decryption, so `b` must be the one it is stored
        // under.
        if (key)
            decryptDbBlock(reinterpret_cast<uchar *>(blk.data()), bs, key, b);
        const auto *bp = reinterpret_cast<const uchar *>(blk.constData());
        const int add = blockAddSize(bp);
        const int n = add < 0 ? 0 : add / prs + 1;
        // A block without entries passes here and simply adds no leaves; a shortfall shows when
        // the counts are compared.
        if (add >= 0 && (add % prs || 6 + n * prs > bs)) {
            faults->append(QStringLiteral("index block %1 claims %2 entries").arg(b).arg(n));
            return false;
        }
        for (int i = 0; i < n; ++i) {
            const uchar *ep = bp + 6 + i * prs;
            const quint32 target = decodeShortIndexValue(ep + kl);
            if (level > 1) {
                if (!collect(target, level - 1))
                    return false;
            } else {
                leaves.append({QByteArray(reinterpret_cast<const char *>(ep), kl), target, decodeShortIndexValue(ep + kl + 2)});
            }
        }
        return true;
    };
    // When the walk fails, it has already reported why.
    if (blocks > 0 && !collect(root, levels))
        return;
    QList<Entry> expected;
    // Blocks without records are left out and counts are held at 65535, just as they are when an
    // index is written.
    for (int i = 0; i < order.size(); ++i)
        if (counts[i] > 0)
            expected.append({firstKeys[i], order[i], quint32(std::min(counts[i], 0xFFFF))});
    // Compared first, because the loop below uses one position for both lists.
    if (leaves.size() != expected.size()) {
        faults->append(QStringLiteral("the primary index lists %1 data blocks, the chain has %2").arg(leaves.size()).arg(expected.size()));
        return;
    }
    for (int i = 0; i < leaves.size(); ++i) {
        if (leaves[i].block != expected[i].block || leaves[i].key != expected[i].key) {
            faults->append(QStringLiteral("index entry %1 points to block %2, the chain has block %3 there").arg(i + 1).arg(leaves[i].block).arg(expected[i].block));
            return;
        }
    }
}

} // namespace trovix::data::paradox
