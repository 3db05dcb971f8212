#include "printing/documentview.h"

#include <QDir>

#include <algorithm>
#include <cmath>

namespace trovix::printing {

QString temporaryDocumentPath(const QString &workFolder, const QString &loginName)
{
    return QDir(workFolder).filePath(loginName + QStringLiteral("554732134453.PDF"));
}

QString documentTitleLine(const QString &title, int page, int pageCount)
{
    if (pageCount <= 0)
        return title + QStringLiteral(" - ") + QStringLiteral("Keine Daten für Ansicht vorhanden.");
    return title + QStringLiteral(" - ") + QStringLiteral(" (Seite %1 von %2)").arg(page).arg(pageCount);
}

namespace zoom {

namespace {

double pagePixels(double points, double dpi)
{
    return points * dpi / 72.0;
}

Zoom custom(double factor)
{
    // Whole percent, so that ten steps up and ten down come back where they started.
    const double percent = std::round(factor * 100.0);
    return {ZoomMode::Custom, std::clamp(percent / 100.0, Minimum, Maximum)};
}

} // namespace

Zoom hundredPercent()
{
    return {ZoomMode::Custom, 1.0};
}

Zoom pageWidth()
{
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
