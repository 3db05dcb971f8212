#pragma once

#include "nursecall/nursecallsettings.h"

#include <QDate>
#include <QString>

namespace trovix::nursecall {

// The pattern with its date placeholders replaced, letter case ignored, each only at
// its first occurrence: "%tt%" day, "%mm%" month, "%yyyy%" four-digit year, "%yy%" its
// last two digits. The four-digit year is replaced before the two-digit one, so that
// where the two overlap ("%yy%yyyy%") the longer placeholder is the one taken.
QString expandNamePattern(const QString &pattern, const QDate &day);

// The protocol file's name on `day`: the fixed name unchanged, or the expanded pattern,
// "." and the extension. An empty extension gives no point: Windows, where the
// nurse-call systems run, drops a trailing point from every name, so "130305." is the
// file "130305" there.
QString protocolFileName(const NurseCallSettings &settings, const QDate &day);

// The folder and the name joined into one path of this machine. The folder may have
// been typed the Windows way (copied from an older installation or from the example
// on the options page): every backslash counts as a folder separator. A separator is
// put between the two only where the folder does not end in one. Empty when either is
// empty: then nothing can be watched.
QString protocolFilePath(const QString &folder, const QString &fileName);

// The folder as this machine writes it (backslashes as separators).
QString localFolder(const QString &folder);

// Today's protocol file of the settings.
QString protocolFilePath(const NurseCallSettings &settings, const QDate &day);

} // namespace trovix::nursecall
