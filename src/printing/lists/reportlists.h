#pragma once

// The care reports and shift handover entries as printed lists: the last seven days of
// one resident, the reports of one course, the handover entries of the last seven days
// of all residents (by shift) or of one. Read from fresh work copies of the station's
// PD_BERICHTE.DB and PD_SCHICHT.DB; cancelled entries are never listed.

#include "printing/lists/listcontext.h"

#include <QDate>
#include <QString>

#include <optional>

namespace trovix::printlists {

// Which entries a list shows and how it groups them.
struct ReportSelection {
    enum class Table { Reports, Handover };
    Table table = Table::Reports;
    // One resident, or every resident of the station when not set.
    std::optional<int> resident;
    // The days from `start` to `end`, both listed; ignored for a course.
    QDate start;
    QDate end;
    // The reports of one course (their `Bezug`), whatever their dates.
    std::optional<QString> course;
};

// Today and the seven days before it.
ReportSelection lastSevenDays(ReportSelection::Table table, std::optional<int> resident);

// Whether a row of the work copy belongs to the list: not cancelled, of the resident,
// of the period or of the course.
bool selects(const ReportSelection &selection, const QVariantHash &row);

// The button lists, each made for the resident current when the button is touched.
// "Berichte der letzten 7 Tage"
PreparedList prepareRecentReports(const ListContext &context, int residentIntnr);
// "Berichte nach Verlaufsauswahl": the reports whose `Bezug` is `course`.
PreparedList prepareCourseReports(const ListContext &context, const QString &course);
// "Schichtübergaben der letzten 7 Tage (alle ...)": every resident, by shift.
PreparedList prepareHandoverOfAll(const ListContext &context);
// "Schichtübergaben der letzten 7 Tage (akt. ...)"
PreparedList prepareHandoverOfResident(const ListContext &context, int residentIntnr);

// Any selection under `title`: the buttons above, and the station's whole seven-day
// report list (every resident, one after the other).
PreparedList prepareReportList(const ListContext &context, const ReportSelection &selection, const QString &title);

} // namespace trovix::printlists
