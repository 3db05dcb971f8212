#pragma once

#include "shell/inputrules.h"
#include "shell/ui/touchdialog.h"
#include "shell/ui/keyboard.h"

#include <functional>
#include <optional>

class QCalendarWidget;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace trovix::calendar {
class AppointmentEditor;
}

namespace trovix::calendar::ui {

// "Terminverwaltung...": the user's own appointments or the residents', a list and the
// current appointment's fields; the record is edited in place ("Neu" posts at once).
class TTerminForm : public shell::ui::TouchDialog {
    Q_OBJECT

public:
    struct ChosenResident {
        int intnr = -1;
        QString kbz;
    };
    struct Setup {
        QString settingsFolder;
        shell::KeyboardOptions keyboard;
        shell::KeyboardLog keyboardLog;
        // "Betreuten wählen": the resident selection; nothing when none was chosen.
        std::function<std::optional<ChosenResident>()> chooseResident;
        std::function<void()> showHelp;
    };

    // `logic` is open (AppointmentEditor::open).
    TTerminForm(AppointmentEditor &logic, Setup setup, QWidget *parent = nullptr);

    void run();

    QTableWidget *grid() const { return m_grid; }
    QPushButton *dateButton() const { return m_date; }
    QPushButton *timeButton() const { return m_time; }
    QCalendarWidget *calendar() const { return m_calendar; }
    QLineEdit *subjectEdit() const { return m_subject; }
    QPlainTextEdit *notesEdit() const { return m_notes; }
    QCheckBox *doneBox() const { return m_done; }
    QCheckBox *showAllBox() const { return m_showAll; }
    QPushButton *button(const QString &name) const;

    void NeuBTNClick();
    void LoeschenBTNClick();
    void DatumClick();
    // A day chosen on the calendar: into Datum, and the calendar hides.
    void dateChosen(const QDate &day);
    void UhrzeitClick();
    void BTRWahlBTNClick();
    void FertigBTNClick();
    void AbbruchBTNClick();

protected:
    void reject() override;

private:
    void build();
    void fill();
    void showCurrent();
    // What was typed into the text fields goes to the record before anything else.
    void commitText();
    void moveTo(int row);

    AppointmentEditor &m_logic;
    Setup m_setup;
    QLabel *m_listLabel = nullptr;
    QTableWidget *m_grid = nullptr;
    QPushButton *m_date = nullptr;
    QPushButton *m_time = nullptr;
    QCalendarWidget *m_calendar = nullptr;
    QLineEdit *m_subject = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QCheckBox *m_done = nullptr;
    QRadioButton *m_notReleased = nullptr;
    QRadioButton *m_released = nullptr;
    QPushButton *m_chooseResident = nullptr;
    QLabel *m_resident = nullptr;
    QLabel *m_created = nullptr;
    QCheckBox *m_showAll = nullptr;
    bool m_filling = false;
    bool m_ending = false;
};

} // namespace trovix::calendar::ui
