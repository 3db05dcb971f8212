/*
 * Tests how the path of a day's protocol file is put together from the settings.
 * nurseCallSettings() takes the values out of the terminal settings, protocolFileName() makes a
 * name from them and a date, and protocolFilePath() joins folder and name. The first two tests run
 * tables of inputs against the name and the path separately. The last one goes the whole way: it
 * saves the settings to a file, checks the bytes, reads them back and builds the path.
 */
#include "nursecall/nursecallsettings.h"
#include "nursecall/protocolname.h"
#include "shell/settings/inifile.h"
#include "shell/settings/terminalsettings.h"

#include <QTemporaryDir>
#include <QTest>

using namespace trovix;
using namespace trovix::nursecall;

class TestProtocolName : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fileName_data();
    void fileName();
    void path_data();
    void path();
    void settingsOfTheSection();
};

// With fileUse 1 the name comes from pattern, day and extension; with 0 it is the fixed name, and
// the other columns must have no effect.
void TestProtocolName::fileName_data()
{
    QTest::addColumn<int>("fileUse");
    QTest::addColumn<QString>("fixed");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("expected");
    // Month and day have one digit each, so a missing leading zero would show.
    const QDate march5(2013, 3, 5);
    const QString defaultPattern = QStringLiteral("%yy%%mm%%tt%");
    QTest::newRow("defaults") << 1 << "" << defaultPattern << "log" << march5 << "130305.log";
    QTest::newRow("capitals") << 1 << "" << "%YY%%MM%%TT%" << "log" << march5 << "130305.log";
    QTest::newRow("mixed case") << 1 << "" << "%Yy%%mM%%tT%" << "log" << march5 << "130305.log";
    // Each placeholder is replaced once, at its first place; the second one stays in the name as
    // text.
    QTest::newRow("day twice") << 1 << "" << "%tt%%tt%" << "log" << march5 << "05%tt%.log";
    // Capitals and small letters count as the same placeholder, so %TT% uses up the one
    // replacement and %tt% is left.
    QTest::newRow("day twice, capitals") << 1 << "" << "%TT%_%tt%" << "log" << march5 << "05_%tt%.log";
    QTest::newRow("month twice") << 1 << "" << "%mm%%mm%" << "log" << march5 << "03%mm%.log";
    QTest::newRow("two-digit year twice") << 1 << "" << "%yy%%yy%" << "log" << march5 << "13%yy%.log";
    QTest::newRow("four-digit year") << 1 << "" << "%yyyy%-%mm%-%tt%" << "log" << march5 << "2013-03-05.log";
    QTest::newRow("four-digit year, capitals") << 1 << "" << "%YYYY%%MM%%TT%" << "LOG" << march5 << "20130305.LOG";
    // The two year forms are separate placeholders, so each gets its own replacement.
    QTest::newRow("both years") << 1 << "" << "%yyyy%_%yy%" << "log" << march5 << "2013_13.log";
    // Sharing a percent sign, the four-digit placeholder is the one replaced first.
    QTest::newRow("years overlapping") << 1 << "" << "%yy%yyyy%" << "log" << march5 << "%yy2013.log";
    // A point in the pattern does not stand in for the extension, which is still added at the end.
    QTest::newRow("text around") << 1 << "" << "LR_%tt%.%mm%" << "txt" << march5 << "LR_05.03.txt";
    QTest::newRow("no placeholder") << 1 << "" << "Lichtruf" << "log" << march5 << "Lichtruf.log";
    QTest::newRow("leading zeros") << 1 << "" << defaultPattern << "log" << QDate(2001, 1, 9) << "010109.log";
    QTest::newRow("year 2000") << 1 << "" << defaultPattern << "log" << QDate(2000, 2, 29) << "000229.log";
    QTest::newRow("last day of a year") << 1 << "" << defaultPattern << "log" << QDate(2012, 12, 31) << "121231.log";
    QTest::newRow("no extension: no point") << 1 << "" << defaultPattern << "" << march5 << "130305";
    QTest::newRow("fixed") << 0 << "Lichtruf.PRT" << defaultPattern << "log" << march5 << "Lichtruf.PRT";
    // A fixed name is taken literally: no placeholder is filled in and no extension added.
    QTest::newRow("fixed, placeholders kept") << 0 << "%tt%.log" << defaultPattern << "log" << march5 << "%tt%.log";
    // An empty name is passed on as it is; protocolFilePath() then gives an empty path, as the "no
    // name" row of path_data() shows.
    QTest::newRow("fixed, empty") << 0 << "" << defaultPattern << "log" << march5 << "";
}

void TestProtocolName::fileName()
{
    QFETCH(int, fileUse);
    QFETCH(QString, fixed);
    QFETCH(QString, pattern);
    QFETCH(QString, extension);
    QFETCH(QDate, day);
    QFETCH(QString, expected);
    NurseCallSettings s;
    s.fileUse = fileUse;
    s.fixedName = fixed;
    s.pattern = pattern;
    s.extension = extension;
    QCOMPARE(protocolFileName(s, day), expected);
}

void TestProtocolName::path_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("folder") << "/srv/lichtruf" << "130305.log" << "/srv/lichtruf/130305.log";
    QTest::newRow("folder ending in a separator") << "/srv/lichtruf/" << "130305.log" << "/srv/lichtruf/130305.log";
    // The root already ends in a separator, so no second one is added.
    QTest::newRow("root") << "/" << "130305.log" << "/130305.log";
    QTest::newRow("relative") << "lichtruf" << "130305.log" << "lichtruf/130305.log";
    // Backslashes become slashes anywhere in the folder, not just at its end.
    QTest::newRow("backslashes") << "/mnt/lr\\prot" << "130305.log" << "/mnt/lr/prot/130305.log";
    QTest::newRow("ending in a backslash") << "/mnt/lr\\" << "130305.log" << "/mnt/lr/130305.log";
    // Without the C++ escapes the folder reads \\LR_Server\LR_Dir. Both leading separators have to
    // survive, so repeated slashes must not be folded into one.
    QTest::newRow("the page's example") << "\\\\LR_Server\\LR_Dir" << "130305.log" << "//LR_Server/LR_Dir/130305.log";
    // The name is converted too and may bring a subfolder of its own.
    QTest::newRow("name with a folder") << "/mnt/lr" << "2013\\130305.log" << "/mnt/lr/2013/130305.log";
    QTest::newRow("blank in the folder") << "/mnt/Lichtruf Süd" << "130305.log" << "/mnt/Lichtruf Süd/130305.log";
    // Without a folder the result is empty, not a path relative to the working directory or below
    // the root.
    QTest::newRow("no folder") << "" << "130305.log" << "";
    QTest::newRow("no name") << "/srv/lichtruf" << "" << "";
}

void TestProtocolName::path()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(protocolFilePath(folder, name), expected);
}

// The section as the options page writes it, read back into what the watch asks for;
// the folder's "ü" is one byte in the file.
void TestProtocolName::settingsOfTheSection()
{
    QTemporaryDir dir;
    const QString path = shell::TerminalSettings::filePath(dir.path());
    shell::TerminalSettings written;
    // The folder is new and empty, so the values compared next are the defaults.
    QVERIFY(written.loadOrCreate(dir.path()));
    QCOMPARE(nurseCallSettings(written).use, false);
    QCOMPARE(nurseCallSettings(written).pattern, QStringLiteral("%yy%%mm%%tt%"));
    QCOMPARE(nurseCallSettings(written).extension, QStringLiteral("log"));
    QCOMPARE(nurseCallSettings(written).fileUse, 1);
    written.lrUse = true;
    written.lrPath = QStringLiteral("/mnt/Lichtruf Süd");
    written.lrFileUse = 0;
    written.lrFest = QStringLiteral("RUF.PRT");
    QVERIFY(written.save(path, QStringLiteral("SB")));

    QFile file(path);
    // Opened without the Text flag, so that the \r\n line ends stay visible in the comparison.
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The literal is split after \xFC because a hex escape takes in all hex digits that follow,
    // and the "d" of "Süd" is one. Being a single string, it also fixes the order of the keys.
    QVERIFY(bytes.contains("[LRSys]\r\nLRUse=1\r\nLRPath=/mnt/Lichtruf S\xFC" "d\r\nLRFileUse=0\r\nLRFest=RUF.PRT\r\n"));

    // A fresh object, so the values below can come from the file alone and not from what was set
    // above.
    shell::TerminalSettings back;
    back.read(path);
    const NurseCallSettings s = nurseCallSettings(back);
    QCOMPARE(s.use, true);
    QCOMPARE(s.folder, QStringLiteral("/mnt/Lichtruf Süd"));
    QCOMPARE(s.fileUse, 0);
    QCOMPARE(s.fixedName, QStringLiteral("RUF.PRT"));
    // The date has no influence here, since fileUse 0 selects the fixed name.
    QCOMPARE(protocolFilePath(s, QDate(2013, 3, 5)), QStringLiteral("/mnt/Lichtruf Süd/RUF.PRT"));
}

QTEST_GUILESS_MAIN(TestProtocolName)
#include "tst_protocolname.moc"
