#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>

namespace trovix::nursecall {

// What can go wrong with the protocol file while the idle screen waits for calls.
enum class Fault {
    FolderMissing,
    FileMissing,
    Unreadable,
    Locked,
    CutShort,
    Garbage,     // the room field of the last record holds no number
    NoAnswer,    // the share has not answered a size query or a read for a while
};

// The event log line of a fault; `detail` names the file and what was found.
QString faultText(Fault fault, const QString &detail);

// Puts a fault into the log at most once per kind and hour: a protocol folder that has
// gone stays gone for hours, and a line every second would bury everything else. The
// hour counts from the line last written for that kind, by the terminal's clock.
class FaultLog {
public:
    using Sink = std::function<void(const QString &line)>;

    explicit FaultLog(Sink sink = {}) : m_sink(std::move(sink)) {}
    void setSink(Sink sink) { m_sink = std::move(sink); }

    // True when the line was handed to the sink.
    bool report(Fault fault, const QString &detail);

private:
    Sink m_sink;
    QHash<int, QDateTime> m_lastWritten;
};

// A sink into the event log of the program folder, where the terminal's lines go while
// nobody is logged in (and the idle screen, and so the watch, only runs then): client,
// station and user stay empty.
FaultLog::Sink programFolderLog(const QString &programFolder, const QString &versionText,
                                const QString &terminalId);

} // namespace trovix::nursecall
