#pragma once

#include "data/value.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace trovix::data {
class Dataset;
class PxTable;
} // namespace trovix::data

namespace trovix::reports {

// The message service's three tables of the client folder, shared with the main
// program. They have one record layout.
namespace msgtables {
QString outboxFile();    // "GP_SENDLOG.DB"
QString inboxFile();     // "GP_RECLOG.DB"
QString doneLogFile();   // "GP_ERLEDLOG.DB"
QStringList allFiles();
QString dateIndexName();   // "Datum"
QString dateField();       // "Datum_Zeit"
} // namespace msgtables

// "dd.mm.yyyy hh:nn", as the lists show Datum_Zeit.
QString messageTimeText(const QDateTime &at);
// The text form in which two Datum_Zeit values are compared when a delivery has no
// numeric message number: day and time to the second.
QString messageTimeKey(const QDateTime &at);
// A message number is the decimal text of a number of range 7; records of older
// versions hold other texts (a colour, nothing).
bool isNumericNumber(const QString &number);

// One record of any of the three tables.
struct MessageRecord {
    int intnr = -1;              // INTNR; -1 when the record has none yet
    QDateTime sent;              // Datum_Zeit
    QString von;
    QString an;
    QString betreff;
    QString memo;                // MEMOTEXT; only filled where it was asked for
    bool btrStatus = false;
    QString btrNavo;
    bool schichtStatus = false;
    QString schicht;
    QString number;              // SCHICHTCOLOR
    bool gelesen = false;
    bool erledigt = false;
    QString erledDurch;
    QDateTime erledAm;
    QString x;                   // "J" ticked, "N" not

    bool hasNumericNumber() const { return isNumericNumber(number); }
    bool hasSender() const { return !von.trimmed().isEmpty(); }
    bool operator==(const MessageRecord &) const = default;
};

// The current row of `table`; the memo only when `withMemo` (it lies in the .MB and
// costs a read of its own).
MessageRecord readMessage(const data::Dataset &table, bool withMemo);
// A record of `table`'s layout with the message's values; INTNR is left out (the
// table or the caller gives it). Fields the table does not have are skipped.
data::Record messageRecord(const data::Dataset &table, const MessageRecord &message);

// One delivery is one outbox and one inbox record with the same VON, AN and number.
struct DeliveryKey {
    QString von;
    QString an;
    QString number;
    QString sentKey;             // messageTimeKey(Datum_Zeit), used without a numeric number

    static DeliveryKey of(const MessageRecord &m);
    bool matches(const MessageRecord &m) const;
};

// Filters of the three views, built from the login name L, the short sign K and the
// current shift S, each quoted as the filter language wants it. An empty shift (no
// shift runs now) is left out rather than letting "AN=''" take records without
// recipient.
struct ViewFilters {
    QString outbox;
    QString inbox;
    QString doneLog;
    static ViewFilters build(const QString &loginName, const QString &shortSign, const QString &shiftName);
};

// The records the message buttons count: AN is the login name, the current shift or
// "alle", and not done. The short sign is not among them (identifier login).
QString countFilter(const QString &loginName, const QString &shiftName);

// Appends `records` to `table` in one write (all or none). An INTNR that is no
// autoincrement is drawn past the largest one; when another writer took the same
// numbers meanwhile (key violation), the numbers are drawn again. The table's filter
// is switched off for that: pass a table opened for the write, not a page's view.
bool appendMessages(data::PxTable &table, QList<data::Record> records, QString *error);

} // namespace trovix::reports
