#pragma once

// Keeping a keyed file's index in step with the few blocks a write touched, instead of
// building it anew from every record: the .PX of a keyed table, and the .Y of a
// secondary index's .X (itself a keyed file, whose entries are inserted and removed
// here). A write that meets anything this cannot follow with certainty falls back to
// the full build.

#include "data/paradox/pxfile_p.h"

#include <functional>
#include <map>

namespace trovix::data::paradox {

// Key order: <0, 0, >0; kOrderUnknown where the collation cannot tell.
constexpr int kOrderUnknown = 2;
using KeyOrder = std::function<int(const uchar *a, const uchar *b)>;

// A file of a header and fixed-size blocks, read block by block and changed in
// memory; edit() gives what changed, for the journal.
struct BlockFile {
    QString path;
    int fd = -1;
    qint64 sizeRead = -1;
    int hs = 0;
    int bs = 0;
    QByteArray head;                         // as this write leaves it
    QByteArray headRead;
    std::map<quint32, QByteArray> now;       // blocks read or made, as this write leaves them
    std::map<quint32, QByteArray> read;      // the bytes the file held for them

    BlockFile() = default;
    BlockFile(const BlockFile &) = delete;
    BlockFile &operator=(const BlockFile &) = delete;
    ~BlockFile();

    // Reads the header (its size at 0x02, at least `minimum` bytes).
    bool open(const QString &filePath, int minimum, QString *error);
    quint32 blockCount() const { return le16(reinterpret_cast<const uchar *>(head.constData()) + 0x0C); }
    // The block's bytes (zero where the file ends inside it); null past the file's blocks.
    uchar *block(quint32 b);
    // A new block at the end of the file.
    quint32 appendBlock();
    FileEdit edit() const;
};

// An index (.PX, .Y): entries of a key, a block number and a count, in levels under a
// root, every block in one chain.
class IndexTree {
public:
    IndexTree(BlockFile &file, int keyLength, KeyOrder order);

    // False when the header is not one this code can follow (encrypted, empty, odd sizes).
    bool usable() const { return m_usable; }
    // The data block whose records take `key`: the last one whose first key is not
    // greater, else the first. False when the index cannot tell.
    bool findBlock(const uchar *key, quint32 *block);
    // The records its leaves count, from the root's entries where they tell (an entry
    // of a level above the leaves holds the sum below it, kept at 65,535 when more);
    // false when the blocks do not add up.
    bool recordCount(quint64 *sum);

    // A data block of the indexed file before and after the write: its first key and
    // how many records it holds (0: not in the chain, no entry). `previous` is the
    // nearest block before it in the chain that holds records after the write.
    struct Change {
        quint32 block = 0;
        QByteArray oldKey;
        quint32 oldCount = 0;
        QByteArray newKey;
        quint32 newCount = 0;
        quint32 previous = 0;
        QByteArray previousKey;
    };
    // Brings the entries of the changed blocks up to date; false (the index then to be
    // built anew) where it does not list what the changes say it lists.
    bool apply(const QList<Change> &changes);

private:
    struct Step {
        quint32 block;
        int index;
    };
    int count(const uchar *blk) const;
    void setCount(uchar *blk, int n) const;
    uchar *entry(uchar *blk, int i) const { return blk + 6 + i * m_prs; }
    quint32 target(const uchar *e) const { return decodeShortIndexValue(e + m_kl); }
    quint32 stat(const uchar *e) const { return decodeShortIndexValue(e + m_kl + 2); }
    quint32 sumOf(const uchar *blk) const;
    bool descend(const uchar *key, QList<Step> *path);
    bool leftmost(QList<Step> *path);
    bool findEntry(const QByteArray &key, quint32 block, QList<Step> *path);
    void fixUp(const QList<Step> &path, int level);
    bool insertAt(QList<Step> &path, int level, int pos, const QByteArray &key, quint32 to, quint32 st);
    bool removeAt(const QList<Step> &path);
    void linkAfter(quint32 after, quint32 b);
    void setHead16(int at, quint32 v) { put16(reinterpret_cast<uchar *>(m_f.head.data()) + at, v); }
    quint32 head16(int at) const { return le16(reinterpret_cast<const uchar *>(m_f.head.constData()) + at); }

    BlockFile &m_f;
    int m_kl;
    int m_prs;
    int m_per = 0;
    KeyOrder m_order;
    bool m_usable = false;
};

// The index changes of the `touched` data blocks, from their bytes before the write
// (`before`; missing: a block the write added) and after it (`blockOf`, which also
// leads along the chain to a block's predecessor). Data blocks of a table and of an
// .X share their layout: next, previous, records' length, records.
QList<IndexTree::Change> blockChanges(const QList<quint32> &touched, const std::map<quint32, QByteArray> &before,
                                      int recordSize, int keyLength,
                                      const std::function<const uchar *(quint32)> &blockOf, bool *ok);

// A secondary index's .X as a keyed file of its own, changed entry by entry under its
// .Y. False where it cannot be done in place (the caller builds both anew).
class KeyedIndexFile {
public:
    KeyedIndexFile(BlockFile &x, BlockFile &y, int recordSize, int keyLength, KeyOrder order);
    bool usable() const { return m_usable; }
    // The entry whose key (the first keyLength bytes) is `entry`'s is removed, or gets
    // `entry`'s bytes, or `entry` is added.
    bool remove(const QByteArray &entry);
    bool replace(const QByteArray &entry);
    bool insert(const QByteArray &entry);
    // Brings the .Y up to date with the .X blocks changed; the .X header's counts too.
    bool finish();
    // A block this write came to holds its entries, as the file had them, out of the
    // order given: the index is not ordered as this program reads its header (or is
    // damaged), and neither patching nor building it anew would keep it as its writer
    // does.
    bool misordered() const { return m_misordered; }

private:
    bool locate(const uchar *key, quint32 *block, int *pos, bool *found);
    // Whether block b, as the file holds it, lists its entries in order and before the
    // first of the block after it.
    bool inOrderAsRead(quint32 b);
    bool freeBlock(quint32 b);
    quint32 takeBlock();
    int count(quint32 b);
    void setCount(uchar *blk, int n) const { put16(blk + 4, quint16(qint16((n - 1) * m_rs))); }

    BlockFile &m_x;
    BlockFile &m_y;
    int m_rs;
    int m_kl;
    KeyOrder m_order;
    IndexTree m_tree;
    std::map<quint32, QByteArray> m_before;   // .X blocks as they were, where changed
    qint64 m_delta = 0;
    quint32 m_last = 0;                       // the block of the last entry placed
    bool m_usable = false;
    bool m_misordered = false;
};

} // namespace trovix::data::paradox
