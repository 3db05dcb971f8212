#pragma once

#include "data/eventlog.h"
#include "data/session.h"
#include "shell/messages.h"
#include "shell/settings/terminalsettings.h"
#include "shell/startup.h"
#include "shell/terminalcontext.h"

#include <QObject>

#include <memory>

namespace trovix::shell {
class TimedMessageDialog;
namespace ui {
class MainWindow;
}
} // namespace trovix::shell

namespace trovix::app {

// The whole terminal process: its context, settings, event log, database session and
// main window, and the start-up and shutdown that tie them together.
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

    const shell::TerminalContext &context() const { return m_context; }
    shell::ui::MainWindow *window() const { return m_window.get(); }
    void writeEvent(const QString &text);

private:
    std::optional<int> freeAllUsers();
    void shutdown();
    void keepAwake();
    void updateLogIdentity();

    shell::TerminalContext m_context;
    shell::TerminalSettings m_settings;
    data::EventLog m_log;
    data::DatabaseSession m_session;
    std::unique_ptr<shell::TimedMessageDialog> m_dialog;
    std::unique_ptr<shell::Messages> m_messages;
    std::unique_ptr<shell::ui::MainWindow> m_window;
};

} // namespace trovix::app
