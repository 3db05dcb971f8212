/*
 * Drives the two-step preparation page on top of one MedPreparation and its history tab. open()
 * resets the step and the day, next() checks the entries, builds the list and moves on to step 2,
 * and finish() saves the chosen keys, then either returns to step 1 or ends through abandon().
 * stepView() describes whichever step m_step holds.
 */
#include "medication/preparationpage.h"

#include "common/clock.h"
#include "data/worklocks.h"
#include "medication/medtables.h"
#include "shell/messages.h"

namespace trovix::medication {

// m_tab takes its environment from m_prep, because env has been moved from by then; m_prep must
// therefore stay declared before m_tab.
PreparationPage::PreparationPage(MedEnvironment env)
    : m_prep(std::move(env)), m_tab(MedHistory::Kind::Preparation, m_prep.environment())
{
}

PreparationPage::~PreparationPage()
{
    abandon();
}

PageOpening PreparationPage::open(int rightLevel)
{
    m_level = rightLevel;
    m_step = 1;
    m_tab.setDay(Clock::instance().today());
    PageOpening opening;
    opening.day = m_tab.day();
    opening.entryVisible = rightLevel > 2;
    opening.historyVisible = true;
    opening.startsOnHistory = !opening.entryVisible;
    if (opening.startsOnHistory)
        m_tab.enter();
    return opening;
}

StepView PreparationPage::stepView() const
{
    return stepViewOf(m_step, QStringLiteral("Schritt 2 von 2 - Auswahl der zu stellenden Medikamente für den ")
                                  + dayText(m_prep.day()));
}

NextStep PreparationPage::next(const QDate &day, const QString &group, const QString &time)
{
    NextStep out;
    shell::Messages *messages = m_prep.environment().messages;
    // Today passes, yesterday does not. A refused entry leaves m_step at 1 and the settings
    // untouched.
    if (!day.isValid() || day < Clock::instance().today() || group.trimmed().isEmpty() || time.trimmed().isEmpty()) {
        if (messages)
            messages->warning(MedPreparation::invalidSettingsText());
        return out;
    }
    m_prep.setSettings(day, group, time);
    m_tab.setDay(day);
    const int result = m_prep.BuildMedStellList();
    if (result == MedPreparation::Aborted) {
        abandon();
        out.outcome = NextStep::Outcome::Abandon;
        return out;
    }
    if (result == MedPreparation::NothingToPrepare) {
        if (messages)
            messages->info(MedPreparation::nothingToPrepareText());
        return out;
    }
    m_prep.FillMedStellWorkTab();
    out.buttons = m_prep.GenMedStellSelectButtons();
    // Unlike NothingToPrepare above, which stays on step 1, this case goes on to step 2 with an
    // emptied button list.
    if (!out.buttons.hasMedications()) {
        if (messages)
            messages->info(MedPreparation::nothingToPrepareText());
        out.buttons.items.clear();
    }
    if (m_prep.errorCount() > 0 && messages)
        messages->info(MedPreparation::brokenDosesText(m_prep.errorCount()), 10000);
    m_step = 2;
    out.outcome = NextStep::Outcome::Selection;
    return out;
}

void PreparationPage::back()
{
    m_step = 1;
}

AfterSave PreparationPage::finish(const QList<int> &selectedKeys)
{
    if (!selectedKeys.isEmpty())
        m_prep.SaveGestMed(selectedKeys);
    const MedEnvironment &env = m_prep.environment();
    if (env.useContinueQuestion && env.messages
        && env.messages->question(continueQuestion(), shell::ResultNo, 5000) == shell::ResultYes) {
        // Staying on the page skips abandon(), so the MS lock has to be given back here.
        if (env.locks)
            env.locks->release(data::WorkLocks::Kind::MS);
        m_step = 1;
        return AfterSave::BackToStep1;
    }
    abandon();
    return AfterSave::Close;
}

void PreparationPage::abandon()
{
    m_prep.close();
    m_tab.leave();
    m_step = 1;
}

} // namespace trovix::medication
