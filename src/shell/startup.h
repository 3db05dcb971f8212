#pragma once

#include "shell/messages.h"
#include "shell/terminalcontext.h"

#include <QDateTime>
#include <QSize>
#include <QStringList>

#include <functional>
#include <optional>

namespace trovix::shell {

// Where this process finds itself: what main() reads from the system, and what tests set.
struct StartEnvironment {
    QString programFolder;         // the executable's folder (or TROVIX_PROGRAM_DIR)
    QString tempFolder;            // the system's temporary folder
    QString appDataFolder;         // the user's application-data folder
    QSize screen{1024, 768};
    QStringList arguments;         // start parameters, without the program name
};

// The version of this terminal, as its own version block would carry it.
struct OwnVersion {
    int major = 0, minor = 0, release = 0, build = 0;
};
OwnVersion ownVersion();

// A start parameter becomes part of folder paths: only a plain folder name is taken.
bool isPlainFolderName(const QString &text);

// The start-up checks, in their order, up to the point where the window shows the
// idle screen. A failed check sets the abort flag and the sequence goes on, so that
// every message of a bad start appears before the program ends.
class StartUp {
public:
    struct Hooks {
        // Writes the default settings file when it is missing, then reads it.
        std::function<void(const TerminalContext &)> loadSettings;
        // The service-lock message when the installation is closed for maintenance.
        std::function<std::optional<QString>(const TerminalContext &)> serviceLock;
        // Releases every key log-in; the number released, or nullopt when the database
        // could not be initialised (its own message has been shown then).
        std::function<std::optional<int>(const TerminalContext &)> freeAllUsers;
        // Whether the key reader is to be opened, and opening it (false with the port
        // setting's text in `port` when it cannot be opened).
        std::function<bool(const TerminalContext &)> wantsKeyReader;
        std::function<bool(const TerminalContext &, QString *port)> openKeyReader;
        std::function<void(const QString &)> log;
    };

    enum class Outcome {
        ShowIdleScreen,   // all checks passed
        EndAtActivation,  // the abort flag is set; the window ends when first activated
        EndNow,           // a folder could not be created or the service lock is set
    };

    StartUp(TerminalContext &context, Messages &messages, Hooks hooks);
    Outcome run(const StartEnvironment &environment);

private:
    bool prepareFolders(const StartEnvironment &environment);
    void checkMainProgram();
    bool freeAllUsersRun();
    void readParameters(const QStringList &arguments);
    void openKeyReader();

    TerminalContext &m_context;
    Messages &m_messages;
    Hooks m_hooks;
};

// The footer of printed lists: product line, year, date and time, login name.
QString printFooter(const QDateTime &now, const QString &loginName);

} // namespace trovix::shell
