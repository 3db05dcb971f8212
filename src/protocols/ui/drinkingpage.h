#pragma once

#include "protocols/drinking.h"
#include "protocols/ui/protocolpage.h"

#include <QTime>

#include <functional>

class QLabel;

namespace trovix::protocols::ui {

class FluidTargetBar;
class ProtocolHistoryPage;
class SumsPanelView;

// "Trinkprotokoll" (`TrinkTabSheet`) with its history tab: the drink offered and taken,
// the daily limits carried over by "Neu", the day and shift sums with the fluid
// recommendation, and beside the day sum how far the day is from the fluid demand and
// the minimum.
class DrinkingPage : public ProtocolPage {
    Q_OBJECT

public:
    // The page's logic, for what a subsystem above it adds (the send button).
    Drinking &logic() const { return m_drinking; }
    // `lateShiftStart`: when the station's late shift begins (the shortfall mark).
    DrinkingPage(Drinking &drinking, ProtocolBinding::Environment environment, std::function<QTime()> lateShiftStart,
                 QWidget *parent = nullptr);

    ProtocolHistoryPage *history() const { return m_history; }
    bool open(int rightLevel) override;
    // "Summe berechnen" (Trink_SummeBTN).
    void Trink_SummeBTNClick();

private:
    QWidget *buildFields();
    void showExtras();

    Drinking &m_drinking;
    std::function<QTime()> m_lateShiftStart;
    ProtocolHistoryPage *m_history = nullptr;
    SumsPanelView *m_sums = nullptr;
    QLabel *m_recommendation = nullptr;
    FluidTargetBar *m_target = nullptr;
};

} // namespace trovix::protocols::ui
