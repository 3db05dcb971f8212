#include "printing/lists/tablecopy.h"

#include "data/paradox/pxfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace trovix::printlists {

using data::paradox::PxFile;

namespace {

// A copy is made again this often when another program wrote while it was read.
constexpr int kAttempts = 3;
constexpr qint64 kChunk = 1 << 20;

const QRegularExpression &companionSuffix()
{
    static const QRegularExpression re(QStringLiteral("^(DB|MB|PX|VAL|[XY][0-9A-F]{2}|[XY]G[0-9A-F])$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

QString baseOf(const QString &fileName)
{
    return QFileInfo(fileName).completeBaseName();
}

bool isDbFile(const QString &path)
{
    return QFileInfo(path).suffix().compare(QStringLiteral("DB"), Qt::CaseInsensitive) == 0;
}

// The .DB last: what opens as a table is whole.
QStringList dbLast(QStringList files)
{
    std::stable_partition(files.begin(), files.end(), [](const QString &f) { return !isDbFile(f); });
    return files;
}

bool copyFile(const QString &from, const QString &to, qint64 *copied, QString *error)
{
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(from, in.errorString());
        return false;
    }
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = QStringLiteral("cannot write %1: %2").arg(to, out.errorString());
        return false;
    }
    *copied = 0;
    while (true) {
        const QByteArray chunk = in.read(kChunk);
        if (chunk.isEmpty()) {
            if (in.error() != QFileDevice::NoError) {
                *error = QStringLiteral("cannot read %1: %2").arg(from, in.errorString());
                return false;
            }
            break;
        }
        if (out.write(chunk) != chunk.size()) {
            *error = QStringLiteral("cannot write %1: %2").arg(to, out.errorString());
            return false;
        }
        *copied += chunk.size();
    }
    if (!out.flush()) {
        *error = QStringLiteral("cannot write %1: %2").arg(to, out.errorString());
        return false;
    }
    return true;
}

struct Attempt {
    bool done = false;       // a sound copy is in the staging folder
    bool retry = false;      // another program wrote meanwhile: worth another go
    qint64 records = 0;
    QString error;
};

// Reads the table's files under the shared table lock into `staging`.
Attempt copyUnderLock(const QString &source, const QString &targetName, const QString &staging,
                      const QByteArray &password, int lockWaitMs)
{
    const QString targetBase = baseOf(targetName);
    Attempt a;
    PxFile live;
    live.setLockWait(lockWaitMs);
    if (!live.open(source, false, password, &a.error))
        return a;
    if (!live.lockShared(&a.error))
        return a;
    struct Unlock {
        PxFile &f;
        ~Unlock() { f.unlock(); }
    } unlock{live};
    // Taking the lock undoes an interrupted write where this process may write the
    // folder; a journal still there means the files hold a half-made write.
    if (QFileInfo::exists(source + QStringLiteral(".TRJ"))) {
        a.error = QStringLiteral("%1 holds an interrupted write that could not be undone here").arg(source);
        return a;
    }
    bool changed = false;
    if (!live.refreshHeader(&changed, &a.error))
        return a;
    const qint64 records = live.header().numRecords;
    const QFileInfo sourceInfo(source);
    QList<QPair<QString, qint64>> copied;
    for (const QString &file : dbLast(tableFiles(sourceInfo.path(), sourceInfo.fileName()))) {
        // Another .DB of the same name in other letters is another table.
        if (isDbFile(file) && file != source)
            continue;
        const QString to = QDir(staging).filePath(isDbFile(file) ? targetName
                                                                 : targetBase + QLatin1Char('.') + QFileInfo(file).suffix().toUpper());
        qint64 size = 0;
        if (!copyFile(file, to, &size, &a.error))
            return a;
        copied.append({file, size});
    }
    if (!live.refreshHeader(&changed, &a.error))
        return a;
    bool grew = false;
    for (const auto &[file, size] : copied)
        grew = grew || QFileInfo(file).size() != size;
    if (changed || grew) {
        a.retry = true;
        a.error = QStringLiteral("%1 was written by another program while it was copied").arg(source);
        return a;
    }
    a.records = records;
    a.done = true;
    return a;
}

// The copy opens and holds as many records as the source's header said under the lock.
bool verifyCopy(const QString &copy, const QByteArray &password, qint64 records, QString *error)
{
    PxFile f;
    f.setMayRepair(false);
    if (!f.open(copy, false, password, error) || !f.lockShared(error))
        return false;
    qint64 counted = 0;
    const bool read = f.forEachRecord(
        [&](qint64, const uchar *) {
            ++counted;
            return true;
        },
        error);
    const qint64 header = f.header().numRecords;
    f.unlock();
    if (!read)
        return false;
    if (counted != records || header != records) {
        *error = QStringLiteral("the copy %1 holds %2 records (header %3), the table %4").arg(copy).arg(counted).arg(header).arg(records);
        return false;
    }
    return true;
}

// Moves the staged files into the target folder in place of the earlier copy.
bool moveIntoPlace(const QString &staging, const QString &targetFolder, const QString &fileName, QString *error)
{
    if (!removeTableFiles(targetFolder, fileName, error))
        return false;
    for (const QString &file : dbLast(tableFiles(staging, fileName))) {
        const QString to = QDir(targetFolder).filePath(QFileInfo(file).fileName());
        if (!QFile::rename(file, to)) {
            *error = QStringLiteral("cannot move %1 to %2").arg(file, to);
            QString ignored;
            removeTableFiles(targetFolder, fileName, &ignored);
            return false;
        }
    }
    return true;
}

} // namespace

QStringList tableFiles(const QString &folder, const QString &fileName)
{
    const QString base = baseOf(fileName);
    QStringList out;
    const QDir dir(folder);
    for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden)) {
        const QFileInfo info(entry);
        if (info.completeBaseName().compare(base, Qt::CaseInsensitive) == 0 && companionSuffix().match(info.suffix()).hasMatch())
            out << dir.filePath(entry);
    }
    return out;
}

bool removeTableFiles(const QString &folder, const QString &fileName, QString *error)
{
    QStringList files = tableFiles(folder, fileName);
    // The .DB first: a table without it is no table, whatever is left beside it.
    std::stable_partition(files.begin(), files.end(), isDbFile);
    for (const QString &db : files) {
        if (!isDbFile(db))
            continue;
        for (const char *journal : {".TRJ", ".TRJ.KEPT"})
            files << db + QLatin1String(journal);
    }
    for (const QString &file : files) {
        if (QFileInfo::exists(file) && !QFile::remove(file)) {
            *error = QStringLiteral("cannot remove %1").arg(file);
            return false;
        }
    }
    return true;
}

TableCopy copyTable(const QString &sourceFolder, const QString &fileName, const QString &targetFolder,
                    const QByteArray &password, int lockWaitMs)
{
    TableCopy out;
    out.path = QDir(targetFolder).filePath(fileName);
    auto fail = [&](const QString &why) {
        out.error = why;
        QString ignored;
        removeTableFiles(targetFolder, fileName, &ignored);
        return out;
    };
    const QString source = PxFile::findFile(sourceFolder, fileName);
    if (source.isEmpty()) {
        out.missing = true;
        return fail(QStringLiteral("%1 is not in %2").arg(fileName, sourceFolder));
    }
    if (!QDir().mkpath(targetFolder))
        return fail(QStringLiteral("cannot make the folder %1").arg(targetFolder));
    QTemporaryDir staging(QDir(targetFolder).filePath(QStringLiteral("TableCopy-XXXXXX")));
    if (!staging.isValid())
        return fail(QStringLiteral("cannot make a folder in %1: %2").arg(targetFolder, staging.errorString()));
    const QString staged = QDir(staging.path()).filePath(fileName);
    Attempt a;
    for (int i = 0; i < kAttempts; ++i) {
        a = copyUnderLock(source, fileName, staging.path(), password, lockWaitMs);
        if (a.done && !verifyCopy(staged, password, a.records, &a.error)) {
            a.done = false;
            a.retry = true;
        }
        if (a.done || !a.retry)
            break;
        QString ignored;
        removeTableFiles(staging.path(), fileName, &ignored);
    }
    if (!a.done)
        return fail(a.error);
    QString error;
    if (!moveIntoPlace(staging.path(), targetFolder, fileName, &error))
        return fail(error);
    out.ok = true;
    out.records = a.records;
    return out;
}

} // namespace trovix::printlists
