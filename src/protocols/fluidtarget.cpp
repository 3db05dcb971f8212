/*
 * Measures a day's fluid intake against an estimated demand and a daily minimum, and finds that
 * minimum in the drinking records. fluidTarget works on its arguments alone, the current time
 * included, while minimumDrinkingAmount reads the table through the session and returns a value
 * that fits fluidTarget's minimum.
 */
#include "protocols/fluidtarget.h"

#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "services/fieldvalues.h"

#include <algorithm>

namespace trovix::protocols {

namespace {

// An intake above the target stays at 1, so 1800 of 1500 gives 1.0. The test for a positive target
// also prevents a division by zero.
double share(qint64 intake, int target)
{
    return target > 0 ? std::clamp(double(intake) / double(target), 0.0, 1.0) : 0.0;
}

} // namespace

FluidTarget fluidTarget(qint64 intake, std::optional<int> demand, std::optional<int> minimum, const QDate &day,
                        const QDateTime &now, const QTime &lateShiftStart)
{
    FluidTarget t;
    t.intake = intake;
    // A demand of zero or less is treated like a missing one: its fields stay empty.
    if (demand && *demand > 0) {
        t.demand = demand;
        t.belowDemand = std::max<qint64>(0, *demand - intake);
        t.shareOfDemand = share(intake, *demand);
    }
    if (minimum && *minimum > 0) {
        t.minimum = minimum;
        t.belowMinimum = std::max<qint64>(0, *minimum - intake);
        t.shareOfMinimum = share(intake, *minimum);
        // With 1200 of 1500 ml, 300 are missing and the share is 0.8. If the late shift starts at
        // 14:00, that is a shortfall today from 14:00 on, at any time for a past day, and not for
        // a future one.
        const bool dayOver = day.isValid() && day < now.date();
        const bool lateShiftOn = day == now.date() && lateShiftStart.isValid() && now.time() >= lateShiftStart;
        t.shortfall = *t.belowMinimum > 0 && (dayOver || lateShiftOn);
    }
    return t;
}

std::optional<int> minimumDrinkingAmount(data::DatabaseSession &session, int resident, const QDate &day)
{
    std::optional<int> minimum;
    session.lookup(
        data::DatabaseSession::Folder::Station, QStringLiteral("PD_TrinkProt.DB"),
        [&](data::PxTable &t) {
            // If the filter is refused, the result stays empty; reading on would mix in other
            // residents' records.
            if (!t.setFilter(QStringLiteral("BNR=%1 and STORNOID=''").arg(resident)))
                return;
            t.setFiltered(true);
            // Records come in the order they were made: the first one found from the end
            // is the one in force.
            for (bool more = t.last(); more; more = t.prior()) {
                const QDate d = services::dateOf(t.value(u"Datum"));
                const std::optional<int> mtm = services::intOf(t.value(u"MTM"));
                // Records without an MTM or a valid day are passed over, and the walk goes on to
                // older ones.
                if (mtm && d.isValid() && d <= day) {
                    minimum = mtm;
                    return;
                }
            }
        },
        nullptr, {}, data::DatabaseSession::Access::ReadOnly);
    return minimum;
}

} // namespace trovix::protocols
