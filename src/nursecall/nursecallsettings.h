#pragma once

#include <QString>

namespace trovix::shell {
struct TerminalSettings;
}

namespace trovix::nursecall {

// Section [LRSys] of the terminal settings, as the nurse-call display reads it. The
// watch asks for it anew at every start and every notification: the options page
// writes into the terminal's settings at the moment a control changes.
struct NurseCallSettings {
    bool use = false;              // LRUse: the display flag
    QString folder;                // LRPath, as typed
    int fileUse = 1;               // LRFileUse: 0 fixed name, 1 name from today's date
    QString fixedName;             // LRFest
    QString pattern = QStringLiteral("%yy%%mm%%tt%");   // LRVari1
    QString extension = QStringLiteral("log");          // LRVari2
};

NurseCallSettings nurseCallSettings(const shell::TerminalSettings &settings);

} // namespace trovix::nursecall
