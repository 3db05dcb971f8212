#pragma once

#include "data/session.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace trovix {
class Clock;
}

namespace trovix::data {
class DatabaseSession;
class PxTable;
} // namespace trovix::data

namespace trovix::shell {
class Messages;
struct TerminalContext;
} // namespace trovix::shell

namespace trovix::users {

// Who is logged in at this terminal, for which client and station. Empty while nobody
// is; every page reads it (the login name is the author of every record).
struct CurrentLogin {
    int userNumber = -1;          // INTNR of GP_USER
    QString loginName;            // KBZ, or BenutzerKennung in the user-identifier mode
    QString shortSign;            // KBZ
    QString fullName;             // "Name, Vorname"

    QString clientNumber;         // ENR of GP_FSTAMM
    QString clientShortName;      // KBZ of GP_FSTAMM
    QString facilityKind;         // EART of GP_FSTAMM

    QString stationNumber;        // INR of GP_Stationen: names the station folder
    QString stationShortName;     // KBZ of GP_Stationen
    QString stationStatNr;        // STATNR
    QString stationTelephone;     // TELEFON

    bool accessGranted = false;   // the user may work for this client and station
    QString keyId;                // the 12 characters of the key in use (key login only)

    bool hasUser() const { return !loginName.isEmpty(); }
    bool isLoggedIn() const { return hasUser() && accessGranted; }
    void forgetUser();
    void forgetClient();          // client and station, and the access flag
    void forgetAll();
};

// "ZRB Kurvanto TROVIX - Mandant: (1) Haus Abendsonne - Station: Rosengarten - Benutzer: SB"
QString windowCaption(const CurrentLogin &login);
// The client field of the status bar.
QString statusClientText(const CurrentLogin &login);

// The field of GP_USER that holds the login name.
QString loginFieldName(bool userIdentifierMode);
// "Name, Vorname" of the user with that login name in GP_User of the program folder
// (without regard to case, in the login field of the mode), empty when there is none.
QString userFullName(data::DatabaseSession &session, bool userIdentifierMode, const QString &loginName);

// Logging in and out: the password check of the login dialog, the key messages of the
// reader, the client check that every accepted user passes, and the log-in markers of
// the shared user tables that keep a user at one workplace.
//
// Nothing here shows a window: messages go through shell::Messages, and what has to
// follow on screen (login or logout completion) is returned to the caller.
//
// Passwords are compared and forgotten: they never reach a message, the event log or
// a debug line.
class Login {
public:
    using EventWriter = std::function<void(const QString &text)>;
    // The event log moves to the client's folder at login; the owner of the log takes
    // the new folder (and the login from current()) before "angemeldet" is written.
    using LogFolderHook = std::function<void(const QString &folder)>;
    // The session could not be set up before a login (its message has been shown):
    // the program is to end.
    using SessionFailedHook = std::function<void(data::DatabaseSession::InitResult result)>;

    struct Environment {
        const shell::TerminalContext *context = nullptr;
        data::DatabaseSession *session = nullptr;
        shell::Messages *messages = nullptr;
        CurrentLogin *current = nullptr;
        EventWriter writeEvent;
        LogFolderHook logFolderChanged;
        SessionFailedHook sessionFailed;
        const Clock *clock = nullptr;     // null: the process clock
    };

    // What the screen has to do after a key message.
    enum class KeyOutcome {
        Nothing,           // ignored or refused before any marker was set: stay as it is
        LoginCompletion,   // access granted: run the login completion
        LogoutCompletion,  // a user was logged out (key removed, or the client check failed)
    };

    static constexpr int kAttempts = 3;
    static QString emptyKey() { return QStringLiteral("000000000000"); }

    explicit Login(Environment environment);
    ~Login();
    Login(const Login &) = delete;
    Login &operator=(const Login &) = delete;

    const CurrentLogin &current() const { return *m_env.current; }
    QString loginField() const;

    // A key message of the reader or of the Alt+F9 test: "02" + 12-character key + ...
    // ending in a carriage return. The all-zero key means the key was taken off.
    KeyOutcome handleKeyMessage(const QString &message);

    // The client check that follows every accepted user: the terminal's client and
    // station must exist and the user must have the client right. Fills the client and
    // station of the current login; true when access was granted.
    bool checkClient();

    // The marker reset of every logout and of the program's close: "abgemeldet", AKTIV
    // := "F" and the key marker emptied for the known user; then the login is forgotten.
    void logOut();

    // At the login completion: the event log moves to the client's EventLog
    // folder (made when missing) and "angemeldet" is written. Returns the folder.
    QString startEventLog();

    // "Name, Vorname" of the user with that login name (without regard to case, in the
    // login field of the current mode), empty when there is none.
    QString fullNameOf(const QString &loginName) const;

    // Before a login: the database session must be up. False when it could not be set
    // up (the session has shown why). A session that could not be set up, or a key
    // table that could not be made, is passed to `sessionFailed`.
    bool prepareSession();

private:
    friend class PasswordLogin;

    QDate today() const;
    void inform(const QString &text, int closeMs = 5000) const;
    void warn(const QString &text, int closeMs = 5000) const;
    void fail(const QString &text, int closeMs = 5000) const;
    void write(const QString &text) const;
    // User number, login name, short sign and full name from the current GP_USER row.
    void takeUser(const data::PxTable &users);
    // The log-in markers could not be written: the engine's text to the event log, a
    // German message to the user, and the user is forgotten again.
    void refuseUnsavedLogin(const QString &engineError);
    // Takes the record lock of the current row (edit()), waiting briefly for another
    // terminal that holds it.
    static bool lockRow(data::PxTable &table);
    KeyOutcome keyPutOn(const QString &keyId);
    KeyOutcome keyTakenOff();
    bool findKeyOwner(const QString &keyId, int *userNumber, QString *keyText);
    bool userHasKeyMarker(int userNumber);
    bool setKeyMarker(int userNumber, const QString &keyText, QString *error);
    void clearKeyMarkers(int userNumber);
    void releaseMarkers(int userNumber, const QString &loginName);
    bool clientCheckSteps();
    bool userHasClient(const data::PxTable &users, const QString &enr);

    Environment m_env;
    bool m_firstKeyMessage = true;
};

// The login dialog without its widgets: attempts and caption, the check of short sign
// (or user identifier) and password, and the Alt+F12 release of stuck markers.
class PasswordLogin {
public:
    struct SubmitResult {
        bool closeDialog = false;        // the dialog closes (accepted user, granted or not)
        bool accessGranted = false;      // run the login completion after the dialog
        bool clearLoginField = false;    // empty and focus the short-sign field
        bool clearAllFields = false;     // empty both fields
    };

    explicit PasswordLogin(Login &login);
    ~PasswordLogin();

    // Opening the dialog: the session is prepared and the user table looked for.
    // False, after the warning, when "GP_user.db" is missing.
    bool open();

    int attemptsLeft() const { return m_attempts; }
    // "Anmeldung...(3)"; as last shown, which a refusal for a user logged in elsewhere
    // does not update.
    QString caption() const;
    static QString captionFor(int attempts);

    // The drop-down of the user-identifier mode: every non-empty BenutzerKennung of a
    // user whose BIS is empty or not before today, in table order.
    QStringList userIdentifiers() const;

    // "Fertig".
    SubmitResult submit(const QString &name, const QString &password);

    // Alt+F12: AKTIV := "F" for the user given by login name, or for every user when
    // none is given. Only once the user table is open (after a first "Fertig").
    // Returns how many markers were released, -1 when the table is not open.
    int releaseMarkers(const QString &name);

    // The dialog closes: the user table with it.
    void close();

    static QString wrongText();
    static QString expiredText();
    static QString elsewhereText();
    static QString userTableContent() { return QStringLiteral("Benutzerdatenbank"); }

private:
    bool openUsers();

    Login &m_login;
    int m_attempts = Login::kAttempts;
    int m_shownAttempts = Login::kAttempts;
    std::shared_ptr<data::PxTable> m_users;
};

} // namespace trovix::users
