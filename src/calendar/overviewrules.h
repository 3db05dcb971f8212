#pragma once

#include "data/value.h"

#include <QDate>

#include <functional>
#include <optional>

namespace trovix::calendar {

// The windows of the overview: a date is due from today to today plus the look-ahead,
// overdue from today minus the look-back to yesterday, and only with the look-back on.
struct DateWindow {
    QDate today;
    int aheadDays = 0;
    bool lookBack = false;
    int backDays = 0;

    enum class Place { Outside, Due, Overdue };
    Place place(const QDate &date) const;
    bool due(const QDate &date) const { return place(date) == Place::Due; }
    bool overdue(const QDate &date) const { return place(date) == Place::Overdue; }
};

// A date field as the overview takes it: invalid for a blank field, and invalid with
// `*bad` set for a value no calendar of people can mean (before year 1 or after 9999:
// a damaged field), so that the caller can say it skipped one.
QDate sensibleDate(const data::Value &value, bool *bad = nullptr);

// The birthday of someone born on `birth` as the overview counts it from `today`: in
// this year, 29 February on 28 February in a year that has none, and a January
// birthday seen in December in the next year.
QDate birthdayFrom(const QDate &birth, const QDate &today);
// The age reached on that birthday.
inline int ageOn(const QDate &birth, const QDate &birthday) { return birthday.year() - birth.year(); }

// Whether each of the `days` days ending with `today` is an absence. `absentOn` says
// for one day: true absent, false present or unknown (no attendance record).
bool absentThroughout(int days, const QDate &today, const std::function<bool(const QDate &)> &absentOn);
// Whether the window of `days` days ending with `today` begins in the month before.
bool windowReachesPreviousMonth(int days, const QDate &today);

// The stool rule: the later of the two last recorded days when neither is recent (a
// day is recent when today minus `days` lies before it), with the whole days since;
// nothing when one is recent or there is no record at all.
struct StoolFinding {
    QDate last;
    int daysAgo = 0;
};
std::optional<StoolFinding> missingStool(const QDate &lastStool, const QDate &lastBalance, const QDate &today,
                                         int days);

} // namespace trovix::calendar
