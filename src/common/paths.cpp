/*
 * Resolves a path one part at a time, each step starting from the real name found for the part
 * before it, so one wrongly cased folder does not spoil the rest.
 */
#include "common/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace trovix {

QString findPathNoCase(const QString &base, const QString &relative)
{
    if (base.isEmpty() || !QFileInfo(base).isDir())
        return {};
    QString current = QDir(base).path();
    const QStringList parts = relative.split(QRegularExpression(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (part == u'.' || part == QStringLiteral(".."))
            return {};
        const QDir dir(current);
        // The exact spelling wins and saves listing the folder.
        const QString exact = dir.filePath(part);
        if (QFileInfo::exists(exact)) {
            current = exact;
            continue;
        }
        QString found;
        // Sorting by name makes the choice repeatable when two entries differ only in case.
        const QStringList entries =
            dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &entry : entries) {
            if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                found = entry;
                break;
            }
        }
        if (found.isEmpty())
            return {};
        current = dir.filePath(found);
    }
    return current;
}

} // namespace trovix
