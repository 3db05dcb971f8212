#pragma once

#include "shell/inputrules.h"
#include "shell/ui/frameddialog.h"
#include "shell/ui/keyboard.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace trovix::shell {
class EmbeddedKeyboard;
}

namespace trovix::users {
class PasswordLogin;
}

namespace trovix::users::ui {

// The login dialog of the tablet mode ("PasswordDlg"): short sign (or the drop-down of
// user identifiers) and password, typed on the on-screen keyboard. It only lays out
// and forwards; the checks are PasswordLogin's.
class LoginDialog : public shell::ui::FramedDialog {
    Q_OBJECT

public:
    enum class Outcome {
        Cancelled,       // "Abbruch": back to the idle screen
        AccessGranted,   // run the login completion
        NotGranted,      // a user was accepted but the client check refused him
        QuitProgram,     // "Beenden" or the title-bar button: close the main window
        QuitNow,         // Alt+F4: end the program at once
    };

    struct Options {
        bool userIdentifierMode = false;
        bool quitButton = false;                // "/TabletLoginA"
        shell::KeyboardOptions keyboard;
        shell::KeyboardLog keyboardLog;
    };

    LoginDialog(PasswordLogin &logic, Options options, QWidget *parent = nullptr);

    // Opens the dialog modally (after prepare()) and returns how it ended.
    Outcome run();
    // What opening does before the dialog shows: the user table is looked for, the
    // identifiers are listed, the caption set.
    void prepare();
    std::optional<Outcome> outcome() const { return m_outcome; }

    QLineEdit *shortSignField() const { return m_shortSign; }
    QComboBox *identifierField() const { return m_identifier; }
    QLineEdit *passwordField() const { return m_password; }
    QPushButton *doneButton() const { return m_done; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *quitButton() const { return m_quit; }
    // The field that carries the login name in this mode.
    QWidget *loginField() const;
    QString typedName() const;

    // What the on-screen keyboard is asked for when `field` is touched.
    shell::KeyboardRequest keyboardRequest(const QWidget *field) const;

public Q_SLOTS:
    void submit();              // "Fertig"
    void releaseMarkers();      // Alt+F12

Q_SIGNALS:
    void fieldTouched(QWidget *field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void finish(Outcome outcome);
    void openKeyboard(QWidget *field);
    void clearLoginField();

    PasswordLogin &m_logic;
    Options m_options;
    std::optional<Outcome> m_outcome;
    QLabel *m_hint = nullptr;
    QLineEdit *m_shortSign = nullptr;
    QComboBox *m_identifier = nullptr;
    QLineEdit *m_password = nullptr;
    QPushButton *m_done = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_quit = nullptr;
    shell::EmbeddedKeyboard *m_keys = nullptr;
};

} // namespace trovix::users::ui
