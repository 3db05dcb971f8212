/*
 * Keeps the rows of a dataset in a vector whose index serves as the RowId. A deleted row leaves an
 * empty slot behind, so the ids of the other rows stay valid, and new rows go to the end. The
 * store functions work on that vector one row at a time, while clear() and loadFrom() replace its
 * content as a whole and then invalidate the view. The field list lives in m_pendingFields as
 * well, and open() brings the dataset's list in line with it.
 */
#include "data/memtable.h"

namespace trovix::data {

namespace {

// A scan uses one accessor for all its rows and points it at each in turn; value() must not be
// called before record is set.
class RecordAccessor : public RowAccessor {
public:
    const Record *record = nullptr;
    Value value(int field) const override { return record->value(field); }
};

} // namespace

MemTable::MemTable(FieldList fields)
{
    setFields(std::move(fields));
}

void MemTable::setFields(FieldList fields)
{
    if (isOpen()) {
        setError(QStringLiteral("the fields of an open table cannot change; close it first"));
        return;
    }
    m_pendingFields = fields;
    // Known before open() so that a filter or an index can be set up front.
    setFieldList(std::move(fields));
}

bool MemTable::open()
{
    if (isOpen())
        return true;
    if (m_pendingFields.isEmpty())
        return setError(QStringLiteral("the in-memory table has no fields"));
    m_rows.clear();
    if (this->fields() != m_pendingFields)
        setFieldList(m_pendingFields);
    setActive(true);
    return true;
}

void MemTable::close()
{
    setActive(false);
    m_rows.clear();
    clearViewSettings();
}

void MemTable::clear()
{
    cancel();
    m_rows.clear();
    invalidateView();
}

bool MemTable::loadFrom(Dataset &source)
{
    if (&source == this)
        return setError(QStringLiteral("a table cannot be loaded from itself"));
    if (!source.isOpen())
        return setError(QStringLiteral("the source table is not open"));
    // setFields() refuses an open table, hence the close() before it.
    if (m_pendingFields.isEmpty()) {
        if (isOpen())
            close();
        setFields(source.fields());
    }
    if (!open())
        return false;
    cancel();

    // Column of each of our fields in the source, -1 where the source lacks it.
    const FieldList &ours = fields();
    // The position in `from` is our field number, so the source is searched by name once and not
    // again for each row.
    QList<int> from;
    for (const FieldDef &def : ours)
        from.append(source.fieldIndex(def.name));

    const qsizetype sourcePos = source.recNo();
    std::vector<std::optional<Record>> loaded;
    for (bool more = source.first(); more; more = source.next()) {
        Record rec(ours.size());
        for (qsizetype i = 0; i < ours.size(); ++i) {
            QString error;
            // Fields the source lacks are passed over and keep the value the new Record gave them.
            // A value that does not fit ends the load; rows count from 1, so with two rows already
            // loaded the message names row 3.
            if (from.at(i) >= 0 && !coerceValue(ours.at(i), source.value(from.at(i)), &rec[i], &error)) {
                source.setRecNo(sourcePos);
                return setError(QStringLiteral("row %1 of the source: %2").arg(loaded.size() + 1).arg(error));
            }
        }
        loaded.emplace_back(std::move(rec));
    }
    if (sourcePos >= 0)
        source.setRecNo(sourcePos);
    // All or nothing: a copy that failed half-way would look like a complete list.
    m_rows = std::move(loaded);
    invalidateView();
    first();
    return true;
}

bool MemTable::storeScan(const Visitor &visit)
{
    RecordAccessor accessor;
    // Empty slots are skipped but still counted, which keeps RowId(i) right. A visitor that
    // returns false ends the scan early, and that is still a success.
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (!m_rows[i])
            continue;
        accessor.record = &*m_rows[i];
        if (!visit(RowId(i), accessor))
            break;
    }
    return true;
}

bool MemTable::storeRead(RowId row, Record *out)
{
    if (row < 0 || size_t(row) >= m_rows.size() || !m_rows[size_t(row)])
        return setError(QStringLiteral("row %1 is not in the table").arg(row));
    *out = *m_rows[size_t(row)];
    return true;
}

bool MemTable::storeInsert(const Record &record, RowId *newRow)
{
    Record rec = record;
    // A record shorter than the field list is filled up and a longer one cut, so stored rows match
    // the field count.
    rec.resize(fields().size());
    m_rows.emplace_back(std::move(rec));
    *newRow = RowId(m_rows.size() - 1);
    return true;
}

bool MemTable::storeUpdate(RowId row, const Record &before, const Record &after, RowId *newRow)
{
    if (row < 0 || size_t(row) >= m_rows.size() || !m_rows[size_t(row)])
        return setError(QStringLiteral("row %1 is not in the table").arg(row));
    Record rec = after;
    rec.resize(fields().size());
    m_rows[size_t(row)] = std::move(rec);
    *newRow = row;
    return true;
}

bool MemTable::storeDelete(RowId row, const Record &before)
{
    if (row < 0 || size_t(row) >= m_rows.size() || !m_rows[size_t(row)])
        return setError(QStringLiteral("row %1 is not in the table").arg(row));
    // The slot is emptied, not erased: with rows 0 to 4, deleting 2 leaves 3 and 4 under their
    // ids.
    m_rows[size_t(row)].reset();
    return true;
}

} // namespace trovix::data
