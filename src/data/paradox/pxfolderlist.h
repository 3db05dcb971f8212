#pragma once

// The names in a table's folder, kept between writes where the system reports every
// change to the folder.

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace trovix::data::paradox {

struct FolderEntry {
    QByteArray name;        // as the folder holds it
    unsigned char type;     // DT_REG, DT_DIR, DT_LNK, ... as readdir() tells it
};
using FolderEntries = std::vector<FolderEntry>;

// Every entry of `folder` but "." and "..", in no particular order; null when the
// folder cannot be read.
//
// A documentation folder holds hundreds of tables with their companions, and every
// write looks for several of them: listing it each time cost more than the write. On a
// local file system the folder is watched (inotify) and the listing is kept: each call
// takes in what was created, removed or renamed since, by any program on this machine,
// before it answers, and lists anew when the watch cannot tell (events lost, folder
// moved or replaced). A folder on a network share is listed on every call: changes
// made on another computer reach no watch here.
std::shared_ptr<const FolderEntries> folderEntries(const QString &folder);

// Whether folderEntries() keeps the listing of `folder` between calls (for tests).
bool folderListingKept(const QString &folder);

} // namespace trovix::data::paradox
