#pragma once

#include "reports/reportrules.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>
#include <optional>

namespace trovix::data {
class DatabaseSession;
}

namespace trovix::stations {
class Station;
}

// What the incoming shift should know at a glance: for the station, the handover notes
// since the previous shift began, the reports with a signal colour of the last 24 hours
// and the courses still open, grouped by resident. Read from the tables; nothing is
// stored for it.
namespace trovix::reports {

struct OverviewEntry {
    enum class Kind { HandoverNote, SignalReport, OpenCourse };
    Kind kind = Kind::HandoverNote;
    QString fileName;              // PD_Schicht.DB or PD_Berichte.DB
    data::Value key;               // the record's key (the table's first field): a tap opens it
    int bnr = -1;
    QDate datum;
    QTime uhrzeit;
    QString kuerzel;
    QString schicht;
    QString title;                 // Kurzbeschreibung
    QString text;                  // the body as plain text (none for an open course)
    std::optional<QColor> signalColour;
    QString masterId;
    CourseMark mark = CourseMark::None;
    // An open course: how many continuations it has and the day of the latest report.
    int continuations = 0;
    QDate lastDay;
};

struct ResidentOverview {
    int bnr = -1;
    QString name;
    QList<OverviewEntry> notes;          // newest first
    QList<OverviewEntry> signalReports;  // newest first
    QList<OverviewEntry> openCourses;    // by the day they began, oldest first
};

struct HandoverOverviewData {
    QDateTime notesSince;                // the start of the previous shift
    QDateTime signalsSince;              // 24 hours back
    QList<ResidentOverview> residents;   // in the order the caller's resident list gives
};

// One line of the overview window: a resident's heading, or one of his entries with
// the cells of overviewHeaders().
struct OverviewLine {
    bool heading = false;
    QStringList cells;                   // a heading: the resident's name alone
    std::optional<QColor> colour;        // a report's signal colour, behind its first cell
    std::optional<OverviewEntry> entry;  // what a tap opens
};

class HandoverOverview {
public:
    // The station's residents to show, in their order, with their names; a resident
    // not among them (discharged, another station's) is left out.
    using Residents = std::function<QList<QPair<int, QString>>()>;

    // The start of the shift before the one running at `now`, from the shifts the
    // station uses (a shift that runs past midnight began the day before). Without any
    // shift in use: 24 hours back.
    static QDateTime previousShiftStart(const stations::Station &station, const QDateTime &now);

    // False (with `message` for the nurse) when a table that is there cannot be read; a
    // missing table contributes nothing.
    static bool build(data::DatabaseSession &session, const stations::Station &station, const Residents &residents,
                      const QDateTime &now, HandoverOverviewData *out, QString *message = nullptr);

    static QString caption();            // the window's title
    static QString emptyText();          // nothing to hand over
    static QStringList headers();
    // "Übergabeinfos seit ..., Signalfarben seit ...": what the lines cover.
    static QString sinceText(const HandoverOverviewData &data);
    // Per resident his heading, then his notes, his coloured reports and his open courses.
    static QList<OverviewLine> lines(const HandoverOverviewData &data);
    // The kind as the window names it.
    static QString kindText(OverviewEntry::Kind kind);
};

} // namespace trovix::reports
