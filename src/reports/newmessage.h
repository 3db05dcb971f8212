#pragma once

#include "reports/messagetables.h"
#include "reports/recipients.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace trovix {
class Clock;
}

namespace trovix::data {
class DatabaseSession;
}

namespace trovix::shell {
class Messages;
}

namespace trovix::reports {

class MessageStore;

// The message editor "Nachricht erstellen ..." without its widgets: the three steps
// (recipients, subject and resident, text), the reply, and "Fertig".
class NewMessage {
public:
    struct Environment {
        data::DatabaseSession *session = nullptr;
        shell::Messages *messages = nullptr;
        MessageStore *store = nullptr;
        QString loginName;
        QString clientNumber;
        bool identifierMode = false;
        QStringList usedShifts;
        // "Name, Vorname" of a user by login name (the reply's recipient entry).
        std::function<QString(const QString &)> fullNameOf;
        // A new message number; -1 when none could be drawn. Unset: number range 7.
        std::function<int()> drawNumber;
        const Clock *clock = nullptr;    // null: the process clock
    };

    // What "Fertig" did.
    enum class Finish {
        Sent,       // written to outbox and inbox; the editor closes
        Pending,    // committed, a table was busy: the next check delivers it; the editor closes
        NotSent,    // nothing written (the message says why); the editor stays open with the text
    };

    static constexpr int kMaxTextBytes = 64 * 1024;

    explicit NewMessage(Environment env);

    QString caption() const;
    static QStringList stepCaptions();
    static QString helpTopic() { return QStringLiteral("0040"); }
    static QString residentPrompt() { return QStringLiteral("Die Nachricht bezieht sich auf die folgende Person:"); }

    // Step 1: the recipient dialog starts from an empty list; "Fertig" of the dialog
    // hands its choice back through takeRecipients(), "Abbruch" leaves the list empty.
    RecipientDialog recipientDialog();
    bool takeRecipients(RecipientDialog &dialog);
    const RecipientList &recipients() const { return m_recipients; }
    void setRecipients(const RecipientList &list) { m_recipients = list; }
    QString recipientsLabel() const { return m_recipients.label(); }

    // Step 2.
    void setSubject(const QString &subject) { m_subject = subject; }
    QString subject() const { return m_subject; }
    // The KBZ of every resident of GP_BTRSTAMM that has one, in KBZ order.
    QStringList residentChoices() const;
    void setResident(const QString &kbz) { m_resident = kbz; }
    QString resident() const { return m_resident; }

    // Step 3.
    void setText(const QString &text) { m_text = text; }
    QString text() const { return m_text; }

    // "Antworten": one recipient, the row's sender with a new number; "Re: " + subject;
    // the row's resident; an empty text. False (after the number-range message) when
    // no number could be drawn.
    bool prepareReply(const MessageRecord &row);
    // The answered message as a quotation the user may insert; empty unless a reply.
    QString quotation() const { return m_quotation; }

    // "Fertig".
    Finish finish();

    static QString noUsersText();
    static QString noneChosenText();
    static QString notSentSuffix() { return QStringLiteral(" Die Nachricht wurde nicht verschickt!"); }
    static QString pendingText();
    static QString journalFailedText();

private:
    QDateTime now() const;
    int draw() const;
    // The deliveries "Fertig" writes; false after the message that says why not.
    bool build(QList<MessageRecord> *out);
    QString checkFields(const QList<MessageRecord> &deliveries) const;

    Environment m_env;
    RecipientList m_recipients;
    QString m_subject;
    QString m_resident;
    QString m_text;
    QString m_quotation;
};

} // namespace trovix::reports
