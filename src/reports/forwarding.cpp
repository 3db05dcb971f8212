/*
 * Turns the record of a protocol or report page into a note for the shift handover or the care
 * reports. Each forwardSource() overload packs a page's frame and a function that composes its
 * text; MailBTNClick() settles pending edits, calls that function and hands the text to forward().
 * There the target is asked for, the user's right checked and the window opened and closed again.
 * The composing functions hold references to the page or its frame, so a ForwardSource must not
 * outlive them.
 */
#include "reports/forwarding.h"

#include "protocols/balance.h"
#include "protocols/drinking.h"
#include "protocols/micturition.h"
#include "protocols/nutrition.h"
#include "protocols/restraint.h"
#include "protocols/uniprot.h"
#include "protocols/vitalsigns.h"
#include "reports/reportpage.h"
#include "shell/messages.h"
#include "shell/pages.h"
#include "users/rights.h"

#include <algorithm>

namespace trovix::reports {

using protocols::ProtocolFrame;

namespace {

constexpr int kRefusalMs = 5000;

ForwardSource source(ForwardSourceKind kind, ProtocolFrame &frame, std::function<std::optional<ForwardText>()> compose)
{
    return ForwardSource{kind, {&frame}, std::move(compose)};
}

} // namespace

TargetChoice TargetChoice::forSource(ForwardSourceKind kind)
{
    TargetChoice c;
    // The source's own kind of target is switched off, and the preselection moves to the one that
    // is left.
    if (kind == ForwardSourceKind::Report) {
        c.reportsEnabled = false;
        c.selected = ShiftInfo;
    } else if (kind == ForwardSourceKind::Handover) {
        c.shiftInfoEnabled = false;
        c.selected = Reports;
    }
    return c;
}

ForwardSource forwardSource(protocols::Nutrition &page)
{
    ProtocolFrame &f = page.frame();
    return source(ForwardSourceKind::Nutrition, f, [&f] { return nutritionText(f); });
}

ForwardSource forwardSource(protocols::UniversalProtocol &page)
{
    ForwardSource s;
    const std::optional<protocols::UniKind> kind = page.kind();
    ProtocolFrame *f = page.frame();
    if (!kind || !f)
        return s;   // no kind shown yet: nothing composes
    // Any kind other than A and B is taken as Stool.
    s.kind = *kind == protocols::UniKind::A   ? ForwardSourceKind::Movement
             : *kind == protocols::UniKind::B ? ForwardSourceKind::Hygiene
                                              : ForwardSourceKind::Stool;
    s.frames = {f};
    // The kind is copied now, so the text matches s.kind even if the page shows another kind
    // later.
    s.compose = [k = *kind, f] { return universalText(k, *f); };
    return s;
}

ForwardSource forwardSource(protocols::Drinking &page)
{
    // Captures the page and not just its frame, because drinkingText() has the page work out its
    // sums.
    return source(ForwardSourceKind::Drinking, page.frame(), [&page] { return drinkingText(page); });
}

ForwardSource forwardSource(protocols::Micturition &page)
{
    ProtocolFrame &f = page.frame();
    return source(ForwardSourceKind::Micturition, f, [&f] { return micturitionText(f); });
}

ForwardSource forwardSource(protocols::Balance &page)
{
    ProtocolFrame &f = page.frame();
    return source(ForwardSourceKind::Balance, f, [&f] { return balanceText(f); });
}

ForwardSource forwardSource(protocols::RestraintCourse &page)
{
    ProtocolFrame &f = page.frame();
    return source(ForwardSourceKind::RestraintCourse, f, [&f] { return restraintText(f); });
}

ForwardSource forwardSource(protocols::VitalSigns &page, const shell::ClientSettings *client)
{
    ProtocolFrame &f = page.frame();
    return source(ForwardSourceKind::VitalSigns, f, [&f, client] { return vitalText(f, client); });
}

ForwardSource forwardSource(ReportPage &page)
{
    ProtocolFrame &f = page.frame();
    // The mode is read once, here; it fixes both the targets offered later and the title of the
    // text.
    if (page.mode() == ReportMode::Handover)
        return source(ForwardSourceKind::Handover, f, [&f] { return handoverText(f); });
    return source(ForwardSourceKind::Report, f, [&f] { return reportText(f); });
}

ForwardOutcome Forwarding::MailBTNClick(const ForwardSource &source)
{
    if (source.frames.isEmpty() || !source.compose)
        return ForwardOutcome::NothingToForward;
    source.frames.first()->CheckTabPosition();
    // Must come before compose(), which reads the frame's current values: the text is then taken
    // from the record as it stands once the edits are settled. Only a failed save stops here.
    if (ProtocolFrame::AskSaveChanges(source.frames, false) == shell::PendingChanges::SaveFailed)
        return ForwardOutcome::NotSaved;
    const std::optional<ForwardText> text = source.compose();
    if (!text)
        return ForwardOutcome::NothingToForward;
    return forward(*text, TargetChoice::forSource(source.kind));
}

ForwardOutcome Forwarding::forward(const ForwardText &text, const TargetChoice &choice)
{
    const int target = m_env.chooseTarget ? m_env.chooseTarget(choice) : int(TargetChoice::Cancelled);
    // The answer is checked against what was offered, so a 2 (Reports) for a report source, where
    // that item is disabled, ends as Cancelled.
    const bool offered = (target == TargetChoice::ShiftInfo && choice.shiftInfoEnabled)
                         || (target == TargetChoice::Reports && choice.reportsEnabled);
    if (!offered)
        return ForwardOutcome::Cancelled;
    const bool toHandover = target == TargetChoice::ShiftInfo;
    const int right = toHandover ? kHandoverRight : kReportsRight;
    // Without a rightValue function the right counts as 1, which is below the 3 needed, so
    // forwarding is refused.
    const int value = m_env.rightValue ? m_env.rightValue(right) : 1;
    if (value < 3) {
        if (m_env.frame.messages)
            m_env.frame.messages->info(users::Rights::refusalText(right), kRefusalMs);
        return ForwardOutcome::Refused;
    }
    // Tested after the right, so a user without it gets the refusal even for an untitled text.
    if (text.title.isEmpty())
        return ForwardOutcome::NoTitle;

    protocols::FramePageHost *host = m_env.frame.host;
    // The page's help topic is put aside as a copy, as the host shows the target program's topic
    // while the window is in use.
    const shell::HelpTopic saved = host ? host->protocol().help() : shell::HelpTopic();
    const ReportMode mode = toHandover ? ReportMode::Handover : ReportMode::Reports;
    if (host)
        host->setHelp(toHandover ? shell::HelpTopic{handoverProgramName(), handoverHelpTopic()}
                                     : shell::HelpTopic{reportProgramName(), reportHelpTopic()});
    // Replaces, and thereby destroys, the window of the previous forwarding; pointers from
    // lastWindow() become invalid here.
    m_window = std::make_unique<ForwardWindow>(mode, m_env.frame, m_env.dialogs);
    // A right whose field holds more than full access is full access.
    m_window->open(text, std::min(value, 4));
    if (m_env.showWindow)
        m_env.showWindow(*m_window);
    // However the window was left, its table is closed; what it stored stays.
    if (m_window->frame().isOpen())
        m_window->AbbruchClick();
    if (host)
        host->setHelp(saved);
    return ForwardOutcome::WindowShown;
}

} // namespace trovix::reports
