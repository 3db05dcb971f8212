#include "protocols/ui/protocolsinstaller.h"

#include "protocols/ui/vitalsignspage.h"
#include "protocols/ui/windowpagehost.h"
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

ProtocolPages::ProtocolPages() = default;
ProtocolPages::~ProtocolPages() = default;

namespace {

// What every protocol frame takes from the terminal, read when it is asked for: the
// login, the client's settings and the station change at every login.
void buildFrameEnvironment(PageContext &context, ProtocolPages &pages)
{
    pages.host = std::make_unique<WindowPageHost>(context.window);
    services::Storno::Environment storno;
    storno.session = &context.session;
    storno.messages = &context.messages;
    storno.askReason = [&context]() -> std::optional<QString> {
        services::ui::TStorno_Form form(context.terminal.settingsFolder, context.terminal.imageSet,
                                        shell::keyboardOptionsFor(context.settings, context.terminal), &context.window);
        return form.run();
    };
    pages.storno = std::make_unique<services::Storno>(storno);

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
}

// Whom the cancellation belongs to is read when a page opens: the login and the
// station's KZ18 change with every login and station change.
void prepareStorno(PageContext &context, ProtocolPages &pages)
{
    pages.storno->environment().loginName = [&context] { return context.login.loginName; };
    pages.storno->environment().kz18 = [&context] { return context.station.kz(18); };
}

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

void installVitalPage(PageContext &context, ProtocolPages &pages)
{
    pages.vital = std::make_unique<VitalSigns>(pages.frames);
    VitalSignsPage *page = pages.vitalPage = new VitalSignsPage(*pages.vital, bindingEnvironment(context));
    context.window.installPage(Page::VitalMainTAB, page,
                               protocolPageSetup(page, context.window, [&context, &pages] { prepareStorno(context, pages); }));
}

} // namespace

std::unique_ptr<ProtocolPages> installProtocolPages(PageContext &context)
{
    auto pages = std::make_unique<ProtocolPages>();
    buildFrameEnvironment(context, *pages);
    installVitalPage(context, *pages);
    return pages;
}

} // namespace trovix::protocols::ui
