#pragma once

#include <QFlags>
#include <QString>

#include <functional>

namespace trovix::shell {

enum class MessageKind { Warning, Error, Information, Confirmation };

// Modal results as the dialogs return them.
enum ModalResult { NoResult = 0, ResultOk = 1, ResultCancel = 2, ResultYes = 6, ResultNo = 7 };

enum class Button { Ok = 0x1, Yes = 0x2, No = 0x4, Cancel = 0x8 };
Q_DECLARE_FLAGS(Buttons, Button)
Q_DECLARE_OPERATORS_FOR_FLAGS(Buttons)

// One message or question of the terminal. Every one closes itself after `closeMs`
// with `defaultResult` (or cancel when that is 0), so that an unattended terminal on
// the wall never hangs on a question.
struct Message {
    QString text;
    MessageKind kind = MessageKind::Information;
    int defaultResult = NoResult;
    int closeMs = 5000;
    Buttons buttons = Button::Ok;

    // The result when nobody answers.
    int unattendedResult() const { return defaultResult != NoResult ? defaultResult : ResultCancel; }
};

// Shows a message modally and returns how it was closed. The application shows the
// real self-closing dialog; tests script the answers and read the texts.
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual int ask(const Message &message) = 0;
};

// Every message of the terminal goes through here: it is logged before it is shown
// ("MSDLG: ") and its result after it closed ("MSDLG_Result ").
class Messages {
public:
    using LogWriter = std::function<void(const QString &)>;

    Messages(Prompter *prompter, LogWriter log) : m_prompter(prompter), m_log(std::move(log)) {}

    int show(const Message &message);
    int info(const QString &text, int closeMs = 5000);
    int error(const QString &text, int closeMs = 5000);
    int warning(const QString &text, int closeMs = 5000);
    // A yes/no question; `defaultResult` is what an unattended terminal answers.
    int question(const QString &text, int defaultResult, int closeMs = 5000);

    Prompter *prompter() const { return m_prompter; }
    void setPrompter(Prompter *prompter) { m_prompter = prompter; }

private:
    Prompter *m_prompter;
    LogWriter m_log;
};

} // namespace trovix::shell
