/*
 * Runs the message window's logic: it opens the inbox, outbox and done log read-only with the
 * user's filters, and copies the rows of the shown view into m_rows. Everything drawn or enabled
 * is derived from those copies, the current row index and the set of ticked INTNR values. Changes
 * go through the message store, not through the tables held here, and the rows are reloaded
 * afterwards. open() has to succeed before there are rows to act on, and close() drops the tables,
 * rows and ticks again.
 */
#include "reports/messagewindow.h"

#include "common/clock.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "reports/inboxcheck.h"
#include "reports/messagestore.h"
#include "shell/messages.h"

namespace trovix::reports {

using data::DatabaseSession;

// A message that is read and has both status flags set passes through navy and red and ends green.
RowColour rowColour(const MessageRecord &m)
{
    // Several may hold: the later rule wins.
    RowColour c = RowColour::Black;
    if (m.gelesen)
        c = RowColour::Navy;
    if (m.btrStatus)
        c = RowColour::Red;
    if (m.schichtStatus)
        c = RowColour::Green;
    return c;
}

MessageWindow::MessageWindow(Environment env) : m_env(std::move(env)) {}

MessageWindow::~MessageWindow()
{
    // Resets the window-open flag even if the owner did not close the window; after an earlier
    // close() this does nothing.
    close();
}

QString MessageWindow::alreadyReadText()
{
    return QStringLiteral("Die Nachricht wurde vom Empfänger bereits als gelesen gekennzeichnet. Löschen nicht möglich.");
}

QString MessageWindow::withdrawQuestion()
{
    return QStringLiteral("Möchten Sie die bereits verschickte Nachricht wirklich löschen?");
}

QString MessageWindow::removeQuestion()
{
    return QStringLiteral("Möchten Sie die ausgewählte Nachricht wirklich löschen?");
}

QString MessageWindow::caption() const
{
    return QStringLiteral("Nachrichtendienst - Mandant ") + m_env.clientNumber + QStringLiteral(" Benutzer: ")
           + m_env.loginName;
}

// The order has to stay that of MessageView, because helpTitle() uses the view's value as an index
// into this list.
QStringList MessageWindow::viewButtons()
{
    return {QStringLiteral("Eingang"), QStringLiteral("Ausgang"), QStringLiteral("Papierkorb")};
}

QString MessageWindow::viewTitle(MessageView view)
{
    switch (view) {
    case MessageView::Inbox: return QStringLiteral("Empfangene Nachrichten");
    case MessageView::Outbox: return QStringLiteral("Gesendete Nachrichten");
    case MessageView::DoneLog: return QStringLiteral("Erledigte Nachrichten");
    }
    return {};
}

QString MessageWindow::helpTopic(MessageView view)
{
    switch (view) {
    case MessageView::Inbox: return QStringLiteral("0027");
    case MessageView::Outbox: return QStringLiteral("0028");
    case MessageView::DoneLog: return QStringLiteral("0029");
    }
    return {};
}

QString MessageWindow::helpTitle(MessageView view)
{
    return QStringLiteral("Nachrichten - ") + viewButtons().at(int(view));
}

QStringList MessageWindow::columnTitles(MessageView view)
{
    QStringList titles = {QStringLiteral("Datum/Uhrzeit"), QStringLiteral("gesendet von"),
                          QStringLiteral("gerichtet an"), QStringLiteral("Betreff")};
    if (view == MessageView::Inbox)
        titles << QStringLiteral("X");
    return titles;
}

QDateTime MessageWindow::now() const
{
    // Markings and withdrawals are stamped with this time, so a clock given in the environment
    // decides what is written to the tables.
    return (m_env.clock ? *m_env.clock : Clock::instance()).now();
}

void MessageWindow::report(const QString &engineError)
{
    if (m_env.messages && !engineError.isEmpty())
        m_env.messages->error(DatabaseSession::userText(engineError));
}

// Succeeds completely or leaves the window closed. The window-open flag is set first, so each
// failing exit has to take it back. Calling it on an open window returns true without reloading.
bool MessageWindow::open()
{
    if (m_open)
        return true;
    setMessageWindowOpen(true);
    // Interrupted operations are finished before the tables are opened, so the first list already
    // shows their result.
    if (m_env.store)
        m_env.store->recover();
    const QString folder = m_env.session ? m_env.session->folder(DatabaseSession::Folder::Client) : QString();
    for (const QString &file : msgtables::allFiles()) {
        // Without a session the folder is empty and the first pass ends here, which is why the
        // session can be used unchecked further down.
        if (folder.isEmpty() || !data::PxTable::exists(folder, file)) {
            setMessageWindowOpen(false);
            if (m_env.messages)
                m_env.messages->warning(InboxCheck::missingText());
            return false;
        }
    }
    const ViewFilters filters = ViewFilters::build(m_env.loginName, m_env.shortSign, m_env.shiftName);
    const QStringList files = {msgtables::inboxFile(), msgtables::outboxFile(), msgtables::doneLogFile()};
    const QStringList filterTexts = {filters.inbox, filters.outbox, filters.doneLog};
    for (int i = 0; i < 3; ++i) {
        DatabaseSession::Opened opened = m_env.session->openTable(DatabaseSession::Folder::Client, files[i], files[i],
                                                                  DatabaseSession::Access::ReadOnly);
        std::shared_ptr<data::PxTable> t = opened.table;
        if (t) {
            t->addIndex(msgtables::dateIndexName(), {msgtables::dateField()});
            t->setIndexName(msgtables::dateIndexName());
            // A refused filter counts as a failure to open, since the unfiltered table would show
            // messages of other users. The opening itself succeeded, so the warning text has to be
            // set here.
            if (!t->setFilter(filterTexts[i])) {
                opened.message = DatabaseSession::cannotOpenText(files[i]);
                t.reset();
            } else {
                t->setFiltered(true);
            }
        }
        if (!t) {
            // Tables from earlier passes must be released here: m_open is still false, so close()
            // would return without touching them.
            for (auto &held : m_tables)
                held.reset();
            setMessageWindowOpen(false);
            if (m_env.messages)
                m_env.messages->warning(opened.message);
            return false;
        }
        // Inbox, outbox, done log: the order of MessageView.
        m_tables[size_t(i)] = t;
    }
    // Set only once all three tables are held; markRead(), markDone() and remove() refuse to work
    // before that.
    m_open = true;
    m_ticks.clear();
    showView(MessageView::Inbox);
    return true;
}

void MessageWindow::close()
{
    if (!m_open)
        return;
    for (auto &t : m_tables) {
        if (t)
            t->close();
        t.reset();
    }
    m_rows.clear();
    // With no current row, currentText(), statusText() and buttons() give their empty results
    // instead of reaching into the cleared rows.
    m_current = -1;
    m_ticks.clear();
    m_open = false;
    setMessageWindowOpen(false);
}

data::PxTable *MessageWindow::table(MessageView view) const
{
    return m_tables[size_t(view)].get();
}

// Rebuilds the rows of the shown view and makes the row with INTNR keepIntnr current. If it is not
// found the first row is taken, and -1 stands for an empty list. Memos are not loaded here;
// currentText() fetches the one it needs.
void MessageWindow::loadRows(int keepIntnr)
{
    m_rows.clear();
    data::PxTable *t = table(m_view);
    if (!t)
        return;
    t->refresh();
    QSet<int> stillThere;
    for (bool more = t->first(); more; more = t->next()) {
        MessageRow row;
        row.record = readMessage(*t, false);
        row.time = messageTimeText(row.record.sent).left(16);
        row.colour = rowColour(row.record);
        if (m_view == MessageView::Inbox) {
            row.ticked = m_ticks.contains(row.record.intnr);
            if (row.ticked)
                stillThere.insert(row.record.intnr);
        }
        m_rows << row;
    }
    // Ticks of rows that have left the inbox are dropped, as targets() goes by the size of this
    // set. The other views leave it alone, so ticks survive a look at the outbox.
    if (m_view == MessageView::Inbox)
        m_ticks = stillThere;
    m_current = m_rows.isEmpty() ? -1 : 0;
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].record.intnr == keepIntnr) {
            m_current = i;
            break;
        }
    }
}

void MessageWindow::showView(MessageView view)
{
    m_view = view;
    loadRows(-1);
}

// Keeps the selection on the same message, or near its old position if that message is gone. Both
// the INTNR and the index must be saved first, because loadRows() overwrites m_current.
void MessageWindow::refresh()
{
    const int keep = m_current >= 0 ? m_rows[m_current].record.intnr : -1;
    const int index = m_current;
    loadRows(keep);
    // If the last of five rows (index 4) disappears, loadRows() has fallen back to row 0, and the
    // clamp to 0..3 selects the new last row, 3.
    if (keep >= 0 && (m_current < 0 || m_rows[m_current].record.intnr != keep) && !m_rows.isEmpty())
        m_current = std::clamp(index, 0, int(m_rows.size()) - 1);
}

bool MessageWindow::setCurrent(int row)
{
    if (row < 0 || row >= m_rows.size())
        return false;
    m_current = row;
    return true;
}

// Looks the row up again by INTNR, since the rows in the list carry no memo. An empty result means
// the row could not be found, and callers must allow for that.
std::optional<MessageRecord> MessageWindow::withMemo(MessageView view, const MessageRecord &row)
{
    data::PxTable *t = table(view);
    if (!t || !t->locate(QStringLiteral("INTNR"), row.intnr))
        return std::nullopt;
    return readMessage(*t, true);
}

QString MessageWindow::currentText()
{
    if (m_current < 0)
        return {};
    const std::optional<MessageRecord> m = withMemo(m_view, m_rows[m_current].record);
    return m ? m->memo : QString();
}

QString MessageWindow::statusText() const
{
    if (m_current < 0)
        return {};
    const QString von = m_rows[m_current].record.von;
    return QStringLiteral("Absender: ") + (m_env.fullNameOf ? m_env.fullNameOf(von) : QString());
}

// Without a current row r is null, so each use of it is guarded by row. A message already read can
// still be marked done, but not marked read again. Replying and deleting require a sender.
MessageButtons MessageWindow::buttons() const
{
    MessageButtons b;
    const bool row = m_current >= 0;
    const MessageRecord *r = row ? &m_rows[m_current].record : nullptr;
    switch (m_view) {
    case MessageView::Inbox:
        b.gelesen = row && !r->gelesen;
        b.erledigt = row;
        b.antworten = row && r->hasSender();
        break;
    case MessageView::Outbox:
        b.neu = true;
        b.loeschen = row && r->hasSender();
        break;
    case MessageView::DoneLog: b.loeschen = row && r->hasSender(); break;
    }
    // On the first row there is nothing before, on the last nothing after; with a single row all
    // four buttons are off.
    b.first = b.prior = row && m_current > 0;
    b.next = b.last = row && m_current < m_rows.size() - 1;
    return b;
}

void MessageWindow::toggleTick(int row)
{
    if (m_view != MessageView::Inbox || row < 0 || row >= m_rows.size())
        return;
    // The row's flag and the set must change together: targets() counts the set but collects by
    // the flag, and loadRows() restores the flag from the set.
    MessageRow &r = m_rows[row];
    r.ticked = !r.ticked;
    if (r.ticked)
        m_ticks.insert(r.record.intnr);
    else
        m_ticks.remove(r.record.intnr);
}

// Ticks take effect from two upwards. With one tick or none, the action applies to the current
// row.
QList<MessageRecord> MessageWindow::targets() const
{
    QList<MessageRecord> out;
    if (m_ticks.size() > 1) {
        for (const MessageRow &r : m_rows) {
            if (r.ticked)
                out << r.record;
        }
    } else if (m_current >= 0) {
        out << m_rows[m_current].record;
    }
    return out;
}

// Marks the rows one at a time and stops at the first refusal. Rows marked before it stay marked
// and lose their tick, while the others keep theirs. The list is reloaded in either case, and
// false is returned when there was nothing to mark.
bool MessageWindow::markRead()
{
    if (!m_open || m_view != MessageView::Inbox || !m_env.store)
        return false;
    const QList<MessageRecord> rows = targets();
    bool ok = !rows.isEmpty();
    for (const MessageRecord &r : rows) {
        QString error;
        if (!m_env.store->markRead(r, &error)) {
            report(error);
            ok = false;
            break;
        }
        m_ticks.remove(r.intnr);
    }
    refresh();
    return ok;
}

bool MessageWindow::markDone()
{
    if (!m_open || m_view != MessageView::Inbox || !m_env.store)
        return false;
    QList<MessageRecord> rows;
    // The store copies each row into the done log and needs the memo for that. Rows that can no
    // longer be found are left out.
    for (const MessageRecord &r : targets()) {
        if (const std::optional<MessageRecord> full = withMemo(MessageView::Inbox, r))
            rows << *full;
    }
    if (rows.isEmpty())
        return false;
    QString error;
    // All rows go to the store in one call, unlike in markRead(), so there is a single outcome for
    // the whole selection.
    const MessageStore::Outcome outcome = m_env.store->markDone(rows, m_env.loginName, now(), &error);
    if (outcome == MessageStore::Outcome::NotStarted)
        report(error);
    else if (outcome == MessageStore::Outcome::Pending && m_env.messages)
        m_env.messages->info(QStringLiteral("Die Nachricht ist als erledigt gespeichert; eine gerade belegte Tabelle "
                                            "wird bei der nächsten Prüfung des Nachrichteneingangs nachgetragen."));
    for (const MessageRecord &r : rows)
        m_ticks.remove(r.intnr);
    refresh();
    // Pending counts as success, because the operation is committed and will be completed by a
    // later check.
    return outcome != MessageStore::Outcome::NotStarted;
}

// Deletes from the done log directly, but withdraws from the outbox, which is possible only while
// the recipient has not read the message. The inbox has no deletion. Any answer other than yes
// leaves everything as it was.
bool MessageWindow::remove()
{
    if (!m_open || m_current < 0 || m_view == MessageView::Inbox || !m_env.store || !m_env.messages)
        return false;
    if (m_view == MessageView::DoneLog) {
        const MessageRecord row = m_rows[m_current].record;
        if (m_env.messages->question(removeQuestion(), shell::ResultNo) != shell::ResultYes)
            return false;
        QString error;
        const bool ok = m_env.store->removeFromDoneLog(row, &error);
        if (!ok)
            report(error);
        loadRows(-1);
        return ok;
    }
    // The recipient may have read it since the list was drawn.
    refresh();
    if (m_current < 0)
        return false;
    // The memo is needed because withdrawing files a full copy in the done log before the delivery
    // is removed.
    const std::optional<MessageRecord> row = withMemo(MessageView::Outbox, m_rows[m_current].record);
    if (!row)
        return false;
    if (row->gelesen) {
        m_env.messages->info(alreadyReadText());
        return false;
    }
    if (m_env.messages->question(withdrawQuestion(), shell::ResultNo) != shell::ResultYes)
        return false;
    QString error;
    const MessageStore::Outcome outcome = m_env.store->withdraw(*row, m_env.loginName, now(), &error);
    if (outcome == MessageStore::Outcome::NotStarted)
        report(error);
    refresh();
    return outcome != MessageStore::Outcome::NotStarted;
}

// The editor works with the same session, store and message output as the window. The short sign
// and the current shift serve the window's filters and are not passed on.
std::unique_ptr<NewMessage> MessageWindow::newMessage() const
{
    NewMessage::Environment env;
    env.session = m_env.session;
    env.messages = m_env.messages;
    env.store = m_env.store;
    env.loginName = m_env.loginName;
    env.clientNumber = m_env.clientNumber;
    env.identifierMode = m_env.identifierMode;
    env.usedShifts = m_env.usedShifts;
    env.fullNameOf = m_env.fullNameOf;
    env.drawNumber = m_env.drawNumber;
    env.clock = m_env.clock;
    return std::make_unique<NewMessage>(env);
}

// Applies the same conditions as the reply button and returns null if one fails, if the row can no
// longer be found, or if the editor declines to prepare the reply. The row is read with its memo
// so that the editor receives the complete message.
std::unique_ptr<NewMessage> MessageWindow::reply()
{
    if (m_view != MessageView::Inbox || m_current < 0 || !m_rows[m_current].record.hasSender())
        return nullptr;
    const std::optional<MessageRecord> row = withMemo(MessageView::Inbox, m_rows[m_current].record);
    if (!row)
        return nullptr;
    std::unique_ptr<NewMessage> editor = newMessage();
    if (!editor->prepareReply(*row))
        return nullptr;
    return editor;
}

} // namespace trovix::reports
