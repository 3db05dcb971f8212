/*
 * Checks how a path is sorted into network share or local disk, from three sides: the file
 * system's magic number, the mount's type name, and a real folder. mountTypeOf() takes a mount
 * table and a path and yields the type name, which isNetworkMountType() turns into a yes or no.
 * The table-driven tests work on fixed input and give the same result on any machine. The two
 * folder tests ask the running system through temporary folders, and one of them also reads its
 * real mount table.
 */
#include "nursecall/mountkind.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <cstdlib>

using namespace trovix::nursecall;

namespace {

// Part of a real /proc/self/mountinfo, with the mounts a terminal may meet.
const QByteArray kMountInfo =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "25 22 0:21 / /proc rw,nosuid shared:12 - proc proc rw\n"
    "30 22 0:25 / /tmp rw,nosuid shared:14 - tmpfs tmpfs rw\n"
    "40 22 0:40 / /mnt/lichtruf rw,relatime shared:20 - cifs //lr-server/protokoll rw,vers=3.0\n"
    "41 22 0:41 / /mnt/lichtruf2 rw,relatime - nfs4 lr:/export rw\n"
    "42 22 0:42 / /mnt/lr\\040alt rw,relatime - fuse.sshfs lr@server:/var/log/lr rw\n"
    "43 22 8:17 / /media/usb rw,relatime - fuseblk /dev/sdb1 rw\n"
    "44 40 0:44 / /mnt/lichtruf/local rw,relatime - ext4 /dev/sdc1 rw\n"
    "45 22 0:45 / /net rw,relatime - autofs /etc/auto.net rw\n"
    "46 45 0:46 / /net/lr rw,relatime - nfs lr:/ rw\n"
    "47 22 0:47 / /srv/gluster rw - glusterfs gl:/vol rw\n"
    "garbage line without a separator\n";

} // namespace

class TestMountKind : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs the slots by name: magic() runs once for each row that magic_data() adds.
    // Renaming one without the other leaves QFETCH without its data.
    void magic_data();
    void magic();
    void mountType_data();
    void mountType();
    void networkType_data();
    void networkType();
    void localFolderIsWatched();
    void folderThatCannotBeAskedCountsAsNetwork();
};

void TestMountKind::magic_data()
{
    // The column type has to match the type named in QFETCH. Values such as 0xFF534D42 have the
    // top bit of 32 set, so the table keeps them in an unsigned type that is wide enough.
    QTest::addColumn<qulonglong>("magic");
    QTest::addColumn<bool>("network");
    QTest::newRow("NFS") << qulonglong(0x6969) << true;
    QTest::newRow("SMB") << qulonglong(0x517B) << true;
    QTest::newRow("CIFS") << qulonglong(0xFF534D42) << true;
    QTest::newRow("SMB2") << qulonglong(0xFE534D42) << true;
    // The magic number is the same for every FUSE mount, whether sshfs or a local disk, so here
    // all of them count as network. The type names in networkType_data() tell the two apart.
    QTest::newRow("FUSE") << qulonglong(0x65735546) << true;
    QTest::newRow("9p") << qulonglong(0x01021997) << true;
    QTest::newRow("OpenAFS") << qulonglong(0x5346414F) << true;
    QTest::newRow("kAFS") << qulonglong(0x6B414653) << true;
    QTest::newRow("Coda") << qulonglong(0x73757245) << true;
    QTest::newRow("NCP") << qulonglong(0x564C) << true;
    QTest::newRow("Ceph") << qulonglong(0x00C36400) << true;
    QTest::newRow("GFS2") << qulonglong(0x01161970) << true;
    QTest::newRow("OCFS2") << qulonglong(0x7461636F) << true;
    QTest::newRow("Lustre") << qulonglong(0x0BD00BD0) << true;
    QTest::newRow("ext4") << qulonglong(0xEF53) << false;
    QTest::newRow("xfs") << qulonglong(0x58465342) << false;
    QTest::newRow("btrfs") << qulonglong(0x9123683E) << false;
    // Differs from 9p only in the last digit (0x01021994 against 0x01021997), so this pair fails
    // if the comparison ignores low bits.
    QTest::newRow("tmpfs") << qulonglong(0x01021994) << false;
    QTest::newRow("overlay") << qulonglong(0x794C7630) << false;
}

void TestMountKind::magic()
{
    QFETCH(qulonglong, magic);
    QFETCH(bool, network);
    QCOMPARE(isNetworkFileSystemType((unsigned long)magic), network);
}

void TestMountKind::mountType_data()
{
    // The expected type is that of the deepest mount point containing the path, compared by whole
    // path components. "/mnt/lichtrufx" therefore belongs to "/" (ext4) and not to
    // "/mnt/lichtruf", while "/mnt/lichtruf/local/x" belongs to the disk mounted inside the share.
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("type");
    QTest::newRow("root") << QByteArray("/home/lr") << QByteArray("ext4");
    QTest::newRow("the share") << QByteArray("/mnt/lichtruf") << QByteArray("cifs");
    QTest::newRow("below the share") << QByteArray("/mnt/lichtruf/2013") << QByteArray("cifs");
    QTest::newRow("a name that only begins alike") << QByteArray("/mnt/lichtrufx") << QByteArray("ext4");
    QTest::newRow("a second share") << QByteArray("/mnt/lichtruf2/a") << QByteArray("nfs4");
    // The table writes the blank as \040, the path has a real one: the mount point must be
    // unescaped before the two are compared.
    QTest::newRow("blank in the mount point") << QByteArray("/mnt/lr alt/prot") << QByteArray("fuse.sshfs");
    QTest::newRow("local disk in the share") << QByteArray("/mnt/lichtruf/local/x") << QByteArray("ext4");
    QTest::newRow("automounted, on top") << QByteArray("/net/lr/prot") << QByteArray("nfs");
    QTest::newRow("automount point alone") << QByteArray("/net/other") << QByteArray("autofs");
    QTest::newRow("tmpfs") << QByteArray("/tmp/x") << QByteArray("tmpfs");
}

void TestMountKind::mountType()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, type);
    QCOMPARE(mountTypeOf(kMountInfo, path), type);
}

void TestMountKind::networkType_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<bool>("network");
    for (const char *type : {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "9p", "afs", "coda", "ceph",
                             "glusterfs", "fuse.sshfs", "fuse.glusterfs", "fuse.rclone", "davfs"})
        QTest::newRow(type) << QByteArray(type) << true;
    // "fuseblk" is local although it starts like the FUSE shares, so a test for the prefix "fuse"
    // alone would be wrong. The empty type is what a path without a known mount would give; its
    // row is called "none" because the row name would otherwise be empty.
    for (const char *type : {"ext4", "xfs", "btrfs", "tmpfs", "overlay", "fuseblk", "autofs", "vfat", ""})
        QTest::newRow(*type ? type : "none") << QByteArray(type) << false;
}

void TestMountKind::networkType()
{
    QFETCH(QByteArray, type);
    QFETCH(bool, network);
    QCOMPARE(isNetworkMountType(type), network);
}

// A temporary folder lies on this machine: it is watched. Where the machine keeps its
// temporary folders on a share, that is what the test finds.
void TestMountKind::localFolderIsWatched()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile info(QStringLiteral("/proc/self/mountinfo"));
    QVERIFY(info.open(QIODevice::ReadOnly));
    char resolved[PATH_MAX];
    // The mount table lists real paths, so symbolic links in the temporary path are resolved
    // first. realpath() returns null on failure, which ends the test here before the buffer is
    // read.
    QVERIFY(::realpath(QFile::encodeName(dir.path()).constData(), resolved));
    const QByteArray type = mountTypeOf(info.readAll(), QByteArray(resolved));
    QVERIFY(!type.isEmpty());
    if (isNetworkMountType(type))
        QSKIP("the temporary folders of this machine lie on a network share");
    QCOMPARE(isNetworkMount(dir.path()), false);
}

void TestMountKind::folderThatCannotBeAskedCountsAsNetwork()
{
    QTemporaryDir dir;
    // "gone" is never created inside the folder. A path that cannot be examined, like the empty
    // one below, has to count as network.
    QCOMPARE(isNetworkMount(dir.filePath(QStringLiteral("gone"))), true);
    QCOMPARE(isNetworkMount(QString()), true);
}

// Needs only a QCoreApplication, so the test runs without a display. The moc file is included
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestMountKind)
#include "tst_mountkind.moc"
