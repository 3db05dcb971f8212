#pragma once

#include "common/storedrichtext.h"
#include "protocols/protocolframe.h"
#include "reports/coursechoice.h"
#include "reports/reportrules.h"
#include "reports/textblockchoice.h"

#include <functional>
#include <optional>

namespace trovix::reports {

// The three modal dialogs of the report controls, shown by the widget side. Each closes
// itself on the dialog close signal at logout, which counts as "Abbruch".
struct ReportDialogs {
    // "Farbauswahl ..." (protocols::ColourChoice): the colour it returns for the current one.
    std::function<int(int current)> chooseColour;
    // "Textbaustein wählen ...": shown over the blocks read; the chosen block or nothing.
    std::function<std::optional<ChosenTextBlock>(TextBlockChoice &dialog)> chooseTextBlock;
    // "Bericht wählen...": shown over the open courses; what "Fertig" or "Abbruch" returned.
    std::function<CourseChoiceResult(CourseChoice &dialog)> chooseCourse;
    // "Verlauf ansehen...": shown over the reports of one course; its buttons only close it.
    std::function<void(CourseChoice &dialog)> showCourse;
};

// The report controls over one frame on PD_Berichte: the signal colour, the text block,
// the course marks and the body. The report page and the forwarding window "Info an
// Berichte ..." each have one.
//
// Every operation that writes keeps to the enabling rules and to the record edit guard:
// a report of another user, a cancelled one or one only to be viewed is never marked,
// coloured or given a text block, whatever button calls.
class ReportRecord {
public:
    ReportRecord(protocols::ProtocolFrame &frame, ReportDialogs dialogs,
                 ReportControlsOf of = ReportControlsOf::ReportPage);

    protocols::ProtocolFrame &frame() { return m_frame; }
    const protocols::ProtocolFrame &frame() const { return m_frame; }
    ReportDialogs &dialogs() { return m_dialogs; }

    // The enabling rules 1 to 9 for the current report.
    ReportControls controls() const { return reportControls(m_frame, m_of); }

    // SignalFarbBTNClick: a colour other than the current one goes into the report (not
    // yet written).
    bool SignalFarbBTNClick();
    // "Textbaustein einfügen": description and body replaced by the chosen block's NAME
    // and TEXTE (not yet written). Nothing when the table of text blocks is missing.
    bool textBlockClick();

    // "Verlauf - Anfang": the report opens a course of its own (Bezug = its MasterID); written.
    bool courseStartClick();
    // "Verlauf - weiterer Verlauf" / "Verlauf - Ende": the course chosen among the open
    // ones; written. Nothing when the choice is cancelled.
    bool courseContinueClick() { return markChosenCourse(CourseChoiceKind::Continuation); }
    bool courseEndClick() { return markChosenCourse(CourseChoiceKind::End); }
    // "Verlaufskennz. entfernen": after the question, no mark and no picture; Bezug stays.
    bool courseRemoveClick();
    // "Verlauf ansehen": the reports of the current report's course, cancelled ones
    // included. Nothing when its Bezug is empty.
    bool courseViewClick();

    static QString removeMarkQuestion();
    static QString notChangeableText();
    static QString noNumberText();
    static QString bodyShownAsTextText();

    // The body as stored and as read. A body the reader does not fully understand is
    // shown as its text and cannot be changed here (nor replaced by a text block), so
    // that nothing of it is lost; left alone it keeps its bytes.
    richtext::StoredRichText body() const { return m_frame.richText(u"Bericht"); }
    bool bodyEditable() const;
    // The nurse's edit of the body: written only when it differs from what is stored.
    bool setBody(const richtext::Document &edited);

private:
    bool markChosenCourse(CourseChoiceKind kind);
    // Whether the record may be changed; tells the nurse why not when `tell`.
    bool changeable(bool tell) const;
    // B, V, E, the picture and (when given) Bezug, then written; on a refusal the marks
    // are dropped again and nothing else of the record is lost.
    bool writeMark(CourseMark mark, const std::optional<QString> &bezug);

    protocols::ProtocolFrame &m_frame;
    ReportDialogs m_dialogs;
    ReportControlsOf m_of;
};

} // namespace trovix::reports
