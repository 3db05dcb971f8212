#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;

namespace trovix::shell {

class DialogCloseWatcher;

// "Bitte warten ..." while a long job runs on the user-interface thread. It stays
// open without a modal loop of its own: the caller works and calls step().
class ProgressWindow : public QDialog {
    Q_OBJECT

public:
    ProgressWindow(const QString &title, int minimum, int maximum, bool closeAtMaximum,
                   const QString &settingsFolder = {}, QWidget *parent = nullptr);

    int minimum() const;
    int maximum() const;
    int position() const;
    bool closesAtMaximum() const { return m_closeAtMaximum; }

    // Shows the window (application-modal) and arms the dialog close signal.
    void start();
    // Advances the bar by one; at the maximum the window closes when that was asked for.
    void step();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    QLabel *m_caption = nullptr;
    QProgressBar *m_bar = nullptr;
    bool m_closeAtMaximum;
    DialogCloseWatcher *m_watcher = nullptr;
};

} // namespace trovix::shell
