#pragma once

#include "printing/lists/listcontext.h"
#include "printing/printedlists.h"
#include "shell/ui/pagecontext.h"

#include <memory>

namespace trovix::printing::ui {

class PDFTabSheet;
class CareListButtons;

// The document page in the window and the viewer of the terminal's printed lists: a
// list shown from any page appears over that page, and "Fertig" or "Abbruch" goes back
// to it. The page writes the logged-in user's own temporary document; the logout
// removes it. The care plan in table form, which belongs to no other subsystem, is
// provided here, and so are the captions of the list buttons.
class PrintingPages : public shell::ui::InstalledPages, public ListViewer {
public:
    explicit PrintingPages(shell::ui::PageContext &context);
    ~PrintingPages() override;

    PDFTabSheet *page = nullptr;
    // On the information page, when the window has one.
    std::unique_ptr<CareListButtons> listButtons;

    // The one call a subsystem needs: writes the list as the user's document and shows
    // it over the page in view, at page 1 with the list's zoom.
    bool show(const PreparedList &list) override;

    void loggedIn(bool byKey) override;
    void loggedOut() override;

private:
    shell::ui::PageContext &m_context;
};

std::unique_ptr<PrintingPages> installPrintingPages(shell::ui::PageContext &context);

// What a list reads, taken from the page context: for the installers that provide a
// list (context.printedLists.provide), at the moment the list is made.
printlists::ListContext listContext(shell::ui::PageContext &context);

} // namespace trovix::printing::ui
