#pragma once

#include <QByteArray>
#include <QString>

namespace trovix::data::paradox {

// The counters at the start of a table's header, readable without a lock and without
// a system call: every writer, ours or another program's, changes them with every
// write (record and block counts, the chain's ends, the change count), and writes
// them last. A cursor that finds them as they were when it read a run of blocks may
// go on serving those blocks: a write that has not reached the header yet is one the
// cursor would not see under a lock either.
class PxHeaderWatch {
public:
    static constexpr int kWatchedBytes = 0x58;

    PxHeaderWatch() = default;
    ~PxHeaderWatch();
    PxHeaderWatch(const PxHeaderWatch &) = delete;
    PxHeaderWatch &operator=(const PxHeaderWatch &) = delete;

    bool attach(const QString &path);
    void detach();
    bool attached() const { return m_fd >= 0; }

    // The watched bytes as the file holds them now; empty when they cannot be read.
    QByteArray current() const;
    // Whether they still are `seen` (which current() gave).
    bool same(const QByteArray &seen) const;

private:
    int m_fd = -1;
    const uchar *m_map = nullptr;   // the file's first page, shared with every writer
};

} // namespace trovix::data::paradox
