#pragma once

#include <QDate>

namespace trovix {

// Easter Sunday by Gauss's rule for the Gregorian calendar with the century constants
// 24 and 5 (valid 1900 to 2099); invalid outside those years.
QDate easterSunday(int year);
// The Sunday on or before 3 December: the fourth Sunday before Christmas Day.
QDate firstAdventSunday(int year);

} // namespace trovix
