#pragma once

#include "services/careplanrules.h"

#include "data/value.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace trovix::data {
class DatabaseSession;
class MemTable;
class PxTable;
class WorkLocks;
} // namespace trovix::data

namespace trovix::shell {
class Messages;
}

namespace trovix::residents {
class ResidentList;
}

namespace trovix::stations {
class Station;
}

namespace trovix::services {

struct PlanResident {
    int intnr = -1;
    QString kbz;
};

// The "Übernahme aus Planung": the time rules of the care plan of every present
// resident, expanded for today into dated planned services in PD_PFLTERMINE, under the
// station's PT work lock and without creating a planned service twice.
//
// The plan tables stay open for the plan page until closePlanTables(), which also gives
// the PT lock back.
class PlanTransfer {
public:
    struct Environment {
        data::DatabaseSession *session = nullptr;
        const stations::Station *station = nullptr;                       // KZ1, KZ13 and the night shift's end
        shell::Messages *messages = nullptr;
        data::WorkLocks *locks = nullptr;                       // its switch follows LockNachweise
        std::function<QList<PlanResident>()> residents;         // the active residents of the list
        std::function<bool(int intnr, const QDate &day)> isPresent;   // asked only with KZ13
        std::function<void(const QString &text)> writeEvent;    // the event log
        std::function<bool()> closeSignalFired;                 // logout during the run
        std::function<void(bool shown)> progress;               // the waiting window
        QString plannedServicesTerm = QStringLiteral("Pflegetermine");   // Cap30
        QString residentsTerm = QStringLiteral("Betreute");              // Cap4
    };

    static QString plannedServicesFile() { return QStringLiteral("PD_PFLTERMINE.DB"); }
    static QString catalogueFile() { return QStringLiteral("PD_BTRLEISTKAT.DB"); }
    static QString timeRulesFile() { return QStringLiteral("PD_BTRLEISZEIT.DB"); }
    static QString shadowName() { return QStringLiteral("PFLTerminShadow"); }
    static QString missingText(const QString &content);
    // What the waiting window shows after its own "Bitte warten ...".
    static QString waitText() { return QStringLiteral(" ermittele Leistungen/Termine."); }

    explicit PlanTransfer(Environment environment);
    ~PlanTransfer();

    // The client's words (Cap30, Cap4) in the messages of a missing table.
    void setTerms(const QString &plannedServices, const QString &residents)
    {
        m_env.plannedServicesTerm = plannedServices;
        m_env.residentsTerm = residents;
    }

    // True when the transfer ran; false (the page is then cancelled) on a missing
    // table, a PT lock held on another computer or a logout during the run.
    bool TransferFromPlanning();

    // The day the transfer ran for: today.
    QDate planDate() const { return m_planDate; }
    // PD_PFLTERMINE as the transfer left it open (index "IDXDatum"); null before.
    std::shared_ptr<data::PxTable> plannedServices() const { return m_planned; }
    // Prepared planned services are written in batches, one locked write each, all or
    // nothing: a resident's services of the day together, split after this many. A
    // logout stops the run after the rule at hand; what was prepared until then is
    // written, so the next run's duplicate test finds it and adds only the rest.
    static constexpr int kBatchRecords = 200;

    // Planned services written by the last run, and rules skipped as damaged.
    int appendedCount() const { return m_appended; }
    int skippedRules() const { return m_skipped; }

    // Closes the plan tables and gives PT back (page end, "Fertig" or "Abbruch").
    void closePlanTables();

    // The active residents of the station's list, as the transfer walks them.
    static QList<PlanResident> activeResidents(residents::ResidentList &list);

    // The SchichtIDX of a planned service: from the shift's name, and for a night
    // shift with KZ1 from its start against the night shift's end.
    static QString shiftIndexFor(const stations::Station &station, const QString &shiftName, const QTime &beginn);

private:
    // The values of a resident catalogue row that a planned service copies.
    struct CatalogueRow {
        QDate datum;
        data::Record values;                                      // by m_copyFields
        QString lstnr;
        QString schicht;
    };
    struct ShadowRow {
        QString lstnr;                                            // lower case
        QString schicht;
        QString beginn;                                           // "hh:mm:ss", empty without
        QString intBtrLstNr;
    };

    bool openPlanned();
    bool readCatalogue();
    bool readRules();
    void loadShadow();
    void ExpandTimeRule(const PlanResident &resident, const TimeRule &rule);
    void AppendPlannedService(const PlanResident &resident, const TimeRule &rule, const CatalogueRow &row,
                              const PlannedTime &when);
    // Writes the prepared planned services in one batch: all of them or none.
    bool writePending();
    bool isDuplicate(int bnr, const PlannedTime &when, const CatalogueRow &row, int master) const;
    bool present(int intnr) const;
    void event(const QString &text) const;
    bool fail(const QString &text);

    Environment m_env;
    QDate m_planDate;
    std::shared_ptr<data::PxTable> m_planned;
    std::shared_ptr<data::MemTable> m_shadow;
    QHash<qint64, QList<ShadowRow>> m_shadowIndex;                // (BNR, day) -> rows
    QHash<qint64, CatalogueRow> m_catalogue;                      // (BNR, Master) -> row
    QList<QPair<QString, QString>> m_copyFields;                  // catalogue field -> planned field
    QHash<int, QList<TimeRule>> m_rules;                          // BNR -> rules in INTBTRLEISKATNR order
    int m_appended = 0;
    int m_skipped = 0;
    bool m_writeFailed = false;
    QString m_writeError;
    int m_nextKey = 0;                                            // for an INTNR that is no autoincrement
    QList<data::Record> m_pending;                                // prepared, not yet written
};

} // namespace trovix::services
