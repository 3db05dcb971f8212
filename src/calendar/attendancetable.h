#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <functional>

namespace trovix::data {
class Dataset;
class DatabaseSession;
}

namespace trovix::calendar {

// The attendance table GP_Anwesen: one record per resident and month with a code per
// day in Tag01 .. Tag31.
namespace anwesen {
QString fileName();                    // "GP_Anwesen.DB"
QString indexName();                   // "Jahr und Monat"
QString dayField(int day);             // "Tag01" .. "Tag31"
// The month of a record: Monatszahl, or the month named in Monat when the number is
// missing; 0 when neither says.
int monthOf(const data::Dataset &table);
// Moves `table` to the record of the resident for the month; false when there is none.
// The month matches by Monatszahl, or by name where the number is missing, so that a
// record written with another spelling of the name is found and not made twice.
bool findMonth(data::Dataset &table, int bnr, int year, int month);
// The width of the day fields (4 unless the table says less): longer codes are cut.
int dayFieldWidth(const data::Dataset &table);
} // namespace anwesen

// The other client tables of the calendar.
QString formsFileName();               // "GP_ANWFORMEN.DB"
QString systemHolidaysFileName();      // "GP_Kalender_SYS.DB"
QString userHolidaysFileName();        // "GP_Kalender.DB"
QString residentsFileName();           // "GP_BTRStamm.DB"
QString periodsFileName();             // "GP_EAZeiten.DB"

// At most four characters of a code are kept, and no more than the field holds.
QString cutCode(const QString &code, int width = 4);

} // namespace trovix::calendar
