#pragma once

#include "shell/idlescreen.h"

#include <QObject>
#include <QPixmap>
#include <QPointer>

#include <functional>
#include <memory>

class QLabel;
class QTimer;
class QWidget;

namespace trovix::shell::ui {

// What the terminal shows while nobody is logged in: a logo, still or jumping about,
// or a slide show, on a black cover over the whole window. A tap starts a login.
class IdleScreen : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        std::function<void()> showCover;          // status bar away, black cover up, cursor hidden
        std::function<void()> hideCover;          // the reverse
        std::function<bool()> aborting;           // the start-up is being aborted
        std::function<void()> openLoginDialog;    // tablet mode
        std::function<void()> startReaderPolling; // otherwise: the reader answers for 30 s
        std::function<void(const QPixmap &)> showMailbox;  // the empty-mailbox picture
        std::function<bool()> nurseCallNoticeShown;
        std::function<void()> startNurseCallWatch;
        std::function<void()> pauseNurseCallWatch;   // the tablet login dialog opens
        std::function<void()> resumeNurseCallWatch;  // it was left without a login
        std::function<void()> stopNurseCallWatch;
    };

    struct Setup {
        QString programFolder;
        bool tabletMode = false;
        IdleSettings settings;
    };

    IdleScreen(QWidget *cover, Hooks hooks, QObject *parent = nullptr);
    ~IdleScreen() override;

    // The settings are taken again at every show: the options page may have changed them.
    void setSetup(const Setup &setup) { m_setup = setup; }
    void setRandom(RandomBelow random) { m_random = std::move(random); }

    void show();
    void pause();
    void resume();
    void remove();
    // One step of the animation: the next slide, or a new place for the logo.
    void tick();

    bool isShown() const { return m_shown; }
    const IdlePlan &plan() const { return m_plan; }
    QString currentPicture() const { return m_currentPicture; }
    QLabel *logo() const { return m_logo; }
    // The black panel; what the nurse-call display shows lies on it.
    QWidget *cover() const { return m_cover; }
    QLabel *pictureBox() const { return m_picture; }
    QTimer *timer() const { return m_timer; }

    static QString logoFile(const QString &programFolder, bool tabletMode);
    static QString mailboxFile(const QString &programFolder);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void tapped();
    void showPicture(const QString &file);
    void placeLogoCentred();

    QPointer<QWidget> m_cover;
    Hooks m_hooks;
    Setup m_setup;
    RandomBelow m_random = systemRandom();
    IdlePlan m_plan;
    std::unique_ptr<SlideSequence> m_slides;
    QLabel *m_logo = nullptr;
    QLabel *m_picture = nullptr;
    QTimer *m_timer = nullptr;
    QString m_currentPicture;
    bool m_shown = false;
};

} // namespace trovix::shell::ui
