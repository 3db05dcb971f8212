#pragma once

#include <QString>

namespace trovix::data {

class DatabaseSession;

// The lock files of Borland's engine: its network control file (PDOXUSRS.NET, in the
// folder its users name as their net directory) and the lock files it writes beside the
// tables it has open (PDOXUSRS.LCK, PARADOX.LCK). Their layout is not public, so we
// neither honour nor write them; whether they are there tells support whether a
// program with that engine shares the folders with the terminal.
QStringList bdeLockFilesIn(const QString &folder);

// One event log line on the session's program, client, station and catalogue folders:
// which of those files each holds, or that none does.
QString bdeLockFilesNote(const DatabaseSession &session);

} // namespace trovix::data
