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

QByteArray PxHeaderWatch::current() const
{
    if (m_fd < 0)
        return {};
    if (m_map)
        return QByteArray(reinterpret_cast<const char *>(m_map), kWatchedBytes);
    QByteArray out(kWatchedBytes, Qt::Uninitialized);
    if (::pread(m_fd, out.data(), kWatchedBytes, 0) != kWatchedBytes)
        return {};
    return out;
}

bool PxHeaderWatch::sameRead(const QByteArray &seen) const
{
    if (m_fd < 0 || seen.size() != kWatchedBytes)
        return false;
    return current() == seen;
}

} // namespace trovix::data::paradox
