#pragma once

#include "shell/ui/frameddialog.h"

#include <QDate>

#include <optional>

class QCalendarWidget;

namespace trovix::shell {
class DialogCloseWatcher;
}

namespace trovix::shell::ui {

// Makes a month calendar fit for gloved fingers: German month and day names, Monday
// first, no week numbers, day cells and month arrows at least a finger wide.
void makeTouchCalendar(QCalendarWidget *calendar);

// "Datum auswählen ...": a month calendar over the page, large enough for a finger on
// every screen of the homes. A touch on a day chooses it, "Fertig" takes it, "Abbruch"
// leaves the day as it was; the dialog close signal closes it like "Abbruch".
class DayDialog : public FramedDialog {
    Q_OBJECT

public:
    DayDialog(const QDate &shown, const QString &settingsFolder, QWidget *parent = nullptr);

    QCalendarWidget *calendar() const { return m_calendar; }
    // The day taken, or nothing.
    std::optional<QDate> run();

private:
    QCalendarWidget *m_calendar = nullptr;
    DialogCloseWatcher *m_watcher = nullptr;
};

} // namespace trovix::shell::ui
