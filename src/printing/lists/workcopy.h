#pragma once

#include "data/session.h"

#include <QString>

namespace trovix::printlists {

struct ListContext;

// The station table a list works on, copied afresh into the work folder.
struct WorkCopy {
    // A fresh copy is there: the list opens `path`.
    bool made = false;
    // Work folder + "/" + table name, whether made or not.
    QString path;
};

// "Datenkonsolidierung fehlgeschlagen. Anlegen einer TMP-Datei war nicht möglich."
QString consolidationFailedText();

// The folder a table is copied from: the catalogue folder for the five catalogue
// tables, the station folder for every other.
data::DatabaseSession::Folder sourceFolderOf(const QString &tableName);

// The consolidation step of every list: a consistent copy of the station's table
// `tableName` (see copyTable) in the work folder, never the live table. When the
// station has no such table nothing is copied and nothing is said; when the copy fails
// the nurse is told (consolidationFailedText, 5000 ms) and the reason goes to the log.
// Either way an earlier copy is gone, so that a list never shows an old copy as the
// current table: it finds none and says that the table is missing.
WorkCopy consolidate(const ListContext &context, const QString &tableName);

} // namespace trovix::printlists
