#pragma once

#include "data/dataset.h"
#include "data/paradox/pxfile.h"
#include "data/paradox/pxheaderwatch.h"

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

    // Writes many records at once (planning transfers, generated tables): one lock and
    // one journal, all of them or none. Values are taken as setValue() takes them.
    bool appendRecords(const QList<Record> &records);

    // Filters, ranges and locates go through an index where one serves them; off,
    // every row is tested (what the tests compare against).
    void setIndexUse(bool on) { m_indexUse = on; }
    // How long edit() waits for a row that another user holds locked (0: it fails at
    // once), for a read-modify-write that must wait its turn rather than give up.
    void setRecordLockWait(int milliseconds) { m_recordLockWaitMs = milliseconds; }
    // How the last filtered view, range or locate was answered: not by an index, by
    // one on disk, or by the one in memory as it was, brought up to date from the
    // appended records, or built anew.
    enum class IndexUse { None, Current, Appended, Built, OnDisk };
    IndexUse lastIndexUse() const { return m_lastIndexUse; }

protected:
    bool storeScan(const Visitor &visit) override;
    bool storeRead(RowId row, Record *out) override;
    bool storeReadField(RowId row, int field, Value *out, bool *supported) override;
    bool storeScanWhere(const QList<IndexCondition> &conditions, const Visitor &visit, bool *used) override;
    bool storeInsert(const Record &record, RowId *newRow) override;
    bool storeUpdate(RowId row, const Record &before, const Record &after, RowId *newRow) override;
    bool storeDelete(RowId row, const Record &before) override;
    bool storeLock(RowId row) override;
    void storeUnlock(RowId row) override;
    bool storeStale() override;
    qsizetype storeRowCountHint() const override { return qsizetype(m_file.recordCountHint()); }

private:
    qint64 lockId(RowId row);
    // The record at `row` from the blocks read last, while the header shows the table
    // as it was then; else reads the blocks around it under one lock. Null when the
    // row cannot be served so (the caller reads it the careful way for the message).
    const uchar *cachedRecord(RowId row);
    const uchar *recordInRun(RowId row) const;

    paradox::PxFile m_file;
    QByteArray m_seenHeader;
    qint64 m_lockedId = -1;
    bool m_freshRead = false;     // the next read follows a record lock: bypass the read-ahead
    paradox::PxHeaderWatch m_watch;
    paradox::PxFile::BlockRun m_run;
    QByteArray m_runHeader;       // the watched header bytes when m_run was read
    bool m_hasBlobs = false;
    bool m_indexUse = true;
    int m_recordLockWaitMs = 0;
    IndexUse m_lastIndexUse = IndexUse::None;
};

} // namespace trovix::data
