#pragma once

#include "services/fieldvalues.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

#include <array>
#include <optional>

namespace trovix::data {
class Dataset;
}

namespace trovix::services {

// Weeks are counted as weeks elapsed between the Mondays of the two days, so that a
// count across the turn of a year goes on (week 50 to week 2 of the next year is 4
// weeks), where the difference of ISO week numbers would jump. Within one year the two
// are the same.
int weeksBetween(const QDate &from, const QDate &to);

// 1..5 for the week of the month the day lies in (the week of the 1st is 1), 9 when it
// lies in the week of the month's last day.
int WeekOfMonth(const QDate &day);

// Day number of `day` in a repetition that starts on `start`: 1 on the start day, 0
// before it (or without a start).
int dayNumber(const QDate &start, const QDate &day);

// The day test of repeating records (doctor's orders): INTERVALL empty every day, "T"
// every TAGE days from VON (DATUM when VON is empty), "W" every TAGE weeks on the
// flagged weekdays (Mo..So). False when the table is not open, for an unknown INTERVALL
// and for a TAGE below 1, which can only be damaged data.
bool AppliesOnDay(const data::Dataset &record, const QDate &day);

// One row of PD_BTRLEISZEIT as the expansion reads it.
struct TimeRule {
    int bnr = -1;
    int master = -1;              // INTBTRLEISKATNR: the catalogue row's Master
    QDate datum;
    TimeValue beginn;
    TimeValue ende;
    QString wdh;
    std::optional<int> wdhidx;
    bool wdhidxBad = false;
    std::optional<int> tage;
    bool tageBad = false;
    std::array<bool, 7> weekdays{};   // by Qt's day of week modulo 7: 0 Sunday .. 6 Saturday

    static TimeRule fromRow(const data::Dataset &row);
    bool appliesOnWeekday(const QDate &day) const { return weekdays[size_t(day.dayOfWeek() % 7)]; }
};

// One planned service the rule asks for: its day and time (invalid time: the rule has
// no BEGINN and the planned service none either).
struct PlannedTime {
    QDate date;
    QTime time;
    bool operator==(const PlannedTime &) const = default;
};

struct Expansion {
    QList<PlannedTime> times;
    // Why the rule was skipped as damaged; empty for a sound rule (also one that
    // yields nothing today).
    QString problem;
};

// The step of a repetition through the day for WDHIDX 1..4, in minutes; 0 for 0 (once).
int repeatStepMinutes(int wdhidx);

// Times from `beginn` to `ende` every `stepMinutes` on `day`; when `ende` lies before
// `beginn` the repetition runs across midnight and the times after midnight belong to
// the following day (the time `ende` itself is not reached then).
QList<PlannedTime> RepeatThroughDay(const QTime &beginn, const QTime &ende, int stepMinutes, const QDate &day);

// What a time rule yields on `day`; `catalogueDatum` is the DATUM of the catalogue row
// the rule belongs to (invalid when it has none).
Expansion expandRule(const TimeRule &rule, const QDate &catalogueDatum, const QDate &day);

} // namespace trovix::services
