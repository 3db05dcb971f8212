/*
 * Turns the clock, login, resident and shift values of one moment into field values and writes
 * them into the record a table is inserting. A field the table lacks has a negative index and is
 * passed over, so the same routine serves tables with different sets of fields. RecordStamper
 * supplies the values of the moment and wraps the stamping in an append before it and a cancel
 * when it fails.
 */
#include "data/recordstamp.h"

#include "data/dataset.h"

#include <initializer_list>

namespace trovix::data {

namespace {

// The first of `names` the table has, -1 when none.
int firstField(const Dataset &table, std::initializer_list<QStringView> names)
{
    // The order of `names` is the priority: a table with both `Uhrzeit` and `VON` gets only
    // `Uhrzeit` stamped.
    for (QStringView name : names)
        if (const int index = table.fieldIndex(name); index >= 0)
            return index;
    return -1;
}

Value dateFor(FieldType type, const QDateTime &now)
{
    switch (type) {
    case FieldType::Date:
        return now.date();
    case FieldType::Timestamp:
        return QDateTime(now.date(), QTime(0, 0));
    default:
        return now.date().toString(QStringLiteral("dd.MM.yyyy"));
    }
}

Value timeFor(FieldType type, const QDateTime &now)
{
    // Built from hour and minute alone, so 14:37:52 becomes 14:37:00 for every field type below.
    const QTime minute(now.time().hour(), now.time().minute());
    switch (type) {
    case FieldType::Time:
        return minute;
    case FieldType::Timestamp:
        return QDateTime(now.date(), minute);
    default:
        return minute.toString(QStringLiteral("hh:mm"));
    }
}

} // namespace

bool stampNewRecord(Dataset &table, const RecordStamp &stamp, QString *error)
{
    auto fail = [&](const QString &field) {
        if (error)
            *error = field + QStringLiteral(": ") + table.lastError();
        return false;
    };
    if (table.state() != Dataset::State::Insert) {
        if (error)
            *error = QStringLiteral("no new record to stamp");
        return false;
    }
    const FieldList &fields = table.fields();
    // An absent field counts as success and lets the && chain go on. A refused value ends it, with
    // the earlier fields already set.
    auto set = [&](int index, const Value &value) {
        return index < 0 || table.setValue(index, value) || fail(fields.at(index).name);
    };
    auto setNamed = [&](QStringView name, const Value &value) { return set(table.fieldIndex(name), value); };

    const int date = firstField(table, {u"Datum"});
    const int time = firstField(table, {u"Zeit", u"Uhrzeit", u"VON"});
    return (date < 0 || set(date, dateFor(fields.at(date).type, stamp.now)))
        && (time < 0 || set(time, timeFor(fields.at(time).type, stamp.now)))
        && (stamp.residentNumber < 0 || setNamed(u"BNR", stamp.residentNumber))
        && setNamed(u"KUERZEL", stamp.loginName)
        && setNamed(u"SCHICHT", stamp.shiftName)
        && setNamed(u"SCHICHTCOLOR", stamp.shiftColor)
        && setNamed(u"SchichtIDX", stamp.shiftIndex);
}

bool RecordStamper::stamp(Dataset &table, QString *error) const
{
    return stampNewRecord(table, current(), error);
}

bool RecordStamper::insert(Dataset &table, QString *error) const
{
    if (!table.append()) {
        if (error)
            *error = table.lastError();
        return false;
    }
    if (stamp(table, error))
        return true;
    // By now `error` holds the reason, copied before the cancel could change the table's last
    // error.
    table.cancel();
    return false;
}

} // namespace trovix::data
