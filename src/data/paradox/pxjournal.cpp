#include "data/paradox/pxfile_p.h"
#include "data/paradox/pxcrypt.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace trovix::data::paradox {

namespace {

constexpr char kMagicBefore[] = "TRVXJRN1";   // what older versions write
constexpr char kMagic[] = "TRVXJRN3";

quint32 checksum(const char *data, qsizetype size)
{
    quint32 sum = 0;
    for (qsizetype i = 0; i < size; ++i)
        sum = sum * 31 + uchar(data[i]);
    return sum;
}

} // namespace

QByteArray Journal::serialize() const
{
    QByteArray out(kMagic);
    auto add64 = [&](qint64 v) { out.append(reinterpret_cast<const char *>(&v), 8); };
    auto addRegions = [&](const QList<Region> &list) {
        add64(list.size());
        for (const Region &r : list) {
            out.append(char(r.file));
            add64(r.offset);
            add64(r.bytes.size());
            out.append(r.bytes);
        }
    };
    for (qint64 s : sizes)
        add64(s);
    addRegions(regions);
    for (qint64 s : sizesAfter)
        add64(s);
    addRegions(written);
    const quint32 sum = checksum(out.constData(), out.size());
    out.append(reinterpret_cast<const char *>(&sum), 4);
    out.append("DONE");
    return out;
}

bool Journal::parse(const QByteArray &in)
{
    const bool current = in.startsWith(kMagic);
    if (in.size() < 8 + 32 + 8 || !(current || in.startsWith(kMagicBefore)) || !in.endsWith("DONE"))
        return false;
    const qsizetype body = in.size() - 8;
    quint32 stored;
    std::memcpy(&stored, in.constData() + body, 4);
    if (checksum(in.constData(), body) != stored)
        return false;
    qsizetype pos = 8;
    auto get64 = [&](qint64 *v) {
        if (pos + 8 > body)
            return false;
        std::memcpy(v, in.constData() + pos, 8);
        pos += 8;
        return true;
    };
    auto getRegions = [&](QList<Region> *list) {
        qint64 count = 0;
        if (!get64(&count) || count < 0)
            return false;
        for (qint64 i = 0; i < count; ++i) {
            if (pos + 1 > body)
                return false;
            Region r;
            r.file = quint8(in[pos++]);
            qint64 len = 0;
            if (r.file > 2 || !get64(&r.offset) || r.offset < 0 || !get64(&len) || len < 0 || pos + len > body)
                return false;
            r.bytes = in.mid(pos, len);
            pos += len;
            list->append(r);
        }
        return true;
    };
    for (qint64 &s : sizes)
        if (!get64(&s))
            return false;
    if (!getRegions(&regions))
        return false;
    knowsWritten = current;
    if (!current)
        return true;
    for (qint64 &s : sizesAfter)
        if (!get64(&s))
            return false;
    return getRegions(&written);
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

namespace {

// An index whose header carries a key (Borland's, of an encrypted table) has its
// blocks encrypted as the table's are; its header stays in the clear.
QByteArray indexAsStored(const QByteArray &plain)
{
    if (plain.size() < 0x58)
        return plain;
    const auto *p = reinterpret_cast<const uchar *>(plain.constData());
    const quint32 key = le32(p + 0x25);
    const qint64 hs = le16(p + 2);
    const int bs = p[5] * 1024;
    if (!key || bs <= 0 || hs > plain.size())
        return plain;
    QByteArray out = plain;
    auto *o = reinterpret_cast<uchar *>(out.data());
    for (qint64 at = hs, b = 1; at + bs <= out.size(); at += bs, ++b)
        encryptDbBlock(o + at, bs, key, quint32(b));
    return out;
}

} // namespace

bool Txn::commit(QString *error)
{
    storeHeaderFields();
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
        if (!unchangedSinceRead(orig, error))
            return false;
        j.regions.append({0, 0, orig});
    }
    qint64 dbAfter = dbOrigSize;
    for (quint32 b : std::as_const(dirty)) {
        const qint64 at = h.blockOffset(b);
        QByteArray out = blocks[b];
        if (h.encryption)
            encryptDbBlock(reinterpret_cast<uchar *>(out.data()), out.size(), h.encryption, b);
        dbAfter = std::max(dbAfter, at + out.size());
        j.written.append({0, at, out});
        if (at >= dbOrigSize)
            continue;
        QByteArray orig(std::min<qint64>(h.blockSize(), dbOrigSize - at), Qt::Uninitialized);
        if (!preadAll(d.fd, orig.data(), orig.size(), at))
            return d.fail(error, sysError());
        j.regions.append({0, at, orig});
    }
    j.sizesAfter[0] = dbAfter;
    if (mbTouched) {
        if (mbOrigSize >= 0 && d.mbFd >= 0 && fileSize(d.mbFd) != mbOrigSize)
            return changedMeanwhile(error, QStringLiteral("the blob file"));
        j.sizes[1] = mbOrigSize;
        qint64 mbAfter = std::max<qint64>(mbOrigSize, 0);
        for (const auto &[at, data] : mbBlocks) {
            QByteArray out = data;
            if (h.encryption)
                encryptMbBytes(reinterpret_cast<uchar *>(out.data()), out.size(), h.encryption);
            mbAfter = std::max(mbAfter, at + out.size());
            j.written.append({1, at, out});
            if (at >= mbOrigSize)
                continue;
            QByteArray orig(std::min<qint64>(kMbBlock, mbOrigSize - at), Qt::Uninitialized);
            if (!preadAll(d.mbFd, orig.data(), orig.size(), at))
                return d.fail(error, sysError());
            j.regions.append({1, at, orig});
        }
        j.sizesAfter[1] = mbAfter;
    } else {
        const QString mb = existingCompanion(QStringLiteral(".MB"));
        j.sizes[1] = j.sizesAfter[1] = mb.isEmpty() ? -1 : QFileInfo(mb).size();
    }
    if (pxTouched) {
        QFile pf(pxPath);
        if (pf.exists()) {
            if (!pf.open(QIODevice::ReadOnly))
                return d.fail(error, QStringLiteral("cannot read the index: %1").arg(pf.errorString()));
            const QByteArray orig = pf.readAll();
            if (pxSizeRead >= 0 && (orig.size() != pxSizeRead || !orig.startsWith(pxHeadRead)))
                return changedMeanwhile(error, QStringLiteral("the primary index"));
            j.sizes[2] = orig.size();
            j.regions.append({2, 0, orig});
        }
        pxNew = indexAsStored(pxNew);
        j.written.append({2, 0, pxNew});
        j.sizesAfter[2] = pxNew.size();
    } else {
        const QString px = existingCompanion(QStringLiteral(".PX"));
        j.sizes[2] = j.sizesAfter[2] = px.isEmpty() ? -1 : QFileInfo(px).size();
    }
    // The header last: a reader that finds it new finds everything else new.
    j.written.append({0, 0, header});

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

// Another program may write the table without our lock (its own engine). What this
// write read must still be there, or it would write over that program's work.
bool Txn::unchangedSinceRead(const QByteArray &dbHeaderNow, QString *error)
{
    auto changed = [&](const QString &what) { return changedMeanwhile(error, what); };
    if (dbHeaderNow != headerRead)
        return changed(QStringLiteral("the table header"));
    if (dbSizeRead >= 0 && fileSize(d.fd) != dbSizeRead)
        return changed(QStringLiteral("the table's length"));
    QSet<quint32> check = dirty;
    if (headerRead.size() >= 0x12)
        check.insert(le16(reinterpret_cast<const uchar *>(headerRead.constData()) + 0x10));
    for (quint32 b : std::as_const(check)) {
        const auto was = blocksRead.find(b);
        if (was == blocksRead.end() || !d.validBlockNumber(b))
            continue;
        QByteArray now(h.blockSize(), Qt::Uninitialized);
        QString readError;
        if (!d.readBlockRaw(b, reinterpret_cast<uchar *>(now.data()), &readError))
            return d.fail(error, readError + QStringLiteral("; nothing was written"));
        if (now != was->second)
            return changed(QStringLiteral("block %1").arg(b));
    }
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
    if (pxTouched) {
        const int fd = ::open(QFile::encodeName(pxPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0664);
        const bool ok = fd >= 0 && pwriteAll(fd, pxNew.constData(), pxNew.size(), 0)
                        && ::ftruncate(fd, pxNew.size()) == 0;
        if (fd >= 0)
            ::close(fd);
        if (!ok) {
            *error = QStringLiteral("cannot write the index: %1").arg(sysError());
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
