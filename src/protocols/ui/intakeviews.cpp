#include "protocols/ui/intakeviews.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>

#include <cmath>

namespace trovix::protocols::ui {

namespace {

QLabel *panelLabel(const QString &name, QWidget *parent, bool value)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(!value);
    if (value) {
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setMinimumWidth(90);
    }
    return label;
}

QString headingWithDay(const QString &heading, const QString &day)
{
    return day.isEmpty() ? heading : heading + QStringLiteral("\n") + day;
}

// The bar's fill colour: reached, below, or short of the minimum too late in the day.
QString barStyle(const char *colour)
{
    return QStringLiteral("QProgressBar { border: 1px solid #606060; border-radius: 3px; background: #f0f0f0;"
                          " text-align: center; font-weight: bold; }"
                          "QProgressBar::chunk { background: %1; }")
        .arg(QLatin1String(colour));
}

void showBar(QProgressBar *bar, double share, bool reached, bool shortfall, const QString &text)
{
    bar->setValue(int(std::lround(share * 1000)));
    bar->setFormat(text);
    bar->setStyleSheet(barStyle(reached ? "#5cb85c" : shortfall ? "#d9534f" : "#f0ad4e"));
}

} // namespace

SumsPanelView::SumsPanelView(const QString &prefix, int fields, QWidget *parent) : QFrame(parent)
{
    setObjectName(prefix);
    setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(2);
    for (int i = 0; i < fields; ++i) {
        const QString n = QString::number(i + 1);
        Row r;
        r.shiftHeading = panelLabel(prefix + QStringLiteral("ShiftHeading") + n, this, false);
        r.shiftValue = panelLabel(prefix + QStringLiteral("ShiftValue") + n, this, true);
        r.dayHeading = panelLabel(prefix + QStringLiteral("DayHeading") + n, this, false);
        r.dayValue = panelLabel(prefix + QStringLiteral("DayValue") + n, this, true);
        grid->addWidget(r.shiftHeading, 2 * i, 0);
        grid->addWidget(r.shiftValue, 2 * i, 1);
        grid->addWidget(r.dayHeading, 2 * i + 1, 0);
        grid->addWidget(r.dayValue, 2 * i + 1, 1);
        m_rows.append(r);
    }
    grid->setColumnStretch(0, 1);
}

void SumsPanelView::display(const SumsPanel &panel)
{
    setEnabled(panel.enabled);
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row &r = m_rows.at(i);
        r.shiftHeading->setText(headingWithDay(panel.shiftHeadings.value(i), panel.date));
        r.dayHeading->setText(headingWithDay(panel.dayHeadings.value(i), panel.date));
        r.shiftValue->setText(panel.shiftValues.value(i));
        r.dayValue->setText(panel.dayValues.value(i));
    }
}

FluidTargetBar::FluidTargetBar(const QString &prefix, QWidget *parent) : QFrame(parent)
{
    setObjectName(prefix + QStringLiteral("FluidTarget"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 2, 0, 2);
    grid->setVerticalSpacing(4);
    auto bar = [&](const QString &name) {
        auto *b = new QProgressBar(this);
        b->setObjectName(name);
        b->setRange(0, 1000);
        b->setMinimumHeight(30);
        b->setTextVisible(true);
        return b;
    };
    m_demandLabel = new QLabel(QStringLiteral("Bedarf"), this);
    m_demand = bar(prefix + QStringLiteral("DemandBar"));
    m_minimumLabel = new QLabel(QStringLiteral("Mindestmenge"), this);
    m_minimum = bar(prefix + QStringLiteral("MinimumBar"));
    m_shortfall = new QLabel(this);
    m_shortfall->setObjectName(prefix + QStringLiteral("Shortfall"));
    m_shortfall->setWordWrap(true);
    m_shortfall->setStyleSheet(QStringLiteral("color: #b52b27; font-weight: bold;"));
    grid->addWidget(m_demandLabel, 0, 0);
    grid->addWidget(m_demand, 0, 1);
    grid->addWidget(m_minimumLabel, 1, 0);
    grid->addWidget(m_minimum, 1, 1);
    grid->addWidget(m_shortfall, 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    QFrame::hide();
}

QString FluidTargetBar::demandText(const FluidTarget &t)
{
    if (!t.demand)
        return {};
    const QString base = QStringLiteral("%1 von %2 ml").arg(t.intake).arg(*t.demand);
    return t.belowDemand.value_or(0) > 0 ? base + QStringLiteral(", es fehlen %1 ml").arg(*t.belowDemand)
                                         : base + QStringLiteral(", erreicht");
}

QString FluidTargetBar::minimumText(const FluidTarget &t)
{
    if (!t.minimum)
        return {};
    const QString base = QStringLiteral("%1 von %2 ml").arg(t.intake).arg(*t.minimum);
    return t.belowMinimum.value_or(0) > 0 ? base + QStringLiteral(", es fehlen %1 ml").arg(*t.belowMinimum)
                                          : base + QStringLiteral(", erreicht");
}

QString FluidTargetBar::shortfallText(const FluidTarget &t)
{
    if (!t.shortfall)
        return {};
    return QStringLiteral("Tagesmindesttrinkmenge nicht erreicht: es fehlen %1 ml. Bitte Getränke anbieten.")
        .arg(t.belowMinimum.value_or(0));
}

void FluidTargetBar::display(const std::optional<FluidTarget> &target)
{
    if (!target || (!target->demand && !target->minimum)) {
        QFrame::hide();
        return;
    }
    const FluidTarget &t = *target;
    m_demandLabel->setVisible(t.demand.has_value());
    m_demand->setVisible(t.demand.has_value());
    if (t.demand)
        showBar(m_demand, t.shareOfDemand, t.belowDemand.value_or(0) == 0, false, demandText(t));
    m_minimumLabel->setVisible(t.minimum.has_value());
    m_minimum->setVisible(t.minimum.has_value());
    if (t.minimum)
        showBar(m_minimum, t.shareOfMinimum, t.belowMinimum.value_or(0) == 0, t.shortfall, minimumText(t));
    m_shortfall->setText(shortfallText(t));
    m_shortfall->setVisible(t.shortfall);
    QFrame::show();
}

} // namespace trovix::protocols::ui
