/*
 * Fills the document of current appointments through a fixed list of step functions run one after
 * another. start() empties the document and builds a context with the session, the options and the
 * date window; step() hands that context to the next function in the list, and run() repeats this
 * to the end. The context exists only between start() and the last step or close(), and together
 * with the counter m_next it decides whether a run is under way. The finished document stays
 * readable after the context is gone.
 */
#include "calendar/appointmentoverview.h"

#include "calendar/overviewcontext.h"
#include "common/clock.h"
#include "residents/residentlist.h"
#include "shell/settings/clientsettings.h"

#include <array>

namespace trovix::calendar {

using overview::Context;
using overview::RecheckTable;

namespace {

// Lets one option govern a whole group of tables: when it is off, overview::recheck() is not
// called and the step does nothing, but it still counts towards the progress.
void recheckIf(Context &c, bool on, const QList<RecheckTable> &tables)
{
    if (on)
        overview::recheck(c, tables);
}

// Runs the re-check for one dementia table. The number picks both the switch and the table row and
// is not checked, so it must be 0 to 5; 1 stands for options.dementia[1] (T_36) and PD_DemMMSE.DB.
void dementia(Context &c, int which)
{
    // The rows must stay in the order of T_35 to T_40, otherwise a switch would turn on another
    // assessment's reminders.
    static const RecheckTable tables[] = {
        {QStringLiteral("PD_DemWohl.DB"), QStringLiteral("Demenz - Individuelles Profil für Wohlbefinden")},
        {QStringLiteral("PD_DemMMSE.DB"), QStringLiteral("Demenz - Mini Mental Status")},
        {QStringLiteral("PD_DemCMSkala.DB"), QStringLiteral("Demenz - Cohen-Mansfield Skala")},
        {QStringLiteral("PD_DemBESD.DB"), QStringLiteral("Demenz - Beurteilung von Schmerzen bei Demenz (BESD)")},
        {QStringLiteral("PD_DemECPA.DB"), QStringLiteral("Demenz - ECPA Schmerzskala")},
        {QStringLiteral("PD_DemAllKomp.DB"), QStringLiteral("Demenz - Feststellung eingeschr. Alltagskompetenz")},
    };
    recheckIf(c, c.options.dementia[size_t(which)], {tables[which]});
}

using Step = void (*)(Context &);

// The sections in the order the page shows them.
const std::array<Step, AppointmentOverview::kSteps> &steps()
{
    // The entries must number exactly kSteps. One too many does not compile, but one too few
    // leaves a null function pointer at the end that step() would call, so change kSteps together
    // with this list. The lambdas capture nothing, which is what lets them convert to the plain
    // function pointer Step. Entries named directly are called in every run, as no option is
    // tested for them here.
    static const std::array<Step, AppointmentOverview::kSteps> list = {
        overview::loadResidents,
        [](Context &c) {
            if (c.options.ownAppointments)
                overview::ownAppointments(c);
        },
        [](Context &c) {
            if (c.options.releasedAppointments)
                overview::releasedAppointments(c);
        },
        [](Context &c) {
            if (c.options.residentAppointments)
                overview::residentAppointments(c);
        },
        overview::birthdays,
        overview::documentsAndExemptions,
        overview::freeDateValues,
        overview::absences,
        [](Context &c) {
            // The three care plan tables share the client's caption 25 and one switch; the
            // suffixes tell the second and third apart.
            const QString plan = c.cap(25);
            recheckIf(c, c.options.carePlans,
                      {{QStringLiteral("PD_PflegPlan.DB"), plan},
                       {QStringLiteral("PD_PflegPlanV2M.DB"), plan + QStringLiteral(" (Struktur)")},
                       {QStringLiteral("PD_PflegPlanV3M.DB"), plan + QStringLiteral(" (tabellarisch)")}});
        },
        overview::careOrders,
        [](Context &c) {
            recheckIf(c, c.options.movementAnalysis, {{QStringLiteral("PD_BewAnalyse.DB"), QStringLiteral("Bewegungsanalyse")}});
        },
        [](Context &c) {
            recheckIf(c, c.options.norton,
                      {{QStringLiteral("PD_DekubiNortonAss.DB"), QStringLiteral("Dekubitus Risikoassessment (Norton)")}});
        },
        [](Context &c) {
            recheckIf(c, c.options.braden,
                      {{QStringLiteral("PD_DekubiBradenAss.DB"), QStringLiteral("Dekubitus Risikoassessment (Braden)")}});
        },
        [](Context &c) {
            recheckIf(c, c.options.wounds, {{QStringLiteral("PD_WuDokAll.DB"), QStringLiteral("Wunddokumentation Wunden allg.")}});
        },
        [](Context &c) { recheckIf(c, c.options.breathing, {{QStringLiteral("PD_Atem.DB"), QStringLiteral("Atemskala")}}); },
        overview::protectiveMeasures,
        [](Context &c) {
            recheckIf(c, c.options.fallRisk,
                      {{QStringLiteral("PD_SturzRisiko.DB"), QStringLiteral("Sturzrisiko - Assessment A")},
                       {QStringLiteral("PD_SturzRisiko2.DB"), QStringLiteral("Sturzrisikofaktoren - Assessment B")}});
        },
        [](Context &c) {
            recheckIf(c, c.options.fallPrevention,
                      {{QStringLiteral("PD_SturzMass.DB"), QStringLiteral("Maßnahmen zur Sturzvermeidung")}});
        },
        [](Context &c) {
            recheckIf(c, c.options.mna, {{QStringLiteral("PD_MNA.DB"), QStringLiteral("Mini Nutritional Assessment (MNA)")}});
        },
        overview::bowelMovement,
        overview::doctorsOrders,
        overview::aidsAndFleet,
        overview::activities,
        [](Context &c) { dementia(c, 0); },
        [](Context &c) { dementia(c, 1); },
        [](Context &c) { dementia(c, 2); },
        [](Context &c) { dementia(c, 3); },
        [](Context &c) { dementia(c, 4); },
        [](Context &c) { dementia(c, 5); },
        [](Context &c) {
            recheckIf(c, c.options.continence, {{QStringLiteral("PD_KontAnam.DB"), QStringLiteral("Kontinenzanamnese")}});
        },
        [](Context &c) {
            recheckIf(c, c.options.nutrition,
                      {{QStringLiteral("PD_ETAss.DB"), QStringLiteral("Screening und Assessment Ernährungs- und Trinksituation")}});
        },
    };
    return list;
}

} // namespace

AppointmentOverview::AppointmentOverview(Environment env) : m_env(std::move(env)) {}

// Defined here and not in the header because deleting the unique_ptr needs the complete Context,
// which the header only declares.
AppointmentOverview::~AppointmentOverview() = default;

QString AppointmentOverview::caption() const
{
    return QStringLiteral("Aktuelle Termine - Benutzer ") + m_env.loginName;
}

QString AppointmentOverview::ownAppointmentsHint() const
{
    return QStringLiteral("... Termine des Benutzers ") + m_env.fullName;
}

QString AppointmentOverview::residentAppointmentsCaption() const
{
    // Without client settings the caption comes from a default-constructed ClientSettings, so the
    // page has a title either way.
    return QStringLiteral("Termine ") + (m_env.client ? m_env.client->cap(4) : shell::ClientSettings().cap(4));
}

// May be called again in the middle of a run: the old context is replaced, the document emptied
// and the count begins at 0.
void AppointmentOverview::start(const AppointmentOptions &options)
{
    m_document.clear();
    m_context = std::make_unique<Context>();
    Context &c = *m_context;
    c.session = m_env.session;
    c.client = m_env.client;
    c.options = options;
    c.loginName = m_env.loginName;
    c.stationInr = m_env.stationInr;
    // Today is read once per run, so the steps share one window even when midnight passes between
    // them. A clock given in the environment takes precedence over the common one.
    c.window = {(m_env.clock ? *m_env.clock : Clock::instance()).today(), options.lookAheadDays, options.lookBack,
                options.lookBackDays};
    // The context holds only a pointer to the member document, so it must not outlive this object.
    c.document = &m_document;
    m_next = 0;
}

bool AppointmentOverview::step()
{
    // Covers a call before start(), after the last step and after close(), when there is no
    // context to pass on.
    if (!running())
        return false;
    steps()[size_t(m_next)](*m_context);
    ++m_next;
    // The context goes with the last step; the document keeps what was gathered.
    if (m_next == kSteps)
        m_context.reset();
    return m_next < kSteps;
}

void AppointmentOverview::run(const AppointmentOptions &options, const Progress &progress)
{
    start(options);
    // The condition is asked again after each report, so a progress callback that calls close()
    // ends the loop.
    while (running()) {
        step();
        if (progress)
            progress(m_next, kSteps);
    }
}

void AppointmentOverview::close()
{
    m_context.reset();
    // Setting the counter to the end makes a timer that still calls step() get false at once. The
    // document is left as it is until the next start().
    m_next = kSteps;
    if (m_env.residents)
        m_env.residents->forgetCurrent();
}

} // namespace trovix::calendar
