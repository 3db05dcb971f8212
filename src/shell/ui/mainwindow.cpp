/*
 * Builds the terminal's main window and leads the user from the program selection to a page and
 * back. A touched button reaches touchButton, which runs a plugged-in action or the button's
 * built-in one; page buttons end in openPage, which starts the page in m_protocol. finishPage and
 * cancelPage ask m_protocol to close it, then screenCleanUp restores the start state. m_setups
 * holds the bars and callbacks for a page, and its entry also marks the page as available. One
 * page may lie over another (m_covered), and the idle cover replaces the whole frame. Functions in
 * m_hooks are tested before use, so each may be empty.
 */
#include "shell/ui/mainwindow.h"

#include "common/clock.h"
#include "shell/messages.h"
#include "shell/settings/terminalsettings.h"
#include "shell/terminalcontext.h"
#include "shell/ui/helpwindow.h"
#include "shell/ui/programpages.h"
#include "shell/ui/touchcontrols.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace trovix::shell::ui {

namespace {
// Times are in milliseconds: keep-awake runs every two minutes, the clock every second, and the
// notice about an unavailable page gets five seconds.
constexpr int kKeepAwakeMs = 120000;
constexpr int kClockMs = 1000;
constexpr int kBarButtonHeight = 60;
constexpr int kNotAvailableMs = 5000;

// The bar buttons take no focus, so touching one leaves the keyboard focus in the field being
// edited. Keys that act on the focused widget would otherwise lose their target.
QPushButton *barButton(const QString &caption, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setMinimumSize(120, kBarButtonHeight);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QLabel *statusField(const QString &name, QWidget *parent)
{
    auto *field = new QLabel(parent);
    field->setObjectName(name);
    field->setMargin(2);
    return field;
}
} // namespace

// The order of construction matters: the screens and the frame come first because the bars are
// created as children of m_frame, and the title, pages and both bars must exist before
// showPageArea is called near the end.
MainWindow::MainWindow(Hooks hooks, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::FramelessWindowHint), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("Haupt"));
    setWindowTitle(loggedOutCaption());
    m_protocol.setEventWriter([this](const QString &line) {
        if (m_hooks.writeEvent)
            m_hooks.writeEvent(line);
    });

    m_screens = new QStackedWidget(this);
    m_screens->setObjectName(QStringLiteral("Screens"));

    m_frame = new QWidget(m_screens);
    m_frame->setObjectName(QStringLiteral("MainFrame"));
    auto *frameLayout = new QVBoxLayout(m_frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(0);
    frameLayout->addWidget(buildResidentBar());

    m_title = new QLabel(m_frame);
    m_title->setObjectName(QStringLiteral("TitleLabel"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setMargin(6);
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    // pointSize() is -1 for a font sized in pixels, so the lower bound of 12 also covers that
    // case. A size of 9 or -1 gives 14, a size of 16 gives 18.
    titleFont.setPointSize(std::max(titleFont.pointSize(), 12) + 2);
    m_title->setFont(titleFont);
    frameLayout->addWidget(m_title);

    // The only page tabs a user sees: recording and history of a documentation page.
    m_tabRow = new QWidget(m_frame);
    m_tabRow->setObjectName(QStringLiteral("PageTabs"));
    auto *tabLayout = new QHBoxLayout(m_tabRow);
    tabLayout->setContentsMargins(8, 0, 8, 0);
    m_tabRow->hide();
    frameLayout->addWidget(m_tabRow);

    m_pages = new QStackedWidget(m_frame);
    m_pages->setObjectName(QStringLiteral("MainPages"));
    // Each page of the table gets a widget right away, a plain empty one where the real page comes
    // later through installPage. The stack therefore has its full length from the start, and a
    // page's index does not move when others are installed; currentPage() casts that index
    // straight back to a Page.
    for (const PageInfo &info : pageTable()) {
        QWidget *page = nullptr;
        switch (info.page) {
        case Page::PGMSelectSheet:
            page = m_selection = new ProgramSelectionPage(m_pages);
            break;
        case Page::DPPage:
            page = m_utilities = new UtilityPage(m_pages);
            break;
        case Page::MorePGMPage:
            page = m_more = new MoreProgramsPage(m_pages);
            break;
        default:
            page = new QWidget(m_pages);
            page->setObjectName(info.objectName);
            break;
        }
        m_pages->addWidget(page);
    }
    for (ButtonPage *page : {static_cast<ButtonPage *>(m_selection), static_cast<ButtonPage *>(m_utilities),
                             static_cast<ButtonPage *>(m_more)})
        connectButtonPage(page);
    // The resident bar only on pages that work on one resident: not on the start page.
    m_setups.insert(pageIndex(Page::PGMSelectSheet), PageSetup{{}, {}, false, false});
    // The button pages need no resident, and "Dienstprogramme" changes the station.
    m_setups.insert(pageIndex(Page::DPPage), PageSetup{{}, {}, false, true});
    m_setups.insert(pageIndex(Page::MorePGMPage), PageSetup{{}, {}, false, true});
    m_pageRow = new QHBoxLayout;
    m_pageRow->setContentsMargins(0, 0, 0, 0);
    m_pageRow->setSpacing(0);
    m_pageRow->addWidget(m_pages, 1);
    frameLayout->addLayout(m_pageRow, 1);
    frameLayout->addWidget(buildBottomBar());

    m_idle = new QWidget(m_screens);
    m_idle->setObjectName(QStringLiteral("IdleCover"));
    // A plain child widget paints no background by itself. Without this the black window colour
    // set below would not appear.
    m_idle->setAutoFillBackground(true);
    QPalette black = m_idle->palette();
    black.setColor(QPalette::Window, Qt::black);
    m_idle->setPalette(black);

    m_screens->addWidget(m_frame);
    m_screens->addWidget(m_idle);
    setCentralWidget(m_screens);
    buildStatusBar();
    // The window always has the size of the screen; the bars that come and go with the
    // pages must not make the layout push size limits onto it.
    layout()->setSizeConstraint(QLayout::SetNoConstraint);
    // The program selection is the start page, without resident bar and bottom bar. This call
    // touches the title, the stack and both bars, so it cannot move further up.
    showPageArea(Page::PGMSelectSheet, pageInfo(Page::PGMSelectSheet).caption, false, false);

    // Keeps the desktop's own screen saver and power saving away while the idle
    // screen is up: a wall terminal must stay readable.
    m_keepAwake = new QTimer(this);
    m_keepAwake->setInterval(kKeepAwakeMs);
    // The timer runs all the time and asks at each tick whether the cover is up, so showIdleCover
    // and hideIdleCover need not start or stop it. The first call after the cover appears can come
    // up to 120 seconds later.
    connect(m_keepAwake, &QTimer::timeout, this, [this] {
        if (idleCoverShown() && m_hooks.keepAwake)
            m_hooks.keepAwake();
    });
    m_keepAwake->start();
}

QString MainWindow::loggedOutCaption()
{
    return QStringLiteral("ZRB Kurvanto TROVIX  - nicht angemeldet");
}

QString MainWindow::noResidentText() { return QStringLiteral("Name, Vorname"); }

QString MainWindow::settingsNotSavedText()
{
    return QStringLiteral("Die Einstellungen konnten nicht gespeichert werden. Bitte versuchen Sie es erneut; geht "
                          "es dann immer noch nicht, verständigen Sie bitte den Administrator.");
}

QString MainWindow::cancelledText() { return QStringLiteral("STORNIERT"); }

QWidget *MainWindow::buildResidentBar()
{
    m_residentBar = new QWidget(m_frame);
    m_residentBar->setObjectName(QStringLiteral("BTRPanel"));
    auto *layout = new QHBoxLayout(m_residentBar);
    layout->setContentsMargins(8, 4, 8, 4);
    auto *picture = new QLabel(m_residentBar);
    picture->setObjectName(QStringLiteral("BTRTopIMG"));
    picture->setFixedSize(kBarButtonHeight, kBarButtonHeight + 10);
    picture->setScaledContents(true);
    picture->hide();
    // Name, birth date and room whole, in two lines where one is too narrow.
    m_residentName = new FittedLabel(noResidentText(), m_residentBar);
    m_residentName->setObjectName(QStringLiteral("BTRLabel"));
    QFont nameFont = m_residentName->font();
    nameFont.setBold(true);
    // Same size rule as for the title: at least 12 points, then 2 more. The absence label shares
    // this font.
    nameFont.setPointSize(std::max(nameFont.pointSize(), 12) + 2);
    m_residentName->setFont(nameFont);
    m_residentAbsent = new QLabel(absentText(), m_residentBar);
    m_residentAbsent->setObjectName(QStringLiteral("BTRAbsentLabel"));
    m_residentAbsent->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    m_residentAbsent->setFont(nameFont);
    m_residentAbsent->hide();
    // Eight marker bars beside the name: a set marker stands twice as tall, all share
    // one bottom line.
    auto *markers = new QWidget(m_residentBar);
    markers->setObjectName(QStringLiteral("BTRSignale"));
    markers->setFixedSize(8 * 14, 72);
    for (int n = 1; n <= 8; ++n) {
        auto *bar = new QWidget(markers);
        bar->setObjectName(QStringLiteral("Sig%1").arg(n));
        bar->setAutoFillBackground(true);
        // The markers are placed by hand, without a layout. Bar n starts at x = (n - 1) * 14 and
        // is 10 wide, which leaves a gap of 4: bar 1 starts at 0, bar 8 at 98 and ends at 108 of
        // the 112 available. The bottom line is 60 + 10 = 70, so a marker of double height 20 has
        // to start at y = 50.
        bar->setGeometry((n - 1) * 14, 60, 10, 10);
        bar->hide();
    }
    auto *prior = new ArrowButton(Qt::LeftArrow, m_residentBar);
    prior->setObjectName(QStringLiteral("BTRPrevBTN"));
    prior->setMinimumSize(kBarButtonHeight, kBarButtonHeight);
    auto *next = new ArrowButton(Qt::RightArrow, m_residentBar);
    next->setObjectName(QStringLiteral("BTRNextBTN"));
    next->setMinimumSize(kBarButtonHeight, kBarButtonHeight);
    auto *search = barButton(QStringLiteral("Suchen"), QStringLiteral("BTRSearchBTN"), m_residentBar);
    layout->addWidget(picture);
    layout->addWidget(m_residentName, 1);
    layout->addWidget(m_residentAbsent);
    layout->addWidget(markers);
    layout->addWidget(prior);
    layout->addWidget(next);
    layout->addWidget(search);
    connect(prior, &QToolButton::clicked, this, &MainWindow::residentPriorRequested);
    connect(next, &QToolButton::clicked, this, &MainWindow::residentNextRequested);
    connect(search, &QPushButton::clicked, this, &MainWindow::residentSearchRequested);
    return m_residentBar;
}

// Puts a panel to the left of the pages and takes it over: it becomes a child of the frame, and a
// panel set earlier is removed and deleted later. Null and the panel already in place change
// nothing, so a panel cannot be taken away by passing null.
void MainWindow::setResidentSidePanel(QWidget *panel)
{
    if (!panel || panel == m_sidePanel)
        return;
    if (m_sidePanel) {
        m_pageRow->removeWidget(m_sidePanel);
        m_sidePanel->deleteLater();
    }
    m_sidePanel = panel;
    panel->setParent(m_frame);
    m_pageRow->insertWidget(0, panel);
    // setParent() hides a widget, so the visibility has to be set explicitly. The panel follows
    // the resident bar; showPageArea hides it together with the bar but does not show it again, it
    // only emits residentControlsShown.
    panel->setVisible(m_residentBar->isVisibleTo(m_frame));
}

QWidget *MainWindow::buildBottomBar()
{
    m_bottomBar = new QWidget(m_frame);
    m_bottomBar->setObjectName(QStringLiteral("BottomBar"));
    auto *layout = new QHBoxLayout(m_bottomBar);
    layout->setContentsMargins(8, 4, 8, 4);
    auto *finish = barButton(QStringLiteral("Fertig"), QStringLiteral("FertigBTN"), m_bottomBar);
    m_cancelButton = barButton(QStringLiteral("Abbruch"), QStringLiteral("AbbruchBTN"), m_bottomBar);
    auto *help = barButton(QStringLiteral("Hilfe"), QStringLiteral("HilfeBTN"), m_bottomBar);
    auto *appointments = barButton(QStringLiteral("Termine"), QStringLiteral("TerminBTN"), m_bottomBar);
    m_infoButton = barButton(QStringLiteral("Info"), QStringLiteral("InfoBTN"), m_bottomBar);
    m_messageButton = barButton(QStringLiteral("Nachricht"), QStringLiteral("MailClientBTN"), m_bottomBar);
    layout->addWidget(help);
    layout->addWidget(appointments);
    layout->addWidget(m_infoButton);
    layout->addWidget(m_messageButton);
    // The stretch separates the two groups: help, appointments, info and message stay on the left,
    // "Fertig" and "Abbruch" at the right edge.
    layout->addStretch(1);
    layout->addWidget(finish);
    layout->addWidget(m_cancelButton);
    connect(finish, &QPushButton::clicked, this, &MainWindow::finishPage);
    connect(m_cancelButton, &QPushButton::clicked, this, &MainWindow::cancelPage);
    connect(help, &QPushButton::clicked, this, &MainWindow::showHelp);
    connect(appointments, &QPushButton::clicked, this, &MainWindow::appointmentsRequested);
    // The state is read at the moment of the touch, not when the bar is built, because the page,
    // the idle cover and the button's enabled state change while the window lives.
    connect(m_infoButton, &QPushButton::clicked, this,
            [this] { m_protocol.InfoBTNClick(currentPage(), idleCoverShown(), m_infoButton->isEnabled()); });
    connect(m_messageButton, &QPushButton::clicked, this, &MainWindow::messageRequested);
    return m_bottomBar;
}

void MainWindow::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(false);
    m_loginField = statusField(QStringLiteral("LoginPanel"), bar);
    m_shiftField = statusField(QStringLiteral("ShiftPanel"), bar);
    m_cancelledField = statusField(QStringLiteral("StornoPanel"), bar);
    m_cancelledField->setText(cancelledText());
    m_cancelledField->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    m_cancelledField->hide();
    m_clockField = statusField(QStringLiteral("ClockPanel"), bar);
    // The login text takes all the spare width. The other fields are permanent widgets, which sit
    // at the right and are not covered by temporary messages of the status bar.
    bar->addWidget(m_loginField, 1);
    bar->addPermanentWidget(m_shiftField);
    bar->addPermanentWidget(m_cancelledField);
    bar->addPermanentWidget(m_clockField);
    m_clock = new QTimer(this);
    m_clock->setInterval(kClockMs);
    connect(m_clock, &QTimer::timeout, this, &MainWindow::updateClock);
    m_clock->start();
    // The first tick comes only after a second; this call fills the field at once.
    updateClock();
}

void MainWindow::updateClock()
{
    // Shows minutes only, but is refreshed every second so that the display changes soon after the
    // minute does. The time comes from the program's own Clock, not directly from the system.
    m_clockField->setText(Clock::instance().now().toString(QStringLiteral("dd.MM.yyyy  hh:mm")));
}

void MainWindow::connectButtonPage(ButtonPage *page)
{
    connect(page, &ButtonPage::buttonTouched, this, [this](const QString &name) { touchButton(name); });
}

// Both pointers are kept and used later, so what they point to must live as long as they are set
// here. A null context means no tablet mode and no restart; with null messages, notices about
// unavailable pages go to the writeEvent hook instead. The logout button depends on the context
// and is therefore set up again.
void MainWindow::setTerminal(const TerminalContext *context, Messages *messages)
{
    m_context = context;
    m_messages = messages;
    applyTabletLogoutButton();
}

bool MainWindow::tabletMode() const { return m_context && m_context->tabletMode; }

void MainWindow::fitToScreen(const QRect &screen)
{
    // showFullScreen() needs a window manager; a kiosk may have none.
    setGeometry(screen);
    setMaximumSize(screen.size());
}

// Brings the window back to the program selection. finishPage and cancelPage call it once
// m_protocol has agreed to close the page. The protocol is reset before buildTabRow runs, because
// the tab row is built from what the protocol reports as open.
void MainWindow::screenCleanUp()
{
    // Qt keeps override cursors on a stack, so this call needs exactly one
    // restoreOverrideCursor(), at the end. A return added in between would leave the wait cursor
    // on the screen.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_infoButton->setEnabled(false);
    m_cancelledField->hide();
    // Only logout or a station change leave a page open here; its work is dropped,
    // never saved behind the user's back.
    if (m_options && m_pages->currentWidget() == m_options)
        m_options->readSettings();
    m_protocol.reset();
    // A page shown over another one (the document page) is emptied too; what it
    // covered is not brought back.
    if (const std::optional<Covered> covered = std::exchange(m_covered, std::nullopt)) {
        // m_covered is already empty when the handler runs, so a handler that asks pageOver() or
        // calls returnFromOver() finds no covering page and cannot bring the old one back.
        const PageProtocol::Handlers handlers = m_setups.value(pageIndex(covered->over)).handlers;
        if (handlers.discard)
            handlers.discard();
    }
    buildTabRow();
    applyTabletLogoutButton();
    m_cancelButton->show();
    showPageArea(Page::PGMSelectSheet, pageInfo(Page::PGMSelectSheet).caption, false, false);
    m_selection->layOutButtons();
    if (m_hooks.cleanedUp)
        m_hooks.cleanedUp();
    // Hidden a second time because the discard handler and the cleanedUp hook run after the first
    // time and can call setCancelledMarkerVisible.
    m_cancelledField->hide();
    QApplication::restoreOverrideCursor();
}

// The check at the top keeps the cursor stack balanced: a second call would push another blank
// cursor, and the single restore in hideIdleCover would leave the pointer invisible.
void MainWindow::showIdleCover()
{
    if (idleCoverShown())
        return;
    statusBar()->hide();
    m_screens->setCurrentWidget(m_idle);
    QApplication::setOverrideCursor(Qt::BlankCursor);
}

void MainWindow::hideIdleCover()
{
    if (!idleCoverShown())
        return;
    // With no page open the user starts at the program selection again; an open page stays as it
    // was left. This happens while the cover is still in front, so the previous page does not
    // flash up.
    if (!m_protocol.isOpen())
        showPageArea(Page::PGMSelectSheet, pageInfo(Page::PGMSelectSheet).caption, false, false);
    m_screens->setCurrentWidget(m_frame);
    statusBar()->show();
    QApplication::restoreOverrideCursor();
}

bool MainWindow::idleCoverShown() const { return m_screens->currentWidget() == m_idle; }

// --- pages --------------------------------------------------------------------------------

QWidget *MainWindow::page(Page page) const { return m_pages->widget(pageIndex(page)); }

// Puts a finished page in the place of the one at the same index and registers its setup. The
// stack becomes the parent of the widget and so its owner. Calling it again with the same widget
// only renews the setup.
void MainWindow::installPage(Page page, QWidget *widget, PageSetup setup)
{
    // The program selection is the frame's own; everything else may be built later.
    if (!widget || page == Page::PGMSelectSheet)
        return;
    const int index = pageIndex(page);
    const int current = m_pages->currentIndex();
    QWidget *old = m_pages->widget(index);
    if (old != widget) {
        if (widget->objectName().isEmpty())
            widget->setObjectName(pageInfo(page).objectName);
        // The new widget goes in at the old one's index and pushes the old one up by one; removing
        // that closes the gap, so other pages keep their index. With index 5, the old page is
        // briefly at 6. Both steps can move the stack's current index, so it is put back
        // afterwards. removeWidget() does not delete, hence the deleteLater().
        m_pages->insertWidget(index, widget);
        m_pages->removeWidget(old);
        old->deleteLater();
        m_pages->setCurrentIndex(current);
    }
    m_protocol.setHandlers(page, setup.handlers);
    if (setup.historyTab)
        m_protocol.addTabPair({page, *setup.historyTab});
    // From here on isPageAvailable() is true for the page. This comes last because setup is moved
    // from, and its handlers and history tab are still read above.
    m_setups.insert(index, std::move(setup));
}

bool MainWindow::isPageAvailable(Page page) const { return m_setups.contains(pageIndex(page)); }

// Creates the options page, wires it to the window and installs it, which hands its ownership to
// the page stack. While m_options is null, openOptions returns false. Without settings the restart
// button is switched off.
OptionsPage *MainWindow::installOptionsPage(TerminalSettings *settings, OptionsPageEnvironment environment)
{
    OptionsPageHooks hooks;
    hooks.showTitle = [this](const QString &text) { setTitle(text); };
    hooks.log = [this](const QString &line) {
        if (m_hooks.writeEvent)
            m_hooks.writeEvent(line);
    };
    auto *options = new OptionsPage(settings, std::move(environment), std::move(hooks));
    connect(options, &OptionsPage::closed, this, &MainWindow::optionsClosed);
    connect(options, &OptionsPage::restartAllowedChanged, this, &MainWindow::setRestartAllowed);
    // The reason the file system gives is for support, in the log; the user is told in
    // German what to do.
    connect(options, &OptionsPage::saveFailed, this, [this](const QString &error) {
        if (m_hooks.writeEvent)
            m_hooks.writeEvent(QStringLiteral("Einstellungen nicht gespeichert: ") + error);
        if (m_messages)
            m_messages->error(settingsNotSavedText());
    });
    // The page carries its own "Fertig" and "Abbruch".
    installPage(Page::OptionsPage, options, PageSetup{{}, {}, false, false});
    m_options = options;
    setRestartAllowed(settings && settings->useRestartBTN);
    return options;
}

// The single place where page, title and bars change together. The page is switched before the
// signal goes out, so a slot that asks currentPage() already gets the new one.
void MainWindow::showPageArea(Page page, const QString &title, bool residentBar, bool bottomBar)
{
    m_pages->setCurrentIndex(pageIndex(page));
    m_title->setText(title);
    // isVisibleTo() tells whether the bar would show if the frame did. isVisible() is false
    // whenever the frame itself is hidden, for example behind the idle cover, and would report
    // changes that did not happen.
    const bool changed = m_residentBar->isVisibleTo(m_frame) != residentBar;
    m_residentBar->setVisible(residentBar);
    m_bottomBar->setVisible(bottomBar);
    if (m_sidePanel && !residentBar)
        m_sidePanel->hide();
    // Emitted for each page shown with the resident bar, even if the bar was there before, but for
    // a page without it only when the bar has just gone.
    if (changed || residentBar)
        Q_EMIT residentControlsShown(residentBar);
}

// This is the page in front, which is not always the one open in m_protocol: after showOver it is
// the covering page, and while the options are shown it is the options page.
Page MainWindow::currentPage() const { return static_cast<Page>(m_pages->currentIndex()); }

bool MainWindow::SetCurrentDBFilter(int intnr) { return m_protocol.SetCurrentDBFilter(currentPage(), intnr); }

QString MainWindow::title() const { return m_title->text(); }

void MainWindow::setTitle(const QString &title) { m_title->setText(title); }

// --- program buttons -------------------------------------------------------------------------

QPushButton *MainWindow::programButton(const QString &name) const
{
    for (ButtonPage *page : {static_cast<ButtonPage *>(m_selection), static_cast<ButtonPage *>(m_utilities),
                             static_cast<ButtonPage *>(m_more)})
        if (QPushButton *button = page->button(name))
            return button;
    return nullptr;
}

// Rights for names that no program button has are ignored.
void MainWindow::setButtonRight(const QString &name, int value)
{
    if (findButton(name))
        m_rights.insert(name, value);
}

int MainWindow::buttonRight(const QString &name) const
{
    const ProgramButton *button = findButton(name);
    // A value given through setButtonRight comes before the button's built-in right; an unknown
    // name gives -1.
    return m_rights.value(name, button ? button->right : -1);
}

void MainWindow::setButtonEnabled(const QString &name, bool enabled)
{
    const ProgramButton *button = findButton(name);
    QPushButton *widget = programButton(name);
    if (!button || !widget)
        return;
    // A request to enable is overruled for a button without an action, and for the logout button
    // outside tablet mode. Disabling works for every known button.
    if (button->action == ButtonAction::None || (button->action == ButtonAction::Logout && !tabletMode()))
        enabled = false;
    widget->setEnabled(enabled);
}

void MainWindow::setButtonCaption(const QString &name, const QString &caption)
{
    if (QPushButton *widget = programButton(name))
        widget->setText(caption);
}

// The action replaces what the button does by itself. An empty function restores the built-in
// behaviour, since touchButton skips it.
void MainWindow::setButtonAction(const QString &name, std::function<void()> action)
{
    if (findButton(name))
        m_actions.insert(name, std::move(action));
}

void MainWindow::setRestartAllowed(bool allowed) { setButtonEnabled(QStringLiteral("DPBtn2"), allowed); }

void MainWindow::applyTabletLogoutButton()
{
    QPushButton *logout = programButton(QStringLiteral("PgmBTN21"));
    logout->setText(tabletMode() ? QStringLiteral("Abmelden") : QStringLiteral("..."));
    logout->setEnabled(tabletMode());
}

// Carries out a touch on the named button and returns whether it led to something. A touch under
// the idle cover, an unknown name or a disabled button gives false and changes nothing.
bool MainWindow::touchButton(const QString &name)
{
    if (idleCoverShown())
        return false;
    const ProgramButton *button = findButton(name);
    const QPushButton *widget = programButton(name);
    if (!button || !widget || !widget->isEnabled())
        return false;
    // A plugged-in action wins over the button's built-in one and runs before the right level is
    // worked out, so the level is not passed to it.
    if (const auto action = m_actions.constFind(name); action != m_actions.constEnd() && *action) {
        (*action)();
        return true;
    }
    const int level = shell::pageRightLevel(buttonRight(name));
    switch (button->action) {
    case ButtonAction::OpenPage: {
        const std::optional<Page> target = pageToOpen(*button, level);
        if (!target)
            return false;
        if (!isPageAvailable(*target)) {
            // Named as the button the nurse touched: several buttons share one page.
            tellNotAvailable(widget->text());
            return false;
        }
        m_protocol.prepare(*target, level);
        if (m_hooks.pageOpening)
            m_hooks.pageOpening(*button);
        // The resident is chosen before the page is opened. If the choice is refused, openPage is
        // not reached and the page in front stays; the protocol has then been prepared, but not
        // begun.
        if (button->residentFirst && m_hooks.chooseResident && !m_hooks.chooseResident())
            return false;
        openPage(*target, *button, level);
        return true;
    }
    case ButtonAction::Help:
        m_protocol.setHelp(basicsHelp());
        showHelp();
        return true;
    case ButtonAction::Logout:
        if (!tabletMode() || !m_hooks.logout)
            return false;
        m_hooks.logout();
        return true;
    case ButtonAction::Options:
        return openOptions();
    case ButtonAction::Restart:
        return restart();
    case ButtonAction::StationChange: {
        const QList<ProgramButton> &stations = stationButtons();
        for (int i = 0; i < stations.size(); ++i) {
            if (stations.at(i).name == name && m_hooks.stationChange) {
                // Stations are counted from 1, in the order of the station buttons: the first
                // button passes 1, the third passes 3.
                m_hooks.stationChange(i + 1);
                return true;
            }
        }
        return false;
    }
    case ButtonAction::AppointmentDialog:
    case ButtonAction::MessageDialog:
        // Until their dialogs are plugged in with setButtonAction.
        tellNotAvailable(widget->text());
        return false;
    case ButtonAction::None:
        return false;
    }
    return false;
}

void MainWindow::tellNotAvailable(const QString &pageName)
{
    const QString text = pageNotAvailableText(pageName);
    // The message service writes it to the event log ("MSDLG: ").
    if (m_messages)
        m_messages->info(text, kNotAvailableMs);
    else if (m_hooks.writeEvent)
        m_hooks.writeEvent(text);
}

void MainWindow::openPage(Page page, const ProgramButton &button, int rightLevel)
{
    // A copy, so it stays valid if the opened callback installs a page and thereby changes
    // m_setups.
    const PageSetup setup = m_setups.value(pageIndex(page));
    // One page serves several protocols, and the report page the handover too: its title
    // and opening line are the button's ("Bewegungsförderungsprotokoll", "Info an
    // Schichtübergabe"), not the page's shared caption.
    const QString caption = button.protocolKind.isEmpty() && !button.handover ? QString() : button.caption;
    m_protocol.begin(page, rightLevel, HelpTopic{QString(), button.helpTopic}, caption);
    // The protocol must have begun before the tabs are built, since they are taken from it. The
    // opened callback comes last and finds its page already in front, so a title it sets is not
    // overwritten here.
    buildTabRow();
    showActiveTab();
    if (setup.opened)
        setup.opened(button, rightLevel);
}

void MainWindow::buildTabRow()
{
    // The old buttons are deleted at once, not later, so this must not run inside the click of one
    // of them. showTab therefore leaves the row as it is and only updates which button is checked.
    qDeleteAll(m_tabRow->findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly));
    m_shownTabs.clear();
    // Only tabs whose pages are built; a pair with a page still missing shows none.
    const QList<Page> tabs = m_protocol.isOpen() ? m_protocol.tabs() : QList<Page>();
    if (tabs.isEmpty() || !std::all_of(tabs.begin(), tabs.end(), [this](Page p) { return isPageAvailable(p); })) {
        m_tabRow->hide();
        return;
    }
    auto *layout = static_cast<QHBoxLayout *>(m_tabRow->layout());
    for (Page tab : tabs) {
        // showActiveTab finds the button of a tab again by this object name, the page's name plus
        // "TabBTN". Both places have to use the same form.
        auto *button = barButton(pageInfo(tab).caption, pageInfo(tab).objectName + QStringLiteral("TabBTN"), m_tabRow);
        button->setCheckable(true);
        layout->insertWidget(layout->count(), button);
        connect(button, &QPushButton::clicked, this, [this, tab] { showTab(tab); });
    }
    m_shownTabs = tabs;
    m_tabRow->show();
}

void MainWindow::showActiveTab()
{
    const Page opened = m_protocol.page();
    // If the tab row is not shown, for example because a page of the pair is not installed, the
    // opened page itself is used.
    const Page tab = m_shownTabs.contains(m_protocol.activeTab()) ? m_protocol.activeTab() : opened;
    // The bars are the tab's own: a history shows the resident it follows, its
    // recording page with a grid of residents does not.
    const PageSetup setup = m_setups.value(pageIndex(m_setups.contains(pageIndex(tab)) ? tab : opened));
    // The opened page keeps the caption the protocol was started with, which may be the button's;
    // another tab shows its own from the page table.
    const QString caption = tab == opened ? m_protocol.caption() : pageInfo(tab).caption;
    showPageArea(tab, caption, setup.residentBar, setup.bottomBar);
    for (QPushButton *button : m_tabRow->findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly))
        button->setChecked(button->objectName() == pageInfo(tab).objectName + QStringLiteral("TabBTN"));
}

bool MainWindow::showTab(Page page)
{
    if (!m_shownTabs.contains(page) || !m_protocol.setActiveTab(page))
        return false;
    showActiveTab();
    tabShown();
    return true;
}

bool MainWindow::backToRecordingTab()
{
    if (m_shownTabs.size() < 2 || !m_protocol.backToRecordingTab())
        return false;
    showActiveTab();
    tabShown();
    return true;
}

// Runs the shown callback of the page now in front. It belongs to a change of tab; when a page is
// first opened, openPage calls opened instead.
void MainWindow::tabShown()
{
    const auto shown = m_setups.value(pageIndex(currentPage())).shown;
    if (shown)
        shown();
}

// Shows the options without starting them in m_protocol, so a page open there, such as
// "Dienstprogramme", stays open meanwhile. The bottom bar is hidden because the options page has
// its own buttons, and the way back leads through optionsClosed. The mayOpenOptions hook can
// refuse.
bool MainWindow::openOptions()
{
    if (!m_options)
        return false;
    if (m_hooks.mayOpenOptions && !m_hooks.mayOpenOptions())
        return false;
    showPageArea(Page::OptionsPage, title(), false, false);
    m_options->open();
    return true;
}

void MainWindow::optionsClosed(bool saved)
{
    const QString caption = m_protocol.isOpen() ? m_protocol.caption() : pageInfo(Page::DPPage).caption;
    showPageArea(Page::DPPage, caption, false, true);
    if (m_hooks.optionsClosed)
        m_hooks.optionsClosed(saved);
}

bool MainWindow::restart()
{
    if (!m_context)
        return false;
    const std::optional<RestartCommand> command = restartCommand(*m_context);
    if (!command)
        return false;
    // The parameters go to the restart program as a list, never through a shell.
    const bool started = m_hooks.startProgram
        ? m_hooks.startProgram(command->program, command->arguments)
        : QProcess::startDetached(command->program, command->arguments, m_context->programFolder);
    // The window closes only once the restart program is running; if it cannot be started, the
    // terminal stays in use.
    if (!started)
        return false;
    close();
    return true;
}

// --- the open page ----------------------------------------------------------------------------

bool MainWindow::finishPage()
{
    // A covering page is dealt with alone: its save handler may refuse and keep it in front, and a
    // page without one counts as saved. The page underneath stays open and is not saved by this
    // touch; it needs a "Fertig" of its own afterwards.
    if (m_covered) {
        const PageProtocol::Handlers handlers = m_setups.value(pageIndex(m_covered->over)).handlers;
        if (handlers.save && !handlers.save())
            return false;
        returnFromOver();
        return true;
    }
    if (!m_protocol.isOpen() || !m_protocol.finish())
        return false;
    screenCleanUp();
    return true;
}

void MainWindow::cancelPage()
{
    if (m_covered) {
        const PageProtocol::Handlers handlers = m_setups.value(pageIndex(m_covered->over)).handlers;
        if (handlers.discard)
            handlers.discard();
        returnFromOver();
        return;
    }
    // The protocol may refuse to cancel; the page then stays open and nothing is cleaned up.
    if (!m_protocol.isOpen() || !m_protocol.cancel())
        return;
    screenCleanUp();
}

bool MainWindow::showOver(Page page, const QString &title, const HelpTopic &help)
{
    if (page == Page::PGMSelectSheet || !isPageAvailable(page))
        return false;
    // The state underneath is recorded only for the first covering page. If B is laid over A and
    // then C over B, m_covered still describes A, and a single returnFromOver leads from C
    // straight to A. The values are read before the lines below change the tab row, the buttons
    // and the help topic.
    if (!m_covered) {
        m_covered = Covered{page,
                            m_pages->currentIndex(),
                            m_title->text(),
                            m_residentBar->isVisibleTo(m_frame),
                            m_bottomBar->isVisibleTo(m_frame),
                            m_tabRow->isVisibleTo(m_frame),
                            m_cancelButton->isVisibleTo(m_bottomBar),
                            m_infoButton->isEnabled(),
                            m_protocol.help()};
    }
    m_covered->over = page;
    const PageSetup setup = m_setups.value(pageIndex(page));
    m_tabRow->hide();
    m_cancelButton->show();
    // "Info" explains the page underneath, not this one.
    m_infoButton->setEnabled(false);
    m_protocol.setHelp(help);
    showPageArea(page, title, setup.residentBar, setup.bottomBar);
    return true;
}

bool MainWindow::returnFromOver()
{
    if (!m_covered)
        return false;
    // m_covered is emptied before anything is restored, so slots called through
    // residentControlsShown already get no page from pageOver().
    const Covered covered = *std::exchange(m_covered, std::nullopt);
    m_protocol.setHelp(covered.help);
    m_tabRow->setVisible(covered.tabRow);
    m_cancelButton->setVisible(covered.cancelButton);
    m_infoButton->setEnabled(covered.infoButton);
    showPageArea(static_cast<Page>(covered.index), covered.title, covered.residentBar, covered.bottomBar);
    return true;
}

std::optional<Page> MainWindow::pageOver() const
{
    return m_covered ? std::optional<Page>(m_covered->over) : std::nullopt;
}

void MainWindow::showHelp()
{
    // findHelpOrTell needs a message object even when setTerminal has given none; this local one
    // then takes that place for the length of the call.
    Messages silent(nullptr, {});
    Messages &messages = m_messages ? *m_messages : silent;
    const HelpTopic help = m_protocol.help();
    const QString path = findHelpOrTell(m_context ? m_context->programFolder : QString(), help, messages);
    // An empty path means that no help file was found; telling the user was part of the call
    // above.
    if (path.isEmpty())
        return;
    HelpWindow window(help.title, path, m_context ? m_context->settingsFolder : QString(), this);
    window.exec();
}

// --- bars ----------------------------------------------------------------------------------------

void MainWindow::setResidentName(const QString &name)
{
    // An empty name brings back the neutral text, so the bar is not left blank.
    m_residentName->setText(name.isEmpty() ? noResidentText() : name);
}

void MainWindow::setResidentAbsent(bool absent) { m_residentAbsent->setVisible(absent); }

QString MainWindow::absentText() { return QStringLiteral("ABWESEND"); }

void MainWindow::setLoginText(const QString &text) { m_loginField->setText(text); }

void MainWindow::setShiftText(const QString &text) { m_shiftField->setText(text); }

void MainWindow::setCancelledMarkerVisible(bool visible) { m_cancelledField->setVisible(visible); }

// --- window events ----------------------------------------------------------------------------------

bool MainWindow::event(QEvent *event)
{
    // Only the first activation asks for an abort. The flag is set before the hook runs, so a
    // dialog opened there that returns the focus to this window does not ask again.
    if (event->type() == QEvent::WindowActivate && !m_activatedOnce) {
        m_activatedOnce = true;
        // The close is put off with a zero timer until control is back in the event loop, so the
        // window does not close in the middle of handling its own activation.
        if (m_hooks.abortRequested && m_hooks.abortRequested())
            QTimer::singleShot(0, this, &QWidget::close);
    }
    return QMainWindow::event(event);
}

// Closing cannot be refused here: the event is accepted in every case. The flag makes the shutdown
// hook run once, even if further close events arrive or the hook itself closes the window. If the
// idle cover is up, its blank cursor is taken off the stack first.
void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!m_shutDown) {
        m_shutDown = true;
        if (idleCoverShown())
            QApplication::restoreOverrideCursor();
        if (m_hooks.shutdown)
            m_hooks.shutdown();
    }
    event->accept();
}

} // namespace trovix::shell::ui
