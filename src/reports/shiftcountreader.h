#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>

namespace trovix::reports {

// Where the idle screen's counts are read: the tree and the terminal's client and
// station (the start parameters). The tables' password and lock wait are the
// installation's, as for the terminal's own session.
struct ShiftCountSource {
    QString programFolder;
    QString workFolder;
    QString clientNumber;
    QString stationNumber;
};

struct ShiftCounts {
    bool read = false;                       // false: the station or the inbox could not be read
    QList<QPair<QString, int>> perShift;     // the shifts the station runs, in their order
};

// What the idle screen shows of them: a heading line, then each shift with its count;
// empty when there is nothing to show (not read, or the station runs no shift).
QString idleCountsText(const ShiftCounts &counts);

// Reads the station's shifts and counts the unread messages to each, with a session of
// its own: blocking, for a thread that may wait on a share.
ShiftCounts readShiftCounts(const ShiftCountSource &source);

// The idle screen's reader: each read runs on a thread of its own, so that a share
// that stops answering holds up only that thread, never the window. A read still under
// way when the next is asked for is not doubled: the next waits for it to come back.
class ShiftCountReader {
public:
    ShiftCountReader();
    ~ShiftCountReader();

    // False when the last read has not come back yet.
    bool start(const ShiftCountSource &source);
    bool busy() const;
    // The result of the last read, once; nothing while it runs or when it was taken.
    std::optional<ShiftCounts> take();

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

} // namespace trovix::reports
