#pragma once

// The current care plan of a resident in table form: the care-model items of each plan
// coloured by their state, then the plan's lines with problems, resources, goals,
// measures and evaluation; read from work copies of the plan tables.

#include "printing/lists/listcontext.h"

#include <QColor>
#include <QDate>
#include <QString>

#include <optional>

namespace trovix::printlists {

// The colour of a care-model item label for the plan's state of that item: white for 0
// or blank, green for 1, light red for 2; any other state keeps `previous`.
QColor carePlanStateColour(const QVariant &state, const QColor &previous);

// "((BNR=17)and DATUM>='12.12.2026' and DATUM<='12.12.2026') and (STORNOID='')"
QString carePlanFilter(int intnr, const QString &start, const QString &end);

// The work table the list is laid out from: login name + "PPKWTemp.DB".
QString carePlanWorkTableName(const QString &loginName);

// The list button "aktueller Pflegeplan Tabellarisch": the date of the resident's
// latest uncancelled care plan is the period, and every uncancelled plan of that date is
// listed, fitted to the whole page. Without a plan the nurse is told that there is
// nothing to show.
PreparedList prepareCarePlanTable(const ListContext &context, int residentIntnr);

} // namespace trovix::printlists
