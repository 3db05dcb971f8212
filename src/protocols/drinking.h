#pragma once

#include "protocols/fluidtarget.h"
#include "protocols/intakesums.h"
#include "protocols/protocolframe.h"
#include "protocols/protocolgrid.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace trovix::protocols {

class VitalDemand;

// "Trinkprotokoll" (PD_TrinkProt): drinks offered and taken against a daily minimum and
// maximum that carry over from record to record, with day and shift sums and the fluid
// recommendation.
class Drinking {
public:
    static QString fileName() { return QStringLiteral("PD_TrinkProt.DB"); }
    static QStringList drinks();
    static QList<GridColumn> gridColumns();
    static ProtocolDescription description();

    Drinking(FrameEnvironment environment, VitalDemand *demand);

    ProtocolFrame &frame() { return m_frame; }
    const ProtocolFrame &frame() const { return m_frame; }
    bool PgmBTN8Click(int rightLevel) { return m_frame.open(rightLevel); }

    // DBStatusLabel5GetRecNo: the drink drop-down follows the own-record rule.
    bool drinkDropDownEnabled() const { return m_frame.state().dropDownsEnabled; }

    // Trink_SummeBTNClick; the recommendation only when started from the button.
    void Trink_SummeBTNClick(bool fromButton = true);
    const SumsPanel &sums() const { return m_sums; }
    QString recommendation() const { return m_recommendation; }
    QString Trink_QuestBTN1Click();

    // How far the record's day is from the demand the recommendation worked out and from
    // the record's minimum (MTM); what the sums found, nothing before.
    std::optional<FluidTarget> fluidTarget(const QTime &lateShiftStart) const;

    QList<GridRow> gridRows(qsizetype from, qsizetype count);

private:
    void recordShown(const ProtocolFrame &frame);

    VitalDemand *m_demand;
    SumsPanel m_sums;
    QString m_recommendation;
    std::optional<qint64> m_dayIntake;
    QDate m_sumDay;
    std::optional<int> m_fluidDemand;
    QDate m_demandDay;
    int m_demandResident = -1;
    ProtocolFrame m_frame;
};

} // namespace trovix::protocols
