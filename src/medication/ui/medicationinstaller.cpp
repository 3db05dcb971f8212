/*
 * Builds the two medication recording pages, each with its history page, and installs them in the
 * main window. The widgets are made once, while the page logic behind them is created anew in each
 * opened handler and destroyed by end, which a successful save and a discard both reach.
 * MedicationPages holds the widget pointers, the logic and the progress window between these
 * steps. The handlers capture it and the PageContext by reference, so both must outlive the
 * installed pages.
 */
#include "medication/ui/medicationinstaller.h"

#include "data/session.h"
#include "medication/administrationpage.h"
#include "medication/orderprint.h"
#include "medication/preparationpage.h"
#include "medication/ui/administrationpage.h"
#include "medication/ui/medbuttongrid.h"
#include "medication/ui/medhistorypage.h"
#include "medication/ui/preparationpage.h"
#include "printing/printedlists.h"
#include "printing/ui/printinginstaller.h"
#include "residents/residentlist.h"
#include "services/ui/stornodialogs.h"
#include "shell/messages.h"
#include "shell/settings/clientsettings.h"
#include "shell/settings/clientterms.h"
#include "shell/settings/terminalsettings.h"
#include "shell/terminalcontext.h"
#include "shell/ui/keyboard.h"
#include "shell/ui/mainwindow.h"
#include "shell/ui/progresswindow.h"
#include "users/login.h"

#include <QPushButton>

namespace trovix::medication::ui {

using shell::Page;
using shell::ui::PageContext;
using shell::ui::PageSetup;

// Constructor and destructor are defined here because this is where the full types of the page
// logic are included, which destroying it requires.
MedicationPages::MedicationPages() = default;
MedicationPages::~MedicationPages() = default;

namespace {

// The right level the user's rights give the program button of `caption`: the cancel
// buttons of the histories are tied to other buttons than their own.
int buttonLevel(const PageContext &context, const QString &caption)
{
    // Rights are kept by button name while the caller knows the caption, so the caption is looked
    // up first. A caption that no program button has gives level 0.
    for (const shell::ProgramButton &button : shell::programButtons()) {
        if (button.caption == caption)
            return shell::pageRightLevel(context.window.buttonRight(button.name));
    }
    return 0;
}

void openProgress(PageContext &context, MedicationPages &pages, const QString &caption, int maximum)
{
    // The window puts its "Bitte warten ..." in front of the title itself.
    const QString prefix = QStringLiteral("Bitte warten ...");
    // "Bitte warten ...Liste" is passed on as "Liste"; a caption without the prefix goes through
    // whole.
    const QString title = caption.startsWith(prefix) ? caption.mid(prefix.size()) : caption;
    // A window left from an earlier run is replaced, so at most one is held at a time. The pointer
    // is either null or a live window, because closeProgress clears it.
    delete pages.progress;
    pages.progress = new shell::ProgressWindow(title, 0, maximum, false, context.terminal.settingsFolder, &context.window);
    pages.progress->start();
}

void closeProgress(MedicationPages &pages)
{
    if (!pages.progress)
        return;
    pages.progress->close();
    // deleteLater keeps the object alive until control is back in the event loop, while the
    // pointer is cleared at once. A later step or close then finds null and does nothing.
    pages.progress->deleteLater();
    pages.progress = nullptr;
}

// What the medication logic works with, as the login and the settings stand now.
MedEnvironment environmentOf(PageContext &context, MedicationPages &pages)
{
    // Login name, term and settings are copied as they stand at this call, so the result fits one
    // opening of a page. The callbacks instead reach through the references when they run, and
    // therefore see residents and attendance of that moment.
    MedEnvironment env;
    env.session = &context.session;
    env.station = &context.station;
    env.messages = &context.messages;
    env.locks = &context.workLocks;
    env.loginName = context.login.loginName;
    const QString term = shell::clientTermCaptions(context.client).medicationResidentColumn;
    // An empty caption leaves the default term of MedEnvironment in place.
    if (!term.isEmpty())
        env.residentTerm = term;
    env.useStrongMedCheck = context.settings.useStrongMedCheck;
    env.useContinueQuestion = context.settings.useContinueQuestion;
    env.residents = [&context] { return stationResidents(context.residents); };
    // The presence test the resident list asks, so that both agree on who is away.
    env.isPresent = [&context](int intnr, const QDate &day) {
        return context.residents.environment().attendance.present(intnr, day);
    };
    env.writeEvent = context.writeEvent;
    env.askStornoReason = [&context]() -> std::optional<QString> {
        services::ui::TStorno_Form form(context.terminal.settingsFolder, context.terminal.imageSet,
                                        shell::keyboardOptionsFor(context.settings, context.terminal), &context.window);
        return form.run();
    };
    env.progress.open = [&context, &pages](const QString &title, int maximum) {
        openProgress(context, pages, title, maximum);
    };
    // The number handed over is ignored: each call moves the window on by one step, and without a
    // window it does nothing.
    env.progress.step = [&pages](int) {
        if (pages.progress)
            pages.progress->step();
    };
    env.progress.close = [&pages] { closeProgress(pages); };
    return env;
}

MedHistoryPage *buildHistory(PageContext &context, const MedHistoryPage::Names &names, const QString &cancelButton)
{
    MedHistoryPage::Environment env;
    env.settingsFolder = context.terminal.settingsFolder;
    // The levels are passed as functions because the page is built once at installation, while the
    // rights depend on the login and the button at the time of use. MedHistoryPage asks them on
    // each status update.
    env.rightLevel = [&context] { return context.window.pageRightLevel(); };
    env.cancelLevel = [&context, cancelButton] { return buttonLevel(context, cancelButton); };
    env.showStornoInfo = [&context](const services::Storno::Info &info) {
        services::ui::TStorno_InfoForm form(info, &context.window);
        form.exec();
    };
    auto *page = new MedHistoryPage(names, env);
    QObject::connect(page, &MedHistoryPage::statusChanged, &context.window, [&context, page](bool cancelled, bool info) {
        // A history in the background has nothing to mark; leaving it clears its marks.
        if (!page->isVisible() && (cancelled || info))
            return;
        context.window.setCancelledMarkerVisible(cancelled);
        context.window.infoButton()->setEnabled(info);
    });
    return page;
}

// The history page of a pair: its own setup for "Info"; "Fertig" and "Abbruch" are
// its recording page's, which end both.
void installHistory(PageContext &context, Page page, MedHistoryPage *widget)
{
    PageSetup setup;
    setup.handlers.info = [widget] { widget->InfoBTNClick(); };
    setup.residentBar = false;
    context.window.installPage(page, widget, setup);
}

void installPreparation(PageContext &context, MedicationPages &pages)
{
    MedStellPage *page = pages.preparationPage = new MedStellPage(context.grids, context.terminal.settingsFolder);
    MedHistoryPage *history = pages.preparationHistory =
        buildHistory(context, MedHistoryPage::preparationNames(), PreparationPage::cancelRightButton());
    QObject::connect(page, &MedStellPage::abandoned, &context.window, [&context] { context.window.cancelPage(); });

    // The order matters: the recording page cancels while its logic still exists, then both
    // widgets let go of it, and only then is it destroyed. Resetting earlier would leave them with
    // pointers into a deleted object.
    const auto end = [&context, &pages, page, history] {
        page->cancel();
        page->attach(nullptr);
        history->attach(nullptr, false);
        pages.preparation.reset();
        context.window.setCancelledMarkerVisible(false);
        context.residents.forgetCurrent();
    };
    PageSetup setup;
    setup.residentBar = false;
    // "Fertig" on the preparation tab saves; on the history tab it only ends the page.
    setup.handlers.save = [&context, page, end] {
        // When finish fails, false is returned before end runs, so the logic stays attached and
        // the entries are not thrown away by this handler.
        if (context.window.protocol().activeTab() == Page::MedStellTABSheet && !page->finish())
            return false;
        end();
        return true;
    };
    setup.handlers.discard = end;
    setup.opened = [&context, &pages, page, history](const shell::ProgramButton &, int rightLevel) {
        // Created at each opening, because environmentOf copies the login and settings of the
        // moment.
        pages.preparation = std::make_unique<PreparationPage>(environmentOf(context, pages));
        const PageOpening opening = pages.preparation->open(rightLevel);
        history->attach(&pages.preparation->historyTab(), pages.preparation->stockHintsVisible());
        // The history is attached in either case; where entry is not visible, the recording page
        // gets null and only the history has logic behind it.
        page->attach(opening.entryVisible ? pages.preparation.get() : nullptr);
    };
    setup.historyTab = Page::GestMedSheet;
    context.window.installPage(Page::MedStellTABSheet, page, setup);
    installHistory(context, Page::GestMedSheet, history);
}

void installAdministration(PageContext &context, MedicationPages &pages)
{
    MNachPage *page = pages.administrationPage = new MNachPage(context.grids, context.terminal.settingsFolder);
    MedHistoryPage *history = pages.administrationHistory =
        buildHistory(context, MedHistoryPage::administrationNames(), AdministrationPage::cancelRightButton());
    // The as-needed medication runs on this page under its own name and help topic.
    QObject::connect(page, &MNachPage::programChanged, &context.window,
                     [&context](const QString &name, const QString &code) {
                         context.window.setTitle(name);
                         context.window.setHelp({name, code});
                     });

    const auto end = [&context, &pages, page, history] {
        page->cancel();
        // The last match lives in the logic, so it has to be saved before the reset below. The
        // test covers an end without logic, for instance before any opening.
        if (pages.administration)
            pages.lastWindow = pages.administration->administration().lastMatch();
        page->attach(nullptr, nullptr);
        history->attach(nullptr, false);
        pages.administration.reset();
        context.window.setCancelledMarkerVisible(false);
        context.residents.forgetCurrent();
    };
    PageSetup setup;
    setup.residentBar = false;
    setup.handlers.save = [&context, page, end] {
        if (context.window.protocol().activeTab() == Page::MNachSheet && !page->finish())
            return false;
        end();
        return true;
    };
    setup.handlers.discard = end;
    setup.opened = [&context, &pages, page, history](const shell::ProgramButton &, int rightLevel) {
        pages.administration = std::make_unique<AdministrationPage>(environmentOf(context, pages));
        // The last match of the previous opening is set before open runs and read back after it,
        // so lastWindow holds whatever value open left.
        pages.administration->administration().setLastMatch(pages.lastWindow);
        const AdministrationPage::Opening opening = pages.administration->open(rightLevel);
        pages.lastWindow = pages.administration->administration().lastMatch();
        history->attach(&pages.administration->historyTab(), false);
        // The opening is a local passed by address, so the page may use it only during this call.
        if (opening.entryVisible)
            page->attach(pages.administration.get(), &opening);
    };
    setup.historyTab = Page::MNachHistorie;
    context.window.installPage(Page::MNachSheet, page, setup);
    installHistory(context, Page::MNachHistorie, history);
}

} // namespace

std::unique_ptr<MedicationPages> installMedicationPages(PageContext &context)
{
    auto pages = std::make_unique<MedicationPages>();
    // Both recording pages are built on this one grid engine, so a single connection serves them
    // both.
    keepOverdueFaces(context.grids);
    installPreparation(context, *pages);
    installAdministration(context, *pages);
    // "akt. ärztliche Verordnungen" of the information page: the current resident's
    // live orders.
    context.printedLists.provide(QStringLiteral("PPrintBtn1"), [&context] {
        return prepareCurrentOrders(printing::ui::listContext(context), context.residents.current().intnr);
    });
    return pages;
}

} // namespace trovix::medication::ui
