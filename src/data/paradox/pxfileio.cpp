#include "data/paradox/pxfile_p.h"
#include "data/paradox/pxfolderlist.h"

#include <QDir>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trovix::data::paradox {

// Reads errno, so it has to be called before another system or library call can overwrite the
// failure's code.
QString sysError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// All or nothing: a file that ends early gives false just like an error, but pread's 0 at the end
// does not set errno. On false, part of `buf` may already be overwritten.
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

// The result does not tell the end of the file from an error, and bytes of `buf` past the returned
// count stay as the caller left them.
qint64 preadUpTo(int fd, void *buf, qint64 size, qint64 offset)
{
    auto *p = static_cast<char *>(buf);
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, p + done, size_t(size - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

// False does not mean that nothing was written: after a short write followed by an error, the
// first part is already in the file.
bool pwriteAll(int fd, const void *buf, qint64 size, qint64 offset)
{
    auto *p = static_cast<const char *>(buf);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, p, size_t(size), offset);
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 counts as failure too, since retrying without progress could loop forever.
        if (n <= 0)
            return false;
        p += n;
        size -= n;
        offset += n;
    }
    return true;
}

// TROVIX_NO_SYNC is for trees nobody else shares and that are thrown away after a crash:
// the test suite's temporary folders and the data a benchmark builds. A shared tree never
// runs without the syncs.
static bool durableWrites()
{
    static const bool durable = !qEnvironmentVariableIsSet("TROVIX_NO_SYNC");
    return durable;
}

bool syncData(int fd)
{
    if (!durableWrites())
        return true;
    int rc;
    do
        rc = ::fdatasync(fd);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

bool syncFolder(const QString &folder)
{
    if (!durableWrites())
        return true;
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int rc;
    do
        rc = ::fsync(fd);
    while (rc != 0 && errno == EINTR);
    ::close(fd);
    return rc == 0;
}

// -1 on failure, which keeps it apart from the 0 of an empty file.
qint64 fileSize(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? qint64(st.st_size) : -1;
}

QString companionFileName(const QString &tableFileName, const QString &ext)
{
    const QFileInfo fi(tableFileName);
    // Only the last suffix is cut: with ".MB", A.B.DB gives A.B.MB and plan.db gives plan.MB.
    if (fi.suffix().compare(QLatin1String("DB"), Qt::CaseInsensitive) == 0)
        return fi.completeBaseName() + ext;
    return fi.fileName() + ext;
}

QString withExtension(const QString &tablePath, const QString &ext)
{
    const QFileInfo fi(tablePath);
    return fi.dir().filePath(companionFileName(fi.fileName(), ext));
}

QString journalPathFor(const QString &tablePath)
{
    return tablePath + QStringLiteral(".TRJ");
}

namespace {

// QDir::entryList builds, filters and sorts a QFileInfo for every entry, and a
// documentation folder holds hundreds of tables with their companions: listing it
// took milliseconds per write. One pass of readdir() over the names answers the
// same question; where its answer could differ from entryList's (two entries that
// match, or an entry whose type readdir does not tell) the caller asks entryList.
QString listedMatch(const QString &folder, const QString &fileName)
{
    const QDir dir(folder);
    // Hidden is needed for names that begin with a dot. Where several entries differ only in case,
    // the first in entryList's sorted order wins.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString &e : entries)
        if (e.compare(fileName, Qt::CaseInsensitive) == 0)
            return dir.filePath(e);
    return {};
}

bool isAsciiBytes(const char *p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (uchar(p[i]) >= 0x80)
            return false;
    return true;
}

// Reads `n` bytes of both names, so the caller must first make sure that each has that many.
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

// `entry` holds the last match seen, so it can be relied on only when `hits` is 1 and `unclear` is
// false.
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
    for (WantedName &w : *wanted) {
        w.encoded = QFile::encodeName(w.name);
        w.ascii = isAsciiBytes(w.encoded.constData(), size_t(w.encoded.size()));
    }
    const std::shared_ptr<const FolderEntries> entries = folderEntries(folder);
    if (!entries)
        return false;
    for (const FolderEntry &ent : *entries) {
        const char *n = ent.name.constData();
        const size_t len = size_t(ent.name.size());
        const bool ascii = isAsciiBytes(n, len);
        // Decoded at most once per folder entry, and only when some wanted name needs it; the
        // other wanted names then share the result.
        QString decoded;
        bool haveDecoded = false;
        for (WantedName &w : *wanted) {
            bool match;
            if (ascii && w.ascii) {
                match = len == size_t(w.encoded.size()) && equalsAsciiIgnoringCase(n, w.encoded.constData(), len);
            } else {
                if (!haveDecoded) {
                    decoded = QFile::decodeName(n);
                    haveDecoded = true;
                }
                match = decoded.compare(w.name, Qt::CaseInsensitive) == 0;
            }
            if (!match || ent.type == DT_DIR)
                continue;
            // Links and entries of unknown type still count as hits, but the flag sends the name
            // to entryList, which looks at what they lead to.
            if (ent.type != DT_REG)
                w.unclear = true;
            ++w.hits;
            w.entry = haveDecoded ? decoded : QFile::decodeName(n);
        }
    }
    return true;
}

} // namespace

// The result runs parallel to `fileNames`, with an empty string for each name not found, so
// callers can go by position.
QStringList findFiles(const QString &folder, const QStringList &fileNames)
{
    const QDir dir(folder);
    QStringList out;
    std::vector<WantedName> wanted;
    // Maps each wanted name back to its place in `out`: if the first of two names exists as
    // spelled and the second does not, `slot` is {1}.
    std::vector<int> slot;
    for (const QString &name : fileNames) {
        const QString exact = dir.filePath(name);
        out.append(QFileInfo::exists(exact) ? exact : QString());
        if (out.last().isEmpty()) {
            wanted.push_back({name, {}, false, 0, false, {}});
            slot.push_back(int(out.size()) - 1);
        }
    }
    if (wanted.empty())
        return out;
    const bool scanned = scanFolder(folder, &wanted);
    for (size_t i = 0; i < wanted.size(); ++i) {
        const WantedName &w = wanted[i];
        // A failed scan sends every remaining name to entryList, while a doubtful match sends only
        // its own.
        if (!scanned || w.unclear || w.hits > 1)
            out[slot[i]] = listedMatch(folder, w.name);
        else if (w.hits == 1)
            out[slot[i]] = dir.filePath(w.entry);
    }
    return out;
}

// Names come back in the order of the folder's entries, unsorted; a folder that cannot be read
// gives an empty list, as one without matches does.
QStringList filesStartingWith(const QString &folder, const QString &prefix)
{
    const QByteArray encodedPrefix = QFile::encodeName(prefix);
    const bool asciiPrefix = isAsciiBytes(encodedPrefix.constData(), size_t(encodedPrefix.size()));
    QStringList out;
    const std::shared_ptr<const FolderEntries> entries = folderEntries(folder);
    if (!entries)
        return out;
    for (const FolderEntry &ent : *entries) {
        const char *n = ent.name.constData();
        const size_t len = size_t(ent.name.size());
        if (ent.type == DT_DIR)
            continue;
        QString name;
        if (asciiPrefix && isAsciiBytes(n, len)) {
            // A name equal to the prefix is left out, and the length test also keeps the
            // comparison inside the entry: for "PLAN.", "PLAN.MB" (7 bytes against 5) goes on to
            // be compared, "PLAN." does not.
            if (len <= size_t(encodedPrefix.size())
                || !equalsAsciiIgnoringCase(n, encodedPrefix.constData(), size_t(encodedPrefix.size())))
                continue;
            name = QString::fromLatin1(n, qsizetype(len));
        } else {
            name = QFile::decodeName(n);
            if (name.size() <= prefix.size() || !name.startsWith(prefix, Qt::CaseInsensitive))
                continue;
        }
        // A link or an entry whose type the folder does not tell is taken as a file only
        // when it leads to one, as a listing of files would.
        if (ent.type != DT_REG && !QFileInfo(QDir(folder).filePath(name)).isFile())
            continue;
        out.append(name);
    }
    return out;
}

} // namespace trovix::data::paradox
