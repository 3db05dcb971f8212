/*
 * Works out the time shown on a time pad from the captions of its buttons. The caption lists name
 * the buttons, and press() recognises a caption by those same lists or by parsing it as a step,
 * then sets the hour, sets the minute or adds minutes. Nothing is stored here: each function takes
 * a time and returns the new one.
 */
#include "shell/timepadlogic.h"

#include "common/clock.h"

namespace trovix::shell::timepad {

namespace {

constexpr int kMinutesPerDay = 24 * 60;

// The remainder of a negative number is negative in C++, hence the second addition: 00:00 minus 5
// gives -5, then 1435, which is 23:55.
QTime fromMinutes(int minutes)
{
    const int wrapped = ((minutes % kMinutesPerDay) + kMinutesPerDay) % kMinutesPerDay;
    return QTime(wrapped / 60, wrapped % 60);
}

int toMinutes(const QTime &time) { return time.isValid() ? time.hour() * 60 + time.minute() : 0; }

// "+ 5 min" -> 5, "- 1 min" -> -1; 0 when the caption is no step.
int stepOf(const QString &caption)
{
    static const QLatin1String suffix(" min");
    if (caption.size() < 4 || !caption.endsWith(suffix))
        return 0;
    const QChar sign = caption.at(0);
    if ((sign != QLatin1Char('+') && sign != QLatin1Char('-')) || caption.at(1) != QLatin1Char(' '))
        return 0;
    bool ok = false;
    // Cuts out the digits between sign, blank and suffix: "+ 5 min" has 7 characters, so 7 - 2 - 4
    // leaves one, "5".
    const int amount = caption.mid(2, caption.size() - 2 - suffix.size()).toInt(&ok);
    if (!ok)
        return 0;
    return sign == QLatin1Char('+') ? amount : -amount;
}

} // namespace

// A requested 00:00 counts as no request and gives the current time, like an invalid one. Seconds
// are dropped.
QTime startTime(const QTime &requested, const Clock &clock)
{
    const QTime chosen = (!requested.isValid() || requested == QTime(0, 0)) ? clock.time() : requested;
    return QTime(chosen.hour(), chosen.minute());
}

QString text(const QTime &time) { return time.toString(QStringLiteral("HH:mm")); }

QTime withHour(const QTime &time, int hour)
{
    if (hour < 0 || hour > 23)
        return time;
    return QTime(hour, time.isValid() ? time.minute() : 0);
}

QTime withMinute(const QTime &time, int minute)
{
    if (minute < 0 || minute > 59)
        return time;
    return QTime(time.isValid() ? time.hour() : 0, minute);
}

QTime addMinutes(const QTime &time, int minutes) { return fromMinutes(toMinutes(time) + minutes); }

QStringList hourCaptions()
{
    QStringList captions;
    for (int hour = 0; hour < 24; ++hour)
        captions << QString::number(hour);
    return captions;
}

QStringList minuteCaptions()
{
    QStringList captions;
    for (int minute = 0; minute < 60; minute += 10)
        captions << QStringLiteral(":%1").arg(minute, 2, 10, QLatin1Char('0'));
    return captions;
}

QStringList stepCaptions()
{
    return {QStringLiteral("- 5 min"), QStringLiteral("- 1 min"), QStringLiteral("+ 1 min"),
            QStringLiteral("+ 5 min")};
}

QTime press(const QTime &time, const QString &caption)
{
    if (hourCaptions().contains(caption))
        return withHour(time, caption.toInt());
    if (minuteCaptions().contains(caption))
        return withMinute(time, caption.mid(1).toInt());
    // Step 0 means the caption was not understood, and the time is returned unchanged.
    if (const int step = stepOf(caption))
        return addMinutes(time, step);
    return time;
}

} // namespace trovix::shell::timepad
