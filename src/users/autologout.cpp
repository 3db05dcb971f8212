/*
 * Turns silence at the terminal into a logout request through a four-state machine. A repeating
 * timer drives tick(), which asks the two callbacks for login and time limit and compares the
 * clock with the last input or the start of the warning. An application-wide event filter feeds
 * activity(), which restarts the count or ends a warning. Results leave only as signals, and each
 * state change is made before its signal goes out, so a slot that calls back in meets the new
 * state.
 */
#include "users/autologout.h"

#include "common/clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>

namespace trovix::users {

namespace {

constexpr qint64 kWarningMs = qint64(AutoLogout::kWarningSeconds) * 1000;

QString minutesText(int minutes)
{
    return minutes == 1 ? QStringLiteral("1 Minute") : QStringLiteral("%1 Minuten").arg(minutes);
}

QString secondsText(int seconds)
{
    return seconds == 1 ? QStringLiteral("1 Sekunde") : QStringLiteral("%1 Sekunden").arg(seconds);
}

} // namespace

// The timer runs in every state, Off included, because a login is noticed only by polling the
// loggedIn callback.
AutoLogout::AutoLogout(Options options, QObject *parent) : QObject(parent), m_options(std::move(options))
{
    m_timer.setInterval(m_options.tickMs);
    connect(&m_timer, &QTimer::timeout, this, &AutoLogout::tick);
    m_timer.start();
}

AutoLogout::~AutoLogout()
{
    if (m_filtering && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void AutoLogout::watchApplication()
{
    if (m_filtering || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installEventFilter(this);
    m_filtering = true;
}

// Without a callback the limit is 0, which tick() treats as no automatic logout.
int AutoLogout::minutes() const
{
    return m_options.minutes ? m_options.minutes() : 0;
}

bool AutoLogout::loggedIn() const
{
    return m_options.loggedIn && m_options.loggedIn();
}

bool AutoLogout::isInput(const QEvent *event)
{
    // Events the program posts to itself are not a person at the screen.
    if (!event->spontaneous())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    case QEvent::MouseMove:
        // A finger drawn over a list; a pointer that merely rests where a window
        // appears is nobody.
        return static_cast<const QMouseEvent *>(event)->buttons() != Qt::NoButton;
    default:
        return false;
    }
}

bool AutoLogout::eventFilter(QObject *watched, QEvent *event)
{
    if (isInput(event))
        activity();
    // The base class returns false, so the touch that ends a warning still reaches the widget
    // under it.
    return QObject::eventFilter(watched, event);
}

void AutoLogout::activity()
{
    switch (m_state) {
    case State::Counting:
        m_lastInput = Clock::instance().now();
        break;
    case State::Warning:
        m_state = State::Counting;
        m_lastInput = Clock::instance().now();
        Q_EMIT warningEnded();
        break;
    // Off needs no time, since tick() sets it on entering Counting; in LoggingOut input comes too
    // late to take the request back.
    case State::Off:
    case State::LoggingOut:
        break;
    }
}

void AutoLogout::tick()
{
    const QDateTime now = Clock::instance().now();
    const bool working = loggedIn();
    const int limit = minutes();
    switch (m_state) {
    case State::Off:
        // The login, or the time set on the options page while she works: counted
        // from now.
        if (working && limit > 0) {
            m_state = State::Counting;
            m_lastInput = now;
        }
        return;
    case State::LoggingOut:
        // Staying here until the login is gone keeps logoutDue from being emitted again at each
        // tick.
        if (!working)
            m_state = State::Off;
        return;
    case State::Counting:
        if (!working || limit <= 0) {
            m_state = State::Off;
            return;
        }
        // A clock set back would otherwise keep the login open for as long again.
        if (now < m_lastInput)
            m_lastInput = now;
        // Widened to 64 bits before multiplying, as an int would overflow above 35791 minutes.
        if (m_lastInput.msecsTo(now) >= qint64(limit) * 60 * 1000) {
            m_state = State::Warning;
            m_warningSince = now;
            // Kept so that logoutDue names the limit that ran out, even if the setting changes
            // during the warning.
            m_warnedMinutes = limit;
            Q_EMIT warningStarted(limit, secondsLeftAt(now));
        }
        return;
    case State::Warning:
        if (!working || limit <= 0) {
            // With the limit switched off while someone works, the next tick moves Counting on to
            // Off.
            m_state = working ? State::Counting : State::Off;
            m_lastInput = now;
            Q_EMIT warningEnded();
            return;
        }
        // A clock set back restarts the full 30 seconds instead of stretching the warning.
        if (now < m_warningSince)
            m_warningSince = now;
        if (const int left = secondsLeftAt(now); left > 0) {
            Q_EMIT countdown(left);
            return;
        }
        m_state = State::LoggingOut;
        Q_EMIT logoutDue(m_warnedMinutes);
        return;
    }
}

int AutoLogout::secondsLeft() const
{
    return m_state == State::Warning ? secondsLeftAt(Clock::instance().now()) : 0;
}

int AutoLogout::secondsLeftAt(const QDateTime &now) const
{
    const qint64 remaining = kWarningMs - m_warningSince.msecsTo(now);
    // Rounded up, so 0 appears only when the time is really over: 12400 ms into the warning 17600
    // remain, giving 18599 / 1000 = 18.
    return remaining > 0 ? int((remaining + 999) / 1000) : 0;
}

QString AutoLogout::warningText(int minutes, int secondsLeft)
{
    return QStringLiteral("Seit %1 keine Eingabe.\nSie werden in %2 abgemeldet.")
        .arg(minutesText(minutes), secondsText(secondsLeft));
}

QString AutoLogout::eventText(int minutes)
{
    return QStringLiteral("Automatische Abmeldung nach %1 ohne Eingabe").arg(minutesText(minutes));
}

} // namespace trovix::users
