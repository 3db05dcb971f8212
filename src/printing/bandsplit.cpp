/*
 * Cuts a measured band into parts, each told how much room its page has. The constructor divides
 * the band into a head of fixed elements, the lines of growing texts, and a tail with the room
 * below them and the anchored elements. Each call of next hands out what fits in that order and
 * remembers how far every text has got; the caller goes on until done. A refused call changes
 * nothing, so it can be repeated with the room of a fresh page.
 */
#include "printing/bandsplit.h"

#include <algorithm>

namespace trovix::printing {

ElementPart whole(const PlacedElement &element)
{
    ElementPart part;
    part.drawn = true;
    part.endLine = int(element.text.lines.size());
    return part;
}

// Only a reference to `band` is kept, so the instance must outlive the splitter.
BandSplitter::BandSplitter(const BandInstance &band) : m_band(band), m_nextLine(band.elements.size(), 0)
{
    for (int i = 0; i < int(band.elements.size()); ++i) {
        const PlacedElement &element = band.elements[i];
        if (flows(i))
            m_textsBottom = std::max(m_textsBottom, element.box.bottom());
        else if (!element.anchored)
            m_head = std::max(m_head, element.box.bottom());
    }
    m_tail = std::max(0.0, band.height - std::max(m_head, m_textsBottom));
}

bool BandSplitter::flows(int element) const
{
    const PlacedElement &placed = m_band.elements[element];
    // A growing text without lines counts as a fixed element; otherwise no part would take a line
    // of it and its box would never be drawn.
    return placed.splittable && !placed.text.lines.empty();
}

bool BandSplitter::done() const
{
    if (!m_headDone || !m_tailDone)
        return false;
    for (int i = 0; i < int(m_nextLine.size()); ++i) {
        if (flows(i) && m_nextLine[i] < int(m_band.elements[i].text.lines.size()))
            return false;
    }
    return true;
}

std::optional<BandPart> BandSplitter::next(double room, bool force)
{
    const int count = int(m_band.elements.size());
    BandPart part;
    part.elements.resize(count);
    // Work goes on in a copy, so that returning none further down leaves the real positions as
    // they were.
    std::vector<int> nextLine = m_nextLine;
    const bool first = !m_headDone;
    double extent = 0;
    if (first) {
        for (int i = 0; i < count; ++i) {
            if (!flows(i) && !m_band.elements[i].anchored)
                part.elements[i] = whole(m_band.elements[i]);
        }
        extent = m_head;
        if (m_head > room + Epsilon) {
            if (!force)
                return std::nullopt;
            part.clipped = true;
        }
    }

    // Each text goes on with the lines that fit, from the top of the part.
    auto take = [&](int i, int end) {
        const PlacedElement &placed = m_band.elements[i];
        const auto &lines = placed.text.lines;
        ElementPart &p = part.elements[i];
        p.drawn = true;
        p.firstLine = nextLine[i];
        p.endLine = end;
        // In later parts the first line taken moves to the top: with textTop 10.5 and a line at y
        // 40, the shift is 50.5 and the line lands at 0.
        p.shift = first ? 0 : placed.textTop + lines[nextLine[i]].y;
        p.opens = nextLine[i] == 0;
        p.closes = end == int(lines.size());
        double bottom = placed.textTop + lines[end - 1].bottom() - p.shift;
        // The box's lower edge, with its padding, may reach below the last line. It is cut at
        // `room`, so padding alone never makes a part too tall.
        if (p.closes)
            bottom = std::max(bottom, std::min(placed.box.bottom() - p.shift, room));
        extent = std::max(extent, bottom);
        nextLine[i] = end;
    };
    bool linesLeft = false, linesTaken = false;
    int firstWithLines = -1;
    for (int i = 0; i < count; ++i) {
        if (!flows(i))
            continue;
        const PlacedElement &placed = m_band.elements[i];
        const auto &lines = placed.text.lines;
        if (nextLine[i] >= int(lines.size()))
            continue;
        linesLeft = true;
        if (firstWithLines < 0)
            firstWithLines = i;
        const double shift = first ? 0 : placed.textTop + lines[nextLine[i]].y;
        int end = nextLine[i];
        while (end < int(lines.size()) && placed.textTop + lines[end].bottom() - shift <= room + Epsilon)
            ++end;
        if (end > nextLine[i]) {
            take(i, end);
            linesTaken = true;
        }
    }
    if (linesLeft && !linesTaken) {
        // This also refuses a first part whose fixed elements fit but none of its lines do, so the
        // head is not left alone at the foot of a page.
        if (!force)
            return std::nullopt;
        // A line taller than the page: shown cut off rather than never.
        take(firstWithLines, nextLine[firstWithLines] + 1);
        linesTaken = true;
        part.clipped = true;
    }

    bool textsDone = true;
    bool anchored = false;
    for (int i = 0; i < count; ++i) {
        if (flows(i) && nextLine[i] < int(m_band.elements[i].text.lines.size()))
            textsDone = false;
        anchored = anchored || m_band.elements[i].anchored;
    }
    bool tailTaken = false;
    if (textsDone && !m_tailDone) {
        const double bodyEnd = extent;
        double bottom = bodyEnd + m_tail;
        // Empty room at the foot of a band is not worth a page of its own.
        if (!anchored)
            bottom = std::min(bottom, std::max(room, bodyEnd));
        if (bottom <= room + Epsilon || force) {
            for (int i = 0; i < count; ++i) {
                if (m_band.elements[i].anchored) {
                    part.elements[i] = whole(m_band.elements[i]);
                    // Keeps the distance to the end of the content: if that lies at 180 in the
                    // band and this part's body ends at 30, the shift is 150 and an element at 190
                    // lands at 40.
                    part.elements[i].shift = std::max(m_head, m_textsBottom) - bodyEnd;
                }
            }
            if (bottom > room + Epsilon)
                part.clipped = true;
            extent = bottom;
            tailTaken = true;
        }
    }
    // A later part that took neither lines nor the tail would be empty, so none is returned.
    if (!first && !linesTaken && !tailTaken)
        return std::nullopt;

    // The state moves on only here, past every return of none.
    m_headDone = true;
    m_nextLine = std::move(nextLine);
    m_tailDone = m_tailDone || tailTaken;
    part.height = part.clipped ? std::min(extent, room) : extent;
    return part;
}

} // namespace trovix::printing
