#include "data/paradox/pxtable.h"

#include <QDir>

#include <cstring>
#include <utility>
#include <vector>

namespace trovix::data {

using paradox::PxFile;

namespace {

class RawRow : public RowAccessor {
public:
    RawRow(PxFile &file) : m_file(file), m_fields(file.fields()), m_codePage(file.codePage())
    {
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
        return paradox::decodeFixed(f.def.type, f.def.size, m_record + f.offset, m_codePage);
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
    close();
    const QString path = PxFile::findFile(folder, fileName);
    if (path.isEmpty())
        return setError(QStringLiteral("%1: the table does not exist in %2").arg(fileName, folder));
    QString error;
    m_file.setLockWait(options.lockWaitMs);
    if (!m_file.open(path, !options.readOnly, options.password, &error))
        return setError(error);
    setFieldList(m_file.fieldDefs());
    m_seenHeader.clear();
    setActive(true);
    clearError();
    return true;
}

void PxTable::close()
{
    if (m_lockedId >= 0)
        m_file.unlockRecord(m_lockedId);
    m_lockedId = -1;
    m_file.close();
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

bool PxTable::storeRead(RowId row, Record *out)
{
    QString error;
    if (!m_file.lockShared(&error))
        return setError(error);
    QByteArray bytes;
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

bool PxTable::storeInsert(const Record &record, RowId *newRow)
{
    QString error;
    qint64 handle = 0;
    if (!m_file.insert(record, &handle, &error))
        return setError(error);
    *newRow = handle;
    return true;
}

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
    for (int i = 0; i < m_file.header().keyFields; ++i)
        key += current.at(i).toString().toUtf8() + '\x1f';
    return qint64(qHash(key) & 0x0000FFFFFFFFFFFFULL);
}

bool PxTable::storeLock(RowId row)
{
    const qint64 id = lockId(row);
    QString error;
    if (!m_file.lockRecord(id, &error))
        return setError(error);
    m_lockedId = id;
    m_freshRead = true;
    return true;
}

void PxTable::storeUnlock(RowId)
{
    if (m_lockedId >= 0)
        m_file.unlockRecord(m_lockedId);
    m_lockedId = -1;
}

} // namespace trovix::data
