#pragma once

#include "medication/administration.h"
#include "shell/ui/pagecontext.h"

#include <memory>

namespace trovix::shell {
class ProgressWindow;
}

namespace trovix::medication {
class AdministrationPage;
class PreparationPage;

namespace ui {

class MNachPage;
class MedHistoryPage;
class MedStellPage;

// The medication pages: "Medikamente stellen" with its history, "Medikamentennachweis"
// (and the as-needed medication from its step 1) with its history. The logic of a
// page is made afresh each time its button opens it, with the login, settings and
// client words of that moment, and dropped when the page ends.
class MedicationPages : public shell::ui::InstalledPages {
public:
    MedicationPages();
    ~MedicationPages() override;

    std::unique_ptr<PreparationPage> preparation;
    std::unique_ptr<AdministrationPage> administration;
    // The station window that matched last in this run: the preset of the next
    // opening when no window covers the time then.
    MedAdministration::Preset lastWindow;

    MedStellPage *preparationPage = nullptr;
    MedHistoryPage *preparationHistory = nullptr;
    MNachPage *administrationPage = nullptr;
    MedHistoryPage *administrationHistory = nullptr;
    shell::ProgressWindow *progress = nullptr;   // while BuildMedStellList runs
};

std::unique_ptr<MedicationPages> installMedicationPages(shell::ui::PageContext &context);

} // namespace ui
} // namespace trovix::medication
