/*
 * Puts the document page into the main window and makes it the viewer for the terminal's printed
 * lists. installPrintingPages builds the page, hooks its signals to the window and registers the
 * list providers; a provider runs when its list is wanted and reads the page context at that
 * moment. The prepared list then reaches show(), the page writes and displays it, and its opened
 * signal lays the page over the one in view. Login and logout set the user and remove the user's
 * document.
 */
#include "printing/ui/printinginstaller.h"

#include "printing/lists/careplanlist.h"
#include "printing/lists/reportlists.h"
#include "printing/ui/listbuttons.h"
#include "printing/ui/pdftabsheet.h"
#include "residents/residentlist.h"
#include "residents/ui/infopage.h"
#include "shell/terminalcontext.h"
#include "shell/ui/mainwindow.h"
#include "users/login.h"

namespace trovix::printing::ui {

using shell::Page;

namespace {

// What the window says while a document is shown, as the list buttons set it.
const QString kCaption = QStringLiteral("Informationen im Detail");
const QString kHelpTopic = QStringLiteral("0019");

} // namespace

PrintingPages::PrintingPages(shell::ui::PageContext &context) : m_context(context) {}

PrintingPages::~PrintingPages()
{
    // Another viewer may have been registered since, and that one must stay; the own registration
    // has to go, or the lists would keep a pointer to a destroyed object.
    if (m_context.printedLists.viewer() == this)
        m_context.printedLists.setViewer(nullptr);
}

bool PrintingPages::show(const PreparedList &list)
{
    // A list that could not be prepared ends here, before the page is touched, so a document shown
    // earlier stays.
    if (!list.ok || !page)
        return false;
    // The page takes its rows by reference, so a printout without rows gets an empty list that
    // lives until the call returns.
    const RowList none;
    return page->renderAndShow(list.printout, list.rows ? *list.rows : none, list.title, list.zoom);
}

void PrintingPages::loggedIn(bool)
{
    // The login name is part of the temporary document's path, so it must be set before a list is
    // written.
    if (page)
        page->setUser(m_context.login.loginName);
    if (listButtons)
        listButtons->refresh();
}

void PrintingPages::loggedOut()
{
    // No resident's list is left in the work folder for whoever comes next.
    if (page)
        page->logout();
}

std::unique_ptr<PrintingPages> installPrintingPages(shell::ui::PageContext &context)
{
    auto pages = std::make_unique<PrintingPages>(context);
    PDFTabSheet::Environment environment;
    environment.messages = &context.messages;
    environment.workFolder = context.terminal.workFolder;
    environment.log = context.writeEvent;
    PDFTabSheet *page = pages->page = new PDFTabSheet(environment);

    shell::ui::PageSetup setup;
    // Both leave the same way: the viewer emptied, back to the page underneath.
    setup.handlers.save = [page] {
        page->leave();
        return true;
    };
    setup.handlers.discard = [page] { page->leave(); };
    setup.residentBar = false;
    context.window.installPage(Page::PDFTabSheet, page, setup);
    QObject::connect(page, &PDFTabSheet::opened, &context.window, [&context] {
        context.window.showOver(Page::PDFTabSheet, kCaption, shell::HelpTopic{kCaption, kHelpTopic});
    });
    QObject::connect(page, &PDFTabSheet::left, &context.window, [&context] { context.window.returnFromOver(); });

    // The registration is a raw pointer; returning the unique_ptr moves ownership but not the
    // object, so it stays valid until the destructor withdraws it.
    context.printedLists.setViewer(pages.get());
    context.printedLists.setButtons([&context] { return printlists::listButtons(context.client); });
    context.printedLists.provide(QStringLiteral("PPrintBtn2"), [&context] {
        return printlists::prepareCarePlanTable(listContext(context), context.residents.current().intnr);
    });
    // The report and handover lists read the tables of the reports subsystem through
    // work copies only, so they need nothing of it and are provided here.
    context.printedLists.provide(QStringLiteral("PPrintBtn3"), [&context] {
        return printlists::prepareRecentReports(listContext(context), context.residents.current().intnr);
    });
    context.printedLists.provide(QStringLiteral("PPrintBtn4"), [&context] {
        return printlists::prepareHandoverOfResident(listContext(context), context.residents.current().intnr);
    });
    context.printedLists.provide(QStringLiteral("PPrintBtn5"), [&context] {
        return printlists::prepareHandoverOfAll(listContext(context));
    });
    // The information page must already be in the window here; without it listButtons stays null,
    // which loggedIn checks for.
    if (auto *info = qobject_cast<residents::ui::ResidentInfoPage *>(context.window.page(Page::BTRInfoPage)))
        pages->listButtons = std::make_unique<CareListButtons>(*info, context.printedLists);
    return pages;
}

printlists::ListContext listContext(shell::ui::PageContext &context)
{
    return {.session = &context.session,
            .messages = &context.messages,
            .login = &context.login,
            .client = &context.client,
            .careModel = &context.careModel,
            .residents = &context.residents,
            .station = &context.station,
            .log = context.writeEvent};
}

} // namespace trovix::printing::ui
