#pragma once

#include "reports/messagetables.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>

namespace trovix::data {
class DatabaseSession;
}

namespace trovix::reports {

class MessageJournal;

// The writes of the message service on its three shared tables. Those that touch more
// than one table go through the journal (see MessageJournal): sending, marking done
// and withdrawing. Each is a list of steps that, run again after an interruption,
// finds what was already written and writes only the rest.
class MessageStore {
public:
    using EventWriter = std::function<void(const QString &text)>;

    struct Environment {
        data::DatabaseSession *session = nullptr;
        MessageJournal *journal = nullptr;
        QString terminalId;
        EventWriter writeEvent;
    };

    // How an operation ended.
    enum class Outcome {
        Done,          // every table written
        NotStarted,    // nothing was written (the intent could not be committed)
        Pending,       // committed, but a table refused meanwhile: the next check finishes it
    };

    explicit MessageStore(Environment env);

    // Writes each delivery to the outbox, then the inbox. The deliveries carry their
    // message number, sender, recipient and time; they are checked beforehand.
    Outcome send(const QList<MessageRecord> &deliveries, QString *error);
    // "Gelesen" for one inbox row: the matching outbox deliveries and the row itself.
    // Not journalled: doing it again does no harm.
    bool markRead(const MessageRecord &inboxRow, QString *error);
    // "gelesen und erledigt" for these inbox rows (their memos filled): outbox
    // deliveries read and done, a copy of each row in the done log, the rows closed.
    Outcome markDone(const QList<MessageRecord> &inboxRows, const QString &loginName, const QDateTime &at,
                     QString *error);
    // "Löschen" of an unread outbox delivery (memo filled): a copy goes into the done log
    // (marked done by the sender), then its inbox records and the outbox record are
    // removed. Nothing of the message is lost.
    Outcome withdraw(const MessageRecord &outboxRow, const QString &loginName, const QDateTime &at, QString *error);
    // "Löschen" in the done log.
    bool removeFromDoneLog(const MessageRecord &row, QString *error);

    // Finishes the operations of terminals that died in the middle of one. Returns how
    // many were finished.
    int recover();

    // The steps of an intent; false (with the reason) when a table refused.
    bool apply(const QJsonObject &payload, QString *error);

    static QJsonObject toJson(const MessageRecord &m);
    static MessageRecord fromJson(const QJsonObject &o);

    // The outbox deliveries a row of the inbox (or of the done log) belongs to.
    bool outboxMatches(const MessageRecord &row, QList<MessageRecord> *out, QString *error);

private:
    Outcome run(const QJsonObject &payload, QString *error);
    bool applySend(const QList<MessageRecord> &deliveries, QString *error);
    bool applyDone(const QList<MessageRecord> &rows, const QString &login, const QDateTime &at, QString *error);
    bool applyWithdraw(const MessageRecord &row, const QString &login, const QDateTime &at, QString *error);
    void point(const char *name) const;

    Environment m_env;
};

// The moment an operation stamps its records with: to the second, so that two records
// stamped alike compare equal as text.
QDateTime messageMoment(const QDateTime &now);

} // namespace trovix::reports
