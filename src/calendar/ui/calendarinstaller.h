#pragma once

#include "calendar/appointmenteditor.h"
#include "calendar/presence.h"
#include "shell/ui/pagecontext.h"

#include <memory>

namespace trovix::calendar::ui {

class AttendancePage;

// The pages of the attendance calendar, "An- und Abwesenheiten", and the appointments:
// the overview "Aktuelle Termine" (PgmBTN9, TerminBTN) and its editors. They keep the
// presence test and the residence periods, which the resident list asks as well.
class CalendarPages : public shell::ui::InstalledPages {
public:
    explicit CalendarPages(shell::ui::PageContext &context);
    void stationChanged() override { presence.reloadPeriods(); }

    // "Aktuelle Termine", built and shown until "Fertig"; no resident is selected after.
    void openOverview();
    // "Terminverwaltung..." of own or residents' appointments, run to its end.
    void editAppointments(AppointmentEditor::Kind kind);

    Presence presence;
    AttendancePage *attendancePage = nullptr;

private:
    shell::ui::PageContext &m_context;
};

std::unique_ptr<CalendarPages> installCalendarPages(shell::ui::PageContext &context);

} // namespace trovix::calendar::ui
