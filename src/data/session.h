#pragma once

#include "data/memtable.h"
#include "data/paradox/pxtable.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace trovix::data {

// The one database session of the terminal ("KurvDB"): where the shared tables lie,
// the table password, and every table and work table that is open, so that logout and
// shutdown can close them all at once.
//
// The folders of the client and the station are built from numbers that come from the
// command line and the tables; only plain folder names are taken, so that no such
// number can lead a path out of the shared tree.
class DatabaseSession {
public:
    enum class Folder { Program, Client, Station, Catalogue, Work };
    enum class InitResult {
        Ready,              // session active, GP_UserKey present
        EnvironmentFailed,  // the message has been shown; the program must end
        UserKeyMissing,     // the message has been shown; the start-up abort flag is to be set
    };

    // Receives every message of the session (all are errors) with its close time.
    using MessageSink = std::function<void(const QString &text, int closeMs)>;
    // Receives the engine's own (English) text of a table that could not be opened;
    // the user sees a German message instead, this is for the event log.
    using EngineLog = std::function<void(const QString &line)>;

    static QString name() { return QStringLiteral("KurvDB"); }

    // A single folder or file name: not empty, no separator, no drive, not "." or "..",
    // no control characters.
    static bool isPlainName(const QString &text);
    // `name` inside `parent`, matched without regard to case (the tree comes from
    // Windows); the path with `name` as given when nothing matches.
    static QString childPath(const QString &parent, const QString &name);

    void setProgramFolder(const QString &folder) { m_programFolder = folder; }
    void setWorkFolder(const QString &folder) { m_workFolder = folder; }
    // Client folder := program folder + client number; clears the station. False, and
    // nothing changed, when the number is not a plain folder name.
    bool setClient(const QString &enr);
    // Station folder := client folder + station number. False for an unplain number or
    // when no client is set.
    bool setStation(const QString &inr);
    // The station whose folder holds the service catalogue when the client shares one;
    // empty to follow the station folder.
    bool setCatalogueStation(const QString &inr);
    QString folder(Folder kind) const;

    // The client's "EventLog" folder, created when missing; empty when there is no
    // client or the folder cannot be made.
    QString prepareEventLogFolder() const;

    // The password of the installation's tables, read by the caller from its settings.
    void setPassword(const QByteArray &password) { m_password = password; }
    const QByteArray &password() const { return m_password; }
    // How long an open table waits for another program's lock (installation setting).
    void setLockWait(int milliseconds) { m_lockWaitMs = milliseconds; }

    // What a nurse is told about an engine error (which goes to the event log as it is):
    // German, naming the table, saying what to do.
    static QString userText(const QString &engineError);
    // Whether a write was refused because another writer changed or removed the record
    // since it was read (the caller reads it again instead of retrying), or because
    // another user holds the record's lock right now.
    static bool isRecordChanged(const QString &engineError);
    static bool isRecordLocked(const QString &engineError);
    void setMessageSink(MessageSink sink) { m_sink = std::move(sink); }
    void setEngineLog(EngineLog log) { m_engineLog = std::move(log); }

    // Before every login and for the maintenance run.
    InitResult initialise();
    bool isActive() const { return m_active; }

    static QString environmentFailedText();
    static QString userKeyMissingText();
    // "Die Datei %s wurde nicht gefunden. Abbruch!" with the name of the table's content.
    static QString missingFileText(const QString &contentName);
    // A table that is there but cannot be opened (damaged, locked, no rights): what
    // the user is told, with what to do.
    static QString cannotOpenText(const QString &contentName);
    // A table that opened but could not be read through (cut short, a broken block):
    // the engine's text goes to the event log, and the user is told as for a table
    // that cannot be opened, since to him it is the same damage.
    QString unreadableText(const QString &fileName, const QString &engineError, const QString &contentName = {}) const;
    static QString notActiveText();

    // Readers that never write open read-only: they need no right to write the file.
    enum class Access { ReadWrite, ReadOnly };

    struct Opened {
        std::shared_ptr<PxTable> table;  // null when not opened
        bool missing = false;            // the file is not there: the caller reports or skips
        QString message;                 // for the user: missingFileText() or cannotOpenText()
        QString engineError;             // the engine's own text when the open failed
        explicit operator bool() const { return table != nullptr; }
    };
    // Tests that the file exists, opens it with the table password and keeps it on the
    // list that closeAll() closes. `contentName` names the table in the missing-file text.
    Opened openTable(Folder kind, const QString &fileName, const QString &contentName = {},
                     Access access = Access::ReadWrite);

    // A short look-up: opens a table of its own, hands it to `read`, and closes it
    // before returning. False (with the reason) when it could not be opened.
    bool lookup(Folder kind, const QString &fileName, const std::function<void(PxTable &)> &read,
                QString *message = nullptr, const QString &contentName = {}, Access access = Access::ReadWrite);

    // The in-memory work table of that name, made on first use; it stays with the
    // session and is closed (rows and indexes dropped) by closeAll().
    std::shared_ptr<MemTable> workTable(const QString &name);

    // Closes every table opened through the session and every work table, then the
    // session itself. At logout and at shutdown.
    void closeAll();

private:
    bool prepareEnvironment() const;
    void copyUserKeyFromSource() const;
    bool userKeyPresent() const;
    void say(const QString &text, int closeMs) const;
    void logEngineError(const QString &fileName, const QString &error) const;

    QString m_programFolder;
    QString m_workFolder;
    QString m_clientFolder;
    QString m_stationFolder;
    QString m_catalogueFolder;
    QByteArray m_password;
    int m_lockWaitMs = paradox::kDefaultLockWaitMs;
    MessageSink m_sink;
    EngineLog m_engineLog;
    bool m_active = false;
    std::vector<std::weak_ptr<PxTable>> m_tables;
    QMap<QString, std::shared_ptr<MemTable>> m_workTables;
};

} // namespace trovix::data
