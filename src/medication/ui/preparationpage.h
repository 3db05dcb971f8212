#pragma once

#include "services/ui/steppage.h"

class QComboBox;
class QLabel;

namespace trovix::grids::ui {
class ButtonGrids;
}

namespace trovix::medication {
class PreparationPage;
}

namespace trovix::medication::ui {

class DayField;

// "Medikamente stellen" (MedStellTABSheet): step 1 the day, the order group and the
// administration time; step 2 the buttons of the medications to prepare with the
// stock hint. What it offers and what the touches do come from the page's logic,
// attached while the page is open.
class MedStellPage : public services::ui::StepPage {
    Q_OBJECT

public:
    MedStellPage(grids::ui::ButtonGrids &grids, const QString &settingsFolder, QWidget *parent = nullptr);

    // The logic of the opened page and the step-1 values it starts with; nullptr when
    // the page has ended.
    void attach(PreparationPage *logic);
    PreparationPage *logic() const { return m_logic; }

    DayField *dayField() const { return m_day; }
    QComboBox *groupBox() const { return m_group; }
    QComboBox *timeBox() const { return m_time; }
    QLabel *stockHint() const { return m_hint; }

    void MedStellNextBTNClick();
    void MedStellPrevBTNClick();
    // "Fertig" on the preparation tab: false keeps the page open (back to step 1).
    bool finish();
    // "Abbruch", logout, or the build given up.
    void cancel();

Q_SIGNALS:
    // BuildMedStellList gave up (lock held elsewhere, a table missing): the page ends
    // as by "Abbruch".
    void abandoned();

private:
    void showCurrentStep();
    void clearButtons();

    grids::ui::ButtonGrids &m_grids;
    PreparationPage *m_logic = nullptr;
    DayField *m_day = nullptr;
    QComboBox *m_group = nullptr;
    QComboBox *m_time = nullptr;
    QLabel *m_hint = nullptr;
};

} // namespace trovix::medication::ui
