#pragma once

#include "services/ui/cataloguepage.h"

namespace trovix::services {
class ResidentCatalogue;
}

namespace trovix::services::ui {

// "Leistungsnachweis (aus Katalog des Betreuten)": residents, shifts, and the services
// the residents' own catalogues assign to those shifts.
class ResidentCataloguePage : public StepPage {
    Q_OBJECT

public:
    ResidentCataloguePage(ServicePageEnvironment environment, ResidentCatalogue &catalogue, QWidget *parent = nullptr);

    // PgmBTN7Click after the page protocol has opened the page; false when the page
    // cannot work (no resident catalogue table) and is to be cancelled.
    bool open(int rightLevel);
    bool finish();
    void cancel();

    void BTRLstKatStepNextBTNClick();
    void BTRLstKatStepBackBTNClick();
    bool GenBTRLeistKatSelectButtons();
    // "Info": the resident's catalogue service whose button was selected last, read-only.
    bool InfoBTNClick();

private:
    bool startSelection();
    void showStepNumber(int step);
    void closeTables();

    ServicePageEnvironment m_env;
    ResidentCatalogue &m_catalogue;
};

} // namespace trovix::services::ui
