#pragma once

#include "medication/medbuttons.h"

#include <QString>

namespace trovix::medication {

inline const QString kStep1Caption = QStringLiteral("Schritt 1 von 2 - Auswahl der Vorgaben");

// What a two-step medication page shows of its steps: the header and which of Back
// and Next may be touched.
struct StepView {
    int step = 1;
    QString caption;
    bool backEnabled = false;
    bool nextEnabled = true;
};

// Next from step 1: stay there (the nurse has been told why), show step 2 with these
// buttons, or give the whole page up as "Abbruch" would.
struct NextStep {
    enum class Outcome { Stay, Selection, Abandon };
    Outcome outcome = Outcome::Stay;
    MedButtonList buttons;
};

// After "Fertig": back to step 1 (the continue question was answered yes), or the page
// ends and the program selection returns.
enum class AfterSave { BackToStep1, Close };

// The page's opening: which of its two tabs exist and where it starts.
struct PageOpening {
    bool entryVisible = false;     // the preparation or administration page (level above 2)
    bool historyVisible = true;
    bool startsOnHistory = true;
    QDate day;                     // both date fields
};

inline StepView stepViewOf(int step, const QString &step2Caption)
{
    if (step == 2)
        return {2, step2Caption, true, false};
    return {1, kStep1Caption, false, true};
}

} // namespace trovix::medication
