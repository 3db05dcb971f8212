#pragma once

#include "data/value.h"

#include <QString>
#include <QTime>

#include <optional>

namespace trovix::protocols {

// A number as the pages show it: decimal comma, no thousands separator; with
// `decimals` < 0 as many decimals as the value has (at most six).
QString germanNumber(double value, int decimals = -1);

// What the nurse typed into a field of `type`: its value, or blank (the field is to be
// emptied), or nothing when the text is not a value of that type.
struct ParsedEntry {
    bool valid = false;
    bool blank = false;
    data::Value value;
};
ParsedEntry parseEntry(data::FieldType type, const QString &text);

// A time typed through the edit mask "!90:00;1;_": hours of one or two digits, two
// digits of minutes, the mask's blanks as "_". Blank when only the mask is left.
ParsedEntry parseMaskedTime(const QString &text);

// A stored value as the pages show it: times "hh:mm", days "dd.MM.yyyy", numbers with
// a comma, texts as they are.
QString displayText(const data::Value &value);

} // namespace trovix::protocols
