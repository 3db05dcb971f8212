#pragma once

#include "shell/pages.h"
#include "shell/ui/optionspage.h"

#include <QHash>
#include <QMainWindow>

#include <functional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;

namespace trovix::data {
class WorkLocks;
}

namespace trovix::shell {
class Messages;
struct TerminalContext;
struct TerminalSettings;
} // namespace trovix::shell

namespace trovix::shell::ui {

class ButtonPage;
class MoreProgramsPage;
class ProgramSelectionPage;
class UtilityPage;

// What the owner of a page tells the main window when the page is built.
struct PageSetup {
    // "Fertig", "Abbruch", "Info" and the filter that follows the current resident.
    PageProtocol::Handlers handlers;
    // After the page became the active one, with the button that opened it.
    std::function<void(const ProgramButton &button, int rightLevel)> opened;
    bool residentBar = true;
    bool bottomBar = true;
    // A recording page's history page: the two are shown as the page's tabs.
    std::optional<Page> historyTab;
    // After the page came into view by its tab (a history reached from its recording
    // page, or the recording page again): it shows what is current now.
    std::function<void()> shown;
};

// The terminal's one window: frameless, as large as the screen, logged out until a
// user logs in. From top to bottom: the resident bar, the page title, the page area
// with one page per program, the bottom bar that ends a page, and the status bar.
// What happens at activation, close, logout and the keep-awake tick is decided by the
// terminal that owns the window.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    struct Hooks {
        std::function<bool()> abortRequested;     // checked when the window is first activated
        std::function<void()> shutdown;           // the window closes
        std::function<void()> keepAwake;          // every two minutes while the idle screen shows
        std::function<void()> cleanedUp;          // end of the screen clean-up (print footer)
        std::function<void(const QString &)> writeEvent;   // "PGM_Start: " ... into the event log
        std::function<void()> logout;             // "Abmelden" in tablet mode
        // Asked before the options page opens; tells the user itself when it refuses.
        std::function<bool()> mayOpenOptions;
        std::function<void(bool saved)> optionsClosed;     // after "Fertig" the look is applied again
        // The resident selection before a page that needs a resident; false: the page
        // stays closed.
        std::function<bool()> chooseResident;
        std::function<void(int number)> stationChange;     // STNChangeBTN1..16 touched
        // A program button that opens a page was touched, before the resident is chosen.
        std::function<void(const ProgramButton &button)> pageOpening;
        // Starts a program on its own; QProcess::startDetached when not set.
        std::function<bool(const QString &program, const QStringList &arguments)> startProgram;
    };

    using PageSetup = ui::PageSetup;

    explicit MainWindow(Hooks hooks, QWidget *parent = nullptr);

    static QString loggedOutCaption();
    static QString noResidentText();     // "Name, Vorname"
    static QString settingsNotSavedText();
    static QString cancelledText();      // "STORNIERT"

    void fitToScreen(const QRect &screen);
    // Back to the start page with nothing half-done on screen: at start-up, after every
    // login and logout, and when a page ends.
    void screenCleanUp();
    void showIdleCover();
    void hideIdleCover();
    bool idleCoverShown() const;
    QWidget *idleCover() const { return m_idle; }

    // The facts of the terminal the frame reads when a button is touched (tablet mode,
    // program and settings folders, start parameters for the restart) and the message
    // service for the help failures. Both must outlive the window.
    void setTerminal(const TerminalContext *context, Messages *messages);

    // --- pages ---------------------------------------------------------------------
    QWidget *page(Page page) const;
    // Puts a built page in place of its placeholder; the buttons that lead to it open
    // it from now on. The window takes the widget.
    void installPage(Page page, QWidget *widget, PageSetup setup = {});
    bool isPageAvailable(Page page) const;
    // Builds the options page into its place: title and lines go to this window, its
    // "Fertig" and "Abbruch" return to "Dienstprogramme".
    OptionsPage *installOptionsPage(TerminalSettings *settings, OptionsPageEnvironment environment);
    OptionsPage *optionsPage() const { return m_options; }
    ProgramSelectionPage *programSelection() const { return m_selection; }
    MoreProgramsPage *morePrograms() const { return m_more; }
    UtilityPage *utilities() const { return m_utilities; }

    // --- a page shown over the one in view ---------------------------------------------
    // Shows the installed `page` in place of what is in view, without opening it: an
    // open page stays open underneath with its protocol and locks. The bars are those
    // of the page's setup, the title says `title` and "Hilfe" `help`. "Fertig" and
    // "Abbruch" then run that page's own handlers and bring back what was underneath
    // as it was (returnFromOver); nothing is logged, since no program was opened. The
    // document page shows this way over the page a list was started from. False for a
    // page that is not installed; a page already shown over another takes the new title.
    bool showOver(Page page, const QString &title, const HelpTopic &help);
    bool returnFromOver();
    std::optional<Page> pageOver() const;

    // --- program buttons (PgmBTN, MoreBTN, DPBtn, STNChangeBTN) ----------------------
    QPushButton *programButton(const QString &name) const;
    // The value the user's rights give a button at login; the page it opens gets it as
    // right level. Until set, a button carries its design right number.
    void setButtonRight(const QString &name, int value);
    int buttonRight(const QString &name) const;
    // Empty places and the logout place outside tablet mode stay disabled.
    void setButtonEnabled(const QString &name, bool enabled);
    void setButtonCaption(const QString &name, const QString &caption);
    // Lets a later part run a dialog from a button instead of opening a page.
    void setButtonAction(const QString &name, std::function<void()> action);
    void setRestartAllowed(bool allowed);
    // The touch of a program button; false when nothing was opened or run.
    bool touchButton(const QString &name);

    // --- the open page --------------------------------------------------------------
    const PageProtocol &protocol() const { return m_protocol; }
    Page currentPage() const;
    int pageRightLevel() const { return m_protocol.rightLevel(); }
    void setPageRightLevel(int level) { m_protocol.setRightLevel(level); }
    QString title() const;
    void setTitle(const QString &title);
    void setHelp(const HelpTopic &help) { m_protocol.setHelp(help); }
    // "Fertig" and "Abbruch" of the bottom bar; both give back the page's work locks.
    bool finishPage();
    void cancelPage();
    void setWorkLocks(data::WorkLocks *locks) { m_protocol.setWorkLocks(locks); }
    // The recording and history tabs of the open documentation page (PageTabs): a touch
    // on a tab shows its page; the new-record and message buttons of the pages return
    // to the recording tab. False when there is no such tab to go to.
    bool showTab(Page page);
    bool backToRecordingTab();
    QWidget *tabRow() const { return m_tabRow; }
    // "Hilfe": the help window of the current topic, or the reason why there is none.
    void showHelp();

    // --- bars ------------------------------------------------------------------------
    // After every change of the current resident: the page in view follows him.
    bool SetCurrentDBFilter(int intnr);
    void setResidentName(const QString &name);     // empty: "Name, Vorname"
    // "ABWESEND" beside the name: the resident is away today and only shown.
    void setResidentAbsent(bool absent);
    static QString absentText();                   // "ABWESEND"
    // The fold-out resident list at the left of the page area; the window takes it.
    void setResidentSidePanel(QWidget *panel);
    QWidget *residentSidePanel() const { return m_sidePanel; }
    void setLoginText(const QString &text);        // client, station and user
    void setShiftText(const QString &text);
    void setCancelledMarkerVisible(bool visible);
    QWidget *bottomBar() const { return m_bottomBar; }
    // "Info" (InfoBTN) and "Nachricht" (MailClientBTN) of the bottom bar.
    QPushButton *infoButton() const { return m_infoButton; }
    QPushButton *messageButton() const { return m_messageButton; }

Q_SIGNALS:
    void residentPriorRequested();
    void residentNextRequested();
    void residentSearchRequested();
    void appointmentsRequested();
    // The resident controls come or go with the page being shown.
    void residentControlsShown(bool shown);
    void messageRequested();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *buildResidentBar();
    QWidget *buildBottomBar();
    void buildStatusBar();
    void connectButtonPage(ButtonPage *page);
    void openPage(Page page, const ProgramButton &button, int rightLevel);
    // A short timed message, logged with it, instead of a button that does nothing.
    void tellNotAvailable(const QString &pageName);
    void showPageArea(Page page, const QString &title, bool residentBar, bool bottomBar);
    void buildTabRow();
    void showActiveTab();
    void tabShown();
    bool openOptions();
    void optionsClosed(bool saved);
    bool restart();
    void applyTabletLogoutButton();
    bool tabletMode() const;
    void updateClock();

    Hooks m_hooks;
    const TerminalContext *m_context = nullptr;
    Messages *m_messages = nullptr;
    PageProtocol m_protocol;

    QStackedWidget *m_screens = nullptr;     // the frame, or the idle cover over all of it
    QWidget *m_frame = nullptr;
    QWidget *m_idle = nullptr;
    QWidget *m_residentBar = nullptr;
    QWidget *m_sidePanel = nullptr;
    QHBoxLayout *m_pageRow = nullptr;
    QLabel *m_residentName = nullptr;
    QLabel *m_residentAbsent = nullptr;
    QLabel *m_title = nullptr;
    QWidget *m_tabRow = nullptr;
    QList<Page> m_shownTabs;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_bottomBar = nullptr;
    QPushButton *m_infoButton = nullptr;
    QPushButton *m_messageButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QLabel *m_loginField = nullptr;
    QLabel *m_shiftField = nullptr;
    QLabel *m_cancelledField = nullptr;
    QLabel *m_clockField = nullptr;
    QTimer *m_clock = nullptr;

    ProgramSelectionPage *m_selection = nullptr;
    MoreProgramsPage *m_more = nullptr;
    UtilityPage *m_utilities = nullptr;
    OptionsPage *m_options = nullptr;

    QHash<int, PageSetup> m_setups;          // by page index; a page without one is not built yet
    QHash<QString, int> m_rights;            // button values given at login
    QHash<QString, std::function<void()>> m_actions;

    // What showOver() covered, to be brought back as it was.
    struct Covered {
        Page over;
        int index = 0;
        QString title;
        bool residentBar = true;
        bool bottomBar = true;
        bool tabRow = false;
        bool cancelButton = true;
        bool infoButton = false;
        HelpTopic help;
    };
    std::optional<Covered> m_covered;

    QTimer *m_keepAwake = nullptr;
    bool m_activatedOnce = false;
    bool m_shutDown = false;
};

} // namespace trovix::shell::ui
