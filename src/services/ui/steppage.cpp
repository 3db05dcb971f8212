/*
 * Builds a page that shows one step at a time, with a header above and back and next buttons
 * below. The constructor makes one stacked tab with its own work area for each step caption. A
 * touch on a button only emits a signal and does not change the step itself. Whoever receives it
 * has to call showStep, which switches the tab, the header and the buttons together.
 */
#include "services/ui/steppage.h"

#include "grids/ui/buttongrid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace trovix::services::ui {

namespace {
constexpr int kButtonWidth = 160;
constexpr int kButtonHeight = 56;
} // namespace

StepPage::StepPage(const Names &names, QWidget *parent) : QWidget(parent), m_names(names)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_header = new QLabel(this);
    m_header->setObjectName(names.stack + QStringLiteral("Header"));
    QFont bold = m_header->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    m_header->setFont(bold);
    m_header->setWordWrap(true);
    layout->addWidget(m_header);

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(names.stack);
    // The captions decide the number of steps; a missing work area name becomes an empty string
    // through value() instead of failing.
    for (int i = 0; i < names.steps.size(); ++i) {
        auto *tab = new QWidget(m_stack);
        tab->setObjectName(names.stack + QStringLiteral("Step%1").arg(i + 1));
        tab->setAccessibleName(names.steps.at(i));
        auto *tabLayout = new QVBoxLayout(tab);
        tabLayout->setContentsMargins(0, 0, 0, 0);
        auto *area = new grids::ui::WorkPlace(names.workAreas.value(i), tab);
        tabLayout->addWidget(area);
        m_areas << area;
        m_stack->addWidget(tab);
    }
    layout->addWidget(m_stack, 1);

    auto *row = new QHBoxLayout;
    m_back = new QPushButton(QStringLiteral("< zurück"), this);
    m_back->setObjectName(names.back);
    m_next = new QPushButton(QStringLiteral("weiter >"), this);
    m_next->setObjectName(names.next);
    for (QPushButton *b : {m_back, m_next}) {
        b->setMinimumSize(kButtonWidth, kButtonHeight);
        b->setFocusPolicy(Qt::NoFocus);
    }
    row->addWidget(m_back);
    row->addStretch(1);
    row->addWidget(m_next);
    layout->addLayout(row);
    connect(m_back, &QPushButton::clicked, this, &StepPage::backTouched);
    connect(m_next, &QPushButton::clicked, this, &StepPage::nextTouched);
}

int StepPage::step() const
{
    return m_stack->currentIndex();
}

// Needs a first call after construction, since until then the header is empty and both buttons are
// enabled.
void StepPage::showStep(int step, const QString &header)
{
    m_stack->setCurrentIndex(step);
    m_header->setText(header);
    m_back->setEnabled(step > 0);
    // With three steps, step 0 disables back and step 2 disables next, because 2 < 2 is false.
    m_next->setEnabled(step < m_stack->count() - 1);
}

QString StepPage::header() const
{
    return m_header->text();
}

} // namespace trovix::services::ui
