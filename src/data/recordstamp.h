#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace trovix::data {

class Dataset;

// What a new documentation record is stamped with when it is created, before the user
// edits it: the day, the time to the minute, the resident, the author and the shift.
struct RecordStamp {
    QDateTime now;              // day and time; the seconds are dropped
    int residentNumber = -1;    // BNR; below 0 nobody is selected and BNR stays empty
    QString loginName;          // KUERZEL
    QString shiftName;          // SCHICHT
    QString shiftColor;         // SCHICHTCOLOR, the colour text as the station keeps it
    QString shiftIndex;         // SchichtIDX, on the tables that have it
};

// Stamps the record being inserted into `table` with every stamp field the table has
// (names without regard to case): the date field `Datum`, the time field (the first of
// `Zeit`, `Uhrzeit`, `VON`), `BNR`, `KUERZEL`, `SCHICHT`, `SCHICHTCOLOR` and `SchichtIDX`.
// Date and time go into date, time and timestamp fields as such and into text fields
// as "dd.MM.yyyy" and "hh:mm". False, with the engine's reason in `error`, when the
// table is not inserting or a value does not fit its field (an author cut short would
// be a wrong author): the caller cancels the insert.
bool stampNewRecord(Dataset &table, const RecordStamp &stamp, QString *error = nullptr);

// The one place the terminal stamps new records from: it asks its source for the
// values of the moment (clock, current login, resident and shift) at every insert.
class RecordStamper {
public:
    using Source = std::function<RecordStamp()>;

    void setSource(Source source) { m_source = std::move(source); }
    RecordStamp current() const { return m_source ? m_source() : RecordStamp{}; }

    // Starts a new record in `table` and stamps it; on failure the insert is cancelled.
    bool insert(Dataset &table, QString *error = nullptr) const;
    // Stamps a record the caller has already started.
    bool stamp(Dataset &table, QString *error = nullptr) const;

private:
    Source m_source;
};

} // namespace trovix::data
