/*
 * Holds the names of the calendar's tables and the rules for reading the attendance table: which
 * month a record belongs to, how a resident's month is found, and how long a code may be.
 */
#include "calendar/attendancetable.h"

#include "calendar/calendardates.h"
#include "data/dataset.h"

namespace trovix::calendar {

namespace anwesen {

QString fileName() { return QStringLiteral("GP_Anwesen.DB"); }
QString indexName() { return QStringLiteral("Jahr und Monat"); }

// Two digits with a leading zero: day 3 gives "Tag03". The day is not checked here, so callers
// keep it within 1 to 31.
QString dayField(int day)
{
    return QStringLiteral("Tag%1").arg(day, 2, 10, QLatin1Char('0'));
}

int monthOf(const data::Dataset &table)
{
    const data::Value number = table.value(u"Monatszahl");
    if (!data::isNull(number)) {
        bool ok = false;
        const int m = number.toInt(&ok);
        // A number that is present decides alone: 13 gives 0 even if Monat names a valid month.
        return ok && m >= 1 && m <= 12 ? m : 0;
    }
    return monthOfName(textOfValue(table.value(u"Monat")));
}

// Walks the rows one by one because a month may be known by its name alone. On success the table
// is left standing on the record found.
bool findMonth(data::Dataset &table, int bnr, int year, int month)
{
    const int bnrField = table.fieldIndex(u"BNR");
    const int yearField = table.fieldIndex(u"JAHR");
    if (bnrField < 0 || yearField < 0)
        return false;
    for (bool ok = table.first(); ok && !table.eof(); ok = table.next()) {
        const data::Value b = table.value(bnrField);
        const data::Value y = table.value(yearField);
        if (data::isNull(b) || data::isNull(y) || b.toInt() != bnr || y.toInt() != year)
            continue;
        if (monthOf(table) == month)
            return true;
    }
    return false;
}

int dayFieldWidth(const data::Dataset &table)
{
    const int field = table.fieldIndex(u"Tag01");
    if (field < 0)
        return 4;
    const data::FieldDef &def = table.fields().at(field);
    // A text field of size 3 gives 3, one of size 10 gives 4.
    return def.type == data::FieldType::Alpha && def.size > 0 ? std::min(def.size, 4) : 4;
}

} // namespace anwesen

QString formsFileName() { return QStringLiteral("GP_ANWFORMEN.DB"); }
QString systemHolidaysFileName() { return QStringLiteral("GP_Kalender_SYS.DB"); }
QString userHolidaysFileName() { return QStringLiteral("GP_Kalender.DB"); }
QString residentsFileName() { return QStringLiteral("GP_BTRStamm.DB"); }
QString periodsFileName() { return QStringLiteral("GP_EAZeiten.DB"); }

QString cutCode(const QString &code, int width)
{
    // Spaces go before the cut, so " ABCDE" becomes "ABCD" at width 4. The clamp matters for
    // negative widths, for which left() would return the whole text.
    return code.trimmed().left(std::clamp(width, 0, 4));
}

} // namespace trovix::calendar
