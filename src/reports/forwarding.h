#pragma once

#include "protocols/protocolframe.h"
#include "reports/forwardtexts.h"
#include "reports/forwardwindow.h"
#include "reports/reportrecord.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace trovix::protocols {
class Balance;
class Drinking;
class Micturition;
class Nutrition;
class RestraintCourse;
class UniversalProtocol;
class VitalSigns;
} // namespace trovix::protocols

// Forwarding by the send button (MailBTN): the record on screen becomes a note of the
// shift handover or a care report.
namespace trovix::reports {

// The pages of the forwarding table; no other page forwards.
enum class ForwardSourceKind {
    Nutrition, Movement, Hygiene, Stool, Drinking, Report, Handover, Micturition, Balance, RestraintCourse, VitalSigns,
};

// The target dialog "Auswahl Übergabe an ..." (TToSelectForm) without its window. It
// opens with the result -1; "Fertig" returns the selected item, "Abbruch" -1.
struct TargetChoice {
    enum Result { ShiftInfo = 1, Reports = 2, Cancelled = -1 };
    static QString caption() { return QStringLiteral("Auswahl Übergabe an ..."); }
    static QString groupCaption() { return QStringLiteral("Die Übergabe soll erfolgen an ..."); }
    static QString shiftInfoItem() { return QStringLiteral("Übergabe an Schichtinfo"); }
    static QString reportsItem() { return QStringLiteral("Übergabe an Berichte"); }

    // A report offers only the handover, a handover note only the reports; every other
    // page both, the handover preselected.
    static TargetChoice forSource(ForwardSourceKind kind);

    bool shiftInfoEnabled = true;
    bool reportsEnabled = true;
    int selected = ShiftInfo;
    int result = Cancelled;
    bool operator==(const TargetChoice &) const = default;
};

// One page's part in forwarding: the frames whose pending edits are settled first, and
// how its record becomes a title and a body.
struct ForwardSource {
    ForwardSourceKind kind = ForwardSourceKind::Report;
    QList<protocols::ProtocolFrame *> frames;
    std::function<std::optional<ForwardText>()> compose;
};

ForwardSource forwardSource(protocols::Nutrition &page);
// The kind shown: movement, hygiene or stool.
ForwardSource forwardSource(protocols::UniversalProtocol &page);
ForwardSource forwardSource(protocols::Drinking &page);
ForwardSource forwardSource(protocols::Micturition &page);
ForwardSource forwardSource(protocols::Balance &page);
ForwardSource forwardSource(protocols::RestraintCourse &page);
ForwardSource forwardSource(protocols::VitalSigns &page, const shell::ClientSettings *client);
// The report page in its mode: a report, or a handover note.
class ReportPage;
ForwardSource forwardSource(ReportPage &page);

// How a forwarding ended.
enum class ForwardOutcome {
    NothingToForward,  // no record, or the page's condition not met (drinking without drink or amount)
    NotSaved,          // the pending edits of the page could not be written
    Cancelled,         // the target dialog was cancelled
    Refused,           // the rights for the target's program are too low (the nurse has been told)
    NoTitle,           // an empty title ends it without a window
    WindowShown,       // the window was shown; whether its record was stored, it says
};

class Forwarding {
public:
    struct Environment {
        // The terminal's frame environment: the window's table, messages, stamps, the
        // resident, the login name, KZ5 and the page protocol (program name and help topic).
        protocols::FrameEnvironment frame;
        // The user's single right for a program number in the current client (Part of
        // the rights: 1 when it cannot be found).
        std::function<int(int right)> rightValue;
        // The target dialog, shown modally: 1, 2 or -1.
        std::function<int(const TargetChoice &choice)> chooseTarget;
        // The forwarding window, shown modally after it stored the record; it returns when
        // "Fertig" or "Abbruch" (or the dialog close signal) closed it.
        std::function<void(ForwardWindow &window)> showWindow;
        // The colour and course dialogs of the report window.
        ReportDialogs dialogs;
    };

    static constexpr int kHandoverRight = 67;
    static constexpr int kReportsRight = 22;

    explicit Forwarding(Environment environment) : m_env(std::move(environment)) {}

    // The send button on a page: back from its history tab, its pending edits settled
    // ("Änderungen speichern?"), the title and body composed, then forward().
    ForwardOutcome MailBTNClick(const ForwardSource &source);
    // The forwarding entry: the target asked for, the right checked, the window shown.
    ForwardOutcome forward(const ForwardText &text, const TargetChoice &choice);

    // The window of the last forwarding, until the next one; null before.
    const ForwardWindow *lastWindow() const { return m_window.get(); }

private:
    Environment m_env;
    std::unique_ptr<ForwardWindow> m_window;
};

} // namespace trovix::reports
