#pragma once

#include "protocols/protocolframe.h"
#include "protocols/protocolgrid.h"
#include "reports/reportrecord.h"
#include "reports/reporttables.h"

#include <memory>

namespace trovix::reports {

// The report page of the main window ("Berichte", BerichtTabSheet with its history tab)
// in its two modes: the care reports on PD_Berichte ("Berichte", PgmBTN2) and the shift
// handover on PD_Schicht ("Info an Schichtübergabe", PgmBTN17). Each mode is the
// protocol frame on its table; the report mode adds the signal colour, the text blocks
// and the course marks.
class ReportPage {
public:
    ReportPage(protocols::FrameEnvironment environment, ReportDialogs dialogs);
    ~ReportPage();

    // The openers. False when the frame's opening is refused (idle screen, no resident
    // confirmed); a missing table leaves the page open without data.
    bool PgmBTN2Click(int rightLevel) { return open(ReportMode::Reports, rightLevel); }
    bool PgmBTN17Click(int rightLevel) { return open(ReportMode::Handover, rightLevel); }
    bool open(ReportMode mode, int rightLevel);

    ReportMode mode() const { return m_mode; }
    bool isOpen() const { return frame().isOpen(); }
    ReportPageLayout layout() const { return reportPageLayout(m_mode); }

    // The frame of the mode shown: the controls bind to it (values, edit guard, "Neu",
    // navigator, "STORNIERT", Info).
    protocols::ProtocolFrame &frame();
    const protocols::ProtocolFrame &frame() const;
    protocols::ProtocolFrame &reportFrame() { return *m_reportFrame; }
    protocols::ProtocolFrame &handoverFrame() { return *m_handoverFrame; }
    // The report controls (report mode; the handover mode hides them).
    ReportRecord &report() { return *m_report; }
    const ReportRecord &report() const { return *m_report; }
    // The enabling rules for the record shown. In handover mode only the frame's rules
    // (Info, "STORNIERT", navigator) apply; the colour and course controls stay off.
    ReportControls controls() const;

    // The bottom bar, navigation and the resident bar, on the mode's frame.
    bool NewBTNClick() { return frame().NewBTNClick(); }
    bool OKBtnClick() { return frame().PostPendingAndClose(); }
    bool CancelBTNClick() { return frame().CancelBTNClick(); }
    bool StornoBTNClick() { return frame().StornoBTNClick(); }
    bool residentChanged() { return frame().residentChanged(); }
    bool MoveTable(const QString &command) { return frame().MoveTable(command); }
    // To the record of the resident shown whose key (the table's first field) is `key`:
    // a record picked elsewhere, on the overview for the incoming shift. A pending record
    // is written first; false (the page stays where it was) when there is no such record.
    bool moveToKey(const data::Value &key);
    void close();

    // The body: the report's or the note's rich text, edited only where the reader
    // understands all of it (ReportRecord::bodyEditable).
    bool bodyEditable() const;
    bool setBody(const richtext::Document &edited);

    // The history grid of the mode.
    QList<protocols::GridRow> gridRows(qsizetype from, qsizetype count);

private:
    std::unique_ptr<protocols::ProtocolFrame> m_reportFrame;
    std::unique_ptr<protocols::ProtocolFrame> m_handoverFrame;
    std::unique_ptr<ReportRecord> m_report;
    std::unique_ptr<ReportRecord> m_handoverBody;   // the body rules for handover notes
    ReportMode m_mode = ReportMode::Reports;
};

} // namespace trovix::reports
