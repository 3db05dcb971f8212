/*
 * Reads the settings common to all terminals from the INI file in the program folder; the defaults
 * are set first and stay wherever the file or a usable value is missing.
 */
#include "shell/settings/installationsettings.h"

#include "data/paradox/pxfile.h"
#include "shell/settings/inifile.h"

namespace trovix::shell {

InstallationSettings InstallationSettings::read(const QString &programFolder)
{
    InstallationSettings settings;
    settings.lockWaitMs = data::paradox::kDefaultLockWaitMs;
    const QString path = data::paradox::PxFile::findFile(programFolder, fileName());
    if (path.isEmpty())
        return settings;
    IniFile ini;
    ini.load(path);
    const QString section = QStringLiteral("Datenbank");
    settings.tablePassword = ini.value(section, QStringLiteral("TabellenPasswort")).toLatin1();
    bool ok = false;
    const int seconds = ini.value(section, QStringLiteral("SperrWartezeit")).trimmed().toInt(&ok);
    // A text of 30 becomes 30000 ms; blank text, 0 or 601 leaves the default.
    if (ok && seconds >= 1 && seconds <= 600)
        settings.lockWaitMs = seconds * 1000;
    return settings;
}

} // namespace trovix::shell
