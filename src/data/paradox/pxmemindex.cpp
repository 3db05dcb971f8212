#include "data/paradox/pxmemindex.h"

#include <QMutex>

#include <algorithm>
#include <cstring>
#include <list>

namespace trovix::data::paradox {

namespace {

inline quint16 le16at(const uchar *p) { return quint16(p[0] | (p[1] << 8)); }
inline int blockAddSizeOf(const uchar *blk) { return qint16(le16at(blk + 4)); }

quint64 bigEndian(const uchar *p, int bytes)
{
    quint64 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

quint64 maxOf(int bytes) { return bytes >= 8 ? ~quint64(0) : (quint64(1) << (8 * bytes)) - 1; }

bool indexable(FieldType t)
{
    switch (t) {
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoInc:
    case FieldType::Date:
    case FieldType::Time:
        return true;
    default:
        return false;
    }
}

// Stable radix sort by key on the bytes the keys use: the entries arrive in natural
// order, which ties keep. A comparison sort of two million entries took longer than
// the walk that collects them.
template <typename E>
void radixSort(std::vector<E> &v, int keyBytes)
{
    std::vector<E> tmp(v.size());
    for (int shift = 0; shift < 8 * keyBytes; shift += 16) {
        std::vector<quint32> count(65537, 0);
        for (const E &e : v)
            ++count[((e.key >> shift) & 0xFFFF) + 1];
        bool allOne = false;
        for (int i = 1; i <= 65536; ++i)
            if (count[size_t(i)] == v.size()) {
                allOne = true;
                break;
            }
        if (allOne)
            continue;
        for (int i = 1; i <= 65536; ++i)
            count[size_t(i)] += count[size_t(i - 1)];
        for (const E &e : v)
            tmp[count[(e.key >> shift) & 0xFFFF]++] = e;
        v.swap(tmp);
    }
}

} // namespace

PxMemIndex::PxMemIndex(std::vector<Part> parts) : m_parts(std::move(parts)) {}

quint64 PxMemIndex::keyOf(const uchar *record) const
{
    quint64 k = 0;
    for (const Part &p : m_parts)
        k = (k << (8 * p.bytes)) | bigEndian(record + p.offset, p.bytes);
    return k;
}

qint64 PxMemIndex::memoryBytes() const
{
    return qint64((m_entries.capacity() + m_appended.capacity()) * sizeof(Entry)) + m_tailRecords.capacity();
}

bool PxMemIndex::update(PxFile &file, QString *error)
{
    const PxHeader &h = file.header();
    if (m_valid && h.numRecords == m_seen.numRecords && h.changeCount == m_seen.changeCount
        && h.firstBlock == m_seen.firstBlock && h.lastBlock == m_seen.lastBlock && h.fileBlocks == m_seen.fileBlocks
        && h.usedBlocks == m_seen.usedBlocks && h.firstFreeBlock == m_seen.firstFreeBlock
        && h.autoInc == m_seen.autoInc && h.recordSize == m_seen.recordSize && h.headerSize == m_seen.headerSize) {
        m_lastUpdate = Update::Current;
        return true;
    }
    if (m_valid) {
        bool done = false;
        if (!readAppended(file, &done, error))
            return false;
        if (done) {
            m_lastUpdate = Update::Appended;
            return true;
        }
    }
    m_lastUpdate = Update::Built;
    return build(file, error);
}

bool PxMemIndex::build(PxFile &file, QString *error)
{
    m_valid = false;
    m_entries.clear();
    m_appended.clear();
    m_entries.reserve(file.header().numRecords);
    quint32 ordinal = 0;
    bool tooLarge = false;
    // Read as every scan reads: mapping the file instead was four times slower where
    // page faults are dear (virtual machines).
    const bool ok = file.forEachRecord(
        [&](qint64 handle, const uchar *record) {
            if (handle > qint64(0xFFFFFFFFu)) {
                tooLarge = true;
                return false;
            }
            m_entries.push_back({keyOf(record), ordinal++, quint32(handle)});
            return true;
        },
        error);
    if (!ok)
        return false;
    if (tooLarge) {
        if (error)
            *error = QStringLiteral("%1: the table is too large for an index in memory").arg(file.path());
        return false;
    }
    int keyBytes = 0;
    for (const Part &p : m_parts)
        keyBytes += p.bytes;
    radixSort(m_entries, keyBytes);
    m_nextOrdinal = ordinal;
    return rememberTail(file, error);
}

bool PxMemIndex::rememberTail(PxFile &file, QString *error)
{
    const PxHeader &h = file.header();
    m_seen = h;
    m_tailBlock = h.lastBlock;
    m_tailRecords.clear();
    if (h.firstBlock != 0 && h.lastBlock != 0) {
        PxFile::BlockRun run;
        if (!file.readBlockRun(h.blockOffset(h.lastBlock) + 6, &run, error))
            return false;
        const uchar *blk = reinterpret_cast<const uchar *>(run.bytes.constData())
                           + qint64(h.lastBlock - run.first) * h.blockSize();
        const int add = blockAddSizeOf(blk);
        const int n = add < 0 ? 0 : std::min(add / h.recordSize + 1, h.recordsPerBlock());
        m_tailRecords = QByteArray(reinterpret_cast<const char *>(blk + 6), qint64(n) * h.recordSize);
    }
    m_valid = true;
    return true;
}

bool PxMemIndex::readAppended(PxFile &file, bool *done, QString *error)
{
    *done = false;
    const PxHeader &h = file.header();
    const quint32 added = h.numRecords - m_seen.numRecords;
    const quint32 writes = quint8(h.changeCount - m_seen.changeCount);
    // Every write of one record bumps the change count once; as many new records as
    // writes, all found past the old end of the chain, leaves no room for an edit,
    // a delete or an insert elsewhere.
    if (h.numRecords <= m_seen.numRecords || added != writes || added >= 256 || h.firstBlock != m_seen.firstBlock
        || m_tailBlock == 0 || h.recordSize != m_seen.recordSize || h.headerSize != m_seen.headerSize
        || h.blockSizeCode != m_seen.blockSizeCode || !file.isOpen())
        return true;
    const int rs = h.recordSize;
    const int oldCount = int(m_tailRecords.size() / rs);
    std::vector<Entry> found;
    quint32 b = m_tailBlock;
    quint32 steps = 0;
    bool first = true;
    while (b != 0) {
        if (++steps > h.fileBlocks || b > h.fileBlocks)
            return true;
        PxFile::BlockRun run;
        if (!file.readBlockRun(h.blockOffset(b) + 6, &run, error))
            return false;
        const uchar *blk = reinterpret_cast<const uchar *>(run.bytes.constData()) + qint64(b - run.first) * h.blockSize();
        const int add = blockAddSizeOf(blk);
        const int n = add < 0 ? 0 : add / rs + 1;
        if ((add >= 0 && add % rs != 0) || n > h.recordsPerBlock()
            || 6 + qint64(n) * rs > run.validBytes - qint64(b - run.first) * h.blockSize())
            return true;
        int from = 0;
        if (first) {
            if (n < oldCount || std::memcmp(blk + 6, m_tailRecords.constData(), size_t(m_tailRecords.size())) != 0)
                return true;
            from = oldCount;
            first = false;
        }
        const qint64 base = h.blockOffset(b) + 6;
        for (int i = from; i < n; ++i) {
            if (found.size() >= added)
                return true;
            found.push_back({keyOf(blk + 6 + i * rs), 0, quint32(base + qint64(i) * rs)});
        }
        const quint32 next = le16at(blk);
        if (next == 0 && b != h.lastBlock)
            return true;
        b = next;
    }
    if (found.size() != added)
        return true;
    for (Entry &e : found) {
        e.ordinal = m_nextOrdinal++;
        m_appended.push_back(e);
    }
    if (m_appended.size() > 4096)
        mergeAppended();
    if (!rememberTail(file, error))
        return false;
    *done = true;
    return true;
}

void PxMemIndex::mergeAppended()
{
    std::stable_sort(m_appended.begin(), m_appended.end(), [](const Entry &a, const Entry &b) { return a.key < b.key; });
    std::vector<Entry> merged;
    merged.reserve(m_entries.size() + m_appended.size());
    std::merge(m_entries.begin(), m_entries.end(), m_appended.begin(), m_appended.end(), std::back_inserter(merged),
               [](const Entry &a, const Entry &b) { return a.key < b.key || (a.key == b.key && a.ordinal < b.ordinal); });
    m_entries.swap(merged);
    m_appended.clear();
}

std::vector<qint64> PxMemIndex::lookup(quint64 low, quint64 high) const
{
    std::vector<std::pair<quint32, quint32>> hits;
    if (low <= high) {
        auto it = std::lower_bound(m_entries.begin(), m_entries.end(), low,
                                   [](const Entry &e, quint64 k) { return e.key < k; });
        for (; it != m_entries.end() && it->key <= high; ++it)
            hits.emplace_back(it->ordinal, it->handle);
        for (const Entry &e : m_appended)
            if (e.key >= low && e.key <= high)
                hits.emplace_back(e.ordinal, e.handle);
    }
    std::sort(hits.begin(), hits.end());
    std::vector<qint64> out;
    out.reserve(hits.size());
    for (const auto &h : hits)
        out.push_back(h.second);
    return out;
}

// --- planning ------------------------------------------------------------------------

int PxIndexPlan::fit(const std::vector<PxMemIndex::Part> &parts)
{
    int narrowed = 0;
    bool open = false;                    // a part past a range or a free part
    low = high = 0;
    for (const PxMemIndex::Part &p : parts) {
        const auto it = std::find_if(bounds.begin(), bounds.end(), [&](const Bound &b) { return b.part == p; });
        quint64 lo = 0;
        quint64 hi = maxOf(p.bytes);
        if (!open && it != bounds.end()) {
            lo = it->low;
            hi = it->high;
            ++narrowed;
            if (!it->equal)
                open = true;
        } else {
            open = true;
        }
        low = (low << (8 * p.bytes)) | lo;
        high = (high << (8 * p.bytes)) | hi;
    }
    return narrowed;
}

bool planIndex(const QList<PxField> &fields, const CodePage *codePage, const QList<IndexCondition> &conditions,
               PxIndexPlan *plan)
{
    *plan = PxIndexPlan();
    for (const IndexCondition &c : conditions) {
        if (c.field < 0 || c.field >= fields.size() || !c.value.isValid())
            continue;
        const PxField &f = fields.at(c.field);
        if (!indexable(f.def.type) || f.bytes > 8)
            continue;
        uchar raw[8] = {};
        QString ignored;
        if (!encodeFixed(f.def.type, f.def.size, c.value, raw, codePage, &ignored))
            continue;
        const quint64 v = bigEndian(raw, f.bytes);
        if (v == 0)
            continue;  // the blank value: left to the row test
        auto it = std::find_if(plan->bounds.begin(), plan->bounds.end(),
                               [&](const PxIndexPlan::Bound &b) { return b.part.field == c.field; });
        if (it == plan->bounds.end()) {
            PxIndexPlan::Bound b;
            b.part = {c.field, f.offset, f.bytes};
            b.high = maxOf(f.bytes);
            plan->bounds.push_back(b);
            it = plan->bounds.end() - 1;
        }
        quint64 lo = 0;
        quint64 hi = maxOf(f.bytes);
        switch (c.op) {
        case IndexCondition::Op::Eq: lo = hi = v; break;
        case IndexCondition::Op::Ge: lo = v; break;
        case IndexCondition::Op::Gt: lo = v + 1; break;
        case IndexCondition::Op::Le: hi = v; break;
        case IndexCondition::Op::Lt: hi = v - 1; break;
        }
        if (c.op == IndexCondition::Op::Gt && v == maxOf(f.bytes))
            plan->empty = true;
        it->low = std::max(it->low, lo);
        it->high = std::min(it->high, hi);
        if (it->low > it->high)
            plan->empty = true;
        it->equal = it->low == it->high;
    }
    if (plan->bounds.empty())
        return false;
    // Equal fields first, in field order, then one range; at most 8 bytes.
    std::vector<PxIndexPlan::Bound> sorted = plan->bounds;
    std::stable_sort(sorted.begin(), sorted.end(), [](const PxIndexPlan::Bound &a, const PxIndexPlan::Bound &b) {
        if (a.equal != b.equal)
            return a.equal;
        return a.part.field < b.part.field;
    });
    int bytes = 0;
    for (const PxIndexPlan::Bound &b : sorted) {
        if (bytes + b.part.bytes > 8)
            break;
        plan->preferred.push_back(b.part);
        bytes += b.part.bytes;
        if (!b.equal)
            break;
    }
    return !plan->preferred.empty();
}

// --- the indexes of this process -----------------------------------------------------

namespace {

struct Registered {
    QString path;
    std::shared_ptr<PxMemIndex> index;
};

constexpr size_t kKeptIndexes = 8;

QMutex &registryMutex()
{
    static QMutex m;
    return m;
}

std::list<Registered> &registry()
{
    static std::list<Registered> r;
    return r;
}

} // namespace

std::shared_ptr<PxMemIndex> memIndexFor(const QString &tablePath, PxIndexPlan *plan)
{
    QMutexLocker locker(&registryMutex());
    std::list<Registered> &r = registry();
    const int wanted = plan->fit(plan->preferred);
    auto best = r.end();
    int bestFit = 0;
    for (auto it = r.begin(); it != r.end(); ++it) {
        if (it->path != tablePath)
            continue;
        const int f = plan->fit(it->index->parts());
        if (f > bestFit) {
            bestFit = f;
            best = it;
        }
    }
    std::shared_ptr<PxMemIndex> index;
    if (best != r.end() && bestFit >= wanted) {
        index = best->index;
        r.splice(r.begin(), r, best);
    } else {
        index = std::make_shared<PxMemIndex>(plan->preferred);
        r.push_front({tablePath, index});
        while (r.size() > kKeptIndexes)
            r.pop_back();
    }
    plan->fit(index->parts());
    return index;
}

void forgetMemIndexes()
{
    QMutexLocker locker(&registryMutex());
    registry().clear();
}

} // namespace trovix::data::paradox
