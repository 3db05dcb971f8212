/*
 * Keeps a file for each operation under way, so that a later run can finish what a dead process
 * began. begin() creates a locked temporary file, writes and syncs the encoded payload, then
 * renames it; the Intent it returns owns the descriptor, and with it the lock, until finish()
 * unlinks the file. recover() walks the folder, skips what it cannot lock and hands each decoded
 * payload to the caller's function. The lock tells a living writer from a dead one, so the
 * descriptor must stay open as long as the operation runs.
 */
#include "reports/messagejournal.h"

#include "data/filelock.h"
#include "data/session.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trovix::reports {

namespace {

// The lock lies past any byte the file will ever hold.
constexpr qint64 kLockOffset = qint64(1) << 40;
constexpr char kMagic[] = "TRVX-MSG-INTENT 1\n";
// Whole seconds a "*.tmp" must exceed before recover() removes it: at 60 it stays, at 61 it goes.
constexpr qint64 kStaleTmpSeconds = 60;

// Reads errno, so it has to run before a further system call changes it. begin() builds its texts
// before abandon() unlinks and closes.
QString sysError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// write() may take part of the bytes, so the loop goes on from `done`: of 100 bytes with 60 taken,
// the next call offers the last 40. A return of 0 counts as failure, or the loop could spin.
bool writeAll(int fd, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Starts at offset 0 wherever the descriptor stands and ends when read() returns 0. After a false
// result `out` may hold a part of the file and must not be used.
bool readAll(int fd, QByteArray *out)
{
    out->clear();
    char buffer[65536];
    if (::lseek(fd, 0, SEEK_SET) < 0)
        return false;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        out->append(buffer, n);
    }
}

// A rename or unlink changes the folder, so syncing the file alone does not bring the new state of
// its name to disk. A folder that cannot be opened is passed over without a report.
void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool lockNow(int fd)
{
    return data::RangeLock::lock(fd, kLockOffset, 1, data::RangeLock::Mode::Exclusive, false, nullptr);
}

// Whether the open file is still the one at `path` (not removed or replaced meanwhile
// by a terminal that finished it first).
bool stillThere(int fd, const QString &path)
{
    // Inode and device together identify a file: fstat() asks about the open one, stat() about
    // whatever bears the path now. A path that is gone makes stat() fail and gives false.
    struct stat a {}, b {};
    return ::fstat(fd, &a) == 0 && ::stat(QFile::encodeName(path).constData(), &b) == 0 && a.st_ino == b.st_ino
           && a.st_dev == b.st_dev;
}

} // namespace

MessageJournal::MessageJournal(Environment env) : m_env(std::move(env)) {}

MessageJournal::~MessageJournal() = default;

void MessageJournal::point(const char *name) const
{
    if (m_env.writePoint)
        m_env.writePoint(name);
}

void MessageJournal::event(const QString &text) const
{
    if (m_env.writeEvent)
        m_env.writeEvent(text);
}

QString MessageJournal::folder() const
{
    return m_env.clientFolder.isEmpty() ? QString()
                                        : data::DatabaseSession::childPath(m_env.clientFolder, folderName());
}

// Layout: magic line, compact JSON, its SHA-256 as 64 hex digits, line break. JSON escapes line
// breaks inside strings, so the body stays one line and decode() can split at the last break.
QByteArray MessageJournal::encode(const QJsonObject &payload)
{
    const QByteArray body = QJsonDocument(payload).toJson(QJsonDocument::Compact);
    const QByteArray sum = QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
    return QByteArray(kMagic) + body + '\n' + sum + '\n';
}

bool MessageJournal::decode(const QByteArray &bytes, QJsonObject *payload)
{
    const QByteArray magic(kMagic);
    if (!bytes.startsWith(magic) || !bytes.endsWith('\n'))
        return false;
    // Drops the 18 bytes of magic and the closing break: a file of 100 bytes leaves 81, which are
    // 16 of body, the break and 64 of sum.
    const QByteArray rest = bytes.mid(magic.size(), bytes.size() - magic.size() - 1);
    const qsizetype split = rest.lastIndexOf('\n');
    if (split < 0)
        return false;
    const QByteArray body = rest.left(split);
    if (QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() != rest.mid(split + 1))
        return false;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    *payload = doc.object();
    return true;
}

// Takes over `fd`. The journal must outlive the intent, because finish() calls back into it.
MessageJournal::Intent::Intent(const MessageJournal *journal, int fd, QString path, QJsonObject payload)
    : m_journal(journal), m_fd(fd), m_path(std::move(path)), m_payload(std::move(payload))
{
}

MessageJournal::Intent::~Intent()
{
    // Not finished: the intent stays on disk for the recovery, its lock goes with the fd.
    if (m_fd >= 0)
        ::close(m_fd);
}

void MessageJournal::Intent::finish()
{
    // A second call does nothing, and the destructor then finds -1 and does not close a descriptor
    // number that may be in use again.
    if (m_fd < 0)
        return;
    // Removed while still locked, so that nobody starts it again in between.
    ::unlink(QFile::encodeName(m_path).constData());
    syncFolder(QFileInfo(m_path).absolutePath());
    m_journal->point("intent-removed");
    ::close(m_fd);
    m_fd = -1;
}

std::unique_ptr<MessageJournal::Intent> MessageJournal::begin(const QJsonObject &payload, QString *error)
{
    const QString dir = folder();
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return nullptr;
    };
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return fail(QStringLiteral("cannot make the message journal folder %1").arg(dir));
    // The counter keeps two intents of the same millisecond apart, for example
    // K3-4711-1700000000000-1 and K3-4711-1700000000000-2.
    const QString base = QStringLiteral("%1-%2-%3-%4")
                             .arg(m_env.terminalId.isEmpty() ? QStringLiteral("T") : m_env.terminalId)
                             .arg(QCoreApplication::applicationPid())
                             .arg(QDateTime::currentMSecsSinceEpoch())
                             .arg(++m_counter);
    const QString tmp = QDir(dir).filePath(base + QStringLiteral(".tmp"));
    const QString committed = QDir(dir).filePath(base + QStringLiteral(".intent"));
    // O_EXCL fails on an existing name instead of opening another writer's file. O_CLOEXEC keeps
    // the descriptor, and so the lock, from passing to a program started meanwhile.
    const int fd = ::open(QFile::encodeName(tmp).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0660);
    if (fd < 0)
        return fail(QStringLiteral("cannot create %1: %2").arg(tmp, sysError()));
    auto abandon = [&](const QString &why) {
        ::unlink(QFile::encodeName(tmp).constData());
        ::close(fd);
        return fail(why);
    };
    // A terminal looking for stale files may hold the new file's lock for a moment.
    if (!data::RangeLock::lockWithin(fd, kLockOffset, 1, data::RangeLock::Mode::Exclusive, 2000, nullptr))
        return abandon(QStringLiteral("cannot lock %1").arg(tmp));
    // The contents must be on disk before the rename, or a power failure could leave a committed
    // name over missing bytes.
    if (!writeAll(fd, encode(payload)) || ::fsync(fd) != 0)
        return abandon(QStringLiteral("cannot write %1: %2").arg(tmp, sysError()));
    point("intent-written");
    // Another terminal may have taken a brand-new, still empty file for a stale one and
    // removed it: then the rename fails and nothing has been written anywhere.
    if (!stillThere(fd, tmp) || ::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(committed).constData()) != 0)
        return abandon(QStringLiteral("cannot commit %1: %2").arg(committed, sysError()));
    syncFolder(dir);
    point("intent-committed");
    // std::make_unique cannot reach the private constructor. From here on the Intent closes the
    // descriptor.
    return std::unique_ptr<Intent>(new Intent(this, fd, committed, payload));
}

QStringList MessageJournal::pendingFiles() const
{
    const QString dir = folder();
    if (dir.isEmpty())
        return {};
    return QDir(dir).entryList({QStringLiteral("*.intent"), QStringLiteral("*.tmp"), QStringLiteral("*.damaged")},
                               QDir::Files, QDir::Name);
}

int MessageJournal::recover(const std::function<bool(const QJsonObject &payload)> &apply)
{
    const QString dir = folder();
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return 0;
    int completed = 0;
    const QDir folderDir(dir);
    // The list is a snapshot: a file may be gone before its turn, which is why a failed open below
    // is skipped quietly.
    const QStringList names = folderDir.entryList({QStringLiteral("*.intent"), QStringLiteral("*.tmp")}, QDir::Files,
                                                  QDir::Name);
    for (const QString &name : names) {
        const QString path = folderDir.filePath(name);
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Lock first, then compare: another terminal may have unlinked the file between this open
        // and this lock, and a file without a name can still be locked.
        if (!lockNow(fd) || !stillThere(fd, path)) {
            ::close(fd);                 // its writer is at work, or another terminal finished it
            continue;
        }
        if (name.endsWith(QLatin1String(".tmp"))) {
            struct stat st {};
            // A young file is left alone, because its writer holds no lock yet between creating
            // and locking it.
            if (::fstat(fd, &st) == 0 && QDateTime::currentSecsSinceEpoch() - qint64(st.st_mtime) > kStaleTmpSeconds)
                ::unlink(QFile::encodeName(path).constData());
            ::close(fd);
            continue;
        }
        QByteArray bytes;
        QJsonObject payload;
        if (!readAll(fd, &bytes) || !decode(bytes, &payload)) {
            // ".intent" has 7 characters: "K3-1-2-3.intent" becomes "K3-1-2-3.damaged", which the
            // name filters above no longer pick up.
            const QString kept = path.left(path.size() - 7) + QStringLiteral(".damaged");
            ::rename(QFile::encodeName(path).constData(), QFile::encodeName(kept).constData());
            event(QStringLiteral("Nachrichtendienst: unlesbarer Journaleintrag aufbewahrt als ") + kept);
            ::close(fd);
            continue;
        }
        // The lock is held while the steps run, so no second terminal applies the same payload. On
        // false the file stays and the next recover() tries it again.
        if (apply(payload)) {
            ::unlink(QFile::encodeName(path).constData());
            syncFolder(dir);
            ++completed;
            event(QStringLiteral("Nachrichtendienst: unterbrochener Vorgang (") + payload.value(u"kind").toString()
                  + QStringLiteral(") von Terminal ") + payload.value(u"terminal").toString()
                  + QStringLiteral(" zu Ende geführt"));
        }
        ::close(fd);
    }
    return completed;
}

} // namespace trovix::reports
