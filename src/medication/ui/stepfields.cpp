/*
 * Builds the rows of a step-1 form and the stock hint. stepForm() makes the grid, and the row
 * helpers append to it in call order, taking the row count as the next row. The columns are
 * shared: captions in 0, fields from 1, the drop button in 2, spare width in 3.
 */
#include "medication/ui/stepfields.h"

#include "grids/gridranges.h"
#include "grids/ui/buttongrid.h"
#include "shell/ui/touchcontrols.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

namespace trovix::medication::ui {

QGridLayout *stepForm(grids::ui::WorkPlace *area)
{
    auto *outer = new QVBoxLayout(area->content());
    auto *form = new QGridLayout;
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(10);
    // Must be nested before rows are added: addChoiceRow() takes the parent of its widgets from
    // the form, which has one only through this layout.
    outer->addLayout(form);
    // Takes the spare height, so the rows stay together at the top.
    outer->addStretch(1);
    return form;
}

QLabel *addFieldRow(QGridLayout *form, const QString &caption, QWidget *field)
{
    // An empty QGridLayout already reports one row, so the first field lands in row 1, the next in
    // row 2.
    const int row = form->rowCount();
    auto *label = new QLabel(caption, field->parentWidget());
    form->addWidget(label, row, 0);
    form->addWidget(field, row, 1, 1, 2, Qt::AlignLeft);
    return label;
}

void addFieldPairRow(QGridLayout *form, const QString &caption, QWidget *field, const QString &secondCaption,
                     QWidget *second)
{
    const int row = form->rowCount();
    form->addWidget(new QLabel(caption, field->parentWidget()), row, 0);
    auto *pair = new QHBoxLayout;
    pair->setSpacing(12);
    pair->addWidget(field);
    pair->addSpacing(12);
    pair->addWidget(new QLabel(secondCaption, field->parentWidget()));
    pair->addWidget(second);
    // Keeps both fields to the left within the columns they span.
    pair->addStretch(1);
    form->addLayout(pair, row, 1, 1, 2);
}

QComboBox *addChoiceRow(QGridLayout *form, const QString &caption, const QString &comboName,
                        const QString &buttonName)
{
    QWidget *parent = form->parentWidget();
    const int row = form->rowCount();
    form->addWidget(new QLabel(caption, parent), row, 0);
    auto *combo = new QComboBox(parent);
    combo->setObjectName(comboName);
    combo->setMinimumWidth(260);
    combo->setMaximumWidth(480);
    shell::ui::makeTouchComboBox(combo);
    form->addWidget(combo, row, 1);
    // Column 3 holds no widget and takes the spare width, which keeps the button beside its list.
    form->setColumnStretch(3, 1);
    auto *drop = new shell::ui::ArrowButton(Qt::DownArrow, parent);
    drop->setObjectName(buttonName);
    drop->setMinimumSize(56, shell::ui::kMinTouchTarget);
    // With the combo as context the connection ends when it is destroyed, so the lambda cannot use
    // a dead pointer.
    QObject::connect(drop, &QToolButton::clicked, combo, [combo] { combo->showPopup(); });
    form->addWidget(drop, row, 2);
    return combo;
}

QLabel *makeHintPanel(const QString &name, const QString &text, QWidget *parent)
{
    auto *hint = new QLabel(text, parent);
    hint->setObjectName(name);
    hint->setWordWrap(true);
    hint->setMargin(6);
    // A label does not fill its background by itself; without this the palette colour below would
    // not show.
    hint->setAutoFillBackground(true);
    QPalette pal = hint->palette();
    pal.setColor(QPalette::Window, grids::colors::secondMedMarkerPrepare);
    hint->setPalette(pal);
    hint->hide();
    return hint;
}

QLabel *addHintPanel(grids::ui::WorkPlace *area, const QString &name, const QString &text)
{
    QWidget *tab = area->parentWidget();
    QLabel *hint = makeHintPanel(name, text, tab);
    // In a box layout the hint goes to the end, below what is there; with another layout it stays
    // an unplaced child of the tab.
    if (auto *layout = qobject_cast<QBoxLayout *>(tab->layout()))
        layout->addWidget(hint);
    return hint;
}

} // namespace trovix::medication::ui
