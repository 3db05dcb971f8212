/*
 * Connects the inbox of the logged-in user with the main window: its buttons, the idle screen and
 * the message window. Login creates the journal and the store and then starts the notices, whose
 * hooks call back into checkInbox(). A check yields an InboxState that is remembered, shown on the
 * buttons and may open the message window; finishing that window counts again. Logout puts the
 * buttons back to an empty inbox but keeps the store alive until the next login.
 */
#include "reports/ui/reportsinstaller.h"

#include "common/paths.h"
#include "data/session.h"
#include "reports/messagejournal.h"
#include "reports/messagenotices.h"
#include "reports/messagestore.h"
#include "reports/messagewindow.h"
#include "reports/recipients.h"
#include "reports/ui/carereportsinstaller.h"
#include "reports/ui/idleshiftcounts.h"
#include "reports/ui/messagewindowdialog.h"
#include "residents/residentlist.h"
#include "shell/settings/terminalsettings.h"
#include "shell/terminalcontext.h"
#include "shell/ui/mainwindow.h"
#include "stations/stations.h"
#include "users/login.h"

#include <QIcon>
#include <QPixmap>
#include <QPushButton>

namespace trovix::reports::ui {

namespace {

const QString kProgramButton = QStringLiteral("PgmBTN12");

} // namespace

ReportPages::ReportPages(shell::ui::PageContext &context) : m_context(context)
{
    MessageNotices::Hooks hooks;
    hooks.checkInbox = [this](InboxCheck::Ask ask) { checkInbox(ask); };
    // The callback is looked up when the notice fires, so it may be assigned after construction;
    // while it is empty nothing opens.
    hooks.openAppointments = [this] {
        if (openAppointments)
            openAppointments();
    };
    hooks.loggedIn = [this] { return m_context.login.isLoggedIn(); };
    // m_idle is set further down in this constructor, so this hook must not be called before the
    // constructor is done.
    hooks.refreshIdleCounts = [this] { m_idle->refresh(); };
    // A child of the window, by name: tests shorten its intervals.
    m_notices = new MessageNotices(hooks, {}, &context.window);
    m_notices->setObjectName(QStringLiteral("MessageNotices"));

    const shell::TerminalContext &terminal = context.terminal;
    m_idle = new IdleShiftCounts(context.window.idleCover(),
                                 ShiftCountSource{terminal.programFolder, terminal.workFolder, terminal.clientParameter,
                                                  terminal.stationParameter});
}

// The pointer is a QPointer: had the window already deleted its child, it would be null and the
// delete would do nothing.
ReportPages::~ReportPages()
{
    // The window outlives the pages: the timers must not call into them any more.
    delete m_notices.data();
}

// Put together anew for each check, so a change of shift or station is picked up without a new
// login.
MessageIdentity ReportPages::identity() const
{
    return {m_context.login.loginName, m_context.login.shortSign, m_context.station.currentShiftName()};
}

void ReportPages::loggedIn(bool byKey)
{
    const QString clientFolder = m_context.session.folder(data::DatabaseSession::Folder::Client);
    // The old store holds a plain pointer to the journal, so it has to go before the journal is
    // replaced in the next statement.
    m_store.reset();
    m_journal = std::make_unique<MessageJournal>(
        MessageJournal::Environment{clientFolder, m_context.terminal.terminalId, {}, m_context.writeEvent});
    m_store = std::make_unique<MessageStore>(
        MessageStore::Environment{&m_context.session, m_journal.get(), m_context.terminal.terminalId, m_context.writeEvent});
    // Comes last because checkInbox() returns at once while there is no store, and a check started
    // by the notices would be lost.
    m_notices->loggedIn(loginNotices(m_context.settings, byKey ? LoginKind::Key : LoginKind::Dialog));
}

void ReportPages::loggedOut()
{
    // The next user must not see this one's count before his own check.
    InboxState empty;
    empty.mailButton = InboxCheck::mailCaption(0);
    empty.programButton = InboxCheck::programCaption(0);
    empty.picture = findPathNoCase(m_context.terminal.programFolder, InboxCheck::emptyPicture());
    showState(empty);
    // Otherwise lastCheck() would go on giving the previous user's result.
    m_last = {};
    // The store stays until the next login: a message window that the logout is still
    // closing holds it.
    m_notices->loggedOut();
}

// Harmless while nobody is logged in, as checkInbox() then returns early.
void ReportPages::stationChanged()
{
    // Another station may run other shifts.
    checkInbox(InboxCheck::Ask::No);
}

void ReportPages::showState(const InboxState &state)
{
    // No picture rather than the other one when the installation lacks it: a full
    // mailbox must not stay on the buttons once the inbox is empty.
    const QIcon picture = state.picture.isEmpty() ? QIcon() : QIcon(QPixmap(state.picture));
    // Either button may be absent from the window; the other is still updated.
    if (QPushButton *mail = m_context.window.messageButton()) {
        mail->setText(state.mailButton);
        mail->setIcon(picture);
    }
    m_context.window.setButtonCaption(kProgramButton, state.programButton);
    if (QPushButton *program = m_context.window.programButton(kProgramButton))
        program->setIcon(picture);
}

void ReportPages::checkInbox(InboxCheck::Ask ask)
{
    if (!m_context.login.isLoggedIn() || !m_store)
        return;
    InboxCheck check({&m_context.session, &m_context.messages, m_store.get(), m_context.terminal.programFolder});
    const InboxState state = check.check(identity(), ask);
    // A check that was not carried out leaves the captions, the pictures and m_last as they were
    // instead of showing a false zero.
    if (!state.checked)
        return;
    m_last = state;
    showState(state);
    // Must stay last: the window runs a loop of its own, and finishing it calls checkInbox()
    // again, which replaces m_last. Storing the older state afterwards would overwrite the newer
    // count.
    if (state.openWindow)
        openMessageWindow();
}

// Both buttons and an inbox check can ask for the window, so a second request while one is open is
// dropped.
void ReportPages::openMessageWindow()
{
    if (!m_context.login.isLoggedIn() || !m_store || messageWindowOpen())
        return;
    shell::ui::MainWindow &window = m_context.window;
    // Help topic and resident are kept as copies, because both can be different once the message
    // window has closed.
    const shell::HelpTopic help = window.protocol().help();
    const residents::CurrentResident resident = m_context.residents.current();

    MessageWindow::Environment env;
    env.session = &m_context.session;
    env.messages = &m_context.messages;
    env.store = m_store.get();
    env.loginName = m_context.login.loginName;
    env.shortSign = m_context.login.shortSign;
    env.shiftName = m_context.station.currentShiftName();
    env.clientNumber = m_context.login.clientNumber;
    env.identifierMode = m_context.terminal.userIdentifierMode;
    env.usedShifts = usedShiftNames(m_context.station);
    env.fullNameOf = [this](const QString &login) {
        return users::userFullName(m_context.session, m_context.terminal.userIdentifierMode, login);
    };
    // Declared outside the block below so that it outlives the dialog, which works on it by
    // reference.
    MessageWindow logic(env);
    window.setHelp({MessageWindow::helpTitle(MessageView::Inbox), MessageWindow::helpTopic(MessageView::Inbox)});
    bool finished = false;
    // If opening fails, no dialog is shown, finished stays false, and the help topic set just
    // above is still put back.
    if (logic.open()) {
        TNachrichten::Setup setup;
        setup.settingsFolder = m_context.terminal.settingsFolder;
        setup.keyboard = shell::keyboardOptionsFor(m_context.settings, m_context.terminal);
        setup.keyboardLog = m_context.writeEvent;
        setup.showHelp = [&window](const QString &title, const QString &topic) {
            window.setHelp({title, topic});
            window.showHelp();
        };
        TNachrichten dialog(logic, setup, &window);
        finished = dialog.run();
        logic.close();
    }
    // A logout may have ended the window: nothing of the user's is put back then.
    if (!m_context.login.isLoggedIn())
        return;
    window.setHelp(help);
    // Restored only if a resident was selected before and another one, or none, is current now.
    // Comparing the numbers avoids a needless change of resident.
    if (resident.isSet() && m_context.residents.current().intnr != resident.intnr)
        m_context.residents.restoreResident(resident);
    if (finished)
        checkInbox(InboxCheck::Ask::No);
}

std::unique_ptr<ReportPages> installReportPages(shell::ui::PageContext &context)
{
    auto pages = std::make_unique<ReportPages>(context);
    // Returning the unique_ptr hands over ownership without moving the object, so the pointer
    // captured by the two actions below still points to it.
    ReportPages *p = pages.get();
    context.window.setButtonAction(kProgramButton, [p] { p->openMessageWindow(); });
    QObject::connect(&context.window, &shell::ui::MainWindow::messageRequested, &context.window,
                     [p] { p->openMessageWindow(); });
    // The idle screen shows at start-up before anyone logs in.
    p->notices().loggedOut();
    // Stored in the pages, so the care reports share their lifetime.
    p->care = installCareReports(context);
    return pages;
}

} // namespace trovix::reports::ui
