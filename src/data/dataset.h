#pragma once

#include "data/largealloc.h"
#include "data/value.h"

#include <functional>
#include <memory>
#include <vector>

namespace trovix::data {

class Filter;

// Read access to one row while a table is scanned; decodes a field only when asked.
class RowAccessor {
public:
    virtual ~RowAccessor() = default;
    virtual Value value(int field) const = 0;
};

// A comparison that every row of a view must pass and that an index may answer: a
// term of the filter's top-level "and", a bound of a range, a key of a locate. The
// value is of the field's stored type. A store that answers them hands over the rows
// that may pass; the view still tests each row itself.
struct IndexCondition {
    enum class Op : quint8 { Eq, Lt, Le, Gt, Ge };
    int field = -1;
    Op op = Op::Eq;
    Value value;
};

struct IndexOptions {
    bool caseInsensitive = false;
    // Texts as names of people, in the order of a German dictionary (compareNames).
    bool nameOrder = false;
    bool descending = false;             // the whole order reversed
    QStringList descendingFields;        // or only these fields reversed
};

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;             // a text matches when the field starts with it
};

// The cursor that every table of the terminal offers, on disk or in memory.
//
// A dataset shows a view of its rows: all of them in natural order, or ordered by an
// index (a named field list or fields given directly), cut to a range of that order
// and to the rows that pass a filter expression. The cursor moves over that view;
// `value()` reads the current row, or the edit buffer while editing.
//
// Errors never throw: a call returns false and `lastError()` says what went wrong.
//
// Subclasses supply the rows through the store* hooks; this class keeps the view,
// the position, the edit buffer and the indexes.
class Dataset {
public:
    enum class State { Inactive, Browse, Edit, Insert };
    using RowId = qint64;

    Dataset();
    virtual ~Dataset();
    Dataset(const Dataset &) = delete;
    Dataset &operator=(const Dataset &) = delete;

    const FieldList &fields() const { return m_fields; }
    int fieldIndex(QStringView name) const;   // without regard to case; -1 if absent
    bool hasField(QStringView name) const { return fieldIndex(name) >= 0; }
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    QString lastError() const { return m_lastError; }

    // Navigation over the view.
    bool first();
    bool last();
    bool next();                               // false and eof() at the end
    bool prior();                              // false and bof() at the start
    bool eof() const;
    bool bof() const;
    bool isEmpty() const;
    qsizetype recordCount() const;             // rows in the view
    qsizetype recNo() const;                   // 0-based place in the view, -1 if none
    bool setRecNo(qsizetype index);

    Value value(int field) const;
    Value value(QStringView field) const;
    Record record() const;

    // Index order. Named indexes are kept by the dataset (they may be built in memory);
    // an empty name returns to natural order.
    void addIndex(const QString &name, const QStringList &fields, IndexOptions options = {});
    bool setIndexName(const QString &name);
    bool setIndexFields(const QStringList &fields, IndexOptions options = {});
    QString indexName() const { return m_indexName; }
    QStringList indexFields() const { return m_orderFields; }

    // Ranges on the current order; a shorter key than the index covers its first fields.
    bool setRange(const Record &low, const Record &high);
    void cancelRange();
    // Key search on the current order: exact, or the first row at or after the key.
    bool findKey(const Record &key);
    bool findNearest(const Record &key);

    // Filter expressions such as "BNR=12 and Datum='05.03.2013'"; see Filter.
    bool setFilter(const QString &expression);
    QString filter() const { return m_filterText; }
    void setFiltered(bool on);
    bool isFiltered() const { return m_filtered; }

    bool locate(const QStringList &fields, const Record &values, LocateOptions options = {});
    bool locate(const QString &field, const Value &value, LocateOptions options = {});

    // Editing. append() starts a new row (placed by the store on post), edit() takes
    // the record lock and reads the row afresh, post() writes, cancel() drops the buffer
    // and releases the lock.
    bool append();
    bool edit();
    bool setValue(int field, const Value &value);
    bool setValue(QStringView field, const Value &value);
    bool post();
    void cancel();
    bool remove();

    // Re-reads the store so that the rows other writers added are seen.
    bool refresh();

protected:
    // Rows in natural order. The visitor returns false to stop early. Returns false
    // (with setError) when the store cannot be read.
    using Visitor = std::function<bool(RowId, const RowAccessor &)>;
    virtual bool storeScan(const Visitor &visit) = 0;
    virtual bool storeRead(RowId row, Record *out) = 0;
    // One field of a row, for a store that decodes lazily; `*supported` false sends
    // the cursor to storeRead().
    virtual bool storeReadField(RowId row, int field, Value *out, bool *supported)
    {
        Q_UNUSED(row) Q_UNUSED(field) Q_UNUSED(out)
        *supported = false;
        return false;
    }
    // Rows in natural order that may pass all of `conditions`, when the store has an
    // index that answers some of them; `*used` false (the default) means it has none
    // and the dataset scans.
    virtual bool storeScanWhere(const QList<IndexCondition> &conditions, const Visitor &visit, bool *used)
    {
        Q_UNUSED(conditions) Q_UNUSED(visit)
        *used = false;
        return true;
    }
    // Places the record and returns where it went.
    virtual bool storeInsert(const Record &record, RowId *newRow) = 0;
    // Writes the record over `before`; a store may move it (a keyed table whose key
    // changed) and returns the new place.
    virtual bool storeUpdate(RowId row, const Record &before, const Record &after, RowId *newRow) = 0;
    virtual bool storeDelete(RowId row, const Record &before) = 0;
    // Record lock held from edit() to post() or cancel(); another holder makes it fail.
    virtual bool storeLock(RowId row) { return true; }
    virtual void storeUnlock(RowId row) {}
    // About how many rows the store holds, for reserving a view; 0 when unknown.
    virtual qsizetype storeRowCountHint() const { return 0; }
    // True when the rows may have changed behind the view (another writer).
    virtual bool storeStale() { return false; }
    // Values a new row starts with (all NULL unless the store knows better).
    virtual Record storeNewRecord() const;

    void setFieldList(FieldList fields);
    void setActive(bool active);               // Browse when true, Inactive when false
    bool setError(const QString &text);        // returns false for `return setError(...)`
    void clearError() { m_lastError.clear(); }
    void invalidateView() { m_viewValid = false; }
    // Drops the named indexes, the order, the range and the filter: what an in-memory
    // table forgets when it is closed.
    void clearViewSettings();

private:
    struct ViewRow {
        RowId row;
        Record key;                            // values of the order fields
    };

    bool ensureView();
    bool rebuildView(RowId keep);
    int compareKeys(const Record &a, const Record &b, int fieldCount) const;
    qsizetype lowerBound(const Record &key, int fieldCount) const;
    bool leaveEditing();
    RowId currentRow() const;
    RowId wantedRow() const { return m_keepRow >= 0 ? m_keepRow : currentRow(); }

    Dataset *self() const { return const_cast<Dataset *>(this); }
    bool setOrder(const QString &name, const QStringList &fields, const IndexOptions &options);
    bool resolveOrder();
    const Filter *activeFilter();
    bool prepareKey(const Record &in, Record *out);
    bool inRange(const Record &key) const;
    bool refreshIfStale();
    void moveTo(qsizetype pos);
    qsizetype viewIndexOf(RowId row) const;
    bool readCurrent() const;
    bool callStore(const std::function<bool()> &hook, const QString &fallback);
    // Scans through an index when the store has one for `conditions`.
    bool scanWhere(const QList<IndexCondition> &conditions, const Visitor &visit);
    QList<IndexCondition> rangeConditions() const;

    FieldList m_fields;
    State m_state = State::Inactive;
    QString m_lastError;

    struct NamedIndex {
        QStringList fields;
        IndexOptions options;
    };
    QList<QPair<QString, NamedIndex>> m_indexes;
    QString m_indexName;
    QStringList m_orderFields;
    QList<int> m_orderColumns;
    IndexOptions m_orderOptions;
    QList<int> m_orderSigns;                   // -1 for a descending order field
    bool m_orderResolved = true;               // false until the order fields are mapped to columns

    bool m_hasRange = false;
    Record m_rangeLow;
    Record m_rangeHigh;

    QString m_filterText;
    bool m_filtered = false;
    std::shared_ptr<Filter> m_filter;

    std::vector<ViewRow, LargeAllocator<ViewRow>> m_view;
    bool m_viewValid = false;
    qsizetype m_pos = -1;
    bool m_eof = true;
    bool m_bof = true;

    Record m_buffer;                           // edit buffer in Edit/Insert
    Record m_before;                           // the row as read by edit()
    RowId m_editRow = -1;
    // Where the cursor goes when the view is next built: the row just posted, else
    // the row that was current. Building lazily keeps a run of appends linear.
    RowId m_keepRow = -1;
    RowId m_keepFallback = -1;

    // The current row as last read: a page reads one field after another, and a
    // Paradox store would otherwise decode the whole record for each of them.
    mutable Record m_cache;
    mutable RowId m_cacheRow = -1;
    // Which fields of m_cache are read: all of them after storeRead(), else those a
    // lazy store was asked for.
    mutable bool m_cacheFull = false;
    mutable std::vector<bool> m_cacheHave;
};

} // namespace trovix::data
