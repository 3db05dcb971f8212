/*
 * Turns the editor's three steps into delivery records and hands them to the message store.
 * Recipients come from the recipient dialog or from prepareReply(), the subject, resident and text
 * from the setters, and finish() runs build(), then checkFields(), then the store's send(). The
 * first step that fails ends the run, so nothing reaches the store until the whole list is built
 * and every field has been checked. The recipient list is shared by both ways in, and each of them
 * clears it before filling it.
 */
#include "reports/newmessage.h"

#include "common/clock.h"
#include "data/fieldfit.h"
#include "data/numberrange.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "reports/inboxcheck.h"
#include "reports/messagestore.h"
#include "shell/messages.h"

namespace trovix::reports {

using data::DatabaseSession;

NewMessage::NewMessage(Environment env) : m_env(std::move(env)) {}

QString NewMessage::caption() const
{
    return QStringLiteral("Nachricht erstellen - Benutzer ") + m_env.loginName;
}

QStringList NewMessage::stepCaptions()
{
    return {QStringLiteral("1. Zieladresse wählen"), QStringLiteral("2. Kurzbeschreibung und Bezug eingeben"),
            QStringLiteral("3. Nachricht eingeben")};
}

QString NewMessage::noUsersText()
{
    return QStringLiteral("Es sind keine Benutzer als Empfänger vorhanden. Die Nachricht wurde nicht verschickt!");
}

QString NewMessage::noneChosenText()
{
    return QStringLiteral("Kein Benutzer für Nachricht gewählt. Die Nachricht wurde nicht verschickt!");
}

QString NewMessage::pendingText()
{
    return QStringLiteral("Die Nachricht ist gespeichert, konnte aber wegen einer gerade belegten Tabelle noch nicht "
                          "allen Empfängern zugestellt werden. Sie wird bei der nächsten Prüfung des "
                          "Nachrichteneingangs automatisch zugestellt. Bitte nicht noch einmal senden.");
}

QString NewMessage::journalFailedText()
{
    return QStringLiteral("Das Journal des Nachrichtendienstes (Ordner TRVX_MsgJournal im Mandantenordner) kann nicht "
                          "geschrieben werden. Bitte die Verwaltung benachrichtigen.");
}

QDateTime NewMessage::now() const
{
    return (m_env.clock ? *m_env.clock : Clock::instance()).now();
}

// The callback wins over the number range, and without a session the result is -1. Callers must
// treat every negative number as a failure and must not put it into a record.
int NewMessage::draw() const
{
    if (m_env.drawNumber)
        return m_env.drawNumber();
    return m_env.session ? data::NumberRange::draw(*m_env.session, data::NumberRange::Messages) : -1;
}

RecipientDialog NewMessage::recipientDialog()
{
    m_recipients.clear();
    RecipientDialog::Environment env;
    env.session = m_env.session;
    env.messages = m_env.messages;
    env.loginName = m_env.loginName;
    env.clientNumber = m_env.clientNumber;
    env.identifierMode = m_env.identifierMode;
    // The dialog filters its users by this date once, when it is constructed. It comes from the
    // same clock that stamps the message.
    env.today = now().date();
    env.usedShifts = m_env.usedShifts;
    env.drawNumber = m_env.drawNumber;
    return RecipientDialog(env);
}

bool NewMessage::takeRecipients(RecipientDialog &dialog)
{
    return dialog.finish(&m_recipients);
}

QStringList NewMessage::residentChoices() const
{
    QStringList out;
    if (!m_env.session)
        return out;
    // The list stays empty when the lookup does not succeed, because no error text is requested
    // here.
    m_env.session->lookup(
        DatabaseSession::Folder::Client, QStringLiteral("GP_BTRSTAMM.DB"),
        [&out](data::PxTable &t) {
            // The walk below follows the current index, so the index must be selected before
            // first() for the names to come out in KBZ order.
            t.addIndex(QStringLiteral("Kurzbezeichnung"), {QStringLiteral("KBZ")});
            t.setIndexName(QStringLiteral("Kurzbezeichnung"));
            for (bool more = t.first(); more; more = t.next()) {
                const QString kbz = t.value(u"KBZ").toString();
                // Trimming serves the test only. The value is handed out as stored, since the
                // chosen KBZ goes unchanged into the delivery's BTRNAVO.
                if (!kbz.trimmed().isEmpty())
                    out << kbz;
            }
        },
        nullptr, {}, DatabaseSession::Access::ReadOnly);
    return out;
}

bool NewMessage::prepareReply(const MessageRecord &row)
{
    m_recipients.clear();
    // The number is drawn before the subject, resident and text are touched. When that fails,
    // these keep their values and only the recipient list has been emptied.
    const int number = draw();
    if (number < 0) {
        if (m_env.messages)
            m_env.messages->error(data::NumberRange::failedText(RecipientDialog::rangeName()));
        return false;
    }
    const QString full = m_env.fullNameOf ? m_env.fullNameOf(row.von) : QString();
    const int width = m_env.identifierMode ? 40 : 3;
    // Same layout as recipientDisplayEntry(): "AB" with the full name "Muster, Eva" and width 3
    // gives "AB  [Muster, Eva]". Without a full name the login name stands alone. The delivery
    // uses the entry's loginName, so this text is for display only.
    const QString display =
        full.isEmpty() ? row.von : row.von.leftJustified(width, u' ') + QStringLiteral(" [") + full + u']';
    // The kind must be Users, not AllUsers: build() skips the sender's own login for AllUsers, and
    // a reply to one's own message would then have no recipient.
    m_recipients.setUsers(RecipientKind::Users, {RecipientEntry{display, row.von, number}});
    m_subject = QStringLiteral("Re: ") + row.betreff;
    m_resident = row.btrNavo;
    m_text.clear();
    // The quotation is kept apart from the text and is not sent unless it is put into the text
    // through setText(). The row must carry its memo, or only the heading is quoted.
    m_quotation = QStringLiteral("\n\n___________________________ Originaltext ___________________________\n\n") + row.memo;
    return true;
}

bool NewMessage::build(QList<MessageRecord> *out)
{
    out->clear();
    // Shows the reason and returns false, so that build() can leave with one statement.
    auto say = [this](const QString &text) {
        if (m_env.messages)
            m_env.messages->info(text);
        return false;
    };
    MessageRecord base;
    // The moment is taken once, so all deliveries of one message carry the same time however long
    // the list is.
    base.sent = messageMoment(now());
    base.von = m_env.loginName;
    base.betreff = m_subject;
    base.memo = m_text;
    if (!m_resident.isEmpty()) {
        base.btrStatus = true;
        base.btrNavo = m_resident;
    }
    switch (m_recipients.kind()) {
    case RecipientKind::None: return say(noneChosenText());
    case RecipientKind::Shift: {
        // A shift gets a single delivery and its number is drawn here, because the recipient
        // dialog draws none for a shift. Entries of users arrive with their numbers. After
        // NotSent, another finish() therefore draws a new number for a shift but reuses those of
        // the users.
        const int number = draw();
        if (number < 0) {
            if (m_env.messages)
                m_env.messages->error(data::NumberRange::failedText(RecipientDialog::rangeName()));
            return false;
        }
        MessageRecord d = base;
        // The shift name goes into both the recipient and the shift field, and schichtStatus marks
        // the delivery as one for a shift.
        d.an = m_recipients.shiftName();
        d.schichtStatus = true;
        d.schicht = d.an;
        d.number = QString::number(number);
        out->append(d);
        return true;
    }
    case RecipientKind::AllUsers:
    case RecipientKind::Users: break;
    }
    const bool all = m_recipients.kind() == RecipientKind::AllUsers;
    if (m_recipients.count() < 1)
        return say(all ? noUsersText() : noneChosenText());
    for (const RecipientEntry &e : m_recipients.entries()) {
        // A message to all users does not go back to its sender; chosen users get it
        // even when the sender chose himself.
        if (e.loginName.isEmpty() || (all && e.loginName == m_env.loginName))
            continue;
        MessageRecord d = base;
        d.an = e.loginName;
        d.number = QString::number(e.number);
        out->append(d);
    }
    // The count check above is not enough. With AllUsers and the sender as the only candidate,
    // count() is 1, the loop skips him and the list is still empty here.
    if (out->isEmpty())
        return say(all ? noUsersText() : noneChosenText());
    return true;
}

QString NewMessage::checkFields(const QList<MessageRecord> &deliveries) const
{
    QString problem;
    // Both tables are checked before anything is sent, so that a value that does not fit one of
    // them stops the message while nothing has been written.
    for (const QString &file : {msgtables::outboxFile(), msgtables::inboxFile()}) {
        if (!data::PxTable::exists(m_env.session->folder(DatabaseSession::Folder::Client), file))
            return InboxCheck::missingText();
        QString message;
        const bool opened = m_env.session->lookup(
            DatabaseSession::Folder::Client, file,
            [&](data::PxTable &t) {
                // The list must not be empty, which build() guarantees when it returns true.
                // Subject, memo, resident and sender are copied from one base record, so checking
                // the first delivery covers them for all.
                const MessageRecord &first = deliveries.front();
                problem = data::fieldProblem(t, QStringLiteral("BETREFF"), first.betreff, QStringLiteral("Die Kurzbeschreibung"));
                if (problem.isEmpty())
                    problem = data::fieldProblem(t, QStringLiteral("MEMOTEXT"), first.memo,
                                           QStringLiteral("Der Nachrichtentext"), kMaxTextBytes);
                if (problem.isEmpty())
                    problem = data::fieldProblem(t, QStringLiteral("BTRNAVO"), first.btrNavo,
                                           QStringLiteral("Die Bezeichnung der Person"));
                if (problem.isEmpty())
                    problem = data::fieldProblem(t, QStringLiteral("VON"), first.von,
                                           QStringLiteral("Der Anmeldename des Absenders"));
                for (const MessageRecord &d : deliveries) {
                    // The first problem found is kept. Later checks would overwrite it with their
                    // own result, possibly an empty one.
                    if (!problem.isEmpty())
                        break;
                    problem = data::fieldProblem(t, QStringLiteral("AN"), d.an, QStringLiteral("Der Empfänger ") + d.an);
                    if (problem.isEmpty())
                        problem = data::fieldProblem(t, QStringLiteral("SCHICHT"), d.schicht, QStringLiteral("Die Schicht"));
                    // The message number is stored as text in SCHICHTCOLOR, so its digits are
                    // checked against that field.
                    if (problem.isEmpty())
                        problem = data::fieldProblem(t, QStringLiteral("SCHICHTCOLOR"), d.number,
                                               QStringLiteral("Die Nachrichtennummer"));
                }
            },
            &message, file, DatabaseSession::Access::ReadOnly);
        if (!opened)
            return message;
        if (!problem.isEmpty())
            return problem;
    }
    return {};
}

NewMessage::Finish NewMessage::finish()
{
    // checkFields() uses the session without a test of its own and relies on this one.
    if (!m_env.session || !m_env.store)
        return Finish::NotSent;
    QList<MessageRecord> list;
    if (!build(&list))
        return Finish::NotSent;
    const QString problem = checkFields(list);
    if (!problem.isEmpty()) {
        if (m_env.messages)
            m_env.messages->warning(problem == InboxCheck::missingText() ? problem : problem + notSentSuffix());
        return Finish::NotSent;
    }
    QString error;
    // Pending must not be reported as NotSent: the message is already stored, and an editor left
    // open would invite the user to send it twice. NotStarted leaves the switch and ends in the
    // journal error below.
    switch (m_env.store->send(list, &error)) {
    case MessageStore::Outcome::Done: return Finish::Sent;
    case MessageStore::Outcome::Pending:
        if (m_env.messages)
            m_env.messages->info(pendingText(), 10000);
        return Finish::Pending;
    case MessageStore::Outcome::NotStarted: break;
    }
    if (m_env.messages)
        m_env.messages->error(journalFailedText() + notSentSuffix());
    return Finish::NotSent;
}

} // namespace trovix::reports
