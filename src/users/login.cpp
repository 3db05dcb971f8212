#include "users/login.h"

#include "common/clock.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "data/worklocks.h"
#include "shell/messages.h"
#include "shell/terminalcontext.h"

#include <QFileInfo>
#include <QThread>

#include <utility>

namespace trovix::users {

using data::DatabaseSession;
using data::PxTable;
using data::Value;
using Folder = data::DatabaseSession::Folder;

namespace {

const QString kUserTable = QStringLiteral("GP_USER.DB");
const QString kUser2Table = QStringLiteral("GP_USER2.DB");
const QString kRightsTable = QStringLiteral("GP_USERID.DB");
const QString kKeyTable = QStringLiteral("GP_UserKey.DB");
const QString kClientTable = QStringLiteral("GP_FSTAMM.DB");
const QString kStationTable = QStringLiteral("GP_Stationen.DB");

const QString kActive = QStringLiteral("AKTIV");
const QString kKeyMarker = QStringLiteral("KeyID1");
const QString kTrue = QStringLiteral("T");
const QString kFalse = QStringLiteral("F");

// Another terminal holds a user's record lock only while it tests and sets the
// markers; a short wait lets it finish instead of refusing a login for nothing.
constexpr int kLockTries = 20;
constexpr int kLockPauseMs = 25;

QString text(const PxTable &table, const QString &field)
{
    return table.value(field).toString();
}

// Exact match of a text given by the terminal (a start parameter, a name taken from
// another table) in a field of any type; a text that does not fit the field's type
// is found nowhere.
bool locateExact(PxTable &table, const QString &field, const QString &value)
{
    return !value.isEmpty() && table.hasField(field) && table.locate(field, Value(value));
}

bool locateCaseless(PxTable &table, const QString &field, const QString &value)
{
    data::LocateOptions options;
    options.caseInsensitive = true;
    return !value.isEmpty() && table.hasField(field) && table.locate(field, Value(value), options);
}

// The key identifier is what the reader reports at characters 3 to 14.
QString keyIdOf(const QString &keyText)
{
    return keyText.mid(2, 12);
}

// The engine's words are for support, in the log; the nurse reads what they mean for her.
QString markerFailedText(const QString &engineError)
{
    return QStringLiteral("Die Anmeldung konnte nicht gespeichert werden.\n") + DatabaseSession::userText(engineError);
}

} // namespace

// ---------------------------------------------------------------------------
// CurrentLogin

void CurrentLogin::forgetUser()
{
    userNumber = -1;
    loginName.clear();
    shortSign.clear();
    fullName.clear();
    keyId.clear();
}

void CurrentLogin::forgetClient()
{
    clientNumber.clear();
    clientShortName.clear();
    facilityKind.clear();
    stationNumber.clear();
    stationShortName.clear();
    stationStatNr.clear();
    stationTelephone.clear();
    accessGranted = false;
}

void CurrentLogin::forgetAll()
{
    forgetUser();
    forgetClient();
}

QString windowCaption(const CurrentLogin &login)
{
    return QStringLiteral("ZRB Kurvanto TROVIX - Mandant: (") + login.clientNumber + QStringLiteral(") ")
           + login.clientShortName + QStringLiteral(" - Station: ") + login.stationShortName
           + QStringLiteral(" - Benutzer: ") + login.loginName;
}

QString statusClientText(const CurrentLogin &login)
{
    return QStringLiteral("Mandant: (") + login.clientNumber + QStringLiteral(") ") + login.clientShortName
           + QStringLiteral(" - Station: ") + login.stationShortName + QStringLiteral("    -    Benutzer: ")
           + login.loginName;
}

QString loginFieldName(bool userIdentifierMode)
{
    return userIdentifierMode ? QStringLiteral("BenutzerKennung") : QStringLiteral("KBZ");
}

// ---------------------------------------------------------------------------
// Login

Login::Login(Environment environment) : m_env(std::move(environment))
{
    Q_ASSERT(m_env.context && m_env.session && m_env.messages && m_env.current);
}

Login::~Login() = default;

QString Login::loginField() const
{
    return loginFieldName(m_env.context->userIdentifierMode);
}

QDate Login::today() const
{
    return (m_env.clock ? *m_env.clock : Clock::instance()).today();
}

void Login::inform(const QString &text, int closeMs) const
{
    m_env.messages->info(text, closeMs);
}

void Login::warn(const QString &text, int closeMs) const
{
    m_env.messages->warning(text, closeMs);
}

void Login::fail(const QString &text, int closeMs) const
{
    m_env.messages->error(text, closeMs);
}

void Login::write(const QString &text) const
{
    if (m_env.writeEvent)
        m_env.writeEvent(text);
}

bool Login::prepareSession()
{
    if (m_env.session->isActive())
        return true;
    const DatabaseSession::InitResult result = m_env.session->initialise();
    if (result != DatabaseSession::InitResult::Ready && m_env.sessionFailed)
        m_env.sessionFailed(result);
    return result != DatabaseSession::InitResult::EnvironmentFailed;
}

void Login::takeUser(const PxTable &users)
{
    CurrentLogin &c = *m_env.current;
    c.userNumber = users.value(u"INTNR").toInt();
    c.loginName = text(users, loginField());
    c.shortSign = text(users, QStringLiteral("KBZ"));
    c.fullName = text(users, QStringLiteral("Name")) + QStringLiteral(", ") + text(users, QStringLiteral("Vorname"));
}

void Login::refuseUnsavedLogin(const QString &engineError)
{
    // The engine's words are for support, in the log; the user gets German and what
    // to do. Both while the user is still known, so that the log has his name.
    write(QStringLiteral("Anmeldung nicht gespeichert: ") + engineError);
    fail(markerFailedText(engineError));
    m_env.current->forgetUser();
}

bool Login::lockRow(PxTable &table)
{
    for (int attempt = 0; attempt < kLockTries; ++attempt) {
        if (attempt > 0)
            QThread::msleep(kLockPauseMs);
        if (table.edit())
            return true;
    }
    return false;
}

Login::KeyOutcome Login::handleKeyMessage(const QString &message)
{
    // The text up to the carriage return counts; a line feed before it ends the
    // message unread, as does a text without carriage return.
    QString collected;
    bool complete = false;
    for (const QChar c : message) {
        if (c == QLatin1Char('\n'))
            return KeyOutcome::Nothing;
        if (c == QLatin1Char('\r')) {
            complete = true;
            break;
        }
        collected += c;
    }
    if (!complete)
        return KeyOutcome::Nothing;

    const QString keyId = keyIdOf(collected);
    if (keyId.size() != 12) {
        inform(QStringLiteral("Der von Ihnen verwendete Schlüssel (") + keyId
               + QStringLiteral(") ist ungültig oder Ihr Terminal ist falsch konfiguriert."));
        return KeyOutcome::Nothing;
    }
    const bool first = std::exchange(m_firstKeyMessage, false);
    if (keyId == emptyKey()) {
        // Readers report an empty reader when they are polled for the first time.
        if (first)
            return KeyOutcome::Nothing;
        return keyTakenOff();
    }
    return keyPutOn(keyId);
}

Login::KeyOutcome Login::keyTakenOff()
{
    logOut();
    return KeyOutcome::LogoutCompletion;
}

bool Login::findKeyOwner(const QString &keyId, int *userNumber, QString *keyText)
{
    bool found = false;
    m_env.session->lookup(Folder::Program, kKeyTable, [&](PxTable &keys) {
        for (bool more = keys.first(); more; more = keys.next()) {
            const QString stored = text(keys, QStringLiteral("KeyID"));
            if (keyIdOf(stored) != keyId)
                continue;
            // The last record of the key counts: a key handed on keeps its old rows.
            const Value owner = keys.value(u"UserID");
            found = owner.isValid();
            *userNumber = owner.toInt();
            *keyText = stored;
        }
    });
    return found;
}

bool Login::userHasKeyMarker(int userNumber)
{
    bool marked = false;
    m_env.session->lookup(Folder::Program, kKeyTable, [&](PxTable &keys) {
        for (bool more = keys.first(); more && !marked; more = keys.next())
            marked = keys.value(u"UserID").toInt() == userNumber && text(keys, kKeyMarker) == kTrue;
    });
    return marked;
}

bool Login::setKeyMarker(int userNumber, const QString &keyText, QString *error)
{
    DatabaseSession::Opened keys = m_env.session->openTable(Folder::Program, kKeyTable);
    if (!keys) {
        if (error)
            *error = keys.engineError.isEmpty() ? keys.message : keys.engineError;
        return false;
    }
    PxTable &table = *keys.table;
    if (!table.locate({QStringLiteral("UserID"), QStringLiteral("KeyID")}, {userNumber, keyText})) {
        if (error)
            *error = QStringLiteral("GP_UserKey");
        return false;
    }
    if (!lockRow(table) || !table.setValue(kKeyMarker, kTrue) || !table.post()) {
        if (error)
            *error = table.lastError();
        table.cancel();
        return false;
    }
    return true;
}

void Login::clearKeyMarkers(int userNumber)
{
    DatabaseSession::Opened keys = m_env.session->openTable(Folder::Program, kKeyTable);
    if (!keys)
        return;
    PxTable &table = *keys.table;
    for (bool more = table.first(); more; more = table.next()) {
        if (table.value(u"UserID").toInt() != userNumber || text(table, kKeyMarker).isEmpty())
            continue;
        if (!lockRow(table) || !table.setValue(kKeyMarker, Value()) || !table.post())
            table.cancel();
    }
}

Login::KeyOutcome Login::keyPutOn(const QString &keyId)
{
    // The own key reported again: a garbled telegram came in between, so the reader's
    // change detection lets it through. Nothing has changed.
    if (current().isLoggedIn() && current().keyId == keyId)
        return KeyOutcome::Nothing;
    // A key put on while someone is still logged in means the removal was lost on the
    // way: that user leaves first, so that his marker does not stay behind.
    const bool replaced = current().hasUser();
    if (replaced)
        logOut();
    const KeyOutcome refused = replaced ? KeyOutcome::LogoutCompletion : KeyOutcome::Nothing;
    if (!prepareSession())
        return refused;

    int userNumber = -1;
    QString keyText;
    if (!findKeyOwner(keyId, &userNumber, &keyText)) {
        inform(QStringLiteral("Der von Ihnen verwendete Schlüssel (") + keyId
                   + QStringLiteral(") wurde keinem Benutzer zugeordnet. ")
                   + QStringLiteral("Ihre Login-Anfrage wird ignoriert."),
               2000);
        return refused;
    }

    DatabaseSession::Opened users = m_env.session->openTable(Folder::Program, kUserTable);
    if (!users || !users.table->locate(QStringLiteral("INTNR"), userNumber)) {
        inform(QStringLiteral("Der von Ihnen verwendete Schlüssel (") + keyId
               + QStringLiteral(") ist ungültig oder Ihr Terminal ist falsch konfiguriert! ")
               + QStringLiteral("Ihrer Login-Anfrage wird ignoriert."));
        return refused;
    }
    PxTable &table = *users.table;

    const QString alreadyText = QStringLiteral(
        "Der zu diesem Schlüssel gehörende Benutzer ist bereits angemeldet. Erneute Anmeldung nicht möglich.");
    // Both markers are tested and set while this terminal holds the user's record
    // lock (edit() takes it and reads the row afresh), so two terminals logging the
    // same user in at the same instant cannot both succeed: the second one finds the
    // markers the first one set.
    if (!lockRow(table)) {
        fail(alreadyText);
        return refused;
    }
    const QDate bis = table.value(u"BIS").toDate();
    if (bis.isValid() && today() > bis) {
        table.cancel();
        fail(QStringLiteral("Der zu diesem Schlüssel gehörende Benutzer wurde deaktiviert. Anmeldung nicht möglich."));
        return refused;
    }
    // AKTIV alone (a password login elsewhere) does not stop a key login.
    if (text(table, kActive) == kTrue && userHasKeyMarker(userNumber)) {
        table.cancel();
        fail(alreadyText);
        return refused;
    }
    const QString clientFolder = DatabaseSession::isPlainName(m_env.context->clientParameter)
                                     ? DatabaseSession::childPath(m_env.context->programFolder,
                                                                  m_env.context->clientParameter)
                                     : QString();
    if (!clientFolder.isEmpty() && data::ClientUtilityLock::isSet(clientFolder)) {
        table.cancel();
        fail(data::ClientUtilityLock::message());
        return refused;
    }

    // Taken before the markers are written, so that a failure is logged in his name.
    takeUser(table);
    QString error;
    bool marked = setKeyMarker(userNumber, keyText, &error);
    if (marked && (!table.setValue(kActive, kTrue) || !table.post())) {
        error = table.lastError();
        clearKeyMarkers(userNumber);
        marked = false;
    }
    if (!marked) {
        table.cancel();
        refuseUnsavedLogin(error);
        return refused;
    }
    m_env.current->keyId = keyId;
    users = {};

    if (!checkClient()) {
        logOut();
        return KeyOutcome::LogoutCompletion;
    }
    return KeyOutcome::LoginCompletion;
}

bool Login::checkClient()
{
    CurrentLogin &c = *m_env.current;
    c.forgetClient();
    if (clientCheckSteps())
        return true;
    c.forgetClient();
    return false;
}

bool Login::userHasClient(const PxTable &users, const QString &enr)
{
    for (int i = 1; i <= 5; ++i) {
        if (text(users, QStringLiteral("F%1").arg(i)) == enr)
            return true;
    }
    bool named = false;
    m_env.session->lookup(Folder::Program, kUser2Table, [&](PxTable &more) {
        if (!more.locate(QStringLiteral("UserID"), users.value(u"INTNR")))
            return;
        for (int i = 6; i <= 25 && !named; ++i)
            named = more.hasField(QStringLiteral("F%1").arg(i)) && text(more, QStringLiteral("F%1").arg(i)) == enr;
    });
    return named;
}

bool Login::clientCheckSteps()
{
    const shell::TerminalContext &context = *m_env.context;
    CurrentLogin &c = *m_env.current;
    if (context.clientParameter.isEmpty() || context.stationParameter.isEmpty())
        return false;

    DatabaseSession &session = *m_env.session;
    DatabaseSession::Opened clients = session.openTable(Folder::Program, kClientTable, QStringLiteral("Firmenstamm"));
    if (!clients) {
        fail(clients.message);
        return false;
    }
    DatabaseSession::Opened users = session.openTable(Folder::Program, kUserTable, QStringLiteral("Benutzer-DB (1)"));
    if (!users) {
        fail(users.message);
        return false;
    }
    if (!PxTable::exists(session.folder(Folder::Program), kUser2Table)) {
        fail(DatabaseSession::missingFileText(QStringLiteral("Benutzer-DB (2)")));
        return false;
    }

    if (!locateExact(*clients.table, QStringLiteral("ENR"), context.clientParameter)) {
        fail(QStringLiteral("Der angeforderte Mandant (") + context.clientParameter
             + QStringLiteral(") wurde nicht gefunden!"));
        return false;
    }
    c.clientNumber = text(*clients.table, QStringLiteral("ENR"));
    c.clientShortName = text(*clients.table, QStringLiteral("KBZ"));
    c.facilityKind = text(*clients.table, QStringLiteral("EART"));
    clients = {};

    if (!session.setClient(c.clientNumber) || !QFileInfo(session.folder(Folder::Client)).isDir()) {
        fail(QStringLiteral("Das erforderliche Verzeichnis für Mandant (") + c.clientNumber + QStringLiteral(") ")
             + c.clientShortName + QStringLiteral(" existiert nicht."));
        return false;
    }

    DatabaseSession::Opened stations = session.openTable(Folder::Client, kStationTable, QStringLiteral("Stationsstamm"));
    if (!stations) {
        fail(stations.message);
        return false;
    }
    if (!locateExact(*stations.table, QStringLiteral("INR"), context.stationParameter)
        || !session.setStation(text(*stations.table, QStringLiteral("INR")))) {
        fail(QStringLiteral("Die angeforderte Station (") + context.stationParameter
             + QStringLiteral(") wurde nicht gefunden!"));
        return false;
    }
    c.stationNumber = text(*stations.table, QStringLiteral("INR"));
    c.stationStatNr = text(*stations.table, QStringLiteral("STATNR"));
    c.stationShortName = text(*stations.table, QStringLiteral("KBZ"));
    c.stationTelephone = text(*stations.table, QStringLiteral("TELEFON"));
    stations = {};

    PxTable &userTable = *users.table;
    if (!locateExact(userTable, loginField(), c.loginName)) {
        fail(QStringLiteral("Benutzer unbekannt! Zugang verweigert!"));
        return false;
    }

    bool granted = false;
    if (userHasClient(userTable, c.clientNumber)) {
        DatabaseSession::Opened rights = session.openTable(Folder::Program, kRightsTable, QStringLiteral("Benuterrechte"));
        if (!rights) {
            fail(rights.message);
        } else if (rights.table->locate({QStringLiteral("Mandant"), QStringLiteral("USERID")},
                                        {c.clientNumber, userTable.value(u"INTNR")})) {
            granted = true;
        } else {
            warn(QStringLiteral("Für den Mandanten (") + c.clientNumber + QStringLiteral(") ") + c.clientShortName
                 + QStringLiteral(" besitzen Sie keine ausreichenden Benutzerrechte."));
        }
    }
    if (!granted) {
        fail(QStringLiteral("Für den Mandanten (") + c.clientNumber + QStringLiteral(") ") + c.clientShortName
             + QStringLiteral(" besitzen Sie keine gültige Zugriffsberechtigung."));
        return false;
    }

    // Where the user last worked; the main program offers it next time. A failure
    // here costs the user nothing, so it does not stop the login.
    if (lockRow(userTable)) {
        if (!userTable.setValue(QStringLiteral("LASTMAND"), c.clientNumber)
            || !userTable.setValue(QStringLiteral("LASTSTAT"), c.stationNumber) || !userTable.post())
            userTable.cancel();
    }
    c.accessGranted = true;
    return true;
}

void Login::releaseMarkers(int userNumber, const QString &loginName)
{
    DatabaseSession::Opened users = m_env.session->openTable(Folder::Program, kUserTable);
    // By the user's record where it is known: a user whose login field is empty (no
    // identifier in the user-identifier mode) got his markers set all the same, and
    // would be locked out of every later key login if they stayed.
    const bool found = users
                       && (userNumber >= 0 ? users.table->locate(QStringLiteral("INTNR"), userNumber)
                                           : locateExact(*users.table, loginField(), loginName));
    if (!found)
        return;
    PxTable &table = *users.table;
    userNumber = table.value(u"INTNR").toInt();
    if (!lockRow(table) || !table.setValue(kActive, kFalse) || !table.post()) {
        table.cancel();
        // Left "T", the marker keeps the user out of every password login until it is
        // released by hand: say so where the administrator looks.
        write(QStringLiteral("AKTIV nicht zurückgesetzt: ") + loginName);
    }
    users = {};
    clearKeyMarkers(userNumber);
}

void Login::logOut()
{
    CurrentLogin &c = *m_env.current;
    if (c.hasUser())
        write(QStringLiteral("abgemeldet"));
    if ((c.hasUser() || c.userNumber >= 0) && prepareSession())
        releaseMarkers(c.userNumber, c.loginName);
    c.forgetAll();
}

QString Login::startEventLog()
{
    const QString folder = m_env.session->prepareEventLogFolder();
    if (!folder.isEmpty() && m_env.logFolderChanged)
        m_env.logFolderChanged(folder);
    write(QStringLiteral("angemeldet"));
    return folder;
}

QString userFullName(DatabaseSession &session, bool userIdentifierMode, const QString &loginName)
{
    QString name;
    const QString field = loginFieldName(userIdentifierMode);
    session.lookup(Folder::Program, kUserTable, [&](PxTable &users) {
        if (locateCaseless(users, field, loginName))
            name = text(users, QStringLiteral("Name")) + QStringLiteral(", ") + text(users, QStringLiteral("Vorname"));
    });
    return name;
}

QString Login::fullNameOf(const QString &loginName) const
{
    return userFullName(*m_env.session, m_env.context->userIdentifierMode, loginName);
}

// ---------------------------------------------------------------------------
// PasswordLogin

PasswordLogin::PasswordLogin(Login &login) : m_login(login) {}

PasswordLogin::~PasswordLogin() = default;

QString PasswordLogin::captionFor(int attempts)
{
    return QStringLiteral("Anmeldung...(") + QString::number(attempts) + QStringLiteral(")");
}

QString PasswordLogin::caption() const
{
    return captionFor(m_shownAttempts);
}

QString PasswordLogin::wrongText()
{
    return QStringLiteral("Benutzer oder Passwort sind falsch!");
}

QString PasswordLogin::expiredText()
{
    return QStringLiteral("Ihre Zugangsberechtigung ist leider abgelaufen.");
}

QString PasswordLogin::elsewhereText()
{
    return QStringLiteral("Sie sind bereits an einem anderen Arbeitsplatz angemeldet.");
}

bool PasswordLogin::open()
{
    if (!m_login.prepareSession())
        return false;
    if (!PxTable::exists(m_login.m_env.session->folder(Folder::Program), QStringLiteral("GP_user.db"))) {
        m_login.warn(DatabaseSession::missingFileText(userTableContent()));
        return false;
    }
    return true;
}

bool PasswordLogin::openUsers()
{
    if (m_users)
        return true;
    if (!m_login.prepareSession())
        return false;
    DatabaseSession::Opened users =
        m_login.m_env.session->openTable(Folder::Program, kUserTable, userTableContent());
    if (!users) {
        m_login.warn(users.message);
        return false;
    }
    m_users = users.table;
    return true;
}

QStringList PasswordLogin::userIdentifiers() const
{
    QStringList out;
    const QDate today = m_login.today();
    m_login.m_env.session->lookup(Folder::Program, kUserTable, [&](PxTable &users) {
        for (bool more = users.first(); more; more = users.next()) {
            const QString kennung = text(users, QStringLiteral("BenutzerKennung"));
            const QDate bis = users.value(u"BIS").toDate();
            if (!kennung.isEmpty() && (!bis.isValid() || bis >= today))
                out << kennung;
        }
    });
    return out;
}

PasswordLogin::SubmitResult PasswordLogin::submit(const QString &name, const QString &password)
{
    CurrentLogin &c = *m_login.m_env.current;
    SubmitResult stay;
    if (!openUsers())
        return stay;
    if (m_attempts <= 0) {
        c.forgetUser();
        return stay;
    }
    PxTable &users = *m_users;
    // An empty password is never taken: a user without one logs in by key only.
    const bool found = locateCaseless(users, m_login.loginField(), name);
    if (!found || password.isEmpty() || text(users, QStringLiteral("PASS")) != password) {
        --m_attempts;
        m_shownAttempts = m_attempts;
        m_login.warn(wrongText());
        stay.clearLoginField = true;
        return stay;
    }
    const QDate bis = users.value(u"BIS").toDate();
    if (bis.isValid() && m_login.today() > bis) {
        c.forgetUser();
        m_login.warn(expiredText());
        stay.clearLoginField = true;
        return stay;
    }

    m_login.takeUser(users);
    // Tested and set under the record lock (edit() takes it and reads the row afresh):
    // of two terminals logging the same user in at the same instant only one finds
    // AKTIV empty.
    bool elsewhere = !Login::lockRow(users);
    if (!elsewhere && text(users, kActive) == kTrue) {
        users.cancel();
        elsewhere = true;
    }
    if (elsewhere) {
        // The caption keeps the count it showed: only a wrong password updates it.
        --m_attempts;
        c.forgetUser();
        m_login.warn(elsewhereText());
        stay.clearLoginField = true;
        return stay;
    }
    if (!users.setValue(kActive, kTrue) || !users.post()) {
        const QString error = users.lastError();
        users.cancel();
        m_login.refuseUnsavedLogin(error);
        stay.clearLoginField = true;
        return stay;
    }

    SubmitResult done;
    done.closeDialog = true;
    done.accessGranted = m_login.checkClient();
    if (!done.accessGranted)
        m_login.logOut();
    close();
    done.clearAllFields = !done.accessGranted;
    return done;
}

int PasswordLogin::releaseMarkers(const QString &name)
{
    if (!m_users)
        return -1;
    PxTable &users = *m_users;
    const QString field = m_login.loginField();
    auto release = [&]() {
        if (Login::lockRow(users) && users.setValue(kActive, kFalse) && users.post())
            return 1;
        users.cancel();
        return 0;
    };
    if (!name.isEmpty())
        return locateCaseless(users, field, name) ? release() : 0;
    int released = 0;
    for (bool more = users.first(); more; more = users.next()) {
        if (text(users, kActive) != kFalse)
            released += release();
    }
    return released;
}

void PasswordLogin::close()
{
    if (m_users)
        m_users->close();
    m_users.reset();
}

} // namespace trovix::users
