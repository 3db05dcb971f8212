#pragma once

#include <QByteArray>
#include <QString>

namespace trovix::nursecall {

// Whether a change to a file in `folder` that another computer makes can reach a watch
// on this machine. It cannot on a network file system: the server tells the client's
// kernel nothing, so inotify (and QFileSystemWatcher on it) stays silent while the
// nurse-call server appends its calls. There the watch polls instead.
//
// Recognised by the file system's magic number (statfs f_type) and, where that says
// FUSE or nothing known, by the type /proc/self/mountinfo gives the mount that holds
// the folder. A folder that cannot be asked about counts as a network one: polling
// finds out when it comes back, a watch would not.
//
// Asks the file system: may wait as long as the share takes to answer.
bool isNetworkMount(const QString &folder);

// Whether a statfs magic number is one of a file system whose files other computers
// change: NFS, SMB/CIFS, SMB2/3, 9p, AFS, Coda, NCP, Ceph, GFS2, OCFS2, Lustre, GPFS,
// OrangeFS, and FUSE (sshfs, GlusterFS, davfs and the like) unless mountinfo says
// "fuseblk", a local disk driven by a FUSE program.
bool isNetworkFileSystemType(unsigned long magic);

// The mount type /proc/self/mountinfo (`mountInfo`, its text) gives the innermost mount
// that holds `canonicalPath`, or empty when none matches.
QByteArray mountTypeOf(const QByteArray &mountInfo, const QByteArray &canonicalPath);

// Whether a mountinfo type names a network file system ("nfs4", "cifs", "fuse.sshfs").
bool isNetworkMountType(const QByteArray &type);

} // namespace trovix::nursecall
