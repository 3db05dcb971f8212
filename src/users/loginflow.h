#pragma once

#include "stations/stationchange.h"
#include "users/login.h"
#include "users/rights.h"

#include <QList>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace trovix::data {
class DatabaseSession;
class EventLog;
class WorkLocks;
} // namespace trovix::data

namespace trovix::shell {
class Messages;
struct CareModel;
struct ClientSettings;
struct TerminalContext;
struct TerminalSettings;
} // namespace trovix::shell

namespace trovix::stations {
class Station;
}

namespace trovix::users {

// The login and logout of this terminal from the first key message to the last
// "abgemeldet": key messages and the Alt+F9 test key, the completion of a login and of a
// logout, the station change of "Dienstprogramme", the release of every key log-in
// ("/FREEALLUSERS"), the shift clock, and the event log that follows whoever is logged
// in. It shows no window: what changes on screen is asked of the hooks, which the
// application gives from the main window, the idle screen and the key reader.
class LoginFlow {
public:
    struct Environment {
        shell::TerminalContext *context = nullptr;
        const shell::TerminalSettings *settings = nullptr;
        shell::ClientSettings *client = nullptr;        // read at every login
        shell::CareModel *careModel = nullptr;          // read at every login
        data::DatabaseSession *session = nullptr;
        data::WorkLocks *workLocks = nullptr;
        data::EventLog *log = nullptr;
        shell::Messages *messages = nullptr;
        stations::Station *station = nullptr;           // loaded at every login and station change
        CurrentLogin *current = nullptr;
    };

    // What follows on screen. A hook left empty is skipped.
    struct Hooks {
        std::function<void()> screenCleanUp;            // back to the program selection
        std::function<void()> showIdleScreen;           // logout
        std::function<void()> removeIdleScreen;         // login
        // Window caption, the status bar's client field and its shift field.
        std::function<void(const QString &caption, const QString &client, const QString &shift)> showLogin;
        std::function<void()> showLoggedOut;
        std::function<void(const QString &shift)> showShift;
        std::function<void(const QList<ButtonState> &states)> showButtonStates;
        std::function<void(const shell::ClientSettings &client)> showClientTerms;
        std::function<void(const QList<stations::StationButton> &buttons)> showStationButtons;
        // The key reader: polled until logout after a key login (true); no more polling
        // after a logout (false).
        std::function<void(bool untilLogout)> pollReader;
        // Logout and station change: the resident list, the grids and what else pages
        // keep for the user is dropped.
        std::function<void()> releaseWork;
        // A station change went through; the session points at the new station.
        std::function<void()> stationChanged;
        // Without a database session no login can work: the program ends.
        std::function<void()> endProgram;
        // The end of a login completion (key login or the login dialog) and of a
        // logout completion: where the notices after login start and stop.
        std::function<void(bool byKey)> loggedIn;
        std::function<void()> loggedOut;
    };

    static constexpr int kShiftClockMs = 60000;

    LoginFlow(Environment environment, Hooks hooks);
    ~LoginFlow();
    LoginFlow(const LoginFlow &) = delete;
    LoginFlow &operator=(const LoginFlow &) = delete;

    // Once the start-up checks have filled the context: the database session's folders,
    // the table password and lock wait of the installation, and the rights checks of the
    // login mode.
    void configureSession();
    // "/FREEALLUSERS": every key marker of GP_UserKey is cleared; the number of users
    // that were logged in by key, or nullopt when the session or the table failed (its
    // message has been shown).
    std::optional<int> freeAllUsers();

    Login &login() { return *m_login; }
    // Set by configureSession().
    const Rights &rights() const { return *m_rights; }
    const QList<stations::StationButton> &stationButtons() const { return m_stationButtons; }

    // --- logging in and out -------------------------------------------------------------
    // A key message of the reader or the Alt+F9 test key.
    void handleKeyMessage(const QString &message);
    // A telegram whose check byte is wrong: the CRC message.
    void checkByteWrong(const QString &telegram);
    // Alt+F9: the test key put on while the idle screen shows, taken off while someone
    // is logged in.
    void sendTestKey(bool idleScreenShown);
    // Before the login dialog opens: false when no login can work (no session, or the
    // program is ending).
    bool readyForLogin();
    // After the login dialog: access granted, or the user refused by the client check
    // (his markers are reset already; the tables close as at any logout).
    void passwordLoginGranted();
    void passwordLoginRefused();
    // "Abmelden" in tablet mode: as if the key were taken off.
    void logOutByButton();
    // Logged out nobody may open a page; the buttons wait for the next login.
    void restoreRights();

    // --- the station ------------------------------------------------------------------
    // "Dienstprogramme" opened: the sixteen station buttons.
    void SetSTNButtons();
    // STNChangeBTN1..16 (number 1 to 16). The user is checked again for the new station;
    // a refusal ends the login rather than leaving him at work without a valid station.
    void STNChangeBTNClick(int number);
    // The shift clock's tick: the current shift into the status bar.
    void updateShift();
    bool shiftClockRunning() const { return m_shiftTimer.isActive(); }

    // The window closes: locks released, the user logged out, "APP_Close" written as
    // his last line, the tables closed.
    void shutdown();

    // --- the event log ----------------------------------------------------------------
    // One line in the name of whoever is logged in; nothing while nobody is known.
    void writeEvent(const QString &text);
    // The log takes the context's folder, version text and terminal identifier.
    void updateLogIdentity();

private:
    void loginCompletion(bool byKey);
    void logoutCompletion();
    void loadStationOfLogin();
    QString catalogueStation() const;
    void applyRights();
    void showButtons();
    void moveLog(const QString &folder);
    void writeEventAs(const CurrentLogin &login, const QString &text);
    void endAfterSessionFailure();

    Environment m_env;
    Hooks m_hooks;
    std::unique_ptr<Login> m_login;
    std::unique_ptr<Rights> m_rights;
    ProgramButtons m_buttons;
    QList<stations::StationButton> m_stationButtons;
    QTimer m_shiftTimer;
};

} // namespace trovix::users
