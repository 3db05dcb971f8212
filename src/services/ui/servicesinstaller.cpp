#include "services/ui/servicesinstaller.h"

#include "data/worklocks.h"
#include "residents/residentlist.h"
#include "residents/ui/residentbuttons.h"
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
#include "shell/settings/terminalsettings.h"
#include "shell/terminalcontext.h"
#include "shell/ui/mainwindow.h"
#include "shell/ui/progresswindow.h"
#include "stations/stations.h"
#include "users/login.h"
#include "users/rights.h"

namespace trovix::services::ui {

using shell::Page;
using shell::ui::PageContext;
using shell::ui::PageSetup;

ServicePages::ServicePages() = default;
ServicePages::~ServicePages() = default;

namespace {

// A client term, or the house word where the client has none.
QString termOr(const PageContext &context, int number, const QString &fallback)
{
    const QString term = context.client.cap(number);
    return term.isEmpty() ? fallback : term;
}

// What the service information window needs of the terminal.
TLstgInfoScreen::Setup infoSetup(const PageContext &context)
{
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
    const shell::ProgramButton *catalogue = shell::findButton(QStringLiteral("PgmBTN4"));
    if (!catalogue)
        return 0;
    return shell::pageRightLevel(
        context.rights.singleRight(context.login.loginName, context.login.clientNumber, catalogue->right));
}

void buildSharedTables(PageContext &context, ServicePages &pages)
{
    pages.catalogue = std::make_unique<ServiceCatalogue>(context.session);
    pages.residentCatalogue = std::make_unique<ResidentCatalogue>(context.session);
    FollowUpRecords::Environment followUp;
    followUp.session = &context.session;
    followUp.catalogue = pages.catalogue.get();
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
    records.afterPost = [f = pages.followUp.get()](const data::Dataset &posted, const QString &signerBefore) {
        f->BtrPflegNachTABAfterPost(posted, signerBefore);
    };
    pages.records = std::make_unique<ServiceRecords>(records);
}

void openHistory(PageContext &context, ServicePages &pages);
void closeHistory(PageContext &context, ServicePages &pages);

// The history is a tab of every recording page: it starts on today with the login name
// when the page opens, as when it is opened directly, and closes with the page.
PageSetup withHistoryTab(PageContext &context, ServicePages &pages, PageSetup setup)
{
    setup.historyTab = Page::LstNachHistorie;
    const auto save = setup.handlers.save;
    setup.handlers.save = [&context, &pages, save] {
        if (save && !save())
            return false;
        closeHistory(context, pages);
        return true;
    };
    const auto discard = setup.handlers.discard;
    setup.handlers.discard = [&context, &pages, discard] {
        if (discard)
            discard();
        closeHistory(context, pages);
    };
    const auto opened = setup.opened;
    setup.opened = [&context, &pages, opened](const shell::ProgramButton &button, int rightLevel) {
        openHistory(context, pages);
        if (opened)
            opened(button, rightLevel);
    };
    return setup;
}

void installCataloguePages(PageContext &context, ServicePages &pages)
{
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

    CataloguePage *catalogue = pages.cataloguePage = new CataloguePage(env);
    PageSetup setup;
    setup.handlers.save = [catalogue] { return catalogue->finish(); };
    setup.handlers.discard = [catalogue] { catalogue->cancel(); };
    setup.opened = [catalogue](const shell::ProgramButton &, int rightLevel) { catalogue->open(rightLevel); };
    context.window.installPage(Page::LstNachKatalogSheet, catalogue, withHistoryTab(context, pages, setup));

    ResidentCataloguePage *own = pages.residentCataloguePage = new ResidentCataloguePage(env, *pages.residentCatalogue);
    PageSetup ownSetup;
    ownSetup.handlers.save = [own] { return own->finish(); };
    ownSetup.handlers.discard = [own] { own->cancel(); };
    // Its buttons carry the info mark of a service with individual remarks; "Info" shows
    // that service as the plan page shows a planned one.
    ownSetup.handlers.info = [own] { own->InfoBTNClick(); };
    ownSetup.opened = [&context, own](const shell::ProgramButton &, int rightLevel) {
        // Without the resident catalogue the page cannot work: it ends as by "Abbruch".
        if (!own->open(rightLevel))
            context.window.cancelPage();
    };
    context.window.installPage(Page::LstNachBTRKatalogSheet, own, withHistoryTab(context, pages, ownSetup));
}

void buildTransfer(PageContext &context, ServicePages &pages)
{
    PlanTransfer::Environment transfer;
    transfer.session = &context.session;
    transfer.station = &context.station;
    transfer.messages = &context.messages;
    transfer.locks = &context.workLocks;
    transfer.residents = [&context] { return PlanTransfer::activeResidents(context.residents); };
    // The presence test the resident list asks, so that both agree on who is away.
    transfer.isPresent = [&context](int intnr, const QDate &day) {
        return context.residents.environment().attendance.present(intnr, day);
    };
    transfer.writeEvent = context.writeEvent;
    transfer.closeSignalFired = [&context] { return !data::DialogCloseSignal::exists(context.terminal.settingsFolder); };
    transfer.progress = [&context, &pages](bool shown) {
        if (shown) {
            pages.progress = new shell::ProgressWindow(PlanTransfer::waitText(), 0, 0, false,
                                                       context.terminal.settingsFolder, &context.window);
            pages.progress->start();
        } else if (pages.progress) {
            pages.progress->close();
            pages.progress->deleteLater();
            pages.progress = nullptr;
        }
    };
    transfer.plannedServicesTerm = termOr(context, 30, transfer.plannedServicesTerm);
    transfer.residentsTerm = termOr(context, 4, transfer.residentsTerm);
    pages.transfer = std::make_unique<PlanTransfer>(transfer);
    pages.workList = std::make_unique<PlanWorkList>(context.session);
}

void openHistory(PageContext &context, ServicePages &pages)
{
    pages.storno->environment().loginName = context.login.loginName;
    pages.storno->environment().kz18 = context.station.kz(18);
    pages.historyPage->setLoginName(context.login.loginName);
    pages.historyPage->showDay(context.clock().today());
}

void closeHistory(PageContext &context, ServicePages &pages)
{
    pages.history->close();
    context.window.setCancelledMarkerVisible(false);
}

void installPlanPage(PageContext &context, ServicePages &pages)
{
    PlanPage::Environment plan;
    plan.grids = &context.grids;
    plan.station = &context.station;
    plan.transfer = pages.transfer.get();
    plan.workList = pages.workList.get();
    plan.records = pages.records.get();
    plan.catalogue = pages.catalogue.get();
    plan.messages = &context.messages;
    plan.buildResidentGrid = [&context](grids::ui::ButtonGrids &g, grids::ui::WorkPlace *area) {
        return residents::ui::GenBTRSelectButtons(g, area, context.residents);
    };
    plan.chooseLine = PlanPage::selOneItemChooser(context.terminal.settingsFolder);
    plan.useLstTimeSorting = [&context] { return context.settings.useLstTimeSorting; };
    plan.infoSetup = [&context] { return infoSetup(context); };
    PlanPage *page = pages.planPage = new PlanPage(plan);

    PageSetup setup;
    setup.handlers.save = [&context, page] {
        page->save();
        if (context.settings.useContinueQuestion
            && context.messages.question(PlanPage::continueQuestion(), shell::ResultNo, 5000) == shell::ResultYes) {
            page->continueAfterSave();
            return false;
        }
        page->close();
        context.residents.forgetCurrent();
        return true;
    };
    setup.handlers.discard = [&context, page] {
        page->close();
        context.residents.forgetCurrent();
    };
    setup.handlers.info = [page] { page->InfoBTNClick(); };
    setup.opened = [&context, &pages, page](const shell::ProgramButton &, int rightLevel) {
        context.residents.setDocumentationPage(true);
        if (rightLevel < 3)
            return;
        // The transfer watches the dialog close signal, as its waiting window would:
        // armed now, a logout during the run removes it and stops the transfer.
        data::DialogCloseSignal::arm(context.terminal.settingsFolder);
        if (!page->PgmBTN1Click())
            context.window.cancelPage();
    };
    context.window.installPage(Page::LstNachPlanSheet, page, withHistoryTab(context, pages, setup));
}

void installHistoryPage(PageContext &context, ServicePages &pages)
{
    pages.history = std::make_unique<ServiceHistory>(context.session);
    Storno::Environment storno;
    storno.session = &context.session;
    storno.messages = &context.messages;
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
    history.residentTerm = termOr(context, 9, history.residentTerm);
    history.catalogueLevel = [&context] { return catalogueLevel(context); };
    history.rightLevel = [&context] { return context.window.pageRightLevel(); };
    history.infoSetup = [&context] { return infoSetup(context); };
    history.showStornoInfo = [&context](const Storno::Info &info) {
        TStorno_InfoForm form(info, &context.window);
        form.exec();
    };
    ServiceHistoryPage *page = pages.historyPage = new ServiceHistoryPage(history);
    QObject::connect(page, &ServiceHistoryPage::cancelledCurrent, &context.window,
                     [&context](bool cancelled) { context.window.setCancelledMarkerVisible(cancelled); });

    PageSetup setup;
    setup.handlers.save = [&context, &pages] {
        closeHistory(context, pages);
        return true;
    };
    setup.handlers.discard = [&context, &pages] { closeHistory(context, pages); };
    setup.handlers.info = [page] { page->InfoBTNClick(); };
    setup.opened = [&context, &pages](const shell::ProgramButton &, int) { openHistory(context, pages); };
    context.window.installPage(Page::LstNachHistorie, page, setup);
}

} // namespace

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
