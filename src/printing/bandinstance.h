#pragma once

#include "printing/bands.h"
#include "printing/textmeasure.h"

#include <QImage>
#include <QRectF>

#include <vector>

namespace trovix::printing {

// One visible element of a band as measured for one row.
struct PlacedElement {
    int element = 0;          // index into Band::elements
    QRectF box;               // millimetres in band coordinates, after growth
    MeasuredText text;        // Text elements that are not late
    double textTop = 0;       // top of the first line in band coordinates
    bool splittable = false;  // a growing text: the band may be cut between its lines
    bool anchored = false;    // keeps its distance to the band's bottom edge
    QColor color, background;
    QImage image;
    bool checked = false;     // check boxes
};

// A band measured for one row: its height and every visible element with the values
// the callbacks gave.
struct BandInstance {
    const Band *band = nullptr;
    Scope scope;
    double height = 0;
    QColor background;
    std::vector<PlacedElement> elements;
};

// Works out a band's callbacks for `scope` and measures it. Takes the next colour of
// the band's shading, so call it once for every band that is printed.
BandInstance measureBand(const Band &band, const Scope &scope, const TextMeasurer &measurer);

// Fills `out` for a text field: its box, its colours and its lines, except for a late
// text unless `late` is set (when the page is painted). Returns how much taller than
// its design height a growing text needs its band to be.
double measureText(const Text &text, const Scope &scope, const TextMeasurer &measurer, PlacedElement &out,
                   bool late = false);

// Tolerance for comparing positions in millimetres.
constexpr double Epsilon = 1e-4;

} // namespace trovix::printing
