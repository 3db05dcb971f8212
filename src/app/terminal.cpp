#include "app/terminal.h"

#include "app/calendarattendance.h"
#include "calendar/ui/calendarinstaller.h"
#include "common/clock.h"

#include "data/bdelockfiles.h"
#include "data/paradox/pxfile.h"
#include "grids/ui/buttongrid.h"
#include "shell/settings/clientterms.h"
#include "residents/ui/residentcontrols.h"
#include "residents/ui/residentsinstaller.h"
#include "services/ui/servicesinstaller.h"
#include "shell/ui/pagecontext.h"
#include "shell/ui/programpages.h"
#include "shell/settings/inifile.h"
#include "shell/ui/idlescreen.h"
#include "shell/ui/look.h"
#include "shell/ui/mainwindow.h"
#include "shell/ui/messagedialog.h"
#include "users/telegramreceiver.h"
#include "users/ui/logindialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QProcess>
#include <QPushButton>
#include <QShortcut>
#include <QStandardPaths>

namespace trovix::app {

using shell::TerminalContext;

namespace {
constexpr int kShiftClockMs = 60000;
constexpr int kMessageMs = 5000;
} // namespace

Terminal::Terminal()
    : m_dialog(std::make_unique<shell::TimedMessageDialog>()),
      m_messages(std::make_unique<shell::Messages>(m_dialog.get(), [this](const QString &line) { writeEvent(line); }))
{
    // A failed log write is told through the dialog, which logs again; the event log
    // keeps that from looping.
    m_log.setFailureReporter([this](const QString &text) { m_messages->error(text, kMessageMs); });
    m_session.setMessageSink([this](const QString &text, int closeMs) { m_messages->error(text, closeMs); });
    m_session.setEngineLog([this](const QString &line) { writeEvent(line); });
    m_workLocks.setEventWriter([this](const QString &text) { writeEvent(text); });
    m_workLocks.setErrorReporter([this](const QString &text) { m_messages->error(text, kMessageMs); });

    users::Login::Environment env;
    env.context = &m_context;
    env.session = &m_session;
    env.messages = m_messages.get();
    env.current = &m_current;
    env.writeEvent = [this](const QString &text) { writeEvent(text); };
    env.logFolderChanged = [this](const QString &folder) { moveLog(folder); };
    env.sessionFailed = [this](data::DatabaseSession::InitResult) { endAfterSessionFailure(); };
    m_login = std::make_unique<users::Login>(env);

    m_stamper.setSource([this] {
        data::RecordStamp stamp;
        stamp.now = Clock::instance().now();
        stamp.residentNumber = m_residents ? m_residents->current().intnr : -1;
        stamp.loginName = m_current.loginName;
        stamp.shiftName = m_station.currentShiftName();
        stamp.shiftColor = m_station.currentShiftColorText();
        stamp.shiftIndex = m_station.ShiftIndexOfName(stamp.shiftName, stamp.now.time());
        return stamp;
    });

    m_shiftTimer.setInterval(kShiftClockMs);
    connect(&m_shiftTimer, &QTimer::timeout, this, &Terminal::updateShift);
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

int Terminal::tableLockWaitMs(const QString &programFolder)
{
    const QString path = data::paradox::PxFile::findFile(programFolder, QStringLiteral("TROVIX.INI"));
    if (path.isEmpty())
        return data::paradox::kDefaultLockWaitMs;
    shell::IniFile ini;
    ini.load(path);
    // Seconds; what is not a number from 1 to 600 keeps the default.
    bool ok = false;
    const int seconds = ini.value(QStringLiteral("Datenbank"), QStringLiteral("SperrWartezeit")).trimmed().toInt(&ok);
    return ok && seconds >= 1 && seconds <= 600 ? seconds * 1000 : data::paradox::kDefaultLockWaitMs;
}

void Terminal::writeEvent(const QString &text)
{
    writeEventAs(m_current, text);
}

void Terminal::writeEventAs(const users::CurrentLogin &login, const QString &text)
{
    // The log knows the user from the moment the login takes him, before the client
    // check: a refused login, its messages and its "abgemeldet" are what support needs
    // to answer why someone cannot log in here. Nobody known, nothing is written.
    data::EventLog::Identity id = m_log.identity();
    id.loginName = login.loginName;
    id.client = login.clientNumber;
    id.station = login.stationNumber;
    m_log.setIdentity(id);
    m_log.write(text);
}

void Terminal::endAfterSessionFailure()
{
    // The session's message has been shown; without a session no login can work, so
    // the terminal ends as it does after a failed start-up check.
    m_context.abort = true;
    if (m_window)
        QTimer::singleShot(0, m_window.get(), &QWidget::close);
}

void Terminal::updateLogIdentity()
{
    data::EventLog::Identity id = m_log.identity();
    id.folder = m_context.logFolder;
    id.versionText = m_context.versionText;
    id.terminalId = m_context.terminalId;
    m_log.setIdentity(id);
}

void Terminal::moveLog(const QString &folder)
{
    m_context.logFolder = folder;
    data::EventLog::Identity id = m_log.identity();
    id.folder = folder;
    id.client = m_current.clientNumber;
    id.station = m_current.stationNumber;
    id.loginName = m_current.loginName;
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
    hooks.wantsKeyReader = [this](const TerminalContext &c) { return users::KeyReader::wanted(m_settings, c.tabletMode); };
    hooks.openKeyReader = [this](const TerminalContext &c, QString *port) {
        QString why;
        const bool opened = m_reader.open(m_settings, c, &why) != users::KeyReader::OpenResult::Failed;
        if (port)
            *port = m_settings.comPort;
        if (!opened)
            qWarning("key reader: %s", qPrintable(why));
        return opened;
    };

    shell::StartUp startUp(m_context, *m_messages, hooks);
    const shell::StartUp::Outcome outcome = startUp.run(environment);
    if (outcome == shell::StartUp::Outcome::EndNow)
        return false;

    m_session.setProgramFolder(m_context.programFolder);
    m_session.setWorkFolder(m_context.workFolder);
    m_session.setPassword(tablePassword(m_context.programFolder));
    m_session.setLockWait(tableLockWaitMs(m_context.programFolder));
    m_rights = std::make_unique<users::Rights>(m_session, *m_messages, m_context.userIdentifierMode);

    buildWindow(screen);
    buildIdleScreen();
    connectKeyReader();
    m_window->screenCleanUp();
    restoreRights();
    if (outcome == shell::StartUp::Outcome::ShowIdleScreen)
        showIdleScreen();
    m_window->show();
    m_window->activateWindow();
    return true;
}

void Terminal::buildWindow(const QRect &screen)
{
    shell::ui::MainWindow::Hooks windowHooks;
    windowHooks.abortRequested = [this] { return m_context.abort; };
    windowHooks.shutdown = [this] { shutdown(); };
    windowHooks.keepAwake = [this] { keepAwake(); };
    windowHooks.cleanedUp = [this] {
        m_context.printFooter = shell::printFooter(Clock::instance().now(), m_current.loginName);
    };
    windowHooks.writeEvent = [this](const QString &text) { writeEvent(text); };
    windowHooks.logout = [this] { logOutByButton(); };
    windowHooks.mayOpenOptions = [this] {
        return m_rights->requireRight(m_current.loginName, m_current.clientNumber, 41);
    };
    windowHooks.pageOpening = [this](const shell::ProgramButton &button) { m_residentControls->pageOpening(button); };
    windowHooks.chooseResident = [this] { return m_residentControls->chooseResident(); };
    windowHooks.stationChange = [this](int number) { STNChangeBTNClick(number); };
    windowHooks.optionsClosed = [this](bool) {
        shell::ui::applyLook(m_window.get(), {m_settings.colorSchema, m_settings.useFullColor, m_context.tabletMode});
    };
    m_window = std::make_unique<shell::ui::MainWindow>(windowHooks);
    m_window->setTerminal(&m_context, m_messages.get());
    m_window->setWorkLocks(&m_workLocks);
    shell::OptionsPageEnvironment options;
    options.settingsPath = shell::TerminalSettings::filePath(m_context.settingsFolder);
    options.buildText = m_context.buildText;
    options.tabletMode = m_context.tabletMode;
    options.loginName = [this] { return m_current.loginName; };
    options.keyboard.programFolder = m_context.programFolder;
    options.keyboard.imageSet = m_context.imageSet;
    options.keyboard.settingsFolder = m_context.settingsFolder;
    m_window->installOptionsPage(&m_settings, options);
    m_window->setRestartAllowed(m_settings.useRestartBTN);
    shell::ui::applyLook(m_window.get(), {m_settings.colorSchema, m_settings.useFullColor, m_context.tabletMode});
    m_window->fitToScreen(screen);
    m_dialog->setParent(m_window.get());

    grids::ui::ButtonGrids::Options gridOptions;
    gridOptions.screenWidth = screen.width();
    gridOptions.settingsFolder = m_context.settingsFolder;
    m_grids = std::make_unique<grids::ui::ButtonGrids>(gridOptions);
    m_grids->setInfoButton(m_window->infoButton());

    buildResidents();
    installPages();

    auto *testKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F9), m_window.get());
    testKey->setContext(Qt::ApplicationShortcut);
    connect(testKey, &QShortcut::activated, this, &Terminal::sendTestKey);
}

void Terminal::buildResidents()
{
    residents::ResidentList::Environment env;
    env.session = &m_session;
    env.station = &m_station;
    env.messages = m_messages.get();
    env.client = &m_clientSettings;
    env.rightLevel = [this] { return m_window->pageRightLevel(); };
    env.setRightLevel = [this](int level) { m_window->setPageRightLevel(level); };
    m_residents = std::make_unique<residents::ResidentList>(env);

    residents::ui::ResidentControls::Environment controls;
    controls.window = m_window.get();
    controls.list = m_residents.get();
    controls.session = &m_session;
    controls.settings = &m_settings;
    controls.client = &m_clientSettings;
    controls.markersOn = [this] { return m_station.kz(19); };
    controls.programFolder = m_context.programFolder;
    controls.settingsFolder = m_context.settingsFolder;
    m_residentControls = std::make_unique<residents::ui::ResidentControls>(controls);

    // "Dienstprogramme" keeps its own page; opening it relabels the station buttons.
    shell::ui::PageSetup utilities{{}, {}, false, true};
    utilities.opened = [this](const shell::ProgramButton &, int) {
        m_residents->setDocumentationPage(false);
        SetSTNButtons();
    };
    m_window->installPage(shell::Page::DPPage, m_window->utilities(), utilities);
}

void Terminal::setAttendanceSource(residents::AttendanceSource source)
{
    m_residents->environment().attendance = std::move(source);
}

void Terminal::SetSTNButtons()
{
    m_stationButtons = stations::SetSTNButtons(m_session, m_settings.useStationChange, m_current.stationNumber,
                                                m_messages.get());
    for (int i = 0; i < m_stationButtons.size(); ++i) {
        const QString name = QStringLiteral("STNChangeBTN%1").arg(i + 1);
        m_window->setButtonCaption(name, m_stationButtons.at(i).caption);
        m_window->setButtonEnabled(name, m_stationButtons.at(i).enabled);
    }
}

void Terminal::STNChangeBTNClick(int number)
{
    if (number < 1 || number > m_stationButtons.size() || m_stationButtons.at(number - 1).inr.isEmpty())
        return;
    const QString from = m_current.stationNumber;
    const QString to = m_stationButtons.at(number - 1).inr;
    writeEvent(stations::stationChangeStartedText(from, to));
    m_context.stationParameter = to;
    m_residents->close();
    m_residents->forgetCurrent();
    m_residentControls->reset();
    if (m_grids)
        m_grids->FreeWorkPlaces(true, true, true, true, true, true, true);
    m_session.closeAll();
    // The user is checked again for the new station; a refusal ends the login rather
    // than leaving him at work without a valid station.
    if (!m_login->prepareSession() || !m_login->checkClient()) {
        m_login->logOut();
        logoutCompletion();
        return;
    }
    m_window->setWindowTitle(users::windowCaption(m_current));
    m_window->setLoginText(users::statusClientText(m_current));
    moveLog(m_context.logFolder);
    writeEvent(stations::stationChangedText(to));
    m_session.setCatalogueStation(catalogueStation());
    m_station.LoadStationRecord(m_session, m_current.stationNumber);
    m_station.FindCurrentShift();
    m_window->setShiftText(m_station.currentShiftName());
    m_workLocks.setStationFolder(m_session.folder(data::DatabaseSession::Folder::Station));
    SetSTNButtons();
    for (const auto &pages : m_installed)
        pages->stationChanged();
}

void Terminal::installPages()
{
    m_pages.reset(new shell::ui::PageContext{
        .terminal = m_context,
        .settings = m_settings,
        .client = m_clientSettings,
        .careModel = m_careModel,
        .session = m_session,
        .messages = *m_messages,
        .workLocks = m_workLocks,
        .stamper = m_stamper,
        .writeEvent = [this](const QString &text) { writeEvent(text); },
        .window = *m_window,
        .login = m_current,
        .rights = *m_rights,
        .station = m_station,
        .residents = *m_residents,
        .residentControls = *m_residentControls,
        .grids = *m_grids,
    });
    m_installed.push_back(residents::ui::installResidentPages(*m_pages));
    auto calendar = calendar::ui::installCalendarPages(*m_pages);
    // Where the attendance calendar answers the resident list's questions.
    m_residents->environment().attendance = attendanceFromCalendar(calendar->presence);
    m_installed.push_back(std::move(calendar));
    m_installed.push_back(services::ui::installServicePages(*m_pages));
}

void Terminal::buildIdleScreen()
{
    shell::ui::IdleScreen::Hooks hooks;
    hooks.showCover = [this] { m_window->showIdleCover(); };
    hooks.hideCover = [this] { m_window->hideIdleCover(); };
    hooks.aborting = [this] { return m_context.abort; };
    hooks.openLoginDialog = [this] { openLoginDialog(); };
    hooks.startReaderPolling = [this] {
        if (m_reader.isOpen())
            m_reader.startPolling();
    };
    hooks.showMailbox = [this](const QPixmap &picture) { showMailbox(picture); };
    m_idle = std::make_unique<shell::ui::IdleScreen>(m_window->idleCover(), hooks);
}

void Terminal::showIdleScreen()
{
    // The options page may have changed the logo or the slide show since last time.
    shell::ui::IdleScreen::Setup setup;
    setup.programFolder = m_context.programFolder;
    setup.tabletMode = m_context.tabletMode;
    setup.settings.useLogo = m_settings.useScreenSaverLogo;
    setup.settings.useMovingLogo = m_settings.useAniScreenSaver;
    setup.settings.useSlideShow = m_settings.useDiaShow;
    setup.settings.randomOrder = m_settings.useRandomDiaShow;
    setup.settings.slideFolder = m_settings.diaShowDir;
    setup.settings.externalKeyboard = m_settings.useExternalKeyboard;
    m_idle->setSetup(setup);
    m_idle->show();
}

void Terminal::showMailbox(const QPixmap &picture)
{
    const QIcon icon(picture);
    m_window->messageButton()->setIcon(icon);
    if (QPushButton *messages = m_window->programButton(QStringLiteral("PgmBTN12")))
        messages->setIcon(icon);
}

void Terminal::connectKeyReader()
{
    connect(&m_reader, &users::KeyReader::checkByteWrong, this, [this](const QString &telegram) {
        m_messages->error(users::TelegramReceiver::checkByteMessage(telegram), kMessageMs);
    });
    connect(&m_reader, &users::KeyReader::keyMessage, this, &Terminal::handleKeyMessage);
}

void Terminal::handleKeyMessage(const QString &message)
{
    // A terminal that is about to end takes no more logins.
    if (!m_login->prepareSession() || m_context.abort)
        return;
    const QString keyId = message.mid(2, 12);
    // Another key while someone is still logged in: the removal was lost on the way.
    // The first user leaves completely (locks, pages, tables) before the next comes in.
    if (m_current.hasUser() && keyId != users::Login::emptyKey() && keyId != m_current.keyId) {
        m_login->logOut();
        logoutCompletion();
        if (!m_login->prepareSession())
            return;
    }
    switch (m_login->handleKeyMessage(message)) {
    case users::Login::KeyOutcome::LoginCompletion:
        loginCompletion(true);
        break;
    case users::Login::KeyOutcome::LogoutCompletion:
        logoutCompletion();
        break;
    case users::Login::KeyOutcome::Nothing:
        break;
    }
}

void Terminal::sendTestKey()
{
    if (m_context.testKey.isEmpty())
        return;
    if (m_idle && m_idle->isShown()) {
        const QString telegram = users::TelegramReceiver::telegramText(m_context.testKey);
        if (!telegram.isEmpty())
            handleKeyMessage(telegram + QLatin1Char('\r'));
    } else if (m_current.isLoggedIn()) {
        handleKeyMessage(QStringLiteral("020000000000000300\r"));
    }
}

void Terminal::openLoginDialog()
{
    if (!m_login->prepareSession() || m_context.abort)
        return;
    m_idle->pause();
    users::PasswordLogin logic(*m_login);
    users::ui::LoginDialog::Options options;
    options.userIdentifierMode = m_context.userIdentifierMode;
    options.quitButton = m_context.tabletQuitButton;
    options.keyboard = shell::keyboardOptionsFor(m_settings, m_context);
    options.keyboardLog = [this](const QString &text) { writeEvent(text); };
    users::ui::LoginDialog dialog(logic, options, m_window.get());
    switch (dialog.run()) {
    case users::ui::LoginDialog::Outcome::AccessGranted:
        loginCompletion(false);
        break;
    case users::ui::LoginDialog::Outcome::QuitProgram:
        QTimer::singleShot(0, m_window.get(), &QWidget::close);
        break;
    case users::ui::LoginDialog::Outcome::QuitNow:
        m_window->close();
        QCoreApplication::exit(0);
        break;
    case users::ui::LoginDialog::Outcome::NotGranted:
        // The client check logged the user out again; the markers are reset and the
        // session's tables are closed like at any logout.
        m_session.closeAll();
        m_idle->resume();
        break;
    case users::ui::LoginDialog::Outcome::Cancelled:
        m_idle->resume();
        break;
    }
}

void Terminal::logOutByButton()
{
    if (!m_current.hasUser())
        return;
    m_login->logOut();
    logoutCompletion();
}

void Terminal::loginCompletion(bool byKey)
{
    // Polled until logout, or taking the key off would go unseen.
    if (byKey)
        m_reader.pollUntilStopped();
    m_window->screenCleanUp();
    m_idle->remove();

    m_clientSettings.read(m_context.programFolder, m_current.clientNumber);
    m_careModel.read(m_context.programFolder, m_current.clientNumber);
    // The client check has set the client and station folders of the session.
    m_session.setCatalogueStation(catalogueStation());
    m_station.LoadStationRecord(m_session, m_current.stationNumber);
    m_station.FindCurrentShift();
    m_workLocks.setStationFolder(m_session.folder(data::DatabaseSession::Folder::Station));
    m_workLocks.setTerminalId(m_context.terminalId);
    m_workLocks.setLoginName(m_current.loginName);
    m_workLocks.setEnabled(m_clientSettings.lockNachweise);

    m_login->startEventLog();
    // Whether a program with Borland's engine shares these folders: its locks are not
    // ours, so support must know when a write of the terminal may meet one of its own.
    writeEvent(data::bdeLockFilesNote(m_session));
    m_window->setWindowTitle(users::windowCaption(m_current));
    m_window->setLoginText(users::statusClientText(m_current));
    m_window->setShiftText(m_station.currentShiftName());
    relabelClientTerms();
    applyRights();
    m_shiftTimer.start();
}

void Terminal::logoutCompletion()
{
    m_workLocks.releaseAll();
    m_current.forgetClient();
    showIdleScreen();
    m_window->screenCleanUp();
    m_window->setWindowTitle(shell::ui::MainWindow::loggedOutCaption());
    m_window->setLoginText(QString());
    m_window->setShiftText(QString());
    m_shiftTimer.stop();
    if (!m_context.tabletMode)
        m_reader.stopPolling();

    data::DialogCloseSignal::fire(m_context.settingsFolder);
    if (m_grids)
        m_grids->FreeWorkPlaces(true, true, true, true, true, true, true);
    m_residents->close();
    m_residents->forgetCurrent();
    m_residentControls->reset();
    m_session.closeAll();
    m_current.forgetAll();
    restoreRights();
}

QString Terminal::catalogueStation()
{
    // One catalogue for all stations: the station of the first row of GP_Stationen.
    QString first;
    if (m_clientSettings.lstKatalog)
        m_session.lookup(data::DatabaseSession::Folder::Client, QStringLiteral("GP_Stationen.DB"),
                         [&](data::PxTable &stations) {
                             if (stations.first())
                                 first = stations.value(u"INR").toString().trimmed();
                         });
    return first;
}

void Terminal::relabelClientTerms()
{
    const shell::ClientTermCaptions terms = shell::clientTermCaptions(m_clientSettings);
    m_window->setButtonCaption(QStringLiteral("PgmBTN3"), terms.infoButton);
    m_window->setButtonCaption(QStringLiteral("PgmBTN7"), terms.residentCatalogueButton);
    if (shell::OptionsPage *options = m_window->optionsPage())
        options->applyClientTerms(m_clientSettings);
}

void Terminal::applyRights()
{
    m_rights->applyProgramRights(m_buttons, m_current.clientNumber, m_current.userNumber, m_settings.isMain,
                                 m_settings.ipMain);
    copyButtonStates();
}

void Terminal::restoreRights()
{
    // Logged out nobody may open a page; the design values wait for the next login.
    m_buttons.restoreDesignValues();
    copyButtonStates();
}

void Terminal::copyButtonStates()
{
    for (const users::ButtonState &state : m_buttons.states()) {
        m_window->setButtonRight(state.name, state.value);
        if (state.enabled)
            m_window->setButtonEnabled(state.name, *state.enabled);
    }
}

void Terminal::updateShift()
{
    m_station.FindCurrentShift();
    m_window->setShiftText(m_station.currentShiftName());
}

std::optional<int> Terminal::freeAllUsers()
{
    m_session.setProgramFolder(m_context.programFolder);
    m_session.setWorkFolder(m_context.workFolder);
    m_session.setPassword(tablePassword(m_context.programFolder));
    m_session.setLockWait(tableLockWaitMs(m_context.programFolder));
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
    m_workLocks.releaseAll();
    // "APP_Close" is the last line of whoever was logged in.
    const users::CurrentLogin leaving = m_current;
    if (m_current.hasUser())
        m_login->logOut();
    writeEventAs(leaving, QStringLiteral("APP_Close"));
    m_shiftTimer.stop();
    m_session.closeAll();
    m_reader.close();
}

void Terminal::keepAwake()
{
    // Nudges the desktop's screen saver the way a key press would on Windows.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-screensaver"));
    if (!tool.isEmpty() && !qEnvironmentVariableIsEmpty("DISPLAY"))
        QProcess::startDetached(tool, {QStringLiteral("reset")});
}

} // namespace trovix::app
