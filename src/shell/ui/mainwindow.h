#pragma once

#include <QMainWindow>

#include <functional>

class QLabel;
class QStackedWidget;
class QTimer;

namespace trovix::shell::ui {

// The terminal's one window: frameless, as large as the screen, logged out until a
// user logs in. What happens at activation, close and the keep-awake tick is decided
// by the terminal that owns the window.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    struct Hooks {
        std::function<bool()> abortRequested;     // checked when the window is first activated
        std::function<void()> shutdown;           // the window closes
        std::function<void()> keepAwake;          // every two minutes while the idle screen shows
        std::function<void()> cleanedUp;          // end of the screen clean-up (print footer)
    };

    explicit MainWindow(Hooks hooks, QWidget *parent = nullptr);

    static QString loggedOutCaption();
    void fitToScreen(const QRect &screen);
    // Back to the start page with nothing half-done on screen: at start-up, after every
    // login and logout, and when a page ends.
    void screenCleanUp();
    void showIdleCover();
    void hideIdleCover();
    bool idleCoverShown() const;
    QWidget *idleCover() const { return m_idle; }

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    Hooks m_hooks;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_idle = nullptr;
    QWidget *m_start = nullptr;
    QTimer *m_keepAwake = nullptr;
    bool m_activatedOnce = false;
    bool m_shutDown = false;
};

} // namespace trovix::shell::ui
