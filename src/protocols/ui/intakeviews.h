#pragma once

#include "protocols/fluidtarget.h"
#include "protocols/intakesums.h"

#include <QFrame>
#include <QList>

#include <optional>

class QLabel;
class QProgressBar;

namespace trovix::protocols::ui {

// The sums panel of the nutrition and drinking pages: per summed field the shift and
// the day heading, each with the record's day, and their values ("?" until worked out).
// Labels are named <prefix>ShiftHeading1, <prefix>ShiftValue1, <prefix>DayHeading1,
// <prefix>DayValue1, ... by the field's place.
class SumsPanelView : public QFrame {
    Q_OBJECT

public:
    SumsPanelView(const QString &prefix, int fields, QWidget *parent = nullptr);
    void display(const SumsPanel &panel);

private:
    struct Row {
        QLabel *shiftHeading = nullptr;
        QLabel *shiftValue = nullptr;
        QLabel *dayHeading = nullptr;
        QLabel *dayValue = nullptr;
    };
    QList<Row> m_rows;
    QLabel *m_date = nullptr;
};

// How far the day's intake is from the resident's fluid demand and from the daily
// minimum (MTM), as bars a nurse reads at a glance from across the room: green once
// reached, orange below, red with a line of its own when the minimum is still missing
// although the late shift has begun. Each bar has its line of text above it
// (<prefix>DemandText over <prefix>DemandBar, <prefix>MinimumText over
// <prefix>MinimumBar) and the mark is <prefix>Shortfall. Hidden until the day's intake
// is known.
class FluidTargetBar : public QFrame {
    Q_OBJECT

public:
    explicit FluidTargetBar(const QString &prefix, QWidget *parent = nullptr);
    void display(const std::optional<FluidTarget> &target);

    static QString demandText(const FluidTarget &t);
    static QString minimumText(const FluidTarget &t);
    static QString shortfallText(const FluidTarget &t);

private:
    QLabel *m_demandLabel = nullptr;
    QProgressBar *m_demand = nullptr;
    QLabel *m_minimumLabel = nullptr;
    QProgressBar *m_minimum = nullptr;
    QLabel *m_shortfall = nullptr;
};

} // namespace trovix::protocols::ui
