#pragma once

#include "calendar/monthrecord.h"

#include <QDate>
#include <QList>
#include <QString>

#include <array>

namespace trovix::calendar {

class HolidayList;
class ResidencePeriods;

// One attendance form of GP_ANWFORMEN.
struct AttendanceForm {
    QString kbz;
    QString name;
    bool kalPos = false;      // offered in the calendar
};

// The form of a day code: the form whose code is the day's, or whose code cut to the
// day field's four characters is; null when there is none.
const AttendanceForm *findForm(const QList<AttendanceForm> &forms, const QString &code);

enum class Tone { Black, Red, Blue };

// One of the 42 cells of the month calendar.
struct DayCell {
    bool visible = false;
    int day = 0;              // 1..31 when visible
    bool dayRed = false;      // a holiday, or the Saturday and Sunday columns
    QString dayHint;          // the holiday's name
    QString caption;          // "KBZ (Name)", or "unbest. (unbestimmt)"
    QString hint;             // the form's name
    Tone tone = Tone::Black;  // of the caption
    bool bold = false;        // the code differs from the regular code of the day
};

struct MonthView {
    static constexpr int kCells = 42;   // 6 rows of 7, Monday first
    QString title;                      // "März 2024"
    int year = 0;
    int month = 0;
    std::array<DayCell, kCells> cells;
    int cellOfDay(int day) const;       // -1 when the day is not shown
};

// What the calendar of one resident's month looks like. `codes` holds the day codes
// (index 0 is the 1st); `regular` the resident's current codes, used unless he has
// several periods, whose codes then count day by day.
MonthView drawMonth(int year, int month, const QList<QString> &codes, const QList<AttendanceForm> &forms,
                    const HolidayList &holidays, const ResidencePeriods &periods, int bnr,
                    const RegularCodes &regular);

QString undefinedCaption();   // "unbest. (unbestimmt)"

} // namespace trovix::calendar
