#pragma once

#include "calendar/presence.h"
#include "shell/ui/pagecontext.h"

#include <memory>

namespace trovix::calendar::ui {

class AttendancePage;

// The pages of the attendance calendar: "An- und Abwesenheiten". They keep the presence
// test and the residence periods, which the resident list asks as well.
class CalendarPages : public shell::ui::InstalledPages {
public:
    explicit CalendarPages(data::DatabaseSession &session) : presence(&session) {}
    void stationChanged() override { presence.reloadPeriods(); }

    Presence presence;
    AttendancePage *attendancePage = nullptr;
};

std::unique_ptr<CalendarPages> installCalendarPages(shell::ui::PageContext &context);

} // namespace trovix::calendar::ui
