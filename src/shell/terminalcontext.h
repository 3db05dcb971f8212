#pragma once

#include <QString>

namespace trovix::shell {

// The process-wide facts of this terminal, fixed at start-up and read by every part.
struct TerminalContext {
    QString programFolder;        // root of the shared tree, with a trailing separator
    QString workFolder;           // temporary folder + "TOUCHTMP", no trailing separator
    QString settingsFolder;       // where DuzirUreduzid.INI and Thread.TXT live
    QString logFolder;            // program folder until login, then the client's EventLog
    QString terminalId;           // 8 digits unless edited in the settings file

    QString clientParameter;      // first start parameter
    QString stationParameter;     // second start parameter
    bool tabletMode = false;      // "/TabletLogin" or "/TabletLoginA"
    bool tabletQuitButton = false;  // "/TabletLoginA"
    QString testKey;              // a third parameter of exactly 12 characters
    bool userIdentifierMode = false;  // LongSecurityKV.DAT in the program folder

    QString versionText;          // major.minor.release.build
    QString buildText;            // major.minor.release " Build " build
    QString shortVersion;         // major.minor

    bool abort = false;           // a start-up check failed: end on first activation
    int shortMessageMs = 5000;
    int longMessageMs = 10000;
    int screenSizeClass = 2;      // 2: up to 1023 pixels wide, 3: 1024..1279, 4: 1280 and wider
    QString imageSet = QStringLiteral("52");  // "62" in tablet mode
    QString printFooter;

    static int sizeClassForWidth(int width);
};

} // namespace trovix::shell
