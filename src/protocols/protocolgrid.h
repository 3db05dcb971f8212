#pragma once

#include "data/value.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace trovix::data {
class Dataset;
}

namespace trovix::protocols {

class ProtocolFrame;

// How a column of a protocol page's history grid shows its field.
enum class CellKind {
    Text,        // as the pages show values (days "dd.MM.yyyy", numbers with a comma)
    Time,        // hours and minutes only, also of a time kept as text
    Colour,      // no text; the background is the stored Windows colour (0x00BBGGRR)
    Picture,     // no text; the widget paints the stored picture
    RichText,    // the plain text of an RTF memo, never its code
};

struct GridColumn {
    QString field;
    QString header;
    bool visible = true;
    CellKind kind = CellKind::Text;
};

struct GridCell {
    QString text;
    std::optional<QColor> background;
    QByteArray picture;        // CellKind::Picture: the stored picture, as stored
};

// One row as the grid draws it: its cells in column order (hidden ones included),
// the font in the colour of the row's shift, a cancelled row italic and struck out.
struct GridRow {
    QList<GridCell> cells;
    QColor fontColor = Qt::black;
    bool italic = false;
    bool strikeOut = false;
    bool cancelled = false;
};

// A stored Windows colour value as a colour; nothing when the field is empty or holds
// no plain RGB value.
std::optional<QColor> colorOfValue(const data::Value &value);
// The text of one cell (GetDisplText).
GridCell gridCell(const GridColumn &column, const data::Value &value);
// The current row of `table` (GetCellColor and GetDisplText of every column).
GridRow gridRow(const data::Dataset &table, const QList<GridColumn> &columns, const ProtocolFrame &frame);
// Rows [from, from + count) of the frame's view; the current record stays current.
// Empty while a record is being edited.
QList<GridRow> gridRows(ProtocolFrame &frame, const QList<GridColumn> &columns, qsizetype from, qsizetype count);

} // namespace trovix::protocols
