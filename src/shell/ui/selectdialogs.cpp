/*
 * Two modal touch dialogs that each return one choice: an entry from a list, or one of two
 * hand-over targets. Both are built completely in the constructor and then started with run(),
 * which arms the close watcher, blocks in exec() and turns the dialog result into a return value.
 * A close request from the watcher rejects the dialog and so ends like a cancel. The list dialog
 * is filled with addItem() before run().
 */
#include "shell/ui/selectdialogs.h"

#include "shell/dialogclosewatcher.h"
#include "shell/ui/messagedialog.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace trovix::shell::ui {

namespace {
constexpr int kScrollStep = 16;
// Eleven rows of 48 pixels; the row height in the style sheet and the dialog's height in resize()
// rest on the same numbers.
constexpr int kVisibleLines = 11;
} // namespace

TTouch_SelOneItemForm::TTouch_SelOneItemForm(const QString &settingsFolder, QWidget *parent)
    : FramedDialog(parent)
{
    setObjectName(QStringLiteral("Touch_SelOneItemForm"));
    setWindowTitle(QStringLiteral("Bitte wählen ..."));
    setModal(true);
    setFont(shell::touchDialogFont());
    auto *layout = new QVBoxLayout(this);
    addTitleLine(layout);
    auto *row = new QHBoxLayout;
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ItemList"));
    m_list->setColumnCount(2);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setColumnWidth(0, 100);
    m_list->setColumnWidth(1, 387);
    // Entries appear in caption order whatever the order of addItem(). Captions compare as text,
    // so "10" stands before "2".
    m_list->setSortingEnabled(true);
    m_list->setUniformRowHeights(true);
    m_list->setStyleSheet(QStringLiteral("QTreeView::item { min-height: 48px; }"));
    m_list->sortByColumn(0, Qt::AscendingOrder);
    row->addWidget(m_list, 1);
    auto *scroll = new QVBoxLayout;
    m_up = new QToolButton(this);
    m_up->setObjectName(QStringLiteral("ScrollUpBTN"));
    m_up->setArrowType(Qt::UpArrow);
    m_down = new QToolButton(this);
    m_down->setObjectName(QStringLiteral("ScrollDownBTN"));
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton *b : {m_up, m_down})
        b->setMinimumSize(56, 56);
    connect(m_up, &QToolButton::clicked, this, [this] { scrollBy(-1); });
    connect(m_down, &QToolButton::clicked, this, [this] { scrollBy(1); });
    scroll->addWidget(m_up);
    scroll->addStretch(1);
    scroll->addWidget(m_down);
    row->addLayout(scroll);
    layout->addLayout(row, 1);
    shell::addDoneCancelRow(this, layout);
    // Works only after addDoneCancelRow() has created the button, and depends on its object name.
    findChild<QPushButton *>(QStringLiteral("FertigBtn"))->setText(QStringLiteral("OK"));
    resize(560, 11 * 48 + 150);
    shell::centreOnScreen(this);
    updateScrollButtons();
    m_watcher = new shell::DialogCloseWatcher(settingsFolder, this);
    connect(m_watcher, &shell::DialogCloseWatcher::closeRequested, this, &QDialog::reject);
}

void TTouch_SelOneItemForm::addItem(const QString &caption, const QString &text)
{
    // The tree takes ownership of the item.
    m_list->addTopLevelItem(new QTreeWidgetItem(QStringList{caption, text}));
    updateScrollButtons();
}

void TTouch_SelOneItemForm::updateScrollButtons()
{
    // Eleven entries still fit without the arrows; the twelfth brings them up.
    const bool many = m_list->topLevelItemCount() > kVisibleLines;
    m_up->setVisible(many);
    m_down->setVisible(many);
}

// Asks isHidden() because isVisible() is false for every child until the dialog itself is shown.
bool TTouch_SelOneItemForm::scrollButtonsShown() const { return !m_up->isHidden(); }

void TTouch_SelOneItemForm::scrollBy(int steps)
{
    QScrollBar *bar = m_list->verticalScrollBar();
    // The bar limits the value to its range, so touches at either end do nothing.
    bar->setValue(bar->value() + steps * kScrollStep);
}

// Returns the caption of the chosen entry, not its text. An empty string stands both for a cancel
// and for OK with nothing selected.
QString TTouch_SelOneItemForm::run()
{
    m_watcher->arm();
    const int result = exec();
    m_watcher->disarm();
    if (result != QDialog::Accepted)
        return {};
    const QList<QTreeWidgetItem *> chosen = m_list->selectedItems();
    return chosen.isEmpty() ? QString() : chosen.first()->text(0);
}

TToSelectForm::TToSelectForm(bool reportMode, const QString &settingsFolder, QWidget *parent)
    : FramedDialog(parent)
{
    setObjectName(QStringLiteral("ToSelectForm"));
    setWindowTitle(QStringLiteral("Auswahl Übergabe an ..."));
    setModal(true);
    setFont(shell::touchDialogFont());
    auto *layout = new QVBoxLayout(this);
    addTitleLine(layout);
    auto *group = new QGroupBox(QStringLiteral("Die Übergabe soll erfolgen an ..."), this);
    group->setObjectName(QStringLiteral("ToRadioGroup"));
    auto *inner = new QVBoxLayout(group);
    m_shiftInfo = new QRadioButton(QStringLiteral("Übergabe an Schichtinfo"), group);
    m_reports = new QRadioButton(QStringLiteral("Übergabe an Berichte"), group);
    for (QRadioButton *r : {m_shiftInfo, m_reports}) {
        r->setMinimumHeight(48);
        inner->addWidget(r);
    }
    // Just one target can be used, and it is preselected: the shift info in report mode, the
    // reports otherwise. The other stays visible but disabled.
    m_shiftInfo->setEnabled(reportMode);
    m_reports->setEnabled(!reportMode);
    (reportMode ? m_shiftInfo : m_reports)->setChecked(true);
    layout->addWidget(group);
    shell::addDoneCancelRow(this, layout);
    adjustSize();
    shell::centreOnScreen(this);
    m_watcher = new shell::DialogCloseWatcher(settingsFolder, this);
    connect(m_watcher, &shell::DialogCloseWatcher::closeRequested, this, &QDialog::reject);
}

// Any value other than ShiftInfo, Cancelled included, gives the reports button.
QRadioButton *TToSelectForm::option(int result) const { return result == ShiftInfo ? m_shiftInfo : m_reports; }

int TToSelectForm::run()
{
    // Armed just while exec() runs, so that a close signal outside that time does not reach this
    // dialog.
    m_watcher->arm();
    const int result = exec();
    m_watcher->disarm();
    if (result != QDialog::Accepted)
        return Cancelled;
    if (m_shiftInfo->isChecked())
        return ShiftInfo;
    if (m_reports->isChecked())
        return Reports;
    // Reached only if neither button is checked; the caller then sees a cancel.
    return Cancelled;
}

} // namespace trovix::shell::ui
