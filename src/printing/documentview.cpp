/*
 * Decides what a read-only document page shows and how its buttons move it, in free functions that
 * keep no state of their own. A temporary PDF is cleared away and written anew by renderDocument,
 * which answers with a page count or with one text for the user and one for the log. The zoom,
 * scroll and paging functions take the present value and return the next one, so the caller stores
 * the result and hands it back on the next call.
 */
#include "printing/documentview.h"

#include "printing/pdfoutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace trovix::printing {

QString temporaryDocumentPath(const QString &workFolder, const QString &loginName)
{
    return QDir(workFolder).filePath(loginName + QStringLiteral("554732134453.PDF"));
}

bool removeTemporaryDocument(const QString &path)
{
    // Asked again afterwards: whatever stands in the way (a file that cannot be removed,
    // a folder of that name) leaves no room for the new document.
    QFile::remove(path);
    // The result of remove is ignored because it is also false when there was no file to begin
    // with; only the absence of the path counts.
    return !QFileInfo::exists(path);
}

namespace {

shell::Message errorMessage(const QString &text, int closeMs)
{
    return {text, shell::MessageKind::Error, shell::NoResult, closeMs, shell::Button::Ok};
}

} // namespace

RenderedDocument renderDocument(const Printout &printout, const DataSource &rows, const QString &path)
{
    RenderedDocument rendered;
    if (!removeTemporaryDocument(path)) {
        rendered.message = errorMessage(QStringLiteral("Temporäre Datei (PDF) konnte nicht gelöscht/erstellt werden!"), 5000);
        rendered.detail = QStringLiteral("cannot remove the earlier document %1").arg(path);
        return rendered;
    }
    const PdfResult written = writePdf(printout, rows, path);
    if (!written.ok) {
        rendered.message = errorMessage(
            QStringLiteral("Fehler! Das Dokument konnte nicht erstellt werden. Dokument kann nicht angezeigt werden!"),
            10000);
        rendered.detail = written.error;
        return rendered;
    }
    rendered.ok = true;
    // Can be 0 while ok is true, since a list without pages counts as a success; callers have to
    // look at both.
    rendered.pageCount = written.pageCount;
    return rendered;
}

shell::Message documentFaultMessage(DocumentFault fault, const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    QString why;
    switch (fault) {
    case DocumentFault::Missing:
        why = QStringLiteral("Das Dokument (%1) wurde nicht gefunden.");
        break;
    case DocumentFault::Damaged:
        why = QStringLiteral("Das Dokument (%1) ist beschädigt oder kein PDF-Dokument.");
        break;
    case DocumentFault::Protected:
        why = QStringLiteral("Das Dokument (%1) ist geschützt.");
        break;
    case DocumentFault::Unreadable:
        why = QStringLiteral("Das Dokument (%1) konnte nicht gelesen werden.");
        break;
    }
    return errorMessage(QStringLiteral("Fehler! ") + why.arg(name) + QStringLiteral(" Dokument kann nicht angezeigt werden!"),
                        10000);
}

QString documentTitleLine(const QString &title, int page, int pageCount)
{
    if (pageCount <= 0)
        return title + QStringLiteral(" - ") + QStringLiteral("Keine Daten für Ansicht vorhanden.");
    // The numbers are filled in before the parts are joined, so a percent sign in the title is
    // left as it is.
    return title + QStringLiteral(" - ") + QStringLiteral(" (Seite %1 von %2)").arg(page).arg(pageCount);
}

namespace zoom {

namespace {

double pagePixels(double points, double dpi)
{
    // A point is 1/72 inch: a page 595 points wide at 96 dpi takes about 793 pixels at 100 %.
    return points * dpi / 72.0;
}

Zoom custom(double factor)
{
    // Whole percent, so that ten steps up and ten down come back where they started.
    const double percent = std::round(factor * 100.0);
    // Clamped after rounding: 0.14 less a step ends at 0.10, not 0.04, and 3.95 plus a step at
    // 4.00.
    return {ZoomMode::Custom, std::clamp(percent / 100.0, Minimum, Maximum)};
}

} // namespace

Zoom hundredPercent()
{
    return {ZoomMode::Custom, 1.0};
}

Zoom pageWidth()
{
    // The factor is not used in this mode, but operator== compares it, so fitted zooms are equal
    // only while they carry the same one.
    return {ZoomMode::PageWidth, 1.0};
}

Zoom wholePage()
{
    return {ZoomMode::WholePage, 1.0};
}

double effectiveFactor(const Zoom &zoom, const ViewGeometry &view)
{
    if (zoom.mode == ZoomMode::Custom)
        return zoom.factor;
    const double width = pagePixels(view.pagePoints.width(), view.dpi);
    const double height = pagePixels(view.pagePoints.height(), view.dpi);
    if (width <= 0 || height <= 0)
        return 1.0;
    // The margin comes off both sides, and at least one pixel is kept so that a tiny viewport
    // still gives a positive factor. A fitted factor is not held within Minimum and Maximum; that
    // happens once a step makes it custom.
    const double byWidth = std::max(view.viewportPixels.width() - 2 * view.margin, 1.0) / width;
    if (zoom.mode == ZoomMode::PageWidth)
        return byWidth;
    const double byHeight = std::max(view.viewportPixels.height() - 2 * view.margin, 1.0) / height;
    return std::min(byWidth, byHeight);
}

Zoom in(const Zoom &zoom, const ViewGeometry &view)
{
    return custom(effectiveFactor(zoom, view) + Step);
}

Zoom out(const Zoom &zoom, const ViewGeometry &view)
{
    return custom(effectiveFactor(zoom, view) - Step);
}

} // namespace zoom

namespace scroll {

int lineUp(int position)
{
    return std::max(0, position - LineStep);
}

int lineDown(int position, int maximum)
{
    // For a maximum of 100, position 50 goes to 100 and not to 122; a negative maximum gives 0.
    return std::max(0, std::min(maximum, position + LineStep));
}

} // namespace scroll

namespace paging {

int first(int pageCount)
{
    return pageCount > 0 ? 1 : 0;
}

int prior(int page, int pageCount)
{
    // The clamp also brings a stray page back into range: page 9 of 5 goes to 5. The count is
    // tested first because clamp needs a lower bound that is not above the upper one.
    return pageCount > 0 ? std::clamp(page - 1, 1, pageCount) : 0;
}

int next(int page, int pageCount)
{
    return pageCount > 0 ? std::clamp(page + 1, 1, pageCount) : 0;
}

int last(int pageCount)
{
    return std::max(pageCount, 0);
}

} // namespace paging

} // namespace trovix::printing
