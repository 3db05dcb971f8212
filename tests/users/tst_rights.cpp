// Program rights on the buttons, the single-right look-up of the pages, and the
// qualification check of signing, on the demo installation.
#include "demotree.h"
#include "fixtures.h"
#include "scriptedprompter.h"

#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "shell/messages.h"
#include "users/rights.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace trovix;
using users::ProgramButtons;
using users::Rights;

namespace {

// The demo data are laid around this day, so a fixed date builds the same tables on whatever day
// the tests run.
const QDate kToday(2025, 3, 13);

// Both ends count: pgmButtons(1, 14) gives the fourteen names PgmBTN1 to PgmBTN14. The list is
// empty when `from` is greater than `to`.
QStringList pgmButtons(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QStringLiteral("PgmBTN%1").arg(i);
    return out;
}

} // namespace

// The demo tree is built once, and init() then gives each data row its own copy with a new session
// and a new Rights. A test may therefore rewrite or delete tables without disturbing the next one.
class TestRights : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    // Qt Test pairs a slot ending in _data with the slot of the same name without the suffix. The
    // first fills the rows, the second runs once per row, with init() before each run.
    void designValues_data();
    void designValues();
    void noRightsDisableAll_data();
    void noRightsDisableAll();
    void viewOnlyServiceRecords();
    void emptyFieldKeepsTheRightNumber();
    void planningButtonNeedsAnInformationSetting_data();
    void planningButtonNeedsAnInformationSetting();
    void secondUserGetsHisOwnValues();
    void singleRight_data();
    void singleRight();
    void requireRight_data();
    void requireRight();
    void qualificationRank_data();
    void qualificationRank();
    void qualificationSufficient_data();
    void qualificationSufficient();
    void requiredQualification_data();
    void requiredQualification();
    void signing_data();
    void signing();

private:
    // QVERIFY returns from the function it stands in. A failure in this helper marks the test as
    // failed, but the calling test still goes on to its next statement.
    void setRight(int user, int right, const data::Value &value);

    // Removes its folder when destroyed, and with it the built tree and the copies made from it.
    QTemporaryDir m_dir;
    QString m_built;   // the demo installation, built once and copied for every test
    QString m_root;
    std::unique_ptr<data::DatabaseSession> m_session;
    // The prompter records messages instead of showing them. It is the one object that lives
    // through all tests, so init() has to empty its list.
    test::ScriptedPrompter m_prompter;
    std::unique_ptr<shell::Messages> m_messages;
    // Declared after the session and the messages it is constructed from. Members are destroyed in
    // reverse order, so it goes first; keep it last when adding fields.
    std::unique_ptr<Rights> m_rights;
};

void TestRights::initTestCase()
{
    m_built = QDir(m_dir.path()).filePath(QStringLiteral("built"));
    demo::DemoTreeOptions options;
    options.today = kToday;
    QString error;
    QVERIFY2(demo::buildProgramFolder(m_built, options, &error), qPrintable(error));
    QVERIFY2(demo::buildClient(m_built, 1, options, &error), qPrintable(error));
    // Station 1 of client 1 is enough here. The rights and users lie in the program folder, so
    // rows for client 2 can be looked up without a folder for that client.
    QVERIFY2(demo::buildStation(m_built, 1, 1, options, &error), qPrintable(error));
}

void TestRights::init()
{
    // The folder is named after the test function and the data tag, with blanks replaced: row
    // "right 0" of singleRight gives singleRight_right_0. A test without rows has no tag and ends
    // in the underscore. Tags must stay unique within a test, or two rows would share a folder.
    m_root = QDir(m_dir.path()).filePath(QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('_')
                                         + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
    QVERIFY(test::copyTree(m_built, m_root));

    const QString work = QDir(m_root).filePath(QStringLiteral("TOUCHTMP"));
    QVERIFY(QDir().mkpath(work));
    m_session = std::make_unique<data::DatabaseSession>();
    m_session->setProgramFolder(m_root + QLatin1Char('/'));
    m_session->setWorkFolder(work);
    // The folders are set before initialise(), and client and station are chosen once it has
    // reported Ready.
    QCOMPARE(m_session->initialise(), data::DatabaseSession::InitResult::Ready);
    QVERIFY(m_session->setClient(QStringLiteral("1")));
    // The qualification tests need a current station, because PD_Qualifikationen lies in the
    // station's folder and not in the program folder.
    QVERIFY(m_session->setStation(QStringLiteral("1")));
    // Without this, messages from an earlier row would still be listed, and the tests that compare
    // the whole list would fail.
    m_prompter.shown.clear();
    m_messages = std::make_unique<shell::Messages>(&m_prompter, nullptr);
    m_rights = std::make_unique<Rights>(*m_session, *m_messages, false);
}

// Changes one right of a user of client 1 in this test's copy of the tree. An invalid Value stores
// NULL, which the tests use for the empty field.
void TestRights::setRight(int user, int right, const data::Value &value)
{
    data::PxTable rights;
    QVERIFY(rights.open(m_root, QStringLiteral("GP_USERID.DB")));
    // Client and user number together pick the row, since rights are kept per client.
    QVERIFY(rights.locate({QStringLiteral("Mandant"), QStringLiteral("USERID")}, {1, user}));
    QVERIFY(rights.edit());
    // The field is named by the right number itself: right 32 is the field "32".
    QVERIFY2(rights.setValue(QString::number(right), value), qPrintable(rights.lastError()));
    QVERIFY2(rights.post(), qPrintable(rights.lastError()));
}

void TestRights::designValues_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("right");

    QTest::newRow("PgmBTN1") << "PgmBTN1" << "Leistungsnachweis (lt. Planung)" << 32;
    // A right of -1 marks a button that no right governs. The caption "..." says nothing about
    // that: PgmBTN21 has -1, but MoreBTN15 carries right 7.
    QTest::newRow("PgmBTN3") << "PgmBTN3" << "Informationen zum Betreuten" << -1;
    QTest::newRow("PgmBTN11") << "PgmBTN11" << "Bewegungsförderungsprotokoll" << 52;
    QTest::newRow("PgmBTN17") << "PgmBTN17" << "Info an Schichtübergabe" << 67;
    QTest::newRow("PgmBTN21") << "PgmBTN21" << "..." << -1;
    QTest::newRow("MoreBTN5") << "MoreBTN5" << "Verlauf selbstschützende Maßnahme" << 104;
    QTest::newRow("MoreBTN15") << "MoreBTN15" << "..." << 7;
    QTest::newRow("MoreBTN16") << "MoreBTN16" << "..." << 41;
    QTest::newRow("MoreBTN24") << "MoreBTN24" << "..." << 81;
    QTest::newRow("DPBtn1") << "DPBtn1" << "Optionen" << 41;
    QTest::newRow("DPBtn2") << "DPBtn2" << "Trovix neu starten" << -1;
    QTest::newRow("DPBtn8") << "DPBtn8" << "..." << 81;
}

void TestRights::designValues()
{
    QFETCH(QString, button);
    QFETCH(QString, caption);
    QFETCH(int, right);

    const QList<users::ButtonDesign> &designs = users::buttonDesigns();
    // 53 designs in all: 21 PgmBTN, 24 MoreBTN and 8 DPBtn. A button added to the design table has
    // to be counted here too.
    QCOMPARE(designs.size(), 21 + 24 + 8);
    const auto it = std::find_if(designs.cbegin(), designs.cend(), [&](const auto &d) { return d.name == button; });
    QVERIFY(it != designs.cend());
    QCOMPARE(it->caption, caption);
    QCOMPARE(it->right, right);
    // Before any login every button carries its design value and the rights have not
    // touched its enabled state.
    const ProgramButtons buttons;
    // Until rights are applied, value() holds the number of the right and not a level: PgmBTN1
    // answers 32.
    QCOMPARE(buttons.value(button), right);
    QVERIFY(!buttons.enabled(button).has_value());
}

void TestRights::noRightsDisableAll_data()
{
    QTest::addColumn<bool>("removeTable");
    QTest::addColumn<QString>("client");
    QTest::addColumn<int>("user");

    // Three ways to end up without rights. User 1 does have a row for client 1, so the last case
    // shows that the client is part of the look-up.
    QTest::newRow("GP_USERID.DB missing") << true << "1" << 1;
    QTest::newRow("no row for the user") << false << "1" << 6;
    QTest::newRow("no row for the client") << false << "2" << 1;
}

void TestRights::noRightsDisableAll()
{
    QFETCH(bool, removeTable);
    QFETCH(QString, client);
    QFETCH(int, user);

    // Every file of the table goes, side files included. This happens after init() has opened the
    // session, so the look-up has to cope with a table that vanishes later.
    if (removeTable) {
        for (const QString &entry : QDir(m_root).entryList({QStringLiteral("GP_USERID.*")}, QDir::Files))
            QVERIFY(QFile::remove(QDir(m_root).filePath(entry)));
    }
    QVERIFY(!m_rights->userRights(client, user).has_value());
    ProgramButtons buttons;
    // Both information settings are on, so PgmBTN1 can be disabled below by the missing rights
    // alone.
    m_rights->applyProgramRights(buttons, client, user, true, true);
    // Buttons without a right (3, 9, 12) go too: every value is 1.
    for (const QString &name : pgmButtons(1, 14)) {
        QCOMPARE(buttons.value(name), 1);
        QCOMPARE(buttons.enabled(name), std::optional<bool>(false));
    }
    // PgmBTN16 is switched off as well, while PgmBTN15 is left alone: an empty optional means the
    // rights never set its state, which differs from false.
    QCOMPARE(buttons.enabled(QStringLiteral("PgmBTN16")), std::optional<bool>(false));
    QVERIFY(!buttons.enabled(QStringLiteral("PgmBTN15")).has_value());
    QCOMPARE(buttons.value(QStringLiteral("DPBtn1")), 1);
    QCOMPARE(buttons.pageLevel(QStringLiteral("MoreBTN1")), 1);
    // Applying rights is silent even when none are found.
    QVERIFY(m_prompter.shown.isEmpty());
}

// MK has 32 = 3 in the demo; with 2 he may only look at the service records.
void TestRights::viewOnlyServiceRecords()
{
    setRight(2, 32, 2);
    ProgramButtons buttons;
    // The care data setting is off on purpose; the master data setting alone keeps PgmBTN1
    // available.
    m_rights->applyProgramRights(buttons, QStringLiteral("1"), 2, true, false);
    for (const QString &name : {QStringLiteral("PgmBTN1"), QStringLiteral("PgmBTN4"), QStringLiteral("PgmBTN7")}) {
        QCOMPARE(buttons.value(name), 2);
        // Level 2 leaves the button enabled and restricts the page behind it to viewing. It takes
        // a 1 to disable the button.
        QCOMPARE(buttons.enabled(name), std::optional<bool>(true));
        QCOMPARE(buttons.pageLevel(name), ProgramButtons::ViewOnly);
    }
    // His other rights as the demo gives them.
    QCOMPARE(buttons.pageLevel(QStringLiteral("PgmBTN2")), 3);
    QCOMPARE(buttons.pageLevel(QStringLiteral("PgmBTN10")), 2);
    QCOMPARE(buttons.value(QStringLiteral("DPBtn1")), 1);
    QCOMPARE(buttons.value(QStringLiteral("MoreBTN6")), 1);
    // Buttons without a right get full access.
    QCOMPARE(buttons.value(QStringLiteral("PgmBTN3")), 4);
    QCOMPARE(buttons.enabled(QStringLiteral("PgmBTN3")), std::optional<bool>(true));
    QCOMPARE(buttons.pageLevel(QStringLiteral("PgmBTN20")), 4);

    // A right of 1 disables its program button.
    setRight(2, 24, 1);
    // The same object is used again without restoring the design values. The 2 left in PgmBTN1 by
    // the first call must not be mistaken for a right number.
    m_rights->applyProgramRights(buttons, QStringLiteral("1"), 2, true, false);
    QCOMPARE(buttons.enabled(QStringLiteral("PgmBTN5")), std::optional<bool>(false));
}

// AH's fields for 81 and 104 are empty: the buttons keep the right number, which is
// full access.
void TestRights::emptyFieldKeepsTheRightNumber()
{
    const std::optional<users::UserRights> rights = m_rights->userRights(QStringLiteral("1"), 3);
    QVERIFY(rights.has_value());
    // has() tells a field that exists but is NULL from one the table does not have. The value is
    // empty in this case, yet the field is known.
    QVERIFY(rights->has(81));
    QVERIFY(!rights->values.value(81).has_value());

    ProgramButtons buttons;
    buttons.apply(rights, true, true);
    // MoreBTN3 asks for right 81 and finds NULL, so 81 stays as its value. Callers should compare
    // pageLevel(), which turns such a number into Full, and not the raw value.
    QCOMPARE(buttons.value(QStringLiteral("MoreBTN3")), 81);
    QCOMPARE(buttons.value(QStringLiteral("MoreBTN5")), 104);
    QCOMPARE(buttons.value(QStringLiteral("DPBtn3")), 81);
    QCOMPARE(buttons.pageLevel(QStringLiteral("MoreBTN3")), ProgramButtons::Full);
    QCOMPARE(buttons.value(QStringLiteral("MoreBTN1")), 4);

    // An empty field of a program button 1..14 enables it as well.
    setRight(3, 30, data::Value());
    m_rights->applyProgramRights(buttons, QStringLiteral("1"), 3, true, true);
    QCOMPARE(buttons.value(QStringLiteral("PgmBTN14")), 30);
    // 30 is the untouched right number and not the level 1, so the button counts as allowed.
    QCOMPARE(buttons.enabled(QStringLiteral("PgmBTN14")), std::optional<bool>(true));
}

void TestRights::planningButtonNeedsAnInformationSetting_data()
{
    QTest::addColumn<bool>("masterData");
    QTest::addColumn<bool>("careData");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("both") << true << true << true;
    QTest::newRow("master data") << true << false << true;
    QTest::newRow("care data") << false << true << true;
    // Either setting is enough; PgmBTN1 is disabled when both are off, although the user's rights
    // would allow it.
    QTest::newRow("neither") << false << false << false;
}

void TestRights::planningButtonNeedsAnInformationSetting()
{
    QFETCH(bool, masterData);
    QFETCH(bool, careData);
    QFETCH(bool, enabled);

    ProgramButtons buttons;
    m_rights->applyProgramRights(buttons, QStringLiteral("1"), 1, masterData, careData);
    QCOMPARE(buttons.enabled(QStringLiteral("PgmBTN1")), std::optional<bool>(enabled));
    QCOMPARE(buttons.enabled(QStringLiteral("PgmBTN4")), std::optional<bool>(true));
    // PgmBTN16 is off in all four rows, so neither setting has an influence on it.
    QCOMPARE(buttons.enabled(QStringLiteral("PgmBTN16")), std::optional<bool>(false));
}

void TestRights::secondUserGetsHisOwnValues()
{
    ProgramButtons buttons;
    m_rights->applyProgramRights(buttons, QStringLiteral("1"), 1, true, true);
    QCOMPARE(buttons.value(QStringLiteral("DPBtn1")), 4);
    QCOMPARE(buttons.value(QStringLiteral("PgmBTN13")), 4);

    // Stands for the logout: DPBtn1 goes from the level 4 back to its right number 41, ready for
    // the next user's look-up.
    buttons.restoreDesignValues();
    for (const users::ButtonDesign &d : users::buttonDesigns())
        QCOMPARE(buttons.value(d.name), d.right);

    m_rights->applyProgramRights(buttons, QStringLiteral("1"), 2, true, true);
    QCOMPARE(buttons.value(QStringLiteral("DPBtn1")), 1);
    QCOMPARE(buttons.value(QStringLiteral("PgmBTN13")), 2);
    QCOMPARE(buttons.value(QStringLiteral("MoreBTN5")), 2);
    QCOMPARE(buttons.value(QStringLiteral("MoreBTN10")), 1);

    // Even without a logout in between, nothing of the earlier user stays behind.
    m_rights->applyProgramRights(buttons, QStringLiteral("1"), 3, true, true);
    // A new object is the yardstick. User 3 is a telling choice because his empty fields keep the
    // right number: MoreBTN5 held 2 for user 2 and must now be 104, not a leftover 2.
    ProgramButtons fresh;
    m_rights->applyProgramRights(fresh, QStringLiteral("1"), 3, true, true);
    for (const users::ButtonDesign &d : users::buttonDesigns()) {
        QCOMPARE(buttons.value(d.name), fresh.value(d.name));
        QCOMPARE(buttons.enabled(d.name), fresh.enabled(d.name));
    }
}

// Whatever cannot be found counts as 1, no access: an unknown user, another client, a field that
// does not exist, or a number such as 0 or -1.
void TestRights::singleRight_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("client");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("value");

    QTest::newRow("nurse, options") << "SB" << "1" << 41 << 4;
    QTest::newRow("carer, options") << "MK" << "1" << 41 << 1;
    // Login names are matched without regard to case.
    QTest::newRow("carer, handover, other case") << "mk" << "1" << 67 << 3;
    // The opposite of the buttons: for AH the empty field 81 gives full access on MoreBTN3, but 1
    // in the single look-up.
    QTest::newRow("empty field") << "AH" << "1" << 81 << 1;
    QTest::newRow("no such field") << "SB" << "1" << 99 << 1;
    QTest::newRow("right 0") << "SB" << "1" << 0 << 1;
    QTest::newRow("right -1") << "SB" << "1" << -1 << 1;
    QTest::newRow("right -2") << "SB" << "1" << -2 << 1;
    QTest::newRow("right 101") << "SB" << "1" << 101 << 1;
    QTest::newRow("right 104") << "SB" << "1" << 104 << 1;
    QTest::newRow("other client") << "SB" << "2" << 41 << 1;
    QTest::newRow("client 2 user") << "LR" << "2" << 41 << 4;
    QTest::newRow("unknown user") << "ZZ" << "1" << 41 << 1;
    QTest::newRow("no user") << "" << "1" << 41 << 1;
}

void TestRights::singleRight()
{
    QFETCH(QString, login);
    QFETCH(QString, client);
    QFETCH(int, right);
    QFETCH(int, value);

    QCOMPARE(m_rights->singleRight(login, client, right), value);
}

void TestRights::requireRight_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<int>("right");
    QTest::addColumn<data::Value>("fieldValue");   // written to SB's field first; invalid: NULL
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QString>("message");

    // An empty field refuses here, in line with singleRight and unlike the buttons. The rows put
    // the limit at 3: 2 is refused, 3 is allowed.
    QTest::newRow("options, empty field")
        << "SB" << 41 << data::Value() << false
        << QStringLiteral("Sie können diesen Programmteil nicht aufrufen, da Sie keine oder unzureichende "
                          "Zugangsberechtigungen für den Programmteil \"Mandantenstamm\" besitzen.");
    QTest::newRow("options, 3") << "SB" << 41 << data::Value(3) << true << QString();
    QTest::newRow("handover, 2")
        << "SB" << 67 << data::Value(2) << false
        << QStringLiteral("Sie können keine Informationen an die Schichtübergabe senden, da Sie keine oder "
                          "unzureichende Zugangsberechtigungen für den Programmteil \"Schichtübergabe\" besitzen.");
    // A stored 0 is refused like any other value below 3 and is not taken as "not set".
    QTest::newRow("reports, 0")
        << "SB" << 22 << data::Value(0) << false
        << QStringLiteral("Sie können keine Informationen an die Berichte senden, da Sie keine oder unzureichende "
                          "Zugangsberechtigungen für den Programmteil \"Berichte\" besitzen.");
    QTest::newRow("reports, 4") << "sb" << 22 << data::Value(4) << true << QString();
    // Rights 41, 67 and 22 each have their own text. Right 33 has none, so the caller gets false
    // and the user sees nothing.
    QTest::newRow("other right, refused quietly") << "SB" << 33 << data::Value(1) << false << QString();
}

void TestRights::requireRight()
{
    QFETCH(QString, login);
    QFETCH(int, right);
    QFETCH(data::Value, fieldValue);
    QFETCH(bool, allowed);
    QFETCH(QString, message);

    // User number 1 is SB, the login that every row uses in one case or the other.
    setRight(1, right, fieldValue);
    QCOMPARE(m_rights->requireRight(login, QStringLiteral("1"), right), allowed);
    // Compares the whole list, so a second message or an unexpected one fails the test too.
    QCOMPARE(m_prompter.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty()) {
        QCOMPARE(m_prompter.shown.first().kind, shell::MessageKind::Information);
        // The notice closes by itself after 5 seconds.
        QCOMPARE(m_prompter.shown.first().closeMs, 5000);
    }
}

void TestRights::qualificationRank_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("rank");

    QTest::newRow("qualified nurse") << "Pflegefachkraft" << 40;
    QTest::newRow("other case") << "PFLEGEHELFER/IN" << 20;
    QTest::newRow("head of nursing") << "Pflegedienstleitung" << 60;
    // A name missing from the table ranks 0, below the listed qualifications tested here.
    QTest::newRow("unknown") << "Praktikant" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestRights::qualificationRank()
{
    QFETCH(QString, name);
    QFETCH(int, rank);

    QCOMPARE(m_rights->qualificationRank(name), rank);
    // Without the table every rank is 0.
    for (const QString &entry :
         QDir(demo::stationFolder(m_root, 1, 1)).entryList({QStringLiteral("PD_Qualifikationen.*")}, QDir::Files))
        QVERIFY(QFile::remove(QDir(demo::stationFolder(m_root, 1, 1)).filePath(entry)));
    // Pflegefachkraft gave 40 a moment ago and must give 0 now, so the rank has to be read on each
    // call and not kept in memory.
    QCOMPARE(m_rights->qualificationRank(name), 0);
}

void TestRights::qualificationSufficient_data()
{
    QTest::addColumn<QString>("required");
    QTest::addColumn<QString>("login");
    QTest::addColumn<bool>("sufficient");

    // The signer's rank has to be at least the required one, so an equal rank is enough.
    QTest::newRow("same rank") << "Pflegefachkraft" << "SB" << true;
    QTest::newRow("higher rank") << "Pflegefachkraft" << "AH" << true;
    QTest::newRow("lower rank") << "Pflegefachkraft" << "MK" << false;
    QTest::newRow("carer for carer's work") << "pflegehelfer/in" << "mk" << true;
    QTest::newRow("carer below assistant") << "Altenpflegehelfer/in" << "MK" << false;
    // An unknown requirement ranks 0, which every user reaches, even NQ with no qualification at
    // all (0 against 0).
    QTest::newRow("required unknown (rank 0)") << "Praktikant" << "PW" << true;
    QTest::newRow("no qualification, required ranked") << "Hilfskraft" << "NQ" << false;
    QTest::newRow("no qualification, required unknown") << "Praktikant" << "NQ" << true;
    // Empty names are refused before ranks matter. By rank alone an empty requirement would be 0
    // and everyone would pass.
    QTest::newRow("no required name") << "" << "SB" << false;
    QTest::newRow("no login name") << "Hilfskraft" << "" << false;
}

void TestRights::qualificationSufficient()
{
    QFETCH(QString, required);
    QFETCH(QString, login);
    QFETCH(bool, sufficient);

    // A user without a qualification.
    {
        // The inner block ends the table object's life before Rights reads the file. The
        // qualification field is not set and so stays NULL, which makes NQ rank 0.
        data::PxTable users;
        QVERIFY(users.open(m_root, QStringLiteral("GP_USER.DB")));
        QVERIFY(users.append());
        QVERIFY(users.setValue(u"INTNR", 16));
        QVERIFY(users.setValue(u"KBZ", QStringLiteral("NQ")));
        QVERIFY(users.post());
    }
    QCOMPARE(m_rights->qualificationSufficient(required, login), sufficient);
}

void TestRights::requiredQualification_data()
{
    QTest::addColumn<int>("service");
    QTest::addColumn<QString>("required");

    QTest::newRow("insulin, KZ6") << 202 << "Pflegefachkraft";
    QTest::newRow("stockings, KZ6") << 205 << "Pflegehelfer/in";
    // A qualification named in the options does not count by itself; the service must also be
    // marked as requiring it. An empty answer means that nothing is demanded.
    QTest::newRow("named but not required") << 503 << "";
    QTest::newRow("options without KZ6") << 105 << "";
    QTest::newRow("no options row") << 602 << "";
    QTest::newRow("unknown service") << 9999 << "";
}

void TestRights::requiredQualification()
{
    QFETCH(int, service);
    QFETCH(QString, required);
    // The empty answer must not be handed on to qualificationSufficient(), which returns false for
    // an empty requirement and would block services that anyone may sign.
    QCOMPARE(m_rights->requiredQualification(service), required);
}

void TestRights::signing_data()
{
    QTest::addColumn<int>("service");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("signer");
    QTest::addColumn<QString>("message");

    QTest::newRow("nurse signs insulin") << 202 << "Insulin injizieren" << "SB" << QString();
    // The text names the service as passed in by the caller, and the qualification as found for
    // the service number: 202 leads to Pflegefachkraft.
    QTest::newRow("carer signs insulin")
        << 202 << "Insulin injizieren" << "MK"
        << QStringLiteral("Das Abzeichnen der Leistung >Insulin injizieren< ist nicht möglich. Diese Leistung "
                          "erfordert eine andere Qualifikation (gefordert:Pflegefachkraft oder höher).");
    QTest::newRow("carer signs stockings") << 205 << "Kompressionsstrümpfe" << "MK" << QString();
    QTest::newRow("helper signs medication")
        << 206 << "Medikamente verabreichen" << "PW"
        << QStringLiteral("Das Abzeichnen der Leistung >Medikamente verabreichen< ist nicht möglich. Diese Leistung "
                          "erfordert eine andere Qualifikation (gefordert:Altenpflegehelfer/in oder höher).");
    QTest::newRow("anyone signs washing") << 101 << "Ganzwaschung" << "PW" << QString();
}

void TestRights::signing()
{
    QFETCH(int, service);
    QFETCH(QString, name);
    QFETCH(QString, signer);
    QFETCH(QString, message);

    // checkSigning() returns true exactly when it shows no message, so one column serves for both
    // expectations. A refusal comes as a Warning, unlike the Information of requireRight().
    QCOMPARE(m_rights->checkSigning(service, name, signer), message.isEmpty());
    QCOMPARE(m_prompter.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty())
        QCOMPARE(m_prompter.shown.first().kind, shell::MessageKind::Warning);
}

// Runs with a QCoreApplication and no display, which is enough because messages go to the scripted
// prompter.
QTEST_GUILESS_MAIN(TestRights)
#include "tst_rights.moc"
