/*
 * Writes the whole demo installation to disk: general files first, then the client folder, each
 * station folder below it, and finally the builders that add to what is already there. The table
 * builders hand named rows and a definition to createTable, which checks the fields, deals with an
 * existing table, writes all records at once and adds indexes. Steps run in a fixed order and the
 * first failure ends the run with its message in error, leaving what was written before in place.
 */
#include "demotree.h"
#include "demotree/common.h"

#include "data/paradox/pxfile.h"
#include "data/paradox/pxtable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace trovix::demo {

using data::Record;

namespace {

// Removes a table with every file that belongs to it. Secondary indexes of another
// tool would describe the old records, so they go too.
bool removeTableFiles(const QString &folder, const QString &fileName, QString *error)
{
    // Besides the table itself this covers memo, key, validity and view files and numbered indexes
    // such as X01 or YG0. The anchors keep other files with the same base name, for example a
    // .txt, from being deleted.
    static const QRegularExpression companions(QStringLiteral("^(DB|MB|PX|TRJ|VAL|TV|[XY][0-9A-F]{2}|[XY]G[0-9A-F])$"),
                                               QRegularExpression::CaseInsensitiveOption);
    const QString base = QFileInfo(fileName).completeBaseName();
    const QDir dir(folder);
    // The list of names is complete before the loop starts, so removing files does not disturb it.
    for (const QString &entry : dir.entryList(QDir::Files)) {
        const QFileInfo info(entry);
        if (info.completeBaseName().compare(base, Qt::CaseInsensitive) != 0
            || !companions.match(info.suffix()).hasMatch())
            continue;
        if (!QFile::remove(dir.filePath(entry)))
            return fail(error, QStringLiteral("cannot remove %1").arg(dir.filePath(entry)));
    }
    return true;
}

// Turns name and value pairs into a record in field order. Fields the row does not mention keep a
// default Value, a repeated name takes the last value, and out is only written when every name was
// found.
bool recordFromNamedRow(const data::FieldList &fields, const NamedRow &row, const QString &table, Record *out,
                        QString *error)
{
    Record record(fields.size());
    for (const auto &[name, value] : row) {
        const int index = data::indexOfField(fields, name);
        // A misspelt field name stops the build here instead of silently losing the value.
        if (index < 0)
            return fail(error, QStringLiteral("%1 has no field %2").arg(table, name));
        record[index] = value;
    }
    *out = record;
    return true;
}

} // namespace

// Building and searching for existing tables both go through this list, so a new station has to be
// added only here to be covered by both.
QList<int> demoStations()
{
    return {1, 2};
}

QString clientFolder(const QString &root, int enr)
{
    // The program folder of the main program ends with a backslash and the client
    // number is appended without a separator: a subfolder named by the number.
    return QDir(root).filePath(QString::number(enr));
}

// Stations lie inside the client's folder: client 1 and station 2 give root/1/2.
QString stationFolder(const QString &root, int enr, int inr)
{
    return QDir(clientFolder(root, enr)).filePath(QString::number(inr));
}

// Creates one table and fills it. The path is added to created only after the rows and indexes are
// written, so the list names finished tables.
bool createTable(const QString &folder, const TableDef &def, const QList<NamedRow> &rows,
                 const DemoTreeOptions &options, QString *error, QStringList *created)
{
    data::FieldList fields;
    QString why;
    // Parsing comes before any change on disk, so a faulty definition cannot cost an existing
    // table its files.
    if (!data::parseFieldList(def.fields, &fields, &why))
        return fail(error, QStringLiteral("%1: %2").arg(def.fileName, why));
    if (!ensureFolder(folder, error))
        return false;
    // Without the replace option an existing table is an error; with it, the table goes together
    // with its companion files before the new one is made.
    if (!data::paradox::PxFile::findFile(folder, def.fileName).isEmpty()) {
        if (!options.replace)
            return fail(error, QStringLiteral("%1 exists already in %2").arg(def.fileName, folder));
        if (!removeTableFiles(folder, def.fileName, error))
            return false;
    }
    data::paradox::CreateOptions create;
    create.keyFields = def.keyFields;
    create.blockSizeKiB = def.blockSizeKiB;
    create.codePage = 1252;
    create.password = options.password;
    if (!data::PxTable::create(folder, def.fileName, fields, create, &why))
        return fail(error, why);

    const QString path = QDir(folder).filePath(def.fileName);
    data::paradox::PxFile file;
    if (!file.open(path, true, options.password, &why))
        return fail(error, why);
    // One write for the whole table: a tree of many tables is built in seconds.
    QList<Record> records;
    records.reserve(rows.size());
    // Every row is converted before the first is inserted, so a bad name in the last row still
    // leaves the table without records.
    for (const NamedRow &row : rows) {
        Record record;
        if (!recordFromNamedRow(fields, row, def.fileName, &record, error))
            return false;
        records.append(std::move(record));
    }
    if (!file.insertMany(records, &why))
        return fail(error, QStringLiteral("%1: %2").arg(def.fileName, why));
    // createIndex works from the path and not from this object, so the file is closed before the
    // indexes are built.
    file.close();
    // The engine keeps no index of an encrypted table (it would refuse every write to
    // it), so an installation with a table password gets its tables without them.
    if (options.password.isEmpty()) {
        for (const IndexDef &index : def.indexes) {
            data::paradox::SecondaryIndexOptions o;
            o.name = index.name;
            o.fields = index.fields;
            o.descending = index.descending;
            if (!data::paradox::PxFile::createIndex(path, o, nullptr, &why))
                return fail(error, why);
        }
    }
    // Callers that do not need the list may pass null.
    if (created)
        created->append(path);
    return true;
}

bool buildClient(const QString &root, int enr, const DemoTreeOptions &options, QString *error, QStringList *created)
{
    const QString folder = clientFolder(root, enr);
    return buildStationTables(folder, options, error, created) && buildResidentTables(folder, options, error, created)
           && buildAttendanceTables(folder, options, error, created);
}

// The order matters: the care plan edits and appends to the resident catalogue made just before
// it, and the reports add their cancellations to those of the protocols.
bool buildStation(const QString &root, int enr, int inr, const DemoTreeOptions &options, QString *error,
                  QStringList *created)
{
    const QString folder = stationFolder(root, enr, inr);
    return buildResidentStationTables(folder, inr, options, error, created)
           && buildServiceTables(folder, options, error, created)
           && buildCatalogueTables(folder, inr, options, error, created)
           && buildCarePlanTables(folder, inr, options, error, created)
           && buildProtocolTables(folder, inr, options, error, created)
           && buildReportTables(folder, inr, options, error, created);
}

// Without the replace option a second run over the same root stops at the first table it finds
// there.
bool buildDemoTree(const QString &root, const DemoTreeOptions &options, QString *error, QStringList *created)
{
    if (!writeInstallationFiles(root, options, error, created) || !writePictures(root, error, created)
        || !writeHelpPages(root, error, created))
        return false;
    if (!buildProgramFolder(root, options, error, created) || !buildClient(root, kDemoClient, options, error, created))
        return false;
    // The client's own tables exist by now, and all stations are finished before the builders
    // below add to them.
    for (int inr : demoStations()) {
        if (!buildStation(root, kDemoClient, inr, options, error, created))
            return false;
    }
    // The medication builder makes the station's doctor's orders; the printing builder
    // and the appointments builder add orders of their own to them, so they come after it.
    if (!buildMedicationTables(root, kDemoClient, options, error, created))
        return false;
    if (!buildPrintingTables(root, kDemoClient, options, error, created))
        return false;
    if (!buildMessageTables(root, options, error, created))
        return false;
    if (!buildAppointmentTables(root, options, error, created))
        return false;
    // The notes come last, so they are written only for a tree that was built completely.
    return writeDemoNotes(root, options, error, created);
}

// Lists the tables in the root, the client folder and the station folders, without descending into
// other subfolders. A folder that does not exist contributes nothing, so an empty result also fits
// a root that was never built.
QStringList existingTables(const QString &root)
{
    QStringList folders = {root, clientFolder(root, kDemoClient)};
    for (int inr : demoStations())
        folders << stationFolder(root, kDemoClient, inr);
    QStringList found;
    for (const QString &folder : folders) {
        const QDir dir(folder);
        for (const QString &entry : dir.entryList(QDir::Files)) {
            // Only the .DB file counts, in upper or lower case, so a table appears once and not
            // once per companion file.
            if (QFileInfo(entry).suffix().compare(QStringLiteral("DB"), Qt::CaseInsensitive) == 0)
                found << dir.filePath(entry);
        }
    }
    return found;
}

} // namespace trovix::demo
