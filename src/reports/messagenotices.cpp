/*
 * Decides when the inbox is checked, the appointments are opened and the idle counts are
 * refreshed. loggedIn() and loggedOut() switch between the login timers and the idle timer. Each
 * timeout asks the loggedIn hook again before it acts, since the state may have changed while the
 * timer ran.
 */
#include "reports/messagenotices.h"

namespace trovix::reports {

MessageNotices::MessageNotices(Hooks hooks, Intervals intervals, QObject *parent)
    : QObject(parent), m_hooks(std::move(hooks))
{
    m_appointment.setSingleShot(true);
    m_message.setSingleShot(true);
    m_now.setSingleShot(true);
    // A delay of zero still waits for the event loop, so the notices come after loggedIn() has
    // returned.
    m_now.setInterval(0);
    setIntervals(intervals);
    connect(&m_appointment, &QTimer::timeout, this, [this] {
        if (userSet() && m_hooks.openAppointments)
            m_hooks.openAppointments();
    });
    connect(&m_message, &QTimer::timeout, this, [this] {
        if (userSet())
            check(InboxCheck::Ask::Yes);
    });
    connect(&m_periodic, &QTimer::timeout, this, [this] {
        if (userSet())
            check(InboxCheck::Ask::No);
    });
    connect(&m_idle, &QTimer::timeout, this, [this] {
        if (!userSet() && m_hooks.refreshIdleCounts)
            m_hooks.refreshIdleCounts();
    });
    connect(&m_now, &QTimer::timeout, this, [this] {
        // Copied and cleared before the hooks run: a login or logout during the question may write
        // m_pending, and clearing it afterwards would lose that.
        const LoginNotices pending = m_pending;
        m_pending = {};
        if (!userSet())
            return;
        if (pending.askNow)
            check(InboxCheck::Ask::Yes);
        // The answer to the question may have been the message window, which may have
        // ended with a logout.
        if (pending.openAppointmentsNow && userSet() && m_hooks.openAppointments)
            m_hooks.openAppointments();
    });
}

void MessageNotices::setIntervals(Intervals intervals)
{
    // Setting the interval of a running QTimer starts its wait anew.
    m_appointment.setInterval(intervals.noticeMs);
    m_message.setInterval(intervals.noticeMs);
    m_periodic.setInterval(intervals.periodicMs);
    m_idle.setInterval(intervals.periodicMs);
}

void MessageNotices::check(InboxCheck::Ask ask)
{
    if (m_hooks.checkInbox)
        m_hooks.checkInbox(ask);
}

void MessageNotices::loggedIn(const LoginNotices &notices)
{
    m_idle.stop();
    if (notices.countSilently)
        check(InboxCheck::Ask::No);
    if (notices.appointmentTimer)
        m_appointment.start();
    if (notices.messageTimer)
        m_message.start();
    if (notices.askNow || notices.openAppointmentsNow) {
        m_pending = notices;
        m_now.start();
    }
    if (notices.periodicCheck)
        m_periodic.start();
    else
        m_periodic.stop();
}

void MessageNotices::loggedOut()
{
    m_appointment.stop();
    m_message.stop();
    m_periodic.stop();
    // Stopped and cleared together, so that notices of the ended login cannot reach the next user.
    m_now.stop();
    m_pending = {};
    if (m_hooks.refreshIdleCounts)
        m_hooks.refreshIdleCounts();
    m_idle.start();
}

} // namespace trovix::reports
