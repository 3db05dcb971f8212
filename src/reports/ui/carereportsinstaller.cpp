#include "reports/ui/carereportsinstaller.h"

#include "printing/lists/reportlists.h"
#include "printing/ui/printinginstaller.h"
#include "protocols/ui/balancepage.h"
#include "protocols/ui/drinkingpage.h"
#include "protocols/ui/micturitionpage.h"
#include "protocols/ui/nutritionpage.h"
#include "protocols/ui/restraintpage.h"
#include "protocols/ui/selcolordialog.h"
#include "protocols/ui/uniprotpage.h"
#include "protocols/ui/vitalsignspage.h"
#include "data/memtable.h"
#include "reports/handoveroverview.h"
#include "reports/ui/forwardwindowdialog.h"
#include "reports/ui/handoveroverviewdialog.h"
#include "reports/ui/reportdialogs.h"
#include "reports/ui/reportspage.h"
#include "residents/residentlist.h"
#include "residents/ui/residentcontrols.h"
#include "services/storno.h"
#include "shell/messages.h"
#include "shell/terminalcontext.h"
#include "shell/ui/mainwindow.h"
#include "stations/stations.h"
#include "users/login.h"
#include "users/rights.h"

#include <QPushButton>

namespace trovix::reports::ui {

using shell::Page;
using shell::ui::PageContext;

void addMailButton(protocols::ui::ProtocolPage &page, Forwarding &forwarding, std::function<ForwardSource()> source)
{
    page.binding().setForward([&forwarding, source = std::move(source)] { forwarding.MailBTNClick(source()); });
}

namespace {

ReportDialogs reportDialogs(PageContext &context)
{
    const QString folder = context.terminal.settingsFolder;
    QWidget *parent = &context.window;
    ReportDialogs d;
    d.chooseColour = [folder, parent](int current) { return protocols::ui::TSelColor_Form(current, folder, parent).run(); };
    d.chooseTextBlock = [folder, parent](TextBlockChoice &choice) { return TSelectTBS(choice, folder, parent).run(); };
    d.chooseCourse = [folder, parent](CourseChoice &choice) { return TMasterBericht(choice, folder, parent).run(); };
    d.showCourse = [folder, parent](CourseChoice &choice) { TMasterBericht(choice, folder, parent).run(); };
    return d;
}

// "Berichte nach Verlaufsauswahl" of the information page: the nurse chooses one of the
// resident's courses in "Bericht wählen..."; without a choice no list is made.
void provideCourseList(PageContext &context, ReportPage &page)
{
    context.printedLists.provide(QStringLiteral("PPrintBtn6"), [&context, &page] {
        CourseChoice choice(CourseChoiceKind::Print, page.frame());
        QString message;
        if (!choice.fillStartedCourses(context.session, context.residents.current().intnr, &message)) {
            if (!message.isEmpty())
                context.messages.warning(message, 10000);
            return printing::PreparedList{};
        }
        const CourseChoiceResult chosen =
            TMasterBericht(choice, context.terminal.settingsFolder, &context.window).run();
        if (!chosen.chosen() || chosen.bezug.trimmed().isEmpty() || !context.login.isLoggedIn())
            return printing::PreparedList{};
        return printlists::prepareCourseReports(printing::ui::listContext(context), chosen.bezug);
    });
}

// The residents of the list the page shows, in its order; its cursor stays where it was.
QList<QPair<int, QString>> listedResidents(residents::ResidentList &list)
{
    QList<QPair<int, QString>> out;
    if (!list.isOpen())
        return out;
    data::MemTable &t = list.table();
    const qsizetype keep = t.recNo();
    for (bool more = t.first(); more; more = t.next())
        out.append({t.value(u"INTNR").toInt(),
                    t.value(u"Name").toString() + QStringLiteral(", ") + t.value(u"Vorname").toString()});
    if (keep >= 0)
        t.setRecNo(keep);
    return out;
}

QString noRightText(ReportMode mode)
{
    return QStringLiteral("Sie können diesen Eintrag nicht öffnen, da Sie keine oder unzureichende "
                          "Zugangsberechtigungen für den Programmteil \"%1\" besitzen.")
        .arg(mode == ReportMode::Reports ? QStringLiteral("Berichte") : QStringLiteral("Schichtübergabe"));
}

// A tap on an overview entry: the report page on that record. A record of the mode in
// view is found under its resident on the page as it is; one of the other mode is that
// mode's own program, so the page ends as "Fertig" ends it and the other opens as its
// button opens it: its rights, its log lines and the confirmation of the resident.
void openOverviewEntry(PageContext &context, CareReports &care, const OverviewEntry &e)
{
    const ReportMode mode = e.fileName == handoverFileName() ? ReportMode::Handover : ReportMode::Reports;
    residents::ResidentList &list = context.residents;
    if (care.page->isOpen() && care.page->mode() == mode) {
        if (care.page->frame().residentNumber() != e.bnr) {
            if (!care.page->frame().leaveRecord() || !list.moveToResident(e.bnr))
                return;
            list.TakeCurrentResident();
            context.residentControls.residentChanged();
            context.residentControls.updateNavigation();
        }
    } else {
        const QString button = mode == ReportMode::Reports ? QStringLiteral("PgmBTN2") : QStringLiteral("PgmBTN17");
        const QPushButton *widget = context.window.programButton(button);
        if (!widget || !widget->isEnabled()) {
            context.messages.info(noRightText(mode));
            return;
        }
        // The page is ended before the resident moves: a page that cannot end keeps its
        // resident. The selection dialog then asks with him chosen.
        if (!care.page->frame().leaveRecord() || !context.window.finishPage())
            return;
        if (list.moveToResident(e.bnr))
            list.TakeCurrentResident();
        if (!context.window.touchButton(button))
            return;
    }
    // The nurse may have confirmed someone else, or the absence rule refused him.
    if (!care.page->isOpen() || care.page->mode() != mode || care.page->frame().residentNumber() != e.bnr)
        return;
    if (!care.widget->current()->binding().run([&care, &e] { return care.page->moveToKey(e.key); }))
        context.messages.info(QStringLiteral("Der Eintrag ist nicht mehr vorhanden."));
}

} // namespace

void showHandoverOverview(PageContext &context, CareReports &care)
{
    HandoverOverviewData data;
    QString message;
    if (!HandoverOverview::build(context.session, context.station, [&context] { return listedResidents(context.residents); },
                                 context.clock().now(), &data, &message)) {
        context.messages.error(message);
        return;
    }
    std::optional<OverviewEntry> chosen;
    {
        HandoverOverviewDialog dialog(data, context.terminal.settingsFolder, &context.window);
        chosen = dialog.run();
    }
    // A logout may have ended the window.
    if (chosen && context.login.isLoggedIn())
        openOverviewEntry(context, care, *chosen);
}

std::unique_ptr<CareReports> installCareReports(PageContext &context)
{
    // The report frames share the protocol pages' environment: the page host, the
    // cancellation core, the resident and the login.
    auto *vital = qobject_cast<protocols::ui::VitalSignsPage *>(context.window.page(Page::VitalMainTAB));
    if (!vital)
        return nullptr;
    const protocols::FrameEnvironment frames = vital->vital().frame().environment();
    const protocols::ui::ProtocolBinding::Environment binding = vital->binding().environment();

    auto care = std::make_unique<CareReports>();
    const ReportDialogs dialogs = reportDialogs(context);
    care->page = std::make_unique<ReportPage>(frames, dialogs);
    ReportBodyEditor::Environment editor;
    editor.keyboard = binding.keyboard;
    editor.keyboardLog = binding.keyboardLog;
    editor.chooseColour = dialogs.chooseColour;
    ReportsPage *widget = care->widget = new ReportsPage(*care->page, binding, editor);
    provideCourseList(context, *care->page);

    // Whom a cancellation belongs to is read when the page opens: the login and the
    // station's KZ18 change with every login and station change.
    context.window.installPage(Page::BerichtTabSheet, widget,
                               reportPageSetup(widget, context.window, [&context, storno = frames.storno] {
                                   if (!storno)
                                       return;
                                   storno->environment().loginName = [&context] { return context.login.loginName; };
                                   storno->environment().kz18 = [&context] { return context.station.kz(18); };
                               }));
    context.window.installPage(Page::BerichtTabHistorie, widget->historyPage(), reportHistorySetup(widget, context.window));
    CareReports *reports = care.get();
    QObject::connect(widget->view(ReportMode::Handover), &ReportModeView::overviewRequested, widget,
                     [&context, reports] { showHandoverOverview(context, *reports); });

    Forwarding::Environment forwarding;
    forwarding.frame = frames;
    forwarding.rightValue = [&context](int right) {
        return context.rights.singleRight(context.login.loginName, context.login.clientNumber, right);
    };
    const QString folder = context.terminal.settingsFolder;
    forwarding.chooseTarget = [&context, folder](const TargetChoice &choice) {
        return TToSelectForm(choice, folder, &context.window).run();
    };
    forwarding.showWindow = [&context, binding, editor, folder](ForwardWindow &window) {
        ForwardWindowDialog(window, binding, editor, folder, [&context] { context.window.showHelp(); }, &context.window)
            .run();
    };
    forwarding.dialogs = dialogs;
    care->forwarding = std::make_unique<Forwarding>(forwarding);

    Forwarding &f = *care->forwarding;
    ReportPage *logic = care->page.get();
    addMailButton(*widget->view(ReportMode::Reports), f, [logic] { return forwardSource(*logic); });
    addMailButton(*widget->view(ReportMode::Handover), f, [logic] { return forwardSource(*logic); });
    addMailButton(*vital, f, [vital, &context] { return forwardSource(vital->vital(), &context.client); });
    // The other pages of the forwarding table, each as the protocols installed it.
    if (auto *p = qobject_cast<protocols::ui::NutritionPage *>(context.window.page(Page::ErnProtSheet)))
        addMailButton(*p, f, [p] { return forwardSource(p->logic()); });
    if (auto *p = qobject_cast<protocols::ui::UniProtPage *>(context.window.page(Page::UniProtSheet)))
        addMailButton(*p, f, [p] { return forwardSource(p->logic()); });
    if (auto *p = qobject_cast<protocols::ui::DrinkingPage *>(context.window.page(Page::TrinkTabSheet)))
        addMailButton(*p, f, [p] { return forwardSource(p->logic()); });
    if (auto *p = qobject_cast<protocols::ui::MicturitionPage *>(context.window.page(Page::Mikt_ErfassTAB)))
        addMailButton(*p, f, [p] { return forwardSource(p->logic()); });
    if (auto *p = qobject_cast<protocols::ui::BalancePage *>(context.window.page(Page::Bilanz_ErfassTAB)))
        addMailButton(*p, f, [p] { return forwardSource(p->logic()); });
    if (auto *p = qobject_cast<protocols::ui::RestraintPage *>(context.window.page(Page::FixVerlaufSheet)))
        addMailButton(*p, f, [p] { return forwardSource(p->logic()); });
    return care;
}

} // namespace trovix::reports::ui
