/*
 * Looks for three fixed file names in a folder and turns the result for a session's folders into
 * one line of text. Only the presence of a file counts; none is opened here.
 */
#include "data/bdelockfiles.h"

#include "data/paradox/pxfile.h"
#include "data/session.h"

#include <QStringList>

namespace trovix::data {

QStringList bdeLockFilesIn(const QString &folder)
{
    QStringList found;
    if (folder.isEmpty())
        return found;
    // The result carries the names as spelled here, not as found on disk.
    for (const char *name : {"PDOXUSRS.NET", "PDOXUSRS.LCK", "PARADOX.LCK"})
        if (!paradox::PxFile::findFile(folder, QString::fromLatin1(name)).isEmpty())
            found << QString::fromLatin1(name);
    return found;
}

QString bdeLockFilesNote(const DatabaseSession &session)
{
    using Folder = DatabaseSession::Folder;
    const std::pair<Folder, const char *> folders[] = {{Folder::Program, "Programmordner"},
                                                       {Folder::Client, "Mandantenordner"},
                                                       {Folder::Station, "Stationsordner"},
                                                       {Folder::Catalogue, "Katalogordner"}};
    QStringList parts;
    QStringList seen;
    for (const auto &[kind, label] : folders) {
        const QString path = session.folder(kind);
        // Folders may share one path. If client and station are the same, only "Mandantenordner"
        // appears, as the first label in the table wins; a folder without a path is left out.
        if (path.isEmpty() || seen.contains(path))
            continue;
        seen << path;
        const QStringList found = bdeLockFilesIn(path);
        parts << QStringLiteral("%1 %2").arg(QString::fromLatin1(label),
                                             found.isEmpty() ? QStringLiteral("keine") : found.join(QStringLiteral(", ")));
    }
    return QStringLiteral("BDE-Sperrdateien: ") + parts.join(QStringLiteral("; "));
}

} // namespace trovix::data
