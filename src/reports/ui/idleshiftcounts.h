#pragma once

#include "reports/shiftcountreader.h"

#include <QLabel>
#include <QTimer>

namespace trovix::reports::ui {

// A line at the foot of the idle screen: how many messages to each shift of the station
// are unread. Counts only: visitors see the idle screen. The counts are read on a
// thread of their own (ShiftCountReader), so a share that hangs never holds up the
// idle screen; the line keeps its last counts until a read comes back, and disappears
// when a read fails.
class IdleShiftCounts : public QLabel {
    Q_OBJECT

public:
    static constexpr int kPollMs = 50;

    IdleShiftCounts(QWidget *cover, ShiftCountSource source);

    // Starts a read unless one is under way.
    void refresh();
    bool reading() const { return m_reader.busy() || m_poll.isActive(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void collect();
    void place();

    ShiftCountSource m_source;
    ShiftCountReader m_reader;
    QTimer m_poll;
};

} // namespace trovix::reports::ui
