// The current record of a protocol frame: what the page reads, what the nurse enters,
// and how a record is written beside other terminals and the main program.

#include "protocols/protocolframe.h"

#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "protocols/fieldtext.h"
#include "shell/messages.h"

#include <algorithm>

namespace trovix::protocols {

using data::DatabaseSession;

namespace {

constexpr int kErrorMs = 10000;

const data::Value *findValue(const FieldValues &values, QStringView field)
{
    for (const auto &[name, value] : values)
        if (QStringView(name).compare(field, Qt::CaseInsensitive) == 0)
            return &value;
    return nullptr;
}

} // namespace

bool ProtocolFrame::hasRecord() const
{
    return tableOpen() && (isInserting() || (!m_table->isEmpty() && m_table->recNo() >= 0));
}

bool ProtocolFrame::isEditing() const
{
    return tableOpen()
           && (m_table->state() == data::Dataset::State::Edit || m_table->state() == data::Dataset::State::Insert);
}

bool ProtocolFrame::isInserting() const
{
    return tableOpen() && m_table->state() == data::Dataset::State::Insert;
}

data::Value ProtocolFrame::value(QStringView field) const
{
    if (hasRecord() && m_table->hasField(field))
        return m_table->value(field);
    if (const data::Value *v = findValue(m_calculated, field))
        return *v;
    return {};
}

QString ProtocolFrame::text(QStringView field) const
{
    if (isRichTextField(field))
        return richText(field).plainText();
    return displayText(value(field));
}

bool ProtocolFrame::isRichTextField(QStringView field) const
{
    return std::any_of(m_desc.richTextFields.cbegin(), m_desc.richTextFields.cend(),
                       [&](const QString &f) { return QStringView(f).compare(field, Qt::CaseInsensitive) == 0; });
}

richtext::StoredRichText ProtocolFrame::richText(QStringView field) const
{
    const data::Value v = value(field);
    return richtext::StoredRichText(data::isNull(v) ? QString() : v.toString());
}

bool ProtocolFrame::setRichText(const QString &field, const richtext::Document &edited)
{
    if (!m_open || !hasRecord() || !m_table->hasField(field) || !editableField(field))
        return false;
    const richtext::StoredRichText stored = richText(field);
    if (!stored.isModified(edited))
        return true;
    const QString text = stored.textToStore(edited);
    return setValue(field, edited.isEmpty() ? data::Value() : data::Value(text));
}

bool ProtocolFrame::readResidentRecords(const QString &extraFilter,
                                        const std::function<void(const data::Dataset &)> &visit) const
{
    // A page whose table is missing has nothing to read, and has said so when it opened.
    if (!m_open || !m_env.session || !tableOpen())
        return false;
    QString filter = filterText();
    if (!extraFilter.trimmed().isEmpty())
        filter += QStringLiteral(" and ") + extraFilter;
    bool read = false;
    QString message;
    const bool opened = m_env.session->lookup(
        DatabaseSession::Folder::Station, m_desc.fileName,
        [&](data::PxTable &table) {
            if (!table.setFilter(filter)) {
                message = DatabaseSession::userText(table.lastError());
                return;
            }
            table.setFiltered(true);
            for (bool more = table.first(); more; more = table.next())
                visit(table);
            read = table.lastError().isEmpty();
            if (!read)
                message = DatabaseSession::userText(table.lastError());
        },
        &message, m_desc.contentName, DatabaseSession::Access::ReadOnly);
    if ((!opened || !read) && !message.isEmpty() && m_env.messages)
        m_env.messages->error(message, kErrorMs);
    return opened && read;
}

bool ProtocolFrame::visitRows(qsizetype from, qsizetype count, const std::function<void(const data::Dataset &)> &visit)
{
    if (!tableOpen() || isEditing())
        return false;
    const qsizetype saved = m_table->recNo();
    const data::Record current = saved >= 0 ? m_table->record() : data::Record();
    const qsizetype end = std::min(m_table->recordCount(), from + std::max<qsizetype>(count, 0));
    for (qsizetype row = std::max<qsizetype>(from, 0); row < end; ++row)
        if (m_table->setRecNo(row))
            visit(*m_table);
    if (saved < 0)
        return true;
    m_table->setRecNo(saved);
    if (data::compareRecords(m_table->record(), current) != 0) {
        // Another writer's record came in before the one shown: find it again.
        for (bool more = m_table->first(); more; more = m_table->next())
            if (data::compareRecords(m_table->record(), current) == 0)
                break;
        if (m_table->eof())
            m_table->setRecNo(std::min(saved, m_table->recordCount() - 1));
        UniAfterScroll();
    }
    return true;
}

QColor ProtocolFrame::shiftColor(const QString &shiftName) const
{
    return m_env.shiftColorOfName ? m_env.shiftColorOfName(shiftName) : QColor(Qt::black);
}

void ProtocolFrame::recalculate()
{
    m_calculated.clear();
    if (m_desc.calculate && hasRecord())
        m_desc.calculate(*this, m_calculated);
}

void ProtocolFrame::tellChangedElsewhere()
{
    if (m_env.messages)
        m_env.messages->warning(changedElsewhereText(), kErrorMs);
}

bool ProtocolFrame::reload()
{
    if (!tableOpen())
        return false;
    if (isEditing())
        m_table->cancel();
    m_changed.clear();
    const bool ok = m_table->refresh();
    UniAfterScroll();
    return ok;
}

bool ProtocolFrame::beginEdit()
{
    if (!hasRecord())
        return false;
    if (isEditing())
        return true;
    if (!m_table->edit()) {
        const QString error = m_table->lastError();
        if (m_env.messages) {
            if (DatabaseSession::isRecordLocked(error))
                m_env.messages->info(lockedElsewhereText(), kErrorMs);
            else
                m_env.messages->error(DatabaseSession::userText(error), kErrorMs);
        }
        return false;
    }
    // The record is read afresh under its lock; what the nurse saw may be older.
    if (data::compareRecords(m_table->record(), m_shown) != 0) {
        m_table->cancel();
        tellChangedElsewhere();
        reload();
        return false;
    }
    return true;
}

bool ProtocolFrame::assign(const QString &field, const data::Value &value)
{
    if (!tableOpen() || !m_table->hasField(field) || !beginEdit())
        return false;
    if (!m_table->setValue(field, value)) {
        if (m_env.messages)
            m_env.messages->warning(QStringLiteral("Der Wert \"%1\" passt nicht in das Feld \"%2\" und wurde nicht "
                                                   "übernommen.")
                                        .arg(displayText(value), captionOf(field)),
                                    kErrorMs);
        return false;
    }
    if (!m_changed.contains(field, Qt::CaseInsensitive))
        m_changed.append(field);
    recalculate();
    return true;
}

bool ProtocolFrame::setValue(const QString &field, const data::Value &value)
{
    if (!m_open || !hasRecord() || !m_table->hasField(field) || !editableField(field))
        return false;
    if (m_desc.acceptValue && !data::isNull(value) && !m_desc.acceptValue(*this, field, value))
        return false;
    return assign(field, value);
}

bool ProtocolFrame::setText(const QString &field, const QString &text)
{
    if (!m_open || !hasRecord() || !m_table->hasField(field))
        return false;
    const data::FieldType type = m_table->fields().at(m_table->fieldIndex(field)).type;
    const ParsedEntry entry = parseEntry(type, text);
    if (!entry.valid) {
        if (m_env.messages) {
            const QString hint = type == data::FieldType::Time
                                     ? QStringLiteral(" Bitte geben Sie die Uhrzeit als Stunden und Minuten ein (hh:mm).")
                                     : QString();
            m_env.messages->warning(QStringLiteral("Die Eingabe \"%1\" ist für \"%2\" kein gültiger Wert und wurde nicht "
                                                   "übernommen.%3")
                                        .arg(text.trimmed(), captionOf(field), hint),
                                    kErrorMs);
        }
        return false;
    }
    return setValue(field, entry.blank ? data::Value() : entry.value);
}

bool ProtocolFrame::post()
{
    if (!isEditing())
        return true;
    if (m_desc.beforePost && !m_desc.beforePost(*this))
        return false;
    if (m_table->post()) {
        m_changed.clear();
        UniAfterScroll();
        return true;
    }
    const QString error = m_table->lastError();
    if (DatabaseSession::isRecordChanged(error)) {
        // The engine found the record no longer as it was read: another writer (the main
        // program does not take our locks) changed it in the meantime.
        m_table->cancel();
        tellChangedElsewhere();
        reload();
        return false;
    }
    if (m_env.messages)
        m_env.messages->error(DatabaseSession::userText(error), kErrorMs);
    return false;
}

} // namespace trovix::protocols
