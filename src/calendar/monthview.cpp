/*
 * Turns a month's day codes into the cells that a calendar page paints, using only its arguments
 * and no table. drawMonth() places each day by its weekday, looks up the caption through
 * findForm() and compares the code with the regular one to choose weight and colour. Cells outside
 * the month keep their defaults and so stay invisible.
 */
#include "calendar/monthview.h"

#include "calendar/attendancetable.h"
#include "calendar/calendardates.h"
#include "calendar/holidays.h"
#include "calendar/periods.h"

namespace trovix::calendar {

const AttendanceForm *findForm(const QList<AttendanceForm> &forms, const QString &code)
{
    const QString wanted = code.trimmed();
    if (wanted.isEmpty())
        return nullptr;
    for (const AttendanceForm &f : forms) {
        if (f.kbz.trimmed() == wanted)
            return &f;
    }
    // The second pass runs after the whole list has been tried for an exact match. With forms
    // "ABCDE" and "ABCD" in this order, the code "ABCD" therefore finds "ABCD", not the longer
    // code cut to four.
    for (const AttendanceForm &f : forms) {
        if (cutCode(f.kbz) == wanted)
            return &f;
    }
    return nullptr;
}

QString undefinedCaption()
{
    return QStringLiteral("unbest.") + QStringLiteral(" (") + QStringLiteral("unbestimmt") + QStringLiteral(")");
}

int MonthView::cellOfDay(int day) const
{
    for (int i = 0; i < kCells; ++i) {
        if (cells[size_t(i)].visible && cells[size_t(i)].day == day)
            return i;
    }
    return -1;
}

MonthView drawMonth(int year, int month, const QList<QString> &codes, const QList<AttendanceForm> &forms,
                    const HolidayList &holidays, const ResidencePeriods &periods, int bnr,
                    const RegularCodes &regular)
{
    MonthView view;
    const QDate first(year, month, 1);
    if (!first.isValid())
        return view;
    view.year = year;
    view.month = month;
    view.title = germanMonthName(month) + QLatin1Char(' ') + QString::number(year);
    const bool perDay = periods.hasSeveralPeriods(bnr);
    // Qt counts Monday as 1. March 2024 begins on a Friday, so the offset is 4 and the 31st lands
    // in cell 34; the largest possible index is 6 + 30 = 36.
    const int offset = first.dayOfWeek() - 1;
    for (int day = 1; day <= first.daysInMonth(); ++day) {
        const QDate date(year, month, day);
        const int index = offset + day - 1;
        DayCell &cell = view.cells[size_t(index)];
        cell.visible = true;
        cell.day = day;
        QString holidayName;
        const bool holiday = holidays.isHoliday(date, &holidayName);
        const bool weekendColumn = index % 7 >= 5;
        cell.dayRed = holiday || weekendColumn;
        if (holiday)
            cell.dayHint = holidayName;

        const QString code = day - 1 < codes.size() ? codes.at(day - 1).trimmed() : QString();
        if (const AttendanceForm *form = findForm(forms, code)) {
            cell.caption = form->kbz.trimmed() + QStringLiteral(" (") + form->name + QLatin1Char(')');
            cell.hint = form->name;
        } else {
            cell.caption = undefinedCaption();
            cell.hint = QStringLiteral("unbestimmt");
        }

        const bool restDay = holidays.isWeekendOrHoliday(date);
        const DayType type = restDay ? DayType::WeekendOrHoliday : DayType::WorkingDay;
        // Cut like the stored day code, as a longer regular code would otherwise differ on each
        // day.
        const QString expected = cutCode(perDay ? periods.presenceCode(bnr, date, type)
                                                : (restDay ? regular.weekend : regular.working));
        cell.bold = code != expected;
        // A deviation wins over the rest day: a differing code on a Sunday is blue, not red.
        cell.tone = cell.bold ? Tone::Blue : (restDay ? Tone::Red : Tone::Black);
    }
    return view;
}

} // namespace trovix::calendar
