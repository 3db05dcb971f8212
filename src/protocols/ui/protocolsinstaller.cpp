/*
 * Builds the protocol pages and installs them in the main window. One shared environment is filled
 * first; then each installer creates the logic object, the page working on it and the setup that
 * connects the page to the window. Most values are passed as functions that read the context when
 * called, so a new login or station needs no new installation. The context and the returned
 * ProtocolPages must therefore live as long as the pages can be used.
 */
#include "protocols/ui/protocolsinstaller.h"

#include "protocols/balance.h"
#include "protocols/drinking.h"
#include "protocols/micturition.h"
#include "protocols/nutrition.h"
#include "protocols/restraint.h"
#include "protocols/ui/activitydialog.h"
#include "protocols/ui/balancepage.h"
#include "protocols/ui/drinkingpage.h"
#include "protocols/ui/micturitionpage.h"
#include "protocols/ui/nutritionpage.h"
#include "protocols/ui/protocolhistorypage.h"
#include "protocols/ui/restraintpage.h"
#include "protocols/ui/selcolordialog.h"
#include "protocols/ui/selfixdialog.h"
#include "protocols/ui/uniprotpage.h"
#include "protocols/ui/vitalsignspage.h"
#include "protocols/ui/windowpagehost.h"
#include "protocols/uniprot.h"
#include "protocols/vitaldemand.h"
#include "protocols/vitalsigns.h"
#include "residents/residentlist.h"
#include "services/storno.h"
#include "services/ui/stornodialogs.h"
#include "shell/settings/clientsettings.h"
#include "shell/settings/terminalsettings.h"
#include "shell/terminalcontext.h"
#include "shell/ui/mainwindow.h"
#include "stations/stations.h"
#include "users/login.h"

namespace trovix::protocols::ui {

using shell::Page;
using shell::ui::PageContext;
using shell::ui::PageSetup;

// Defined here, where the types that the header only declares are complete: the unique_ptr members
// need that to delete their objects.
ProtocolPages::ProtocolPages() = default;
ProtocolPages::~ProtocolPages() = default;

namespace {

// What every protocol frame takes from the terminal, read when it is asked for: the
// login, the client's settings and the station change at every login.
void buildFrameEnvironment(PageContext &context, ProtocolPages &pages)
{
    // Host and storno come before the environment below, which borrows them as bare pointers while
    // `pages` keeps ownership.
    pages.host = std::make_unique<WindowPageHost>(context.window);
    services::Storno::Environment storno;
    storno.session = &context.session;
    storno.messages = &context.messages;
    // The dialog is built for each question, so it opens with the keyboard options valid at that
    // moment.
    storno.askReason = [&context]() -> std::optional<QString> {
        services::ui::TStorno_Form form(context.terminal.settingsFolder, context.terminal.imageSet,
                                        shell::keyboardOptionsFor(context.settings, context.terminal), &context.window);
        return form.run();
    };
    pages.storno = std::make_unique<services::Storno>(storno);

    // A reference, so this fills pages.frames itself, from which the installers build their logic
    // objects.
    FrameEnvironment &env = pages.frames;
    env.session = &context.session;
    env.messages = &context.messages;
    env.stamper = &context.stamper;
    env.host = pages.host.get();
    env.storno = pages.storno.get();
    env.client = &context.client;
    env.resident = [&context] { return context.residents.current(); };
    env.loginName = [&context] { return context.login.loginName; };
    env.stationSwitch = [&context](int number) { return context.station.kz(number); };
    env.idleScreenShown = [&context] { return context.window.idleCoverShown(); };
    env.setDocumentationPage = [&context](bool on) { context.residents.setDocumentationPage(on); };
    // The window has let the nurse choose the resident before the page opened (the
    // button's "resident first"): the page opens when one is current.
    env.prepareResident = [&context] { return context.residents.current().isSet(); };
    env.shiftColorOfName = [&context](const QString &shift) { return context.station.ShiftColorOfName(shift); };

    VitalDemand::Environment demand;
    demand.session = &context.session;
    demand.client = &context.client;
    // Only the current resident's data is at hand. With resident 15 current, a question about 12
    // gets a default DemandPerson and not the data of 15.
    demand.person = [&context](int intnr) {
        const residents::CurrentResident &r = context.residents.current();
        return r.intnr == intnr ? DemandPerson{r.geschlecht, r.aktAlter} : DemandPerson{};
    };
    demand.askActivity = [&context] {
        ActivityDialog dialog(context.terminal.settingsFolder, &context.window);
        return dialog.run();
    };
    pages.demand = std::make_unique<VitalDemand>(demand);
}

// Whom the cancellation belongs to is read when a page opens: the login and the
// station's KZ18 change with every login and station change.
void prepareStorno(PageContext &context, ProtocolPages &pages)
{
    pages.storno->environment().loginName = [&context] { return context.login.loginName; };
    pages.storno->environment().kz18 = [&context] { return context.station.kz(18); };
}

// Makes a new environment for each page. The settings folder and the keyboard log are taken at
// installation, while the keyboard options are worked out at each call.
ProtocolBinding::Environment bindingEnvironment(PageContext &context)
{
    ProtocolBinding::Environment env;
    env.window = &context.window;
    env.keyboard = [&context] { return shell::keyboardOptionsFor(context.settings, context.terminal); };
    env.keyboardLog = context.writeEvent;
    env.settingsFolder = context.terminal.settingsFolder;
    env.showStornoInfo = [&context](const services::Storno::Info &info) {
        services::ui::TStorno_InfoForm form(info, &context.window);
        form.exec();
    };
    return env;
}

// When the station's late shift begins: a day's drinking minimum still missing then is
// marked. Read at every use, since the station changes.
std::function<QTime()> lateShiftStart(PageContext &context)
{
    // If the station has no late shift in use, the result is an invalid QTime, which callers have
    // to tell apart from a real time such as 00:00.
    return [&context] {
        const stations::ShiftDefinition &late = context.station.shift(stations::ShiftKind::Late);
        return late.used ? late.from : QTime();
    };
}

// The entry page with its history tab.
template <typename P>
void installWithHistory(PageContext &context, ProtocolPages &pages, P *page, Page entry, Page history)
{
    // Cancellation is prepared as the `opening` step, so it is in place before the page's own
    // open() runs.
    PageSetup setup = protocolPageSetup(page, context.window, [&context, &pages] { prepareStorno(context, pages); });
    setup.historyTab = history;
    context.window.installPage(entry, page, setup);
    // The history tab gets the handlers but no opener, since the entry page has been opened by
    // then. P must offer history() as a widget that exists already.
    context.window.installPage(history, page->history(), protocolHistorySetup(page));
}

void installVitalPage(PageContext &context, ProtocolPages &pages)
{
    // The logic object comes first because the page is built on a reference to it; the other
    // installers keep the same order.
    pages.vital = std::make_unique<VitalSigns>(pages.frames);
    VitalSignsPage *page = pages.vitalPage = new VitalSignsPage(*pages.vital, bindingEnvironment(context));
    context.window.installPage(Page::VitalMainTAB, page,
                               protocolPageSetup(page, context.window, [&context, &pages] { prepareStorno(context, pages); }));
}

void installUniProtPage(PageContext &context, ProtocolPages &pages)
{
    pages.uni = std::make_unique<UniversalProtocol>(pages.frames);
    UniProtPage *page = pages.uniPage = new UniProtPage(*pages.uni, bindingEnvironment(context));
    // Only the handlers of this setup are kept; its opener is replaced below, since this page
    // needs the button's kind as well as the right level.
    PageSetup setup = protocolPageSetup(page, context.window);
    // PgmBTN11, MoreBTN1 and MoreBTN3 open the one page, each with its kind.
    setup.opened = [&context, &pages, page](const shell::ProgramButton &button, int rightLevel) {
        // Replacing the opener also drops the `opening` step, so cancellation is prepared here by
        // hand, again before the page opens.
        prepareStorno(context, pages);
        if (!page->openKind(button.protocolKind, rightLevel))
            context.window.cancelPage();
    };
    context.window.installPage(Page::UniProtSheet, page, setup);
}

void installNutritionPage(PageContext &context, ProtocolPages &pages)
{
    // The demand estimate is borrowed and stays with `pages`; nutrition, drinking and balance
    // share the one object.
    pages.nutrition = std::make_unique<Nutrition>(pages.frames, pages.demand.get());
    pages.nutritionPage = new NutritionPage(*pages.nutrition, bindingEnvironment(context));
    installWithHistory(context, pages, pages.nutritionPage, Page::ErnProtSheet, Page::ErnProtHistorie);
}

void installDrinkingPage(PageContext &context, ProtocolPages &pages)
{
    pages.drinking = std::make_unique<Drinking>(pages.frames, pages.demand.get());
    // The late shift goes in as a function, so a station change takes effect without rebuilding
    // the page.
    pages.drinkingPage = new DrinkingPage(*pages.drinking, bindingEnvironment(context), lateShiftStart(context));
    installWithHistory(context, pages, pages.drinkingPage, Page::TrinkTabSheet, Page::TrinkTabHistorie);
}

void installMicturitionPage(PageContext &context, ProtocolPages &pages)
{
    pages.micturition = std::make_unique<Micturition>(pages.frames);
    pages.micturitionPage = new MicturitionPage(*pages.micturition, bindingEnvironment(context));
    installWithHistory(context, pages, pages.micturitionPage, Page::Mikt_ErfassTAB, Page::Mikt_HistTAB);
}

void installBalancePage(PageContext &context, ProtocolPages &pages)
{
    pages.balance = std::make_unique<Balance>(pages.frames, pages.demand.get());
    pages.balancePage = new BalancePage(*pages.balance, bindingEnvironment(context), lateShiftStart(context));
    installWithHistory(context, pages, pages.balancePage, Page::Bilanz_ErfassTAB, Page::Bilanz_HistTAB);
}

void installRestraintPage(PageContext &context, ProtocolPages &pages)
{
    RestraintCourse::Environment env;
    // Restraint has an environment of its own around the shared one, which must be completely
    // filled by now.
    env.frame = pages.frames;
    // Both dialogs close themselves at logout through the dialog close signal.
    env.chooseApproval = [&context](SelFixMassnahme &approvals) {
        TSelFixMassnahme dialog(approvals, context.terminal.settingsFolder, &context.window);
        return dialog.run();
    };
    // The dialog starts from the current colour and lives only for this one question.
    env.chooseColour = [&context](int current) {
        TSelColor_Form dialog(current, context.terminal.settingsFolder, &context.window);
        return dialog.run();
    };
    pages.restraint = std::make_unique<RestraintCourse>(env);
    pages.restraintPage = new RestraintPage(*pages.restraint, bindingEnvironment(context));
    installWithHistory(context, pages, pages.restraintPage, Page::FixVerlaufSheet, Page::FixVerlaufSheetHistorie);
}

} // namespace

std::unique_ptr<ProtocolPages> installProtocolPages(PageContext &context)
{
    // Created on the heap before anything refers to it: the openers hold references to this
    // object, and its address stays the same when the pointer is returned.
    auto pages = std::make_unique<ProtocolPages>();
    // Has to run first: the installers below use pages.frames, and three of them pages.demand.
    buildFrameEnvironment(context, *pages);
    installVitalPage(context, *pages);
    installUniProtPage(context, *pages);
    installNutritionPage(context, *pages);
    installDrinkingPage(context, *pages);
    installMicturitionPage(context, *pages);
    installBalancePage(context, *pages);
    installRestraintPage(context, *pages);
    return pages;
}

} // namespace trovix::protocols::ui
