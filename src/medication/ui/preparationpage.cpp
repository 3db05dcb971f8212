/*
 * Runs the two steps of the page: the widgets hold what was chosen, while the attached logic
 * decides on the step, its caption, the navigation buttons and when the page ends. A touch on next
 * hands the step-1 values to the logic, whose answer leaves the page as it is, ends it, or fills
 * the medication buttons of step 2. finish() reads the pressed buttons back from the same grid
 * range. The grids are borrowed, so leaving step 2 also means freeing that range.
 */
#include "medication/ui/preparationpage.h"

#include "grids/ui/buttongrid.h"
#include "medication/preparationpage.h"
#include "medication/ui/daypicker.h"
#include "medication/ui/medbuttongrid.h"
#include "medication/ui/stepfields.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>

namespace trovix::medication::ui {

using grids::Range;

MedStellPage::MedStellPage(grids::ui::ButtonGrids &grids, const QString &settingsFolder, QWidget *parent)
    : StepPage({QStringLiteral("MedStellPageControl"), QStringLiteral("MedStellPrevBTN"),
                QStringLiteral("MedStellNextBTN"),
                {QStringLiteral("1. Vorgaben"), QStringLiteral("2. Auswahl der Medikamente ...")},
                {QStringLiteral("MedStellVorgaben"), QStringLiteral("MedStellWorkPlace")}},
               parent),
      m_grids(grids)
{
    setObjectName(QStringLiteral("MedStellTABSheet"));
    QGridLayout *form = stepForm(workArea(0));
    m_day = new DayField(QStringLiteral("MedStellDatum"), settingsFolder, workArea(0)->content());
    addFieldRow(form, QStringLiteral("Datum"), m_day);
    m_group = addChoiceRow(form, QStringLiteral("Gruppe"), QStringLiteral("MedStellGrpBox"), QStringLiteral("RzBitBtn3"));
    m_time = addChoiceRow(form, QStringLiteral("Gabezeit"), QStringLiteral("MedStellGabZeitBox"),
                          QStringLiteral("RzBitBtn4"));
    m_hint = addHintPanel(workArea(1), QStringLiteral("MedStellHinweisPanel"), PreparationPage::stockHintText());
    connect(this, &StepPage::nextTouched, this, &MedStellPage::MedStellNextBTNClick);
    connect(this, &StepPage::backTouched, this, &MedStellPage::MedStellPrevBTNClick);
}

void MedStellPage::attach(PreparationPage *logic)
{
    m_logic = logic;
    // Comes before the null test, so that detaching frees the buttons too.
    clearButtons();
    if (!m_logic)
        return;
    // The lists are filled again at each opening; without the clear their entries would double.
    m_group->clear();
    m_group->addItems(PreparationPage::groupItems());
    m_time->clear();
    m_time->addItems(PreparationPage::timeItems());
    m_day->setDate(m_logic->historyTab().day());
    showCurrentStep();
}

void MedStellPage::showCurrentStep()
{
    const StepView view = m_logic ? m_logic->stepView() : StepView{};
    // The logic counts steps from 1, the page from 0: step 2 shows index 1.
    showStep(view.step - 1, view.caption);
    backButton()->setEnabled(view.backEnabled);
    nextButton()->setEnabled(view.nextEnabled);
    m_hint->setVisible(view.step == 2 && m_logic && m_logic->stockHintsVisible());
}

void MedStellPage::clearButtons()
{
    m_grids.freeRange(Range::MedsToPrepare);
}

void MedStellPage::MedStellNextBTNClick()
{
    // Only step 1 goes forward; with the logic detached the touch does nothing.
    if (!m_logic || step() != 0)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const NextStep next = m_logic->next(m_day->date(), m_group->currentText(), m_time->currentText());
    // Override cursors stack up, so each set needs its restore, here before any outcome returns.
    QApplication::restoreOverrideCursor();
    switch (next.outcome) {
    case NextStep::Outcome::Stay:
        return;
    case NextStep::Outcome::Abandon:
        // Freed before the signal, so that its receivers find no buttons left in the range.
        clearButtons();
        Q_EMIT abandoned();
        return;
    case NextStep::Outcome::Selection:
        // With nothing to prepare, the range is emptied instead of filled.
        if (next.buttons.items.isEmpty())
            clearButtons();
        else
            showMedButtons(m_grids, workArea(1), next.buttons);
        showCurrentStep();
        return;
    }
}

void MedStellPage::MedStellPrevBTNClick()
{
    if (!m_logic || step() == 0)
        return;
    // The logic steps back first, because showCurrentStep() draws the step it reports.
    m_logic->back();
    clearButtons();
    showCurrentStep();
}

bool MedStellPage::finish()
{
    if (!m_logic)
        return true;
    // Read before clearButtons() frees the range; from step 1 the logic gets an empty list.
    const QList<int> keys = step() == 1 ? downKeys(m_grids, Range::MedsToPrepare) : QList<int>();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const AfterSave after = m_logic->finish(keys);
    QApplication::restoreOverrideCursor();
    clearButtons();
    if (after == AfterSave::BackToStep1) {
        showCurrentStep();
        return false;
    }
    return true;
}

void MedStellPage::cancel()
{
    if (m_logic)
        m_logic->abandon();
    clearButtons();
}

} // namespace trovix::medication::ui
