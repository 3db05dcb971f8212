#pragma once

#include <QString>
#include <QtGlobal>

namespace trovix::data {

// Byte-range locks that belong to an open file description (Linux OFD locks): every
// process of ours honours them, two opens in one process exclude each other like two
// processes do, and the kernel drops them when the holder dies. The ranges lie far
// beyond the end of any table, so they never cover data.
class RangeLock {
public:
    enum class Mode { Shared, Exclusive };
    // Waits for the lock when `wait` is true; otherwise fails at once when it is held.
    static bool lock(int fd, qint64 start, qint64 length, Mode mode, bool wait, QString *error);
    // Waits at most `timeoutMs` (without limit when negative), then fails with an error
    // that says how long it waited.
    static bool lockWithin(int fd, qint64 start, qint64 length, Mode mode, int timeoutMs, QString *error);
    static void unlock(int fd, qint64 start, qint64 length);
};

// Where the locks of a table file lie.
constexpr qint64 kTableLockOffset = qint64(1) << 60;
constexpr qint64 kRecordLockBase = kTableLockOffset + 16;
// Held shared by every open of a table; whoever must have the table to itself (making
// an index) takes it exclusive.
constexpr qint64 kOpenMarkOffset = kTableLockOffset + 2;

} // namespace trovix::data
