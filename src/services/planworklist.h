#pragma once

#include "services/servicerecords.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace trovix::data {
class DatabaseSession;
class Dataset;
class MemTable;
class PxTable;
} // namespace trovix::data

namespace trovix::services {

class ServiceCatalogue;

// A button of the planned-services grid, as GenLstNachPlanSelectButtons lays it out.
struct PlanButtonItem {
    int key = -1;                 // the planned service's INTNR
    int bnr = -1;
    QString hint;                 // the resident's KBZ
    QString label;
    int shiftCode = 0;            // 1000 + SCHICHTIDX
    int dateCode = 0;             // DATUM as yyyymmdd
    bool info = false;            // an individual text exists
    bool groupBreak = false;      // a new row starts before this button
    bool overdue = false;         // dated before the plan date: red, and picked by "alle Überfälligen"
};

// The plan page's working list (`PFLTerminWorkTAB`): the open planned services of the
// chosen residents and shifts up to the plan date, the service-name filter on it, the
// buttons made from it, and the confirmation into service records.
class PlanWorkList {
public:
    static QString workTableName() { return QStringLiteral("PFLTerminWorkTAB"); }
    static QString timeOrder() { return QStringLiteral("DATUM;BEGINN;SCHICHTIDX;KBZ"); }
    static QString residentOrder() { return QStringLiteral("DATUM;SCHICHTIDX;KBZ;BEGINN"); }
    static QString noServicesText() { return QStringLiteral("Es sind keine Leistungen entsprechend der Vorgaben vorhanden."); }

    explicit PlanWorkList(data::DatabaseSession &session);

    // The filter of PD_PFLTERMINE for the chosen residents and shift captions.
    static QString planFilter(const QList<int> &residents, const QStringList &shifts, const QDate &planDate);

    // Filters the planned services and copies them into the working list; false when
    // the table is not open or the filter is refused.
    bool SetPlanTABFilter(data::PxTable &planned, const QList<int> &residents, const QStringList &shifts,
                          const QDate &planDate);
    bool BuildPlanWorkTable(data::Dataset &planned);

    // The lines of the service-name filter box: an empty one, then each name once in
    // the working list's order.
    QStringList serviceNameLines() const { return m_names; }
    // A non-empty text filters the list to that service and switches grouping off.
    void setServiceNameFilter(const QString &name);
    bool grouping() const { return m_grouping; }

    // The buttons in the order of the terminal setting "UseLstTimeSorting".
    QList<PlanButtonItem> buttonItems(bool useTimeSorting, const QDate &planDate) const;

    data::MemTable &table() const { return *m_work; }
    void close();

private:
    data::DatabaseSession &m_session;
    std::shared_ptr<data::MemTable> m_work;
    QStringList m_names;
    bool m_grouping = true;
};

// "Fertig" on the plan page: one service record per chosen planned service (INTNR), its
// values copied from the plan row, signed by the login; the plan row is marked SELECTED
// and leaves the working list. A plan row whose record could not be written stays open.
ServiceRecords::Saved SaveLstByPlan(ServiceRecords &records, ServiceCatalogue *catalogue, data::Dataset &planned,
                                    data::Dataset *workList, const QList<int> &keys);

} // namespace trovix::services
