#include "data/eventlog.h"

#include "common/clock.h"
#include "data/filelock.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace trovix::data {

namespace {

const QString kTimeStampFormat = QStringLiteral("dd.MM.yyyy hh:mm:ss");

struct OpenedFile {
    int fd = -1;
    bool existed = false;
};

// Appending to the file if it is there, creating it otherwise. Another terminal may
// create the file between the two attempts, so a refused exclusive creation goes back
// to appending rather than giving up.
OpenedFile openForAppend(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd >= 0)
            return {fd, true};
        if (errno != ENOENT)
            return {};
        fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return {fd, false};
        if (errno != EEXIST)
            return {};
    }
    return {};
}

// The whole file, so that every terminal of ours that appends excludes every other.
bool lockBriefly(int fd)
{
    for (int attempt = 0; attempt < EventLog::kLockAttempts; ++attempt) {
        if (attempt > 0)
            QThread::msleep(EventLog::kLockPauseMs);
        if (RangeLock::lock(fd, 0, 0, RangeLock::Mode::Exclusive, false, nullptr))
            return true;
    }
    return false;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

QString EventLog::writeFailedText()
{
    return QStringLiteral("Fehler beim Schreiben der Log-Datei. Protokollführung nicht möglich!");
}

QString EventLog::createFailedText()
{
    return QStringLiteral("Fehler beim Anlegen der Log-Datei. Protokollführung nicht möglich!");
}

QByteArray EventLog::singleBytes(const QString &text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = char(text.at(i).unicode() & 0xFF);
    return out;
}

QString EventLog::currentFile() const { return fileFor(Clock::instance().now()); }

QString EventLog::formatLine(const QString &text) const { return lineAt(Clock::instance().now(), text); }

QString EventLog::fileFor(const QDateTime &at) const
{
    // The name comes from the date alone, never from outside text.
    const QString name = QStringLiteral("TRVX_") + at.date().toString(QStringLiteral("yyyyMM")) + QStringLiteral(".log");
    return m_identity.folder.isEmpty() ? QString() : QDir(m_identity.folder).filePath(name);
}

QString EventLog::lineAt(const QDateTime &at, const QString &text) const
{
    QString line;
    if (!m_identity.versionText.isEmpty())
        line += QStringLiteral("TX_") + m_identity.versionText + QLatin1Char('|');
    line += at.toString(kTimeStampFormat) + QLatin1Char('|');
    line += m_identity.client + QLatin1Char('|');
    line += m_identity.station + QLatin1Char('|');
    line += m_identity.loginName + QLatin1Char('|');
    // Only the prefix goes with an empty identifier: the field itself stays, so every
    // line keeps the same number of fields for whoever reads the file.
    if (!m_identity.terminalId.isEmpty())
        line += QStringLiteral("Terminal-ID#") + m_identity.terminalId;
    line += QLatin1Char('|') + text;
    return line;
}

bool EventLog::write(const QString &text)
{
    if (m_identity.loginName.isEmpty())
        return false;
    return append(text);
}

bool EventLog::writeWithoutLogin(const QString &text)
{
    return append(text);
}

bool EventLog::append(const QString &text)
{
    // While a failed write is being reported, the report's own lines would fail the
    // same way and report again.
    if (m_reporting || text.isEmpty())
        return false;

    const QDateTime now = Clock::instance().now();
    const QString path = fileFor(now);
    // No folder means no file can be opened: the entry is lost like one that meets a
    // file held elsewhere.
    if (path.isEmpty())
        return true;
    const QByteArray bytes = singleBytes(lineAt(now, text) + QLatin1Char('\n'));

    const OpenedFile file = openForAppend(path);
    if (file.fd < 0)
        return true;
    if (!lockBriefly(file.fd)) {
        ::close(file.fd);
        return true;
    }
    bool ok = writeAll(file.fd, bytes);
    RangeLock::unlock(file.fd, 0, 0);
    // A network share may only tell at close that the data did not arrive.
    if (::close(file.fd) != 0 && errno != EINTR)
        ok = false;
    if (ok)
        return true;
    report(file.existed ? writeFailedText() : createFailedText());
    return false;
}

void EventLog::report(const QString &message)
{
    if (!m_reporter || m_reporting)
        return;
    m_reporting = true;
    const auto done = qScopeGuard([this] { m_reporting = false; });
    m_reporter(message);
}

} // namespace trovix::data
