#pragma once

// Protocol records as a nurse-call system writes them, for the tests of the display:
// 33 characters and CR LF, 35 bytes, the room at positions 5 to 8, the state at 30.
// scripts/nursecall-demo.sh writes the same lines.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

namespace trovix::test {

// A line with any room field (four bytes) and state.
inline QByteArray protocolLine(const QByteArray &roomField, char state)
{
    QByteArray line("LR1 ");
    line += roomField.leftJustified(4, ' ', true);
    line += " 05.03.13 14:22:05 ST";
    line += state;
    line += " B1\r\n";
    return line;
}

inline QByteArray callLine(int room, char state = '1')
{
    return protocolLine(QByteArray::number(room).rightJustified(4, '0'), state);
}

// The 34 bytes the terminal reads of a line written last.
inline QByteArray recordOf(const QByteArray &line)
{
    return line.left(34);
}

inline bool appendTo(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(bytes) == bytes.size();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A sparse file of `size` bytes whose end is `tail`: the holes take no room on disk.
inline bool writeSparse(const QString &path, qint64 size, const QByteArray &tail = {})
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = ::ftruncate(fd, off_t(size)) == 0;
    if (ok && !tail.isEmpty())
        ok = ::pwrite(fd, tail.constData(), size_t(tail.size()), off_t(size - tail.size())) == tail.size();
    return ::close(fd) == 0 && ok;
}

} // namespace trovix::test
