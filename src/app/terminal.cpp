/*
 * Puts the whole terminal together and carries events between its parts: login flow, main window,
 * resident list, pages, idle screen, key reader and automatic logout. The constructor builds the
 * login flow and the reporting callbacks; start() then runs the start-up checks, builds the window
 * with its pages, then the idle screen, and shows the result. The parts do not call each other
 * directly but through hooks that capture this object and look up its members when they run, which
 * is why a hook may name a part that is built later. Logins, logouts and station changes are
 * passed on to each installed page group in turn.
 */
#include "app/terminal.h"

#include "app/calendarattendance.h"
#include "calendar/ui/calendarinstaller.h"
#include "common/clock.h"
#include "grids/ui/buttongrid.h"
#include "nursecall/faultlog.h"
#include "nursecall/nursecallsettings.h"
#include "nursecall/ui/nursecalldisplay.h"
#include "protocols/ui/protocolsinstaller.h"
#include "medication/ui/medicationinstaller.h"
#include "printing/ui/printinginstaller.h"
#include "reports/ui/reportsinstaller.h"
#include "residents/residentlist.h"
#include "residents/ui/residentcontrols.h"
#include "residents/ui/residentsinstaller.h"
#include "services/ui/servicesinstaller.h"
#include "shell/settings/clientterms.h"
#include "shell/ui/idlescreen.h"
#include "shell/ui/look.h"
#include "shell/ui/mainwindow.h"
#include "shell/ui/messagedialog.h"
#include "shell/ui/pagecontext.h"
#include "shell/ui/programpages.h"
#include "users/autologout.h"
#include "users/loginflow.h"
#include "users/ui/logindialog.h"
#include "users/ui/logoutwarning.h"

#include <QApplication>
#include <QIcon>
#include <QProcess>
#include <QPushButton>
#include <QShortcut>
#include <QStandardPaths>
#include <QTimer>

namespace trovix::app {

using shell::TerminalContext;

namespace {
// How long error messages from the event log and the work locks stay open. Session messages bring
// their own time.
constexpr int kMessageMs = 5000;
} // namespace

// Once terminate() has set the flag, no message reaches the screen: each is answered with the
// result it has when nobody touches it, so the start-up checks run to their end without waiting.
int Terminal::EndingGate::ask(const shell::Message &message)
{
    return ending ? message.unattendedResult() : m_prompter.ask(message);
}

// The message log goes through writeEvent() and so through m_flow, which exists only after
// buildLoginFlow(). Until then the callbacks may be set but nothing may be logged.
Terminal::Terminal(shell::Prompter &prompter)
    : m_gate(prompter),
      m_messages(std::make_unique<shell::Messages>(&m_gate, [this](const QString &line) { writeEvent(line); }))
{
    // A failed log write is told through the dialog, which logs again; the event log
    // keeps that from looping.
    m_log.setFailureReporter([this](const QString &text) { m_messages->error(text, kMessageMs); });
    m_session.setMessageSink([this](const QString &text, int closeMs) { m_messages->error(text, closeMs); });
    m_session.setEngineLog([this](const QString &line) { writeEvent(line); });
    m_workLocks.setEventWriter([this](const QString &text) { writeEvent(text); });
    m_workLocks.setErrorReporter([this](const QString &text) { m_messages->error(text, kMessageMs); });
    buildLoginFlow();

    // Runs for each stamp, so it takes the resident, login and shift of that moment. Before
    // buildResidents() there is no list and the resident number is -1. The shift index is looked
    // up with the name and time already in the stamp, so the three agree.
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
}

Terminal::~Terminal() = default;

// A variable that is set but empty counts as not set. The fallback needs the application object,
// so call this only after that has been made.
QString Terminal::programFolder()
{
    const QString fromEnvironment = qEnvironmentVariable("TROVIX_PROGRAM_DIR");
    return fromEnvironment.isEmpty() ? QCoreApplication::applicationDirPath() : fromEnvironment;
}

// Called from the constructor, long before there is a window. The hooks therefore use m_window and
// m_idle only when called, and apart from endProgram they rely on the flow not moving the window
// before start() has built it.
void Terminal::buildLoginFlow()
{
    users::LoginFlow::Environment env;
    env.context = &m_context;
    env.settings = &m_settings;
    env.client = &m_clientSettings;
    env.careModel = &m_careModel;
    env.session = &m_session;
    env.workLocks = &m_workLocks;
    env.log = &m_log;
    env.messages = m_messages.get();
    env.station = &m_station;
    env.current = &m_current;

    // The window, the idle screen and the key reader as the login flow moves them.
    users::LoginFlow::Hooks hooks;
    hooks.screenCleanUp = [this] { m_window->screenCleanUp(); };
    hooks.showIdleScreen = [this] { showIdleScreen(); };
    hooks.removeIdleScreen = [this] { m_idle->remove(); };
    hooks.showLogin = [this](const QString &caption, const QString &client, const QString &shift) {
        m_window->setWindowTitle(caption);
        m_window->setLoginText(client);
        m_window->setShiftText(shift);
    };
    hooks.showLoggedOut = [this] {
        m_window->setWindowTitle(shell::ui::MainWindow::loggedOutCaption());
        m_window->setLoginText(QString());
        m_window->setShiftText(QString());
    };
    hooks.showShift = [this](const QString &shift) { m_window->setShiftText(shift); };
    hooks.showButtonStates = [this](const QList<users::ButtonState> &states) {
        for (const users::ButtonState &state : states) {
            m_window->setButtonRight(state.name, state.value);
            // A state without a value for enabled changes the right alone and leaves the button as
            // it is.
            if (state.enabled)
                m_window->setButtonEnabled(state.name, *state.enabled);
        }
    };
    hooks.showClientTerms = [this](const shell::ClientSettings &client) {
        const shell::ClientTermCaptions terms = shell::clientTermCaptions(client);
        m_window->setButtonCaption(QStringLiteral("PgmBTN3"), terms.infoButton);
        m_window->setButtonCaption(QStringLiteral("PgmBTN7"), terms.residentCatalogueButton);
        // The button captions change in any case; the options page takes the terms only if it has
        // been installed.
        if (shell::OptionsPage *options = m_window->optionsPage())
            options->applyClientTerms(client);
    };
    hooks.showStationButtons = [this](const QList<stations::StationButton> &buttons) {
        for (int i = 0; i < buttons.size(); ++i) {
            // The list counts from 0, the button names from 1: the entry at index 0 goes to
            // STNChangeBTN1, the one at index 2 to STNChangeBTN3. Buttons beyond the end of the
            // list keep their state.
            const QString name = QStringLiteral("STNChangeBTN%1").arg(i + 1);
            m_window->setButtonCaption(name, buttons.at(i).caption);
            m_window->setButtonEnabled(name, buttons.at(i).enabled);
        }
    };
    hooks.pollReader = [this](bool untilLogout) {
        if (untilLogout)
            m_reader.pollUntilStopped();
        else
            m_reader.stopPolling();
    };
    hooks.releaseWork = [this] { releaseWork(); };
    hooks.stationChanged = [this] {
        for (const auto &pages : m_installed)
            pages->stationChanged();
    };
    hooks.endProgram = [this] {
        // The close waits until control is back in the event loop, so the window does not go while
        // the login flow is still working. With the window as context, the call is dropped if the
        // window is destroyed first.
        if (m_window)
            QTimer::singleShot(0, m_window.get(), &QWidget::close);
    };
    // Page groups are told in the order installPages() added them; before that the list is empty
    // and nothing happens.
    hooks.loggedIn = [this](bool byKey) {
        for (const auto &pages : m_installed)
            pages->loggedIn(byKey);
    };
    hooks.loggedOut = [this] {
        for (const auto &pages : m_installed)
            pages->loggedOut();
    };
    m_flow = std::make_unique<users::LoginFlow>(env, hooks);
}

void Terminal::writeEvent(const QString &text)
{
    m_flow->writeEvent(text);
}

// Returns false when the program should end without entering its event loop. The order below
// matters: the checks load the settings, the window is built from them, and the idle screen and
// the logout warning need the window.
bool Terminal::start(const shell::StartEnvironment &environment, const QRect &screen)
{
    shell::StartUp::Hooks hooks;
    hooks.log = [this](const QString &text) { writeEvent(text); };
    hooks.loadSettings = [this](const TerminalContext &c) {
        m_settings.loadOrCreate(c.settingsFolder);
        // The terminal id reaches the context before the log identity is renewed, so the login
        // flow finds the loaded id in both places.
        m_context.terminalId = m_settings.terminalId;
        m_flow->updateLogIdentity();
    };
    hooks.serviceLock = [](const TerminalContext &c) { return data::ServiceLock::check(c.programFolder); };
    hooks.freeAllUsers = [this](const TerminalContext &) { return m_flow->freeAllUsers(); };
    hooks.wantsKeyReader = [this](const TerminalContext &c) { return users::KeyReader::wanted(m_settings, c.tabletMode); };
    hooks.openKeyReader = [this](const TerminalContext &c, QString *port) {
        QString why;
        // Only Failed counts as a failure; any other result lets the start go on. The caller may
        // pass no port pointer, and the reason text is used for the warning alone.
        const bool opened = m_reader.open(m_settings, c, &why) != users::KeyReader::OpenResult::Failed;
        if (port)
            *port = m_settings.comPort;
        if (!opened)
            qWarning("key reader: %s", qPrintable(why));
        return opened;
    };

    shell::StartUp startUp(m_context, *m_messages, hooks);
    const shell::StartUp::Outcome outcome = startUp.run(environment);
    // A termination during the checks answers their messages by itself, so the outcome alone does
    // not tell that the program should end; the flag does.
    if (outcome == shell::StartUp::Outcome::EndNow || m_gate.ending)
        return false;

    m_flow->configureSession();
    buildWindow(screen);
    buildIdleScreen();
    connectKeyReader();
    buildAutoLogout();
    m_window->screenCleanUp();
    m_flow->restoreRights();
    if (outcome == shell::StartUp::Outcome::ShowIdleScreen)
        showIdleScreen();
    // A termination that arrives while the window is being built finds it not yet visible, so
    // terminate() only sets the flag. It is acted on here, before the window would appear.
    if (m_gate.ending) {
        m_window->close();
        return false;
    }
    m_window->show();
    m_window->activateWindow();
    return true;
}

// Reached from the event loop through the socket notifier in main(), not from the signal handler
// itself, so it may touch widgets. A visible window is closed the normal way, which leads to the
// shutdown hook.
void Terminal::terminate()
{
    if (m_window && m_window->isVisible()) {
        m_window->close();
        return;
    }
    // Still starting: the message on screen runs its own loop. It closes as if nobody
    // had answered, and start() ends once the checks have returned.
    m_gate.ending = true;
    // The flag is already set when the boxes close. A check that goes on to its next question then
    // gets its answer from the gate instead of opening another box.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<shell::MessageBoxDialog *>(window); box && box->isVisible())
            box->closeUnattended();
}

// Builds the main window first, then the grids, the resident list and the pages, because each of
// these is given the ones before it. The settings and the context must be loaded, as the look, the
// options page and the grid options are taken from them here.
void Terminal::buildWindow(const QRect &screen)
{
    shell::ui::MainWindow::Hooks windowHooks;
    windowHooks.abortRequested = [this] { return m_context.abort; };
    // The login flow shuts down first, while the reader is still open, since it can reach the
    // reader through its pollReader hook.
    windowHooks.shutdown = [this] {
        m_flow->shutdown();
        m_reader.close();
    };
    windowHooks.keepAwake = [this] { keepAwake(); };
    // The footer carries a time and a login name, so it is made again at each clean-up.
    windowHooks.cleanedUp = [this] {
        m_context.printFooter = shell::printFooter(Clock::instance().now(), m_current.loginName);
    };
    windowHooks.writeEvent = [this](const QString &text) { writeEvent(text); };
    windowHooks.logout = [this] { m_flow->logOutByButton(); };
    windowHooks.mayOpenOptions = [this] {
        return m_flow->rights().requireRight(m_current.loginName, m_current.clientNumber, 41);
    };
    // m_residentControls is made further down, in buildResidents(). The lambda only looks it up
    // when a page opens.
    windowHooks.pageOpening = [this](const shell::ProgramButton &button) { m_residentControls->pageOpening(button); };
    windowHooks.chooseResident = [this] { return m_residentControls->chooseResident(); };
    windowHooks.stationChange = [this](int number) { m_flow->STNChangeBTNClick(number); };
    // The options page edits m_settings in place, so the look is taken from there again after
    // closing, whatever the flag says.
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

    grids::ui::ButtonGrids::Options gridOptions;
    gridOptions.screenWidth = screen.width();
    gridOptions.settingsFolder = m_context.settingsFolder;
    m_grids = std::make_unique<grids::ui::ButtonGrids>(gridOptions);
    m_grids->setInfoButton(m_window->infoButton());

    buildResidents();
    installPages();

    auto *testKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F9), m_window.get());
    // With the application as context the key also works while a dialog, and not the main window,
    // is active.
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
    // The right level of the open page is kept in the window alone. The list reads and changes it
    // there, so there is no second copy to keep in step.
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
        // Takes back the documentation mode that opening the planned-services page switches on.
        m_residents->setDocumentationPage(false);
        m_flow->SetSTNButtons();
    };
    m_window->installPage(shell::Page::DPPage, m_window->utilities(), utilities);
}

// Needs the window, the grids, the resident list and its controls, which are dereferenced for the
// shared page context. The order of installation is also the order in which the groups hear of
// logins, logouts and station changes, with the residents first and the reports last.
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
        .rights = m_flow->rights(),
        .station = m_station,
        .residents = *m_residents,
        .residentControls = *m_residentControls,
        .grids = *m_grids,
        .printedLists = m_printedLists,
    });
    m_installed.push_back(residents::ui::installResidentPages(*m_pages));
    auto calendar = calendar::ui::installCalendarPages(*m_pages);
    // Where the attendance calendar answers the resident list's questions.
    m_residents->environment().attendance = attendanceFromCalendar(calendar->presence);
    // Taken before the owning pointer moves into the list. The move leaves the object where it is,
    // so the pointer stays good for the reports' callback as long as m_installed holds the
    // calendar pages.
    calendar::ui::CalendarPages *calendarPages = calendar.get();
    m_installed.push_back(std::move(calendar));
    m_installed.push_back(services::ui::installServicePages(*m_pages));
    m_installed.push_back(protocols::ui::installProtocolPages(*m_pages));
    m_installed.push_back(printing::ui::installPrintingPages(*m_pages));
    m_installed.push_back(medication::ui::installMedicationPages(*m_pages));
    auto reportPages = reports::ui::installReportPages(*m_pages);
    // "Termine nach dem Anmelden anzeigen": the message notices open the calendar's overview.
    reportPages->openAppointments = [overview = calendarPages] { overview->openOverview(); };
    m_installed.push_back(std::move(reportPages));
}

// Replaces the whole set of answers that installPages() took from the calendar, so a callback left
// empty in the new source is not filled from the old one. The resident list must have been built.
void Terminal::setAttendanceSource(residents::AttendanceSource source)
{
    m_residents->environment().attendance = std::move(source);
}

// Empties the button grids before closing the resident list from which they can be filled, then
// forgets the chosen resident and resets the controls. The login flow calls it through its
// releaseWork hook.
void Terminal::releaseWork()
{
    if (m_grids)
        m_grids->FreeWorkPlaces(true, true, true, true, true, true, true);
    m_residents->close();
    m_residents->forgetCurrent();
    m_residentControls->reset();
}

void Terminal::buildIdleScreen()
{
    shell::ui::IdleScreen::Hooks hooks;
    hooks.showCover = [this] { m_window->showIdleCover(); };
    hooks.hideCover = [this] { m_window->hideIdleCover(); };
    hooks.aborting = [this] { return m_context.abort; };
    hooks.openLoginDialog = [this] { openLoginDialog(); };
    hooks.startReaderPolling = [this] {
        // Without an open port there is nothing to poll, and the idle screen works without the
        // reader.
        if (m_reader.isOpen())
            m_reader.startPolling();
    };
    hooks.showMailbox = [this](const QPixmap &picture) { showMailbox(picture); };

    // The settings are asked anew at every start of the watch: the options page changes
    // them in place.
    nursecall::NurseCallWatch::Options nurseCall;
    nurseCall.settings = [this] { return nursecall::nurseCallSettings(m_settings); };
    nurseCall.log = nursecall::programFolderLog(m_context.programFolder, m_context.versionText, m_context.terminalId);
    m_nurseCall = std::make_unique<nursecall::ui::NurseCallDisplay>(nurseCall);
    // The nurse call display adds its part to the hooks before the idle screen is constructed with
    // them. It can be attached only afterwards, when the idle screen exists.
    m_nurseCall->fillHooks(hooks);
    m_idle = std::make_unique<shell::ui::IdleScreen>(m_window->idleCover(), hooks);
    m_nurseCall->attach(m_idle.get());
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
    // The program button may be missing; then only the window's own message button shows the
    // picture.
    if (QPushButton *messages = m_window->programButton(QStringLiteral("PgmBTN12")))
        messages->setIcon(icon);
}

// start() connects the reader before it can show the idle screen, which starts the polling, so the
// first key already finds its receiver.
void Terminal::connectKeyReader()
{
    connect(&m_reader, &users::KeyReader::checkByteWrong, this,
            [this](const QString &telegram) { m_flow->checkByteWrong(telegram); });
    connect(&m_reader, &users::KeyReader::keyMessage, this, &Terminal::handleKeyMessage);
}

void Terminal::handleKeyMessage(const QString &message)
{
    m_flow->handleKeyMessage(message);
}

void Terminal::sendTestKey()
{
    // The flow is told whether the idle screen is up; before that screen has been built the answer
    // is false.
    m_flow->sendTestKey(m_idle && m_idle->isShown());
}

// Runs the dialog to its end and turns the outcome into a login, a return to the idle screen or
// the end of the program. The readiness test comes before the pause, so a refusal leaves the idle
// screen running and nothing has to be undone.
void Terminal::openLoginDialog()
{
    if (!m_flow->readyForLogin())
        return;
    m_idle->pause();
    // Declared before the dialog that works with it, so it is destroyed after the dialog.
    users::PasswordLogin logic(m_flow->login());
    users::ui::LoginDialog::Options options;
    options.userIdentifierMode = m_context.userIdentifierMode;
    options.quitButton = m_context.tabletQuitButton;
    options.keyboard = shell::keyboardOptionsFor(m_settings, m_context);
    options.keyboardLog = [this](const QString &text) { writeEvent(text); };
    users::ui::LoginDialog dialog(logic, options, m_window.get());
    switch (dialog.run()) {
    case users::ui::LoginDialog::Outcome::AccessGranted:
        m_flow->passwordLoginGranted();
        break;
    // The close is left to the event loop, so this function returns and the dialog is gone before
    // the window closes. QuitNow below closes the window at once and also ends the event loop with
    // code 0.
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
        m_flow->passwordLoginRefused();
        m_idle->resume();
        break;
    case users::ui::LoginDialog::Outcome::Cancelled:
        m_idle->resume();
        break;
    }
}

// Joins the inactivity watch to its warning window and to the logout. It needs the main window,
// which the warning is given as its parent.
void Terminal::buildAutoLogout()
{
    users::AutoLogout::Options options;
    // A key stays on its reader: a key terminal logged out by itself would log the
    // same user in again at the next tap.
    options.minutes = [this] { return m_context.tabletMode ? m_settings.autoLogoutMin : 0; };
    options.loggedIn = [this] { return m_current.isLoggedIn(); };
    m_autoLogout = std::make_unique<users::AutoLogout>(options);
    m_autoLogout->watchApplication();

    m_logoutWarning = new users::ui::LogoutWarning(m_window.get());
    // The window's geometry is read when the warning starts, so the warning lies over the place
    // where the window is then.
    connect(m_autoLogout.get(), &users::AutoLogout::warningStarted, this, [this](int minutes, int secondsLeft) {
        m_logoutWarning->showOver(m_window->geometry(), minutes, secondsLeft);
    });
    connect(m_autoLogout.get(), &users::AutoLogout::countdown, m_logoutWarning,
            &users::ui::LogoutWarning::setSecondsLeft);
    // Hidden, not closed: the touch that ends it may still be on its way to it.
    connect(m_autoLogout.get(), &users::AutoLogout::warningEnded, m_logoutWarning, &QWidget::hide);
    // The button counts as ordinary activity, so the watch itself decides that the warning ends
    // and hides it through warningEnded.
    connect(m_logoutWarning, &users::ui::LogoutWarning::keepWorking, m_autoLogout.get(), &users::AutoLogout::activity);
    connect(m_autoLogout.get(), &users::AutoLogout::logoutDue, this, [this](int minutes) {
        m_logoutWarning->hide();
        // Written before the logout, while m_current still holds the user it concerns.
        writeEvent(users::AutoLogout::eventText(minutes));
        // The way "Abmelden" goes: pages discard (asking about their changes), locks
        // released, dialogs closed by the close signal, the idle screen back.
        m_flow->logOutByButton();
    });
}

// Does nothing without the tool or without a DISPLAY. The process is started detached, so the
// terminal does not wait for it and takes no notice of its result.
void Terminal::keepAwake()
{
    // Nudges the desktop's screen saver the way a key press would on Windows.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-screensaver"));
    if (!tool.isEmpty() && !qEnvironmentVariableIsEmpty("DISPLAY"))
        QProcess::startDetached(tool, {QStringLiteral("reset")});
}

} // namespace trovix::app
