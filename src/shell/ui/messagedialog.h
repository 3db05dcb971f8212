#pragma once

#include "shell/messages.h"
#include "shell/ui/frameddialog.h"

#include <QBoxLayout>
#include <QDialog>
#include <QFont>
#include <QPointer>
#include <QString>

#include <functional>

class QScreen;
class QTimer;

namespace trovix::shell {

class DialogCloseWatcher;

// Font of the terminal's dialogs: Tahoma 10 bold where the font is installed,
// otherwise the system font at the same size and weight (Linux touch PCs rarely
// carry Tahoma, and a missing family must not leave Qt guessing).
QFont touchDialogFont();
// The screen a dialog belongs on: the parent's, else the primary screen.
QScreen *screenFor(const QWidget *widget);
void centreOnScreen(QWidget *window);
// The "Fertig" and "Abbruch" row at the foot of a touch dialog (FertigBtn, AbbruchBtn),
// right-aligned, accepting and rejecting the dialog; it never takes the keyboard focus.
void addDoneCancelRow(QDialog *dialog, QBoxLayout *layout);

// German caption and modal result of a message button.
QString buttonCaption(Button button);
int buttonResult(Button button);

// The self-closing message box of one message. Kept as its own class so that
// tests and the prompter share one construction path.
class MessageBoxDialog : public ui::FramedDialog {
    Q_OBJECT

public:
    MessageBoxDialog(const Message &message, const QString &settingsFolder, QWidget *parent = nullptr);

    QTimer *closeTimer() const { return m_timer; }
    DialogCloseWatcher *closeWatcher() const { return m_watcher; }
    // The height the layout asked for, before the extra room at the bottom.
    int builtHeight() const { return m_builtHeight; }

    // Starts the close timer, shows modally and returns the modal result.
    int run();
    // Closes the box as its time running out would, with the unattended result.
    void closeUnattended();

    void reject() override;

private:
    void build();

    Message m_message;
    QTimer *m_timer = nullptr;
    DialogCloseWatcher *m_watcher = nullptr;
    int m_builtHeight = 0;
};

// The prompter the application uses: the real modal message box that closes itself
// after the message's time. Logging is done by Messages::show, not here.
class TimedMessageDialog : public Prompter {
public:
    explicit TimedMessageDialog(QString settingsFolder = {}, QWidget *parent = nullptr);

    int ask(const Message &message) override;

    void setParent(QWidget *parent) { m_parent = parent; }
    void setSettingsFolder(const QString &folder) { m_settingsFolder = folder; }
    // For a prompter made before the terminal knows its settings folder and window:
    // both are asked for at every message.
    void follow(std::function<QString()> settingsFolder, std::function<QWidget *()> parent);
    // No box stays longer than this (0: each its own time). For development and tests
    // only, where nobody is there to read a start-up message for ten seconds.
    void setLongestCloseMs(int ms) { m_longestCloseMs = ms; }

private:
    QString m_settingsFolder;
    QPointer<QWidget> m_parent;
    std::function<QString()> m_settingsFolderSource;
    std::function<QWidget *()> m_parentSource;
    int m_longestCloseMs = 0;
};

} // namespace trovix::shell
