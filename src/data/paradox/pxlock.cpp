#include "data/paradox/pxfile_p.h"
#include "data/filelock.h"

namespace trovix::data::paradox {

bool PxFile::Impl::lock(bool exclusive, QString *error)
{
    if (lockDepth > 0) {
        if (exclusive && !lockExclusive)
            return fail(error, QStringLiteral("internal: lock upgrade while reading"));
        ++lockDepth;
        return true;
    }
    QString err;
    const auto mode = exclusive ? RangeLock::Mode::Exclusive : RangeLock::Mode::Shared;
    if (!RangeLock::lock(fd, kTableLockOffset, 1, mode, true, &err))
        return fail(error, err);
    if (journalExists()) {
        if (!writable) {
            RangeLock::unlock(fd, kTableLockOffset, 1);
            return fail(error, QStringLiteral("an interrupted write must be rolled back; open the table for writing"));
        }
        if (!exclusive)
            RangeLock::unlock(fd, kTableLockOffset, 1);
        if ((!exclusive && !RangeLock::lock(fd, kTableLockOffset, 1, RangeLock::Mode::Exclusive, true, &err))) 
            return fail(error, err);
        if (journalExists() && !rollBack(error)) {
            RangeLock::unlock(fd, kTableLockOffset, 1);
            return false;
        }
        if (!exclusive) {
            RangeLock::unlock(fd, kTableLockOffset, 1);
            if (!RangeLock::lock(fd, kTableLockOffset, 1, mode, true, &err))
                return fail(error, err);
        }
    }
    lockDepth = 1;
    lockExclusive = exclusive;
    return true;
}

void PxFile::Impl::unlock()
{
    if (lockDepth > 0 && --lockDepth == 0)
        RangeLock::unlock(fd, kTableLockOffset, 1);
}

bool PxFile::lockShared(QString *error) { return d->lock(false, error); }
void PxFile::unlock() { d->unlock(); }

bool PxFile::lockRecord(qint64 id, QString *error)
{
    QString err;
    if (!RangeLock::lock(d->fd, kRecordLockBase + (id & 0x00FFFFFFFFFFFFFFLL), 1,
                         d->writable ? RangeLock::Mode::Exclusive : RangeLock::Mode::Shared, false, &err))
        return d->fail(error, QStringLiteral("record %1").arg(err));
    return true;
}

void PxFile::unlockRecord(qint64 id)
{
    RangeLock::unlock(d->fd, kRecordLockBase + (id & 0x00FFFFFFFFFFFFFFLL), 1);
}

} // namespace trovix::data::paradox
