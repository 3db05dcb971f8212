#include "nursecall/nursecallwatch.h"

#include "common/clock.h"
#include "nursecall/callrecord.h"
#include "nursecall/mountkind.h"
#include "nursecall/protocolname.h"

#include <QFileSystemWatcher>

namespace trovix::nursecall {

namespace {

using Outcome = ProtocolCheck::Outcome;

QString withError(const ProtocolCheck &result)
{
    return result.error.isEmpty() ? result.path : result.path + QStringLiteral(": ") + result.error;
}

} // namespace

NurseCallWatch::NurseCallWatch(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_faults(m_options.log)
{
    if (!m_options.isNetworkMount)
        m_options.isNetworkMount = &isNetworkMount;
    if (!m_options.checkFile)
        m_options.checkFile = &checkProtocolFile;
    m_worker = new OffThread(this);

    m_checkTimer.setSingleShot(true);
    m_checkTimer.setInterval(m_options.checkDelayMs);
    connect(&m_checkTimer, &QTimer::timeout, this, &NurseCallWatch::check);
    m_pollTimer.setInterval(m_options.pollIntervalMs);
    connect(&m_pollTimer, &QTimer::timeout, this, [this] {
        m_currentPath = buildPath();
        check();
    });
    m_noAnswerTimer.setInterval(m_options.noAnswerMs);
    connect(&m_noAnswerTimer, &QTimer::timeout, this, &NurseCallWatch::noAnswer);
}

NurseCallWatch::~NurseCallWatch() = default;

bool NurseCallWatch::displayOn() const
{
    return m_options.settings && m_options.settings().use;
}

bool NurseCallWatch::checkPending() const
{
    return m_checkTimer.isActive() || m_worker->busy() || m_queued;
}

QString NurseCallWatch::buildPath() const
{
    if (!m_options.settings)
        return {};
    return protocolFilePath(m_options.settings(), Clock::instance().today());
}

// ---------------------------------------------------------------------------------
// The idle screen's hooks

void NurseCallWatch::start()
{
    ++m_generation;
    deactivate();
    m_checkTimer.stop();
    m_queued = nullptr;
    m_paused = false;
    m_inspecting = false;
    if (!displayOn()) {
        m_state = State::Off;
        return;
    }
    m_currentPath = buildPath();
    // No folder or no name: the file cannot exist, nothing is watched.
    if (m_currentPath.isEmpty()) {
        m_state = State::NotWatching;
        return;
    }
    m_state = State::Starting;
    inspect(false);
}

void NurseCallWatch::pause()
{
    // The watch stops hearing; a check already on its way still shows what it finds.
    m_paused = true;
    deactivate();
    if (m_state != State::Off)
        m_state = State::Paused;
}

void NurseCallWatch::resume()
{
    if (!m_paused)
        return;
    m_paused = false;
    // The search for the file has not come back yet: its answer sets the watch up.
    if (m_inspecting) {
        m_state = State::Starting;
        return;
    }
    if (!displayOn() || m_watchFolder.isEmpty()) {
        if (m_state == State::Paused)
            m_state = State::NotWatching;
        return;
    }
    m_currentPath = buildPath();
    m_state = State::Starting;
    inspect(true);
}

void NurseCallWatch::stop()
{
    ++m_generation;
    deactivate();
    m_checkTimer.stop();
    m_noAnswerTimer.stop();
    m_queued = nullptr;
    m_paused = false;
    m_inspecting = false;
    m_state = State::Off;
}

// ---------------------------------------------------------------------------------
// Off the user interface thread

bool NurseCallWatch::waitForWorker(std::function<void()> again)
{
    if (!m_worker->busy())
        return false;
    // The share has not answered the last question yet: this one waits its turn (only
    // the latest, as it asks about the file as it is then) instead of piling up.
    m_queued = std::move(again);
    if (!m_noAnswerTimer.isActive())
        m_noAnswerTimer.start();
    return true;
}

void NurseCallWatch::submit(OffThread::Job job, const QString &path)
{
    m_askedPath = path;
    m_worker->run(std::move(job));
    if (!m_noAnswerTimer.isActive())
        m_noAnswerTimer.start();
}

void NurseCallWatch::runQueued()
{
    m_noAnswerTimer.stop();
    if (!m_queued)
        return;
    const std::function<void()> next = std::move(m_queued);
    m_queued = nullptr;
    next();
}

void NurseCallWatch::inspect(bool forResume)
{
    m_inspecting = true;
    if (waitForWorker([this, forResume] { inspect(forResume); }))
        return;
    const quint64 generation = m_generation;
    const QString path = m_currentPath;
    const QString folder = localFolder(forResume ? m_watchFolder : m_options.settings().folder);
    const NetworkTest network = m_options.isNetworkMount;
    submit(
        [this, generation, forResume, path, folder, network]() -> std::function<void()> {
            Inspection result;
            result.found = lookUpProtocolFile(path);
            if (forResume || result.found.outcome == Outcome::Found)
                result.network = network(folder);
            return [this, generation, forResume, result] {
                inspected(generation, forResume, result);
                runQueued();
            };
        },
        path);
}

void NurseCallWatch::inspected(quint64 generation, bool forResume, const Inspection &result)
{
    if (generation != m_generation)
        return;
    m_inspecting = false;
    if (m_state != State::Starting && m_state != State::Paused)
        return;
    if (!forResume) {
        if (result.found.outcome != Outcome::Found) {
            // No watch for this idle period, even if the file comes later.
            reportFault(result.found);
            m_state = m_paused ? State::Paused : State::NotWatching;
            return;
        }
        m_watchFolder = m_options.settings().folder;
    }
    if (m_paused)
        return;
    activate(result.network);
    if (m_state == State::Watching && result.found.outcome == Outcome::Found)
        followFile(result.found.path);
    // One look now that the watch is set: a call written between the search for the
    // file and the watch, while someone was logged in, or while the login dialog was
    // open, would otherwise wait for the next change. The size test keeps a call shown
    // before from being shown again.
    check();
}

void NurseCallWatch::check()
{
    if (m_currentPath.isEmpty())
        return;
    if (waitForWorker([this] { check(); }))
        return;
    const quint64 generation = m_generation;
    const QString path = m_currentPath;
    // The size was another file's (yesterday's, before midnight): this one is read
    // whatever its size, or a new day's file as long as the old one would be missed.
    constexpr qint64 kNoSizeKnown = -2;
    const bool sameFile = m_lastKnownPath.isEmpty() || m_lastKnownPath == path;
    const qint64 lastKnown = sameFile ? m_lastKnownSize : kNoSizeKnown;
    const FileCheck checkFile = m_options.checkFile;
    submit(
        [this, generation, path, lastKnown, checkFile]() -> std::function<void()> {
            const ProtocolCheck result = checkFile(path, lastKnown);
            return [this, generation, path, result] {
                took(generation, path, result);
                runQueued();
            };
        },
        path);
}

// ---------------------------------------------------------------------------------
// Answers

void NurseCallWatch::took(quint64 generation, const QString &path, const ProtocolCheck &result)
{
    if (generation != m_generation)
        return;
    m_lastOutcome = result.outcome;
    const auto know = [this, &path](qint64 size) {
        m_lastKnownSize = size;
        m_lastKnownPath = path;
    };
    switch (result.outcome) {
    case Outcome::Found:
    case Outcome::Unchanged:
        break;
    case Outcome::FolderMissing:
    case Outcome::FileMissing:
        know(-1);
        reportFault(result);
        break;
    case Outcome::Unreadable:
    case Outcome::Locked:
        // The size is not taken as known: the record it stands for has not been read,
        // and the next look tries again. A watch may hear nothing more, so it asks for
        // that look itself; polling looks anyway.
        reportFault(result);
        if (m_state == State::Watching && !m_checkTimer.isActive())
            m_checkTimer.start();
        break;
    case Outcome::CutShort:
        know(result.size);
        reportFault(result);
        break;
    case Outcome::Record: {
        know(result.size);
        const CallReading reading = readCall(result.record);
        switch (reading.kind) {
        case CallReading::Kind::Cleared:
            Q_EMIT callCleared();
            break;
        case CallReading::Kind::Open:
            Q_EMIT callOpened(reading.room);
            break;
        case CallReading::Kind::Garbage:
            m_faults.report(Fault::Garbage, result.path + QStringLiteral(": \"") + printableField(reading.field)
                                                + u'"');
            break;
        }
        break;
    }
    }
    if (m_state == State::Watching && result.outcome != Outcome::FileMissing
        && result.outcome != Outcome::FolderMissing)
        followFile(result.path);
    Q_EMIT checked();
}

void NurseCallWatch::reportFault(const ProtocolCheck &result)
{
    switch (result.outcome) {
    case Outcome::FolderMissing:
        m_faults.report(Fault::FolderMissing, result.path);
        break;
    case Outcome::FileMissing:
        m_faults.report(Fault::FileMissing, result.path);
        break;
    case Outcome::Unreadable:
        m_faults.report(Fault::Unreadable, withError(result));
        break;
    case Outcome::Locked:
        m_faults.report(Fault::Locked, withError(result));
        break;
    case Outcome::CutShort:
        m_faults.report(Fault::CutShort, result.path + QStringLiteral(": %1 Bytes").arg(result.size));
        break;
    case Outcome::Found:
    case Outcome::Unchanged:
    case Outcome::Record:
        break;
    }
}

void NurseCallWatch::noAnswer()
{
    if (m_worker->busy()) {
        m_faults.report(Fault::NoAnswer, m_askedPath);
        return;
    }
    // The job ended without an answer to take in; what waited goes now.
    runQueued();
}

// ---------------------------------------------------------------------------------
// Watching and polling

void NurseCallWatch::activate(bool network)
{
    deactivate();
    if (!network) {
        auto *watcher = new QFileSystemWatcher(this);
        if (watcher->addPath(localFolder(m_watchFolder))) {
            connect(watcher, &QFileSystemWatcher::directoryChanged, this, &NurseCallWatch::notified);
            connect(watcher, &QFileSystemWatcher::fileChanged, this, &NurseCallWatch::notified);
            m_watcher = watcher;
            m_state = State::Watching;
            return;
        }
        // Out of watches, or a folder that cannot be watched: polling never misses.
        delete watcher;
    }
    m_pollTimer.start();
    m_state = State::Polling;
}

void NurseCallWatch::deactivate()
{
    // Later: the watch may be given up from within its own notification, and the
    // watcher still reads its events after handing one over.
    if (m_watcher) {
        m_watcher->disconnect(this);
        m_watcher->deleteLater();
        m_watcher = nullptr;
    }
    m_pollTimer.stop();
}

void NurseCallWatch::notified()
{
    if (m_state != State::Watching || !m_watcher)
        return;
    // The folder itself went (a share unmounted, the folder renamed): no watch will hear
    // of it coming back, polling will.
    if (m_watcher->directories().isEmpty() && !m_watcher->addPath(localFolder(m_watchFolder))) {
        activate(true);
        m_currentPath = buildPath();
        check();
        return;
    }
    // The name follows the calendar day.
    m_currentPath = buildPath();
    if (!m_checkTimer.isActive())
        m_checkTimer.start();
}

// A folder's watch hears of files coming and going, not of their growth: the protocol
// file itself is watched too, the day's file as the name moves on.
void NurseCallWatch::followFile(const QString &path)
{
    if (!m_watcher || path.isEmpty())
        return;
    const QStringList files = m_watcher->files();
    if (files.size() == 1 && files.first() == path)
        return;
    if (!files.isEmpty())
        m_watcher->removePaths(files);
    m_watcher->addPath(path);
}

} // namespace trovix::nursecall
