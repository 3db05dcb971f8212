#pragma once

#include "shell/inputrules.h"
#include "shell/ui/touchdialog.h"
#include "shell/ui/keyboard.h"

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace trovix::reports {
class NewMessage;
}

namespace trovix::reports::ui {

// "Nachricht erstellen ...": the recipients (step 1, through the recipient dialog), the
// subject and the resident it is about (step 2) and the text (step 3); "Fertig" sends.
class TNeueNachrichtForm : public shell::ui::TouchDialog {
    Q_OBJECT

public:
    struct Setup {
        QString settingsFolder;
        shell::KeyboardOptions keyboard;
        shell::KeyboardLog keyboardLog;
        // "Hilfe": the help window of a title and topic.
        std::function<void(const QString &title, const QString &topic)> showHelp;
    };

    TNeueNachrichtForm(NewMessage &logic, Setup setup, QWidget *parent = nullptr);

    // True when the message went out (or is on its way); false after "Abbruch" or the
    // dialog close signal.
    bool run();

    QPushButton *recipientsButton() const { return m_recipientsButton; }
    QLabel *recipientsLabel() const { return m_recipients; }
    QLineEdit *subjectEdit() const { return m_subject; }
    QComboBox *residentChoice() const { return m_resident; }
    QPlainTextEdit *textEdit() const { return m_text; }
    QPushButton *quoteButton() const { return m_quote; }

    // Step 1: the recipient dialog; the label shows what was chosen.
    void ZieladresseBTNClick();
    void OriginaltextBTNClick();
    void FertigBtnClick();
    void HilfeBtnClick();

private:
    void build();
    void showRecipients();

    NewMessage &m_logic;
    Setup m_setup;
    QPushButton *m_recipientsButton = nullptr;
    QLabel *m_recipients = nullptr;
    QLineEdit *m_subject = nullptr;
    QComboBox *m_resident = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QPushButton *m_quote = nullptr;
};

} // namespace trovix::reports::ui
