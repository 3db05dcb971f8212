/*
 * Sets up the two catalogue pages of the terminal and the setup of the service information window.
 * Both pages receive the same environment, so they work on one service catalogue and one set of
 * service records. That environment holds plain pointers into the terminal, taken when it is
 * filled: rights, messages, grids, resident list and main window have to exist before the pages
 * are installed. What can change later, such as settings and captions, goes in as functions that
 * read the terminal at each call.
 */
#include "app/terminal.h"

#include "services/catalogue.h"
#include "services/residentcatalogue.h"
#include "services/servicerecords.h"
#include "services/ui/cataloguepage.h"
#include "services/ui/residentcataloguepage.h"
#include "shell/ui/mainwindow.h"

namespace trovix::app {

// Called through the pages' infoSetup function and filled anew each time, so the window gets the
// login name of that moment and not the one from start-up.
services::ui::TLstgInfoScreen::Setup Terminal::serviceInfoSetup()
{
    services::ui::TLstgInfoScreen::Setup setup;
    setup.loginName = m_current.loginName;
    setup.client = &m_clientSettings;
    setup.messages = m_messages.get();
    setup.settingsFolder = m_context.settingsFolder;
    setup.keyboard = shell::keyboardOptionsFor(m_settings, m_context);
    setup.keyboardLog = [this](const QString &text) { writeEvent(text); };
    return setup;
}

void Terminal::installServicePages()
{
    // Both catalogues come first because the records and the pages below take their addresses.
    m_serviceCatalogue = std::make_unique<services::ServiceCatalogue>(m_session);
    m_residentCatalogue = std::make_unique<services::ResidentCatalogue>(m_session);
    services::ServiceRecords::Environment records;
    records.session = &m_session;
    records.catalogue = m_serviceCatalogue.get();
    records.rights = m_rights.get();
    records.messages = m_messages.get();
    records.stamper = &m_stamper;
    // A function instead of a copied flag: a change of the setting takes effect without building
    // the records again.
    records.useAutoTimeEntry = [this] { return m_settings.useAutoTimeEntry; };
    m_serviceRecords = std::make_unique<services::ServiceRecords>(records);

    services::ui::ServicePageEnvironment env;
    env.grids = m_grids.get();
    env.residents = m_residents.get();
    env.catalogue = m_serviceCatalogue.get();
    env.records = m_serviceRecords.get();
    env.station = &m_station;
    env.messages = m_messages.get();
    env.cap = [this](int number) { return m_clientSettings.cap(number); };
    env.useContinueQuestion = [this] { return m_settings.useContinueQuestion; };
    // The second page is built from this same environment, so a field added here reaches both.
    env.infoSetup = [this] { return serviceInfoSetup(); };

    m_cataloguePage = new services::ui::CataloguePage(env);
    shell::ui::PageSetup catalogue;
    catalogue.handlers.save = [this] { return m_cataloguePage->finish(); };
    catalogue.handlers.discard = [this] { m_cataloguePage->cancel(); };
    catalogue.opened = [this](const shell::ProgramButton &, int rightLevel) { m_cataloguePage->open(rightLevel); };
    m_window->installPage(shell::Page::LstNachKatalogSheet, m_cataloguePage, catalogue);

    m_residentCataloguePage = new services::ui::ResidentCataloguePage(env, *m_residentCatalogue);
    shell::ui::PageSetup own;
    own.handlers.save = [this] { return m_residentCataloguePage->finish(); };
    own.handlers.discard = [this] { m_residentCataloguePage->cancel(); };
    own.opened = [this](const shell::ProgramButton &, int rightLevel) {
        // Without the resident catalogue the page cannot work: it ends as by "Abbruch".
        if (!m_residentCataloguePage->open(rightLevel))
            m_window->cancelPage();
    };
    m_window->installPage(shell::Page::LstNachBTRKatalogSheet, m_residentCataloguePage, own);
    // Its buttons carry the info mark of a service with individual remarks; "Info" shows
    // that service as the plan page shows a planned one.
    m_infoButton.setHandler(shell::Page::LstNachBTRKatalogSheet, [this] { m_residentCataloguePage->InfoBTNClick(); });
}

} // namespace trovix::app
