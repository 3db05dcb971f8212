#pragma once

#include "data/dataset.h"

#include <optional>

namespace trovix::data {

// An in-memory table with field definitions set at run time: the work tables that
// pages fill when they open and clear when they close (resident list, catalogue copies,
// planned services, medication work lists ...).
class MemTable : public Dataset {
public:
    MemTable() = default;
    explicit MemTable(FieldList fields);

    void setFields(FieldList fields);          // only while closed
    bool open();
    void close();                              // drops rows, indexes, range and filter
    void clear();                              // drops the rows, stays open

    // Copies every row of `source` (its current view, from the first row) into this
    // table, matching fields by name; fields the source lacks stay NULL. With no
    // fields set yet, takes the source's field list.
    bool loadFrom(Dataset &source);

protected:
    bool storeScan(const Visitor &visit) override;
    bool storeRead(RowId row, Record *out) override;
    bool storeInsert(const Record &record, RowId *newRow) override;
    bool storeUpdate(RowId row, const Record &before, const Record &after, RowId *newRow) override;
    bool storeDelete(RowId row, const Record &before) override;

private:
    std::vector<std::optional<Record>> m_rows;
    FieldList m_pendingFields;
};

} // namespace trovix::data
