#pragma once

#include <QString>

namespace trovix::data {

class PxTable;

// A lock on a name within one table, honoured by every process of ours, for a
// read-check-write that must not interleave with the same one elsewhere: "is there
// already a row like this? if not, add it" run on two terminals at the same moment
// would otherwise add it twice. The name need not be a row and locks none; callers
// that guard the same thing agree on the name.
//
// Held from construction until release() or destruction; the kernel drops it when the
// process dies, so a crash never leaves it behind.
class KeyLock {
public:
    // Waits up to `waitMs` for another holder of the same name to let go.
    KeyLock(PxTable &table, const QString &name, int waitMs);
    ~KeyLock();
    KeyLock(const KeyLock &) = delete;
    KeyLock &operator=(const KeyLock &) = delete;

    bool isHeld() const { return m_held; }
    // Why it is not held (the engine's text).
    QString error() const { return m_error; }
    void release();

    // The lock id of `name`: a space of its own, apart from the ids of rows and number
    // ranges, and the same in every process.
    static qint64 idOf(const QString &name);

private:
    PxTable *m_table;
    qint64 m_id;
    bool m_held = false;
    QString m_error;
};

} // namespace trovix::data
