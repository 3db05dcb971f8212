/*
 * Supplies the medication pages with the active residents and with tests that tolerate a missing
 * station or callback: without a station each KZ flag is false, so residents count as present;
 * without a writer, event texts are dropped.
 */
#include "medication/medenvironment.h"

#include "services/plantransfer.h"
#include "stations/stations.h"

namespace trovix::medication {

QList<StationResident> stationResidents(residents::ResidentList &list)
{
    QList<StationResident> out;
    for (const services::PlanResident &r : services::PlanTransfer::activeResidents(list))
        out.append({r.intnr, r.kbz});
    return out;
}

bool MedEnvironment::kz(int number) const
{
    return station && station->kz(number);
}

bool MedEnvironment::present(int intnr, const QDate &day) const
{
    if (!kz(13))
        return true;
    return !isPresent || isPresent(intnr, day);
}

void MedEnvironment::event(const QString &text) const
{
    if (writeEvent)
        writeEvent(text);
}

} // namespace trovix::medication
