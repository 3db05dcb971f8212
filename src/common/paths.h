#pragma once

#include <QString>

namespace trovix {

// The shared tree comes from Windows, where "SourceDB\PModelle\101.INI" and
// "sourcedb\pmodelle\101.ini" are one file. Walks `relative` (separated by "/" or "\")
// from `base`, matching each part without regard to case. Returns the path as it is on
// disk, or an empty text when a part is missing. Parts "." and ".." never match.
QString findPathNoCase(const QString &base, const QString &relative);

} // namespace trovix
