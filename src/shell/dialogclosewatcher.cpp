/*
 * Turns the disappearance of a shared file into a Qt signal. arm() has the file written and
 * watches its folder, and folderChanged() checks on each change whether the file still exists.
 * When it is gone, the watcher disarms itself and emits closeRequested, so another close needs a
 * new arm().
 */
#include "shell/dialogclosewatcher.h"

#include "data/worklocks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>

namespace trovix::shell {

DialogCloseWatcher::DialogCloseWatcher(QString settingsFolder, QObject *parent)
    : QObject(parent), m_folder(std::move(settingsFolder))
{
}

DialogCloseWatcher::~DialogCloseWatcher() = default;

QString DialogCloseWatcher::filePathIn(const QString &settingsFolder)
{
    if (settingsFolder.isEmpty())
        return {};
    return QDir(settingsFolder).filePath(fileName());
}

bool DialogCloseWatcher::arm()
{
    // Rearming drops the previous watcher first, so one change is never reported twice.
    disarm();
    if (!data::DialogCloseSignal::arm(m_folder))
        return false;

    m_watcher = new QFileSystemWatcher(this);
    if (!m_watcher->addPath(m_folder)) {
        disarm();
        return false;
    }
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &DialogCloseWatcher::folderChanged);
    // The file may have been fired away between writing it and the watch taking hold.
    if (!QFileInfo::exists(filePath()))
        QMetaObject::invokeMethod(this, &DialogCloseWatcher::folderChanged, Qt::QueuedConnection);
    return true;
}

void DialogCloseWatcher::disarm()
{
    if (!m_watcher)
        return;
    m_watcher->disconnect(this);
    // Deletion is deferred because disarm() can run inside a slot called by this very watcher.
    m_watcher->deleteLater();
    m_watcher = nullptr;
}

void DialogCloseWatcher::folderChanged()
{
    // Changes to other files in the folder end here, as does a queued call that arrives after
    // disarm().
    if (!m_watcher || QFileInfo::exists(filePath()))
        return;
    // A dialog closes once; later changes in the folder must not reach it again.
    disarm();
    Q_EMIT closeRequested();
}

bool DialogCloseWatcher::fire() const { return fireIn(m_folder); }

bool DialogCloseWatcher::fireIn(const QString &settingsFolder)
{
    return !settingsFolder.isEmpty() && data::DialogCloseSignal::fire(settingsFolder);
}

} // namespace trovix::shell
