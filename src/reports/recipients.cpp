/*
 * Finds the users who may receive a client's message and turns the user's choice into a recipient
 * list. The dialog reads its candidates once on construction, from the user table and the
 * additional client fields, and keeps one tick per candidate under the same index. Its finish()
 * checks the number of chosen users, draws one message number for each and only then fills the
 * list. A shift is passed on by name without a number, which the message editor draws later.
 */
#include "reports/recipients.h"

#include "calendar/calendardates.h"
#include "data/numberrange.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "stations/stations.h"
#include "shell/messages.h"
#include "users/login.h"

#include <QHash>

namespace trovix::reports {

using data::DatabaseSession;

QString recipientDisplayEntry(const QString &loginName, const QString &name, const QString &vorname,
                              bool identifierMode)
{
    const int width = identifierMode ? 40 : 3;
    // The blank before the bracket is added after the padding, so even a login name that fills the
    // width is followed by one. "AB" in width 3 gives "AB  [Muster, Eva]", and "ABCD" gives "ABCD
    // [Muster, Eva]".
    return loginName.leftJustified(width, u' ') + QStringLiteral(" [") + name + QStringLiteral(", ") + vorname
           + u']';
}

QString loginOfDisplayEntry(const QString &entry, bool identifierMode)
{
    // An identifier may contain single blanks, so one blank cannot mark its end. "Eva M" padded to
    // 40 is cut after the "M", not after "Eva".
    const qsizetype end = entry.indexOf(identifierMode ? QStringLiteral("   ") : QStringLiteral(" "));
    // An entry without the separator is taken as a bare login name.
    return end < 0 ? entry : entry.left(end);
}

void RecipientList::clear()
{
    m_kind = RecipientKind::None;
    m_shift.clear();
    m_entries.clear();
}

void RecipientList::setUsers(RecipientKind kind, QList<RecipientEntry> entries)
{
    // Clearing first removes the name of an earlier shift. The entries are passed by value, so
    // handing in this list's own entries() works too.
    clear();
    // Entries beyond the capacity are dropped from the end without notice.
    // RecipientDialog::finish() refuses such a choice before it gets here.
    if (entries.size() > kCapacity)
        entries.resize(kCapacity);
    m_kind = kind;
    m_entries = std::move(entries);
}

void RecipientList::setShift(const QString &shiftName)
{
    clear();
    m_kind = RecipientKind::Shift;
    m_shift = shiftName;
}

QString RecipientList::label() const
{
    switch (m_kind) {
    case RecipientKind::None: return noneLabel();
    case RecipientKind::AllUsers: return QStringLiteral("alle");
    case RecipientKind::Shift: return m_shift;
    case RecipientKind::Users:
        // Users with no entry is a possible state: the dialog can be finished with nobody ticked.
        if (m_entries.isEmpty())
            return noneLabel();
        if (m_entries.size() == 1)
            return m_entries.front().display;
        return QStringLiteral("%1 Benutzer").arg(m_entries.size());
    }
    return noneLabel();
}

namespace {

QString textOf(const data::PxTable &t, QStringView field)
{
    const data::Value v = t.value(field);
    // Null and blank fields both become an empty string, and padding is removed, so that client
    // numbers can be compared directly.
    return data::isNull(v) ? QString() : v.toString().trimmed();
}

// F6..F25 of every GP_User2 record, by UserID.
QHash<int, QStringList> moreClients(DatabaseSession &session)
{
    QHash<int, QStringList> out;
    // The result of the lookup is not used. If the table cannot be read, the hash stays empty and
    // F1 to F5 alone decide.
    session.lookup(
        DatabaseSession::Folder::Program, QStringLiteral("GP_USER2.DB"),
        [&out](data::PxTable &t) {
            for (bool ok = t.first(); ok; ok = t.next()) {
                const data::Value id = t.value(u"UserID");
                if (data::isNull(id))
                    continue;
                QStringList clients;
                for (int f = 6; f <= 25; ++f)
                    clients << textOf(t, QStringLiteral("F%1").arg(f));
                // If a UserID occurs twice, the later record replaces the earlier one.
                out.insert(id.toInt(), clients);
            }
        },
        nullptr, {}, DatabaseSession::Access::ReadOnly);
    return out;
}

} // namespace

QList<RecipientCandidate> recipientCandidates(DatabaseSession &session, const QString &clientNumber,
                                              bool identifierMode, const QDate &today)
{
    QList<RecipientCandidate> out;
    // Read once before the walk, so that the second table is not searched again for every user.
    const QHash<int, QStringList> more = moreClients(session);
    const QString loginField = users::loginFieldName(identifierMode);
    session.lookup(
        DatabaseSession::Folder::Program, QStringLiteral("GP_USER.DB"),
        [&](data::PxTable &t) {
            for (bool ok = t.first(); ok; ok = t.next()) {
                const QDate bis = calendar::dateOfValue(t.value(u"BIS"));
                // The BIS day itself still counts: a user whose BIS is today is kept, one whose
                // BIS was yesterday is skipped. A BIS that gives no valid date sets no limit.
                if (bis.isValid() && bis < today)
                    continue;
                bool client = false;
                for (int f = 1; f <= 5 && !client; ++f)
                    client = textOf(t, QStringLiteral("F%1").arg(f)) == clientNumber;
                if (!client) {
                    const data::Value id = t.value(u"INTNR");
                    // GP_USER.INTNR is matched with GP_USER2.UserID. A user without a record there
                    // gets an empty list, which contains no client.
                    if (!data::isNull(id))
                        client = more.value(id.toInt()).contains(clientNumber);
                }
                // An empty client number would equal every unused F field and let nearly all users
                // through, so it selects nobody.
                if (!client || clientNumber.isEmpty())
                    continue;
                RecipientCandidate c;
                // The field depends on the kind of login. An empty login name is not filtered
                // here, but NewMessage::build() skips such an entry.
                c.loginName = textOf(t, loginField);
                c.name = textOf(t, u"Name");
                c.vorname = textOf(t, u"Vorname");
                c.display = recipientDisplayEntry(c.loginName, c.name, c.vorname, identifierMode);
                out << c;
            }
        },
        nullptr, {}, DatabaseSession::Access::ReadOnly);
    return out;
}

QStringList usedShiftNames(const stations::Station &station)
{
    QStringList out;
    for (stations::ShiftKind kind : {stations::ShiftKind::Early, stations::ShiftKind::Day, stations::ShiftKind::Late,
                                     stations::ShiftKind::Night}) {
        if (station.shift(kind).used)
            out << stations::shiftName(kind);
    }
    return out;
}

RecipientDialog::RecipientDialog(Environment env) : m_env(std::move(env))
{
    if (m_env.session)
        m_candidates = recipientCandidates(*m_env.session, m_env.clientNumber, m_env.identifierMode, m_env.today);
    // Ticks and candidates share their index and must keep the same size. finish() reads m_ticked
    // by candidate index without a range check.
    m_ticked = QList<bool>(m_candidates.size(), false);
}

QString RecipientDialog::caption() const
{
    return QStringLiteral("Auswahl des/der Empfänger - Benutzer ") + m_env.loginName;
}

QStringList RecipientDialog::choiceItems() const
{
    // The order is fixed by kAllUsers (0) and kUsers (1). Shifts start at index 2, which finish()
    // relies on.
    return QStringList{QStringLiteral("alle Benutzer"), QStringLiteral("einzelne(r) Benutzer")} + m_env.usedShifts;
}

void RecipientDialog::choose(int index)
{
    // An index outside the list leaves the previous choice in place, so m_choice can be used as an
    // index later.
    if (index >= 0 && index < choiceItems().size())
        m_choice = index;
}

void RecipientDialog::setTicked(int index, bool ticked)
{
    if (index >= 0 && index < m_ticked.size())
        m_ticked[index] = ticked;
}

bool RecipientDialog::isTicked(int index) const
{
    return index >= 0 && index < m_ticked.size() && m_ticked[index];
}

int RecipientDialog::tickedCount() const
{
    // Counts the ticks whatever the choice is, even while "alle Benutzer" makes them irrelevant.
    return int(std::count(m_ticked.cbegin(), m_ticked.cend(), true));
}

QString RecipientDialog::tooManyText(int chosen)
{
    return QStringLiteral("Eine Nachricht kann an höchstens %1 Benutzer gehen, gewählt sind %2. Bitte wählen Sie "
                          "weniger Empfänger aus (oder eine Schicht). Die Nachricht wurde nicht verschickt!")
        .arg(RecipientList::kCapacity)
        .arg(chosen);
}

int RecipientDialog::draw() const
{
    if (m_env.drawNumber)
        return m_env.drawNumber();
    return m_env.session ? data::NumberRange::draw(*m_env.session, data::NumberRange::Messages) : -1;
}

bool RecipientDialog::finish(RecipientList *out)
{
    out->clear();
    if (m_choice >= 2) {
        // With two shifts in use the items have indexes 0 to 3, and choice 3 is the second shift.
        out->setShift(choiceItems().at(m_choice));
        return true;
    }
    QList<int> chosen;
    for (int i = 0; i < m_candidates.size(); ++i) {
        // For all users the ticks are ignored but not reset, so they apply again when the choice
        // goes back to single users.
        if (m_choice == kAllUsers || m_ticked[i])
            chosen << i;
    }
    // A list cut at its capacity would send the message to some of the chosen and not
    // to the others: refuse it whole.
    if (chosen.size() > RecipientList::kCapacity) {
        if (m_env.messages)
            m_env.messages->warning(tooManyText(int(chosen.size())));
        return false;
    }
    QList<RecipientEntry> entries;
    for (int i : chosen) {
        // Numbers are drawn only after the capacity check, so a refused choice uses up none. If
        // the third of three draws fails, the two entries already made are discarded and the
        // output list stays empty.
        const int number = draw();
        if (number < 0) {
            if (m_env.messages)
                m_env.messages->error(data::NumberRange::failedText(rangeName()));
            return false;
        }
        entries << RecipientEntry{m_candidates[i].display, m_candidates[i].loginName, number};
    }
    // The output is filled in one step at the end. An empty choice also returns true, and
    // NewMessage::build() then tells the user that there is no recipient.
    out->setUsers(m_choice == kAllUsers ? RecipientKind::AllUsers : RecipientKind::Users, entries);
    return true;
}

} // namespace trovix::reports
