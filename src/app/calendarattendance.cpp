/*
 * Wraps a Presence in lambdas, so that the resident list can ask for presence, period codes and
 * dates without knowing the calendar. Nothing is read while the source is built: each lambda holds
 * the Presence by reference and asks it anew at each call.
 */
#include "app/calendarattendance.h"

#include "calendar/periods.h"
#include "calendar/presence.h"
#include "common/clock.h"
#include "residents/residentlist.h"

namespace trovix::app {

residents::AttendanceSource attendanceFromCalendar(calendar::Presence &presence)
{
    residents::AttendanceSource source;
    source.isPresent = [&presence](int intnr, const QDate &day) { return presence.isPresent(intnr, day); };
    // The pair holds the working-day code first and the weekend or holiday code second, both for
    // the same resident and month.
    source.monthCodes = [&presence](int intnr, int year, int month) {
        const calendar::ResidencePeriods &periods = presence.periods();
        return QPair<QString, QString>(periods.presenceCode(intnr, year, month, calendar::DayType::WorkingDay),
                                       periods.presenceCode(intnr, year, month, calendar::DayType::WeekendOrHoliday));
    };
    source.latestEntry = [&presence](int intnr) {
        return residents::ResidentList::dateText(presence.periods().latestEntryDate(intnr));
    };
    source.latestExit = [&presence](int intnr) {
        return residents::ResidentList::dateText(presence.periods().latestExitDate(intnr));
    };
    // The calendar looks at its file before the list filters, so a change made at
    // another terminal since the last look is seen.
    source.takeChanged = [&presence] {
        presence.refresh(Clock::instance().today().year());
        return presence.takeChanged();
    };
    return source;
}

} // namespace trovix::app
