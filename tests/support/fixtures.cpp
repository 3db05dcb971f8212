/*
 * Helpers that find and copy the sample tables, build tables from a field list, read them back and
 * run command-line tools. The sample paths all start from fixturesDir(), so one setting moves them
 * together. Failures come back as false, an empty result, a negative number or a marker text, and
 * makeTable() and readAll() also log the reason with qWarning, which fails a test that treats
 * warnings as errors.
 */
#include "fixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

namespace trovix::test {

// The environment is read on each call and wins over the path compiled in; a variable set to
// nothing counts as not set.
QString fixturesDir()
{
    const QString fromEnvironment = qEnvironmentVariable("TROVIX_FIXTURES_DIR");
    return fromEnvironment.isEmpty() ? QStringLiteral(TROVIX_FIXTURES_DIR) : fromEnvironment;
}

bool haveFixtures()
{
    // One file every sample set has: a folder that exists but lacks it is no sample set.
    return QFileInfo(QDir(fixturesDir()).filePath(QStringLiteral("db/CUSTOMER.DB"))).isFile();
}

// Shows the folder as an absolute path, since a relative setting would not tell where the search
// took place.
QString missingFixturesNote()
{
    return QStringLiteral("Borland sample tables not found in %1: set the environment variable "
                          "TROVIX_FIXTURES_DIR or the CMake cache entry TROVIX_FIXTURES_DIR to their folder")
        .arg(QDir::cleanPath(QDir(fixturesDir()).absolutePath()));
}

QString fixturePath(const QString &relative)
{
    return QDir(fixturesDir()).filePath(relative);
}

// Companions are found by base name in any case, so CUSTOMER.DB also brings customer.mb. The
// result is empty when a copy fails or no file of that exact name exists.
QString copyFixture(const QString &relative, const QString &folder)
{
    const QFileInfo source(fixturePath(relative));
    const QString base = source.completeBaseName();
    const QStringList siblings = source.dir().entryList(QDir::Files);
    QString copied;
    for (const QString &name : siblings) {
        if (QFileInfo(name).completeBaseName().compare(base, Qt::CaseInsensitive) != 0)
            continue;
        const QString target = QDir(folder).filePath(name);
        // QFile::copy does not overwrite, so an earlier copy has to go first.
        QFile::remove(target);
        if (!QFile::copy(source.dir().filePath(name), target))
            return {};
        // A copy inherits the permissions of its source, so one made from a read-only sample could
        // not be written to.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        if (name == source.fileName())
            copied = target;
    }
    return copied;
}

// Stops at the first failure and leaves what was copied so far. A file already present in the
// target counts as a failure, because QFile::copy does not replace it.
bool copyTree(const QString &from, const QString &to)
{
    const QDir source(from);
    if (!source.exists() || !QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = QDir(to).filePath(source.relativeFilePath(path));
        // Parent folders are made for files too, so the copy does not depend on a folder being
        // listed before its contents.
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target))
                return false;
        } else if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(path, target)) {
            return false;
        }
    }
    return true;
}

// Creates the table, then opens it again as a PxFile to insert the rows. When opening or inserting
// fails, the newly created file stays in the folder.
bool makeTable(const QString &folder, const QString &fileName, const QString &fields,
               const QList<data::Record> &rows, int keyFields)
{
    data::FieldList list;
    QString error;
    if (!data::parseFieldList(fields, &list, &error)) {
        qWarning("field list: %s", qPrintable(error));
        return false;
    }
    data::paradox::CreateOptions options;
    options.keyFields = keyFields;
    if (!data::PxTable::create(folder, fileName, list, options, &error)) {
        qWarning("create: %s", qPrintable(error));
        return false;
    }
    data::paradox::PxFile file;
    if (!file.open(QDir(folder).filePath(fileName), true, {}, &error)) {
        qWarning("open: %s", qPrintable(error));
        return false;
    }
    // In one write: each write waits for the disk, and tests make tables of thousands.
    if (!file.insertMany(rows, &error)) {
        qWarning("insert: %s", qPrintable(error));
        return false;
    }
    return true;
}

QStringList sampleTables()
{
    QStringList tables;
    QDirIterator it(fixturesDir(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String(".db"), Qt::CaseInsensitive))
            tables.append(QDir(fixturesDir()).relativeFilePath(path));
    }
    // QDirIterator promises no order; sorting keeps the list the same from run to run.
    tables.sort();
    return tables;
}

// Moves the cursor of the caller's table. A failed step ends the loop just as the last record
// does, so lastError() is the place to tell them apart.
QList<data::Record> walk(data::PxTable &table)
{
    QList<data::Record> out;
    for (bool more = table.first(); more; more = table.next())
        out.append(table.record());
    return out;
}

QList<data::Record> readAll(const QString &folder, const QString &fileName, const QByteArray &password)
{
    data::PxTable table;
    QList<data::Record> out;
    data::PxTable::OpenOptions options;
    options.password = password;
    if (!table.open(folder, fileName, options)) {
        qWarning("open: %s", qPrintable(table.lastError()));
        return out;
    }
    for (bool ok = table.first(); ok && !table.eof(); ok = table.next())
        out.append(table.record());
    // Records read before an error are still returned, so a short list may come with this warning.
    if (!table.lastError().isEmpty())
        qWarning("read: %s", qPrintable(table.lastError()));
    return out;
}

// Negative results are the helper's own: -1 not started within 10 seconds, -2 not finished within
// 120, -3 crashed. With -1 and -2 the output arrays stay untouched.
int runTool(const QString &program, const QStringList &arguments, QByteArray *out, QByteArray *err,
            const QByteArray &input)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForStarted(10000))
        return -1;
    if (!input.isEmpty())
        p.write(input);
    // Gives the tool its end of input; one that reads to the end would otherwise wait until the
    // time limit.
    p.closeWriteChannel();
    if (!p.waitForFinished(120000)) {
        p.kill();
        return -2;
    }
    if (out)
        *out = p.readAllStandardOutput();
    if (err)
        *err = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -3;
}

// The marker keeps an unreadable file apart from an empty one.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

// Replaces existing content. The result of mkpath is not checked because open() fails anyway
// without the folder.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString tableToolPath() { return QStringLiteral(TROVIX_TABLE_TOOL); }
QString demoToolPath() { return QStringLiteral(TROVIX_DEMO_TOOL); }

} // namespace trovix::test
