#pragma once

// The rules of the read-only document page, without widgets: which file it shows,
// its title line, its zoom buttons, its line scroll buttons and its paging buttons.
// The page itself only forwards its buttons here and applies what comes back.

#include "shell/messages.h"

#include <QSizeF>
#include <QString>

namespace trovix::printing {

class DataSource;
struct Printout;

// One document per user, replaced by that user's next one.
QString temporaryDocumentPath(const QString &workFolder, const QString &loginName);

// Takes the earlier document at `path` away before the next one is written, so that
// an old list is never shown as the new one; false when it is still there.
bool removeTemporaryDocument(const QString &path);

// What came of writing a list as the temporary document.
struct RenderedDocument {
    bool ok = false;
    int pageCount = 0;        // 0: the list had no pages and no file was written
    shell::Message message;   // for the user, when not `ok`
    QString detail;           // for the log, when not `ok`
};

// Removes the earlier document at `path`, then lays out `printout` over `rows` and
// writes it there.
RenderedDocument renderDocument(const Printout &printout, const DataSource &rows, const QString &path);

// Why a written document cannot be shown; the message names the file for whoever has
// to look after it.
enum class DocumentFault { Missing, Damaged, Protected, Unreadable };
shell::Message documentFaultMessage(DocumentFault fault, const QString &path);

// "title -  (Seite 2 von 3)"; with no pages, "title - Keine Daten für Ansicht vorhanden.".
QString documentTitleLine(const QString &title, int page, int pageCount);

enum class ZoomMode { Custom, PageWidth, WholePage };

struct Zoom {
    ZoomMode mode = ZoomMode::PageWidth;
    // 1.0 = 100 %; used when `mode` is Custom.
    double factor = 1.0;
    friend bool operator==(const Zoom &, const Zoom &) = default;
};

// What a fitted zoom depends on: the page in points, the viewport in pixels, the
// screen's dots per inch (100 % shows a point as dpi / 72 pixels) and the viewer's
// margin around the page on each side, in pixels.
struct ViewGeometry {
    QSizeF pagePoints;
    QSizeF viewportPixels;
    double dpi = 96;
    double margin = 6;
};

namespace zoom {
constexpr double Step = 0.10;
constexpr double Minimum = 0.10;
constexpr double Maximum = 4.00;

Zoom hundredPercent();
Zoom pageWidth();
Zoom wholePage();
// The factor the page is shown at, fitted modes worked out for `view`.
double effectiveFactor(const Zoom &zoom, const ViewGeometry &view);
// Ten percentage points more or less than what is shown now, within Minimum and
// Maximum; a fitted view becomes a fixed factor.
Zoom in(const Zoom &zoom, const ViewGeometry &view);
Zoom out(const Zoom &zoom, const ViewGeometry &view);
} // namespace zoom

namespace scroll {
// What one press of the line buttons moves, in the viewer's scroll units.
constexpr int LineStep = 72;
// Never above the top: a position below 73 goes to 0.
int lineUp(int position);
// Never past `maximum`, the end of the document.
int lineDown(int position, int maximum);
} // namespace scroll

// Paging buttons; pages count from 1, and 0 stands for no page (a document without
// pages), whatever the button.
namespace paging {
int first(int pageCount);
int prior(int page, int pageCount);
int next(int page, int pageCount);
int last(int pageCount);
} // namespace paging

} // namespace trovix::printing
