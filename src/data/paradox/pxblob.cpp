/*
 * Moves blob fields between a record and the .MB file. A record holds a leader with the value's
 * first bytes, then a reference of offset, length and modification number. Reading follows that
 * reference through openMb and readMb and checks it against the block's own header before
 * decoding. Writing belongs to a Txn: ensureMb must have prepared the file, then nextModNumber
 * stamps the blob and it goes into a shared block or into blocks of its own. Changed blocks are
 * gathered in mbBlocks, and mbRemember keeps what the disk held before.
 */
#include "data/paradox/pxfile_p.h"
#include "data/paradox/pxcrypt.h"
#include "data/paradox/pxfmemo.h"
#include "data/paradox/pxgraphic.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace trovix::data::paradox {

// The MB header as Borland writes it for a new blob file; the bytes after these are 0.
const uchar kMbHeaderTemplate[0x2B] = {0x00, 0x01, 0x00, 0x01, 0x00, 0x82, 0x73, 0x02, 0x00, 0x29, 0x00,
                                       0x00, 0x10, 0x00, 0x10, 0x00, 0x10, 0x40, 0x00, 0x00, 0x08, 0x00,
                                       0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                       0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA1, 0x02};

// Opens the blob file at first need and keeps the descriptor, so later calls return at once.
bool PxFile::Impl::openMb(QString *error)
{
    if (mbFd >= 0)
        return true;
    mbPath = PxFile::companion(path, QStringLiteral(".MB"));
    // With an overlay, a negative size in slot 1, the slot of the blob file, counts as a missing
    // file even if one is found on disk.
    if (mbPath.isEmpty() || (overlay && before.sizes[1] < 0)) {
        const QString expected = withExtension(path, QStringLiteral(".MB"));
        if (QFileInfo(expected).isDir())
            return fail(error, QStringLiteral("a folder %1 is where the blob file should be").arg(QFileInfo(expected).fileName()));
        return fail(error, QStringLiteral("the blob file (.MB) is missing"));
    }
    mbFd = ::open(QFile::encodeName(mbPath).constData(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (mbFd < 0)
        return fail(error, QStringLiteral("cannot open %1: %2").arg(QFileInfo(mbPath).fileName(), sysError()));
    return true;
}

// Gives plain bytes whether or not the file is encrypted; a range that leaves the file is an
// error, not a short read.
bool PxFile::Impl::readMb(qint64 offset, qint64 length, QByteArray *out, QString *error)
{
    if (!openMb(error))
        return false;
    const qint64 size = sizeOf(1, mbFd);
    if (offset < 0 || length < 0 || offset + length > size)
        return fail(error, QStringLiteral("blob at %1 (%2 bytes) lies past the end of the .MB").arg(offset).arg(length));
    if (!h.encryption) {
        out->resize(length);
        return readAt(1, mbFd, out->data(), length, offset) || fail(error, sysError());
    }
    // Decryption works on 256-byte units, so the range is widened to their bounds and cut down
    // afterwards. For offset 4105 and length 100, bytes 4096 to 4352 are read and the result
    // starts 9 bytes in.
    const qint64 start = offset & ~qint64(255);
    const qint64 end = std::min(size, (offset + length + 255) & ~qint64(255));
    QByteArray raw(end - start, Qt::Uninitialized);
    if (!readAt(1, mbFd, raw.data(), raw.size(), start))
        return fail(error, sysError());
    // Where the file ends inside a unit, that last partial unit is not passed to the decryption
    // and is used as read.
    const int whole = int(raw.size() & ~qint64(255));
    decryptMbBytes(reinterpret_cast<uchar *>(raw.data()), whole, h.encryption);
    *out = raw.mid(offset - start, length);
    return true;
}

// Each length and type found on the way must agree with the record's reference; a mismatch is an
// error rather than another blob's text.
bool PxFile::Impl::readBlob(const PxField &f, const uchar *rec, Value *out, QString *error)
{
    const uchar *ref = rec + f.offset + f.def.size;
    const quint32 where = le32(ref);
    const quint32 length = le32(ref + 4);
    QByteArray data;
    // Offset 0 means the whole value lies in the leader, so its length cannot exceed the leader's.
    // Length 0 there reads as NULL.
    if (where == 0) {
        if (length > quint32(f.def.size))
            return fail(error, QStringLiteral("field %1: blob of %2 bytes in a leader of %3").arg(f.def.name).arg(length).arg(f.def.size));
        if (length == 0) {
            *out = Value();
            return true;
        }
        data = QByteArray(reinterpret_cast<const char *>(rec + f.offset), length);
    } else {
        // The low byte selects an entry and the rest is the block's offset: 0x203F is entry 63 of
        // the block at 0x2000, while 0x20FF is the single blob filling the block at 0x2000.
        const qint64 blockAt = where & 0xFFFFFF00u;
        const quint32 index = where & 0xFF;
        QByteArray head;
        if (!readMb(blockAt, 12 + 5 * 64, &head, error))
            return false;
        const auto *hb = reinterpret_cast<const uchar *>(head.constData());
        if (index == 0xFF) {
            if (hb[0] != 2)
                return fail(error, QStringLiteral("field %1: blob pointer to a block of type %2").arg(f.def.name).arg(hb[0]));
            const quint32 stored = le32(hb + 3);
            if (stored != length)
                return fail(error, QStringLiteral("field %1: blob length %2, block says %3").arg(f.def.name).arg(length).arg(stored));
            // The 9 bytes are the block's header: type, block count, length and modification
            // number. The data follows directly.
            if (qint64(length) + 9 > qint64(le16(hb + 1)) * kMbBlock)
                return fail(error, QStringLiteral("field %1: blob longer than its block").arg(f.def.name));
            if (!readMb(blockAt + 9, length, &data, error))
                return false;
        } else {
            if (hb[0] != 3 || index > 63)
                return fail(error, QStringLiteral("field %1: blob pointer to entry %2 of a block of type %3").arg(f.def.name).arg(index).arg(hb[0]));
            // An entry has its first 16-byte chunk, its chunk count, a modification number and the
            // bytes used in the last chunk. Values 30, 3 and 8 mean offset 480 and 2 * 16 + 8 = 40
            // bytes.
            const uchar *e = hb + 12 + 5 * index;
            const qint64 at = qint64(e[0]) * 16;
            const qint64 len = e[1] == 0 ? 0 : qint64(e[1] - 1) * 16 + e[4];
            if (e[0] == 0 || len != length || at + len > kMbBlock)
                return fail(error, QStringLiteral("field %1: blob entry %2 does not match the record").arg(f.def.name).arg(index));
            if (!readMb(blockAt + at, len, &data, error))
                return false;
        }
    }
    // When no text can be taken out, the stored bytes go on unchanged; pictures below are treated
    // the same way.
    if (f.def.type == FieldType::FmtMemo) {
        QByteArray text;
        if (formattedMemoText(data, &text))
            data = text;
    }
    if (f.def.type == FieldType::Graphic) {
        QByteArray picture;
        if (graphicPicture(data, &picture))
            data = picture;
    }
    // Text other than Alpha ends at its first zero byte. Types that are not text are returned as
    // raw bytes.
    if (isTextType(f.def.type))
        *out = cp->decode(data.constData(), f.def.type != FieldType::Alpha ? qstrnlen(data.constData(), data.size()) : data.size());
    else
        *out = data;
    return true;
}

// Does its work once per write. Both ways, existing file or new one, end in walkMb, which builds
// the map of blocks that later allocation and freeing rely on.
bool Txn::ensureMb(QString *error)
{
    if (mbTouched)
        return true;
    mbTouched = true;
    QString existing = existingCompanion(QStringLiteral(".MB"));
    if (existing.isEmpty()) {
        // A table whose records point into a blob file that is gone would have them
        // point into the new one: each old record would show a new record's text.
        if (h.firstBlock) {
            bool pointsIn = false;
            QString scanError;
            const bool scanned = d.walkChain(
                [&](quint32, const uchar *blk, int n) {
                    // Records start 6 bytes into a block. One non-zero blob offset settles the
                    // question, so the search stops there.
                    for (int i = 0; i < n && !pointsIn; ++i)
                        for (const PxField &f : std::as_const(d.fields))
                            if (isBlobType(f.def.type) && le32(blk + 6 + i * rs() + f.offset + f.def.size) != 0)
                                pointsIn = true;
                    return !pointsIn;
                },
                &scanError);
            // A scan that broke off cannot show that no record points into the lost file, so it
            // stops the write as well.
            if (!scanned)
                return d.fail(error, scanError + QStringLiteral("; nothing was written"));
            if (pointsIn)
                return refuse(error, QStringLiteral("the blob file %1 is missing, but records point into it")
                                         .arg(companionFileName(QFileInfo(d.path).fileName(), QStringLiteral(".MB"))));
        }
        if (QFileInfo(withExtension(d.path, QStringLiteral(".MB"))).isDir())
            return d.fail(error, QStringLiteral("a folder %1 is where the blob file should be; nothing was written")
                                     .arg(companionFileName(QFileInfo(d.path).fileName(), QStringLiteral(".MB"))));
        if (d.mbFd >= 0) {
            ::close(d.mbFd);      // the file it had open is gone
            d.mbFd = -1;
        }
        // -1 says there is nothing on disk: mbBlockRef and mbRemember then read nothing, and
        // walkMb starts with an empty map.
        mbOrigSize = -1;
        d.mbPath = withExtension(d.path, QStringLiteral(".MB"));
        QByteArray head(kMbBlock, '\0');
        std::memcpy(head.data(), kMbHeaderTemplate, sizeof kMbHeaderTemplate);
        mbBlocks[0] = head;
        // The header takes the first block, so the first blob of a new file lands at 4096.
        mbSize = kMbBlock;
        return walkMb(error);
    }
    if (!d.openMb(error))
        return false;
    mbOrigSize = fileSize(d.mbFd);
    if (mbOrigSize < kMbBlock)
        return refuse(error, QStringLiteral("the blob file %1 is shorter than its header").arg(QFileInfo(d.mbPath).fileName()));
    // New blocks must start on a block boundary, so a file of 10000 bytes counts as 12288. walkMb
    // raises this further if the last blob's header claims more.
    mbSize = (mbOrigSize + kMbBlock - 1) / kMbBlock * kMbBlock;
    return walkMb(error);
}

// Returns the write's own editable copy of a block, loaded at first use, or null on failure.
// Changes made through the pointer are part of the write.
QByteArray *Txn::mbBlockRef(qint64 at, QString *error)
{
    auto it = mbBlocks.find(at);
    if (it != mbBlocks.end())
        return &it->second;
    QByteArray data;
    // A file may end inside its last block (Borland writes a blob only as far as its
    // data goes); the rest of the block reads as zeros.
    const qint64 inFile = mbOrigSize < 0 ? 0 : std::clamp<qint64>(mbOrigSize - at, 0, kMbBlock);
    // mbRemember keeps the bytes as they are on disk, still encrypted if the file is, while readMb
    // supplies the decrypted ones to edit.
    if (inFile > 0 && (!mbRemember(at, error) || !d.readMb(at, inFile, &data, error)))
        return nullptr;
    // In a file of 10000 bytes the block at 8192 has 1808 bytes on disk and gets 2288 zeros.
    data.append(QByteArray(kMbBlock - inFile, '\0'));
    mbOriginal.insert(at);
    return &mbBlocks.emplace(at, data).first->second;
}

// The first copy of a block stays, however often the write changes it. Blocks beyond the old end
// have nothing to keep and succeed at once.
bool Txn::mbRemember(qint64 at, QString *error)
{
    const qint64 inFile = mbOrigSize < 0 ? 0 : std::clamp<qint64>(mbOrigSize - at, 0, kMbBlock);
    if (inFile == 0 || mbRead.count(at))
        return true;
    QByteArray raw(inFile, Qt::Uninitialized);
    if (d.mbFd < 0 || !preadAll(d.mbFd, raw.data(), raw.size(), at))
        return d.fail(error, QStringLiteral("cannot read the blob file: %1; nothing was written").arg(sysError()));
    mbRead.emplace(at, raw);
    return true;
}

// Counts up in the cached header block, so each blob of a write gets its own number. 0 is returned
// for failure.
quint16 Txn::nextModNumber(QString *error)
{
    QByteArray *head = mbBlockRef(0, error);
    if (!head)
        return 0;
    auto *p = reinterpret_cast<uchar *>(head->data());
    if (p[0] != 0) {
        refuse(error, QStringLiteral("the blob file %1 has no valid header (block type %2)")
                          .arg(QFileInfo(d.mbPath).fileName()).arg(p[0]));
        return 0;
    }
    // After 65535 the count goes on at 1, because 0 means failure here and makes freeBlob skip its
    // comparison.
    quint16 mod = quint16(le16(p + 3) + 1);
    if (mod == 0)
        mod = 1;
    put16(p + 3, mod);
    return mod;
}

// Wipes the old reference in rec, so a blob it pointed to has to be freed from the earlier copy of
// the record. An empty value stays all zeros, which readBlob gives back as NULL.
bool Txn::writeBlob(const PxField &f, const QByteArray &value, uchar *rec, QString *error)
{
    uchar *leader = rec + f.offset;
    uchar *ref = leader + f.def.size;
    std::memset(leader, 0, f.bytes);
    if (value.isEmpty())
        return true;
    std::memcpy(leader, value.constData(), std::min<qsizetype>(value.size(), f.def.size));
    // Borland's pictures lie in the blob file behind their header, the leader showing the
    // picture's first bytes. No sample shows a picture kept in the record alone, so none
    // of ours is.
    const bool graphic = f.def.type == FieldType::Graphic;
    const QByteArray data = graphic ? graphicBlob(value) : value;
    // A value that fits the leader needs only its length: with a leader of 10, 10 bytes stay in
    // the record and 11 go to the blob file.
    if (!graphic && data.size() <= f.def.size) {
        put32(ref + 4, quint32(data.size()));
        return true;
    }
    if (data.size() > 0x0FFFFFFF)
        return d.fail(error, QStringLiteral("field %1: a blob of %2 bytes is too long").arg(f.def.name).arg(data.size()));
    if (!ensureMb(error))
        return false;
    const quint16 mod = nextModNumber(error);
    if (!mod)
        return false;
    quint32 where = 0;
    if (data.size() < kSubAllocThreshold) {
        if (!subAllocate(data, mod, &where, error))
            return false;
    } else {
        const qint64 total = data.size() + 9;
        // The header counts towards the size: 5000 bytes need 5009, so two blocks, with the rest
        // left zero.
        const qint64 nBlocks = (total + kMbBlock - 1) / kMbBlock;
        QByteArray blk(nBlocks * kMbBlock, '\0');
        auto *p = reinterpret_cast<uchar *>(blk.data());
        p[0] = 2;
        put16(p + 1, quint16(nBlocks));
        put32(p + 3, quint32(data.size()));
        put16(p + 7, mod);
        std::memcpy(p + 9, data.constData(), data.size());
        // The count has 16 bits in the block header. 65535 blocks hold at most 268431351 bytes of
        // data, slightly less than the length check above lets through.
        if (nBlocks > 0xFFFF)
            return d.fail(error, QStringLiteral("field %1: a blob of %2 bytes is too long").arg(f.def.name).arg(data.size()));
        const qint64 at = takeBlocks(quint32(nBlocks), 2, error);
        if (at < 0)
            return false;
        // takeBlocks records the span without a length. freeBlob compares that length with the
        // record's and would never free this blob if it stayed 0.
        if (mbWalk > 0) {
            const MbSpan *taken = mbMap.find(at);
            MbSpan s = taken ? *taken : MbSpan{};
            s.length = quint32(data.size());
            mbMap.set(at, s);
        }
        for (qint64 i = 0; i < nBlocks; ++i) {
            // The blocks may come from a free run, so their old bytes are kept before they are
            // replaced.
            if (!mbRemember(at + i * kMbBlock, error))
                return false;
            mbBlocks[at + i * kMbBlock] = blk.mid(i * kMbBlock, kMbBlock);
        }
        where = quint32(at) | 0xFF;
    }
    // Block offsets are multiples of 4096, which leaves the low byte free for the entry number or
    // 0xFF.
    put32(ref, where);
    put32(ref + 4, quint32(data.size()));
    put16(ref + 8, mod);
    return true;
}

} // namespace trovix::data::paradox
