#include "data/dataset.h"

#include "data/filter.h"

#include <algorithm>
#include <unordered_set>

namespace trovix::data {

namespace {

// BCD values are kept as digit text; as text "10.00" would sort before "9.00".
Value orderable(FieldType type, const Value &v)
{
    // Row keys, search keys and range bounds all pass through here, so both sides of a comparison
    // have the same type.
    if (type == FieldType::Bcd && v.typeId() == QMetaType::QString)
        return v.toString().toDouble();
    return v;
}

bool containsName(const QStringList &names, const QString &name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

} // namespace

Dataset::Dataset() = default;
Dataset::~Dataset() = default;

int Dataset::fieldIndex(QStringView name) const
{
    return indexOfField(m_fields, name);
}

Record Dataset::storeNewRecord() const
{
    return Record(m_fields.size());
}

void Dataset::setFieldList(FieldList fields)
{
    m_fields = std::move(fields);
    // Column numbers of the order and of a compiled filter belong to the old list;
    // both are mapped again on the next view.
    m_orderResolved = false;
    m_orderColumns.clear();
    m_orderSigns.clear();
    m_hasRange = false;
    m_rangeLow.clear();
    m_rangeHigh.clear();
    // The filter text stays, and activeFilter compiles it again for the new fields.
    m_filter.reset();
    m_cacheRow = -1;
    invalidateView();
}

// Opening an open dataset changes nothing. Closing drops an unsaved entry instead of posting it,
// but first gives back the lock of a row being edited, since m_editRow is forgotten right after.
void Dataset::setActive(bool active)
{
    if (active) {
        if (m_state == State::Inactive) {
            m_state = State::Browse;
            m_view.clear();
            m_pos = -1;
            invalidateView();
        }
        return;
    }
    if (m_state == State::Edit)
        storeUnlock(m_editRow);
    m_state = State::Inactive;
    m_buffer.clear();
    m_before.clear();
    m_editRow = -1;
    m_view.clear();
    m_viewValid = false;
    m_pos = -1;
    m_eof = m_bof = true;
    m_cacheRow = -1;
    m_keepRow = m_keepFallback = -1;
    // A range is a browsing state of the open cursor, as with the BDE; order and
    // filter are settings and survive a close.
    m_hasRange = false;
    m_rangeLow.clear();
    m_rangeHigh.clear();
}

// Returns false so that a failing method can report and leave in one statement.
bool Dataset::setError(const QString &text)
{
    m_lastError = text;
    return false;
}

bool Dataset::callStore(const std::function<bool()> &hook, const QString &fallback)
{
    // Stores explain their own failures; this covers one that did not, and keeps an
    // earlier message when the store call succeeds.
    const QString earlier = m_lastError;
    // Starting from an empty text shows afterwards whether the hook left a message of its own.
    m_lastError.clear();
    if (hook()) {
        m_lastError = earlier;
        return true;
    }
    if (m_lastError.isEmpty())
        m_lastError = fallback;
    return false;
}

void Dataset::clearViewSettings()
{
    m_indexes.clear();
    m_indexName.clear();
    m_orderFields.clear();
    m_orderColumns.clear();
    m_orderSigns.clear();
    m_orderOptions = {};
    // An order without fields has no columns to look up, so it counts as resolved.
    m_orderResolved = true;
    m_hasRange = false;
    m_rangeLow.clear();
    m_rangeHigh.clear();
    m_filterText.clear();
    m_filter.reset();
    m_filtered = false;
    invalidateView();
}

// --- view -------------------------------------------------------------------

Dataset::RowId Dataset::currentRow() const
{
    if (m_pos < 0 || m_pos >= qsizetype(m_view.size()))
        return -1;
    return m_view[size_t(m_pos)].row;
}

qsizetype Dataset::viewIndexOf(RowId row) const
{
    // A row id of -1 means "no row" throughout. The search below is linear because the view is
    // sorted by key and not by id.
    if (row < 0)
        return -1;
    for (size_t i = 0; i < m_view.size(); ++i) {
        if (m_view[i].row == row)
            return qsizetype(i);
    }
    return -1;
}

// The end flags are left to the callers, because the same row can need different ones: last() sets
// m_eof, while next() arriving on the last row clears it.
void Dataset::moveTo(qsizetype pos)
{
    m_pos = pos;
    m_cacheRow = -1;
}

int Dataset::compareKeys(const Record &a, const Record &b, int fieldCount) const
{
    const qsizetype n = std::min({qsizetype(fieldCount), a.size(), b.size(), m_orderSigns.size()});
    const CompareOptions options{m_orderOptions.caseInsensitive, m_orderOptions.nameOrder};
    for (qsizetype i = 0; i < n; ++i) {
        if (const int c = compareValues(a.at(i), b.at(i), options))
            return c * m_orderSigns.at(i);
    }
    return 0;
}

qsizetype Dataset::lowerBound(const Record &key, int fieldCount) const
{
    // The view must be sorted by the same order as the key. With row keys 10, 20, 20, 30 a search
    // for 20 gives 1, for 25 gives 3, and for 40 gives 4, one past the end.
    const auto it = std::partition_point(m_view.begin(), m_view.end(), [&](const ViewRow &r) {
        return compareKeys(r.key, key, fieldCount) < 0;
    });
    return qsizetype(it - m_view.begin());
}

bool Dataset::inRange(const Record &key) const
{
    // Both bounds belong to the range, and each is compared on its own number of fields. The
    // bounds {5} and {5} keep all rows whose first order field is 5; an empty bound limits
    // nothing.
    return compareKeys(key, m_rangeLow, int(m_rangeLow.size())) >= 0
        && compareKeys(key, m_rangeHigh, int(m_rangeHigh.size())) <= 0;
}

// Null means either that no filter applies or that its text did not compile. rebuildView tells the
// two apart by looking at the text again.
const Filter *Dataset::activeFilter()
{
    if (!m_filtered || m_filterText.trimmed().isEmpty())
        return nullptr;
    if (!m_filter) {
        // Set before the fields were known, or the fields have changed since.
        QString error;
        std::unique_ptr<Filter> compiled = Filter::compile(m_filterText, m_fields, &error);
        if (!compiled) {
            setError(error);
            return nullptr;
        }
        m_filter = std::move(compiled);
    }
    return m_filter.get();
}

bool Dataset::rebuildView(RowId keep)
{
    m_view.clear();
    m_viewValid = false;
    m_pos = -1;
    m_eof = m_bof = true;
    m_cacheRow = -1;
    if (!isOpen())
        return setError(QStringLiteral("the table is not open"));
    if (!m_orderResolved && !resolveOrder()) {
        // The rows stay reachable in natural order; lastError tells why.
        m_orderColumns.clear();
        m_orderSigns.clear();
    }
    const Filter *filter = activeFilter();
    if (!filter && m_filtered && !m_filterText.trimmed().isEmpty())
        return false;  // an unusable filter shows nothing rather than everything

    std::vector<ViewRow, LargeAllocator<ViewRow>> rows;
    // The row count is a fair guess only when no row will be left out.
    if (!filter && !m_hasRange)
        rows.reserve(size_t(std::max<qsizetype>(0, storeRowCountHint())));
    const qsizetype keyCount = m_orderColumns.size();
    const auto visit = [&](RowId id, const RowAccessor &row) {
        // Returning true asks the store for the next row; the row at hand is just not kept.
        if (filter && !filter->matches(row))
            return true;
        ViewRow entry{id, {}};
        if (keyCount > 0) {
            entry.key.reserve(keyCount);
            // The order's values are copied into the entry, so sorting and key searches need no
            // further reads from the store.
            for (int column : std::as_const(m_orderColumns))
                entry.key.append(orderable(m_fields.at(column).type, row.value(column)));
            if (m_hasRange && !inRange(entry.key))
                return true;
        }
        rows.push_back(std::move(entry));
        return true;
    };
    // The conditions only help the store to visit fewer rows. The visitor still tests the filter
    // and the range itself, so a store that delivers too many rows does no harm.
    QList<IndexCondition> conditions = m_hasRange ? rangeConditions() : QList<IndexCondition>();
    if (filter)
        conditions += filter->conditions();
    if (!scanWhere(conditions, visit))
        return false;
    if (keyCount > 0) {
        // A stable sort keeps rows with equal keys in the order in which the store delivered them.
        std::stable_sort(rows.begin(), rows.end(), [&](const ViewRow &a, const ViewRow &b) {
            return compareKeys(a.key, b.key, int(keyCount)) < 0;
        });
    }
    m_view = std::move(rows);
    m_viewValid = true;
    // The wanted row comes first, then the fallback that post() left for a row that has dropped
    // out of the view. If neither is there the cursor goes to the first row, with m_bof still true
    // from above.
    qsizetype kept = viewIndexOf(keep);
    if (kept < 0)
        kept = viewIndexOf(m_keepFallback);
    // Both ids count for one rebuild only.
    m_keepRow = m_keepFallback = -1;
    if (kept >= 0) {
        m_pos = kept;
        m_eof = m_bof = false;
    } else {
        m_pos = m_view.empty() ? -1 : 0;
        m_eof = m_view.empty();
    }
    return true;
}

bool Dataset::ensureView()
{
    if (!isOpen())
        return setError(QStringLiteral("the table is not open"));
    // A valid view is used as it is, without asking the store for changes. That keeps a walk with
    // next() on one set of rows; first(), last() and the searches go through refreshIfStale
    // instead.
    return m_viewValid || rebuildView(wantedRow());
}

bool Dataset::refreshIfStale()
{
    if (!isOpen())
        return setError(QStringLiteral("the table is not open"));
    if (storeStale())
        m_viewValid = false;
    return ensureView();
}

bool Dataset::refresh()
{
    if (!isOpen())
        return setError(QStringLiteral("the table is not open"));
    if (!leaveEditing())
        return false;
    // The answer is not needed, as the view is rebuilt either way.
    storeStale();
    return rebuildView(wantedRow());
}

bool Dataset::scanWhere(const QList<IndexCondition> &conditions, const Visitor &visit)
{
    const QString fallback = QStringLiteral("the rows of the table could not be read");
    // The store reports through `used` whether it could serve the conditions; if not, all rows are
    // scanned. So `visit` must test each row itself, and a store that leaves `used` false must not
    // have visited a row, or that row would come twice.
    if (!conditions.isEmpty()) {
        bool used = false;
        if (!callStore([&] { return storeScanWhere(conditions, visit, &used); }, fallback))
            return false;
        if (used)
            return true;
    }
    return callStore([&] { return storeScan(visit); }, fallback);
}

// The bounds of the range as conditions on the order's fields: equal leading values,
// then the first field where the bounds part. The range runs in the order's direction,
// so on a descending field its first bound holds the higher value.
QList<IndexCondition> Dataset::rangeConditions() const
{
    QList<IndexCondition> out;
    if (m_orderOptions.caseInsensitive)
        return out;
    const qsizetype n = std::min({m_rangeLow.size(), m_rangeHigh.size(), m_orderColumns.size()});
    for (qsizetype i = 0; i < n; ++i) {
        const Value &low = m_rangeLow.at(i);
        const Value &high = m_rangeHigh.at(i);
        if (!low.isValid() || !high.isValid() || low.typeId() != high.typeId())
            break;
        const int column = m_orderColumns.at(i);
        if (compareValues(low, high) == 0) {
            out.append({column, IndexCondition::Op::Eq, low});
            continue;
        }
        const bool down = m_orderSigns.at(i) < 0;
        out.append({column, IndexCondition::Op::Ge, down ? high : low});
        out.append({column, IndexCondition::Op::Le, down ? low : high});
        break;
    }
    return out;
}

// --- navigation --------------------------------------------------------------

bool Dataset::leaveEditing()
{
    // As a BDE dataset does: moving on saves what was typed; if it cannot be saved
    // the cursor stays where the user sees the entry.
    if (m_state == State::Edit || m_state == State::Insert)
        return post();
    return true;
}

bool Dataset::first()
{
    if (!leaveEditing() || !refreshIfStale())
        return false;
    if (m_view.empty()) {
        m_eof = m_bof = true;
        return false;
    }
    moveTo(0);
    m_bof = true;
    m_eof = false;
    return true;
}

bool Dataset::last()
{
    if (!leaveEditing() || !refreshIfStale())
        return false;
    if (m_view.empty()) {
        m_eof = m_bof = true;
        return false;
    }
    moveTo(qsizetype(m_view.size()) - 1);
    m_eof = true;
    m_bof = false;
    return true;
}

bool Dataset::next()
{
    if (!leaveEditing() || !ensureView())
        return false;
    // At the end the cursor stays on the last row and only m_eof tells that there is no more. An
    // empty view, with m_pos at -1, ends up here too.
    if (m_pos + 1 >= qsizetype(m_view.size())) {
        m_eof = true;
        return false;
    }
    moveTo(m_pos + 1);
    m_eof = m_bof = false;
    return true;
}

bool Dataset::prior()
{
    if (!leaveEditing() || !ensureView())
        return false;
    if (m_pos <= 0) {
        m_bof = true;
        return false;
    }
    moveTo(m_pos - 1);
    m_eof = m_bof = false;
    return true;
}

bool Dataset::eof() const
{
    // A view that cannot be built counts as its end, so a loop that runs until eof() stops on a
    // failure.
    if (!self()->ensureView())
        return true;
    return m_eof || m_view.empty();
}

bool Dataset::bof() const
{
    if (!self()->ensureView())
        return true;
    return m_bof || m_view.empty();
}

bool Dataset::isEmpty() const
{
    return recordCount() == 0;
}

qsizetype Dataset::recordCount() const
{
    // Counts the rows left after filter and range; 0 can also mean that the view could not be
    // built.
    return self()->ensureView() ? qsizetype(m_view.size()) : 0;
}

qsizetype Dataset::recNo() const
{
    // Positions start at 0, the same count that setRecNo takes.
    return self()->ensureView() ? m_pos : -1;
}

bool Dataset::setRecNo(qsizetype index)
{
    if (!leaveEditing() || !ensureView())
        return false;
    if (index < 0 || index >= qsizetype(m_view.size()))
        return setError(QStringLiteral("record number %1 is outside the %2 rows of the view").arg(index).arg(m_view.size()));
    moveTo(index);
    m_eof = m_bof = false;
    return true;
}

// --- reading -----------------------------------------------------------------

bool Dataset::readCurrent() const
{
    if (!self()->ensureView())
        return false;
    const RowId row = currentRow();
    if (row < 0)
        return false;
    if (m_cacheRow == row && m_cacheFull)
        return true;
    // Read into the cache itself: a store may decode into the values already there
    // instead of allocating a record for every row of a long walk.
    m_cacheRow = -1;
    // m_cacheRow was withdrawn beforehand, so a read that fails halfway is never taken for this
    // row's values.
    if (!self()->storeRead(row, &m_cache)) {
        m_cache.clear();
        return false;
    }
    m_cacheRow = row;
    m_cacheFull = true;
    return true;
}

Value Dataset::value(int field) const
{
    if (field < 0 || field >= m_fields.size())
        return Value();
    // While a row is being edited the typed values count, not those in the store.
    if (m_state == State::Edit || m_state == State::Insert)
        return m_buffer.value(field);
    if (!self()->ensureView())
        return Value();
    const RowId row = currentRow();
    if (row < 0)
        return Value();
    if (m_cacheRow == row && (m_cacheFull || m_cacheHave[size_t(field)]))
        return m_cache.value(field);
    // A page that shows three fields of a wide record decodes those three.
    if (m_cacheRow != row) {
        // A new row starts with an empty cache in which no field is marked as present; the marks
        // tell a field not read yet from one that is null.
        m_cache = Record(m_fields.size());
        m_cacheHave.assign(size_t(m_fields.size()), false);
        m_cacheFull = false;
        m_cacheRow = row;
    }
    bool supported = true;
    Value v;
    if (self()->storeReadField(row, field, &v, &supported)) {
        m_cache[field] = v;
        m_cacheHave[size_t(field)] = true;
        return v;
    }
    // A failure with `supported` still true is a real read error and ends here. If the store
    // cannot read single fields, the whole record is read instead.
    if (supported) {
        m_cacheRow = -1;
        return Value();
    }
    return readCurrent() ? m_cache.value(field) : Value();
}

Value Dataset::value(QStringView field) const
{
    return value(fieldIndex(field));
}

Record Dataset::record() const
{
    if (m_state == State::Edit || m_state == State::Insert)
        return m_buffer;
    return readCurrent() ? m_cache : Record();
}

// --- order, range, search ----------------------------------------------------

void Dataset::addIndex(const QString &name, const QStringList &fields, IndexOptions options)
{
    const NamedIndex index{fields, options};
    // Index names are compared without regard to case, and a name already known gets the new
    // definition.
    auto it = std::find_if(m_indexes.begin(), m_indexes.end(), [&](const auto &entry) {
        return entry.first.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (it != m_indexes.end())
        it->second = index;
    else
        m_indexes.append({name, index});
    // The order in use has changed under its name. It must be looked up again, and a range made
    // for the old fields no longer fits.
    if (!m_indexName.isEmpty() && m_indexName.compare(name, Qt::CaseInsensitive) == 0) {
        m_orderResolved = false;
        m_hasRange = false;
        invalidateView();
    }
}

bool Dataset::resolveOrder()
{
    if (m_orderResolved)
        return true;
    if (!m_indexName.isEmpty()) {
        const auto it = std::find_if(m_indexes.cbegin(), m_indexes.cend(), [&](const auto &entry) {
            return entry.first.compare(m_indexName, Qt::CaseInsensitive) == 0;
        });
        if (it == m_indexes.cend())
            return setError(QStringLiteral("the table has no index named \"%1\"").arg(m_indexName));
        m_indexName = it->first;
        m_orderFields = it->second.fields;
        m_orderOptions = it->second.options;
    }
    // Columns and signs collect in locals, so an unknown field leaves the earlier mapping
    // untouched. setOrder depends on that: it puts back the names and options but not the columns.
    QList<int> columns;
    QList<int> signs;
    for (const QString &name : std::as_const(m_orderFields)) {
        const int column = fieldIndex(name);
        if (column < 0)
            return setError(QStringLiteral("index field \"%1\" is not a field of the table").arg(name));
        // For the fields A and B with B listed as descending the signs are 1 and -1. The general
        // descending option makes them all -1.
        const bool down = m_orderOptions.descending || containsName(m_orderOptions.descendingFields, name);
        columns.append(column);
        signs.append(down ? -1 : 1);
    }
    for (const QString &name : std::as_const(m_orderOptions.descendingFields)) {
        if (!containsName(m_orderFields, name))
            return setError(QStringLiteral("descending field \"%1\" is not one of the index fields").arg(name));
    }
    m_orderColumns = columns;
    m_orderSigns = signs;
    m_orderResolved = true;
    return true;
}

bool Dataset::setOrder(const QString &name, const QStringList &fields, const IndexOptions &options)
{
    // Kept so that a refused order leaves the dataset sorted as before.
    const QString oldName = m_indexName;
    const QStringList oldFields = m_orderFields;
    const IndexOptions oldOptions = m_orderOptions;
    const bool oldResolved = m_orderResolved;
    m_indexName = name;
    m_orderFields = fields;
    m_orderOptions = options;
    m_orderResolved = false;
    // Before the fields are known (a table not opened yet) the order waits for them.
    if (!m_fields.isEmpty() && !resolveOrder()) {
        m_indexName = oldName;
        m_orderFields = oldFields;
        m_orderOptions = oldOptions;
        m_orderResolved = oldResolved;
        return false;
    }
    // A range is a stretch of one order and means nothing in another.
    m_hasRange = false;
    m_rangeLow.clear();
    m_rangeHigh.clear();
    invalidateView();
    return true;
}

bool Dataset::setIndexName(const QString &name)
{
    if (!leaveEditing())
        return false;
    // The fields come from the named index in resolveOrder. An empty name leaves no order fields,
    // which is the natural order.
    return setOrder(name, {}, {});
}

bool Dataset::setIndexFields(const QStringList &fields, IndexOptions options)
{
    if (!leaveEditing())
        return false;
    return setOrder(QString(), fields, options);
}

// Brings the caller's values into the form of the view's keys, in the sequence of the order's
// fields. A key may be shorter than the order, but not longer.
bool Dataset::prepareKey(const Record &in, Record *out)
{
    if (!resolveOrder())
        return false;
    if (m_orderColumns.isEmpty())
        return setError(QStringLiteral("key search and ranges need an index order"));
    if (in.size() > m_orderColumns.size())
        return setError(QStringLiteral("a key of %1 values for an order of %2 fields").arg(in.size()).arg(m_orderColumns.size()));
    out->clear();
    for (qsizetype i = 0; i < in.size(); ++i) {
        const FieldDef &def = m_fields.at(m_orderColumns.at(i));
        Value v;
        QString error;
        // The value takes the type of its field first, since the row keys it will be compared with
        // have that type.
        if (!coerceValue(def, in.at(i), &v, &error))
            return setError(error);
        out->append(orderable(def.type, v));
    }
    return true;
}

bool Dataset::setRange(const Record &low, const Record &high)
{
    if (!leaveEditing())
        return false;
    // Both bounds are prepared before a member changes, so a bad value leaves the earlier range in
    // force.
    Record lowKey;
    Record highKey;
    if (!prepareKey(low, &lowKey) || !prepareKey(high, &highKey))
        return false;
    // Callers give the bounds by value; on a descending order the lower value comes
    // last. Taking them in either order serves both readings.
    const int common = int(std::min(lowKey.size(), highKey.size()));
    // On a descending field the bounds 10 and 20 compare as 1 and are swapped: 20 becomes the low
    // end, which is where the view begins, and 10 the high end.
    if (compareKeys(lowKey, highKey, common) > 0)
        std::swap(lowKey, highKey);
    m_rangeLow = lowKey;
    m_rangeHigh = highKey;
    m_hasRange = true;
    invalidateView();
    return true;
}

void Dataset::cancelRange()
{
    // The range also stays when an open entry cannot be saved.
    if (!m_hasRange || !leaveEditing())
        return;
    m_hasRange = false;
    m_rangeLow.clear();
    m_rangeHigh.clear();
    invalidateView();
}

bool Dataset::findKey(const Record &key)
{
    Record k;
    if (!leaveEditing() || !refreshIfStale() || !prepareKey(key, &k))
        return false;
    const qsizetype at = lowerBound(k, int(k.size()));
    // lowerBound also gives a place for a key that is missing. With keys 10, 20 and 30 a search
    // for 25 lands on 30, the comparison fails, and the cursor stays where it was.
    if (at >= qsizetype(m_view.size()) || compareKeys(m_view[size_t(at)].key, k, int(k.size())) != 0)
        return false;
    moveTo(at);
    m_eof = m_bof = false;
    return true;
}

bool Dataset::findNearest(const Record &key)
{
    Record k;
    if (!leaveEditing() || !refreshIfStale() || !prepareKey(key, &k))
        return false;
    if (m_view.empty())
        return false;
    const qsizetype at = lowerBound(k, int(k.size()));
    // Past the last key the cursor rests on the last row, as the BDE leaves it.
    const bool found = at < qsizetype(m_view.size());
    // With keys 10 and 20 a search for 15 goes to 20 and returns true, so true does not mean an
    // exact match. A search for 25 also rests on 20 but returns false.
    moveTo(found ? at : qsizetype(m_view.size()) - 1);
    m_eof = m_bof = false;
    return found;
}

// --- filter and locate -----------------------------------------------------------

bool Dataset::setFilter(const QString &expression)
{
    if (!leaveEditing())
        return false;
    std::shared_ptr<Filter> compiled;
    // Without known fields the text is only stored, and activeFilter compiles it later. A text
    // that does not compile is refused here and the earlier filter stays.
    if (!expression.trimmed().isEmpty() && !m_fields.isEmpty()) {
        QString error;
        compiled = Filter::compile(expression, m_fields, &error);
        if (!compiled)
            return setError(error);
    }
    m_filterText = expression.trimmed().isEmpty() ? QString() : expression;
    m_filter = std::move(compiled);
    // While filtering is switched off a new text does not change the rows.
    if (m_filtered)
        invalidateView();
    return true;
}

void Dataset::setFiltered(bool on)
{
    // A failed save of an open entry leaves the switch as it was, which the caller can see only
    // from the dataset.
    if (on == m_filtered || !leaveEditing())
        return;
    m_filtered = on;
    invalidateView();
}

bool Dataset::locate(const QString &field, const Value &value, LocateOptions options)
{
    return locate(QStringList{field}, Record{value}, options);
}

bool Dataset::locate(const QStringList &fields, const Record &values, LocateOptions options)
{
    if (!leaveEditing() || !refreshIfStale())
        return false;
    if (fields.isEmpty() || fields.size() != values.size())
        return setError(QStringLiteral("locate needs one value per field"));
    QList<int> columns;
    Record keys;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const int column = fieldIndex(fields.at(i));
        if (column < 0)
            return setError(QStringLiteral("locate: no field \"%1\"").arg(fields.at(i)));
        // No length limit: a text longer than the field is simply found nowhere.
        FieldDef def = m_fields.at(column);
        def.size = 0;
        Value key;
        QString error;
        if (!coerceValue(def, values.at(i), &key, &error))
            return setError(error);
        columns.append(column);
        keys.append(orderable(def.type, key));
    }
    const Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const auto fits = [&](const RowAccessor &row) {
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const Value v = orderable(m_fields.at(columns.at(i)).type, row.value(columns.at(i)));
            const Value &key = keys.at(i);
            // With partialKey each text field matches by its beginning, not just the last one;
            // other types must be equal.
            if (options.partialKey && key.typeId() == QMetaType::QString && v.typeId() == QMetaType::QString) {
                if (!v.toString().startsWith(key.toString(), cs))
                    return false;
            } else if (compareValues(v, key, {options.caseInsensitive}) != 0) {
                return false;
            }
        }
        return true;
    };
    // The store scans in natural order but the answer is the first hit in view order,
    // so collect the hits, unless the view is the whole table in natural order.
    const bool wholeTable = m_orderColumns.isEmpty() && !m_hasRange && !activeFilter();
    std::unordered_set<RowId> hits;
    const auto visit = [&](RowId id, const RowAccessor &row) {
        if (!fits(row))
            return true;
        hits.insert(id);
        // False ends the scan. In the whole table in natural order the first hit is already the
        // answer; otherwise later hits may stand earlier in the view.
        return !wholeTable;
    };
    QList<IndexCondition> conditions;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const bool prefix = options.partialKey && keys.at(i).typeId() == QMetaType::QString;
        // A prefix or a null key cannot be put as an equality, so only `fits` decides on it.
        if (!prefix && keys.at(i).isValid())
            conditions.append({columns.at(i), IndexCondition::Op::Eq, keys.at(i)});
    }
    if (!scanWhere(conditions, visit))
        return false;
    // If the store finds rows 3 and 7 and the view lists 7 first, the cursor goes to 7. Hits that
    // the filter or range excludes are not in the view and are passed over.
    for (size_t i = 0; i < m_view.size() && !hits.empty(); ++i) {
        if (hits.count(m_view[i].row)) {
            moveTo(qsizetype(i));
            m_eof = m_bof = false;
            return true;
        }
    }
    return false;
}

// --- editing -----------------------------------------------------------------

bool Dataset::append()
{
    if (!isOpen())
        return setError(QStringLiteral("the table is not open"));
    if (!leaveEditing())
        return false;
    m_buffer = storeNewRecord();
    // Nothing is written or locked until post(). The resize gives every field number a place in
    // the buffer, even if the store hands back a shorter record.
    m_buffer.resize(m_fields.size());
    m_before.clear();
    m_editRow = -1;
    m_state = State::Insert;
    return true;
}

bool Dataset::edit()
{
    if (!isOpen())
        return setError(QStringLiteral("the table is not open"));
    // A second call must not read the row again, as that would overwrite what has been typed.
    if (m_state == State::Edit || m_state == State::Insert)
        return true;
    if (!ensureView())
        return false;
    const RowId row = currentRow();
    if (row < 0)
        return setError(QStringLiteral("there is no current row to edit"));
    if (!callStore([&] { return storeLock(row); }, QStringLiteral("the row is locked by another user")))
        return false;
    // Read afresh under the lock: the view may be older than another writer's change.
    Record rec;
    if (!callStore([&] { return storeRead(row, &rec); }, QStringLiteral("the row could not be read"))) {
        storeUnlock(row);
        return false;
    }
    rec.resize(m_fields.size());
    m_buffer = rec;
    // This copy stays as read while m_buffer changes; storeUpdate gets both, and storeDelete gets
    // it when the row is removed during an edit.
    m_before = rec;
    m_editRow = row;
    m_state = State::Edit;
    // After a cancel() the row is then read again, not shown from a cache older than the lock.
    m_cacheRow = -1;
    return true;
}

bool Dataset::setValue(int field, const Value &value)
{
    if (m_state != State::Edit && m_state != State::Insert)
        return setError(QStringLiteral("the table is not being edited"));
    if (field < 0 || field >= m_fields.size())
        return setError(QStringLiteral("no field number %1").arg(field));
    Value stored;
    QString error;
    // A value that does not fit the field is refused and the buffer keeps the one before.
    if (!coerceValue(m_fields.at(field), value, &stored, &error))
        return setError(error);
    m_buffer[field] = stored;
    return true;
}

bool Dataset::setValue(QStringView field, const Value &value)
{
    const int index = fieldIndex(field);
    if (index < 0)
        return setError(QStringLiteral("no field \"%1\"").arg(field));
    return setValue(index, value);
}

bool Dataset::post()
{
    if (m_state == State::Inactive)
        return setError(QStringLiteral("the table is not open"));
    if (m_state == State::Browse)
        return true;
    // Where to stand if the posted row leaves the view (filter, range): for an edit the
    // row that follows it, as after a delete; for a new row the row the user was on.
    RowId previous = wantedRow();
    if (m_state == State::Edit && m_viewValid) {
        // In a view of five rows, editing index 2 keeps index 3 as the fallback; editing index 4,
        // the last, keeps index 3 as well.
        const qsizetype at = viewIndexOf(m_editRow);
        const qsizetype size = qsizetype(m_view.size());
        if (at >= 0 && size > 1)
            previous = m_view[size_t(at + 1 < size ? at + 1 : at - 1)].row;
    }
    RowId placed = -1;
    if (m_state == State::Insert) {
        // A failed write returns with state and buffer unchanged, and an edited row stays locked,
        // so the user can correct the entry and post again or cancel.
        if (!callStore([&] { return storeInsert(m_buffer, &placed); }, QStringLiteral("the new row could not be written")))
            return false;
    } else {
        if (!callStore([&] { return storeUpdate(m_editRow, m_before, m_buffer, &placed); },
                       QStringLiteral("the row could not be written")))
            return false;
        storeUnlock(m_editRow);
    }
    m_state = State::Browse;
    m_buffer.clear();
    m_before.clear();
    m_editRow = -1;
    // The store says where the row now lives, which may be under another id than before, so the
    // rebuild looks for that id.
    m_keepRow = placed;
    m_keepFallback = previous;
    m_cacheRow = -1;
    invalidateView();
    return true;
}

void Dataset::cancel()
{
    // Only an edit holds a lock; a new row has no id yet. The view stays valid, as nothing was
    // written.
    if (m_state == State::Edit)
        storeUnlock(m_editRow);
    if (m_state == State::Edit || m_state == State::Insert)
        m_state = State::Browse;
    m_buffer.clear();
    m_before.clear();
    m_editRow = -1;
}

bool Dataset::remove()
{
    if (!isOpen())
        return setError(QStringLiteral("the table is not open"));
    if (m_state == State::Insert) {
        // The new row was never written: deleting it is dropping it.
        cancel();
        return true;
    }
    // During an edit the lock and the earlier contents are already at hand; otherwise both are
    // fetched below.
    RowId row = m_editRow;
    Record before = m_before;
    const bool locked = m_state == State::Edit;
    if (!locked) {
        if (!ensureView())
            return false;
        row = currentRow();
        if (row < 0)
            return setError(QStringLiteral("there is no current row to delete"));
        if (!callStore([&] { return storeLock(row); }, QStringLiteral("the row is locked by another user")))
            return false;
        if (!callStore([&] { return storeRead(row, &before); }, QStringLiteral("the row could not be read"))) {
            storeUnlock(row);
            return false;
        }
    }
    if (!callStore([&] { return storeDelete(row, before); }, QStringLiteral("the row could not be deleted"))) {
        // Only a lock taken by this call is given back. A row that was being edited keeps its lock
        // and its buffer, and the edit goes on.
        if (!locked)
            storeUnlock(row);
        return false;
    }
    storeUnlock(row);
    m_state = State::Browse;
    m_buffer.clear();
    m_before.clear();
    m_editRow = -1;
    m_cacheRow = -1;
    // Taking the row out of the view is all a delete changes in it; rebuilding here
    // would make a loop that empties a table quadratic.
    const qsizetype at = !m_viewValid ? -1 : (currentRow() == row ? m_pos : viewIndexOf(row));
    // Either the row is not in the view or the view is due for a rebuild anyway.
    if (at < 0)
        return true;
    m_view.erase(m_view.begin() + at);
    if (m_view.empty()) {
        m_pos = -1;
        m_eof = m_bof = true;
    } else {
        // The row after the deleted one takes its place, or the new last row.
        moveTo(std::min(at, qsizetype(m_view.size()) - 1));
        m_eof = m_bof = false;
    }
    return true;
}

} // namespace trovix::data
