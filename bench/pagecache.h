#pragma once

// Dropping a folder's files from the page cache, for the benchmarks that time a first
// use on a cold cache. Header-only: each benchmark program includes it once.

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace bench {

// Written back first, as only clean pages can be dropped; then
// posix_fadvise(POSIX_FADV_DONTNEED) on the whole of every file.
inline void dropFromPageCache(const QString &folder)
{
    for (const QString &name : QDir(folder).entryList(QDir::Files)) {
        const int fd = ::open(QFile::encodeName(QDir(folder).filePath(name)).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

} // namespace bench
