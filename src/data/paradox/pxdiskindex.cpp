#include "data/paradox/pxdiskindex.h"

#include "data/paradox/pxcollation.h"
#include "data/paradox/pxfile_p.h"
#include "data/paradox/pxsecondary.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trovix::data::paradox {

namespace {

// A file read by offset, closed when done.
class RawFile {
public:
    explicit RawFile(const QString &path)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (m_fd >= 0 && ::fstat(m_fd, &st) == 0)
            m_size = qint64(st.st_size);
    }
    ~RawFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RawFile(const RawFile &) = delete;
    RawFile &operator=(const RawFile &) = delete;

    bool ok() const { return m_fd >= 0 && m_size > 0; }
    qint64 size() const { return m_size; }
    bool read(void *to, qint64 bytes, qint64 at) const
    {
        return at >= 0 && at + bytes <= m_size && preadAll(m_fd, to, bytes, at);
    }
    QByteArray header() const
    {
        uchar head[4];
        if (!read(head, 4, 0))
            return {};
        const quint16 hs = le16(head + 2);
        QByteArray out(hs, Qt::Uninitialized);
        return hs >= 0x58 && read(out.data(), hs, 0) ? out : QByteArray();
    }

private:
    int m_fd = -1;
    qint64 m_size = 0;
};

int comparePrefix(const uchar *record, const QByteArray &bound)
{
    return std::memcmp(record, bound.constData(), size_t(bound.size()));
}

// The bounds of the plan over an index's leading fields, as the bytes those fields
// hold in a record.
struct KeyRange {
    QByteArray low;
    QByteArray high;
    int fields = 0;          // leading fields narrowed
    int equalFields = 0;
    bool descending = false; // the index lists those fields from the highest value down

    // The bounds in the index's order: where its entries in range begin and end.
    const QByteArray &first() const { return descending ? high : low; }
    const QByteArray &last() const { return descending ? low : high; }
    // Where a record's leading bytes lie against a bound, in the index's order.
    int order(const uchar *record, const QByteArray &bound) const
    {
        const int c = comparePrefix(record, bound);
        return descending ? -c : c;
    }

    int prefix() const { return int(low.size()); }
    bool better(const KeyRange &o) const
    {
        return equalFields != o.equalFields ? equalFields > o.equalFields : prefix() > o.prefix();
    }
};

KeyRange rangeOver(const PxIndexPlan &plan, const QList<int> &tableFields)
{
    KeyRange r;
    for (const int field : tableFields) {
        const auto it = std::find_if(plan.bounds.begin(), plan.bounds.end(),
                                     [&](const PxIndexPlan::Bound &b) { return b.part.field == field; });
        if (it == plan.bounds.end())
            break;
        for (int i = it->part.bytes - 1; i >= 0; --i) {
            r.low.append(char(it->low >> (8 * i)));
            r.high.append(char(it->high >> (8 * i)));
        }
        ++r.fields;
        if (!it->equal)
            break;
        ++r.equalFields;
    }
    return r;
}

// Records in a block, or -1 when the block cannot hold what it claims.
int recordsInBlock(const uchar *blk, int recordSize, int blockSize)
{
    const int add = blockAddSize(blk);
    if (add < 0)
        return 0;
    if (add % recordSize != 0 || 6 + add + recordSize > blockSize)
        return -1;
    return add / recordSize + 1;
}

// An index file (.PX, .Y) over a file of records (.DB, .X): finds the block of the
// indexed file where records in `range` may begin. 0 when the index is empty; false
// when it cannot be followed.
bool descend(const RawFile &index, const QByteArray &head, int keyLength, const KeyRange &range, quint32 targetBlocks,
             quint32 *out)
{
    const auto *hp = reinterpret_cast<const uchar *>(head.constData());
    const int prs = le16(hp);
    const int hs = le16(hp + 2);
    const int bs = hp[5] * 1024;
    const quint32 blocks = le16(hp + 0x0C);
    const int levels = hp[0x20];
    if (prs != keyLength + 6 || bs <= 0 || hs < 0x58 || levels > 16 || range.prefix() > keyLength)
        return false;
    *out = 0;
    if (levels == 0 || le32(hp + 6) == 0)
        return true;
    QByteArray buffer(bs, Qt::Uninitialized);
    auto *blk = reinterpret_cast<uchar *>(buffer.data());
    quint32 b = le16(hp + 0x1E);
    for (int level = 0; level < levels; ++level) {
        if (b < 1 || b > blocks || !index.read(blk, bs, hs + qint64(b - 1) * bs))
            return false;
        const int n = recordsInBlock(blk, prs, bs);
        if (n < 1)
            return false;
        // The last entry whose key lies before the range: its block may still hold
        // keys in it further on.
        int pick = 0;
        for (int i = 1; i < n && range.order(blk + 6 + i * prs, range.first()) < 0; ++i)
            pick = i;
        b = decodeShortIndexValue(blk + 6 + pick * prs + keyLength);
    }
    if (b < 1 || b > targetBlocks)
        return false;
    *out = b;
    return true;
}

// Walks the records of a sorted file from block `start` along its chain while their
// leading bytes lie in `range`; `visit` gets each record in range, its block and its
// place there, and gives up the walk by returning false.
// The block before `start` must end below the range, else the index that led here is
// not in step with the file. False when the file cannot be followed.
template <typename Visit>
bool walkRange(const RawFile &file, int hs, int bs, int rs, quint32 blocks, quint32 start, const KeyRange &range,
               Visit &&visit)
{
    if (start == 0)
        return true;
    std::vector<uchar> buffer(size_t(bs) * 2);
    uchar *blk = buffer.data();
    uchar *other = buffer.data() + bs;
    auto readBlock = [&](quint32 b, uchar *to) {
        return b >= 1 && b <= blocks && file.read(to, bs, hs + qint64(b - 1) * bs);
    };
    if (!readBlock(start, blk))
        return false;
    const quint32 before = le16(blk + 2);
    if (before != 0) {
        if (!readBlock(before, other))
            return false;
        const int n = recordsInBlock(other, rs, bs);
        if (n < 0 || (n > 0 && range.order(other + 6 + (n - 1) * rs, range.first()) >= 0) || le16(other) != start)
            return false;
    }
    quint32 b = start;
    quint32 steps = 0;
    while (b != 0) {
        if (++steps > blocks)
            return false;
        if (b != start && !readBlock(b, blk))
            return false;
        const int n = recordsInBlock(blk, rs, bs);
        if (n < 0)
            return false;
        for (int i = 0; i < n; ++i) {
            const uchar *rec = blk + 6 + i * rs;
            if (range.order(rec, range.first()) < 0)
                continue;
            if (range.order(rec, range.last()) > 0)
                return true;
            if (!visit(rec, b, i))
                return false;
        }
        b = le16(blk);
    }
    return true;
}

// A secondary index beside the table, read from its headers alone.
struct Secondary {
    QString xPath;
    QString yPath;
    QByteArray xHead;
    QByteArray yHead;
    PxHeader xh;
    QList<PxField> xFields;
    QList<int> tableFields;   // per index field, then the table's key fields
    bool descending = false;  // every index field runs from the highest value down
};

// Whether the .X/.Y pair can be read as an index of this table, in step with it.
bool readSecondary(Secondary &ix, const RawFile &x, const RawFile &y, const PxHeader &table,
                   const QList<PxField> &tableFields)
{
    ix.xHead = x.header();
    ix.yHead = y.header();
    if (ix.xHead.size() < 0x78 || ix.yHead.size() < 0x58)
        return false;
    const auto *xp = reinterpret_cast<const uchar *>(ix.xHead.constData());
    const auto *yp = reinterpret_cast<const uchar *>(ix.yHead.constData());
    const bool single = xp[4] == 3 || xp[4] == 5, composite = xp[4] == 6 || xp[4] == 8;
    if (!(single && yp[4] == 4) && !(composite && yp[4] == 7))
        return false;
    QByteArray asTable = ix.xHead;
    asTable[4] = 0;
    QString error;
    if (!parseHeader(asTable, x.size(), QFileInfo(ix.xPath).fileName(), &ix.xh, &ix.xFields, &error))
        return false;
    // In step: written with the table's last change, listing as many records.
    if (ix.xh.encryption || le32(yp + 0x25) || xp[0x2F] != table.changeCount || ix.xh.numRecords != table.numRecords)
        return false;
    const int n = ix.xFields.size();
    const int secCount = ix.xh.keyFields - table.keyFields;
    if (secCount < 1 || ix.xh.keyFields != n - 1 || ix.xFields.last().def.type != FieldType::Short)
        return false;
    IndexLayout layout;
    bool damaged = false;
    if (!readIndexLayout(ix.xHead, ix.xh, secCount, int(tableFields.size()), &layout, &error, &damaged))
        return false;
    ix.tableFields = layout.fields;
    ix.descending = layout.descending;
    for (int i = 0; i < table.keyFields; ++i)
        ix.tableFields.append(i);
    int offset = 0;
    for (int i = 0; i < n - 1; ++i) {
        const PxField &xf = ix.xFields[i];
        const PxField &tf = tableFields[ix.tableFields[i]];
        if (xf.def.type != tf.def.type || xf.bytes != tf.bytes || xf.offset != offset)
            return false;
        offset += xf.bytes;
    }
    return le16(yp) == ix.xh.recordSize - 2 + 6;
}

// The .X/.Y pairs beside a table; an .X without its .Y cannot answer a filter.
QList<QPair<QString, QString>> secondaryFiles(const QString &tablePath)
{
    QList<QPair<QString, QString>> out;
    for (const auto &pair : secondaryIndexFiles(tablePath))
        if (!pair.second.isEmpty())
            out.append(pair);
    return out;
}

// The folder's secondary index files, listed again only when the folder changed.
QList<QPair<QString, QString>> cachedSecondaryFiles(const QString &tablePath)
{
    struct Seen {
        qint64 folderStamp = -1;
        QList<QPair<QString, QString>> files;
    };
    static QMutex mutex;
    static QHash<QString, Seen> seen;
    struct stat st {};
    const QByteArray folder = QFile::encodeName(QFileInfo(tablePath).path());
    const qint64 stamp = ::stat(folder.constData(), &st) == 0
                             ? qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec
                             : -1;
    QMutexLocker locker(&mutex);
    Seen &s = seen[tablePath];
    if (stamp < 0 || s.folderStamp != stamp) {
        s.files = secondaryFiles(tablePath);
        s.folderStamp = stamp;
    }
    return s.files;
}

} // namespace

bool lookupDiskIndex(PxFile &file, const PxIndexPlan &plan, std::vector<qint64> *handles, QString *name)
{
    handles->clear();
    const PxHeader &h = file.header();
    const QList<PxField> &fields = file.fields();
    // The indexes and blocks are read from the files as they are.
    if (!h.keyFields || h.encryption || plan.bounds.empty() || file.readsAroundJournal())
        return false;
    const int bs = h.blockSize();
    const int rs = h.recordSize;
    const int keyBytes = keyLength(h, fields);

    // The primary index: its key fields lead the table's records.
    QList<int> keyFields;
    for (int i = 0; i < h.keyFields; ++i)
        keyFields.append(i);
    const KeyRange primary = rangeOver(plan, keyFields);
    // The secondary index that narrows most.
    const auto pairs = cachedSecondaryFiles(file.path());
    Secondary best;
    KeyRange bestRange;
    for (const auto &pair : pairs) {
        Secondary ix;
        ix.xPath = pair.first;
        ix.yPath = pair.second;
        const RawFile x(ix.xPath);
        const RawFile y(ix.yPath);
        if (!x.ok() || !y.ok() || !readSecondary(ix, x, y, h, fields))
            continue;
        KeyRange r = rangeOver(plan, ix.tableFields.mid(0, ix.xh.keyFields - h.keyFields));
        r.descending = ix.descending;
        if (r.fields > 0 && (bestRange.fields == 0 || r.better(bestRange))) {
            best = ix;
            bestRange = r;
        }
    }
    const bool usePrimary = primary.fields > 0 && (bestRange.fields == 0 || !bestRange.better(primary));
    if (!usePrimary && bestRange.fields == 0)
        return false;

    const RawFile db(file.path());
    if (!db.ok())
        return false;
    // A wide range read from disk at every filter costs more than the index in
    // memory, which is read once and then kept current from the appended records. Each
    // hit of a secondary index costs the read of its block: with large blocks a few
    // thousand hits scattered over the file read most of it.
    constexpr qint64 kBlockBytesPerLookup = 64ll << 20;
    const size_t manyHits =
        std::max<size_t>(4096, std::min<size_t>(h.numRecords / 16, size_t(kBlockBytesPerLookup / std::max(bs, 1))));
    if (usePrimary) {
        const QString pxPath = PxFile::companion(file.path(), QStringLiteral(".PX"));
        if (pxPath.isEmpty())
            return false;
        const RawFile px(pxPath);
        const QByteArray head = px.ok() ? px.header() : QByteArray();
        // In step: written with the table's last change.
        if (head.size() < 0x58 || quint8(head.at(0x2C)) != h.changeCount || le32(reinterpret_cast<const uchar *>(head.constData()) + 0x25))
            return false;
        quint32 start = 0;
        if (!descend(px, head, keyBytes, primary, h.fileBlocks, &start))
            return false;
        if (!walkRange(db, h.headerSize, bs, rs, h.fileBlocks, start, primary, [&](const uchar *, quint32 b, int i) {
                handles->push_back(h.blockOffset(b) + 6 + qint64(i) * rs);
                return handles->size() <= manyHits;
            })) {
            handles->clear();
            return false;
        }
        *name = QFileInfo(pxPath).fileName();
        return true;
    }

    // A secondary index: each entry names the table's key and the block holding it.
    const RawFile x(best.xPath);
    const RawFile y(best.yPath);
    if (!x.ok() || !y.ok())
        return false;
    const int xrs = best.xh.recordSize;
    quint32 start = 0;
    if (!descend(y, best.yHead, xrs - 2, bestRange, best.xh.fileBlocks, &start))
        return false;
    const int keyAt = best.xFields.at(best.xh.keyFields - h.keyFields).offset;
    struct Hit {
        QByteArray key;
        quint32 block;
        qint64 handle = -1;
    };
    std::vector<Hit> hits;
    if (!walkRange(x, best.xh.headerSize, best.xh.blockSize(), xrs, best.xh.fileBlocks, start, bestRange,
                   [&](const uchar *rec, quint32, int) {
                       hits.push_back({QByteArray(reinterpret_cast<const char *>(rec + keyAt), keyBytes),
                                       decodeShortIndexValue(rec + xrs - 2), -1});
                       return hits.size() <= manyHits;
                   }))
        return false;
    // Each record is looked for in the block the index names; one not found there
    // means the index does not describe this table.
    std::vector<size_t> byBlock(hits.size());
    for (size_t i = 0; i < hits.size(); ++i)
        byBlock[i] = i;
    std::sort(byBlock.begin(), byBlock.end(), [&](size_t a, size_t b) { return hits[a].block < hits[b].block; });
    QByteArray buffer(bs, Qt::Uninitialized);
    const auto *blk = reinterpret_cast<const uchar *>(buffer.constData());
    quint32 loaded = 0;
    int n = 0;
    for (const size_t i : byBlock) {
        Hit &hit = hits[i];
        if (hit.block != loaded) {
            if (hit.block < 1 || hit.block > h.fileBlocks || !db.read(buffer.data(), bs, h.blockOffset(hit.block)))
                return false;
            loaded = hit.block;
            n = recordsInBlock(blk, rs, bs);
            if (n < 0)
                return false;
        }
        for (int r = 0; r < n; ++r) {
            if (std::memcmp(blk + 6 + r * rs, hit.key.constData(), size_t(keyBytes)) == 0) {
                hit.handle = h.blockOffset(hit.block) + 6 + qint64(r) * rs;
                break;
            }
        }
        if (hit.handle < 0)
            return false;
    }
    // The natural order of a keyed table is the order of its key.
    const KeyCollation collation = KeyCollation::forSortOrder(h.sortOrderId, h.sortOrder);
    const QList<KeyPart> parts = primaryKeyParts(h, fields);
    bool unknown = false;
    std::sort(hits.begin(), hits.end(), [&](const Hit &a, const Hit &b) {
        const auto c = compareKeys(collation, parts, reinterpret_cast<const uchar *>(a.key.constData()),
                                   reinterpret_cast<const uchar *>(b.key.constData()));
        unknown = unknown || c == KeyCollation::Unknown;
        return c == KeyCollation::Less;
    });
    if (unknown)
        return false;
    handles->reserve(hits.size());
    for (const Hit &hit : hits)
        handles->push_back(hit.handle);
    *name = QFileInfo(best.xPath).fileName();
    return true;
}

} // namespace trovix::data::paradox
