#pragma once

#include "reports/forwarding.h"
#include "reports/reportpage.h"
#include "shell/ui/pagecontext.h"

#include <memory>

namespace trovix::protocols::ui {
class ProtocolPage;
}

namespace trovix::reports::ui {

class ReportsPage;

// The care reports and the shift handover of the main window: "Berichte" (PgmBTN2) and
// "Info an Schichtübergabe" (PgmBTN17) on one page with its history tab, forwarding by
// MailBTN from the report page in both modes and from the vital-signs page.
struct CareReports {
    std::unique_ptr<ReportPage> page;
    ReportsPage *widget = nullptr;
    std::unique_ptr<Forwarding> forwarding;
};

// The single way a page gets its send button: `source` composes the page's record when
// it is touched. One line per page.
void addMailButton(protocols::ui::ProtocolPage &page, Forwarding &forwarding, std::function<ForwardSource()> source);

// "Übersicht zur Schichtübergabe" from the handover page; a tapped entry opens its record.
void showHandoverOverview(shell::ui::PageContext &context, CareReports &care);

// Installed after the protocol pages, whose frame environment the report frames share.
std::unique_ptr<CareReports> installCareReports(shell::ui::PageContext &context);

} // namespace trovix::reports::ui
