#include "calendar/ui/calendarinstaller.h"

#include "calendar/ui/attendancepage.h"
#include "residents/residentlist.h"
#include "residents/ui/residentcontrols.h"
#include "shell/settings/clientsettings.h"
#include "shell/terminalcontext.h"
#include "shell/ui/mainwindow.h"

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

} // namespace

std::unique_ptr<CalendarPages> installCalendarPages(shell::ui::PageContext &context)
{
    auto pages = std::make_unique<CalendarPages>(context.session);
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
    return pages;
}

} // namespace trovix::calendar::ui
