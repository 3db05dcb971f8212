#pragma once

#include "protocols/protocolframe.h"
#include "shell/ui/pagecontext.h"

#include <memory>

namespace trovix::services {
class Storno;
}

namespace trovix::protocols {
class Balance;
class Drinking;
class Micturition;
class Nutrition;
class RestraintCourse;
class UniversalProtocol;
class VitalDemand;
class VitalSigns;

namespace ui {

class BalancePage;
class DrinkingPage;
class MicturitionPage;
class NutritionPage;
class RestraintPage;
class UniProtPage;
class VitalSignsPage;
class WindowPageHost;

// The protocol pages. One cancellation core and one frame environment serve all of
// them, since one page is open at a time; one demand estimate serves the intake pages.
class ProtocolPages : public shell::ui::InstalledPages {
public:
    ProtocolPages();
    ~ProtocolPages() override;

    std::unique_ptr<WindowPageHost> host;
    std::unique_ptr<services::Storno> storno;
    FrameEnvironment frames;
    std::unique_ptr<VitalDemand> demand;

    std::unique_ptr<VitalSigns> vital;
    VitalSignsPage *vitalPage = nullptr;
    std::unique_ptr<UniversalProtocol> uni;
    UniProtPage *uniPage = nullptr;
    std::unique_ptr<Nutrition> nutrition;
    NutritionPage *nutritionPage = nullptr;
    std::unique_ptr<Drinking> drinking;
    DrinkingPage *drinkingPage = nullptr;
    std::unique_ptr<Micturition> micturition;
    MicturitionPage *micturitionPage = nullptr;
    std::unique_ptr<Balance> balance;
    BalancePage *balancePage = nullptr;
    std::unique_ptr<RestraintCourse> restraint;
    RestraintPage *restraintPage = nullptr;
};

std::unique_ptr<ProtocolPages> installProtocolPages(shell::ui::PageContext &context);

} // namespace ui
} // namespace trovix::protocols
