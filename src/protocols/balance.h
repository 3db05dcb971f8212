#pragma once

#include "protocols/fluidtarget.h"
#include "protocols/protocolframe.h"
#include "protocols/protocolgrid.h"

#include <QColor>
#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace trovix::protocols {

class VitalDemand;

// The three values of the day balance as the page shows them.
struct BalanceDisplay {
    bool known = false;            // false: no uncancelled record that day, "???"
    double intake = 0;             // ml
    double output = 0;
    double balance = 0;
    QString intakeText = QStringLiteral("???");
    QString outputText = QStringLiteral("???");
    QString balanceText = QStringLiteral("???");
    // "???" in blue for all three; then the balance value and its caption in blue from 0,
    // maroon below.
    std::optional<QColor> valuesColor = QColor(Qt::blue);
    QColor balanceColor = QColor(Qt::blue);
};

// "Ein- und Ausfuhr" (PD_Bilanzierung): intake and output with the balance of a day.
class Balance {
public:
    static QString fileName() { return QStringLiteral("PD_Bilanzierung.DB"); }
    static QList<GridColumn> gridColumns();
    static ProtocolDescription description();
    // "1234,50 ml"
    static QString mlText(double ml);

    Balance(FrameEnvironment environment, VitalDemand *demand);

    ProtocolFrame &frame() { return m_frame; }
    const ProtocolFrame &frame() const { return m_frame; }
    // MoreBTN4Click: the balance day is today, the values "???".
    bool MoreBTN4Click(int rightLevel);

    QDate balanceDate() const { return m_date; }
    // Bilanz_BilanzDatumExit: a day typed "dd.MM.yyyy"; false (the nurse is told, the day
    // stays) for anything else.
    bool setBalanceDate(const QString &text);
    // RzBitBtn11Click: the pending-changes question without closing, then UpdateBilanz;
    // false when the pending record could not be written.
    bool RzBitBtn11Click();
    // Over the resident's uncancelled records of the balance day: intake and output that
    // count for the balance.
    void UpdateBilanz();
    const BalanceDisplay &display() const { return m_display; }

    // The demand estimate for the record's day (it asks for the activity); its fluid
    // demand is kept for the bar of that day.
    QString Bilanz_QuestBTN1Click();
    // The balance day's relevant intake against the fluid demand the nurse had worked
    // out for that day (Bilanz_QuestBTN1Click) and the drinking protocol's minimum;
    // nothing before UpdateBilanz found records.
    std::optional<FluidTarget> fluidTarget(const QTime &lateShiftStart) const;

    QList<GridRow> gridRows(qsizetype from, qsizetype count)
    {
        return protocols::gridRows(m_frame, gridColumns(), from, count);
    }

private:
    void recordShown(const ProtocolFrame &frame);

    VitalDemand *m_demand;
    QDate m_date;
    BalanceDisplay m_display;
    QDate m_displayDate;
    int m_displayResident = -1;
    std::optional<int> m_fluidDemand;
    QDate m_demandDay;
    int m_demandResident = -1;
    ProtocolFrame m_frame;
};

} // namespace trovix::protocols
