#pragma once

#include "shell/ui/frameddialog.h"

class QLabel;
class QPushButton;

namespace trovix::users::ui {

// The warning before an automatic logout: over the whole screen, so that a touch
// anywhere lands on it and keeps the login (a window below a modal one would not even
// hear it) and so that what the carer left open is out of sight. A large "Weiterarbeiten"
// for the gloved finger that wants to be sure; the count-down of the seconds left.
// It only shows: AutoLogout decides, the terminal shows and hides it.
class LogoutWarning : public shell::ui::FramedDialog {
    Q_OBJECT

public:
    explicit LogoutWarning(QWidget *parent = nullptr);

    // Up over `area` (the main window's), modal, without a loop of its own.
    void showOver(const QRect &area, int minutes, int secondsLeft);
    void setSecondsLeft(int secondsLeft);

    QLabel *textLabel() const { return m_text; }
    QPushButton *keepWorkingButton() const { return m_keep; }

Q_SIGNALS:
    void keepWorking();

public Q_SLOTS:
    // Escape, or a close from outside: she is there.
    void reject() override;

private:
    void fitFonts(int width);

    QLabel *m_text = nullptr;
    QPushButton *m_keep = nullptr;
    int m_minutes = 0;
};

} // namespace trovix::users::ui
