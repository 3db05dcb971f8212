#pragma once

#include "protocols/intakesums.h"
#include "protocols/protocolframe.h"
#include "protocols/protocolgrid.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace trovix::protocols {

class VitalDemand;

// "Ernährungsprotokoll" (PD_ErnProt): meals, how much of them was eaten and the energy
// eaten, with day and shift sums and the energy recommendation.
class Nutrition {
public:
    static QString fileName() { return QStringLiteral("PD_ErnProt.DB"); }
    static QStringList meals();
    static QStringList dietForms();
    // Captions of Essen1..Essen5.
    static QStringList eatenCaptions();
    // The picture of eaten button 1..5: a plate emptied by what was eaten (a Windows
    // bitmap, as a graphic field keeps it). Empty outside 1..5.
    static QByteArray eatenPicture(int button);
    // kcal_G from kcal_M for button 1..5: 0, a quarter, a half, three quarters, all
    // (whole-number division, so 250 kcal gives 62, 125 and 186).
    static int eatenKcal(int button, int kcalMeal);
    static QList<GridColumn> gridColumns(bool energy);

    // `demand` gives the energy recommendation; null: none.
    Nutrition(FrameEnvironment environment, VitalDemand *demand);

    ProtocolFrame &frame() { return m_frame; }
    const ProtocolFrame &frame() const { return m_frame; }
    bool PgmBTN5Click(int rightLevel) { return m_frame.open(rightLevel); }

    // Essen1Click for button 1..5: the record takes its caption, number and picture and,
    // with the energy calculation on and kcal_M filled, the energy eaten. False, with
    // nothing changed, without a record or while the meal is read-only.
    bool Essen1Click(int button);
    // The button shown pressed for the record (GegessenIMGIndex 1..5), 0 for none.
    int pressedButton() const;
    // ErnProtDBStatuslabelGetRecNo: the eaten buttons and both drop-down buttons follow
    // the own-record rule together.
    bool eatenPanelEnabled() const { return m_frame.state().dropDownsEnabled; }

    // Ern_RefreshBTNClick ("Summen berechnen").
    void Ern_RefreshBTNClick();
    const SumsPanel &sums() const { return m_sums; }
    // "empf. kcal/Tag per <day>: <kcal>", "?" before, empty with the energy calculation off.
    QString recommendation() const { return m_recommendation; }
    // Ern_QuestBTN1Click: the demand estimate for the record's day.
    QString Ern_QuestBTN1Click();

    QList<GridRow> gridRows(qsizetype from, qsizetype count);

private:
    void recordShown(const ProtocolFrame &frame);

    VitalDemand *m_demand;
    SumsPanel m_sums;
    QString m_recommendation;
    ProtocolFrame m_frame;
};

} // namespace trovix::protocols
