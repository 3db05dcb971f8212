/*
 * Draws the sums of a day and the progress towards the fluid demand and the drinking minimum. Both
 * views build their widgets once in the constructor and afterwards only change texts, colours and
 * visibility in display(), so they can be refreshed as often as needed. They compute no sums or
 * missing amounts; these arrive finished in the panel or target passed in. The target bar turns
 * them into sentences through its text methods and hides itself when there is nothing to compare
 * with.
 */
#include "protocols/ui/intakeviews.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <cmath>

namespace trovix::protocols::ui {

namespace {

constexpr int kBarHeight = 14;

QLabel *panelLabel(const QString &name, QWidget *parent, bool value)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(false);
    if (value) {
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setMinimumWidth(90);
    }
    return label;
}


// The bar's fill colour: reached, below, or short of the minimum too late in the day.
QString barStyle(const char *colour)
{
    return QStringLiteral("QProgressBar { border: 1px solid #606060; border-radius: 3px; background: #f0f0f0; }"
                          "QProgressBar::chunk { background: %1; }")
        .arg(QLatin1String(colour));
}

// Expects a share from 0 to 1, since the bars run from 0 to 1000: 0.425 becomes 425. For the
// colour, reached comes before shortfall, so a bar that has reached its amount is green even if a
// shortfall is passed.
void showBar(QProgressBar *bar, QLabel *label, double share, bool reached, bool shortfall, const QString &text)
{
    bar->setValue(int(std::lround(share * 1000)));
    bar->setStyleSheet(barStyle(reached ? "#5cb85c" : shortfall ? "#d9534f" : "#f0ad4e"));
    label->setText(text);
}

} // namespace

SumsPanelView::SumsPanelView(const QString &prefix, int fields, QWidget *parent) : QFrame(parent)
{
    setObjectName(prefix);
    setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(6, 2, 6, 2);
    grid->setVerticalSpacing(1);
    // The record's day once for all the sums: each of them is of that day.
    m_date = panelLabel(prefix + QStringLiteral("Date"), this, false);
    grid->addWidget(m_date, 0, 0, 1, 2);
    // Each field takes two grid rows below the date in row 0: field 0 uses rows 1 and 2, field 1
    // rows 3 and 4. Object names count from 1 instead.
    for (int i = 0; i < fields; ++i) {
        const QString n = QString::number(i + 1);
        Row r;
        r.shiftHeading = panelLabel(prefix + QStringLiteral("ShiftHeading") + n, this, false);
        r.shiftValue = panelLabel(prefix + QStringLiteral("ShiftValue") + n, this, true);
        r.dayHeading = panelLabel(prefix + QStringLiteral("DayHeading") + n, this, false);
        r.dayValue = panelLabel(prefix + QStringLiteral("DayValue") + n, this, true);
        grid->addWidget(r.shiftHeading, 1 + 2 * i, 0);
        grid->addWidget(r.shiftValue, 1 + 2 * i, 1);
        grid->addWidget(r.dayHeading, 2 + 2 * i, 0);
        grid->addWidget(r.dayValue, 2 + 2 * i, 1);
        m_rows.append(r);
    }
    grid->setColumnStretch(0, 1);
}

// The number of rows is fixed by the constructor, not by the panel. Where the panel has fewer
// entries, value(i) yields an empty text and clears what the label showed before; surplus entries
// are not shown.
void SumsPanelView::display(const SumsPanel &panel)
{
    setEnabled(panel.enabled);
    m_date->setText(panel.date.isEmpty() ? QString() : QStringLiteral("Summen vom ") + panel.date);
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row &r = m_rows.at(i);
        r.shiftHeading->setText(panel.shiftHeadings.value(i));
        r.dayHeading->setText(panel.dayHeadings.value(i));
        r.shiftValue->setText(panel.shiftValues.value(i));
        r.dayValue->setText(panel.dayValues.value(i));
    }
}

FluidTargetBar::FluidTargetBar(const QString &prefix, QWidget *parent) : QFrame(parent)
{
    setObjectName(prefix + QStringLiteral("FluidTarget"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(1);
    auto bar = [&](const QString &name) {
        auto *b = new QProgressBar(this);
        b->setObjectName(name);
        // Thousandths instead of percent, to match the factor in showBar().
        b->setRange(0, 1000);
        b->setFixedHeight(kBarHeight);
        b->setTextVisible(false);
        return b;
    };
    auto line = [&](const QString &name) {
        auto *l = new QLabel(this);
        l->setObjectName(name);
        l->setWordWrap(true);
        return l;
    };
    m_demandLabel = line(prefix + QStringLiteral("DemandText"));
    m_demand = bar(prefix + QStringLiteral("DemandBar"));
    m_minimumLabel = line(prefix + QStringLiteral("MinimumText"));
    m_minimum = bar(prefix + QStringLiteral("MinimumBar"));
    m_shortfall = line(prefix + QStringLiteral("Shortfall"));
    m_shortfall->setStyleSheet(QStringLiteral("color: #b52b27; font-weight: bold;"));
    for (QWidget *w : std::initializer_list<QWidget *>{m_demandLabel, m_demand, m_minimumLabel, m_minimum, m_shortfall})
        column->addWidget(w);
    // Stays hidden until display() gets a target with a demand or a minimum.
    QFrame::hide();
}

// Takes the missing amount from belowDemand instead of subtracting here. Intake 900, demand 1500
// and belowDemand 600 give "Bedarf: 900 von 1500 ml, es fehlen 600 ml"; a belowDemand of 0 or none
// at all gives ", erreicht". Without a demand the text is empty.
QString FluidTargetBar::demandText(const FluidTarget &t)
{
    if (!t.demand)
        return {};
    const QString base = QStringLiteral("Bedarf: %1 von %2 ml").arg(t.intake).arg(*t.demand);
    return t.belowDemand.value_or(0) > 0 ? base + QStringLiteral(", es fehlen %1 ml").arg(*t.belowDemand)
                                         : base + QStringLiteral(", erreicht");
}

// Follows the same pattern with belowMinimum, which also decides the colour of the minimum bar, so
// text and bar agree on what counts as reached.
QString FluidTargetBar::minimumText(const FluidTarget &t)
{
    if (!t.minimum)
        return {};
    const QString base = QStringLiteral("Mindestmenge: %1 von %2 ml").arg(t.intake).arg(*t.minimum);
    return t.belowMinimum.value_or(0) > 0 ? base + QStringLiteral(", es fehlen %1 ml").arg(*t.belowMinimum)
                                          : base + QStringLiteral(", erreicht");
}

QString FluidTargetBar::shortfallText(const FluidTarget &t)
{
    if (!t.shortfall)
        return {};
    return QStringLiteral("Mindestmenge nicht erreicht: bitte Getränke anbieten.");
}

void FluidTargetBar::display(const std::optional<FluidTarget> &target)
{
    if (!target || (!target->demand && !target->minimum)) {
        QFrame::hide();
        return;
    }
    const FluidTarget &t = *target;
    // Demand and minimum are shown independently, so a target with only one of them leaves no
    // empty bar for the other.
    m_demandLabel->setVisible(t.demand.has_value());
    m_demand->setVisible(t.demand.has_value());
    // The shortfall is fixed to false here: it concerns the minimum, so the demand bar is green or
    // orange but never red.
    if (t.demand)
        showBar(m_demand, m_demandLabel, t.shareOfDemand, t.belowDemand.value_or(0) == 0, false, demandText(t));
    m_minimumLabel->setVisible(t.minimum.has_value());
    m_minimum->setVisible(t.minimum.has_value());
    if (t.minimum)
        showBar(m_minimum, m_minimumLabel, t.shareOfMinimum, t.belowMinimum.value_or(0) == 0, t.shortfall, minimumText(t));
    m_shortfall->setText(shortfallText(t));
    m_shortfall->setVisible(t.shortfall);
    // Shown last, when texts, colours and visibility already fit the new target.
    QFrame::show();
}

} // namespace trovix::protocols::ui
