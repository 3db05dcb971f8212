/*
 * Builds the frame that a stepwise recording page shares: a header label, a stack with one work
 * area per step, and a row with the back and next buttons. The constructor wires everything once.
 * Touching a button only emits backTouched or nextTouched; the page does not move by itself, so
 * its owner has to answer with showStep, which sets the stack, the header text and the button
 * states together. Until the first showStep the header is empty and both buttons are enabled.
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

QLabel *stepHeader(const QString &name, QWidget *parent)
{
    auto *header = new QLabel(parent);
    header->setObjectName(name);
    QFont bold = header->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    header->setFont(bold);
    header->setWordWrap(true);
    return header;
}

QHBoxLayout *stepButtons(QPushButton **back, const QString &backName, QPushButton **next, const QString &nextName,
                         QWidget *parent)
{
    auto *row = new QHBoxLayout;
    *back = new QPushButton(QStringLiteral("< zurück"), parent);
    (*back)->setObjectName(backName);
    *next = new QPushButton(QStringLiteral("weiter >"), parent);
    (*next)->setObjectName(nextName);
    for (QPushButton *b : {*back, *next}) {
        b->setMinimumSize(kButtonWidth, kButtonHeight);
        // Without a focus policy a touch on these buttons leaves the keyboard focus where it was.
        b->setFocusPolicy(Qt::NoFocus);
    }
    row->addWidget(*back);
    row->addStretch(1);
    row->addWidget(*next);
    return row;
}

StepPage::StepPage(const Names &names, QWidget *parent) : QWidget(parent), m_names(names)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_header = stepHeader(names.stack + QStringLiteral("Header"), this);
    layout->addWidget(m_header);

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(names.stack);
    for (int i = 0; i < names.steps.size(); ++i) {
        auto *tab = new QWidget(m_stack);
        tab->setObjectName(names.stack + QStringLiteral("Step%1").arg(i + 1));
        tab->setAccessibleName(names.steps.at(i));
        auto *tabLayout = new QVBoxLayout(tab);
        tabLayout->setContentsMargins(0, 0, 0, 0);
        // value() gives an empty name when there are fewer work areas than steps, so each step
        // still gets its area and m_areas keeps the same indexes as the stack.
        auto *area = new grids::ui::WorkPlace(names.workAreas.value(i), tab);
        tabLayout->addWidget(area);
        m_areas << area;
        m_stack->addWidget(tab);
    }
    layout->addWidget(m_stack, 1);
    layout->addLayout(stepButtons(&m_back, names.back, &m_next, names.next, this));
    connect(m_back, &QPushButton::clicked, this, &StepPage::backTouched);
    connect(m_next, &QPushButton::clicked, this, &StepPage::nextTouched);
}

int StepPage::step() const
{
    return m_stack->currentIndex();
}

void StepPage::showStep(int step, const QString &header)
{
    m_stack->setCurrentIndex(step);
    m_header->setText(header);
    m_back->setEnabled(step > 0);
    // With three steps, step 2 is the last one: 2 < 2 is false, so next is disabled.
    m_next->setEnabled(step < m_stack->count() - 1);
}

QString StepPage::header() const
{
    return m_header->text();
}

} // namespace trovix::services::ui
