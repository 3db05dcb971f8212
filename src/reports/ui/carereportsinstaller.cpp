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
#include "reports/ui/forwardwindowdialog.h"
#include "reports/ui/reportdialogs.h"
#include "reports/ui/reportspage.h"
#include "residents/residentlist.h"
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

} // namespace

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
    context.window.installPage(Page::BerichtTabHistorie, widget->historyPage(), reportHistorySetup(widget));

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
        ForwardWindowDialog(window, binding, editor, folder, &context.window).run();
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
