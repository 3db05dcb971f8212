#include "data/paradox/pxheaderwatch.h"

#include <QFile>

#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trovix::data::paradox {

PxHeaderWatch::~PxHeaderWatch() { detach(); }

bool PxHeaderWatch::attach(const QString &path)
{
    detach();
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return false;
    struct stat st {};
    // Mapped only when the file holds the whole header: a page wholly past the end of
    // a file cannot be read through a mapping, and no writer shortens a table below
    // its header. Otherwise each look costs a read.
    if (::fstat(m_fd, &st) == 0 && st.st_size >= kWatchedBytes) {
        void *p = ::mmap(nullptr, kWatchedBytes, PROT_READ, MAP_SHARED, m_fd, 0);
        if (p != MAP_FAILED)
            m_map = static_cast<const uchar *>(p);
    }
    return true;
}

void PxHeaderWatch::detach()
{
    if (m_map)
        ::munmap(const_cast<uchar *>(m_map), kWatchedBytes);
    m_map = nullptr;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

PxHeaderWatch::Snapshot PxHeaderWatch::current() const
{
    Snapshot out;
    if (m_fd < 0)
        return out;
    if (m_map)
        std::memcpy(out.bytes, m_map, kWatchedBytes);
    else if (::pread(m_fd, out.bytes, kWatchedBytes, 0) != kWatchedBytes)
        return out;
    out.valid = true;
    return out;
}

bool PxHeaderWatch::sameRead(const Snapshot &seen) const
{
    if (m_fd < 0 || !seen.valid)
        return false;
    const Snapshot now = current();
    return now.valid && std::memcmp(now.bytes, seen.bytes, kWatchedBytes) == 0;
}

} // namespace trovix::data::paradox
