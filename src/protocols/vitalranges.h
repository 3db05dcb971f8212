#pragma once

#include "data/value.h"

#include <QList>
#include <QString>

#include <optional>

namespace trovix::protocols {

class ProtocolFrame;

// What a vital value the nurse types may be. A value outside what a living person can
// have is refused; one outside what is usual for an adult needs her confirmation, since
// a typing slip ("370" for 37,0) would otherwise go into the shared table and every
// trend. Values the main program stored are shown as they are: only entries are checked.
struct VitalRange {
    QString field;
    QString caption;
    QString unit;
    double low = 0;           // possible at all
    double high = 0;
    double usualLow = 0;      // usual for an adult
    double usualHigh = 0;
};

// The ranges, with blood and urine sugar in the client's unit (mg/dl when `sugarUnit`
// names it, mmol/l otherwise).
QList<VitalRange> vitalRanges(const QString &sugarUnit);
std::optional<VitalRange> vitalRangeOf(const QString &field, const QString &sugarUnit);
bool isMilligramUnit(const QString &sugarUnit);

enum class RangeVerdict { Usual, Unusual, Impossible };
RangeVerdict judgeVitalValue(const VitalRange &range, double value);

QString impossibleVitalText(const VitalRange &range, double value);
QString unusualVitalText(const VitalRange &range, double value);
// The diastolic value above the systolic one of the same arm.
QString diastolicAboveText(const QString &arm, int systolic, int diastolic);
QString diastolicEqualText(const QString &arm, int value);

// The frame's checks of the vital page: one entry, and before a record is written the
// two values of each arm together.
bool acceptVitalValue(ProtocolFrame &frame, const QString &field, const data::Value &value);
bool checkVitalRecord(ProtocolFrame &frame);

} // namespace trovix::protocols
