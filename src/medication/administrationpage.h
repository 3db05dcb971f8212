#pragma once

#include "medication/administration.h"
#include "medication/asneeded.h"
#include "medication/medhistory.h"
#include "medication/medsteps.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace trovix::medication {

// The page "Medikamentennachweis" without its widgets, shared by the administration
// record and the as-needed medication that starts from its step 1: the presets of
// step 1, the two ways to step 2, "Fertig" in either mode with the continue question,
// "Abbruch", and the history tab.
class AdministrationPage {
public:
    static QString caption() { return QStringLiteral("Medikamentennachweis"); }
    static QString programCode() { return QStringLiteral("0007"); }
    static QString historyCaption() { return QStringLiteral("Medikamentennachweis (Historie)"); }
    static QString asNeededButton() { return QStringLiteral("Bedarfsmedikament(e) verabreichen"); }
    static QString continueQuestion()
    {
        return QStringLiteral("Möchten Sie das Abzeichnen der verabreichten Medikamente fortsetzen?");
    }

    explicit AdministrationPage(MedEnvironment env);
    ~AdministrationPage();

    // What step 1 starts with.
    struct Opening : PageOpening {
        QString timeName;              // preset from the station's windows, may be empty
        QString clockText;
        QStringList timeItems;
        QStringList shiftItems;
        QString shift;                 // the current shift
    };
    // PgmBTN13Click with the button's right level: above 2 both tabs, starting on step 1;
    // else the history alone, opened on today.
    Opening open(int rightLevel);
    int rightLevel() const { return m_level; }

    // The open doses of each administration time of `day` (shown on step 1).
    QList<MedAdministration::Pending> pendingCounts(const QDate &day) { return m_admin.pendingCounts(day); }

    StepView stepView() const;
    // MNachNextBTNClick.
    NextStep next(const AdministrationSettings &settings);
    // BedarfsMediBTNClick: as-needed mode, step 2 with every as-needed order.
    NextStep asNeeded(const AdministrationSettings &settings);
    bool asNeededMode() const { return m_asNeededMode; }
    // The program the page is running as: the administration record, or the as-needed
    // medication while its mode is on.
    QString programName() const { return m_asNeededMode ? AsNeeded::programName() : caption(); }
    QString currentProgramCode() const { return m_asNeededMode ? AsNeeded::programCode() : programCode(); }
    void back();

    // "Fertig" on the entry tab, in either mode, with the keys of the buttons that are
    // down in creation order.
    AfterSave finish(const QList<int> &selectedKeys);
    void abandon();

    HistoryTab &historyTab() { return m_tab; }
    MedHistory &history() { return m_tab.history(); }
    static QString cancelRightButton() { return QStringLiteral("Medikamente stellen"); }

    MedAdministration &administration() { return m_admin; }
    AsNeeded &asNeededMedication() { return m_asNeeded; }

private:
    void endMode();

    MedAdministration m_admin;
    AsNeeded m_asNeeded;
    HistoryTab m_tab;
    AdministrationSettings m_settings;
    int m_level = 0;
    int m_step = 1;
    bool m_asNeededMode = false;
};

} // namespace trovix::medication
