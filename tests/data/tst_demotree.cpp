// The demo tree as the terminal will meet it: every table sound and readable by our
// engine, the fields the pages rely on present with fitting types, and the numbers
// that tie the tables together pointing at rows that exist.
#include "demotree.h"
#include "fixtures.h"

#include "calendar/calendardates.h"
#include "calendar/holidays.h"
#include "users/telegramreceiver.h"
#include "calendar/presence.h"
#include "data/paradox/pxfile.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"

#include <QDir>
#include <QImageReader>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace trovix;
using data::FieldType;
using data::Value;
using data::paradox::PxFile;

namespace {

// A Thursday in the middle of a month: absences around it stay inside the month.
const QDate kToday(2025, 3, 13);

using Row = QHash<QString, Value>;     // by upper-cased field name

// Opens the table read-only and walks it from first() to eof, one hash per record keyed by
// upper-cased field name. A table that cannot be opened leaves a warning in the output and gives
// an empty list, not a test failure, so a test that loops over the rows has to make sure elsewhere
// that there were some.
QList<Row> readRows(const QString &folder, const QString &fileName, const QByteArray &password = {})
{
    data::PxTable table;
    data::PxTable::OpenOptions options;
    options.password = password;
    options.readOnly = true;
    QList<Row> rows;
    if (!table.open(folder, fileName, options)) {
        qWarning("%s: %s", qPrintable(fileName), qPrintable(table.lastError()));
        return rows;
    }
    for (bool ok = table.first(); ok && !table.eof(); ok = table.next()) {
        Row row;
        // fields() and value() share the index i, so a name and its value come from the same
        // column. Two names that differ only in case would share one hash entry, the later column
        // winning.
        for (int i = 0; i < table.fields().size(); ++i)
            row.insert(table.fields()[i].name.toUpper(), table.value(i));
        rows << row;
    }
    return rows;
}

// The name is upper-cased to match the keys readRows makes, so callers may write it as the table
// spells it. A field that is missing and one without a value both come back as an empty text;
// where the difference matters, the tests look at the Value itself with isValid().
QString str(const Row &row, const char *field)
{
    return row.value(QString::fromLatin1(field).toUpper()).toString();
}

// A missing field, a null and a text that is no number all become 0. As 0 is a real station number
// in the residents table, presence has to be checked apart from this where it counts.
int num(const Row &row, const char *field)
{
    return row.value(QString::fromLatin1(field).toUpper()).toInt();
}

// Null and missing read as false; the shift and switch checks therefore ask isValid() on the raw
// value before or instead of calling this.
bool flag(const Row &row, const char *field)
{
    return row.value(QString::fromLatin1(field).toUpper()).toBool();
}

// The distinct numbers of a column. Besides lookups it serves as a uniqueness test: when the set
// is as large as the row list, no number occurs twice. Nulls enter it as 0.
QSet<int> column(const QList<Row> &rows, const char *field)
{
    QSet<int> out;
    for (const Row &r : rows)
        out.insert(num(r, field));
    return out;
}

// The same for texts, compared with case as stored. Empty fields put one empty string into the
// set.
QSet<QString> textColumn(const QList<Row> &rows, const char *field)
{
    QSet<QString> out;
    for (const Row &r : rows)
        out.insert(str(r, field));
    return out;
}

} // namespace

// Builds one demo tree in initTestCase and lets the slots read it back, through readRows for
// values and through PxFile for headers, field types and the engine's own check. The slots share
// m_root and leave its tables as built; those that encrypt, replace, run the tool or insert
// records work in temporary folders of their own. Slots ending in _data feed the slot of the same
// name, which Qt Test runs once per row.
class TestDemoTree : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void tableIsSound_data();
    void tableIsSound();
    void fieldsFit_data();
    void fieldsFit();
    void userTablesReferToUsers();
    void keyTextsCarryTheirCheckByte();
    void rightsReferToUsersAndClients();
    void clientAccessFollowsTheRule();
    void nurseHasWhatThePagesNeed();
    void qualificationsAreKnown();
    void stationsHaveFoldersAndShifts();
    void numberRangesPresent();
    void residentsAreBelievable();
    void careLevelsCoverResidents();
    void markersBelongToResidentsOfTheStation();
    void someoneIsAbsentOnEachStation();
    void attendanceCalendarOfTheTree();
    void catalogueHangsTogether();
    void everyServiceHasADurationToday();
    void documentationTablesStartEmpty();
    void serviceTablesCarryTheirDateIndex_data();
    void serviceTablesCarryTheirDateIndex();
    void growingTablesHaveRoom_data();
    void growingTablesHaveRoom();
    void idleScreenPicturesReadable();
    void helpPagesPresent();
    void demoNotesListTheUsers();
    void encryptedTree();
    void secondBuildRefusedUnlessReplacing();
    void replaceFindsTablesWhateverTheirCase();
    void toolBuildsAndRefuses();
    void tableWithADescendingIndex();

private:
    // Translates the "kind" column of the data-driven tests into a folder of the shared tree.
    QString folder(const QString &kind) const;

    // Owns the folder on disk: the tree below it is deleted when this object goes, so m_root must
    // not be used beyond the life of the test object.
    QTemporaryDir m_dir;
    QString m_root;
};

// The data functions can name folders by a plain word because the path is worked out when the test
// itself runs. An unknown word gives an empty path, and the search for the table then shows the
// mistake.
QString TestDemoTree::folder(const QString &kind) const
{
    if (kind == QLatin1String("program"))
        return m_root;
    if (kind == QLatin1String("client"))
        return demo::clientFolder(m_root, 1);
    if (kind == QLatin1String("station1"))
        return demo::stationFolder(m_root, 1, 1);
    if (kind == QLatin1String("station2"))
        return demo::stationFolder(m_root, 1, 2);
    return {};
}

// Qt Test runs this before the other slots and runs none of them if it fails, so they may take a
// complete tree for granted. The date is fixed to kToday: ages, absences, care levels and prices
// are all judged against that day and must not shift with the clock.
void TestDemoTree::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A subfolder that does not exist yet, so the builder has to make the root itself. The folder
    // above it stays free and later serves as the session's work folder.
    m_root = QDir(m_dir.path()).filePath(QStringLiteral("Kurvanto"));
    demo::DemoTreeOptions options;
    options.today = kToday;
    QString error;
    QStringList created;
    QVERIFY2(demo::buildDemoTree(m_root, options, &error, &created), qPrintable(error));
    // The builder reports full paths, not names relative to the root; the comparison depends on
    // that.
    QVERIFY(created.contains(QDir(m_root).filePath(QStringLiteral("DEMO.txt"))));
}

// One row per table: where it lies, its exact number of key fields (0 for a table without a key)
// and the fewest records it may hold. The counts are floors, so the demo data can grow without
// touching this list.
void TestDemoTree::tableIsSound_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("keyFields");
    QTest::addColumn<int>("minRecords");

    QTest::newRow("GP_USER") << "program" << "GP_USER.DB" << 1 << 2;
    QTest::newRow("GP_USER2") << "program" << "GP_USER2.DB" << 1 << 1;
    QTest::newRow("GP_USERID") << "program" << "GP_USERID.DB" << 2 << 2;
    QTest::newRow("GP_UserKey") << "program" << "GP_UserKey.DB" << 0 << 2;
    QTest::newRow("GP_FSTAMM") << "program" << "GP_FSTAMM.DB" << 1 << 1;
    QTest::newRow("GP_Stationen") << "client" << "GP_Stationen.DB" << 1 << 2;
    QTest::newRow("GP_AutoWerte") << "client" << "GP_AutoWerte.DB" << 1 << 2;
    QTest::newRow("GP_BTRSTAMM") << "client" << "GP_BTRSTAMM.DB" << 1 << 12;
    QTest::newRow("GP_PSTUFEN") << "client" << "GP_PSTUFEN.DB" << 0 << 10;
    QTest::newRow("GP_ANWFORMEN") << "client" << "GP_ANWFORMEN.DB" << 1 << 3;
    QTest::newRow("GP_Anwesen") << "client" << "GP_Anwesen.DB" << 1 << 2;
    QTest::newRow("GP_EAZeiten") << "client" << "GP_EAZeiten.DB" << 1 << 2;
    QTest::newRow("GP_Kalender_SYS") << "client" << "GP_Kalender_SYS.DB" << 0 << 10;
    QTest::newRow("GP_Kalender") << "client" << "GP_Kalender.DB" << 0 << 1;
    for (const char *station : {"station1", "station2"}) {
        const QString s = QString::fromLatin1(station);
        // Puts the station in front of the table's name, as in "station2 PD_VITAL", so that the
        // two passes of the loop do not give the same tag twice. Qt Test copies the tag, so the
        // temporary text behind qPrintable may go at the end of the statement.
        auto row = [&](const char *table) -> QTestData & { return QTest::newRow(qPrintable(s + QLatin1Char(' ') + QLatin1String(table))); };
        row("PD_Kennzeichen") << s << "PD_Kennzeichen.DB" << 1 << 2;
        row("PD_Qualifikationen") << s << "PD_Qualifikationen.DB" << 0 << 4;
        row("PD_Leistgruppen") << s << "PD_Leistgruppen.DB" << 1 << 4;
        row("PD_Leistkatalog") << s << "PD_Leistkatalog.DB" << 1 << 15;
        row("PD_LstOptions") << s << "PD_LstOptions.DB" << 1 << 15;
        row("PD_Leistpreise") << s << "PD_Leistpreise.DB" << 2 << 15;
        row("PD_PFLNachweis") << s << "PD_PFLNachweis.DB" << 1 << 0;
        row("PD_StornoInfo") << s << "PD_StornoInfo.DB" << 1 << 0;
        // The care plan is asked for at station 1 alone. A floor of 0 for station 2 lets its table
        // be empty but does not demand it.
        row("PD_PflegPlanV3M") << s << "PD_PflegPlanV3M.DB" << 1 << (s == QLatin1String("station1") ? 6 : 0);
        row("PD_PflegPlanV3D") << s << "PD_PflegPlanV3D.DB" << 0 << (s == QLatin1String("station1") ? 12 : 0);
    }
}

void TestDemoTree::tableIsSound()
{
    QFETCH(QString, kind);
    QFETCH(QString, table);
    QFETCH(int, keyFields);
    QFETCH(int, minRecords);

    // findFile is asked with the expected spelling but may return another one, which is why the
    // name it found is compared once more below.
    const QString path = PxFile::findFile(folder(kind), table);
    QVERIFY2(!path.isEmpty(), qPrintable(table + QStringLiteral(" is missing")));
    // The main program looks for these names; our engine would find any case, Windows' BDE too,
    // but a person reading the folder should see the names the main program writes.
    QCOMPARE(QFileInfo(path).fileName(), table);
    PxFile file;
    QString error;
    QVERIFY2(file.open(path, false, {}, &error), qPrintable(error));
    // check() returns its findings as texts, an empty list meaning none; joining them puts the
    // whole list into the failure message.
    const QStringList faults = file.check();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    QCOMPARE(int(file.header().codePage), 1252);
    QCOMPARE(int(file.header().keyFields), keyFields);
    // The shared tree is built without a password, so the header must say 0. encryptedTree looks
    // at the opposite case.
    QCOMPARE(file.header().encryption, quint32(0));
    QVERIFY(int(file.header().numRecords) >= minRecords);
    // Compares the header's count with the records reached by walking the table through PxTable. A
    // record missing from the walk shows here, and so does a failed open, since readRows then
    // gives 0 rows against the header's number.
    QCOMPARE(int(readRows(folder(kind), table).size()), int(file.header().numRecords));
}

// Expected fields as "NAME:TYPE": a Paradox letter, "A<n>" for alpha of at least n
// characters, or "int" where any integer type serves.
void TestDemoTree::fieldsFit_data()
{
    // Lists the fields the pages rely on, not whole tables: a table may hold further fields, and
    // the order of the items means nothing.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("fields");

    QTest::newRow("GP_USER") << "program" << "GP_USER.DB"
                             << "INTNR:int,KBZ:A3,BenutzerKennung:A20,PASS:A8,BIS:D,AKTIV:A1,Name:A30,Vorname:A30,"
                                "F1:A1,F2:A1,F3:A1,F4:A1,F5:A1,LASTMAND:A1,LASTSTAT:A1,Qualifikation:A30";
    QString f6to25;
    // Each piece starts with its comma, so the result can be appended straight to "UserID:int": it
    // becomes "UserID:int,F6:A1,F7:A1" and so on up to F25.
    for (int i = 6; i <= 25; ++i)
        f6to25 += QStringLiteral(",F%1:A1").arg(i);
    QTest::newRow("GP_USER2") << "program" << "GP_USER2.DB" << QStringLiteral("UserID:int") + f6to25;
    QString rights = QStringLiteral("Mandant:int,USERID:int");
    // The rights are columns whose names are plain numbers, so 7 becomes the item "7:int".
    // rightsReferToUsersAndClients looks the values up by the same decimal text.
    for (int right : {7, 22, 24, 26, 27, 29, 30, 32, 33, 35, 41, 52, 67, 80, 81, 104})
        rights += QStringLiteral(",%1:int").arg(right);
    QTest::newRow("GP_USERID") << "program" << "GP_USERID.DB" << rights;
    QTest::newRow("GP_UserKey") << "program" << "GP_UserKey.DB" << "UserID:int,KeyID:A18,KeyID1:A1";
    QTest::newRow("GP_FSTAMM") << "program" << "GP_FSTAMM.DB" << "ENR:int,KBZ:A20,EART:A10";

    QString station = QStringLiteral(
        "INR:A1,STATNR:A1,KBZ:A20,TELEFON:A10,FRUEHVERW:L,TAGVERW:L,SPAETVERW:L,NACHTVERW:L,"
        "FRUEHVON:A5,FRUEHBIS:A5,TAGVON:A5,TAGBIS:A5,Spaetvon:A5,Spaetbis:A5,Nachtvon:A5,Nachtbis:A5,"
        "FRUEHCOLOR:A10,TAGCOLOR:A10,SPAETCOLOR:A10,NACHTCOLOR:A10,"
        "Morgens_Von:T,Morgens_Bis:T,Mittags_Von:T,Mittags_Bis:T,Abends_Von:T,Abends_Bis:T,Nachts_Von:T,Nachts_Bis:T");
    for (int i = 1; i <= 20; ++i)
        station += QStringLiteral(",KZ%1:L").arg(i);
    QTest::newRow("GP_Stationen") << "client" << "GP_Stationen.DB" << station;
    QTest::newRow("GP_AutoWerte") << "client" << "GP_AutoWerte.DB" << "Range:int,Value:int,PrevValue:int";
    QTest::newRow("GP_BTRSTAMM") << "client" << "GP_BTRSTAMM.DB"
                                 << "INTNR:int,BNR:int,NAME:A40,Vorname:A40,KBZ:A40,Strasse:A40,PLZ:A5,Ort:A40,"
                                    "GESCHLECHT:A1,GEBDAT:D,ZIMMER:A25,VersStatus:A10,VersStatus2:A10,STATION:int,"
                                    "AKTIV:L,EDAT:D,ADAT:D,Anw_Werk:A4,Anw_SaSo:A4,AusGrund:A20";
    QTest::newRow("GP_PSTUFEN") << "client" << "GP_PSTUFEN.DB" << "BNR:int,VON:D,BIS:D,PSTUFE:A10";
    QTest::newRow("GP_ANWFORMEN") << "client" << "GP_ANWFORMEN.DB" << "KBZ:A4,Name:A20,KalPos:L";
    QString days = QStringLiteral("BNR:int,JAHR:int,Monat:A9,Monatszahl:int");
    // The day is padded to two digits: 1 gives "Tag01", 31 gives "Tag31". The presence tests build
    // the same names, so a change of the padding has to be made there too.
    for (int d = 1; d <= 31; ++d)
        days += QStringLiteral(",Tag%1:A4").arg(d, 2, 10, QLatin1Char('0'));
    QTest::newRow("GP_Anwesen") << "client" << "GP_Anwesen.DB" << days;
    QTest::newRow("GP_EAZeiten") << "client" << "GP_EAZeiten.DB"
                                 << "INTNR:int,BNR:int,EDAT:D,ADAT:D,Anw_Werk:A4,Anw_SaSo:A4,EinGrund:A20,AusGrund:A20";
    // Both holiday tables must have the same layout because readHolidayRules reads the one as well
    // as the other.
    for (const char *holidays : {"GP_Kalender_SYS.DB", "GP_Kalender.DB"})
        QTest::newRow(holidays) << "client" << holidays << "AKTIV:L,NAME:A30,Berechnung:L,Formel:A6,Berechnungsbasis:A2";

    QString markers = QStringLiteral("BNR:int");
    for (int w = 1; w <= 8; ++w)
        markers += QStringLiteral(",W%1:L").arg(w);
    for (const char *s : {"station1", "station2"}) {
        const QString kind = QString::fromLatin1(s);
        auto row = [&](const char *table) -> QTestData & {
            return QTest::newRow(qPrintable(kind + QLatin1Char(' ') + QLatin1String(table)));
        };
        row("PD_Kennzeichen") << kind << "PD_Kennzeichen.DB" << markers;
        row("PD_Qualifikationen") << kind << "PD_Qualifikationen.DB" << "Name:A20,Wertigkeit:int";
        row("PD_Leistgruppen") << kind << "PD_Leistgruppen.DB" << "INTNR:int,LstGrpName:A20";
        row("PD_Leistkatalog") << kind << "PD_Leistkatalog.DB"
                               << "INTNR:int,KBZ:A20,LSTNR:int,LSTGRUPPE:A20,VerKnuepf:A10,Qualifikation:A20,"
                                  "STORNOID:A12";
        row("PD_LstOptions") << kind << "PD_LstOptions.DB"
                             << "LstNr:int,KZ1:L,KZ2:L,KZ3:L,KZ4:L,KZ5:L,KZ6:L,Strg1:A2,Strg2:A20,Strg5:A1";
        row("PD_Leistpreise") << kind << "PD_Leistpreise.DB" << "LeistNr:int,Datum:D,DauerPlan:int,DauerRech:int";
        // INTNR is listed as "+", not "int": the table hands out this number itself, and the check
        // for "int" turns an auto-increment field down.
        row("PD_PFLNachweis") << kind << "PD_PFLNachweis.DB"
                              << "INTNR:+,BNR:int,DATUM:D,KUERZEL:A40,Anzahl:int,Lstnr:int,LstName:A60,Schicht:A40,"
                                 "SchichtColor:A30,Verknuepf:A40,Beginn:T,Dauer:int,Erledvon:A40,LKZ:A1,LoeschVon:A3,"
                                 "LoeschGrund:A40,INTLSTNR:int,SchichtIDX:A2,KBZ:A40,Individual:M,Grad:int,"
                                 "STORNOID:A12";
        row("PD_StornoInfo") << kind << "PD_StornoInfo.DB" << "INTNR:+,Datum:D,PGMName:A30,Kuerzel:A40,Grund:A40";
    }
}

void TestDemoTree::fieldsFit()
{
    QFETCH(QString, kind);
    QFETCH(QString, table);
    QFETCH(QString, fields);

    PxFile file;
    QString error;
    QVERIFY2(file.open(PxFile::findFile(folder(kind), table), false, {}, &error), qPrintable(error));
    const data::FieldList actual = file.fieldDefs();
    for (const QString &item : fields.split(QLatin1Char(','))) {
        // Splits an item at its colon: "KBZ:A3" gives the name "KBZ" and the type "A3". Neither a
        // comma nor a colon may therefore occur in a field name of the list.
        const QString name = item.section(QLatin1Char(':'), 0, 0);
        const QString type = item.section(QLatin1Char(':'), 1);
        const int index = data::indexOfField(actual, name);
        QVERIFY2(index >= 0, qPrintable(table + QStringLiteral(" lacks ") + name));
        const data::FieldDef &def = actual[index];
        // Names are found without regard to case, but the main program's spelling is kept.
        QCOMPARE(def.name, name);
        if (type == QLatin1String("int")) {
            // Short, long and other integer types serve alike, but not auto-increment: a number
            // assigned by the table would not keep the one the builder writes as a reference.
            QVERIFY2(data::isIntegerType(def.type) && def.type != FieldType::AutoInc, qPrintable(name));
        } else if (type.startsWith(QLatin1Char('A'))) {
            // Here the size is a lower bound: "A40" accepts an alpha field of 40 or 60 characters
            // and refuses one of 39. The other letters further down must match exactly.
            QVERIFY2(def.type == FieldType::Alpha, qPrintable(name));
            QVERIFY2(def.size >= type.mid(1).toInt(), qPrintable(name + QStringLiteral(" is too short")));
        } else {
            QCOMPARE(data::fieldTypeLetter(def.type), type);
        }
    }
}

// Checks that the numbers in the key table and in the second user table lead to a row of GP_USER,
// so that no key or client list is left without its user.
void TestDemoTree::userTablesReferToUsers()
{
    const QSet<int> users = column(readRows(m_root, QStringLiteral("GP_USER.DB")), "INTNR");
    // Equal sizes mean that no INTNR occurs twice; a double one would make the references below
    // ambiguous.
    QCOMPARE(users.size(), int(readRows(m_root, QStringLiteral("GP_USER.DB")).size()));
    const QList<Row> keys = readRows(m_root, QStringLiteral("GP_UserKey.DB"));
    // Without this an unreadable key table would pass, as the loops over it would have nothing to
    // check.
    QVERIFY(!keys.isEmpty());
    for (const Row &k : keys)
        QVERIFY2(users.contains(num(k, "UserID")), qPrintable(str(k, "KeyID")));
    for (const Row &u : readRows(m_root, QStringLiteral("GP_USER2.DB")))
        QVERIFY(users.contains(num(u, "UserID")));
    // Nobody is logged in anywhere in a fresh tree.
    for (const Row &u : readRows(m_root, QStringLiteral("GP_USER.DB")))
        QCOMPARE(str(u, "AKTIV"), QStringLiteral("F"));
    for (const Row &k : keys)
        QVERIFY(str(k, "KeyID1").isEmpty());
}

// Takes the 18 characters of a KeyID apart: "02", twelve hex digits of the key, "03", and two hex
// digits holding the exclusive-or of the key's six bytes.
void TestDemoTree::keyTextsCarryTheirCheckByte()
{
    const QList<Row> keys = readRows(m_root, QStringLiteral("GP_UserKey.DB"));
    QSet<QString> ids;
    for (const Row &k : keys) {
        const QString text = str(k, "KeyID");
        QCOMPARE(text.size(), 18);
        QVERIFY(text.startsWith(QLatin1String("02")));
        QCOMPARE(text.mid(14, 2), QStringLiteral("03"));
        // Takes the digits in pairs at positions 2, 4, 6, 8, 10 and 12. For the key 010203040506
        // the running value is 01, 03, 00, 04, 01, 07, so the whole text would be
        // 020102030405060307.
        uint check = 0;
        for (int i = 2; i < 14; i += 2) {
            bool ok = false;
            check ^= text.mid(i, 2).toUInt(&ok, 16);
            // toUInt gives 0 for a pair that is not hex, and 0 changes nothing in an exclusive-or;
            // without this check such a pair would slip through the sum.
            QVERIFY(ok);
        }
        // Both sides are compared as numbers, so the case of the hex digits is left to the
        // comparison of the full text that follows.
        QCOMPARE(text.mid(16, 2).toUInt(nullptr, 16), check);
        // The text the key reader makes of the same key, byte for byte.
        QCOMPARE(text, users::TelegramReceiver::telegramText(text.mid(2, 12)));
        ids.insert(text.mid(2, 12));
    }
    // No two rows may hold the same key, or a key held to the reader would fit more than one
    // entry.
    QCOMPARE(ids.size(), int(keys.size()));
    QCOMPARE(demo::keyTelegram(QStringLiteral("000000000000")), QStringLiteral("020000000000000300"));
}

void TestDemoTree::rightsReferToUsersAndClients()
{
    // INTNR of GP_USER and ENR of GP_FSTAMM are the two numbers a rights row is made of; a row
    // counts only if both exist.
    const QSet<int> users = column(readRows(m_root, QStringLiteral("GP_USER.DB")), "INTNR");
    const QSet<int> clients = column(readRows(m_root, QStringLiteral("GP_FSTAMM.DB")), "ENR");
    const QList<Row> rights = readRows(m_root, QStringLiteral("GP_USERID.DB"));
    QVERIFY(!rights.isEmpty());
    for (const Row &r : rights) {
        QVERIFY(users.contains(num(r, "USERID")));
        QVERIFY(clients.contains(num(r, "Mandant")));
        for (int right : demo::tables::rightNumbers()) {
            const Value v = r.value(QString::number(right));
            // A right may be left null or lie in 0 to 4. The list of rights comes from the
            // builder, so a right added there is covered here without a change.
            QVERIFY(!v.isValid() || (v.toInt() >= 0 && v.toInt() <= 4));
        }
    }
    for (const Row &u : readRows(m_root, QStringLiteral("GP_USER.DB"))) {
        for (int i = 1; i <= 5; ++i) {
            // F1 to F5 hold client numbers as one-character texts; an empty one names no client, a
            // filled one must be the number of an existing client.
            const QString f = u.value(QStringLiteral("F%1").arg(i)).toString();
            QVERIFY2(f.isEmpty() || clients.contains(f.toInt()), qPrintable(str(u, "KBZ") + QLatin1Char(' ') + f));
        }
    }
}

// A user may work for client 1 when F1..F5 or GP_USER2's F6..F25 name it and a
// GP_USERID row exists: every demo user but the one made for client 2.
void TestDemoTree::clientAccessFollowsTheRule()
{
    // Works the rule out from the three tables alone and compares the outcome with a fixed list of
    // short names, so a change to the demo users has to be repeated in that list.
    const QList<Row> users = readRows(m_root, QStringLiteral("GP_USER.DB"));
    const QList<Row> more = readRows(m_root, QStringLiteral("GP_USER2.DB"));
    const QList<Row> rights = readRows(m_root, QStringLiteral("GP_USERID.DB"));
    QStringList admitted;
    for (const Row &u : users) {
        const int intnr = num(u, "INTNR");
        bool named = false;
        for (int i = 1; i <= 5; ++i)
            named = named || u.value(QStringLiteral("F%1").arg(i)).toString() == QLatin1String("1");
        for (const Row &m : more) {
            // The user's number stands in the loop condition, so a GP_USER2 row of somebody else
            // ends the loop before its first pass. A user without a row there keeps what F1 to F5
            // gave.
            for (int i = 6; i <= 25 && num(m, "UserID") == intnr; ++i)
                named = named || m.value(QStringLiteral("F%1").arg(i)).toString() == QLatin1String("1");
        }
        // Being named is not enough: without a rights row for client 1 the user stays out, and the
        // rights row alone does not admit either.
        const bool hasRights = std::any_of(rights.cbegin(), rights.cend(), [&](const Row &r) {
            return num(r, "Mandant") == 1 && num(r, "USERID") == intnr;
        });
        if (named && hasRights)
            admitted << str(u, "KBZ");
    }
    // The rows come in the order of the table's key, not by name; sorting makes the comparison
    // independent of the numbers the users have.
    admitted.sort();
    QCOMPARE(admitted, (QStringList{QStringLiteral("AH"), QStringLiteral("MK"), QStringLiteral("SB"),
                                    QStringLiteral("TW")}));
}

// Follows the demo user SB through the user, key and rights tables, taking the expected password,
// number and key from the builder's own list.
void TestDemoTree::nurseHasWhatThePagesNeed()
{
    const QList<demo::DemoUser> demoUsers = demo::demoUsers(kToday);
    // The list is held in a variable because nurse is an iterator into it; the same goes for users
    // and rights further down.
    const auto nurse = std::find_if(demoUsers.cbegin(), demoUsers.cend(),
                                    [](const demo::DemoUser &u) { return u.kbz == QLatin1String("SB"); });
    QVERIFY(nurse != demoUsers.cend());

    const QList<Row> users = readRows(m_root, QStringLiteral("GP_USER.DB"));
    const auto row = std::find_if(users.cbegin(), users.cend(), [](const Row &u) { return str(u, "KBZ") == QLatin1String("SB"); });
    QVERIFY(row != users.cend());
    QCOMPARE(str(*row, "F1"), QStringLiteral("1"));
    QCOMPARE(str(*row, "PASS"), nurse->password);
    // BIS must be null, not merely an old or far date: the nurse's login carries no end date.
    QVERIFY(!row->value(QStringLiteral("BIS")).isValid());
    QCOMPARE(num(*row, "INTNR"), nurse->intnr);

    bool hasKey = false;
    // The key table holds the framed text, so the twelve digits at positions 2 to 13 are cut out
    // before they are compared with the builder's bare key.
    for (const Row &k : readRows(m_root, QStringLiteral("GP_UserKey.DB")))
        hasKey = hasKey || (num(k, "UserID") == nurse->intnr && str(k, "KeyID").mid(2, 12) == nurse->keyId);
    QVERIFY(hasKey);

    const QList<Row> rights = readRows(m_root, QStringLiteral("GP_USERID.DB"));
    const auto mine = std::find_if(rights.cbegin(), rights.cend(), [&](const Row &r) {
        return num(r, "Mandant") == 1 && num(r, "USERID") == nurse->intnr;
    });
    QVERIFY(mine != rights.cend());
    // Services, reports, nutrition, drinking, vital signs, medication, attendance, options,
    // handover and the protocols of the further programs.
    for (int right : {32, 22, 24, 27, 30, 33, 35, 41, 52, 67, 26, 29, 81, 80, 104}) {
        // On the scale of 0 to 4 checked above, the nurse needs at least 3 for each right in the
        // list. A null fails too, and the message names the right that is too low.
        const Value v = mine->value(QString::number(right));
        QVERIFY2(v.isValid() && v.toInt() >= 3, qPrintable(QString::number(right)));
    }
}

// Qualifications are linked by name, not by number: users and services both carry the text, which
// must be found in the station's own list. The names are compared in lower case, so differences of
// case do not break the link.
void TestDemoTree::qualificationsAreKnown()
{
    for (const char *station : {"station1", "station2"}) {
        const QList<Row> quals = readRows(folder(QString::fromLatin1(station)), QStringLiteral("PD_Qualifikationen.DB"));
        QHash<QString, int> rank;
        for (const Row &q : quals)
            rank.insert(str(q, "Name").toLower(), num(q, "Wertigkeit"));
        // Two names that differ only in case would fall together in the hash and make it smaller
        // than the table, leaving it open which rank applies.
        QCOMPARE(rank.size(), int(quals.size()));
        for (const Row &u : readRows(m_root, QStringLiteral("GP_USER.DB")))
            QVERIFY2(rank.contains(str(u, "Qualifikation").toLower()), qPrintable(str(u, "Qualifikation")));
        for (const Row &s : readRows(folder(QString::fromLatin1(station)), QStringLiteral("PD_Leistkatalog.DB"))) {
            const QString q = str(s, "Qualifikation");
            // A service may leave its qualification empty; for the users above, the text has to be
            // in the list.
            QVERIFY2(q.isEmpty() || rank.contains(q.toLower()), qPrintable(q));
        }
        // The signing check needs a carer who ranks below the qualified nurse.
        QVERIFY(rank.value(QStringLiteral("pflegehelfer/in")) < rank.value(QStringLiteral("pflegefachkraft")));
    }
}

// Checks the stations' folders, shifts, times of day and switches. INR doubles as the name of the
// station's folder below the client.
void TestDemoTree::stationsHaveFoldersAndShifts()
{
    const QList<Row> stations = readRows(folder(QStringLiteral("client")), QStringLiteral("GP_Stationen.DB"));
    // This also secures stations[0] and stations[1] at the end: with two different values in the
    // column there are at least two rows.
    QCOMPARE(textColumn(stations, "INR"), (QSet<QString>{QStringLiteral("1"), QStringLiteral("2")}));
    for (const Row &s : stations) {
        QVERIFY(QFileInfo(QDir(folder(QStringLiteral("client"))).filePath(str(s, "INR"))).isDir());
        QVERIFY(!str(s, "KBZ").isEmpty());
        int used = 0;
        // Ties the switch of a shift to the two fields of its times, spelled as in the table.
        const struct {
            const char *use, *from, *to;
        } shifts[] = {{"FRUEHVERW", "FRUEHVON", "FRUEHBIS"},
                      {"TAGVERW", "TAGVON", "TAGBIS"},
                      {"SPAETVERW", "Spaetvon", "Spaetbis"},
                      {"NACHTVERW", "Nachtvon", "Nachtbis"}};
        for (const auto &shift : shifts) {
            QVERIFY(s.value(QString::fromLatin1(shift.use)).isValid());
            // A shift that is switched off needs no times, so its fields are not looked at.
            if (!flag(s, shift.use))
                continue;
            ++used;
            // The shift times are texts of five characters such as "06:00", not time fields, so
            // they have to be parsed. The order of start and end is not checked, which leaves room
            // for a night shift that runs past midnight.
            QVERIFY2(QTime::fromString(str(s, shift.from), QStringLiteral("hh:mm")).isValid(), shift.from);
            QVERIFY2(QTime::fromString(str(s, shift.to), QStringLiteral("hh:mm")).isValid(), shift.to);
        }
        QVERIFY(used >= 3);
        for (const char *window : {"Morgens", "Mittags", "Abends", "Nachts"}) {
            const QString name = QString::fromLatin1(window).toUpper();
            const QTime from = s.value(name + QStringLiteral("_VON")).toTime();
            const QTime to = s.value(name + QStringLiteral("_BIS")).toTime();
            // These four windows are true time fields and must start before they end within one
            // day; unlike a shift, a window must not cross midnight.
            QVERIFY2(from.isValid() && to.isValid() && from < to, window);
        }
        for (int i = 1; i <= 20; ++i)
            QVERIFY(s.value(QStringLiteral("KZ%1").arg(i)).isValid());
    }
    // The two stations differ in what their switches change, so both ways get shown.
    QVERIFY(flag(stations[0], "KZ19") != flag(stations[1], "KZ19"));
    QVERIFY(flag(stations[0], "KZ1") != flag(stations[1], "KZ1"));
}

// The stored pair has to look like a range that has already been drawn from: PrevValue is one
// below Value, as in 10500 and 10501. Ranges 7 and 14 must both be there.
void TestDemoTree::numberRangesPresent()
{
    const QList<Row> ranges = readRows(folder(QStringLiteral("client")), QStringLiteral("GP_AutoWerte.DB"));
    for (int range : {7, 14}) {
        const auto r = std::find_if(ranges.cbegin(), ranges.cend(), [&](const Row &row) { return num(row, "Range") == range; });
        QVERIFY2(r != ranges.cend(), qPrintable(QString::number(range)));
        QCOMPARE(num(*r, "PrevValue"), num(*r, "Value") - 1);
        QVERIFY(num(*r, "Value") > 10000);
    }
}

// Goes through the master data once, checking each resident and counting the special cases that
// other pages and tests need, then compares the counts.
void TestDemoTree::residentsAreBelievable()
{
    const QList<Row> residents = readRows(folder(QStringLiteral("client")), QStringLiteral("GP_BTRSTAMM.DB"));
    QVERIFY(residents.size() >= 12);
    // Both numbers must be unique in themselves, as other tables point at residents by number.
    QCOMPARE(column(residents, "INTNR").size(), int(residents.size()));
    QCOMPARE(column(residents, "BNR").size(), int(residents.size()));
    int inactive = 0, everywhere = 0, withoutBirthday = 0, withoutSex = 0, younger = 0;
    QHash<int, int> activePerStation;
    for (const Row &r : residents) {
        // The column called BNR in the care level, attendance and marker tables holds the
        // resident's INTNR, not the BNR of this table. Keeping the two numbers different for each
        // resident makes a join over the wrong one show up.
        QVERIFY(num(r, "INTNR") != num(r, "BNR"));
        // Station 0 stands for a resident who belongs to both stations; the marker and absence
        // tests count such a resident for 1 and for 2.
        QVERIFY(QSet<int>({0, 1, 2}).contains(num(r, "STATION")));
        QVERIFY(!str(r, "NAME").isEmpty() && !str(r, "Vorname").isEmpty() && !str(r, "KBZ").isEmpty());
        // One resident of station 1 lacks the sex in the master data: the demand estimate says so.
        if (str(r, "GESCHLECHT").isEmpty())
            ++withoutSex;
        else
            QVERIFY(QStringList({QStringLiteral("W"), QStringLiteral("M")}).contains(str(r, "GESCHLECHT")));
        // With today at 13 March 2025, an admission on 15 March passes and one on 1 April does
        // not.
        const QDate admitted = r.value(QStringLiteral("EDAT")).toDate();
        // Admitted already, or booked for later this month (the move-in on the 15th).
        QVERIFY(admitted.isValid()
                && (admitted <= kToday || (admitted.year() == kToday.year() && admitted.month() == kToday.month())));
        // The age is the number of days divided by 365.25, and exactly 60 counts as younger: born
        // on 13 March 1965, a resident is 21915 days old, which gives 60.0.
        const QDate born = r.value(QStringLiteral("GEBDAT")).toDate();
        // All are older than 60 but one of station 1, for whom no demand is estimated.
        if (!born.isValid())
            ++withoutBirthday;
        else if (born.daysTo(kToday) / 365.25 <= 60)
            ++younger;
        // Asks for a real true or false, since flag() would take a null for false and count the
        // resident as having left.
        QVERIFY(r.value(QStringLiteral("AKTIV")).typeId() == QMetaType::Bool);
        if (!flag(r, "AKTIV")) {
            ++inactive;
            const QDate left = r.value(QStringLiteral("ADAT")).toDate();
            // A resident who left has an exit date from the admission up to today, both ends
            // included; those still active must have none.
            QVERIFY(left.isValid() && left >= admitted && left <= kToday);
            QVERIFY(!str(r, "AusGrund").isEmpty());
        } else {
            QVERIFY(!r.value(QStringLiteral("ADAT")).isValid());
            activePerStation[num(r, "STATION")]++;
        }
        if (num(r, "STATION") == 0)
            ++everywhere;
    }
    // These are floors for cases the demo has to show, while the missing sex and the younger
    // resident are counted exactly, because each stands for one particular person in the data.
    QVERIFY(inactive >= 2);
    QVERIFY(everywhere >= 1);
    QVERIFY(withoutBirthday >= 1);
    QCOMPARE(withoutSex, 1);
    QCOMPARE(younger, 1);
    QVERIFY(activePerStation.value(1) >= 4);
    QVERIFY(activePerStation.value(2) >= 2);
    // Names with umlauts and ß come back as written (code page 1252).
    const QSet<QString> names = textColumn(residents, "NAME");
    QVERIFY(names.contains(QStringLiteral("Müller")));
    QVERIFY(names.contains(QStringLiteral("Weiß")));
}

// Each care level has a first and a last day; the test counts the levels valid today and makes
// sure a date cannot pick two of them.
void TestDemoTree::careLevelsCoverResidents()
{
    const QList<Row> residents = readRows(folder(QStringLiteral("client")), QStringLiteral("GP_BTRSTAMM.DB"));
    // The level table's BNR is looked up among the INTNR values, which is the number it holds.
    const QSet<int> numbers = column(residents, "INTNR");
    const QList<Row> levels = readRows(folder(QStringLiteral("client")), QStringLiteral("GP_PSTUFEN.DB"));
    QHash<int, int> validToday;
    for (const Row &l : levels) {
        QVERIFY(numbers.contains(num(l, "BNR")));
        const QDate from = l.value(QStringLiteral("VON")).toDate();
        const QDate to = l.value(QStringLiteral("BIS")).toDate();
        QVERIFY(from.isValid() && to.isValid() && from <= to);
        QVERIFY(str(l, "PSTUFE").startsWith(QLatin1String("Pflegegrad ")));
        // Both ends belong to the period. A level that ends on 13 March and the next one starting
        // that same day would both count, and the resident would fail the limit of one below.
        if (from <= kToday && kToday <= to)
            validToday[num(l, "BNR")]++;
    }
    int withLevel = 0;
    for (const Row &r : residents) {
        if (!flag(r, "AKTIV"))
            continue;
        QVERIFY(validToday.value(num(r, "INTNR")) <= 1);
        // As the count is 0 or 1 at this point, the sum is the number of active residents with a
        // level today.
        withLevel += validToday.value(num(r, "INTNR"));
    }
    QVERIFY(withLevel >= 8);
    // Some resident's level changed, so a date decides which one is shown.
    QVERIFY(levels.size() > column(levels, "BNR").size());
}

// The marker tables lie in the station folders but name residents of the client's table, so they
// could easily name somebody from the other station.
void TestDemoTree::markersBelongToResidentsOfTheStation()
{
    QHash<int, int> stationOf;
    for (const Row &r : readRows(folder(QStringLiteral("client")), QStringLiteral("GP_BTRSTAMM.DB")))
        stationOf.insert(num(r, "INTNR"), num(r, "STATION"));
    for (int inr : {1, 2}) {
        const QList<Row> markers = readRows(demo::stationFolder(m_root, 1, inr), QStringLiteral("PD_Kennzeichen.DB"));
        int set = 0;
        for (const Row &m : markers) {
            QVERIFY(stationOf.contains(num(m, "BNR")));
            // Station 0 fits both folders, as such residents appear at both stations.
            QVERIFY(stationOf.value(num(m, "BNR")) == inr || stationOf.value(num(m, "BNR")) == 0);
            for (int w = 1; w <= 8; ++w)
                set += m.value(QStringLiteral("W%1").arg(w)).toBool() ? 1 : 0;
        }
        // Counts set markers over the whole station, not per resident, so that at least two are
        // there to be seen.
        QVERIFY(set >= 2);
    }
}

// The presence rule of the resident list, worked out from the tables: the calendar
// field of the day must equal the resident's regular code for that kind of day.
void TestDemoTree::someoneIsAbsentOnEachStation()
{
    // Repeats the rule without the terminal's own presence code, which attendanceCalendarOfTheTree
    // checks separately; the two can then disagree if one of them changes.
    const QList<Row> residents = readRows(folder(QStringLiteral("client")), QStringLiteral("GP_BTRSTAMM.DB"));
    const QList<Row> calendar = readRows(folder(QStringLiteral("client")), QStringLiteral("GP_Anwesen.DB"));
    const QSet<QString> codes = textColumn(readRows(folder(QStringLiteral("client")), QStringLiteral("GP_ANWFORMEN.DB")), "KBZ");
    // Gives "TAG13" for the 13th: padded to two digits, and in capitals because readRows
    // upper-cases the names.
    const QString dayField = QStringLiteral("TAG%1").arg(kToday.day(), 2, 10, QLatin1Char('0'));
    QHash<int, int> absent, present;
    for (const Row &r : residents) {
        if (!flag(r, "AKTIV"))
            continue;
        // Saturday and Sunday are days 6 and 7 and take the weekend code. kToday is a Thursday,
        // day 4, so the weekday code applies here.
        const QString code = kToday.dayOfWeek() >= 6 ? str(r, "Anw_SaSo") : str(r, "Anw_Werk");
        QVERIFY(code.isEmpty() || codes.contains(code));
        // Present is the starting point: a resident without a calendar row for the month, or
        // without a regular code, is not counted as absent.
        bool isAbsent = false;
        for (const Row &c : calendar) {
            if (num(c, "BNR") == num(r, "INTNR") && num(c, "JAHR") == kToday.year()
                && num(c, "Monatszahl") == kToday.month() && !code.isEmpty())
                isAbsent = c.value(dayField).toString() != code;
        }
        const int station = num(r, "STATION");
        for (int inr : {1, 2}) {
            // A resident of station 0 goes through here twice and is counted for both stations.
            if (station == inr || station == 0)
                (isAbsent ? absent : present)[inr]++;
        }
    }
    for (int inr : {1, 2}) {
        QVERIFY2(absent.value(inr) >= 1, qPrintable(QString::number(inr)));
        QVERIFY2(present.value(inr) >= 2, qPrintable(QString::number(inr)));
    }
    // This month's records, and last month's of the resident away for three weeks.
    for (const Row &c : calendar) {
        const QDate month(num(c, "JAHR"), num(c, "Monatszahl"), 1);
        // With the fixed day these are March and February 2025. Taking the first of the month
        // before going back a month avoids trouble with months of different length.
        QVERIFY(month == QDate(kToday.year(), kToday.month(), 1) || month == QDate(kToday.year(), kToday.month(), 1).addMonths(-1));
        QCOMPARE(str(c, "Monat"), calendar::germanMonthName(month.month()));
        for (int d = 1; d <= 31; ++d) {
            const QString value = c.value(QStringLiteral("TAG%1").arg(d, 2, 10, QLatin1Char('0'))).toString();
            // Days that exist must hold a known code, days that do not must be empty: for February
            // 2025 that is a code in Tag01 to Tag28 and nothing in Tag29 to Tag31.
            QVERIFY(d <= month.daysInMonth() ? codes.contains(value) : value.isEmpty());
        }
    }
}

// The tree seen through the terminal's own calendar: its presence test, periods and
// holiday tables.
void TestDemoTree::attendanceCalendarOfTheTree()
{
    // Opens the tree the way the terminal does and puts the questions to its calendar classes.
    const QString client = folder(QStringLiteral("client"));
    // The folders are set before initialise(), and the client is chosen after it; Presence then
    // works on this session, which has to outlive it.
    data::DatabaseSession session;
    session.setProgramFolder(folder(QStringLiteral("program")));
    session.setWorkFolder(m_dir.path());
    QCOMPARE(session.initialise(), data::DatabaseSession::InitResult::Ready);
    // The client is chosen by the name of its folder below the program folder, not by a path, and
    // the full path is compared afterwards.
    QVERIFY(session.setClient(QFileInfo(client).fileName()));
    QCOMPARE(session.folder(data::DatabaseSession::Folder::Client), client);
    calendar::Presence presence(&session);
    QSet<int> absent;
    for (const Row &r : readRows(client, QStringLiteral("GP_BTRSTAMM.DB"))) {
        if (flag(r, "AKTIV") && !presence.isPresent(num(r, "INTNR"), kToday))
            absent.insert(num(r, "INTNR"));
    }
    // Two away for days, one in hospital for three weeks (the overview's long absence).
    QCOMPARE(absent.size(), 3);
    QVERIFY(presence.changeCount() >= 1);

    // one resident with two stays: the further periods list both, the current one last
    const calendar::ResidencePeriods &periods = presence.periods();
    int several = 0;
    for (const Row &r : readRows(client, QStringLiteral("GP_BTRSTAMM.DB"))) {
        if (periods.hasSeveralPeriods(num(r, "INTNR"))) {
            ++several;
            const int intnr = num(r, "INTNR");
            QVERIFY(!periods.latestExitDate(intnr).isValid());
            QVERIFY(periods.latestEntryDate(intnr) <= kToday);
            // 393 days back is 14 February 2024, inside the earlier stay, and 200 days back is 25
            // August 2024, between the two stays. The kind of day is passed in, so the second date
            // being a Sunday plays no part.
            QVERIFY(!periods.presenceCode(intnr, kToday.addDays(-393), calendar::DayType::WorkingDay).isEmpty());
            QVERIFY(periods.presenceCode(intnr, kToday.addDays(-200), calendar::DayType::WorkingDay).isEmpty());
        }
    }
    QCOMPARE(several, 1);

    // The supplied holidays and the house's own are two tables; build() takes the rules of both
    // and makes one list for a year.
    data::PxTable system;
    data::PxTable user;
    QVERIFY(system.open(client, QStringLiteral("GP_Kalender_SYS.DB")));
    QVERIFY(user.open(client, QStringLiteral("GP_Kalender.DB")));
    calendar::HolidayList holidays;
    holidays.build(2025, calendar::readHolidayRules(system), calendar::readHolidayRules(user));
    // The movable days hang on Easter Sunday, 20 April 2025: two days before it, then 1, 39, 50
    // and 60 days after it give 18 April, 21 April, 29 May, 9 June and 19 June.
    const QList<QPair<QDate, QString>> expected = {
        {QDate(2025, 1, 1), QStringLiteral("Neujahr")},
        {QDate(2025, 4, 18), QStringLiteral("Karfreitag")},
        {QDate(2025, 4, 21), QStringLiteral("Ostermontag")},
        {QDate(2025, 5, 29), QStringLiteral("Christi Himmelfahrt")},
        {QDate(2025, 6, 9), QStringLiteral("Pfingstmontag")},
        {QDate(2025, 6, 19), QStringLiteral("Fronleichnam")},
        {QDate(2025, 10, 3), QStringLiteral("Tag der Deutschen Einheit")},
        {QDate(2025, 12, 24), QStringLiteral("Heiligabend")},
    };
    for (const auto &[day, name] : expected) {
        QString found;
        QVERIFY2(holidays.isHoliday(day, &found), qPrintable(name));
        QCOMPARE(found, name);
    }
    // the Day of Repentance is there, but not kept in Hesse
    QVERIFY(!holidays.isHoliday(QDate(2025, 11, 19)));
    // The builder works out the same days for the attendance rows as the calendar reads
    // from its tables.
    for (int year = 2024; year <= 2032; ++year) {
        // The same object is built anew for each year, so build() has to drop the previous year's
        // days; otherwise the comparison below would find too many.
        holidays.build(year, calendar::readHolidayRules(system), calendar::readHolidayRules(user));
        // A set, because the builder returns bare dates: the order and the names do not count, and
        // two holidays on one date are a single entry.
        QSet<QDate> read;
        for (const calendar::Holiday &h : holidays.entries())
            read.insert(h.date);
        QCOMPARE(demo::holidayDates(year), read);
    }
}

// Checks the links between service groups, services and options of a station. Groups are linked by
// name, options by number.
void TestDemoTree::catalogueHangsTogether()
{
    for (const char *station : {"station1", "station2"}) {
        const QString f = folder(QString::fromLatin1(station));
        const QList<Row> groups = readRows(f, QStringLiteral("PD_Leistgruppen.DB"));
        const QList<Row> services = readRows(f, QStringLiteral("PD_Leistkatalog.DB"));
        const QList<Row> options = readRows(f, QStringLiteral("PD_LstOptions.DB"));
        const QSet<QString> groupNames = textColumn(groups, "LstGrpName");
        QVERIFY(groupNames.contains(QStringLiteral("Grundpflege")));
        QVERIFY(groupNames.contains(QStringLiteral("Behandlungspflege")));
        const QSet<int> serviceNumbers = column(services, "INTNR");
        // INTNR and LSTNR must each be unique, as either can serve to pick out a service.
        QCOMPARE(serviceNumbers.size(), int(services.size()));
        QCOMPARE(column(services, "LSTNR").size(), int(services.size()));
        int cancelled = 0;
        QSet<QString> groupsInUse;
        for (const Row &s : services) {
            QVERIFY(groupNames.contains(str(s, "LSTGRUPPE")));
            QVERIFY(!str(s, "KBZ").isEmpty());
            groupsInUse.insert(str(s, "LSTGRUPPE"));
            cancelled += str(s, "STORNOID").isEmpty() ? 0 : 1;
        }
        // Equality works in both directions: no service names an unknown group, and no group is
        // left without a service.
        QCOMPARE(groupsInUse, groupNames);
        QVERIFY(cancelled >= 1 && cancelled < services.size());

        // Lets an options row reach its service, whose qualification is needed for the KZ6 check.
        QHash<int, Row> serviceByNumber;
        for (const Row &s : services)
            serviceByNumber.insert(num(s, "INTNR"), s);
        // At most one options row per service, so that looking one up cannot give two answers.
        QCOMPARE(column(options, "LstNr").size(), int(options.size()));
        int followUps = 0, vitalChecks = 0, qualified = 0;
        for (const Row &o : options) {
            // Despite its name, LstNr here holds the service's INTNR and not its LSTNR.
            QVERIFY(serviceNumbers.contains(num(o, "LstNr")));
            // The first two characters of Strg1 choose the follow-up protocol; an empty field
            // means that the service has none.
            const QString protocol = str(o, "Strg1").left(2).toUpper();
            if (!protocol.isEmpty()) {
                QVERIFY2(QStringList({QStringLiteral("AN"), QStringLiteral("AR"), QStringLiteral("HY"),
                                      QStringLiteral("BE"), QStringLiteral("ST"), QStringLiteral("VE"),
                                      QStringLiteral("FI")})
                             .contains(protocol),
                         qPrintable(protocol));
                // Without a kind text the follow-up would only be an error in the event log.
                QVERIFY(flag(o, "KZ5") || !str(o, "Strg2").isEmpty());
                ++followUps;
            }
            if (flag(o, "KZ2")) {
                // The length has to be checked as well: an empty text is contained in any text,
                // and so is "AB" in this one, so contains() alone would accept both.
                QVERIFY(QStringLiteral("ABCDEFGH").contains(str(o, "Strg5")) && str(o, "Strg5").size() == 1);
                ++vitalChecks;
            }
            if (flag(o, "KZ6")) {
                // KZ6 asks for a qualification, which makes sense only if the service names one. A
                // service not found would give an empty row and fail here too.
                QVERIFY(!str(serviceByNumber.value(num(o, "LstNr")), "Qualifikation").isEmpty());
                ++qualified;
            }
        }
        QVERIFY(followUps >= 2);
        QVERIFY(vitalChecks >= 1);
        QVERIFY(qualified >= 1);
        // A service without options row shows that it is optional.
        QVERIFY(options.size() < services.size());
    }
}

// Finds for each service the duration in force today, the way a price list with start dates is
// read.
void TestDemoTree::everyServiceHasADurationToday()
{
    const QString f = folder(QStringLiteral("station1"));
    const QList<Row> prices = readRows(f, QStringLiteral("PD_Leistpreise.DB"));
    const QSet<int> services = column(readRows(f, QStringLiteral("PD_Leistkatalog.DB")), "INTNR");
    QHash<int, QDate> latest;
    QHash<int, int> durationToday;
    int future = 0;
    // Table order is key order (LeistNr, Datum): the last row up to today counts.
    for (const Row &p : prices) {
        const int service = num(p, "LeistNr");
        QVERIFY(services.contains(service));
        const QDate from = p.value(QStringLiteral("DATUM")).toDate();
        QVERIFY(from.isValid());
        // Checks the order the loop relies on: within a service the dates must rise strictly, so
        // an equal or earlier date fails.
        QVERIFY(!latest.contains(service) || latest.value(service) < from);
        latest.insert(service, from);
        if (from > kToday)
            ++future;
        else
            durationToday.insert(service, num(p, "DauerRech"));
    }
    // value() gives 0 for a service without a price row up to today, so a missing duration and a
    // zero one fail alike.
    for (int service : services)
        QVERIFY2(durationToday.value(service) > 0, qPrintable(QString::number(service)));
    QVERIFY(future >= 1);
    // As each service has a row up to today, the surplus shows that at least one has an older
    // duration that was replaced.
    QVERIFY(prices.size() > services.size() + future);
}

// The documentation tables must be there but hold no records, and start with a number the table
// assigns itself.
void TestDemoTree::documentationTablesStartEmpty()
{
    for (int inr : {1, 2}) {
        // Station 1's cancellations are those of its mistyped vital records.
        const QStringList tables = inr == 1 ? QStringList{QStringLiteral("PD_PFLNachweis.DB")}
                                            : QStringList{QStringLiteral("PD_PFLNachweis.DB"), QStringLiteral("PD_StornoInfo.DB")};
        for (const QString &table : tables) {
            PxFile file;
            QString error;
            QVERIFY2(file.open(PxFile::findFile(demo::stationFolder(m_root, 1, inr), table), false,
                               {}, &error),
                     qPrintable(error));
            QCOMPARE(file.header().numRecords, quint32(0));
            QCOMPARE(file.fields().first().def.type, FieldType::AutoInc);
        }
    }
}

void TestDemoTree::serviceTablesCarryTheirDateIndex_data()
{
    QTest::addColumn<QString>("station");
    QTest::addColumn<QString>("table");
    // Makes four rows, the two tables at each of the two stations, with tags such as "station1
    // PD_PFLTERMINE.DB".
    for (const char *station : {"station1", "station2"})
        for (const char *table : {"PD_PFLNachweis.DB", "PD_PFLTERMINE.DB"})
            QTest::addRow("%s %s", station, table) << QString::fromLatin1(station) << QString::fromLatin1(table);
}

void TestDemoTree::growingTablesHaveRoom_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("blockKiB");
    QTest::addColumn<qint64>("room");      // records the table can take at the least
    // Ten years of a 200-bed home are some 2,000,000 service records.
    for (const char *station : {"station1", "station2"}) {
        const QString s = QString::fromLatin1(station);
        auto row = [&](const char *table) -> QTestData & { return QTest::newRow(qPrintable(s + QLatin1Char(' ') + QLatin1String(table))); };
        // The demand of 4,000,000 is twice the ten years reckoned above. For the tables with the
        // default block size the room is 0, so that just the size itself is compared.
        row("PD_PFLNachweis") << s << "PD_PFLNachweis.DB" << 32 << qint64(4000000);
        row("PD_PFLTERMINE") << s << "PD_PFLTERMINE.DB" << 32 << qint64(4000000);
        row("PD_VITAL") << s << "PD_VITAL.DB" << 32 << qint64(4000000);
        row("PD_Bilanzierung") << s << "PD_Bilanzierung.DB" << 32 << qint64(4000000);
        row("PD_StornoInfo") << s << "PD_StornoInfo.DB" << 32 << qint64(4000000);
        row("PD_Leistkatalog keeps Borland's default") << s << "PD_Leistkatalog.DB" << 2 << qint64(0);
    }
    QTest::newRow("GP_USER keeps Borland's default") << "program" << "GP_USER.DB" << 2 << qint64(0);
}

// The tables that take records every day are made with the largest block Borland's
// engine offers, so that their 65,535 blocks hold years of records.
void TestDemoTree::growingTablesHaveRoom()
{
    QFETCH(QString, kind);
    QFETCH(QString, table);
    QFETCH(int, blockKiB);
    QFETCH(qint64, room);
    const QString path = PxFile::findFile(folder(kind), table);
    QVERIFY2(!path.isEmpty(), qPrintable(table + QStringLiteral(" is missing")));
    PxFile file;
    QString error;
    QVERIFY2(file.open(path, false, {}, &error), qPrintable(error));
    // The header's code is compared directly with the size in KiB: 32 for the growing tables, 2
    // for the others.
    QCOMPARE(int(file.header().blockSizeCode), blockKiB);
    // With 65,535 blocks a table needs at least 62 records to the block to reach 4,000,000, as 61
    // give 3,997,635. Widening a record can therefore break this test although the block size is
    // unchanged.
    QVERIFY2(qint64(0xFFFF) * file.header().recordsPerBlock() >= room,
             qPrintable(QStringLiteral("room for %1 records").arg(qint64(0xFFFF) * file.header().recordsPerBlock())));
}

// The services and the planning transfer open these tables with their index
// "IDXDatum" on DATUM, as the main program's tables carry it.
void TestDemoTree::serviceTablesCarryTheirDateIndex()
{
    // Looks at the index in three ways: the bytes of its header, the engine's check, and a filter
    // that must be answered through it.
    QFETCH(QString, station);
    QFETCH(QString, table);
    const QString dir = folder(station);
    const QString base = QFileInfo(table).completeBaseName();
    // The secondary index is a pair of files beside the table with the same base name; the one
    // without the other is not enough.
    const QString x = PxFile::findFile(dir, base + QStringLiteral(".XG0"));
    QVERIFY2(!x.isEmpty(), qPrintable(base));
    QVERIFY(!PxFile::findFile(dir, base + QStringLiteral(".YG0")).isEmpty());
    const QByteArray bytes = test::readBytes(x);
    // Makes sure that the fixed offsets read below lie inside the file.
    QVERIFY(bytes.size() >= 0x800);
    // The header's size is a 16-bit number with the low byte first: the bytes 00 08 mean 0x0800,
    // or 2048.
    const int headerSize = uchar(bytes[2]) | (uchar(bytes[3]) << 8);
    // The length of 10 is given because the text begins with a zero byte, which would otherwise
    // end it at once. The zeros on both sides make sure that the whole name matches and not part
    // of a longer one.
    QVERIFY(bytes.left(headerSize).contains(QByteArray("\0IDXDatum\0", 10)));
    PxFile file;
    QString error;
    const QString path = PxFile::findFile(dir, table);
    QVERIFY2(file.open(path, false, {}, &error), qPrintable(error));
    // The index header counts the table's fields from 1, indexOfField from 0, hence the added one.
    QCOMPARE(uchar(bytes[0x15]), uchar(data::indexOfField(file.fieldDefs(), QStringLiteral("DATUM")) + 1));
    QCOMPARE(uchar(bytes[0x21]), uchar(3));   // DATUM, the key INTNR, the block number
    QCOMPARE(file.check(), QStringList());
    // A day's filter goes through it.
    data::PxTable withIndex, scan;
    QVERIFY(withIndex.open(dir, table));
    QVERIFY(scan.open(dir, table));
    // The second table reads without indexes and so supplies the answer the first one is measured
    // against.
    scan.setIndexUse(false);
    const QString expression = QStringLiteral("DATUM='%1'").arg(kToday.toString(QStringLiteral("dd.MM.yyyy")));
    QList<data::Record> rows[2];
    int i = 0;
    for (data::PxTable *t : {&withIndex, &scan}) {
        QVERIFY(t->setFilter(expression));
        t->setFiltered(true);
        // Walks in the order each table delivers. The lists are compared as they are, so the index
        // must give the same records in the same order as the plain scan.
        for (bool more = t->first(); more; more = t->next())
            rows[i].append(t->record());
        ++i;
    }
    QCOMPARE(rows[0], rows[1]);
    // Equal rows alone do not prove that the index was used, and for a table without records both
    // lists are empty; this asks the table how it answered.
    QCOMPARE(withIndex.lastIndexUse(), data::PxTable::IndexUse::OnDisk);
}

void TestDemoTree::idleScreenPicturesReadable()
{
    const QDir pictures(QDir(m_root).filePath(QStringLiteral("Bilder")));
    for (const char *logo : {"kv_tx_anmeldung.jpg", "kv_tx_anmeldung_i.jpg"}) {
        QImageReader reader(pictures.filePath(QLatin1String(logo)));
        // The size is asked before read(), as the reader is then still at the start of the
        // picture.
        QCOMPARE(reader.size(), QSize(500, 169));
        QVERIFY2(!reader.read().isNull(), logo);
    }
    QVERIFY(!QImageReader(pictures.filePath(QStringLiteral("Post_leer.bmp"))).read().isNull());
    const QStringList slides = QDir(pictures.filePath(QStringLiteral("DiaShow"))).entryList({QStringLiteral("*.jpg")});
    // A slide show needs at least two pictures to change between.
    QVERIFY(slides.size() >= 2);
    for (const QString &slide : slides)
        QVERIFY2(!QImageReader(pictures.filePath(QStringLiteral("DiaShow/") + slide)).read().isNull(), qPrintable(slide));
}

// The list must match exactly, so a new help page has to be entered here; entryList sorts by name
// unless told otherwise.
void TestDemoTree::helpPagesPresent()
{
    const QDir help(QDir(m_root).filePath(QStringLiteral("Hilfe/Trovix")));
    QCOMPARE(help.entryList({QStringLiteral("*.htm")}), (QStringList{"0000.htm", "0036.htm", "0039.htm"}));
    // One byte per character, as the installation's own pages are written.
    const QByteArray basics = test::readBytes(help.filePath(QStringLiteral("0000.htm")));
    QVERIFY(basics.contains("Grundlagen"));
    // FC is the ü of code page 1252. In UTF-8 it would be the two bytes C3 BC, and the search
    // would fail.
    QVERIFY(basics.contains("Schl\xFCssel"));
}

// The notes are what a person trying the demo logs in with, so each user's short name, password
// and key must appear in them.
void TestDemoTree::demoNotesListTheUsers()
{
    QFile notes(QDir(m_root).filePath(QStringLiteral("DEMO.txt")));
    QVERIFY(notes.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(notes.readAll());
    const QList<demo::DemoUser> users = demo::demoUsers(kToday);
    QVERIFY(users.size() >= 2);
    for (const demo::DemoUser &u : users) {
        // The space after the short name keeps it from being found as the beginning of a longer
        // word.
        QVERIFY2(text.contains(u.kbz + QLatin1Char(' ')), qPrintable(u.kbz));
        QVERIFY2(text.contains(QStringLiteral("password ") + u.password), qPrintable(u.password));
        if (!u.keyId.isEmpty())
            QVERIFY2(text.contains(u.keyId), qPrintable(u.keyId));
    }
    // The default options carry no password, and the notes have to say so.
    QVERIFY(text.contains(QLatin1String("not encrypted")));
}

// Builds the program folder and one station with a password and compares their contents with the
// plain tree. Both are built for the same day, so the rows must be equal.
void TestDemoTree::encryptedTree()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    demo::DemoTreeOptions options;
    options.today = kToday;
    options.password = QByteArrayLiteral("kennwt");
    QString error;
    QVERIFY2(demo::buildProgramFolder(dir.path(), options, &error), qPrintable(error));
    QVERIFY2(demo::buildStation(dir.path(), 1, 1, options, &error), qPrintable(error));

    for (const QString &table : {QStringLiteral("GP_USER.DB"), QStringLiteral("GP_UserKey.DB")}) {
        PxFile file;
        // The wrong password comes first, and the same object is then opened with the right one,
        // so a failed open must leave it fit for another try.
        QVERIFY(!file.open(PxFile::findFile(dir.path(), table), false, QByteArrayLiteral("falsch"), &error));
        QVERIFY2(file.open(PxFile::findFile(dir.path(), table), false, options.password, &error), qPrintable(error));
        QVERIFY(file.header().encryption != 0);
        QVERIFY(file.check().isEmpty());
        file.close();
        // That the encrypted table opens was shown just before, so two empty lists from failed
        // opens cannot pass for equal here.
        QCOMPARE(readRows(dir.path(), table, options.password), readRows(m_root, table));
    }
    const QString station = demo::stationFolder(dir.path(), 1, 1);
    QCOMPARE(readRows(station, QStringLiteral("PD_Leistkatalog.DB"), options.password),
             readRows(folder(QStringLiteral("station1")), QStringLiteral("PD_Leistkatalog.DB")));
}

// Covers the three cases in order: a first build into an empty folder, a second one that is
// refused, and one that may replace.
void TestDemoTree::secondBuildRefusedUnlessReplacing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    demo::DemoTreeOptions options;
    options.today = kToday;
    QString error;
    QVERIFY2(demo::buildDemoTree(dir.path(), options, &error), qPrintable(error));
    QVERIFY(!demo::existingTables(dir.path()).isEmpty());

    QVERIFY(!demo::buildDemoTree(dir.path(), options, &error));
    // The refusal has to name a table it found, so that the user sees what stands in the way.
    QVERIFY2(error.contains(QLatin1String("GP_USER.DB")), qPrintable(error));

    options.replace = true;
    QStringList created;
    QVERIFY2(demo::buildDemoTree(dir.path(), options, &error, &created), qPrintable(error));
    QCOMPARE(readRows(dir.path(), QStringLiteral("GP_USER.DB")), readRows(m_root, QStringLiteral("GP_USER.DB")));
    const QString client = demo::clientFolder(dir.path(), 1);
    QCOMPARE(readRows(client, QStringLiteral("GP_BTRSTAMM.DB")).size(),
             readRows(folder(QStringLiteral("client")), QStringLiteral("GP_BTRSTAMM.DB")).size());
    // All but DEMO.txt, the stand-in main program, the installation settings, the
    // care model, the pictures, the help pages and the selection lists.
    const qsizetype pictures = std::count_if(created.cbegin(), created.cend(), [](const QString &path) {
        return path.contains(QLatin1String("/Bilder/")) || path.contains(QLatin1String("/Hilfe/"))
               || path.endsWith(QLatin1String(".CBO"));
    });
    QVERIFY(pictures >= 3);
    QCOMPARE(demo::existingTables(dir.path()).size(), created.size() - 4 - pictures);
}

// On a file system that tells cases apart, gp_user.db and GP_USER.DB could lie side by side. The
// builder must treat the first as the table it is about to write.
void TestDemoTree::replaceFindsTablesWhateverTheirCase()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(test::makeTable(dir.path(), QStringLiteral("gp_user.db"), QStringLiteral("INTNR:I,KBZ:A3"),
                            {{7, QStringLiteral("XY")}}, 1));
    // An empty file named like an index of the old table; replacing must clear it away too, or it
    // would sit beside a table it does not belong to.
    QFile stray(QDir(dir.path()).filePath(QStringLiteral("gp_user.X02")));
    QVERIFY(stray.open(QIODevice::WriteOnly));
    stray.close();

    demo::DemoTreeOptions options;
    options.today = kToday;
    QString error;
    QVERIFY(!demo::buildProgramFolder(dir.path(), options, &error));
    // A refused build must leave the existing table where it was.
    QVERIFY(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("gp_user.db"))));

    options.replace = true;
    QVERIFY2(demo::buildProgramFolder(dir.path(), options, &error), qPrintable(error));
    // QDir matches name filters without regard to case by default, so this finds leftovers in
    // small letters as well as the new files in capitals.
    QStringList left = QDir(dir.path()).entryList({QStringLiteral("gp_user.*")}, QDir::Files);
    left.sort();
    QCOMPARE(left, (QStringList{QStringLiteral("GP_USER.DB"), QStringLiteral("GP_USER.PX")}));
    QCOMPARE(readRows(dir.path(), QStringLiteral("GP_USER.DB")), readRows(m_root, QStringLiteral("GP_USER.DB")));
}

// Runs the command line tool as a user would and judges it by exit code, output and the files it
// leaves: 0 for success, 1 for a refusal or wrong arguments.
void TestDemoTree::toolBuildsAndRefuses()
{
    QVERIFY2(QFileInfo(test::demoToolPath()).isExecutable(), qPrintable(test::demoToolPath()));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = QDir(dir.path()).filePath(QStringLiteral("tree"));
    QByteArray out, err;

    QCOMPARE(test::runTool(test::demoToolPath(), {}, &out, &err), 1);

    QCOMPARE(test::runTool(test::demoToolPath(), {QStringLiteral("--today"), QStringLiteral("2025-03-13"), root}, &out, &err), 0);
    QVERIFY2(out.contains("created GP_USER.DB"), out.constData());
    // The tool prints paths relative to the root, with the client and then the station as folders.
    QVERIFY2(out.contains("created 1/GP_BTRSTAMM.DB"), out.constData());
    QVERIFY2(out.contains("created 1/2/PD_PFLNachweis.DB"), out.constData());
    QVERIFY2(out.contains("created DEMO.txt"), out.constData());
    QCOMPARE(readRows(root, QStringLiteral("GP_USER.DB")), readRows(m_root, QStringLiteral("GP_USER.DB")));

    // The same folder again without --force is refused, and the message must mention the switch
    // that would allow it.
    QCOMPARE(test::runTool(test::demoToolPath(), {root}, &out, &err), 1);
    QVERIFY2(err.contains("--force"), err.constData());

    QCOMPARE(test::runTool(test::demoToolPath(), {QStringLiteral("--force"), root}, &out, &err), 0);
    PxFile file;
    QString error;
    QVERIFY2(file.open(PxFile::findFile(demo::clientFolder(root, 1), QStringLiteral("GP_BTRSTAMM.DB")), false, {}, &error),
             qPrintable(error));
    QVERIFY(file.check().isEmpty());
    // This run was given no --today, so its dates need not match those of the shared tree; the
    // number of residents is compared instead of their values.
    QCOMPARE(int(file.header().numRecords), int(readRows(folder(QStringLiteral("client")), QStringLiteral("GP_BTRSTAMM.DB")).size()));

    const QString fresh = QDir(dir.path()).filePath(QStringLiteral("other"));
    // The date must be written as year, month, day. The German form is refused before anything is
    // built, which the next line confirms.
    QCOMPARE(test::runTool(test::demoToolPath(), {QStringLiteral("--today"), QStringLiteral("13.03.2025"), fresh}, &out, &err), 1);
    QVERIFY(demo::existingTables(fresh).isEmpty());
}

// A table definition asks for a descending index as the appointments' "Datum_Down":
// made beside the ascending one, marked descending in its header, listing the newest
// day first, kept by a write, and a day's filter answered from the disk.
void TestDemoTree::tableWithADescendingIndex()
{
    QTemporaryDir dir;
    demo::TableDef def;
    def.fileName = QStringLiteral("GP_Termine.DB");
    def.fields = QStringLiteral("INTNR:I,ART:A1,Datum:D,Uhrzeit:T,BETREFF:A40");
    def.keyFields = 1;
    // The order decides the file names: the first index becomes XG0 and the second XG1. The last
    // value, true, asks for the descending order and is left out for the ascending index.
    def.indexes = {{QStringLiteral("Datum und Zeit"), {QStringLiteral("Datum"), QStringLiteral("Uhrzeit")}},
                   {QStringLiteral("Datum_Down"), {QStringLiteral("Datum")}, true}};
    QList<demo::NamedRow> rows;
    // i % 15 - 7 runs from -7 to 7, so the 60 records spread over 15 days with four on each. Today
    // gets the numbers 7, 22, 37 and 52.
    for (int i = 1; i <= 60; ++i)
        rows.append({{QStringLiteral("INTNR"), i},
                     {QStringLiteral("ART"), QStringLiteral("U")},
                     {QStringLiteral("Datum"), kToday.addDays(i % 15 - 7)},
                     {QStringLiteral("Uhrzeit"), QTime(8 + i % 9, 0)}});
    QString error;
    QVERIFY2(demo::createTable(dir.path(), def, rows, demo::DemoTreeOptions(), &error), qPrintable(error));
    const QByteArray up = test::readBytes(PxFile::findFile(dir.path(), QStringLiteral("GP_Termine.XG0")));
    const QByteArray down = test::readBytes(PxFile::findFile(dir.path(), QStringLiteral("GP_Termine.XG1")));
    QVERIFY(up.size() > 0x800 && down.size() > 0x800);
    // Length 12 is the ten letters of the name and a zero byte on either side.
    QVERIFY(down.contains(QByteArray("\0Datum_Down\0", 12)));
    // Bit 0x10 of the byte at 0x55 tells the two directions apart: clear in the ascending index,
    // set in the descending one.
    QCOMPARE(uchar(up[0x55]) & 0x10, 0);
    QCOMPARE(uchar(down[0x55]), uchar(0x11));
    // The first entry of the descending one is of the latest day.
    const int hs = uchar(down[2]) | (uchar(down[3]) << 8);
    // Skips the six bytes of the block's own header and reads four bytes with the highest first.
    // The top bit is stored flipped, and the exclusive-or turns it back: 80 0B 48 02 becomes
    // 0x000B4802, or 739330.
    const quint32 day = (quint32(uchar(down[hs + 6])) << 24 | quint32(uchar(down[hs + 7])) << 16
                         | quint32(uchar(down[hs + 8])) << 8 | uchar(down[hs + 9])) ^ 0x80000000u;
    // Day 1 is 1 January of the year 1, hence the minus one. 739330 comes out as 20 March 2025,
    // seven days after today and the latest date in the rows.
    QCOMPARE(QDate(1, 1, 1).addDays(qint64(day) - 1), kToday.addDays(7));
    PxFile file;
    QVERIFY2(file.open(PxFile::findFile(dir.path(), def.fileName), true, {}, &error), qPrintable(error));
    QCOMPARE(file.check(), QStringList());
    // Four values for five fields: BETREFF is not given. The date is today, so that the filter
    // further down must find this record as well.
    QVERIFY2(file.insert(data::Record{100, QStringLiteral("B"), kToday, QTime(9, 30)}, nullptr, &error),
             qPrintable(error));
    // The second check, after the write, shows that the insert took both indexes along.
    QCOMPARE(file.check(), QStringList());
    data::PxTable t;
    QVERIFY(t.open(dir.path(), def.fileName));
    QVERIFY(t.setFilter(QStringLiteral("Datum='%1'").arg(kToday.toString(QStringLiteral("dd.MM.yyyy")))));
    t.setFiltered(true);
    // The four records of today from the loop and the one inserted make five. Four would mean that
    // the index had not taken up the new record.
    QCOMPARE(test::walk(t).size(), 5);
    QCOMPARE(t.lastIndexUse(), data::PxTable::IndexUse::OnDisk);
}

// Runs the slots under a QCoreApplication, without a display; QImageReader does not need one.
QTEST_GUILESS_MAIN(TestDemoTree)
#include "tst_demotree.moc"
