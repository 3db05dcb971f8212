#pragma once

#include "reports/messagetables.h"
#include "reports/newmessage.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace trovix {
class Clock;
}

namespace trovix::data {
class DatabaseSession;
class PxTable;
} // namespace trovix::data

namespace trovix::shell {
class Messages;
}

namespace trovix::reports {

class MessageStore;

enum class MessageView { Inbox = 0, Outbox = 1, DoneLog = 2 };
enum class RowColour { Black, Navy, Red, Green };

// One line of the list.
struct MessageRow {
    MessageRecord record;        // without memo
    QString time;                // "Datum/Uhrzeit", cut to 16 characters
    bool ticked = false;         // inbox only: the "X" column shows "J"
    RowColour colour = RowColour::Black;
};

struct MessageButtons {
    bool gelesen = false;        // "Gelesen"
    bool erledigt = false;       // "gelesen und erledigt"
    bool neu = false;            // "Neue Nachricht"
    bool antworten = false;      // "Antworten"
    bool loeschen = false;       // "Löschen"
    bool first = false, prior = false, next = false, last = false;
};

// The message window "Nachrichtendienst..." (TNachrichten) without its widgets: the
// three views, ticking, reading, marking done, withdrawing, replying and navigation.
//
// Ticks are held by the window, not written to the shared records: an inbox record
// for a shift or for "alle" is seen by every terminal, and a tick left by one user must
// not choose the rows another user's "Gelesen" marks.
class MessageWindow {
public:
    struct Environment {
        data::DatabaseSession *session = nullptr;
        shell::Messages *messages = nullptr;
        MessageStore *store = nullptr;
        QString loginName;          // L
        QString shortSign;          // K
        QString shiftName;          // S: the current shift
        QString clientNumber;
        bool identifierMode = false;
        QStringList usedShifts;     // for the recipient dialog
        std::function<QString(const QString &)> fullNameOf;   // "Name, Vorname" by login name
        std::function<int()> drawNumber;                       // unset: number range 7
        const Clock *clock = nullptr;
    };

    explicit MessageWindow(Environment env);
    ~MessageWindow();

    // Notes the window as open (the inbox check waits), finishes what an interrupted
    // terminal left, opens the three tables and shows the inbox. False, after the
    // warning, when one of the tables is missing or cannot be opened.
    bool open();
    void close();
    bool isOpen() const { return m_open; }

    QString caption() const;
    static QStringList viewButtons();        // "Eingang", "Ausgang", "Papierkorb"
    static QString viewTitle(MessageView view);
    static QString helpTopic(MessageView view);
    // "Nachrichten - Eingang", "Nachrichten - Ausgang", "Nachrichten - Papierkorb".
    static QString helpTitle(MessageView view);
    static QStringList columnTitles(MessageView view);

    void showView(MessageView view);
    MessageView view() const { return m_view; }
    QString helpTopic() const { return helpTopic(m_view); }

    const QList<MessageRow> &rows() const { return m_rows; }
    int current() const { return m_current; }
    bool setCurrent(int row);
    void first() { setCurrent(0); }
    void prior() { setCurrent(m_current - 1); }
    void next() { setCurrent(m_current + 1); }
    void last() { setCurrent(int(m_rows.size()) - 1); }

    // The text pane and the status bar of the current row.
    QString currentText();
    QString statusText() const;
    MessageButtons buttons() const;

    // Inbox: the tick of a row.
    void toggleTick(int row);
    int tickedCount() const { return int(m_ticks.size()); }

    // "Gelesen": the ticked rows when more than one is ticked, else the current row.
    bool markRead();
    // "gelesen und erledigt": likewise; the rows leave the inbox.
    bool markDone();
    // "Löschen": the outbox withdraws an unread delivery (into the done log), the done
    // log removes its record; both after a question.
    bool remove();

    // "Neue Nachricht" and "Antworten": the editor, empty or prefilled. Null for a reply
    // when no number could be drawn.
    std::unique_ptr<NewMessage> newMessage() const;
    std::unique_ptr<NewMessage> reply();

    // Reads the current view again (after the editor, or to see other terminals' changes).
    void refresh();

    static QString alreadyReadText();
    static QString withdrawQuestion();
    static QString removeQuestion();

private:
    data::PxTable *table(MessageView view) const;
    void loadRows(int keepIntnr);
    QList<MessageRecord> targets() const;
    std::optional<MessageRecord> withMemo(MessageView view, const MessageRecord &row);
    QDateTime now() const;
    void report(const QString &engineError);

    Environment m_env;
    bool m_open = false;
    MessageView m_view = MessageView::Inbox;
    std::array<std::shared_ptr<data::PxTable>, 3> m_tables;
    QList<MessageRow> m_rows;
    int m_current = -1;
    QSet<int> m_ticks;           // INTNR of the ticked inbox rows
};

RowColour rowColour(const MessageRecord &m);

} // namespace trovix::reports
