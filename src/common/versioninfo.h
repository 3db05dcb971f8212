#pragma once

#include <QByteArray>
#include <QString>

namespace trovix {

// The fixed version block of a Windows executable (VS_FIXEDFILEINFO), read from the
// file's bytes: the main program's version decides whether the terminal may run.
struct FileVersion {
    int major = 0;
    int minor = 0;
    int release = 0;
    int build = 0;

    bool isValid() const { return major || minor || release || build; }
    // The value the compatibility check compares: 3.3.0.0 gives 3300.
    int checkValue() const { return major * 1000 + minor * 100 + release * 10 + build; }
    QString text() const;            // "3.3.0.0"
};

// The first version block in the file; an invalid version when there is none or the
// file cannot be read.
FileVersion readFileVersion(const QString &path);
FileVersion parseFileVersion(const QByteArray &bytes);

// A small stand-in executable carrying a version block, for demo trees and tests.
QByteArray makeVersionedStandIn(const FileVersion &version);

} // namespace trovix
