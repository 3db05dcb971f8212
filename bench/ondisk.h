#pragma once

// Built tables put on disk before a write is timed: the first write that syncs its
// files would otherwise pay for writing out everything the build left in the page
// cache, and an engine that does not sync would not.

#include <QDir>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

inline bool syncFolderFiles(const QString &folder)
{
    bool ok = true;
    const QStringList names = QDir(folder).entryList(QDir::Files);
    for (const QString &name : names) {
        const int fd = ::open(QFile::encodeName(QDir(folder).filePath(name)).constData(), O_RDONLY | O_CLOEXEC);
        ok = fd >= 0 && ::fsync(fd) == 0 && ok;
        if (fd >= 0)
            ::close(fd);
    }
    return ok;
}
