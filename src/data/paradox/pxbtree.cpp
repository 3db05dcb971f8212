/*
 * Edits a sorted index in memory, held in two block files, and never writes to disk itself.
 * BlockFile caches each block it reads beside a copy of the bytes as read, and edit() turns the
 * differences into runs of old and new bytes. KeyedIndexFile changes the chain of record blocks in
 * the first file, while IndexTree keeps a tree in the second that lists the first key and record
 * count of the blocks in that chain. remove(), replace() and insert() leave the tree alone and
 * only note touched blocks in m_before; finish() must come after them to carry the net changes
 * into the tree. A call that returns false may leave cached blocks partly changed.
 */
#include "data/paradox/pxbtree.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <cstring>

namespace trovix::data::paradox {

// --- BlockFile -----------------------------------------------------------------------

BlockFile::~BlockFile()
{
    if (fd >= 0)
        ::close(fd);
}

// Reads only the header and checks it before anything else relies on it. The error text is set
// only when the file cannot be opened; a file that is too short or has an implausible header
// returns false without it.
bool BlockFile::open(const QString &filePath, int minimum, QString *error)
{
    path = filePath;
    fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = QStringLiteral("cannot read %1: %2").arg(QFileInfo(path).fileName(), sysError());
        return false;
    }
    sizeRead = fileSize(fd);
    uchar start[6];
    if (sizeRead < minimum || !preadAll(fd, start, 6, 0))
        return false;
    hs = le16(start + 2);
    // The block size is stored in units of 1024 bytes, so a 4 here means 4096; the check below
    // accepts 1 to 32 units.
    bs = start[5] * 1024;
    if (hs < minimum || hs > sizeRead || bs < 1024 || bs > 32768)
        return false;
    headRead.resize(hs);
    if (!preadAll(fd, headRead.data(), hs, 0))
        return false;
    // Both arrays share their bytes until the first call of data() on head detaches it, so
    // headRead keeps the header as it was read for edit().
    head = headRead;
    return true;
}

// Returns the editable copy of a block, reading it on first use, or null for a number outside 1 to
// blockCount(). Changes made through the pointer are what edit() later finds, so no separate
// marking as changed is needed.
uchar *BlockFile::block(quint32 b)
{
    auto it = now.find(b);
    if (it != now.end())
        return reinterpret_cast<uchar *>(it->second.data());
    if (b < 1 || b > blockCount())
        return nullptr;
    // Block numbers start at 1 and the header comes first: with a header of 2048 bytes and blocks
    // of 4096, block 3 begins at 2048 + 2 * 4096 = 10240.
    const qint64 at = hs + qint64(b - 1) * bs;
    // The last block may be cut short by the end of the file. The copy in read keeps just the
    // bytes that exist, while the one in now is padded with zeros to a full block, so callers can
    // address the whole of it.
    const qint64 available = std::clamp<qint64>(sizeRead - at, 0, bs);
    QByteArray bytes(available, Qt::Uninitialized);
    if (available > 0 && !preadAll(fd, bytes.data(), available, at))
        return nullptr;
    read.emplace(b, bytes);
    bytes.append(QByteArray(bs - available, '\0'));
    return reinterpret_cast<uchar *>(now.emplace(b, bytes).first->second.data());
}

// Adds a zeroed block after the counted ones and updates the header's counters in the same step. A
// zeroed block is not an empty one: its size field of 0 counts as one record, so the caller has to
// set the count.
quint32 BlockFile::appendBlock()
{
    const quint32 b = blockCount() + 1;
    const qint64 at = hs + qint64(b - 1) * bs;
    // What the file may hold past its counted blocks is overwritten: keep it for the journal.
    const qint64 available = std::clamp<qint64>(sizeRead - at, 0, bs);
    QByteArray was(available, Qt::Uninitialized);
    if (available > 0 && !preadAll(fd, was.data(), available, at))
        was.fill('\0');
    read[b] = was;
    now[b] = QByteArray(bs, '\0');
    auto *p = reinterpret_cast<uchar *>(head.data());
    put16(p + 0x0A, le16(p + 0x0A) + 1);
    put16(p + 0x0C, b);
    put16(p + 0x3A, b);
    return b;
}

// Pairs old and new bytes by file offset. The header is always included, even when unchanged;
// blocks only when their bytes differ from those read.
FileEdit BlockFile::edit() const
{
    FileEdit e;
    e.path = path;
    e.sizeBefore = sizeRead;
    e.sizeAfter = sizeRead;
    e.runs.emplace(0, std::make_pair(headRead, head));
    for (const auto &[b, bytes] : now) {
        const QByteArray &was = read.at(b);
        if (was == bytes)
            continue;
        const qint64 at = hs + qint64(b - 1) * bs;
        e.runs.emplace(at, std::make_pair(was, bytes));
        for (const auto &[from, length] : changedRanges(was, bytes))
            e.sizeAfter = std::max(e.sizeAfter, at + from + length);
    }
    return e;
}

// --- IndexTree -----------------------------------------------------------------------

IndexTree::IndexTree(BlockFile &file, int keyLength, KeyOrder order)
    : m_f(file), m_kl(keyLength), m_prs(keyLength + 6), m_order(std::move(order))
{
    if (m_f.head.size() < 0x58)
        return;
    const auto *p = reinterpret_cast<const uchar *>(m_f.head.constData());
    const quint32 blocks = le16(p + 0x0C), root = le16(p + 0x1E);
    const int levels = p[0x20];
    // Borland leaves one entry free in every index block.
    m_per = std::max(2, (m_f.bs - 6) / m_prs - 1);
    m_usable = le16(p) == m_prs && le32(p + 0x25) == 0 && blocks >= 1 && levels >= 1 && levels <= 16 && root >= 1
               && root <= blocks && le16(p + 0x0E) >= 1 && le16(p + 0x10) >= 1 && (m_f.bs - 6) / m_prs >= 3
               && m_f.sizeRead >= m_f.hs + qint64(blocks - 1) * m_f.bs + 6;
}

// The size field holds the offset of the last entry, not the bytes in use: with 16-byte entries,
// 32 means 32 / 16 + 1 = 3 entries. A negative value means an empty block and gives 0; a value
// that is no multiple of the entry size, or runs past the block, gives -1.
int IndexTree::count(const uchar *blk) const
{
    const int add = blockAddSize(blk);
    if (add < 0)
        return 0;
    if (add % m_prs || 6 + (add / m_prs + 1) * m_prs > m_f.bs)
        return -1;
    return add / m_prs + 1;
}

void IndexTree::setCount(uchar *blk, int n) const { put16(blk + 4, quint16(qint16((n - 1) * m_prs))); }

// The total stops at 0xFFFF because it has to fit the entry's 2-byte count. A stored 0xFFFF
// therefore means "this many or more", which recordCount() takes into account.
quint32 IndexTree::sumOf(const uchar *blk) const
{
    quint32 sum = 0;
    const int n = count(blk);
    for (int i = 0; i < n; ++i)
        sum += stat(blk + 6 + i * m_prs);
    return std::min<quint32>(sum, 0xFFFF);
}

// Walks from the root to the bottom level and records the block and entry chosen at each level,
// root first. insertAt(), removeAt() and fixUp() climb back along this path, so it holds only
// until the tree is next restructured.
bool IndexTree::descend(const uchar *key, QList<Step> *path)
{
    path->clear();
    quint32 b = head16(0x1E);
    const int levels = uchar(m_f.head[0x20]);
    for (int level = levels; level >= 1; --level) {
        uchar *blk = m_f.block(b);
        const int n = blk ? count(blk) : -1;
        if (n < 1 || path->size() >= levels)
            return false;
        // The last entry whose key is not greater than `key`; the first when all are.
        int lo = 0, hi = n;   // entries [0, lo) are not greater
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            const int c = m_order(entry(blk, mid), key);
            if (c == kOrderUnknown)
                return false;
            if (c <= 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        // lo is the number of entries not greater than the key. For entries 10, 20, 30 and key 25
        // it ends at 2, so entry 1 (20) is followed; for key 5 it ends at 0 and the first entry is
        // taken.
        const int i = std::max(0, lo - 1);
        path->append({b, i});
        b = target(entry(blk, i));
    }
    return !path->isEmpty();
}

bool IndexTree::leftmost(QList<Step> *path)
{
    path->clear();
    quint32 b = head16(0x1E);
    const int levels = uchar(m_f.head[0x20]);
    for (int level = levels; level >= 1; --level) {
        uchar *blk = m_f.block(b);
        if (!blk || count(blk) < 1)
            return false;
        path->append({b, 0});
        b = target(entry(blk, 0));
    }
    return !path->isEmpty();
}

bool IndexTree::findBlock(const uchar *key, quint32 *block)
{
    QList<Step> path;
    if (!m_usable || !descend(key, &path))
        return false;
    *block = target(entry(m_f.block(path.last().block), path.last().index));
    return true;
}

// Adds up the counts in the root's entries and goes down a level only where a count has reached
// 0xFFFF and so may be capped. On the bottom level the stored count is taken as it is.
bool IndexTree::recordCount(quint64 *sum)
{
    *sum = 0;
    if (!m_usable)
        return false;
    const quint32 blocks = head16(0x0C);
    quint32 visited = 0;
    std::function<bool(quint32, int)> add = [&](quint32 b, int level) {
        // More visits than there are blocks means the links form a loop or share blocks; the walk
        // then fails instead of recursing without end.
        uchar *blk = ++visited <= blocks ? m_f.block(b) : nullptr;
        const int n = blk ? count(blk) : -1;
        if (n < 1)
            return false;
        for (int i = 0; i < n; ++i) {
            const uchar *e = entry(blk, i);
            if (level > 1 && stat(e) >= 0xFFFF) {
                if (!add(target(e), level - 1))
                    return false;
            } else {
                *sum += stat(e);
            }
        }
        return true;
    };
    return add(head16(0x1E), uchar(m_f.head[0x20]));
}

// Succeeds only if the entry the search lands on has exactly these key bytes and names this block.
// Among equal keys in a block the search ends at the last one, so an earlier one is reported as
// not found.
bool IndexTree::findEntry(const QByteArray &key, quint32 block, QList<Step> *path)
{
    if (key.size() != m_kl || !descend(reinterpret_cast<const uchar *>(key.constData()), path))
        return false;
    const uchar *e = entry(m_f.block(path->last().block), path->last().index);
    return std::memcmp(e, key.constData(), m_kl) == 0 && target(e) == block;
}

// After a block's first entry or counts change, the entry pointing to it has to follow. Working
// upwards matters, since each parent's sum is built from the level just corrected below it. The
// target in the parent entry stays as it is.
void IndexTree::fixUp(const QList<Step> &path, int level)
{
    for (int l = level; l >= 1; --l) {
        const uchar *child = m_f.block(path[l].block);
        uchar *e = entry(m_f.block(path[l - 1].block), path[l - 1].index);
        std::memcpy(e, entry(const_cast<uchar *>(child), 0), m_kl);
        encodeShortIndexValue(e + m_kl + 2, sumOf(child));
    }
}

void IndexTree::linkAfter(quint32 after, quint32 b)
{
    uchar *a = m_f.block(after);
    // The old successor has to be read before the link is overwritten. Bytes 0 and 1 of a block
    // hold the next block, bytes 2 and 3 the previous one, and header offset 0x10 the end of the
    // chain.
    const quint32 following = le16(a);
    put16(a, b);
    uchar *nb = m_f.block(b);
    put16(nb, following);
    put16(nb + 2, after);
    if (following && m_f.block(following))
        put16(m_f.block(following) + 2, b);
    else
        setHead16(0x10, b);
}

// Puts an entry at pos, 0 to n, in the block the path names at this level, and splits the block
// when it is full. A split adds an entry to the level above, which may split in turn, up to a new
// root. The path is not updated for a split, so the caller has to search again before its next
// change.
bool IndexTree::insertAt(QList<Step> &path, int level, int pos, const QByteArray &key, quint32 to, quint32 st)
{
    const quint32 b = path[level].block;
    uchar *blk = m_f.block(b);
    const int n = blk ? count(blk) : -1;
    if (n < 0 || pos < 0 || pos > n)
        return false;
    auto *hp = reinterpret_cast<uchar *>(m_f.head.data());
    // This header count covers entries on all levels, not just the bottom one: the recursive call
    // for a split adds its own, and a new root adds two.
    put32(hp + 6, le32(hp + 6) + 1);
    QByteArray entries(reinterpret_cast<const char *>(blk + 6), qsizetype(n) * m_prs);
    QByteArray e(m_prs, '\0');
    auto *ep = reinterpret_cast<uchar *>(e.data());
    std::memcpy(ep, key.constData(), m_kl);
    encodeShortIndexValue(ep + m_kl, to);
    encodeShortIndexValue(ep + m_kl + 2, std::min<quint32>(st, 0xFFFF));
    encodeShortIndexValue(ep + m_kl + 4, 0);
    entries.insert(qsizetype(pos) * m_prs, e);
    const int total = n + 1;
    if (total <= m_per) {
        std::memcpy(blk + 6, entries.constData(), entries.size());
        setCount(blk, total);
        fixUp(path, level);
        return true;
    }
    // Full: the upper half goes to a new block linked after this one, listed in the
    // level above after this block's entry.
    const int half = total / 2;
    const quint32 nb = m_f.appendBlock();
    blk = m_f.block(b);
    uchar *nbp = m_f.block(nb);
    std::memset(blk + 6, 0, m_f.bs - 6);
    std::memcpy(blk + 6, entries.constData(), qsizetype(half) * m_prs);
    setCount(blk, half);
    std::memcpy(nbp + 6, entries.constData() + qsizetype(half) * m_prs, qsizetype(total - half) * m_prs);
    setCount(nbp, total - half);
    linkAfter(b, nb);
    const QByteArray nbKey(reinterpret_cast<const char *>(nbp + 6), m_kl);
    if (level == 0) {
        // The root split: a new root above both, linked after the chain's first block
        // as Borland's builds place the upper levels.
        const quint32 r = m_f.appendBlock();
        uchar *rp = m_f.block(r);
        blk = m_f.block(b);
        nbp = m_f.block(nb);
        for (int i = 0; i < 2; ++i) {
            uchar *re = entry(rp, i);
            const uchar *child = i == 0 ? blk : nbp;
            std::memcpy(re, child + 6, m_kl);
            encodeShortIndexValue(re + m_kl, i == 0 ? b : nb);
            encodeShortIndexValue(re + m_kl + 2, sumOf(child));
            encodeShortIndexValue(re + m_kl + 4, 0);
        }
        setCount(rp, 2);
        put32(hp + 6, le32(hp + 6) + 2);
        setHead16(0x1E, r);
        m_f.head[0x20] = char(uchar(m_f.head[0x20]) + 1);
        linkAfter(head16(0x0E), r);
        return true;
    }
    // The entry for the block that was split gets its smaller count first. The new block is then
    // listed right after it, and that insertion corrects the sums further up again.
    fixUp(path, level);
    return insertAt(path, level - 1, path[level - 1].index + 1, nbKey, nb, sumOf(m_f.block(nb)));
}

bool IndexTree::removeAt(const QList<Step> &path)
{
    const int level = int(path.size()) - 1;
    uchar *blk = m_f.block(path[level].block);
    const int n = count(blk);
    const int i = path[level].index;
    // An index block left empty would have to leave the tree: built anew instead.
    if (n <= 1 || i >= n)
        return false;
    std::memmove(entry(blk, i), entry(blk, i + 1), qsizetype(n - i - 1) * m_prs);
    std::memset(entry(blk, n - 1), 0, m_prs);
    setCount(blk, n - 1);
    auto *hp = reinterpret_cast<uchar *>(m_f.head.data());
    put32(hp + 6, le32(hp + 6) - 1);
    fixUp(path, level);
    return true;
}

// Works in three passes whose order matters. Entries that go are removed while their old keys can
// still be searched for, then keys and counts are corrected, and only then are new blocks
// inserted, because their place is found through the predecessor's current key.
bool IndexTree::apply(const QList<Change> &changes)
{
    if (!m_usable)
        return false;
    QList<Step> path;
    for (const Change &c : changes) {
        if (c.oldCount > 0 && c.newCount == 0 && !(findEntry(c.oldKey, c.block, &path) && removeAt(path)))
            return false;
    }
    for (const Change &c : changes) {
        if (c.oldCount == 0 || c.newCount == 0 || (c.oldKey == c.newKey && c.oldCount == c.newCount))
            continue;
        if (!findEntry(c.oldKey, c.block, &path))
            return false;
        uchar *e = entry(m_f.block(path.last().block), path.last().index);
        std::memcpy(e, c.newKey.constData(), m_kl);
        encodeShortIndexValue(e + m_kl + 2, std::min<quint32>(c.newCount, 0xFFFF));
        fixUp(path, int(path.size()) - 1);
    }
    // New blocks in chain order: each after its predecessor, which may be new itself.
    QList<Change> pending;
    QSet<quint32> waiting;
    for (const Change &c : changes)
        if (c.oldCount == 0 && c.newCount > 0) {
            pending.append(c);
            waiting.insert(c.block);
        }
    QHash<quint32, QByteArray> keyOf;
    for (const Change &c : changes)
        if (c.newCount > 0)
            keyOf.insert(c.block, c.newKey);
    while (!pending.isEmpty()) {
        bool progress = false;
        for (qsizetype i = 0; i < pending.size();) {
            const Change &c = pending[i];
            // A block waits while its predecessor is still to be inserted. If the chain runs 5, 8,
            // 7 with 8 and 7 new and 7 listed first, the first round skips 7 and inserts 8, and
            // the second inserts 7.
            if (c.previous && waiting.contains(c.previous)) {
                ++i;
                continue;
            }
            int pos = 0;
            if (c.previous == 0) {
                if (!leftmost(&path))
                    return false;
            } else {
                const QByteArray prevKey = keyOf.value(c.previous, c.previousKey);
                if (!findEntry(prevKey, c.previous, &path))
                    return false;
                pos = path.last().index + 1;
            }
            if (!insertAt(path, int(path.size()) - 1, pos, c.newKey, c.block, c.newCount))
                return false;
            // c refers into pending, so its block number has to be used before removeAt() takes
            // the element out.
            waiting.remove(c.block);
            pending.removeAt(i);
            progress = true;
        }
        // A whole round without an insertion means the remaining blocks wait on each other, so the
        // loop would never end.
        if (!progress)
            return false;
    }
    return true;
}

// Compares each touched block's first key and record count before and after the write. A block
// missing from before, or stored there with too few bytes for one record, such as a newly appended
// one, counts as formerly empty.
QList<IndexTree::Change> blockChanges(const QList<quint32> &touched, const std::map<quint32, QByteArray> &before,
                                      int recordSize, int keyLength,
                                      const std::function<const uchar *(quint32)> &blockOf, bool *ok)
{
    auto countOf = [&](const uchar *blk) {
        const int add = blockAddSize(blk);
        return add < 0 ? 0 : add / recordSize + 1;
    };
    QList<IndexTree::Change> out;
    *ok = true;
    for (quint32 b : touched) {
        IndexTree::Change c;
        c.block = b;
        const auto was = before.find(b);
        if (was != before.end() && was->second.size() >= 6 + recordSize) {
            const auto *wp = reinterpret_cast<const uchar *>(was->second.constData());
            c.oldCount = quint32(countOf(wp));
            if (c.oldCount)
                c.oldKey = was->second.mid(6, keyLength);
        }
        const uchar *now = blockOf(b);
        if (!now) {
            *ok = false;
            return {};
        }
        c.newCount = quint32(countOf(now));
        if (c.newCount) {
            c.newKey = QByteArray(reinterpret_cast<const char *>(now) + 6, keyLength);
            // The nearest block before it that holds records.
            quint32 p = le16(now + 2);
            // Empty blocks are passed over because they have no entry in the tree to insert after.
            // If p reaches 0 there is no such block, and apply() puts the entry at the far left.
            // The step limit ends a chain that loops.
            for (int steps = 0; p; ++steps) {
                const uchar *pb = blockOf(p);
                if (!pb || steps > 0xFFFF) {
                    *ok = false;
                    return {};
                }
                if (countOf(pb) > 0) {
                    c.previousKey = QByteArray(reinterpret_cast<const char *>(pb) + 6, keyLength);
                    break;
                }
                p = le16(pb + 2);
            }
            c.previous = p;
        }
        // A block that follows another block now may have left its place in the chain
        // (emptied, freed and taken again by the same write): its entry is taken out
        // and put in after its new predecessor's.
        const bool relinked = c.oldCount > 0 && c.newCount > 0
                              && le16(reinterpret_cast<const uchar *>(was->second.constData()) + 2) != le16(now + 2);
        if (relinked) {
            IndexTree::Change gone = c;
            gone.newCount = 0;
            gone.newKey.clear();
            out.append(gone);
            c.oldCount = 0;
            c.oldKey.clear();
        }
        if (c.oldCount != c.newCount || c.oldKey != c.newKey)
            out.append(c);
    }
    return out;
}

// --- KeyedIndexFile ------------------------------------------------------------------

KeyedIndexFile::KeyedIndexFile(BlockFile &x, BlockFile &y, int recordSize, int keyLength, KeyOrder order)
    : m_x(x), m_y(y), m_rs(recordSize), m_kl(keyLength), m_order(order), m_tree(y, keyLength, order)
{
    const auto *p = reinterpret_cast<const uchar *>(x.head.constData());
    const quint32 first = le16(p + 0x0E), last = le16(p + 0x10);
    m_usable = m_tree.usable() && x.head.size() >= 0x58 && le16(p) == recordSize && x.blockCount() >= 1 && first >= 1
               && last >= 1 && first <= x.blockCount() && last <= x.blockCount() && (x.bs - 6) / recordSize >= 2
               && x.sizeRead >= x.hs + qint64(x.blockCount() - 1) * x.bs + 6;
}

// Same reading of the size field as in IndexTree, for whole records: 0 for an empty block, -1 for
// one that cannot be read or whose size makes no sense.
int KeyedIndexFile::count(quint32 b)
{
    const uchar *blk = m_x.block(b);
    if (!blk)
        return -1;
    const int add = blockAddSize(blk);
    if (add < 0)
        return 0;
    if (add % m_rs || 6 + (add / m_rs + 1) * m_rs > m_x.bs)
        return -1;
    return add / m_rs + 1;
}

// Finds the block whose range covers the key, then the first record in it that is not less than
// the key. pos may equal the record count, meaning the place after the last record; found tells
// whether the record at pos compares equal.
bool KeyedIndexFile::locate(const uchar *key, quint32 *block, int *pos, bool *found)
{
    // The .Y as it was before this write names a block near the place; the chain,
    // changed by this write's earlier entries, decides.
    quint32 b = 0;
    // Entries come in key order: the block of the last one is where the next goes,
    // unless the walk below finds otherwise.
    if (m_last && count(m_last) > 0 && m_order(m_x.block(m_last) + 6, key) <= 0)
        b = m_last;
    else if (!m_tree.findBlock(key, &b) || count(b) < 1)
        return false;
    const quint32 first = le16(reinterpret_cast<const uchar *>(m_x.head.constData()) + 0x0E);
    for (int steps = 0;; ++steps) {
        if (steps > 0xFFFF)
            return false;
        const uchar *blk = m_x.block(b);
        const quint32 following = le16(blk);
        const int own = m_order(blk + 6, key);
        if (own == kOrderUnknown)
            return false;
        // Steps back while the block starts after the key, except at the first block of the chain,
        // where a smaller key belongs in front. The forward step below moves on while the next
        // block starts at or before the key. The step limit stops the walk if damaged order sends
        // it to and fro.
        if (b != first && own > 0) {
            const quint32 before = le16(blk + 2);
            if (!before || count(before) < 1)
                return false;
            b = before;
            continue;
        }
        if (following) {
            const int n = count(following);
            if (n < 0)
                return false;
            if (n > 0) {
                const int c = m_order(m_x.block(following) + 6, key);
                if (c == kOrderUnknown)
                    return false;
                if (c <= 0) {
                    b = following;
                    continue;
                }
            }
        }
        break;
    }
    // The binary search below is only valid on sorted records, so a block is checked before this
    // write first changes it. m_misordered sets this failure apart from the others.
    if (!inOrderAsRead(b)) {
        m_misordered = true;
        return false;
    }
    const uchar *blk = m_x.block(b);
    const int n = count(b);
    int lo = 0, hi = n;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const int c = m_order(blk + 6 + mid * m_rs, key);
        if (c == kOrderUnknown)
            return false;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    *block = b;
    m_last = b;
    *pos = lo;
    *found = lo < n && m_order(blk + 6 + lo * m_rs, key) == 0;
    return true;
}

bool KeyedIndexFile::inOrderAsRead(quint32 b)
{
    // Blocks this write changed were in order when it came to them, and it keeps them so.
    if (m_before.count(b))
        return true;
    const int n = count(b);
    const uchar *blk = m_x.block(b);
    if (n < 1 || !blk)
        return true;
    // Only a definite "greater" counts as out of order; equal neighbours and pairs that cannot be
    // compared pass.
    for (int i = 1; i < n; ++i)
        if (m_order(blk + 6 + (i - 1) * m_rs, blk + 6 + i * m_rs) == 1)
            return false;
    const quint32 following = le16(blk);
    if (following && !m_before.count(following) && count(following) > 0) {
        const uchar *last = m_x.block(b) + 6 + (n - 1) * m_rs;
        if (m_order(last, m_x.block(following) + 6) == 1)
            return false;
    }
    return true;
}

bool KeyedIndexFile::remove(const QByteArray &entry)
{
    quint32 b = 0;
    int pos = 0;
    bool found = false;
    if (!m_usable || !locate(reinterpret_cast<const uchar *>(entry.constData()), &b, &pos, &found) || !found)
        return false;
    const int n = count(b);
    uchar *blk = m_x.block(b);
    // Has to come before the first change to the block. try_emplace keeps an existing copy, so
    // after several changes m_before still holds the block as it was at the start.
    m_before.try_emplace(b, QByteArray(reinterpret_cast<const char *>(blk), m_x.bs));
    // The block's only record goes, so the block leaves the chain; freeBlock() lowers m_delta
    // itself.
    if (n == 1)
        return freeBlock(b);
    if (n < 1)
        return false;
    std::memmove(blk + 6 + pos * m_rs, blk + 6 + (pos + 1) * m_rs, qsizetype(n - pos - 1) * m_rs);
    std::memset(blk + 6 + (n - 1) * m_rs, 0, m_rs);
    setCount(blk, n - 1);
    --m_delta;
    return true;
}

// A block for a split: the head of the free list, else a new one at the end.
quint32 KeyedIndexFile::takeBlock()
{
    auto *hp = reinterpret_cast<uchar *>(m_x.head.data());
    const quint32 free = le16(hp + 0x4D);
    if (!free) {
        const quint32 b = m_x.appendBlock();
        m_before.try_emplace(b, QByteArray());
        return b;
    }
    uchar *fb = m_x.block(free);
    // Only a block that holds no records is free.
    if (!fb || blockAddSize(fb) >= 0 || le16(fb) > m_x.blockCount() || le16(fb) == free)
        return 0;
    // If this write freed the block earlier, the copy from that time stays, and blockChanges() can
    // still tell which old entry has to leave the tree.
    m_before.try_emplace(free, QByteArray(reinterpret_cast<const char *>(fb), m_x.bs));
    put16(hp + 0x4D, le16(fb));
    put16(hp + 0x0A, le16(hp + 0x0A) + 1);
    std::memset(fb, 0, m_x.bs);
    return free;
}

// A block left empty leaves the chain for the free list, as a table's blocks do; block 1
// never goes there, and the last block of the chain is not taken out (the index would
// be empty): those cases are built anew.
bool KeyedIndexFile::freeBlock(quint32 b)
{
    uchar *blk = m_x.block(b);
    auto *hp = reinterpret_cast<uchar *>(m_x.head.data());
    const quint32 before = le16(blk + 2), after = le16(blk);
    if (b == 1 || (!before && !after))
        return false;
    if (before) {
        uchar *pb = m_x.block(before);
        if (!pb || le16(pb) != b)
            return false;
        // Only the neighbour's link changes, not its records, so it is not noted in m_before here
        // and its own tree entry stays valid.
        put16(pb, after);
    } else {
        put16(hp + 0x0E, after);
    }
    if (after) {
        uchar *nb = m_x.block(after);
        if (!nb || le16(nb + 2) != b)
            return false;
        put16(nb + 2, before);
    } else {
        put16(hp + 0x10, before);
    }
    blk = m_x.block(b);
    std::memset(blk, 0, m_x.bs);
    // Stores a negative size, which marks the block as empty. Left at zero, it would count as one
    // record, and takeBlock() would refuse it.
    setCount(blk, 0);
    put16(blk, le16(hp + 0x4D));
    put16(hp + 0x4D, b);
    put16(hp + 0x0A, std::max(1, int(le16(hp + 0x0A))) - 1);
    // locate() starts from m_last, which must not name a block outside the chain.
    if (m_last == b)
        m_last = 0;
    --m_delta;
    return true;
}

bool KeyedIndexFile::replace(const QByteArray &entry)
{
    quint32 b = 0;
    int pos = 0;
    bool found = false;
    if (!m_usable || !locate(reinterpret_cast<const uchar *>(entry.constData()), &b, &pos, &found) || !found)
        return false;
    uchar *blk = m_x.block(b);
    m_before.try_emplace(b, QByteArray(reinterpret_cast<const char *>(blk), m_x.bs));
    std::memcpy(blk + 6 + pos * m_rs, entry.constData(), m_rs);
    return true;
}

// Refuses a record whose key is already there. With 20-byte records and blocks of 4096, (4096 - 6)
// / 20 = 204 fit, and the next one splits the block.
bool KeyedIndexFile::insert(const QByteArray &entry)
{
    quint32 b = 0;
    int pos = 0;
    bool found = false;
    if (!m_usable || !locate(reinterpret_cast<const uchar *>(entry.constData()), &b, &pos, &found) || found)
        return false;
    int n = count(b);
    uchar *blk = m_x.block(b);
    m_before.try_emplace(b, QByteArray(reinterpret_cast<const char *>(blk), m_x.bs));
    const int per = (m_x.bs - 6) / m_rs;
    if (n >= per) {
        // Full: as the table's own blocks split, a new block after this one takes the
        // entry (at the end of the chain) or the upper half.
        const quint32 following = le16(blk);
        const bool atEnd = following == 0 && pos == n;
        const quint32 nb = takeBlock();
        if (!nb)
            return false;
        blk = m_x.block(b);
        uchar *nbp = m_x.block(nb);
        put16(nbp, following);
        put16(nbp + 2, b);
        put16(blk, nb);
        if (following)
            put16(m_x.block(following) + 2, nb);
        else
            put16(reinterpret_cast<uchar *>(m_x.head.data()) + 0x10, nb);
        // A record past the end of the chain starts the new block alone, so records added in
        // rising order leave full blocks behind. n is set to 0 by hand because count() would read
        // the zeroed block as holding one.
        if (atEnd) {
            b = nb;
            blk = nbp;
            pos = 0;
            n = 0;
        } else {
            const int half = n / 2;
            const int moved = n - half;
            std::memcpy(nbp + 6, blk + 6 + half * m_rs, qsizetype(moved) * m_rs);
            std::memset(blk + 6 + half * m_rs, 0, qsizetype(moved) * m_rs);
            setCount(blk, half);
            setCount(nbp, moved);
            // With 204 records, 102 stay. A pos of 150 becomes 48 in the new block, while a pos of
            // exactly 102 stays here as the last record, so the new block's first key does not
            // change.
            if (pos > half) {
                b = nb;
                blk = nbp;
                pos -= half;
                n = moved;
            } else {
                n = half;
            }
        }
    }
    std::memmove(blk + 6 + (pos + 1) * m_rs, blk + 6 + pos * m_rs, qsizetype(n - pos) * m_rs);
    std::memcpy(blk + 6 + pos * m_rs, entry.constData(), m_rs);
    setCount(blk, n + 1);
    ++m_delta;
    return true;
}

// Brings the tree in line with the changed blocks, then corrects the record count in the first
// file's header, but only if the tree update succeeded. Neither m_before nor m_delta is reset, so
// it is to be called once, after the last change.
bool KeyedIndexFile::finish()
{
    if (!m_usable)
        return false;
    QList<quint32> touched;
    for (const auto &[b, bytes] : m_before)
        touched.append(b);
    bool ok = true;
    const QList<IndexTree::Change> changes = blockChanges(
        touched, m_before, m_rs, m_kl, [&](quint32 b) -> const uchar * { return m_x.block(b); }, &ok);
    if (!ok || !m_tree.apply(changes))
        return false;
    auto *p = reinterpret_cast<uchar *>(m_x.head.data());
    put32(p + 6, quint32(qint64(le32(p + 6)) + m_delta));
    return true;
}

} // namespace trovix::data::paradox
