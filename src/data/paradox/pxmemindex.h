#pragma once

#include "data/dataset.h"
#include "data/largealloc.h"
#include "data/paradox/pxfile.h"

#include <QMutex>

#include <memory>
#include <vector>

namespace trovix::data::paradox {

// An index of a table held in memory, for filters and searches that no index on disk
// serves. Its key is the record bytes of up to 8 bytes of fixed-size fields (whole
// numbers, dates, times), whose order as bytes is their order as values; a blank
// field is all zeros and orders first, as the filter language has it.
//
// Built on first use from one walk over the table; afterwards brought up to date
// under the table's lock by reading only the records appended since, when the header
// shows that appends are all that happened (as many new records as writes, the chain
// unchanged up to its old end). Anything else builds it anew.
//
// A header whose counters are unchanged proves nothing alone: a program may change a
// record in place and leave the header as it was (Borland's engine raises the change
// count on an edit: fields/ole.db counts two writes for its one record, its .PX one).
// So the .DB's identity, length and change times must be unchanged as well.
class PxMemIndex {
public:
    struct Part {
        int field = -1;
        int offset = 0;
        int bytes = 0;
        bool operator==(const Part &o) const { return field == o.field && offset == o.offset && bytes == o.bytes; }
    };
    enum class Update { Current, Appended, Built };

    explicit PxMemIndex(std::vector<Part> parts);

    const std::vector<Part> &parts() const { return m_parts; }

    // Under the table's lock after PxFile::refreshHeader().
    bool update(PxFile &file, QString *error);
    Update lastUpdate() const { return m_lastUpdate; }

    // Handles of the records whose key lies in [low, high], in the table's natural order.
    std::vector<qint64> lookup(quint64 low, quint64 high) const;

    // Held around update() and lookup(): the index is shared by every open of the table.
    QMutex &mutex() { return m_mutex; }

    qsizetype size() const { return qsizetype(m_entries.size() + m_appended.size()); }
    qint64 memoryBytes() const;

    struct Entry {
        quint64 key;
        quint32 ordinal;      // place in the natural order
        quint32 handle;       // byte offset of the record in the .DB
    };
    // Leaves the elements of a vector unset where the next step writes them all; the
    // memory is the large allocator's (huge pages for large arrays).
    template <typename T>
    struct Uninitialized : LargeAllocator<T> {
        Uninitialized() = default;
        template <typename U>
        Uninitialized(const Uninitialized<U> &) noexcept {}
        template <typename U>
        void construct(U *p) noexcept { ::new (static_cast<void *>(p)) U; }
        template <typename U, typename... A>
        void construct(U *p, A &&...a) { ::new (static_cast<void *>(p)) U(std::forward<A>(a)...); }
    };
    using Entries = std::vector<Entry, Uninitialized<Entry>>;

private:
    quint64 keyOf(const uchar *record) const;
    bool build(PxFile &file, QString *error);
    // The keys of every record read straight from the file, without the read-ahead of
    // the cursor; false when the table is not one it reads so (encrypted, or what it
    // finds does not add up), and the careful walk is to build instead.
    bool collectFast(PxFile &file, QString *error, bool *tooLarge);
    // False in `*done` when what changed is more than appends.
    bool readAppended(PxFile &file, bool *done, QString *error);
    bool rememberTail(PxFile &file, QString *error);
    void mergeAppended();

    QMutex m_mutex;
    std::vector<Part> m_parts;
    Entries m_entries;                    // sorted by key, then ordinal
    std::vector<Entry> m_appended;        // in natural order, not yet merged
    quint32 m_nextOrdinal = 0;
    Update m_lastUpdate = Update::Built;

    // The table as the index last saw it.
    bool m_valid = false;
    PxHeader m_seen;
    struct FileStamp {
        qint64 device = -1, inode = -1, size = -1, modified = -1, changed = -1;
        bool operator==(const FileStamp &) const = default;
    };
    static FileStamp stampOf(const PxFile &file);
    static FileStamp settledStampOf(const PxFile &file);
    bool updateFrom(PxFile &file, const FileStamp &stamp, QString *error);
    FileStamp m_stamp;
    quint32 m_tailBlock = 0;
    QByteArray m_tailRecords;             // the last block's records
};

// How an index of the table answers `conditions`: per field, the range of its record
// bytes (read as a big-endian number) that a passing row may hold; the key parts an
// index built for them would have; and, for the index chosen, the key range.
struct PxIndexPlan {
    struct Bound {
        PxMemIndex::Part part;
        quint64 low = 0;
        quint64 high = 0;
        bool equal = false;
    };
    std::vector<Bound> bounds;
    std::vector<PxMemIndex::Part> preferred;
    bool empty = false;                   // the conditions contradict each other
    quint64 low = 0;
    quint64 high = 0;

    // How many leading parts of an index with `parts` the bounds narrow; sets the range.
    int fit(const std::vector<PxMemIndex::Part> &parts);
};
// False when no condition can be answered by such an index.
bool planIndex(const QList<PxField> &fields, const CodePage *codePage, const QList<IndexCondition> &conditions,
               PxIndexPlan *plan);

// The in-memory indexes of this process, shared by every open of a table (a page
// opens its table each time it is shown); the few most recently used are kept.
// Reuses an index whose key begins with the plan's equal parts, and adjusts the
// plan's range to it.
std::shared_ptr<PxMemIndex> memIndexFor(const QString &tablePath, PxIndexPlan *plan);
// Drops them all (a benchmark that measures the first filter of a session).
void forgetMemIndexes();

} // namespace trovix::data::paradox
