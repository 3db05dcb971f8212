#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace trovix::data {
class Dataset;
}

namespace trovix::medication {

// Whether the current doctor's order of `order` runs on `day`: its VON (a day, or a
// moment) not later than the day at 00:00, its BIS empty or not earlier. A VON or BIS
// that holds something that is no date is damaged: the order is left out and the nurse
// is told.
struct OrderWindow {
    bool inside = false;
    bool damaged = false;
};
OrderWindow orderWindow(const data::Dataset &order, const QDate &day);
bool hasEnd(const data::Dataset &order);

// The order's MedID ("integer in text form"); nothing when blank, `bad` set when it holds
// something that is no whole number.
std::optional<int> medIdOf(const data::Dataset &record, bool *bad = nullptr);

// What the nurse is told about an order the terminal cannot read.
QString damagedDatesText(const QString &kbz, const QString &medication);
QString badMedIdText(const QString &kbz, const QString &medication, const QString &medId);

} // namespace trovix::medication
