#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace trovix::data {
class DatabaseSession;
class PxTable;
} // namespace trovix::data

namespace trovix::shell {
class Messages;
struct TerminalSettings;
} // namespace trovix::shell

namespace trovix::reports {

class MessageStore;

// Who the inbox is looked at for.
struct MessageIdentity {
    QString loginName;     // L: the short sign, or the user identifier in the identifier login
    QString shortSign;     // K
    QString shiftName;     // S: the current shift; empty when none runs now
};

// The message window notes here that it is open; the inbox check does nothing meanwhile.
void setMessageWindowOpen(bool open);
bool messageWindowOpen();

// What the main window shows after a check.
struct InboxState {
    bool checked = false;          // false: skipped (window open) or the inbox is missing
    int count = 0;
    QString mailButton;            // MailClientBTN: "Nachricht" or "Nachr. (n)"
    QString programButton;         // PgmBTN12: "Nachrichten" or "Nachrichten (n)"
    QString picture;               // "Bilder\Post_leer.bmp" or "Bilder\Post_voll.bmp" of the
                                   // program folder as found on disk; empty when it is not there
    bool openWindow = false;       // the user said Yes: open the message window, then check
                                   // again without asking
};

// The inbox check of the main window: after login, by the start-up timer, every two
// minutes and after the message window. It first finishes what a terminal that died
// in the middle of a message left (see MessageJournal).
class InboxCheck {
public:
    struct Environment {
        data::DatabaseSession *session = nullptr;
        shell::Messages *messages = nullptr;
        MessageStore *store = nullptr;      // null: nothing is recovered
        QString programFolder;
    };
    enum class Ask { No, Yes };

    explicit InboxCheck(Environment env);

    InboxState check(const MessageIdentity &who, Ask ask);

    // The records the buttons count: AN is the login name, the current shift or "alle",
    // and not done. -1 when the inbox cannot be read.
    int count(const MessageIdentity &who, QString *error = nullptr);

    // For the idle screen: per shift the station runs, how many messages addressed to
    // it are neither read nor done. Counts only: the idle screen is seen by visitors.
    QList<QPair<QString, int>> unreadPerShift(const QStringList &shiftNames, QString *error = nullptr);

    static QString missingText();
    static QString questionText(int count);
    static QString mailCaption(int count);
    static QString programCaption(int count);
    static QString emptyPicture() { return QStringLiteral("Bilder\\Post_leer.bmp"); }
    static QString fullPicture() { return QStringLiteral("Bilder\\Post_voll.bmp"); }

private:
    InboxState captions(int count) const;

    Environment m_env;
};

// The idle screen's counts on an inbox table opened by the caller (a reader of its own,
// off the user-interface thread): per shift, the records addressed to it that are
// neither read nor done. Empty, with the reason, when the table does not take the filter.
QList<QPair<QString, int>> countUnreadPerShift(data::PxTable &inbox, const QStringList &shiftNames,
                                               QString *error = nullptr);

// What the login starts for messages and appointments (the timers themselves are the
// main window's).
struct LoginNotices {
    bool openAppointmentsNow = false;      // dialog login with "Termine nach dem Anmelden anzeigen"
    bool appointmentTimer = false;         // the 500 ms appointment timer (key login)
    bool askNow = false;                   // dialog login: check with the question at once
    bool messageTimer = false;             // the 500 ms message timer: check with the question
    bool countSilently = false;            // check without asking
    bool periodicCheck = false;            // the 120000 ms timer, checking without asking
};
enum class LoginKind { Dialog, Key };
LoginNotices loginNotices(const shell::TerminalSettings &settings, LoginKind kind);

constexpr int kNoticeDelayMs = 500;
constexpr int kPeriodicCheckMs = 120000;

} // namespace trovix::reports
