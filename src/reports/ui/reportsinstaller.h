#pragma once

#include "reports/inboxcheck.h"
#include "reports/messagenotices.h"
#include "shell/ui/pagecontext.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace trovix::reports {
class MessageJournal;
class MessageStore;
} // namespace trovix::reports

namespace trovix::reports::ui {

class IdleShiftCounts;
struct CareReports;

// The message service of the main window: "Nachricht" (MailClientBTN) and
// "Nachrichten" (PgmBTN12) open "Nachrichtendienst...", their captions and mailbox
// pictures follow the inbox, the checks and notices after login, every two minutes
// and, while nobody is logged in, the idle screen's counts of unread messages to the
// station's shifts.
class ReportPages : public shell::ui::InstalledPages {
public:
    explicit ReportPages(shell::ui::PageContext &context);
    ~ReportPages() override;

    void loggedIn(bool byKey) override;
    void loggedOut() override;
    void stationChanged() override;

    // What "Termine nach dem Anmelden anzeigen" opens; the calendar's overview, given
    // by the terminal.
    std::function<void()> openAppointments;

    // The message window; when it ends with "Fertig" the inbox is counted again.
    void openMessageWindow();
    // The inbox check of the main window, as the timers, the buttons and the window call it.
    void checkInbox(InboxCheck::Ask ask);
    const InboxState &lastCheck() const { return m_last; }

    MessageNotices &notices() const { return *m_notices; }
    IdleShiftCounts *idleCounts() const { return m_idle; }
    // The care reports and the shift handover.
    std::unique_ptr<CareReports> care;

private:
    MessageIdentity identity() const;
    void showState(const InboxState &state);

    shell::ui::PageContext &m_context;
    std::unique_ptr<MessageJournal> m_journal;
    std::unique_ptr<MessageStore> m_store;
    QPointer<MessageNotices> m_notices;
    IdleShiftCounts *m_idle = nullptr;
    InboxState m_last;
};

std::unique_ptr<ReportPages> installReportPages(shell::ui::PageContext &context);

} // namespace trovix::reports::ui
