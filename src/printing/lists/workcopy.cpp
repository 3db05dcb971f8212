#include "printing/lists/workcopy.h"

#include "data/paradox/pxfile.h"
#include "printing/lists/listcontext.h"
#include "printing/lists/tablecopy.h"

#include <QDir>

namespace trovix::printlists {

using data::DatabaseSession;

QString consolidationFailedText()
{
    return QStringLiteral("Datenkonsolidierung fehlgeschlagen. Anlegen einer TMP-Datei war nicht möglich.");
}

DatabaseSession::Folder sourceFolderOf(const QString &tableName)
{
    static const QStringList catalogue = {QStringLiteral("PD_LEISTGRUPPEN.DB"), QStringLiteral("PD_LEISTKATALOG.DB"),
                                          QStringLiteral("PD_LEISTPREISE.DB"), QStringLiteral("PD_LSTOPTIONS.DB"),
                                          QStringLiteral("PD_QUALIFIKATIONEN.DB")};
    return catalogue.contains(tableName.toUpper()) ? DatabaseSession::Folder::Catalogue : DatabaseSession::Folder::Station;
}

WorkCopy consolidate(const ListContext &context, const QString &tableName)
{
    WorkCopy out;
    const QString work = context.session->folder(DatabaseSession::Folder::Work);
    out.path = QDir(work).filePath(tableName);
    auto failed = [&](const QString &why) {
        context.writeLog(QStringLiteral("Datenkonsolidierung ") + tableName + QStringLiteral(": ") + why);
        context.error(consolidationFailedText(), 5000);
        return out;
    };
    if (work.isEmpty() || !DatabaseSession::isPlainName(tableName))
        return failed(QStringLiteral("no work folder, or no plain table name"));
    const QString source = context.session->folder(sourceFolderOf(tableName));
    const TableCopy copy = copyTable(source, tableName, work, context.session->password(),
                                     data::paradox::kDefaultLockWaitMs);
    if (copy.missing)
        return out;
    if (!copy.ok)
        return failed(copy.error);
    out.made = true;
    out.path = copy.path;
    return out;
}

} // namespace trovix::printlists
