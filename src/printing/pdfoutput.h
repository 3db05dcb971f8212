#pragma once

#include "printing/bands.h"
#include "printing/datasource.h"

#include <QString>

namespace trovix::printing {

struct PdfResult {
    bool ok = false;
    int pageCount = 0;
    // Why no document was written; empty when `ok`.
    QString error;
};

// Lays out `printout` over the rows of `source` and writes it to `path` as an A4 PDF
// with its fonts embedded. The document is written under a temporary name beside
// `path` and takes its place only when it is complete: after a failure (folder
// missing or not writable, disk full, a printout that cannot be laid out) the file at
// `path` is as it was before. A printout without pages (WhenEmpty::NoPages and no
// rows) writes nothing and removes an earlier file at `path`, so that no old
// document is taken for the new one.
PdfResult writePdf(const Printout &printout, const DataSource &source, const QString &path);

} // namespace trovix::printing
