/*
 * Prepares inserts, updates and deletes on a table's data blocks in memory, under the table's
 * lock, with the commit as the last step. runWrite frames each change: it loads the header, builds
 * a Txn, runs the checks, then the body it was given, then the free directory and the indexes, and
 * stops at the first step that fails. A body encodes the values into record bytes and puts them
 * into a block, or takes a record out of one. Blocks enter a shared map through blockRef and are
 * marked as changed by writeBlock; counters and chain ends change in the write's header h. So a
 * later step of the same write sees what the earlier ones did.
 */
#include "data/paradox/pxfile_p.h"
#include "data/paradox/pxcollation.h"
#include "data/paradox/pxfmemo.h"
#include "data/paradox/pxfolderlist.h"
#include "data/paradox/pxvalidity.h"

#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace trovix::data::paradox {

// Looks for both companions in one go and keeps the answer for the rest of the write, so a file
// that appears later is not noticed. Any extension but ".MB" gets the .PX path; an empty string
// means there is no such file.
const QString &Txn::existingCompanion(const QString &extension)
{
    if (!companionsKnown) {
        const QFileInfo fi(d.path);
        const QStringList found = findFiles(fi.path(), {companionFileName(fi.fileName(), QStringLiteral(".MB")),
                                                        companionFileName(fi.fileName(), QStringLiteral(".PX"))});
        mbExisting = found.at(0);
        pxExisting = found.at(1);
        companionsKnown = true;
    }
    return extension == QLatin1String(".MB") ? mbExisting : pxExisting;
}


// Callers pass the bare fault: the ending about damage is added here, or the whole text is
// replaced when the header on disk has changed.
bool Txn::refuse(QString *error, const QString &fault) const
{
    // What looks like damage may be another program's write since this one read the
    // header: its blocks no longer fit our header.
    QByteArray now(headerRead.size(), Qt::Uninitialized);
    // Without a remembered header, or when it cannot be read again, the fault is reported as
    // damage.
    if (!headerRead.isEmpty() && preadAll(d.fd, now.data(), now.size(), 0) && now != headerRead)
        return changedMeanwhile(error, QStringLiteral("the table header"));
    return d.fail(error, fault + QStringLiteral("; the table is damaged, nothing was written"));
}

bool Txn::changedMeanwhile(QString *error, const QString &what) const
{
    return d.fail(error, QStringLiteral("another program changed %1 while this write was prepared; nothing was written, "
                                        "please try again").arg(what));
}

// Gives the write's working copy of block b, loading it on first use, so changes made earlier in
// this write are seen. On failure it returns null with the reason in `error`. Pass chainMember as
// false for a block that may be on the free list: its record count is then neither checked nor
// marked as checked.
QByteArray *Txn::blockRef(quint32 b, QString *error, bool chainMember)
{
    auto it = blocks.find(b);
    if (it == blocks.end()) {
        QByteArray raw(h.blockSize(), Qt::Uninitialized);
        qint64 available = 0;
        QString readError;
        if (!d.readBlockRaw(b, reinterpret_cast<uchar *>(raw.data()), &readError, &available)) {
            if (error)
                *error = readError + QStringLiteral("; nothing was written");
            return nullptr;
        }
        // `blocks` holds the copy that gets changed, `blocksRead` the bytes as they were read, and
        // `inFile` how much of the block the file really had.
        it = blocks.emplace(b, raw).first;
        blocksRead.emplace(b, raw);
        inFile[b] = available;
    }
    // A block made by newBlock has no length in inFile, so the check below would refuse it as cut
    // short; blocks already changed by this write are therefore let through.
    if (!chainMember || dirty.contains(b) || validated.contains(b))
        return &it->second;
    // Every later step trusts the record count: moving records, splitting the block,
    // writing it back. A count that does not fit, or records the file does not hold,
    // would turn into damage far worse than what is there.
    const int add = blockAddSize(reinterpret_cast<const uchar *>(it->second.constData()));
    if (add >= 0) {
        // The stored figure is the bytes of records after the first one: with 100-byte records,
        // 300 means 4 records. With room for 20 records, 1900 passes and 2000 (21 records) is
        // refused, as is 350, which is no whole number of records.
        if (add % rs() != 0 || add / rs() + 1 > h.recordsPerBlock()) {
            refuse(error, QStringLiteral("block %1 claims %2 bytes of records, it holds at most %3 records")
                              .arg(b).arg(add + rs()).arg(h.recordsPerBlock()));
            return nullptr;
        }
        const int n = add / rs() + 1;
        const qint64 available = inFile[b];
        // Records start after 6 bytes of block header, so 4 records of 100 bytes need 406 bytes in
        // the file. A last block shorter than the block size passes as long as its records are
        // there.
        if (6 + qint64(n) * rs() > available) {
            refuse(error, QStringLiteral("block %1 is cut short by the end of the file: it claims %2 records, the file holds %3")
                              .arg(b).arg(n).arg(std::max<qint64>(0, (available - 6) / rs())));
            return nullptr;
        }
    }
    // An empty block, with its negative figure, is accepted too.
    validated.insert(b);
    return &it->second;
}

// Compares the header with the files before the body runs, so that a table that does not add up is
// refused before any change is prepared.
bool Txn::checkBeforeWrite(QString *error)
{
    const qint64 size = fileSize(d.fd);
    dbSizeRead = size;
    // Only the 6 header bytes of the last block are asked for here; blockRef checks whether its
    // records are there. With a header of 2048 bytes and three blocks of 4096, the last one starts
    // at 10240 and the file needs 10246 bytes.
    if (h.fileBlocks > 0 && size < h.blockOffset(h.fileBlocks) + 6)
        return refuse(error, QStringLiteral("the file holds %1 bytes, its %2 blocks need more").arg(size).arg(h.fileBlocks));
    // Both ends are 0 for an empty chain, or both are valid block numbers; one without the other
    // is refused.
    if ((h.firstBlock == 0) != (h.lastBlock == 0) || (h.firstBlock && !d.validBlockNumber(h.firstBlock))
        || (h.lastBlock && !d.validBlockNumber(h.lastBlock)))
        return refuse(error, QStringLiteral("the header's chain runs from block %1 to block %2 of %3")
                                 .arg(h.firstBlock).arg(h.lastBlock).arg(h.fileBlocks));
    // Only the head of the free list is looked at here; newBlock checks each further block when it
    // takes it.
    if (h.firstFreeBlock && !checkFreeBlock(h.firstFreeBlock, error))
        return false;
    if (h.keyFields > 0) {
        // The index is built anew from the data; a header that is not an index's, or
        // that says what no index can be, tells of damage we do not understand.
        const QString px = existingCompanion(QStringLiteral(".PX"));
        // A keyed table without a .PX is no fault at this point.
        if (!px.isEmpty()) {
            // Its header as far as it says it reaches (at least 0x58 bytes), in one read
            // where it is no longer than usual.
            const int fd = ::open(QFile::encodeName(px).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return d.fail(error, QStringLiteral("cannot read the primary index %1: %2; nothing was written")
                                         .arg(QFileInfo(px).fileName(), sysError()));
            const qint64 size = fileSize(fd);
            QByteArray head(std::clamp<qint64>(size, 0, kDefaultHeaderSize), Qt::Uninitialized);
            head.resize(preadUpTo(fd, head.data(), head.size(), 0));
            const int hs = head.size() >= 4 ? le16(reinterpret_cast<const uchar *>(head.constData()) + 2) : 0;
            // The wanted length is what bytes 2 and 3 state, but at least 0x58 and no more than
            // the file has. A stated 0 gives 88 bytes, and a file of only 50 bytes gives 50, which
            // is left to indexHeaderFault to judge.
            const qint64 want = std::min<qint64>(std::max(hs, 0x58), std::max<qint64>(size, head.size()));
            if (want > head.size()) {
                const qsizetype had = head.size();
                head.resize(want);
                // Cut to what was really read, so that the check never sees uninitialized bytes as
                // header.
                head.resize(had + preadUpTo(fd, head.data() + had, want - had, had));
            } else {
                head.truncate(want);
            }
            ::close(fd);
            pxSizeRead = size;
            pxHeadRead = head;
            const QString fault = indexHeaderFault(head, size, keyLen());
            if (!fault.isEmpty())
                return refuse(error, QStringLiteral("%1: %2").arg(QFileInfo(px).fileName(), fault));
        }
    }
    return checkRecordCount(error);
}

// Call this before changing a block's bytes: it loads and checks the block while the count is
// still the file's own, then marks it as changed.
QByteArray *Txn::writeBlock(quint32 b, QString *error)
{
    QByteArray *blk = blockRef(b, error);
    if (blk)
        dirty.insert(b);
    return blk;
}

// Turns the stored figure into a number of records. With 50-byte records 0 means one record, 150
// means four, and a negative figure means none. A remainder is dropped, so a block from the file
// should have passed blockRef first.
int Txn::count(const QByteArray &blk, int rs)
{
    const int add = blockAddSize(reinterpret_cast<const uchar *>(blk.constData()));
    return add < 0 ? 0 : add / rs + 1;
}

// Takes the head of the free list or, when that is empty, lengthens the table by one block. The
// block comes back empty and unlinked, and linking it is up to the caller. 0 means failure, as
// block numbers start at 1.
quint32 Txn::newBlock(QString *error)
{
    quint32 b;
    if (h.firstFreeBlock) {
        b = h.firstFreeBlock;
        if (!checkFreeBlock(b, error))
            return 0;
        // The rest of the list hangs on this block's link, which must be read before the block is
        // blanked below. checkFreeBlock has already loaded it.
        h.firstFreeBlock = quint16(next(blocks[b]));
    } else {
        if (h.fileBlocks == 0xFFFF) {
            // Block numbers are 16 bits wide in the header, the chain and every index.
            d.fail(error, QStringLiteral("the table is full: it has the 65535 blocks of %1 KiB a Paradox table can have, "
                                         "room for at most %2 records of %3 bytes; nothing was written")
                              .arg(h.blockSizeCode).arg(qint64(0xFFFF) * h.recordsPerBlock()).arg(h.recordSize));
            return 0;
        }
        b = ++h.fileBlocks;
    }
    QByteArray blk(h.blockSize(), '\0');
    // Needed even in a zeroed block, because a stored 0 means one record. The zeroed links mean no
    // neighbours, which linkNewBlockAfter relies on for the first block of a chain.
    setCount(blk, 0);
    blocks[b] = blk;
    dirty.insert(b);
    ++h.usedBlocks;
    return b;
}

// A block of the data chain taken as free would be emptied and linked in a second
// time: its records gone, the chain a loop. A block freed by this write passes.
bool Txn::checkFreeBlock(quint32 b, QString *error)
{
    {
        if (!d.validBlockNumber(b)) {
            refuse(error, QStringLiteral("the free block list starts at block %1 of %2").arg(b).arg(h.fileBlocks));
            return false;
        }
        // chainBlocks holds what chain() has walked; before a walk only the two ends are known,
        // and the look at the predecessor below has to find the blocks in between.
        if (b == h.firstBlock || b == h.lastBlock || chainBlocks.contains(b)) {
            refuse(error, QStringLiteral("the free block list holds block %1 of the data chain").arg(b));
            return false;
        }
        QByteArray *freeBlk = blockRef(b, error, false);
        if (!freeBlk)
            return false;
        if (blockAddSize(reinterpret_cast<const uchar *>(freeBlk->constData())) >= 0) {
            refuse(error, QStringLiteral("free block %1 holds records").arg(b));
            return false;
        }
        // A link of 0 ends the list. A block that links to itself would be handed out again and
        // again.
        const quint32 following = next(*freeBlk);
        if (following == b || (following && !d.validBlockNumber(following))) {
            refuse(error, QStringLiteral("the free block list is broken at block %1").arg(b));
            return false;
        }
        const quint32 before = prev(*freeBlk);
        if (before && d.validBlockNumber(before)) {
            // Borland leaves the old predecessor in a freed block; only a predecessor
            // that still links to it makes it a member of the chain.
            const QByteArray *pb = blockRef(before, error, false);
            if (!pb)
                return false;
            // If free block 7 names 5 as its predecessor, and 5 holds records and links on to 7,
            // then 7 belongs to the chain. An empty block 5 proves nothing, since its links may be
            // old as well.
            if (blockAddSize(reinterpret_cast<const uchar *>(pb->constData())) >= 0 && next(*pb) == b) {
                refuse(error, QStringLiteral("the free block list holds block %1 of the data chain").arg(b));
                return false;
            }
        }
    }
    return true;
}

// Block 1 of a table emptied by deletes is out of the chain but never on the free
// list; the table's first record goes back into it, as Borland keeps block 1 first.
bool Txn::blockOneIdle(QString *error)
{
    // Block 1 can only be idle when the chain is empty and the file has at least one block.
    if (h.firstBlock != 0 || h.fileBlocks < 1)
        return false;
    quint32 f = h.firstFreeBlock;
    for (int steps = 0; f; ++steps) {
        // Finding block 1 on the list, or a list that loops or leaves the file, gives false;
        // linkNewBlockAfter then turns to newBlock.
        if (f == 1 || steps > h.fileBlocks || !d.validBlockNumber(f))
            return false;
        const QByteArray *fb = blockRef(f, error, false);
        if (!fb)
            return false;
        f = next(*fb);
    }
    return true;
}

// Puts an empty block into the chain behind `after`, where 0 stands for an empty chain. With a
// chain 3, 8 and new block 12 after 3, the links become 3, 12, 8 in both directions. Returns the
// new block's number, or 0 on failure.
quint32 Txn::linkNewBlockAfter(quint32 after, QString *error)
{
    if (after == 0 && blockOneIdle(error)) {
        // Block 1 is built blank instead of being read, so whatever the deletes left in it does
        // not matter. It is counted as used again, since removeAt took it off the count.
        QByteArray blk(h.blockSize(), '\0');
        setCount(blk, 0);
        blocks[1] = blk;
        dirty.insert(1);
        ++h.usedBlocks;
        h.firstBlock = h.lastBlock = 1;
        return 1;
    }
    const quint32 b = newBlock(error);
    if (!b)
        return 0;
    if (after == 0) {
        h.firstBlock = h.lastBlock = quint16(b);
        return b;
    }
    QByteArray *a = writeBlock(after, error);
    if (!a)
        return 0;
    // The old successor has to be read before `after` is pointed at the new block, or the rest of
    // the chain would be lost.
    const quint32 following = next(*a);
    QByteArray &nb = blocks[b];
    setNext(nb, following);
    setPrev(nb, after);
    setNext(*a, b);
    if (following) {
        QByteArray *f = writeBlock(following, error);
        if (!f)
            return 0;
        setPrev(*f, b);
    } else {
        h.lastBlock = quint16(b);
    }
    return b;
}

// Walks the whole chain and lists its blocks in order, checking links, end and record total on the
// way. It compares with this write's own header, whose counters move with each insert and removal,
// so it also holds in the middle of a batch.
bool Txn::chain(QList<quint32> *out, QString *error)
{
    out->clear();
    quint32 b = h.firstBlock;
    while (b) {
        if (out->size() > h.fileBlocks)
            return d.fail(error, QStringLiteral("the block chain loops"));
        QByteArray *blk = blockRef(b, error);
        if (!blk)
            return false;
        const quint32 expected = out->isEmpty() ? 0 : out->last();
        // This also stops a loop: in 1, 2, 3, 2 the second visit to block 2 finds it pointing back
        // to 1 instead of 3.
        if (prev(*blk) != expected)
            return refuse(error, QStringLiteral("block %1 points back to %2 instead of %3").arg(b).arg(prev(*blk)).arg(expected));
        out->append(b);
        // Remembered so that checkFreeBlock can tell a chain block that also turns up on the free
        // list.
        chainBlocks.insert(b);
        b = next(*blk);
    }
    if (out->isEmpty() ? h.lastBlock != 0 : out->last() != h.lastBlock)
        return refuse(error, QStringLiteral("the chain ends at block %1, the header says %2")
                                 .arg(out->isEmpty() ? 0 : out->last()).arg(h.lastBlock));
    quint64 records = 0;
    for (quint32 b : std::as_const(*out))
        records += quint64(count(blocks[b], rs()));
    if (records != h.numRecords)
        return refuse(error, QStringLiteral("the header counts %1 records, the blocks hold %2").arg(h.numRecords).arg(records));
    return true;
}

// Checks an auto-increment value that the caller supplied, and reserves it. With the counter at
// 10, a value of 50 is accepted without a search and the next blank field gets 51; a value of 7 is
// looked up on disk and, if unused, leaves the counter at 10.
bool Txn::takeAutoIncrement(const PxField &f, qint64 value, QString *error)
{
    if (value < 1)
        return d.fail(error, QStringLiteral("field %1: an auto-increment value is 1 or more, not %2; nothing was written")
                                 .arg(f.def.name).arg(value));
    if (value > 2147483647)
        return d.fail(error, QStringLiteral("field %1: %2 is out of range for an auto-increment field; nothing was written")
                                 .arg(f.def.name).arg(value));
    bool inUse = autoIncPlaced.contains(value);
    // Above the counter no record of Borland's or ours can hold it; at or below, the
    // records on disk are looked through, once for the whole write (those of this
    // write are in the set).
    if (!inUse && quint64(value) <= h.autoInc) {
        // The list belongs to one field, told by its offset; another field means a new walk.
        if (autoIncOnDiskField != f.offset) {
            autoIncOnDisk.clear();
            QString walkError;
            const bool walked = d.walkChain(
                [&](quint32, const uchar *blk, int n) {
                    // The stored bytes are collected without decoding; the wanted value is encoded
                    // below, so like is compared with like.
                    for (int i = 0; i < n; ++i)
                        autoIncOnDisk.push_back(qFromBigEndian<quint32>(blk + 6 + i * rs() + f.offset));
                    return true;
                },
                &walkError);
            if (!walked)
                return d.fail(error, walkError + QStringLiteral("; nothing was written"));
            // The binary search below needs the order, and a batch of many values then costs one
            // walk instead of one for each value.
            std::sort(autoIncOnDisk.begin(), autoIncOnDisk.end());
            autoIncOnDiskField = f.offset;
        }
        uchar wanted[4];
        QString ignored;
        encodeFixed(FieldType::AutoInc, 0, int(value), wanted, d.cp, &ignored);
        inUse = std::binary_search(autoIncOnDisk.begin(), autoIncOnDisk.end(), qFromBigEndian<quint32>(wanted));
    }
    if (inUse)
        return d.fail(error, QStringLiteral("field %1: the auto-increment value %2 is in use; nothing was written")
                                 .arg(f.def.name).arg(value));
    if (quint64(value) > h.autoInc)
        h.autoInc = quint32(value);
    autoIncPlaced.insert(value);
    return true;
}

// Builds the bytes of a record from its values; values missing at the end count as NULL. For an
// update, `unchanged` holds the old values and `keepFrom` the old record bytes; for an insert both
// are null. Besides filling `out`, it moves the auto-increment counter and frees or writes blobs,
// so a failed call must end the whole write.
bool Txn::encode(const Record &values, QByteArray *out, QString *error, const Record *unchanged,
            const uchar *keepFrom)
{
    out->fill('\0', rs());
    auto *p = reinterpret_cast<uchar *>(out->data());
    for (int i = 0; i < d.fields.size(); ++i) {
        const PxField &f = d.fields[i];
        Value v = i < values.size() ? values[i] : Value();
        QString err;
        if (f.def.type == FieldType::AutoInc) {
            // An update that leaves the number alone must skip takeAutoIncrement, which would find
            // the record's own value on disk and refuse it as in use.
            const bool kept = unchanged && i < unchanged->size() && !isNull(v) && compareValues(v, unchanged->at(i)) == 0;
            if (isNull(v)) {
                // The counter holds the last number given out, so it is raised first: at 10, the
                // record gets 11.
                v = int(++h.autoInc);
                autoIncPlaced.insert(h.autoInc);
            } else if (!kept && !takeAutoIncrement(f, v.toLongLong(), error)) {
                return false;
            }
        }
        if (isBlobType(f.def.type)) {
            // NULL is compared separately, so a change between NULL and an empty value counts as a
            // change whatever compareValues makes of the two.
            if (keepFrom && unchanged && i < unchanged->size() && compareValues(v, unchanged->at(i)) == 0
                && isNull(v) == isNull(unchanged->at(i))) {
                // The field's bytes are taken over as they stand, and the blob itself is neither
                // freed nor written again.
                std::memcpy(p + f.offset, keepFrom + f.offset, f.bytes);
                continue;
            }
            // Replaced: the old blob's space is free for this and later writes.
            if (keepFrom && !freeBlob(f, keepFrom, error))
                return false;
            // Stays empty for NULL and for an empty text alike.
            QByteArray data;
            if (isTextType(f.def.type)) {
                if (!isNull(v) && v.toString().contains(QChar(0)))
                    return d.fail(error, QStringLiteral("field %1: text with a NUL character cannot be stored").arg(f.def.name));
                if (!isNull(v) && !d.cp->encode(v.toString(), &data))
                    return d.fail(error, QStringLiteral("field %1: text cannot be written in code page %2").arg(f.def.name).arg(d.cp->number()));
                if (!isNull(v) && f.def.type == FieldType::FmtMemo && !data.isEmpty())
                    data = formattedMemo(data);
            } else {
                data = v.toByteArray();
            }
            // Unlike encodeFixed below, this gets the start of the record, not the place of the
            // field.
            if (!writeBlob(f, data, p, error))
                return false;
            continue;
        }
        if (!encodeFixed(f.def.type, f.def.size, v, p + f.offset, d.cp, &err))
            return d.fail(error, QStringLiteral("field %1: %2").arg(f.def.name, err));
    }
    // An insert is encoded without a record to keep blobs from.
    settleFreeSpace(error);
    // Comes last because the rules are checked against finished record bytes; on an insert, blank
    // fields may still be given their defaults here.
    return applyValidity(d, out, keepFrom == nullptr, error);
}

// A key past the table's last one (an auto-increment key, a batch in key order) goes
// to the end of the chain without walking it; anything else takes the walk.
bool Txn::keyedAtEnd(const uchar *r, quint32 *target, int *pos)
{
    // Errors are dropped on purpose: false only sends insertRecord the long way round, which does
    // its own checks.
    QString ignored;
    // This write's own header: a batch may have added the last block itself.
    if (h.lastBlock < 1 || h.lastBlock > h.fileBlocks)
        return false;
    const QByteArray *last = blockRef(h.lastBlock, &ignored);
    if (!last || next(*last) != 0)
        return false;
    const int n = count(*last, rs());
    if (n <= 0)
        return false;
    // In the table's sort order; a place that order cannot tell is left to the walk,
    // which refuses it.
    const KeyCollation collation = KeyCollation::forSortOrder(h.sortOrderId, h.sortOrder);
    // With three records of 40 bytes the last one starts at byte 6 + 80 = 86.
    const auto *lastKey = reinterpret_cast<const uchar *>(last->constData()) + 6 + (n - 1) * rs();
    // The last key must be strictly less. An equal key goes the long way, where it is reported as
    // a key violation.
    if (compareKeys(collation, primaryKeyParts(h, d.fields), lastKey, r) != KeyCollation::Less)
        return false;
    *target = h.lastBlock;
    *pos = n;
    return true;
}

// Finds the place first: a new chain for an empty table, the end of the last block for a table
// without a key, or the place in key order. Then it makes room, splitting a full block, and copies
// the record in. `record` must be rs() bytes long, with its key already final. `handle` receives
// the record's position in the file.
bool Txn::insertRecord(const QByteArray &record, qint64 *handle, QString *error)
{
    const uchar *r = reinterpret_cast<const uchar *>(record.constData());
    quint32 target = 0;
    int pos = 0;
    if (h.firstBlock == 0) {
        target = linkNewBlockAfter(0, error);
        if (!target)
            return false;
    } else if (h.keyFields == 0) {
        // Without a key there is no walk of the chain, so the last block's links are checked here
        // before anything is appended to it.
        target = h.lastBlock;
        QByteArray *blk = blockRef(target, error);
        if (!blk)
            return false;
        if (next(*blk) != 0)
            return refuse(error, QStringLiteral("the last block %1 is not the end of the chain").arg(target));
        const quint32 before = prev(*blk);
        // A last block that is also the first has no predecessor; any other must name a block
        // within the file.
        if (target == h.firstBlock ? before != 0 : !(before >= 1 && before <= h.fileBlocks))
            return refuse(error, QStringLiteral("the last block %1 points back to block %2").arg(target).arg(before));
        if (target != h.firstBlock) {
            const QByteArray *pb = blockRef(before, error);
            if (!pb)
                return false;
            if (next(*pb) != target)
                return refuse(error, QStringLiteral("the header's last block %1 is not linked from block %2").arg(target).arg(before));
        }
        blk = &blocks[target];
        pos = count(*blk, rs());
    } else if (!keyedAtEnd(r, &target, &pos)) {
        // Keys go where Borland's engine looks for them: in the order of the table's
        // sort order, which for alpha keys is not always byte order.
        const KeyCollation collation = KeyCollation::forSortOrder(h.sortOrderId, h.sortOrder);
        const QList<KeyPart> parts = primaryKeyParts(h, d.fields);
        bool unknown = false;
        // Negative when the existing record comes before the new one. An order that is not known
        // comes out as 0, the same as an equal key, so `unknown` must be looked at before a 0 is
        // believed.
        auto compare = [&](const uchar *a) {
            const KeyCollation::Result c = compareKeys(collation, parts, a, r);
            unknown = unknown || c == KeyCollation::Unknown;
            return c == KeyCollation::Unknown ? 0 : int(c);
        };
        auto refuseOrder = [&] {
            return d.fail(error, collation.kind() == KeyCollation::Kind::Unknown
                                     ? QStringLiteral("the order of alpha keys under sort order \"%1\" is not known to this program; nothing was written")
                                           .arg(QString::fromLatin1(h.sortOrderId))
                                     : QStringLiteral("the place of this key under sort order \"%1\" is not known to this program; nothing was written")
                                           .arg(QString::fromLatin1(collation.name())));
        };
        // The index leads to the block; where it cannot, the chain is walked.
        if (!indexedTarget(r, compare, &target) || unknown) {
            // The attempt through the index may have set this, and the walk starts afresh.
            unknown = false;
            QList<quint32> order;
            if (!chain(&order, error))
                return false;
            target = order.first();
            // Ends at the last block whose first key is not after the new one: with blocks
            // starting at 10, 20 and 30, key 25 goes to the second. A key before all others stays
            // with the first block, and empty blocks are passed over.
            for (quint32 b : std::as_const(order)) {
                QByteArray &blk = blocks[b];
                if (count(blk, rs()) > 0 && compare(rec(blk, 0)) <= 0)
                    target = b;
                else if (count(blk, rs()) > 0)
                    break;
            }
        }
        QByteArray &blk = blocks[target];
        const int n = count(blk, rs());
        // Stops at the first record that is not before the new one, which is where the new one
        // belongs.
        while (pos < n && compare(rec(blk, pos)) < 0)
            ++pos;
        if (pos < n)
            compare(rec(blk, pos));
        // Must come before the test for an equal key, or an unknown order would be reported as a
        // key violation.
        if (unknown)
            return refuseOrder();
        if (pos < n && compare(rec(blk, pos)) == 0)
            return d.fail(error, QStringLiteral("key violation: a record with this key exists"));
    }
    QByteArray *blk = writeBlock(target, error);
    if (!blk)
        return false;
    int n = count(*blk, rs());
    if (n >= h.recordsPerBlock()) {
        // A record after every record of the block starts the new block alone: a half
        // moved over would leave it no room where a block holds a single record.
        const bool atEnd = pos == n;
        // The new block goes directly behind the full one, so the chain stays in key order.
        const quint32 nb = linkNewBlockAfter(target, error);
        if (!nb)
            return false;
        blk = &blocks[target];
        QByteArray &nbk = blocks[nb];
        if (atEnd) {
            target = nb;
            pos = 0;
            blk = &nbk;
            n = 0;
        } else {
            // With 5 records, 2 stay and 3 move. Position 4 becomes position 2 of the new block,
            // while positions 0 to 2 stay in the old one. With one record to a block, none stays,
            // the old record moves over and the new one takes the emptied block.
            const int half = n / 2;
            const int moved = n - half;
            std::memcpy(rec(nbk, 0), rec(*blk, half), moved * rs());
            std::memset(rec(*blk, half), 0, moved * rs());
            setCount(*blk, half);
            setCount(nbk, moved);
            if (pos > half) {
                target = nb;
                pos -= half;
                blk = &nbk;
                n = moved;
            } else {
                n = half;
            }
        }
    }
    // There is room for one more record here, as a full block was split or left behind above. The
    // ranges overlap, hence memmove.
    std::memmove(rec(*blk, pos + 1), rec(*blk, pos), (n - pos) * rs());
    std::memcpy(rec(*blk, pos), r, rs());
    setCount(*blk, n + 1);
    ++h.numRecords;
    *handle = h.blockOffset(target) + 6 + qint64(pos) * rs();
    return true;
}

// Takes out the record at `pos`, counted from 0, and takes the block out of the chain when that
// was its last record. Blobs are not touched; the callers deal with them beforehand.
bool Txn::removeAt(quint32 b, int pos, QString *error)
{
    QByteArray *blk = writeBlock(b, error);
    if (!blk)
        return false;
    // The neighbours are relinked when the block empties: they must be its neighbours.
    const quint32 before = prev(*blk), after = next(*blk);
    // Only the chain's first block may lack a predecessor, and below only its last may lack a
    // successor.
    if (before ? !d.validBlockNumber(before) : b != h.firstBlock)
        return refuse(error, QStringLiteral("block %1 points back to block %2").arg(b).arg(before));
    if (after ? !d.validBlockNumber(after) : b != h.lastBlock)
        return refuse(error, QStringLiteral("block %1 points on to block %2").arg(b).arg(after));
    if (before) {
        const QByteArray *pb = blockRef(before, error);
        if (!pb)
            return false;
        if (next(*pb) != b)
            return refuse(error, QStringLiteral("block %1 points back to %2, which does not link to it").arg(b).arg(before));
    }
    if (after) {
        const QByteArray *nb = blockRef(after, error);
        if (!nb)
            return false;
        if (prev(*nb) != b)
            return refuse(error, QStringLiteral("block %1 points on to %2, which does not link back").arg(b).arg(after));
    }
    const int n = count(*blk, rs());
    if (pos < 0 || pos >= n)
        return refuse(error, QStringLiteral("record %1 of block %2 is not there").arg(pos + 1).arg(b));
    // With 4 records and pos 1, records 2 and 3 move down one place and the fourth slot is zeroed.
    std::memmove(rec(*blk, pos), rec(*blk, pos + 1), (n - pos - 1) * rs());
    std::memset(rec(*blk, n - 1), 0, rs());
    setCount(*blk, n - 1);
    --h.numRecords;
    if (n - 1 > 0)
        return true;
    // An empty block leaves the chain and goes on the free list. Block 1 never goes
    // there: it takes over the records of its successor (or, as the chain's last
    // block, of its predecessor), which is freed instead; as the table's only block it
    // leaves the chain but stays off the list, and the next record goes into it.
    quint32 freed = b;
    // Off the chain and off the free list is the state blockOneIdle looks for when the next record
    // comes.
    if (b == 1 && next(*blk) == 0 && prev(*blk) == 0) {
        h.firstBlock = h.lastBlock = 0;
        if (h.usedBlocks)
            --h.usedBlocks;
        blk->fill('\0');
        setCount(*blk, 0);
        return true;
    }
    // Block 1 is last: in the chain 3, 5, 1 it takes over the records of 5 and points back to 3, 3
    // links to 1, and 5 is freed.
    if (b == 1 && next(*blk) == 0) {
        const quint32 predecessor = prev(*blk);
        QByteArray *pb = writeBlock(predecessor, error);
        if (!pb)
            return false;
        blk = &blocks[b];
        const quint32 before1 = prev(*pb);
        // Copies from byte 4, so the count and the records come over while block 1 keeps its own
        // links; the one that changes is set next.
        std::memcpy(blk->data() + 4, pb->constData() + 4, h.blockSize() - 4);
        setPrev(*blk, before1);
        if (before1) {
            QByteArray *bb = writeBlock(before1, error);
            if (!bb)
                return false;
            setNext(*bb, 1);
        } else {
            h.firstBlock = 1;
        }
        freed = predecessor;
    } else if (b == 1) {
        // Block 1 has a successor: in the chain 1, 4, 6 it takes over the records of 4 and links
        // to 6, 6 points back to 1, and 4 is freed.
        const quint32 successor = next(*blk);
        QByteArray *sb = writeBlock(successor, error);
        if (!sb)
            return false;
        blk = &blocks[b];
        const quint32 after = next(*sb);
        std::memcpy(blk->data() + 4, sb->constData() + 4, h.blockSize() - 4);
        setNext(*blk, after);
        if (after) {
            QByteArray *ab = writeBlock(after, error);
            if (!ab)
                return false;
            setPrev(*ab, 1);
        } else {
            h.lastBlock = 1;
        }
        freed = successor;
    } else {
        // For any other block the two neighbours are joined; where one is missing, the header's
        // end of the chain moves instead.
        const quint32 p = prev(*blk), nx = next(*blk);
        if (p) {
            QByteArray *pb = writeBlock(p, error);
            if (!pb)
                return false;
            setNext(*pb, nx);
        } else {
            h.firstBlock = quint16(nx);
        }
        if (nx) {
            QByteArray *nbk = writeBlock(nx, error);
            if (!nbk)
                return false;
            setPrev(*nbk, p);
        } else {
            h.lastBlock = quint16(p);
        }
    }
    QByteArray &gone = blocks[freed];
    gone.fill('\0');
    // A zeroed count would read as one record, and checkFreeBlock would then refuse this block.
    setCount(gone, 0);
    // The block goes to the front of the list, so the old head must be stored in it before the
    // header is changed.
    setNext(gone, h.firstFreeBlock);
    h.firstFreeBlock = quint16(freed);
    if (h.usedBlocks)
        --h.usedBlocks;
    return true;
}

namespace {

// Finds the record `before` at `handle`, or where it went when other writers moved it.
bool locateRecord(PxFile &file, PxFile::Impl &d, qint64 handle, const Record &before, quint32 *block,
                  int *pos, QString *error)
{
    // Compares decoded values, so a record that only moved is still recognized. Both lookups read
    // through the file and not the write's blocks, so this has to run before the body changes
    // anything.
    auto matches = [&](const uchar *r) {
        QString ignored;
        return compareRecords(file.decodeRecord(r, &ignored), before) == 0;
    };
    QByteArray bytes;
    QString readError;
    if (file.readRecord(handle, &bytes, &readError) && matches(reinterpret_cast<const uchar *>(bytes.constData()))) {
        // With a header of 2048 bytes, blocks of 4096 and records of 100, handle 6450 lies 4402
        // bytes in: block 2, and (306 - 6) / 100 gives position 3.
        const qint64 rel = handle - d.h.headerSize;
        *block = quint32(rel / d.h.blockSize()) + 1;
        *pos = int((rel % d.h.blockSize() - 6) / d.h.recordSize);
        return true;
    }
    qint64 found = -1;
    if (!file.forEachRecord(
            [&](qint64 h, const uchar *r) {
                // True goes on to the next record, false ends the search. Where several records
                // hold the same values, the first one met is taken.
                if (!matches(r))
                    return true;
                found = h;
                return false;
            },
            error))
        return false;
    if (found < 0)
        return d.fail(error, QStringLiteral("the record was changed or deleted by another user"));
    const qint64 rel = found - d.h.headerSize;
    *block = quint32(rel / d.h.blockSize()) + 1;
    *pos = int((rel % d.h.blockSize() - 6) / d.h.recordSize);
    return true;
}

} // namespace

// The body must return false on any failure, since only that keeps the commit from running; the
// lock is given back either way.
bool runWrite(PxFile::Impl &d, const std::function<bool(Txn &)> &body, QString *error)
{
    if (!d.writable)
        return d.fail(error, QStringLiteral("the table is open read-only"));
    // The companions are looked for several times; the folder as the write began holds.
    const FolderListingScope oneListing;
    if (!d.lock(true, error))
        return false;
    // The header is loaded after the lock is taken, so the Txn starts from the table as it stands
    // now.
    bool ok = d.refuseWhileJournalKept(error) && d.loadHeader(error);
    if (ok) {
        Txn t(d);
        // The order matters: the indexes and the free directory are made from the blocks as the
        // body left them, and the commit runs only when everything before it succeeded.
        ok = t.checkBeforeWrite(error) && validityAllowsWrites(d, error) && body(t) && t.writeFreeDirectory(error)
             && t.rebuildIndex(error) && t.rebuildSecondary(error) && t.commit(error);
        if (ok) {
            t.rememberMb();
            t.rememberCount();
        }
    }
    d.unlock();
    return ok;
}

bool PxFile::insert(const Record &values, qint64 *handle, QString *error)
{
    qint64 at = 0;
    const bool ok = runWrite(*d, [&](Txn &t) {
        QByteArray rec;
        // Encoding comes first because it may hand out the auto-increment number that decides the
        // record's place.
        return t.encode(values, &rec, error) && t.insertRecord(rec, &at, error);
    }, error);
    // The caller's handle is left alone when the write fails.
    if (ok && handle)
        *handle = at;
    return ok;
}

// The handle stays the same unless the key changes, in which case the record moves to its new
// place. `before` is what the caller last saw; a record that no longer matches it anywhere is not
// updated.
bool PxFile::update(qint64 handle, const Record &before, const Record &after, qint64 *newHandle, QString *error)
{
    qint64 at = 0;
    const bool ok = runWrite(*d, [&](Txn &t) {
        quint32 b = 0;
        int pos = 0;
        if (!locateRecord(*this, *d, handle, before, &b, &pos, error))
            return false;
        QByteArray *blk = t.writeBlock(b, error);
        if (!blk)
            return false;
        // A copy, since encode still needs the old bytes to keep or free blobs, and the key
        // comparison needs them after that.
        const QByteArray old(reinterpret_cast<const char *>(t.rec(*blk, pos)), t.rs());
        QByteArray rec;
        if (!t.encode(after, &rec, error, &before, reinterpret_cast<const uchar *>(old.constData())))
            return false;
        const int kl = t.keyLen();
        at = t.h.blockOffset(b) + 6 + qint64(pos) * t.rs();
        // The key fields stand at the start of the record, so comparing the first kl bytes is
        // enough. If the new key turns out to exist already, the insert fails after the removal,
        // but no commit follows and the table keeps the old record.
        if (kl > 0 && std::memcmp(old.constData(), rec.constData(), kl) != 0)
            return t.removeAt(b, pos, error) && t.insertRecord(rec, &at, error);
        std::memcpy(t.rec(t.blocks[b], pos), rec.constData(), t.rs());
        return true;
    }, error);
    if (ok && newHandle)
        *newHandle = at;
    return ok;
}

bool PxFile::remove(qint64 handle, const Record &before, QString *error)
{
    return runWrite(*d, [&](Txn &t) {
        quint32 b = 0;
        int pos = 0;
        if (!locateRecord(*this, *d, handle, before, &b, &pos, error))
            return false;
        const QByteArray *blk = t.blockRef(b, error);
        if (!blk)
            return false;
        // A copy of the record for finding its blobs; mid() returns fewer bytes when the position
        // runs past the block, which the next test catches.
        const QByteArray old = blk->mid(6 + pos * t.rs(), t.rs());
        if (old.size() != t.rs() || !t.freeBlobsOf(reinterpret_cast<const uchar *>(old.constData()), error))
            return false;
        // The blobs' space is settled before the record is taken out, in the same write, so both
        // are committed together or not at all.
        t.settleFreeSpace(error);
        return t.removeAt(b, pos, error);
    }, error);
}

} // namespace trovix::data::paradox
