#pragma once

#include <QString>

namespace trovix::data {
class Dataset;
}

namespace trovix::calendar {

class HolidayList;
class ResidencePeriods;

// A resident's regular codes as the resident list holds them for the current month.
struct RegularCodes {
    QString working;     // Anw_Werk
    QString weekend;     // Anw_SaSo
    bool isEmpty() const { return working.isEmpty() && weekend.isEmpty(); }
};

enum class EnsureResult {
    Existing,            // the month had its record already
    Created,             // a record was appended
    NotResident,         // not yet entered or already left: no record, nothing to show
    Failed,              // the table refused the write; `error` says why
};

// Makes sure that GP_Anwesen holds the resident's record of the month and leaves the
// cursor on it. A new record gets a code for every day of the month: the resident's
// current regular codes, or, in a month in which he entered or left, the codes of the
// period covering each day (empty before the entry and after the exit). `holidays`
// must be the list of `year`.
EnsureResult ensureMonthRecord(data::Dataset &table, const ResidencePeriods &periods, const HolidayList &holidays,
                               int bnr, const RegularCodes &current, int year, int month, QString *error = nullptr);

} // namespace trovix::calendar
