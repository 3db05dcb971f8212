#include "shell/startup.h"

#include "data/session.h"

#include "data/paradox/pxfile.h"
#include "common/versioninfo.h"

#include <QDir>
#include <QFileInfo>

namespace trovix::shell {

namespace {

const QString kMainProgram = QStringLiteral("KURVANTO.EXE");
const QString kLongSecurity = QStringLiteral("LongSecurityKV.DAT");
constexpr int kMinimumMainVersion = 3300;

// cleanPath drops a trailing slash except on a root, so the separator is added only where it is
// missing: "C:/Prog" and "C:/Prog/" both give "C:/Prog/", while "/" stays "/".
QString withSeparator(QString folder)
{
    folder = QDir::cleanPath(folder);
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// What counts is that a folder exists afterwards, not what mkpath reports: a folder from an
// earlier run passes, a plain file of that name fails.
bool makeFolder(const QString &path)
{
    QDir().mkpath(path);
    return QFileInfo(path).isDir();
}

} // namespace

OwnVersion ownVersion()
{
    return {TROVIX_VERSION_MAJOR, TROVIX_VERSION_MINOR, TROVIX_VERSION_RELEASE, TROVIX_VERSION_BUILD};
}

bool isPlainFolderName(const QString &text)
{
    // A folder name as the session takes it, and nothing a typing slip could make of a
    // number: no blanks around it, nothing longer than a client or station number gets.
    return data::DatabaseSession::isPlainName(text) && text.size() <= 64 && text.trimmed() == text;
}

QString printFooter(const QDateTime &now, const QString &loginName)
{
    // Both texts go into one arg() call and are filled in a single pass, so a login name
    // containing "%2" is printed as it stands.
    return QStringLiteral("ZRB Trovix Pflegedokumentation (c) %1 | am/von: %2 / %3")
        .arg(now.date().year())
        .arg(now.toString(QStringLiteral("dd.MM.yyyy (hh:mm)")), loginName);
}

StartUp::StartUp(TerminalContext &context, Messages &messages, Hooks hooks)
    : m_context(context), m_messages(messages), m_hooks(std::move(hooks))
{
}

StartUp::Outcome StartUp::run(const StartEnvironment &environment)
{
    TerminalContext &c = m_context;
    c.screenSizeClass = TerminalContext::sizeClassForWidth(environment.screen.width());
    c.programFolder = withSeparator(environment.programFolder);
    c.logFolder = c.programFolder;

    const OwnVersion v = ownVersion();
    c.versionText = QStringLiteral("%1.%2.%3.%4").arg(v.major).arg(v.minor).arg(v.release).arg(v.build);
    c.buildText = QStringLiteral("%1.%2.%3 Build %4").arg(v.major).arg(v.minor).arg(v.release).arg(v.build);
    c.shortVersion = QStringLiteral("%1.%2").arg(v.major).arg(v.minor);

    c.userIdentifierMode = !data::paradox::PxFile::findFile(c.programFolder, kLongSecurity).isEmpty();
    if (m_hooks.log)
        m_hooks.log(c.userIdentifierMode ? QStringLiteral("APP_StartUp with Longsecurity") : QStringLiteral("APP_StartUp"));

    if (!prepareFolders(environment))
        return Outcome::EndNow;
    if (m_hooks.loadSettings)
        m_hooks.loadSettings(c);
    if (m_hooks.serviceLock) {
        if (const std::optional<QString> reason = m_hooks.serviceLock(c)) {
            m_messages.info(*reason, c.shortMessageMs);
            return Outcome::EndNow;
        }
    }
    checkMainProgram();
    // value(0) gives an empty string when there are no arguments. The switch matches in upper or
    // lower case and stands where the client parameter would, so the run ends before parameters
    // are read.
    if (environment.arguments.value(0).toUpper() == QLatin1String("/FREEALLUSERS")) {
        freeAllUsersRun();
        // Set whether or not users were released, as this run must not reach the idle screen.
        c.abort = true;
        return Outcome::EndAtActivation;
    }
    readParameters(environment.arguments);
    c.imageSet = c.tabletMode ? QStringLiteral("62") : QStringLiteral("52");
    openKeyReader();
    return c.abort ? Outcome::EndAtActivation : Outcome::ShowIdleScreen;
}

bool StartUp::prepareFolders(const StartEnvironment &environment)
{
    TerminalContext &c = m_context;
    c.workFolder = QDir::cleanPath(QDir(environment.tempFolder).filePath(QStringLiteral("TOUCHTMP")));
    if (!makeFolder(c.workFolder)) {
        m_messages.error(QStringLiteral("Es konnte kein temporäres Datenverzeichnis angelegt werden. Abbruch!"), c.shortMessageMs);
        return false;
    }
    c.settingsFolder = QDir::cleanPath(QDir(environment.appDataFolder).filePath(QStringLiteral("ZRB/Kurvanto")));
    if (!makeFolder(c.settingsFolder)) {
        m_messages.error(QStringLiteral("Das Programmverzeichnis (AppData) konnte nicht erzeugt werden. Abbruch!"), c.shortMessageMs);
        return false;
    }
    return true;
}

// A missing program returns before any version is read, so at most one of the two messages
// appears.
void StartUp::checkMainProgram()
{
    TerminalContext &c = m_context;
    const QString path = data::paradox::PxFile::findFile(c.programFolder, kMainProgram);
    if (path.isEmpty()) {
        c.abort = true;
        m_messages.info(QStringLiteral("ZRB Kurvanto nicht gefunden! Abbruch!"), c.shortMessageMs);
        return;
    }
    const FileVersion version = readFileVersion(path);
    if (version.checkValue() < kMinimumMainVersion) {
        c.abort = true;
        m_messages.info(QStringLiteral("Inkompatibele Version (") + version.text()
                            + QStringLiteral(") des ZRB Kurvantos gefunden! Abbruch!"),
                        c.shortMessageMs);
    }
}

// Without a count nothing is shown here, as the hook has shown its own message; a count of 0 is
// reported like any other.
bool StartUp::freeAllUsersRun()
{
    if (!m_hooks.freeAllUsers)
        return false;
    const std::optional<int> count = m_hooks.freeAllUsers(m_context);
    if (!count)
        return false;
    m_messages.info(QString::number(*count) + QStringLiteral(" Benutzer wurde(n) freigegeben."), m_context.shortMessageMs);
    return true;
}

void StartUp::readParameters(const QStringList &arguments)
{
    TerminalContext &c = m_context;
    const QString client = arguments.value(0);
    const QString station = arguments.value(1);
    // Both names are checked before either is stored, so a rejected pair leaves parameters, tablet
    // mode and test key as they were.
    if (!isPlainFolderName(client) || !isPlainFolderName(station)) {
        c.abort = true;
        m_messages.error(QStringLiteral("Die Startparameter Mandant/Station sind ungültig oder fehlen!"), c.longMessageMs);
        return;
    }
    c.clientParameter = client;
    c.stationParameter = station;
    const QString third = arguments.value(2);
    c.tabletMode = third == QLatin1String("/TabletLogin") || third == QLatin1String("/TabletLoginA");
    c.tabletQuitButton = third == QLatin1String("/TabletLoginA");
    // The tablet check matters: "/TabletLogin" is itself 12 characters long and would otherwise
    // also become the test key.
    if (!c.tabletMode && third.size() == 12)
        c.testKey = third;
}

void StartUp::openKeyReader()
{
    TerminalContext &c = m_context;
    // After an earlier failure or in tablet mode this returns before calling a hook, so the port
    // is not touched.
    if (c.abort || c.tabletMode || !m_hooks.wantsKeyReader || !m_hooks.wantsKeyReader(c) || !m_hooks.openKeyReader)
        return;
    QString port;
    if (!m_hooks.openKeyReader(c, &port)) {
        c.abort = true;
        m_messages.error(QStringLiteral("Kann Kommunikation mit COM (Port ") + port
                             + QStringLiteral(") nicht etablieren. Port nicht vorhanden? Parameter COMPORT in DuzirUreduzid.INI prüfen! Abbruch!"),
                         c.longMessageMs);
    }
}

} // namespace trovix::shell
