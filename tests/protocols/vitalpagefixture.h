#pragma once

// "Vitalwerte" in the terminal's window, installed and opened as the installer and the
// program button do, on measurements of resident 7 written into PD_VITAL.DB.
#include "protocolwindow.h"

#include "protocols/ui/protocolpage.h"
#include "protocols/ui/vitalsignspage.h"
#include "protocols/vitalsigns.h"

#include <memory>

namespace trovix::test {

class VitalPageFixture : public ProtocolWindow {
public:
    // The window holds the page, and the page the logic below: the window goes first.
    ~VitalPageFixture() { window.reset(); }

    bool writeVital(const QList<demo::NamedRow> &rows) { return write(demo::tables::pdVital(), rows); }
    bool writeStornoInfo() { return write(demo::tables::pdStornoInfo(), {}); }

    // The page in the window; `rightLevel` is what the nurse's rights give PgmBTN14.
    void install(int rightLevel = 3)
    {
        vital = std::make_unique<protocols::VitalSigns>(windowEnvironment());
        page = new protocols::ui::VitalSignsPage(*vital, bindingEnvironment());
        window->installPage(shell::Page::VitalMainTAB, page, protocols::ui::protocolPageSetup(page, *window));
        window->setButtonRight(QStringLiteral("PgmBTN14"), rightLevel);
    }
    bool openByButton() { return window->touchButton(QStringLiteral("PgmBTN14")) && vital->frame().isOpen(); }

    std::unique_ptr<protocols::VitalSigns> vital;
    protocols::ui::VitalSignsPage *page = nullptr;
};

} // namespace trovix::test
