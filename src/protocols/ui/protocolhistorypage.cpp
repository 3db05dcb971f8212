/*
 * Stacks a history grid over a record bar; both work on the binding passed in, so a move made in
 * one reaches the other through it.
 */
#include "protocols/ui/protocolhistorypage.h"

#include "protocols/ui/protocolgridview.h"

#include <QVBoxLayout>

namespace trovix::protocols::ui {

ProtocolHistoryPage::ProtocolHistoryPage(ProtocolBinding &binding, const QString &pageName, const QString &gridName,
                                         const QList<GridColumn> &columns, const RecordBarNames &bar, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(pageName);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 2);
    layout->setSpacing(4);
    m_grid = new ProtocolGridView(binding, gridName, this);
    m_grid->setColumns(columns);
    // The stretch gives the grid the height the bar leaves over.
    layout->addWidget(m_grid, 1);
    layout->addWidget(binding.createRecordBar(this, bar));
}

} // namespace trovix::protocols::ui
