#include "data/paradox/pxfile_p.h"

#include <QDir>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace trovix::data::paradox {

// Recovery from a write that was cut off. The table is shared with programs that do not
// take our lock; one of them may have written since. Putting our journal back over its
// work would cut its records off and leave its blocks pointing past the end of the
// file, so the journal is put back only over files that hold nothing but what the
// interrupted write (or an interrupted rollback of it) can have left.

namespace {

const char *const kFileNames[3] = {"table", "blob file", "primary index"};

// The bytes of `size` at `offset` as they were before the write, from the journal's
// regions; false where the journal does not hold them all.
bool composeBefore(const Journal &j, int file, qint64 offset, qint64 size, QByteArray *bytes)
{
    bytes->fill('\0', size);
    QByteArray known(size, '\0');
    for (const Journal::Region &r : j.regions) {
        if (r.file != file)
            continue;
        const qint64 from = std::max(offset, r.offset);
        const qint64 to = std::min(offset + size, r.offset + qint64(r.bytes.size()));
        if (from >= to)
            continue;
        std::memcpy(bytes->data() + (from - offset), r.bytes.constData() + (from - r.offset), size_t(to - from));
        std::memset(known.data() + (from - offset), 1, size_t(to - from));
    }
    return !known.contains('\0');
}

bool allZero(const QByteArray &bytes, qint64 from = 0)
{
    for (qint64 i = from; i < bytes.size(); ++i)
        if (bytes[i])
            return false;
    return true;
}

} // namespace

QString keptJournalPathFor(const QString &tablePath)
{
    return journalPathFor(tablePath) + QStringLiteral(".KEPT");
}

// Region by region, not byte by byte: a foreign record can consist of bytes that ours
// would have written (the same auto-increment value, a field left blank where ours had
// text) and would pass a test of each byte. Each region the write put down in one
// piece must hold all of what was there before or all of what the write put there;
// past the file's old end "before" is nothing, or the zeros of a gap, and a rollback
// cut off before it shortened the file leaves the old part put back and the new part
// beyond it. Anything else is another program's work.
QString Journal::differences(const QString paths[3]) const
{
    const QDir folder = QFileInfo(paths[0]).dir();
    for (int i = 0; i < 3 + int(further.size()); ++i) {
        const QString what = i < 3 ? QString::fromLatin1(kFileNames[i]) : further[i - 3].fileName;
        const QString path = i < 3 ? paths[i] : folder.filePath(further[i - 3].fileName);
        const QByteArray name = QFile::encodeName(path);
        const int fd = path.isEmpty() ? -1 : ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 && !path.isEmpty() && QFileInfo::exists(path))
            return QStringLiteral("the %1 cannot be read: %2").arg(what, sysError());
        const qint64 now = fd < 0 ? -1 : fileSize(fd);
        const qint64 before = sizeBefore(i), after = sizeAfterWrite(i);
        const qint64 low = std::min(before, after);
        const qint64 high = std::max(before, after);
        // A file the write made may not be there yet, or be there shorter than it ends.
        const bool sizeFits = now < 0 ? before < 0 : (before < 0 ? now <= high : now >= low && now <= high);
        if (!sizeFits) {
            if (fd >= 0)
                ::close(fd);
            return QStringLiteral("the %1 holds %2 bytes; the interrupted write left between %3 and %4")
                .arg(what).arg(now).arg(std::max<qint64>(low, 0)).arg(std::max<qint64>(high, 0));
        }
        if (fd < 0)
            continue;
        auto readNow = [&](qint64 offset, qint64 size, QByteArray *out) {
            out->resize(std::max<qint64>(0, std::min(offset + size, now) - offset));
            return out->isEmpty() || preadAll(fd, out->data(), out->size(), offset);
        };
        const qint64 oldEnd = std::max<qint64>(before, 0);
        QString fault;
        QList<QPair<qint64, qint64>> covered;
        for (const Region &r : written) {
            if (r.file != i || !fault.isEmpty())
                continue;
            const qint64 size = r.bytes.size();
            covered.append({r.offset, r.offset + size});
            QByteArray current;
            if (!readNow(r.offset, size, &current)) {
                fault = QStringLiteral("the %1 cannot be read: %2").arg(what, sysError());
                break;
            }
            if (current == r.bytes)
                continue;
            // Before the file's old end the old bytes, after it nothing, zeros, or (a
            // rollback not yet cut short) the new bytes.
            const qint64 inOld = std::clamp<qint64>(oldEnd - r.offset, 0, size);
            QByteArray old;
            const bool oldKnown = composeBefore(*this, i, r.offset, inOld, &old);
            const bool oldPart = oldKnown && current.size() >= inOld && current.left(inOld) == old;
            const bool restPart = allZero(current, inOld)
                                  || (current.size() == size && current.mid(inOld) == r.bytes.mid(inOld));
            if (oldPart && restPart)
                continue;
            fault = QStringLiteral("bytes %1 to %2 of the %3 hold neither what was there before the interrupted write "
                                   "nor what it put there")
                        .arg(r.offset).arg(r.offset + size - 1).arg(what);
        }
        // A file the write shortens still holds, until it is cut, what was there.
        for (const Region &r : regions) {
            const qint64 from = std::max(r.offset, after), to = std::min(r.offset + qint64(r.bytes.size()), now);
            if (r.file != i || !fault.isEmpty() || after < 0 || from >= to)
                continue;
            QByteArray current;
            if (!readNow(from, to - from, &current) || current != r.bytes.mid(from - r.offset, to - from))
                fault = QStringLiteral("bytes %1 to %2 of the %3, which the interrupted write cut off, are not what was there")
                            .arg(from).arg(to - 1).arg(what);
        }
        // A rollback cuts the file back to its old end: nothing but the write's own
        // regions, or the zeros between them, may lie beyond it.
        if (fault.isEmpty() && now > oldEnd) {
            std::sort(covered.begin(), covered.end());
            qint64 at = oldEnd;
            auto gapIsZero = [&](qint64 from, qint64 to) {
                QByteArray gap;
                return from >= to || (readNow(from, to - from, &gap) && allZero(gap));
            };
            for (const auto &[from, to] : std::as_const(covered)) {
                if (from > at && !gapIsZero(at, std::min(from, now)))
                    break;
                at = std::max(at, to);
            }
            if (!gapIsZero(at, now))
                fault = QStringLiteral("the %1 holds bytes past its old end that the interrupted write did not put there").arg(what);
        }
        ::close(fd);
        if (!fault.isEmpty())
            return fault;
    }
    return {};
}

bool Journal::untouchedWithinOldEnds(const QString paths[3]) const
{
    const QDir folder = QFileInfo(paths[0]).dir();
    for (int i = 0; i < 3 + int(further.size()); ++i) {
        const QString path = i < 3 ? paths[i] : folder.filePath(further[i - 3].fileName);
        const qint64 before = sizeBefore(i);
        const int fd = path.isEmpty() ? -1 : ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            if (before >= 0 || (!path.isEmpty() && QFileInfo::exists(path)))
                return false;
            continue;
        }
        bool same = before >= 0 && fileSize(fd) >= before;
        for (const Region &r : regions) {
            if (!same)
                break;
            if (r.file != i)
                continue;
            const qint64 size = std::min<qint64>(r.bytes.size(), before - r.offset);
            QByteArray current(std::max<qint64>(size, 0), Qt::Uninitialized);
            same = size >= 0 && preadAll(fd, current.data(), current.size(), r.offset) && current == r.bytes.left(size);
        }
        ::close(fd);
        if (!same)
            return false;
    }
    return true;
}

bool PxFile::Impl::keptJournalExists() const
{
    return ::access(QFile::encodeName(keptJournalPath()).constData(), F_OK) == 0;
}

bool PxFile::Impl::refuseWhileJournalKept(QString *error) const
{
    if (!keptJournalExists())
        return true;
    return fail(error, QStringLiteral("writes to this table are stopped: a write of ours was cut off and another program "
                                      "has changed the table since, so it was not undone; its journal is kept as %1. "
                                      "Nothing was written. Have the table checked (trovix-table check), then remove %1")
                           .arg(QFileInfo(keptJournalPath()).fileName()));
}

bool PxFile::Impl::rollBack(QString *error)
{
    QFile jf(journalPath);
    if (!jf.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("cannot read the journal: %1").arg(jf.errorString()));
    Journal j;
    const bool complete = j.parse(jf.readAll());
    jf.close();
    if (complete) {
        // An incomplete journal means the writer died before it touched the table.
        const QString found[3] = {path, PxFile::companion(path, QStringLiteral(".MB")),
                                  PxFile::companion(path, QStringLiteral(".PX"))};
        const QString fallback[3] = {path, withExtension(path, QStringLiteral(".MB")),
                                     withExtension(path, QStringLiteral(".PX"))};
        const QString differs = j.knowsWritten
                                    ? j.differences(found)
                                    : QStringLiteral("the journal does not say what its write put into the files");
        // A block cut off past the end (a kill while it was copied out) leaves the table
        // as it was. The bytes are left where they are, for they may as well be another
        // program's write under way there: nothing is put back or cut off, writes go on.
        const bool leftAsItWas = !differs.isEmpty() && j.untouchedWithinOldEnds(found);
        if (!differs.isEmpty() && !leftAsItWas) {
            // Left as it is: a program that does not know our journal has written since.
            QString kept = keptJournalPath();
            for (int n = 2; QFileInfo::exists(kept); ++n)
                kept = keptJournalPath() + QString::number(n);
            if (::rename(journalFile.constData(), QFile::encodeName(kept).constData()) != 0)
                return fail(error, QStringLiteral("cannot keep the journal aside: %1").arg(sysError()));
            syncFolder(QFileInfo(path).path());
            journalConflict = differs;
            dropCache();
            return true;
        }
        bool removed = false;
        for (int i = 0; i < 3 && !leftAsItWas; ++i) {
            const QString p = found[i].isEmpty() ? fallback[i] : found[i];
            if (j.sizes[i] < 0) {
                if (i > 0)
                    removed = QFile::remove(p) || removed;
                continue;
            }
            const int f = ::open(QFile::encodeName(p).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0664);
            if (f < 0)
                return fail(error, QStringLiteral("cannot repair %1: %2").arg(p, sysError()));
            for (const Journal::Region &r : std::as_const(j.regions))
                if (r.file == i && !pwriteAll(f, r.bytes.constData(), r.bytes.size(), r.offset)) {
                    ::close(f);
                    return fail(error, QStringLiteral("cannot repair %1: %2").arg(p, sysError()));
                }
            // On the disk before the journal goes.
            if (::ftruncate(f, j.sizes[i]) != 0 || !syncData(f)) {
                ::close(f);
                return fail(error, QStringLiteral("cannot repair %1: %2").arg(p, sysError()));
            }
            ::close(f);
        }
        if (!leftAsItWas && !rollBackFurther(j, &removed, error))
            return false;
        // Files the write had made are gone from the folder on the disk too.
        if (removed && !syncFolder(QFileInfo(path).path()))
            return fail(error, QStringLiteral("cannot repair the table's folder: %1").arg(sysError()));
    }
    if (!QFile::remove(journalPath))
        return fail(error, QStringLiteral("cannot remove the journal"));
    syncFolder(QFileInfo(path).path());
    if (mbFd >= 0) {
        ::close(mbFd);
        mbFd = -1;
    }
    return true;
}

} // namespace trovix::data::paradox
