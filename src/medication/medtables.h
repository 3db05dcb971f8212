#pragma once

#include "data/memtable.h"
#include "data/session.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <memory>
#include <optional>

namespace trovix::data {
struct RecordStamp;
}

namespace trovix::medication {

struct MedEnvironment;

// The station's medication tables, with the names their missing-file message gives
// their content.
struct MedTable {
    QString fileName;
    QString content;
};
inline const MedTable kOrders{QStringLiteral("PD_ARZTVER.DB"), QStringLiteral("Ärztliche Verordnungen")};
inline const MedTable kPrepared{QStringLiteral("PD_MedStell.DB"), QStringLiteral("Medikamentenstellliste")};
inline const MedTable kGiven{QStringLiteral("PD_Medikament.DB"), QStringLiteral("Medikamentennachweis")};
inline const MedTable kStock{QStringLiteral("PD_MedBestand.DB"), QStringLiteral("Medikamentenbestand")};

inline const QString kShadowName = QStringLiteral("MedStellShadow");
inline const QString kPreparedWorkName = QStringLiteral("MedStellWorkTAB");
inline const QString kGivenWorkName = QStringLiteral("MedNachWorkTAB");
inline const QString kAsNeededWorkName = QStringLiteral("MedBedarfWorkTAB");

// The programs a cancellation names, as the cancellation table lists them.
inline const QString kPreparationProgram = QStringLiteral("Medikamente stellen");
inline const QString kAdministrationProgram = QStringLiteral("Medikamentennachweis");

QString dayText(const QDate &day);
// "Datum = '05.03.2025'": how the pages filter a table to one day.
QString dayFilter(const QDate &day);

bool tableExists(const MedEnvironment &env, const MedTable &table);
// Opens a station table through the session, waiting `env.recordWaitMs` for a record
// another terminal is writing. A table that is missing or cannot be opened has been
// reported to the nurse (with the missing-file text or the cannot-open text) and the
// engine's reason written to the event log; null then.
std::shared_ptr<data::PxTable> openTable(const MedEnvironment &env, const MedTable &table, bool report = true,
                                         data::DatabaseSession::Access access = data::DatabaseSession::Access::ReadWrite);

// Work tables with the indexes the button lists walk: "KB" on KBZ and "Med" on
// Medikament; `source`'s fields and its current view copied row by row.
bool fillWorkTable(data::MemTable &work, data::Dataset &source);

// The records of a batch append, each made as a single insert would be: stamped, its
// values set and checked against their fields, so that a value that does not fit fails
// before anything is written, not in the middle of the batch.
class RecordBuilder {
public:
    explicit RecordBuilder(const data::FieldList &fields);
    bool start(const data::RecordStamp &stamp);
    // Fields the table does not have are passed over, as the main program's variants
    // of a table differ; a NULL value leaves the field blank.
    bool set(QStringView field, const data::Value &value);
    data::Record take();
    QString error() const { return m_error; }

private:
    data::MemTable m_scratch;
    QString m_error;
};

// A day or a time of day into a field of whichever type the installation gave it:
// date, time or timestamp as such, text as "dd.MM.yyyy" and "hh:mm".
bool setDayField(data::Dataset &table, QStringView field, const QDate &day);
bool setTimeField(data::Dataset &table, QStringView field, const QTime &time);

// A date as a value: NULL for an invalid one, so that a blank stays blank.
inline data::Value dateValue(const QDate &day)
{
    return day.isValid() ? data::Value(day) : data::Value();
}

// The clock time a nurse typed: "hh:mm" (or with seconds); nothing for "25:00", "__:__".
std::optional<QTime> clockTimeOf(const QString &text);
QString clockText(const QTime &time);

// "Müller, Erna: Metoprolol 47,5 mg": a record named for the nurse.
QString recordName(const QString &kbz, const QString &medication);

} // namespace trovix::medication
