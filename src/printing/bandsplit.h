#pragma once

#include "printing/bandinstance.h"

#include <optional>
#include <vector>

namespace trovix::printing {

// What one part of a split band shows of one of its elements.
struct ElementPart {
    bool drawn = false;
    // The element's band coordinates less `shift` are its place in the part.
    double shift = 0;
    // Growing texts: the lines [firstLine, endLine).
    int firstLine = 0, endLine = 0;
    // Whether the element's top and bottom edges lie in this part.
    bool opens = true, closes = true;
};

// All of an element, where it stands in the band.
ElementPart whole(const PlacedElement &element);

struct BandPart {
    double height = 0;
    // Forced onto a page too short for it: what reaches below `height` is cut off.
    bool clipped = false;
    // One per element of the band instance, at the same index.
    std::vector<ElementPart> elements;
};

// Cuts a band that is taller than the room left on a page into parts, one per page.
// The first part holds the band's fixed elements and the lines of its growing texts
// that fit; each later part goes on with the lines not yet shown, every text from
// the top of the part; the elements anchored to the bottom come after the last line.
// No line is cut in two and no line is left out.
class BandSplitter {
public:
    explicit BandSplitter(const BandInstance &band);

    bool done() const;
    // The next part that fits into `room` millimetres; none when not even a line fits.
    // With `force` (a fresh page, where waiting would not help) there is always a part,
    // clipped when it has to be.
    std::optional<BandPart> next(double room, bool force);

private:
    bool flows(int element) const;

    const BandInstance &m_band;
    bool m_headDone = false;
    bool m_tailDone = false;
    std::vector<int> m_nextLine;
    // The bottom of the fixed elements at the top, the bottom of the growing texts,
    // and what lies below them.
    double m_head = 0, m_textsBottom = 0, m_tail = 0;
};

} // namespace trovix::printing
