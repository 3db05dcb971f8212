#pragma once

#include "nursecall/faultlog.h"
#include "nursecall/nursecallsettings.h"
#include "nursecall/offthread.h"
#include "nursecall/protocolfile.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class QFileSystemWatcher;

namespace trovix::nursecall {

// Watches the nurse-call system's protocol file while the idle screen is shown and
// tells what its last record says. The idle screen calls start() when it is shown,
// pause() and resume() around the tablet login dialog, and stop() when it is removed
// at login.
//
// On a local disk the folder and the file are watched, and a check follows 1000 ms
// after a notification (further notifications within that second join it). On a
// network share, and wherever the watch cannot be set up, the file's size is polled
// every second instead: a watch here hears nothing of what the nurse-call server
// writes. Every size query and read runs off the user interface thread, so a share
// that stops answering freezes nothing; only the answers come back to this thread.
class NurseCallWatch : public QObject {
    Q_OBJECT

public:
    using SettingsSource = std::function<NurseCallSettings()>;
    // Both run off the user interface thread.
    using NetworkTest = std::function<bool(const QString &folder)>;
    using FileCheck = std::function<ProtocolCheck(const QString &path, qint64 lastKnownSize)>;

    struct Options {
        SettingsSource settings;      // asked at every start and every notification
        FaultLog::Sink log;           // one line per kind of fault and hour
        NetworkTest isNetworkMount;   // empty: nursecall::isNetworkMount
        FileCheck checkFile;          // empty: checkProtocolFile
        int checkDelayMs = 1000;      // from a notification to the check
        int pollIntervalMs = 1000;    // size queries where nothing can be watched
        int noAnswerMs = 5000;        // a share silent this long goes into the log
    };

    enum class State {
        Off,          // never started, stopped, or the display flag was off at the start
        Starting,     // looking for the file
        NotWatching,  // the file was not there when the idle screen was shown
        Watching,     // notifications of the folder and the file
        Polling,      // a size query every second
        Paused,       // the tablet login dialog is open
    };

    explicit NurseCallWatch(Options options, QObject *parent = nullptr);
    ~NurseCallWatch() override;

    void start();
    void pause();
    void resume();
    void stop();

    State state() const { return m_state; }
    // The display flag: the settings' LRUse as it stands now.
    bool displayOn() const;
    // Bytes; 0 at program start, -1 for a missing file. Kept for the whole run, with
    // the file it belongs to: the first look at another file (the next day's) reads it.
    qint64 lastKnownSize() const { return m_lastKnownSize; }
    // The file of the last notification (or start).
    QString currentPath() const { return m_currentPath; }
    // The folder last given to the watch; empty until a start found the file.
    QString watchedFolder() const { return m_watchFolder; }
    // A check is waiting for its timer, or a look at the file is under way.
    bool checkPending() const;
    ProtocolCheck::Outcome lastOutcome() const { return m_lastOutcome; }

Q_SIGNALS:
    void callOpened(const QString &room);
    void callCleared();
    // A look at the file was answered and taken in.
    void checked();

private:
    struct Inspection {
        ProtocolCheck found;
        bool network = false;
    };

    QString buildPath() const;
    bool waitForWorker(std::function<void()> again);
    void submit(OffThread::Job job, const QString &path);
    void runQueued();
    void inspect(bool forResume);
    void inspected(quint64 generation, bool forResume, const Inspection &result);
    void check();
    void took(quint64 generation, const QString &path, const ProtocolCheck &result);
    void activate(bool network);
    void deactivate();
    void notified();
    void followFile(const QString &path);
    void reportFault(const ProtocolCheck &result);
    void noAnswer();

    Options m_options;
    FaultLog m_faults;
    OffThread *m_worker = nullptr;
    QPointer<QFileSystemWatcher> m_watcher;
    QTimer m_checkTimer;
    QTimer m_pollTimer;
    QTimer m_noAnswerTimer;
    std::function<void()> m_queued;   // the one look that waits for the worker
    QString m_askedPath;              // what the worker was last asked about

    State m_state = State::Off;
    quint64 m_generation = 0;         // answers of an earlier start are dropped
    bool m_paused = false;
    bool m_inspecting = false;        // a search for the file is on its way
    qint64 m_lastKnownSize = 0;
    QString m_lastKnownPath;          // the file that size is of
    QString m_currentPath;
    QString m_watchFolder;
    ProtocolCheck::Outcome m_lastOutcome = ProtocolCheck::Outcome::Unchanged;
};

} // namespace trovix::nursecall
