#pragma once

#include "protocols/nutrition.h"
#include "protocols/ui/protocolpage.h"

#include <QList>

class QLabel;
class QPushButton;

namespace trovix::protocols::ui {

class ProtocolHistoryPage;
class SumsPanelView;

// "Ernährungsprotokoll" (`ErnProtSheet`) with its history tab: the meal, the diet form,
// how much was eaten (five buttons, the energy eaten worked out from the meal's), the
// day and shift sums and the energy recommendation.
class NutritionPage : public ProtocolPage {
    Q_OBJECT

public:
    // The page's logic, for what a subsystem above it adds (the send button).
    Nutrition &logic() const { return m_nutrition; }
    NutritionPage(Nutrition &nutrition, ProtocolBinding::Environment environment, QWidget *parent = nullptr);

    ProtocolHistoryPage *history() const { return m_history; }
    bool open(int rightLevel) override;
    // A touch on eaten button 1..5 (Essen1Click).
    bool Essen1Click(int button);
    // "Summen berechnen" (Ern_RefreshBTN).
    void Ern_RefreshBTNClick();

private:
    QWidget *buildFields();
    void showExtras();

    Nutrition &m_nutrition;
    ProtocolHistoryPage *m_history = nullptr;
    QWidget *m_eatenPanel = nullptr;
    QList<QPushButton *> m_eaten;
    QList<QLabel *> m_energyCaptions;
    SumsPanelView *m_sums = nullptr;
    QLabel *m_recommendation = nullptr;
};

} // namespace trovix::protocols::ui
