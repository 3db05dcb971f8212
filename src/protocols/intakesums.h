#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace trovix::protocols {

class ProtocolFrame;
class VitalDemand;
struct DemandFigures;

// The sums panel of the nutrition and drinking pages: a shift and a day heading, each
// with the record's day, and the values ("?" until they are worked out).
struct SumsPanel {
    bool enabled = true;
    QString date;                  // "dd.MM.yyyy" of the record
    QStringList shiftHeadings;     // one per summed field
    QStringList dayHeadings;
    QStringList shiftValues;
    QStringList dayValues;
};

// Sums over the resident's uncancelled records of one day, each field as a whole number
// (an empty or unreadable value counts 0); the shift sums over those of the same shift.
struct DayShiftSums {
    QList<qint64> day;
    QList<qint64> shift;
};

// "Datum='dd.MM.yyyy'": a day in the filter language.
QString dayFilter(const QDate &day, const QString &field = QStringLiteral("Datum"));

// Written only for a current record with a day and a shift that is not cancelled: the
// pending record is written first, so that the sum holds what the nurse sees. Nothing
// when the record is none of these, cannot be written or the table cannot be read.
std::optional<DayShiftSums> sumDayAndShift(ProtocolFrame &frame, const QStringList &fields);

// The "Energie- und Flüssigkeitsbedarf" buttons: DemandForDay for the record's day (today
// without one), shown as "Ergebnis der Berechnung: " + result (information, 10 s); the
// figures into `figures` when given.
QString showDemandForDay(ProtocolFrame &frame, VitalDemand *demand, const QDate &day,
                         std::optional<DemandFigures> *figures = nullptr);

// The record's day, or an invalid date.
QDate recordDay(const ProtocolFrame &frame);

} // namespace trovix::protocols
