/*
 * Derives what the report controls and grids show from the frame's record and its flags B, V and
 * E. courseMarkOf reduces the flags to a single mark, which reportControls hands to the page and
 * coursePicture turns into a light. reportControls and noteControls only read the frame and start
 * from a fresh ReportControls, so no result depends on an earlier record.
 */
#include "reports/reportrules.h"

#include "protocols/bitmap.h"
#include "protocols/signalcolours.h"
#include "services/fieldvalues.h"

namespace trovix::reports {

using protocols::BitmapPixel;
using protocols::ProtocolFrame;

// The tests run from the end of a course back to its start: b and e set together give End.
CourseMark courseMarkOf(bool b, bool v, bool e)
{
    if (e)
        return CourseMark::End;
    if (v)
        return CourseMark::Continuation;
    if (b)
        return CourseMark::Start;
    return CourseMark::None;
}

CourseMark courseMarkOf(const ProtocolFrame &frame)
{
    if (!frame.hasRecord())
        return CourseMark::None;
    return courseMarkOf(services::flagOf(frame.value(u"B")), services::flagOf(frame.value(u"V")),
                        services::flagOf(frame.value(u"E")));
}

QByteArray coursePicture(CourseMark mark)
{
    if (mark == CourseMark::None)
        return {};
    // Three lamps in a dark housing, red at the top; the lamp of the mark is lit. The
    // file's rows run bottom-up, so the green lamp is the first one painted.
    const int lit = mark == CourseMark::End ? 0 : mark == CourseMark::Continuation ? 1 : 2;
    // The index is the lamp's place in painting order, so lit selects the same lamp in both
    // tables: End lights 0, Continuation 1 and Start 2.
    static const BitmapPixel on[3] = {{0x20, 0xC0, 0x20}, {0x00, 0xD8, 0xFF}, {0x20, 0x20, 0xE0}};
    static const BitmapPixel off[3] = {{0x30, 0x48, 0x30}, {0x30, 0x50, 0x58}, {0x30, 0x30, 0x50}};
    return protocols::windowsBitmap(32, 32, [lit](int x, int y) {
        BitmapPixel c;                                   // white around the light
        // The housing is painted before the lamps, which then overwrite it.
        if (x >= 9 && x <= 22 && y >= 1 && y <= 30)
            c = {0x28, 0x28, 0x28};                      // housing
        for (int lamp = 0; lamp < 3; ++lamp) {
            // Lamp centres lie between pixels, so distances are doubled to stay whole numbers, and
            // the 8 is a radius of 4 pixels. In the lamp's middle row x = 12 gives dx = -7 and 49
            // + 1 = 50, inside 64; x = 11 gives -9 and 82, outside. Each lamp is thus 8 pixels
            // wide, from 12 to 19. The lamps cover rows 3 to 10, 13 to 20 and 23 to 30, so they
            // never overlap and stay within the housing.
            const int cy = 6 + lamp * 10;
            const int dx = 2 * x - 31, dy = 2 * (y - cy) - 1;
            if (dx * dx + dy * dy <= 8 * 8)
                c = lamp == lit ? on[lamp] : off[lamp];
        }
        return c;
    });
}

QString coursePictureFileName(const QString &loginName, CourseMark mark)
{
    // The result is a bare file name without a folder; None falls through to the empty string.
    switch (mark) {
    case CourseMark::Start:
        return loginName + QStringLiteral("_TXBERIMG01.BMP");
    case CourseMark::Continuation:
        return loginName + QStringLiteral("_TXBERIMG02.BMP");
    case CourseMark::End:
        return loginName + QStringLiteral("_TXBERIMG03.BMP");
    case CourseMark::None:
        break;
    }
    return {};
}

ReportControls reportControls(const ProtocolFrame &frame, ReportControlsOf of)
{
    ReportControls c;
    const bool record = frame.hasRecord();
    c.signalPanel = protocols::signalPanelColour(frame);
    // Without a record nothing can be coloured or marked: a record comes only from "Neu".
    c.signalButton = record && frame.state().dropDownsEnabled;
    c.signalLabel = c.textBlockButton = c.signalButton;
    // The flags are read only when there is a record; otherwise they count as unset and the mark
    // is None.
    const bool b = record && services::flagOf(frame.value(u"B"));
    const bool v = record && services::flagOf(frame.value(u"V"));
    const bool e = record && services::flagOf(frame.value(u"E"));
    const bool marked = b || v || e;
    const int level = frame.rightLevel();
    // The forwarding window asks only for a record. On the page an unmarked report and level 3 are
    // needed: at level 3 a report with V set has these three buttons off and the remove button on,
    // so a mark must be removed before another can be set.
    const bool mayMark = of == ReportControlsOf::ForwardWindow ? record : c.signalButton && !marked && level >= 3;
    c.courseStart = c.courseContinue = c.courseEnd = mayMark;
    c.courseRemove = c.signalButton && level > 2 && marked;
    c.courseView = marked;
    c.infoButton = frame.state().infoEnabled;
    c.statusText = frame.state().stornoLabel;
    c.navigator = frame.state().navigator;
    c.mark = courseMarkOf(b, v, e);
    return c;
}

ReportControls noteControls(const ProtocolFrame &frame)
{
    // The fields not set here keep their defaults: a white panel, no colour or course button, and
    // no mark.
    ReportControls c;
    c.infoButton = frame.state().infoEnabled;
    c.statusText = frame.state().stornoLabel;
    c.navigator = frame.state().navigator;
    return c;
}

protocols::GridRow reportGridRow(const data::Dataset &table, const QList<protocols::GridColumn> &columns,
                                 const protocols::ProtocolFrame &frame)
{
    protocols::GridRow row = protocols::gridRow(table, columns, frame);
    const QByteArray light = coursePicture(
        courseMarkOf(services::flagOf(table, u"B"), services::flagOf(table, u"V"), services::flagOf(table, u"E")));
    // The light replaces whatever gridRow put into a picture cell; a row without a mark gets an
    // empty picture.
    for (qsizetype c = 0; c < columns.size() && c < row.cells.size(); ++c)
        if (columns.at(c).kind == protocols::CellKind::Picture)
            row.cells[c].picture = light;
    return row;
}

QList<protocols::GridRow> reportGridRows(protocols::ProtocolFrame &frame, const QList<protocols::GridColumn> &columns,
                                         qsizetype from, qsizetype count)
{
    QList<protocols::GridRow> rows;
    frame.visitRows(from, count, [&](const data::Dataset &t) { rows.append(reportGridRow(t, columns, frame)); });
    return rows;
}

} // namespace trovix::reports
