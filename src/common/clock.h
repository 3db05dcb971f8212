#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace trovix {

// Today and now for the whole terminal. Logic asks the clock, never QDateTime directly,
// so that tests can pin the time of day (shift changes, midnight, month ends).
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const;
    QDate today() const { return now().date(); }
    QTime time() const { return now().time(); }

    // The clock every part of the terminal uses. Never null.
    static Clock &instance();
    // Replaces the process clock; pass nullptr to return to the system clock.
    static void install(Clock *clock);
};

// A clock that stands still until it is moved.
class FixedClock : public Clock {
public:
    explicit FixedClock(QDateTime at) : m_now(std::move(at)) {}
    QDateTime now() const override { return m_now; }
    void set(const QDateTime &at) { m_now = at; }
    void advance(qint64 msecs) { m_now = m_now.addMSecs(msecs); }

private:
    QDateTime m_now;
};

} // namespace trovix
