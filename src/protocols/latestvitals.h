#pragma once

#include "data/value.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

#include <optional>

namespace trovix::data {
class Dataset;
class MemTable;
} // namespace trovix::data

namespace trovix::protocols {

// One column group of the latest values (`VitalTempTable`): a sign, the value's type
// and where it comes from in PD_Vital ("BMI" is worked out from weight and height).
struct VitalGroup {
    QString prefix;           // Temp, Gewicht, ... : columns prefix + "_Value", "_Date", "_Time", "_User"
    data::FieldType type;
    QString source;
    bool trend = true;        // pulse rhythm and quality get no trend mark
    int hintDecimals = 0;     // decimals of the mean in the trend mark's hint
};
const QList<VitalGroup> &vitalGroups();
QString latestVitalsTableName();   // "VitalTempTable"
data::FieldList latestVitalsFields();

// The latest measurement of one sign.
struct LatestSign {
    data::Value value;
    QDate date;
    QTime time;
    QString user;
    bool isSet() const { return !data::isNull(value); }
};

// Fills the one record of `latest` from `vital` (a resident's measurements in their
// order): walking back from the last record, each sign takes the first value found;
// the walk ends once the eleven signs besides height and BMI have one. `upTo` leaves
// out records of a later day and records without a day. The position of `vital` is
// kept. False, with nothing changed, while `vital` has an unsaved record: the walk
// would write it unchecked.
bool BuildLatestVitals(data::Dataset &vital, data::MemTable &latest);
bool BuildLatestVitalsUpTo(data::Dataset &vital, data::MemTable &latest, const QDate &upTo);

// The sign `prefix` of a filled `latest`; nothing set when the table is closed or empty.
LatestSign latestSign(const data::MemTable &latest, const QString &prefix);

// The trend mark of one sign: how its latest value stands to the mean of all the
// resident's measurements.
enum class TrendImage {
    Unchanged,     // the value equals the mean's lower or upper bound: the mark stays as it was
    Question,      // no value, or nothing to compare with
    Falling,
    Level,
    Rising,
};
struct TrendMark {
    QString prefix;
    TrendImage image = TrendImage::Question;
    QString hint;          // "durchschnittlicher Wert: ..." ; empty with the question mark
    double mean = 0;
};
// The marks of the eleven signs with a trend, in the order of vitalGroups().
QList<TrendMark> SetTrendValues(data::Dataset &vital, const data::MemTable &latest);
// One mark from a latest value and the mean of its sign.
TrendMark SetTrendImageValue(const VitalGroup &group, const data::Value &latest, double mean);

} // namespace trovix::protocols
