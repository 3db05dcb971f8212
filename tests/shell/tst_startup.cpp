// The start-up checks in their order: what each bad start shows and whether the
// terminal then ends, and what a good start leaves in the terminal context.
#include "scriptedprompter.h"

#include "shell/startup.h"
#include "common/versioninfo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace trovix;
using namespace trovix::shell;
using namespace trovix::test;

// Runs the whole start-up against a throwaway folder tree and compares the outcome, the messages
// shown and the context left behind. Before each test row init() builds a fresh folder, context,
// prompter and log, with a main program file that passes the version check. A test then changes
// one thing, such as the version, an argument, a hook or a file, and calls start(), which wires
// these members into a StartUp and runs it. Whatever must be on disk has to be there before
// start() is called.
class TestStartUp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void mainProgramVersion_data();
    void mainProgramVersion();
    void parameters_data();
    void parameters();
    void bothMessagesWhenProgramAndParametersMissing();
    void freeAllUsers_data();
    void freeAllUsers();
    void serviceLockEndsAtOnce();
    void screenSizeClass_data();
    void screenSizeClass();
    void foldersAndVersionTexts();
    void keyReaderFailure();
    void unwritableWorkFolderEndsAtOnce();
    void printFooterNamesDayAndUser();

private:
    // With the defaults no hook is set except the log that start() adds, and the screen is 1024 by
    // 768.
    StartUp::Outcome start(const QStringList &arguments, StartUp::Hooks hooks = {}, QSize screen = {1024, 768});
    void writeMainProgram(const FileVersion &version);

    // Held by pointer so that init() can swap in a new folder; the old one is deleted with its
    // contents.
    std::unique_ptr<QTemporaryDir> m_dir;
    TerminalContext m_context;
    ScriptedPrompter m_prompter;
    // Collects the lines of both the messages and the start-up itself, in the order they arrive.
    QStringList m_log;
};

void TestStartUp::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Only "tree" is created. "tmp" and "appdata" stay absent, so the start-up has to make them,
    // and a test can put a file in the place of "tmp".
    QDir(m_dir->path()).mkpath(QStringLiteral("tree"));
    m_context = TerminalContext();
    m_prompter = ScriptedPrompter();
    m_log.clear();
    writeMainProgram({3, 3, 0, 0});
}

// Replaces the file init() wrote, if there is one. The file is closed when f goes out of scope, so
// the content is on disk before start() looks at it.
void TestStartUp::writeMainProgram(const FileVersion &version)
{
    QFile f(m_dir->filePath(QStringLiteral("tree/KURVANTO.EXE")));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(makeVersionedStandIn(version));
}

StartUp::Outcome TestStartUp::start(const QStringList &arguments, StartUp::Hooks hooks, QSize screen)
{
    Messages messages(&m_prompter, [this](const QString &line) { m_log.append(line); });
    // A test may bring its own log hook; otherwise the lines go to m_log. The hooks are a copy, so
    // the caller can pass the same set to a second start().
    if (!hooks.log)
        hooks.log = [this](const QString &line) { m_log.append(line); };
    StartUp startUp(m_context, messages, hooks);
    StartEnvironment env;
    env.programFolder = m_dir->filePath(QStringLiteral("tree"));
    env.tempFolder = m_dir->filePath(QStringLiteral("tmp"));
    env.appDataFolder = m_dir->filePath(QStringLiteral("appdata"));
    env.screen = screen;
    env.arguments = arguments;
    return startUp.run(env);
}

void TestStartUp::mainProgramVersion_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("release");
    QTest::addColumn<int>("build");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("3.2.9.9 is 3299") << 3 << 2 << 9 << 9 << false;
    QTest::newRow("3.3.0.0 is 3300") << 3 << 3 << 0 << 0 << true;
    QTest::newRow("2.9.9.10 is 3000") << 2 << 9 << 9 << 10 << false;
    QTest::newRow("4.0.0.0") << 4 << 0 << 0 << 0 << true;
}

void TestStartUp::mainProgramVersion()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, release);
    QFETCH(int, build);
    QFETCH(bool, accepted);
    writeMainProgram({major, minor, release, build});
    const StartUp::Outcome outcome = start({QStringLiteral("1"), QStringLiteral("1")});
    // A refused version passes here with any outcome other than the idle screen; the abort flag
    // and the message pin down the rest.
    QCOMPARE(outcome == StartUp::Outcome::ShowIdleScreen, accepted);
    QCOMPARE(m_context.abort, !accepted);
    if (!accepted)
        QCOMPARE(m_prompter.texts(), QStringList{QStringLiteral("Inkompatibele Version (%1.%2.%3.%4) des ZRB Kurvantos gefunden! Abbruch!")
                                                    .arg(major).arg(minor).arg(release).arg(build)});
    else
        QVERIFY(m_prompter.shown.isEmpty());
}

// Client and station must both be present and must not contain path parts or control characters. A
// third argument is either a tablet switch, matched with its case, or a test key of exactly 12
// characters. "/TabletLogin" is 12 characters long too, yet its row expects no key: the switch
// comes first.
void TestStartUp::parameters_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("tablet");
    QTest::addColumn<bool>("quitButton");
    QTest::addColumn<QString>("testKey");
    QTest::newRow("none") << QStringList() << false << false << false << "";
    QTest::newRow("client only") << QStringList{"1"} << false << false << false << "";
    QTest::newRow("client and station") << QStringList{"1", "2"} << true << false << false << "";
    QTest::newRow("tablet") << QStringList{"1", "2", "/TabletLogin"} << true << true << false << "";
    QTest::newRow("tablet with quit") << QStringList{"1", "2", "/TabletLoginA"} << true << true << true << "";
    // "/tabletlogin" is no tablet switch; being 12 characters long it is taken as a test key.
    QTest::newRow("tablet in lower case is nothing") << QStringList{"1", "2", "/tabletlogin"} << true << false << false << "/tabletlogin";
    QTest::newRow("test key of 12") << QStringList{"1", "2", "0A1B2C3D4E5F"} << true << false << false << "0A1B2C3D4E5F";
    QTest::newRow("11 characters ignored") << QStringList{"1", "2", "0A1B2C3D4E5"} << true << false << false << "";
    QTest::newRow("13 characters ignored") << QStringList{"1", "2", "0A1B2C3D4E5F6"} << true << false << false << "";
    QTest::newRow("path in the client") << QStringList{"../1", "2"} << false << false << false << "";
    QTest::newRow("dot dot station") << QStringList{"1", ".."} << false << false << false << "";
    // The C++ escape makes this station the three characters a, backslash, b.
    QTest::newRow("separator") << QStringList{"1", "a\\b"} << false << false << false << "";
    QTest::newRow("control character") << QStringList{"1\n", "2"} << false << false << false << "";
    QTest::newRow("absolute path") << QStringList{"/etc", "2"} << false << false << false << "";
}

void TestStartUp::parameters()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, valid);
    QFETCH(bool, tablet);
    QFETCH(bool, quitButton);
    QFETCH(QString, testKey);
    start(arguments);
    QCOMPARE(m_context.abort, !valid);
    if (!valid) {
        QCOMPARE(m_prompter.texts(), QStringList{QStringLiteral("Die Startparameter Mandant/Station sind ungültig oder fehlen!")});
        // first() needs a non-empty list, which the comparison of the texts above has already
        // ensured.
        QCOMPARE(m_prompter.shown.first().closeMs, 10000);
        QVERIFY(m_context.clientParameter.isEmpty());
    }
    // These checks hold for refused rows too, which expect no tablet, no quit button, no key and
    // image set 52.
    QCOMPARE(m_context.tabletMode, tablet);
    QCOMPARE(m_context.tabletQuitButton, quitButton);
    QCOMPARE(m_context.testKey, testKey);
    QCOMPARE(m_context.imageSet, QString::fromLatin1(tablet ? "62" : "52"));
}

// A missing main program does not stop the checks: the parameters are still examined, and both
// messages appear in that order.
void TestStartUp::bothMessagesWhenProgramAndParametersMissing()
{
    QFile::remove(m_dir->filePath(QStringLiteral("tree/KURVANTO.EXE")));
    QCOMPARE(start({}), StartUp::Outcome::EndAtActivation);
    // The extra parentheses keep the comma between the two texts from splitting the macro's
    // arguments.
    QCOMPARE(m_prompter.texts(), (QStringList{QStringLiteral("ZRB Kurvanto nicht gefunden! Abbruch!"),
                                              QStringLiteral("Die Startparameter Mandant/Station sind ungültig oder fehlen!")}));
    // Every message is logged around its showing.
    QVERIFY(m_log.contains(QStringLiteral("MSDLG: ZRB Kurvanto nicht gefunden! Abbruch!")));
    QVERIFY(m_log.contains(QStringLiteral("MSDLG_Result 2")));
}

// The switch works in either case, unlike the tablet switch, and a count of 0 is still reported.
void TestStartUp::freeAllUsers_data()
{
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<int>("count");
    QTest::newRow("upper case, 3") << "/FREEALLUSERS" << 3;
    QTest::newRow("lower case, 0") << "/freeallusers" << 0;
}

void TestStartUp::freeAllUsers()
{
    QFETCH(QString, parameter);
    QFETCH(int, count);
    StartUp::Hooks hooks;
    bool ran = false;
    hooks.freeAllUsers = [&](const TerminalContext &) {
        ran = true;
        return std::optional<int>(count);
    };
    // The switch is the only argument, with no client or station. The count is nevertheless the
    // sole message expected, so the parameter complaint must not appear.
    QCOMPARE(start({parameter}, hooks), StartUp::Outcome::EndAtActivation);
    QVERIFY(ran);
    QVERIFY(m_context.abort);
    QCOMPARE(m_prompter.texts(), QStringList{QString::number(count) + QStringLiteral(" Benutzer wurde(n) freigegeben.")});
}

void TestStartUp::serviceLockEndsAtOnce()
{
    StartUp::Hooks hooks;
    // A text returned by the hook means locked; it is shown unchanged and the outcome is EndNow,
    // not EndAtActivation.
    hooks.serviceLock = [](const TerminalContext &) { return std::optional<QString>(QStringLiteral("Wartung")); };
    QCOMPARE(start({QStringLiteral("1"), QStringLiteral("1")}, hooks), StartUp::Outcome::EndNow);
    QCOMPARE(m_prompter.texts(), QStringList{QStringLiteral("Wartung")});
}

// The class does not simply grow with the width: 1024 gives 3, but the wider 1152 falls back to 2,
// like 800. Both 1280 and 1366 give 4.
void TestStartUp::screenSizeClass_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("sizeClass");
    QTest::newRow("800") << 800 << 2;
    QTest::newRow("1024") << 1024 << 3;
    QTest::newRow("1152") << 1152 << 2;
    QTest::newRow("1280") << 1280 << 4;
    QTest::newRow("1366") << 1366 << 4;
}

void TestStartUp::screenSizeClass()
{
    QFETCH(int, width);
    QFETCH(int, sizeClass);
    start({QStringLiteral("1"), QStringLiteral("1")}, {}, QSize(width, 768));
    QCOMPARE(m_context.screenSizeClass, sizeClass);
}

void TestStartUp::foldersAndVersionTexts()
{
    // The marker stays empty; its presence alone switches on the user identifier mode and the log
    // line checked below.
    QFile marker(m_dir->filePath(QStringLiteral("tree/longsecuritykv.dat")));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    bool settingsRead = false;
    StartUp::Hooks hooks;
    // Looks at the disk while the hook runs, which shows that the settings folder exists before
    // the settings are loaded.
    hooks.loadSettings = [&](const TerminalContext &c) { settingsRead = QFileInfo(c.settingsFolder).isDir(); };
    QCOMPARE(start({QStringLiteral("1"), QStringLiteral("2")}, hooks), StartUp::Outcome::ShowIdleScreen);
    QVERIFY(settingsRead);
    QVERIFY(m_context.userIdentifierMode);
    QVERIFY(m_log.contains(QStringLiteral("APP_StartUp with Longsecurity")));
    QVERIFY(QFileInfo(m_dir->filePath(QStringLiteral("tmp/TOUCHTMP"))).isDir());
    QCOMPARE(m_context.settingsFolder, QDir::cleanPath(m_dir->filePath(QStringLiteral("appdata/ZRB/Kurvanto"))));
    // start() passes the program folder without a closing slash, so the start-up must have added
    // it.
    QVERIFY(m_context.programFolder.endsWith(u'/'));
    QCOMPARE(m_context.logFolder, m_context.programFolder);
    // Three dots mean a version of four parts; the short version below has one dot and so two
    // parts.
    QCOMPARE(m_context.versionText.count(u'.'), 3);
    QVERIFY(m_context.buildText.contains(QLatin1String(" Build ")));
    QCOMPARE(m_context.shortVersion.count(u'.'), 1);
}

void TestStartUp::keyReaderFailure()
{
    StartUp::Hooks hooks;
    hooks.wantsKeyReader = [](const TerminalContext &) { return true; };
    // The hook fails but names its port, and that "3" must turn up in the message.
    hooks.openKeyReader = [](const TerminalContext &, QString *port) {
        *port = QStringLiteral("3");
        return false;
    };
    QCOMPARE(start({QStringLiteral("1"), QStringLiteral("1")}, hooks), StartUp::Outcome::EndAtActivation);
    QCOMPARE(m_prompter.texts(), QStringList{QStringLiteral("Kann Kommunikation mit COM (Port 3) nicht etablieren. Port nicht vorhanden? Parameter COMPORT in DuzirUreduzid.INI prüfen! Abbruch!")});
    // A tablet never opens the reader.
    init();
    // init() was called by hand to drop the abort flag and the message of the first start. The
    // hooks still ask for a reader that fails, so reaching the idle screen shows that tablet mode
    // passed them by.
    QCOMPARE(start({QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("/TabletLogin")}, hooks), StartUp::Outcome::ShowIdleScreen);
}

void TestStartUp::unwritableWorkFolderEndsAtOnce()
{
    // A file where the temporary folder should be: the work folder cannot be made.
    QFile blocker(m_dir->filePath(QStringLiteral("tmp")));
    // Creating the file works because init() leaves "tmp" out; no folder can then be made beneath
    // it.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QCOMPARE(start({QStringLiteral("1"), QStringLiteral("1")}), StartUp::Outcome::EndNow);
    QCOMPARE(m_prompter.texts(), QStringList{QStringLiteral("Es konnte kein temporäres Datenverzeichnis angelegt werden. Abbruch!")});
}

void TestStartUp::printFooterNamesDayAndUser()
{
    // 07:04:59 must print as 07:04, so seconds are cut off and not rounded. Only the end of the
    // footer is compared, and the full text is printed if that fails.
    const QString footer = printFooter(QDateTime(QDate(2013, 3, 5), QTime(7, 4, 59)), QStringLiteral("SB"));
    QVERIFY2(footer.endsWith(QLatin1String("2013 | am/von: 05.03.2013 (07:04) / SB")), qPrintable(footer));
}

// No GUI application is needed: the prompter is scripted and the screen size is passed in as a
// plain value.
QTEST_GUILESS_MAIN(TestStartUp)
#include "tst_startup.moc"
