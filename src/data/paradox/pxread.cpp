/*
 * Turns the raw bytes of a Paradox table into records and values. open() takes the lock, has
 * loadHeader() read the header and adoptHeader() check and keep it, and refuses an encrypted table
 * without its password. Block sizes, offsets and field layout come from that header, so it must be
 * loaded before a block is read. Scans go through walkChain() and the cache behind block(); a lone
 * record may be read around the cache. Adopting a header drops the cache, so a block pointer
 * obtained earlier must not be used after a refresh.
 */
#include "data/paradox/pxfile_p.h"
#include "data/paradox/pxcrypt.h"
#include "data/filelock.h"
#include "data/paradox/pxfielddecode.h"
#include "data/paradox/pxrowdecoder.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trovix::data::paradox {

// Fills *h and *fields as it goes, so after a failure both may be half written; adoptHeader()
// therefore passes temporaries and copies them only on success. `raw` is the header, `size` the
// length of the whole file.
bool parseHeader(const QByteArray &raw, qint64 size, const QString &name, PxHeader *h,
                 QList<PxField> *fields, QString *error)
{
    // Writes through `error` without a null test, unlike Impl::fail(), so a caller must pass a
    // real string.
    auto fail = [&](const QString &what) {
        *error = QStringLiteral("%1: damaged table header: %2").arg(name, what);
        return false;
    };
    if (raw.size() < 0x58)
        return fail(QStringLiteral("file is shorter than a header"));
    const auto *p = reinterpret_cast<const uchar *>(raw.constData());
    h->recordSize = le16(p);
    h->headerSize = le16(p + 2);
    h->fileType = p[4];
    h->blockSizeCode = p[5];
    h->numRecords = le32(p + 6);
    h->usedBlocks = le16(p + 0x0A);
    h->fileBlocks = le16(p + 0x0C);
    h->firstBlock = le16(p + 0x0E);
    h->lastBlock = le16(p + 0x10);
    h->numFields = le16(p + 0x21);
    h->keyFields = le16(p + 0x23);
    h->sortOrder = p[0x29];
    h->changeCount = p[0x2D];
    h->version = p[0x39];
    h->autoInc = le32(p + 0x49);
    h->firstFreeBlock = le16(p + 0x4D);
    if (h->fileType != 0 && h->fileType != 2)
        return fail(QStringLiteral("file type %1 is not a table").arg(h->fileType));
    if (h->version < 3 || h->version > 12)
        return fail(QStringLiteral("unknown version %1").arg(h->version));
    if (h->blockSizeCode < 1 || h->blockSizeCode > 32)
        return fail(QStringLiteral("block size code %1").arg(h->blockSizeCode));
    // The header's own length becomes the limit (`end`) for the variable part below, so it must
    // lie within both the bytes in hand and the file.
    if (h->headerSize < 0x58 || h->headerSize > raw.size() || h->headerSize > size)
        return fail(QStringLiteral("header size %1").arg(h->headerSize));
    if (h->numFields < 1 || h->numFields > 255)
        return fail(QStringLiteral("%1 fields").arg(h->numFields));
    if (h->keyFields > h->numFields)
        return fail(QStringLiteral("%1 key fields of %2").arg(h->keyFields).arg(h->numFields));
    // The first 6 bytes of a block are its head, and at least one whole record has to fit in what
    // is left.
    if (h->recordSize < 1 || h->recordSize > h->blockSize() - 6)
        return fail(QStringLiteral("record size %1").arg(h->recordSize));

    const bool ext = h->hasExtendedHeader();
    h->encryption = ext ? le32(p + 0x5C) : le32(p + 0x25);
    h->codePage = ext ? le16(p + 0x6A) : 0;
    const int n = h->numFields;
    qint64 pos = ext ? 0x78 : 0x58;
    const qint64 end = h->headerSize;
    // The list has two bytes per field (type, size), followed by 4 bytes and another 4 per field
    // that are skipped. With 3 fields and a plain header that is 88 + 6 + 4 + 12, so the table
    // name starts at byte 110.
    if (pos + 2 * n + 4 + 4 * n > end)
        return fail(QStringLiteral("field list runs past the header"));
    fields->clear();
    int offset = 0;
    for (int i = 0; i < n; ++i) {
        const quint8 type = p[pos + 2 * i];
        const quint8 fsize = p[pos + 2 * i + 1];
        if (!isKnownFieldType(type))
            return fail(QStringLiteral("field %1 has unknown type 0x%2").arg(i + 1).arg(type, 2, 16, QLatin1Char('0')));
        PxField f;
        f.def.type = FieldType(type);
        // A blob's stored size counts 10 bytes more than its declared size: a stored 26 gives a
        // size of 16. Anything below 10 would turn negative.
        if (isBlobType(f.def.type)) {
            if (fsize < 10)
                return fail(QStringLiteral("blob field %1 of size %2").arg(i + 1).arg(fsize));
            f.def.size = fsize - 10;
        } else if (f.def.type == FieldType::Alpha || f.def.type == FieldType::Bytes || f.def.type == FieldType::Bcd) {
            f.def.size = fsize;
        }
        f.offset = offset;
        f.bytes = recordBytes(f.def.type, f.def.size);
        // Types of fixed width must state exactly the width recordBytes() gives them. The types
        // left out here have a width that depends on their declared size, so there is no constant
        // to compare with.
        if (!isBlobType(f.def.type) && f.def.type != FieldType::Bcd && f.def.type != FieldType::Alpha
            && f.def.type != FieldType::Bytes && f.bytes != fsize)
            return fail(QStringLiteral("field %1 has size %2").arg(i + 1).arg(fsize));
        offset += f.bytes;
        fields->append(f);
    }
    // Offsets are running sums of the widths, so this equality is what keeps every field inside
    // its record when the decoder later adds f.offset to a record pointer.
    if (offset != h->recordSize)
        return fail(QStringLiteral("fields take %1 bytes, records %2").arg(offset).arg(h->recordSize));
    pos += 2 * n + 4 + 4 * n;
    const int tableNameLength = h->version >= 12 ? 261 : 79;
    if (pos + tableNameLength > end)
        return fail(QStringLiteral("table name runs past the header"));
    h->tableName = QString::fromLatin1(reinterpret_cast<const char *>(p + pos),
                                       qstrnlen(reinterpret_cast<const char *>(p + pos), tableNameLength));
    pos += tableNameLength;
    QList<QByteArray> names;
    for (int i = 0; i < n; ++i) {
        const qint64 start = pos;
        // Each name ends at a zero byte. Reaching the end of the header first means the terminator
        // is missing, and the table is refused; an empty name passes.
        while (pos < end && p[pos])
            ++pos;
        if (pos >= end)
            return fail(QStringLiteral("field names run past the header"));
        names.append(QByteArray(reinterpret_cast<const char *>(p + start), pos - start));
        ++pos;
    }
    // Two bytes per field follow the names, then the sort order's identifier up to a zero byte or
    // the header's end. A header that stops earlier is accepted and simply leaves the identifier
    // unset.
    if (pos + 2 * n <= end) {
        qint64 s = pos + 2 * n;
        const qint64 start = s;
        while (s < end && p[s])
            ++s;
        h->sortOrderId = QByteArray(reinterpret_cast<const char *>(p + start), s - start);
    }
    // A code page written in the header wins over the one derived from the sort order. Falling
    // back to 1252 only serves to decode the field names here; adoptHeader() looks the page up
    // again and refuses the table if it is not available.
    const int cp = h->codePage ? h->codePage : codePageForSortOrder(h->sortOrderId, h->sortOrder);
    const CodePage *page = CodePage::get(cp);
    if (!page)
        page = CodePage::get(1252);
    // Names are decoded last because the code page may depend on the sort order identifier, which
    // is stored after them.
    for (int i = 0; i < n; ++i)
        (*fields)[i].def.name = page->decode(names[i].constData(), names[i].size());
    return true;
}

// Returns false in every case so that callers can report and leave in one statement; a null
// `error` is accepted.
bool PxFile::Impl::fail(QString *error, const QString &text) const
{
    if (error)
        *error = QStringLiteral("%1: %2").arg(name(), text);
    return false;
}

bool PxFile::Impl::differsOnlyInCounters(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size() || a.size() < 0x58)
        return false;
    // The gaps between these ranges hold the counters adoptHeader() copies by hand: 0x06 to 0x11,
    // 0x2D and 0x49 to 0x4E. The two bytes at 0x3A are passed over as well; parseHeader() does not
    // read them. A counter added to one place must be added to the other, or a changed value would
    // go unnoticed.
    static constexpr int kSame[][2] = {{0, 6}, {0x12, 0x2D}, {0x2E, 0x3A}, {0x3C, 0x49}};
    for (const auto &r : kSame)
        if (std::memcmp(a.constData() + r[0], b.constData() + r[0], size_t(r[1] - r[0])) != 0)
            return false;
    return std::memcmp(a.constData() + 0x4F, b.constData() + 0x4F, size_t(a.size() - 0x4F)) == 0;
}

bool PxFile::Impl::adoptHeader(const QByteArray &raw, qint64 size, QString *error)
{
    // `cp` is set only after a full parse has succeeded, so it vouches for `h` and `fields`. When
    // only counters moved, the layout, code page and row decoder stay as they are, which keeps a
    // refresh cheap.
    if (cp && differsOnlyInCounters(raw, headerBytes)) {
        const auto *p = reinterpret_cast<const uchar *>(raw.constData());
        h.numRecords = le32(p + 6);
        h.usedBlocks = le16(p + 0x0A);
        h.fileBlocks = le16(p + 0x0C);
        h.firstBlock = le16(p + 0x0E);
        h.lastBlock = le16(p + 0x10);
        h.changeCount = p[0x2D];
        h.autoInc = le32(p + 0x49);
        h.firstFreeBlock = le16(p + 0x4D);
        headerBytes = raw;
        dropCache();
        const QString fault = recordCountFault();
        return fault.isEmpty() || fail(error, fault);
    }
    PxHeader nh;
    QList<PxField> nf;
    QString err;
    if (!parseHeader(raw, size, name(), &nh, &nf, &err)) {
        if (error)
            *error = err;
        return false;
    }
    const int cpNumber = nh.codePage ? nh.codePage : codePageForSortOrder(nh.sortOrderId, nh.sortOrder);
    const CodePage *page = CodePage::get(cpNumber);
    if (!page)
        return fail(error, QStringLiteral("code page %1 is not available").arg(cpNumber));
    // Nothing of the old state is touched before this point, so a header that fails to parse
    // leaves the previous one in use. The row decoder was built from the old fields and code page
    // and is made again on the next decode.
    h = nh;
    fields = nf;
    rowDecoder.reset();
    blobField.assign(size_t(fields.size()), false);
    for (qsizetype i = 0; i < fields.size(); ++i)
        blobField[size_t(i)] = isBlobType(fields[i].def.type);
    headerBytes = raw;
    cp = page;
    dropCache();
    const QString fault = recordCountFault();
    return fault.isEmpty() || fail(error, fault);
}

QString PxFile::Impl::recordCountFault() const
{
    // Multiplied in 64 bits so that a damaged header cannot wrap the product. Three blocks of 10
    // records have room for 30: a count of 30 passes, 31 is a fault.
    const quint64 room = quint64(h.fileBlocks) * quint64(h.recordsPerBlock());
    if (h.numRecords <= room)
        return {};
    return QStringLiteral("damaged table header: it counts %1 records; its blocks (%2) hold at most %3")
        .arg(h.numRecords).arg(h.fileBlocks).arg(room);
}

qint64 PxFile::Impl::recordCountHint() const
{
    const qint64 size = fd >= 0 ? sizeOf(0, fd) : 0;
    // Rounds up, so a last block that is cut short still counts. With a header of 2048 bytes and
    // blocks of 4096, a file of 6145 bytes holds 4097 bytes of blocks, which makes 2.
    const qint64 blocksInFile = size > h.headerSize ? (size - h.headerSize + h.blockSize() - 1) / h.blockSize() : 0;
    return std::min<qint64>(h.numRecords, std::min<qint64>(blocksInFile, h.fileBlocks) * h.recordsPerBlock());
}

bool PxFile::Impl::loadHeader(QString *error)
{
    const qint64 size = sizeOf(0, fd);
    if (size < 0)
        return fail(error, sysError());
    if (size < 0x58)
        return fail(error, QStringLiteral("damaged table header: file is shorter than a header"));
    // One read where the header has kept its size, which is always but for a
    // table restructured behind our back.
    if (headerBytes.size() >= 0x58 && headerBytes.size() <= size) {
        // The size field inside the bytes just read must equal their length; if it does not, the
        // header has changed size and is read again below, first its length and then the whole.
        QByteArray raw(headerBytes.size(), Qt::Uninitialized);
        if (readAt(0, fd, raw.data(), raw.size(), 0)
            && le16(reinterpret_cast<const uchar *>(raw.constData()) + 2) == raw.size())
            return adoptHeader(raw, size, error);
    }
    uchar head[4];
    if (!readAt(0, fd, head, 4, 0))
        return fail(error, QStringLiteral("damaged table header: file is shorter than a header"));
    const quint16 hs = le16(head + 2);
    if (hs < 0x58 || hs > size)
        return fail(error, QStringLiteral("damaged table header: header size %1").arg(hs));
    QByteArray raw(hs, Qt::Uninitialized);
    if (!readAt(0, fd, raw.data(), hs, 0))
        return fail(error, sysError());
    return adoptHeader(raw, size, error);
}

// Reads past the cache into a buffer of at least one block size supplied by the caller. A block
// cut short by the end of the file is filled up with zeros, and *availableOut tells how many bytes
// really came from the file.
bool PxFile::Impl::readBlockRaw(quint32 block, uchar *out, QString *error, qint64 *availableOut)
{
    if (!validBlockNumber(block))
        return fail(error, QStringLiteral("block %1 is outside the file (%2 blocks)").arg(block).arg(h.fileBlocks));
    const qint64 available = std::min<qint64>(h.blockSize(), sizeOf(0, fd) - h.blockOffset(block));
    if (availableOut)
        *availableOut = available;
    if (available < 6 || !readAt(0, fd, out, available, h.blockOffset(block)))
        return fail(error, QStringLiteral("block %1 lies past the end of the file").arg(block));
    std::memset(out + available, 0, h.blockSize() - available);
    if (h.encryption)
        decryptDbBlock(out, h.blockSize(), h.encryption, block);
    return true;
}

// The pointer returned points into the cache and holds only until a later call has to read another
// block or the cache is dropped.
const uchar *PxFile::Impl::block(quint32 b, QString *error)
{
    if (cacheCount && b >= cacheFirst && b < cacheFirst + cacheCount)
        return reinterpret_cast<const uchar *>(cache.constData()) + qint64(b - cacheFirst) * h.blockSize();
    if (!validBlockNumber(b)) {
        fail(error, QStringLiteral("block %1 is outside the file (%2 blocks)").arg(b).arg(h.fileBlocks));
        return nullptr;
    }
    const qint64 size = sizeOf(0, fd);
    const qint64 available = size - h.blockOffset(b);
    if (available < 6) {
        fail(error, QStringLiteral("block %1 lies past the end of the file").arg(b));
        return nullptr;
    }
    const qint64 wholeBlocks = available / h.blockSize();
    // Read ahead only for a reader that goes on to the next block: the hits of an index
    // lie scattered over the file, and 256 KiB read for each of a few hundred of them
    // cost more than the whole filter.
    const bool goingOn = b == blockAfterLastRead;
    const qint64 aheadBlocks = goingOn ? std::max<qint64>(1, kReadAheadBytes / h.blockSize()) : 1;
    // Takes the smallest of the read-ahead, the blocks left by the header's count and the whole
    // blocks left in the file, but at least one. For block 60 of 100 with a read-ahead of 64, that
    // is 41. A partial last block is thus read only when it is asked for itself.
    const quint32 count = quint32(std::clamp<qint64>(std::min<qint64>(aheadBlocks, h.fileBlocks - b + 1), 1, std::max<qint64>(wholeBlocks, 1)));
    const qint64 bytes = std::min<qint64>(qint64(count) * h.blockSize(), available);
    // Only what the file does not hold is zeroed: clearing the whole read-ahead
    // first wrote every byte of a scan twice.
    cache.resize(qint64(count) * h.blockSize());
    char *buffer = cache.data();
    std::memset(buffer + bytes, 0, size_t(cache.size() - bytes));
    if (!readAt(0, fd, buffer, bytes, h.blockOffset(b))) {
        fail(error, sysError());
        // The buffer has already been overwritten, so the blocks it held before must not be served
        // any more.
        cacheCount = 0;
        return nullptr;
    }
    cacheValidBytes = bytes;
    // Each block is decrypted under its own number, and in place, so later hits in the cache need
    // no further work.
    if (h.encryption)
        for (quint32 i = 0; i < count; ++i)
            decryptDbBlock(reinterpret_cast<uchar *>(cache.data()) + qint64(i) * h.blockSize(),
                           h.blockSize(), h.encryption, b + i);
    cacheFirst = b;
    cacheCount = count;
    blockAfterLastRead = b + count;
    return reinterpret_cast<const uchar *>(cache.constData());
}

// Meaningful only for a block now in the cache. A last block of which the file holds 1500 bytes
// gives 1500, a complete one the block size.
qint64 PxFile::Impl::bytesInFile(quint32 b) const
{
    return std::clamp<qint64>(qint64(cacheValidBytes) - qint64(b - cacheFirst) * h.blockSize(), 0, h.blockSize());
}

bool PxFile::Impl::readRecordAlone(quint32 b, qint64 inBlock, QByteArray *record, bool *alone, QString *error)
{
    const bool cached = cacheCount && b >= cacheFirst && b < cacheFirst + cacheCount;
    // A second request in a row for the same block suggests that more will follow, so it is left
    // to block(), which caches it. Encrypted tables go there too, as a block is decrypted whole.
    const bool repeat = b == lastRecordBlock;
    lastRecordBlock = b;
    *alone = !cached && !repeat && !h.encryption && validBlockNumber(b);
    if (!*alone)
        return false;
    uchar head[6];
    if (!readAt(0, fd, head, sizeof head, h.blockOffset(b)))
        return fail(error, QStringLiteral("block %1 lies past the end of the file").arg(b));
    // The block is not in the cache here, so recordsIn() skips its test for a cut block; the read
    // of the record below fails instead.
    const int n = recordsIn(head, b, error);
    if (n < 0)
        return false;
    // With records of 50 bytes and 3 in the block, offsets 0, 50 and 100 are accepted; 75 lies
    // between records and 150 past the last.
    if (inBlock < 0 || inBlock % h.recordSize != 0 || inBlock / h.recordSize >= n)
        return fail(error, QStringLiteral("the record is no longer there"));
    record->resize(h.recordSize);
    if (!readAt(0, fd, record->data(), h.recordSize, h.blockOffset(b) + 6 + inBlock))
        return fail(error, QStringLiteral("block %1 is cut short by the end of the file").arg(b));
    return true;
}

// The block head stores where the last record starts, not a count: 100 with records of 50 bytes
// means 3 records. A negative value marks an empty block. Returns -1 for a damaged block, which
// callers must keep apart from 0.
int PxFile::Impl::recordsIn(const uchar *blk, quint32 number, QString *error) const
{
    const int add = blockAddSize(blk);
    if (add < 0)
        return 0;
    if (add % h.recordSize != 0 || add / h.recordSize + 1 > h.recordsPerBlock()) {
        fail(error, QStringLiteral("block %1 claims %2 bytes of records").arg(number).arg(add + h.recordSize));
        return -1;
    }
    if (cacheCount && number >= cacheFirst && number < cacheFirst + cacheCount
        && 6 + add + h.recordSize > bytesInFile(number)) {
        fail(error, QStringLiteral("block %1 is cut short by the end of the file").arg(number));
        return -1;
    }
    return add / h.recordSize + 1;
}

bool PxFile::Impl::walkChain(const std::function<bool(quint32, const uchar *, int)> &visit, QString *error)
{
    quint32 b = h.firstBlock;
    quint32 seen = 0;
    while (b != 0) {
        // A chain without repeats cannot be longer than the number of blocks, so one step more
        // proves a loop.
        if (++seen > h.fileBlocks)
            return fail(error, QStringLiteral("the block chain loops"));
        const uchar *blk = block(b, error);
        if (!blk)
            return false;
        const int n = recordsIn(blk, b, error);
        if (n < 0)
            return false;
        // Taken before the visit, since a visitor that reads another block may replace the cache
        // `blk` points into.
        const quint32 next = le16(blk);
        // A visitor that stops the walk has not failed, hence true.
        if (!visit(b, blk, n))
            return true;
        b = next;
    }
    return true;
}

// ---------------------------------------------------------------------------------

PxFile::PxFile() : d(std::make_unique<Impl>()) {}
PxFile::~PxFile() { close(); }

QString PxFile::findFile(const QString &folder, const QString &fileName)
{
    return findFiles(folder, {fileName}).constFirst();
}

QString PxFile::companion(const QString &tablePath, const QString &extension)
{
    const QFileInfo fi(tablePath);
    return findFile(fi.path(), companionFileName(fi.fileName(), extension));
}

bool PxFile::isOpen() const { return d->fd >= 0; }
bool PxFile::readsAroundJournal() const { return d->overlay; }
bool PxFile::isWritable() const { return d->writable; }
QString PxFile::path() const { return d->path; }
const PxHeader &PxFile::header() const { return d->h; }
qint64 PxFile::recordCountHint() const { return d->recordCountHint(); }
const QList<PxField> &PxFile::fields() const { return d->fields; }
const CodePage *PxFile::codePage() const { return d->cp; }

FieldList PxFile::fieldDefs() const
{
    FieldList out;
    for (const PxField &f : d->fields)
        out.append(f.def);
    return out;
}

bool PxFile::open(const QString &path, bool writable, const QByteArray &password, QString *error)
{
    close();
    d->path = path;
    d->journalPath = journalPathFor(path);
    d->journalFile = QFile::encodeName(d->journalPath);
    d->writable = writable;
    d->fd = ::open(QFile::encodeName(path).constData(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (d->fd < 0) {
        // Fetched first, before other calls can change errno.
        const QString why = sysError();
        d->path.clear();
        if (error)
            *error = QStringLiteral("%1: cannot open: %2").arg(QFileInfo(path).fileName(), why);
        return false;
    }
    struct stat st {};
    // Opening a folder for reading succeeds on Unix, so it has to be recognised here.
    if (::fstat(d->fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        if (error)
            *error = QStringLiteral("%1: is a folder, not a table").arg(QFileInfo(path).fileName());
        close();
        d->path.clear();
        return false;
    }
    // Marked open before the table lock is taken: one who makes an index holds the mark
    // (never waiting for it) until the index is in place, and is not waited for twice.
    RangeLock::lockWithin(d->fd, kOpenMarkOffset, 1, RangeLock::Mode::Shared, d->lockWaitMs, nullptr);
    if (!d->lock(false, error)) {
        close();
        return false;
    }
    const bool ok = d->loadHeader(error);
    d->unlock();
    if (!ok) {
        close();
        return false;
    }
    // The key is in the header, so reading would not need the password; the table's
    // owner protected it, and we open it only for those who know the password.
    if (d->h.encryption && passwordKey(password) != d->h.encryption) {
        if (error)
            *error = password.isEmpty() ? QStringLiteral("%1: the table is encrypted; its password is needed").arg(d->name())
                                        : QStringLiteral("%1: wrong table password").arg(d->name());
        close();
        return false;
    }
    return true;
}

// May be called repeatedly, also on a file that was never opened. The path and the parsed header
// are not reset here.
void PxFile::close()
{
    if (d->mbFd >= 0)
        ::close(d->mbFd);
    if (d->fd >= 0)
        ::close(d->fd);
    d->mbFd = -1;
    d->fd = -1;
    d->lockDepth = 0;
    d->dropCache();
}

bool PxFile::refreshHeader(bool *changed, QString *error)
{
    const QByteArray before = d->headerBytes;
    if (!d->loadHeader(error))
        return false;
    // Compares every header byte, counters included. On failure *changed is left as it was.
    if (changed)
        *changed = before != d->headerBytes;
    return true;
}

// The visitor gets the file offset of the block's first record, a pointer to the records and their
// number; record i has the handle offset + i * recordSize, as readRecord() expects. Empty blocks
// are not shown to it. A walk it stops early skips the count check, because the sum is then
// incomplete.
bool PxFile::forEachBlock(const BlockVisitor &visit, QString *error, bool *countDisagrees)
{
    if (countDisagrees)
        *countDisagrees = false;
    bool stopped = false;
    quint64 walked = 0;
    const bool ok = d->walkChain(
        [&](quint32 b, const uchar *blk, int n) {
            walked += quint64(n);
            if (n > 0 && !visit(d->h.blockOffset(b) + 6, blk + 6, n)) {
                stopped = true;
                return false;
            }
            return true;
        },
        error);
    if (!ok || stopped || walked == d->h.numRecords)
        return ok;
    // Another program that does not take our lock may be adding a record right now;
    // only a header that still says what it said before the walk tells of damage.
    QByteArray now(d->headerBytes.size(), Qt::Uninitialized);
    if (!d->readAt(0, d->fd, now.data(), now.size(), 0) || now != d->headerBytes)
        return true;
    // A caller that passes `countDisagrees` gets the mismatch as a flag and a successful result;
    // for others it is an error.
    if (countDisagrees) {
        *countDisagrees = true;
        return true;
    }
    return d->fail(error, QStringLiteral("the header counts %1 records, the blocks hold %2; the table is damaged")
                              .arg(d->h.numRecords).arg(walked));
}

bool PxFile::readRecord(qint64 handle, QByteArray *record, QString *error, bool fresh)
{
    if (fresh) {
        bool changed = false;
        if (!refreshHeader(&changed, error))
            return false;
        d->dropCache();
    }
    const PxHeader &h = d->h;
    const qint64 rel = handle - h.headerSize;
    if (rel < 0)
        return d->fail(error, QStringLiteral("record handle %1 is not in a block").arg(handle));
    // Blocks are numbered from 1. With a header of 2048, blocks of 4096 and records of 50, handle
    // 6250 gives rel 4202, block 2 and inBlock 100: its third record. A handle inside the block
    // head makes inBlock negative and is turned down below.
    const quint32 b = quint32(rel / h.blockSize()) + 1;
    const qint64 inBlock = rel % h.blockSize() - 6;
    bool alone = false;
    if (!fresh) {
        const bool read = d->readRecordAlone(b, inBlock, record, &alone, error);
        // `alone` decides whether the result counts: when it is false nothing was read, and the
        // block is fetched through the cache.
        if (alone)
            return read;
    }
    const uchar *blk = d->block(b, error);
    if (!blk)
        return false;
    const int n = d->recordsIn(blk, b, error);
    if (n < 0)
        return false;
    if (inBlock < 0 || inBlock % h.recordSize != 0 || inBlock / h.recordSize >= n)
        return d->fail(error, QStringLiteral("the record is no longer there"));
    *record = QByteArray(reinterpret_cast<const char *>(blk + 6 + inBlock), h.recordSize);
    return true;
}

Value PxFile::decodeField(const uchar *record, int field, QString *error)
{
    const PxField &f = d->fields.at(field);
    // The blob types are numbered together; one comparison keeps the fixed fields,
    // which a scan decodes millions of, away from a second table lookup.
    static_assert(quint8(FieldType::Memo) == 0x0C && quint8(FieldType::Blob) == 0x0D
                  && quint8(FieldType::FmtMemo) == 0x0E && quint8(FieldType::Ole) == 0x0F
                  && quint8(FieldType::Graphic) == 0x10);
    // The subtraction wraps in 8 bits, so lower types land far above the range: 0x01 becomes 0xF5,
    // while Graphic gives 4 and passes.
    if (quint8(quint8(f.def.type) - quint8(FieldType::Memo)) <= quint8(FieldType::Graphic) - quint8(FieldType::Memo)) {
        Value v;
        QString err;
        if (!d->readBlob(f, record, &v, &err)) {
            if (error)
                *error = err;
            return {};
        }
        return v;
    }
    return decodeFieldValue(f.def.type, f.def.size, record + f.offset, d->cp);
}

Record PxFile::decodeRecord(const uchar *record, QString *error)
{
    Record out(d->fields.size());
    decodeRecordInto(record, out.data(), error);
    return out;
}

void PxFile::decodeRecordInto(const uchar *record, Value *row, QString *error)
{
    // Called for every record of a scan: the decoder's chain is entered with a jump
    // where the table has no blobs.
    RowDecoder *decoder = d->rowDecoder.get();
    // The first record also goes this way, because the decoder is created there.
    if (Q_UNLIKELY(!decoder || decoder->hasBlobs()))
        return decodeRecordWithBlobs(record, row, error);
    decoder->decodeInto(record, row);
}

void PxFile::decodeRecordWithBlobs(const uchar *record, Value *row, QString *error)
{
    if (!d->rowDecoder)
        d->rowDecoder = std::make_unique<RowDecoder>(d->fields, d->cp);
    d->rowDecoder->decodeInto(record, row);
    if (!d->rowDecoder->hasBlobs())
        return;
    // A blob that cannot be read leaves an empty value and the loop goes on, so `error` ends up
    // with the last failure in the row.
    for (int i = 0; i < d->fields.size(); ++i)
        if (d->blobField[size_t(i)])
            row[i] = decodeField(record, i, error);
}

} // namespace trovix::data::paradox
