/*
 * Turns records of a protocol table into cells and rows ready to be drawn in a history grid. The
 * frame visits the requested rows, and each visited record is converted column by column, the
 * column's kind deciding how the stored value is shown. Cancellation marks and the shift's font
 * colour come from the record itself, independent of the columns asked for. Nothing is kept
 * between calls.
 */
#include "protocols/protocolgrid.h"

#include "common/storedrichtext.h"
#include "data/dataset.h"
#include "protocols/fieldtext.h"
#include "protocols/protocolframe.h"
#include "services/fieldvalues.h"

namespace trovix::protocols {

std::optional<QColor> colorOfValue(const data::Value &value)
{
    // Red sits in the lowest byte: 255 (0x0000FF) gives pure red and 16711680 (0xFF0000) pure
    // blue. Negative numbers and those above 0xFFFFFF yield no colour.
    const std::optional<int> v = services::intOf(value);
    if (!v || *v < 0 || *v > 0xFFFFFF)
        return std::nullopt;
    return QColor(*v & 0xFF, (*v >> 8) & 0xFF, (*v >> 16) & 0xFF);
}

GridCell gridCell(const GridColumn &column, const data::Value &value)
{
    GridCell cell;
    switch (column.kind) {
    case CellKind::Text:
        cell.text = displayText(value);
        break;
    case CellKind::Time: {
        // A time kept as text ("08:15:00") shows like a time field: hours and minutes.
        const services::TimeValue t = services::timeOf(value);
        cell.text = t.time.isValid() ? t.time.toString(QStringLiteral("hh:mm")) : displayText(value).left(5);
        break;
    }
    case CellKind::Colour:
        cell.background = colorOfValue(value);
        break;
    case CellKind::Picture:
        if (!data::isNull(value))
            cell.picture = value.toByteArray();
        break;
    case CellKind::RichText:
        // One line of the grid: the remark's paragraphs side by side.
        cell.text = richtext::StoredRichText(data::isNull(value) ? QString() : value.toString())
                        .document()
                        .plainText(u" ");
        break;
    }
    return cell;
}

GridRow gridRow(const data::Dataset &table, const QList<GridColumn> &columns, const ProtocolFrame &frame)
{
    GridRow row;
    // A column whose field the table lacks still gets a cell, made from a null value, so cell
    // positions keep matching column positions.
    for (const GridColumn &c : columns)
        row.cells.append(gridCell(c, table.hasField(c.field) ? table.value(c.field) : data::Value()));
    row.cancelled = !services::textOf(table, u"STORNOID").isEmpty();
    row.italic = row.strikeOut = row.cancelled;
    row.fontColor = frame.shiftColor(services::textOf(table, u"SCHICHT"));
    return row;
}

QList<GridRow> gridRows(ProtocolFrame &frame, const QList<GridColumn> &columns, qsizetype from, qsizetype count)
{
    QList<GridRow> rows;
    // When the frame refuses the visit the callback never runs, and the list stays empty.
    frame.visitRows(from, count, [&](const data::Dataset &t) { rows.append(gridRow(t, columns, frame)); });
    return rows;
}

} // namespace trovix::protocols
