#pragma once

#include "protocols/protocolframe.h"
#include "shell/ui/pagecontext.h"

#include <memory>

namespace trovix::services {
class Storno;
}

namespace trovix::protocols {
class VitalSigns;

namespace ui {

class VitalSignsPage;
class WindowPageHost;

// The protocol pages. One cancellation core and one frame environment serve all of
// them, since one page is open at a time.
class ProtocolPages : public shell::ui::InstalledPages {
public:
    ProtocolPages();
    ~ProtocolPages() override;

    std::unique_ptr<WindowPageHost> host;
    std::unique_ptr<services::Storno> storno;
    FrameEnvironment frames;

    std::unique_ptr<VitalSigns> vital;
    VitalSignsPage *vitalPage = nullptr;
};

std::unique_ptr<ProtocolPages> installProtocolPages(shell::ui::PageContext &context);

} // namespace ui
} // namespace trovix::protocols
