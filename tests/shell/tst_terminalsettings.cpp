/*
 * Tests how terminal settings travel between an INI file and a TerminalSettings object, and how
 * the rules of the options page act on that object. A hand-written table of expected values, built
 * by expectedKeys(), feeds the row-driven tests and the loops over all keys, while memberText()
 * turns a member into the text the file would hold so that one comparison fits every type. Tests
 * that need a file make one in a temporary directory of their own, and others hand bytes straight
 * to an IniFile. The one state that reaches beyond a test is the installed clock, which ClockPin
 * sets and takes back.
 */
#include "fixtures.h"
#include "common/clock.h"
#include "shell/settings/inifile.h"
#include "shell/settings/terminalsettings.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace trovix;
using namespace trovix::shell;
using trovix::test::readBytes;
using trovix::test::writeBytes;

namespace {

// Stands for a key that the file does not hold. It is both the table entry for such keys and the
// fallback passed to ini.value(), so a missing key compares equal to its row, while a key that is
// present but blank gives an empty text and stays distinguishable.
const QString kAbsent = QStringLiteral("<absent>");

// The anchors make the whole text count: 00004711 passes, while seven digits or a digit run inside
// other text fails.
bool isEightDigits(const QString &id)
{
    static const QRegularExpression eightDigits(QStringLiteral("^\\d{8}$"));
    return eightDigits.match(id).hasMatch();
}

// A member as the file would spell it, so that rows can hold any key.
QString memberText(const TerminalSettings &s, const TerminalSettingKey &k)
{
    // The variant holds a pointer to a bool, int or QString member, and std::visit instantiates
    // the lambda for each of these. decay_t is needed because s.*member is an lvalue, so its
    // decltype would otherwise be a const reference and match none of the type tests.
    return std::visit(
        [&](auto member) -> QString {
            using T = std::decay_t<decltype(s.*member)>;
            // if constexpr drops the branches that do not fit the type; with a plain if, the
            // lambda would have to compile a QString return and a number conversion for every
            // member type. A true switch becomes 1, and an int of 100 becomes 100.
            if constexpr (std::is_same_v<T, bool>)
                return s.*member ? QStringLiteral("1") : QStringLiteral("0");
            else if constexpr (std::is_same_v<T, int>)
                return QString::number(s.*member);
            else
                return s.*member;
        },
        k.member);
}

// Looks the key up by name first. An unknown key yields a marker text instead of a null
// dereference, so the comparison in the calling test fails with a readable message.
QString memberText(const TerminalSettings &s, const QString &key)
{
    const TerminalSettingKey *k = TerminalSettings::findKey(key);
    return k ? memberText(s, *k) : QStringLiteral("<no such key>");
}

// The read default and the value of a new file of every key, written out once more by
// hand so that a slip in the program's own table shows up here.
struct Expected {
    QString section;
    QString key;
    // What the member holds after reading a file without this key, in the spelling memberText()
    // gives.
    QString readDefault;
    // What writeDefaultFile() puts into the file, or kAbsent where it leaves the key out. This can
    // differ from readDefault: T_25 reads as 1 when it is missing but is written as 0.
    QString newFile;
};

// Builds the table afresh on each call: 56 rows spelled out and 41 from the loops over numbered
// keys, 97 in all. Key names must stay unique across sections, because the tests use them alone as
// row names and for lookups.
QList<Expected> expectedKeys()
{
    QList<Expected> rows = {
        {"Lock", "UseUSB", "0", "0"},
        {"Lock", "UseCom", "1", "1"},
        {"Lock", "ComPort", "1", "1"},
        {"Lock", "ComBaud", "9600", "9600"},
        {"Lock", "ComDaBit", "8", "8"},
        {"Lock", "ComPari", "pNone", "pNone"},
        {"Lock", "ComStBit", "1", "1"},
        {"Lock", "ComPoll", "100", kAbsent},
        {"Lock", "ComProt", "0", kAbsent},
        {"Lock", "UseAsyncPro", "0", kAbsent},
        {"Interface", "UseContinueQuestion", "0", "0"},
        {"Interface", "UseStrongMedCheck", "0", "0"},
        {"Interface", "UseLstTimeSorting", "0", "0"},
        {"Interface", "UseModernBTRSelInterface", "0", "0"},
        {"Interface", "ShowBTRImg", "0", "0"},
        {"Interface", "AutoCloseBTRSizePanel", "0", "0"},
        {"Interface", "UseScreenSaverLogo", "1", "1"},
        {"Interface", "UseAniScreenSaver", "1", "1"},
        {"Interface", "UseDiaShow", "0", "0"},
        {"Interface", "UseRandomDiaShow", "1", "1"},
        {"Interface", "DiaShowDir", "", ""},
        {"Interface", "UseStationChange", "1", "1"},
        {"Interface", "UseAutoTimeEntry", "0", "0"},
        {"Interface", "UseFullColor", "1", "1"},
        {"Interface", "ColorSchema", "0", "0"},
        {"Interface", "UseRestartBTN", "0", "0"},
        {"Interface", "UseExternalKeyboard", "0", "0"},
        {"Interface", "UseOldKeyboard", "0", "0"},
        {"Interface", "UseAnimatedKeyboard", "1", "1"},
        {"Interface", "UseTransKeyboard", "1", "1"},
        {"Interface", "AutoLogoutMin", "0", kAbsent},
        {"AfterLogin", "Show_Nach", "0", "0"},
        {"AfterLogin", "Show_NachPerm", "0", "0"},
        {"AfterLogin", "Show_Term", "0", "0"},
        {"Usage", "IS_Main", "1", "1"},
        {"Usage", "IP_Main", "0", "0"},
        {"Check", "T_1", "1", "1"},
        {"Check", "T_1_1", "1", kAbsent},
        {"Check", "T_2", "1", "1"},
        {"Check", "T_3", "1", "1"},
        {"Check", "T_9", "1", "1"},
        {"Check", "T_3_1", "0", "0"},
        {"Check", "T_9_1", "0", "0"},
        {"Check", "T_23", "0", "0"},
        {"Check", "T_24", "1", "1"},
        {"Check", "T_24_1", "0", "0"},
        {"Check", "T_25", "1", "0"},
        {"Check", "T_30", "1", "0"},
        {"Check", "T_30_1", "5", "5"},
        {"Check", "T_34_1", "0", "0"},
        {"LRSys", "LRUse", "0", "0"},
        {"LRSys", "LRPath", "", ""},
        {"LRSys", "LRFileUse", "1", "1"},
        {"LRSys", "LRFest", "", ""},
        {"LRSys", "LRVari1", "%yy%%mm%%tt%", "%yy%%mm%%tt%"},
        {"LRSys", "LRVari2", "log", "log"},
    };
    // newFile is taken as a QString rather than a literal so that kAbsent can be passed as well.
    auto add = [&rows](const char *section, const QString &key, const char *readDefault, const QString &newFile) {
        rows.append({QString::fromLatin1(section), key, QString::fromLatin1(readDefault), newFile});
    };
    // IS_ numbers start at 2 and IP_ numbers at 1; IS_Main and IP_Main are among the rows above.
    for (int i = 2; i <= 6; ++i)
        add("Usage", QStringLiteral("IS_%1").arg(i), "1", QStringLiteral("1"));
    for (int i = 1; i <= 6; ++i)
        add("Usage", QStringLiteral("IP_%1").arg(i), "0", QStringLiteral("0"));
    // Stops at 8 and the next loop starts at 10, because T_9 has its own row above. Listing it
    // twice would upset the count in everyKeyHasItsOwnMember().
    for (int i = 4; i <= 8; ++i)
        add("Check", QStringLiteral("T_%1").arg(i), "0", QStringLiteral("0"));
    for (int i = 10; i <= 22; ++i)
        add("Check", QStringLiteral("T_%1").arg(i), "1", QStringLiteral("1"));
    // Like T_25 and T_30, these read as on when missing, yet a new file switches them off.
    for (int i = 31; i <= 34; ++i)
        add("Check", QStringLiteral("T_%1").arg(i), "1", QStringLiteral("0"));
    // A new file does not mention these, so the read default of 1 still applies to them after a
    // first start.
    for (int i = 35; i <= 42; ++i)
        add("Check", QStringLiteral("T_%1").arg(i), "1", kAbsent);
    return rows;
}

// Restores the system clock even when a check fails half-way.
struct ClockPin {
    // The member clock is constructed before this body runs, although it is declared further down,
    // so the installed pointer refers to a finished object. The destructor body likewise runs
    // before clock is destroyed, which leaves no moment with a dangling clock installed.
    explicit ClockPin(const QDateTime &at) : clock(at) { Clock::install(&clock); }
    ~ClockPin() { Clock::install(nullptr); }
    FixedClock clock;
};

} // namespace

// Qt Test finds the tests as private slots through the meta object, so a new test must be declared
// here to run. A slot with the suffix _data runs before its namesake and supplies the rows, for
// each of which the test is then called once. The class has no members, so nothing is carried from
// one test to the next.
class TestTerminalSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstStartWritesTheNewFile_data();
    void firstStartWritesTheNewFile();
    void newFileValues_data();
    void newFileValues();
    void newFileHoldsNothingElse();
    void readDefaults_data();
    void readDefaults();
    void badFileGivesReadDefaults_data();
    void badFileGivesReadDefaults();
    void laterRemindersCountAsOnWhereAbsent_data();
    void laterRemindersCountAsOnWhereAbsent();
    void everyKeyHasItsOwnMember();
    void pollInterval_data();
    void pollInterval();
    void externalKeyboardSwitchesTheOthersOff_data();
    void externalKeyboardSwitchesTheOthersOff();
    void keyNamesIgnoreCase();
    void terminalIdentifier();
    void generatedIdentifierIsEightDigits();
    void generatedIdentifierGoesIntoTheNewFile();
    void existingFileIsNotOverwrittenAtStart();
    void saveWritesEveryKeyAndKeepsForeignOnes();
    void saveRoundTripsChangedValues();
    void umlautOnDiskIsOneByte();
    void unwritableTextFailsAndKeepsTheFile();
    void colourSchemes();
    void portSettingsComplete_data();
    void portSettingsComplete();
    void optionsEnabled_data();
    void optionsEnabled();
    void usbBlanksThePortFieldsExceptWhileReading();
    void comAfterUsb();
    void bothPortRadiosInTheFile();
    void animationAndSlideShowExcludeEachOther();
    void subPageArrows_data();
    void subPageArrows();
    void optionsTexts();
};

void TestTerminalSettings::firstStartWritesTheNewFile_data()
{
    QTest::addColumn<bool>("emptyFile");
    QTest::newRow("no file") << false;
    // What a full disk may leave of a file: it counts as none.
    QTest::newRow("an empty file") << true;
}

// Spells the file name out instead of asking filePath(), so that a change of the name on disk is
// noticed. Both rows must end in the same complete file.
void TestTerminalSettings::firstStartWritesTheNewFile()
{
    QFETCH(bool, emptyFile);
    // Must be in place before loadOrCreate(), which stamps the time into the Mod key. The
    // single-digit day, month and hour parts of the date show whether the text is padded: 5 March
    // becomes 05.03.
    ClockPin pin(QDateTime(QDate(2013, 3, 5), QTime(14, 7, 9)));
    QTemporaryDir dir;
    if (emptyFile)
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("DuzirUreduzid.INI")), QByteArray()));
    TerminalSettings settings;
    QVERIFY(settings.loadOrCreate(dir.path()));
    const QString path = dir.filePath(QStringLiteral("DuzirUreduzid.INI"));
    QVERIFY(QFile::exists(path));

    IniFile ini;
    QVERIFY(ini.load(path));
    QCOMPARE(ini.value(QStringLiteral("Lock"), QStringLiteral("UseCom")), QStringLiteral("1"));
    QCOMPARE(ini.value(QStringLiteral("Lock"), QStringLiteral("ComPort")), QStringLiteral("1"));
    QCOMPARE(ini.value(QStringLiteral("Lock"), QStringLiteral("ComBaud")), QStringLiteral("9600"));
    // The poll interval is left out of the file, yet the object must hold its default of 100.
    QVERIFY(!ini.contains(QStringLiteral("Lock"), QStringLiteral("ComPoll")));
    QCOMPARE(settings.comPoll, 100);
    QCOMPARE(settings.useCom, true);

    // With kAbsent as the fallback, this passes only if ByUser is written with a blank value;
    // leaving the key out would give the marker.
    QCOMPARE(ini.value(QStringLiteral("System"), QStringLiteral("ByUser"), kAbsent), QString());
    QCOMPARE(ini.value(QStringLiteral("System"), QStringLiteral("Mod")), QStringLiteral("05.03.2013 14:07:09"));
    QCOMPARE(ini.value(QStringLiteral("System"), QStringLiteral("TerminalID")), settings.terminalId);
    // Checks the raw bytes, since IniFile would hide the order of the keys and the kind of line
    // ending.
    QVERIFY(readBytes(path).startsWith("[System]\r\nTerminalID="));
}

// One row for each key of the table, named after the key, so a failure points at the setting
// directly.
void TestTerminalSettings::newFileValues_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    for (const Expected &row : expectedKeys())
        QTest::newRow(row.key.toLatin1().constData()) << row.section << row.key << row.newFile;
}

void TestTerminalSettings::newFileValues()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = TerminalSettings::filePath(dir.path());
    TerminalSettings settings;
    QVERIFY(settings.writeDefaultFile(path));
    IniFile ini;
    QVERIFY(ini.load(path));
    // For rows marked kAbsent, such as ComPoll, this passes when the key is missing from the file.
    QCOMPARE(ini.value(section, key, kAbsent), expected);
}

// The counterpart of newFileValues(): that test would not notice an additional key, so this one
// compares the complete list of section/key names in both directions.
void TestTerminalSettings::newFileHoldsNothingElse()
{
    QTemporaryDir dir;
    const QString path = TerminalSettings::filePath(dir.path());
    TerminalSettings settings;
    QVERIFY(settings.writeDefaultFile(path));
    IniFile ini;
    QVERIFY(ini.load(path));

    // These three are written by the program but are not in the table of settings, so they are
    // added by hand.
    QStringList expected{QStringLiteral("System/TerminalID"), QStringLiteral("System/ByUser"),
                         QStringLiteral("System/Mod")};
    for (const Expected &row : expectedKeys()) {
        if (row.newFile != kAbsent)
            expected.append(row.section + u'/' + row.key);
    }
    QStringList written;
    for (const QString &section : ini.sections()) {
        for (const QString &key : ini.keys(section))
            written.append(section + u'/' + key);
    }
    // The table does not follow the order of the file, so both lists are sorted before the
    // comparison. Being lists and not sets, they would also differ if a key turned up twice.
    expected.sort();
    written.sort();
    QCOMPARE(written, expected);
    // The order of the sections is checked separately and unsorted, because the sorting above has
    // lost it.
    QCOMPARE(ini.sections(), (QStringList{"System", "Lock", "Interface", "AfterLogin", "Usage", "Check", "LRSys"}));
}

void TestTerminalSettings::readDefaults_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    for (const Expected &row : expectedKeys())
        QTest::newRow(row.key.toLatin1().constData()) << row.key << row.readDefault;
}

// Reads from a path that does not exist in the fresh directory, so every member must come from its
// read default. The lookup by name also proves that each key of the table is known to the program.
void TestTerminalSettings::readDefaults()
{
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    TerminalSettings settings;
    settings.read(dir.filePath(QStringLiteral("fehlt.INI")));
    QCOMPARE(memberText(settings, key), expected);
}

// Inputs that hold no usable value. Where exists is false the bytes are ignored and no file is
// made, which keeps the missing file apart from the empty one.
void TestTerminalSettings::badFileGivesReadDefaults_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("exists");
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("empty") << QByteArray() << true;
    // The factor 73 is odd, so any 256 successive steps give all 256 byte values, among them zero,
    // line breaks, brackets and equals signs. The sequence starts 11, 84, 157, 230, 47 and is the
    // same on every run, so a failure can be repeated.
    QByteArray binary;
    for (int i = 0; i < 2000; ++i)
        binary.append(char((i * 73 + 11) & 0xFF));
    QTest::newRow("binary") << binary << true;
    QTest::newRow("sections without keys") << QByteArray("[Lock]\r\n[Interface]\r\n[Check]\r\n") << true;
    // A text that is no number falls back to the default and does not become 0: ComPoll stays 100
    // and UseCom stays 1. The blank T_30_1 likewise gives its default of 5, unlike a blank
    // ComPoll, for which pollInterval() expects 0.
    QTest::newRow("words instead of numbers")
        << QByteArray("[Lock]\r\nUseCom=ja\r\nComPoll=schnell\r\n[Interface]\r\nUseFullColor=wahr\r\n"
                      "ColorSchema=blau\r\n[Check]\r\nT_25=nein\r\nT_30_1=\r\n")
        << true;
}

void TestTerminalSettings::badFileGivesReadDefaults()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, exists);
    QTemporaryDir dir;
    const QString path = TerminalSettings::filePath(dir.path());
    if (exists)
        QVERIFY(writeBytes(path, bytes));
    TerminalSettings settings;
    settings.read(path);
    for (const Expected &row : expectedKeys())
        QCOMPARE(memberText(settings, row.key), row.readDefault);
    // No row supplies a TerminalID, so read() must have made one up.
    QVERIFY(isEightDigits(settings.terminalId));
}

void TestTerminalSettings::laterRemindersCountAsOnWhereAbsent_data()
{
    QTest::addColumn<QByteArray>("file");  // null: the file a first start writes
    QTest::addColumn<bool>("t1");
    QTest::addColumn<bool>("laterReminders");  // T_25 and T_30 to T_34
    QTest::newRow("new file switches them off") << QByteArray() << true << false;
    QTest::newRow("older file without them: on") << QByteArray("[Check]\r\nT_1=0\r\n") << false << true;
}

// T_1 serves as the control: it is on in the new file and off in the older one, opposite to the
// later reminders. That shows the values were really taken from the file in question and not all
// from defaults.
void TestTerminalSettings::laterRemindersCountAsOnWhereAbsent()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, t1);
    QFETCH(bool, laterReminders);
    QTemporaryDir dir;
    const QString path = TerminalSettings::filePath(dir.path());
    // isNull() and not isEmpty(): a default-constructed QByteArray is null, whereas one made from
    // a literal is not, even if the literal were blank.
    if (file.isNull()) {
        TerminalSettings writer;
        QVERIFY(writer.writeDefaultFile(path));
    } else {
        QVERIFY(writeBytes(path, file));
    }

    TerminalSettings s;
    s.read(path);
    QCOMPARE(s.t1, t1);
    QCOMPARE(s.t25, laterReminders);
    QCOMPARE(s.t30, laterReminders);
    QCOMPARE(s.t31, laterReminders);
    QCOMPARE(s.t32, laterReminders);
    QCOMPARE(s.t33, laterReminders);
    QCOMPARE(s.t34, laterReminders);
    // Keys that neither file holds count as their read default.
    QCOMPARE(s.t1_1, true);
    QCOMPARE(s.t35, true);
    QCOMPARE(s.t42, true);
}

// Changes one key at a time, reads it into a new object and then compares all keys. If two keys
// shared a member, or one were wired to its neighbour's, a key other than the changed one would
// move or the changed one would stay put.
void TestTerminalSettings::everyKeyHasItsOwnMember()
{
    const TerminalSettings defaults;
    QStringList seen;
    for (const TerminalSettingKey &k : TerminalSettings::keys()) {
        // Compared without regard to case because the lookup in the file ignores case too, so two
        // names differing only in that would collide.
        QVERIFY2(!seen.contains(k.key, Qt::CaseInsensitive), qPrintable(k.key));
        seen.append(k.key);

        // A value no key has by default: 0 and 1 swap, numbers and texts get new ones.
        const QString original = memberText(defaults, k);
        // ColorSchema goes from 0 to 1, UseCom from 1 to 0, ComPoll from 100 to 7 and T_30_1 from
        // 5 to 7. The new value must differ from the default, or a key that is not read at all
        // would pass.
        QString changed = original == u'1' ? QStringLiteral("0") : original == u'0' ? QStringLiteral("1") : QStringLiteral("7");
        // Text members such as ComPort hold digits by default too, so the choice above is replaced
        // for them by a word, which shows that they are kept as text.
        if (std::holds_alternative<QString TerminalSettings::*>(k.member))
            changed = QStringLiteral("anders");
        IniFile ini;
        ini.setValue(k.section, k.key, changed);
        TerminalSettings read;
        read.readFrom(ini);
        const bool external = k.key == QStringLiteral("UseExternalKeyboard");
        for (const TerminalSettingKey &other : TerminalSettings::keys()) {
            // Compares addresses, which works only while keys() hands out one lasting table; a
            // copy made on each call would never match.
            QString expected = &other == &k ? changed : memberText(defaults, other);
            // The one rule between keys: an external keyboard switches the others off.
            if (external && other.key.endsWith(QStringLiteral("Keyboard")) && &other != &k)
                expected = QStringLiteral("0");
            QVERIFY2(memberText(read, other) == expected,
                     qPrintable(k.key + QStringLiteral(" changed ") + other.key));
        }
    }
    // Since readDefaults() finds each row of the table in the program, an equal count rules out a
    // key that was added to the program but not to the table.
    QCOMPARE(seen.size(), expectedKeys().size());
    // Spot checks that the members carry the names of their keys.
    IniFile ini;
    // T_31 is switched off while its neighbour T_32 must stay on, and T_34_1 must not be mixed up
    // with T_34.
    ini.loadFromBytes("[Check]\r\nT_31=0\r\nT_34_1=3\r\n[Lock]\r\nComPort=4\r\n[LRSys]\r\nLRFest=ruf.log\r\n");
    TerminalSettings s;
    s.readFrom(ini);
    QCOMPARE(s.t31, false);
    QCOMPARE(s.t32, true);
    QCOMPARE(s.t34_1, 3);
    QCOMPARE(s.comPort, QStringLiteral("4"));
    QCOMPARE(s.lrFest, QStringLiteral("ruf.log"));
}

// A positive number is taken as it stands, and a missing key, a word, zero or a negative number
// gives 100. Only a blank value gives 0, which is how the object represents an empty poll field.
void TestTerminalSettings::pollInterval_data()
{
    QTest::addColumn<QByteArray>("lock");
    QTest::addColumn<int>("expected");
    QTest::newRow("missing") << QByteArray("UseCom=1") << 100;
    QTest::newRow("250") << QByteArray("ComPoll=250") << 250;
    QTest::newRow("50") << QByteArray("ComPoll=50") << 50;
    // Choosing USB blanks the port fields, and saving then writes the key without a value. Reading
    // has to keep that apart from ComPoll=0, which counts as invalid and gives 100.
    QTest::newRow("blank after USB") << QByteArray("ComPoll=") << 0;
    QTest::newRow("word") << QByteArray("ComPoll=oft") << 100;
    QTest::newRow("zero") << QByteArray("ComPoll=0") << 100;
    QTest::newRow("negative") << QByteArray("ComPoll=-5") << 100;
}

void TestTerminalSettings::pollInterval()
{
    QFETCH(QByteArray, lock);
    QFETCH(int, expected);
    IniFile ini;
    ini.loadFromBytes("[Lock]\r\n" + lock + "\r\n");
    TerminalSettings s;
    s.readFrom(ini);
    QCOMPARE(s.comPoll, expected);
}

// Covers the one dependency between keys that is applied while reading, with the other keyboards
// on, missing or set apart from one another.
void TestTerminalSettings::externalKeyboardSwitchesTheOthersOff_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("external");
    QTest::addColumn<bool>("old");
    QTest::addColumn<bool>("animated");
    QTest::addColumn<bool>("trans");
    QTest::newRow("external with animation")
        << QByteArray("UseExternalKeyboard=1\r\nUseAnimatedKeyboard=1") << true << false << false << false;
    QTest::newRow("external, all on")
        << QByteArray("UseExternalKeyboard=1\r\nUseOldKeyboard=1\r\nUseAnimatedKeyboard=1\r\nUseTransKeyboard=1")
        << true << false << false << false;
    // The value 2 counts as on. The missing keys would default to 1 for animation and cover, so
    // the rule has to act after the defaults have been filled in.
    QTest::newRow("external, others missing") << QByteArray("UseExternalKeyboard=2") << true << false << false << false;
    QTest::newRow("no external keeps the file")
        << QByteArray("UseExternalKeyboard=0\r\nUseOldKeyboard=1\r\nUseAnimatedKeyboard=1\r\nUseTransKeyboard=0")
        << false << true << true << false;
    // The word is no number, so the external keyboard keeps its default of off and the rule does
    // not apply: animation comes from the file, the other two from their defaults.
    QTest::newRow("external not a number") << QByteArray("UseExternalKeyboard=ja\r\nUseAnimatedKeyboard=1")
                                           << false << false << true << true;
}

// Calls read() alone, without OptionsRules::afterRead(), so the rule must hold for any reader of
// the file and not just for the options page.
void TestTerminalSettings::externalKeyboardSwitchesTheOthersOff()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, external);
    QFETCH(bool, old);
    QFETCH(bool, animated);
    QFETCH(bool, trans);
    QTemporaryDir dir;
    const QString path = TerminalSettings::filePath(dir.path());
    QVERIFY(writeBytes(path, "[Interface]\r\n" + file + "\r\n"));
    TerminalSettings s;
    s.read(path);
    QCOMPARE(s.useExternalKeyboard, external);
    QCOMPARE(s.useOldKeyboard, old);
    QCOMPARE(s.useAnimatedKeyboard, animated);
    QCOMPARE(s.useTransKeyboard, trans);
}

void TestTerminalSettings::keyNamesIgnoreCase()
{
    IniFile ini;
    // Section and key names are both spelled in a different case than in the table. The values
    // differ from the defaults of 1, 0 and log, so a failed lookup cannot pass unnoticed.
    ini.loadFromBytes("[INTERFACE]\r\nusetranskeyboard=0\r\nCOLORSCHEMA=12\r\n[lrsys]\r\nlrvari2=txt\r\n");
    TerminalSettings s;
    s.readFrom(ini);
    QCOMPARE(s.useTransKeyboard, false);
    QCOMPARE(s.colorSchema, 12);
    QCOMPARE(s.lrVari2, QStringLiteral("txt"));
}

void TestTerminalSettings::terminalIdentifier()
{
    IniFile ini;
    ini.loadFromBytes("[System]\r\nTerminalID=00004711\r\n");
    TerminalSettings s;
    s.readFrom(ini);
    // The identifier is kept as text; as a number it would lose its leading zeros and become 4711.
    QCOMPARE(s.terminalId, QStringLiteral("00004711"));

    // Without one, the terminal makes up its identifier once and keeps it while it runs.
    IniFile empty;
    // A blank identifier has to be treated like a missing one.
    empty.loadFromBytes("[System]\r\nTerminalID=\r\n");
    TerminalSettings t;
    t.readFrom(empty);
    const QString first = t.terminalId;
    QVERIFY(isEightDigits(first));
    t.readFrom(empty);
    QCOMPARE(t.terminalId, first);
    // An identifier from the file takes precedence over the one made up before.
    t.readFrom(ini);
    QCOMPARE(t.terminalId, QStringLiteral("00004711"));
}

void TestTerminalSettings::generatedIdentifierIsEightDigits()
{
    QSet<QString> seen;
    for (int i = 0; i < 2000; ++i) {
        const QString id = TerminalSettings::randomTerminalId();
        QVERIFY2(isEightDigits(id), qPrintable(id));
        seen.insert(id);
    }
    // Allows up to 99 repeats in 2000 draws. If the values spread evenly over eight digits, even a
    // single repeat is unlikely, so the limit does not fail by chance but does catch a constant or
    // a narrow range.
    QVERIFY(seen.size() > 1900);
}

// writeDefaultFile() fills the empty identifier in the object as well as in the file. Both must
// agree, or the terminal would go by another number after the next start.
void TestTerminalSettings::generatedIdentifierGoesIntoTheNewFile()
{
    QTemporaryDir dir;
    const QString path = TerminalSettings::filePath(dir.path());
    TerminalSettings s;
    QVERIFY(s.terminalId.isEmpty());
    QVERIFY(s.writeDefaultFile(path));
    QVERIFY(isEightDigits(s.terminalId));
    TerminalSettings again;
    again.read(path);
    QCOMPARE(again.terminalId, s.terminalId);

    // An identifier already in use is the one written.
    TerminalSettings known;
    known.terminalId = QStringLiteral("12345678");
    QVERIFY(known.writeDefaultFile(path));
    again.read(path);
    QCOMPARE(again.terminalId, QStringLiteral("12345678"));
}

void TestTerminalSettings::existingFileIsNotOverwrittenAtStart()
{
    QTemporaryDir dir;
    const QString path = TerminalSettings::filePath(dir.path());
    // Both switches are the opposite of their defaults, so the checks below cannot pass on
    // defaults alone. The file also lacks most keys, and a start must not add them.
    const QByteArray mine = "[System]\r\nTerminalID=00000042\r\n[Lock]\r\nUseCom=0\r\nUseUSB=1\r\n";
    QVERIFY(writeBytes(path, mine));
    TerminalSettings s;
    QVERIFY(s.loadOrCreate(dir.path()));
    QCOMPARE(readBytes(path), mine);
    QCOMPARE(s.terminalId, QStringLiteral("00000042"));
    QCOMPARE(s.useCom, false);
    QCOMPARE(s.useUSB, true);
}

// Saving merges into the file that is there: comments, unknown keys and unknown sections survive,
// and known keys are set or added. The clock is pinned because save() renews the Mod key.
void TestTerminalSettings::saveWritesEveryKeyAndKeepsForeignOnes()
{
    ClockPin pin(QDateTime(QDate(2014, 12, 31), QTime(23, 59, 1)));
    QTemporaryDir dir;
    const QString path = TerminalSettings::filePath(dir.path());
    QVERIFY(writeBytes(path, "; von Hand\r\n[Lock]\r\nUseAsyncPro=1\r\nFremd=bleibt\r\n[Extra]\r\nX=\xFC\r\n"));
    TerminalSettings s;
    s.read(path);
    QCOMPARE(s.useAsyncPro, true);
    QVERIFY(s.save(path, QStringLiteral("MÜ")));

    IniFile ini;
    QVERIFY(ini.load(path));
    QCOMPARE(ini.value(QStringLiteral("System"), QStringLiteral("ByUser")), QStringLiteral("MÜ"));
    QCOMPARE(ini.value(QStringLiteral("System"), QStringLiteral("Mod")), QStringLiteral("31.12.2014 23:59:01"));
    QCOMPARE(ini.value(QStringLiteral("System"), QStringLiteral("TerminalID")), s.terminalId);
    QCOMPARE(ini.value(QStringLiteral("Lock"), QStringLiteral("Fremd")), QStringLiteral("bleibt"));
    QCOMPARE(ini.value(QStringLiteral("Extra"), QStringLiteral("X")), QStringLiteral("ü"));
    QCOMPARE(ini.value(QStringLiteral("Lock"), QStringLiteral("UseAsyncPro")), QStringLiteral("1"));
    // The old lines must still stand in their old order at the top. Only the start is compared,
    // since the keys that were missing are added further on.
    QVERIFY(readBytes(path).startsWith("; von Hand\r\n[Lock]\r\nUseAsyncPro=1\r\nFremd=bleibt\r\n"));
    // Unlike a first start, saving also writes keys that a new file leaves out, such as ComPoll,
    // so the read default is expected and not newFile. UseAsyncPro is skipped because this file
    // sets it to 1 while the table says 0.
    for (const Expected &row : expectedKeys()) {
        const QString key = row.key;
        if (key == QStringLiteral("UseAsyncPro"))
            continue;
        QCOMPARE(ini.value(row.section, key, kAbsent), row.readDefault);
    }

    // A file without the driver switch does not get one from saving.
    QFile::remove(path);
    TerminalSettings fresh;
    fresh.read(path);
    QVERIFY(fresh.save(path, QString()));
    // The same ini object held UseAsyncPro=1 from the load above, so the check below also relies
    // on load() dropping the earlier content.
    QVERIFY(ini.load(path));
    QVERIFY(!ini.contains(QStringLiteral("Lock"), QStringLiteral("UseAsyncPro")));
    QCOMPARE(ini.value(QStringLiteral("Lock"), QStringLiteral("ComPoll")), QStringLiteral("100"));
    QCOMPARE(ini.value(QStringLiteral("Check"), QStringLiteral("T_40")), QStringLiteral("1"));
}

// Each value set here differs from its read default, so a key lost on the way would fall back and
// show up: 250 against 100 for the poll interval, 7 against 5 for T_30_1. The paths check that
// backslashes pass through unchanged.
void TestTerminalSettings::saveRoundTripsChangedValues()
{
    QTemporaryDir dir;
    const QString path = TerminalSettings::filePath(dir.path());
    TerminalSettings s;
    QVERIFY(s.loadOrCreate(dir.path()));
    s.comPort = QStringLiteral("3");
    s.comPoll = 250;
    s.comProt = true;
    s.colorSchema = 15;
    s.diaShowDir = QStringLiteral("D:\\Diashow");
    s.t23 = 2;
    s.t30_1 = 7;
    s.t38 = false;
    s.ip5 = true;
    s.lrFileUse = 0;
    s.lrPath = QStringLiteral("\\\\LR_Server\\LR_Dir");
    QVERIFY(s.save(path, QStringLiteral("PK")));

    TerminalSettings back;
    back.read(path);
    for (const TerminalSettingKey &k : TerminalSettings::keys())
        QCOMPARE(memberText(back, k), memberText(s, k));
    QCOMPARE(back.terminalId, s.terminalId);

    // Blank port fields (USB chosen) stay blank, and the poll interval reads as blank.
    OptionsRules::chooseUsb(s);
    QVERIFY(s.save(path, QStringLiteral("PK")));
    // back still holds port 3 and interval 250 from the first read, so the blanks must actively
    // replace them. The interval also proves that save() writes a blank and not 0, because 0 would
    // be read as 100.
    back.read(path);
    QCOMPARE(back.comPort, QString());
    QCOMPARE(back.comPari, QString());
    QCOMPARE(back.comPoll, 0);
    QCOMPARE(back.useUSB, true);
    QCOMPARE(back.useCom, false);
}

void TestTerminalSettings::umlautOnDiskIsOneByte()
{
    QTemporaryDir dir;
    const QString path = TerminalSettings::filePath(dir.path());
    TerminalSettings s;
    s.read(path);
    s.diaShowDir = QStringLiteral("C:\\Bilder\\Frühling");
    QVERIFY(s.save(path, QStringLiteral("Jürgen")));
    const QByteArray bytes = readBytes(path);
    // The single byte FC stands for ü; UTF-8 would take two bytes, C3 BC. The hex escape ends here
    // because h is no hex digit; a following letter from a to f would be swallowed, and the
    // literal would have to be split.
    QVERIFY(bytes.contains("DiaShowDir=C:\\Bilder\\Fr\xFChling\r\n"));
    QVERIFY(bytes.contains("ByUser=J\xFCrgen\r\n"));
    TerminalSettings back;
    back.read(path);
    QCOMPARE(back.diaShowDir, QStringLiteral("C:\\Bilder\\Frühling"));
}

// The letter ę has no place in the one-byte encoding of the file. save() must then report an error
// and leave the old bytes untouched, instead of writing a substitute or half a file.
void TestTerminalSettings::unwritableTextFailsAndKeepsTheFile()
{
    QTemporaryDir dir;
    const QString path = TerminalSettings::filePath(dir.path());
    TerminalSettings s;
    QVERIFY(s.loadOrCreate(dir.path()));
    const QByteArray before = readBytes(path);
    s.diaShowDir = QStringLiteral("C:\\Zdjęcia");
    QString error;
    QVERIFY(!s.save(path, QStringLiteral("X"), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(readBytes(path), before);
}

void TestTerminalSettings::colourSchemes()
{
    const QStringList names = TerminalSettings::colorSchemeNames();
    QCOMPARE(names.size(), 16);
    const QStringList given{"Standard (weiß/grau)", "Grau/Blau", "helles Blau", "dunkles Blau",
                            "helles Grün", "mittleres Grün", "dunkles Grün", "Olivgrün",
                            "helles Orange", "Orange", "Gold", "helles Gelb",
                            "Metall", "Creme", "Braun"};
    // Fifteen names are compared by position, so reordering them fails as well. The last one need
    // only be filled and different from the others.
    QCOMPARE(names.mid(0, 15), given);
    QVERIFY(!given.contains(names.at(15)));
    QVERIFY(!names.at(15).isEmpty());
}

// The column blank names the field to be emptied; the empty name matches no branch in the test and
// leaves the defaults, which must count as complete.
void TestTerminalSettings::portSettingsComplete_data()
{
    QTest::addColumn<QString>("blank");
    QTest::addColumn<bool>("complete");
    QTest::newRow("nothing blank") << "" << true;
    QTest::newRow("port") << "port" << false;
    QTest::newRow("baud") << "baud" << false;
    QTest::newRow("data bits") << "bits" << false;
    QTest::newRow("parity") << "parity" << false;
    QTest::newRow("stop bits") << "stop" << false;
    QTest::newRow("poll") << "poll" << false;
}

void TestTerminalSettings::portSettingsComplete()
{
    QFETCH(QString, blank);
    QFETCH(bool, complete);
    TerminalSettings s;
    if (blank == QStringLiteral("port"))
        s.comPort.clear();
    else if (blank == QStringLiteral("baud"))
        s.comBaud.clear();
    else if (blank == QStringLiteral("bits"))
        s.comDaBit.clear();
    else if (blank == QStringLiteral("parity"))
        s.comPari.clear();
    else if (blank == QStringLiteral("stop"))
        s.comStBit.clear();
    else if (blank == QStringLiteral("poll"))
        s.comPoll = 0;
    QCOMPARE(s.portSettingsComplete(), complete);
}

namespace {

// Lets the rows name a control by text, since a data column cannot easily hold a member of
// OptionsEnabled. A new flag must be entered here before a row can use it.
bool enabledFlag(const OptionsEnabled &e, const QString &name)
{
    const QMap<QString, bool> flags{
        {"interfaceGroup", e.interfaceGroup}, {"portFields", e.portFields},
        {"comProt", e.comProt},               {"comProtVisible", e.comProtVisible},
        {"aniScreenSaver", e.aniScreenSaver}, {"diaShow", e.diaShow},
        {"diaShowDir", e.diaShowDir},         {"randomDiaShow", e.randomDiaShow},
        {"colorSchema", e.colorSchema},       {"restartButton", e.restartButton},
        {"oldKeyboard", e.oldKeyboard},       {"animatedKeyboard", e.animatedKeyboard},
        {"transKeyboard", e.transKeyboard},   {"lrGroup", e.lrGroup},
        {"lrFixedName", e.lrFixedName},       {"lrVariableName", e.lrVariableName}};
    // Without this stop, value() would return false for a misspelled name, and a row that expects
    // a disabled control would pass without testing anything.
    if (!flags.contains(name))
        qFatal("no such flag %s", qPrintable(name));
    return flags.value(name);
}

} // namespace

// Each row gives a file, the tablet mode and the state expected of one control. Keys missing from
// the file take their read defaults, so a row shows just the setting that makes the difference.
void TestTerminalSettings::optionsEnabled_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("tablet");
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("enabled");

    // With no bytes at all, the row describes the page as the read defaults leave it.
    const QByteArray none;
    QTest::newRow("interface group") << none << false << "interfaceGroup" << true;
    QTest::newRow("interface group, tablet") << none << true << "interfaceGroup" << false;
    QTest::newRow("port fields with COM") << none << false << "portFields" << true;
    QTest::newRow("port fields with USB") << QByteArray("[Lock]\r\nUseUSB=1\r\nUseCom=0") << false << "portFields" << false;
    QTest::newRow("trace with USB") << QByteArray("[Lock]\r\nUseUSB=1\r\nUseCom=0") << false << "comProt" << false;
    QTest::newRow("trace hidden") << none << false << "comProtVisible" << false;
    QTest::newRow("trace shown with first driver") << QByteArray("[Lock]\r\nUseAsyncPro=1") << false << "comProtVisible" << true;
    QTest::newRow("animation with screen saver") << none << false << "aniScreenSaver" << true;
    QTest::newRow("animation without screen saver")
        << QByteArray("[Interface]\r\nUseScreenSaverLogo=0") << false << "aniScreenSaver" << false;
    QTest::newRow("slide show without screen saver")
        << QByteArray("[Interface]\r\nUseScreenSaverLogo=0") << false << "diaShow" << false;
    // Folder and random order need both the screen saver and the slide show, so the rows go
    // through neither condition alone being enough.
    QTest::newRow("slide folder, slide show off") << none << false << "diaShowDir" << false;
    QTest::newRow("slide folder, both on") << QByteArray("[Interface]\r\nUseDiaShow=1") << false << "diaShowDir" << true;
    QTest::newRow("random, both on") << QByteArray("[Interface]\r\nUseDiaShow=1") << false << "randomDiaShow" << true;
    QTest::newRow("slide folder, screen saver off")
        << QByteArray("[Interface]\r\nUseDiaShow=1\r\nUseScreenSaverLogo=0") << false << "diaShowDir" << false;
    QTest::newRow("random, screen saver off")
        << QByteArray("[Interface]\r\nUseDiaShow=1\r\nUseScreenSaverLogo=0") << false << "randomDiaShow" << false;
    QTest::newRow("colour scheme, full colour") << none << false << "colorSchema" << true;
    QTest::newRow("colour scheme, few colours") << QByteArray("[Interface]\r\nUseFullColor=0") << false << "colorSchema" << false;
    QTest::newRow("restart button off") << none << false << "restartButton" << false;
    QTest::newRow("restart button on") << QByteArray("[Interface]\r\nUseRestartBTN=1") << false << "restartButton" << true;
    QTest::newRow("classic keyboard choosable") << none << false << "oldKeyboard" << true;
    // UseAnimatedKeyboard is 1 by default, yet its control is disabled because UseOldKeyboard is
    // 0: the stored value and the enabled state are separate. The cover goes the opposite way and
    // is offered without the classic keyboard.
    QTest::newRow("animation needs classic keyboard") << none << false << "animatedKeyboard" << false;
    QTest::newRow("cover without classic keyboard") << none << false << "transKeyboard" << true;
    QTest::newRow("animation with classic keyboard")
        << QByteArray("[Interface]\r\nUseOldKeyboard=1") << false << "animatedKeyboard" << true;
    QTest::newRow("cover with classic keyboard") << QByteArray("[Interface]\r\nUseOldKeyboard=1") << false << "transKeyboard" << false;
    QTest::newRow("external: classic") << QByteArray("[Interface]\r\nUseExternalKeyboard=1") << false << "oldKeyboard" << false;
    QTest::newRow("external: animation") << QByteArray("[Interface]\r\nUseExternalKeyboard=1") << false << "animatedKeyboard" << false;
    QTest::newRow("external: cover") << QByteArray("[Interface]\r\nUseExternalKeyboard=1") << false << "transKeyboard" << false;
    QTest::newRow("nurse call off") << none << false << "lrGroup" << false;
    QTest::newRow("nurse call on") << QByteArray("[LRSys]\r\nLRUse=1") << false << "lrGroup" << true;
    // The group itself is disabled by default because LRUse is 0, but the flags for the two name
    // fields follow LRFileUse alone: 1 enables the variable name, 0 the fixed one.
    QTest::newRow("variable name by default") << none << false << "lrVariableName" << true;
    QTest::newRow("fixed name disabled by default") << none << false << "lrFixedName" << false;
    QTest::newRow("fixed name chosen") << QByteArray("[LRSys]\r\nLRFileUse=0") << false << "lrFixedName" << true;
    QTest::newRow("variable name not chosen") << QByteArray("[LRSys]\r\nLRFileUse=0") << false << "lrVariableName" << false;
}

// Follows the order of use: read the file, let afterRead() settle contradictions, then derive the
// enabled state from the result.
void TestTerminalSettings::optionsEnabled()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, tablet);
    QFETCH(QString, control);
    QFETCH(bool, enabled);
    IniFile ini;
    ini.loadFromBytes(file);
    TerminalSettings s;
    s.readFrom(ini);
    OptionsRules::afterRead(s);
    QCOMPARE(enabledFlag(OptionsRules::enabled(s, tablet), control), enabled);
}

// With true as the second argument, chooseUsb() changes the two switches and keeps the port
// fields, so loading a USB file does not erase what it says about the port. The second call finds
// USB already chosen and must blank the fields all the same.
void TestTerminalSettings::usbBlanksThePortFieldsExceptWhileReading()
{
    TerminalSettings s;
    OptionsRules::chooseUsb(s, true);
    QCOMPARE(s.useUSB, true);
    QCOMPARE(s.useCom, false);
    QCOMPARE(s.comPort, QStringLiteral("1"));
    QCOMPARE(s.comPoll, 100);

    OptionsRules::chooseUsb(s);
    QCOMPARE(s.comPort, QString());
    QCOMPARE(s.comBaud, QString());
    QCOMPARE(s.comDaBit, QString());
    QCOMPARE(s.comPari, QString());
    QCOMPARE(s.comStBit, QString());
    QCOMPARE(s.comPoll, 0);
    QVERIFY(!s.portSettingsComplete());
}

// Going back to COM enables the port fields again, but the switches alone are restored, not the
// contents.
void TestTerminalSettings::comAfterUsb()
{
    TerminalSettings s;
    OptionsRules::chooseUsb(s);
    OptionsRules::chooseCom(s);
    QCOMPARE(s.useCom, true);
    QCOMPARE(s.useUSB, false);
    QVERIFY(OptionsRules::enabled(s, false).portFields);
    // The blanked fields are not filled in again; the user chooses them.
    QCOMPARE(s.comPort, QString());
}

// The file can claim both ports, while the page allows one. afterRead() decides for COM, and the
// port number must survive, so settling the conflict may not pass through the blanking that
// choosing USB does.
void TestTerminalSettings::bothPortRadiosInTheFile()
{
    IniFile ini;
    ini.loadFromBytes("[Lock]\r\nUseUSB=1\r\nUseCom=1\r\n");
    TerminalSettings s;
    s.readFrom(ini);
    OptionsRules::afterRead(s);
    QCOMPARE(s.useCom, true);
    QCOMPARE(s.useUSB, false);
    QCOMPARE(s.comPort, QStringLiteral("1"));
}

// Starts with the animation on and the slide show off, then turns each on in turn and sees the
// other go off. The last step ends with both off, which is a permitted state.
void TestTerminalSettings::animationAndSlideShowExcludeEachOther()
{
    TerminalSettings s;
    QCOMPARE(s.useAniScreenSaver, true);
    OptionsRules::setDiaShow(s, true);
    QCOMPARE(s.useDiaShow, true);
    QCOMPARE(s.useAniScreenSaver, false);
    OptionsRules::setAniScreenSaver(s, true);
    QCOMPARE(s.useAniScreenSaver, true);
    QCOMPARE(s.useDiaShow, false);
    // Switching one off leaves the other as it is.
    OptionsRules::setAniScreenSaver(s, false);
    QCOMPARE(s.useDiaShow, false);
    QCOMPARE(s.useAniScreenSaver, false);
}

// Pages count from 0 to 6. The step forward ends at 5, so page 6 is not reached with the arrow,
// although the arrow back leads from 6 to 5.
void TestTerminalSettings::subPageArrows_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("back");
    QTest::addColumn<bool>("next");
    QTest::addColumn<int>("afterNext");
    QTest::addColumn<int>("afterBack");
    QTest::newRow("first") << 0 << false << true << 1 << 0;
    QTest::newRow("second") << 1 << true << true << 2 << 0;
    QTest::newRow("fifth") << 4 << true << true << 5 << 3;
    QTest::newRow("sixth: no way on to the seventh") << 5 << true << false << 5 << 4;
    QTest::newRow("seventh") << 6 << true << false << 6 << 5;
}

// Where an arrow is disabled, next() and back() must return the page they were given, as back(0)
// gives 0 and next(5) gives 5, so a stray call cannot leave the range.
void TestTerminalSettings::subPageArrows()
{
    QFETCH(int, page);
    QFETCH(bool, back);
    QFETCH(bool, next);
    QFETCH(int, afterNext);
    QFETCH(int, afterBack);
    QCOMPARE(OptionsRules::canGoBack(page), back);
    QCOMPARE(OptionsRules::canGoNext(page), next);
    QCOMPARE(OptionsRules::next(page), afterNext);
    QCOMPARE(OptionsRules::back(page), afterBack);
}

// Texts are compared character by character, including the dash that some captions have after the
// first word. The terminal number is passed as text and keeps its leading zeros in the title.
void TestTerminalSettings::optionsTexts()
{
    QCOMPARE(OptionsRules::pageTitle(QStringLiteral("3.4.1 Build 212"), QStringLiteral("00012345")),
             QStringLiteral("Optionen (Programmversion 3.4.1 Build 212 - Terminal-Nr.: 00012345)"));
    QCOMPARE(OptionsRules::subPageCaptions(),
             (QStringList{"Optionen - System und Layout I", "Optionen System und Layout II",
                          "Optionen - verfügbare Informationen", "Optionen - Termine I", "Optionen Termine II",
                          "Optionen - Diashow", "Optionen - Schnittstelle Schwesternrufanlage"}));
    QCOMPARE(OptionsRules::interfaceGroupTitle(true),
             QStringLiteral("Einstellungen zur Schnittstelle ... (nicht verfügbar im Tablet-Modus)"));
    QCOMPARE(OptionsRules::lookBackItems().size(), 7);
    QCOMPARE(OptionsRules::absenceItems().size(), 8);
    QCOMPARE(OptionsRules::stoolItems().size(), 6);
    // The default interval of 100 must be offered, and as the second entry.
    QCOMPARE(OptionsRules::pollItems().indexOf(QStringLiteral("100")), 1);
    QCOMPARE(OptionsRules::baudItems().last(), QStringLiteral("19200"));
}

// Starts the tests with a QCoreApplication, so they run without a display. The moc file is
// included below because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestTerminalSettings)
#include "tst_terminalsettings.moc"
