#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QEvent;

namespace trovix::users {

// The logout of a wall terminal that nobody has touched for a while: a carer who walks
// away leaves her login open to whoever comes next. After the set minutes without any
// input a warning counts down; a touch (on the warning's "Weiterarbeiten" or anywhere)
// keeps the login, the end of the count asks for the logout. What the warning looks
// like and how the logout runs are the application's: this only tells when.
//
// Time is the terminal's Clock, so that a test can move it; the timer only makes the
// clock be looked at.
class AutoLogout : public QObject {
    Q_OBJECT

public:
    static constexpr int kWarningSeconds = 30;
    static constexpr int kTickMs = 1000;

    struct Options {
        std::function<int()> minutes;     // asked at every tick; 0 or less: never
        std::function<bool()> loggedIn;   // someone is at work here
        int tickMs = kTickMs;
    };

    enum class State {
        Off,         // nobody logged in, or no time set
        Counting,    // logged in, the time without input running
        Warning,     // the count-down on screen
        LoggingOut,  // the logout asked for; off again once nobody is logged in
    };

    explicit AutoLogout(Options options, QObject *parent = nullptr);
    ~AutoLogout() override;

    // Every touch, mouse button, key and wheel of the whole application is input.
    void watchApplication();
    // Input: the time without input begins again; a warning on screen ends.
    void activity();
    // The timer's look at the clock.
    void tick();

    State state() const { return m_state; }
    QDateTime lastInput() const { return m_lastInput; }
    // Whole seconds until the logout while the warning is up (rounded up).
    int secondsLeft() const;
    QTimer &timer() { return m_timer; }

    // Input that a person makes; what the program sends itself is not.
    static bool isInput(const QEvent *event);
    // The warning: since when nothing was touched, and what follows when.
    static QString warningText(int minutes, int secondsLeft);
    static QString warningTitle() { return QStringLiteral("Automatische Abmeldung"); }
    static QString keepWorkingCaption() { return QStringLiteral("Weiterarbeiten"); }
    // The event log's line before the "abgemeldet" of the logout.
    static QString eventText(int minutes);

Q_SIGNALS:
    void warningStarted(int minutes, int secondsLeft);
    void countdown(int secondsLeft);
    // A touch came, or the login ended some other way: the warning goes.
    void warningEnded();
    // The count is over: log out, as "Abmelden" does.
    void logoutDue(int minutes);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int minutes() const;
    bool loggedIn() const;
    int secondsLeftAt(const QDateTime &now) const;

    Options m_options;
    QTimer m_timer;
    State m_state = State::Off;
    QDateTime m_lastInput;
    QDateTime m_warningSince;
    int m_warnedMinutes = 0;
    bool m_filtering = false;
};

} // namespace trovix::users
