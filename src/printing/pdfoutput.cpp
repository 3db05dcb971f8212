/*
 * Produces a PDF in one pass: a save file is opened, a PDF writer is set on it, the printout is
 * laid out against that writer, and the pages are painted in order. Layout and painting share one
 * measurer, so both work with the same metrics. The file at the target path is replaced only by
 * the commit() at the end.
 */
#include "printing/pdfoutput.h"

#include "printing/layout.h"
#include "printing/pagepainter.h"
#include "printing/textmeasure.h"

#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace trovix::printing {

namespace {

// Fine enough that rounding to device pixels moves nothing by a visible amount.
constexpr int Resolution = 1200;

PdfResult failed(const QString &why)
{
    PdfResult result;
    result.error = why;
    return result;
}

} // namespace

PdfResult writePdf(const Printout &printout, const DataSource &source, const QString &path)
{
    // Declared before the writer and the painter, which write through it, so it is destroyed after
    // both.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(QStringLiteral("cannot create %1: %2").arg(path, file.errorString()));
    QPdfWriter writer(&file);
    const auto orientation =
        printout.page.orientation == Orientation::Portrait ? QPageLayout::Portrait : QPageLayout::Landscape;
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(), QPageLayout::Millimeter));
    writer.setResolution(Resolution);
    writer.setTitle(printout.title);
    writer.setCreator(QStringLiteral("Trovix"));

    // The measurer reads the device's resolution once, when it is built, so setResolution() must
    // come first. At 1200 dpi a millimetre is about 47.24 device pixels.
    const TextMeasurer measurer(&writer);
    const Layout layout = layOut(printout, source, measurer);
    if (!layout.error.isEmpty()) {
        file.cancelWriting();
        return failed(QStringLiteral("cannot lay out %1: %2").arg(path, layout.error));
    }
    if (layout.pages.empty()) {
        file.cancelWriting();
        if (QFile::exists(path) && !QFile::remove(path))
            return failed(QStringLiteral("cannot remove the earlier %1").arg(path));
        PdfResult result;
        result.ok = true;
        return result;
    }

    QPainter painter;
    if (!painter.begin(&writer)) {
        file.cancelWriting();
        return failed(QStringLiteral("cannot start the document %1").arg(path));
    }
    for (int i = 0; i < int(layout.pages.size()); ++i) {
        // begin() has already opened the first page, so a document of two pages calls newPage()
        // once.
        if (i > 0 && !writer.newPage()) {
            painter.end();
            file.cancelWriting();
            return failed(QStringLiteral("cannot add page %1 to %2").arg(i + 1).arg(path));
        }
        paintPage(painter, layout, i, measurer);
    }
    // Ending the painter completes the PDF data, so it must come before the flush and the error
    // check.
    painter.end();
    // A write that failed while the device flushed its buffer leaves QSaveFile's own
    // record of write errors clean, and commit() would then rename a torn file into
    // place: ask the device itself.
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        const QString why = file.errorString();
        file.cancelWriting();
        return failed(QStringLiteral("cannot write %1 (is the disk full?): %2").arg(path, why));
    }
    if (!file.commit())
        return failed(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    PdfResult result;
    result.ok = true;
    result.pageCount = int(layout.pages.size());
    return result;
}

} // namespace trovix::printing
