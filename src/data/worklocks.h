#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace trovix::data {

// The lock files in a station folder that keep the long work flows of a station on one
// computer at a time: the transfer from planning (PT) and the two medication flows
// (MS preparation, MN administration record), which share one file and so exclude
// each other. Other terminals read these files, so their layout is fixed to the byte.
class WorkLocks {
public:
    enum class Kind { PT, MS, MN };
    enum class MedicationPage { Preparation, AdministrationRecord };

    using EventWriter = std::function<void(const QString &text)>;
    using ErrorReporter = std::function<void(const QString &text)>;

    // The holder's name that stands in for a lock file that is empty or cannot be read:
    // someone holds the file (it may be a terminal between creating and writing it),
    // but nobody can say who.
    static QString unknownHolderName() { return QStringLiteral("unbekannt"); }

    void setStationFolder(const QString &folder) { m_stationFolder = folder; }
    QString stationFolder() const { return m_stationFolder; }
    void setTerminalId(const QString &id) { m_terminalId = id; }
    void setLoginName(const QString &name) { m_loginName = name; }
    // The client switch `LockNachweise`; on until a client's settings say otherwise.
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    static bool enabledBySetting(const QString &lockNachweise) { return lockNachweise == QLatin1String("T"); }

    // Receives "... LOCK-Datei (" events (the event log).
    void setEventWriter(EventWriter writer) { m_log = std::move(writer); }
    // Shows the error when a lock file cannot be created (error, 5000 ms).
    void setErrorReporter(ErrorReporter reporter) { m_report = std::move(reporter); }

    // Empty when this terminal now holds the lock (or the locks are switched off, or
    // the file could not be created: then the error has been reported and isHeld()
    // stays false). Otherwise the start of the holder's file: 40 characters for PT,
    // 47 for MS and MN.
    QString acquire(Kind kind);
    // Deletes the lock file only when this terminal's flag is set and the file still
    // carries this terminal's identifier; a file of another terminal stays.
    void release(Kind kind);
    // Every lock of this terminal, as at logout.
    void releaseAll();
    bool isHeld(Kind kind) const;

    static QString fileName(Kind kind);
    static QString programName(Kind kind);
    static QString createFailedText();
    // The content this terminal writes for `kind` now (one line, no line end).
    QString lockLine(Kind kind) const;

    // The login name in a holder text: its first 40 characters without "_".
    static QString holderLoginName(const QString &holderText);
    // What the transfer from planning shows when PT is held elsewhere.
    static QString planningHeldMessage(const QString &holderText);
    // What the medication pages show when the medication lock is held elsewhere.
    static QString medicationHeldMessage(const QString &holderText, MedicationPage page);

private:
    enum class Create { Created, Exists, Failed };
    Create createExclusive(Kind kind);
    QString existingFile(Kind kind) const;
    bool isOwnLine(const QString &line, Kind kind) const;
    QString ownMarker() const;
    void setHeld(Kind kind, bool held);

    QString m_stationFolder;
    QString m_terminalId;
    QString m_loginName;
    bool m_enabled = true;
    bool m_heldPT = false;
    bool m_heldMS = false;
    bool m_heldMN = false;
    EventWriter m_log;
    ErrorReporter m_report;
};

// The maintenance lock of the whole installation: "ZRB_Service.LCK" in the program
// folder, an INI file with the reason and the expected end.
class ServiceLock {
public:
    static QString fileName() { return QStringLiteral("ZRB_Service.LCK"); }
    // The lock file's path (found without regard to case), empty when there is none;
    // for a caller that reads the INI with a reader of its own.
    static QString locate(const QString &programFolder);
    // The message to show before the program ends, or nothing when there is no lock.
    // A lock file that cannot be read still locks; the message then names no reason.
    static std::optional<QString> check(const QString &programFolder);
    static QString message(const QString &reason, const QString &time);
};

// The lock a system utility of the main program sets on one client: "KVLOCK.LCK" in
// the client folder; its presence alone refuses the login by key.
class ClientUtilityLock {
public:
    static QString fileName() { return QStringLiteral("KVLOCK.LCK"); }
    static bool isSet(const QString &clientFolder);
    static QString message();
};

// The file whose removal tells every open dialog to close at logout.
class DialogCloseSignal {
public:
    static QString fileName() { return QStringLiteral("Thread.TXT"); }
    // (Re)writes the file; false when there is no settings folder or it cannot be written.
    static bool arm(const QString &settingsFolder);
    // Deletes the file; true when it is gone afterwards.
    static bool fire(const QString &settingsFolder);
    static bool exists(const QString &settingsFolder);
};

} // namespace trovix::data
