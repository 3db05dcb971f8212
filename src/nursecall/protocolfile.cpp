#include "nursecall/protocolfile.h"

#include "common/paths.h"
#include "nursecall/callrecord.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trovix::nursecall {

namespace {

using Outcome = ProtocolCheck::Outcome;

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

ProtocolCheck fault(Outcome outcome, const QString &path, const QString &error = {}, qint64 size = -1)
{
    ProtocolCheck check;
    check.outcome = outcome;
    check.path = path;
    check.size = size;
    check.error = error;
    return check;
}

ProtocolCheck fault(Outcome outcome, const QString &path, int error, qint64 size = -1)
{
    return fault(outcome, path, error != 0 ? systemText(error) : QString(), size);
}

// A folder, a FIFO or a device where the protocol file should be.
QString notAFile()
{
    return QStringLiteral("keine Datei");
}

// Why `path` could not be found: its folder, or only the file.
ProtocolCheck missing(const QString &path, int error)
{
    if (error == ENOTDIR)
        return fault(Outcome::FolderMissing, path);
    struct stat folder {};
    const QByteArray dir = QFile::encodeName(QFileInfo(path).path());
    if (::stat(dir.constData(), &folder) != 0 || !S_ISDIR(folder.st_mode))
        return fault(Outcome::FolderMissing, path);
    return fault(Outcome::FileMissing, path);
}

// A system that is writing the file may be refused by the share or hold a lock.
bool meansLocked(int error)
{
    return error == EBUSY || error == ETXTBSY || error == EAGAIN || error == EWOULDBLOCK || error == EDEADLK
        || error == ENOLCK;
}

// Whether someone holds a write lock over the last record: a writer in the middle of
// appending it. Shares that cannot tell give no answer, which counts as free.
bool recordWriteLocked(int fd, qint64 size)
{
    struct flock probe {};
    probe.l_type = F_RDLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = size - CallRecord::kDistanceFromEnd;
    probe.l_len = CallRecord::kLength;
    if (::fcntl(fd, F_OFD_GETLK, &probe) != 0)
        return false;
    return probe.l_type != F_UNLCK;
}

bool readAt(int fd, char *into, qint64 length, qint64 offset, int *error)
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, into + done, size_t(length - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *error = errno;
            return false;
        }
        if (n == 0) {
            *error = 0;
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace

QString locateProtocolFile(const QString &path)
{
    if (path.isEmpty())
        return {};
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        return path;
    if (errno != ENOENT)
        return {};
    const QFileInfo info(path);
    return findPathNoCase(info.path(), info.fileName());
}

ProtocolCheck lookUpProtocolFile(const QString &path)
{
    if (path.isEmpty())
        return fault(Outcome::FileMissing, path);
    QString found = path;
    struct stat st {};
    if (::stat(QFile::encodeName(found).constData(), &st) != 0) {
        const int error = errno;
        if (error != ENOENT)
            return error == ENOTDIR ? missing(path, error) : fault(Outcome::Unreadable, path, error);
        found = locateProtocolFile(path);
        if (found.isEmpty() || ::stat(QFile::encodeName(found).constData(), &st) != 0)
            return missing(path, error);
    }
    if (!S_ISREG(st.st_mode))
        return fault(Outcome::Unreadable, found, notAFile());
    ProtocolCheck there;
    there.outcome = Outcome::Found;
    there.size = qint64(st.st_size);
    there.path = found;
    return there;
}

ProtocolCheck checkProtocolFile(const QString &path, qint64 lastKnownSize)
{
    ProtocolCheck check = lookUpProtocolFile(path);
    if (check.outcome != Outcome::Found)
        return check;
    if (check.size == lastKnownSize) {
        check.outcome = Outcome::Unchanged;
        return check;
    }
    return readLastRecord(check.path);
}

ProtocolCheck readLastRecord(const QString &path)
{
    // Non-blocking: a FIFO or a device put where the file should be must not hold the
    // reader until someone writes to it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return missing(path, error);
        return fault(meansLocked(error) ? Outcome::Locked : Outcome::Unreadable, path, error);
    }
    ProtocolCheck check;
    check.path = path;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return fault(Outcome::Unreadable, path, error);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return fault(Outcome::Unreadable, path, notAFile());
    }
    check.size = qint64(st.st_size);
    if (check.size < CallRecord::kDistanceFromEnd) {
        ::close(fd);
        check.outcome = Outcome::CutShort;
        return check;
    }
    if (recordWriteLocked(fd, check.size)) {
        ::close(fd);
        return fault(Outcome::Locked, path, QStringLiteral("Datensatz wird geschrieben"), check.size);
    }
    QByteArray record(CallRecord::kLength, Qt::Uninitialized);
    int error = 0;
    const bool ok = readAt(fd, record.data(), CallRecord::kLength, check.size - CallRecord::kDistanceFromEnd, &error);
    ::close(fd);
    if (!ok) {
        // Cut while being read (error 0: the end came early), or the share failed.
        if (meansLocked(error))
            return fault(Outcome::Locked, path, error, check.size);
        if (error == 0)
            return fault(Outcome::Unreadable, path, QStringLiteral("beim Lesen gekürzt"), check.size);
        return fault(Outcome::Unreadable, path, error, check.size);
    }
    check.outcome = Outcome::Record;
    check.record = record;
    return check;
}

} // namespace trovix::nursecall
