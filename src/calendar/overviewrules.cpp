/*
 * Decides by date arithmetic alone what the overview lists; no function here opens a table, reads
 * the clock or keeps state between calls. Field values become dates in sensibleDate, birth dates
 * become this year's or next January's birthday in birthdayFrom, and DateWindow then sorts a day
 * into due, overdue or outside. Invalid dates are passed on as invalid and end up Outside.
 */
#include "calendar/overviewrules.h"

#include <QDateTime>

namespace trovix::calendar {

DateWindow::Place DateWindow::place(const QDate &date) const
{
    if (!date.isValid() || !today.isValid())
        return Place::Outside;
    if (date >= today && date <= today.addDays(aheadDays))
        return Place::Due;
    // On 10 March with backDays = 5, the 5th to the 9th are overdue; the 10th was already taken as
    // due.
    if (lookBack && date < today && date >= today.addDays(-backDays))
        return Place::Overdue;
    return Place::Outside;
}

QDate sensibleDate(const data::Value &value, bool *bad)
{
    if (bad)
        *bad = false;
    if (data::isNull(value))
        return {};
    QDate d;
    if (value.typeId() == QMetaType::QDate)
        d = value.toDate();
    else if (value.typeId() == QMetaType::QDateTime)
        d = value.toDateTime().date();
    else
        d = QDate::fromString(value.toString().trimmed(), QStringLiteral("dd.MM.yyyy"));
    if (d.isValid() && d.year() >= 1 && d.year() <= 9999)
        return d;
    // An empty text is a blank field and not an error, while text that does not parse as
    // dd.MM.yyyy is reported.
    if (bad && !(value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty()))
        *bad = true;
    return {};
}

QDate birthdayFrom(const QDate &birth, const QDate &today)
{
    if (!birth.isValid() || !today.isValid())
        return {};
    int year = today.year();
    if (today.month() == 12 && birth.month() == 1)
        ++year;
    int day = birth.day();
    if (birth.month() == 2 && day == 29 && !QDate::isLeapYear(year))
        day = 28;
    return QDate(year, birth.month(), day);
}

bool absentThroughout(int days, const QDate &today, const std::function<bool(const QDate &)> &absentOn)
{
    if (days < 1 || !today.isValid())
        return false;
    int run = 0;
    for (QDate d = today.addDays(-(days - 1)); d <= today; d = d.addDays(1))
        run = absentOn(d) ? run + 1 : 0;
    // A present day resets the run, so it reaches `days` only if every day was an absence.
    return run >= days;
}

bool windowReachesPreviousMonth(int days, const QDate &today)
{
    const QDate first = today.addDays(-(days - 1));
    return first.month() != today.month() || first.year() != today.year();
}

std::optional<StoolFinding> missingStool(const QDate &lastStool, const QDate &lastBalance, const QDate &today, int days)
{
    const QDate limit = today.addDays(-days);
    // The limit itself is not recent: on 10 March with days = 3, 8 March is recent, 7 March gives
    // a finding with daysAgo = 3.
    auto recent = [&](const QDate &d) { return d.isValid() && limit < d; };
    if (recent(lastStool) || recent(lastBalance))
        return std::nullopt;
    QDate later = lastStool;
    if (lastBalance.isValid() && (!later.isValid() || lastBalance > later))
        later = lastBalance;
    if (!later.isValid())
        return std::nullopt;
    return StoolFinding{later, int(later.daysTo(today))};
}

} // namespace trovix::calendar
