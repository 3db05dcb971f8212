#pragma once

#include <QByteArray>
#include <QString>

namespace trovix::nursecall {

// What a look at the protocol file found. These functions touch the file system and
// may wait as long as a share takes to answer: the watch calls them off the user
// interface thread.
struct ProtocolCheck {
    enum class Outcome {
        Found,          // the file is there (lookUpProtocolFile): nothing was read
        Unchanged,      // the size is the last known one: nothing was read
        FolderMissing,  // the folder is not there (or is no folder)
        FileMissing,
        Unreadable,     // there, but not a plain file, or the system refused it
        Locked,         // a writer holds the file or its last record
        CutShort,       // shorter than one record
        Record,         // `record` holds the last record
    };
    Outcome outcome = Outcome::FileMissing;
    qint64 size = -1;     // bytes; -1 while the file is not found
    QByteArray record;    // CallRecord::kLength bytes with Outcome::Record
    QString path;         // the file as found on disk
    QString error;        // the system's word on Unreadable and Locked
};

// The file as the folder holds it: `path` itself, or else the one entry of its folder
// whose name differs only in letter case ("130305.LOG" for "130305.log": the nurse-call
// systems write on Windows, where that is one name). Empty when neither is there.
QString locateProtocolFile(const QString &path);

// Whether the file is there, and its size: Found, FolderMissing, FileMissing or
// Unreadable (no plain file, or the folder refused the question). Reads nothing.
ProtocolCheck lookUpProtocolFile(const QString &path);

// The size query: Unchanged when the file's size is `lastKnownSize`; otherwise the
// last record is read (readLastRecord). A missing file reports size -1.
ProtocolCheck checkProtocolFile(const QString &path, qint64 lastKnownSize);

// Opens the file without waiting for anyone, seeks to 35 bytes before its end and reads
// 34: never more, however large the file has grown.
ProtocolCheck readLastRecord(const QString &path);

} // namespace trovix::nursecall
