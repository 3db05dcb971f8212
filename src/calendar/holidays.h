#pragma once

#include "common/churchyear.h"

#include <QDate>
#include <QList>
#include <QString>

namespace trovix::data {
class Dataset;
}

namespace trovix::calendar {

// One row of the holiday tables GP_Kalender_SYS and GP_Kalender.
struct HolidayRule {
    bool aktiv = false;
    QString name;
    bool berechnung = false;   // movable: Formel counts days from a base
    QString formel;            // "+39", "-2", "0" when movable; "dd.mm." when fixed
    QString basis;             // "O" Easter Sunday, "A1" first Sunday of Advent
};

// The rows of a holiday table in table order.
QList<HolidayRule> readHolidayRules(data::Dataset &table);

// The date a rule gives in `year`; invalid when its formula does not apply (a movable
// formula not starting with "0", "-" or "+", an unknown base, a fixed formula not of
// the form "dd.mm.", a day that the month does not have).
QDate holidayDate(const HolidayRule &rule, int year);

struct Holiday {
    QDate date;                // invalid when the rule's formula does not apply
    QString name;
    QString dateText() const;
};

// The public holidays of one year: one entry for each active rule, system rules
// first, then the user's, at most kCapacity of them, as the main program counts them.
class HolidayList {
public:
    static constexpr int kCapacity = 50;

    void build(int year, const QList<HolidayRule> &systemRules, const QList<HolidayRule> &userRules);
    void clear();

    int year() const { return m_year; }
    const QList<Holiday> &entries() const { return m_entries; }

    // True when `date` is one of the list's dates; `name` gets the first such entry's.
    bool isHoliday(const QDate &date, QString *name = nullptr) const;
    // Saturday, Sunday or a holiday of the list.
    bool isWeekendOrHoliday(const QDate &date) const;

private:
    int m_year = 0;
    QList<Holiday> m_entries;
};

} // namespace trovix::calendar
