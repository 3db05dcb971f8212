#pragma once

#include "data/eventlog.h"
#include "data/recordstamp.h"
#include "data/session.h"
#include "data/worklocks.h"
#include "printing/printedlists.h"
#include "residents/attendancesource.h"
#include "shell/messages.h"
#include "shell/settings/clientsettings.h"
#include "shell/settings/terminalsettings.h"
#include "shell/startup.h"
#include "shell/terminalcontext.h"
#include "stations/stations.h"
#include "users/keyreader.h"
#include "users/login.h"

#include <QObject>

#include <memory>
#include <vector>

namespace trovix::shell::ui {
class IdleScreen;
class InstalledPages;
class MainWindow;
struct PageContext;
} // namespace trovix::shell::ui

namespace trovix::grids::ui {
class ButtonGrids;
}

namespace trovix::residents {
class ResidentList;
namespace ui {
class ResidentControls;
}
} // namespace trovix::residents

namespace trovix::users {
class AutoLogout;
class LoginFlow;
namespace ui {
class LogoutWarning;
}
} // namespace trovix::users

namespace trovix::nursecall::ui {
class NurseCallDisplay;
}

namespace trovix::app {

// The whole terminal process: it owns the context, settings, event log, database
// session and main window, wires the login flow to the window, the idle screen and the
// key reader, and lists the installers of every subsystem's pages.
class Terminal : public QObject {
    Q_OBJECT

public:
    // Every message and question goes to `prompter`: the real self-closing dialog in
    // the application, a test's script otherwise. It must outlive the terminal.
    explicit Terminal(shell::Prompter &prompter);
    ~Terminal() override;

    // Runs the start-up checks and shows the window; false when the process is to end
    // at once (a folder could not be made, the installation is closed for service, or
    // the process was told to end while the checks ran).
    bool start(const shell::StartEnvironment &environment, const QRect &screen);
    // SIGTERM: the window closes the normal way (logout, tables closed). While the
    // start-up checks still run, their open message closes as if unattended, no
    // further message is shown, and start() returns false.
    void terminate();

    // Where the program folder is taken from: TROVIX_PROGRAM_DIR when set (development
    // and tests), else the folder of the executable.
    static QString programFolder();

    const shell::TerminalContext &context() const { return m_context; }
    const users::CurrentLogin &currentLogin() const { return m_current; }
    const stations::Station &station() const { return m_station; }
    const data::DatabaseSession &session() const { return m_session; }
    shell::ui::MainWindow *window() const { return m_window.get(); }
    shell::ui::IdleScreen *idleScreen() const { return m_idle.get(); }
    // Open nurse calls on the idle screen; it watches only while the idle screen shows.
    nursecall::ui::NurseCallDisplay *nurseCallDisplay() const { return m_nurseCall.get(); }
    users::KeyReader &keyReader() { return m_reader; }
    users::LoginFlow &loginFlow() { return *m_flow; }
    // Tablet mode: the logout after the minutes of AutoLogoutMin without input, and the
    // warning before it.
    users::AutoLogout &autoLogout() { return *m_autoLogout; }
    users::ui::LogoutWarning *logoutWarning() const { return m_logoutWarning; }
    // Every page stamps its new documentation records through this: day, minute,
    // resident, login name and the current shift of the moment of the insert.
    const data::RecordStamper &recordStamper() const { return m_stamper; }
    // The PT, MS and MN locks of the pages of this terminal; released at every logout
    // and at shutdown.
    data::WorkLocks &workLocks() { return m_workLocks; }
    void writeEvent(const QString &text);

    // The resident list of the station and the controls that show the current resident.
    residents::ResidentList &residentList() { return *m_residents; }
    residents::ui::ResidentControls *residentControls() const { return m_residentControls.get(); }
    // The printed lists the subsystems provide and the document page shows.
    printing::PrintedLists &printedLists() { return m_printedLists; }
    // Where the attendance calendar plugs into the resident list: its presence test and
    // residence periods.
    void setAttendanceSource(residents::AttendanceSource source);

    // A key message, from the reader or the Alt+F9 test key.
    void handleKeyMessage(const QString &message);
    // Alt+F9: the test key put on while the idle screen shows, taken off while someone
    // is logged in.
    void sendTestKey();
    // Tablet mode: tapping the idle screen.
    void openLoginDialog();

private:
    // Stands between the terminal and its prompter: once the process is told to end
    // during start-up, no further message is shown and each gets the answer of an
    // unattended terminal.
    class EndingGate : public shell::Prompter {
    public:
        explicit EndingGate(shell::Prompter &prompter) : m_prompter(prompter) {}
        int ask(const shell::Message &message) override;
        bool ending = false;

    private:
        shell::Prompter &m_prompter;
    };

    void buildLoginFlow();
    void buildWindow(const QRect &screen);
    void buildIdleScreen();
    void buildResidents();
    // What every page shares, and every subsystem's pages on it.
    void installPages();
    void showIdleScreen();
    void connectKeyReader();
    void buildAutoLogout();
    void releaseWork();
    void showMailbox(const QPixmap &picture);
    void keepAwake();

    shell::TerminalContext m_context;
    shell::TerminalSettings m_settings;
    shell::ClientSettings m_clientSettings;
    shell::CareModel m_careModel;
    data::EventLog m_log;
    data::DatabaseSession m_session;
    data::WorkLocks m_workLocks;
    EndingGate m_gate;
    std::unique_ptr<shell::Messages> m_messages;

    users::CurrentLogin m_current;
    std::unique_ptr<users::LoginFlow> m_flow;
    users::KeyReader m_reader;
    stations::Station m_station;
    data::RecordStamper m_stamper;

    std::unique_ptr<shell::ui::MainWindow> m_window;
    std::unique_ptr<nursecall::ui::NurseCallDisplay> m_nurseCall;   // before the idle screen: its hooks call it
    std::unique_ptr<shell::ui::IdleScreen> m_idle;
    std::unique_ptr<grids::ui::ButtonGrids> m_grids;
    std::unique_ptr<residents::ResidentList> m_residents;
    std::unique_ptr<residents::ui::ResidentControls> m_residentControls;

    std::unique_ptr<users::AutoLogout> m_autoLogout;
    users::ui::LogoutWarning *m_logoutWarning = nullptr;   // the window's child

    // Before the pages: the lists the installers provide call into them.
    printing::PrintedLists m_printedLists;
    std::unique_ptr<shell::ui::PageContext> m_pages;
    std::vector<std::unique_ptr<shell::ui::InstalledPages>> m_installed;
};

} // namespace trovix::app
