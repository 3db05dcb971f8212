/*
 * Supplies the fixed data that makes one page serve two tables: the frame descriptions, the tab
 * texts and the grid columns. reportDescription and handoverDescription both start from common(),
 * and only the report side adds course fields and a prefill that draws a number. ReportPage passes
 * the descriptions to its frames once, and asks for the columns again on each grid read. Each
 * function builds a new value, so a caller may change what it receives without affecting others.
 */
#include "reports/reporttables.h"

#include "reports/reportnumber.h"

namespace trovix::reports {

using protocols::CellKind;
using protocols::GridColumn;
using protocols::ProtocolDescription;

namespace {

// What both tables share: the page, the time mask, the resident's records in BNR order.
ProtocolDescription common()
{
    // Only what holds for both tables belongs here; captions, program names and file names are
    // left for the two callers to fill in.
    ProtocolDescription d;
    d.page = shell::Page::BerichtTabSheet;
    d.indexFields = {QStringLiteral("BNR")};
    d.timeFields = {QStringLiteral("Uhrzeit")};
    d.richTextFields = {QStringLiteral("Bericht")};
    // Each entry pairs a field name with the text for it. The names must match those ReportRecord
    // uses, such as Kurzbeschreibung and Bericht.
    d.fields = {{QStringLiteral("Datum"), QStringLiteral("Datum")},
                {QStringLiteral("Uhrzeit"), QStringLiteral("Uhrzeit")},
                {QStringLiteral("Kurzbeschreibung"), QStringLiteral("Kurzbeschreibung / Kategorie")},
                {QStringLiteral("Bericht"), QStringLiteral("Bericht")}};
    return d;
}

} // namespace

ProtocolDescription reportDescription()
{
    ProtocolDescription d = common();
    d.caption = QStringLiteral("Berichte");
    d.programName = reportProgramName();
    d.programCode = reportHelpTopic();
    d.stornoProgram = reportProgramName();
    d.fileName = reportFileName();
    d.contentName = reportContentName();
    // Appending keeps the four shared fields in front of these six; a plain assignment would drop
    // them. Apart from SignalColor these are the fields ReportRecord::writeMark sets, so a renamed
    // field has to change there as well.
    d.fields += {{QStringLiteral("SignalColor"), QStringLiteral("Signalfarbe")},
                 {QStringLiteral("B"), QStringLiteral("Verlauf - Anfang")},
                 {QStringLiteral("V"), QStringLiteral("Verlauf - weiterer Verlauf")},
                 {QStringLiteral("E"), QStringLiteral("Verlauf - Ende")},
                 {QStringLiteral("BVE_Image"), QStringLiteral("Verlauf")},
                 {QStringLiteral("Bezug"), QStringLiteral("Verlauf")}};
    // Every new report has its number from range 14, or is not made at all.
    d.prefill = [](protocols::ProtocolFrame &frame) { return newReportValues(frame); };
    return d;
}

// No prefill is set, so a new note draws no number and gets no course flags, and a failing number
// range does not keep it from being made.
ProtocolDescription handoverDescription()
{
    ProtocolDescription d = common();
    d.caption = QStringLiteral("Info an Schichtübergabe");
    d.programName = handoverProgramName();
    d.programCode = handoverHelpTopic();
    d.stornoProgram = handoverProgramName();
    d.fileName = handoverFileName();
    d.contentName = handoverContentName();
    return d;
}

ProtocolDescription descriptionOf(ReportMode mode)
{
    // Anything other than Reports is treated as the handover, here as in reportPageLayout and
    // gridColumnsOf.
    return mode == ReportMode::Reports ? reportDescription() : handoverDescription();
}

ReportPageLayout reportPageLayout(ReportMode mode)
{
    // Each branch sets only the flags it turns on; the others keep the defaults of
    // ReportPageLayout.
    ReportPageLayout l;
    if (mode == ReportMode::Reports) {
        l.recordingTab = QStringLiteral("Berichte");
        l.historyTab = QStringLiteral("Berichte (Historie)");
        // In this mode the heading and the label of the text share one word, while the handover
        // has a separate text for each.
        l.heading = l.textLabel = QStringLiteral("Bericht");
        l.coursePanelVisible = l.textBlockVisible = l.signalControlsVisible = true;
        l.reportGridVisible = true;
    } else {
        l.recordingTab = QStringLiteral("Info an Schichtübergabe");
        l.historyTab = QStringLiteral("Info an Schichtübergabe (Historie)");
        l.heading = QStringLiteral("Info an Schichtübergabe");
        l.textLabel = QStringLiteral("Schichtübergabeinformationen");
        l.handoverGridVisible = true;
    }
    return l;
}

// BVE_Image must keep the kind Picture: reportGridRow finds the cell for the light by its kind,
// not by its field name. The kind comes fourth in an entry, so a column that names one has to give
// the third value too.
QList<GridColumn> reportGridColumns()
{
    return {{QStringLiteral("Datum"), QStringLiteral("Datum")},
            {QStringLiteral("Uhrzeit"), QStringLiteral("Uhrzeit"), true, CellKind::Time},
            {QStringLiteral("KUERZEL"), QStringLiteral("Kürzel")},
            {QStringLiteral("Kurzbeschreibung"), QStringLiteral("Kurzbeschreibung/Kategorie")},
            {QStringLiteral("SignalColor"), QStringLiteral("Signalfarbe"), true, CellKind::Colour},
            {QStringLiteral("BVE_Image"), QStringLiteral("Verlauf"), true, CellKind::Picture},
            {QStringLiteral("SCHICHT"), QStringLiteral("Schicht"), false},
            {QStringLiteral("STORNOID"), QString(), false}};
}

// These rows also pass through reportGridRow, but with no Picture column the light is not put
// anywhere. SCHICHT takes the default for its third value here, whereas the report columns set it
// to false.
QList<GridColumn> handoverGridColumns()
{
    return {{QStringLiteral("Datum"), QStringLiteral("Datum")},
            {QStringLiteral("Uhrzeit"), QStringLiteral("Uhrzeit"), true, CellKind::Time},
            {QStringLiteral("KUERZEL"), QStringLiteral("Kürzel")},
            {QStringLiteral("Kurzbeschreibung"), QStringLiteral("Kurzbeschreibung/Kategorie")},
            {QStringLiteral("SCHICHT"), QStringLiteral("Schicht")},
            {QStringLiteral("STORNOID"), QString(), false}};
}

QList<GridColumn> gridColumnsOf(ReportMode mode)
{
    // ReportPage::gridRows picks the frame and these columns by the same mode, so the columns fit
    // the table being read.
    return mode == ReportMode::Reports ? reportGridColumns() : handoverGridColumns();
}

QList<GridColumn> courseListColumns()
{
    // Unlike the history columns this list carries the body itself, as rich text. The light does
    // not depend on the entries for B, V and E at the end, because reportGridRow reads the flags
    // from the table and not from the cells.
    return {{QStringLiteral("Datum"), QStringLiteral("Datum")},
            {QStringLiteral("Uhrzeit"), QStringLiteral("Uhrzeit"), true, CellKind::Time},
            {QStringLiteral("KUERZEL"), QStringLiteral("Kürzel")},
            {QStringLiteral("Kurzbeschreibung"), QStringLiteral("Kurzbeschreibung")},
            {QStringLiteral("Bericht"), QStringLiteral("Bericht"), true, CellKind::RichText},
            {QStringLiteral("SignalColor"), QStringLiteral("SF"), true, CellKind::Colour},
            {QStringLiteral("BVE_Image"), QStringLiteral("Verlauf"), true, CellKind::Picture},
            {QStringLiteral("SCHICHT"), QStringLiteral("Schicht")},
            {QStringLiteral("STORNOID"), QString(), false},
            {QStringLiteral("B"), QString(), false},
            {QStringLiteral("V"), QString(), false},
            {QStringLiteral("E"), QString(), false}};
}

} // namespace trovix::reports
