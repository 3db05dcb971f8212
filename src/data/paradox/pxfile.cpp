/*
 * Reads, changes, creates and checks one table file together with its blob file (.MB) and primary
 * index (.PX). PxFile::Impl holds the descriptors, the parsed header, a read-ahead cache and the
 * nested table lock; readers take that lock, reload the header and then follow the block chain. A
 * writer takes it exclusively, reloads the header, stages its edits in a Txn held in memory,
 * rebuilds the index there and commits. The commit saves the old bytes in a journal, writes the
 * files and removes the journal. A journal met by a later lock() is rolled back before anyone
 * reads the table.
 */
#include "data/paradox/pxfile.h"

#include "data/filelock.h"
#include "data/paradox/pxcrypt.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace trovix::data::paradox {

namespace {

// The unit of the blob file: its header fills the first one, and new blob blocks start on a
// multiple of it, which keeps the low byte of their address free for an entry number.
constexpr int kMbBlock = 4096;
// First byte for data in a shared blob block. The 12-byte block header and 64 entries of 5 bytes
// end at 332, and the next multiple of 16 is 336, which is 0x150 or chunk 21.
constexpr int kSubAllocFirstChunk = 0x150;
// Blobs shorter than this share a block. The longest, 2047 bytes, takes 128 chunks of 16, and a
// new shared block has 256 - 21 = 235 free, so it fits there.
constexpr int kSubAllocThreshold = 2048;
// The size of an index header built from nothing, and the step to which create() rounds a table
// header up.
constexpr quint16 kDefaultHeaderSize = 0x800;
// Read-ahead of a scan: small enough that the blocks are still in the CPU's cache when
// their records are decoded, large enough that the reads cost little.
constexpr qint64 kReadAheadBytes = 256 * 1024;

// Built from single bytes, so it works at odd addresses and on hosts of either byte order.
quint16 le16(const uchar *p) { return quint16(p[0] | (p[1] << 8)); }
quint32 le32(const uchar *p) { return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24); }
// Keeps the low 16 bits of v and drops the rest, so the caller has to keep the value in range.
void put16(uchar *p, quint32 v) { p[0] = uchar(v); p[1] = uchar(v >> 8); }
void put32(uchar *p, quint32 v) { put16(p, v & 0xFFFF); put16(p + 2, v >> 16); }
// The count word of a block is the distance from its first record to its last, and it is signed.
// With records of 50 bytes, 100 means three records, 0 means one and -50 means none.
qint16 blockAddSize(const uchar *block) { return qint16(le16(block + 4)); }

// Reads errno, so it must run before another system call can replace the value.
QString sysError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Reads exactly `size` bytes or fails. Reaching the end of the file early is a failure too, which
// is why readers of a short last block first clip the length to the file. The descriptor's own
// position is not used or moved.
bool preadAll(int fd, void *buf, qint64 size, qint64 offset)
{
    auto *p = static_cast<char *>(buf);
    while (size > 0) {
        const ssize_t n = ::pread(fd, p, size_t(size), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= n;
        offset += n;
    }
    return true;
}

// Repeats after short writes until all is written. An offset at or past the end makes the file
// grow, which is how new blocks are added.
bool pwriteAll(int fd, const void *buf, qint64 size, qint64 offset)
{
    auto *p = static_cast<const char *>(buf);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, p, size_t(size), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= n;
        offset += n;
    }
    return true;
}

// Gives -1 when the size cannot be read, so that it differs from an empty file.
qint64 fileSize(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? qint64(st.st_size) : -1;
}

// Swaps only the last suffix: "a.b.DB" becomes "a.b.MB". The folder is not searched, so this is
// the name for a file that is about to be made; companion() finds one that exists in whatever
// case.
QString withExtension(const QString &tablePath, const QString &ext)
{
    const QFileInfo fi(tablePath);
    return fi.dir().filePath(fi.completeBaseName() + ext);
}

// QDir::entryList builds, filters and sorts a QFileInfo for every entry, and a
// documentation folder holds hundreds of tables with their companions: listing it
// took milliseconds per write. One pass of readdir() over the names answers the
// same question; where its answer could differ from entryList's (two entries that
// match, or an entry whose type readdir does not tell) the caller asks entryList.
QString listedMatch(const QString &folder, const QString &fileName)
{
    const QDir dir(folder);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString &e : entries)
        if (e.compare(fileName, Qt::CaseInsensitive) == 0)
            return dir.filePath(e);
    return {};
}

// Tells whether a name can be compared byte by byte. A name with other bytes has to be decoded
// first, because folding its case needs real characters.
bool isAsciiBytes(const char *p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (uchar(p[i]) >= 0x80)
            return false;
    return true;
}

// Both names must hold at least n bytes; scanFolder() compares the lengths first. Only A to Z are
// folded, by adding 32, so this is valid only for names that isAsciiBytes() accepted.
bool equalsAsciiIgnoringCase(const char *a, const char *b, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        uchar x = uchar(a[i]), y = uchar(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = uchar(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = uchar(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

// One name being looked for during a pass over a folder, with what the pass has found for it so
// far.
struct WantedName {
    QString name;
    QByteArray encoded;
    bool ascii = false;
    int hits = 0;
    bool unclear = false;        // a match readdir cannot classify
    QString entry;
};

// Fills each wanted name's entry (empty when absent) in one pass over the folder;
// returns false when the pass cannot stand in for entryList for some name.
bool scanFolder(const QString &folder, std::vector<WantedName> *wanted)
{
    // The encoded form is made once per wanted name, before the loop, as each directory entry is
    // compared with it.
    for (WantedName &w : *wanted) {
        w.encoded = QFile::encodeName(w.name);
        w.ascii = isAsciiBytes(w.encoded.constData(), size_t(w.encoded.size()));
    }
    DIR *dirp = ::opendir(QFile::encodeName(QDir(folder).path()).constData());
    // A folder that cannot be opened here is not reported as empty: false sends findFiles() to
    // listedMatch() for every name it still wants.
    if (!dirp)
        return false;
    while (const dirent *ent = ::readdir(dirp)) {
        const char *n = ent->d_name;
        const size_t len = std::strlen(n);
        const bool ascii = isAsciiBytes(n, len);
        QString decoded;
        bool haveDecoded = false;
        for (WantedName &w : *wanted) {
            bool match;
            // Most entries can be settled on their raw bytes. The name is decoded only when one
            // side is not ASCII, and then once per entry however many names are wanted.
            if (ascii && w.ascii) {
                match = len == size_t(w.encoded.size()) && equalsAsciiIgnoringCase(n, w.encoded.constData(), len);
            } else {
                if (!haveDecoded) {
                    decoded = QFile::decodeName(n);
                    haveDecoded = true;
                }
                match = decoded.compare(w.name, Qt::CaseInsensitive) == 0;
            }
            // A folder with a fitting name is passed over, as entryList() with QDir::Files would
            // do.
            if (!match || ent->d_type == DT_DIR)
                continue;
            // A symbolic link or an unknown type may or may not lead to a file. The hit is still
            // counted, but findFiles() looks at `unclear` first and asks entryList().
            if (ent->d_type != DT_REG)
                w.unclear = true;
            ++w.hits;
            w.entry = haveDecoded ? decoded : QFile::decodeName(n);
        }
    }
    ::closedir(dirp);
    return true;
}

// The paths of several files of one folder, found without regard to case, listing
// the folder at most once.
QStringList findFiles(const QString &folder, const QStringList &fileNames)
{
    const QDir dir(folder);
    QStringList out;
    std::vector<WantedName> wanted;
    std::vector<int> slot;
    for (const QString &name : fileNames) {
        const QString exact = dir.filePath(name);
        // An exact match spares the folder listing. A miss leaves an empty string in its place, so
        // the results stay in the order of the names asked for.
        out.append(QFileInfo::exists(exact) ? exact : QString());
        if (out.last().isEmpty()) {
            wanted.push_back({name, {}, false, 0, false, {}});
            // Links a wanted name to its place in `out`. If ".MB" was found exactly and ".PX" was
            // not, wanted[0] belongs to out[1].
            slot.push_back(int(out.size()) - 1);
        }
    }
    if (wanted.empty())
        return out;
    const bool scanned = scanFolder(folder, &wanted);
    for (size_t i = 0; i < wanted.size(); ++i) {
        const WantedName &w = wanted[i];
        // Several hits are names that differ only in case, and the sorted listing then decides
        // which one is taken. With no hit at all the entry stays empty, which callers read as
        // absent.
        if (!scanned || w.unclear || w.hits > 1)
            out[slot[i]] = listedMatch(folder, w.name);
        else if (w.hits == 1)
            out[slot[i]] = dir.filePath(w.entry);
    }
    return out;
}

// Checks each value before anything is computed from it. Both `h` and `fields` may be half filled
// when it fails, so adoptHeader() passes temporaries and copies them only on success.
bool parseHeader(const QByteArray &raw, qint64 size, const QString &name, PxHeader *h,
                 QList<PxField> *fields, QString *error)
{
    auto fail = [&](const QString &what) {
        *error = QStringLiteral("%1: damaged table header: %2").arg(name, what);
        return false;
    };
    // The fixed part that every header has. The reads below go no further than byte 0x4E, so they
    // stay inside it.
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
    // create() writes 0 for a table with a key and 2 for one without.
    if (h->fileType != 0 && h->fileType != 2)
        return fail(QStringLiteral("file type %1 is not a table").arg(h->fileType));
    if (h->version < 3 || h->version > 12)
        return fail(QStringLiteral("unknown version %1").arg(h->version));
    if (h->blockSizeCode < 1 || h->blockSizeCode > 32)
        return fail(QStringLiteral("block size code %1").arg(h->blockSizeCode));
    // The size is tested against both the bytes in hand and the whole file, because all later
    // bounds come from it.
    if (h->headerSize < 0x58 || h->headerSize > raw.size() || h->headerSize > size)
        return fail(QStringLiteral("header size %1").arg(h->headerSize));
    if (h->numFields < 1 || h->numFields > 255)
        return fail(QStringLiteral("%1 fields").arg(h->numFields));
    if (h->keyFields > h->numFields)
        return fail(QStringLiteral("%1 key fields of %2").arg(h->keyFields).arg(h->numFields));
    // A block begins with 6 bytes of its own (next block, previous block, count), and at least one
    // record has to fit behind them.
    if (h->recordSize < 1 || h->recordSize > h->blockSize() - 6)
        return fail(QStringLiteral("record size %1").arg(h->recordSize));

    // The extended header moves the encryption key from 0x25 to 0x5C, adds the code page and
    // pushes the field list from 0x58 to 0x78.
    const bool ext = h->hasExtendedHeader();
    h->encryption = ext ? le32(p + 0x5C) : le32(p + 0x25);
    h->codePage = ext ? le16(p + 0x6A) : 0;
    const int n = h->numFields;
    qint64 pos = ext ? 0x78 : 0x58;
    const qint64 end = h->headerSize;
    // The list takes 2 bytes per field for type and size, then 4 bytes, then 4 more per field. Ten
    // fields need 20 + 4 + 40 = 64 bytes, so with an extended header the table name starts at 0x78
    // + 64 = 0xB8.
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
        if (isBlobType(f.def.type)) {
            // The stored size of a blob field includes the 10 bytes of its reference, so a leader
            // of 240 bytes is stored as 250 and anything below 10 is damage.
            if (fsize < 10)
                return fail(QStringLiteral("blob field %1 of size %2").arg(i + 1).arg(fsize));
            f.def.size = fsize - 10;
        } else if (f.def.type == FieldType::Alpha || f.def.type == FieldType::Bytes || f.def.type == FieldType::Bcd) {
            f.def.size = fsize;
        }
        f.offset = offset;
        f.bytes = recordBytes(f.def.type, f.def.size);
        // The other types have a fixed width. A size byte that disagrees with it is refused, since
        // it would shift the offset of every field after it.
        if (!isBlobType(f.def.type) && f.def.type != FieldType::Bcd && f.def.type != FieldType::Alpha
            && f.def.type != FieldType::Bytes && f.bytes != fsize)
            return fail(QStringLiteral("field %1 has size %2").arg(i + 1).arg(fsize));
        offset += f.bytes;
        fields->append(f);
    }
    // The field widths must fill the record exactly; otherwise the offsets just computed cannot be
    // relied on.
    if (offset != h->recordSize)
        return fail(QStringLiteral("fields take %1 bytes, records %2").arg(offset).arg(h->recordSize));
    pos += 2 * n + 4 + 4 * n;
    // The name has a fixed slot whose length depends on the version, and the field names start
    // right behind the slot, however short the name in it is.
    const int tableNameLength = h->version >= 12 ? 261 : 79;
    if (pos + tableNameLength > end)
        return fail(QStringLiteral("table name runs past the header"));
    h->tableName = QString::fromLatin1(reinterpret_cast<const char *>(p + pos),
                                       qstrnlen(reinterpret_cast<const char *>(p + pos), tableNameLength));
    pos += tableNameLength;
    QList<QByteArray> names;
    // Field names follow one another, each ended by a zero byte. They are kept as raw bytes for
    // now because the code page may depend on the sort order id that comes after them.
    for (int i = 0; i < n; ++i) {
        const qint64 start = pos;
        while (pos < end && p[pos])
            ++pos;
        if (pos >= end)
            return fail(QStringLiteral("field names run past the header"));
        names.append(QByteArray(reinterpret_cast<const char *>(p + start), pos - start));
        ++pos;
    }
    // Between the names and the sort order id lie 2 bytes per field. A header that ends before
    // that is accepted, and the id stays empty.
    if (pos + 2 * n <= end) {
        qint64 s = pos + 2 * n;
        const qint64 start = s;
        while (s < end && p[s])
            ++s;
        h->sortOrderId = QByteArray(reinterpret_cast<const char *>(p + start), s - start);
    }
    // A code page in the header wins over the one that the sort order implies. Page 1252 stands in
    // here only to decode the field names; adoptHeader() still refuses a table whose page is not
    // available.
    const int cp = h->codePage ? h->codePage : codePageForSortOrder(h->sortOrderId, h->sortOrder);
    const CodePage *page = CodePage::get(cp);
    if (!page)
        page = CodePage::get(1252);
    for (int i = 0; i < n; ++i)
        (*fields)[i].def.name = page->decode(names[i].constData(), names[i].size());
    return true;
}

// The journal: what a write is about to overwrite, so that it can be put back.
struct Journal {
    // One stretch of old bytes. `file` is also the index into `sizes` and into the path lists of
    // rollBack().
    struct Region {
        quint8 file;       // 0 .DB, 1 .MB, 2 .PX
        qint64 offset;
        QByteArray bytes;
    };
    qint64 sizes[3] = {-1, -1, -1};   // -1: file did not exist
    QList<Region> regions;

    // The layout is an 8-byte mark, three sizes, the region count, then for each region 1 byte of
    // file, 8 of offset, 8 of length and its data; a 4-byte sum and "DONE" close it. An empty
    // journal is 8 + 32 + 8 = 48 bytes. Numbers are in the host's byte order.
    QByteArray serialize() const
    {
        QByteArray out("TRVXJRN1");
        auto add64 = [&](qint64 v) { out.append(reinterpret_cast<const char *>(&v), 8); };
        for (qint64 s : sizes)
            add64(s);
        add64(regions.size());
        for (const Region &r : regions) {
            out.append(char(r.file));
            add64(r.offset);
            add64(r.bytes.size());
            out.append(r.bytes);
        }
        // The sum covers everything before it, the mark included. parse() must compute it in the
        // same way over the same bytes.
        quint32 sum = 0;
        for (char c : out)
            sum = sum * 31 + uchar(c);
        out.append(reinterpret_cast<const char *>(&sum), 4);
        out.append("DONE");
        return out;
    }

    // Accepts only a whole journal: the mark, the sum and the closing word must all fit.
    // rollBack() treats any other one as written before the table was touched.
    bool parse(const QByteArray &in)
    {
        if (in.size() < 8 + 32 + 8 || !in.startsWith("TRVXJRN1") || !in.endsWith("DONE"))
            return false;
        // The last 8 bytes are the sum and "DONE"; no region may reach into them.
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
            // A file number above 2 would select no file, and a length past the body would take
            // the closing bytes for data. Either one makes the whole journal invalid.
            if (r.file > 2 || !get64(&r.offset) || !get64(&len) || len < 0 || pos + len > body)
                return false;
            r.bytes = in.mid(pos, len);
            pos += len;
            regions.append(r);
        }
        return true;
    }
};

} // namespace

// All state of an open table, shared by PxFile's methods and by Txn, which edits its own copy of
// the header and hands the result back through adoptHeader().
struct PxFile::Impl {
    QString path;
    QString journalPath;
    QByteArray journalFile;       // journalPath as the system names it: every lock looks for it
    int fd = -1;
    bool writable = false;
    PxHeader h;
    // The header exactly as read. A write starts from these bytes and patches only its counters,
    // so values that this code does not interpret survive.
    QByteArray headerBytes;
    QList<PxField> fields;
    std::vector<bool> blobField;  // isBlobType() of each field, asked once per header
    // Null until a header has been accepted; adoptHeader() uses that to tell a first load from a
    // reload.
    const CodePage *cp = nullptr;
    // Counts nested lock() calls. Only the outermost pair takes and releases the lock on the file,
    // so public methods may call each other.
    int lockDepth = 0;
    bool lockExclusive = false;

    int mbFd = -1;
    QString mbPath;

    // Read-ahead of consecutive data blocks, decrypted.
    QByteArray cache;
    quint32 cacheFirst = 0;
    quint32 cacheCount = 0;
    // How many bytes at the start of the cache came from the file; what follows is zero filling.
    qint64 cacheValidBytes = 0;

    QString name() const { return QFileInfo(path).fileName(); }

    // Returns false in every case, so that a caller can report and leave in one statement. `error`
    // may be null.
    bool fail(QString *error, const QString &text) const
    {
        if (error)
            *error = QStringLiteral("%1: %2").arg(name(), text);
        return false;
    }

    // The buffer keeps its memory; a count of zero is enough to make the next block() read again.
    void dropCache() { cacheCount = 0; }

    // The bytes that writes change in a header: record and block counts, the chain's
    // ends, the change count, the auto-increment and the free list. Nothing that the
    // parse checks or the field list depends on lies in them.
    static bool differsOnlyInCounters(const QByteArray &a, const QByteArray &b)
    {
        if (a.size() != b.size() || a.size() < 0x58)
            return false;
        // Ranges are first byte and end. The gaps are what a write changes: 6 to 0x11 the counts
        // and chain ends, 0x2D the change count, 0x3A and 0x3B the second file block count, 0x49
        // to 0x4E the auto-increment and the free list. A counter newly written by
        // storeHeaderFields() needs a gap here, or each write leads to a full parse.
        static constexpr int kSame[][2] = {{0, 6}, {0x12, 0x2D}, {0x2E, 0x3A}, {0x3C, 0x49}};
        for (const auto &r : kSame)
            if (std::memcmp(a.constData() + r[0], b.constData() + r[0], size_t(r[1] - r[0])) != 0)
                return false;
        // The rest, field list and names included, must be the same, otherwise the parsed fields
        // would no longer describe the records.
        return std::memcmp(a.constData() + 0x4F, b.constData() + 0x4F, size_t(a.size() - 0x4F)) == 0;
    }

    // Takes the header that `raw` holds; when it differs from the parsed one only in
    // its counters, they are all that needs reading (every write re-reads the header
    // under its lock, and parsing the field list each time cost more than the write).
    bool adoptHeader(const QByteArray &raw, qint64 size, QString *error)
    {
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
            // The blocks may have changed along with the header, so each accepted header empties
            // the cache, even one with the same bytes.
            dropCache();
            return true;
        }
        // Parsed into temporaries, so that a damaged header leaves the last good one in use.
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
        // Without the page no text field could be read or written, so the table is refused here
        // and the state before is kept.
        if (!page)
            return fail(error, QStringLiteral("code page %1 is not available").arg(cpNumber));
        h = nh;
        fields = nf;
        blobField.assign(size_t(fields.size()), false);
        for (qsizetype i = 0; i < fields.size(); ++i)
            blobField[size_t(i)] = isBlobType(fields[i].def.type);
        headerBytes = raw;
        cp = page;
        dropCache();
        return true;
    }

    bool loadHeader(QString *error)
    {
        const qint64 size = fileSize(fd);
        if (size < 0)
            return fail(error, sysError());
        if (size < 0x58)
            return fail(error, QStringLiteral("damaged table header: file is shorter than a header"));
        // One read where the header has kept its size, which is always but for a
        // table restructured behind our back.
        if (headerBytes.size() >= 0x58 && headerBytes.size() <= size) {
            QByteArray raw(headerBytes.size(), Qt::Uninitialized);
            // The size word is compared with the length just read. If the header has grown or
            // shrunk since, these bytes are dropped and the steps below read the size first.
            if (preadAll(fd, raw.data(), raw.size(), 0)
                && le16(reinterpret_cast<const uchar *>(raw.constData()) + 2) == raw.size())
                return adoptHeader(raw, size, error);
        }
        uchar head[4];
        if (!preadAll(fd, head, 4, 0))
            return fail(error, QStringLiteral("damaged table header: file is shorter than a header"));
        const quint16 hs = le16(head + 2);
        // Checked before the buffer is made: a header is at least 0x58 bytes and cannot be longer
        // than the file.
        if (hs < 0x58 || hs > size)
            return fail(error, QStringLiteral("damaged table header: header size %1").arg(hs));
        QByteArray raw(hs, Qt::Uninitialized);
        if (!preadAll(fd, raw.data(), hs, 0))
            return fail(error, sysError());
        return adoptHeader(raw, size, error);
    }

    // --- blocks -------------------------------------------------------------------

    bool validBlockNumber(quint32 b) const { return b >= 1 && b <= h.fileBlocks; }

    // Reads one block into the caller's buffer, past the cache. Txn and the free list check use it
    // because they keep or change blocks without disturbing a pointer that block() gave out. `out`
    // must hold a whole block.
    bool readBlockRaw(quint32 block, uchar *out, QString *error)
    {
        if (!validBlockNumber(block))
            return fail(error, QStringLiteral("block %1 is outside the file (%2 blocks)").arg(block).arg(h.fileBlocks));
        const qint64 available = std::min<qint64>(h.blockSize(), fileSize(fd) - h.blockOffset(block));
        // A block may end early at the end of the file, but its 6-byte head must be there, since
        // it holds the links and the count.
        if (available < 6 || !preadAll(fd, out, available, h.blockOffset(block)))
            return fail(error, QStringLiteral("block %1 lies past the end of the file").arg(block));
        std::memset(out + available, 0, h.blockSize() - available);
        // The block number takes part in the decryption, so the bytes of one block cannot be
        // decrypted under the number of another.
        if (h.encryption)
            decryptDbBlock(out, h.blockSize(), h.encryption, block);
        return true;
    }

    // A pointer into the read-ahead cache, valid until the next call. Borland writes the
    // last block only as far as its records reach, so a short final block is read as far
    // as the file goes and the rest is zero.
    const uchar *block(quint32 b, QString *error)
    {
        if (cacheCount && b >= cacheFirst && b < cacheFirst + cacheCount)
            return reinterpret_cast<const uchar *>(cache.constData()) + qint64(b - cacheFirst) * h.blockSize();
        if (!validBlockNumber(b)) {
            fail(error, QStringLiteral("block %1 is outside the file (%2 blocks)").arg(b).arg(h.fileBlocks));
            return nullptr;
        }
        const qint64 size = fileSize(fd);
        const qint64 available = size - h.blockOffset(b);
        if (available < 6) {
            fail(error, QStringLiteral("block %1 lies past the end of the file").arg(b));
            return nullptr;
        }
        const qint64 wholeBlocks = available / h.blockSize();
        const qint64 aheadBlocks = std::max<qint64>(1, kReadAheadBytes / h.blockSize());
        // Takes the read-ahead, the blocks left and the whole blocks in the file, whichever is
        // least, but at least one. With blocks of 4096 bytes, 100 blocks and a short last one,
        // asking for block 90 gives min(64, 11) = 11, cut to the 10 whole ones. Block 100 is then
        // read alone, as far as it goes.
        const quint32 count = quint32(std::clamp<qint64>(std::min<qint64>(aheadBlocks, h.fileBlocks - b + 1), 1, std::max<qint64>(wholeBlocks, 1)));
        const qint64 bytes = std::min<qint64>(qint64(count) * h.blockSize(), available);
        // Only what the file does not hold is zeroed: clearing the whole read-ahead
        // first wrote every byte of a scan twice.
        cache.resize(qint64(count) * h.blockSize());
        char *buffer = cache.data();
        std::memset(buffer + bytes, 0, size_t(cache.size() - bytes));
        if (!preadAll(fd, buffer, bytes, h.blockOffset(b))) {
            fail(error, sysError());
            // The buffer may be partly overwritten by now, so what it held before must not be
            // served again.
            cacheCount = 0;
            return nullptr;
        }
        cacheValidBytes = bytes;
        if (h.encryption)
            for (quint32 i = 0; i < count; ++i)
                decryptDbBlock(reinterpret_cast<uchar *>(cache.data()) + qint64(i) * h.blockSize(),
                               h.blockSize(), h.encryption, b + i);
        cacheFirst = b;
        cacheCount = count;
        return reinterpret_cast<const uchar *>(cache.constData());
    }

    // Bytes of block b that the file really holds (a block is at most blockSize).
    qint64 bytesInFile(quint32 b) const
    {
        // Meaningful only for a block that lies in the cache; recordsIn() tests that before it
        // asks.
        return std::clamp<qint64>(qint64(cacheValidBytes) - qint64(b - cacheFirst) * h.blockSize(), 0, h.blockSize());
    }

    // Gives the number of records, 0 for an empty block and -1 for a damaged one, with the error
    // set.
    int recordsIn(const uchar *blk, quint32 number, QString *error) const
    {
        const int add = blockAddSize(blk);
        if (add < 0)
            return 0;
        // With records of 50 bytes, a count word of 100 gives 100 / 50 + 1 = 3 records. 120 is no
        // multiple of 50 and is refused, as is a count that the block has no room for.
        if (add % h.recordSize != 0 || add / h.recordSize + 1 > h.recordsPerBlock()) {
            fail(error, QStringLiteral("block %1 claims %2 bytes of records").arg(number).arg(add + h.recordSize));
            return -1;
        }
        // For a cached block, the records it claims must lie in bytes that the file holds. Three
        // records of 50 bytes need 6 + 100 + 50 = 156; without this test, zero filling would be
        // read as records.
        if (cacheCount && number >= cacheFirst && number < cacheFirst + cacheCount
            && 6 + add + h.recordSize > bytesInFile(number)) {
            fail(error, QStringLiteral("block %1 is cut short by the end of the file").arg(number));
            return -1;
        }
        return add / h.recordSize + 1;
    }

    // Walks the chain; the visitor gets each block with its record count.
    bool walkChain(const std::function<bool(quint32, const uchar *, int)> &visit, QString *error)
    {
        // The visitor ends the walk by returning false, and that still counts as success; false
        // comes back only for a damaged or unreadable chain. The block pointer is for use inside
        // the visitor only, as the next block() call may replace the buffer.
        quint32 b = h.firstBlock;
        quint32 seen = 0;
        while (b != 0) {
            // A sound chain visits each block at most once, so more steps than there are blocks
            // means that it runs in a circle.
            if (++seen > h.fileBlocks)
                return fail(error, QStringLiteral("the block chain loops"));
            const uchar *blk = block(b, error);
            if (!blk)
                return false;
            const int n = recordsIn(blk, b, error);
            if (n < 0)
                return false;
            // Taken before the visitor runs, so the walk does not depend on `blk` still being
            // there afterwards.
            const quint32 next = le16(blk);
            if (!visit(b, blk, n))
                return true;
            b = next;
        }
        return true;
    }

    // --- blobs ----------------------------------------------------------------------

    bool openMb(QString *error)
    {
        // Opened on first use and then kept until close() or rollBack(), so tables without stored
        // blobs never look for the file.
        if (mbFd >= 0)
            return true;
        mbPath = PxFile::companion(path, QStringLiteral(".MB"));
        if (mbPath.isEmpty())
            return fail(error, QStringLiteral("the blob file (.MB) is missing"));
        mbFd = ::open(QFile::encodeName(mbPath).constData(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
        if (mbFd < 0)
            return fail(error, QStringLiteral("cannot open %1: %2").arg(QFileInfo(mbPath).fileName(), sysError()));
        return true;
    }

    bool readMb(qint64 offset, qint64 length, QByteArray *out, QString *error)
    {
        if (!openMb(error))
            return false;
        const qint64 size = fileSize(mbFd);
        // A range that is not wholly in the file is an error, so callers get all the bytes they
        // asked for or none.
        if (offset < 0 || length < 0 || offset + length > size)
            return fail(error, QStringLiteral("blob at %1 (%2 bytes) lies past the end of the .MB").arg(offset).arg(length));
        if (!h.encryption) {
            out->resize(length);
            return preadAll(mbFd, out->data(), length, offset) || fail(error, sysError());
        }
        // Encrypted blob files are handled in pieces of 256 bytes, so the range is widened to
        // whole pieces. For 100 bytes at 300 it reads 256 to 512, decrypts that and returns the
        // 100 bytes from position 44.
        const qint64 start = offset & ~qint64(255);
        const qint64 end = std::min(size, (offset + length + 255) & ~qint64(255));
        QByteArray raw(end - start, Qt::Uninitialized);
        if (!preadAll(mbFd, raw.data(), raw.size(), start))
            return fail(error, sysError());
        // A last piece shorter than 256 bytes, at the end of the file, is left as it was read.
        const int whole = int(raw.size() & ~qint64(255));
        decryptMbBytes(reinterpret_cast<uchar *>(raw.data()), whole, h.encryption);
        *out = raw.mid(offset - start, length);
        return true;
    }

    // A blob field holds a leader of def.size bytes and a 10-byte reference: 4 bytes of place, 4
    // of length and 2 of a number that is not needed for reading. `rec` is the start of the
    // record, not of the field.
    bool readBlob(const PxField &f, const uchar *rec, Value *out, QString *error)
    {
        const uchar *ref = rec + f.offset + f.def.size;
        const quint32 where = le32(ref);
        const quint32 length = le32(ref + 4);
        QByteArray data;
        // With no place given, the whole value sits in the leader and the length must fit it.
        // Length 0 is the null value.
        if (where == 0) {
            if (length > quint32(f.def.size))
                return fail(error, QStringLiteral("field %1: blob of %2 bytes in a leader of %3").arg(f.def.name).arg(length).arg(f.def.size));
            if (length == 0) {
                *out = Value();
                return true;
            }
            data = QByteArray(reinterpret_cast<const char *>(rec + f.offset), length);
        } else {
            // The place is a block address with an entry number in its low byte: 0x00003005 is
            // entry 5 of the block at 0x3000. The value 0xFF stands for a blob with blocks of its
            // own.
            const qint64 blockAt = where & 0xFFFFFF00u;
            const quint32 index = where & 0xFF;
            QByteArray head;
            // 332 bytes cover the head and all 64 entries of a shared block. A block with a single
            // blob needs only the first 9 of them.
            if (!readMb(blockAt, 12 + 5 * 64, &head, error))
                return false;
            const auto *hb = reinterpret_cast<const uchar *>(head.constData());
            if (index == 0xFF) {
                if (hb[0] != 2)
                    return fail(error, QStringLiteral("field %1: blob pointer to a block of type %2").arg(f.def.name).arg(hb[0]));
                const quint32 stored = le32(hb + 3);
                if (stored != length)
                    return fail(error, QStringLiteral("field %1: blob length %2, block says %3").arg(f.def.name).arg(length).arg(stored));
                // The block says how many 4096-byte units it spans, and the 9-byte head counts
                // too. A blob of 10000 bytes needs 10009, so at least 3 units.
                if (qint64(length) + 9 > qint64(le16(hb + 1)) * kMbBlock)
                    return fail(error, QStringLiteral("field %1: blob longer than its block").arg(f.def.name));
                if (!readMb(blockAt + 9, length, &data, error))
                    return false;
            } else {
                if (hb[0] != 3 || index > 63)
                    return fail(error, QStringLiteral("field %1: blob pointer to entry %2 of a block of type %3").arg(f.def.name).arg(index).arg(hb[0]));
                const uchar *e = hb + 12 + 5 * index;
                const qint64 at = qint64(e[0]) * 16;
                // An entry gives the start in chunks of 16, the number of chunks and the bytes
                // used in the last one. For 7 chunks with 4 in the last, the length is 6 * 16 + 4
                // = 100.
                const qint64 len = e[1] == 0 ? 0 : qint64(e[1] - 1) * 16 + e[4];
                // Start 0 marks a free entry. The length has to agree with the record's own, which
                // catches a reference to an entry that has since been given to a value of another
                // length.
                if (e[0] == 0 || len != length || at + len > kMbBlock)
                    return fail(error, QStringLiteral("field %1: blob entry %2 does not match the record").arg(f.def.name).arg(index));
                if (!readMb(blockAt + at, len, &data, error))
                    return false;
            }
        }
        // A Memo ends at its first zero byte; the other text types keep their full length, and the
        // rest comes back as raw bytes.
        if (isTextType(f.def.type))
            *out = cp->decode(data.constData(), f.def.type == FieldType::Memo ? qstrnlen(data.constData(), data.size()) : data.size());
        else
            *out = data;
        return true;
    }

    // --- locking and the journal ----------------------------------------------------

    bool journalExists() const { return ::access(journalFile.constData(), F_OK) == 0; }

    // Puts the three files back as the journal describes them. The table lock must be held
    // exclusively, and the files must be writable.
    bool rollBack(QString *error)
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
            // A companion that existed before the write may not be found now; it is then made
            // again under its usual name.
            const QString fallback[3] = {path, withExtension(path, QStringLiteral(".MB")),
                                         withExtension(path, QStringLiteral(".PX"))};
            for (int i = 0; i < 3; ++i) {
                const QString p = paths[i].isEmpty() ? fallback[i] : paths[i];
                // The write created this file, so undoing it means deleting it. The table itself
                // is never deleted, whatever its entry says.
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
                // Old bytes are written first, then the length is set back, which cuts off the
                // blocks that the write appended. The journal does not hold those, since the
                // length alone undoes them.
                if (::ftruncate(f, j.sizes[i]) != 0) {
                    ::close(f);
                    return fail(error, QStringLiteral("cannot repair %1: %2").arg(p, sysError()));
                }
                ::close(f);
            }
        }
        // The journal goes last. If the repair stops halfway, the next lock() finds the journal
        // and starts over, and writing the same old bytes twice does no harm.
        if (!QFile::remove(journalPath))
            return fail(error, QStringLiteral("cannot remove the journal"));
        // The blob file may have been deleted or made anew under the open descriptor, so the next
        // use has to look it up again.
        if (mbFd >= 0) {
            ::close(mbFd);
            mbFd = -1;
        }
        return true;
    }

    // Takes the table lock and makes sure that no interrupted write is left. The header in memory
    // may be out of date after this, so callers load it again before they use it.
    bool lock(bool exclusive, QString *error)
    {
        if (lockDepth > 0) {
            // A nested call may ask for the same lock or a weaker one. Going from shared to
            // exclusive is an error rather than a wait, because this process would still hold the
            // shared lock.
            if (exclusive && !lockExclusive)
                return fail(error, QStringLiteral("internal: lock upgrade while reading"));
            ++lockDepth;
            return true;
        }
        QString err;
        const auto mode = exclusive ? RangeLock::Mode::Exclusive : RangeLock::Mode::Shared;
        if (!RangeLock::lock(fd, kTableLockOffset, 1, mode, true, &err))
            return fail(error, err);
        // commit() makes and removes the journal under the exclusive lock. One that is seen while
        // holding any lock was therefore left by a write that did not finish.
        if (journalExists()) {
            if (!writable) {
                RangeLock::unlock(fd, kTableLockOffset, 1);
                return fail(error, QStringLiteral("an interrupted write must be rolled back; open the table for writing"));
            }
            // The repair needs the exclusive lock, so a shared one is given up first. Another
            // process can get in between.
            if (!exclusive)
                RangeLock::unlock(fd, kTableLockOffset, 1);
            if ((!exclusive && !RangeLock::lock(fd, kTableLockOffset, 1, RangeLock::Mode::Exclusive, true, &err))) 
                return fail(error, err);
            // Looked for a second time, because another process may have done the repair while no
            // lock was held.
            if (journalExists() && !rollBack(error)) {
                RangeLock::unlock(fd, kTableLockOffset, 1);
                return false;
            }
            // Goes back to the shared lock that was asked for, so that other readers are not kept
            // out.
            if (!exclusive) {
                RangeLock::unlock(fd, kTableLockOffset, 1);
                if (!RangeLock::lock(fd, kTableLockOffset, 1, mode, true, &err))
                    return fail(error, err);
            }
        }
        lockDepth = 1;
        lockExclusive = exclusive;
        return true;
    }

    // Only the last of nested calls releases the file; a call with no lock held does nothing.
    void unlock()
    {
        if (lockDepth > 0 && --lockDepth == 0)
            RangeLock::unlock(fd, kTableLockOffset, 1);
    }
};

// ---------------------------------------------------------------------------------

PxFile::PxFile() : d(std::make_unique<Impl>()) {}
PxFile::~PxFile() { close(); }

// Gives the full path, or an empty string when the folder has no such file in any case.
QString PxFile::findFile(const QString &folder, const QString &fileName)
{
    return findFiles(folder, {fileName}).constFirst();
}

// Finds the file that belongs to a table by its base name. `extension` comes with its dot, as in
// ".PX".
QString PxFile::companion(const QString &tablePath, const QString &extension)
{
    const QFileInfo fi(tablePath);
    return findFile(fi.path(), fi.completeBaseName() + extension);
}

bool PxFile::isOpen() const { return d->fd >= 0; }
bool PxFile::isWritable() const { return d->writable; }
QString PxFile::path() const { return d->path; }
const PxHeader &PxFile::header() const { return d->h; }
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
    // An object can be opened again; whatever it had open is closed first.
    close();
    d->path = path;
    d->journalPath = withExtension(path, QStringLiteral(".TRJ"));
    d->journalFile = QFile::encodeName(d->journalPath);
    d->writable = writable;
    d->fd = ::open(QFile::encodeName(path).constData(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (d->fd < 0) {
        const QString why = sysError();
        d->path.clear();
        if (error)
            *error = QStringLiteral("%1: cannot open: %2").arg(QFileInfo(path).fileName(), why);
        return false;
    }
    // Even a first read needs the lock: it keeps writers out while the header is read, and it
    // rolls back an interrupted write before that header is taken over.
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

// Can be called at any time, also on a table that is not open. Locks are not released one by one;
// the depth is simply reset. The header and the fields keep their last values.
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

bool PxFile::lockShared(QString *error) { return d->lock(false, error); }
void PxFile::unlock() { d->unlock(); }

// For callers that hold the lock and want to know whether someone wrote since. Each commit raises
// the change count in the header, so comparing the raw bytes shows it. The cache is emptied in any
// case.
bool PxFile::refreshHeader(bool *changed, QString *error)
{
    const QByteArray before = d->headerBytes;
    if (!d->loadHeader(error))
        return false;
    if (changed)
        *changed = before != d->headerBytes;
    return true;
}

bool PxFile::lockRecord(qint64 id, QString *error)
{
    QString err;
    // A record lock is one byte at kRecordLockBase plus the low 56 bits of the id. The mode
    // follows the way the table was opened, because an exclusive file lock needs a descriptor open
    // for writing.
    if (!RangeLock::lock(d->fd, kRecordLockBase + (id & 0x00FFFFFFFFFFFFFFLL), 1,
                         d->writable ? RangeLock::Mode::Exclusive : RangeLock::Mode::Shared, false, &err))
        return d->fail(error, QStringLiteral("record %1").arg(err));
    return true;
}

// Must be given the same id as lockRecord(), since the byte to release is computed from it.
void PxFile::unlockRecord(qint64 id)
{
    RangeLock::unlock(d->fd, kRecordLockBase + (id & 0x00FFFFFFFFFFFFFFLL), 1);
}

// Visits the records in chain order, which is key order for a keyed table. The record pointer is
// good only during the visit, and a visitor that returns false ends the scan without an error.
bool PxFile::forEachRecord(const RecordVisitor &visit, QString *error)
{
    const int rs = d->h.recordSize;
    bool stopped = false;
    return d->walkChain(
        [&](quint32 b, const uchar *blk, int n) {
            // A handle is the record's byte offset in the file. With a header of 2048, blocks of
            // 4096 and records of 50 bytes, the third record of block 2 has 2048 + 4096 + 6 + 100
            // = 6250.
            const qint64 base = d->h.blockOffset(b) + 6;
            for (int i = 0; i < n; ++i)
                if (!visit(base + qint64(i) * rs, blk + 6 + i * rs)) {
                    stopped = true;
                    return false;
                }
            return true;
        },
        error);
}

// Finds a record by its handle. `fresh` reloads the header and with it empties the cache; without
// it the answer may come from blocks read earlier.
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
    // Undoes the sum in forEachRecord(): handle 6250 less the header is 4202, which is block 4202
    // / 4096 + 1 = 2. The remainder of 106, less the 6 bytes of block head, is 100, so record 2
    // counted from 0.
    const quint32 b = quint32(rel / h.blockSize()) + 1;
    const qint64 inBlock = rel % h.blockSize() - 6;
    const uchar *blk = d->block(b, error);
    if (!blk)
        return false;
    const int n = d->recordsIn(blk, b, error);
    if (n < 0)
        return false;
    // The handle must hit the start of a slot that is still in use. That does not prove it is the
    // same record, since deletions shift the ones behind them; writers therefore compare the
    // contents in locateRecord().
    if (inBlock < 0 || inBlock % h.recordSize != 0 || inBlock / h.recordSize >= n)
        return d->fail(error, QStringLiteral("the record is no longer there"));
    *record = QByteArray(reinterpret_cast<const char *>(blk + 6 + inBlock), h.recordSize);
    return true;
}

Value PxFile::decodeField(const uchar *record, int field, QString *error)
{
    const PxField &f = d->fields.at(field);
    if (d->blobField[size_t(field)]) {
        Value v;
        QString err;
        // A blob that cannot be read gives a null value and sets `error`. On success `error` is
        // left alone, so the caller should clear it beforehand.
        if (!d->readBlob(f, record, &v, &err)) {
            if (error)
                *error = err;
            return {};
        }
        return v;
    }
    return decodeFixed(f.def.type, f.def.size, record + f.offset, d->cp);
}

// Goes on after a field that fails, so the result has one value per field, with null for the
// failed ones. `error` then describes the last failure.
Record PxFile::decodeRecord(const uchar *record, QString *error)
{
    Record out;
    out.reserve(d->fields.size());
    for (int i = 0; i < d->fields.size(); ++i)
        out.append(decodeField(record, i, error));
    return out;
}

} // namespace trovix::data::paradox

// ---------------------------------------------------------------------------------
// Writing

namespace trovix::data::paradox {

namespace {

// The MB header as Borland writes it for a new blob file; the bytes after these are 0.
const uchar kMbHeaderTemplate[0x15] = {0x00, 0x01, 0x00, 0x01, 0x00, 0x82, 0x73, 0x02, 0x00, 0x29, 0x00,
                                       0x00, 0x10, 0x00, 0x10, 0x00, 0x10, 0x40, 0x00, 0x00, 0x08};

// The key is made of the first fields, so it is the first part of the record, and memcmp() over
// this many bytes compares two keys. It is 0 for a table without a key.
int keyLength(const PxHeader &h, const QList<PxField> &fields)
{
    int len = 0;
    for (int i = 0; i < h.keyFields; ++i)
        len += fields[i].bytes;
    return len;
}

// Index numbers are stored with the high byte first and the sign bit flipped: 5 becomes 0x8005,
// the bytes 80 05. Larger values are held at 65535, which matters for the record sums of upper
// index levels.
void encodeShortIndexValue(uchar *p, quint32 v)
{
    v = std::min<quint32>(v, 0xFFFF);
    const quint32 flipped = v ^ 0x8000;
    p[0] = uchar(flipped >> 8);
    p[1] = uchar(flipped);
}

// The reverse of encodeShortIndexValue(): the bytes 80 05 give 5 again.
quint32 decodeShortIndexValue(const uchar *p) { return (quint32(p[0] << 8) | p[1]) ^ 0x8000; }

} // namespace

// One write, put together in memory. It needs the exclusive lock and a header loaded under it.
// Until commit() nothing reaches the disk, so a failed step is undone by dropping the object.
struct Txn {
    PxFile::Impl &d;
    // A working copy: block counts, chain ends, the free list and the auto-increment change here,
    // and Impl keeps its own values if the write fails.
    PxHeader h;
    QByteArray header;
    // A map and not a vector, because the methods hold pointers to blocks while they add others,
    // and inserting into a std::map does not move its elements.
    std::map<quint32, QByteArray> blocks;   // plaintext, read or new
    // The blocks that commit() saves and writes. A block changed without being listed here would
    // be lost.
    QSet<quint32> dirty;
    qint64 dbOrigSize = 0;

    bool mbTouched = false;
    qint64 mbOrigSize = -1;
    qint64 mbSize = 0;
    std::map<qint64, QByteArray> mbBlocks;  // 4 KiB-aligned plaintext blocks to write
    QSet<qint64> mbOriginal;                // those read from the file

    bool pxTouched = false;
    QByteArray pxNew;

    // The .MB and .PX as they were when this write began, looked up once for both:
    // the folder may have to be listed for them, and it is large.
    bool companionsKnown = false;
    QString mbExisting;
    QString pxExisting;

    explicit Txn(PxFile::Impl &impl) : d(impl), h(impl.h), header(impl.headerBytes) {}

    const QString &existingCompanion(const QString &extension)
    {
        if (!companionsKnown) {
            const QFileInfo fi(d.path);
            const QStringList found = findFiles(fi.path(), {fi.completeBaseName() + QStringLiteral(".MB"),
                                                            fi.completeBaseName() + QStringLiteral(".PX")});
            mbExisting = found.at(0);
            pxExisting = found.at(1);
            companionsKnown = true;
        }
        return extension == QLatin1String(".MB") ? mbExisting : pxExisting;
    }

    int rs() const { return h.recordSize; }

    // Gives this write's view of a block, reading it from the file the first time. For reading
    // only; writeBlock() is the one to use before a change.
    QByteArray *blockRef(quint32 b, QString *error)
    {
        auto it = blocks.find(b);
        if (it != blocks.end())
            return &it->second;
        QByteArray raw(h.blockSize(), Qt::Uninitialized);
        if (!d.readBlockRaw(b, reinterpret_cast<uchar *>(raw.data()), error))
            return nullptr;
        return &blocks.emplace(b, raw).first->second;
    }

    QByteArray *writeBlock(quint32 b, QString *error)
    {
        QByteArray *blk = blockRef(b, error);
        if (blk)
            dirty.insert(b);
        return blk;
    }

    static int count(const QByteArray &blk, int rs)
    {
        const int add = blockAddSize(reinterpret_cast<const uchar *>(blk.constData()));
        return add < 0 ? 0 : add / rs + 1;
    }
    // Stores the distance to the last record. With records of 50 bytes, n = 3 stores 100 and n = 0
    // stores -50, which is the word 0xFFCE.
    void setCount(QByteArray &blk, int n) { put16(reinterpret_cast<uchar *>(blk.data()) + 4, quint16(qint16((n - 1) * rs()))); }
    static quint32 next(const QByteArray &blk) { return le16(reinterpret_cast<const uchar *>(blk.constData())); }
    static quint32 prev(const QByteArray &blk) { return le16(reinterpret_cast<const uchar *>(blk.constData()) + 2); }
    static void setNext(QByteArray &blk, quint32 v) { put16(reinterpret_cast<uchar *>(blk.data()), v); }
    static void setPrev(QByteArray &blk, quint32 v) { put16(reinterpret_cast<uchar *>(blk.data()) + 2, v); }
    // Does no range check. Passing the count itself gives the slot behind the last record, which
    // insertRecord() fills.
    uchar *rec(QByteArray &blk, int i) { return reinterpret_cast<uchar *>(blk.data()) + 6 + i * rs(); }

    // Returns an empty block that is not in the chain yet, or 0 on failure, since blocks are
    // numbered from 1.
    quint32 newBlock(QString *error)
    {
        quint32 b;
        if (h.firstFreeBlock && h.firstFreeBlock <= h.fileBlocks) {
            b = h.firstFreeBlock;
            QByteArray *freeBlk = blockRef(b, error);
            if (!freeBlk)
                return 0;
            // Free blocks are linked through the same word as the chain, so the next link of the
            // one taken becomes the new head of the list.
            h.firstFreeBlock = quint16(next(*freeBlk));
        } else {
            // Block numbers are 16 bits wide in the header and the links, so there can be no block
            // 65536.
            if (h.fileBlocks == 0xFFFF) {
                d.fail(error, QStringLiteral("the table is full (65535 blocks)"));
                return 0;
            }
            b = ++h.fileBlocks;
        }
        // The block starts out as zeros, so the links and records of a reused one do not show
        // through.
        QByteArray blk(h.blockSize(), '\0');
        setCount(blk, 0);
        blocks[b] = blk;
        dirty.insert(b);
        ++h.usedBlocks;
        return b;
    }

    // Links a new empty block after `after` (0: as the first block of an empty table).
    quint32 linkNewBlockAfter(quint32 after, QString *error)
    {
        const quint32 b = newBlock(error);
        if (!b)
            return 0;
        if (after == 0) {
            h.firstBlock = h.lastBlock = quint16(b);
            return b;
        }
        QByteArray *a = writeBlock(after, error);
        if (!a)
            return 0;
        const quint32 following = next(*a);
        // With 3 linked to 7 and new block 9 placed after 3, this makes 3, 9, 7: the new block
        // gets both links, 3 points to 9, and 7 points back to 9. If nothing followed, the new
        // block becomes the last.
        QByteArray &nb = blocks[b];
        setNext(nb, following);
        setPrev(nb, after);
        setNext(*a, b);
        if (following) {
            QByteArray *f = writeBlock(following, error);
            if (!f)
                return 0;
            setPrev(*f, b);
        } else {
            h.lastBlock = quint16(b);
        }
        return b;
    }

    // Chain in order, as this write sees it.
    bool chain(QList<quint32> *out, QString *error)
    {
        // Besides listing the chain, this loads each of its blocks into `blocks`. insertRecord()
        // and rebuildIndex() index that map directly afterwards and depend on it.
        out->clear();
        quint32 b = h.firstBlock;
        while (b) {
            if (out->size() > h.fileBlocks)
                return d.fail(error, QStringLiteral("the block chain loops"));
            QByteArray *blk = blockRef(b, error);
            if (!blk)
                return false;
            out->append(b);
            b = next(*blk);
        }
        return true;
    }

    // --- blobs ----------------------------------------------------------------------

    bool ensureMb(QString *error)
    {
        // Prepares the blob file once per write. Setting the flag also tells commit() to save and
        // write it.
        if (mbTouched)
            return true;
        mbTouched = true;
        QString existing = existingCompanion(QStringLiteral(".MB"));
        if (existing.isEmpty()) {
            // The new file exists only in memory until apply(). The size -1 in the journal makes a
            // rollback delete it again.
            mbOrigSize = -1;
            d.mbPath = withExtension(d.path, QStringLiteral(".MB"));
            QByteArray head(kMbBlock, '\0');
            std::memcpy(head.data(), kMbHeaderTemplate, sizeof kMbHeaderTemplate);
            mbBlocks[0] = head;
            mbSize = kMbBlock;
            return true;
        }
        if (!d.openMb(error))
            return false;
        mbOrigSize = fileSize(d.mbFd);
        if (mbOrigSize < kMbBlock)
            return d.fail(error, QStringLiteral("the blob file is shorter than its header"));
        // Appended blocks start on a 4096 boundary even if the file ends off one: 10000 bytes
        // count as 12288.
        mbSize = (mbOrigSize + kMbBlock - 1) / kMbBlock * kMbBlock;
        return true;
    }

    QByteArray *mbBlockRef(qint64 at, QString *error)
    {
        auto it = mbBlocks.find(at);
        if (it != mbBlocks.end())
            return &it->second;
        QByteArray data;
        if (!d.readMb(at, kMbBlock, &data, error))
            return nullptr;
        mbOriginal.insert(at);
        return &mbBlocks.emplace(at, data).first->second;
    }

    // The blob file keeps a 16-bit counter at offset 3 of its header, and each blob stored outside
    // its record takes the next value. 0 means failure here, so after 65535 the counter goes on
    // with 1.
    quint16 nextModNumber(QString *error)
    {
        QByteArray *head = mbBlockRef(0, error);
        if (!head)
            return 0;
        auto *p = reinterpret_cast<uchar *>(head->data());
        quint16 mod = quint16(le16(p + 3) + 1);
        if (mod == 0)
            mod = 1;
        put16(p + 3, mod);
        return mod;
    }

    // Stores `data` for a blob field and fills the field's bytes in `rec`.
    bool writeBlob(const PxField &f, const QByteArray &data, uchar *rec, QString *error)
    {
        uchar *leader = rec + f.offset;
        uchar *ref = leader + f.def.size;
        // The whole field is cleared first. An empty value leaves it at zero, which readBlob()
        // takes for null, and a short value leaves no trace of an older one.
        std::memset(leader, 0, f.bytes);
        if (data.isEmpty())
            return true;
        // The leader gets the first bytes of the value even when the whole of it goes to the blob
        // file.
        std::memcpy(leader, data.constData(), std::min<qsizetype>(data.size(), f.def.size));
        // A value that fits the leader needs no blob file: the place stays 0 and only the length
        // is set. "hello" in a leader of 10 bytes stores length 5.
        if (data.size() <= f.def.size) {
            put32(ref + 4, quint32(data.size()));
            return true;
        }
        if (data.size() > 0x0FFFFFFF)
            return d.fail(error, QStringLiteral("field %1: a blob of %2 bytes is too long").arg(f.def.name).arg(data.size()));
        if (!ensureMb(error))
            return false;
        const quint16 mod = nextModNumber(error);
        if (!mod)
            return false;
        quint32 where = 0;
        if (data.size() < kSubAllocThreshold) {
            if (!subAllocate(data, mod, &where, error))
                return false;
        } else {
            // The 9 bytes are the block's head: type, number of units, length and counter. A blob
            // of 5000 bytes makes 5009 and so takes two units, at the end of the file.
            const qint64 total = data.size() + 9;
            const qint64 nBlocks = (total + kMbBlock - 1) / kMbBlock;
            QByteArray blk(nBlocks * kMbBlock, '\0');
            auto *p = reinterpret_cast<uchar *>(blk.data());
            p[0] = 2;
            put16(p + 1, quint16(nBlocks));
            put32(p + 3, quint32(data.size()));
            put16(p + 7, mod);
            std::memcpy(p + 9, data.constData(), data.size());
            const qint64 at = mbSize;
            for (qint64 i = 0; i < nBlocks; ++i)
                mbBlocks[at + i * kMbBlock] = blk.mid(i * kMbBlock, kMbBlock);
            mbSize += nBlocks * kMbBlock;
            where = quint32(at) | 0xFF;
        }
        put32(ref, where);
        put32(ref + 4, quint32(data.size()));
        put16(ref + 8, mod);
        return true;
    }

    bool subAllocate(const QByteArray &data, quint16 mod, quint32 *where, QString *error)
    {
        const int chunks = int((data.size() + 15) / 16);
        // Only the last block of the file is filled further, so that finding room stays
        // one read however large the blob file grows.
        qint64 at = mbSize - kMbBlock;
        int entry = -1;
        int freeChunk = 0;
        // Address 0 is the file's header, so a file with nothing else has no block to fill
        // further.
        if (at > 0) {
            QByteArray *blk = mbBlockRef(at, error);
            if (!blk)
                return false;
            const auto *p = reinterpret_cast<const uchar *>(blk->constData());
            if (p[0] == 3 && le16(p + 1) == 1) {
                freeChunk = kSubAllocFirstChunk / 16;
                for (int i = 0; i < 64; ++i) {
                    const uchar *e = p + 12 + 5 * i;
                    // Free space begins behind the furthest entry in use, so gaps left between
                    // entries are not searched.
                    if (e[0])
                        freeChunk = std::max(freeChunk, e[0] + e[1]);
                    else if (e[4] == 0 && e[1] == 0)
                        entry = i;            // the highest free entry wins: they fill downward
                }
                // A block has 4096 / 16 = 256 chunks. If the value does not fit behind the last
                // one used, or no entry is free, a new block is started.
                if (freeChunk + chunks > kMbBlock / 16)
                    entry = -1;
            }
        }
        if (entry < 0) {
            at = mbSize;
            QByteArray blk(kMbBlock, '\0');
            blk[0] = 3;
            blk[1] = 1;
            mbBlocks[at] = blk;
            mbSize += kMbBlock;
            // In a new block, a value of 100 bytes gets entry 63 and chunks 21 to 27. One of 40
            // bytes after it gets entry 62 and chunks 28 to 30.
            entry = 63;
            freeChunk = kSubAllocFirstChunk / 16;
        }
        QByteArray &blk = mbBlocks[at];
        auto *p = reinterpret_cast<uchar *>(blk.data());
        uchar *e = p + 12 + 5 * entry;
        e[0] = uchar(freeChunk);
        e[1] = uchar(chunks);
        put16(e + 2, mod);
        // The last chunk holds 1 to 16 bytes, never 0, because readBlob() computes (chunks - 1) *
        // 16 plus this. For 100 bytes it is 4; for 32 bytes it is 16 with two chunks.
        e[4] = uchar(data.size() % 16 == 0 ? 16 : data.size() % 16);
        std::memcpy(p + freeChunk * 16, data.constData(), data.size());
        *where = quint32(at) | quint32(entry);
        return true;
    }

    // --- records --------------------------------------------------------------------

    // `keepFrom` lends the blob references of fields whose value did not change.
    bool encode(const Record &values, QByteArray *out, QString *error, const Record *unchanged = nullptr,
                const uchar *keepFrom = nullptr)
    {
        // Starts from zeros. Fields for which `values` has no entry are treated as null.
        out->fill('\0', rs());
        auto *p = reinterpret_cast<uchar *>(out->data());
        for (int i = 0; i < d.fields.size(); ++i) {
            const PxField &f = d.fields[i];
            Value v = i < values.size() ? values[i] : Value();
            QString err;
            if (f.def.type == FieldType::AutoInc) {
                // A null auto-increment field gets the next number, and a larger one given by the
                // caller moves the counter up to it. The counter is the write's own copy, so a
                // failed write uses up no number.
                if (isNull(v)) {
                    v = int(++h.autoInc);
                } else if (quint32(v.toInt()) > h.autoInc && v.toInt() > 0) {
                    h.autoInc = quint32(v.toInt());
                }
            }
            if (isBlobType(f.def.type)) {
                // An unchanged blob keeps its old field bytes, reference included, so an update of
                // other fields does not store it again.
                if (keepFrom && unchanged && i < unchanged->size() && compareValues(v, unchanged->at(i)) == 0
                    && isNull(v) == isNull(unchanged->at(i))) {
                    std::memcpy(p + f.offset, keepFrom + f.offset, f.bytes);
                    continue;
                }
                QByteArray data;
                if (isTextType(f.def.type)) {
                    // readBlob() ends a Memo at the first zero byte, so text after one could not
                    // be read back.
                    if (!isNull(v) && v.toString().contains(QChar(0)))
                        return d.fail(error, QStringLiteral("field %1: text with a NUL character cannot be stored").arg(f.def.name));
                    if (!isNull(v) && !d.cp->encode(v.toString(), &data))
                        return d.fail(error, QStringLiteral("field %1: text cannot be written in code page %2").arg(f.def.name).arg(d.cp->number()));
                } else {
                    data = v.toByteArray();
                }
                if (!writeBlob(f, data, p, error))
                    return false;
                continue;
            }
            if (!encodeFixed(f.def.type, f.def.size, v, p + f.offset, d.cp, &err))
                return d.fail(error, QStringLiteral("field %1: %2").arg(f.def.name, err));
        }
        return true;
    }

    int keyLen() const { return keyLength(h, d.fields); }

    // Puts the record where it belongs and gives its handle. Splitting a block can move other
    // records, so handles that were read before may then lead elsewhere.
    bool insertRecord(const QByteArray &record, qint64 *handle, QString *error)
    {
        const uchar *r = reinterpret_cast<const uchar *>(record.constData());
        quint32 target = 0;
        int pos = 0;
        if (h.firstBlock == 0) {
            target = linkNewBlockAfter(0, error);
            if (!target)
                return false;
        } else if (h.keyFields == 0) {
            // Without a key, records are appended in the order they come. The last block must
            // really end the chain, or the new record would land in the middle.
            target = h.lastBlock;
            QByteArray *blk = blockRef(target, error);
            if (!blk)
                return false;
            if (next(*blk) != 0)
                return d.fail(error, QStringLiteral("the last block %1 is not the end of the chain").arg(target));
            pos = count(*blk, rs());
        } else {
            QList<quint32> order;
            if (!chain(&order, error))
                return false;
            const int kl = keyLen();
            target = order.first();
            // Looks for the last block whose first key is not above the new one. With first keys
            // 10, 20 and 30, key 25 goes to the second block; key 5 stays with the first one.
            // Empty blocks are passed over.
            for (quint32 b : std::as_const(order)) {
                QByteArray &blk = blocks[b];
                if (count(blk, rs()) > 0 && std::memcmp(rec(blk, 0), r, kl) <= 0)
                    target = b;
                else if (count(blk, rs()) > 0)
                    break;
            }
            QByteArray &blk = blocks[target];
            const int n = count(blk, rs());
            while (pos < n && std::memcmp(rec(blk, pos), r, kl) < 0)
                ++pos;
            // An equal key can only be at this position, as the records before it are smaller and
            // the next block starts with a larger key.
            if (pos < n && std::memcmp(rec(blk, pos), r, kl) == 0)
                return d.fail(error, QStringLiteral("key violation: a record with this key exists"));
        }
        QByteArray *blk = writeBlock(target, error);
        if (!blk)
            return false;
        int n = count(*blk, rs());
        if (n >= h.recordsPerBlock()) {
            // A record that goes behind everything else starts a new block and leaves the full one
            // full. Rows added in key order therefore fill their blocks instead of leaving each
            // one half empty.
            const bool atEnd = next(*blk) == 0 && pos == n;
            const quint32 nb = linkNewBlockAfter(target, error);
            if (!nb)
                return false;
            blk = &blocks[target];
            QByteArray &nbk = blocks[nb];
            if (atEnd) {
                target = nb;
                pos = 0;
                blk = &nbk;
                n = 0;
            } else {
                // A full block of 81 records keeps 40 and gives 41 to the new one. A record for
                // position 60 then goes to position 20 of the new block; one for position 40 is
                // put at the end of the old block.
                const int half = n / 2;
                const int moved = n - half;
                std::memcpy(rec(nbk, 0), rec(*blk, half), moved * rs());
                std::memset(rec(*blk, half), 0, moved * rs());
                setCount(*blk, half);
                setCount(nbk, moved);
                if (pos > half) {
                    target = nb;
                    pos -= half;
                    blk = &nbk;
                    n = moved;
                } else {
                    n = half;
                }
            }
        }
        // Opens a gap of one record. The room for it is certain here, since a full block was split
        // or left alone above.
        std::memmove(rec(*blk, pos + 1), rec(*blk, pos), (n - pos) * rs());
        std::memcpy(rec(*blk, pos), r, rs());
        setCount(*blk, n + 1);
        ++h.numRecords;
        *handle = h.blockOffset(target) + 6 + qint64(pos) * rs();
        return true;
    }

    // Takes out one record; those behind it move up by one place, so their handles change. `pos`
    // must be below the block's count.
    bool removeAt(quint32 b, int pos, QString *error)
    {
        QByteArray *blk = writeBlock(b, error);
        if (!blk)
            return false;
        const int n = count(*blk, rs());
        std::memmove(rec(*blk, pos), rec(*blk, pos + 1), (n - pos - 1) * rs());
        // The slot that fell free at the end is cleared, so the removed record's copy does not
        // stay in the file.
        std::memset(rec(*blk, n - 1), 0, rs());
        setCount(*blk, n - 1);
        --h.numRecords;
        if (n - 1 > 0)
            return true;
        // An empty block leaves the chain and goes on the free list. Block 1 never does
        // while other blocks hold records: it takes over the records of its successor,
        // and the successor is freed instead.
        quint32 freed = b;
        if (b == 1 && next(*blk) != 0) {
            const quint32 successor = next(*blk);
            QByteArray *sb = writeBlock(successor, error);
            if (!sb)
                return false;
            blk = &blocks[b];
            const quint32 after = next(*sb);
            // Takes over the count and the records but not the first 4 bytes, which are the links.
            // The next link is set below, and block 1 keeps its own back link.
            std::memcpy(blk->data() + 4, sb->constData() + 4, h.blockSize() - 4);
            setNext(*blk, after);
            if (after) {
                QByteArray *ab = writeBlock(after, error);
                if (!ab)
                    return false;
                setPrev(*ab, 1);
            } else {
                h.lastBlock = 1;
            }
            freed = successor;
        } else {
            // The usual unlinking: the neighbours are joined, and where one is missing the
            // header's end of the chain moves. When the last record of the table goes, both ends
            // become 0.
            const quint32 p = prev(*blk), nx = next(*blk);
            if (p) {
                QByteArray *pb = writeBlock(p, error);
                if (!pb)
                    return false;
                setNext(*pb, nx);
            } else {
                h.firstBlock = quint16(nx);
            }
            if (nx) {
                QByteArray *nbk = writeBlock(nx, error);
                if (!nbk)
                    return false;
                setPrev(*nbk, p);
            } else {
                h.lastBlock = quint16(p);
            }
        }
        QByteArray &gone = blocks[freed];
        gone.fill('\0');
        setCount(gone, 0);
        // The freed block goes to the head of the free list, linked through its next word, and
        // newBlock() will take it first. Its contents have been cleared.
        setNext(gone, h.firstFreeBlock);
        h.firstFreeBlock = quint16(freed);
        if (h.usedBlocks)
            --h.usedBlocks;
        return true;
    }

    // --- primary index --------------------------------------------------------------

    bool rebuildIndex(QString *error)
    {
        // Builds the whole index anew from the staged blocks, one level at a time from the bottom.
        // It has to run after all changes to records, since it takes first keys and counts from
        // `blocks`.
        if (h.keyFields == 0)
            return true;
        QList<quint32> order;
        if (!chain(&order, error))
            return false;
        const int kl = keyLen();
        // An entry is the key and three 16-bit numbers: the block it points to, the count of
        // records below it, and 0.
        const int prs = kl + 6;
        const int bs = h.blockSize();
        // Entries per index block. A 4-byte key makes entries of 10 bytes, so a block of 4096
        // holds 4090 / 10 = 409.
        const int per = (bs - 6) / prs;
        struct Entry {
            QByteArray key;
            quint32 block;
            quint32 stat;
        };
        QList<Entry> level;
        for (quint32 b : std::as_const(order)) {
            QByteArray &blk = blocks[b];
            const int n = count(blk, rs());
            // Empty blocks have no first key and are left out of the index.
            if (n > 0)
                level.append({QByteArray(reinterpret_cast<const char *>(rec(blk, 0)), kl), b, quint32(n)});
        }
        QList<QByteArray> pxBlocks;
        quint32 total = 0;
        int levels = 0;
        quint32 root = 0;
        // With 409 entries per block, 1000 data blocks need 3 index blocks, and these need 1 above
        // them: 2 levels, root 4, and 1003 entries in all. An empty table goes through no round
        // and ends with no blocks and root 0.
        while (!level.isEmpty()) {
            ++levels;
            QList<Entry> up;
            const int firstOfLevel = int(pxBlocks.size()) + 1;
            const int chunksInLevel = int((level.size() + per - 1) / per);
            for (int c = 0; c < chunksInLevel; ++c) {
                QByteArray blk(bs, '\0');
                auto *p = reinterpret_cast<uchar *>(blk.data());
                const int number = firstOfLevel + c;
                // Blocks of one level are linked to each other; the first and last of a level have
                // 0 on their outer side.
                put16(p, c + 1 < chunksInLevel ? number + 1 : 0);
                put16(p + 2, c > 0 ? number - 1 : 0);
                const int from = c * per;
                const int n = int(std::min<qsizetype>(per, level.size() - from));
                put16(p + 4, quint16(qint16((n - 1) * prs)));
                quint32 sum = 0;
                for (int i = 0; i < n; ++i) {
                    const Entry &e = level[from + i];
                    uchar *ep = p + 6 + i * prs;
                    std::memcpy(ep, e.key.constData(), kl);
                    encodeShortIndexValue(ep + kl, e.block);
                    encodeShortIndexValue(ep + kl + 2, e.stat);
                    encodeShortIndexValue(ep + kl + 4, 0);
                    sum += e.stat;
                }
                total += quint32(n);
                pxBlocks.append(blk);
                // The level above sees this block through its first key and the sum of its record
                // counts.
                up.append({level[from].key, quint32(number), sum});
            }
            if (chunksInLevel == 1) {
                root = quint32(firstOfLevel);
                break;
            }
            level = up;
        }
        // Only the values that depend on the new tree are set below. The rest of an existing index
        // header is kept.
        QByteArray head = existingIndexHeader();
        auto *p = reinterpret_cast<uchar *>(head.data());
        put16(p, quint16(prs));
        put16(p + 2, quint16(head.size()));
        p[4] = 1;
        p[5] = h.blockSizeCode;
        put32(p + 6, total);
        put16(p + 0x0A, quint16(pxBlocks.size()));
        put16(p + 0x0C, quint16(pxBlocks.size()));
        put16(p + 0x0E, pxBlocks.isEmpty() ? 0 : 1);
        put16(p + 0x10, quint16(pxBlocks.size()));
        put16(p + 0x1E, quint16(root));
        p[0x20] = uchar(levels);
        put16(p + 0x21, h.keyFields);
        put16(p + 0x23, 0);
        put16(p + 0x3A, quint16(pxBlocks.size()));
        pxNew = head;
        for (const QByteArray &b : std::as_const(pxBlocks))
            pxNew += b;
        pxTouched = true;
        return true;
    }

    QByteArray existingIndexHeader()
    {
        const QString px = existingCompanion(QStringLiteral(".PX"));
        if (!px.isEmpty()) {
            QFile f(px);
            if (f.open(QIODevice::ReadOnly)) {
                const QByteArray start = f.read(4);
                if (start.size() == 4) {
                    const quint16 hs = le16(reinterpret_cast<const uchar *>(start.constData()) + 2);
                    f.seek(0);
                    const QByteArray head = f.read(hs);
                    // An old header is reused if it is whole, marked as a primary index and long
                    // enough for its key fields and name. For two key fields that is 0x58 + 4 + 4
                    // + 79 = 175 bytes. Otherwise a new one is built from the table.
                    if (hs >= 0x58 + 2 * h.keyFields + 4 + 79 && head.size() == hs && head.at(4) == 1)
                        return head;
                }
            }
        }
        QByteArray head(kDefaultHeaderSize, '\0');
        auto *p = reinterpret_cast<uchar *>(head.data());
        p[0x29] = h.sortOrder;
        p[0x39] = h.version;
        int pos = 0x58;
        for (int i = 0; i < h.keyFields; ++i) {
            const PxField &f = d.fields[i];
            p[pos++] = uchar(f.def.type);
            p[pos++] = uchar(f.def.type == FieldType::Bcd ? f.def.size : f.bytes);
        }
        pos += 4;
        // Cut to 78 characters, so that the 79-byte slot still ends in a zero byte.
        const QByteArray name = (QFileInfo(d.path).completeBaseName() + QStringLiteral(".PX")).toLatin1().left(78);
        std::memcpy(p + pos, name.constData(), name.size());
        return head;
    }

    // --- commit ---------------------------------------------------------------------

    void storeHeaderFields()
    {
        auto *p = reinterpret_cast<uchar *>(header.data());
        put32(p + 6, h.numRecords);
        put16(p + 0x0A, h.usedBlocks);
        put16(p + 0x0C, h.fileBlocks);
        put16(p + 0x0E, h.firstBlock);
        put16(p + 0x10, h.lastBlock);
        // One byte, so it goes from 255 back to 0. It changes with every commit, which is how
        // refreshHeader() and the index stamps notice a write.
        p[0x2D] = uchar(p[0x2D] + 1);
        // A second copy of the block count, written along with the first.
        put16(p + 0x3A, h.fileBlocks);
        put32(p + 0x49, h.autoInc);
        put16(p + 0x4D, h.firstFreeBlock);
    }

    // The order matters: the old bytes must be in the journal before the first table byte is
    // overwritten, and the journal may go only when all files are written. On failure `error` is
    // set and the table is back at its old state once the journal has been rolled back.
    bool commit(QString *error)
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
            // The header is saved each time, as each write changes it.
            QByteArray orig(h.headerSize, Qt::Uninitialized);
            if (!preadAll(d.fd, orig.data(), orig.size(), 0))
                return d.fail(error, sysError());
            j.regions.append({0, 0, orig});
        }
        for (quint32 b : std::as_const(dirty)) {
            const qint64 at = h.blockOffset(b);
            // Blocks past the old end have no old bytes. Setting the file back to dbOrigSize
            // removes them.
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
            // The size is recorded even though this write leaves the file alone. With -1 a
            // rollback would take the blob file for one that the write had made, and delete it.
            const QString mb = existingCompanion(QStringLiteral(".MB"));
            j.sizes[1] = mb.isEmpty() ? -1 : QFileInfo(mb).size();
        }
        if (pxTouched) {
            QFile pf(pxPath);
            if (pf.exists()) {
                if (!pf.open(QIODevice::ReadOnly))
                    return d.fail(error, QStringLiteral("cannot read the index: %1").arg(pf.errorString()));
                // The index is rewritten as a whole, so it is saved as a whole.
                const QByteArray orig = pf.readAll();
                j.sizes[2] = orig.size();
                j.regions.append({2, 0, orig});
            }
        } else {
            const QString px = existingCompanion(QStringLiteral(".PX"));
            j.sizes[2] = px.isEmpty() ? -1 : QFileInfo(px).size();
        }

        if (!writeJournal(j.serialize(), error))
            return false;
        QString applyError;
        if (!apply(pxPath, &applyError)) {
            QString ignored;
            // Puts the old bytes back at once. If that fails too, the journal stays, and the next
            // lock() tries again.
            d.rollBack(&ignored);
            d.dropCache();
            return d.fail(error, applyError);
        }
        // This is the moment the write counts. While the journal exists, the next lock() undoes
        // everything, however complete the files are.
        if (::unlink(d.journalFile.constData()) != 0)
            return d.fail(error, QStringLiteral("cannot remove the journal: %1").arg(sysError()));
        // The header on disk is now the one just written; take it from memory.
        QString reloadError;
        // These are the bytes apply() just wrote. Only counters differ from the header before, so
        // this takes the short way and also empties the cache.
        d.adoptHeader(header, dbOrigSize, &reloadError);
        return true;
    }

    // Replaces whatever the journal file held. An incomplete journal is removed again, and the
    // table has not been touched by then.
    bool writeJournal(const QByteArray &bytes, QString *error)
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

    bool apply(const QString &pxPath, QString *error)
    {
        // Encrypts a copy, because `blocks` holds plaintext throughout. The block number takes
        // part in the encryption, as it does in reading.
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
            // This is the case where ensureMb() found no blob file and only staged its header
            // block.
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
            // The new index may be shorter than the old one, so the file is cut to its length.
            const bool ok = fd >= 0 && pwriteAll(fd, pxNew.constData(), pxNew.size(), 0)
                            && ::ftruncate(fd, pxNew.size()) == 0;
            if (fd >= 0)
                ::close(fd);
            if (!ok) {
                *error = QStringLiteral("cannot write the index: %1").arg(sysError());
                return false;
            }
        }
        // Written after the blocks, blobs and index that its counters describe.
        if (!pwriteAll(d.fd, header.constData(), header.size(), 0)) {
            *error = QStringLiteral("cannot write the header: %1").arg(sysError());
            return false;
        }
        return true;
    }
};

namespace {

// Finds the record `before` at `handle`, or where it went when other writers moved it.
bool locateRecord(PxFile &file, PxFile::Impl &d, qint64 handle, const Record &before, quint32 *block,
                  int *pos, QString *error)
{
    // Compares all decoded fields, blobs included. Decoding errors are ignored, so a field that
    // cannot be read is compared as null.
    auto matches = [&](const uchar *r) {
        QString ignored;
        return compareRecords(file.decodeRecord(r, &ignored), before) == 0;
    };
    QByteArray bytes;
    QString readError;
    // The usual case: the record is still where its handle says. Otherwise the table is scanned
    // from its start, and the first record with equal contents is taken.
    if (file.readRecord(handle, &bytes, &readError) && matches(reinterpret_cast<const uchar *>(bytes.constData()))) {
        const qint64 rel = handle - d.h.headerSize;
        *block = quint32(rel / d.h.blockSize()) + 1;
        *pos = int((rel % d.h.blockSize() - 6) / d.h.recordSize);
        return true;
    }
    qint64 found = -1;
    if (!file.forEachRecord(
            [&](qint64 h, const uchar *r) {
                if (!matches(r))
                    return true;
                found = h;
                return false;
            },
            error))
        return false;
    if (found < 0)
        return d.fail(error, QStringLiteral("the record was changed or deleted by another user"));
    const qint64 rel = found - d.h.headerSize;
    *block = quint32(rel / d.h.blockSize()) + 1;
    *pos = int((rel % d.h.blockSize() - 6) / d.h.recordSize);
    return true;
}

} // namespace

bool PxFile::insert(const Record &values, qint64 *handle, QString *error)
{
    if (!d->writable)
        return d->fail(error, QStringLiteral("the table is open read-only"));
    if (!d->lock(true, error))
        return false;
    // Other programs may have written since the header was last read, and the staged changes start
    // from it.
    bool ok = d->loadHeader(error);
    if (ok) {
        Txn t(*d);
        QByteArray rec;
        qint64 at = 0;
        // Each step needs the one before: the index is built from the changed blocks, and commit()
        // writes both. If any fails, `t` is dropped with nothing written.
        ok = t.encode(values, &rec, error) && t.insertRecord(rec, &at, error) && t.rebuildIndex(error)
             && t.commit(error);
        if (ok && handle)
            *handle = at;
    }
    d->unlock();
    return ok;
}

// `before` is the record as the caller last saw it. If no record has these contents any more,
// someone else changed it and the update is refused.
bool PxFile::update(qint64 handle, const Record &before, const Record &after, qint64 *newHandle, QString *error)
{
    if (!d->writable)
        return d->fail(error, QStringLiteral("the table is open read-only"));
    if (!d->lock(true, error))
        return false;
    bool ok = d->loadHeader(error);
    if (ok) {
        Txn t(*d);
        quint32 b = 0;
        int pos = 0;
        ok = locateRecord(*this, *d, handle, before, &b, &pos, error);
        QByteArray *blk = ok ? t.writeBlock(b, error) : nullptr;
        ok = blk != nullptr;
        if (ok) {
            // A copy of the old bytes is kept, because encode() takes unchanged blob references
            // from it and the key comparison below needs the old key after that.
            const QByteArray old(reinterpret_cast<const char *>(t.rec(*blk, pos)), t.rs());
            QByteArray rec;
            ok = t.encode(after, &rec, error, &before, reinterpret_cast<const uchar *>(old.constData()));
            const int kl = t.keyLen();
            qint64 at = t.h.blockOffset(b) + 6 + qint64(pos) * t.rs();
            // A changed key can mean another place in the order, so the record is taken out and
            // inserted again. If the new key is taken already, the whole write is dropped, and the
            // removal with it.
            if (ok && kl > 0 && std::memcmp(old.constData(), rec.constData(), kl) != 0) {
                ok = t.removeAt(b, pos, error) && t.insertRecord(rec, &at, error);
            } else if (ok) {
                // The key is the same, so the record can be replaced where it is, and its handle
                // stays valid.
                std::memcpy(t.rec(t.blocks[b], pos), rec.constData(), t.rs());
            }
            ok = ok && t.rebuildIndex(error) && t.commit(error);
            if (ok && newHandle)
                *newHandle = at;
        }
    }
    d->unlock();
    return ok;
}

bool PxFile::remove(qint64 handle, const Record &before, QString *error)
{
    if (!d->writable)
        return d->fail(error, QStringLiteral("the table is open read-only"));
    if (!d->lock(true, error))
        return false;
    bool ok = d->loadHeader(error);
    if (ok) {
        Txn t(*d);
        quint32 b = 0;
        int pos = 0;
        // locateRecord() makes sure that the record to go is still the one the caller saw,
        // wherever it lies now.
        ok = locateRecord(*this, *d, handle, before, &b, &pos, error) && t.removeAt(b, pos, error)
             && t.rebuildIndex(error) && t.commit(error);
    }
    d->unlock();
    return ok;
}

} // namespace trovix::data::paradox

// ---------------------------------------------------------------------------------
// Creating and checking

namespace trovix::data::paradox {

namespace {

struct SortOrderChoice {
    quint8 number;
    const char *id;
};

// Picks the sort order that goes with a code page. Pages other than 850 and 437 share the last
// choice.
SortOrderChoice sortOrderFor(int codePage)
{
    switch (codePage) {
    case 850: return {0x00, "ascii"};
    case 437: return {0xB7, "intl"};
    default: return {0x4C, "DBWINUS0"};
    }
}

} // namespace

// Checks everything it can before the first file is made, then writes the header alone: a new
// table has no blocks. A key adds an empty index, and blob fields add a blob file.
bool PxFile::create(const QString &path, const FieldList &fields, const CreateOptions &options, QString *error)
{
    const QString name = QFileInfo(path).fileName();
    auto fail = [&](const QString &what) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(name, what);
        return false;
    };
    if (fields.isEmpty() || fields.size() > 255)
        return fail(QStringLiteral("a table needs 1 to 255 fields"));
    if (options.keyFields < 0 || options.keyFields > fields.size())
        return fail(QStringLiteral("%1 key fields for %2 fields").arg(options.keyFields).arg(fields.size()));
    // Keys are compared by their stored bytes, and a blob field stores a reference instead of its
    // value.
    for (int i = 0; i < options.keyFields; ++i)
        if (isBlobType(fields[i].type))
            return fail(QStringLiteral("the blob field %1 cannot be part of the key").arg(fields[i].name));
    const CodePage *cp = CodePage::get(options.codePage);
    if (!cp)
        return fail(QStringLiteral("code page %1 is not available").arg(options.codePage));
    int recordSize = 0;
    QSet<QString> seen;
    QList<QByteArray> names;
    for (const FieldDef &f : fields) {
        QByteArray encoded;
        if (f.name.isEmpty() || f.name.size() > 25 || !cp->encode(f.name, &encoded))
            return fail(QStringLiteral("field name '%1' is empty, too long or not writable").arg(f.name));
        // Names that differ only in case count as the same.
        if (seen.contains(f.name.toUpper()))
            return fail(QStringLiteral("field name '%1' appears twice").arg(f.name));
        seen.insert(f.name.toUpper());
        names.append(encoded);
        const bool sized = f.type == FieldType::Alpha || f.type == FieldType::Bytes;
        if (sized && (f.size < 1 || f.size > 255))
            return fail(QStringLiteral("field %1 needs a size of 1 to 255").arg(f.name));
        // The size byte in the header holds the leader plus 10, so a leader of 240 is stored as
        // 250 and fits. Memo types need a leader of at least 1.
        if (isBlobType(f.type) && (f.size < (f.type == FieldType::Memo || f.type == FieldType::FmtMemo ? 1 : 0) || f.size > 240))
            return fail(QStringLiteral("field %1 needs a size of 1 to 240").arg(f.name));
        if (f.type == FieldType::Bcd && (f.size < 0 || f.size > 32))
            return fail(QStringLiteral("field %1 needs 0 to 32 decimals").arg(f.name));
        recordSize += recordBytes(f.type, f.size);
    }
    if (recordSize > 0x7FFF)
        return fail(QStringLiteral("records of %1 bytes are too long").arg(recordSize));
    int blockKiB = options.blockSizeKiB;
    if (blockKiB == 0) {
        // Takes the smallest block that holds 8 records. Records of 300 bytes go 6 times into 2
        // KiB and 13 times into 4 KiB, so 4 is chosen. If none holds 8, it stays at 32.
        for (int candidate : {2, 4, 8, 16, 32}) {
            blockKiB = candidate;
            if ((candidate * 1024 - 6) / recordSize >= 8)
                break;
        }
    }
    if (blockKiB < 1 || blockKiB > 32 || (blockKiB * 1024 - 6) < recordSize)
        return fail(QStringLiteral("records of %1 bytes do not fit blocks of %2 KiB").arg(recordSize).arg(blockKiB));

    const int n = int(fields.size());
    // Adds up the parts in the order they are written below. Ten fields with names of 8 characters
    // need 481 + 90 = 571 bytes, and the header is rounded up to 2048.
    qint64 needed = 0x78 + 2 * n + 4 + 4 * n + 261 + 2 * n + 16;
    for (const QByteArray &nm : names)
        needed += nm.size() + 1;
    const int headerSize = int((needed + kDefaultHeaderSize - 1) / kDefaultHeaderSize * kDefaultHeaderSize);

    QByteArray head(headerSize, '\0');
    auto *p = reinterpret_cast<uchar *>(head.data());
    const SortOrderChoice so = sortOrderFor(options.codePage);
    const quint32 key = options.password.isEmpty() ? 0 : passwordKey(options.password);
    put16(p, quint16(recordSize));
    put16(p + 2, quint16(headerSize));
    p[4] = options.keyFields > 0 ? 0 : 2;
    p[5] = uchar(blockKiB);
    put16(p + 0x21, quint16(n));
    put16(p + 0x23, quint16(options.keyFields));
    put32(p + 0x25, 0xFF00FF00u);
    p[0x29] = so.number;
    p[0x39] = 12;
    p[0x3E] = 0x1F;
    p[0x3F] = 0x0F;
    p[0x56] = 0x20;
    put16(p + 0x58, 0x010C);
    put16(p + 0x5A, 0x010C);
    put32(p + 0x5C, key);
    put16(p + 0x64, quint16(n + 1));
    put16(p + 0x6A, quint16(options.codePage));
    p[0x6C] = 1;
    p[0x6D] = 1;
    put16(p + 0x70, 1);
    int pos = 0x78;
    for (const FieldDef &f : fields) {
        p[pos++] = uchar(f.type);
        // Writes the size byte the way parseHeader() reads it: the leader plus 10 for blobs, the
        // decimals for Bcd and the width in the record for the rest.
        p[pos++] = uchar(isBlobType(f.type) ? f.size + 10 : (f.type == FieldType::Bcd ? f.size : recordBytes(f.type, f.size)));
    }
    pos += 4 + 4 * n;
    const QByteArray tableName = QFileInfo(path).fileName().toLatin1().left(260);
    std::memcpy(p + pos, tableName.constData(), tableName.size());
    pos += 261;
    for (const QByteArray &nm : names) {
        std::memcpy(p + pos, nm.constData(), nm.size());
        // The buffer is already zero, so skipping one byte more ends the name.
        pos += int(nm.size()) + 1;
    }
    for (int i = 0; i < n; ++i) {
        // Fields are numbered from 1 here. parseHeader() skips these 2 bytes per field to reach
        // the sort order id.
        put16(p + pos, quint16(i + 1));
        pos += 2;
    }
    std::memcpy(p + pos, so.id, std::strlen(so.id));

    QFile out(path);
    // Looks without regard to case, so "ORDERS.DB" blocks "orders.db". NewOnly below also refuses
    // a file that appears in between.
    if (!findFile(QFileInfo(path).path(), QFileInfo(path).fileName()).isEmpty())
        return fail(QStringLiteral("the table exists already"));
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(head) != head.size())
        return fail(QStringLiteral("cannot write: %1").arg(out.errorString()));
    out.close();
    // Files left from an earlier table of the same name would be taken for this one's. A leftover
    // journal would even be rolled back into the new table at its first lock.
    for (const QString &ext : {QStringLiteral(".MB"), QStringLiteral(".PX"), QStringLiteral(".TRJ")}) {
        const QString stale = companion(path, ext);
        if (!stale.isEmpty())
            QFile::remove(stale);
    }
    // Borland creates the blob file with the table; other programs expect it there.
    if (std::any_of(fields.begin(), fields.end(), [](const FieldDef &f) { return isBlobType(f.type); })) {
        QByteArray mbHead(kMbBlock, '\0');
        std::memcpy(mbHead.data(), kMbHeaderTemplate, sizeof kMbHeaderTemplate);
        if (key)
            encryptMbBytes(reinterpret_cast<uchar *>(mbHead.data()), kMbBlock, key);
        QFile mb(withExtension(path, QStringLiteral(".MB")));
        if (!mb.open(QIODevice::WriteOnly | QIODevice::NewOnly) || mb.write(mbHead) != mbHead.size())
            return fail(QStringLiteral("cannot write the blob file: %1").arg(mb.errorString()));
    }
    // An empty index is written through the normal commit, so its header comes from the same code
    // as that of later writes. The table is opened again for this, which needs the password if it
    // has one.
    if (options.keyFields > 0) {
        PxFile t;
        if (!t.open(path, true, options.password, error))
            return false;
        if (!t.d->lock(true, error))
            return false;
        Txn txn(*t.d);
        const bool ok = txn.rebuildIndex(error) && txn.commit(error);
        t.d->unlock();
        return ok;
    }
    return true;
}

namespace {

// Follows the index from its root down to the data blocks and compares the result with what
// check() saw in the chain. It adds faults and stops at the first one that makes going on
// pointless.
void checkPrimaryIndex(PxFile::Impl &d, const QList<quint32> &order, const QList<QByteArray> &firstKeys,
                       const QList<int> &counts, QStringList *faults)
{
    const QString px = PxFile::companion(d.path, QStringLiteral(".PX"));
    if (px.isEmpty()) {
        faults->append(QStringLiteral("the primary index (.PX) is missing"));
        return;
    }
    QFile f(px);
    if (!f.open(QIODevice::ReadOnly)) {
        faults->append(QStringLiteral("cannot read the primary index: %1").arg(f.errorString()));
        return;
    }
    const QByteArray all = f.readAll();
    const auto *p = reinterpret_cast<const uchar *>(all.constData());
    const int kl = keyLength(d.h, d.fields);
    if (all.size() < 0x58 || p[4] != 1) {
        faults->append(QStringLiteral("the primary index has no valid header"));
        return;
    }
    const int prs = le16(p);
    const int hs = le16(p + 2);
    const int bs = p[5] * 1024;
    const int blocks = le16(p + 0x0C);
    const quint32 root = le16(p + 0x1E);
    const int levels = p[0x20];
    const quint32 key = le32(p + 0x25);
    // The entry size must fit the table's key. The last block may end early, so only its 6-byte
    // head is required to be in the file.
    if (prs != kl + 6 || bs < 1024 || bs > 32768 || hs < 0x58 || (blocks > 0 && all.size() < hs + qint64(blocks - 1) * bs + 6)) {
        faults->append(QStringLiteral("the primary index header does not fit the table"));
        return;
    }
    struct Entry {
        QByteArray key;
        quint32 block;
        quint32 stat;
    };
    QList<Entry> leaves;
    int visited = 0;
    std::function<bool(quint32, int)> collect = [&](quint32 b, int level) {
        // Counting the visits ends a walk through an index whose blocks point back to each other.
        if (b < 1 || int(b) > blocks || ++visited > blocks) {
            faults->append(QStringLiteral("the primary index points to block %1 of %2").arg(b).arg(blocks));
            return false;
        }
        QByteArray blk = all.mid(hs + qint64(b - 1) * bs, bs);
        // A last block cut short is filled up with zeros, so that the entries are read from a full
        // block.
        blk.append(QByteArray(bs - blk.size(), '\0'));
        if (key)
            decryptDbBlock(reinterpret_cast<uchar *>(blk.data()), bs, key, b);
        const auto *bp = reinterpret_cast<const uchar *>(blk.constData());
        const int add = blockAddSize(bp);
        const int n = add < 0 ? 0 : add / prs + 1;
        if (add >= 0 && (add % prs || 6 + n * prs > bs)) {
            faults->append(QStringLiteral("index block %1 claims %2 entries").arg(b).arg(n));
            return false;
        }
        for (int i = 0; i < n; ++i) {
            const uchar *ep = bp + 6 + i * prs;
            const quint32 target = decodeShortIndexValue(ep + kl);
            // Above level 1 the entries point to index blocks; at level 1 they point to data
            // blocks. Going depth first keeps the leaves in key order.
            if (level > 1) {
                if (!collect(target, level - 1))
                    return false;
            } else {
                leaves.append({QByteArray(reinterpret_cast<const char *>(ep), kl), target, decodeShortIndexValue(ep + kl + 2)});
            }
        }
        return true;
    };
    // Root 0 is an index without blocks, right for an empty table; it then leads on with no
    // leaves. The limit on levels bounds the recursion.
    if (root != 0 && (levels < 1 || levels > 16 || !collect(root, levels)))
        return;
    // Blocks without records are left out, as rebuildIndex() does, and counts are held at 65535
    // like the stored ones.
    QList<Entry> expected;
    for (int i = 0; i < order.size(); ++i)
        if (counts[i] > 0)
            expected.append({firstKeys[i], order[i], quint32(std::min(counts[i], 0xFFFF))});
    if (leaves.size() != expected.size()) {
        faults->append(QStringLiteral("the primary index lists %1 data blocks, the chain has %2").arg(leaves.size()).arg(expected.size()));
        return;
    }
    for (int i = 0; i < leaves.size(); ++i) {
        if (leaves[i].block != expected[i].block || leaves[i].key != expected[i].key) {
            faults->append(QStringLiteral("index entry %1 points to block %2, the chain has block %3 there").arg(i + 1).arg(leaves[i].block).arg(expected[i].block));
            return;
        }
    }
}

} // namespace

// Reads the whole table under a shared lock and changes nothing in it. An empty list means that no
// fault was found.
QStringList PxFile::check()
{
    QStringList faults;
    QString error;
    if (!d->lock(false, &error))
        return {error};
    // The way out once the lock is held: it releases the lock, so later returns have to go through
    // it.
    auto done = [&](const QString &fault) {
        if (!fault.isEmpty())
            faults.append(fault);
        d->unlock();
        return faults;
    };
    if (!d->loadHeader(&error))
        return done(error);
    const PxHeader &h = d->h;
    const qint64 size = fileSize(d->fd);
    // The last block may be short, but its 6-byte head has to be in the file.
    if (h.fileBlocks > 0 && size < h.blockOffset(h.fileBlocks) + 6)
        faults.append(QStringLiteral("the file holds %1 bytes, its %2 blocks need more")
                          .arg(size).arg(h.fileBlocks));
    QList<quint32> order;
    QList<QByteArray> firstKeys;
    QList<int> counts;
    quint32 previous = 0;
    quint64 records = 0;
    const int kl = keyLength(h, d->fields);
    QByteArray lastKey;
    QString chainError;
    const bool chainOk = d->walkChain(
        [&](quint32 b, const uchar *blk, int n) {
            if (le16(blk + 2) != previous)
                faults.append(QStringLiteral("block %1 points back to %2 instead of %3").arg(b).arg(le16(blk + 2)).arg(previous));
            if (n == 0)
                faults.append(QStringLiteral("block %1 in the chain holds no record").arg(b));
            order.append(b);
            counts.append(n);
            firstKeys.append(n > 0 ? QByteArray(reinterpret_cast<const char *>(blk + 6), kl) : QByteArray());
            for (int i = 0; kl > 0 && i < n; ++i) {
                const QByteArray k(reinterpret_cast<const char *>(blk + 6 + i * h.recordSize), kl);
                // Keys must rise strictly, across block borders too, as lastKey carries over.
                // Equal keys are reported as well.
                if (!lastKey.isNull() && std::memcmp(lastKey.constData(), k.constData(), kl) >= 0)
                    faults.append(QStringLiteral("block %1 record %2 is out of key order").arg(b).arg(i + 1));
                lastKey = k;
            }
            records += quint64(n);
            previous = b;
            // A badly damaged table would give a fault for nearly every record, so the walk ends
            // at 50.
            return faults.size() < 50;
        },
        &chainError);
    if (!chainOk)
        return done(chainError);
    if (previous != h.lastBlock)
        faults.append(QStringLiteral("the chain ends at block %1, the header says %2").arg(previous).arg(h.lastBlock));
    if (records != h.numRecords)
        faults.append(QStringLiteral("the header counts %1 records, the blocks hold %2").arg(h.numRecords).arg(records));
    quint32 freeBlock = h.firstFreeBlock;
    // The list may not have more steps than the file has blocks; a longer one runs in a circle.
    // Each block is read past the cache.
    for (int steps = 0; freeBlock; ++steps) {
        if (steps > h.fileBlocks || !d->validBlockNumber(freeBlock)) {
            faults.append(QStringLiteral("the free block list is broken at block %1").arg(freeBlock));
            break;
        }
        QByteArray raw(h.blockSize(), Qt::Uninitialized);
        if (!d->readBlockRaw(freeBlock, reinterpret_cast<uchar *>(raw.data()), &error)) {
            faults.append(error);
            break;
        }
        freeBlock = le16(reinterpret_cast<const uchar *>(raw.constData()));
    }

    // Every blob a record points to must be there.
    bool hasBlobs = false;
    for (const PxField &f : std::as_const(d->fields))
        hasBlobs = hasBlobs || isBlobType(f.def.type);
    if (hasBlobs) {
        // The records are copied first, and their blobs are read only after the scan has ended.
        QList<QByteArray> recordsCopy;
        QString scanError;
        forEachRecord([&](qint64, const uchar *r) {
            recordsCopy.append(QByteArray(reinterpret_cast<const char *>(r), h.recordSize));
            return true;
        }, &scanError);
        int recNo = 0;
        for (const QByteArray &r : std::as_const(recordsCopy)) {
            ++recNo;
            for (int i = 0; i < d->fields.size(); ++i) {
                if (!isBlobType(d->fields[i].def.type))
                    continue;
                QString blobError;
                Value v;
                if (!d->readBlob(d->fields[i], reinterpret_cast<const uchar *>(r.constData()), &v, &blobError))
                    faults.append(QStringLiteral("record %1: %2").arg(recNo).arg(blobError));
            }
            if (faults.size() >= 50)
                break;
        }
    }

    // Compares the index with the order, first keys and counts gathered during the chain walk, so
    // the data blocks are not read again.
    if (h.keyFields > 0)
        checkPrimaryIndex(*d, order, firstKeys, counts, &faults);
    return done({});
}

} // namespace trovix::data::paradox
