/*
 * Drives the two-step page without widgets. Opening it presets step 1, and either the
 * administration list or the as-needed list leads to step 2. Saving the ticked keys then goes back
 * to step 1 or closes. The step number and the mode flag are shared by these calls: the flag
 * decides which of the two helpers saves and which title step 2 shows, so it has to be set before
 * either is used.
 */
#include "medication/administrationpage.h"

#include "common/clock.h"
#include "stations/stations.h"
#include "shell/messages.h"

namespace trovix::medication {

// The history tab is built from the environment held by m_admin, so m_admin must stay declared
// before m_tab in the class.
AdministrationPage::AdministrationPage(MedEnvironment env)
    : m_admin(env), m_asNeeded(env), m_tab(MedHistory::Kind::Administration, m_admin.environment())
{
}

AdministrationPage::~AdministrationPage()
{
    abandon();
}

AdministrationPage::Opening AdministrationPage::open(int rightLevel)
{
    m_level = rightLevel;
    m_step = 1;
    m_asNeededMode = false;
    m_tab.setDay(Clock::instance().today());
    Opening opening;
    opening.day = m_tab.day();
    // A right level of 3 shows the entry tab and starts there; a level of 2 or less leaves only
    // the history, which is then entered at once below.
    opening.entryVisible = rightLevel > 2;
    opening.startsOnHistory = !opening.entryVisible;
    const MedAdministration::Preset preset = m_admin.PresetAdministrationTime();
    opening.timeName = preset.timeName;
    opening.clockText = preset.clockText;
    opening.timeItems = administrationTimeTexts();
    opening.shiftItems = m_admin.shiftItems();
    const MedEnvironment &env = m_admin.environment();
    opening.shift = env.station ? env.station->currentShiftName() : QString();
    if (opening.startsOnHistory)
        m_tab.enter();
    return opening;
}

StepView AdministrationPage::stepView() const
{
    if (m_asNeededMode)
        return stepViewOf(m_step, QStringLiteral("Schritt 2 von 2 - Auswahl der verabreichten Bedarfsmedikamente"));
    return stepViewOf(m_step, QStringLiteral("Schritt 2 von 2 - Auswahl der Medikamente für den ")
                                  + dayText(m_settings.day) + QStringLiteral(" (") + m_settings.timeName
                                  + QLatin1Char(')'));
}

NextStep AdministrationPage::next(const AdministrationSettings &settings)
{
    NextStep out;
    m_asNeededMode = false;
    if (!m_admin.checkSettings(settings))
        return out;
    // Stored only after the check has passed, because the title of step 2 is put together from
    // these values.
    m_settings = settings;
    m_tab.setDay(settings.day);
    switch (m_admin.openLists(settings)) {
    case MedAdministration::ListResult::Listed:
        out.buttons = m_admin.buttons();
        break;
    // Still goes on to step 2, with no buttons. The results under default leave m_step as it was,
    // so the page stays on step 1.
    case MedAdministration::ListResult::NoPreparations:
        break;
    default:
        return out;
    }
    m_step = 2;
    out.outcome = NextStep::Outcome::Selection;
    return out;
}

NextStep AdministrationPage::asNeeded(const AdministrationSettings &settings)
{
    NextStep out;
    // The clock time is written into every record: one that is no time could not be.
    if (!settings.clock()) {
        if (m_admin.environment().messages)
            m_admin.environment().messages->error(MedAdministration::invalidTimeText(settings.clockText));
        return out;
    }
    m_settings = settings;
    m_asNeededMode = true;
    out.buttons = m_asNeeded.GenMedBedarfSelectButtons(settings);
    if (!out.buttons.hasMedications()) {
        if (m_admin.environment().messages)
            m_admin.environment().messages->info(AsNeeded::noneText());
        // The list still holds its "all" button when there is no medication, so it is emptied
        // before being returned.
        out.buttons.items.clear();
        endMode();
        return out;
    }
    m_step = 2;
    out.outcome = NextStep::Outcome::Selection;
    return out;
}

void AdministrationPage::endMode()
{
    m_asNeeded.close();
    m_asNeededMode = false;
}

void AdministrationPage::back()
{
    m_step = 1;
    if (m_asNeededMode)
        endMode();
}

AfterSave AdministrationPage::finish(const QList<int> &selectedKeys)
{
    if (!selectedKeys.isEmpty()) {
        if (m_asNeededMode)
            m_asNeeded.SaveBedarfsMedNach(selectedKeys);
        else
            m_admin.SaveMedNach(selectedKeys);
    }
    // Both helpers are closed before the question is asked, so no table stays open here while it
    // waits for an answer.
    m_admin.close();
    endMode();
    const MedEnvironment &env = m_admin.environment();
    // With the question switched off, without a message service, or on an answer other than Yes,
    // the page is abandoned.
    if (env.useContinueQuestion && env.messages
        && env.messages->question(continueQuestion(), shell::ResultNo, 5000) == shell::ResultYes) {
        m_step = 1;
        return AfterSave::BackToStep1;
    }
    abandon();
    return AfterSave::Close;
}

// Also runs from the destructor and after finish has already closed both helpers, so the close
// calls must bear being repeated.
void AdministrationPage::abandon()
{
    m_admin.close();
    endMode();
    m_tab.leave();
    m_step = 1;
}

} // namespace trovix::medication
