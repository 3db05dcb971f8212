#pragma once

#include "services/planworklist.h"
#include "services/ui/serviceinfo.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace trovix::grids::ui {
class ButtonGrids;
class WorkPlace;
} // namespace trovix::grids::ui

namespace trovix::shell {
class Messages;
struct ServicePageTerms;
} // namespace trovix::shell

namespace trovix::services {
class PlanTransfer;
} // namespace trovix::services

namespace trovix::stations {
class Station;
}

namespace trovix::services::ui {

// The page "Leistungsnachweis (lt. Planung)" (LstNachPlanSheet): residents, shifts and
// the planned services in three steps, after the transfer from planning has run.
class PlanPage : public QWidget {
    Q_OBJECT

public:
    using GridBuilder = std::function<bool(grids::ui::ButtonGrids &, grids::ui::WorkPlace *)>;
    // Picks one of `lines` (the service-name filter); nullopt when nothing was chosen,
    // which is not the same as the empty first line.
    using LineChooser = std::function<std::optional<QString>(const QStringList &lines, QWidget *parent)>;

    struct Environment {
        grids::ui::ButtonGrids *grids = nullptr;
        const stations::Station *station = nullptr;
        PlanTransfer *transfer = nullptr;
        PlanWorkList *workList = nullptr;
        ServiceRecords *records = nullptr;
        ServiceCatalogue *catalogue = nullptr;
        shell::Messages *messages = nullptr;
        GridBuilder buildResidentGrid;              // the resident grid of the station's list
        LineChooser chooseLine;                     // TTouch_SelOneItemForm unless a test says otherwise
        std::function<bool()> useLstTimeSorting;    // terminal setting "UseLstTimeSorting"
        std::function<TLstgInfoScreen::Setup()> infoSetup;   // the service information window
        QString residentsTerm = QStringLiteral("Betreuten");     // Cap6
        QString residentTerm = QStringLiteral("Betreuten");      // Cap7
    };

    static QString noResidentsText() { return QStringLiteral("Es sind keine Betreuten im Betreutenstamm vorhanden."); }
    static QString noShiftText() { return QStringLiteral("Dieses Programm erfordert die Verwendung mindestens einer Schicht."); }
    static QString chooseShiftText() { return QStringLiteral("Bitte wählen Sie mindestens eine Schicht aus."); }
    static QString overdueCaption() { return QStringLiteral("alle Überfälligen"); }

    // The one-line choice of the house with one visible column 450 pixels wide.
    static LineChooser selOneItemChooser(const QString &settingsFolder);

    explicit PlanPage(Environment environment, QWidget *parent = nullptr);

    // The client's words, taken at every login.
    void setTerms(const shell::ServicePageTerms &terms);

    // Opens the page: the resident and shift grids, then the transfer from planning.
    // False when the transfer refused (the page is then cancelled as by "Abbruch").
    bool PgmBTN1Click();
    void PlanStepNextBtnClick();
    void PlanStepBackBtnClick();
    // "Fertig": the chosen planned services become service records.
    ServiceRecords::Saved save();
    // After "Fertig" with a yes to the continue question: the same residents and shifts,
    // the list built again from what is still open, step 3.
    void continueAfterSave();
    static QString continueQuestion() { return QStringLiteral("Möchten Sie die Leistungserfassung fortsetzen?"); }
    // "Fertig" and "Abbruch": plan tables closed, PT given back, grids freed.
    void close();

    void LstNachPlanFilterBoxBTNClick();
    void LstNachPlanFilterBoxChange(const QString &text);
    bool GenLstNachPlanSelectButtons();
    // "Info": the planned service whose button was selected last, read-only.
    bool InfoBTNClick();

    int step() const { return m_step; }
    QLabel *header() const { return m_header; }
    QWidget *filterPanel() const { return m_filterPanel; }
    QComboBox *filterBox() const { return m_filterBox; }
    grids::ui::WorkPlace *workPlace(int step) const;
    // The caption of the hidden tab of step 1..3.
    QString stepCaption(int step) const;

private:
    void showStep(int step);
    void SetPlanTABFilter();
    QList<int> selectedKeys() const;

    Environment m_env;
    int m_step = 1;
    QLabel *m_header = nullptr;
    QStackedWidget *m_steps = nullptr;
    grids::ui::WorkPlace *m_place[3] = {nullptr, nullptr, nullptr};
    QWidget *m_filterPanel = nullptr;
    QComboBox *m_filterBox = nullptr;
    QPushButton *m_filterButton = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_back = nullptr;
};

} // namespace trovix::services::ui
