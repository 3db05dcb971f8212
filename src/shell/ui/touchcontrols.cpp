/*
 * Measures and paints finger-sized controls on top of Qt's own widgets. For check boxes and radio
 * buttons, one pair of functions splits the control into indicator and caption boxes, and both the
 * size calculations and the painting go through that split, so text is measured for the box it is
 * drawn in. The arrow button lets the style draw the empty button and adds its own triangle.
 * Column fitting first measures the visible columns, then hands the remaining width to the sharing
 * ones. The label recomputes its line breaks from its present size at each paint.
 */
#include "shell/ui/touchcontrols.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTableView>
#include <QHeaderView>
#include <QHash>
#include <QIcon>
#include <QPolygonF>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>

namespace trovix::shell::ui::touchindicator {

namespace {
constexpr int kCaptionPadding = 4;
}

// Left margin, vertically centred: in a control of 200 x 48 at the origin the indicator starts at
// x 6 and y (48 - 32) / 2 = 8.
QRect indicatorRect(const QRect &control)
{
    return {control.left() + kMargin, control.top() + (control.height() - kIndicator) / 2, kIndicator, kIndicator};
}

// The box right of the indicator, less the padding. A control 200 wide and 48 high gives left 6 +
// 32 + 10 = 48, width 148 and height 40. A control too small for any caption gives a size of 0,
// not a negative one.
QRect captionRect(const QRect &control)
{
    const int left = control.left() + kMargin + kIndicator + kGap;
    // QRect::right() is left + width - 1, hence the + 1 to get the width back.
    return QRect(left, control.top() + kCaptionPadding, std::max(0, control.right() - kCaptionPadding - left + 1),
                 std::max(0, control.height() - 2 * kCaptionPadding));
}

// Only the width of the probe rectangle counts here; its height is arbitrary. A caption needing 60
// pixels gives 68, one needing 30 stays at the minimum of 48.
int heightForWidth(const QString &caption, const QFont &font, int width)
{
    const int captionWidth = captionRect(QRect(0, 0, width, kMinTouchTarget)).width();
    return std::max(kMinTouchTarget, captionHeightForWidth(caption, font, captionWidth) + 2 * kCaptionPadding);
}

// Room for the caption on a single line. The empty rectangle serves only to read the caption's
// left edge, 48. A text 100 wide gives 48 + 100 + 4 + 2 = 154, for which captionRect leaves 102,
// two pixels more than the text.
QSize sizeHint(const QString &caption, const QFont &font)
{
    const QFontMetrics metrics(font);
    const int width = captionRect(QRect(0, 0, 0, 0)).left() + metrics.horizontalAdvance(caption) + kCaptionPadding
        + 2;
    return {width, std::max(kMinTouchTarget, metrics.height() + 2 * kCaptionPadding)};
}

void paint(QAbstractButton *button, QStyle::PrimitiveElement indicator, const FittedCaption &caption)
{
    QPainter painter(button);
    QStyleOptionButton option;
    option.initFrom(button);
    option.rect = indicatorRect(button->rect());
    option.state |= button->isChecked() ? QStyle::State_On : QStyle::State_Off;
    if (button->isDown())
        option.state |= QStyle::State_Sunken;
    // The style draws just the indicator, from the state collected above; the caption is drawn
    // separately because the style would not use the fitted lines.
    button->style()->drawPrimitive(indicator, &option, &painter, button);

    const QPalette::ColorGroup group = button->isEnabled() ? QPalette::Active : QPalette::Disabled;
    painter.setPen(button->palette().color(group, QPalette::WindowText));
    drawFittedCaption(painter, captionRect(button->rect()), caption, Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace trovix::shell::ui::touchindicator

namespace trovix::shell::ui {

// Only raises the height; a row that the base class already makes taller than the minimum keeps
// its size.
QSize TouchRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(std::max(size.height(), kMinTouchTarget));
    return size;
}

ArrowButton::ArrowButton(Qt::ArrowType direction, QWidget *parent, bool toTheEnd)
    : QToolButton(parent), m_toTheEnd(toTheEnd)
{
    setArrowType(direction);
    setMinimumSize(kMinTouchTarget, kMinTouchTarget);
}

// A centred square of two fifths of the shorter side: a 48 x 48 button gives side 19 at offset 14.
QRect ArrowButton::arrowArea() const
{
    const int side = std::min(width(), height()) * 2 / 5;
    return {(width() - side) / 2, (height() - side) / 2, side, side};
}

void ArrowButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // Without arrow, text and icon the style draws only the button's background and frame, so its
    // small arrow does not show beneath the triangle.
    option.arrowType = Qt::NoArrow;
    option.text.clear();
    option.icon = QIcon();
    style()->drawComplexControl(QStyle::CC_ToolButton, &option, &painter, this);

    // As a QRectF, right() and bottom() are the true edges, left + width and top + height, without
    // the minus one of QRect.
    const QRectF r = arrowArea();
    QPolygonF triangle;
    switch (arrowType()) {
    case Qt::LeftArrow:
        triangle << QPointF(r.right(), r.top()) << QPointF(r.left(), r.center().y()) << QPointF(r.right(), r.bottom());
        break;
    case Qt::RightArrow:
        triangle << QPointF(r.left(), r.top()) << QPointF(r.right(), r.center().y()) << QPointF(r.left(), r.bottom());
        break;
    case Qt::UpArrow:
        triangle << QPointF(r.left(), r.bottom()) << QPointF(r.center().x(), r.top()) << QPointF(r.right(), r.bottom());
        break;
    case Qt::DownArrow:
        triangle << QPointF(r.left(), r.top()) << QPointF(r.center().x(), r.bottom()) << QPointF(r.right(), r.top());
        break;
    case Qt::NoArrow:
        // Leaves before the bar is drawn as well, so the second switch has this case only for
        // completeness.
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawPolygon(triangle);
    if (!m_toTheEnd)
        return;
    // The bar at the tip: as far as it goes.
    const qreal thick = std::max<qreal>(3, r.width() / 6);
    // The bar lies outside arrowArea(), just beyond the tip. For a side of 19 it is 19 / 6, about
    // 3.2 pixels thick, and never thinner than 3.
    switch (arrowType()) {
    case Qt::LeftArrow: painter.drawRect(QRectF(r.left() - thick, r.top(), thick, r.height())); break;
    case Qt::RightArrow: painter.drawRect(QRectF(r.right(), r.top(), thick, r.height())); break;
    case Qt::UpArrow: painter.drawRect(QRectF(r.left(), r.top() - thick, r.width(), thick)); break;
    case Qt::DownArrow: painter.drawRect(QRectF(r.left(), r.bottom(), r.width(), thick)); break;
    case Qt::NoArrow: break;
    }
}

void makeTouchComboBox(QComboBox *combo)
{
    combo->setMinimumHeight(kMinTouchTarget);
    // The combo box is the delegate's parent, so the delegate is deleted with it.
    combo->setItemDelegate(new TouchRowDelegate(combo));
}

void fitColumnsToWidth(QAbstractItemView *view, const QList<ColumnFit> &columns)
{
    auto *table = qobject_cast<QTableView *>(view);
    // Without a model, or for a view that is not a table, the widths stay as they are.
    QAbstractItemModel *model = view->model();
    if (!table || !model)
        return;
    constexpr int kPadding = 14;
    const QFontMetrics cells(view->font());
    const QFontMetrics headers(table->horizontalHeader()->font());
    // A fixed width skips the measuring. Otherwise each row of the model is read, so the cost
    // grows with the rows and this should run after the rows are filled.
    const auto need = [&](const ColumnFit &fit) {
        if (fit.fixed > 0)
            return fit.fixed;
        int widest = std::max(headers.horizontalAdvance(model->headerData(fit.column, Qt::Horizontal).toString()),
                              cells.horizontalAdvance(fit.sample));
        for (int row = 0; row < model->rowCount(); ++row)
            widest = std::max(widest, cells.horizontalAdvance(model->index(row, fit.column).data().toString()));
        return widest + kPadding;
    };
    int used = 0;
    int wanted = 0;
    int weights = 0;
    QHash<int, int> needs;
    for (const ColumnFit &fit : columns) {
        if (table->isColumnHidden(fit.column))
            continue;
        // Kept for the second pass, so that the rows are not measured twice.
        needs.insert(fit.column, need(fit));
        if (fit.share > 0) {
            wanted += needs.value(fit.column);
            weights += fit.share;
        } else {
            table->setColumnWidth(fit.column, needs.value(fit.column));
            used += needs.value(fit.column);
        }
    }
    // When the other columns already fill the viewport, this is 0 and the sharing columns are left
    // with no width.
    const int rest = std::max(0, view->viewport()->width() - used);
    const int extra = std::max(0, rest - wanted);
    int left = rest;
    const ColumnFit *last = nullptr;
    for (const ColumnFit &fit : columns) {
        if (fit.share <= 0 || table->isColumnHidden(fit.column))
            continue;
        // With rest 300, needs of 100 and 50 and weights 1 and 2, extra is 150 and both columns
        // get 150. With rest 100 the needs exceed it, so they scale to 66 and 33, and the one
        // pixel lost to integer division is left for the last column.
        const int mine = wanted <= rest ? needs.value(fit.column) + extra * fit.share / std::max(1, weights)
                                        : rest * needs.value(fit.column) / std::max(1, wanted);
        table->setColumnWidth(fit.column, mine);
        left -= mine;
        last = &fit;
    }
    // What rounding left over goes to the last sharing column.
    if (last)
        table->setColumnWidth(last->column, table->columnWidth(last->column) + left);
}

FittedLabel::FittedLabel(const QString &text, QWidget *parent) : QLabel(text, parent) {}

// One line of about eight average characters, so that a layout may squeeze the label far below its
// text's width.
QSize FittedLabel::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.averageCharWidth() * 8, metrics.height() + 2 * margin()};
}

QSize FittedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 2 * margin(), metrics.height() + 2 * margin()};
}

// Tries the ordinary fit first and accepts it when it takes one line. Otherwise it looks for line
// breaks before caption words, and falls back to the ordinary fit when none of the tries passes.
FittedCaption FittedLabel::fittedCaption() const
{
    const QSize box = contentsRect().size();
    const FittedCaption plain = fitCaption(text(), font(), box);
    if (plain.lines.size() <= 1)
        return plain;
    // Where it takes more than one line, a caption stays with its value: the lines
    // break before a word that ends in ":" ("geb.:", "Zimmer:") where that is enough.
    QList<qsizetype> joints;
    const QString t = text();
    for (qsizetype at = t.indexOf(u' '); at >= 0; at = t.indexOf(u' ', at + 1)) {
        const qsizetype end = t.indexOf(u' ', at + 1);
        const QStringView word = QStringView(t).mid(at + 1, (end < 0 ? t.size() : end) - at - 1);
        // Remembers the blank before the word. The length test leaves out a lone colon and the
        // empty word between two blanks.
        if (word.size() > 1 && word.endsWith(u':'))
            joints << at;
    }
    // Fewest breaks first, and only runs of neighbouring joints: three joints are tried as 1, 2,
    // 3, then 1+2, 2+3, then all three, but not 1+3.
    for (qsizetype used = 1; used <= joints.size(); ++used) {
        for (qsizetype first = 0; first + used <= joints.size(); ++first) {
            QString broken = t;
            // One character replaces one blank, so the other positions in joints stay valid.
            for (qsizetype i = first; i < first + used; ++i)
                broken[joints.at(i)] = u'\n';
            const FittedCaption tried = fitCaption(broken, font(), box);
            // The line count must be exactly the breaks plus one, meaning no further wrapping was
            // needed, and the font must not have shrunk.
            if (tried.fits && tried.lines.size() == used + 1 && tried.font == font())
                return tried;
        }
    }
    return plain;
}

void FittedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    drawFittedCaption(painter, contentsRect(), fittedCaption(), Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace trovix::shell::ui
