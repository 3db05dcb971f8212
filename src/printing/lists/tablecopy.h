#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace trovix::printlists {

// The files of one Paradox table in `folder`, found without regard to case: the .DB
// itself and its companions (.MB, .PX, .VAL, secondary indexes .Xnn/.Ynn/.XGn/.YGn).
QStringList tableFiles(const QString &folder, const QString &fileName);

// Removes the table `fileName` from `folder` with every file that belongs to it (and a
// journal left beside it); the .DB goes first, so that a removal cut short never leaves
// a table that opens. False when a file stays.
bool removeTableFiles(const QString &folder, const QString &fileName, QString *error);

struct TableCopy {
    bool ok = false;
    // The source table is not there: nothing was copied.
    bool missing = false;
    // The copy's .DB, named `fileName`, in the target folder.
    QString path;
    qint64 records = 0;
    // Why there is no copy, for the log (the engine's words).
    QString error;
};

// Copies the table `fileName` of `sourceFolder`, with the files that belong to it, into
// `targetFolder` under the name `fileName`, replacing an earlier copy there.
//
// The files are read while the table lock that every writer of ours takes is held
// shared, so no write of ours is half in the copy; a journal of an interrupted write that
// could not be undone refuses the copy. A program that does not know that lock
// (Borland's engine) may still write meanwhile: when the table's header or the files'
// sizes changed while they were read, the copy is made again. The copy is made under
// other names, opened and its records counted against the header the source had
// under the lock, and only then takes the place of the earlier one; a copy that fails
// leaves no table of that name in the target folder, never the earlier one.
TableCopy copyTable(const QString &sourceFolder, const QString &fileName, const QString &targetFolder,
                    const QByteArray &password, int lockWaitMs);

} // namespace trovix::printlists
