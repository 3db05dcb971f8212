#pragma once

#include "protocols/protocolframe.h"
#include "protocols/protocolgrid.h"

#include <QByteArray>
#include <QColor>
#include <QString>

// What the report controls show for the current report: the enabling rules of the report
// page, evaluated on every record change, and the course-status picture.
namespace trovix::reports {

// The course mark of a report: B (start), V (continuation), E (end).
enum class CourseMark { None, Start, Continuation, End };

// From the three flags: the later test wins when several are set (E over V over B).
CourseMark courseMarkOf(bool b, bool v, bool e);
CourseMark courseMarkOf(const protocols::ProtocolFrame &frame);

// The traffic light of a mark as the report keeps it in BVE_Image (32 x 32 Windows
// bitmap): red for a start, yellow for a continuation, green for an end; empty for none.
QByteArray coursePicture(CourseMark mark);
// Where the main program's terminal put the picture before showing it: the work folder,
// the login name and "_TXBERIMG01.BMP" (start), "02" (continuation), "03" (end). Empty for
// none. The picture need not go through the file; this is its name where one is wanted.
QString coursePictureFileName(const QString &loginName, CourseMark mark);

// A row of a report grid (history, course list, forwarding window): its "Verlauf"
// picture is the light of the row's B, V and E as the page shows it (rule 9), not the
// stored BVE_Image, which the main program may keep in a form of its own.
protocols::GridRow reportGridRow(const data::Dataset &table, const QList<protocols::GridColumn> &columns,
                                 const protocols::ProtocolFrame &frame);
// Rows [from, from + count) of the frame's view that way; the current record stays current.
QList<protocols::GridRow> reportGridRows(protocols::ProtocolFrame &frame, const QList<protocols::GridColumn> &columns,
                                         qsizetype from, qsizetype count);

// Which report controls evaluate the rules: the report page, or the forwarding window
// "Info an Berichte ...", which leaves the three course buttons enabled.
enum class ReportControlsOf { ReportPage, ForwardWindow };

struct ReportControls {
    QColor signalPanel = Qt::white;     // rule 1
    bool signalButton = false;          // rule 2
    bool signalLabel = false;           // rule 3
    bool textBlockButton = false;       // rule 3
    bool courseStart = false;           // rule 4: "Verlauf - Anfang"
    bool courseContinue = false;        //         "Verlauf - weiterer Verlauf"
    bool courseEnd = false;             //         "Verlauf - Ende"
    bool courseRemove = false;          // rule 5: "Verlaufskennz. entfernen"
    bool courseView = false;            // rule 6: "Verlauf ansehen"
    bool infoButton = false;            // rule 7
    QString statusText;                 //         "STORNIERT" or empty
    protocols::NavigatorState navigator;   // rule 8
    CourseMark mark = CourseMark::None; // rule 9: the picture coursePicture(mark)
};

// The rules over the frame's current report: the signal-colour button by the own-record
// rule (KZ5: today's own report or a fresh one; without: neither another user's nor
// cancelled), the course buttons by it, the marks and the rights level.
ReportControls reportControls(const protocols::ProtocolFrame &frame,
                              ReportControlsOf of = ReportControlsOf::ReportPage);
// A handover note has no colour and no course: only Info, "STORNIERT" and the navigator.
ReportControls noteControls(const protocols::ProtocolFrame &frame);

} // namespace trovix::reports
