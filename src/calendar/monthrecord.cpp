/*
 * Finds a resident's row for one month in the attendance table, or appends one with a code for
 * each day. The tests come before any write: an invalid month, an existing row and a month outside
 * the periods all return with nothing appended. After that the row is filled field by field and
 * posted, and the first refused value stops the filling and cancels the row.
 */
#include "calendar/monthrecord.h"

#include "calendar/attendancetable.h"
#include "calendar/calendardates.h"
#include "calendar/holidays.h"
#include "calendar/periods.h"
#include "data/dataset.h"

namespace trovix::calendar {

EnsureResult ensureMonthRecord(data::Dataset &table, const ResidencePeriods &periods, const HolidayList &holidays,
                               int bnr, const RegularCodes &current, int year, int month, QString *error)
{
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return EnsureResult::Failed;
    };
    const QDate first(year, month, 1);
    if (!first.isValid())
        return fail(QStringLiteral("no such month: %1/%2").arg(month).arg(year));
    if (anwesen::findMonth(table, bnr, year, month))
        return EnsureResult::Existing;
    // The entry and exit dates of the month alone cannot tell a month before the entry
    // or after the exit; whether a period covers the month can.
    if (!periods.residesInMonth(bnr, year, month))
        return EnsureResult::NotResident;

    // With an entry on 10 March, days 1 to 9 find no covering period and stay empty, unless an
    // earlier period covers them, and the 10th takes the new period's code.
    const bool byPeriods = periods.entryDateInMonth(bnr, year, month).isValid()
                           || periods.exitDateInMonth(bnr, year, month).isValid();
    RegularCodes regular = current;
    // The fallback needs both codes to be empty. If just one is, that kind of day is left blank.
    if (regular.isEmpty()) {
        regular.working = periods.presenceCode(bnr, year, month, DayType::WorkingDay);
        regular.weekend = periods.presenceCode(bnr, year, month, DayType::WeekendOrHoliday);
    }
    const int width = anwesen::dayFieldWidth(table);
    if (!table.append())
        return fail(table.lastError());
    bool ok = table.setValue(u"JAHR", year) && table.setValue(u"Monat", germanMonthName(month))
              && table.setValue(u"BNR", bnr) && table.setValue(u"Monatszahl", month);
    for (int day = 1; ok && day <= first.daysInMonth(); ++day) {
        const QDate date(year, month, day);
        const DayType type = holidays.isWeekendOrHoliday(date) ? DayType::WeekendOrHoliday : DayType::WorkingDay;
        const QString code = byPeriods ? periods.presenceCode(bnr, date, type)
                                       : (type == DayType::WorkingDay ? regular.working : regular.weekend);
        const QString cut = cutCode(code, width);
        ok = table.setValue(anwesen::dayField(day), cut.isEmpty() ? data::Value() : data::Value(cut));
    }
    if (!ok || !table.post()) {
        // Read before cancel(), so that the text reported is that of the failed write.
        const QString why = table.lastError();
        table.cancel();
        return fail(why);
    }
    if (!anwesen::findMonth(table, bnr, year, month))
        return fail(QStringLiteral("%1: the new record of %2/%3 is not found").arg(anwesen::fileName()).arg(month).arg(year));
    return EnsureResult::Created;
}

} // namespace trovix::calendar
