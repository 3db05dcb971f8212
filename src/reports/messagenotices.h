#pragma once

#include "reports/inboxcheck.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace trovix::reports {

struct NoticeIntervals {
    int noticeMs = kNoticeDelayMs;
    int periodicMs = kPeriodicCheckMs;
};

// The main window's timers of the message service and the appointment notice after
// login: the appointment and message start-up timers (500 ms, one shot), the periodic
// inbox check (every two minutes while a user is logged in) and, while nobody is, the
// refresh of the idle screen's shift counts at the same pace. What is done when they
// fire is the hooks'; this decides when.
class MessageNotices : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        std::function<void(InboxCheck::Ask ask)> checkInbox;
        std::function<void()> openAppointments;
        // A client and a user are set: the start-up timers do nothing otherwise.
        std::function<bool()> loggedIn;
        // Nobody is logged in: the idle screen's counts are read again.
        std::function<void()> refreshIdleCounts;
    };
    using Intervals = NoticeIntervals;

    explicit MessageNotices(Hooks hooks, Intervals intervals = {}, QObject *parent = nullptr);

    // The end of a login completion. The dialog login's question and appointments come
    // once the completion has returned, the question first.
    void loggedIn(const LoginNotices &notices);
    // The end of a logout (and the start of the program): every timer of the login
    // stops, the idle screen's counts are read and then kept fresh.
    void loggedOut();

    const QTimer &appointmentTimer() const { return m_appointment; }
    const QTimer &messageTimer() const { return m_message; }
    const QTimer &periodicTimer() const { return m_periodic; }
    const QTimer &idleTimer() const { return m_idle; }
    void setIntervals(Intervals intervals);

private:
    bool userSet() const { return m_hooks.loggedIn && m_hooks.loggedIn(); }
    void check(InboxCheck::Ask ask);

    Hooks m_hooks;
    QTimer m_appointment;
    QTimer m_message;
    QTimer m_periodic;
    QTimer m_idle;
    QTimer m_now;            // the dialog login's notices, after the completion
    LoginNotices m_pending;
};

} // namespace trovix::reports
