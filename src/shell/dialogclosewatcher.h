#pragma once

#include <QObject>
#include <QString>

class QFileSystemWatcher;

namespace trovix::shell {

// The dialog close signal. Logout must close every dialog still open on the wall
// screen, including dialogs that some other part of the program opened and is waiting
// on; a shared file in the settings folder reaches all of them without each dialog
// having to be registered anywhere. Arming (re)creates the file; firing deletes it;
// every armed watcher then sees the folder change and asks its dialog to close.
class DialogCloseWatcher : public QObject {
    Q_OBJECT

public:
    explicit DialogCloseWatcher(QString settingsFolder, QObject *parent = nullptr);
    ~DialogCloseWatcher() override;

    static QString fileName() { return QStringLiteral("Thread.TXT"); }
    static QString filePathIn(const QString &settingsFolder);

    QString settingsFolder() const { return m_folder; }
    QString filePath() const { return filePathIn(m_folder); }

    // Writes the signal file and starts watching. False when there is no settings
    // folder or the file cannot be written; the dialog then simply does not close
    // at logout.
    bool arm();
    // Stops watching without touching the file: other dialogs may still be armed.
    void disarm();
    bool isArmed() const { return m_watcher != nullptr; }

    // Deletes the signal file. True when it is gone afterwards.
    bool fire() const;
    static bool fireIn(const QString &settingsFolder);

Q_SIGNALS:
    // Emitted once per arming, when the signal file no longer exists.
    void closeRequested();

private:
    void folderChanged();

    QString m_folder;
    QFileSystemWatcher *m_watcher = nullptr;
};

} // namespace trovix::shell
