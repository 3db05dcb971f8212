#include "app/terminal.h"
#include "shell/ui/mainwindow.h"
#include "shell/ui/messagedialog.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

#include <QSocketNotifier>

#include <csignal>
#include <exception>
#include <functional>
#include <sys/socket.h>
#include <typeinfo>
#include <unistd.h>

namespace {

// An error that escapes an event handler is written to the event log and the terminal
// carries on: a wall terminal must not vanish in the middle of a shift.
class TerminalApplication : public QApplication {
public:
    using QApplication::QApplication;
    trovix::app::Terminal *terminal = nullptr;

    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception &e) {
            report(typeid(e).name(), QString::fromLocal8Bit(e.what()));
        } catch (...) {
            report("unknown", QString());
        }
        // An event whose handler threw is reported to Qt as not handled.
        return false;
    }

private:
    void report(const char *kind, const QString &what)
    {
        // Events can arrive before main has set the pointer, when there is no log to write to yet.
        if (!terminal)
            return;
        QWidget *active = activeWindow();
        const QString module = active ? active->objectName() : QStringLiteral("-");
        terminal->writeEvent(QStringLiteral("SYSTEMFEHLER -> Modul (") + module + QStringLiteral(") meldet ")
                             + QString::fromLatin1(kind) + u' ' + what);
    }
};

// SIGTERM (a service manager stopping the kiosk) closes the terminal the normal way, so
// that the shutdown logs the user out and closes the tables. Installed before the
// start-up checks, whose messages may be on screen for ten seconds.
int terminationPipe[2] = {-1, -1};

// Runs in signal context, where only async-signal-safe calls such as write are allowed, so the
// close itself is left to the notifier.
void onTerminate(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(terminationPipe[1], &byte, 1);
}

void closeOnTermination(QObject *owner, std::function<void()> close)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, terminationPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(terminationPipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [notifier, close = std::move(close)] {
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(terminationPipe[0], &byte, 1);
        notifier->setEnabled(false);
        close();
    });
    struct sigaction action {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    TerminalApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZRB Trovix"));

    // The real self-closing message box. It is made before the terminal and asks the
    // terminal, at each message, for the settings folder (the dialog close signal) and
    // the window it belongs to.
    trovix::app::Terminal *running = nullptr;
    trovix::shell::TimedMessageDialog dialog;
    dialog.follow([&running] { return running ? running->context().settingsFolder : QString(); },
                  [&running]() -> QWidget * { return running ? running->window() : nullptr; });
    // Development and tests: TROVIX_MESSAGE_MS caps how long a message waits for a touch.
    dialog.setLongestCloseMs(qEnvironmentVariableIntValue("TROVIX_MESSAGE_MS"));
    trovix::app::Terminal terminal(dialog);
    running = &terminal;
    app.terminal = &terminal;
    closeOnTermination(&app, [&terminal] { terminal.terminate(); });
    trovix::shell::StartEnvironment environment;
    environment.programFolder = trovix::app::Terminal::programFolder();
    environment.tempFolder = QDir::tempPath();
    environment.appDataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QRect screen = app.primaryScreen() ? app.primaryScreen()->geometry() : QRect(0, 0, 1024, 768);
    environment.screen = screen.size();
    environment.arguments = app.arguments().mid(1);

    if (!terminal.start(environment, screen))
        return 0;
    QObject::connect(&app, &QApplication::lastWindowClosed, &app, &QApplication::quit);
    return app.exec();
}
