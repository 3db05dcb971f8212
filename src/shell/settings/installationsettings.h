#pragma once

#include <QByteArray>
#include <QString>

namespace trovix::shell {

// What the installation sets for every terminal in "TROVIX.INI" in the program folder,
// section [Datenbank]: the password of the shared tables (TabellenPasswort; empty for
// unencrypted tables) and how long a table lock of another program is waited for
// (SperrWartezeit, seconds 1 to 600; anything else keeps the engine's default).
struct InstallationSettings {
    QByteArray tablePassword;
    int lockWaitMs = 0;

    static QString fileName() { return QStringLiteral("TROVIX.INI"); }
    // A missing file gives no password and the default wait.
    static InstallationSettings read(const QString &programFolder);
};

} // namespace trovix::shell
