/*
 * Turns a band's description into measured elements for one row. measureBand works out the
 * callbacks, lets Measure fill a PlacedElement for each visible element, and gathers the growth
 * the texts ask for. Only then is the band's height known, so elements anchored to the bottom are
 * moved in a second pass. measureText can also be called on its own, with `late` set, to supply
 * the lines of a late text.
 */
#include "printing/bandinstance.h"

#include <algorithm>

namespace trovix::printing {

namespace {

template <typename E>
bool isVisible(const E &element, const Scope &scope)
{
    return element.visible(scope);
}

double verticalOffset(Qt::Alignment align, double room, double used)
{
    if (align & Qt::AlignBottom)
        return room - used;
    if (align & Qt::AlignVCenter)
        return (room - used) / 2;
    return 0;
}

struct Measure {
    const Scope &scope;
    const TextMeasurer &measurer;
    PlacedElement &out;
    // Shared by all elements of the band: the largest single demand counts, not the sum, because
    // texts side by side grow together.
    double &growth;

    void operator()(const Text &t) const { growth = std::max(growth, measureText(t, scope, measurer, out)); }
    void operator()(const Line &l) const
    {
        // Normalizing gives a box with positive sides even when the line runs right to left: x
        // from 50 to 10 becomes left 10, width 40.
        out.box = QRectF(QPointF(l.x1, l.y1), QPointF(l.x2, l.y2)).normalized();
        out.color = l.color(scope);
    }
    void operator()(const Box &b) const
    {
        out.box = QRectF(b.left, b.top, b.width, b.height);
        out.background = b.fill(scope);
    }
    void operator()(const TQRCheckBox &c) const
    {
        out.box = QRectF(c.left, c.top, c.width, c.height);
        out.checked = c.Checked(scope);
    }
    void operator()(const Image &i) const
    {
        out.box = QRectF(i.left, i.top, i.width, i.height);
        out.image = i.image(scope);
    }
};

bool anchoredToBottom(const Element &element)
{
    return std::visit([](const auto &e) { return e.anchorBottom; }, element);
}

} // namespace

double measureText(const Text &t, const Scope &scope, const TextMeasurer &measurer, PlacedElement &out, bool late)
{
    out.box = QRectF(t.left, t.top, t.width, t.height);
    out.color = t.color(scope);
    out.background = t.background(scope);
    if (t.late && !late)
        return 0;
    const bool grows = t.grows && !t.late;
    const double inner = t.width - 2 * t.padding;
    out.text = t.rich ? measurer.measureRich(t.text(scope), t.font, inner, t.align)
                      : measurer.measure(t.text(scope), t.font, inner, t.align, grows || t.wraps);
    out.textTop = t.top + t.padding;
    if (!grows) {
        // Truncation comes before the alignment, which needs the height of the lines that stay.
        // With height 10, padding 0.5 and 4 of centred text, the offset is (9 - 4) / 2 = 2.5.
        out.text.truncate(t.height - 2 * t.padding);
        out.textTop += verticalOffset(t.align, t.height - 2 * t.padding, out.text.height);
        return 0;
    }
    out.splittable = true;
    const double needed = out.text.height + 2 * t.padding;
    out.box.setHeight(std::max(t.height, needed));
    // A text 5 high with 12 of lines and 0.5 padding needs 13 and returns 8. The result is
    // negative when the lines need less than the design height; the caller's maximum keeps that
    // from shrinking the band.
    return needed - t.height;
}

BandInstance measureBand(const Band &band, const Scope &scope, const TextMeasurer &measurer)
{
    BandInstance inst;
    inst.band = &band;
    inst.scope = scope;
    inst.background = band.shading ? band.shading->next() : band.background(scope);
    double growth = 0;
    for (int i = 0; i < int(band.elements.size()); ++i) {
        const Element &element = band.elements[i];
        if (!std::visit([&](const auto &e) { return isVisible(e, scope); }, element))
            continue;
        PlacedElement placed;
        // Hidden elements are skipped, so positions in `inst.elements` can differ from those in
        // the band; this index leads back to the description.
        placed.element = i;
        std::visit(Measure{scope, measurer, placed, growth}, element);
        placed.anchored = anchoredToBottom(element);
        inst.elements.push_back(std::move(placed));
    }
    growth = std::max(growth, 0.0);
    inst.height = band.height + growth;
    if (growth > 0) {
        for (PlacedElement &placed : inst.elements) {
            if (placed.anchored) {
                placed.box.translate(0, growth);
                // The box and the text's first line are stored separately, so both have to move by
                // the same amount.
                placed.textTop += growth;
            }
        }
    }
    return inst;
}

} // namespace trovix::printing
