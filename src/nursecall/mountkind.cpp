/*
 * Decides whether a folder lies on a network file system from two answers of the kernel: the magic
 * number from statfs and the type of the mount that holds the folder. isNetworkMount() resolves
 * the folder to its real path first, because mount points are compared with it byte by byte.
 * Either answer is enough for a yes, except that a FUSE mount of type "fuseblk" counts as local.
 * If the path cannot be resolved or asked about, the answer is yes as well.
 */
#include "nursecall/mountkind.h"

#include <QFile>
#include <QList>

#include <climits>
#include <cstdlib>
#include <sys/vfs.h>

namespace trovix::nursecall {

namespace {

constexpr unsigned long kFuseMagic = 0x65735546UL;

// mountinfo writes blanks, tabs, newlines and backslashes in paths as \ooo.
QByteArray unescapeMountPath(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // "/mnt/my\040share" becomes "/mnt/my share", as octal 040 is 32, the blank. A backslash
        // without three octal digits behind it is kept as it stands.
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += char(code);
                // Skips the digits; the loop's own step passes the backslash.
                i += 3;
                continue;
            }
        }
        out += field.at(i);
    }
    return out;
}

bool holds(const QByteArray &mountPoint, const QByteArray &path)
{
    // The root already ends in a slash, so the test below would look for a second one and miss
    // every normal path.
    if (mountPoint == "/")
        return path.startsWith('/');
    // The slash test keeps "/mnt/a" from holding "/mnt/ab". The index is in range, since a path
    // that starts with the mount point but differs from it is longer.
    return path == mountPoint || (path.startsWith(mountPoint) && path.at(mountPoint.size()) == '/');
}

QByteArray canonical(const QString &folder)
{
    char resolved[PATH_MAX];
    const QByteArray native = QFile::encodeName(folder);
    // Follows symbolic links, so a local link into a share is judged by the share. Fails when the
    // folder does not exist, which gives an empty path.
    if (!::realpath(native.constData(), resolved))
        return {};
    return QByteArray(resolved);
}

QByteArray readMountInfo()
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    // Without the table the mount type stays empty and the magic number decides alone.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

bool isNetworkFileSystemType(unsigned long magic)
{
    switch (magic) {
    case 0x6969UL:        // NFS
    case 0x517BUL:        // SMB (smbfs)
    case 0xFF534D42UL:    // CIFS
    case 0xFE534D42UL:    // SMB2, SMB3
    case 0x01021997UL:    // 9p (v9fs)
    case 0x5346414FUL:    // AFS (OpenAFS)
    case 0x6B414653UL:    // AFS (kAFS)
    case 0x73757245UL:    // Coda
    case 0x564CUL:        // NCP
    case 0x00C36400UL:    // Ceph
    case 0x01161970UL:    // GFS2
    case 0x7461636FUL:    // OCFS2
    case 0x0BD00BD0UL:    // Lustre
    case 0x47504653UL:    // GPFS
    case 0x13661366UL:    // OrangeFS
    case kFuseMagic:      // FUSE: sshfs, GlusterFS, davfs, ...
        return true;
    default:
        return false;
    }
}

bool isNetworkMountType(const QByteArray &type)
{
    static const QList<QByteArray> network{"nfs",   "nfs4",  "cifs",  "smb3", "smbfs", "smb2",   "ncpfs",
                                           "ncp",   "9p",    "afs",   "coda", "ceph",  "glusterfs", "gfs2",
                                           "ocfs2", "lustre", "gpfs", "davfs", "orangefs", "pvfs2"};
    // The dot matters: "fuseblk" does not match here and is not in the list either.
    if (type.startsWith("fuse."))
        return true;
    return network.contains(type);
}

QByteArray mountTypeOf(const QByteArray &mountInfo, const QByteArray &canonicalPath)
{
    QByteArray best;
    // Below any length, so the first match is taken. For "/mnt/share/x" the mount "/" (1) then
    // gives way to "/mnt/share" (10).
    qsizetype bestLength = -1;
    for (const QByteArray &line : mountInfo.split('\n')) {
        // id parent major:minor root mount-point options [optional...] - type source super-options
        const QList<QByteArray> fields = line.split(' ');
        // The number of optional fields varies, so the type is found by the dash: in "36 25 0:32 /
        // /mnt/share rw shared:1 - cifs ..." the mount point is field 4, the dash 7 and the type
        // 8.
        const qsizetype dash = fields.indexOf("-");
        // Also drops the empty piece that split() leaves after the last newline.
        if (fields.size() < 5 || dash < 0 || dash + 1 >= fields.size())
            continue;
        const QByteArray mountPoint = unescapeMountPath(fields.at(4));
        if (!holds(mountPoint, canonicalPath))
            continue;
        // The innermost mount wins; of two at the same place the later one lies on top.
        if (mountPoint.size() >= bestLength) {
            bestLength = mountPoint.size();
            best = fields.at(dash + 1);
        }
    }
    return best;
}

bool isNetworkMount(const QString &folder)
{
    const QByteArray path = canonical(folder);
    if (path.isEmpty())
        return true;
    struct statfs fs {};
    if (::statfs(path.constData(), &fs) != 0)
        return true;
    const auto magic = static_cast<unsigned long>(fs.f_type);
    const QByteArray type = mountTypeOf(readMountInfo(), path);
    // Must come before the general test, which takes the FUSE number alone as a network.
    if (magic == kFuseMagic && type == "fuseblk")
        return false;
    return isNetworkFileSystemType(magic) || isNetworkMountType(type);
}

} // namespace trovix::nursecall
