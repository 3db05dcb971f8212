#pragma once

#include "protocols/protocolgrid.h"
#include "protocols/ui/protocolbinding.h"

#include <QWidget>

namespace trovix::protocols::ui {

class ProtocolGridView;

// The history tab of a protocol page ("Trinkprotokoll (Historie)"): the grid over the
// frame's view and a record bar of its own, both on the page's binding.
class ProtocolHistoryPage : public QWidget {
    Q_OBJECT

public:
    ProtocolHistoryPage(ProtocolBinding &binding, const QString &pageName, const QString &gridName,
                        const QList<GridColumn> &columns, const RecordBarNames &bar, QWidget *parent = nullptr);

    ProtocolGridView *grid() const { return m_grid; }

private:
    ProtocolGridView *m_grid = nullptr;
};

} // namespace trovix::protocols::ui
