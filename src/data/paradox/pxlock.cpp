#include "data/paradox/pxfile_p.h"
#include "data/filelock.h"

#include <QElapsedTimer>

#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace trovix::data::paradox {

namespace {

// A waiter polls for the table lock; a program that writes one record after another
// lets go of it only for moments and would keep every waiter out for as long as it goes
// on. So a waiter marks itself on a byte of its own, and a writer that finds the mark
// lets it in first (for a short while at most: a waiter that died leaves no mark, but
// one that is slow must not stop the writer for good).
constexpr qint64 kWaiterOffset = kTableLockOffset + 1;
constexpr int kYieldToWaiterMs = 100;

bool someoneWaits(int fd)
{
    if (!RangeLock::lock(fd, kWaiterOffset, 1, RangeLock::Mode::Exclusive, false, nullptr))
        return true;
    RangeLock::unlock(fd, kWaiterOffset, 1);
    return false;
}

bool takeTableLock(PxFile::Impl &d, int fd, RangeLock::Mode mode, QString *error)
{
    if (mode == RangeLock::Mode::Exclusive) {
        QElapsedTimer yielded;
        yielded.start();
        while (someoneWaits(fd) && yielded.elapsed() < kYieldToWaiterMs) {
            struct timespec ts {0, 1000000};
            ::nanosleep(&ts, nullptr);
        }
    }
    if (RangeLock::lock(fd, kTableLockOffset, 1, mode, false, nullptr))
        return true;
    const bool marked = RangeLock::lock(fd, kWaiterOffset, 1, RangeLock::Mode::Shared, false, nullptr);
    QString err;
    const bool ok = RangeLock::lockWithin(fd, kTableLockOffset, 1, mode, d.lockWaitMs, &err);
    if (marked)
        RangeLock::unlock(fd, kWaiterOffset, 1);
    if (ok)
        return true;
    return d.fail(error, QStringLiteral("the table is %1; %2")
                             .arg(err, mode == RangeLock::Mode::Exclusive ? QStringLiteral("nothing was written")
                                                                          : QStringLiteral("it cannot be read now")));
}

} // namespace

bool PxFile::Impl::handleJournalAsReader(QString *error)
{
    // Rolled back through an open of our own that may write, under the exclusive lock
    // every writer takes; whatever stops that (no right to write, a writer that came
    // meanwhile and holds the lock) leaves reading around the journal.
    const QString folder = QFileInfo(path).path();
    if (mayRepair && ::access(QFile::encodeName(path).constData(), W_OK) == 0
        && ::access(QFile::encodeName(folder).constData(), W_OK) == 0) {
        const int rw = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        if (rw >= 0) {
            QString err;
            if (RangeLock::lockWithin(rw, kTableLockOffset, 1, RangeLock::Mode::Exclusive, lockWaitMs, &err)) {
                if (journalExists())
                    rollBack(&err);
                RangeLock::unlock(rw, kTableLockOffset, 1);
            }
            ::close(rw);
        }
    }
    if (!takeTableLock(*this, fd, RangeLock::Mode::Shared, error))
        return false;
    Journal j;
    bool found = false;
    if (journalExists()) {
        QFile jf(journalPath);
        // A journal that is not whole was cut short before its writer touched the table.
        found = jf.open(QIODevice::ReadOnly) && j.parse(jf.readAll());
        // Read around it only when the files are as its write left them; else another
        // program has written since, and the files as they are are the table.
        if (found) {
            const QString paths[3] = {path, PxFile::companion(path, QStringLiteral(".MB")),
                                      PxFile::companion(path, QStringLiteral(".PX"))};
            const QString differs = j.knowsWritten ? j.differences(paths)
                                                   : QStringLiteral("the journal does not say what its write put into the files");
            if (!differs.isEmpty()) {
                // Where nothing within the old ends changed, the files are the table as
                // it was, with nothing to read around and nothing to report.
                if (!j.untouchedWithinOldEnds(paths))
                    journalConflict = differs;
                found = false;
            }
        }
    }
    if (found != overlay || found) {
        overlay = found;
        before = found ? j : Journal();
        dropCache();
        if (mbFd >= 0) {
            ::close(mbFd);
            mbFd = -1;
        }
    }
    return true;
}

bool PxFile::Impl::lock(bool exclusive, QString *error)
{
    if (lockDepth > 0) {
        if (exclusive && !lockExclusive)
            return fail(error, QStringLiteral("internal: lock upgrade while reading"));
        ++lockDepth;
        return true;
    }
    const auto mode = exclusive ? RangeLock::Mode::Exclusive : RangeLock::Mode::Shared;
    if (!takeTableLock(*this, fd, mode, error))
        return false;
    if (!writable) {
        if (journalExists() || overlay) {
            RangeLock::unlock(fd, kTableLockOffset, 1);
            if (!handleJournalAsReader(error))
                return false;
        }
    } else if (journalExists()) {
        if (!exclusive) {
            RangeLock::unlock(fd, kTableLockOffset, 1);
            if (!takeTableLock(*this, fd, RangeLock::Mode::Exclusive, error))
                return false;
        }
        if (journalExists() && !rollBack(error)) {
            RangeLock::unlock(fd, kTableLockOffset, 1);
            return false;
        }
        if (!exclusive) {
            RangeLock::unlock(fd, kTableLockOffset, 1);
            if (!takeTableLock(*this, fd, mode, error))
                return false;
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
void PxFile::setLockWait(int milliseconds) { d->lockWaitMs = milliseconds; }
void PxFile::setMayRepair(bool mayRepair) { d->mayRepair = mayRepair; }

bool PxFile::lockRecord(qint64 id, QString *error, int waitMs)
{
    QString err;
    const qint64 at = kRecordLockBase + (id & 0x00FFFFFFFFFFFFFFLL);
    const auto mode = d->writable ? RangeLock::Mode::Exclusive : RangeLock::Mode::Shared;
    const bool locked = waitMs > 0 ? RangeLock::lockWithin(d->fd, at, 1, mode, waitMs, &err)
                                   : RangeLock::lock(d->fd, at, 1, mode, false, &err);
    if (!locked)
        return d->fail(error, QStringLiteral("record %1").arg(err));
    return true;
}

void PxFile::unlockRecord(qint64 id)
{
    RangeLock::unlock(d->fd, kRecordLockBase + (id & 0x00FFFFFFFFFFFFFFLL), 1);
}

} // namespace trovix::data::paradox
