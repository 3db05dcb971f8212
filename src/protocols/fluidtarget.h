#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <optional>

namespace trovix::data {
class DatabaseSession;
}

namespace trovix::protocols {

// How far a day's fluid intake is from the resident's estimated fluid demand and from
// the daily minimum drinking amount (MTM), for a bar beside the day sum. Nothing of it
// is stored.
struct FluidTarget {
    qint64 intake = 0;                    // ml
    std::optional<int> demand;            // ml, when the estimate could be made
    std::optional<int> minimum;           // ml, MTM
    std::optional<qint64> belowDemand;    // ml still missing, 0 when reached
    std::optional<qint64> belowMinimum;
    double shareOfDemand = 0;             // 0..1 (1 when reached), 0 without a demand
    double shareOfMinimum = 0;
    // The minimum is not reached although the late shift has begun (or the day is over):
    // the late shift is to offer drinks.
    bool shortfall = false;
};

// `lateShiftStart` invalid: the shortfall is only marked for a day that is over.
FluidTarget fluidTarget(qint64 intake, std::optional<int> demand, std::optional<int> minimum, const QDate &day,
                        const QDateTime &now, const QTime &lateShiftStart);

// The minimum in force on `day`: MTM of the resident's last uncancelled drinking record of
// that day or before that has one.
std::optional<int> minimumDrinkingAmount(data::DatabaseSession &session, int resident, const QDate &day);

} // namespace trovix::protocols
