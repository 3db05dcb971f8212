/*
 * Builds the four service-record pages with the tables and helpers behind them, and installs each
 * page in the main window with its handlers. installServicePages() goes from the shared objects to
 * the pages, because the pages take bare pointers to what was built before them. The handlers hold
 * references to the page context and to the ServicePages object, so both must live as long as a
 * page can call them. Settings and login are mostly passed as functions, read at the time of use.
 * Opening or ending a page resets the history, which the other three pages offer as a tab.
 */
#include "services/ui/servicesinstaller.h"

#include "data/worklocks.h"
#include "residents/residentlist.h"
#include "residents/ui/residentbuttons.h"
#include "residents/ui/residentcontrols.h"
#include "services/catalogue.h"
#include "services/followup.h"
#include "services/plantransfer.h"
#include "services/planworklist.h"
#include "services/residentcatalogue.h"
#include "services/servicehistory.h"
#include "services/servicerecords.h"
#include "services/storno.h"
#include "services/ui/cataloguepage.h"
#include "services/ui/historypage.h"
#include "services/ui/planpage.h"
#include "services/ui/residentcataloguepage.h"
#include "services/ui/stornodialogs.h"
#include "shell/messages.h"
#include "shell/settings/clientsettings.h"
#include "shell/settings/clientterms.h"
#include "shell/settings/terminalsettings.h"
#include "shell/terminalcontext.h"
#include "shell/ui/daydialog.h"
#include "shell/ui/mainwindow.h"
#include "shell/ui/progresswindow.h"
#include "stations/stations.h"
#include "users/login.h"
#include "users/rights.h"

namespace trovix::services::ui {

using shell::Page;
using shell::ui::PageContext;
using shell::ui::PageSetup;

// Constructor and destructor are defined here, where the types held by unique_ptr are complete;
// the header only declares them, and deleting them there would not compile.
ServicePages::ServicePages() = default;
ServicePages::~ServicePages() = default;

namespace {

// What the service information window needs of the terminal.
TLstgInfoScreen::Setup infoSetup(const PageContext &context)
{
    // Filled anew for each window, so the login and keyboard settings of that moment count. Mode
    // and readOnly stay at their defaults, since ShowServiceInfo() sets both. The client settings
    // and messages are pointers into the context, which has to outlast the window.
    TLstgInfoScreen::Setup setup;
    setup.loginName = context.login.loginName;
    setup.client = &context.client;
    setup.messages = &context.messages;
    setup.settingsFolder = context.terminal.settingsFolder;
    setup.keyboard = shell::keyboardOptionsFor(context.settings, context.terminal);
    setup.keyboardLog = context.writeEvent;
    return setup;
}

// The right level of "Leistungsnachweis (aus Katalog)" for the logged-in user: whether
// the history may sign records.
int catalogueLevel(const PageContext &context)
{
    // The button is looked up only to learn which right it asks for; the level is then the user's
    // own for that right. Without the button the level is 0.
    const shell::ProgramButton *catalogue = shell::findButton(QStringLiteral("PgmBTN4"));
    if (!catalogue)
        return 0;
    return shell::pageRightLevel(
        context.rights.singleRight(context.login.loginName, context.login.clientNumber, catalogue->right));
}

void buildSharedTables(PageContext &context, ServicePages &pages)
{
    // The order counts: the follow-up takes a pointer to the catalogue, and the records take
    // pointers to the catalogue and, through afterPost, to the follow-up.
    pages.catalogue = std::make_unique<ServiceCatalogue>(context.session);
    pages.residentCatalogue = std::make_unique<ResidentCatalogue>(context.session);
    FollowUpRecords::Environment followUp;
    followUp.session = &context.session;
    followUp.catalogue = pages.catalogue.get();
    // A function and not a copied string: this is built once, while the name is read from the
    // context at each call.
    followUp.loginName = [&context] { return context.login.loginName; };
    followUp.shiftColorOfName = [&context](const QString &shift) { return context.station.ShiftColorOfName(shift); };
    followUp.writeEvent = [&context](const QString &text) { context.writeEvent(text); };
    pages.followUp = std::make_unique<FollowUpRecords>(followUp);
    ServiceRecords::Environment records;
    records.session = &context.session;
    records.catalogue = pages.catalogue.get();
    records.rights = &context.rights;
    records.messages = &context.messages;
    records.stamper = &context.stamper;
    records.useAutoTimeEntry = [&context] { return context.settings.useAutoTimeEntry; };
    // Passes each posted record on to the follow-up. The lambda copies the bare pointer, so
    // pages.followUp must be built by now and must not be replaced while the records are in use.
    records.afterPost = [f = pages.followUp.get()](const data::Dataset &posted, const QString &signerBefore) {
        f->BtrPflegNachTABAfterPost(posted, signerBefore);
    };
    pages.records = std::make_unique<ServiceRecords>(records);
}

// The client's words as the login read them: the pages take them when one opens.
void takeTerms(PageContext &context, ServicePages &pages)
{
    // Fetched once for both pages. The null tests let this run whichever of the two has been
    // built.
    const shell::ServicePageTerms terms = shell::servicePageTerms(context.client);
    if (pages.planPage)
        pages.planPage->setTerms(terms);
    if (pages.historyPage)
        pages.historyPage->setTerms(terms);
}

// The history in view, opened by its own button or reached by its tab: the first time
// since a service page opened it lists today's records of every resident, until the
// nurse picks one in the bar; when it comes back into view it reads its day again, with
// what was recorded meanwhile.
void showHistory(PageContext &context, ServicePages &pages)
{
    ServiceHistoryPage *page = pages.historyPage;
    // The shown day doubles as the mark of a history in use. If valid, the same day is read again
    // for the resident now current; if not, the fresh start below is made.
    if (page->shownDay().isValid()) {
        page->showDay(page->shownDay(), context.residents.current().intnr);
        return;
    }
    // The current resident is dropped before the controls are told, so that residentChanged()
    // finds nobody chosen, in line with a list of every resident.
    context.residents.forgetCurrent();
    page->showDay(context.clock().today());
    context.residentControls.residentChanged();
}

// A service page begins or ends: the history it may show starts afresh.
void forgetHistory(PageContext &context, ServicePages &pages)
{
    // Used without a null test although the history page is installed last: no service page may be
    // opened or ended before installServicePages() is through. The marker speaks of a record shown
    // in the history, so it goes out together with it.
    pages.historyPage->forget();
    context.window.setCancelledMarkerVisible(false);
}

void installCataloguePages(PageContext &context, ServicePages &pages)
{
    // One environment for both catalogue pages, each of which gets its own copy. The pointers in
    // it lead to the shared tables, so buildSharedTables() must have run.
    ServicePageEnvironment env;
    env.grids = &context.grids;
    env.residents = &context.residents;
    env.catalogue = pages.catalogue.get();
    env.records = pages.records.get();
    env.station = &context.station;
    env.messages = &context.messages;
    env.cap = [&context](int number) { return context.client.cap(number); };
    env.useContinueQuestion = [&context] { return context.settings.useContinueQuestion; };
    env.infoSetup = [&context] { return infoSetup(context); };

    // ServicePages keeps a bare pointer for the handlers and does not delete the page itself.
    CataloguePage *catalogue = pages.cataloguePage = new CataloguePage(env);
    PageSetup setup;
    // A false from finish() is handed on, so the page does not end; the history is then left as it
    // is, too.
    setup.handlers.save = [&context, &pages, catalogue] {
        if (!catalogue->finish())
            return false;
        forgetHistory(context, pages);
        return true;
    };
    setup.handlers.discard = [&context, &pages, catalogue] {
        catalogue->cancel();
        forgetHistory(context, pages);
    };
    // The terms are taken here as well, because the history can be reached from this page by its
    // tab. open() comes last, when the history has already been reset.
    setup.opened = [&context, &pages, catalogue](const shell::ProgramButton &, int rightLevel) {
        takeTerms(context, pages);
        forgetHistory(context, pages);
        catalogue->open(rightLevel);
    };
    // Its residents are a grid of buttons: the bar of one current resident stays away.
    setup.residentBar = false;
    // Names the page behind the tab; that page's own `shown` handler fills it when it comes into
    // view.
    setup.historyTab = Page::LstNachHistorie;
    context.window.installPage(Page::LstNachKatalogSheet, catalogue, setup);

    // Takes the resident catalogue by reference on top of the common environment, so
    // pages.residentCatalogue must stay in place as long as the page is used.
    ResidentCataloguePage *own = pages.residentCataloguePage = new ResidentCataloguePage(env, *pages.residentCatalogue);
    PageSetup ownSetup;
    ownSetup.handlers.save = [&context, &pages, own] {
        if (!own->finish())
            return false;
        forgetHistory(context, pages);
        return true;
    };
    ownSetup.handlers.discard = [&context, &pages, own] {
        own->cancel();
        forgetHistory(context, pages);
    };
    // Its buttons carry the info mark of a service with individual remarks; "Info" shows
    // that service as the plan page shows a planned one.
    ownSetup.handlers.info = [own] { own->InfoBTNClick(); };
    ownSetup.opened = [&context, &pages, own](const shell::ProgramButton &, int rightLevel) {
        takeTerms(context, pages);
        forgetHistory(context, pages);
        // Without the resident catalogue the page cannot work: it ends as by "Abbruch".
        if (!own->open(rightLevel))
            context.window.cancelPage();
    };
    ownSetup.residentBar = false;
    ownSetup.historyTab = Page::LstNachHistorie;
    context.window.installPage(Page::LstNachBTRKatalogSheet, own, ownSetup);
}

void buildTransfer(PageContext &context, ServicePages &pages)
{
    // Has to run before installPlanPage(), which takes pointers to both objects made here.
    PlanTransfer::Environment transfer;
    transfer.session = &context.session;
    transfer.station = &context.station;
    transfer.messages = &context.messages;
    transfer.locks = &context.workLocks;
    // Asked anew whenever the transfer calls it, so it works with the residents as they are then,
    // not as they were at installation.
    transfer.residents = [&context] { return PlanTransfer::activeResidents(context.residents); };
    // The presence test the resident list asks, so that both agree on who is away.
    transfer.isPresent = [&context](int intnr, const QDate &day) {
        return context.residents.environment().attendance.present(intnr, day);
    };
    transfer.writeEvent = context.writeEvent;
    // The signal works by its absence: it is armed when the plan page opens, a logout removes it,
    // and missing means stop. A transfer started without arming it would find itself stopped at
    // once.
    transfer.closeSignalFired = [&context] { return !data::DialogCloseSignal::exists(context.terminal.settingsFolder); };
    // true opens the wait window, false takes it away. pages.progress links the two calls and
    // holds a single window, so each true needs its false before the next one. A false with no
    // window open does nothing.
    transfer.progress = [&context, &pages](bool shown) {
        if (shown) {
            pages.progress = new shell::ProgressWindow(PlanTransfer::waitText(), 0, 0, false,
                                                       context.terminal.settingsFolder, &context.window);
            pages.progress->start();
        } else if (pages.progress) {
            // close() takes the window from view now, while deleteLater() leaves the deletion to
            // the event loop, so that an event of the window still being handled does not lose its
            // object. The pointer is cleared for the next run.
            pages.progress->close();
            pages.progress->deleteLater();
            pages.progress = nullptr;
        }
    };
    pages.transfer = std::make_unique<PlanTransfer>(transfer);
    pages.workList = std::make_unique<PlanWorkList>(context.session);
}

void installPlanPage(PageContext &context, ServicePages &pages)
{
    // Needs the records and catalogue from buildSharedTables() and the transfer and work list from
    // buildTransfer().
    PlanPage::Environment plan;
    plan.grids = &context.grids;
    plan.station = &context.station;
    plan.transfer = pages.transfer.get();
    plan.workList = pages.workList.get();
    plan.records = pages.records.get();
    plan.catalogue = pages.catalogue.get();
    plan.messages = &context.messages;
    // The page supplies the grid and the area; this only adds the resident list, which the page
    // itself does not know.
    plan.buildResidentGrid = [&context](grids::ui::ButtonGrids &g, grids::ui::WorkPlace *area) {
        return residents::ui::GenBTRSelectButtons(g, area, context.residents);
    };
    // Unlike the functions around it, the chooser is handed its settings folder now, at
    // installation.
    plan.chooseLine = PlanPage::selOneItemChooser(context.terminal.settingsFolder);
    plan.useLstTimeSorting = [&context] { return context.settings.useLstTimeSorting; };
    plan.infoSetup = [&context] { return infoSetup(context); };
    PlanPage *page = pages.planPage = new PlanPage(plan);

    PageSetup setup;
    // The records are saved before the question, so the answer decides only whether the page goes
    // on. On yes the page is made ready for more and false keeps it open; here false does not mean
    // that saving failed. Otherwise the page closes and the history and the current resident are
    // dropped.
    setup.handlers.save = [&context, &pages, page] {
        page->save();
        if (context.settings.useContinueQuestion
            && context.messages.question(PlanPage::continueQuestion(), shell::ResultNo, 5000) == shell::ResultYes) {
            page->continueAfterSave();
            return false;
        }
        page->close();
        forgetHistory(context, pages);
        context.residents.forgetCurrent();
        return true;
    };
    // The same ending as after saving, without save() and without the question.
    setup.handlers.discard = [&context, &pages, page] {
        page->close();
        forgetHistory(context, pages);
        context.residents.forgetCurrent();
    };
    setup.handlers.info = [page] { page->InfoBTNClick(); };
    // The resident list is switched to the documentation page before the branch, so it holds for
    // the history and the plan alike. Below level 3 only the history is filled: level 2 ends
    // there, level 3 goes on to PgmBTN1Click(). As the history was reset just before, it starts
    // with today and every resident.
    setup.opened = [&context, &pages, page](const shell::ProgramButton &, int rightLevel) {
        takeTerms(context, pages);
        forgetHistory(context, pages);
        context.residents.setDocumentationPage(true);
        if (rightLevel < 3) {
            showHistory(context, pages);
            return;
        }
        // The transfer watches the dialog close signal, as its waiting window would:
        // armed now, a logout during the run removes it and stops the transfer.
        data::DialogCloseSignal::arm(context.terminal.settingsFolder);
        // A page that could not start is cancelled, as the resident catalogue page is when its
        // open() fails.
        if (!page->PgmBTN1Click())
            context.window.cancelPage();
    };
    setup.residentBar = false;
    setup.historyTab = Page::LstNachHistorie;
    context.window.installPage(Page::LstNachPlanSheet, page, setup);
}

void installHistoryPage(PageContext &context, ServicePages &pages)
{
    // The history and the storno object come first, since the page takes pointers to both; its
    // records are the shared ones.
    pages.history = std::make_unique<ServiceHistory>(context.session);
    Storno::Environment storno;
    storno.session = &context.session;
    storno.messages = &context.messages;
    storno.loginName = [&context] { return context.login.loginName; };
    storno.kz18 = [&context] { return context.station.kz(18); };
    // A new form for each question, with the keyboard settings of that moment. Its optional result
    // goes back to Storno unchanged.
    storno.askReason = [&context]() -> std::optional<QString> {
        TStorno_Form form(context.terminal.settingsFolder, context.terminal.imageSet,
                          shell::keyboardOptionsFor(context.settings, context.terminal), &context.window);
        return form.run();
    };
    pages.storno = std::make_unique<Storno>(storno);

    ServiceHistoryPage::Environment history;
    history.history = pages.history.get();
    history.storno = pages.storno.get();
    history.station = &context.station;
    history.records = pages.records.get();
    history.loginName = [&context] { return context.login.loginName; };
    // Two different levels: this one is the user's right on PgmBTN4, whatever page is open, while
    // rightLevel asks the window for the level of its page at the time of the call. The history is
    // also a tab of other pages, so neither can be fixed at installation.
    history.catalogueLevel = [&context] { return catalogueLevel(context); };
    history.rightLevel = [&context] { return context.window.pageRightLevel(); };
    history.infoSetup = [&context] { return infoSetup(context); };
    history.chooseDay = [&context](const QDate &shown, QWidget *parent) {
        shell::ui::DayDialog dialog(shown, context.terminal.settingsFolder, parent);
        return dialog.run();
    };
    history.showStornoInfo = [&context](const Storno::Info &info) {
        TStorno_InfoForm form(info, &context.window);
        form.exec();
    };
    ServiceHistoryPage *page = pages.historyPage = new ServiceHistoryPage(history);
    // The marker belongs to the main window, so the page reports by signal and the window is
    // switched here. With the window as context object, the connection ends when either of the two
    // is destroyed.
    QObject::connect(page, &ServiceHistoryPage::cancelledCurrent, &context.window,
                     [&context](bool cancelled) { context.window.setCancelledMarkerVisible(cancelled); });

    PageSetup setup;
    // There is nothing to finish in the history, so saving ends it just as discarding does and
    // always returns true.
    setup.handlers.save = [&context, &pages] {
        forgetHistory(context, pages);
        return true;
    };
    setup.handlers.discard = [&context, &pages] { forgetHistory(context, pages); };
    setup.handlers.info = [page] { page->InfoBTNClick(); };
    // The list follows the resident bar (SetCurrentDBFilter); -1 lists everyone.
    setup.handlers.residentFilter = [page](int intnr) {
        // Without a shown day the history is not in use yet. Filling it here would leave a valid
        // day behind, and showHistory() would then skip its start with today and every resident.
        if (page->shownDay().isValid())
            page->showDay(page->shownDay(), intnr);
    };
    // Opened by its own button, the history is reset first, so showHistory() takes its fresh
    // start.
    setup.opened = [&context, &pages](const shell::ProgramButton &, int) {
        takeTerms(context, pages);
        forgetHistory(context, pages);
        showHistory(context, pages);
    };
    // Coming into view by the tab resets nothing, so the day looked at last is read again.
    setup.shown = [&context, &pages] { showHistory(context, pages); };
    context.window.installPage(Page::LstNachHistorie, page, setup);
}

} // namespace

// The object lives on the heap, so the references captured by the handlers stay valid when the
// unique_ptr moves to the caller. The caller must keep it as long as the pages are installed. The
// order of the steps follows the pointers each one takes from those before it.
std::unique_ptr<ServicePages> installServicePages(PageContext &context)
{
    auto pages = std::make_unique<ServicePages>();
    buildSharedTables(context, *pages);
    installCataloguePages(context, *pages);
    buildTransfer(context, *pages);
    installPlanPage(context, *pages);
    installHistoryPage(context, *pages);
    return pages;
}

} // namespace trovix::services::ui
