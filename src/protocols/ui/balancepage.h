#pragma once

#include "protocols/balance.h"
#include "protocols/ui/protocolpage.h"

#include <QTime>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace trovix::protocols::ui {

class FluidTargetBar;
class ProtocolHistoryPage;

// "Ein- und Ausfuhr" (`Bilanz_ErfassTAB`) with its history tab: intake and output with
// their balance relevance, and the balance of a chosen day ("???" without records,
// 0,00 ml when none counts), with the day's intake against the fluid demand and the
// drinking minimum.
class BalancePage : public ProtocolPage {
    Q_OBJECT

public:
    // The page's logic, for what a subsystem above it adds (the send button).
    Balance &logic() const { return m_balance; }
    BalancePage(Balance &balance, ProtocolBinding::Environment environment, std::function<QTime()> lateShiftStart,
                QWidget *parent = nullptr);

    ProtocolHistoryPage *history() const { return m_history; }
    bool open(int rightLevel) override;
    // The day typed into Bilanz_BilanzDatum (Bilanz_BilanzDatumExit); false when it is no day.
    bool setBalanceDate(const QString &text);
    // The button beside the day (RzBitBtn11Click).
    bool RzBitBtn11Click();
    // "Energie- und Flüssigkeitsbedarf": the estimate shown, and its fluid demand in the
    // bar when it is for the balance day.
    void Bilanz_QuestBTN1Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildFields();
    QWidget *buildBalance();
    void showExtras();
    void showBalance();
    void typeBalanceDate();

    Balance &m_balance;
    std::function<QTime()> m_lateShiftStart;
    ProtocolHistoryPage *m_history = nullptr;
    QLineEdit *m_date = nullptr;
    QLabel *m_intake = nullptr;
    QLabel *m_output = nullptr;
    QLabel *m_balanceCaption = nullptr;
    QLabel *m_balanceValue = nullptr;
    FluidTargetBar *m_target = nullptr;
    std::optional<FluidTarget> m_fluid;
};

} // namespace trovix::protocols::ui
