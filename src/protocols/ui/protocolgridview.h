#pragma once

#include "protocols/protocolgrid.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPixmap>
#include <QTableView>

#include <functional>

namespace trovix::protocols {
class ProtocolFrame;
}

namespace trovix::protocols::ui {

class ProtocolBinding;

// The rows of a protocol page's view as its history grid shows them: each row as the
// page's columns make it (protocolgrid.h), read in blocks as they come into sight, so
// that ten years of a resident's drinks cost no more than the rows on screen. The row
// indicator marks the record shown.
class ProtocolGridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using RowSource = std::function<QList<GridRow>(qsizetype from, qsizetype count)>;

    explicit ProtocolGridModel(ProtocolFrame &frame, QObject *parent = nullptr);

    void setFrame(ProtocolFrame &frame);
    void setColumns(const QList<GridColumn> &columns);
    const QList<GridColumn> &columns() const { return m_columns; }
    // The page's own rows (a column the frame does not know); default: the frame's view.
    void setRowSource(RowSource source) { m_source = std::move(source); }
    // After every record change. While a record is being edited the rows read before
    // stay: reading the view would write the record.
    void refresh();

    // The row as shown; an empty row for one not read.
    GridRow row(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    static QString currentRowMark() { return QStringLiteral("\u25B6"); }

private:
    static constexpr int kBlock = 64;
    const GridRow *cached(int row) const;
    QPixmap pictureOf(const QByteArray &bytes) const;

    ProtocolFrame *m_frame;
    QList<GridColumn> m_columns;
    RowSource m_source;
    int m_rows = 0;
    qsizetype m_current = -1;
    mutable QHash<int, QList<GridRow>> m_blocks;
    mutable QHash<size_t, QPixmap> m_pictures;
};

// A history grid of a protocol page: the model above in rows a finger can touch; a
// touch on a row makes its record the one shown, through the binding, which writes a
// pending record first. Hidden columns stay hidden.
class ProtocolGridView : public QTableView {
    Q_OBJECT

public:
    ProtocolGridView(ProtocolBinding &binding, const QString &objectName, QWidget *parent = nullptr);

    ProtocolGridModel *gridModel() const { return m_model; }
    void setColumns(const QList<GridColumn> &columns);
    // The binding's frame changed (the universal protocol's kinds).
    void followFrame();
    // Shows the rows again and the record shown as the selected row.
    void refresh();
    // A finger on row `row`.
    bool touchRow(int row);

private:
    void applyColumns();

    ProtocolBinding &m_binding;
    ProtocolGridModel *m_model = nullptr;
    bool m_moving = false;
};

} // namespace trovix::protocols::ui
