// Logging in by password and by key on a demo installation, the client check that
// follows, the log-in markers in the shared user tables and the logout.
#include "demotree.h"
#include "fixtures.h"
#include "scriptedprompter.h"

#include "common/clock.h"
#include "data/eventlog.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "data/worklocks.h"
#include "shell/messages.h"
#include "shell/terminalcontext.h"
#include "users/login.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace trovix;
using users::Login;
using users::PasswordLogin;
using KeyOutcome = users::Login::KeyOutcome;

// The enum travels through a QVariant when keyMessages reads its outcome column with QFETCH, so it
// has to be a known metatype. The macro specialises a Qt template and therefore stands outside any
// namespace, with the type written in full.
Q_DECLARE_METATYPE(trovix::users::Login::KeyOutcome)

namespace {

// Both the installed clock and the demo tree are built on this date, so a test about expiry gives
// the same result on whatever day it is run.
const QDate kToday(2025, 3, 13);

// Ends the demo telegram with the carriage return that handleKeyMessage waits for. Without it the
// message is ignored silently, as the row "no carriage return" in keyMessages_data shows.
QString key(const QString &keyId)
{
    return demo::keyTelegram(keyId) + QLatin1Char('\r');
}

// The keys of the demo users SB, MK, TW, LR and PW, in that order. They are bare ids of twelve
// characters and have to go through key() before a login can take them.
const QString kSbKey = QStringLiteral("0A1B2C3D4E5F");
const QString kMkKey = QStringLiteral("1F2E3D4C5B6A");
const QString kTwKey = QStringLiteral("2B4D6F8A0C1E");
const QString kLrKey = QStringLiteral("3C5E7092B4D6");
const QString kPwKey = QStringLiteral("4D6F8091A2B3");
// Already a complete message with its carriage return, so it is handed to handleKeyMessage as it
// is and must not be wrapped in key().
const QString kKeyRemoved = QStringLiteral("020000000000000300\r");

// The message texts are compared whole, client number and name included. A change of wording in
// the login or of the demo client's name therefore has to be made here too.
const QString kNoValidAccess =
    QStringLiteral("Für den Mandanten (1) Haus Abendsonne besitzen Sie keine gültige Zugriffsberechtigung.");
const QString kNoRights =
    QStringLiteral("Für den Mandanten (1) Haus Abendsonne besitzen Sie keine ausreichenden Benutzerrechte.");
const QString kWrong = QStringLiteral("Benutzer oder Passwort sind falsch!");
const QString kExpired = QStringLiteral("Ihre Zugangsberechtigung ist leider abgelaufen.");
// The answer of the password login to a user who is already in. The key login answers the same
// situation with kKeyAlreadyIn, so the two texts also tell which path refused.
const QString kElsewhere = QStringLiteral("Sie sind bereits an einem anderen Arbeitsplatz angemeldet.");
const QString kKeyDeactivated =
    QStringLiteral("Der zu diesem Schlüssel gehörende Benutzer wurde deaktiviert. Anmeldung nicht möglich.");
const QString kKeyAlreadyIn = QStringLiteral(
    "Der zu diesem Schlüssel gehörende Benutzer ist bereits angemeldet. Erneute Anmeldung nicht möglich.");

// One terminal on a shared tree: its context, session, messages, event log and login.
// Two of them on the same tree are two workplaces.
struct Terminal {
    // The root is shared and the work folder is private: two terminals built on one root see the
    // same tables and markers but keep separate temporary files.
    explicit Terminal(const QString &root, const QString &station = QStringLiteral("1"))
    {
        context.programFolder = root + QLatin1Char('/');
        context.workFolder = QDir(work.path()).filePath(QStringLiteral("TOUCHTMP"));
        // QTemporaryDir creates its own directory only, so the subfolder has to be made here.
        QDir().mkpath(context.workFolder);
        context.logFolder = root;
        context.terminalId = QStringLiteral("00001234");
        context.clientParameter = QStringLiteral("1");
        context.stationParameter = station;
        session.setProgramFolder(context.programFolder);
        session.setWorkFolder(context.workFolder);
        // The callbacks capture this, and makeLogin hands out addresses of members, so a Terminal
        // has to stay where it was constructed for as long as its session and login are in use.
        session.setMessageSink([this](const QString &text, int ms) { messages.error(text, ms); });
        session.setEngineLog([this](const QString &line) { event(line); });
        // Client, station and login name start empty here. event() fills them in again from the
        // current login before each line.
        log.setIdentity({root, QStringLiteral("1.0.0.1"), {}, {}, {}, context.terminalId});
        makeLogin();
    }

    // The order matters: the dialog is built on *login and works through it, so the login has to
    // exist first.
    void makeLogin()
    {
        Login::Environment env;
        // The login gets a pointer and not a copy of the values. That is why tests can still
        // change the client parameter, the station parameter or the identifier mode after the
        // Terminal has been built.
        env.context = &context;
        env.session = &session;
        env.messages = &messages;
        env.current = &current;
        env.writeEvent = [this](const QString &text) { event(text); };
        // Only remembers the folder. event() applies it to the next line it writes and uses
        // context.logFolder for as long as this one is empty.
        env.logFolderChanged = [this](const QString &folder) { logFolder = folder; };
        login = std::make_unique<Login>(env);
        dialog = std::make_unique<PasswordLogin>(*login);
    }

    // What the terminal's own event writer does: the line carries the current login.
    void event(const QString &text)
    {
        events << text;
        // The identity is renewed before every write, because the user can change between two
        // lines. With client 1, station 2 and MK logged in, the line ends in
        // "|1|2|MK|Terminal-ID#00001234|angemeldet".
        data::EventLog::Identity id = log.identity();
        id.folder = logFolder.isEmpty() ? context.logFolder : logFolder;
        id.client = current.clientNumber;
        id.station = current.stationNumber;
        id.loginName = current.loginName;
        log.setIdentity(id);
        log.write(text);
    }

    // The short way for tests that only want to know whether the user got in. It drops the other
    // fields of the result, so tests about attempts, the caption or whether the dialog closes work
    // on the dialog directly.
    bool passwordLogin(const QString &name, const QString &password)
    {
        dialog->open();
        const PasswordLogin::SubmitResult r = dialog->submit(name, password);
        dialog->close();
        return r.accessGranted;
    }

    // The texts in the order they were shown, so comparing with a list also checks the order and
    // that no further message appeared.
    QStringList shown() const { return prompter.texts(); }

    // Declared first and so destroyed last: the folder stays on disk until the session and the
    // login that work in it are gone.
    QTemporaryDir work;
    shell::TerminalContext context;
    data::DatabaseSession session;
    test::ScriptedPrompter prompter;
    // The callback uses events, log and current, which are declared further down and do not exist
    // yet while this member is constructed. It may only be called once the whole Terminal is
    // built.
    shell::Messages messages{&prompter, [this](const QString &line) { event(line); }};
    data::EventLog log;
    QString logFolder;
    QStringList events;
    users::CurrentLogin current;
    std::unique_ptr<Login> login;
    // Declared after login so that it is destroyed before it, since it refers to that object.
    std::unique_ptr<PasswordLogin> dialog;
};

} // namespace

// Every test drives one or more Terminals and then reads the shared tables through PxTable objects
// of its own, as another workplace would. Two markers are watched: AKTIV in GP_USER.DB, which both
// kinds of login set, and KeyID1 in GP_UserKey.DB, which only the login by key sets.
class TestLogin : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void threeWrongPasswordsUseUpTheDialog();
    void passwordLogin_data();
    void passwordLogin();
    void expiredUserRefusedBothWays_data();
    void expiredUserRefusedBothWays();
    void loggedInElsewhere_data();
    void loggedInElsewhere();
    void markerTestedUnderTheRecordLock();
    void keyMessages_data();
    void keyMessages();
    void firstKeyRemovalIgnored();
    void keyRemovalLogsOut();
    void keyOnWhileLoggedInLogsThePreviousUserOut();
    void clientUtilityLockRefusesOnlyTheKey();
    void markersAfterLoginAndLogout_data();
    void markersAfterLoginAndLogout();
    void clientCheckRefusals_data();
    void clientCheckRefusals();
    void missingUserTableOnOpening();
    void userIdentifierMode();
    void keyOfUserWithoutIdentifierLeavesNoMarker();
    void tableThatCannotBeOpenedIsToldInGerman();
    void captionsOfTheLogin();
    void altF12ReleasesMarkers();
    void passwordsNeverShownOrLogged();

private:
    QString value(const QString &table, const QString &kbz, const QString &field) const;
    void setUserField(const QString &kbz, const QString &field, const data::Value &value);
    QString keyMarker(int userNumber) const;

    // One temporary directory for the whole run; each test and each data row gets its own
    // subfolder in it, whose path is in m_root.
    QTemporaryDir m_dir;
    QString m_root;
    std::unique_ptr<FixedClock> m_clock;
};

void TestLogin::initTestCase()
{
    // The clock is installed as a raw pointer and m_clock stays the owner, so the object has to
    // live until cleanupTestCase has withdrawn it.
    m_clock = std::make_unique<FixedClock>(QDateTime(kToday, QTime(9, 30)));
    Clock::install(m_clock.get());
}

void TestLogin::cleanupTestCase()
{
    Clock::install(nullptr);
}

// A fresh program folder and client for every test: the tests change markers.
void TestLogin::init()
{
    // The directory is shared by the whole run, so the name has to differ for each data row. The
    // row "short sign in other case" gives "passwordLogin_short_sign_in_other_case"; a test
    // without data has no tag and its name just ends in "_".
    m_root = QDir(m_dir.path()).filePath(QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('_')
                                         + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
    demo::DemoTreeOptions options;
    options.today = kToday;
    QString error;
    // If a check in init fails, Qt Test does not run the test function, so no test works on a
    // half-built tree.
    QVERIFY2(demo::buildProgramFolder(m_root, options, &error), qPrintable(error));
    QVERIFY2(demo::buildClient(m_root, 1, options, &error), qPrintable(error));
    for (int inr : demo::demoStations())
        QVERIFY(QDir().mkpath(demo::stationFolder(m_root, 1, inr)));
}

// Opens the table anew on each call, so it reads what has been written to the file and not what a
// terminal holds in memory. The text "<no row>" equals none of the expected values, so a missing
// table or user cannot pass for an empty marker.
QString TestLogin::value(const QString &table, const QString &kbz, const QString &field) const
{
    data::PxTable users;
    if (!users.open(m_root, table) || !users.locate(QStringLiteral("KBZ"), kbz))
        return QStringLiteral("<no row>");
    return users.value(field).toString();
}

// Changes the user table behind the login's back, normally before a Terminal is built. A failing
// QVERIFY leaves only this helper: the failure is recorded, but the calling test goes on.
void TestLogin::setUserField(const QString &kbz, const QString &field, const data::Value &value)
{
    data::PxTable users;
    QVERIFY(users.open(m_root, QStringLiteral("GP_USER.DB")));
    QVERIFY(users.locate(QStringLiteral("KBZ"), kbz));
    // The record has to be in edit mode before a field can be set, and only post() writes it.
    // edit() also takes the record lock, so this fails while someone else is editing the row.
    QVERIFY(users.edit());
    QVERIFY2(users.setValue(field, value), qPrintable(users.lastError()));
    QVERIFY2(users.post(), qPrintable(users.lastError()));
}

// KeyID1 of every key row of the user, joined: "" when none is set.
QString TestLogin::keyMarker(int userNumber) const
{
    // A user may have several key rows, so all rows are read. "T" then means that exactly one of
    // them is marked; two marked rows would give "TT" and fail the comparison. "<no table>" keeps
    // a missing table apart from "no marker".
    data::PxTable keys;
    if (!keys.open(m_root, QStringLiteral("GP_UserKey.DB")))
        return QStringLiteral("<no table>");
    QString out;
    for (bool more = keys.first(); more; more = keys.next()) {
        if (keys.value(u"UserID").toInt() == userNumber)
            out += keys.value(u"KeyID1").toString();
    }
    return out;
}

void TestLogin::threeWrongPasswordsUseUpTheDialog()
{
    Terminal t(m_root);
    QVERIFY(t.dialog->open());
    QCOMPARE(t.dialog->caption(), QStringLiteral("Anmeldung...(3)"));
    // The caption counts down with each wrong password, and even at 0 the dialog stays open with
    // only its login field to be cleared. Closing it is not the answer to wrong passwords.
    for (int left : {2, 1, 0}) {
        const PasswordLogin::SubmitResult r = t.dialog->submit(QStringLiteral("SB"), QStringLiteral("tulpe"));
        QVERIFY(!r.closeDialog);
        QVERIFY(r.clearLoginField);
        QCOMPARE(t.dialog->caption(), QStringLiteral("Anmeldung...(%1)").arg(left));
    }
    QCOMPARE(t.shown(), QStringList(3, kWrong));
    QCOMPARE(t.prompter.shown.first().kind, shell::MessageKind::Warning);
    QCOMPARE(t.prompter.shown.first().closeMs, 5000);

    // The right password no longer helps, and nothing is said any more.
    const PasswordLogin::SubmitResult r = t.dialog->submit(QStringLiteral("SB"), QStringLiteral("rose"));
    // This fourth call is refused although "rose" is right. The message count staying at 3 shows
    // that no further text appears, and the caption does not fall below 0.
    QVERIFY(!r.closeDialog && !r.accessGranted);
    QCOMPARE(t.shown().size(), 3);
    QCOMPARE(t.dialog->caption(), QStringLiteral("Anmeldung...(0)"));
    QVERIFY(!t.current.hasUser());
    QCOMPARE(value(QStringLiteral("GP_USER.DB"), QStringLiteral("SB"), QStringLiteral("AKTIV")), QStringLiteral("F"));

    // A dialog opened again starts with three attempts.
    PasswordLogin again(*t.login);
    // The new dialog uses the same Login, so its success shows that the attempts are counted in
    // the dialog and that the used-up one has not locked the user.
    QVERIFY(again.open());
    QVERIFY(again.submit(QStringLiteral("SB"), QStringLiteral("rose")).accessGranted);
}

void TestLogin::passwordLogin_data()
{
    // The rows fall into three groups. Right data for this client grants and closes; wrong or
    // expired data refuses and leaves the dialog open for another try; a user who is known but not
    // allowed in this client is refused and the dialog closes, as another password would not help.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("granted");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("nurse") << "SB" << "rose" << true << true << QStringList();
    // The short sign is matched regardless of case. The next rows show that the password is not:
    // another case or a trailing blank already makes it wrong.
    QTest::newRow("short sign in other case") << "sb" << "rose" << true << true << QStringList();
    QTest::newRow("password in other case") << "SB" << "Rose" << false << false << QStringList{kWrong};
    QTest::newRow("password with blank") << "SB" << "rose " << false << false << QStringList{kWrong};
    QTest::newRow("empty password") << "SB" << "" << false << false << QStringList{kWrong};
    QTest::newRow("empty short sign") << "" << "rose" << false << false << QStringList{kWrong};
    QTest::newRow("unknown short sign") << "XY" << "rose" << false << false << QStringList{kWrong};
    QTest::newRow("client from GP_USER2") << "MK" << "linde" << true << true << QStringList();
    QTest::newRow("client in F3") << "AH" << "sonne" << true << true << QStringList();
    QTest::newRow("access expired") << "TW" << "ahorn" << false << false << QStringList{kExpired};
    QTest::newRow("other client only") << "LR" << "birke" << false << true << QStringList{kNoValidAccess};
    // Two messages come in this order, first about the rights and then about the access as a
    // whole. passwordLogin relies on that order when it checks the kinds of the first and the last
    // one.
    QTest::newRow("client in F3 without rights") << "PW" << "tulpe" << false << true
                                                 << QStringList{kNoRights, kNoValidAccess};
}

void TestLogin::passwordLogin()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(bool, granted);
    QFETCH(bool, closes);
    QFETCH(QStringList, messages);

    Terminal t(m_root);
    QVERIFY(t.dialog->open());
    const PasswordLogin::SubmitResult r = t.dialog->submit(name, password);
    QCOMPARE(r.accessGranted, granted);
    QCOMPARE(r.closeDialog, closes);
    // All fields are cleared only when the dialog closes on a refusal. For LR closes is true and
    // granted false, which gives true; after a wrong password closes is false, which gives false.
    QCOMPARE(r.clearAllFields, closes && !granted);
    QCOMPARE(t.shown(), messages);
    QCOMPARE(t.current.isLoggedIn(), granted);
    // The row that logs in as "sb" has to find its marker at SB, so the typed name is brought to
    // the spelling of the table first.
    const QString kbz = name.toUpper();
    // All six users are read and not just the one logging in, so a marker set in the wrong row is
    // noticed as well.
    for (const QString &user : {QStringLiteral("SB"), QStringLiteral("MK"), QStringLiteral("AH"), QStringLiteral("TW"),
                                QStringLiteral("LR"), QStringLiteral("PW")}) {
        QCOMPARE(value(QStringLiteral("GP_USER.DB"), user, QStringLiteral("AKTIV")),
                 granted && user == kbz ? QStringLiteral("T") : QStringLiteral("F"));
    }
    if (granted) {
        QCOMPARE(t.current.loginName, kbz);
        QCOMPARE(t.current.clientNumber, QStringLiteral("1"));
        QCOMPARE(t.current.stationNumber, QStringLiteral("1"));
        // An empty key id is what tells a password login from a login by key in the current login.
        QVERIFY(t.current.keyId.isEmpty());
    } else {
        // A refusal has to leave nothing behind. LR and PW get as far as the client check, and yet
        // neither the user nor the client number may remain.
        QVERIFY(!t.current.hasUser());
        QVERIFY(t.current.clientNumber.isEmpty());
    }
    if (messages.contains(kNoValidAccess))
        QCOMPARE(t.prompter.shown.last().kind, shell::MessageKind::Error);
    if (messages.contains(kNoRights))
        QCOMPARE(t.prompter.shown.first().kind, shell::MessageKind::Warning);
}

void TestLogin::expiredUserRefusedBothWays_data()
{
    // BIS is the last valid day and counts as valid itself. With today at 13 March 2025, -1 gives
    // 12 March and a refusal, while 0 gives 13 March and a login.
    QTest::addColumn<int>("bisFromToday");
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<QString>("message");

    QTest::newRow("yesterday, password") << -1 << false << kExpired;
    QTest::newRow("yesterday, key") << -1 << true << kKeyDeactivated;
    QTest::newRow("today, password") << 0 << false << QString();
    QTest::newRow("today, key") << 0 << true << QString();
}

void TestLogin::expiredUserRefusedBothWays()
{
    QFETCH(int, bisFromToday);
    QFETCH(bool, byKey);
    QFETCH(QString, message);

    // Set before the Terminal exists, so the login finds the changed date from its first look at
    // the table.
    setUserField(QStringLiteral("SB"), QStringLiteral("BIS"), kToday.addDays(bisFromToday));
    Terminal t(m_root);
    const bool granted = byKey ? t.login->handleKeyMessage(key(kSbKey)) == KeyOutcome::LoginCompletion
                               : t.passwordLogin(QStringLiteral("SB"), QStringLiteral("rose"));
    QCOMPARE(granted, message.isEmpty());
    QCOMPARE(t.shown(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty()) {
        // The same expired access is an error for the key and a warning for the password, each
        // with its own text.
        QCOMPARE(t.prompter.shown.first().kind, byKey ? shell::MessageKind::Error : shell::MessageKind::Warning);
        QCOMPARE(value(QStringLiteral("GP_USER.DB"), QStringLiteral("SB"), QStringLiteral("AKTIV")), QStringLiteral("F"));
        QCOMPARE(keyMarker(1), QString());
    }
}

// The first terminal logs SB in one way, the second tries both ways.
void TestLogin::loggedInElsewhere_data()
{
    // The two ways are not symmetrical. After a password login elsewhere AKTIV is "T" but KeyID1
    // is empty, so the key still gets in while the password is refused. After a login by key both
    // are set and both ways are refused.
    QTest::addColumn<bool>("elsewhereByKey");
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<QString>("message");

    QTest::newRow("password elsewhere, key here") << false << true << QString();
    QTest::newRow("password elsewhere, password here") << false << false << kElsewhere;
    QTest::newRow("key elsewhere, key here") << true << true << kKeyAlreadyIn;
    QTest::newRow("key elsewhere, password here") << true << false << kElsewhere;
}

void TestLogin::loggedInElsewhere()
{
    QFETCH(bool, elsewhereByKey);
    QFETCH(bool, byKey);
    QFETCH(QString, message);

    // This terminal stays alive and logged in to the end of the test, so its markers are in force
    // while the second one tries.
    Terminal first(m_root);
    QVERIFY(elsewhereByKey ? first.login->handleKeyMessage(key(kSbKey)) == KeyOutcome::LoginCompletion
                           : first.passwordLogin(QStringLiteral("SB"), QStringLiteral("rose")));

    Terminal second(m_root, QStringLiteral("2"));
    bool granted = false;
    if (byKey) {
        granted = second.login->handleKeyMessage(key(kSbKey)) == KeyOutcome::LoginCompletion;
    } else {
        // The dialog is used directly here, because passwordLogin() would hide the attempts and
        // the caption that are checked below.
        QVERIFY(second.dialog->open());
        granted = second.dialog->submit(QStringLiteral("SB"), QStringLiteral("rose")).accessGranted;
        if (!granted) {
            // One attempt is used up, but the caption keeps showing three.
            QCOMPARE(second.dialog->attemptsLeft(), 2);
            QCOMPARE(second.dialog->caption(), QStringLiteral("Anmeldung...(3)"));
        }
    }
    QCOMPARE(granted, message.isEmpty());
    QCOMPARE(second.shown(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(second.current.hasUser(), granted);
    // The first workplace keeps its markers whatever the second one did.
    QCOMPARE(value(QStringLiteral("GP_USER.DB"), QStringLiteral("SB"), QStringLiteral("AKTIV")), QStringLiteral("T"));
    // KeyID1 is set when either terminal came in by key. Password first and key second gives "T",
    // set by the second terminal; password on both sides leaves it empty, as the second one is
    // refused and the first never set it.
    QCOMPARE(keyMarker(1), (elsewhereByKey || (byKey && granted)) ? QStringLiteral("T") : QString());
}

// Another terminal holds SB's record while it tests and sets the marker: this one must
// not slip in between and log SB in a second time.
void TestLogin::markerTestedUnderTheRecordLock()
{
    data::PxTable other;
    QVERIFY(other.open(m_root, QStringLiteral("GP_USER.DB")));
    QVERIFY(other.locate(QStringLiteral("KBZ"), QStringLiteral("SB")));
    // edit() takes the record lock and keeps it until post() or cancel(). Nothing is written here,
    // so AKTIV is still "F" and it is only the lock that makes the logins below fail.
    QVERIFY(other.edit());

    Terminal t(m_root);
    // A locked row is treated like a marker that is already set: the user reads that she is logged
    // in elsewhere, although the field itself says no.
    QVERIFY(!t.passwordLogin(QStringLiteral("SB"), QStringLiteral("rose")));
    QCOMPARE(t.shown(), QStringList{kElsewhere});
    QCOMPARE(t.login->handleKeyMessage(key(kSbKey)), KeyOutcome::Nothing);
    QCOMPARE(t.shown().last(), kKeyAlreadyIn);
    QVERIFY(!t.current.hasUser());
    // Gives up the lock without writing. The check after it shows that the refused login by key
    // has not left KeyID1 behind in the other table.
    other.cancel();
    QCOMPARE(keyMarker(1), QString());

    // Once the lock is gone, the login goes through.
    QCOMPARE(t.login->handleKeyMessage(key(kSbKey)), KeyOutcome::LoginCompletion);

    // A logout while the main program holds her row cannot reset the marker: the event
    // log says so instead of leaving it silently.
    QVERIFY(other.locate(QStringLiteral("KBZ"), QStringLiteral("SB")));
    QVERIFY(other.edit());
    t.login->logOut();
    other.cancel();
    // The marker stays "T" after this logout, so a later password login of SB is refused until
    // somebody resets it. That is why the event log has to mention it.
    QCOMPARE(value(QStringLiteral("GP_USER.DB"), QStringLiteral("SB"), QStringLiteral("AKTIV")), QStringLiteral("T"));
    // Only the last two events are compared, since the refused logins before have left lines of
    // their own. The logout line comes first and the note about the marker second.
    QCOMPARE(t.events.mid(t.events.size() - 2),
             (QStringList{QStringLiteral("abgemeldet"), QStringLiteral("AKTIV nicht zurückgesetzt: SB")}));
}

void TestLogin::keyMessages_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<KeyOutcome>("outcome");
    QTest::addColumn<QString>("loginName");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("closeMs");

    // In this table Nothing stands for keys turned away before the client check, and
    // LogoutCompletion for LR and PW, who fail in that check. The closing time is 0 where no
    // message is expected and is not compared then.
    QTest::newRow("nurse") << key(kSbKey) << KeyOutcome::LoginCompletion << "SB" << QStringList() << 0;
    QTest::newRow("carer, client from GP_USER2") << key(kMkKey) << KeyOutcome::LoginCompletion << "MK"
                                                 << QStringList() << 0;
    // A line feed behind the carriage return does no harm. The row further down with the line feed
    // in front of it is dropped without a message, unlike a telegram that is only too short.
    QTest::newRow("line feed after the carriage return")
        << key(kSbKey) + QLatin1Char('\n') << KeyOutcome::LoginCompletion << "SB" << QStringList() << 0;
    QTest::newRow("unknown key") << key(QStringLiteral("FFEEDDCCBBAA")) << KeyOutcome::Nothing << ""
                                 << QStringList{QStringLiteral(
                                        "Der von Ihnen verwendete Schlüssel (FFEEDDCCBBAA) wurde keinem Benutzer "
                                        "zugeordnet. Ihre Login-Anfrage wird ignoriert.")}
                                 << 2000;
    // Here the key is found in the key table but its user is missing from GP_USER.DB, so the text
    // differs from that of a key nobody has. The row for it is added in keyMessages.
    QTest::newRow("key of a user not in GP_USER")
        << key(QStringLiteral("9A9B9C9D9E9F")) << KeyOutcome::Nothing << ""
        << QStringList{QStringLiteral("Der von Ihnen verwendete Schlüssel (9A9B9C9D9E9F) ist ungültig oder Ihr "
                                      "Terminal ist falsch konfiguriert! Ihrer Login-Anfrage wird ignoriert.")}
        << 5000;
    // The id in the message is what remains without the first two characters and the carriage
    // return: "020A1B2C" gives "0A1B2C".
    QTest::newRow("too short") << "020A1B2C\r" << KeyOutcome::Nothing << ""
                               << QStringList{QStringLiteral("Der von Ihnen verwendete Schlüssel (0A1B2C) ist ungültig "
                                                             "oder Ihr Terminal ist falsch konfiguriert.")}
                               << 5000;
    QTest::newRow("line feed before the carriage return")
        << QStringLiteral("020A1B2C3D4E5F\n0300\r") << KeyOutcome::Nothing << "" << QStringList() << 0;
    QTest::newRow("no carriage return") << demo::keyTelegram(kSbKey) << KeyOutcome::Nothing << "" << QStringList() << 0;
    QTest::newRow("access expired") << key(kTwKey) << KeyOutcome::Nothing << "" << QStringList{kKeyDeactivated}
                                    << 5000;
    QTest::newRow("other client only") << key(kLrKey) << KeyOutcome::LogoutCompletion << ""
                                       << QStringList{kNoValidAccess} << 5000;
    QTest::newRow("client in F3 without rights") << key(kPwKey) << KeyOutcome::LogoutCompletion << ""
                                                 << QStringList{kNoRights, kNoValidAccess} << 5000;
}

void TestLogin::keyMessages()
{
    QFETCH(QString, message);
    QFETCH(KeyOutcome, outcome);
    QFETCH(QString, loginName);
    QFETCH(QStringList, messages);
    QFETCH(int, closeMs);

    // A key that belongs to nobody the user table knows.
    {
        data::PxTable keys;
        QVERIFY(keys.open(m_root, QStringLiteral("GP_UserKey.DB")));
        QVERIFY(keys.append());
        QVERIFY(keys.setValue(u"UserID", 99));
        // The table holds the whole telegram without the carriage return, not the bare id. User
        // number 99 belongs to nobody in the demo user table. The inner block ends the use of this
        // table object before the Terminal is built.
        QVERIFY(keys.setValue(u"KeyID", demo::keyTelegram(QStringLiteral("9A9B9C9D9E9F"))));
        QVERIFY(keys.post());
    }
    Terminal t(m_root);
    QCOMPARE(t.login->handleKeyMessage(message), outcome);
    QCOMPARE(t.shown(), messages);
    if (!messages.isEmpty())
        QCOMPARE(t.prompter.shown.first().closeMs, closeMs);
    QCOMPARE(t.current.loginName, loginName);
    QCOMPARE(t.current.isLoggedIn(), !loginName.isEmpty());
    if (!loginName.isEmpty()) {
        // Leaves out the first two characters and takes the next twelve, which is the bare key id.
        // The login has to store that and not the telegram.
        QCOMPARE(t.current.keyId, message.mid(2, 12));
        QCOMPARE(t.current.fullName, loginName == QLatin1String("SB") ? QStringLiteral("Brandt, Sabine")
                                                                      : QStringLiteral("Keller, Markus"));
    }
    // Nobody but the user who got in carries a marker.
    for (const QString &kbz : {QStringLiteral("SB"), QStringLiteral("MK"), QStringLiteral("TW"), QStringLiteral("LR"),
                               QStringLiteral("PW")}) {
        const bool in = kbz == loginName;
        QCOMPARE(value(QStringLiteral("GP_USER.DB"), kbz, QStringLiteral("AKTIV")), in ? QStringLiteral("T") : QStringLiteral("F"));
        // INTNR of the user table is the number that the key rows carry as UserID, so this leads
        // from the short sign to the user's keys.
        const int number = value(QStringLiteral("GP_USER.DB"), kbz, QStringLiteral("INTNR")).toInt();
        QCOMPARE(keyMarker(number), in ? QStringLiteral("T") : QString());
    }
}

void TestLogin::firstKeyRemovalIgnored()
{
    Terminal t(m_root);
    // A removal that arrives before anything else is ignored: no logout, no event and no message.
    QCOMPARE(t.login->handleKeyMessage(kKeyRemoved), KeyOutcome::Nothing);
    QVERIFY(t.events.isEmpty());
    QVERIFY(t.shown().isEmpty());

    // Only the first: a later removal logs out even when nobody is in.
    QCOMPARE(t.login->handleKeyMessage(kKeyRemoved), KeyOutcome::LogoutCompletion);
    // A key put on first makes the next removal count.
    Terminal other(m_root);
    QCOMPARE(other.login->handleKeyMessage(key(kSbKey)), KeyOutcome::LoginCompletion);
    QCOMPARE(other.login->handleKeyMessage(kKeyRemoved), KeyOutcome::LogoutCompletion);
    QVERIFY(!other.current.hasUser());
}

void TestLogin::keyRemovalLogsOut()
{
    Terminal t(m_root);
    QCOMPARE(t.login->handleKeyMessage(key(kSbKey)), KeyOutcome::LoginCompletion);
    t.login->startEventLog();
    QCOMPARE(t.login->handleKeyMessage(kKeyRemoved), KeyOutcome::LogoutCompletion);
    // The list is compared whole, so login, start of the log and removal of the key may leave
    // these two lines and no third one.
    QCOMPARE(t.events, (QStringList{QStringLiteral("angemeldet"), QStringLiteral("abgemeldet")}));
    QVERIFY(!t.current.hasUser());
    QVERIFY(!t.current.accessGranted);
    QVERIFY(t.current.clientNumber.isEmpty());
    // Both markers have to be reset. A remaining AKTIV would refuse her password on every
    // workplace, and a remaining KeyID1 would refuse her key.
    QCOMPARE(value(QStringLiteral("GP_USER.DB"), QStringLiteral("SB"), QStringLiteral("AKTIV")), QStringLiteral("F"));
    QCOMPARE(keyMarker(1), QString());
    // The same key logs in again after the removal.
    QCOMPARE(t.login->handleKeyMessage(key(kSbKey)), KeyOutcome::LoginCompletion);
}

void TestLogin::keyOnWhileLoggedInLogsThePreviousUserOut()
{
    Terminal t(m_root);
    QCOMPARE(t.login->handleKeyMessage(key(kSbKey)), KeyOutcome::LoginCompletion);
    // Her own key again (a garbled telegram came in between): nothing changes.
    QCOMPARE(t.login->handleKeyMessage(key(kSbKey)), KeyOutcome::Nothing);
    QCOMPARE(t.current.loginName, QStringLiteral("SB"));
    QVERIFY(!t.events.contains(QStringLiteral("abgemeldet")));
    QCOMPARE(keyMarker(1), QStringLiteral("T"));
    // One message causes two steps, the logout of SB and the login of MK, but only the login is
    // reported as outcome. The checks below therefore look at the markers of both users.
    QCOMPARE(t.login->handleKeyMessage(key(kMkKey)), KeyOutcome::LoginCompletion);
    QCOMPARE(t.current.loginName, QStringLiteral("MK"));
    QCOMPARE(value(QStringLiteral("GP_USER.DB"), QStringLiteral("SB"), QStringLiteral("AKTIV")), QStringLiteral("F"));
    QCOMPARE(keyMarker(1), QString());
    QCOMPARE(value(QStringLiteral("GP_USER.DB"), QStringLiteral("MK"), QStringLiteral("AKTIV")), QStringLiteral("T"));
    QCOMPARE(keyMarker(2), QStringLiteral("T"));
    QVERIFY(t.events.contains(QStringLiteral("abgemeldet")));
}

void TestLogin::clientUtilityLockRefusesOnlyTheKey()
{
    // The lock is a file in the client folder, and one byte of content is enough for this test. It
    // stays there to the end.
    QVERIFY(test::writeBytes(QDir(demo::clientFolder(m_root, 1)).filePath(QStringLiteral("KVLOCK.LCK")), "x"));
    Terminal t(m_root);
    QCOMPARE(t.login->handleKeyMessage(key(kSbKey)), KeyOutcome::Nothing);
    // The text is taken from the lock class itself, so a change of its wording does not break this
    // test.
    QCOMPARE(t.shown(), QStringList{data::ClientUtilityLock::message()});
    QCOMPARE(t.prompter.shown.first().kind, shell::MessageKind::Error);
    QCOMPARE(value(QStringLiteral("GP_USER.DB"), QStringLiteral("SB"), QStringLiteral("AKTIV")), QStringLiteral("F"));
    QCOMPARE(keyMarker(1), QString());
    // The lock file still exists, and yet the password gets in. This also shows that the refused
    // key has left no AKTIV behind, which would have stopped the password.
    QVERIFY(t.passwordLogin(QStringLiteral("SB"), QStringLiteral("rose")));
}

void TestLogin::markersAfterLoginAndLogout_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("key") << true;
    QTest::newRow("password") << false;
}

// MK has never logged in before: LASTMAND and LASTSTAT are empty until he does.
void TestLogin::markersAfterLoginAndLogout()
{
    QFETCH(bool, byKey);
    // Checked first, because the values after the login prove nothing unless the field was empty
    // before.
    QCOMPARE(value(QStringLiteral("GP_USER.DB"), QStringLiteral("MK"), QStringLiteral("LASTMAND")), QString());

    Terminal t(m_root, QStringLiteral("2"));
    QVERIFY(byKey ? t.login->handleKeyMessage(key(kMkKey)) == KeyOutcome::LoginCompletion
                  : t.passwordLogin(QStringLiteral("mk"), QStringLiteral("linde")));
    // After a login the event log belongs to the client: the method returns the folder EventLog
    // inside the client folder, no longer the root the terminal started with.
    QCOMPARE(t.login->startEventLog(), QDir(demo::clientFolder(m_root, 1)).filePath(QStringLiteral("EventLog")));
    QCOMPARE(value(QStringLiteral("GP_USER.DB"), QStringLiteral("MK"), QStringLiteral("AKTIV")), QStringLiteral("T"));
    QCOMPARE(keyMarker(2), byKey ? QStringLiteral("T") : QString());
    QCOMPARE(value(QStringLiteral("GP_USER.DB"), QStringLiteral("MK"), QStringLiteral("LASTMAND")), QStringLiteral("1"));
    // The value comes from the station parameter of this Terminal, which was built with "2" and
    // not with the default "1".
    QCOMPARE(value(QStringLiteral("GP_USER.DB"), QStringLiteral("MK"), QStringLiteral("LASTSTAT")), QStringLiteral("2"));
    QCOMPARE(t.current.stationShortName, QStringLiteral("Lindenhof"));
    QCOMPARE(t.session.folder(data::DatabaseSession::Folder::Station), demo::stationFolder(m_root, 1, 2));

    t.login->logOut();
    QCOMPARE(value(QStringLiteral("GP_USER.DB"), QStringLiteral("MK"), QStringLiteral("AKTIV")), QStringLiteral("F"));
    QCOMPARE(keyMarker(2), QString());
    QVERIFY(!t.current.hasUser());
    QCOMPARE(t.events, (QStringList{QStringLiteral("angemeldet"), QStringLiteral("abgemeldet")}));

    // Both lines are in the client's log with the user and the station.
    QFile log(t.log.currentFile());
    QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(log.fileName()));
    // Splitting leaves an empty last element behind the final line feed, so only the lower bound
    // of the size is checked.
    const QList<QByteArray> lines = log.readAll().split('\n');
    QVERIFY(lines.size() >= 2);
    // Only the end of the line is compared, the part that event() fills from the current login:
    // client, station, login name and terminal.
    QVERIFY2(lines.at(0).endsWith("|1|2|MK|Terminal-ID#00001234|angemeldet"), lines.at(0).constData());
    // The logout line still carries MK and his station, so logOut() has to write it before it
    // clears the current login. The other way round these fields would be empty.
    QVERIFY2(lines.at(1).endsWith("|1|2|MK|Terminal-ID#00001234|abgemeldet"), lines.at(1).constData());

    // A second logout has nobody to log out and writes nothing.
    t.login->logOut();
    // The count stays at 2 because logOut() may be called with nobody logged in and then does
    // nothing.
    QCOMPARE(t.events.size(), 2);
}

void TestLogin::clientCheckRefusals_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("station");
    QTest::addColumn<QString>("removed");      // a table file taken away first
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("unknown station") << "1" << "9" << ""
                                     << QStringList{QStringLiteral("Die angeforderte Station (9) wurde nicht gefunden!")};
    QTest::newRow("unknown client") << "7" << "1" << ""
                                    << QStringList{QStringLiteral("Der angeforderte Mandant (7) wurde nicht gefunden!")};
    QTest::newRow("client without folder")
        << "2" << "1" << ""
        << QStringList{QStringLiteral("Das erforderliche Verzeichnis für Mandant (2) Tagespflege Am Park existiert nicht.")};
    // A missing station parameter refuses the login without any message, unlike an unknown
    // station, which is named in the text.
    QTest::newRow("station parameter missing") << "1" << "" << "" << QStringList();
    QTest::newRow("no GP_FSTAMM") << "1" << "1" << "GP_FSTAMM"
                                  << QStringList{QStringLiteral("Die Datei Firmenstamm wurde nicht gefunden. Abbruch!")};
    QTest::newRow("no GP_USER2") << "1" << "1" << "GP_USER2"
                                 << QStringList{QStringLiteral("Die Datei Benutzer-DB (2) wurde nicht gefunden. Abbruch!")};
    // The path is relative to the root and has no extension. The station table lies in the folder
    // of client 1, the other tables in the root.
    QTest::newRow("no GP_Stationen") << "1" << "1" << "1/GP_Stationen"
                                     << QStringList{QStringLiteral("Die Datei Stationsstamm wurde nicht gefunden. Abbruch!")};
    // The only row with two messages: after the missing table the access as a whole is refused as
    // well.
    QTest::newRow("no GP_USERID") << "1" << "1" << "GP_USERID"
                                  << QStringList{QStringLiteral("Die Datei Benuterrechte wurde nicht gefunden. Abbruch!"),
                                                 kNoValidAccess};
}

// Whatever stops the check, the user is not let in by either way and leaves no marker.
void TestLogin::clientCheckRefusals()
{
    QFETCH(QString, client);
    QFETCH(QString, station);
    QFETCH(QString, removed);
    QFETCH(QStringList, messages);

    if (!removed.isEmpty()) {
        const QFileInfo table(QDir(m_root).filePath(removed + QStringLiteral(".DB")));
        // Removes every file of the table and not just the .DB. The dot in the pattern keeps
        // tables with a longer name out: "GP_USER2.*" leaves GP_USER.DB alone.
        for (const QString &entry : table.dir().entryList({table.completeBaseName() + QStringLiteral(".*")}, QDir::Files))
            QVERIFY(QFile::remove(table.dir().filePath(entry)));
    }
    // Both ways run on the same tree with a new Terminal each, first the password and then the
    // key, so the second run would also meet whatever the first had left behind.
    for (bool byKey : {false, true}) {
        Terminal t(m_root);
        t.context.clientParameter = client;
        t.context.stationParameter = station;
        const bool granted = byKey ? t.login->handleKeyMessage(key(kSbKey)) == KeyOutcome::LoginCompletion
                                   : t.passwordLogin(QStringLiteral("SB"), QStringLiteral("rose"));
        QVERIFY(!granted);
        QCOMPARE(t.shown(), messages);
        // Where no message is expected this loop has nothing to do; the comparison of the lists
        // above has settled that case already.
        for (const shell::Message &m : t.prompter.shown) {
            QCOMPARE(m.kind, shell::MessageKind::Error);
            QCOMPARE(m.closeMs, 5000);
        }
        QVERIFY(!t.current.hasUser());
        QVERIFY(t.current.clientNumber.isEmpty() && t.current.stationNumber.isEmpty());
        QCOMPARE(value(QStringLiteral("GP_USER.DB"), QStringLiteral("SB"), QStringLiteral("AKTIV")), QStringLiteral("F"));
        QCOMPARE(keyMarker(1), QString());
        // SB's last login stays as it was.
        QCOMPARE(value(QStringLiteral("GP_USER.DB"), QStringLiteral("SB"), QStringLiteral("LASTMAND")), QStringLiteral("1"));
    }
}

void TestLogin::missingUserTableOnOpening()
{
    // The dot in the pattern matters: GP_USER.DB goes, while GP_USER2.DB and GP_USERID.DB stay. So
    // the message below can only be about the user table.
    for (const QString &entry : QDir(m_root).entryList({QStringLiteral("GP_USER.*")}, QDir::Files))
        QVERIFY(QFile::remove(QDir(m_root).filePath(entry)));
    Terminal t(m_root);
    QVERIFY(!t.dialog->open());
    QCOMPARE(t.shown(), QStringList{QStringLiteral("Die Datei Benutzerdatenbank wurde nicht gefunden. Abbruch!")});
    // A missing table is only a warning when the dialog opens, whereas the client check reports
    // its missing tables as errors.
    QCOMPARE(t.prompter.shown.first().kind, shell::MessageKind::Warning);
    // "Fertig" cannot get further and costs no attempt.
    const PasswordLogin::SubmitResult r = t.dialog->submit(QStringLiteral("SB"), QStringLiteral("rose"));
    QVERIFY(!r.closeDialog && !r.accessGranted);
    QCOMPARE(t.dialog->attemptsLeft(), 3);
    // -1 means that no user table is open. A search that runs but resets nothing returns 0, as
    // altF12ReleasesMarkers shows.
    QCOMPARE(t.dialog->releaseMarkers(QString()), -1);
}

void TestLogin::userIdentifierMode()
{
    // TW's access ran out a month ago: he is not offered. An empty identifier neither.
    setUserField(QStringLiteral("PW"), QStringLiteral("BenutzerKennung"), data::Value());
    Terminal t(m_root);
    // Has to be set before open(), since the list of identifiers checked next is available as soon
    // as the dialog is open.
    t.context.userIdentifierMode = true;
    QVERIFY(t.dialog->open());
    // The list leaves out expired users and those without identifier, but it does not look at the
    // client: l.roth is offered although LR is refused for client 1.
    QCOMPARE(t.dialog->userIdentifiers(),
             (QStringList{QStringLiteral("s.brandt"), QStringLiteral("m.keller"), QStringLiteral("a.hoffmann"),
                          QStringLiteral("l.roth")}));

    // In this mode the short sign is no longer a valid login name, even with the right password.
    QVERIFY(!t.dialog->submit(QStringLiteral("SB"), QStringLiteral("rose")).closeDialog);
    QCOMPARE(t.shown(), QStringList{kWrong});
    const PasswordLogin::SubmitResult r = t.dialog->submit(QStringLiteral("S.Brandt"), QStringLiteral("rose"));
    QVERIFY(r.accessGranted);
    // The identifier is matched regardless of case, and the login name takes the spelling of the
    // table, not what was typed. The short sign is kept beside it.
    QCOMPARE(t.current.loginName, QStringLiteral("s.brandt"));
    QCOMPARE(t.current.shortSign, QStringLiteral("SB"));
    // The name lookup follows the mode too: it finds the identifier in any case, and the short
    // sign MK now gives an empty text.
    QCOMPARE(t.login->fullNameOf(QStringLiteral("M.KELLER")), QStringLiteral("Keller, Markus"));
    QCOMPARE(t.login->fullNameOf(QStringLiteral("MK")), QString());

    // The key login also takes the identifier as login name; logout finds it there.
    t.login->logOut();
    QCOMPARE(value(QStringLiteral("GP_USER.DB"), QStringLiteral("SB"), QStringLiteral("AKTIV")), QStringLiteral("F"));
    QCOMPARE(t.login->handleKeyMessage(key(kMkKey)), KeyOutcome::LoginCompletion);
    QCOMPARE(t.current.loginName, QStringLiteral("m.keller"));
    t.login->logOut();
    QCOMPARE(value(QStringLiteral("GP_USER.DB"), QStringLiteral("MK"), QStringLiteral("AKTIV")), QStringLiteral("F"));
    QCOMPARE(keyMarker(2), QString());
}

// In the user-identifier mode a user without identifier cannot get past the client
// check; his markers are reset by his record all the same, so that his key is refused
// for what it is, not as "already logged in".
void TestLogin::keyOfUserWithoutIdentifierLeavesNoMarker()
{
    setUserField(QStringLiteral("SB"), QStringLiteral("BenutzerKennung"), data::Value());
    Terminal t(m_root);
    t.context.userIdentifierMode = true;
    // The second round is the real test. Had the first one left KeyID1 at "T", the key would now
    // be refused with kKeyAlreadyIn and the outcome would be Nothing.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QCOMPARE(t.login->handleKeyMessage(key(kSbKey)), KeyOutcome::LogoutCompletion);
        QCOMPARE(t.shown().last(), QStringLiteral("Benutzer unbekannt! Zugang verweigert!"));
        QCOMPARE(value(QStringLiteral("GP_USER.DB"), QStringLiteral("SB"), QStringLiteral("AKTIV")), QStringLiteral("F"));
        QCOMPARE(keyMarker(1), QString());
        QVERIFY(!t.current.hasUser());
        // -1 is the user number for "nobody". Real users start at 1, which is SB.
        QCOMPARE(t.current.userNumber, -1);
    }
    QCOMPARE(t.shown().size(), 2);
}

// A client table that is there but damaged: the nurse reads German and what to do;
// the engine's own words go to the event log, in her name.
void TestLogin::tableThatCannotBeOpenedIsToldInGerman()
{
    // Name filters of QDir ignore case, so this finds the file under the spelling it has on disk,
    // and the damage below hits that very file instead of creating a second one.
    const QStringList found = QDir(m_root).entryList({QStringLiteral("GP_FSTAMM.DB")}, QDir::Files);
    QCOMPARE(found.size(), 1);
    // The file stays in place but its content is overwritten, so this is the case "cannot be
    // opened" and not "was not found".
    QVERIFY(test::writeBytes(QDir(m_root).filePath(found.first()), QByteArray(2048, '\x5a')));
    Terminal t(m_root);
    QVERIFY(!t.passwordLogin(QStringLiteral("SB"), QStringLiteral("rose")));
    const QString german = data::DatabaseSession::cannotOpenText(QStringLiteral("Firmenstamm"));
    QCOMPARE(t.shown().first(), german);
    QVERIFY(german.contains(QStringLiteral("Administrator")));

    QString engineLine;
    // Other events may surround the line, so it is searched for by its beginning. The text of the
    // engine follows in brackets.
    for (const QString &line : std::as_const(t.events))
        if (line.startsWith(QStringLiteral("Datei nicht geöffnet: GP_FSTAMM.DB (")))
            engineLine = line;
    QVERIFY2(!engineLine.isEmpty(), qPrintable(t.events.join(QLatin1Char('\n'))));
    // Takes everything after the first opening bracket, further brackets included, and drops the
    // closing one: "... GP_FSTAMM.DB (abc)" gives "abc".
    const QString engineText = engineLine.section(QLatin1Char('('), 1).chopped(1);
    // An empty text is contained in every string, so without this check the loop below would fail
    // on the first message with a misleading report.
    QVERIFY(!engineText.isEmpty());
    for (const QString &text : t.shown())
        QVERIFY2(!text.contains(engineText), qPrintable(text));
    const QString log = QString::fromLatin1(test::readBytes(t.log.currentFile()));
    // The name SB in the line shows that it was written while she was still the current user,
    // before the refusal cleared her again.
    QVERIFY2(log.contains(QStringLiteral("|SB|Terminal-ID#00001234|Datei nicht ge\u00f6ffnet: GP_FSTAMM.DB (")),
             qPrintable(log));
    QCOMPARE(value(QStringLiteral("GP_USER.DB"), QStringLiteral("SB"), QStringLiteral("AKTIV")), QStringLiteral("F"));
}

void TestLogin::captionsOfTheLogin()
{
    Terminal t(m_root);
    QVERIFY(t.passwordLogin(QStringLiteral("SB"), QStringLiteral("rose")));
    // Both texts are built from the current login alone and differ in their start and in the
    // spacing around the dash before the user. The spaces count, as the strings are compared
    // exactly.
    QCOMPARE(users::windowCaption(t.current),
             QStringLiteral("ZRB Kurvanto TROVIX - Mandant: (1) Haus Abendsonne - Station: Rosengarten - Benutzer: SB"));
    QCOMPARE(users::statusClientText(t.current),
             QStringLiteral("Mandant: (1) Haus Abendsonne - Station: Rosengarten    -    Benutzer: SB"));
    QCOMPARE(t.current.facilityKind, QStringLiteral("Stationäre Pflege"));
    QCOMPARE(t.current.stationStatNr, QStringLiteral("WB 1"));
    QCOMPARE(t.current.stationTelephone, QStringLiteral("0561 93870-21"));
    // Looks up any user in the table, logged in or not and regardless of case. An unknown short
    // sign gives an empty text and no error.
    QCOMPARE(t.login->fullNameOf(QStringLiteral("ah")), QStringLiteral("Hoffmann, Anna"));
    QCOMPARE(t.login->fullNameOf(QStringLiteral("ZZ")), QString());
}

void TestLogin::altF12ReleasesMarkers()
{
    Terminal sb(m_root);
    // SB comes in by key and so carries both markers, MK by password and carries only AKTIV.
    QCOMPARE(sb.login->handleKeyMessage(key(kSbKey)), KeyOutcome::LoginCompletion);
    Terminal mk(m_root);
    QVERIFY(mk.passwordLogin(QStringLiteral("MK"), QStringLiteral("linde")));

    Terminal t(m_root);
    QVERIFY(t.dialog->open());
    // Only once a first "Fertig" has opened the user table.
    QCOMPARE(t.dialog->releaseMarkers(QStringLiteral("SB")), -1);
    // This submit is refused because AKTIV of SB is "T", but it opens the user table, and that is
    // all the next steps need from it.
    QVERIFY(!t.dialog->submit(QStringLiteral("SB"), QStringLiteral("rose")).closeDialog);
    // The result is the number of users reset. The short sign is matched regardless of case, and
    // the marker of MK stays as it was.
    QCOMPARE(t.dialog->releaseMarkers(QStringLiteral("sb")), 1);
    QCOMPARE(value(QStringLiteral("GP_USER.DB"), QStringLiteral("SB"), QStringLiteral("AKTIV")), QStringLiteral("F"));
    QCOMPARE(value(QStringLiteral("GP_USER.DB"), QStringLiteral("MK"), QStringLiteral("AKTIV")), QStringLiteral("T"));
    // Without a short sign every marker that is still set is reset. SB was done already, so only
    // MK is left and the result is 1, not 2.
    QCOMPARE(t.dialog->releaseMarkers(QString()), 1);
    QCOMPARE(value(QStringLiteral("GP_USER.DB"), QStringLiteral("MK"), QStringLiteral("AKTIV")), QStringLiteral("F"));
    QCOMPARE(t.dialog->releaseMarkers(QStringLiteral("XY")), 0);
    // The password login may now go through (SB's key marker alone does not stop it).
    QVERIFY(t.dialog->submit(QStringLiteral("SB"), QStringLiteral("rose")).accessGranted);
}

// Wrong, right and foreign passwords go through every path that shows or logs: none
// of them may turn up in a message, an event or the log file.
void TestLogin::passwordsNeverShownOrLogged()
{
    // Replaces SB's password by one that cannot turn up in a text by chance. "rose" is no longer
    // valid for her and is therefore missing from the list below.
    setUserField(QStringLiteral("SB"), QStringLiteral("PASS"), QStringLiteral("Geh31m!x"));
    // The search below is case-sensitive, so the right password and its wrongly typed form are
    // listed separately.
    const QStringList secrets = {QStringLiteral("Geh31m!x"), QStringLiteral("geh31m!x"), QStringLiteral("Fa1sch#9"),
                                 QStringLiteral("linde"), QStringLiteral("tulpe")};
    Terminal t(m_root);
    QVERIFY(t.dialog->open());
    t.dialog->submit(QStringLiteral("SB"), QStringLiteral("geh31m!x"));
    t.dialog->submit(QStringLiteral("SB"), QStringLiteral("Fa1sch#9"));
    // The third and last attempt of this dialog: the two wrong ones before it leave just one, so
    // another wrong password added above would make this login fail.
    QVERIFY(t.dialog->submit(QStringLiteral("SB"), QStringLiteral("Geh31m!x")).accessGranted);
    t.login->startEventLog();
    t.login->logOut();
    Terminal refused(m_root);
    // The password of PW is right, but the client check refuses him. That path shows two messages,
    // which also have to stay free of the password.
    QVERIFY(!refused.passwordLogin(QStringLiteral("PW"), QStringLiteral("tulpe")));
    QVERIFY(refused.passwordLogin(QStringLiteral("MK"), QStringLiteral("linde")));
    refused.login->startEventLog();
    refused.login->logOut();

    QStringList everything = t.shown() + t.events + refused.shown() + refused.events;
    // The search goes through all subfolders, because the lines are spread over the root and the
    // event log folder of the client.
    QDirIterator logs(m_root, {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
    int logFiles = 0;
    while (logs.hasNext()) {
        QFile f(logs.next());
        QVERIFY(f.open(QIODevice::ReadOnly));
        everything << QString::fromLatin1(f.readAll());
        ++logFiles;
    }
    // Without a log file the search below would pass without having looked at any written line.
    QVERIFY(logFiles >= 1);
    // The counterpart to the search: it proves that the refusals did reach the collected texts, so
    // finding no password there means something.
    QVERIFY(everything.join(QLatin1Char('\n')).contains(QLatin1String("MSDLG: ") + kWrong));
    for (const QString &line : std::as_const(everything)) {
        for (const QString &secret : secrets)
            QVERIFY2(!line.contains(secret), qPrintable(line));
    }
}

// Runs with a QCoreApplication and without windows. Messages go to the ScriptedPrompter, so the
// login code under test has to get by without a GUI.
QTEST_GUILESS_MAIN(TestLogin)
#include "tst_login.moc"
