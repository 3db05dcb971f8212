/*
 * Replaces parts of a table and its companion files in place, guarded by an undo journal. commit()
 * checks that the files still hold what the write read, gathers old and new bytes into a Journal,
 * puts that on disk, and then lets apply() overwrite the files; removing the journal ends the
 * write. If apply() fails, the table is rolled back from the journal. Readers that find an
 * interrupted write go through an overlay instead, where sizeOf() and readAt() rebuild the earlier
 * contents from the journal's regions. Files are known by number throughout: 0 the table, 1 the
 * blob file, 2 the primary index, 3 and up the further files in journal order.
 */
#include "data/paradox/pxfile_p.h"
#include "data/paradox/pxbtree.h"
#include "data/paradox/pxcrypt.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace trovix::data::paradox {

namespace {

constexpr char kMagicBefore[] = "TRVXJRN1";   // what older versions write
// Both marks are eight characters long, and parse() relies on that when it starts reading at
// position 8.
constexpr char kMagic[] = "TRVXJRN3";

// sum = sum * 31 + byte over every byte, modulo 2^32. Taken eight bytes a step, with
// the powers of 31 worked out beforehand, the multiplications no longer wait on each
// other: the same sum in a fraction of the time (a write's journal holds several blocks).
quint32 checksum(const char *data, qsizetype size)
{
    // The arithmetic is unsigned, so the powers may wrap: 31^7 is already above 2^32, and the
    // wrapped value still gives the right sum modulo 2^32.
    constexpr quint32 p1 = 31, p2 = p1 * 31, p3 = p2 * 31, p4 = p3 * 31, p5 = p4 * 31, p6 = p5 * 31, p7 = p6 * 31,
                      p8 = p7 * 31;
    const auto *b = reinterpret_cast<const uchar *>(data);
    quint32 sum = 0;
    qsizetype i = 0;
    // Two plain steps give (s * 31 + b0) * 31 + b1 = s * 31^2 + b0 * 31 + b1; this is the same
    // expansion for eight. The result must stay equal to the plain loop's, or journals already on
    // disk would no longer pass parse().
    for (; i + 8 <= size; i += 8)
        sum = sum * p8 + (b[i] * p7 + b[i + 1] * p6 + b[i + 2] * p5 + b[i + 3] * p4)
              + (b[i + 4] * p3 + b[i + 5] * p2 + b[i + 6] * p1 + b[i + 7]);
    // The last bytes, at most seven, that do not fill a step of eight.
    for (; i < size; ++i)
        sum = sum * 31 + b[i];
    return sum;
}

} // namespace

// Layout: mark, further files, sizes before, old bytes, sizes after, new bytes, checksum, DONE.
// parse() reads in the same order, so a change here needs the same change there and a new mark.
// Integers are copied in the machine's own byte order.
QByteArray Journal::serialize() const
{
    QByteArray out(kMagic);
    auto add64 = [&](qint64 v) { out.append(reinterpret_cast<const char *>(&v), 8); };
    auto addRegions = [&](const QList<Region> &list) {
        add64(list.size());
        for (const Region &r : list) {
            // The file number takes a single byte, unlike the counts and lengths, which take
            // eight.
            out.append(char(r.file));
            add64(r.offset);
            add64(r.bytes.size());
            out.append(r.bytes);
        }
    };
    add64(further.size());
    for (const Further &f : further) {
        const QByteArray name = f.fileName.toUtf8();
        // The length counts UTF-8 bytes, not characters, because parse() cuts the name out by
        // bytes.
        add64(name.size());
        out.append(name);
        add64(f.size);
        add64(f.sizeAfter);
    }
    for (qint64 s : sizes)
        add64(s);
    addRegions(regions);
    for (qint64 s : sizesAfter)
        add64(s);
    addRegions(written);
    // Taken before the sum itself and DONE are added, so it covers exactly the part that parse()
    // calls the body.
    const quint32 sum = checksum(out.constData(), out.size());
    out.append(reinterpret_cast<const char *>(&sum), 4);
    out.append("DONE");
    return out;
}

bool Journal::parse(const QByteArray &in)
{
    const bool current = in.startsWith(kMagic);
    // The least size is the mark (8), four 64-bit values (32), and the checksum with DONE (8).
    // Testing it first also keeps the body length below from going negative. A journal cut off
    // while being written fails on DONE or on the checksum.
    if (in.size() < 8 + 32 + 8 || !(current || in.startsWith(kMagicBefore)) || !in.endsWith("DONE"))
        return false;
    const qsizetype body = in.size() - 8;
    quint32 stored;
    std::memcpy(&stored, in.constData() + body, 4);
    if (checksum(in.constData(), body) != stored)
        return false;
    qsizetype pos = 8;
    // Copies rather than casts, as names and region bytes of odd length leave the values
    // unaligned. It refuses to read into the checksum.
    auto get64 = [&](qint64 *v) {
        if (pos + 8 > body)
            return false;
        std::memcpy(v, in.constData() + pos, 8);
        pos += 8;
        return true;
    };
    // The older layout has no list of further files; its sizes follow the mark directly.
    if (current) {
        qint64 n = 0;
        if (!get64(&n) || n < 0 || n > 1000)
            return false;
        for (qint64 i = 0; i < n; ++i) {
            qint64 len = 0;
            Further f;
            // The length is checked before the name is cut out, so an empty name or one running
            // past the body ends the parse.
            if (!get64(&len) || len < 1 || len > 255 || pos + len > body)
                return false;
            f.fileName = QString::fromUtf8(in.mid(pos, len));
            pos += len;
            // Only a file beside the table: a name is never a way out of its folder.
            if (f.fileName.contains(QLatin1Char('/')) || f.fileName == QLatin1String("..") || f.fileName == QLatin1String(".")
                || !get64(&f.size) || f.size < -1 || !get64(&f.sizeAfter) || f.sizeAfter < -1)
                return false;
            further.append(f);
        }
    }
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
            // File numbers are checked against the list read above, which is why that list comes
            // first in the layout: with two further files the highest number allowed is 4, with
            // none it is 2.
            if (r.file > 2 + further.size() || !get64(&r.offset) || r.offset < 0 || !get64(&len) || len < 0 || pos + len > body)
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
    // An older journal ends after the old bytes. It can be rolled back, but it says nothing of the
    // sizes after the write or the bytes written, and this flag tells the two cases apart.
    knowsWritten = current;
    if (!current)
        return true;
    for (qint64 &s : sizesAfter)
        if (!get64(&s))
            return false;
    return getRegions(&written);
}

// Where `now` differs from `was`, in runs of whole granules: an index is built anew
// in memory, but on disk only what changed is written (another program may hold the
// file open and cache what it read).
QList<QPair<qint64, qint64>> changedRanges(const QByteArray &was, const QByteArray &now)
{
    // Runs start on multiples of this size and, except at the end of the new bytes, are multiples
    // of it long.
    constexpr qint64 kGranule = 256;
    QList<QPair<qint64, qint64>> out;
    const qint64 size = now.size();
    for (qint64 at = 0; at < size; at += kGranule) {
        const qint64 length = std::min(kGranule, size - at);
        // A granule reaching past the end of the old bytes counts as changed, and the test on the
        // length keeps memcmp inside them. With 600 old bytes and 700 new ones, the last granule
        // is 512 to 700 and is reported even if the first 88 bytes agree.
        const bool same = at + length <= was.size() && std::memcmp(was.constData() + at, now.constData() + at, size_t(length)) == 0;
        if (same)
            continue;
        // Neighbouring granules are joined into one run: if those at 256 and 512 of a 700-byte
        // file differ, the result is the single run {256, 444}. Where the new bytes are shorter,
        // the cut-off part is not reported; callers must set the length themselves.
        if (!out.isEmpty() && out.last().first + out.last().second == at)
            out.last().second += length;
        else
            out.append({at, length});
    }
    return out;
}

// Creates the file if need be; with empty old bytes the whole of the new ones is written. Nothing
// is synced or journalled here, so a caller that needs either must see to it.
bool writeChanged(const QString &path, const QByteArray &was, const QByteArray &now)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0664);
    if (fd < 0)
        return false;
    bool ok = true;
    // After the first failed write, ok stays false and the remaining runs are skipped.
    for (const auto &[at, length] : changedRanges(was, now))
        ok = ok && pwriteAll(fd, now.constData() + at, length, at);
    // The runs can lengthen the file but not shorten it, so a shorter result is cut to size here.
    if (ok && was.size() != now.size())
        ok = ::ftruncate(fd, now.size()) == 0;
    ::close(fd);
    return ok;
}

// With an overlay, the length comes from the journal, since the file on disk may already have been
// lengthened or cut. A negative file number means the journal does not cover the file, and the
// disk is asked.
qint64 PxFile::Impl::sizeOf(int file, int fd) const
{
    return overlay && file >= 0 ? before.sizeBefore(file) : fileSize(fd);
}

bool PxFile::Impl::readAt(int file, int fd, void *buf, qint64 size, qint64 offset) const
{
    if (!overlay || file < 0)
        return preadAll(fd, buf, size, offset);
    // The bounds are those of the file before the write, so a read into appended bytes fails just
    // as it would have then.
    if (offset < 0 || size < 0 || offset + size > before.sizeBefore(file))
        return false;
    // What the interrupted write appended is not there; what it overwrote is in the
    // journal. The rest of the file is as it was.
    auto *out = static_cast<char *>(buf);
    // The file may now be shorter than it was, so the read may come up short; the zeros keep the
    // remainder defined until the journal's regions are laid over it.
    std::memset(out, 0, size_t(size));
    preadUpTo(fd, out, size, offset);
    for (const Journal::Region &r : before.regions) {
        if (r.file != file)
            continue;
        // The overlap of the request and the region. Reading 50 bytes at 100 with a region of 100
        // bytes at 120 gives 120 to 150: 30 bytes copied to position 20 of the buffer.
        const qint64 from = std::max(offset, r.offset);
        const qint64 to = std::min(offset + size, r.offset + qint64(r.bytes.size()));
        if (from < to)
            std::memcpy(out + (from - offset), r.bytes.constData() + (from - r.offset), size_t(to - from));
    }
    return true;
}

// Matches by bare name, because the journal stores names without their folder. The result, -1
// included, can go straight to sizeOf() and readAt().
int PxFile::Impl::furtherFileOf(const QString &path) const
{
    if (!overlay)
        return -1;
    const QString name = QFileInfo(path).fileName();
    for (qsizetype i = 0; i < before.further.size(); ++i)
        if (before.further[i].fileName == name)
            return int(3 + i);
    return -1;
}

// Reads at most limit bytes from the start, while size receives the length of the whole file. On
// failure out is emptied and size is left alone.
bool PxFile::Impl::readFurther(const QString &path, qint64 limit, QByteArray *out, qint64 *size, QString *error) const
{
    const int file = furtherFileOf(path);
    const int f = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    // Can be negative although the file opened: the interrupted write created it, so by the
    // journal it did not exist before. Such a file is reported as missing.
    const qint64 length = f < 0 ? -1 : sizeOf(file, f);
    bool ok = length >= 0;
    if (ok) {
        out->resize(std::min(limit, length));
        ok = readAt(file, f, out->data(), out->size(), 0);
    }
    if (f >= 0)
        ::close(f);
    if (!ok) {
        out->clear();
        *error = QStringLiteral("cannot read %1: %2")
                     .arg(QFileInfo(path).fileName(), f >= 0 && length < 0 ? QStringLiteral("the file is missing") : sysError());
        return false;
    }
    *size = length;
    return true;
}

bool PxFile::Impl::readIndexFile(QByteArray *out, QString *error) const
{
    const QString px = PxFile::companion(path, QStringLiteral(".PX"));
    // Returns false without setting an error when there is no index, or when the interrupted write
    // was the one that made it. Callers can tell this from a failed read by the untouched error
    // text.
    if (px.isEmpty() || (overlay && before.sizes[2] < 0))
        return false;
    const int f = ::open(QFile::encodeName(px).constData(), O_RDONLY | O_CLOEXEC);
    if (f < 0) {
        *error = QStringLiteral("cannot read the primary index: %1").arg(sysError());
        return false;
    }
    const qint64 size = sizeOf(2, f);
    // A negative size must not reach resize(); the check below then turns it into a failure.
    out->resize(std::max<qint64>(size, 0));
    const bool ok = size >= 0 && readAt(2, f, out->data(), size, 0);
    ::close(f);
    if (!ok)
        *error = QStringLiteral("cannot read the primary index: %1").arg(sysError());
    return ok;
}

// The secondary indexes a write replaced, put back as they were.
bool PxFile::Impl::rollBackFurther(const Journal &j, bool *removed, QString *error)
{
    const QDir folder = QFileInfo(path).dir();
    for (qsizetype i = 0; i < j.further.size(); ++i) {
        const QString p = folder.filePath(j.further[i].fileName);
        // The write created this file, so undoing it means removing it. A file already gone is no
        // error, which lets a rollback that was itself interrupted run again.
        if (j.further[i].size < 0) {
            *removed = QFile::remove(p) || *removed;
            continue;
        }
        const int f = ::open(QFile::encodeName(p).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0664);
        if (f < 0)
            return fail(error, QStringLiteral("cannot repair %1: %2").arg(p, sysError()));
        bool ok = true;
        for (const Journal::Region &r : j.regions)
            if (r.file == 3 + i)
                ok = ok && pwriteAll(f, r.bytes.constData(), r.bytes.size(), r.offset);
        // Setting the length cuts off what the write appended. The sync comes before success is
        // reported, so that the old bytes are on disk by the time a caller acts on it.
        ok = ok && ::ftruncate(f, j.further[i].size) == 0 && syncData(f);
        ::close(f);
        if (!ok)
            return fail(error, QStringLiteral("cannot repair %1: %2").arg(p, sysError()));
    }
    return true;
}

// Copies the counters from h into the raw header bytes that get written. It also raises the change
// count, so it must run once per commit, before anything copies that count.
void Txn::storeHeaderFields()
{
    auto *p = reinterpret_cast<uchar *>(header.data());
    // The block count of the file is stored twice, here at 0x0C and again at 0x3A; both must be
    // kept in step.
    put32(p + 6, h.numRecords);
    put16(p + 0x0A, h.usedBlocks);
    put16(p + 0x0C, h.fileBlocks);
    put16(p + 0x0E, h.firstBlock);
    put16(p + 0x10, h.lastBlock);
    // The count is one byte and wraps from 255 to 0.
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
    // Too short to hold a full index header, so there is no key to look for.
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
    // Blocks count from 1 right after the header, and the number goes into the encryption, so a
    // block encrypted under another number would not read back. A trailing part shorter than a
    // block stays as it is.
    for (qint64 at = hs, b = 1; at + bs <= out.size(); at += bs, ++b)
        encryptDbBlock(o + at, bs, key, quint32(b));
    return out;
}

} // namespace

// The files beside the table that a write edits, opened once: for the check before the
// journal is written and for the writes after it.
struct OpenEdits {
    // Descriptors by path, owned by this object and closed by its destructor.
    std::map<QString, int> fds;
    OpenEdits() = default;
    // A copy would close the same descriptors a second time, perhaps after the numbers had been
    // given to other files.
    OpenEdits(const OpenEdits &) = delete;
    OpenEdits &operator=(const OpenEdits &) = delete;
    ~OpenEdits()
    {
        for (const auto &[path, fd] : fds)
            ::close(fd);
    }
    int fdFor(const QString &path) const
    {
        const auto it = fds.find(path);
        return it == fds.end() ? -1 : it->second;
    }
};

namespace {

// The runs an edit will overwrite must still hold what the write read: another
// program may have written the file meanwhile. A run read just now passes. The file is
// kept open in `keep` for the writes where it could be opened for them.
bool unchangedOnDisk(const FileEdit &e, OpenEdits *keep)
{
    // A negative size means the write expects to create the file, so it must still be absent.
    if (e.sizeBefore < 0)
        return !QFileInfo::exists(e.path);
    const QByteArray name = QFile::encodeName(e.path);
    int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    const bool writable = fd >= 0;
    // The comparison needs no more than read access. A file opened this way is not kept;
    // applyEdit() opens it again for writing.
    if (!writable)
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool same = fileSize(fd) == e.sizeBefore;
    for (auto it = e.runs.begin(); same && !e.readByCommit && it != e.runs.end(); ++it) {
        const QByteArray &was = it->second.first;
        QByteArray now(was.size(), Qt::Uninitialized);
        same = preadAll(fd, now.data(), now.size(), it->first) && now == was;
    }
    // Ownership passes to keep. If the path is already held there, or the check failed, the
    // descriptor is closed here instead.
    if (same && writable && keep && keep->fdFor(e.path) < 0)
        keep->fds.emplace(e.path, fd);
    else
        ::close(fd);
    return same;
}

// Records an edit both ways: regions get the old bytes for undoing it, written gets the new ones.
// It splits the runs with changedRanges() just as applyEdit() does, so what is overwritten is what
// was saved.
void journalEdit(Journal &j, quint8 file, const FileEdit &e)
{
    for (const auto &[offset, run] : e.runs) {
        const auto &[was, now] = run;
        for (const auto &[at, length] : changedRanges(was, now)) {
            // Bytes past the old end have nothing to restore. When a file grows from 600 to 700
            // bytes, the run at 512 saves 88 old bytes but records 188 new ones.
            if (offset + at < e.sizeBefore && at < was.size())
                j.regions.append({file, offset + at, was.mid(at, length)});
            j.written.append({file, offset + at, now.mid(at, length)});
        }
        // An index built anew may be shorter: the part the write cuts off goes back too.
        const qint64 tail = std::min<qint64>(was.size(), e.sizeBefore - offset);
        // With 1000 old bytes and 600 new ones, the 400 bytes from 600 on are saved, since setting
        // the new length will drop them and no changed run covers them.
        if (tail > now.size())
            j.regions.append({file, offset + now.size(), was.mid(now.size(), tail - now.size())});
    }
}

// Works with or without kept descriptors: a null opened, or a path not found in it, means the file
// is opened here and closed again at the end.
bool applyEdit(const FileEdit &e, const OpenEdits *opened)
{
    const int kept = opened ? opened->fdFor(e.path) : -1;
    const int fd = kept >= 0 ? kept : ::open(QFile::encodeName(e.path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0664);
    if (fd < 0)
        return false;
    bool ok = true, wrote = false;
    for (const auto &[offset, run] : e.runs)
        for (const auto &[at, length] : changedRanges(run.first, run.second)) {
            ok = ok && pwriteAll(fd, run.second.constData() + at, length, offset + at);
            wrote = true;
        }
    // Setting the length also covers an edit that shortens the file without changing a run.
    if (ok && fileSize(fd) != e.sizeAfter) {
        ok = ::ftruncate(fd, e.sizeAfter) == 0;
        wrote = true;
    }
    // An edit that changed nothing costs no sync.
    ok = ok && (!wrote || syncData(fd));
    if (fd != kept)
        ::close(fd);
    return ok;
}

} // namespace

// Until the journal is written, a failure leaves the files as they were. The order is fixed: final
// header bytes, checks and old bytes, journal, files, removal of the journal.
bool Txn::commit(QString *error)
{
    // Must come first: the index copies the new change count from this header, and the journal
    // records the header as written.
    storeHeaderFields();
    // The primary index carries the change count of the data it was built from.
    if (pxTouched && pxFile) {
        pxFile->head[0x2C] = header.at(0x2D);
        countIndexWrite(reinterpret_cast<uchar *>(pxFile->head.data()));
        // Taken after the index header was altered, so that those bytes are part of the edit too.
        pxEdit = pxFile->edit();
    } else if (pxTouched && pxNew.size() > 0x58) {
        pxNew[0x2C] = header.at(0x2D);
        countIndexWrite(reinterpret_cast<uchar *>(pxNew.data()));
    }
    finishSecondary();
    const QString pxPath = pxTouched ? [&] {
        const QString existing = existingCompanion(QStringLiteral(".PX"));
        return existing.isEmpty() ? withExtension(d.path, QStringLiteral(".PX")) : existing;
    }() : QString();

    Journal j;
    // unchangedSinceRead() uses this length, so it is set before that call.
    dbOrigSize = fileSize(d.fd);
    j.sizes[0] = dbOrigSize;
    {
        QByteArray orig(h.headerSize, Qt::Uninitialized);
        if (!preadAll(d.fd, orig.data(), orig.size(), 0))
            return d.fail(error, sysError());
        if (!unchangedSinceRead(orig, error))
            return false;
        // The old header is saved whole, as apply() rewrites it whole.
        j.regions.append({0, 0, orig});
    }
    qint64 dbAfter = dbOrigSize;
    for (quint32 b : std::as_const(dirty)) {
        const qint64 at = h.blockOffset(b);
        QByteArray out = blocks[b];
        // The journal holds bytes as they lie on disk, so the block is encrypted here the same way
        // apply() does it later; blocks keeps the plain copy.
        if (h.encryption)
            encryptDbBlock(reinterpret_cast<uchar *>(out.data()), out.size(), h.encryption, b);
        dbAfter = std::max(dbAfter, at + out.size());
        j.written.append({0, at, out});
        // A block beyond the old end has no old bytes; the recorded size is enough to undo it.
        if (at >= dbOrigSize)
            continue;
        // Read just now under the lock and found as this write first read it.
        const auto checked = checkedOnDisk.find(b);
        if (checked != checkedOnDisk.end()) {
            j.regions.append({0, at, checked->second});
            continue;
        }
        // The file may end inside its last block, so less than a full block may be there to save.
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
        // A missing blob file has size -1, and the new length is then counted from 0.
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
            // As for the table's blocks: every block overwritten must be as it was read.
            const auto was = mbRead.find(at);
            // A block about to be overwritten that this write never read is treated as changed
            // too. Both sides are raw file bytes, so no decryption is needed.
            if (was == mbRead.end() || was->second != orig)
                return changedMeanwhile(error, QStringLiteral("the blob file"));
            j.regions.append({1, at, orig});
        }
        j.sizesAfter[1] = mbAfter;
    } else {
        const QString mb = existingCompanion(QStringLiteral(".MB"));
        j.sizes[1] = j.sizesAfter[1] = mb.isEmpty() ? -1 : QFileInfo(mb).size();
    }
    if (pxTouched) {
        if (pxFile) {
            // Length, start of the header and the runs to be overwritten are each compared; a
            // difference in one of them stops the write before the journal exists.
            if (fileSize(pxFile->fd) != pxSizeRead || !pxFile->headRead.startsWith(pxHeadRead) || !unchangedOnDisk(pxEdit, openEdits()))
                return changedMeanwhile(error, QStringLiteral("the primary index"));
        } else {
            // Compared and journalled as it lands on disk: encrypted where its header says so.
            pxEdit = FileEdit{pxPath, -1, 0, {}, true};
            QByteArray pxOld;
            QFile pf(pxPath);
            if (pf.exists()) {
                if (!pf.open(QIODevice::ReadOnly))
                    return d.fail(error, QStringLiteral("cannot read the index: %1").arg(pf.errorString()));
                pxOld = pf.readAll();
                if (pxSizeRead >= 0 && (pxOld.size() != pxSizeRead || !pxOld.startsWith(pxHeadRead)))
                    return changedMeanwhile(error, QStringLiteral("the primary index"));
                pxEdit.sizeBefore = pxOld.size();
            }
            pxEdit.sizeAfter = pxNew.size();
            // The index is one run from offset 0. If there was no file, pxOld is empty and
            // sizeBefore stays -1, so the whole index is written and a rollback knows the file was
            // new.
            pxEdit.runs.emplace(0, std::make_pair(pxOld, indexAsStored(pxNew)));
        }
        journalEdit(j, 2, pxEdit);
        j.sizes[2] = pxEdit.sizeBefore;
        j.sizesAfter[2] = pxEdit.sizeAfter;
    } else {
        const QString px = existingCompanion(QStringLiteral(".PX"));
        j.sizes[2] = j.sizesAfter[2] = px.isEmpty() ? -1 : QFileInfo(px).size();
    }
    // The header last: a reader that finds it new finds everything else new.
    j.written.append({0, 0, header});

    for (const FileEdit &f : std::as_const(furtherEdits)) {
        if (!unchangedOnDisk(f, openEdits()))
            return changedMeanwhile(error, QFileInfo(f.path).fileName());
        // The number is taken before the entry is added, so the first further file gets 3 and the
        // second 4. parse(), furtherFileOf() and rollBackFurther() count the same way.
        journalEdit(j, quint8(3 + j.further.size()), f);
        j.further.append({QFileInfo(f.path).fileName(), f.sizeBefore, f.sizeAfter});
    }

    // Up to here the files have only been read. The journal must be on disk before the first byte
    // is overwritten, or an interruption could leave changes that cannot be undone.
    if (!writeJournal(j.serialize(), error))
        return false;
    QString applyError;
    if (!apply(pxPath, &applyError)) {
        QString ignored;
        // The caller gets the reason the write failed; an error from the rollback itself is not
        // passed on.
        d.rollBack(&ignored);
        d.dropCache();
        return d.fail(error, applyError);
    }
    // This is the point at which the write counts as done: while the journal exists, it stands for
    // an unfinished write.
    if (::unlink(d.journalFile.constData()) != 0)
        return d.fail(error, QStringLiteral("cannot remove the journal: %1").arg(sysError()));
    // Else a power cut could bring the journal back, and the next writer would roll
    // this finished write back. Should the disk refuse, the write is done all the same:
    // to report it as failed would have it made a second time.
    syncFolder(QFileInfo(d.path).path());
    // The header on disk is now the one just written; take it from memory.
    QString reloadError;
    // A failure here does not change the result, because the files are already complete.
    d.adoptHeader(header, dbOrigSize, &reloadError);
    return true;
}

// Another program may write the table without our lock (its own engine). What this
// write read must still be there, or it would write over that program's work. The
// file's length is the one commit() found under the lock.
bool Txn::unchangedSinceRead(const QByteArray &dbHeaderNow, QString *error)
{
    auto changed = [&](const QString &what) { return changedMeanwhile(error, what); };
    if (dbHeaderNow != headerRead)
        return changed(QStringLiteral("the table header"));
    if (dbSizeRead >= 0 && dbOrigSize != dbSizeRead)
        return changed(QStringLiteral("the table's length"));
    // Works on a copy, so that the block added below is compared without becoming dirty.
    QSet<quint32> check = dirty;
    // The last block named by the header as it was read, checked even if this write leaves it
    // alone. The two bytes at 0x10 need a header of at least 0x12.
    if (headerRead.size() >= 0x12)
        check.insert(le16(reinterpret_cast<const uchar *>(headerRead.constData()) + 0x10));
    for (quint32 b : std::as_const(check)) {
        // A block this write did not read, such as a new one, has nothing to compare with.
        const auto was = blocksRead.find(b);
        if (was == blocksRead.end() || !d.validBlockNumber(b))
            continue;
        // The bytes as the file holds them now; the journal keeps them as they are.
        const qint64 at = h.blockOffset(b);
        const qint64 available = std::min<qint64>(h.blockSize(), dbOrigSize - at);
        if (available < 6)
            return d.fail(error, QStringLiteral("block %1 lies past the end of the file; nothing was written").arg(b));
        QByteArray raw(available, Qt::Uninitialized);
        if (!preadAll(d.fd, raw.data(), raw.size(), at))
            return d.fail(error, sysError() + QStringLiteral("; nothing was written"));
        // The comparison is on full, decrypted blocks, so a short last block is filled up with
        // zeros first. raw stays as read from disk.
        QByteArray now = raw;
        now.append(QByteArray(h.blockSize() - available, '\0'));
        if (h.encryption)
            decryptDbBlock(reinterpret_cast<uchar *>(now.data()), h.blockSize(), h.encryption, b);
        if (now != was->second)
            return changed(QStringLiteral("block %1").arg(b));
        // commit() takes the old bytes for the journal from here, which spares a second read and
        // saves exactly what was checked.
        checkedOnDisk[b] = raw;
    }
    return true;
}

OpenEdits *Txn::openEdits()
{
    // Made on first use. A write that edits no file beside the table may never make it, and
    // applyEdit() accepts the null pointer that apply() then passes.
    if (!opened)
        opened = std::make_shared<OpenEdits>();
    return opened.get();
}

bool Txn::writeJournal(const QByteArray &bytes, QString *error)
{
    const int fd = ::open(d.journalFile.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0664);
    if (fd < 0)
        return d.fail(error, QStringLiteral("cannot write the journal: %1").arg(sysError()));
    const bool ok = pwriteAll(fd, bytes.constData(), bytes.size(), 0) && syncData(fd);
    ::close(fd);
    // The folder is synced as well, since otherwise the journal's name could be lost in a power
    // cut even though its contents were on disk.
    if (!ok || !syncFolder(QFileInfo(d.path).path())) {
        // The reason is fetched before unlink, which could replace it with an error of its own.
        const QString why = sysError();
        ::unlink(d.journalFile.constData());
        return d.fail(error, QStringLiteral("cannot write the journal: %1; nothing was written").arg(why));
    }
    return true;
}

bool Txn::apply(const QString &pxPath, QString *error)
{
    for (quint32 b : std::as_const(dirty)) {
        // Encrypts a copy, leaving the plain block in memory untouched.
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
            // The file is created only now, when the journal on disk already says it did not exist
            // before.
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
    if (pxTouched && !applyEdit(pxEdit, opened.get())) {
        *error = QStringLiteral("cannot write the index: %1").arg(sysError());
        return false;
    }
    for (const FileEdit &f : std::as_const(furtherEdits)) {
        if (!applyEdit(f, opened.get())) {
            *error = QStringLiteral("cannot write %1: %2").arg(QFileInfo(f.path).fileName(), sysError());
            return false;
        }
    }
    // Written after the blocks, blobs and indexes, so a failure in one of those leaves the old
    // header in place.
    if (!pwriteAll(d.fd, header.constData(), header.size(), 0)) {
        *error = QStringLiteral("cannot write the header: %1").arg(sysError());
        return false;
    }
    // The blocks and the header reach the disk with this one sync. It must succeed before commit()
    // removes the journal, which until then is the only way back.
    if (!syncData(d.fd) || (mbTouched && !mbBlocks.empty() && !syncData(d.mbFd))) {
        *error = QStringLiteral("cannot put the table on the disk: %1").arg(sysError());
        return false;
    }
    // A newly created file also needs its folder entry on disk before the journal goes; existing
    // files do not, so the folder sync is left out for them.
    bool made = (mbTouched && mbOrigSize < 0) || (pxTouched && pxEdit.sizeBefore < 0);
    for (const FileEdit &f : std::as_const(furtherEdits))
        made = made || f.sizeBefore < 0;
    if (made && !syncFolder(QFileInfo(d.path).path())) {
        *error = QStringLiteral("cannot put the table's new files on the disk: %1").arg(sysError());
        return false;
    }
    return true;
}

} // namespace trovix::data::paradox
