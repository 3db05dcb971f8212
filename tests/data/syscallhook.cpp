// Loaded with LD_PRELOAD into a process that a test watches: stands between it and the
// system calls that change files, to record them and to kill the process at one of
// them (a write cut off exactly there, as by a crash).
//
//   TROVIX_SYSCALL_DIR      only files in or below this folder count (canonical path)
//   TROVIX_SYSCALL_LOG      appends one line per call: op, path, offset, length
//                           (ops: create, trunc-open, pwrite, write, ftruncate, unlink,
//                           rename, fsync, fdatasync; a sync of a folder names the folder)
//   TROVIX_SYSCALL_KILL_AT  n: SIGKILL just before the n-th call that changes a file
//                           (create, trunc-open, pwrite, write, ftruncate, unlink, rename)
//   TROVIX_SYSCALL_TEAR     set: a write killed that way first writes the part before
//                           the first page boundary it crosses, as a kill in the middle
//                           of copying it to the page cache leaves it
//   TROVIX_SYSCALL_RUN_AT   n: runs the shell command TROVIX_SYSCALL_RUN (without this
//                           hook) just before the n-th recorded call of any kind (reads
//                           by pread included): another program writing at that moment
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <mutex>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::mutex g_lock;
std::atomic<long> g_changes{0};
std::atomic<long> g_calls{0};

const char *env(const char *name)
{
    const char *v = std::getenv(name);
    return v && *v ? v : nullptr;
}

template <typename F>
F real(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

std::string pathOfFd(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, size_t(n)) : std::string();
}

// The path as the folder's canonical name and the file's own name: the file itself may
// not exist (yet or any more).
std::string absolute(int dirFd, const char *path)
{
    std::string p = path ? path : "";
    if (p.empty())
        return p;
    if (p[0] != '/') {
        std::string base;
        if (dirFd == AT_FDCWD) {
            char cwd[PATH_MAX];
            base = ::getcwd(cwd, sizeof cwd) ? cwd : "";
        } else {
            base = pathOfFd(dirFd);
        }
        p = base + "/" + p;
    }
    const size_t slash = p.rfind('/');
    const std::string folder = slash == 0 ? "/" : p.substr(0, slash);
    char canonical[PATH_MAX];
    if (!::realpath(folder.c_str(), canonical))
        return p;
    return std::string(canonical) + (std::strcmp(canonical, "/") == 0 ? "" : "/") + p.substr(slash + 1);
}

bool watched(const std::string &path)
{
    const char *dir = env("TROVIX_SYSCALL_DIR");
    if (!dir || path.empty())
        return false;
    const size_t n = std::strlen(dir);
    return path.compare(0, n, dir) == 0 && (path.size() == n || path[n] == '/');
}

void record(const char *op, const std::string &path, long long offset = -1, long long length = -1)
{
    const char *runAt = env("TROVIX_SYSCALL_RUN_AT");
    if (runAt && std::atol(runAt) == ++g_calls && env("TROVIX_SYSCALL_RUN")) {
        ::unsetenv("LD_PRELOAD");
        if (std::system(env("TROVIX_SYSCALL_RUN")) != 0)
            std::fprintf(stderr, "syscallhook: the command failed\n");
    }
    const char *log = env("TROVIX_SYSCALL_LOG");
    if (!log)
        return;
    char line[PATH_MAX + 128];
    const int n = std::snprintf(line, sizeof line, "%s\t%s\t%lld\t%lld\n", op, path.c_str(), offset, length);
    const int fd = int(::syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    if (fd < 0)
        return;
    ::syscall(SYS_write, fd, line, size_t(n));
    ::syscall(SYS_close, fd);
}

// Counts a call that changes a file; true when the process is to die at it.
bool dieHere()
{
    const char *at = env("TROVIX_SYSCALL_KILL_AT");
    const long n = ++g_changes;
    return at && std::atol(at) == n;
}

void die()
{
    ::kill(::getpid(), SIGKILL);
    for (;;)
        ::pause();
}

bool tearing() { return env("TROVIX_SYSCALL_TEAR") != nullptr; }

using PwriteFn = ssize_t (*)(int, const void *, size_t, off_t);

ssize_t changedWrite(const char *op, PwriteFn fn, int fd, const void *buf, size_t count, off_t offset, bool positional)
{
    const std::string path = pathOfFd(fd);
    if (!watched(path))
        return fn(fd, buf, count, offset);
    std::lock_guard<std::mutex> guard(g_lock);
    const off_t at = positional ? offset : ::lseek(fd, 0, SEEK_CUR);
    record(op, path, at, (long long)count);
    if (dieHere()) {
        const off_t boundary = (at / 4096 + 1) * 4096;
        if (tearing() && off_t(at + count) > boundary) {
            const size_t part = size_t(boundary - at);
            if (positional)
                fn(fd, buf, part, offset);
            else
                ::syscall(SYS_write, fd, buf, part);
        }
        die();
    }
    return fn(fd, buf, count, offset);
}

void beforeOpen(int dirFd, const char *path, int flags)
{
    if (!(flags & (O_CREAT | O_TRUNC)))
        return;
    const std::string p = absolute(dirFd, path);
    if (!watched(p))
        return;
    struct stat st;
    const bool exists = ::stat(p.c_str(), &st) == 0;
    const bool creates = (flags & O_CREAT) && !exists;
    const bool truncates = (flags & O_TRUNC) && exists;
    if (!creates && !truncates)
        return;
    std::lock_guard<std::mutex> guard(g_lock);
    record(creates ? "create" : "trunc-open", p);
    if (dieHere())
        die();
}

mode_t modeOf(int flags, va_list args)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(args, int)) : 0;
}

void synced(const char *op, int fd)
{
    const std::string path = pathOfFd(fd);
    if (!watched(path))
        return;
    std::lock_guard<std::mutex> guard(g_lock);
    record(op, path);
}

} // namespace

extern "C" {

ssize_t pwrite(int fd, const void *buf, size_t count, off_t offset)
{
    static const auto fn = real<PwriteFn>("pwrite");
    return changedWrite("pwrite", fn, fd, buf, count, offset, true);
}

ssize_t pwrite64(int fd, const void *buf, size_t count, off_t offset)
{
    static const auto fn = real<PwriteFn>("pwrite64");
    return changedWrite("pwrite", fn, fd, buf, count, offset, true);
}

static ssize_t readAt(const char *name, int fd, void *buf, size_t count, off_t offset)
{
    const std::string path = pathOfFd(fd);
    if (watched(path)) {
        std::lock_guard<std::mutex> guard(g_lock);
        record("pread", path, (long long)offset, (long long)count);
    }
    static const auto fn = real<ssize_t (*)(int, void *, size_t, off_t)>("pread");
    static const auto fn64 = real<ssize_t (*)(int, void *, size_t, off_t)>("pread64");
    return (std::strcmp(name, "pread64") == 0 ? fn64 : fn)(fd, buf, count, offset);
}

ssize_t pread(int fd, void *buf, size_t count, off_t offset) { return readAt("pread", fd, buf, count, offset); }
ssize_t pread64(int fd, void *buf, size_t count, off_t offset) { return readAt("pread64", fd, buf, count, offset); }

ssize_t write(int fd, const void *buf, size_t count)
{
    static const auto fn = real<ssize_t (*)(int, const void *, size_t)>("write");
    const auto plain = [](int f, const void *b, size_t c, off_t) { return fn(f, b, c); };
    return changedWrite("write", plain, fd, buf, count, 0, false);
}

static int truncated(const char *name, int fd, off_t length)
{
    const std::string path = pathOfFd(fd);
    if (watched(path)) {
        std::lock_guard<std::mutex> guard(g_lock);
        record("ftruncate", path, (long long)length);
        if (dieHere())
            die();
    }
    static const auto fn = real<int (*)(int, off_t)>("ftruncate");
    static const auto fn64 = real<int (*)(int, off_t)>("ftruncate64");
    return (std::strcmp(name, "ftruncate64") == 0 ? fn64 : fn)(fd, length);
}

int ftruncate(int fd, off_t length) { return truncated("ftruncate", fd, length); }
int ftruncate64(int fd, off_t length) { return truncated("ftruncate64", fd, length); }

int fsync(int fd)
{
    static const auto fn = real<int (*)(int)>("fsync");
    const int rc = fn(fd);
    synced("fsync", fd);
    return rc;
}

int fdatasync(int fd)
{
    static const auto fn = real<int (*)(int)>("fdatasync");
    const int rc = fn(fd);
    synced("fdatasync", fd);
    return rc;
}

static void removing(const char *op, int dirFd, const char *path)
{
    const std::string p = absolute(dirFd, path);
    if (!watched(p))
        return;
    std::lock_guard<std::mutex> guard(g_lock);
    record(op, p);
    if (dieHere())
        die();
}

int unlink(const char *path)
{
    static const auto fn = real<int (*)(const char *)>("unlink");
    removing("unlink", AT_FDCWD, path);
    return fn(path);
}

int unlinkat(int dirFd, const char *path, int flags)
{
    static const auto fn = real<int (*)(int, const char *, int)>("unlinkat");
    removing("unlink", dirFd, path);
    return fn(dirFd, path, flags);
}

int rename(const char *from, const char *to)
{
    static const auto fn = real<int (*)(const char *, const char *)>("rename");
    removing("rename", AT_FDCWD, from);
    return fn(from, to);
}

int renameat(int fromFd, const char *from, int toFd, const char *to)
{
    static const auto fn = real<int (*)(int, const char *, int, const char *)>("renameat");
    removing("rename", fromFd, from);
    return fn(fromFd, from, toFd, to);
}

int renameat2(int fromFd, const char *from, int toFd, const char *to, unsigned flags)
{
    static const auto fn = real<int (*)(int, const char *, int, const char *, unsigned)>("renameat2");
    removing("rename", fromFd, from);
    return fn(fromFd, from, toFd, to, flags);
}

using OpenFn = int (*)(const char *, int, ...);
using OpenAtFn = int (*)(int, const char *, int, ...);

static int openVia(OpenFn fn, const char *path, int flags, mode_t mode)
{
    beforeOpen(AT_FDCWD, path, flags);
    return fn(path, flags, mode);
}

static int openAtVia(OpenAtFn fn, int dirFd, const char *path, int flags, mode_t mode)
{
    beforeOpen(dirFd, path, flags);
    return fn(dirFd, path, flags, mode);
}

// The mode is there only with O_CREAT or O_TMPFILE.
#define TROVIX_MODE_OF(flags) \
    va_list args; \
    va_start(args, flags); \
    const mode_t mode = modeOf(flags, args); \
    va_end(args)

int open(const char *path, int flags, ...)
{
    TROVIX_MODE_OF(flags);
    return openVia(real<OpenFn>("open"), path, flags, mode);
}

int open64(const char *path, int flags, ...)
{
    TROVIX_MODE_OF(flags);
    return openVia(real<OpenFn>("open64"), path, flags, mode);
}

int openat(int dirFd, const char *path, int flags, ...)
{
    TROVIX_MODE_OF(flags);
    return openAtVia(real<OpenAtFn>("openat"), dirFd, path, flags, mode);
}

int openat64(int dirFd, const char *path, int flags, ...)
{
    TROVIX_MODE_OF(flags);
    return openAtVia(real<OpenAtFn>("openat64"), dirFd, path, flags, mode);
}

int __open_2(const char *path, int flags)
{
    static const auto fn = real<int (*)(const char *, int)>("__open_2");
    beforeOpen(AT_FDCWD, path, flags);
    return fn(path, flags);
}

int __open64_2(const char *path, int flags)
{
    static const auto fn = real<int (*)(const char *, int)>("__open64_2");
    beforeOpen(AT_FDCWD, path, flags);
    return fn(path, flags);
}

} // extern "C"
