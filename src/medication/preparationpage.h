#pragma once

#include "medication/medhistory.h"
#include "medication/medsteps.h"
#include "medication/preparation.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace trovix::medication {

// The page "Medikamente stellen" without its widgets: its two steps, the step-2 button
// list with its hint, "Fertig" with the continue question, "Abbruch", and the history
// tab. A page calls these and lays out what they return; every message the nurse sees
// on the way is shown through the environment's messages.
class PreparationPage {
public:
    static QString caption() { return QStringLiteral("Medikamente stellen"); }
    static QString programCode() { return QStringLiteral("0005"); }
    static QString historyCaption() { return QStringLiteral("gestellte Medikamente (Historie)"); }
    static QString continueQuestion() { return QStringLiteral("Möchten Sie das Stellen der Medikamente fortsetzen?"); }

    explicit PreparationPage(MedEnvironment env);
    ~PreparationPage();

    // PgmBTN10Click with the button's right level: above 2 both tabs, starting on the
    // preparation; else the history alone, opened on today.
    PageOpening open(int rightLevel);
    int rightLevel() const { return m_level; }
    // Whether the stock hint panels are shown (stock management).
    bool stockHintsVisible() const { return m_prep.environment().stockManaged(); }
    static QString stockHintText() { return MedPreparation::stockHintText(); }

    static QStringList groupItems() { return groupTexts(); }
    static QStringList timeItems() { return preparationTimeTexts(); }
    StepView stepView() const;

    // MedStellNextBTNClick.
    NextStep next(const QDate &day, const QString &group, const QString &time);
    // Back from step 2: the button list is dropped.
    void back();
    // "Fertig" on the preparation tab with the keys of the buttons that are down, in
    // creation order ("alle" as -1 when it is down).
    AfterSave finish(const QList<int> &selectedKeys);
    // "Abbruch" on either tab: tables closed, the MS lock given back.
    void abandon();

    // The history tab: entering it shows the history day (the preparation day once
    // step 1 was passed, else today); leaving it closes its table.
    HistoryTab &historyTab() { return m_tab; }
    MedHistory &history() { return m_tab.history(); }
    // The cancel button's right is the one of this program button.
    static QString cancelRightButton() { return QStringLiteral("Leistungsnachweis (aus Katalog des Betreuten)"); }

    MedPreparation &preparation() { return m_prep; }

private:
    MedPreparation m_prep;
    HistoryTab m_tab;
    int m_level = 0;
    int m_step = 1;
};

} // namespace trovix::medication
