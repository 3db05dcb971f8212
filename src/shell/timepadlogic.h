#pragma once

#include <QString>
#include <QStringList>
#include <QTime>

namespace trovix {
class Clock;
}

namespace trovix::shell {

// The arithmetic behind the time pad. Times are whole minutes of one day; every
// move wraps around midnight because the pad chooses a time of day, never a date.
namespace timepad {

// A start time of 0 (midnight, or no time at all) means "now" by the terminal clock.
QTime startTime(const QTime &requested, const Clock &clock);

// hh:nn with leading zeros.
QString text(const QTime &time);

QTime withHour(const QTime &time, int hour);
QTime withMinute(const QTime &time, int minute);
QTime addMinutes(const QTime &time, int minutes);

// Captions of the pad's buttons, in the order they are laid out.
QStringList hourCaptions();     // "0" .. "23"
QStringList minuteCaptions();   // ":00" .. ":50"
QStringList stepCaptions();     // "- 5 min", "- 1 min", "+ 1 min", "+ 5 min"

// The time after pressing the button with `caption`; unknown captions change nothing.
QTime press(const QTime &time, const QString &caption);

} // namespace timepad
} // namespace trovix::shell
