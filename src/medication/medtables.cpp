/*
 * Opens the station's medication tables, copies them into indexed in-memory work tables and
 * prepares records for a batch append. Day and time values pass through one text form, dayText()
 * and clockText(), wherever a filter or a text field needs them. RecordBuilder keeps a scratch
 * row: start() stamps it, set() fills it and take() hands it out, in that order for each record.
 */
#include "medication/medtables.h"

#include "data/paradox/pxtable.h"
#include "data/recordstamp.h"
#include "medication/medenvironment.h"
#include "shell/messages.h"

namespace trovix::medication {

QString dayText(const QDate &day)
{
    return day.toString(QStringLiteral("dd.MM.yyyy"));
}

QString dayFilter(const QDate &day)
{
    return QStringLiteral("Datum = '") + dayText(day) + QLatin1Char('\'');
}

bool tableExists(const MedEnvironment &env, const MedTable &table)
{
    return data::PxTable::exists(env.session->folder(data::DatabaseSession::Folder::Station), table.fileName);
}

std::shared_ptr<data::PxTable> openTable(const MedEnvironment &env, const MedTable &table, bool report,
                                         data::DatabaseSession::Access access)
{
    const data::DatabaseSession::Opened opened =
        env.session->openTable(data::DatabaseSession::Folder::Station, table.fileName, table.content, access);
    if (!opened) {
        if (report && env.messages)
            env.messages->error(opened.message, opened.missing ? 5000 : 10000);
        return nullptr;
    }
    opened.table->setRecordLockWait(env.recordWaitMs);
    return opened.table;
}

bool fillWorkTable(data::MemTable &work, data::Dataset &source)
{
    // The table is closed first because a refill may bring a different field list. The indexes are
    // added only after every row has loaded, so a false result leaves a table without them.
    work.close();
    work.setFields(source.fields());
    if (!work.open() || !work.loadFrom(source))
        return false;
    work.addIndex(QStringLiteral("KB"), {QStringLiteral("KBZ")});
    work.addIndex(QStringLiteral("Med"), {QStringLiteral("Medikament")});
    work.first();
    return true;
}

RecordBuilder::RecordBuilder(const data::FieldList &fields) : m_scratch(fields)
{
    m_scratch.open();
}

bool RecordBuilder::start(const data::RecordStamp &stamp)
{
    // Drops a row left over from a record whose start() or set() failed, so no old value reaches
    // the next one.
    m_scratch.cancel();
    if (!m_scratch.append()) {
        m_error = m_scratch.lastError();
        return false;
    }
    return data::stampNewRecord(m_scratch, stamp, &m_error);
}

bool RecordBuilder::set(QStringView field, const data::Value &value)
{
    if (!m_scratch.hasField(field) || data::isNull(value))
        return true;
    if (m_scratch.setValue(field, value))
        return true;
    m_error = field.toString() + QStringLiteral(": ") + m_scratch.lastError();
    return false;
}

data::Record RecordBuilder::take()
{
    // The row is copied out before cancel() discards it. Nothing is ever posted, so the scratch
    // table stays empty however long the batch is.
    const data::Record out = m_scratch.record();
    m_scratch.cancel();
    return out;
}

bool setDayField(data::Dataset &table, QStringView field, const QDate &day)
{
    const int index = table.fieldIndex(field);
    if (index < 0)
        return true;
    switch (table.fields().at(index).type) {
    case data::FieldType::Date:
        return table.setValue(index, day);
    case data::FieldType::Timestamp:
        return table.setValue(index, QDateTime(day, QTime(0, 0)));
    default:
        return table.setValue(index, dayText(day));
    }
}

bool setTimeField(data::Dataset &table, QStringView field, const QTime &time)
{
    const int index = table.fieldIndex(field);
    // An invalid time leaves the field as it is and counts as success.
    if (index < 0 || !time.isValid())
        return true;
    switch (table.fields().at(index).type) {
    case data::FieldType::Time:
        return table.setValue(index, time);
    case data::FieldType::Timestamp:
        // 30.12.1899 is day zero of Delphi's TDateTime, so the timestamp carries a time of day
        // only.
        return table.setValue(index, QDateTime(QDate(1899, 12, 30), time));
    default:
        return table.setValue(index, clockText(time));
    }
}

std::optional<QTime> clockTimeOf(const QString &text)
{
    const QString t = text.trimmed();
    // The first format that fits wins: "8:05" is read at the latest by "h:mm", while "25:00" fits
    // none.
    for (const char *format : {"hh:mm", "h:mm", "hh:mm:ss", "h:mm:ss"}) {
        const QTime time = QTime::fromString(t, QLatin1String(format));
        if (time.isValid())
            return time;
    }
    return std::nullopt;
}

QString clockText(const QTime &time)
{
    return time.toString(QStringLiteral("hh:mm"));
}

QString recordName(const QString &kbz, const QString &medication)
{
    return kbz + QStringLiteral(": ") + medication;
}

} // namespace trovix::medication
