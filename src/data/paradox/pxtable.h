#pragma once

#include "data/dataset.h"
#include "data/paradox/pxfile.h"

namespace trovix::data {

// A Paradox table behind the common cursor. Opened by folder and file name (matched
// without regard to case). The view is read under a shared table lock; a view
// re-reads itself when another writer has changed the table since.
class PxTable : public Dataset {
public:
    struct OpenOptions {
        QByteArray password;                 // checked against an encrypted table
        bool readOnly = false;
        int lockWaitMs = paradox::kDefaultLockWaitMs;   // negative: without limit
    };

    PxTable() = default;
    ~PxTable() override;

    bool open(const QString &folder, const QString &fileName) { return open(folder, fileName, OpenOptions()); }
    bool open(const QString &folder, const QString &fileName, const OpenOptions &options);
    void close();
    // Whether the table file is present in the folder (without regard to case).
    static bool exists(const QString &folder, const QString &fileName);
    static bool create(const QString &folder, const QString &fileName, const FieldList &fields,
                       const paradox::CreateOptions &options, QString *error);

    QString path() const { return m_file.path(); }
    paradox::PxFile &file() { return m_file; }

protected:
    bool storeScan(const Visitor &visit) override;
    bool storeRead(RowId row, Record *out) override;
    bool storeInsert(const Record &record, RowId *newRow) override;
    bool storeUpdate(RowId row, const Record &before, const Record &after, RowId *newRow) override;
    bool storeDelete(RowId row, const Record &before) override;
    bool storeLock(RowId row) override;
    void storeUnlock(RowId row) override;
    bool storeStale() override;

private:
    qint64 lockId(RowId row);

    paradox::PxFile m_file;
    QByteArray m_seenHeader;
    qint64 m_lockedId = -1;
    bool m_freshRead = false;     // the next read follows a record lock: bypass the read-ahead
};

} // namespace trovix::data
