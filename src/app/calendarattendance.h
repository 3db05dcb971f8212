#pragma once

#include "residents/attendancesource.h"

namespace trovix::calendar {
class Presence;
}

namespace trovix::app {

// The attendance calendar as the resident list asks it: the presence test, the codes
// and dates of the residence periods, and the mark the calendar raises when it read its
// table again. The calendar must outlive the returned answers.
residents::AttendanceSource attendanceFromCalendar(calendar::Presence &presence);

} // namespace trovix::app
