#pragma once

#include "protocols/protocoldescription.h"

#include <QString>

#include <optional>

namespace trovix::data {
class DatabaseSession;
}

namespace trovix::shell {
class Messages;
}

namespace trovix::protocols {
class ProtocolFrame;
}

namespace trovix::reports {

// The message when no number can be drawn from a range, with the range's name ("Berichte").
QString numberRangeErrorText(const QString &rangeName);

// A number from range 14 for a new report; nothing (after the error box naming
// "Berichte") when none can be drawn.
std::optional<int> drawReportNumber(data::DatabaseSession *session, shell::Messages *messages);

// The values a new report takes beyond its stamps: MasterID, the decimal text of a number
// from range 14, and no course mark. Nothing when no number could be drawn: the report is
// not made.
std::optional<protocols::FieldValues> newReportValues(protocols::ProtocolFrame &frame);

} // namespace trovix::reports
