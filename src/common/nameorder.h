#pragma once

#include <QStringView>

namespace trovix {

// Names of people in the order of a German dictionary: "ä", "ö" and "ü" count as their
// base letters, "ß" as "ss", and case does not count. Names that are equal so are then
// ordered by their exact text, so that the order never depends on where they came from.
// Negative, zero or positive as `a` comes before, with or after `b`.
int compareNames(QStringView a, QStringView b);

} // namespace trovix
