#pragma once

// The parts of the table engine shared by its source files; nothing outside
// src/data/paradox includes this.

#include "data/paradox/pxblobmap.h"
#include "data/paradox/pxfile.h"

#include <QFileInfo>
#include <QSet>

#include <functional>
#include <memory>
#include <map>
#include <vector>

namespace trovix::data::paradox {

constexpr int kMbBlock = 4096;
// Blobs are addressed by the 32-bit offset of their block: the blob file's end.
constexpr qint64 kMbLimit = qint64(1) << 32;
constexpr int kSubAllocFirstChunk = 0x150;
constexpr int kSubAllocThreshold = 2048;
constexpr quint16 kDefaultHeaderSize = 0x800;
// Read-ahead of a scan: small enough that the blocks are still in the CPU's cache when
// their records are decoded, large enough that the reads cost little.
constexpr qint64 kReadAheadBytes = 256 * 1024;

// The MB header as Borland writes it for a new blob file; the bytes after these are 0.
extern const uchar kMbHeaderTemplate[0x2B];

inline quint16 le16(const uchar *p) { return quint16(p[0] | (p[1] << 8)); }
inline quint32 le32(const uchar *p) { return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24); }
inline void put16(uchar *p, quint32 v) { p[0] = uchar(v); p[1] = uchar(v >> 8); }
inline void put32(uchar *p, quint32 v) { put16(p, v & 0xFFFF); put16(p + 2, v >> 16); }
inline qint16 blockAddSize(const uchar *block) { return qint16(le16(block + 4)); }

QString sysError();
bool preadAll(int fd, void *buf, qint64 size, qint64 offset);
// Up to `size` bytes at `offset`; fewer where the file ends first or a read fails.
qint64 preadUpTo(int fd, void *buf, qint64 size, qint64 offset);
bool pwriteAll(int fd, const void *buf, qint64 size, qint64 offset);
// Durability after a power cut, in the order SQLite keeps by default: the journal and
// its name in the folder on the disk before the first byte of the table changes, every
// file of the table on the disk before the journal goes, and the folder synced where a
// file was made or removed. syncData waits for a file's bytes and length, syncFolder
// for a folder's names.
bool syncData(int fd);
bool syncFolder(const QString &folder);
qint64 fileSize(int fd);
// The name of a table's companion file (".MB", ".PX"): a table NAME.DB has NAME.MB, as
// Borland names them; a table file with another ending (PLAN.BAK) has PLAN.BAK.MB, so
// that it never takes the companions of PLAN.DB for its own.
QString companionFileName(const QString &tableFileName, const QString &ext);
// Where a companion that does not exist yet is made.
QString withExtension(const QString &tablePath, const QString &ext);
// The journal of a write to a table: its whole file name and ".TRJ" (PLAN.DB.TRJ), so
// that no two table files share one.
QString journalPathFor(const QString &tablePath);
// The paths of several files of one folder, found without regard to case, listing
// the folder at most once.
QStringList findFiles(const QString &folder, const QStringList &fileNames);
// The names of the files in `folder` that begin with `prefix` (compared without regard
// to case), by one pass over the folder's names: a table's folder holds thousands of
// files, and building a QFileInfo for each on every write cost milliseconds.
QStringList filesStartingWith(const QString &folder, const QString &prefix);

// The runs of bytes in which `now` differs from `was` (offset, length), and writing
// only those (and the new length) to `path`.
QList<QPair<qint64, qint64>> changedRanges(const QByteArray &was, const QByteArray &now);
bool writeChanged(const QString &path, const QByteArray &was, const QByteArray &now);

bool parseHeader(const QByteArray &raw, qint64 size, const QString &name, PxHeader *h,
                 QList<PxField> *fields, QString *error);

int keyLength(const PxHeader &h, const QList<PxField> &fields);

// One entry of an index's lowest level: the first key of a block, the block, and how
// many records it holds.
struct IndexLeaf {
    QByteArray key;
    quint32 block = 0;
    quint32 stat = 0;
};
// A primary index (.PX, or the .Ynn of a secondary index) over the given leaves, laid
// out as Borland builds one, under `head` (whose block size it keeps).
QByteArray buildIndexFile(QByteArray head, const QList<IndexLeaf> &leaves, int keyLength, int keyFields);
// The index `file` with the entries of `leaves` written into the blocks that list
// them; false when its blocks do not list exactly those data blocks in that order.
bool updateIndexInPlace(const QByteArray &file, const QList<IndexLeaf> &leaves, int keyLength, QByteArray *out);
void encodeShortIndexValue(uchar *p, quint32 v);
// Counts one more write that changed an index file (.PX, .Xnn, .Ynn) in its header.
void countIndexWrite(uchar *head);
quint32 decodeShortIndexValue(const uchar *p);

// What a write changes in one file beside the table: runs of bytes as the file held
// them (shorter where it ended) and as the write leaves them.
struct FileEdit {
    QString path;
    qint64 sizeBefore = -1;   // -1: the file does not exist
    qint64 sizeAfter = 0;
    std::map<qint64, std::pair<QByteArray, QByteArray>> runs;
    bool readByCommit = false;   // the runs' old bytes were read under the commit's lock
};

// The journal: what a write is about to overwrite, so that it can be put back, and
// what it writes instead, so that it is put back only over its own work.
struct Journal {
    struct Region {
        quint8 file;       // 0 .DB, 1 .MB, 2 .PX, 3 on: the further files below
        qint64 offset;
        QByteArray bytes;
    };
    qint64 sizes[3] = {-1, -1, -1};   // before the write; -1: file did not exist
    QList<Region> regions;            // the bytes it overwrites, as they were
    qint64 sizesAfter[3] = {-1, -1, -1};
    QList<Region> written;            // the bytes it writes, as they land in the files
    // Further files of the table (secondary indexes), by name in the table's folder.
    struct Further {
        QString fileName;
        qint64 size = -1;        // before the write; -1: did not exist
        qint64 sizeAfter = -1;
    };
    QList<Further> further;
    // Journals of older versions say only what was there before: nothing proves that
    // the files are still as their write left them.
    bool knowsWritten = false;

    qint64 sizeBefore(int file) const { return file < 3 ? sizes[file] : further.value(file - 3).size; }
    qint64 sizeAfterWrite(int file) const { return file < 3 ? sizesAfter[file] : further.value(file - 3).sizeAfter; }

    QByteArray serialize() const;

    bool parse(const QByteArray &in);
    // The files' paths (.DB, .MB, .PX; empty: absent; the further files are found
    // beside the .DB). Empty when every file is as
    // the interrupted write left them, at any point of it or of its rollback: each
    // written byte old or new, each length between the two; else what differs.
    QString differences(const QString paths[3]) const;
    // True when every file, as far as it reached before the write, still holds what it
    // held then (headers included), none is shorter and none the write made is there:
    // whatever the write left lies past the old ends, where no header of the table
    // reaches, and the table is as it was without anything put back or cut off.
    bool untouchedWithinOldEnds(const QString paths[3]) const;
};

// The name under which the journal of a write that could not be undone is kept.
QString keptJournalPathFor(const QString &tablePath);

struct PxFile::Impl {
    QString path;
    QString journalPath;
    QByteArray journalFile;       // journalPath as the system names it: every lock looks for it
    int fd = -1;
    bool writable = false;
    PxHeader h;
    QByteArray headerBytes;
    QList<PxField> fields;
    std::vector<bool> blobField;  // isBlobType() of each field, asked once per header
    std::unique_ptr<class RowDecoder> rowDecoder;   // made on first use for the fields as they are
    const CodePage *cp = nullptr;
    int lockDepth = 0;
    bool lockExclusive = false;

    int mbFd = -1;
    QString mbPath;
    // The blob file's blocks as our last write left them, and how the file looked then
    // (length, change time, the header with its change count and free-space list): the
    // next write walks the headers again unless all of it still holds.
    MbBlockMap mbKnown;
    qint64 mbKnownSize = -1;
    qint64 mbKnownTime = 0;
    QByteArray mbKnownHead;
    int lockWaitMs = kDefaultLockWaitMs;
    bool mayRepair = true;
    // The table's validity checks (.VAL) as last read (pxvalidity.cpp).
    std::shared_ptr<struct ValidityState> validity;

    // A reader that may not write the folder and finds the journal of an interrupted
    // write reads the table as it was before that write: the journal's bytes and sizes
    // lie over what the files hold.
    bool overlay = false;
    Journal before;
    qint64 sizeOf(int file, int fd) const;
    bool readAt(int file, int fd, void *buf, qint64 size, qint64 offset) const;
    // The whole primary index as this reader sees it; false when it is missing.
    bool readIndexFile(QByteArray *out, QString *error) const;
    // The secondary index files are part of that view: an index the interrupted write
    // changed is read as it was, one it made is not there. The journal's number of such
    // a file (-1: read as it is).
    int furtherFileOf(const QString &path) const;
    bool furtherExisted(const QString &path) const { const int f = furtherFileOf(path); return f < 0 || before.sizeBefore(f) >= 0; }
    // Up to `limit` bytes of the file from its start and its whole length, as this reader sees it.
    bool readFurther(const QString &path, qint64 limit, QByteArray *out, qint64 *size, QString *error) const;

    // Read-ahead of consecutive data blocks, decrypted.
    QByteArray cache;
    quint32 cacheFirst = 0;
    quint32 cacheCount = 0;
    quint32 blockAfterLastRead = 0;    // kept when the cache is handed over or dropped
    qint64 cacheValidBytes = 0;

    QString name() const { return QFileInfo(path).fileName(); }

    bool fail(QString *error, const QString &text) const;

    void dropCache() { cacheCount = 0; }

    // The bytes that writes change in a header: record and block counts, the chain's
    // ends, the change count, the auto-increment and the free list. Nothing that the
    // parse checks or the field list depends on lies in them.
    static bool differsOnlyInCounters(const QByteArray &a, const QByteArray &b);

    // Takes the header that `raw` holds; when it differs from the parsed one only in
    // its counters, they are all that needs reading (every write re-reads the header
    // under its lock, and parsing the field list each time cost more than the write).
    bool adoptHeader(const QByteArray &raw, qint64 size, QString *error);

    bool loadHeader(QString *error);
    // A header that counts more records than its own blocks can hold is damaged: every
    // size taken from the count would be a lie.
    QString recordCountFault() const;
    qint64 recordCountHint() const;

    // --- blocks -------------------------------------------------------------------

    bool validBlockNumber(quint32 b) const { return b >= 1 && b <= h.fileBlocks; }

    // `available` gets how many of the block's bytes the file holds; the rest is zero.
    bool readBlockRaw(quint32 block, uchar *out, QString *error, qint64 *available = nullptr);

    // A pointer into the read-ahead cache, valid until the next call. Borland writes the
    // last block only as far as its records reach, so a short final block is read as far
    // as the file goes and the rest is zero.
    const uchar *block(quint32 b, QString *error);
    // One record of block `b` at `inBlock` (bytes after the block's header), read alone:
    // an index's hits lie one or two to a block, and reading the whole block around each
    // of them read the file whole once its blocks were large. False, with `*alone`
    // false, when the block is better read whole (encrypted, or the hit before lay in it
    // too, so that the block serves the hits that follow).
    bool readRecordAlone(quint32 b, qint64 inBlock, QByteArray *record, bool *alone, QString *error);
    quint32 lastRecordBlock = 0;

    // Bytes of block b that the file really holds (a block is at most blockSize).
    qint64 bytesInFile(quint32 b) const;

    int recordsIn(const uchar *blk, quint32 number, QString *error) const;

    // Walks the chain; the visitor gets each block with its record count.
    bool walkChain(const std::function<bool(quint32, const uchar *, int)> &visit, QString *error);

    // --- blobs ----------------------------------------------------------------------

    bool openMb(QString *error);

    bool readMb(qint64 offset, qint64 length, QByteArray *out, QString *error);

    bool readBlob(const PxField &f, const uchar *rec, Value *out, QString *error);

    // --- locking and the journal ----------------------------------------------------

    bool journalExists() const { return ::access(journalFile.constData(), F_OK) == 0; }

    // Undoes an interrupted write when the files are as it left them; when another
    // program wrote to them since, leaves them as they are and keeps the journal aside
    // (true: the table can be read as it is; writes refuse while the journal is kept).
    bool rollBack(QString *error);
    // `removed` is set when it removed a file the write had made.
    bool rollBackFurther(const Journal &j, bool *removed, QString *error);
    QString keptJournalPath() const { return keptJournalPathFor(path); }
    bool keptJournalExists() const;
    // The refusal of every write while an interrupted write's journal is kept aside.
    bool refuseWhileJournalKept(QString *error) const;
    // A journal that a reader left as it is because the files do not match it.
    QString journalConflict;
    // A reader found a journal: roll it back through a writable open of its own when
    // the files may be written, else read around it.
    bool handleJournalAsReader(QString *error);

    bool lock(bool exclusive, QString *error);

    void unlock();
};

struct Txn {
    PxFile::Impl &d;
    PxHeader h;
    QByteArray header;
    std::map<quint32, QByteArray> blocks;   // plaintext, read or new
    QSet<quint32> dirty;
    qint64 dbOrigSize = 0;

    bool mbTouched = false;
    qint64 mbOrigSize = -1;
    qint64 mbSize = 0;
    std::map<qint64, QByteArray> mbBlocks;  // 4 KiB-aligned plaintext blocks to write
    QSet<qint64> mbOriginal;                // those read from the file
    // What the file held in each block this write overwrites, as stored, when the write
    // first took it: found unchanged just before the write, or another program has put
    // something there meanwhile (a memo in a free slot of the same block).
    std::map<qint64, QByteArray> mbRead;
    bool mbRemember(qint64 at, QString *error);

    bool pxTouched = false;
    QByteArray pxNew;             // a .PX built anew; unused where pxFile is changed in place
    // The .PX read block by block and changed in place; pxTreeState 0 not looked at yet,
    // 1 usable, -1 not one this code can change in place.
    std::shared_ptr<struct BlockFile> pxFile;
    std::shared_ptr<class IndexTree> pxTree;
    int pxTreeState = 0;
    bool openPxTree();
    // The data block whose records take `record`, found by the index; false when the
    // index cannot tell (the chain is walked instead).
    bool indexedTarget(const uchar *record, const std::function<int(const uchar *)> &compare, quint32 *target);
    // The .PX entries of the blocks this write changed; false: build it anew.
    bool updateIndexEntries();

    // Secondary indexes, kept by every write: their entries changed (or, where that
    // cannot be done, ordered anew) before the header is stamped, stamped after.
    std::shared_ptr<struct SecondaryWork> secondary;
    // What the write changes in them, file by file (the .X and .Y of each index).
    QList<FileEdit> furtherEdits;
    FileEdit pxEdit;

    // The .MB and .PX as they were when this write began, looked up once for both:
    // the folder may have to be listed for them, and it is large.
    bool companionsKnown = false;
    QString mbExisting;
    QString pxExisting;

    explicit Txn(PxFile::Impl &impl) : d(impl), h(impl.h), header(impl.headerBytes), headerRead(impl.headerBytes) {}

    // What this write read, to be found unchanged on disk just before it writes: a
    // program that does not take our lock may have written meanwhile.
    QByteArray headerRead;
    std::map<quint32, QByteArray> blocksRead;   // plaintext, as first read
    qint64 dbSizeRead = -1;
    qint64 pxSizeRead = -1;
    QByteArray pxHeadRead;
    bool unchangedSinceRead(const QByteArray &dbHeaderNow, QString *error);
    std::map<quint32, QByteArray> checkedOnDisk;   // blocks so checked, as the file holds them

    const QString &existingCompanion(const QString &extension);

    int rs() const { return h.recordSize; }

    // A block of the data chain, checked before anything relies on its record count;
    // `chainMember` false reads a block of the free list.
    QByteArray *blockRef(quint32 b, QString *error, bool chainMember = true);
    // What this write will rely on beyond the blocks it reads: the file's length, the
    // free list's head, the primary index's header. Refuses a damaged table.
    bool checkBeforeWrite(QString *error);
    bool refuse(QString *error, const QString &fault) const;
    bool changedMeanwhile(QString *error, const QString &what) const;
    bool checkFreeBlock(quint32 b, QString *error);
    // The header's record count held against the blocks, before a write that finds its
    // place without walking the chain relies on it (pxrecordcount.cpp); and, after a
    // committed write, what the next write may take as held.
    bool checkRecordCount(QString *error);
    void rememberCount();
    qint64 countDevice = -1;
    qint64 countInode = -1;
    int countLast = -1;                     // records in the header's last block as found; -1 unknown
    std::map<quint32, qint64> inFile;      // bytes of each read block that the file holds
    QSet<quint32> chainBlocks;              // the data chain, where this write walked it
    QSet<quint32> validated;                // blocks whose record count was checked

    QByteArray *writeBlock(quint32 b, QString *error);

    static int count(const QByteArray &blk, int rs);
    void setCount(QByteArray &blk, int n) { put16(reinterpret_cast<uchar *>(blk.data()) + 4, quint16(qint16((n - 1) * rs()))); }
    static quint32 next(const QByteArray &blk) { return le16(reinterpret_cast<const uchar *>(blk.constData())); }
    static quint32 prev(const QByteArray &blk) { return le16(reinterpret_cast<const uchar *>(blk.constData()) + 2); }
    static void setNext(QByteArray &blk, quint32 v) { put16(reinterpret_cast<uchar *>(blk.data()), v); }
    static void setPrev(QByteArray &blk, quint32 v) { put16(reinterpret_cast<uchar *>(blk.data()) + 2, v); }
    uchar *rec(QByteArray &blk, int i) { return reinterpret_cast<uchar *>(blk.data()) + 6 + i * rs(); }

    quint32 newBlock(QString *error);

    bool blockOneIdle(QString *error);
    // Links a new empty block after `after` (0: as the first block of an empty table).
    quint32 linkNewBlockAfter(quint32 after, QString *error);

    // Chain in order, as this write sees it.
    bool chain(QList<quint32> *out, QString *error);

    // --- blobs ----------------------------------------------------------------------

    bool ensureMb(QString *error);

    QByteArray *mbBlockRef(qint64 at, QString *error);

    quint16 nextModNumber(QString *error);

    // Stores `data` for a blob field and fills the field's bytes in `rec`.
    bool writeBlob(const PxField &f, const QByteArray &data, uchar *rec, QString *error);

    bool subAllocate(const QByteArray &data, quint16 mod, quint32 *where, QString *error);

    // --- blob space (pxblobspace.cpp) -------------------------------------------------

    using MbSpan = paradox::MbSpan;
    MbBlockMap mbMap;                       // every block, by offset, as this write leaves it
    int mbWalk = 0;                         // 0 not walked, 1 walked to the end, -1 not walkable
    // Walks the block headers from the first block to the end; where they do not add up,
    // no space of the file is reused and nothing in it is freed.
    bool walkMb(QString *error);
    // Frees the blob a record's field points to, once the walk confirms it is there.
    bool freeBlob(const PxField &f, const uchar *record, QString *error);
    bool freeBlobsOf(const uchar *record, QString *error);
    // Room for `count` whole blocks: a free run of the file, else the end.
    qint64 takeBlocks(quint32 count, quint8 type, QString *error);
    void mergeFreeRuns(QString *error);
    // After each record's blobs: free runs that now touch are joined, as Borland joins
    // them, before the next record looks for room.
    void settleFreeSpace(QString *error);
    bool freeDirectoryDue = false;
    // The header's list of blocks with room, as Borland keeps it, written once when the
    // write is done with the blocks: it names up to 505 of them, and writing it after
    // every record of a batch cost more than finding the records' room.
    bool writeFreeDirectory(QString *error);
    // After a committed write: keeps the block map for the next write.
    void rememberMb();

    // --- records --------------------------------------------------------------------

    // `keepFrom` lends the blob references of fields whose value did not change.
    bool encode(const Record &values, QByteArray *out, QString *error, const Record *unchanged = nullptr,
                const uchar *keepFrom = nullptr);
    // An auto-increment value given by the caller: positive and in no record yet, the
    // header's counter raised past it. Borland's engine never hands out another.
    bool takeAutoIncrement(const PxField &f, qint64 value, QString *error);
    QSet<qint64> autoIncPlaced;             // the values this write has put into records
    std::vector<quint32> autoIncOnDisk;     // the field's raw values in the file, sorted, once asked
    int autoIncOnDiskField = -1;            // the offset of that field; -1 not read yet

    int keyLen() const { return keyLength(h, d.fields); }

    bool insertRecord(const QByteArray &record, qint64 *handle, QString *error);
    bool keyedAtEnd(const uchar *record, quint32 *target, int *pos);

    bool removeAt(quint32 b, int pos, QString *error);

    // --- primary index --------------------------------------------------------------

    bool rebuildIndex(QString *error);

    QByteArray existingIndexHeader();

    // --- secondary indexes ----------------------------------------------------------

    // Orders every secondary index's records; refuses when one cannot be kept.
    bool rebuildSecondary(QString *error);
    // Builds their files under the header this write will leave.
    void finishSecondary();

    // --- commit ---------------------------------------------------------------------

    void storeHeaderFields();

    bool commit(QString *error);

    bool writeJournal(const QByteArray &bytes, QString *error);
    // The index files this write edits, opened by the check before the journal and
    // written through the same open after it.
    std::shared_ptr<struct OpenEdits> opened;
    struct OpenEdits *openEdits();

    bool apply(const QString &pxPath, QString *error);
};

// Runs one write to the table: locks, refuses while a journal is kept aside, re-reads
// the header, checks what the write relies on, lets `body` change records, rebuilds
// the index and commits.
bool runWrite(PxFile::Impl &d, const std::function<bool(Txn &)> &body, QString *error);

// Compares the primary index with the data chain whose blocks, first keys and record
// counts are given.
// What is wrong with a primary index's header (the file holding `fileSize` bytes),
// empty when nothing is.
// What is wrong with the blocks of a table's blob file, empty when nothing is.
QStringList blobFileFaults(PxFile::Impl &d);
QString indexHeaderFault(const QByteArray &head, qint64 fileSize, int keyLength);
void checkPrimaryIndex(PxFile::Impl &d, const QList<quint32> &order, const QList<QByteArray> &firstKeys,
                       const QList<int> &counts, QStringList *faults);

} // namespace trovix::data::paradox
