/*
 * Examines a table under its lock and gathers what is wrong with it as readable texts; an empty
 * list means nothing was found. The walk along the data chain comes first and leaves block order,
 * first keys and record counts behind, which the free list and primary index checks are then held
 * against. A header that cannot be loaded or a chain that cannot be walked ends the check early,
 * because the later steps build on both.
 */
#include "data/paradox/pxfile_p.h"
#include "data/paradox/pxsecondary.h"
#include "data/paradox/pxvalidity.h"

#include <cstring>

namespace trovix::data::paradox {

QStringList PxFile::check()
{
    QStringList faults;
    QString error;
    // A failed lock returns directly: nothing is held yet, so the unlocking exit below must not
    // run.
    if (!d->lock(false, &error))
        return {error};
    // Later exits go through here, so the lock is released on each of them. An empty text adds no
    // fault, which lets a helper's result be passed in as it is.
    auto done = [&](const QString &fault) {
        if (!fault.isEmpty())
            faults.append(fault);
        d->unlock();
        return faults;
    };
    if (d->keptJournalExists())
        faults.append(QStringLiteral("a write of ours was cut off and another program has changed the table since (%1); "
                                     "it was not undone, its journal is kept as %2 and writes are stopped until it is removed")
                          .arg(d->journalConflict.isEmpty() ? QStringLiteral("found earlier") : d->journalConflict,
                               QFileInfo(d->keptJournalPath()).fileName()));
    else if (!d->journalConflict.isEmpty() && d->journalExists())
        faults.append(QStringLiteral("the journal of a write that was cut off does not match the files (%1): another program "
                                     "has changed the table since; the next writer keeps it aside and stops writes")
                          .arg(d->journalConflict));
    if (!d->loadHeader(&error))
        return done(error);
    const PxHeader &h = d->h;
    const qint64 size = d->sizeOf(0, d->fd);
    // The last block needs just its six header bytes in the file; its record area may be cut
    // short.
    if (h.fileBlocks > 0 && size < h.blockOffset(h.fileBlocks) + 6)
        faults.append(QStringLiteral("the file holds %1 bytes, its %2 blocks need more")
                          .arg(size).arg(h.fileBlocks));
    QList<quint32> order;
    QList<QByteArray> firstKeys;
    QList<int> counts;
    quint32 previous = 0;
    quint64 records = 0;
    const int kl = keyLength(h, d->fields);
    QByteArray lastKey;
    const KeyCollation collation = KeyCollation::forSortOrder(h.sortOrderId, h.sortOrder);
    const QList<KeyPart> parts = primaryKeyParts(h, d->fields);
    QString chainError;
    const bool chainOk = d->walkChain(
        [&](quint32 b, const uchar *blk, int n) {
            // The back link must name the block visited before, and 0 in the first one. In a chain
            // 3, 1, 2 block 1 has to hold 3.
            if (le16(blk + 2) != previous)
                faults.append(QStringLiteral("block %1 points back to %2 instead of %3").arg(b).arg(le16(blk + 2)).arg(previous));
            if (n == 0)
                faults.append(QStringLiteral("block %1 in the chain holds no record").arg(b));
            order.append(b);
            counts.append(n);
            firstKeys.append(n > 0 ? QByteArray(reinterpret_cast<const char *>(blk + 6), kl) : QByteArray());
            // Without a key kl is 0 and the order test is skipped. lastKey lives outside the
            // callback, so a block's first record is compared with the last one of the block
            // before; equal keys are a fault too.
            for (int i = 0; kl > 0 && i < n; ++i) {
                const QByteArray k(reinterpret_cast<const char *>(blk + 6 + i * h.recordSize), kl);
                // Only an order that is known to be wrong is a fault.
                const KeyCollation::Result r = lastKey.isNull() ? KeyCollation::Less
                    : compareKeys(collation, parts, reinterpret_cast<const uchar *>(lastKey.constData()),
                                  reinterpret_cast<const uchar *>(k.constData()));
                if (r == KeyCollation::Equal || r == KeyCollation::Greater)
                    faults.append(QStringLiteral("block %1 record %2 is out of key order").arg(b).arg(i + 1));
                lastKey = k;
            }
            records += quint64(n);
            previous = b;
            return faults.size() < 50;
        },
        &chainError);
    if (!chainOk)
        return done(chainError);
    if (previous != h.lastBlock)
        faults.append(QStringLiteral("the chain ends at block %1, the header says %2").arg(previous).arg(h.lastBlock));
    if (records != h.numRecords)
        faults.append(QStringLiteral("the header counts %1 records, the blocks hold %2").arg(h.numRecords).arg(records));
    const QSet<quint32> inChain(order.cbegin(), order.cend());
    quint32 freeBlock = h.firstFreeBlock;
    for (int steps = 0; freeBlock; ++steps) {
        // A sound list cannot take more steps than the file has blocks, so the limit ends a list
        // that loops. The number is tested before the block is read.
        if (steps > h.fileBlocks || !d->validBlockNumber(freeBlock)) {
            faults.append(QStringLiteral("the free block list is broken at block %1").arg(freeBlock));
            break;
        }
        QByteArray raw(h.blockSize(), Qt::Uninitialized);
        if (!d->readBlockRaw(freeBlock, reinterpret_cast<uchar *>(raw.data()), &error)) {
            faults.append(error);
            break;
        }
        const auto *fp = reinterpret_cast<const uchar *>(raw.constData());
        if (inChain.contains(freeBlock)) {
            faults.append(QStringLiteral("the free block list holds block %1 of the data chain").arg(freeBlock));
            break;
        }
        // The stored length leaves out the first record, so 0 still means one record and an empty
        // block is negative.
        if (blockAddSize(fp) >= 0) {
            faults.append(QStringLiteral("free block %1 holds records").arg(freeBlock));
            break;
        }
        freeBlock = le16(fp);
    }

    // Every blob a record points to must be there.
    bool hasBlobs = false;
    for (const PxField &f : std::as_const(d->fields))
        hasBlobs = hasBlobs || isBlobType(f.def.type);
    if (hasBlobs)
        faults += blobFileFaults(*d);
    if (hasBlobs) {
        // The records are copied as bytes, so the blobs can be read after the scan without holding
        // on to its pointers.
        QList<QByteArray> recordsCopy;
        QString scanError;
        forEachRecord([&](qint64, const uchar *r) {
            recordsCopy.append(QByteArray(reinterpret_cast<const char *>(r), h.recordSize));
            return true;
        }, &scanError);
        int recNo = 0;
        for (const QByteArray &r : std::as_const(recordsCopy)) {
            ++recNo;
            for (int i = 0; i < d->fields.size(); ++i) {
                if (!isBlobType(d->fields[i].def.type))
                    continue;
                QString blobError;
                Value v;
                if (!d->readBlob(d->fields[i], reinterpret_cast<const uchar *>(r.constData()), &v, &blobError))
                    faults.append(QStringLiteral("record %1: %2").arg(recNo).arg(blobError));
            }
            // Tested after a whole record, so the list can pass 50 by that record's blob fields.
            // The index checks below still run.
            if (faults.size() >= 50)
                break;
        }
    }

    if (h.keyFields > 0)
        checkPrimaryIndex(*d, order, firstKeys, counts, &faults);
    checkSecondaryIndexes(*d, &faults);
    return done(validityFault(*d));
}

} // namespace trovix::data::paradox
