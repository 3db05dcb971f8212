#include "users/loginflow.h"

#include "data/bdelockfiles.h"
#include "data/eventlog.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "data/worklocks.h"
#include "shell/messages.h"
#include "shell/settings/clientsettings.h"
#include "shell/settings/installationsettings.h"
#include "shell/settings/terminalsettings.h"
#include "shell/terminalcontext.h"
#include "stations/stations.h"
#include "users/telegramreceiver.h"

namespace trovix::users {

using data::DatabaseSession;

namespace {

constexpr int kMessageMs = 5000;

template <typename Hook, typename... Args>
void call(const Hook &hook, Args &&...args)
{
    if (hook)
        hook(std::forward<Args>(args)...);
}

} // namespace

LoginFlow::LoginFlow(Environment environment, Hooks hooks) : m_env(environment), m_hooks(std::move(hooks))
{
    Login::Environment login;
    login.context = m_env.context;
    login.session = m_env.session;
    login.messages = m_env.messages;
    login.current = m_env.current;
    login.writeEvent = [this](const QString &text) { writeEvent(text); };
    login.logFolderChanged = [this](const QString &folder) { moveLog(folder); };
    login.sessionFailed = [this](DatabaseSession::InitResult) { endAfterSessionFailure(); };
    m_login = std::make_unique<Login>(login);

    m_shiftTimer.setInterval(kShiftClockMs);
    QObject::connect(&m_shiftTimer, &QTimer::timeout, [this] { updateShift(); });
}

LoginFlow::~LoginFlow() = default;

void LoginFlow::configureSession()
{
    const shell::InstallationSettings installation = shell::InstallationSettings::read(m_env.context->programFolder);
    m_env.session->setProgramFolder(m_env.context->programFolder);
    m_env.session->setWorkFolder(m_env.context->workFolder);
    m_env.session->setPassword(installation.tablePassword);
    m_env.session->setLockWait(installation.lockWaitMs);
    m_rights = std::make_unique<Rights>(*m_env.session, *m_env.messages, m_env.context->userIdentifierMode);
}

std::optional<int> LoginFlow::freeAllUsers()
{
    configureSession();
    if (m_env.session->initialise() != DatabaseSession::InitResult::Ready)
        return std::nullopt;
    int released = 0;
    QString message;
    const bool ok = m_env.session->lookup(
        DatabaseSession::Folder::Program, QStringLiteral("GP_UserKey.DB"),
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
        &message, PasswordLogin::userTableContent());
    m_env.session->closeAll();
    if (!ok) {
        m_env.messages->error(message, m_env.context->shortMessageMs);
        return std::nullopt;
    }
    return released;
}

// --- logging in and out -------------------------------------------------------------------

void LoginFlow::handleKeyMessage(const QString &message)
{
    // A terminal that is about to end takes no more logins.
    if (!m_login->prepareSession() || m_env.context->abort)
        return;
    const CurrentLogin &current = *m_env.current;
    const QString keyId = message.mid(2, 12);
    // Another key while someone is still logged in: the removal was lost on the way.
    // The first user leaves completely (locks, pages, tables) before the next comes in.
    if (current.hasUser() && keyId != Login::emptyKey() && keyId != current.keyId) {
        m_login->logOut();
        logoutCompletion();
        if (!m_login->prepareSession())
            return;
    }
    switch (m_login->handleKeyMessage(message)) {
    case Login::KeyOutcome::LoginCompletion:
        loginCompletion(true);
        break;
    case Login::KeyOutcome::LogoutCompletion:
        logoutCompletion();
        break;
    case Login::KeyOutcome::Nothing:
        break;
    }
}

void LoginFlow::checkByteWrong(const QString &telegram)
{
    m_env.messages->error(TelegramReceiver::checkByteMessage(telegram), kMessageMs);
}

void LoginFlow::sendTestKey(bool idleScreenShown)
{
    const QString &key = m_env.context->testKey;
    if (key.isEmpty())
        return;
    if (idleScreenShown) {
        const QString telegram = TelegramReceiver::telegramText(key);
        if (!telegram.isEmpty())
            handleKeyMessage(telegram + QLatin1Char('\r'));
    } else if (m_env.current->isLoggedIn()) {
        handleKeyMessage(TelegramReceiver::telegramText(Login::emptyKey()) + QLatin1Char('\r'));
    }
}

bool LoginFlow::readyForLogin()
{
    return m_login->prepareSession() && !m_env.context->abort;
}

void LoginFlow::passwordLoginGranted()
{
    loginCompletion(false);
}

void LoginFlow::passwordLoginRefused()
{
    m_env.session->closeAll();
}

void LoginFlow::logOutByButton()
{
    if (!m_env.current->hasUser())
        return;
    m_login->logOut();
    logoutCompletion();
}

void LoginFlow::loginCompletion(bool byKey)
{
    // Polled until logout, or taking the key off would go unseen.
    if (byKey)
        call(m_hooks.pollReader, true);
    call(m_hooks.screenCleanUp);
    call(m_hooks.removeIdleScreen);

    const CurrentLogin &current = *m_env.current;
    m_env.client->read(m_env.context->programFolder, current.clientNumber);
    m_env.careModel->read(m_env.context->programFolder, current.clientNumber);
    loadStationOfLogin();
    data::WorkLocks &locks = *m_env.workLocks;
    locks.setTerminalId(m_env.context->terminalId);
    locks.setLoginName(current.loginName);
    locks.setEnabled(m_env.client->lockNachweise);

    m_login->startEventLog();
    // Whether a program with Borland's engine shares these folders: its locks are not
    // ours, so support must know when a write of the terminal may meet one of its own.
    writeEvent(data::bdeLockFilesNote(*m_env.session));
    call(m_hooks.showLogin, windowCaption(current), statusClientText(current), m_env.station->currentShiftName());
    call(m_hooks.showClientTerms, *m_env.client);
    applyRights();
    m_shiftTimer.start();
    call(m_hooks.loggedIn, byKey);
}

void LoginFlow::logoutCompletion()
{
    m_env.workLocks->releaseAll();
    m_env.current->forgetClient();
    call(m_hooks.showIdleScreen);
    call(m_hooks.screenCleanUp);
    call(m_hooks.showLoggedOut);
    m_shiftTimer.stop();
    if (!m_env.context->tabletMode)
        call(m_hooks.pollReader, false);

    data::DialogCloseSignal::fire(m_env.context->settingsFolder);
    call(m_hooks.releaseWork);
    m_env.session->closeAll();
    m_env.current->forgetAll();
    restoreRights();
    call(m_hooks.loggedOut);
}

void LoginFlow::loadStationOfLogin()
{
    // The client check has set the client and station folders of the session.
    m_env.session->setCatalogueStation(catalogueStation());
    m_env.station->LoadStationRecord(*m_env.session, m_env.current->stationNumber);
    m_env.station->FindCurrentShift();
    m_env.workLocks->setStationFolder(m_env.session->folder(DatabaseSession::Folder::Station));
}

QString LoginFlow::catalogueStation() const
{
    // One catalogue for all stations: the station of the first row of GP_Stationen.
    QString first;
    if (m_env.client->lstKatalog)
        m_env.session->lookup(DatabaseSession::Folder::Client, QStringLiteral("GP_Stationen.DB"),
                              [&](data::PxTable &stations) {
                                  if (stations.first())
                                      first = stations.value(u"INR").toString().trimmed();
                              });
    return first;
}

void LoginFlow::applyRights()
{
    const CurrentLogin &current = *m_env.current;
    m_rights->applyProgramRights(m_buttons, current.clientNumber, current.userNumber, m_env.settings->isMain,
                                 m_env.settings->ipMain);
    showButtons();
}

void LoginFlow::restoreRights()
{
    m_buttons.restoreDesignValues();
    showButtons();
}

void LoginFlow::showButtons()
{
    call(m_hooks.showButtonStates, m_buttons.states());
}

// --- the station -----------------------------------------------------------------------

void LoginFlow::SetSTNButtons()
{
    m_stationButtons = stations::SetSTNButtons(*m_env.session, m_env.settings->useStationChange,
                                               m_env.current->stationNumber, m_env.messages);
    call(m_hooks.showStationButtons, m_stationButtons);
}

void LoginFlow::STNChangeBTNClick(int number)
{
    if (number < 1 || number > m_stationButtons.size() || m_stationButtons.at(number - 1).inr.isEmpty())
        return;
    const QString from = m_env.current->stationNumber;
    const QString to = m_stationButtons.at(number - 1).inr;
    writeEvent(stations::stationChangeStartedText(from, to));
    m_env.context->stationParameter = to;
    call(m_hooks.releaseWork);
    m_env.session->closeAll();
    if (!m_login->prepareSession() || !m_login->checkClient()) {
        m_login->logOut();
        logoutCompletion();
        return;
    }
    moveLog(m_env.context->logFolder);
    writeEvent(stations::stationChangedText(to));
    loadStationOfLogin();
    const CurrentLogin &current = *m_env.current;
    call(m_hooks.showLogin, windowCaption(current), statusClientText(current), m_env.station->currentShiftName());
    SetSTNButtons();
    call(m_hooks.stationChanged);
}

void LoginFlow::updateShift()
{
    m_env.station->FindCurrentShift();
    call(m_hooks.showShift, m_env.station->currentShiftName());
}

void LoginFlow::shutdown()
{
    m_env.workLocks->releaseAll();
    // "APP_Close" is the last line of whoever was logged in.
    const CurrentLogin leaving = *m_env.current;
    if (leaving.hasUser())
        m_login->logOut();
    writeEventAs(leaving, QStringLiteral("APP_Close"));
    m_shiftTimer.stop();
    m_env.session->closeAll();
}

void LoginFlow::endAfterSessionFailure()
{
    // The session's message has been shown; without a session no login can work, so
    // the terminal ends as it does after a failed start-up check.
    m_env.context->abort = true;
    call(m_hooks.endProgram);
}

// --- the event log ---------------------------------------------------------------------

void LoginFlow::writeEvent(const QString &text)
{
    writeEventAs(*m_env.current, text);
}

void LoginFlow::writeEventAs(const CurrentLogin &login, const QString &text)
{
    // The log knows the user from the moment the login takes him, before the client
    // check: a refused login, its messages and its "abgemeldet" are what support needs
    // to answer why someone cannot log in here. Nobody known, nothing is written.
    data::EventLog::Identity id = m_env.log->identity();
    id.loginName = login.loginName;
    id.client = login.clientNumber;
    id.station = login.stationNumber;
    m_env.log->setIdentity(id);
    m_env.log->write(text);
}

void LoginFlow::updateLogIdentity()
{
    data::EventLog::Identity id = m_env.log->identity();
    id.folder = m_env.context->logFolder;
    id.versionText = m_env.context->versionText;
    id.terminalId = m_env.context->terminalId;
    m_env.log->setIdentity(id);
}

void LoginFlow::moveLog(const QString &folder)
{
    m_env.context->logFolder = folder;
    data::EventLog::Identity id = m_env.log->identity();
    id.folder = folder;
    id.client = m_env.current->clientNumber;
    id.station = m_env.current->stationNumber;
    id.loginName = m_env.current->loginName;
    m_env.log->setIdentity(id);
}

} // namespace trovix::users
