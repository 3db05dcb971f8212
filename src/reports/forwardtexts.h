#pragma once

#include "protocols/uniprot.h"

#include <QString>

#include <optional>

namespace trovix::shell {
struct ClientSettings;
}

namespace trovix::protocols {
class Drinking;
class ProtocolFrame;
} // namespace trovix::protocols

// What forwarding makes of the record on screen: a title (Kurzbeschreibung of the note or
// report) and a body (Bericht), per page of the forwarding table. Values are the page's
// texts as it shows them; times marked "hh:nn" in the table are cut to hours and minutes.
namespace trovix::reports {

struct ForwardText {
    QString title;
    QString body;
};

// Line feed then carriage return, in this order: after the header and between the parts
// of a body. The vital-sign lines end with a line feed alone.
inline QString forwardLineBreak() { return QStringLiteral("\n\r"); }

// "Erfassung (Quelle) vom/von: " + DATUM + "/" + KUERZEL + LF CR.
QString forwardHeader(const protocols::ProtocolFrame &source);

// Each: nothing when the page has no record (or, for drinking, no drink or no amount).
std::optional<ForwardText> nutritionText(const protocols::ProtocolFrame &frame);
std::optional<ForwardText> universalText(protocols::UniKind kind, const protocols::ProtocolFrame &frame);
// The day's sums are worked out again first, as the page shows them.
std::optional<ForwardText> drinkingText(protocols::Drinking &drinking);
std::optional<ForwardText> reportText(const protocols::ProtocolFrame &frame);
std::optional<ForwardText> handoverText(const protocols::ProtocolFrame &frame);
std::optional<ForwardText> micturitionText(const protocols::ProtocolFrame &frame);
std::optional<ForwardText> balanceText(const protocols::ProtocolFrame &frame);
std::optional<ForwardText> restraintText(const protocols::ProtocolFrame &frame);
// The sugar unit is the client's (`Z_Einheit`, mmol/l without one).
std::optional<ForwardText> vitalText(const protocols::ProtocolFrame &frame, const shell::ClientSettings *client);

} // namespace trovix::reports
