// Space in the blob file: which blocks hold what, freeing what a write replaces or
// deletes, reusing it, and the header's list of blocks with room.
//
// Nothing here trusts a block to start where 4 KiB happen to start: the blocks are found
// by walking their headers from the first, each giving its length. Where the headers do
// not add up (a damaged file, or one another program is writing in a way we do not
// know), the write reuses no space and frees nothing: it only adds at the end.
#include "data/paradox/pxfile_p.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace trovix::data::paradox {

namespace {

constexpr int kEntries = 64;
constexpr int kEntryTable = 12 + 5 * kEntries;
constexpr int kChunks = kMbBlock / 16;
constexpr int kFirstChunk = kSubAllocFirstChunk / 16;

bool entryLive(const uchar *e) { return e[0] != 0 && e[4] != 0; }

// Whether the live entries of a sub-allocated block lie inside it and apart: only then
// may its room be used, or its blobs be moved together.
bool entriesSound(const uchar *blk)
{
    std::vector<std::pair<int, int>> ranges;
    for (int i = 0; i < kEntries; ++i) {
        const uchar *e = blk + 12 + 5 * i;
        if (!entryLive(e))
            continue;
        if (e[0] < kFirstChunk || e[1] < 1 || e[0] + e[1] > kChunks || e[4] > 16)
            return false;
        ranges.emplace_back(e[0], e[0] + e[1]);
    }
    std::sort(ranges.begin(), ranges.end());
    for (size_t i = 1; i < ranges.size(); ++i)
        if (ranges[i].first < ranges[i - 1].second)
            return false;
    return true;
}

void subAllocStats(const uchar *blk, Txn::MbSpan *s)
{
    if (!entriesSound(blk)) {
        s->freeChunks = 0;
        s->freeEntry = false;
        return;
    }
    int used = 0;
    bool freeEntry = false;
    for (int i = 0; i < kEntries; ++i) {
        const uchar *e = blk + 12 + 5 * i;
        if (entryLive(e))
            used += e[1];
        else
            freeEntry = true;
    }
    s->freeChunks = std::max(0, kChunks - kFirstChunk - used);
    s->freeEntry = freeEntry;
}

bool anyLive(const uchar *blk)
{
    for (int i = 0; i < kEntries; ++i)
        if (entryLive(blk + 12 + 5 * i))
            return true;
    return false;
}

// Finds `chunks` contiguous chunks in a sub-allocated block, moving the live blobs
// together when the room is there but split (the entries point to them, so only the
// entries change). Returns the entry to use, or -1.
int placeInBlock(uchar *blk, int chunks, int *firstChunk)
{
    if (!entriesSound(blk))
        return -1;
    int entry = -1;
    for (int i = kEntries - 1; i >= 0 && entry < 0; --i)
        if (!entryLive(blk + 12 + 5 * i))
            entry = i;              // Borland fills them from the last down
    if (entry < 0)
        return -1;
    struct Live {
        int chunk;
        int count;
        int index;
    };
    std::vector<Live> live;
    int used = 0;
    for (int i = 0; i < kEntries; ++i) {
        const uchar *e = blk + 12 + 5 * i;
        if (entryLive(e)) {
            live.push_back({e[0], e[1], i});
            used += e[1];
        }
    }
    if (kFirstChunk + used + chunks > kChunks)
        return -1;
    std::sort(live.begin(), live.end(), [](const Live &a, const Live &b) { return a.chunk < b.chunk; });
    int cursor = kFirstChunk;
    for (const Live &l : live) {
        if (l.chunk - cursor >= chunks) {
            *firstChunk = cursor;
            return entry;
        }
        cursor = std::max(cursor, l.chunk + l.count);
    }
    if (kChunks - cursor >= chunks) {
        *firstChunk = cursor;
        return entry;
    }
    cursor = kFirstChunk;
    for (const Live &l : live) {
        if (l.chunk != cursor)
            std::memmove(blk + cursor * 16, blk + l.chunk * 16, size_t(l.count) * 16);
        blk[12 + 5 * l.index] = uchar(cursor);
        cursor += l.count;
    }
    std::memset(blk + cursor * 16, 0, size_t(kMbBlock - cursor * 16));
    *firstChunk = cursor;
    return entry;
}

qint64 changeTime(int fd)
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return -1;
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

} // namespace

void Txn::rememberMb()
{
    d.mbKnownSize = -1;
    auto head = mbBlocks.find(0);
    if (!mbTouched || mbWalk <= 0 || d.mbFd < 0 || head == mbBlocks.end())
        return;
    const qint64 size = fileSize(d.mbFd);
    const qint64 time = changeTime(d.mbFd);
    if (size < 0 || time < 0)
        return;
    d.mbKnown = std::move(mbMap);   // the write is done with it
    mbMap.clear();
    d.mbKnownSize = size;
    d.mbKnownTime = time;
    d.mbKnownHead = head->second.left(512);
}

bool Txn::walkMb(QString *error)
{
    if (mbWalk != 0)
        return true;
    mbWalk = 1;
    mbMap.clear();
    if (mbOrigSize < 0)
        return true;   // a new file: nothing in it yet
    if (d.mbKnownSize == mbOrigSize && !d.mbKnownHead.isEmpty() && changeTime(d.mbFd) == d.mbKnownTime) {
        QByteArray head;
        if (!d.readMb(0, d.mbKnownHead.size(), &head, error))
            return false;
        if (head == d.mbKnownHead) {
            // Taken, not copied: a write that fails leaves the next one to walk again.
            mbMap = std::move(d.mbKnown);
            d.mbKnown.clear();
            d.mbKnownSize = -1;
            mbSize = std::max(mbSize, mbMap.end());
            return true;
        }
    }
    d.mbKnownSize = -1;
    qint64 at = kMbBlock;
    while (at < mbOrigSize) {
        const qint64 length = std::min<qint64>(kEntryTable, mbOrigSize - at);
        QByteArray head;
        if (length >= 3 && !d.readMb(at, length, &head, error))
            return false;
        const auto *p = reinterpret_cast<const uchar *>(head.constData());
        MbSpan s;
        s.type = length >= 3 ? p[0] : 0;
        s.count = length >= 3 ? le16(p + 1) : 0;
        bool sound = s.count > 0 && (s.type == 2 || s.type == 4 || (s.type == 3 && s.count == 1));
        if (sound && s.type == 2) {
            s.length = length >= 9 ? le32(p + 3) : 0xFFFFFFFFu;
            sound = qint64(s.length) + 9 <= qint64(s.count) * kMbBlock;
        }
        if (sound && s.type == 3) {
            sound = length == kEntryTable;
            if (sound)
                subAllocStats(p, &s);
        }
        if (!sound) {
            mbWalk = -1;
            mbMap.clear();
            return true;
        }
        mbMap.set(at, s);
        at += qint64(s.count) * kMbBlock;
    }
    // The last blob may reach past the end of the file (written only as far as its
    // data goes): new blocks start after it, never inside it.
    mbSize = std::max(mbSize, at);
    return true;
}

qint64 Txn::takeBlocks(quint32 count, quint8 type, QString *error)
{
    const qint64 at = mbWalk > 0 ? mbMap.firstFreeRun(count) : -1;
    if (at >= 0) {
        const quint32 runCount = mbMap.find(at)->count;
        const quint32 rest = runCount - count;
        if (at < mbOrigSize) {
            const QByteArray *blk = mbBlockRef(at, error);
            if (!blk)
                return -1;
            const auto *p = reinterpret_cast<const uchar *>(blk->constData());
            if (p[0] != 4 || le16(p + 1) != runCount) {
                d.mbKnownSize = -1;
                d.fail(error, QStringLiteral("the blob file %1 changed while it was written; nothing was written, please try again")
                                  .arg(QFileInfo(d.mbPath).fileName()));
                return -1;
            }
        }
        MbSpan taken;
        taken.type = type;
        taken.count = count;
        mbMap.set(at, taken);
        if (rest) {
            const qint64 restAt = at + qint64(count) * kMbBlock;
            QByteArray free(kMbBlock, '\0');
            free[0] = 4;
            put16(reinterpret_cast<uchar *>(free.data()) + 1, rest);
            if (!mbRemember(restAt, error))
                return -1;
            mbBlocks[restAt] = free;
            MbSpan s;
            s.type = 4;
            s.count = rest;
            mbMap.set(restAt, s);
        }
        return at;
    }
    const qint64 end = mbSize;
    // A blob is addressed by 32 bits of its block's offset: a blob file cannot pass 4 GiB.
    if (end + qint64(count) * kMbBlock > kMbLimit) {
        refuse(error, QStringLiteral("the blob file %1 is full: a Paradox blob file holds at most 4 GiB, and this "
                                     "write would need more; nothing was written")
                          .arg(QFileInfo(d.mbPath).fileName()));
        return -1;
    }
    mbSize += qint64(count) * kMbBlock;
    if (mbWalk > 0) {
        MbSpan s;
        s.type = type;
        s.count = count;
        mbMap.set(end, s);
    }
    return end;
}

bool Txn::subAllocate(const QByteArray &data, quint16 mod, quint32 *where, QString *error)
{
    const int chunks = int((data.size() + 15) / 16);
    qint64 at = mbWalk > 0 ? mbMap.firstRoom(chunks) : -1;
    if (at < 0) {
        at = takeBlocks(1, 3, error);
        if (at < 0)
            return false;
        QByteArray blk(kMbBlock, '\0');
        blk[0] = 3;
        blk[1] = 1;
        if (!mbRemember(at, error))
            return false;
        mbBlocks[at] = blk;
    }
    QByteArray *blk = mbBlockRef(at, error);
    if (!blk)
        return false;
    auto *p = reinterpret_cast<uchar *>(blk->data());
    if (p[0] != 3 || le16(p + 1) != 1) {
        d.mbKnownSize = -1;
        return d.fail(error, QStringLiteral("the blob file %1 changed while it was written; nothing was written, please try again")
                                 .arg(QFileInfo(d.mbPath).fileName()));
    }
    int firstChunk = 0;
    const int entry = placeInBlock(p, chunks, &firstChunk);
    if (entry < 0)
        return refuse(error, QStringLiteral("the blob block at %1 of %2 has no room where its header says it has")
                                 .arg(at).arg(QFileInfo(d.mbPath).fileName()));
    uchar *e = p + 12 + 5 * entry;
    e[0] = uchar(firstChunk);
    e[1] = uchar(chunks);
    put16(e + 2, mod);
    e[4] = uchar(data.size() % 16 == 0 ? 16 : data.size() % 16);
    std::memcpy(p + firstChunk * 16, data.constData(), data.size());
    if (mbWalk > 0) {
        const MbSpan *was = mbMap.find(at);
        MbSpan s = was ? *was : MbSpan{};
        subAllocStats(p, &s);
        mbMap.set(at, s);
    }
    *where = quint32(at) | quint32(entry);
    return true;
}

bool Txn::freeBlob(const PxField &f, const uchar *record, QString *error)
{
    const uchar *ref = record + f.offset + f.def.size;
    const quint32 where = le32(ref);
    if (where == 0)
        return true;   // held in the record alone
    if (!ensureMb(error))
        return false;
    if (mbWalk <= 0)
        return true;
    const quint32 length = le32(ref + 4);
    const quint16 mod = le16(ref + 8);
    const qint64 blockAt = where & 0xFFFFFF00u;
    const quint32 index = where & 0xFF;
    const MbSpan *found = mbMap.find(blockAt);
    // Only what the walk and the blob's own header confirm is freed: a pointer that does
    // not match is left alone rather than freeing what another record may hold.
    if (!found)
        return true;
    const MbSpan s = *found;
    if (index == 0xFF) {
        if (s.type != 2 || s.length != length)
            return true;
        QByteArray *head = mbBlockRef(blockAt, error);
        if (!head)
            return false;
        const auto *p = reinterpret_cast<const uchar *>(head->constData());
        if (p[0] != 2 || le32(p + 3) != length || (mod && le16(p + 7) != mod))
            return true;
        // The freed text goes with its space: notes about residents do not linger in
        // free blocks.
        const qint64 used = (qint64(length) + 9 + kMbBlock - 1) / kMbBlock;
        for (qint64 i = 0; i < used; ++i) {
            if (!mbRemember(blockAt + i * kMbBlock, error))
                return false;
            mbBlocks[blockAt + i * kMbBlock] = QByteArray(kMbBlock, '\0');
        }
        QByteArray &first = mbBlocks[blockAt];
        first[0] = 4;
        put16(reinterpret_cast<uchar *>(first.data()) + 1, s.count);
        MbSpan run;
        run.type = 4;
        run.count = s.count;
        mbMap.set(blockAt, run);
        return true;
    }
    if (s.type != 3 || index >= kEntries)
        return true;
    QByteArray *blk = mbBlockRef(blockAt, error);
    if (!blk)
        return false;
    auto *p = reinterpret_cast<uchar *>(blk->data());
    uchar *e = p + 12 + 5 * index;
    if (p[0] != 3 || !entriesSound(p) || !entryLive(e) || quint32((e[1] - 1) * 16 + e[4]) != length
        || (mod && le16(e + 2) != mod))
        return true;
    std::memset(p + e[0] * 16, 0, size_t(e[1]) * 16);
    std::memset(e, 0, 5);
    if (anyLive(p)) {
        MbSpan room = s;
        subAllocStats(p, &room);
        mbMap.set(blockAt, room);
        return true;
    }
    blk->fill('\0');
    (*blk)[0] = 4;
    (*blk)[1] = 1;
    MbSpan run;
    run.type = 4;
    run.count = 1;
    mbMap.set(blockAt, run);
    return true;
}

bool Txn::freeBlobsOf(const uchar *record, QString *error)
{
    for (qsizetype i = 0; i < d.fields.size(); ++i)
        if (d.blobField[size_t(i)] && !freeBlob(d.fields[i], record, error))
            return false;
    return true;
}

void Txn::mergeFreeRuns(QString *error)
{
    mbMap.mergeFreeRuns([&](qint64 at, quint32 count) {
        // Borland puts the length of contiguous free blocks into the first.
        QByteArray *head = mbBlockRef(at, error);
        if (head)
            put16(reinterpret_cast<uchar *>(head->data()) + 1, count);
    });
}

void Txn::settleFreeSpace(QString *error)
{
    if (!mbTouched || mbWalk <= 0)
        return;
    mergeFreeRuns(error);
    freeDirectoryDue = true;
}

bool Txn::writeFreeDirectory(QString *error)
{
    if (!freeDirectoryDue)
        return true;
    QByteArray *head = mbBlockRef(0, error);
    if (!head)
        return false;
    auto *p = reinterpret_cast<uchar *>(head->data());
    // From the samples: 8-byte entries from 0x38, each the block's offset with 2 in its
    // low byte and its free 16-byte chunks (a sub-allocated block with room), or with 3
    // and its length in blocks (a free run).
    constexpr int kDirectory = 0x38;
    std::memset(p + kDirectory, 0, size_t(kMbBlock - kDirectory));
    int pos = kDirectory;
    mbMap.forEachListed([&](qint64 at, const MbSpan &s) {
        if (pos + 8 > kMbBlock)
            return false;
        if (s.type == 3 && s.freeChunks > 0) {
            put32(p + pos, quint32(at) | 2);
            put32(p + pos + 4, quint32(s.freeChunks));
            pos += 8;
        } else if (s.type == 4) {
            put32(p + pos, quint32(at) | 3);
            put32(p + pos + 4, s.count);
            pos += 8;
        }
        return true;
    });
    return true;
}

QStringList blobFileFaults(PxFile::Impl &d)
{
    QString error;
    if (!d.openMb(&error))
        return {};   // a missing blob file shows in the records that point into it
    const qint64 size = d.sizeOf(1, d.mbFd);
    QStringList faults;
    const QString name = QFileInfo(d.mbPath).fileName();
    qint64 at = kMbBlock;
    while (at < size) {
        QByteArray head;
        const qint64 length = std::min<qint64>(kEntryTable, size - at);
        if (length < 3 || !d.readMb(at, length, &head, &error)) {
            faults.append(QStringLiteral("%1: the block at %2 is cut off").arg(name).arg(at));
            break;
        }
        const auto *p = reinterpret_cast<const uchar *>(head.constData());
        const quint32 count = le16(p + 1);
        if (count == 0 || (p[0] != 2 && p[0] != 3 && p[0] != 4) || (p[0] == 3 && count != 1)) {
            faults.append(QStringLiteral("%1: the block at %2 has no valid header (type %3, %4 blocks); "
                                         "blobs will be added only at the end")
                              .arg(name).arg(at).arg(p[0]).arg(count));
            break;
        }
        if (p[0] == 3 && (length < kEntryTable || !entriesSound(p)))
            faults.append(QStringLiteral("%1: the entries of the sub-allocated block at %2 overlap or reach past it")
                              .arg(name).arg(at));
        at += qint64(count) * kMbBlock;
    }
    return faults;
}

} // namespace trovix::data::paradox
