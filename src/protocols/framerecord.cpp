// The current record of a protocol frame: what the page reads, what the nurse enters,
// and how a record is written beside other terminals and the main program.

#include "protocols/protocolframe.h"

#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "protocols/fieldtext.h"
#include "shell/messages.h"

namespace trovix::protocols {

using data::DatabaseSession;

namespace {

constexpr int kErrorMs = 10000;

// The pointer leads into `values` and holds only until that list is changed; null means the name
// is not in it.
const data::Value *findValue(const FieldValues &values, QStringView field)
{
    for (const auto &[name, value] : values)
        if (QStringView(name).compare(field, Qt::CaseInsensitive) == 0)
            return &value;
    return nullptr;
}

} // namespace

// A record being inserted counts even while the table is still empty.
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

// The table's own field comes first, so a calculated value of the same name is hidden while there
// is a record. An unknown name gives a null value, not an error.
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
    return displayText(value(field));
}

void ProtocolFrame::recalculate()
{
    // Cleared before the check, so that no values of an earlier record remain when there is none
    // now.
    m_calculated.clear();
    if (m_desc.calculate && hasRecord())
        m_desc.calculate(*this, m_calculated);
}

void ProtocolFrame::tellChangedElsewhere()
{
    if (m_env.messages)
        m_env.messages->warning(changedElsewhereText(), kErrorMs);
}

// Throws away entries not yet posted, because the table leaves its edit state before it is read
// again. UniAfterScroll runs even if the refresh failed; only the return value tells of that.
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
    // The comparison with the shown record is made only on entering the edit state, so the second
    // and later fields of one edit pass straight through.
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
        // The entry that started the edit is dropped: after the reload the page has the current
        // record, and the nurse must enter the value again.
        m_table->cancel();
        tellChangedElsewhere();
        reload();
        return false;
    }
    return true;
}

// Writes without asking editableField or acceptValue; setValue does so before it comes here. The
// record goes into the edit state by itself if needed, and stays there when the table refuses the
// value.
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
    // A field is listed once however often it is changed, and in whatever case its name is
    // written.
    if (!m_changed.contains(field, Qt::CaseInsensitive))
        m_changed.append(field);
    // Calculated values may depend on the field just written, so they are worked out again after
    // each assignment.
    recalculate();
    return true;
}

bool ProtocolFrame::setValue(const QString &field, const data::Value &value)
{
    if (!m_open || !hasRecord() || !m_table->hasField(field) || !editableField(field))
        return false;
    // A null value skips acceptValue, so that hook cannot keep a field from being emptied.
    if (m_desc.acceptValue && !data::isNull(value) && !m_desc.acceptValue(*this, field, value))
        return false;
    return assign(field, value);
}

bool ProtocolFrame::setText(const QString &field, const QString &text)
{
    // The field must be known to exist before its index is used to look up the type below.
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
    // A blank entry becomes a null value, which empties the field.
    return setValue(field, entry.blank ? data::Value() : entry.value);
}

bool ProtocolFrame::post()
{
    // With nothing pending this succeeds, so callers such as sumDayAndShift can post without
    // checking the state first.
    if (!isEditing())
        return true;
    // When beforePost refuses, the record stays in the edit state with its entries, and no message
    // is shown from here.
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
    // For other errors nothing is cancelled here and m_changed is kept, unlike the case above
    // where the entries are given up.
    if (m_env.messages)
        m_env.messages->error(DatabaseSession::userText(error), kErrorMs);
    return false;
}

} // namespace trovix::protocols
