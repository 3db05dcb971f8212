#include "data/paradox/pxmemindex.h"
#include "data/paradox/pxfile_p.h"

#include <QFile>
#include <QMutex>
#include <QtEndian>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <ctime>
#include <functional>
#include <cerrno>
#include <thread>

#include <algorithm>
#include <array>
#include <atomic>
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

// The bits in which the keys differ, moved together: a resident number differs in its
// low 8 bits and a day of ten years in its low 15 (the span crosses a power of two),
// which as one key spread over 40 bits took three digits of the sort, packed into 23
// bits two.
class KeyPacking {
public:
    KeyPacking(quint64 differ, quint64 anyKey) : m_fixed(anyKey & ~differ)
    {
        for (int at = 0; at < 64 && (differ >> at) != 0;) {
            at += std::countr_zero(differ >> at);
            const int width = std::min(64 - at, std::countr_one(differ >> at));
            m_runs[m_count++] = {at, m_bits, width >= 64 ? ~quint64(0) : (quint64(1) << width) - 1};
            m_bits += width;
            at += width;
        }
    }
    int bits() const { return m_bits; }
    quint64 pack(quint64 key) const
    {
        quint64 p = 0;
        for (int i = 0; i < m_count; ++i)
            p |= ((key >> m_runs[i].from) & m_runs[i].mask) << m_runs[i].to;
        return p;
    }
    quint64 unpack(quint64 packed) const
    {
        quint64 k = m_fixed;
        for (int i = 0; i < m_count; ++i)
            k |= ((packed >> m_runs[i].to) & m_runs[i].mask) << m_runs[i].from;
        return k;
    }

private:
    struct Run {
        int from;      // first bit in the key
        int to;        // first bit in the packed key
        quint64 mask;
    };
    quint64 m_fixed;
    std::array<Run, 32> m_runs {};
    int m_count = 0;
    int m_bits = 0;
};

// Below this many entries a second thread costs more than it saves.
constexpr size_t kTwoThreadsFrom = 32768;

// Runs work(0) and work(1), side by side when `parallel`.
template <typename Work>
void onTwo(bool parallel, const Work &work)
{
    if (!parallel) {
        work(0);
        work(1);
        return;
    }
    std::thread other([&] { work(1); });
    work(0);
    other.join();
}

// Stable radix sort by key of the `n` entries that `fill` lays out in natural order,
// in digits of at most 12 bits over the packed bits that differ (`differ`, against
// `anyKey`): ties keep the natural order. A comparison sort of two million entries
// took longer than the walk that collects them, and digits of 16 bits scattered into
// more buckets than the caches hold; 12 bits sort a resident's day in two digits.
//
// fill(from, to, out, placed) writes the entries [from, to) of the natural order into
// out[from, to) and calls placed(at, count) after each short stretch, while it is warm.
// `out` is `a` itself when `inPlace` (the entries move only forward there, so its
// halves are filled one after the other), else `b`, filled by two threads. Each half
// of the entries is then scattered by a thread of its own; a stretch of bucket b from
// the first half goes before that from the second, which keeps the sort stable. Uses
// `a` and `b` (room for n entries each) in turn; the result is in the one it returns.
template <typename Fill>
PxMemIndex::Entries &sortByKey(PxMemIndex::Entries &a, PxMemIndex::Entries &b, size_t n, quint64 differ,
                               quint64 anyKey, bool inPlace, const Fill &fill)
{
    using Entry = PxMemIndex::Entry;
    constexpr int kMaxDigitBits = 12;
    constexpr quint32 kBuckets = 1u << kMaxDigitBits;
    using Histogram = std::array<quint32, kBuckets>;
    const KeyPacking packing(differ, anyKey);
    const int digits = (packing.bits() + kMaxDigitBits - 1) / kMaxDigitBits;
    const int width = digits > 0 ? (packing.bits() + digits - 1) / digits : 0;
    const quint64 digitMask = (quint64(1) << width) - 1;
    const bool parallel = n >= kTwoThreadsFrom && std::thread::hardware_concurrency() > 1;
    const size_t mid = n / 2;
    // counts[w][h]: the digit of the next pass over what thread w wrote into half h.
    auto counts = std::make_unique<std::array<std::array<Histogram, 2>, 2>>();
    auto clear = [&] {
        for (auto &byWriter : *counts)
            for (Histogram &h : byWriter)
                h.fill(0);
    };
    clear();

    PxMemIndex::Entries *in = inPlace ? &a : &b;
    PxMemIndex::Entries *out = inPlace ? &b : &a;
    onTwo(parallel && !inPlace, [&](int t) {
        const size_t from = t == 0 ? 0 : mid;
        const size_t to = t == 0 ? mid : n;
        Histogram &count = (*counts)[t][t];
        Entry *laid = in->data();
        fill(from, to, laid, [&](size_t at, size_t count_) {
            if (digits == 0)
                return;
            for (Entry *e = laid + at, *end = laid + at + count_; e != end; ++e) {
                e->key = packing.pack(e->key);
                ++count[e->key & digitMask];
            }
        });
    });

    std::array<Histogram, 2> start;
    for (int d = 0; d < digits; ++d) {
        const int shift = d * width;
        const bool last = d == digits - 1;
        quint32 sum = 0;
        for (quint32 k = 0; k < kBuckets; ++k) {
            for (int h = 0; h < 2; ++h) {
                start[h][k] = sum;
                sum += (*counts)[0][h][k] + (*counts)[1][h][k];
            }
        }
        clear();
        onTwo(parallel, [&](int t) {
            const Entry *e = in->data() + (t == 0 ? 0 : mid);
            const Entry *const end = in->data() + (t == 0 ? mid : n);
            Entry *const target = out->data();
            // Indexed rather than chosen: which half an entry lands in is a coin toss
            // that a branch would mispredict half the time.
            std::array<Histogram, 2> &next = (*counts)[t];
            Histogram &place = start[t];
            if (last) {
                for (; e != end; ++e) {
                    Entry &o = target[place[(e->key >> shift) & digitMask]++];
                    o = *e;
                    o.key = packing.unpack(e->key);
                }
                return;
            }
            for (; e != end; ++e) {
                const quint32 at = place[(e->key >> shift) & digitMask]++;
                target[at] = *e;
                ++next[at >= mid][(e->key >> (shift + width)) & digitMask];
            }
        });
        std::swap(in, out);
    }
    return *in;
}

// The key parts as loads of their width: a filter's fields are whole numbers, dates
// and times of 2, 4 or 8 bytes.
struct KeyReader {
    struct Load {
        int offset;
        int bytes;
    };
    std::vector<Load> loads;

    quint64 operator()(const uchar *record) const
    {
        quint64 k = 0;
        for (const Load &l : loads) {
            const uchar *p = record + l.offset;
            switch (l.bytes) {
            case 2: k = (k << 16) | qFromBigEndian<quint16>(p); break;
            case 4: k = (k << 32) | qFromBigEndian<quint32>(p); break;
            case 8: k = qFromBigEndian<quint64>(p); break;
            default: k = (k << (8 * l.bytes)) | bigEndian(p, l.bytes); break;
            }
        }
        return k;
    }
};

// What one reader found in a stretch of the file's blocks.
struct BlockFacts {
    quint16 next = 0;
    qint16 count = -1;        // records in the block; -1 when it cannot hold what it claims or was not read
};

// The bits in which the keys one reader saw differ from its first.
struct KeySpread {
    quint64 first = 0;
    quint64 differ = 0;
    bool any = false;

    void add(quint64 key)
    {
        if (!any) {
            first = key;
            any = true;
        }
        differ |= key ^ first;
    }
    void add(const KeySpread &o)
    {
        if (o.any) {
            add(o.first);
            differ |= o.differ;
        }
    }
};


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

PxMemIndex::FileStamp PxMemIndex::stampOf(const PxFile &file)
{
    struct stat st {};
    if (::stat(QFile::encodeName(file.path()).constData(), &st) != 0)
        return {};
    return {qint64(st.st_dev), qint64(st.st_ino), qint64(st.st_size),
            qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

PxMemIndex::FileStamp PxMemIndex::settledStampOf(const PxFile &file)
{
    // The times a file carries move by the system's clock tick (a few milliseconds): a
    // second write in the tick of the one the stamp shows would leave the same times.
    // Once the tick is over, any write after the stamp shows in the next one. A file
    // whose times lie far ahead of this clock (a share's server) is not waited for.
    FileStamp stamp = stampOf(file);
    for (int waited = 0; waited < 50; ++waited) {
        timespec now {};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        const qint64 nowNs = qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
        const qint64 latest = std::max(stamp.modified, stamp.changed);
        if (latest < nowNs || latest > nowNs + 1000000000)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stamp = stampOf(file);
    }
    return stamp;
}

bool PxMemIndex::update(PxFile &file, QString *error)
{
    // Taken before anything is read: a write while the index is brought up to date
    // leaves another stamp, and the next use looks again.
    const FileStamp stamp = settledStampOf(file);
    const bool ok = updateFrom(file, stamp, error);
    if (ok)
        m_stamp = stamp;
    return ok;
}

bool PxMemIndex::updateFrom(PxFile &file, const FileStamp &stamp, QString *error)
{
    const PxHeader &h = file.header();
    if (m_valid && stamp == m_stamp && stamp.inode >= 0 && h.numRecords == m_seen.numRecords && h.changeCount == m_seen.changeCount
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
    bool tooLarge = false;
    if (!collectFast(file, error, &tooLarge) && !tooLarge) {
        // The walk every scan takes, which names what is wrong with the table.
        Entries walked;
        walked.reserve(size_t(file.recordCountHint()));
        KeySpread spread;
        quint32 ordinal = 0;
        const bool ok = file.forEachRecord(
            [&](qint64 handle, const uchar *record) {
                if (handle > qint64(0xFFFFFFFFu)) {
                    tooLarge = true;
                    return false;
                }
                const quint64 k = keyOf(record);
                spread.add(k);
                walked.push_back({k, ordinal++, quint32(handle)});
                return true;
            },
            error);
        if (!ok)
            return false;
        if (!tooLarge) {
            const size_t n = walked.size();
            Entries sorted;
            sorted.resize(n);
            auto fill = [&](size_t from, size_t to, Entry *, const auto &placed) {
                constexpr size_t kStretch = 256;
                for (size_t at = from; at < to; at += kStretch) {
                    const size_t end = std::min(to, at + kStretch);
                    placed(at, end - at);
                }
            };
            m_entries.swap(sortByKey(walked, sorted, n, spread.differ, spread.first, true, fill));
            m_entries.resize(n);
        }
    }
    if (tooLarge) {
        if (error)
            *error = QStringLiteral("%1: the table is too large for an index in memory").arg(file.path());
        return false;
    }
    m_nextOrdinal = quint32(m_entries.size());
    return rememberTail(file, error);
}


bool PxMemIndex::collectFast(PxFile &file, QString *error, bool *tooLarge)
{
    Q_UNUSED(error);
    const PxHeader &h = file.header();
    const int bs = h.blockSize();
    const int rs = h.recordSize;
    const int perBlock = h.recordsPerBlock();
    // The file's bytes as they are; the walk reads what the open sees.
    if (h.encryption || bs <= 0 || rs <= 0 || perBlock <= 0 || !file.isOpen() || file.readsAroundJournal())
        return false;
    if (h.blockOffset(quint32(h.fileBlocks) + 1) > qint64(0xFFFFFFFFu)) {
        *tooLarge = true;
        return false;
    }
    const int fd = ::open(QFile::encodeName(file.path()).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool statted = ::fstat(fd, &st) == 0;
    const qint64 size = statted ? qint64(st.st_size) : 0;
    const quint32 blocks = h.fileBlocks;
    KeyReader key;
    for (const Part &p : m_parts)
        key.loads.push_back({p.offset, p.bytes});

    // Each record's key lands in the slot of its place in the file; the chain then
    // gives the natural order. Slots of blocks outside the chain stay unread.
    Entries slots;
    slots.resize(size_t(blocks) * size_t(perBlock));
    // A block past the end of a file cut short keeps its count of -1.
    std::vector<BlockFacts> facts(size_t(blocks) + 1);
    KeySpread spread[2];
    // Reads the blocks in pieces a cache holds, as a plain read of the file
    // would: copying the whole block is what the kernel does anyway, the keys are
    // taken while the piece is warm.
    constexpr qint64 kPiece = 1024 * 1024;
    const quint32 piece = quint32(std::max<qint64>(1, kPiece / bs));
    std::atomic<quint32> nextPiece {1};
    auto readPieces = [&](KeySpread *seen, bool *failed) {
        const size_t bufferBytes = size_t(piece) * size_t(bs);
        const std::unique_ptr<uchar, std::function<void(uchar *)>> buffer(
            static_cast<uchar *>(allocateLarge(bufferBytes)), [bufferBytes](uchar *p) { freeLarge(p, bufferBytes); });
        for (quint32 b = nextPiece.fetch_add(piece); b <= blocks && b != 0; b = nextPiece.fetch_add(piece)) {
            const quint32 n = std::min(piece, blocks - b + 1);
            const qint64 at = h.blockOffset(b);
            const qint64 want = std::min<qint64>(qint64(n) * bs, size - at);
            if (want <= 0)
                return;
            if (!preadAll(fd, buffer.get(), want, at)) {
                *failed = true;
                return;
            }
            const qint64 got = want;
            for (quint32 i = 0; i < n; ++i) {
                const qint64 inBuffer = qint64(i) * bs;
                if (inBuffer + 6 > got)
                    break;
                const uchar *blk = buffer.get() + inBuffer;
                const int add = blockAddSizeOf(blk);
                BlockFacts &f = facts[b + i];
                f.next = le16at(blk);
                const int count = add < 0 ? 0 : add / rs + 1;
                if ((add >= 0 && add % rs != 0) || count > perBlock || inBuffer + 6 + qint64(count) * rs > got)
                    continue;
                f.count = qint16(count);
                Entry *slot = slots.data() + size_t(b + i - 1) * size_t(perBlock);
                const quint32 handle = quint32(at + inBuffer + 6);
                for (int r = 0; r < count; ++r) {
                    const quint64 k = key(blk + 6 + r * rs);
                    seen->add(k);
                    slot[r] = {k, 0, handle + quint32(r * rs)};
                }
            }
        }
    };
    bool failed = !statted;
    if (!failed && blocks > 0) {
        // Two readers for a large table: the keys are taken while the other copies.
        // Each takes the next piece when done with its last, so that a reader the
        // system holds back leaves the rest to the other; each writes only its own
        // pieces' slots and facts; both end before the chain is walked.
        constexpr qint64 kTwoReadersFrom = 64 * 1024 * 1024;
        bool otherFailed = false;
        onTwo(qint64(blocks) * bs >= kTwoReadersFrom && std::thread::hardware_concurrency() > 1,
              [&](int t) { readPieces(&spread[t], t == 0 ? &failed : &otherFailed); });
        failed = failed || otherFailed;
    }
    ::close(fd);
    if (failed)
        return false;

    // The chain, checked as the careful walk checks it; anything it would refuse
    // sends the build there for its message.
    struct Link {
        quint32 block;
        quint32 start;        // place of its first record in the natural order
    };
    std::vector<Link> chain;
    size_t total = 0;
    bool inFileOrder = true;
    for (quint32 b = h.firstBlock; b != 0; b = facts[b].next) {
        if (chain.size() >= blocks || b > blocks || facts[b].count < 0)
            return false;
        inFileOrder = inFileOrder && (chain.empty() || b > chain.back().block);
        chain.push_back({b, quint32(total)});
        total += size_t(facts[b].count);
    }
    if (total > 0xFFFFFFFFu)
        return false;
    // The natural order from the slots: in place when the chain runs forward through
    // the file (entries move only forward over slots already passed), else into the
    // sort's other buffer.
    auto fill = [&](size_t from, size_t to, Entry *out, const auto &placed) {
        auto it = std::upper_bound(chain.begin(), chain.end(), from,
                                   [](size_t at, const Link &l) { return at < l.start; });
        if (it != chain.begin())
            --it;
        for (; it != chain.end() && it->start < to; ++it) {
            const size_t first = std::max<size_t>(from, it->start);
            const size_t end = std::min<size_t>(to, size_t(it->start) + size_t(facts[it->block].count));
            if (first >= end)
                continue;
            const Entry *slot = slots.data() + size_t(it->block - 1) * size_t(perBlock);
            for (size_t o = first; o < end; ++o)
                out[o] = {slot[o - it->start].key, quint32(o), slot[o - it->start].handle};
            placed(first, end - first);
        }
    };
    spread[0].add(spread[1]);
    Entries sorted;
    sorted.resize(total);
    m_entries.swap(sortByKey(slots, sorted, total, spread[0].differ, spread[0].first, inFileOrder, fill));
    m_entries.resize(total);
    return true;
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
    Entries merged;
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
