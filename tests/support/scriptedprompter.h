#pragma once

#include "shell/messages.h"

#include <QList>
#include <QStringList>

namespace trovix::test {

// Stands in for the self-closing dialog: records every message and answers from a
// script, or as an unattended terminal would when the script has run out.
class ScriptedPrompter : public shell::Prompter {
public:
    int ask(const shell::Message &message) override
    {
        shown.append(message);
        if (!answers.isEmpty())
            return answers.takeFirst();
        return message.unattendedResult();
    }

    QStringList texts() const
    {
        QStringList out;
        for (const shell::Message &m : shown)
            out.append(m.text);
        return out;
    }

    QList<shell::Message> shown;
    QList<int> answers;
};

} // namespace trovix::test
