#pragma once

#include "calendar/attendancetable.h"
#include "calendar/holidays.h"
#include "calendar/monthrecord.h"
#include "calendar/monthview.h"

#include <QDate>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <memory>

namespace trovix::data {
class PxTable;
}

namespace trovix::shell {
class Messages;
}

namespace trovix::calendar {

class Presence;

// The resident whose calendar is shown, as the resident list holds him.
struct CalendarResident {
    int intnr = -1;          // -1: none
    QString name;
    QString vorname;
    RegularCodes codes;      // Anw_Werk, Anw_SaSo of the current month; empty: from the periods
};

// What the page "An- und Abwesenheiten" does, without its widgets: it opens the
// resident's calendar of the current month (creating the month's record the first
// time), draws it, lets the user select days and give them a code, and writes the
// record at "Fertig".
class AttendanceSheet {
public:
    struct Environment {
        data::DatabaseSession *session = nullptr;   // opens the client's tables
        std::function<void(const QString &)> writeEvent;   // the engine's text of a failed write
        Presence *presence = nullptr;        // its residence periods
        shell::Messages *messages = nullptr;
        std::function<QString()> residentsTerm;   // client caption Cap4
    };

    explicit AttendanceSheet(Environment environment);
    ~AttendanceSheet();

    // Opens the calendar of `resident` for the month of `today`. A resident of the page
    // before is left first with his changes kept. False when nothing is shown (no
    // resident, a missing table, not resident in the month), and when the changes of
    // the resident shown cannot be written: he stays shown with them, the nurse told.
    bool open(const CalendarResident &resident, const QDate &today);
    // Drops the tables and the drawing; edits not posted are lost.
    void close();

    bool isShown() const { return m_shown; }
    const CalendarResident &resident() const { return m_resident; }
    const MonthView &view() const { return m_view; }
    const HolidayList &holidays() const { return m_holidays; }
    // The code the month record holds for `day` (the edit included).
    QString code(int day) const;

    // Selection of the day cells (index 0..41); a hidden cell cannot be selected.
    void toggle(int cell);
    bool isSelected(int cell) const { return cell >= 0 && cell < MonthView::kCells && m_selected[size_t(cell)]; }
    QList<int> selectedDays() const;
    void clearSelection();
    // "Kalenderkürzel Auswählen und Eintragen": a day selected and more than view rights.
    bool mayEnterCodes(int rightLevel) const;

    // The forms offered for the calendar (KalPos), ordered by code.
    QList<AttendanceForm> calendarForms() const;
    // Gives every selected day `code` (its first four characters) in the month record,
    // which stays in edit until saved; clears the selection and draws again.
    bool enterCode(const QString &code, QString *error = nullptr);

    bool hasPendingChanges() const;
    // "Fertig": writes the month record. False, with the edit kept, when it cannot.
    bool save(QString *error = nullptr);
    // "Abbruch": asks "Änderungen speichern?" when there are changes and does as told.
    // False when the answer was to save and the record could not be written: the
    // nurse has been told and the codes stay entered.
    bool discard();

private:
    void redraw();
    bool openTables();
    QString nurseText(const QString &engineError) const;
    void readForms(data::PxTable &table);
    QString residentsTerm() const;

    Environment m_env;
    CalendarResident m_resident;
    std::shared_ptr<data::PxTable> m_table;
    QList<AttendanceForm> m_forms;
    QList<HolidayRule> m_systemRules;
    QList<HolidayRule> m_userRules;
    bool m_canDraw = false;
    HolidayList m_holidays;
    MonthView m_view;
    int m_year = 0;
    int m_month = 0;
    bool m_shown = false;
    std::array<bool, MonthView::kCells> m_selected{};
};

} // namespace trovix::calendar
