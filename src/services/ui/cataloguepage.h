#pragma once

#include "services/ui/serviceinfo.h"
#include "services/ui/steppage.h"

#include <functional>

namespace trovix::grids::ui {
class ButtonGrids;
}

namespace trovix::residents {
class ResidentList;
}

namespace trovix::shell {
class Messages;
}

namespace trovix::services {
class ServiceCatalogue;
class ServiceRecords;
} // namespace trovix::services

namespace trovix::stations {
class Station;
}

namespace trovix::services::ui {

// What the service pages are given by the terminal.
struct ServicePageEnvironment {
    grids::ui::ButtonGrids *grids = nullptr;
    residents::ResidentList *residents = nullptr;
    ServiceCatalogue *catalogue = nullptr;
    ServiceRecords *records = nullptr;
    const stations::Station *station = nullptr;
    shell::Messages *messages = nullptr;
    std::function<QString(int)> cap;                  // client terms Cap6, Cap7
    std::function<bool()> useContinueQuestion;        // terminal setting "UseContinueQuestion"
    std::function<TLstgInfoScreen::Setup()> infoSetup;   // the service information window

    // A client term, or the house word where the client has none.
    QString capOr(int number, const QString &fallback) const
    {
        const QString text = cap ? cap(number) : QString();
        return text.isEmpty() ? fallback : text;
    }
};

QString continueQuestionText();   // "Möchten Sie die Leistungserfassung fortsetzen?"
QString noResidentsText();        // "Es sind keine Betreuten im Betreutenstamm vorhanden."
QString noServicesText();         // "Es sind keine Leistungen entsprechend der Vorgaben vorhanden."

// "Leistungsnachweis (aus Katalog)": residents, service groups and services on three
// button grids; "Fertig" signs one record per resident and service.
class CataloguePage : public StepPage {
    Q_OBJECT

public:
    explicit CataloguePage(ServicePageEnvironment environment, QWidget *parent = nullptr);

    // PgmBTN4Click, after the page protocol has opened the page.
    void open(int rightLevel);
    // "Fertig": saves; false when the user continues with a new selection.
    bool finish();
    // "Abbruch".
    void cancel();

    void LstStepNextBTNClick();
    void LstStepBackBTNClick();
    // Steps 1..3 builders; true when items were found.
    bool GenLstGrpSelectButtons();
    bool GenLstSelectButtons();
    QString GetLeistkatFilter() const;
    void SaveLstByCatalog();

private:
    void startSelection();
    void showStepNumber(int step);
    void closeTables();

    ServicePageEnvironment m_env;
};

} // namespace trovix::services::ui
