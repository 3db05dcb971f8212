/*
 * Reads and writes one Paradox table for the common cursor, naming a row by the byte offset of its
 * record in the file. A scan walks the records under a shared lock and keeps a tag of the header,
 * which the staleness check later compares with a fresh one. Single reads come from a run of
 * blocks held in memory while the watched header bytes stay the same, and otherwise from the file
 * under the lock. Taking a record lock makes the next full read bypass those blocks.
 */
#include "data/paradox/pxtable.h"

#include "data/paradox/pxdiskindex.h"
#include "data/paradox/pxmemindex.h"
#include "data/paradox/pxfielddecode.h"

#include <QDir>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace trovix::data {

using paradox::PxFile;

namespace {

// Lends the visitor one record at a time without decoding the whole row. It borrows both the file
// and the record bytes, so set() must come before value(), and the bytes must outlive the calls
// that use them.
class RawRow : public RowAccessor {
public:
    RawRow(PxFile &file) : m_file(file), m_fields(file.fields()), m_codePage(file.codePage())
    {
        // Worked out once per scan, so that value() need not test the field type again for each
        // row.
        for (const paradox::PxField &f : m_fields)
            m_blob.push_back(isBlobType(f.def.type));
    }
    void set(const uchar *record) { m_record = record; }
    // A filter asks for a field of every row of the table; fixed-size fields are
    // decoded here directly, blobs need the file.
    Value value(int field) const override
    {
        if (m_blob[size_t(field)])
            return m_file.decodeField(m_record, field);
        const paradox::PxField &f = m_fields.at(field);
        return paradox::decodeFieldValue(f.def.type, f.def.size, m_record + f.offset, m_codePage);
    }

private:
    PxFile &m_file;
    const QList<paradox::PxField> &m_fields;
    const paradox::CodePage *m_codePage;
    std::vector<bool> m_blob;
    const uchar *m_record = nullptr;
};

// What changes in the header whenever any writer adds, moves or removes a record.
QByteArray stateTag(const paradox::PxHeader &h)
{
    // The colons keep neighbouring numbers apart: without them 1 then 23 would give the same tag
    // as 12 then 3.
    return QByteArray::number(h.numRecords) + ':' + QByteArray::number(h.fileBlocks) + ':'
           + QByteArray::number(h.firstBlock) + ':' + QByteArray::number(h.lastBlock) + ':'
           + QByteArray::number(h.autoInc) + ':' + QByteArray::number(h.firstFreeBlock) + ':'
           + QByteArray::number(h.usedBlocks) + ':' + QByteArray::number(h.changeCount);
}

} // namespace

PxTable::~PxTable() { close(); }

bool PxTable::exists(const QString &folder, const QString &fileName)
{
    return !PxFile::findFile(folder, fileName).isEmpty();
}

bool PxTable::create(const QString &folder, const QString &fileName, const FieldList &fields,
                     const paradox::CreateOptions &options, QString *error)
{
    return PxFile::create(QDir(folder).filePath(fileName), fields, options, error);
}

bool PxTable::open(const QString &folder, const QString &fileName, const OpenOptions &options)
{
    // Reopening starts from nothing: a record lock still held belongs to the old file and has to
    // be released there. If a later step fails, the table stays inactive.
    close();
    const QString path = PxFile::findFile(folder, fileName);
    if (path.isEmpty())
        return setError(QStringLiteral("%1: the table does not exist in %2").arg(fileName, folder));
    QString error;
    m_file.setLockWait(options.lockWaitMs);
    if (!m_file.open(path, !options.readOnly, options.password, &error))
        return setError(error);
    setFieldList(m_file.fieldDefs());
    // A real tag contains colons and so never equals an empty one. Until a scan succeeds, a header
    // that can be read therefore counts as changed.
    m_seenHeader.clear();
    m_watch.attach(path);
    m_hasBlobs = false;
    for (const paradox::PxField &f : m_file.fields())
        m_hasBlobs = m_hasBlobs || isBlobType(f.def.type);
    m_run = {};
    m_runHeader.clear();
    setActive(true);
    clearError();
    return true;
}

void PxTable::close()
{
    // Must come before the file is closed, since the lock is released through it. Ids are zero or
    // more; -1 means that no record is locked.
    if (m_lockedId >= 0)
        m_file.unlockRecord(m_lockedId);
    m_lockedId = -1;
    m_file.close();
    m_watch.detach();
    m_run = {};
    m_runHeader.clear();
    setActive(false);
}

bool PxTable::storeScan(const Visitor &visit)
{
    QString error;
    if (!m_file.lockShared(&error))
        return setError(error);
    bool ok = m_file.refreshHeader(nullptr, &error);
    if (ok) {
        RawRow row(m_file);
        ok = m_file.forEachRecord(
            [&](qint64 handle, const uchar *record) {
                row.set(record);
                return visit(handle, row);
            },
            &error);
    }
    // Remember which state of the table this view shows.
    m_seenHeader = ok ? stateTag(m_file.header()) : QByteArray();
    m_file.unlock();
    return ok || setError(error);
}

// A table that cannot be locked just now counts as unchanged, so the view stays as it is; one
// whose header cannot be read counts as changed.
bool PxTable::storeStale()
{
    QString error;
    if (!m_file.lockShared(&error))
        return false;
    const bool ok = m_file.refreshHeader(nullptr, &error);
    m_file.unlock();
    if (!ok)
        return true;
    return stateTag(m_file.header()) != m_seenHeader;
}

// Finds the record by arithmetic alone and returns a pointer into m_run, valid until the run is
// replaced. Anything that does not fit exactly gives null, never a guess.
const uchar *PxTable::recordInRun(RowId row) const
{
    const paradox::PxHeader &h = m_file.header();
    const qint64 bs = h.blockSize();
    const qint64 rs = h.recordSize;
    const qint64 rel = row - h.headerSize;
    // Asked for every row of a walk: three divisions of 32-bit numbers (a table has
    // at most 65535 blocks of 32 KiB) instead of seven of 64-bit ones.
    if (!m_run.count || rel < 0 || rel > qint64(UINT32_MAX) || bs <= 6 || rs <= 0)
        return nullptr;
    const quint32 bs32 = quint32(bs);
    const quint32 rs32 = quint32(rs);
    // With a header of 2048 bytes, blocks of 2048 and records of 100, row 4302 gives rel 2254, so
    // index 1 and block 2; 2254 - 2048 - 6 = 200 bytes into its data, which is record 2.
    const quint32 blockIndex = quint32(rel) / bs32;
    const quint32 b = blockIndex + 1;
    if (b < m_run.first || b >= m_run.first + m_run.count)
        return nullptr;
    const qint64 at = qint64(b - m_run.first) * bs;
    const qint64 inBlock = qint64(quint32(rel) - blockIndex * bs32) - 6;
    if (at + bs > m_run.bytes.size())
        return nullptr;
    const auto *blk = reinterpret_cast<const uchar *>(m_run.bytes.constData()) + at;
    // Bytes 4 and 5 of the block hold, low byte first, the offset of its last record from the
    // start of the data. It is signed: a negative value means the block has no record to serve.
    // With records of 100 bytes, 300 means records 0 to 3.
    const int add = qint16(quint16(blk[4] | (blk[5] << 8)));
    if (add < 0)
        return nullptr;
    const quint32 lastIndex = quint32(add) / rs32;
    // add a whole number of records, and the last one still inside the block.
    if (lastIndex * rs32 != quint32(add) || add + rs > bs - 6 || at + 6 + add + rs > m_run.validBytes)
        return nullptr;
    // The offset points into the six bytes that precede the records of a block.
    if (inBlock < 0)
        return nullptr;
    const quint32 index = quint32(inBlock) / rs32;
    // Refuses an offset in the middle of a record, and one past the last record, where the block
    // may still hold old bytes.
    if (index * rs32 != quint32(inBlock) || index > lastIndex)
        return nullptr;
    return blk + 6 + inBlock;
}

const uchar *PxTable::cachedRecord(RowId row)
{
    if (std::exchange(m_freshRead, false)) {
        m_run = {};
        return nullptr;
    }
    // An unchanged header is not enough: the row may lie in a block outside the run, and then a
    // new run is read around it.
    if (m_run.count && m_watch.same(m_runHeader)) {
        if (const uchar *r = recordInRun(row))
            return r;
    }
    QString error;
    if (!m_file.lockShared(&error))
        return nullptr;
    // Under the lock the header cannot change: what the watch sees now belongs to
    // the blocks read now.
    const QByteArray seen = m_watch.current();
    const bool ok = !seen.isEmpty() && m_file.refreshHeader(nullptr, &error) && m_file.readBlockRun(row, &m_run, &error);
    m_file.unlock();
    if (!ok) {
        m_run = {};
        return nullptr;
    }
    // Set only after the run was read in full, so that the blocks and the header bytes vouching
    // for them stay a pair.
    m_runHeader = seen;
    return recordInRun(row);
}

bool PxTable::storeReadField(RowId row, int field, Value *out, bool *supported)
{
    *supported = true;
    if (field < 0 || field >= m_file.fields().size())
        return setError(QStringLiteral("no field number %1").arg(field));
    // Only looked at, not cleared: the full read that has to follow must still see it and go past
    // the held blocks.
    const bool fresh = m_freshRead;
    const uchar *record = fresh ? nullptr : cachedRecord(row);
    if (!record || isBlobType(m_file.fields().at(field).def.type)) {
        // Blobs are read from the .MB under the lock; a row the blocks do not hold
        // is read the careful way, which also explains why it cannot be.
        *supported = false;
        return false;
    }
    const paradox::PxField &f = m_file.fields().at(field);
    *out = paradox::decodeFieldValue(f.def.type, f.def.size, record + f.offset, m_file.codePage());
    return true;
}

// Tries the held blocks first. If they lack the row or it does not decode, the error is dropped
// and the row is read again from the file, whose error is the one reported.
bool PxTable::storeRead(RowId row, Record *out)
{
    if (!m_freshRead) {
        if (const uchar *record = cachedRecord(row)) {
            // Blobs are read from the .MB under the lock, while the header still shows
            // the table whose blocks are held.
            bool served = false;
            QString decodeError;
            if (!m_hasBlobs) {
                const qsizetype n = m_file.fields().size();
                // Decoding in place needs one slot per field and a list nobody else shares; on a
                // shared one, data() would first copy all the old values.
                if (out->size() == n && out->isDetached()) {
                    // Each value made in its slot: assigning a returned one copied it
                    // through the stack, which cost more than decoding it.
                    m_file.decodeRecordInto(record, out->data(), &decodeError);
                } else {
                    *out = m_file.decodeRecord(record, &decodeError);
                }
                served = decodeError.isEmpty();
            } else if (m_file.lockShared(&decodeError)) {
                // Another writer may have come in between finding the record and getting this
                // lock. The record's blob references would then no longer match the .MB.
                if (m_watch.same(m_runHeader)) {
                    *out = m_file.decodeRecord(record, &decodeError);
                    served = decodeError.isEmpty();
                }
                m_file.unlock();
            }
            if (served)
                return true;
        }
    }
    QString error;
    if (!m_file.lockShared(&error))
        return setError(error);
    QByteArray bytes;
    // The bypass holds for one read, whether that succeeds or not. If the lock above is refused,
    // it stays set for the next attempt.
    const bool fresh = std::exchange(m_freshRead, false);
    bool ok = m_file.readRecord(row, &bytes, &error, fresh);
    if (ok) {
        QString decodeError;
        *out = m_file.decodeRecord(reinterpret_cast<const uchar *>(bytes.constData()), &decodeError);
        if (!decodeError.isEmpty()) {
            error = decodeError;
            ok = false;
        }
    }
    m_file.unlock();
    return ok || setError(error);
}

// Returning true with *used false means that no index fits and no row was visited, so the caller
// has to scan. On an error *used stays false as well, but the result is false.
bool PxTable::storeScanWhere(const QList<IndexCondition> &conditions, const Visitor &visit, bool *used)
{
    *used = false;
    m_lastIndexUse = IndexUse::None;
    paradox::PxIndexPlan plan;
    if (!m_indexUse || !planIndex(m_file.fields(), m_file.codePage(), conditions, &plan))
        return true;
    QString error;
    if (!m_file.lockShared(&error))
        return setError(error);
    bool ok = m_file.refreshHeader(nullptr, &error);
    std::vector<qint64> handles;
    // An index on disk in step with the table answers first; else one in memory.
    QString diskIndex;
    if (ok && paradox::lookupDiskIndex(m_file, plan, &handles, &diskIndex)) {
        m_lastIndexUse = IndexUse::OnDisk;
    } else if (ok) {
        // Drops whatever an unsuccessful lookup on disk may have left in the list.
        handles.clear();
        const std::shared_ptr<paradox::PxMemIndex> index = paradox::memIndexFor(m_file.path(), &plan);
        // Held over both update and lookup, so that no other thread alters the index between them.
        // Declared after the shared pointer, it is released before the index can go.
        QMutexLocker locker(&index->mutex());
        ok = index->update(m_file, &error);
        // With an empty plan no handles are collected: no row is visited, yet the index still
        // counts as used.
        if (ok && !plan.empty)
            handles = index->lookup(plan.low, plan.high);
        if (ok) {
            switch (index->lastUpdate()) {
            case paradox::PxMemIndex::Update::Current: m_lastIndexUse = IndexUse::Current; break;
            case paradox::PxMemIndex::Update::Appended: m_lastIndexUse = IndexUse::Appended; break;
            case paradox::PxMemIndex::Update::Built: m_lastIndexUse = IndexUse::Built; break;
            }
        }
    }
    if (ok) {
        RawRow row(m_file);
        QByteArray bytes;
        // The shared lock taken above is still held, so the offsets from the index stay good while
        // their records are read. A visitor that returns false ends the walk early, which is a
        // success and not an error.
        for (const qint64 handle : handles) {
            if (!(ok = m_file.readRecord(handle, &bytes, &error)))
                break;
            // Set anew after each read, because the buffer may have moved.
            row.set(reinterpret_cast<const uchar *>(bytes.constData()));
            if (!visit(handle, row))
                break;
        }
    }
    m_seenHeader = ok ? stateTag(m_file.header()) : QByteArray();
    m_file.unlock();
    if (!ok)
        return setError(error);
    *used = true;
    return true;
}

// Converts all values before the file is touched, so one that does not fit its field ends the call
// with nothing written.
bool PxTable::appendRecords(const QList<Record> &records)
{
    if (!isOpen())
        return setError(QStringLiteral("the table is not open"));
    QList<Record> stored;
    stored.reserve(records.size());
    const FieldList &defs = fields();
    for (const Record &r : records) {
        Record s(defs.size());
        // A record shorter than the field list leaves the remaining values NULL; surplus values
        // are ignored. With 5 fields, 3 values leave the last two NULL, and of 7 values the last
        // two are dropped.
        for (qsizetype i = 0; i < defs.size() && i < r.size(); ++i) {
            QString error;
            if (!coerceValue(defs.at(i), r.at(i), &s[i], &error))
                return setError(error);
        }
        stored.append(std::move(s));
    }
    QString error;
    if (!m_file.insertMany(stored, &error))
        return setError(error);
    invalidateView();
    return true;
}

bool PxTable::storeInsert(const Record &record, RowId *newRow)
{
    QString error;
    qint64 handle = 0;
    if (!m_file.insert(record, &handle, &error))
        return setError(error);
    *newRow = handle;
    return true;
}

// The record may end up at another offset, for instance when its key changes, so the caller goes
// on with *newRow, which is set only on success.
bool PxTable::storeUpdate(RowId row, const Record &before, const Record &after, RowId *newRow)
{
    QString error;
    qint64 handle = 0;
    if (!m_file.update(row, before, after, &handle, &error))
        return setError(error);
    *newRow = handle;
    return true;
}

bool PxTable::storeDelete(RowId row, const Record &before)
{
    QString error;
    return m_file.remove(row, before, &error) || setError(error);
}

// Keyed records move when others insert, so their lock follows the key; records of
// an unkeyed table stay where they were appended.
qint64 PxTable::lockId(RowId row)
{
    if (!m_file.isKeyed())
        return row;
    Record current;
    if (!storeRead(row, &current))
        return row;
    QByteArray key;
    // The separator keeps key parts apart: "ab" and "c" give other bytes than "a" and "bc".
    for (int i = 0; i < m_file.header().keyFields; ++i)
        key += current.at(i).toString().toUtf8() + '\x1f';
    // Keeping the low 48 bits makes the id zero or more, so it cannot be mistaken for the -1 of no
    // lock.
    return qint64(qHash(key) & 0x0000FFFFFFFFFFFFULL);
}

bool PxTable::storeLock(RowId row)
{
    const qint64 id = lockId(row);
    QString error;
    if (!m_file.lockRecord(id, &error, m_recordLockWaitMs))
        return setError(error);
    m_lockedId = id;
    // The record may have changed while the lock was awaited, so an edit must start from what the
    // file holds now.
    m_freshRead = true;
    return true;
}

// Uses the id stored when the lock was taken, not the row: an id worked out again after an edit of
// the key would be a different one.
void PxTable::storeUnlock(RowId)
{
    if (m_lockedId >= 0)
        m_file.unlockRecord(m_lockedId);
    m_lockedId = -1;
}

} // namespace trovix::data
