// The database session: its environment, the key table copied from the installation's
// source folder, the folders of client and station, opening tables with the standard
// missing-file message, and closing everything at logout.
#include "fixtures.h"

#include "data/session.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "data/filelock.h"

#include <fcntl.h>
#include <unistd.h>

using namespace trovix;
using namespace trovix::data;
using namespace trovix::test;

namespace {

// One call of the session's message sink. Comparing the closing time along with the text lets a
// test pin down both.
struct Said {
    QString text;
    int closeMs;
    bool operator==(const Said &o) const { return text == o.text && closeMs == o.closeMs; }
};

// A program folder with its work folder beside it, as start-up leaves them.
struct Tree {
    // Members are destroyed in reverse order, so the session goes first, while the list its sink
    // writes to and the folders of its tables still exist. Moving session above them would break
    // that.
    QTemporaryDir root;
    QString program;
    QString work;
    QList<Said> said;
    DatabaseSession session;

    // The session is set up but not initialised, so that each test can first lay out the files it
    // needs. The sink keeps a pointer to this Tree, which must therefore stay where it was built.
    Tree()
    {
        program = QDir(root.path()).filePath(QStringLiteral("prog"));
        work = QDir(root.path()).filePath(QStringLiteral("TOUCHTMP"));
        QDir().mkpath(program);
        QDir().mkpath(work);
        session.setProgramFolder(program);
        session.setWorkFolder(work);
        session.setMessageSink([this](const QString &t, int ms) { said.append({t, ms}); });
    }
    // Only joins the path. Nothing is created or checked, so it also serves to name folders that
    // are meant to be missing.
    QString in(const QString &relative) const { return QDir(program).filePath(relative); }
};

const QString kKeyFields = QStringLiteral("UserID:I,KeyID:A20,KeyID1:A1");

} // namespace

namespace QTest {
// QCOMPARE calls this to print the two values when they differ. Qt Test frees the returned text
// with delete[], hence qstrdup() and not a pointer into the temporary string. It has to stand
// before the first comparison of Said values.
template <>
char *toString(const Said &s)
{
    return qstrdup(qPrintable(QStringLiteral("(%1, %2)").arg(s.text).arg(s.closeMs)));
}
} // namespace QTest

// Each test function builds its own Tree, so no folder, message or open table carries over from
// one to the next. The usual order is to make the files, call initialise(), choose the client and
// then the station, and open tables. initialise() needs the key table in the program folder or in
// the source folder, which is why most tests create GP_UserKey.DB even when they are about
// something else.
class TestSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void environmentThatCannotBeUsed_data();
    void environmentThatCannotBeUsed();
    void userKeyCopiedFromTheSourceFolder_data();
    void userKeyCopiedFromTheSourceFolder();
    void userKeyMissingEverywhere();
    void presentUserKeyIsLeftAlone();
    void missingTableMessage_data();
    void missingTableMessage();
    void tablesOfEachFolder();
    void unplainNumbersAreRefused_data();
    void unplainNumbersAreRefused();
    void closeAllClosesEveryTable();
    void lookupReadsAndCloses();
    void lockHeldByAHungProgram();
    void tablePasswordComesFromTheInstallation();
    void eventLogFolder();
};

void TestSession::environmentThatCannotBeUsed_data()
{
    QTest::addColumn<int>("broken");  // 0 work folder missing, 1 no work folder, 2 program folder missing
    QTest::newRow("work folder missing") << 0;
    QTest::newRow("no work folder set") << 1;
    QTest::newRow("program folder missing") << 2;
}

void TestSession::environmentThatCannotBeUsed()
{
    QFETCH(int, broken);
    Tree tree;
    // Each case spoils one condition of an otherwise usable tree. In the last one the folder named
    // was never created.
    if (broken == 0)
        QVERIFY(QDir(tree.work).removeRecursively());
    else if (broken == 1)
        tree.session.setWorkFolder(QString());
    else
        tree.session.setProgramFolder(tree.in(QStringLiteral("missing")));
    QCOMPARE(tree.session.initialise(), DatabaseSession::InitResult::EnvironmentFailed);
    QVERIFY(!tree.session.isActive());
    // Comparing the whole list also proves that the message is given once, not once for each
    // folder checked.
    QCOMPARE(tree.said,
             (QList<Said>{{QStringLiteral("Bei der Initialisierung der Datenbankumgebung ist ein Fehler aufgetreten. Die "
                                          "Ausführung des Programms ist nicht möglich."),
                           10000}}));
}

// The rows differ only in upper and lower case. On a file system that tells the two apart, the
// session has to find the folders and the table by comparing names without regard to case.
void TestSession::userKeyCopiedFromTheSourceFolder_data()
{
    QTest::addColumn<QString>("sourceFolder");
    QTest::addColumn<QString>("rootFolder");
    QTest::addColumn<QString>("tableName");
    QTest::newRow("as written") << QStringLiteral("SOURCEDB") << QStringLiteral("TX_RootFiles") << QStringLiteral("GP_UserKey.DB");
    QTest::newRow("mixed case") << QStringLiteral("SourceDB") << QStringLiteral("Tx_rootFiles") << QStringLiteral("GP_USERKEY.DB");
    QTest::newRow("lower case") << QStringLiteral("sourcedb") << QStringLiteral("tx_rootfiles") << QStringLiteral("gp_userkey.db");
}

void TestSession::userKeyCopiedFromTheSourceFolder()
{
    QFETCH(QString, sourceFolder);
    QFETCH(QString, rootFolder);
    QFETCH(QString, tableName);
    Tree tree;
    const QString source = tree.in(sourceFolder + QLatin1Char('/') + rootFolder);
    QVERIFY(QDir().mkpath(source));
    const QList<Record> rows{{7, QStringLiteral("0112345678901234"), QStringLiteral("F")},
                             {9, QStringLiteral("0198765432109876"), QStringLiteral("F")}};
    QVERIFY(makeTable(source, tableName, kKeyFields, rows, 1));
    // Two near misses that must stay behind: GP_UserKeyAlt.DB starts with the same letters, so a
    // search for the name without its dot would take it too, and GP_USER.DB is simply another
    // table.
    QVERIFY(makeTable(source, QStringLiteral("GP_UserKeyAlt.DB"), kKeyFields));
    QVERIFY(makeTable(source, QStringLiteral("GP_USER.DB"), QStringLiteral("INTNR:I")));
    const QStringList copied = QDir(source).entryList({QStringLiteral("*")}, QDir::Files);
    // Checks the setup itself: without an index file beside the table, the test could not show
    // that the table's companion files are copied along with it.
    QVERIFY(copied.contains(QFileInfo(tableName).completeBaseName() + QStringLiteral(".PX"), Qt::CaseInsensitive));

    QCOMPARE(tree.session.initialise(), DatabaseSession::InitResult::Ready);
    QCOMPARE(tree.said, QList<Said>());
    QVERIFY(tree.session.isActive());
    // The expected files are those of the source folder whose name is GP_UserKey with whatever
    // ending, in their original spelling. Both listings use the same default sorting, so the lists
    // can be compared directly.
    QStringList expected;
    for (const QString &name : copied)
        if (name.startsWith(QStringLiteral("GP_UserKey."), Qt::CaseInsensitive))
            expected.append(name);
    // Hidden files are listed as well, so a temporary file with a leading dot left over from
    // copying would show up here.
    QCOMPARE(QDir(tree.program).entryList(QDir::Files | QDir::Hidden), expected);
    QCOMPARE(readAll(tree.program, QStringLiteral("GP_UserKey.DB")), rows);
    QVERIFY(QFileInfo(tree.in(tableName)).isWritable());
}

void TestSession::userKeyMissingEverywhere()
{
    Tree tree;
    // The source folder is there but empty, so it is the table that is missing and not the
    // environment. That gives UserKeyMissing instead of EnvironmentFailed.
    QVERIFY(QDir().mkpath(tree.in(QStringLiteral("SOURCEDB/TX_RootFiles"))));
    QCOMPARE(tree.session.initialise(), DatabaseSession::InitResult::UserKeyMissing);
    QCOMPARE(tree.said,
             (QList<Said>{{QStringLiteral("Systemdatei (GP_UserKey) konnte nicht angelegt werden. Nicht genügend Rechte?"), 10000}}));
    // The failed attempt must leave no empty or partial key table, which a later start could take
    // for a present one.
    QCOMPARE(QDir(tree.program).entryList(QDir::Files), QStringList());

    // The next initialisation tries again: the file has been put in place meanwhile.
    QVERIFY(makeTable(tree.in(QStringLiteral("SOURCEDB/TX_RootFiles")), QStringLiteral("GP_UserKey.DB"), kKeyFields));
    // Without this the message of the first attempt would still be in the list and spoil the check
    // of the second.
    tree.said.clear();
    QCOMPARE(tree.session.initialise(), DatabaseSession::InitResult::Ready);
    QCOMPARE(tree.said, QList<Said>());
}

// The table in the program folder is written in lower case and still counts as present. The source
// holds a different record, so overwriting would change the rows read back, and a copy under the
// other spelling would appear as a second file in the listing.
void TestSession::presentUserKeyIsLeftAlone()
{
    Tree tree;
    const QList<Record> own{{1, QStringLiteral("01AAAAAAAAAAAA"), QStringLiteral("T")}};
    QVERIFY(makeTable(tree.program, QStringLiteral("gp_userkey.db"), kKeyFields, own));
    const QString source = tree.in(QStringLiteral("SOURCEDB/TX_RootFiles"));
    QVERIFY(QDir().mkpath(source));
    QVERIFY(makeTable(source, QStringLiteral("GP_UserKey.DB"), kKeyFields, {{2, QStringLiteral("x"), QString()}}));
    QCOMPARE(tree.session.initialise(), DatabaseSession::InitResult::Ready);
    QCOMPARE(QDir(tree.program).entryList(QDir::Files), QStringList{QStringLiteral("gp_userkey.db")});
    QCOMPARE(readAll(tree.program, QStringLiteral("gp_userkey.db")), own);
}

// The content is a description for the user and goes into the sentence exactly as given, brackets
// included. It is not the file name.
void TestSession::missingTableMessage_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("message");
    QTest::newRow("clients") << QStringLiteral("Firmenstamm") << QStringLiteral("Die Datei Firmenstamm wurde nicht gefunden. Abbruch!");
    QTest::newRow("users 1") << QStringLiteral("Benutzer-DB (1)") << QStringLiteral("Die Datei Benutzer-DB (1) wurde nicht gefunden. Abbruch!");
    QTest::newRow("users 2") << QStringLiteral("Benutzer-DB (2)") << QStringLiteral("Die Datei Benutzer-DB (2) wurde nicht gefunden. Abbruch!");
    QTest::newRow("stations") << QStringLiteral("Stationsstamm") << QStringLiteral("Die Datei Stationsstamm wurde nicht gefunden. Abbruch!");
    QTest::newRow("rights") << QStringLiteral("Benuterrechte") << QStringLiteral("Die Datei Benuterrechte wurde nicht gefunden. Abbruch!");
    QTest::newRow("user database") << QStringLiteral("Benutzerdatenbank") << QStringLiteral("Die Datei Benutzerdatenbank wurde nicht gefunden. Abbruch!");
}

void TestSession::missingTableMessage()
{
    QFETCH(QString, content);
    QFETCH(QString, message);
    QCOMPARE(DatabaseSession::missingFileText(content), message);
    Tree tree;
    QVERIFY(makeTable(tree.program, QStringLiteral("GP_UserKey.DB"), kKeyFields));
    // The session has to be active, so that the failure below comes from the absent file and not
    // from a session that opens nothing.
    QCOMPARE(tree.session.initialise(), DatabaseSession::InitResult::Ready);
    // An Opened tests false when there is no usable table. The missing flag then tells an absent
    // file from one that exists but could not be opened, and message holds the text for the user.
    const DatabaseSession::Opened opened =
        tree.session.openTable(DatabaseSession::Folder::Program, QStringLiteral("GP_FSTAMM.DB"), content);
    QVERIFY(!opened);
    QVERIFY(opened.missing);
    QCOMPARE(opened.message, message);
}

void TestSession::tablesOfEachFolder()
{
    Tree tree;
    QVERIFY(makeTable(tree.program, QStringLiteral("GP_UserKey.DB"), kKeyFields));
    QVERIFY(QDir().mkpath(tree.in(QStringLiteral("1/4"))));
    QVERIFY(QDir().mkpath(tree.in(QStringLiteral("1/2"))));
    // Created as GP_STATIONEN.DB and opened below as GP_Stationen.DB: file names are matched
    // without regard to case here too.
    QVERIFY(makeTable(tree.in(QStringLiteral("1")), QStringLiteral("GP_STATIONEN.DB"), QStringLiteral("INR:I,KBZ:A10"), {{4, QStringLiteral("Nord")}}));
    QVERIFY(makeTable(tree.in(QStringLiteral("1/4")), QStringLiteral("PD_Vital.DB"), QStringLiteral("BNR:I")));
    QVERIFY(makeTable(tree.in(QStringLiteral("1/2")), QStringLiteral("PD_Leistkatalog.DB"), QStringLiteral("LNR:I")));
    QCOMPARE(tree.session.initialise(), DatabaseSession::InitResult::Ready);

    // No station yet: its tables are not there to open.
    QVERIFY(tree.session.openTable(DatabaseSession::Folder::Station, QStringLiteral("PD_Vital.DB"), QStringLiteral("Vitalwerte")).missing);

    // The client comes first because the station's folder lies inside the client's: client 1 and
    // station 4 give 1/4 below the program folder.
    QVERIFY(tree.session.setClient(QStringLiteral("1")));
    QVERIFY(tree.session.setStation(QStringLiteral("4")));
    QCOMPARE(tree.session.folder(DatabaseSession::Folder::Client), tree.in(QStringLiteral("1")));
    QCOMPARE(tree.session.folder(DatabaseSession::Folder::Station), tree.in(QStringLiteral("1/4")));
    // As long as no catalogue station is set, the catalogue folder follows the current station.
    QCOMPARE(tree.session.folder(DatabaseSession::Folder::Catalogue), tree.in(QStringLiteral("1/4")));
    QCOMPARE(tree.session.folder(DatabaseSession::Folder::Work), tree.work);

    const auto stations = tree.session.openTable(DatabaseSession::Folder::Client, QStringLiteral("GP_Stationen.DB"));
    QVERIFY2(stations, qPrintable(stations.message));
    QVERIFY(stations.table->first());
    QCOMPARE(stations.table->value(QStringLiteral("KBZ")).toString(), QStringLiteral("Nord"));
    QVERIFY(tree.session.openTable(DatabaseSession::Folder::Station, QStringLiteral("PD_Vital.DB")));
    // The catalogue table exists only in 1/2, while the catalogue folder is still 1/4. It is found
    // once station 2 is set as the catalogue station.
    QVERIFY(tree.session.openTable(DatabaseSession::Folder::Catalogue, QStringLiteral("PD_Leistkatalog.DB")).missing);

    // The client shares the first station's catalogue.
    QVERIFY(tree.session.setCatalogueStation(QStringLiteral("2")));
    QVERIFY(tree.session.openTable(DatabaseSession::Folder::Catalogue, QStringLiteral("PD_Leistkatalog.DB")));
    // An empty number is accepted here and takes the setting back, so the catalogue follows the
    // station again.
    QVERIFY(tree.session.setCatalogueStation(QString()));
    QCOMPARE(tree.session.folder(DatabaseSession::Folder::Catalogue), tree.in(QStringLiteral("1/4")));

    // Another client forgets the station of the one before.
    QVERIFY(tree.session.setClient(QStringLiteral("3")));
    QCOMPARE(tree.session.folder(DatabaseSession::Folder::Station), QString());
}

// Client and station numbers become parts of a path, so whatever could lead elsewhere is refused:
// dots, both kinds of slash, a drive letter. A trailing blank or line feed is refused as well. The
// line feed deserves its own row because a regular expression ending in $ would let it through.
void TestSession::unplainNumbersAreRefused_data()
{
    QTest::addColumn<QString>("number");
    QTest::newRow("empty") << QString();
    QTest::newRow("parent") << QStringLiteral("..");
    QTest::newRow("current") << QStringLiteral(".");
    QTest::newRow("up and across") << QStringLiteral("../other");
    QTest::newRow("slash") << QStringLiteral("1/2");
    QTest::newRow("backslash") << QStringLiteral("1\\..\\..");
    QTest::newRow("drive") << QStringLiteral("C:");
    QTest::newRow("absolute") << QStringLiteral("/etc");
    QTest::newRow("trailing blank") << QStringLiteral("1 ");
    QTest::newRow("line feed") << QStringLiteral("1\n");
}

void TestSession::unplainNumbersAreRefused()
{
    QFETCH(QString, number);
    Tree tree;
    QVERIFY(!DatabaseSession::isPlainName(number));
    // Valid numbers are set first, so the checks further down can show that a refused number
    // leaves the earlier choice as it was.
    QVERIFY(tree.session.setClient(QStringLiteral("1")));
    QVERIFY(tree.session.setStation(QStringLiteral("4")));
    QVERIFY(!tree.session.setStation(number));
    // For the catalogue station an empty number is a valid reset, so the empty row tries two dots
    // in its place.
    QVERIFY(!tree.session.setCatalogueStation(number.isEmpty() ? QStringLiteral("..") : number));
    // A refused client must not drop the station either, although an accepted one does.
    QVERIFY(!tree.session.setClient(number));
    QCOMPARE(tree.session.folder(DatabaseSession::Folder::Client), tree.in(QStringLiteral("1")));
    QCOMPARE(tree.session.folder(DatabaseSession::Folder::Station), tree.in(QStringLiteral("1/4")));

    // A file name that leads out of its folder is not opened, even where a table lies.
    QVERIFY(makeTable(tree.program, QStringLiteral("GP_UserKey.DB"), kKeyFields));
    // This table lies one level above the program folder. In the row with two dots the path built
    // below would really reach it, so only the check of the name can keep it shut.
    QVERIFY(makeTable(tree.root.path(), QStringLiteral("GP_USER.DB"), QStringLiteral("INTNR:I")));
    QCOMPARE(tree.session.initialise(), DatabaseSession::InitResult::Ready);
    const auto opened = tree.session.openTable(DatabaseSession::Folder::Program, number + QStringLiteral("/GP_USER.DB"));
    QVERIFY(!opened);
    QVERIFY(opened.missing);
}

void TestSession::closeAllClosesEveryTable()
{
    Tree tree;
    QVERIFY(makeTable(tree.program, QStringLiteral("GP_UserKey.DB"), kKeyFields));
    QVERIFY(makeTable(tree.program, QStringLiteral("GP_USER.DB"), QStringLiteral("INTNR:I,KBZ:A10")));
    QVERIFY(QDir().mkpath(tree.in(QStringLiteral("1/4"))));
    QVERIFY(makeTable(tree.in(QStringLiteral("1")), QStringLiteral("GP_BTRSTAMM.DB"), QStringLiteral("INTNR:I")));
    QVERIFY(makeTable(tree.in(QStringLiteral("1/4")), QStringLiteral("PD_Berichte.DB"), QStringLiteral("BNR:I")));
    QCOMPARE(tree.session.initialise(), DatabaseSession::InitResult::Ready);
    QVERIFY(tree.session.setClient(QStringLiteral("1")));
    QVERIFY(tree.session.setStation(QStringLiteral("4")));

    // Holding the pointers keeps the tables alive past closeAll(), so the test can ask each one
    // whether it was closed.
    QList<std::shared_ptr<PxTable>> tables;
    tables.append(tree.session.openTable(DatabaseSession::Folder::Program, QStringLiteral("GP_USER.DB")).table);
    tables.append(tree.session.openTable(DatabaseSession::Folder::Program, QStringLiteral("GP_UserKey.DB")).table);
    tables.append(tree.session.openTable(DatabaseSession::Folder::Client, QStringLiteral("GP_BTRSTAMM.DB")).table);
    tables.append(tree.session.openTable(DatabaseSession::Folder::Station, QStringLiteral("PD_Berichte.DB")).table);
    {
        // A table its owner has already dropped must not trouble closeAll().
        auto dropped = tree.session.openTable(DatabaseSession::Folder::Station, QStringLiteral("PD_Berichte.DB")).table;
        QVERIFY(dropped);
    }
    for (const auto &t : tables)
        QVERIFY(t && t->isOpen());

    FieldList fields;
    QString error;
    QVERIFY(parseFieldList(QStringLiteral("INTNR:I,Name:A40"), &fields, &error));
    const QStringList workNames{QStringLiteral("BTRInfoFile"), QStringLiteral("VitalTempTable"), QStringLiteral("ANWInMemTAB")};
    for (const QString &name : workNames) {
        // A work table needs its fields before open() and is open before the index is added. The
        // record and the active index are there to give closeAll() something to clear away.
        auto work = tree.session.workTable(name);
        work->setFields(fields);
        QVERIFY(work->open());
        work->addIndex(QStringLiteral("ByName"), {QStringLiteral("Name")});
        QVERIFY(work->setIndexName(QStringLiteral("ByName")));
        QVERIFY(work->append());
        QVERIFY(work->setValue(0, 1));
        QVERIFY(work->post());
    }
    // Asking twice for the same name gives the same object, so separate parts of the program can
    // share a work table by its name alone.
    QCOMPARE(tree.session.workTable(QStringLiteral("BTRInfoFile")), tree.session.workTable(QStringLiteral("BTRInfoFile")));

    tree.session.closeAll();

    for (const auto &t : tables)
        QVERIFY(!t->isOpen());
    QVERIFY(!tree.session.isActive());
    // After closeAll() a work table can be opened again without another setFields(), but it is
    // empty and no longer knows the index. The records of one login are thus not seen in the next.
    for (const QString &name : workNames) {
        auto work = tree.session.workTable(name);
        QVERIFY(!work->isOpen());
        QVERIFY(work->open());
        QVERIFY(work->isEmpty());
        QVERIFY(!work->setIndexName(QStringLiteral("ByName")));
    }

    // Until the next login initialises it again, nothing opens.
    QVERIFY(!tree.session.openTable(DatabaseSession::Folder::Program, QStringLiteral("GP_USER.DB")));
    QCOMPARE(tree.session.initialise(), DatabaseSession::InitResult::Ready);
    QVERIFY(tree.session.openTable(DatabaseSession::Folder::Program, QStringLiteral("GP_USER.DB")));
}

void TestSession::lookupReadsAndCloses()
{
    Tree tree;
    QVERIFY(makeTable(tree.program, QStringLiteral("GP_UserKey.DB"), kKeyFields));
    QVERIFY(makeTable(tree.program, QStringLiteral("GP_USER.DB"), QStringLiteral("INTNR:I,KBZ:A10"),
                      {{5, QStringLiteral("HM")}, {6, QStringLiteral("AB")}}));
    QCOMPARE(tree.session.initialise(), DatabaseSession::InitResult::Ready);

    QString name;
    // Kept only to show that the function was called. The table belongs to the lookup and is
    // closed when it returns, so the pointer must not be followed afterwards.
    PxTable *seen = nullptr;
    QString message;
    // The function runs before lookup() returns, which is why it may capture local variables by
    // reference. What it needs from the table has to be copied out, as name is here.
    QVERIFY(tree.session.lookup(
        DatabaseSession::Folder::Program, QStringLiteral("gp_user.db"),
        [&](PxTable &table) {
            seen = &table;
            if (table.locate(QStringLiteral("INTNR"), 6))
                name = table.value(QStringLiteral("KBZ")).toString();
        },
        &message));
    QCOMPARE(name, QStringLiteral("AB"));
    QVERIFY(seen != nullptr);

    // With no table there is nothing to hand out, so the function must not run at all. QFAIL
    // inside it would only leave the lambda, but it still marks the test as failed.
    QVERIFY(!tree.session.lookup(DatabaseSession::Folder::Program, QStringLiteral("GP_USER2.DB"),
                                 [&](PxTable &) { QFAIL("a missing table was handed out"); }, &message,
                                 QStringLiteral("Benutzer-DB (2)")));
    QCOMPARE(message, QStringLiteral("Die Datei Benutzer-DB (2) wurde nicht gefunden. Abbruch!"));
}

// A table that a hung program holds locked: the session gives up after its set wait
// with the engine's text naming the table, and the nurse's text says it in German.
void TestSession::lockHeldByAHungProgram()
{
    Tree tree;
    QVERIFY(makeTable(tree.program, QStringLiteral("GP_UserKey.DB"), kKeyFields));
    QVERIFY(makeTable(tree.program, QStringLiteral("GP_USER.DB"), QStringLiteral("INTNR:I,KBZ:A10"), {{5, QStringLiteral("HM")}}));
    QCOMPARE(tree.session.initialise(), DatabaseSession::InitResult::Ready);
    // A second descriptor in this same process plays the hung program. That works only because the
    // lock belongs to the open file and not to the process; a lock owned by the process would not
    // hold up its own session.
    const int hung = ::open(QFile::encodeName(QDir(tree.program).filePath(QStringLiteral("GP_USER.DB"))).constData(), O_RDWR);
    QVERIFY(hung >= 0);
    QString error;
    QVERIFY(RangeLock::lock(hung, kTableLockOffset, 1, RangeLock::Mode::Exclusive, false, &error));
    // A short wait keeps the test quick, since the lock is not released until openTable() has
    // given up.
    tree.session.setLockWait(200);
    const DatabaseSession::Opened opened = tree.session.openTable(DatabaseSession::Folder::Program, QStringLiteral("GP_USER.DB"));
    QVERIFY(!opened);
    // The engine's text starts with the table's name, and userText() carries that name over into
    // the German sentence. Changing the wording or the start of the engine's text can therefore
    // break the translation.
    QVERIFY2(opened.engineError.startsWith(QLatin1String("GP_USER.DB: "))
                 && opened.engineError.contains(QLatin1String("locked by another program")),
             qPrintable(opened.engineError));
    // The message of a failed opening stays general. The reason, here the lock, is told only by
    // passing engineError through userText().
    QCOMPARE(opened.message, DatabaseSession::cannotOpenText(QStringLiteral("GP_USER.DB")));
    QCOMPARE(DatabaseSession::userText(opened.engineError),
             QStringLiteral("Die Tabelle GP_USER.DB ist gerade von einem anderen Programm gesperrt. Es wurde nichts "
                            "gespeichert. Bitte in einem Moment noch einmal versuchen."));
    ::close(hung);
    // Closing the descriptor released the lock. The same session can now open the table, without
    // being initialised again after the failure.
    QVERIFY(tree.session.openTable(DatabaseSession::Folder::Program, QStringLiteral("GP_USER.DB")));
}

void TestSession::tablePasswordComesFromTheInstallation()
{
    Tree tree;
    QVERIFY(makeTable(tree.program, QStringLiteral("GP_UserKey.DB"), kKeyFields));
    FieldList fields;
    QString error;
    QVERIFY(parseFieldList(QStringLiteral("INTNR:I"), &fields, &error));
    paradox::CreateOptions options;
    options.password = QByteArrayLiteral("abcdef");
    // Created directly through PxTable because the table needs a password in its options. The key
    // table has none, so initialise() works before a password is set.
    QVERIFY2(PxTable::create(tree.program, QStringLiteral("GP_USER.DB"), fields, options, &error), qPrintable(error));
    QCOMPARE(tree.session.initialise(), DatabaseSession::InitResult::Ready);

    tree.session.setPassword(QByteArrayLiteral("zzzzzz"));
    const auto wrong = tree.session.openTable(DatabaseSession::Folder::Program, QStringLiteral("GP_USER.DB"));
    QVERIFY(!wrong);
    // A wrong password is not a missing file: the user must not be told that a table is absent
    // when it is there.
    QVERIFY(!wrong.missing);
    QVERIFY(!wrong.message.isEmpty());

    // The new password holds for the next openTable(); the session need not be initialised again.
    tree.session.setPassword(QByteArrayLiteral("abcdef"));
    const auto right = tree.session.openTable(DatabaseSession::Folder::Program, QStringLiteral("GP_USER.DB"));
    QVERIFY2(right, qPrintable(right.message));
}

void TestSession::eventLogFolder()
{
    Tree tree;
    // Without a client there is no place for the log folder, so the answer is an empty path. None
    // of the calls in this test needs an initialised session.
    QCOMPARE(tree.session.prepareEventLogFolder(), QString());
    QVERIFY(QDir().mkpath(tree.in(QStringLiteral("1"))));
    QVERIFY(tree.session.setClient(QStringLiteral("1")));
    QCOMPARE(tree.session.prepareEventLogFolder(), tree.in(QStringLiteral("1/EventLog")));
    QVERIFY(QFileInfo(tree.in(QStringLiteral("1/EventLog"))).isDir());

    // A folder that came from Windows in another case is the same folder.
    QVERIFY(QDir().mkpath(tree.in(QStringLiteral("2/EVENTLOG"))));
    QVERIFY(tree.session.setClient(QStringLiteral("2")));
    // The path comes back in the spelling found on disk. A fixed spelling would create a second
    // folder next to the first and split the log between them.
    QCOMPARE(tree.session.prepareEventLogFolder(), tree.in(QStringLiteral("2/EVENTLOG")));

    // A client whose folder is missing gets no log folder made for it out of nothing.
    QVERIFY(tree.session.setClient(QStringLiteral("9")));
    QCOMPARE(tree.session.prepareEventLogFolder(), QString());
    // Only the last folder of the path may be created. Making the whole path would turn a mistyped
    // or removed client into an empty one.
    QVERIFY(!QFileInfo::exists(tree.in(QStringLiteral("9"))));
}

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
