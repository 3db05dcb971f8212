#include "app/terminal.h"

#include "common/clock.h"

#include "data/paradox/pxfile.h"
#include "data/worklocks.h"
#include "shell/settings/inifile.h"
#include "shell/ui/look.h"
#include "shell/ui/mainwindow.h"
#include "shell/ui/messagedialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace trovix::app {

using shell::TerminalContext;

Terminal::Terminal()
    : m_dialog(std::make_unique<shell::TimedMessageDialog>()),
      m_messages(std::make_unique<shell::Messages>(m_dialog.get(), [this](const QString &line) { writeEvent(line); }))
{
    // A failed log write is told through the dialog, which logs again; the event log
    // keeps that from looping.
    m_log.setFailureReporter([this](const QString &text) { m_messages->error(text, 5000); });
    m_session.setMessageSink([this](const QString &text, int closeMs) { m_messages->error(text, closeMs); });
}

Terminal::~Terminal() = default;

QString Terminal::programFolder()
{
    const QString fromEnvironment = qEnvironmentVariable("TROVIX_PROGRAM_DIR");
    return fromEnvironment.isEmpty() ? QCoreApplication::applicationDirPath() : fromEnvironment;
}

QByteArray Terminal::tablePassword(const QString &programFolder)
{
    const QString path = data::paradox::PxFile::findFile(programFolder, QStringLiteral("TROVIX.INI"));
    if (path.isEmpty())
        return {};
    shell::IniFile ini;
    ini.load(path);
    return ini.value(QStringLiteral("Datenbank"), QStringLiteral("TabellenPasswort")).toLatin1();
}

void Terminal::writeEvent(const QString &text)
{
    m_log.write(text);
}

void Terminal::updateLogIdentity()
{
    data::EventLog::Identity id = m_log.identity();
    id.folder = m_context.logFolder;
    id.versionText = m_context.versionText;
    id.terminalId = m_context.terminalId;
    m_log.setIdentity(id);
}

bool Terminal::start(const shell::StartEnvironment &environment, const QRect &screen)
{
    shell::StartUp::Hooks hooks;
    hooks.log = [this](const QString &text) { writeEvent(text); };
    hooks.loadSettings = [this](const TerminalContext &c) {
        m_settings.loadOrCreate(c.settingsFolder);
        m_context.terminalId = m_settings.terminalId;
        m_dialog->setSettingsFolder(c.settingsFolder);
        updateLogIdentity();
    };
    hooks.serviceLock = [](const TerminalContext &c) { return data::ServiceLock::check(c.programFolder); };
    hooks.freeAllUsers = [this](const TerminalContext &) { return freeAllUsers(); };

    shell::StartUp startUp(m_context, *m_messages, hooks);
    const shell::StartUp::Outcome outcome = startUp.run(environment);
    if (outcome == shell::StartUp::Outcome::EndNow)
        return false;

    shell::ui::MainWindow::Hooks windowHooks;
    windowHooks.abortRequested = [this] { return m_context.abort; };
    windowHooks.shutdown = [this] { shutdown(); };
    windowHooks.keepAwake = [this] { keepAwake(); };
    windowHooks.cleanedUp = [this] {
        m_context.printFooter = shell::printFooter(Clock::instance().now(), m_log.identity().loginName);
    };
    m_window = std::make_unique<shell::ui::MainWindow>(windowHooks);
    shell::ui::applyLook(m_window.get(), {m_settings.colorSchema, m_settings.useFullColor, m_context.tabletMode});
    m_window->fitToScreen(screen);
    m_dialog->setParent(m_window.get());
    m_window->screenCleanUp();
    if (outcome == shell::StartUp::Outcome::ShowIdleScreen)
        m_window->showIdleCover();
    m_window->show();
    m_window->activateWindow();
    return true;
}

std::optional<int> Terminal::freeAllUsers()
{
    m_session.setProgramFolder(m_context.programFolder);
    m_session.setWorkFolder(m_context.workFolder);
    m_session.setPassword(tablePassword(m_context.programFolder));
    if (m_session.initialise() != data::DatabaseSession::InitResult::Ready)
        return std::nullopt;
    int released = 0;
    QString message;
    const bool ok = m_session.lookup(
        data::DatabaseSession::Folder::Program, QStringLiteral("GP_UserKey.DB"),
        [&](data::PxTable &keys) {
            // Count first, then clear every marker: the count is what was logged in.
            for (bool more = keys.first(); more; more = keys.next())
                if (!keys.value(u"KeyID1").toString().isEmpty())
                    ++released;
            for (bool more = keys.first(); more; more = keys.next()) {
                if (keys.value(u"KeyID1").toString().isEmpty())
                    continue;
                if (!keys.edit() || !keys.setValue(u"KeyID1", QVariant()) || !keys.post())
                    keys.cancel();
            }
        },
        &message, QStringLiteral("Benutzerdatenbank"));
    m_session.closeAll();
    if (!ok) {
        m_messages->error(message, m_context.shortMessageMs);
        return std::nullopt;
    }
    return released;
}

void Terminal::shutdown()
{
    writeEvent(QStringLiteral("APP_Close"));
    m_session.closeAll();
}

void Terminal::keepAwake()
{
    // Nudges the desktop's screen saver the way a key press would on Windows.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-screensaver"));
    if (!tool.isEmpty() && !qEnvironmentVariableIsEmpty("DISPLAY"))
        QProcess::startDetached(tool, {QStringLiteral("reset")});
}

} // namespace trovix::app
