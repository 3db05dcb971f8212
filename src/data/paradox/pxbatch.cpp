// Reading for a cursor and writing many records at once: the two ways the engine
// saves a lock per record.

#include "data/paradox/pxfile_p.h"


namespace trovix::data::paradox {

bool PxFile::readBlockRun(qint64 handle, BlockRun *out, QString *error)
{
    const PxHeader &h = d->h;
    const qint64 rel = handle - h.headerSize;
    if (rel < 0 || h.blockSize() <= 0)
        return d->fail(error, QStringLiteral("record handle %1 is not in a block").arg(handle));
    const quint32 b = quint32(rel / h.blockSize()) + 1;
    if (!d->block(b, error))
        return false;
    // Handed over rather than shared: the next read-ahead then fills the buffer the
    // caller gave back instead of copying and reallocating a quarter megabyte.
    out->bytes.swap(d->cache);
    out->first = d->cacheFirst;
    out->count = d->cacheCount;
    out->validBytes = d->cacheValidBytes;
    d->dropCache();
    return true;
}

bool PxFile::insertMany(const QList<Record> &records, QString *error)
{
    if (!d->writable)
        return d->fail(error, QStringLiteral("the table is open read-only"));
    if (records.isEmpty())
        return true;
    // Nothing reaches the files before the commit: a record that fails leaves the
    // table as it was.
    return runWrite(*d, [&](Txn &t) {
        QByteArray rec;
        qint64 at = 0;
        for (qsizetype i = 0; i < records.size(); ++i) {
            if (!t.encode(records.at(i), &rec, error) || !t.insertRecord(rec, &at, error)) {
                if (error)
                    *error = QStringLiteral("record %1 of %2: %3").arg(i + 1).arg(records.size()).arg(*error);
                return false;
            }
        }
        // The change count goes up once per record written, as it does for records
        // written one by one: a reader keeping an index current tells appends from
        // other writes by it.
        if (t.header.size() > 0x2D)
            t.header[0x2D] = char(uchar(t.header[0x2D]) + uchar(records.size() - 1));
        return true;
    }, error);
}

} // namespace trovix::data::paradox
