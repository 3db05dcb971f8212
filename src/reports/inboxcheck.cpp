/*
 * Counts open messages in the inbox for a login or per shift, and derives the button captions, the
 * picture and the question to the user from the number. check() is the full path: guards, recovery
 * of the store, count(), captions(), then the question. A flag shared by the whole process
 * silences check() while the message window is open. loginNotices() stands apart and decides from
 * the settings which notices follow a login.
 */
#include "reports/inboxcheck.h"

#include "common/paths.h"
#include "data/filter.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "reports/messagestore.h"
#include "reports/messagetables.h"
#include "shell/messages.h"
#include "shell/settings/terminalsettings.h"

#include <QHash>

namespace trovix::reports {

using data::DatabaseSession;

namespace {

// Has no locking, and must be cleared when the window closes, or check() keeps returning an empty
// state.
bool g_windowOpen = false;

// Walks the inbox through `filter`, read-only. False when it could not be opened or
// the filter does not fit it (`error` says why).
bool readInbox(DatabaseSession &session, const QString &filter, const std::function<void(data::PxTable &)> &read,
               QString *error)
{
    // Set last, so true means that the table opened, the filter fitted and `read` has run.
    bool ok = false;
    const bool opened = session.lookup(
        DatabaseSession::Folder::Client, msgtables::inboxFile(),
        [&](data::PxTable &t) {
            if (!t.setFilter(filter)) {
                if (error)
                    *error = t.lastError();
                return;
            }
            t.setFiltered(true);
            read(t);
            ok = true;
        },
        error, msgtables::inboxFile(), DatabaseSession::Access::ReadOnly);
    return opened && ok;
}

} // namespace

void setMessageWindowOpen(bool open)
{
    g_windowOpen = open;
}

bool messageWindowOpen()
{
    return g_windowOpen;
}

InboxCheck::InboxCheck(Environment env) : m_env(std::move(env)) {}

QString InboxCheck::missingText()
{
    return QStringLiteral("Eine für den Nachrichtendienst erforderliche Datei wurde nicht gefunden!");
}

QString InboxCheck::questionText(int count)
{
    return QStringLiteral("Sie haben %1 unerledigte Nachricht(en). Möchten Sie sich diese Nachricht(en) jetzt ansehen?")
        .arg(count);
}

QString InboxCheck::mailCaption(int count)
{
    return count > 0 ? QStringLiteral("Nachr. (%1)").arg(count) : QStringLiteral("Nachricht");
}

QString InboxCheck::programCaption(int count)
{
    return count > 0 ? QStringLiteral("Nachrichten (%1)").arg(count) : QStringLiteral("Nachrichten");
}

InboxState InboxCheck::captions(int count) const
{
    InboxState s;
    s.checked = true;
    s.count = count;
    s.mailButton = mailCaption(count);
    s.programButton = programCaption(count);
    s.picture = findPathNoCase(m_env.programFolder, count > 0 ? fullPicture() : emptyPicture());
    return s;
}

int InboxCheck::count(const MessageIdentity &who, QString *error)
{
    // -1 means not counted, while 0 is a real result; check() relies on the difference.
    int n = -1;
    if (!readInbox(*m_env.session, countFilter(who.loginName, who.shiftName),
                   [&n](data::PxTable &t) { n = int(t.recordCount()); }, error))
        return -1;
    return n;
}

InboxState InboxCheck::check(const MessageIdentity &who, Ask ask)
{
    if (messageWindowOpen() || !m_env.session || who.loginName.isEmpty())
        return {};
    // Comes before the inbox is looked for and counted, so both steps see the state it leaves.
    if (m_env.store)
        m_env.store->recover();
    if (!data::PxTable::exists(m_env.session->folder(DatabaseSession::Folder::Client), msgtables::inboxFile())) {
        if (m_env.messages)
            m_env.messages->warning(missingText());
        return {};
    }
    QString error;
    const int n = count(who, &error);
    if (n < 0) {
        if (m_env.messages)
            m_env.messages->warning(error.isEmpty() ? DatabaseSession::cannotOpenText(msgtables::inboxFile()) : error);
        return {};
    }
    InboxState state = captions(n);
    // Only a Yes opens the window. With 0 messages no question is asked, and the captions are
    // complete either way.
    if (ask == Ask::Yes && n > 0 && m_env.messages)
        state.openWindow = m_env.messages->question(questionText(n), shell::ResultNo, 5000) == shell::ResultYes;
    return state;
}

// The brackets make both conditions apply to each shift: two names give (AN=… or AN=…) and the
// rest. An empty list would leave bare brackets, so callers must check for it first.
QString unreadPerShiftFilter(const QStringList &shiftNames)
{
    QStringList terms;
    for (const QString &s : shiftNames)
        terms << QStringLiteral("AN=") + data::quotedFilterText(s);
    return QStringLiteral("(") + terms.join(QStringLiteral(" or "))
           + QStringLiteral(") and Erledigt<>'TRUE' and Gelesen<>'TRUE'");
}

// Gives one pair per name in the given order, or an empty list without names or when the filter
// fails. The filter stays set on `inbox` afterwards.
QList<QPair<QString, int>> countUnreadPerShift(data::PxTable &inbox, const QStringList &shiftNames, QString *error)
{
    QList<QPair<QString, int>> out;
    if (shiftNames.isEmpty())
        return out;
    if (!inbox.setFilter(unreadPerShiftFilter(shiftNames))) {
        if (error)
            *error = inbox.lastError();
        return out;
    }
    inbox.setFiltered(true);
    QHash<QString, int> counts;
    const int an = inbox.fieldIndex(u"AN");
    // One walk counts for all the shifts together.
    for (bool more = inbox.first(); more; more = inbox.next())
        ++counts[inbox.value(an).toString()];
    // A shift without unread messages is absent from the hash and gets 0 here, so it still
    // appears.
    for (const QString &s : shiftNames)
        out.append({s, counts.value(s)});
    return out;
}

QList<QPair<QString, int>> InboxCheck::unreadPerShift(const QStringList &shiftNames, QString *error)
{
    QList<QPair<QString, int>> out;
    if (!m_env.session || shiftNames.isEmpty())
        return out;
    // If the inbox cannot be opened, `out` stays empty.
    m_env.session->lookup(
        DatabaseSession::Folder::Client, msgtables::inboxFile(),
        [&](data::PxTable &t) { out = countUnreadPerShift(t, shiftNames, error); }, error, msgtables::inboxFile(),
        DatabaseSession::Access::ReadOnly);
    return out;
}

LoginNotices loginNotices(const shell::TerminalSettings &settings, LoginKind kind)
{
    LoginNotices n;
    n.periodicCheck = settings.showNachPerm;
    // After the dialog the notices come at once, and exactly one of askNow and countSilently is
    // set.
    if (kind == LoginKind::Dialog) {
        n.openAppointmentsNow = settings.showTerm;
        n.askNow = settings.showNach;
        n.countSilently = !settings.showNach;
        return n;
    }
    // Appointments go first: with showTerm and showNach both on, the appointment timer is set, the
    // messages are counted silently and messageTimer is left alone.
    if (settings.showTerm) {
        n.appointmentTimer = true;
        n.countSilently = true;
    } else if (settings.showNach) {
        n.messageTimer = true;
    } else {
        n.countSilently = true;
    }
    return n;
}

} // namespace trovix::reports
