#pragma once

#include "printing/bandinstance.h"
#include "printing/bandsplit.h"
#include "printing/bands.h"
#include "printing/datasource.h"
#include "printing/textmeasure.h"

#include <QSizeF>
#include <QString>

#include <memory>
#include <vector>

namespace trovix::printing {

enum class BandRole { Title, PageHeader, Continuation, GroupHeader, Detail, GroupFooter, Summary, PageFooter };

// A band on a page, `y` millimetres below the page's top edge: whole, or one part of
// a band that was split over pages.
struct Slice {
    std::shared_ptr<const BandInstance> band;
    BandRole role = BandRole::Detail;
    double y = 0;
    double height = 0;
    // Empty for a whole band; otherwise what this part shows of each element.
    std::vector<ElementPart> parts;
    bool clipped = false;
    bool isWhole() const { return parts.empty(); }
};

struct Page {
    int number = 0;
    std::vector<Slice> slices;
};

struct Layout {
    PageSetup page;
    std::vector<Page> pages;
    // Empty when the layout succeeded; otherwise why the printout could not be laid out.
    QString error;
};

// Lays out every band of `printout` over the rows of `source` and breaks it into
// pages. Texts are measured on `measurer`'s device, which must be the one the pages
// are painted on.
Layout layOut(const Printout &printout, const DataSource &source, const TextMeasurer &measurer);

} // namespace trovix::printing
