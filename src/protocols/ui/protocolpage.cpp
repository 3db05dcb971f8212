/*
 * Connects a protocol page to the window's handlers and opener. The calls go through the page's
 * virtual methods, so a page that overrides a step is reached both from its entry tab and from its
 * history tab. The setups keep the bare page pointer, so the page must outlive them.
 */
#include "protocols/ui/protocolpage.h"

namespace trovix::protocols::ui {

ProtocolPage::ProtocolPage(ProtocolFrame &frame, ProtocolBinding::Environment environment, QWidget *parent)
    : QWidget(parent), m_binding(new ProtocolBinding(frame, std::move(environment), this))
{
    // Which inner page or view is shown: the terminal's look gives checked buttons no face
    // of their own.
    setStyleSheet(QStringLiteral("QPushButton:checked { background: #3d5f94; color: white; border: 2px solid #22385c; }"));
}

shell::ui::PageSetup protocolHistorySetup(ProtocolPage *page)
{
    shell::ui::PageSetup setup;
    setup.handlers.save = [page] { return page->finish(); };
    setup.handlers.discard = [page] { page->cancel(); };
    setup.handlers.info = [page] { page->InfoBTNClick(); };
    // The filter value is not needed: the page looks up the resident itself.
    setup.handlers.residentFilter = [page](int) { page->residentChanged(); };
    return setup;
}

shell::ui::PageSetup protocolPageSetup(ProtocolPage *page, shell::ui::MainWindow &window, std::function<void()> opening)
{
    shell::ui::PageSetup setup = protocolHistorySetup(page);
    // `opening` runs at each opening, before open(), so that open() finds what it prepares.
    setup.opened = [&window, page, opening = std::move(opening)](const shell::ProgramButton &, int rightLevel) {
        if (opening)
            opening();
        if (!page->open(rightLevel))
            window.cancelPage();
    };
    return setup;
}

} // namespace trovix::protocols::ui
