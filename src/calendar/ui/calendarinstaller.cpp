#include "calendar/ui/calendarinstaller.h"

#include "calendar/appointmentoverview.h"
#include "calendar/ui/appointmentdialog.h"
#include "calendar/ui/attendancepage.h"
#include "calendar/ui/overviewwindow.h"
#include "residents/residentlist.h"
#include "residents/ui/residentcontrols.h"
#include "residents/ui/selbtrdialog.h"
#include "shell/settings/clientsettings.h"
#include "shell/settings/terminalsettings.h"
#include "shell/terminalcontext.h"
#include "shell/ui/mainwindow.h"
#include "users/login.h"

namespace trovix::calendar::ui {

namespace {

// The current resident as the calendar page shows him.
CalendarResident calendarResident(const residents::ResidentList &list)
{
    const residents::CurrentResident &c = list.current();
    CalendarResident r;
    r.intnr = c.intnr;
    r.name = c.name;
    r.vorname = c.vorname;
    r.codes = RegularCodes{c.anwWerk, c.anwSaSo};
    return r;
}

// Help while the overview or an editor is open: the overview's topic.
shell::HelpTopic overviewHelp()
{
    return {AppointmentOverview::programName(), AppointmentOverview::helpTopic()};
}

} // namespace

CalendarPages::CalendarPages(shell::ui::PageContext &context) : presence(&context.session), m_context(context) {}

void CalendarPages::openOverview()
{
    shell::ui::PageContext &c = m_context;
    if (!c.login.isLoggedIn())
        return;
    shell::ui::MainWindow &window = c.window;
    // The top-bar button opens it over a page: the page's help comes back afterwards.
    const shell::HelpTopic previous = window.protocol().help();
    window.setHelp(overviewHelp());

    AppointmentOverview::Environment env;
    env.session = &c.session;
    env.client = &c.client;
    env.residents = &c.residents;
    env.loginName = c.login.loginName;
    env.fullName = c.login.fullName;
    env.stationInr = c.login.stationNumber;
    AppointmentOverview logic(env);
    TTKModul::Setup setup;
    setup.settingsFolder = c.terminal.settingsFolder;
    setup.options = AppointmentOptions::from(c.settings);
    setup.editAppointments = [this](AppointmentEditor::Kind kind) { editAppointments(kind); };
    setup.showHelp = [&window] {
        window.setHelp(overviewHelp());
        window.showHelp();
    };
    {
        TTKModul dialog(logic, setup, &window);
        dialog.run();
    }
    logic.close();
    c.residentControls.residentChanged();
    // A logout may have ended the overview: its help is not put back then.
    if (c.login.isLoggedIn())
        window.setHelp(previous);
}

void CalendarPages::editAppointments(AppointmentEditor::Kind kind)
{
    shell::ui::PageContext &c = m_context;
    AppointmentEditor::Environment env;
    env.session = &c.session;
    env.messages = &c.messages;
    env.client = &c.client;
    env.loginName = c.login.loginName;
    AppointmentEditor logic(env, kind);
    if (!logic.open())
        return;
    shell::ui::MainWindow &window = c.window;
    TTerminForm::Setup setup;
    setup.settingsFolder = c.terminal.settingsFolder;
    setup.keyboard = shell::keyboardOptionsFor(c.settings, c.terminal);
    setup.keyboardLog = c.writeEvent;
    setup.showHelp = [&window] {
        window.setHelp(overviewHelp());
        window.showHelp();
    };
    setup.chooseResident = [&c]() -> std::optional<TTerminForm::ChosenResident> {
        residents::ResidentList &list = c.residents;
        list.setSuppressed(true);
        list.BuildResidentList();
        list.FilterActiveResidents();
        list.setSuppressed(false);
        if (c.residentControls.BTRSearchBTNClick() != residents::ui::TSelBTR::Chosen || !list.current().isSet())
            return std::nullopt;
        return TTerminForm::ChosenResident{list.current().intnr, list.current().kbz};
    };
    TTerminForm dialog(logic, setup, &window);
    dialog.run();
    logic.close();
}

std::unique_ptr<CalendarPages> installCalendarPages(shell::ui::PageContext &context)
{
    auto pages = std::make_unique<CalendarPages>(context);
    AttendancePage::Environment environment;
    environment.sheet.session = &context.session;
    environment.sheet.writeEvent = context.writeEvent;
    environment.sheet.presence = &pages->presence;
    environment.sheet.messages = &context.messages;
    environment.sheet.residentsTerm = [&context] { return context.client.cap(4); };
    environment.settingsFolder = context.terminal.settingsFolder;
    AttendancePage *page = pages->attendancePage = new AttendancePage(environment);

    shell::ui::PageSetup setup;
    setup.handlers.save = [page] { return page->finish(); };
    // "Abbruch" keeps the page open with the codes when they were to be saved and could
    // not be; at logout they are given up all the same.
    setup.handlers.discardOrKeep = [page] { return page->cancel(); };
    // The page follows the current resident; the month shown stays the current one.
    // Codes entered for the resident shown that cannot be written keep him on the page,
    // and then the bar goes back to him: it must never name another than the calendar.
    setup.handlers.residentFilter = [&context, page](int) {
        if (page->setCurrentResident(calendarResident(context.residents)))
            return;
        residents::ResidentList &list = context.residents;
        const bool was = list.suppressed();
        list.setSuppressed(true);
        list.moveToResident(page->currentResident().intnr);
        list.setSuppressed(was);
        list.TakeCurrentResident();
        context.residentControls.residentChanged();
    };
    setup.opened = [&context, page](const shell::ProgramButton &, int rightLevel) {
        context.residents.setDocumentationPage(false);
        page->setCurrentResident(calendarResident(context.residents));
        page->open(rightLevel);
    };
    context.window.installPage(shell::Page::AnwTabSheet, page, setup);

    CalendarPages *p = pages.get();
    context.window.setButtonAction(QStringLiteral("PgmBTN9"), [p] { p->openOverview(); });
    QObject::connect(&context.window, &shell::ui::MainWindow::appointmentsRequested, &context.window,
                     [p] { p->openOverview(); });
    return pages;
}

} // namespace trovix::calendar::ui
