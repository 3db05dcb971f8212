#pragma once

#include "shell/ui/pagecontext.h"

#include <memory>

namespace trovix::residents::ui {

class ResidentInfoPage;

// The pages of the residents subsystem: "Informationen zum Betreuten".
class ResidentPages : public shell::ui::InstalledPages {
public:
    ResidentInfoPage *infoPage = nullptr;
};

std::unique_ptr<ResidentPages> installResidentPages(shell::ui::PageContext &context);

} // namespace trovix::residents::ui
