#pragma once

#include "data/paradox/pxcodec.h"
#include "data/value.h"

#include <functional>
#include <memory>

namespace trovix::data::paradox {

struct PxField {
    FieldDef def;
    int offset = 0;       // in the record
    int bytes = 0;        // in the record
};

struct PxHeader {
    quint16 recordSize = 0;
    quint16 headerSize = 0;
    quint8 fileType = 0;          // 0 keyed .DB, 2 unkeyed .DB, 1 .PX
    quint8 blockSizeCode = 0;     // block size in KiB
    quint32 numRecords = 0;
    quint16 usedBlocks = 0;
    quint16 fileBlocks = 0;
    quint16 firstBlock = 0;
    quint16 lastBlock = 0;
    quint16 numFields = 0;
    quint16 keyFields = 0;
    quint8 sortOrder = 0;
    quint8 changeCount = 0;       // bumped by every write of ours
    quint8 version = 0;           // 3, 4: Paradox 3.x; 5..9: 4.x; 10, 11: 5.x; 12: 7.x
    quint32 autoInc = 0;          // last value handed out
    quint16 firstFreeBlock = 0;
    quint32 encryption = 0;       // the key; 0 when not encrypted
    quint16 codePage = 0;         // as the header gives it (0 for old tables)
    QByteArray sortOrderId;
    QString tableName;

    int blockSize() const { return blockSizeCode * 1024; }
    int recordsPerBlock() const { return recordSize ? (blockSize() - 6) / recordSize : 0; }
    qint64 blockOffset(quint32 block) const { return headerSize + qint64(block - 1) * blockSize(); }
    bool hasExtendedHeader() const { return version >= 5 && (fileType == 0 || fileType == 2); }
};

// How long a read or write waits for a table that another program holds locked before
// it gives up with a message naming the table. A write takes milliseconds; a lock held
// longer belongs to a program that hangs.
constexpr int kDefaultLockWaitMs = 10000;

struct CreateOptions {
    int keyFields = 0;            // the first N fields form the primary key
    int codePage = 1252;
    int blockSizeKiB = 0;         // 0: 2 KiB as Borland tools choose, more only for longer records
    QByteArray password;          // empty: not encrypted
    QByteArray sortOrder;         // empty: the code page's default ("ascii", "DBWINUS0", ...)
};

// A secondary index to make beside a keyed table: without a name, one field
// (NAME.Xnn/.Ynn, nn the field's number); with a name, one or more fields
// (NAME.XGn/.YGn). Always kept up to date by every write. A descending one (Paradox 7
// tables only) runs every index field from the highest value down; the table's key,
// which follows them in each entry, still ascends.
struct SecondaryIndexOptions {
    QStringList fields;           // the table's field names, in the index's order
    QString name;                 // empty: a single-field index
    bool caseInsensitive = false;
    bool descending = false;
    QByteArray password;          // for an encrypted table (refused: its indexes are not kept)
    int lockWaitMs = kDefaultLockWaitMs;
};

// One Paradox table on disk: the .DB with its .MB (blobs) and .PX (primary index).
//
// Every write runs under an exclusive lock on the table, re-reads the header, checks
// what it will rely on (and refuses a damaged table, leaving every byte as it was), and
// saves the bytes it will overwrite, and those it writes, in a journal beside the table
// (PLAN.DB.TRJ) before it touches the files (data, then blobs, then index, then header).
// Just before it writes it makes sure that what it read is still on disk: programs that
// do not know our lock (Borland's engine) may write meanwhile, and it refuses then.
// Whoever next locks the table and finds a journal rolls the interrupted write back, so
// a writer killed at any point leaves the table as it was before that write; a reader
// that may not write the folder reads the table as it was instead. When the files hold
// more than the interrupted write left (another program wrote since), they are left as
// they are, the journal is kept as PLAN.DB.TRJ.KEPT and writes are refused until it is
// removed.
class PxFile {
public:
    PxFile();
    ~PxFile();
    PxFile(const PxFile &) = delete;
    PxFile &operator=(const PxFile &) = delete;

    // Finds `fileName` in `folder` without regard to case; empty when absent.
    static QString findFile(const QString &folder, const QString &fileName);
    // The companion file (".MB", ".PX", ...) of a table path, found without regard to case.
    static QString companion(const QString &tablePath, const QString &extension);

    static bool create(const QString &path, const FieldList &fields, const CreateOptions &options,
                       QString *error);
    // Makes a secondary index of the table at `path`, which nobody else may have open,
    // as Borland's tools lay it out. `made` gets the .X file's path.
    static bool createIndex(const QString &path, const SecondaryIndexOptions &options, QString *made,
                            QString *error);

    // How long locks are waited for (negative: without limit); kDefaultLockWaitMs unless set.
    void setLockWait(int milliseconds);
    // A read-only open that finds the journal of an interrupted write rolls it back
    // when it may write the files; with `false` it never writes and reads the table as
    // it was before that write (a checker that must leave the evidence as it is).
    void setMayRepair(bool mayRepair);

    // `password` is checked against an encrypted table's key when given.
    bool open(const QString &path, bool writable, const QByteArray &password, QString *error);
    void close();
    bool isOpen() const;
    bool isWritable() const;
    // While it reads the table as it was before an interrupted write (a reader that may
    // not roll it back, under lockShared()): the files' bytes as they are are not that
    // table, and only this open's own reads see it.
    bool readsAroundJournal() const;
    QString path() const;

    const PxHeader &header() const;
    // The records the header counts, but never more than the blocks the file holds can
    // take: what may be reserved ahead of a read.
    qint64 recordCountHint() const;
    const QList<PxField> &fields() const;
    FieldList fieldDefs() const;
    const CodePage *codePage() const;
    bool isKeyed() const { return header().keyFields > 0; }

    // Table lock for a consistent read. Rolls back an interrupted write first.
    bool lockShared(QString *error);
    void unlock();
    // Re-reads the header (under the caller's lock); `changed` says whether another
    // writer touched the table since the last read.
    bool refreshHeader(bool *changed, QString *error);

    // Record locks that last from edit to post; they exclude other opens of the table.
    // `waitMs` above 0 waits that long for a lock another open holds.
    bool lockRecord(qint64 id, QString *error, int waitMs = 0);
    void unlockRecord(qint64 id);

    // Reading, under lockShared(). Records come in the order of the block chain; the
    // handle of a record is its byte offset in the .DB. A walk to the end that finds
    // another number of records than the header counts fails (the table is damaged),
    // unless `countDisagrees` is given to be told instead.
    using RecordVisitor = std::function<bool(qint64 handle, const uchar *record)>;
    bool forEachRecord(const RecordVisitor &visit, QString *error, bool *countDisagrees = nullptr);
    // `fresh` bypasses the read-ahead: an edit must see what other writers changed in
    // place since the block was read.
    bool readRecord(qint64 handle, QByteArray *record, QString *error, bool fresh = false);
    Value decodeField(const uchar *record, int field, QString *error = nullptr);
    Record decodeRecord(const uchar *record, QString *error = nullptr);
    // Every field of `record` into row[0 .. fields().size()), replacing what was there:
    // the way to decode many records, one pass over the fields for each.
    void decodeRecordInto(const uchar *record, Value *row, QString *error = nullptr);

    // The read-ahead that holds the block of `handle`, for a cursor that serves the
    // rows of those blocks without locking for each (under lockShared()). Blocks are
    // as the file holds them, decrypted; past `validBytes` they are zero.
    struct BlockRun {
        QByteArray bytes;
        quint32 first = 0;
        quint32 count = 0;
        qint64 validBytes = 0;
    };
    bool readBlockRun(qint64 handle, BlockRun *out, QString *error);

    // Writing; each call is one locked, journalled write.
    bool insert(const Record &values, qint64 *handle, QString *error);
    // Overwrites the record at `handle` that must still hold `before`; a keyed record
    // whose key changed moves. Returns its new handle.
    bool update(qint64 handle, const Record &before, const Record &after, qint64 *newHandle,
                QString *error);
    bool remove(qint64 handle, const Record &before, QString *error);
    // Many new records in one locked, journalled write: all of them or none.
    bool insertMany(const QList<Record> &records, QString *error);

    // Faults of the table, empty when it is sound.
    QStringList check();

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace trovix::data::paradox
