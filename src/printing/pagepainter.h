#pragma once

#include "printing/layout.h"
#include "printing/textmeasure.h"

class QPainter;

namespace trovix::printing {

// Paints page `index` (0-based) of `layout`. The painter must be open on the device
// the layout was measured on; late texts are worked out here, with the page count.
void paintPage(QPainter &painter, const Layout &layout, int index, const TextMeasurer &measurer);

} // namespace trovix::printing
