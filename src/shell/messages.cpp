/*
 * Sends every message through show(), which logs the text, asks the prompter and logs the result;
 * the other methods only fill in kind, buttons and default.
 */
#include "shell/messages.h"

namespace trovix::shell {

int Messages::show(const Message &message)
{
    if (m_log)
        m_log(QStringLiteral("MSDLG: ") + message.text);
    // Without a prompter the answer is that of an unattended terminal: the default result, or
    // cancel when it is NoResult.
    const int result = m_prompter ? m_prompter->ask(message) : message.unattendedResult();
    if (m_log)
        m_log(QStringLiteral("MSDLG_Result ") + QString::number(result));
    return result;
}

int Messages::info(const QString &text, int closeMs)
{
    return show({text, MessageKind::Information, NoResult, closeMs, Button::Ok});
}

int Messages::error(const QString &text, int closeMs)
{
    return show({text, MessageKind::Error, NoResult, closeMs, Button::Ok});
}

int Messages::warning(const QString &text, int closeMs)
{
    return show({text, MessageKind::Warning, NoResult, closeMs, Button::Ok});
}

int Messages::question(const QString &text, int defaultResult, int closeMs)
{
    return show({text, MessageKind::Confirmation, defaultResult, closeMs, Buttons(Button::Yes) | Button::No});
}

} // namespace trovix::shell
