/*
 * Puts fcntl's open-file-description lock commands behind one blocking, one non-blocking and one
 * timed form. The timed form calls lock() without waiting in a loop and reads errno after each
 * refusal to decide whether to go on, so errno is part of what lock() hands back. Nothing is
 * remembered between calls: the caller keeps the descriptor and the range and passes them again to
 * unlock().
 */
#include "data/filelock.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace trovix::data {

bool RangeLock::lock(int fd, qint64 start, qint64 length, Mode mode, bool wait, QString *error)
{
    struct flock fl {};
    fl.l_type = mode == Mode::Exclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    // The OFD commands demand a zero l_pid; the kernel refuses the call with any other value.
    fl.l_pid = 0;
    for (;;) {
        if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0)
            return true;
        if (errno == EINTR)
            continue;
        const int cause = errno;
        if (error) {
            if (cause == EAGAIN || cause == EACCES)
                *error = QStringLiteral("locked by another user");
            else
                *error = QStringLiteral("cannot lock: %1").arg(QString::fromLocal8Bit(std::strerror(cause)));
        }
        errno = cause;      // lockWithin() tells a held lock from a failure by it
        return false;
    }
}

bool RangeLock::lockWithin(int fd, qint64 start, qint64 length, Mode mode, int timeoutMs, QString *error)
{
    if (timeoutMs < 0)
        return lock(fd, start, length, mode, true, error);
    // The kernel has no timed wait for these locks; polling with a growing pause costs
    // nothing while the lock is free and little while another writer holds it briefly.
    QElapsedTimer clock;
    clock.start();
    long pauseUs = 200;
    for (;;) {
        QString err;
        if (lock(fd, start, length, mode, false, &err))
            return true;
        if (errno != EAGAIN && errno != EACCES) {
            if (error)
                *error = err;
            return false;
        }
        // Checked after an attempt, so a timeout of 0 still tries once.
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0) {
            if (error)
                *error = QStringLiteral("locked by another program for more than %1 s")
                             .arg(QString::number(timeoutMs / 1000.0, 'g', 3));
            return false;
        }
        // The last pause is cut to the time left: with 3 ms to go, a pause of 12800 us becomes
        // 3000 us.
        const long us = std::min<long>(pauseUs, long(left) * 1000);
        struct timespec ts {us / 1000000, (us % 1000000) * 1000};
        ::nanosleep(&ts, nullptr);
        // The pauses run 200, 400, 800 us and so on to 12800, then stay at 20000.
        pauseUs = std::min<long>(pauseUs * 2, 20000);
    }
}

void RangeLock::unlock(int fd, qint64 start, qint64 length)
{
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    while (::fcntl(fd, F_OFD_SETLK, &fl) != 0 && errno == EINTR) {
    }
}

} // namespace trovix::data
