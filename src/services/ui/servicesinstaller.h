#pragma once

#include "shell/ui/pagecontext.h"

#include <memory>

namespace trovix::shell {
class ProgressWindow;
}

namespace trovix::services {
class FollowUpRecords;
class PlanTransfer;
class PlanWorkList;
class ResidentCatalogue;
class ServiceCatalogue;
class ServiceHistory;
class ServiceRecords;
class Storno;

namespace ui {

class CataloguePage;
class PlanPage;
class ResidentCataloguePage;
class ServiceHistoryPage;

// The service-record pages: from the catalogue, from the resident's own catalogue, by
// plan, and their history. One service catalogue and one service record table serve all
// four, since one page is open at a time.
class ServicePages : public shell::ui::InstalledPages {
public:
    ServicePages();
    ~ServicePages() override;

    std::unique_ptr<ServiceCatalogue> catalogue;
    // Before the records, whose every written record it follows up: it outlives them.
    std::unique_ptr<FollowUpRecords> followUp;
    std::unique_ptr<ServiceRecords> records;
    std::unique_ptr<ResidentCatalogue> residentCatalogue;
    std::unique_ptr<PlanTransfer> transfer;
    std::unique_ptr<PlanWorkList> workList;
    std::unique_ptr<ServiceHistory> history;
    std::unique_ptr<Storno> storno;

    CataloguePage *cataloguePage = nullptr;
    ResidentCataloguePage *residentCataloguePage = nullptr;
    PlanPage *planPage = nullptr;
    ServiceHistoryPage *historyPage = nullptr;
    shell::ProgressWindow *progress = nullptr;   // the transfer's wait window while it runs
};

std::unique_ptr<ServicePages> installServicePages(shell::ui::PageContext &context);

} // namespace ui
} // namespace trovix::services
