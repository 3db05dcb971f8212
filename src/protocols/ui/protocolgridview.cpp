/*
 * Shows a frame's records as a read-only grid that can be touched. The model takes the row count
 * and the current row from the frame in refresh(), and reads row contents in blocks of 64 when
 * data() or row() first needs them. The view refreshes on the binding's refreshed signal; a touch
 * goes the other way, through the binding to the frame's moveToRow(), and ends in a refresh of its
 * own. The block cache fits one frame, one set of columns and one reading, so each model reset
 * drops it.
 */
#include "protocols/ui/protocolgridview.h"

#include "data/dataset.h"
#include "protocols/protocolframe.h"
#include "protocols/ui/protocolbinding.h"
#include "shell/ui/touchcontrols.h"

#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>

#include <algorithm>

namespace trovix::protocols::ui {

namespace {

constexpr int kIndicatorWidth = 30;
constexpr int kCellPadding = 16;
constexpr int kPictureSide = 40;

} // namespace

ProtocolGridModel::ProtocolGridModel(ProtocolFrame &frame, QObject *parent) : QAbstractTableModel(parent), m_frame(&frame) {}

// Leaves the grid without rows: the new frame is asked for nothing here, so a refresh() has to
// follow before rows appear.
void ProtocolGridModel::setFrame(ProtocolFrame &frame)
{
    beginResetModel();
    m_frame = &frame;
    m_blocks.clear();
    m_rows = 0;
    m_current = -1;
    endResetModel();
}

// Cells are built per column, so blocks read for the old columns are of no more use. Row count and
// current row stay; the rows are read anew when next asked for.
void ProtocolGridModel::setColumns(const QList<GridColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    m_blocks.clear();
    endResetModel();
}

void ProtocolGridModel::refresh()
{
    const bool open = m_frame->tableOpen();
    const data::Dataset *table = m_frame->table();
    const int rows = open ? int(table->recordCount()) : 0;
    // A record being inserted has no row yet, so it counts as no current row, like a closed table.
    const qsizetype current = open && m_frame->hasRecord() && !m_frame->isInserting() ? table->recNo() : -1;
    // A record being edited: the rows stay as read, only the indicator may move.
    if (m_frame->isEditing() && rows == m_rows) {
        if (current != m_current) {
            m_current = current;
            // The old and the new row both need their mark redrawn, so the whole header is
            // announced; max() keeps the last section at 0 in an empty grid.
            Q_EMIT headerDataChanged(Qt::Vertical, 0, std::max(0, m_rows - 1));
        }
        return;
    }
    beginResetModel();
    m_rows = rows;
    m_current = current;
    m_blocks.clear();
    endResetModel();
    // The rows around the record shown stay readable while it is edited next.
    if (!m_frame->isEditing() && m_current >= 0) {
        // Called only to fill the cache. With row 70 current, these load block 1 (rows 64 to 127)
        // and, through row 6, block 0; with row 10 the second call asks for row -54 and reads
        // nothing.
        cached(int(m_current));
        cached(int(m_current) - kBlock);
    }
}

// Gives null for a row out of range, for one whose block was not read before editing began, and
// when the source returns another number of rows than asked. The pointer leads into m_blocks and
// must not be kept past a reset.
const GridRow *ProtocolGridModel::cached(int row) const
{
    if (row < 0 || row >= m_rows)
        return nullptr;
    const int block = row / kBlock;
    auto it = m_blocks.constFind(block);
    if (it == m_blocks.constEnd()) {
        // Reading the view while a record is edited would write it: those rows wait.
        if (m_frame->isEditing())
            return nullptr;
        const qsizetype from = qsizetype(block) * kBlock;
        // The last block may be short: of 150 rows, block 2 starts at 128 and holds 22.
        const qsizetype count = std::min<qsizetype>(kBlock, m_rows - from);
        QList<GridRow> rows = m_source ? m_source(from, count) : gridRows(*m_frame, m_columns, from, count);
        if (rows.size() != count)
            return nullptr;
        it = m_blocks.insert(block, std::move(rows));
    }
    const int at = row % kBlock;
    return at < it->size() ? &it->at(at) : nullptr;
}

GridRow ProtocolGridModel::row(int row) const
{
    const GridRow *r = cached(row);
    return r ? *r : GridRow();
}

// Data that fails to load is remembered as a null pixmap, so it is not decoded again at each
// repaint.
QPixmap ProtocolGridModel::pictureOf(const QByteArray &bytes) const
{
    const size_t key = qHash(bytes);
    auto it = m_pictures.constFind(key);
    if (it != m_pictures.constEnd())
        return *it;
    QPixmap picture;
    // A picture the engine cannot show is left out, never shown as a broken image.
    if (picture.loadFromData(bytes))
        picture = picture.scaled(kPictureSide, kPictureSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_pictures.insert(key, picture);
    return picture;
}

int ProtocolGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int ProtocolGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ProtocolGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= m_columns.size())
        return {};
    const GridRow *r = cached(index.row());
    if (!r || index.column() >= r->cells.size())
        return {};
    const GridCell &cell = r->cells.at(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return cell.text;
    case Qt::BackgroundRole:
        return cell.background ? QVariant(*cell.background) : QVariant();
    case Qt::ForegroundRole:
        return r->fontColor.isValid() ? QVariant(r->fontColor) : QVariant();
    case Qt::FontRole:
        if (r->italic || r->strikeOut) {
            // Only these two attributes are set; Qt's delegate takes the rest from the view's
            // font.
            QFont font;
            font.setItalic(r->italic);
            font.setStrikeOut(r->strikeOut);
            return font;
        }
        return {};
    case Qt::DecorationRole:
        if (!cell.picture.isEmpty())
            return pictureOf(cell.picture);
        return {};
    default:
        return {};
    }
}

QVariant ProtocolGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_columns.size() ? m_columns.at(section).header : QString();
    return section == m_current ? currentRowMark() : QString();
}

// --- the view ----------------------------------------------------------------------------

ProtocolGridView::ProtocolGridView(ProtocolBinding &binding, const QString &objectName, QWidget *parent)
    : QTableView(parent), m_binding(binding), m_model(new ProtocolGridModel(binding.frame(), this))
{
    setObjectName(objectName);
    setModel(m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // A touch on the grid leaves the keyboard focus where it is.
    setFocusPolicy(Qt::NoFocus);
    setWordWrap(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setIconSize(QSize(kPictureSide, kPictureSide));
    verticalHeader()->setDefaultSectionSize(shell::ui::kMinTouchTarget);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setFixedWidth(kIndicatorWidth);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Column widths follow the rows in sight only: measuring all of a resident's ten
    // years would read every one of them.
    horizontalHeader()->setResizeContentsPrecision(0);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setMinimumHeight(32);
    connect(this, &QTableView::clicked, this, [this](const QModelIndex &index) { touchRow(index.row()); });
    connect(&binding, &ProtocolBinding::refreshed, this, &ProtocolGridView::refresh);
}

void ProtocolGridView::setColumns(const QList<GridColumn> &columns)
{
    m_model->setColumns(columns);
    applyColumns();
}

void ProtocolGridView::applyColumns()
{
    const QList<GridColumn> &columns = m_model->columns();
    for (int c = 0; c < columns.size(); ++c)
        setColumnHidden(c, !columns.at(c).visible);
}

void ProtocolGridView::followFrame()
{
    m_model->setFrame(m_binding.frame());
    applyColumns();
}

void ProtocolGridView::refresh()
{
    // A signal that arrives while touchRow() is moving the frame is skipped; touchRow() refreshes
    // once when the move is over.
    if (m_moving)
        return;
    m_model->refresh();
    applyColumns();
    int shown = -1;
    const ProtocolFrame &frame = m_binding.frame();
    if (frame.tableOpen() && frame.hasRecord() && !frame.isInserting())
        shown = int(frame.table()->recNo());
    clearSelection();
    if (shown >= 0 && shown < m_model->rowCount()) {
        selectRow(shown);
        scrollTo(m_model->index(shown, 0), QAbstractItemView::EnsureVisible);
    }
    resizeColumnsToContents();
    const QFontMetrics fm(horizontalHeader()->font());
    // Widens a column to its header text plus padding, never narrows it: left at 40 pixels with a
    // header text of 50 it becomes 66, left at 90 it stays.
    for (int c = 0; c < m_model->columnCount(); ++c)
        setColumnWidth(c, std::max(columnWidth(c), fm.horizontalAdvance(m_model->columns().at(c).header) + kCellPadding));
}

// Returns false for a row outside the grid or a closed table, true without any move for the row
// already shown, and otherwise what the binding reports of the move.
bool ProtocolGridView::touchRow(int row)
{
    const ProtocolFrame &frame = m_binding.frame();
    if (row < 0 || row >= m_model->rowCount() || !frame.tableOpen())
        return false;
    // While a record is being inserted no row is the one shown, so a touch on any row is a move.
    if (!frame.isInserting() && frame.table()->recNo() == row)
        return true;
    // The grid's own selection goes first; the record's row is selected again once
    // the frame has moved (or stays where it was when a pending record could not be written).
    clearSelection();
    m_moving = true;
    const bool moved = m_binding.run([this, row] { return m_binding.frame().moveToRow(row); });
    m_moving = false;
    refresh();
    return moved;
}

} // namespace trovix::protocols::ui
