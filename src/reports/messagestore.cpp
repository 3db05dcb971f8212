/*
 * Carries message deliveries through the outbox, inbox and done-log tables in steps that can be
 * run again from the start. send(), markDone() and withdraw() pack their arguments into a JSON
 * payload; run() finishes older intents, commits the payload to the journal, applies it and
 * removes the intent. Recovery goes through the same apply(), so a step there has to find what an
 * earlier run did and add the rest. A table is opened for one step alone, so nothing found in one
 * opening is sure to hold in the next. markRead() and removeFromDoneLog() work without the
 * journal.
 */
#include "reports/messagestore.h"

#include "data/filter.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "reports/messagejournal.h"

#include <QJsonArray>
#include <QSet>

namespace trovix::reports {

using data::DatabaseSession;
using data::PxTable;

// Cuts the fraction of the second: 10:15:30.742 becomes 10:15:30.000.
QDateTime messageMoment(const QDateTime &now)
{
    QDateTime at = now;
    at.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return at;
}

namespace {

// Shared by toJson() and stampFrom(); with another format here, intents already on disk would lose
// their times. It carries no time zone, so the text is read back as local time.
const QString kStamp = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");

QString q(const QString &text)
{
    return data::quotedFilterText(text);
}

// The filter just narrows the walk; key.matches() decides in matchingRows(). A number that is not
// numeric can therefore be left out here: more rows are read, but no wrong one is taken.
QString keyFilter(const DeliveryKey &key)
{
    QString f = QStringLiteral("VON=") + q(key.von) + QStringLiteral(" and AN=") + q(key.an);
    if (isNumericNumber(key.number))
        f += QStringLiteral(" and SCHICHTCOLOR=") + q(key.number);
    return f;
}

// A done-log copy is known by the delivery it copies, who closed it and when.
QString copyIdentity(const MessageRecord &m)
{
    // The separator keeps neighbouring fields apart: without it "AB" + "C" and "A" + "BC" would
    // look the same. The closing time is part of the identity, so a delivery closed at two
    // different times has two copies.
    return QStringList{m.von, m.an, m.number.trimmed(), messageTimeKey(m.sent), m.erledDurch,
                       messageTimeKey(m.erledAm)}
        .join(QChar(0x1F));
}

// Returns false so that a caller can report and leave in one statement.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Runs `work` on the client table `file`, opened for this step alone.
bool withTable(DatabaseSession &session, const QString &file, const std::function<bool(PxTable &)> &work,
               QString *error)
{
    bool ok = false;
    QString message;
    // Two kinds of failure meet here. If the table does not open, `work` has not run and the
    // reason comes from lookup(); if `work` returns false, it must have filled `error` itself.
    const bool opened = session.lookup(
        DatabaseSession::Folder::Client, file, [&](PxTable &t) { ok = work(t); }, &message, file);
    if (!opened)
        return fail(error, message);
    return ok;
}

bool setFilter(PxTable &t, const QString &filter, QString *error)
{
    if (!t.setFilter(filter))
        return fail(error, t.lastError());
    t.setFiltered(true);
    return true;
}

// INTNR of the rows of the filtered view that belong to the delivery.
QList<int> matchingRows(PxTable &t, const DeliveryKey &key, QString *error, bool *ok)
{
    // The numbers are gathered before a caller changes a row, because focusRow() replaces the
    // filter this walk runs on. An empty list with `ok` true means that there is no such delivery;
    // with `ok` false the filter was refused.
    QList<int> out;
    *ok = setFilter(t, keyFilter(key), error);
    if (!*ok)
        return out;
    for (bool more = t.first(); more; more = t.next()) {
        const MessageRecord m = readMessage(t, false);
        if (m.intnr >= 0 && key.matches(m))
            out << m.intnr;
    }
    return out;
}

// Makes the record with that key the only one of the view (the primary index finds it).
bool focusRow(PxTable &t, int intnr)
{
    // -1 marks a record without a key, so it is turned away before a filter is built. After a call
    // the view stays narrowed to this row, and a caller that wants others has to set its own
    // filter.
    if (intnr < 0 || !t.setFilter(QStringLiteral("INTNR=%1").arg(intnr)))
        return false;
    t.setFiltered(true);
    return t.first();
}

// Changes one row as a whole: if setting a value or posting fails, the edit is cancelled, so the
// table is not left in the middle of an edit.
bool editRow(PxTable &t, int intnr, const std::function<bool(PxTable &)> &change, QString *error)
{
    if (!focusRow(t, intnr))
        return true;                       // gone meanwhile: nothing to change
    if (!t.edit())
        return fail(error, t.lastError());
    if (!change(t)) {
        // Fetched before cancel(), a further call on the table that could replace the text.
        const QString why = t.lastError();
        t.cancel();
        return fail(error, why);
    }
    if (!t.post()) {
        const QString why = t.lastError();
        t.cancel();
        return fail(error, why);
    }
    return true;
}

// The row was found in an earlier opening of the table and may have been removed since. That
// counts as success, because the wanted state is reached.
bool removeRow(PxTable &t, int intnr, QString *error)
{
    if (!focusRow(t, intnr))
        return true;
    return t.remove() || fail(error, t.lastError());
}

// The outbox deliveries of these rows: read, and done as well when `done`.
bool markOutbox(DatabaseSession &session, const QList<MessageRecord> &rows, bool done, QString *error)
{
    // The rows come from the inbox, and their INTNR means nothing in the outbox, so the delivery
    // key leads to the records here. Setting the flags a second time leaves them as they are,
    // which makes a rerun harmless.
    return withTable(
        session, msgtables::outboxFile(),
        [&](PxTable &t) {
            for (const MessageRecord &row : rows) {
                bool ok = true;
                for (int intnr : matchingRows(t, DeliveryKey::of(row), error, &ok)) {
                    // Once an edit has failed, `ok` keeps the remaining rows from being touched,
                    // and the check after the loop ends the step with the first reason.
                    ok = ok && editRow(
                             t, intnr,
                             [done](PxTable &r) {
                                 return r.setValue(u"GELESEN", true) && (!done || r.setValue(u"ERLEDIGT", true));
                             },
                             error);
                }
                if (!ok)
                    return false;
            }
            return true;
        },
        error);
}

// The copies in the done log, each once: those already there (from a run that was cut
// short) are not written again.
bool ensureDoneCopies(DatabaseSession &session, const QString &login, const QList<MessageRecord> &copies,
                      QString *error)
{
    return withTable(
        session, msgtables::doneLogFile(),
        [&](PxTable &t) {
            // Both callers put this login into ERLEDDURCH of their copies, so records closed by
            // others cannot be equal and need not be read.
            if (!setFilter(t, QStringLiteral("ERLEDDURCH=") + q(login), error))
                return false;
            QSet<QString> present;
            for (bool more = t.first(); more; more = t.next())
                present.insert(copyIdentity(readMessage(t, false)));
            QList<data::Record> missing;
            for (const MessageRecord &c : copies) {
                if (!present.contains(copyIdentity(c)))
                    missing << messageRecord(t, c);
            }
            return appendMessages(t, missing, error);
        },
        error);
}

QJsonArray toArray(const QList<MessageRecord> &list)
{
    QJsonArray a;
    for (const MessageRecord &m : list)
        a.append(MessageStore::toJson(m));
    return a;
}

QList<MessageRecord> fromArray(const QJsonValue &v)
{
    QList<MessageRecord> out;
    for (const QJsonValue &e : v.toArray())
        out << MessageStore::fromJson(e.toObject());
    return out;
}

// toJson() writes an empty string for a time that is not set; it comes back as an invalid
// QDateTime.
QDateTime stampFrom(const QJsonValue &v)
{
    const QString s = v.toString();
    return s.isEmpty() ? QDateTime() : QDateTime::fromString(s, kStamp);
}

} // namespace

MessageStore::MessageStore(Environment env) : m_env(std::move(env)) {}

void MessageStore::point(const char *name) const
{
    if (m_env.journal)
        m_env.journal->point(name);
}

// These names are the format of the intents on disk, which another terminal may have to read.
// fromJson() must use the same ones, as a name it does not find turns silently into a default
// value.
QJsonObject MessageStore::toJson(const MessageRecord &m)
{
    return QJsonObject{{QStringLiteral("intnr"), m.intnr},
                       {QStringLiteral("sent"), m.sent.isValid() ? m.sent.toString(kStamp) : QString()},
                       {QStringLiteral("von"), m.von},
                       {QStringLiteral("an"), m.an},
                       {QStringLiteral("betreff"), m.betreff},
                       {QStringLiteral("memo"), m.memo},
                       {QStringLiteral("btrStatus"), m.btrStatus},
                       {QStringLiteral("btrNavo"), m.btrNavo},
                       {QStringLiteral("schichtStatus"), m.schichtStatus},
                       {QStringLiteral("schicht"), m.schicht},
                       {QStringLiteral("number"), m.number},
                       {QStringLiteral("gelesen"), m.gelesen},
                       {QStringLiteral("erledigt"), m.erledigt},
                       {QStringLiteral("erledDurch"), m.erledDurch},
                       {QStringLiteral("erledAm"), m.erledAm.isValid() ? m.erledAm.toString(kStamp) : QString()},
                       {QStringLiteral("x"), m.x}};
}

MessageRecord MessageStore::fromJson(const QJsonObject &o)
{
    MessageRecord m;
    // A missing number becomes -1, which focusRow() turns away, and not 0, which it would look up.
    m.intnr = o.value(u"intnr").toInt(-1);
    m.sent = stampFrom(o.value(u"sent"));
    m.von = o.value(u"von").toString();
    m.an = o.value(u"an").toString();
    m.betreff = o.value(u"betreff").toString();
    m.memo = o.value(u"memo").toString();
    m.btrStatus = o.value(u"btrStatus").toBool();
    m.btrNavo = o.value(u"btrNavo").toString();
    m.schichtStatus = o.value(u"schichtStatus").toBool();
    m.schicht = o.value(u"schicht").toString();
    m.number = o.value(u"number").toString();
    m.gelesen = o.value(u"gelesen").toBool();
    m.erledigt = o.value(u"erledigt").toBool();
    m.erledDurch = o.value(u"erledDurch").toString();
    m.erledAm = stampFrom(o.value(u"erledAm"));
    m.x = o.value(u"x").toString();
    return m;
}

MessageStore::Outcome MessageStore::run(const QJsonObject &payload, QString *error)
{
    if (!m_env.journal || !m_env.session) {
        fail(error, QStringLiteral("the message service has no journal"));
        return Outcome::NotStarted;
    }
    // Older intents go first, so that their steps come before those of the new operation. One that
    // still fails stays in the journal and does not hold up this one.
    recover();
    QString why;
    std::unique_ptr<MessageJournal::Intent> intent = m_env.journal->begin(payload, &why);
    if (!intent) {
        if (m_env.writeEvent)
            m_env.writeEvent(QStringLiteral("Nachrichtendienst: ") + why);
        fail(error, why);
        return Outcome::NotStarted;
    }
    // On failure `error` is filled although the operation is already committed. A caller has to
    // tell Pending from NotStarted: after NotStarted this operation has written to no table, after
    // Pending some of its tables may be written and the rest follows later.
    if (!apply(payload, error))
        return Outcome::Pending;            // the intent stays; the next check carries it on
    intent->finish();
    return Outcome::Done;
}

MessageStore::Outcome MessageStore::send(const QList<MessageRecord> &deliveries, QString *error)
{
    // An empty list succeeds before run() is reached, so it leaves no intent and needs no journal.
    if (deliveries.isEmpty())
        return Outcome::Done;
    return run(QJsonObject{{QStringLiteral("kind"), QStringLiteral("send")},
                           {QStringLiteral("terminal"), m_env.terminalId},
                           {QStringLiteral("deliveries"), toArray(deliveries)}},
               error);
}

MessageStore::Outcome MessageStore::markDone(const QList<MessageRecord> &rows, const QString &loginName,
                                             const QDateTime &at, QString *error)
{
    if (rows.isEmpty())
        return Outcome::Done;
    // The closing time is fixed in the payload. If a recovery took the current time instead,
    // ensureDoneCopies() would not recognise the copy of the first run and would add a second one.
    return run(QJsonObject{{QStringLiteral("kind"), QStringLiteral("done")},
                           {QStringLiteral("terminal"), m_env.terminalId},
                           {QStringLiteral("login"), loginName},
                           {QStringLiteral("at"), messageMoment(at).toString(kStamp)},
                           {QStringLiteral("rows"), toArray(rows)}},
               error);
}

MessageStore::Outcome MessageStore::withdraw(const MessageRecord &row, const QString &loginName, const QDateTime &at,
                                             QString *error)
{
    // `row` has to be the outbox record: applyWithdraw() looks up its INTNR there and finds the
    // inbox records by the delivery key.
    return run(QJsonObject{{QStringLiteral("kind"), QStringLiteral("withdraw")},
                           {QStringLiteral("terminal"), m_env.terminalId},
                           {QStringLiteral("login"), loginName},
                           {QStringLiteral("at"), messageMoment(at).toString(kStamp)},
                           {QStringLiteral("row"), toJson(row)}},
               error);
}

int MessageStore::recover()
{
    if (!m_env.journal || !m_env.session)
        return 0;
    // Intents of other terminals arrive here too, so apply() must get who, when and what from the
    // payload and not from the state of this terminal.
    return m_env.journal->recover([this](const QJsonObject &p) {
        QString why;
        const bool ok = apply(p, &why);
        if (!ok && m_env.writeEvent)
            m_env.writeEvent(QStringLiteral("Nachrichtendienst: unterbrochener Vorgang noch nicht abgeschlossen: ")
                             + why);
        return ok;
    });
}

bool MessageStore::apply(const QJsonObject &payload, QString *error)
{
    const QString kind = payload.value(u"kind").toString();
    if (kind == QLatin1String("send"))
        return applySend(fromArray(payload.value(u"deliveries")), error);
    const QString login = payload.value(u"login").toString();
    const QDateTime at = stampFrom(payload.value(u"at"));
    if (kind == QLatin1String("done"))
        return applyDone(fromArray(payload.value(u"rows")), login, at, error);
    if (kind == QLatin1String("withdraw"))
        return applyWithdraw(fromJson(payload.value(u"row").toObject()), login, at, error);
    // An intent of a later version: kept for a terminal that knows it.
    return fail(error, QStringLiteral("unknown message journal entry: ") + kind);
}

bool MessageStore::applySend(const QList<MessageRecord> &deliveries, QString *error)
{
    // Runs once for each of the two tables and compares each with the deliveries on its own. If a
    // run with three deliveries was cut off after the outbox, the rerun finds three there and adds
    // none, then finds none in the inbox and adds three.
    auto writeTo = [&](const QString &file) {
        return withTable(
            *m_env.session, file,
            [&](PxTable &t) {
                // Every delivery of a message has the same sender: one filtered walk finds
                // those that are there already.
                QSet<QString> present;
                QSet<QString> wanted;
                for (const MessageRecord &d : deliveries)
                    wanted.insert(d.number + QChar(0x1F) + d.an);
                // Deliveries of one sender cost one walk through the table; if several senders
                // occur, each gets a walk of its own.
                QStringList senders;
                for (const MessageRecord &d : deliveries) {
                    if (!senders.contains(d.von))
                        senders << d.von;
                }
                for (const QString &von : senders) {
                    if (!setFilter(t, QStringLiteral("VON=") + q(von), error))
                        return false;
                    for (bool more = t.first(); more; more = t.next()) {
                        const MessageRecord m = readMessage(t, false);
                        // The number from the table is trimmed, while the one in `wanted` is taken
                        // as it is, so deliveries must carry their number without blanks around it
                        // to be recognised.
                        const QString k = m.number.trimmed() + QChar(0x1F) + m.an;
                        if (wanted.contains(k))
                            present.insert(von + QChar(0x1F) + k);
                    }
                }
                QList<data::Record> missing;
                for (const MessageRecord &d : deliveries) {
                    // The same order of parts as in `present`: sender, number, recipient. If the
                    // two differed, a rerun would write each delivery again.
                    if (!present.contains(d.von + QChar(0x1F) + d.number + QChar(0x1F) + d.an))
                        missing << messageRecord(t, d);
                }
                return appendMessages(t, missing, error);
            },
            error);
    };
    if (!writeTo(msgtables::outboxFile()))
        return false;
    point("outbox-written");
    if (!writeTo(msgtables::inboxFile()))
        return false;
    point("inbox-written");
    return true;
}

bool MessageStore::outboxMatches(const MessageRecord &row, QList<MessageRecord> *out, QString *error)
{
    // Cleared before the table is opened, so that a failure leaves an empty list and not the
    // result of an earlier call.
    out->clear();
    return withTable(
        *m_env.session, msgtables::outboxFile(),
        [&](PxTable &t) {
            bool ok = true;
            const QList<int> rows = matchingRows(t, DeliveryKey::of(row), error, &ok);
            for (int intnr : rows) {
                if (t.locate(QStringLiteral("INTNR"), intnr))
                    out->append(readMessage(t, false));
            }
            return ok;
        },
        error);
}

// `row` must come from the inbox, where its INTNR is used; the outbox is searched by delivery. No
// intent is needed, because both writes merely set values that a later call can set again.
bool MessageStore::markRead(const MessageRecord &row, QString *error)
{
    if (!markOutbox(*m_env.session, {row}, false, error))
        return false;
    return withTable(
        *m_env.session, msgtables::inboxFile(),
        [&](PxTable &t) {
            return editRow(
                t, row.intnr,
                [](PxTable &r) { return r.setValue(u"X", QStringLiteral("N")) && r.setValue(u"GELESEN", true); },
                error);
        },
        error);
}

bool MessageStore::applyDone(const QList<MessageRecord> &rows, const QString &login, const QDateTime &at,
                             QString *error)
{
    if (!markOutbox(*m_env.session, rows, true, error))
        return false;
    point("outbox-written");

    QList<MessageRecord> copies;
    // Taken by value: `rows` keep their INTNR for the inbox step below, while the copies get -1
    // because they become new records in the log.
    for (MessageRecord copy : rows) {
        copy.intnr = -1;
        copy.gelesen = true;
        copy.erledigt = true;
        copy.erledDurch = login;
        copy.erledAm = at;
        copies << copy;
    }
    if (!ensureDoneCopies(*m_env.session, login, copies, error))
        return false;
    point("donelog-written");

    // The inbox comes last, so that a message is closed there after its copy is in the log. If the
    // run is cut off before, the message still shows as open until the recovery.
    const bool inboxOk = withTable(
        *m_env.session, msgtables::inboxFile(),
        [&](PxTable &t) {
            for (const MessageRecord &row : rows) {
                const DeliveryKey key = DeliveryKey::of(row);
                // A recovery may run long after the intent was written, and INTNR alone would not
                // show that the row now holds another delivery. Skipping it lets the remaining
                // rows be finished.
                if (!focusRow(t, row.intnr) || !key.matches(readMessage(t, false)))
                    continue;             // gone, or no longer the record that was marked
                const bool ok = editRow(
                    t, row.intnr,
                    [&](PxTable &r) {
                        return r.setValue(u"ERLEDDURCH", login) && r.setValue(u"ERLEDAM", at)
                               && r.setValue(u"X", QStringLiteral("N")) && r.setValue(u"GELESEN", true)
                               && r.setValue(u"ERLEDIGT", true);
                    },
                    error);
                if (!ok)
                    return false;
            }
            return true;
        },
        error);
    if (!inboxOk)
        return false;
    point("inbox-written");
    return true;
}

bool MessageStore::applyWithdraw(const MessageRecord &row, const QString &login, const QDateTime &at, QString *error)
{
    const DeliveryKey key = DeliveryKey::of(row);
    // Both tables are looked at before anything is changed, to tell a new or half-finished
    // withdrawal from a complete one.
    bool outboxThere = false;
    QList<int> inboxRows;
    const bool looked =
        withTable(
            *m_env.session, msgtables::outboxFile(),
            [&](PxTable &t) {
                outboxThere = focusRow(t, row.intnr) && key.matches(readMessage(t, false));
                return true;
            },
            error)
        && withTable(
            *m_env.session, msgtables::inboxFile(),
            [&](PxTable &t) {
                bool ok = true;
                inboxRows = matchingRows(t, key, error, &ok);
                return ok;
            },
            error);
    if (!looked)
        return false;
    // Without this exit, a rerun after the last step would write the log copy again if
    // removeFromDoneLog() had taken it out in the meantime.
    if (!outboxThere && inboxRows.isEmpty())
        return true;                        // withdrawn completely before

    // Unlike in applyDone(), `gelesen` keeps its value, so the log still tells whether the message
    // was marked read before it was withdrawn.
    MessageRecord copy = row;
    copy.intnr = -1;
    copy.erledigt = true;
    copy.erledDurch = login;
    copy.erledAm = at;
    if (!ensureDoneCopies(*m_env.session, login, {copy}, error))
        return false;
    point("donelog-written");

    const bool inboxOk = withTable(
        *m_env.session, msgtables::inboxFile(),
        [&](PxTable &t) {
            for (int intnr : inboxRows) {
                if (!removeRow(t, intnr, error))
                    return false;
            }
            return true;
        },
        error);
    if (!inboxOk)
        return false;
    point("inbox-written");

    // The outbox record goes last, so that it marks the withdrawal as unfinished. After a cut
    // behind the inbox step, the rerun finds outboxThere true, the copy already in the log and no
    // inbox rows, and just removes this record.
    const bool outboxOk = withTable(
        *m_env.session, msgtables::outboxFile(),
        [&](PxTable &t) {
            // Compared once more, because the table was closed since the first look and the row
            // may have changed.
            if (focusRow(t, row.intnr) && key.matches(readMessage(t, false)))
                return t.remove() || fail(error, t.lastError());
            return true;
        },
        error);
    if (!outboxOk)
        return false;
    point("outbox-written");
    return true;
}

// One table is written, so there is nothing to journal. True means that the call did not fail, not
// that a row was removed: a missing row, or one with another sender or recipient, gives true as
// well.
bool MessageStore::removeFromDoneLog(const MessageRecord &row, QString *error)
{
    return withTable(
        *m_env.session, msgtables::doneLogFile(),
        [&](PxTable &t) {
            if (!focusRow(t, row.intnr))
                return true;
            const MessageRecord found = readMessage(t, false);
            if (found.von != row.von || found.an != row.an)
                return true;               // another record under that key now
            return t.remove() || fail(error, t.lastError());
        },
        error);
}

} // namespace trovix::reports
