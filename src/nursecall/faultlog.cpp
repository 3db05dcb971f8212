/*
 * Words the faults of the protocol file as log lines and holds back repeats. report() looks up
 * when the same kind was last let through and passes the new line to the sink once an hour has
 * gone by. programFolderLog() builds a sink that writes to the event log.
 */
#include "nursecall/faultlog.h"

#include "common/clock.h"
#include "data/eventlog.h"

#include <memory>

namespace trovix::nursecall {

namespace {
constexpr qint64 kQuietSeconds = 60 * 60;
}

QString faultText(Fault fault, const QString &detail)
{
    QString what;
    switch (fault) {
    case Fault::FolderMissing:
        what = QStringLiteral("Verzeichnis der Protokolldatei nicht gefunden");
        break;
    case Fault::FileMissing:
        what = QStringLiteral("Protokolldatei nicht gefunden");
        break;
    case Fault::Unreadable:
        what = QStringLiteral("Protokolldatei nicht lesbar");
        break;
    case Fault::Locked:
        what = QStringLiteral("Protokolldatei gesperrt");
        break;
    case Fault::CutShort:
        what = QStringLiteral("Protokolldatei kürzer als ein Datensatz");
        break;
    case Fault::Garbage:
        what = QStringLiteral("Zimmernummer im letzten Datensatz ungültig");
        break;
    case Fault::NoAnswer:
        what = QStringLiteral("Speicherort der Protokolldatei antwortet nicht");
        break;
    }
    return QStringLiteral("Lichtruf: ") + what + QStringLiteral(" (") + detail + u')';
}

bool FaultLog::report(Fault fault, const QString &detail)
{
    const QDateTime now = Clock::instance().now();
    // Looked up by kind alone: another file with the same fault within the hour is held back too.
    const auto last = m_lastWritten.constFind(int(fault));
    // A clock set back counts as an hour gone by: better a line too many than none.
    if (last != m_lastWritten.cend()) {
        // After a line at 10:00, one at 10:59:59 is dropped and one at 11:00:00 goes through.
        const qint64 since = last->secsTo(now);
        if (since >= 0 && since < kQuietSeconds)
            return false;
    }
    // Only lines let through move the time; if dropped ones did, a lasting fault would never be
    // logged again.
    m_lastWritten.insert(int(fault), now);
    if (m_sink)
        m_sink(faultText(fault, detail));
    return true;
}

FaultLog::Sink programFolderLog(const QString &programFolder, const QString &versionText, const QString &terminalId)
{
    // Shared, because a std::function must be copyable: the log lives as long as any copy of the
    // sink.
    auto log = std::make_shared<data::EventLog>();
    data::EventLog::Identity identity;
    identity.folder = programFolder;
    identity.versionText = versionText;
    identity.terminalId = terminalId;
    log->setIdentity(identity);
    return [log](const QString &line) { log->writeWithoutLogin(line); };
}

} // namespace trovix::nursecall
