#pragma once

#include "data/eventlog.h"
#include "data/recordstamp.h"
#include "data/session.h"
#include "data/worklocks.h"
#include "stations/stations.h"
#include "shell/messages.h"
#include "shell/settings/clientsettings.h"
#include "shell/settings/terminalsettings.h"
#include "shell/startup.h"
#include "shell/terminalcontext.h"
#include "users/keyreader.h"
#include "users/login.h"
#include "users/rights.h"
#include "residents/residentlist.h"
#include "stations/stationchange.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

namespace trovix::shell {
class TimedMessageDialog;
namespace ui {
class IdleScreen;
class InstalledPages;
class MainWindow;
struct PageContext;
} // namespace ui
} // namespace trovix::shell

namespace trovix::grids::ui {
class ButtonGrids;
}

namespace trovix::residents::ui {
class ResidentControls;
}

namespace trovix::app {

// The whole terminal process: its context, settings, event log, database session and
// main window, and the start-up, login, logout and shutdown that tie them together.
class Terminal : public QObject {
    Q_OBJECT

public:
    Terminal();
    ~Terminal() override;

    // Runs the start-up checks and shows the window; false when the process is to end
    // at once (a folder could not be made, or the installation is closed for service).
    bool start(const shell::StartEnvironment &environment, const QRect &screen);

    // Where the program folder is taken from: TROVIX_PROGRAM_DIR when set (development
    // and tests), else the folder of the executable.
    static QString programFolder();
    // The installation's table password, from "TROVIX.INI" in the program folder
    // (section Datenbank, key TabellenPasswort); empty for unencrypted tables.
    static QByteArray tablePassword(const QString &programFolder);
    // [Datenbank] SperrWartezeit of TROVIX.INI: how long a table lock is waited for.
    static int tableLockWaitMs(const QString &programFolder);

    const shell::TerminalContext &context() const { return m_context; }
    const users::CurrentLogin &currentLogin() const { return m_current; }
    const stations::Station &station() const { return m_station; }
    const data::DatabaseSession &session() const { return m_session; }
    shell::ui::MainWindow *window() const { return m_window.get(); }
    shell::ui::IdleScreen *idleScreen() const { return m_idle.get(); }
    users::KeyReader &keyReader() { return m_reader; }
    // Every page stamps its new documentation records through this: day, minute,
    // resident, login name and the current shift of the moment of the insert.
    const data::RecordStamper &recordStamper() const { return m_stamper; }
    // The resident the pages work on (BNR of new records); -1 while none is chosen.
    // The client's settings of the current login (read at every login).
    const shell::ClientSettings &clientSettings() const { return m_clientSettings; }
    // The PT, MS and MN locks of the pages of this terminal; released at every logout
    // and at shutdown.
    data::WorkLocks &workLocks() { return m_workLocks; }
    void writeEvent(const QString &text);

    // The resident list of the station and the controls that show the current resident.
    residents::ResidentList &residentList() { return *m_residents; }
    residents::ui::ResidentControls *residentControls() const { return m_residentControls.get(); }
    // Where the attendance calendar plugs into the resident list: its presence test and
    // residence periods. Until one is set every resident counts as present.
    void setAttendanceSource(residents::AttendanceSource source);
    // "Dienstprogramme": STNChangeBTN1..16 (number 1 to 16).
    void STNChangeBTNClick(int number);

    // A key message, from the reader or the Alt+F9 test key.
    void handleKeyMessage(const QString &message);
    // Alt+F9: the test key put on while the idle screen shows, taken off while someone
    // is logged in.
    void sendTestKey();
    // Tablet mode: tapping the idle screen.
    void openLoginDialog();
    // "Abmelden" in tablet mode: as if the key were taken off.
    void logOutByButton();

private:
    std::optional<int> freeAllUsers();
    void buildWindow(const QRect &screen);
    void buildIdleScreen();
    void buildResidents();
    // What every page shares, and every subsystem's pages on it.
    void installPages();
    void showIdleScreen();
    void connectKeyReader();
    void loginCompletion(bool byKey);
    void logoutCompletion();
    QString catalogueStation();
    void relabelClientTerms();
    void applyRights();
    void restoreRights();
    void copyButtonStates();
    void updateShift();
    void moveLog(const QString &folder);
    void showMailbox(const QPixmap &picture);
    void shutdown();
    void keepAwake();
    void updateLogIdentity();
    void writeEventAs(const users::CurrentLogin &login, const QString &text);
    void endAfterSessionFailure();
    void SetSTNButtons();

    shell::TerminalContext m_context;
    shell::TerminalSettings m_settings;
    shell::ClientSettings m_clientSettings;
    shell::CareModel m_careModel;
    data::EventLog m_log;
    data::DatabaseSession m_session;
    data::WorkLocks m_workLocks;
    std::unique_ptr<shell::TimedMessageDialog> m_dialog;
    std::unique_ptr<shell::Messages> m_messages;

    users::CurrentLogin m_current;
    std::unique_ptr<users::Login> m_login;
    std::unique_ptr<users::Rights> m_rights;
    users::ProgramButtons m_buttons;
    users::KeyReader m_reader;
    stations::Station m_station;
    data::RecordStamper m_stamper;
    QTimer m_shiftTimer;

    std::unique_ptr<shell::ui::MainWindow> m_window;
    std::unique_ptr<shell::ui::IdleScreen> m_idle;
    std::unique_ptr<grids::ui::ButtonGrids> m_grids;
    std::unique_ptr<residents::ResidentList> m_residents;
    std::unique_ptr<residents::ui::ResidentControls> m_residentControls;
    QList<stations::StationButton> m_stationButtons;

    std::unique_ptr<shell::ui::PageContext> m_pages;
    std::vector<std::unique_ptr<shell::ui::InstalledPages>> m_installed;
};

} // namespace trovix::app
