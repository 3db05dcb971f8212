/*
 * Builds the objects behind the planned-services page and the service history page, joins them
 * through callbacks and hands both pages to the main window. install() makes the catalogue before
 * the records, and the records and the transfer before the plan page, since the later ones take
 * raw pointers to the earlier. From then on control comes in through the page handlers: opened
 * leads to openPlan() or openHistory(), save and discard end the page's work. Settings and login
 * are read through m_env when a callback runs, so later changes to them count.
 */
#include "app/plannedservicepages.h"

#include "calendar/presence.h"
#include "common/clock.h"
#include "data/session.h"
#include "data/worklocks.h"
#include "grids/ui/buttongrid.h"
#include "residents/residentlist.h"
#include "residents/ui/residentbuttons.h"
#include "services/catalogue.h"
#include "services/plantransfer.h"
#include "services/planworklist.h"
#include "services/servicehistory.h"
#include "services/servicerecords.h"
#include "stations/stations.h"
#include "services/storno.h"
#include "services/ui/historypage.h"
#include "services/ui/planpage.h"
#include "services/ui/stornodialogs.h"
#include "shell/messages.h"
#include "shell/pages.h"
#include "shell/settings/clientsettings.h"
#include "shell/settings/terminalsettings.h"
#include "shell/terminalcontext.h"
#include "shell/ui/mainwindow.h"
#include "shell/ui/progresswindow.h"
#include "users/login.h"
#include "users/rights.h"

namespace trovix::app {

using shell::Page;

PlannedServicePages::PlannedServicePages(Environment environment) : m_env(std::move(environment)) {}

PlannedServicePages::~PlannedServicePages() = default;

// Gives 0 when the button is unknown or when rights or login are not set; otherwise the user's
// single right for that button, turned into a page level. The history page asks through a
// callback, so the answer follows the current login.
int PlannedServicePages::catalogueLevel() const
{
    const shell::ProgramButton *catalogue = shell::findButton(QStringLiteral("PgmBTN4"));
    if (!catalogue || !m_env.rights || !m_env.login)
        return 0;
    return shell::pageRightLevel(
        m_env.rights->singleRight(m_env.login->loginName, m_env.login->clientNumber, catalogue->right));
}

void PlannedServicePages::install()
{
    m_catalogue = std::make_unique<services::ServiceCatalogue>(*m_env.session);
    services::ServiceRecords::Environment records;
    records.session = m_env.session;
    records.catalogue = m_catalogue.get();
    records.rights = m_env.rights;
    records.messages = m_env.messages;
    records.stamper = m_env.stamper;
    records.useAutoTimeEntry = [this] { return m_env.settings->useAutoTimeEntry; };
    m_records = std::make_unique<services::ServiceRecords>(records);

    services::PlanTransfer::Environment transfer;
    transfer.session = m_env.session;
    transfer.station = m_env.station;
    transfer.messages = m_env.messages;
    transfer.locks = m_env.locks;
    transfer.residents = [this] { return services::PlanTransfer::activeResidents(*m_env.residents); };
    transfer.isPresent = [this](int intnr, const QDate &day) { return m_env.presence->isPresent(intnr, day); };
    transfer.writeEvent = m_env.writeEvent;
    // The signal counts as fired once it is gone from the settings folder. openPlan() arms it
    // before the transfer can ask; a signal that was never armed would read as fired at once.
    transfer.closeSignalFired = [this] { return !data::DialogCloseSignal::exists(m_env.context->settingsFolder); };
    // The window lives only between a call with true and the next call with false. deleteLater()
    // leaves the deletion to the event loop, and the cleared pointer makes a further false do
    // nothing.
    transfer.progress = [this](bool shown) {
        if (shown) {
            m_progress = new shell::ProgressWindow(services::PlanTransfer::waitText(), 0, 0, false,
                                                   m_env.context->settingsFolder, m_env.window);
            m_progress->start();
        } else if (m_progress) {
            m_progress->close();
            m_progress->deleteLater();
            m_progress = nullptr;
        }
    };
    // An empty client term keeps the default that the Environment came with. The term is fixed
    // here, during install(), so the client settings have to be loaded by then.
    transfer.plannedServicesTerm = m_env.client->cap(30).isEmpty() ? transfer.plannedServicesTerm : m_env.client->cap(30);
    transfer.residentsTerm = m_env.client->cap(4).isEmpty() ? transfer.residentsTerm : m_env.client->cap(4);
    m_transfer = std::make_unique<services::PlanTransfer>(transfer);
    m_workList = std::make_unique<services::PlanWorkList>(*m_env.session);

    services::ui::PlanPage::Environment plan;
    plan.grids = m_env.grids;
    plan.station = m_env.station;
    plan.transfer = m_transfer.get();
    plan.workList = m_workList.get();
    plan.records = m_records.get();
    plan.catalogue = m_catalogue.get();
    plan.messages = m_env.messages;
    plan.buildResidentGrid = [this](grids::ui::ButtonGrids &g, grids::ui::WorkPlace *area) {
        return residents::ui::GenBTRSelectButtons(g, area, *m_env.residents);
    };
    plan.chooseLine = services::ui::PlanPage::selOneItemChooser(m_env.context->settingsFolder);
    plan.useLstTimeSorting = [this] { return m_env.settings->useLstTimeSorting; };
    plan.infoSetup = m_env.infoSetup;
    m_planPage = new services::ui::PlanPage(plan);

    shell::ui::PageSetup planSetup;
    planSetup.handlers.save = [this] {
        m_planPage->save();
        // Asked only after save() has run, so no answer can lose the entries. Yes leaves the page
        // open for the next entry and returns false; any other result falls through to closing the
        // page and forgetting the resident, and returns true.
        if (m_env.settings->useContinueQuestion
            && m_env.messages->question(services::ui::PlanPage::continueQuestion(), shell::ResultNo, 5000)
                   == shell::ResultYes) {
            m_planPage->continueAfterSave();
            return false;
        }
        m_planPage->close();
        m_env.residents->forgetCurrent();
        return true;
    };
    planSetup.handlers.discard = [this] {
        m_planPage->close();
        m_env.residents->forgetCurrent();
    };
    planSetup.opened = [this](const shell::ProgramButton &, int rightLevel) { openPlan(rightLevel); };
    m_env.window->installPage(Page::LstNachPlanSheet, m_planPage, planSetup);

    m_history = std::make_unique<services::ServiceHistory>(*m_env.session);
    services::Storno::Environment storno;
    storno.session = m_env.session;
    storno.messages = m_env.messages;
    // The keyboard options are put together at each question, so a change on the options page
    // shows in the next form.
    storno.askReason = [this]() -> std::optional<QString> {
        const shell::KeyboardOptions keys = shell::keyboardOptionsFor(*m_env.settings, *m_env.context);
        services::ui::TStorno_Form form(m_env.context->settingsFolder, m_env.context->imageSet, keys,
                                        m_env.window);
        return form.run();
    };
    m_storno = std::make_unique<services::Storno>(storno);
    services::ui::ServiceHistoryPage::Environment history;
    history.history = m_history.get();
    history.storno = m_storno.get();
    history.station = m_env.station;
    history.records = m_records.get();
    history.residentTerm = m_env.client->cap(9).isEmpty() ? history.residentTerm : m_env.client->cap(9);
    history.catalogueLevel = [this] { return catalogueLevel(); };
    history.rightLevel = [this] { return m_env.window->pageRightLevel(); };
    history.infoSetup = m_env.infoSetup;
    history.showStornoInfo = [this](const services::Storno::Info &info) {
        services::ui::TStorno_InfoForm form(info, m_env.window);
        form.exec();
    };
    m_historyPage = new services::ui::ServiceHistoryPage(history);
    // The marker belongs to the main window, not to the page, so the page reports each change and
    // the save and discard handlers below have to hide it again.
    QObject::connect(m_historyPage, &services::ui::ServiceHistoryPage::cancelledCurrent, m_env.window,
                     [this](bool cancelled) { m_env.window->setCancelledMarkerVisible(cancelled); });
    shell::ui::PageSetup historySetup;
    historySetup.handlers.save = [this] {
        m_history->close();
        m_env.window->setCancelledMarkerVisible(false);
        return true;
    };
    historySetup.handlers.discard = [this] {
        m_history->close();
        m_env.window->setCancelledMarkerVisible(false);
    };
    historySetup.opened = [this](const shell::ProgramButton &, int) { openHistory(); };
    m_env.window->installPage(Page::LstNachHistorie, m_historyPage, historySetup);
}

// The storno object and the page live on from one login to the next, so login name and station
// flag are set again at every opening, before the day is shown.
void PlannedServicePages::openHistory()
{
    m_storno->environment().loginName = m_env.login->loginName;
    m_storno->environment().kz18 = m_env.station->kz(18);
    m_historyPage->setLoginName(m_env.login->loginName);
    m_historyPage->showDay(Clock::instance().today());
}

void PlannedServicePages::openPlan(int rightLevel)
{
    m_env.residents->setDocumentationPage(true);
    // Below level 3 there is no planning, only the history: level 2 shows today's history and
    // returns before the close signal is armed, level 3 goes on to the plan page.
    if (rightLevel < 3) {
        openHistory();
        return;
    }
    // The transfer watches the dialog close signal, as its waiting window would: armed
    // now, a logout during the run removes it and stops the transfer.
    data::DialogCloseSignal::arm(m_env.context->settingsFolder);
    // A false answer means the page has nothing to open with, so the main window takes the opening
    // back.
    if (!m_planPage->PgmBTN1Click())
        m_env.window->cancelPage();
}

} // namespace trovix::app
