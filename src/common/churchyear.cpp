/*
 * Computes movable church feasts from a year, giving an invalid date for a year it cannot handle.
 */
#include "common/churchyear.h"

namespace trovix {

QDate easterSunday(int year)
{
    if (year < 1900 || year > 2099)
        return {};
    const int a = year % 19;
    const int b = year % 4;
    const int c = year % 7;
    const int d = (19 * a + 24) % 30;
    const int e = (2 * b + 4 * c + 6 * d + 5) % 7;
    // Counts days from 1 March: 2024 gives d = 4, e = 5 and n = 31, so 31 March.
    const int n = 22 + d + e;
    if (n <= 31)
        return QDate(year, 3, n);
    // The two exceptions of the rule move Easter a week earlier: 1954 has n = 56 and gets 18
    // April.
    if (n == 56 && d == 28 && a > 10)
        return QDate(year, 4, 18);
    if (n == 57)
        return QDate(year, 4, 19);
    return QDate(year, 4, n - 31);
}

QDate firstAdventSunday(int year)
{
    const QDate third(year, 12, 3);
    if (!third.isValid())
        return {};
    return third.addDays(-(third.dayOfWeek() % 7));
}

} // namespace trovix
