#pragma once

#include "calendar/appointmenteditor.h"
#include "calendar/appointmentoptions.h"
#include "shell/ui/touchdialog.h"

#include <QTimer>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTextBrowser;

namespace trovix::calendar {
class AppointmentOverview;
}

namespace trovix::calendar::ui {

// "Aktuelle Termine": what falls due, built in the overview's 31 steps one per turn of
// the event loop, so that the window and its progress bar keep answering; the editors
// of own and residents' appointments, after which it is built again.
class TTKModul : public shell::ui::TouchDialog {
    Q_OBJECT

public:
    struct Setup {
        QString settingsFolder;
        AppointmentOptions options;
        // "Eigene Termine" and "Termine " + Cap4: the editor of that kind, run to its end.
        std::function<void(AppointmentEditor::Kind kind)> editAppointments;
        std::function<void()> showHelp;
    };

    TTKModul(AppointmentOverview &logic, Setup setup, QWidget *parent = nullptr);

    // Builds the overview and shows it until "Fertig" or the dialog close signal.
    void run();

    QTextBrowser *page() const { return m_page; }
    QProgressBar *progress() const { return m_progress; }
    QPushButton *button(const QString &name) const;
    bool building() const { return m_stepper.isActive(); }

    // "Aktualisieren": the page is cleared and built anew.
    void AktualisierenBTNClick();
    void EigeneTermineBTNClick();
    void TermineBTRBTNClick();
    // Line and page scrolling of the page, up (negative) or down.
    void scrollLines(int lines);
    void scrollPages(int pages);

private:
    void build();
    void step();
    void setButtonsEnabled(bool enabled);

    AppointmentOverview &m_logic;
    Setup m_setup;
    QTextBrowser *m_page = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_wait = nullptr;
    QList<QWidget *> m_buttons;
    QTimer m_stepper;
};

} // namespace trovix::calendar::ui
