#pragma once

#include "medication/administrationpage.h"
#include "services/ui/steppage.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace trovix::grids::ui {
class ButtonGrids;
}

namespace trovix::medication::ui {

class DayField;

// "Medikamentennachweis" (MNachSheet): step 1 the day, the administration time, the
// clock time and the shift, what is still to give, and the way to the as-needed
// medication; step 2 the buttons of the prepared medications (or of the as-needed
// orders). What it offers and what the touches do come from the page's logic,
// attached while the page is open.
class MNachPage : public services::ui::StepPage {
    Q_OBJECT

public:
    MNachPage(grids::ui::ButtonGrids &grids, const QString &settingsFolder, QWidget *parent = nullptr);

    // The logic of the opened page and what its step 1 starts with; nullptr when the
    // page has ended.
    void attach(AdministrationPage *logic, const AdministrationPage::Opening *opening);
    AdministrationPage *logic() const { return m_logic; }

    DayField *dayField() const { return m_day; }
    QComboBox *timeBox() const { return m_time; }
    QLineEdit *clockField() const { return m_clock; }
    QComboBox *shiftBox() const { return m_shift; }
    QPushButton *asNeededButton() const { return m_asNeeded; }
    QLabel *pendingLabel() const { return m_pending; }
    // The step-1 values as they stand.
    AdministrationSettings settings() const;

    void MNachNextBTNClick();
    void MNachPrevBtnClick();
    void BedarfsMediBTNClick();
    // The touch time editor on the clock time field.
    void MNachTimeEditMouseDown();
    // "Fertig" on the entry tab, in either mode: false keeps the page open.
    bool finish();
    void cancel();

Q_SIGNALS:
    // The page runs as another program (as-needed medication) or as itself again: the
    // title and the help topic follow.
    void programChanged(const QString &name, const QString &code);

private:
    void showCurrentStep();
    void showPending();
    void clearButtons();
    void showNext(const NextStep &next);

    grids::ui::ButtonGrids &m_grids;
    QString m_settingsFolder;
    AdministrationPage *m_logic = nullptr;
    DayField *m_day = nullptr;
    QComboBox *m_time = nullptr;
    QLineEdit *m_clock = nullptr;
    QComboBox *m_shift = nullptr;
    QPushButton *m_asNeeded = nullptr;
    QLabel *m_pending = nullptr;
};

} // namespace trovix::medication::ui
