#pragma once

#include "data/value.h"

#include <QDate>
#include <QString>

namespace trovix::calendar {

// The date text the shared tables and the main program use ("dd.MM.yyyy").
QString dateText(const QDate &date);
// A date field as stored, or a date text in that format; invalid for NULL and for
// anything that is no date.
QDate dateOfValue(const data::Value &value);
// A text field as stored: NULL is the empty text.
QString textOfValue(const data::Value &value);

// "Januar" .. "Dezember", as the main program's month format writes them.
QString germanMonthName(int month);
// The month number of a month name, 0 when it is none. Case and the "ä" written
// as "ae" do not matter: the main program and hand edits have left both.
int monthOfName(const QString &name);

bool isSaturdayOrSunday(const QDate &date);
// yyyymm, the form in which months are compared.
inline int monthKey(int year, int month) { return year * 100 + month; }
inline int monthKey(const QDate &date) { return monthKey(date.year(), date.month()); }

} // namespace trovix::calendar
