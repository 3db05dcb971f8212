#pragma once

#include "protocols/protocoldescription.h"
#include "protocols/protocolgrid.h"

#include <QList>
#include <QString>

// The report table PD_Berichte and the handover table PD_Schicht as the protocol frame
// sees them, and what the report page shows of them in each of its two modes.
namespace trovix::reports {

// The report page serves the care reports and, in its second mode, the shift handover.
enum class ReportMode { Reports, Handover };

inline QString reportFileName() { return QStringLiteral("PD_Berichte.DB"); }
inline QString handoverFileName() { return QStringLiteral("PD_Schicht.DB"); }
inline QString textBlockFileName() { return QStringLiteral("PD_TextBausteine.DB"); }

// The names the two tables have in messages ("Die Datei %s wurde nicht gefunden.") and
// the programs their cancellations name.
inline QString reportContentName() { return QStringLiteral("Berichte"); }
inline QString handoverContentName() { return QStringLiteral("Schichtübergabe"); }
inline QString reportProgramName() { return QStringLiteral("Berichte"); }
inline QString handoverProgramName() { return QStringLiteral("Info an Schichtübergabe"); }
inline QString reportHelpTopic() { return QStringLiteral("0032"); }
inline QString handoverHelpTopic() { return QStringLiteral("0034"); }

// The frame's description of each table. `Bericht` is rich text in both.
protocols::ProtocolDescription reportDescription();
protocols::ProtocolDescription handoverDescription();
protocols::ProtocolDescription descriptionOf(ReportMode mode);

// What the page shows in a mode (steps 2 and 3 of its opening).
struct ReportPageLayout {
    QString recordingTab;          // tab captions
    QString historyTab;
    QString heading;               // the page's heading label
    QString textLabel;             // the label beside the body
    bool coursePanelVisible = false;
    bool textBlockVisible = false; // "Textbaustein einfügen"
    bool signalControlsVisible = false;
    bool reportGridVisible = false;
    bool handoverGridVisible = false;
};
ReportPageLayout reportPageLayout(ReportMode mode);

// The history grids: the report grid ("Signalfarbe" a colour cell, "Verlauf" the course
// picture, "Schicht" and STORNOID hidden) and the handover grid (STORNOID hidden).
QList<protocols::GridColumn> reportGridColumns();
QList<protocols::GridColumn> handoverGridColumns();
QList<protocols::GridColumn> gridColumnsOf(ReportMode mode);
// The course list of the report-choice dialog: STORNOID, B, V, E hidden.
QList<protocols::GridColumn> courseListColumns();

} // namespace trovix::reports
