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
//
// Set TROVIX_NO_FOLDER_WATCH to list every folder as a network share is listed.
std::shared_ptr<const FolderEntries> folderEntries(const QString &folder);

// For its lifetime, on this thread, a folder that is not watched is listed at most once:
// a write looks for several companions of its table, and on a share each listing
// costs round trips to the server. The write sees the folder as it was when it began.
class FolderListingScope {
public:
    FolderListingScope();
    ~FolderListingScope();
    FolderListingScope(const FolderListingScope &) = delete;
    FolderListingScope &operator=(const FolderListingScope &) = delete;
};

// Whether folderEntries() keeps the listing of `folder` between calls (for tests).
bool folderListingKept(const QString &folder);

} // namespace trovix::data::paradox
