#include "data/paradox/pxfile_p.h"
#include "data/paradox/pxcrypt.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace trovix::data::paradox {

QByteArray Journal::serialize() const
{
    // A write without further files keeps the first layout.
    QByteArray out(further.isEmpty() ? "TRVXJRN1" : "TRVXJRN2");
    auto add64 = [&](qint64 v) { out.append(reinterpret_cast<const char *>(&v), 8); };
    if (!further.isEmpty()) {
        add64(further.size());
        for (const Further &f : further) {
            const QByteArray name = f.fileName.toUtf8();
            add64(name.size());
            out.append(name);
            add64(f.size);
        }
    }
    for (qint64 s : sizes)
        add64(s);
    add64(regions.size());
    for (const Region &r : regions) {
        out.append(char(r.file));
        add64(r.offset);
        add64(r.bytes.size());
        out.append(r.bytes);
    }
    quint32 sum = 0;
    for (char c : out)
        sum = sum * 31 + uchar(c);
    out.append(reinterpret_cast<const char *>(&sum), 4);
    out.append("DONE");
    return out;
}

bool Journal::parse(const QByteArray &in)
{
    if (in.size() < 8 + 32 + 8 || !(in.startsWith("TRVXJRN1") || in.startsWith("TRVXJRN2")) || !in.endsWith("DONE"))
        return false;
    const qsizetype body = in.size() - 8;
    quint32 sum = 0;
    for (qsizetype i = 0; i < body; ++i)
        sum = sum * 31 + uchar(in[i]);
    quint32 stored;
    std::memcpy(&stored, in.constData() + body, 4);
    if (sum != stored)
        return false;
    qsizetype pos = 8;
    auto get64 = [&](qint64 *v) {
        if (pos + 8 > body)
            return false;
        std::memcpy(v, in.constData() + pos, 8);
        pos += 8;
        return true;
    };
    if (in.startsWith("TRVXJRN2")) {
        qint64 n = 0;
        if (!get64(&n) || n < 1 || n > 1000)
            return false;
        for (qint64 i = 0; i < n; ++i) {
            qint64 len = 0;
            Further f;
            if (!get64(&len) || len < 1 || len > 255 || pos + len > body)
                return false;
            f.fileName = QString::fromUtf8(in.mid(pos, len));
            pos += len;
            // Only a file beside the table: a name is never a way out of its folder.
            if (f.fileName.contains(QLatin1Char('/')) || f.fileName == QLatin1String("..") || f.fileName == QLatin1String(".")
                || !get64(&f.size) || f.size < -1)
                return false;
            further.append(f);
        }
    }
    for (qint64 &s : sizes)
        if (!get64(&s))
            return false;
    qint64 count = 0;
    if (!get64(&count) || count < 0)
        return false;
    for (qint64 i = 0; i < count; ++i) {
        if (pos + 1 > body)
            return false;
        Region r;
        r.file = quint8(in[pos++]);
        qint64 len = 0;
        if (r.file > 2 + further.size() || !get64(&r.offset) || r.offset < 0 || !get64(&len) || len < 0 || pos + len > body)
            return false;
        r.bytes = in.mid(pos, len);
        pos += len;
        regions.append(r);
    }
    return true;
}

// Where `now` differs from `was`, in runs of whole granules: an index is built anew
// in memory, but on disk only what changed is written (another program may hold the
// file open and cache what it read).
QList<QPair<qint64, qint64>> changedRanges(const QByteArray &was, const QByteArray &now)
{
    constexpr qint64 kGranule = 256;
    QList<QPair<qint64, qint64>> out;
    const qint64 size = now.size();
    for (qint64 at = 0; at < size; at += kGranule) {
        const qint64 length = std::min(kGranule, size - at);
        const bool same = at + length <= was.size() && std::memcmp(was.constData() + at, now.constData() + at, size_t(length)) == 0;
        if (same)
            continue;
        if (!out.isEmpty() && out.last().first + out.last().second == at)
            out.last().second += length;
        else
            out.append({at, length});
    }
    return out;
}

bool writeChanged(const QString &path, const QByteArray &was, const QByteArray &now)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0664);
    if (fd < 0)
        return false;
    bool ok = true;
    for (const auto &[at, length] : changedRanges(was, now))
        ok = ok && pwriteAll(fd, now.constData() + at, length, at);
    if (ok && was.size() != now.size())
        ok = ::ftruncate(fd, now.size()) == 0;
    ::close(fd);
    return ok;
}

qint64 PxFile::Impl::sizeOf(int file, int fd) const
{
    return overlay ? before.sizes[file] : fileSize(fd);
}

bool PxFile::Impl::readAt(int file, int fd, void *buf, qint64 size, qint64 offset) const
{
    if (!overlay)
        return preadAll(fd, buf, size, offset);
    if (offset < 0 || size < 0 || offset + size > before.sizes[file])
        return false;
    // What the interrupted write appended is not there; what it overwrote is in the
    // journal. The rest of the file is as it was.
    auto *out = static_cast<char *>(buf);
    std::memset(out, 0, size_t(size));
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, out + done, size_t(size - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    for (const Journal::Region &r : before.regions) {
        if (r.file != file)
            continue;
        const qint64 from = std::max(offset, r.offset);
        const qint64 to = std::min(offset + size, r.offset + qint64(r.bytes.size()));
        if (from < to)
            std::memcpy(out + (from - offset), r.bytes.constData() + (from - r.offset), size_t(to - from));
    }
    return true;
}

bool PxFile::Impl::readIndexFile(QByteArray *out, QString *error) const
{
    const QString px = PxFile::companion(path, QStringLiteral(".PX"));
    if (px.isEmpty() || (overlay && before.sizes[2] < 0))
        return false;
    const int f = ::open(QFile::encodeName(px).constData(), O_RDONLY | O_CLOEXEC);
    if (f < 0) {
        *error = QStringLiteral("cannot read the primary index: %1").arg(sysError());
        return false;
    }
    const qint64 size = sizeOf(2, f);
    out->resize(std::max<qint64>(size, 0));
    const bool ok = size >= 0 && readAt(2, f, out->data(), size, 0);
    ::close(f);
    if (!ok)
        *error = QStringLiteral("cannot read the primary index: %1").arg(sysError());
    return ok;
}

// The secondary indexes a write replaced, put back as they were.
bool PxFile::Impl::rollBackFurther(const Journal &j, QString *error)
{
    const QDir folder = QFileInfo(path).dir();
    for (qsizetype i = 0; i < j.further.size(); ++i) {
        const QString p = folder.filePath(j.further[i].fileName);
        if (j.further[i].size < 0) {
            QFile::remove(p);
            continue;
        }
        const int f = ::open(QFile::encodeName(p).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0664);
        if (f < 0)
            return fail(error, QStringLiteral("cannot repair %1: %2").arg(p, sysError()));
        bool ok = true;
        for (const Journal::Region &r : j.regions)
            if (r.file == 3 + i)
                ok = ok && pwriteAll(f, r.bytes.constData(), r.bytes.size(), r.offset);
        ok = ok && ::ftruncate(f, j.further[i].size) == 0;
        ::close(f);
        if (!ok)
            return fail(error, QStringLiteral("cannot repair %1: %2").arg(p, sysError()));
    }
    return true;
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
        const QString paths[3] = {path, PxFile::companion(path, QStringLiteral(".MB")),
                                  PxFile::companion(path, QStringLiteral(".PX"))};
        const QString fallback[3] = {path, withExtension(path, QStringLiteral(".MB")),
                                     withExtension(path, QStringLiteral(".PX"))};
        for (int i = 0; i < 3; ++i) {
            const QString p = paths[i].isEmpty() ? fallback[i] : paths[i];
            if (j.sizes[i] < 0) {
                if (i > 0)
                    QFile::remove(p);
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
            if (::ftruncate(f, j.sizes[i]) != 0) {
                ::close(f);
                return fail(error, QStringLiteral("cannot repair %1: %2").arg(p, sysError()));
            }
            ::close(f);
        }
        if (!rollBackFurther(j, error))
            return false;
    }
    if (!QFile::remove(journalPath))
        return fail(error, QStringLiteral("cannot remove the journal"));
    if (mbFd >= 0) {
        ::close(mbFd);
        mbFd = -1;
    }
    return true;
}

void Txn::storeHeaderFields()
{
    auto *p = reinterpret_cast<uchar *>(header.data());
    put32(p + 6, h.numRecords);
    put16(p + 0x0A, h.usedBlocks);
    put16(p + 0x0C, h.fileBlocks);
    put16(p + 0x0E, h.firstBlock);
    put16(p + 0x10, h.lastBlock);
    p[0x2D] = uchar(p[0x2D] + 1);
    put16(p + 0x3A, h.fileBlocks);
    put32(p + 0x49, h.autoInc);
    put16(p + 0x4D, h.firstFreeBlock);
}

bool Txn::commit(QString *error)
{
    storeHeaderFields();
    // The primary index carries the change count of the data it was built from.
    if (pxTouched && pxNew.size() > 0x2C)
        pxNew[0x2C] = header.at(0x2D);
    finishSecondary();
    const QString pxPath = pxTouched ? [&] {
        const QString existing = existingCompanion(QStringLiteral(".PX"));
        return existing.isEmpty() ? withExtension(d.path, QStringLiteral(".PX")) : existing;
    }() : QString();

    Journal j;
    dbOrigSize = fileSize(d.fd);
    j.sizes[0] = dbOrigSize;
    {
        QByteArray orig(h.headerSize, Qt::Uninitialized);
        if (!preadAll(d.fd, orig.data(), orig.size(), 0))
            return d.fail(error, sysError());
        j.regions.append({0, 0, orig});
    }
    for (quint32 b : std::as_const(dirty)) {
        const qint64 at = h.blockOffset(b);
        if (at >= dbOrigSize)
            continue;
        QByteArray orig(std::min<qint64>(h.blockSize(), dbOrigSize - at), Qt::Uninitialized);
        if (!preadAll(d.fd, orig.data(), orig.size(), at))
            return d.fail(error, sysError());
        j.regions.append({0, at, orig});
    }
    if (mbTouched) {
        j.sizes[1] = mbOrigSize;
        for (const auto &[at, data] : mbBlocks) {
            if (at >= mbOrigSize)
                continue;
            QByteArray orig(std::min<qint64>(kMbBlock, mbOrigSize - at), Qt::Uninitialized);
            if (!preadAll(d.mbFd, orig.data(), orig.size(), at))
                return d.fail(error, sysError());
            j.regions.append({1, at, orig});
        }
    } else {
        const QString mb = existingCompanion(QStringLiteral(".MB"));
        j.sizes[1] = mb.isEmpty() ? -1 : QFileInfo(mb).size();
    }
    if (pxTouched) {
        QFile pf(pxPath);
        if (pf.exists()) {
            if (!pf.open(QIODevice::ReadOnly))
                return d.fail(error, QStringLiteral("cannot read the index: %1").arg(pf.errorString()));
            pxOld = pf.readAll();
            j.sizes[2] = pxOld.size();
            for (const auto &[at, length] : changedRanges(pxOld, pxNew))
                if (at < pxOld.size())
                    j.regions.append({2, at, pxOld.mid(at, length)});
        }
    } else {
        const QString px = existingCompanion(QStringLiteral(".PX"));
        j.sizes[2] = px.isEmpty() ? -1 : QFileInfo(px).size();
    }

    furtherOld.clear();
    for (const FurtherFile &f : std::as_const(furtherNew)) {
        QFile old(f.path);
        Journal::Further entry{QFileInfo(f.path).fileName(), -1};
        if (old.exists()) {
            if (!old.open(QIODevice::ReadOnly))
                return d.fail(error, QStringLiteral("cannot read %1: %2").arg(entry.fileName, old.errorString()));
            const QByteArray orig = old.readAll();
            entry.size = orig.size();
            for (const auto &[at, length] : changedRanges(orig, f.bytes))
                if (at < orig.size())
                    j.regions.append({quint8(3 + j.further.size()), at, orig.mid(at, length)});
            furtherOld.append(orig);
        } else {
            furtherOld.append(QByteArray());
        }
        j.further.append(entry);
    }

    if (!writeJournal(j.serialize(), error))
        return false;
    QString applyError;
    if (!apply(pxPath, &applyError)) {
        QString ignored;
        d.rollBack(&ignored);
        d.dropCache();
        return d.fail(error, applyError);
    }
    if (::unlink(d.journalFile.constData()) != 0)
        return d.fail(error, QStringLiteral("cannot remove the journal: %1").arg(sysError()));
    // The header on disk is now the one just written; take it from memory.
    QString reloadError;
    d.adoptHeader(header, dbOrigSize, &reloadError);
    return true;
}

bool Txn::writeJournal(const QByteArray &bytes, QString *error)
{
    const int fd = ::open(d.journalFile.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0664);
    if (fd < 0)
        return d.fail(error, QStringLiteral("cannot write the journal: %1").arg(sysError()));
    const bool ok = pwriteAll(fd, bytes.constData(), bytes.size(), 0);
    ::close(fd);
    if (!ok) {
        ::unlink(d.journalFile.constData());
        return d.fail(error, QStringLiteral("cannot write the journal: %1").arg(sysError()));
    }
    return true;
}

bool Txn::apply(const QString &pxPath, QString *error)
{
    for (quint32 b : std::as_const(dirty)) {
        QByteArray out = blocks[b];
        if (h.encryption)
            encryptDbBlock(reinterpret_cast<uchar *>(out.data()), out.size(), h.encryption, b);
        if (!pwriteAll(d.fd, out.constData(), out.size(), h.blockOffset(b))) {
            *error = QStringLiteral("cannot write block %1: %2").arg(b).arg(sysError());
            return false;
        }
    }
    if (mbTouched) {
        if (d.mbFd < 0) {
            d.mbFd = ::open(QFile::encodeName(d.mbPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0664);
            if (d.mbFd < 0) {
                *error = QStringLiteral("cannot create the blob file: %1").arg(sysError());
                return false;
            }
        }
        for (const auto &[at, data] : mbBlocks) {
            QByteArray out = data;
            if (h.encryption)
                encryptMbBytes(reinterpret_cast<uchar *>(out.data()), out.size(), h.encryption);
            if (!pwriteAll(d.mbFd, out.constData(), out.size(), at)) {
                *error = QStringLiteral("cannot write the blob file: %1").arg(sysError());
                return false;
            }
        }
    }
    if (pxTouched && !writeChanged(pxPath, pxOld, pxNew)) {
        *error = QStringLiteral("cannot write the index: %1").arg(sysError());
        return false;
    }
    for (qsizetype i = 0; i < furtherNew.size(); ++i) {
        const FurtherFile &f = furtherNew[i];
        if (!writeChanged(f.path, furtherOld.value(i), f.bytes)) {
            *error = QStringLiteral("cannot write %1: %2").arg(QFileInfo(f.path).fileName(), sysError());
            return false;
        }
    }
    if (!pwriteAll(d.fd, header.constData(), header.size(), 0)) {
        *error = QStringLiteral("cannot write the header: %1").arg(sysError());
        return false;
    }
    return true;
}

} // namespace trovix::data::paradox
