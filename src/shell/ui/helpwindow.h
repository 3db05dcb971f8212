#pragma once

#include "shell/ui/frameddialog.h"

#include <QDialog>
#include <QString>
#include <QTextBrowser>

class QLabel;

namespace trovix::shell {
class DialogCloseWatcher;
}

namespace trovix::shell::ui {

// Shows the installation's help pages and nothing else: links and pictures are
// followed only to files inside the help folder, never to the network or elsewhere on
// the disk.
class HelpBrowser : public QTextBrowser {
    Q_OBJECT

public:
    explicit HelpBrowser(QString helpFolder, QWidget *parent = nullptr);

    // Reads and shows a page of the help folder; false when it is not one or cannot
    // be read.
    bool showFile(const QString &path);
    QString currentFile() const { return m_file; }

    QVariant loadResource(int type, const QUrl &name) override;

    // The page's text, decoded from its declared character set, else UTF-8 when it is
    // valid UTF-8, else Windows-1252 (what older help editors wrote).
    static QString decodeHtml(const QByteArray &bytes);

private:
    void linkTouched(const QUrl &link);
    // The local file a link or resource names, when it lies inside the help folder.
    QString resolveInside(const QUrl &url) const;

    QString m_folder;        // canonical
    QString m_file;
};

// The modal help window of a topic: "ZRB Trovix Onlinehilfe - Thema: " + title, the
// title again at the top, the page below, "Fertig" to close. Closes itself when the
// dialog close signal fires at logout.
class HelpWindow : public FramedDialog {
    Q_OBJECT

public:
    HelpWindow(const QString &title, const QString &filePath, const QString &settingsFolder,
               QWidget *parent = nullptr);

    static QString captionFor(const QString &title);

    HelpBrowser *browser() const { return m_browser; }
    DialogCloseWatcher *closeWatcher() const { return m_watcher; }

private:
    HelpBrowser *m_browser = nullptr;
    DialogCloseWatcher *m_watcher = nullptr;
};

} // namespace trovix::shell::ui
