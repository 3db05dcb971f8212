/*
 * Creates the resident information page and hands it to the main window together with its
 * handlers: opening the page calls residentChanged(), and the resident filter handler fills the
 * page for the number it receives.
 */
#include "residents/ui/residentsinstaller.h"

#include "residents/residentinfo.h"
#include "residents/residentlist.h"
#include "residents/ui/infopage.h"
#include "residents/ui/residentcontrols.h"
#include "shell/ui/mainwindow.h"

namespace trovix::residents::ui {

std::unique_ptr<ResidentPages> installResidentPages(shell::ui::PageContext &context)
{
    auto pages = std::make_unique<ResidentPages>();
    ResidentInfoPage *page = pages->infoPage = new ResidentInfoPage;
    shell::ui::PageSetup setup;
    setup.handlers.save = [] { return true; };
    // The page shows whoever is current; every later change of resident fills it anew.
    setup.handlers.residentFilter = [&context, page](int intnr) {
        page->AddAllInfosAboutBTR(ResidentInfo(context.session, context.settings).AddAllInfosAboutBTR(intnr));
    };
    // This handler and the filter above hold context by reference, so it must outlive the
    // installed page.
    setup.opened = [&context](const shell::ProgramButton &, int) {
        context.residents.setDocumentationPage(false);
        context.residentControls.residentChanged();
    };
    context.window.installPage(shell::Page::BTRInfoPage, page, setup);
    return pages;
}

} // namespace trovix::residents::ui
