#include "printing/pagepainter.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace trovix::printing {

namespace {

class PagePainter {
public:
    PagePainter(QPainter &painter, const Layout &layout, int index, const TextMeasurer &measurer)
        : m_painter(painter), m_measurer(measurer), m_left(layout.page.left),
          m_pageWidth(layout.page.size().width()), m_contentWidth(layout.page.contentWidth()), m_number(layout.pages[index].number),
          m_count(int(layout.pages.size()))
    {
    }

    void paint(const Slice &slice);

private:
    QPointF toDevice(double x, double y) const
    {
        return {x * m_measurer.pixelsPerMmX(), y * m_measurer.pixelsPerMmY()};
    }
    QRectF toDevice(const QRectF &mm) const { return {toDevice(mm.left(), mm.top()), toDevice(mm.right(), mm.bottom())}; }
    // Band coordinates of the element being painted to page millimetres.
    QRectF onPage(const QRectF &box) const { return box.translated(m_left, m_slice->y - m_part->shift); }
    double onPageY(double y) const { return y + m_slice->y - m_part->shift; }
    double penWidth(double mm) const { return mm * m_measurer.pixelsPerMmX(); }

    void fill(const QRectF &pageBox, const QColor &color);
    void frame(const QRectF &pageBox, const Frame &frame, unsigned sides);
    void text(const Text &text, const PlacedElement &placed);
    void richText(const PlacedElement &placed, const ElementPart &part, double left);
    void line(const Line &line, const PlacedElement &placed);
    void box(const Box &box, const PlacedElement &placed);
    void image(const Image &image, const PlacedElement &placed);
    void checkBox(const TQRCheckBox &box, const PlacedElement &placed);

    QPainter &m_painter;
    const TextMeasurer &m_measurer;
    double m_left, m_pageWidth, m_contentWidth;
    int m_number, m_count;
    const Slice *m_slice = nullptr;
    const ElementPart *m_part = nullptr;
};

void PagePainter::paint(const Slice &slice)
{
    const BandInstance &inst = *slice.band;
    m_slice = &slice;
    m_painter.save();
    if (slice.clipped)
        m_painter.setClipRect(toDevice(QRectF(0, slice.y, m_pageWidth, slice.height)));
    fill(QRectF(m_left, slice.y, m_contentWidth, slice.height), inst.background);
    for (int i = 0; i < int(inst.elements.size()); ++i) {
        const PlacedElement &placed = inst.elements[i];
        const ElementPart all = whole(placed);
        m_part = slice.isWhole() ? &all : &slice.parts[i];
        if (!m_part->drawn)
            continue;
        std::visit(
            [&](const auto &element) {
                using E = std::decay_t<decltype(element)>;
                if constexpr (std::is_same_v<E, Text>)
                    text(element, placed);
                else if constexpr (std::is_same_v<E, Line>)
                    line(element, placed);
                else if constexpr (std::is_same_v<E, Box>)
                    box(element, placed);
                else if constexpr (std::is_same_v<E, TQRCheckBox>)
                    checkBox(element, placed);
                else
                    image(element, placed);
            },
            inst.band->elements[placed.element]);
    }
    m_painter.restore();
}

void PagePainter::fill(const QRectF &pageBox, const QColor &color)
{
    if (color.isValid() && color.alpha() > 0)
        m_painter.fillRect(toDevice(pageBox), color);
}

void PagePainter::frame(const QRectF &r, const Frame &frame, unsigned sides)
{
    if (sides == NoSides)
        return;
    m_painter.setPen(QPen(frame.color, penWidth(frame.width), frame.style, Qt::SquareCap));
    if (sides & TopSide)
        m_painter.drawLine(toDevice(r.left(), r.top()), toDevice(r.right(), r.top()));
    if (sides & BottomSide)
        m_painter.drawLine(toDevice(r.left(), r.bottom()), toDevice(r.right(), r.bottom()));
    if (sides & LeftSide)
        m_painter.drawLine(toDevice(r.left(), r.top()), toDevice(r.left(), r.bottom()));
    if (sides & RightSide)
        m_painter.drawLine(toDevice(r.right(), r.top()), toDevice(r.right(), r.bottom()));
}

void PagePainter::text(const Text &text, const PlacedElement &measured)
{
    PlacedElement late;
    ElementPart lateWhole;
    if (text.late) {
        Scope scope = m_slice->band->scope;
        scope.page = m_number;
        scope.pageCount = m_count;
        late.element = measured.element;
        measureText(text, scope, m_measurer, late, true);
        lateWhole = *m_part;
        lateWhole.firstLine = 0;
        lateWhole.endLine = int(late.text.lines.size());
        m_part = &lateWhole;
    }
    const PlacedElement &placed = text.late ? late : measured;
    const ElementPart &part = *m_part;
    const auto &lines = placed.text.lines;
    // A split text shows its box from its first line to its last in this part.
    QRectF area = placed.box;
    if (!part.opens && part.firstLine < int(lines.size()))
        area.setTop(placed.textTop + lines[part.firstLine].y);
    if (!part.closes && part.endLine > 0)
        area.setBottom(placed.textTop + lines[part.endLine - 1].bottom());
    const QRectF box = onPage(area);
    fill(box, placed.background);
    unsigned sides = text.frame.sides;
    if (!part.opens)
        sides &= ~unsigned(TopSide);
    if (!part.closes)
        sides &= ~unsigned(BottomSide);
    frame(box, text.frame, sides);
    if (part.firstLine >= part.endLine)
        return;
    const double left = m_left + placed.box.left() + text.padding;
    if (placed.text.document) {
        richText(placed, part, left);
        return;
    }
    m_painter.setFont(m_measurer.font(text.font));
    m_painter.setPen(placed.color);
    for (int i = part.firstLine; i < part.endLine; ++i) {
        const TextLineBox &line = lines[i];
        if (line.length == 0)
            continue;
        m_painter.drawText(toDevice(left + line.x, onPageY(placed.textTop + line.y + line.ascent)),
                           placed.text.text.mid(line.start, line.length));
    }
}

void PagePainter::richText(const PlacedElement &placed, const ElementPart &part, double left)
{
    const auto &lines = placed.text.lines;
    QTextDocument &document = *placed.text.document;
    m_painter.save();
    m_painter.translate(toDevice(left, onPageY(placed.textTop)));
    if (part.firstLine == 0 && part.endLine == int(lines.size())) {
        // Whole: the document draws itself, with list marks and paragraph backgrounds.
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, placed.color);
        document.documentLayout()->draw(&m_painter, context);
    } else {
        // A part: only its own lines go into the page, so that no line is on two pages,
        // not even hidden under a clip where a text extractor would still find it.
        m_painter.setPen(placed.color);
        for (int i = part.firstLine; i < part.endLine; ++i) {
            const QTextBlock block = document.findBlockByNumber(lines[i].block);
            const QTextLayout *layout = block.layout();
            if (layout)
                layout->lineAt(lines[i].lineInBlock).draw(&m_painter, layout->position());
        }
    }
    m_painter.restore();
}

void PagePainter::line(const Line &line, const PlacedElement &placed)
{
    const double dy = placed.box.top() - std::min(line.y1, line.y2);
    m_painter.setPen(QPen(placed.color, penWidth(line.width), Qt::SolidLine, Qt::FlatCap));
    m_painter.drawLine(toDevice(m_left + line.x1, onPageY(line.y1 + dy)), toDevice(m_left + line.x2, onPageY(line.y2 + dy)));
}

void PagePainter::box(const Box &box, const PlacedElement &placed)
{
    const QRectF r = onPage(placed.box);
    fill(r, placed.background);
    frame(r, box.frame, box.frame.sides);
}

void PagePainter::checkBox(const TQRCheckBox &box, const PlacedElement &placed)
{
    constexpr double u = CheckBoxUnit;
    const QRectF r = onPage(placed.box).adjusted(u, u, -u, -u);
    frame(r, box.frame, box.frame.sides);
    if (!placed.checked)
        return;
    if (box.TickStyle == CheckBoxTick::tsCross) {
        m_painter.setPen(QPen(box.frame.color, penWidth(box.frame.width), Qt::SolidLine, Qt::FlatCap));
        m_painter.drawLine(toDevice(r.left(), r.top()), toDevice(r.right(), r.bottom()));
        m_painter.drawLine(toDevice(r.left(), r.bottom()), toDevice(r.right(), r.top()));
        return;
    }
    // On paper the tick keeps three units from the edges, where the screen keeps two.
    const QRectF outer = onPage(placed.box);
    const QPointF points[] = {toDevice(outer.left() + 3 * u, outer.top() + outer.height() * 2 / 3),
                              toDevice(outer.left() + outer.width() / 3, outer.bottom() - 3 * u),
                              toDevice(outer.right() - 3 * u, outer.top() + 3 * u)};
    m_painter.setPen(QPen(box.frame.color, penWidth(box.frame.width + u), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    m_painter.drawPolyline(points, 3);
}

void PagePainter::image(const Image &image, const PlacedElement &placed)
{
    if (placed.image.isNull())
        return;
    QRectF target = onPage(placed.box);
    if (image.keepAspect) {
        QSizeF fitted = QSizeF(placed.image.size()).scaled(target.size(), Qt::KeepAspectRatio);
        target = QRectF(target.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
    }
    m_painter.drawImage(toDevice(target), placed.image);
}

} // namespace

void paintPage(QPainter &painter, const Layout &layout, int index, const TextMeasurer &measurer)
{
    PagePainter pagePainter(painter, layout, index, measurer);
    for (const Slice &slice : layout.pages[index].slices)
        pagePainter.paint(slice);
}

} // namespace trovix::printing
