#pragma once

#include "protocols/protocolframe.h"
#include "protocols/protocolgrid.h"
#include "reports/forwardtexts.h"
#include "reports/reportrecord.h"
#include "reports/reporttables.h"

#include <memory>

namespace trovix::reports {

// The two forwarding windows without their widgets: "Info an Schichtübergabe ..."
// (TSchichtUeberForm) on PD_Schicht and "Info an Berichte ..." (TBerichtUeberForm) on
// PD_Berichte, the latter with the signal colour and the course controls of a report.
//
// The forwarded information is stored before the nurse sees it: open() appends the note
// or report with its defaults, the title and the body, and writes it at once. "Abbruch"
// never takes it back.
class ForwardWindow {
public:
    // `environment` is the terminal's; the window's frame announces no page and asks for
    // no resident (the main window's resident is the one forwarded for).
    ForwardWindow(ReportMode target, protocols::FrameEnvironment environment, ReportDialogs dialogs);
    ~ForwardWindow();

    ReportMode target() const { return m_target; }
    static QString title(ReportMode target);        // "Info an Schichtübergabe ..." / "Info an Berichte ..."
    // "Info an Schichtübergabe - Benutzer " / "Info an Berichte - Benutzer " + login name.
    static QString caption(ReportMode target, const QString &loginName);
    QString caption() const;
    // The body as the window's editor holds it: the forwarded text, all of it in
    // "MS Sans Serif" 10.
    static richtext::Document bodyDocument(const QString &body);

    // FormShow: the table of the target in the station folder, filtered to the resident,
    // and the forwarded record appended and written. False when the table is missing
    // (the warning has been shown; the window stays without data), when no number could
    // be drawn for a report (the error has been shown; nothing is stored) or when the
    // record cannot be written (the nurse has been told; it stays in the window unsaved).
    bool open(const ForwardText &text, int rightLevel);
    // Whether the forwarded record is stored.
    bool stored() const { return m_stored; }

    protocols::ProtocolFrame &frame() { return *m_frame; }
    const protocols::ProtocolFrame &frame() const { return *m_frame; }
    // The report controls (signal colour, course marks): the report window only.
    ReportRecord *report() { return m_target == ReportMode::Reports ? m_report.get() : nullptr; }
    // Their rules for the record shown; the course buttons stay enabled here. The
    // handover window has none of them.
    ReportControls controls() const;

    bool bodyEditable() const { return m_report->bodyEditable(); }
    bool setBody(const richtext::Document &edited) { return m_report->setBody(edited); }

    // "Fertig": the pending changes written, the table closed; false keeps the window
    // open (nothing written, the nurse has been told).
    bool FertigClick();
    // "Abbruch": "Änderungen speichern?" when changes are pending, the table closed. The
    // record stored by open() stays.
    bool AbbruchClick();
    bool MoveTable(const QString &command) { return m_frame->MoveTable(command); }
    bool moveToRow(qsizetype row) { return m_frame->moveToRow(row); }

    QList<protocols::GridColumn> gridColumns() const { return gridColumnsOf(m_target); }
    QList<protocols::GridRow> gridRows(qsizetype from, qsizetype count);

private:
    ReportMode m_target;
    std::unique_ptr<protocols::ProtocolFrame> m_frame;
    std::unique_ptr<ReportRecord> m_report;     // the report controls, or the body rules of a note
    std::optional<ForwardText> m_text;          // what open() appends
    bool m_stored = false;
};

} // namespace trovix::reports
