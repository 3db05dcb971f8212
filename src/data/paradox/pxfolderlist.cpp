#include "data/paradox/pxfolderlist.h"

#include <QDir>
#include <QFile>
#include <QMutex>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <map>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace trovix::data::paradox {

namespace {

constexpr size_t kMaxFolders = 64;
constexpr uint32_t kWatched = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF
                              | IN_ONLYDIR;

// File systems whose every change, whoever makes it, passes through this machine's
// kernel and so reaches a watch. A network share (SMB, NFS), a FUSE mount or an
// overlay whose lower layers change beneath it do not; they are listed every time.
bool watchSeesEveryChange(const QByteArray &path)
{
    struct statfs fs {};
    if (::statfs(path.constData(), &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL:       // ext2, ext3, ext4
    case 0x58465342UL:   // xfs
    case 0x9123683EUL:   // btrfs
    case 0x01021994UL:   // tmpfs
    case 0xF2F52010UL:   // f2fs
        return true;
    default:
        return false;
    }
}

std::shared_ptr<FolderEntries> listFolder(const QByteArray &path, struct stat *seen)
{
    DIR *dirp = ::opendir(path.constData());
    if (!dirp)
        return nullptr;
    if (seen && ::fstat(::dirfd(dirp), seen) != 0) {
        ::closedir(dirp);
        return nullptr;
    }
    auto out = std::make_shared<FolderEntries>();
    while (const dirent *ent = ::readdir(dirp)) {
        const char *n = ent->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        out->push_back({QByteArray(n), ent->d_type});
    }
    ::closedir(dirp);
    return out;
}

struct Kept {
    int wd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    std::shared_ptr<FolderEntries> entries;   // null: to be listed
    quint64 used = 0;
};

struct Cache {
    QMutex mutex;
    int fd = -2;   // the inotify instance; -2 not made yet, -1 cannot be had
    std::map<QByteArray, Kept> folders;
    quint64 clock = 0;
};

Cache &cache()
{
    // Never destroyed: a write on another thread at exit still finds it.
    static Cache *c = new Cache;
    return *c;
}

FolderEntries &writable(Kept &k)
{
    // A caller may still walk the listing it got; it keeps that one.
    if (k.entries.use_count() > 1)
        k.entries = std::make_shared<FolderEntries>(*k.entries);
    return *k.entries;
}

void forget(FolderEntries &entries, const QByteArray &name)
{
    entries.erase(std::remove_if(entries.begin(), entries.end(), [&](const FolderEntry &e) { return e.name == name; }),
                  entries.end());
}

// What an event says about a name is taken from the folder as it is now: of several
// events for one name the last decides, and it was queued when its change was made.
void take(const QByteArray &folder, Kept &k, const inotify_event &ev)
{
    const QByteArray name(ev.name);
    if (name.isEmpty())
        return;
    FolderEntries &entries = writable(k);
    forget(entries, name);
    if (ev.mask & (IN_DELETE | IN_MOVED_FROM))
        return;
    struct stat st {};
    if (::lstat((folder + '/' + name).constData(), &st) != 0)
        return;   // gone again; its removal is queued too
    entries.push_back({name, static_cast<unsigned char>(IFTODT(st.st_mode))});
}

void drain(Cache &c)
{
    alignas(inotify_event) char buf[16384];
    for (;;) {
        const ssize_t n = ::read(c.fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            const auto &ev = *reinterpret_cast<const inotify_event *>(buf + at);
            at += ssize_t(sizeof(inotify_event) + ev.len);
            if (ev.mask & IN_Q_OVERFLOW) {
                // Events were lost: nothing kept can be trusted.
                for (auto &[path, k] : c.folders)
                    k.entries.reset();
                continue;
            }
            for (auto &[path, k] : c.folders) {
                if (k.wd != ev.wd)
                    continue;
                if (ev.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED)) {
                    k.entries.reset();
                    if (ev.mask & IN_IGNORED)
                        k.wd = -1;
                } else if (k.entries && (ev.mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO))) {
                    take(path, k, ev);
                }
            }
        }
    }
}

void unwatch(Cache &c, int wd, const QByteArray &except)
{
    if (wd < 0)
        return;
    for (const auto &[path, k] : c.folders)
        if (path != except && k.wd == wd)
            return;
    ::inotify_rm_watch(c.fd, wd);
}

struct Scope {
    int depth = 0;
    std::map<QByteArray, std::shared_ptr<FolderEntries>> listed;
};

Scope &scope()
{
    thread_local Scope s;
    return s;
}

// A folder that no watch keeps: listed once per scope, else every time.
std::shared_ptr<FolderEntries> listUnwatched(const QByteArray &path)
{
    Scope &s = scope();
    if (s.depth == 0)
        return listFolder(path, nullptr);
    const auto it = s.listed.find(path);
    if (it != s.listed.end())
        return it->second;
    std::shared_ptr<FolderEntries> entries = listFolder(path, nullptr);
    if (entries)
        s.listed.emplace(path, entries);
    return entries;
}

QByteArray keyOf(const QString &folder)
{
    return QFile::encodeName(QDir::cleanPath(folder.isEmpty() ? QStringLiteral(".") : folder));
}

} // namespace

std::shared_ptr<const FolderEntries> folderEntries(const QString &folder)
{
    const QByteArray path = keyOf(folder);
    struct stat now {};
    if (::stat(path.constData(), &now) != 0 || !S_ISDIR(now.st_mode))
        return listFolder(path, nullptr);
    if (qEnvironmentVariableIsSet("TROVIX_NO_FOLDER_WATCH"))
        return listUnwatched(path);
    Cache &c = cache();
    QMutexLocker locker(&c.mutex);
    if (c.fd == -2)
        c.fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (c.fd < 0)
        return listUnwatched(path);
    drain(c);
    auto it = c.folders.find(path);
    if (it != c.folders.end() && it->second.entries && it->second.wd >= 0 && it->second.dev == now.st_dev
        && it->second.ino == now.st_ino) {
        it->second.used = ++c.clock;
        return it->second.entries;
    }
    if (it == c.folders.end()) {
        if (!watchSeesEveryChange(path))
            return listUnwatched(path);
        if (c.folders.size() >= kMaxFolders) {
            auto oldest = std::min_element(c.folders.begin(), c.folders.end(),
                                           [](const auto &a, const auto &b) { return a.second.used < b.second.used; });
            const int wd = oldest->second.wd;
            const QByteArray gone = oldest->first;
            c.folders.erase(oldest);
            unwatch(c, wd, gone);
        }
        it = c.folders.emplace(path, Kept{}).first;
    }
    Kept &k = it->second;
    k.used = ++c.clock;
    k.entries.reset();
    // Watched before it is listed: what changes while it is listed is queued and taken
    // in by the next call.
    const int wd = ::inotify_add_watch(c.fd, path.constData(), kWatched);
    if (wd != k.wd) {
        const int old = k.wd;
        k.wd = -1;
        unwatch(c, old, path);
    }
    if (wd < 0)
        return listUnwatched(path);
    k.wd = wd;
    struct stat listed {};
    std::shared_ptr<FolderEntries> entries = listFolder(path, &listed);
    // The watch and the listing must be of the folder that was asked about: one moved
    // in its place meanwhile is listed again next time.
    if (entries && listed.st_dev == now.st_dev && listed.st_ino == now.st_ino) {
        k.dev = now.st_dev;
        k.ino = now.st_ino;
        k.entries = entries;
    }
    return entries;
}

FolderListingScope::FolderListingScope() { ++scope().depth; }

FolderListingScope::~FolderListingScope()
{
    Scope &s = scope();
    if (--s.depth == 0)
        s.listed.clear();
}

bool folderListingKept(const QString &folder)
{
    Cache &c = cache();
    QMutexLocker locker(&c.mutex);
    const auto it = c.folders.find(keyOf(folder));
    return it != c.folders.end() && it->second.entries && it->second.wd >= 0;
}

} // namespace trovix::data::paradox
