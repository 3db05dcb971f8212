/*
 * Fills an in-memory list with a resident's reports and lets the caller step through it and take
 * one entry's MasterID and Bezug. A fill closes the list, reopens it with the report table's
 * fields less the first, copies the matching records and sets m_current to 0, or to -1 when
 * nothing was copied. Two fills read through the protocol frame, the third through a short session
 * look-up. m_current holds the selection, while the list's own cursor also moves during drawing,
 * so rows() restores it and finish() sets it again. Before a fill has found an entry, finish()
 * returns an empty result.
 */
#include "reports/coursechoice.h"

#include "reports/reportrules.h"
#include "reports/reporttables.h"
#include "services/fieldvalues.h"

#include <QSet>

namespace trovix::reports {

using protocols::ProtocolFrame;

namespace {

// Appends a report (all its fields) to the list without its first field.
bool copyInto(const data::Record &record, data::MemTable &list)
{
    if (!list.append())
        return false;
    // The list has no column for field 0, so each value moves down by one: a record of 5 values
    // fills list fields 0 to 3.
    for (int i = 1; i < record.size(); ++i)
        if (!list.setValue(i - 1, record.at(i)))
            return false;
    return list.post();
}

// Closing comes first so that a list filled earlier can take new fields. Without any fields it
// stays closed, which the fill methods of CourseChoice turn into m_current = -1.
bool prepare(const ProtocolFrame &frame, data::MemTable &list)
{
    list.close();
    const data::FieldList fields = CourseList::fieldsOf(frame);
    if (fields.isEmpty())
        return false;
    list.setFields(fields);
    return list.open();
}

} // namespace

data::FieldList CourseList::fieldsOf(const ProtocolFrame &frame)
{
    const data::Dataset *table = frame.table();
    // removeFirst() needs a non-empty list, hence the last test. A table with a single field also
    // ends in an empty result, which prepare() treats like a closed table.
    if (!table || !table->isOpen() || table->fields().isEmpty())
        return {};
    data::FieldList fields = table->fields();
    fields.removeFirst();
    return fields;
}

// One pass collects the starts and the references of the ends, and the comparison waits until all
// are known. Starts with MasterID 7 and 9 and an end with Bezug 7 leave only 9 in the list.
bool CourseList::openCourses(ProtocolFrame &frame, data::MemTable &list, const QString &except)
{
    if (!prepare(frame, list))
        return false;
    // Only the marked reports are read whole; an end may come before or after its start.
    QList<data::Record> starts;
    QStringList startIds;
    QSet<QString> ended;
    const bool read = frame.readResidentRecords(QStringLiteral("(B or E)"), [&](const data::Dataset &t) {
        // A cancelled row counts neither as start nor as end, so cancelling an end opens its
        // course again.
        if (!services::textOf(t, u"STORNOID").isEmpty())
            return;
        if (services::flagOf(t, u"B")) {
            const QString id = services::textOf(t, u"MasterID");
            if (!id.isEmpty() && id != except) {
                starts.append(t.record());
                startIds.append(id);
            }
        }
        // Not an else: a row with both marks is entered as a start and also ends the course its
        // Bezug names.
        if (services::flagOf(t, u"E")) {
            const QString bezug = services::textOf(t, u"Bezug");
            if (!bezug.isEmpty())
                ended.insert(bezug);
        }
    });
    // Nothing has been copied at this point, so a failed read offers no half-judged courses.
    if (!read)
        return false;
    for (qsizetype i = 0; i < starts.size(); ++i) {
        if (ended.contains(startIds.at(i)))
            continue;
        if (!copyInto(starts.at(i), list))
            return false;
    }
    list.first();
    return true;
}

bool CourseList::course(ProtocolFrame &frame, const QString &bezug, data::MemTable &list)
{
    if (!prepare(frame, list))
        return false;
    // No reference means no reports, which is a success with an open, empty list and not a read
    // error.
    if (bezug.trimmed().isEmpty())
        return true;
    QString quoted = bezug.trimmed();
    // Doubling the quote keeps it inside the filter's text literal: a'b is sent as a''b.
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    bool copied = true;
    const bool read = frame.readResidentRecords(QStringLiteral("Bezug='%1'").arg(quoted), [&](const data::Dataset &t) {
        // copyInto() stands left of && so that it still runs after an earlier failure. One bad row
        // makes the result false, but the later rows are copied all the same.
        copied = copyInto(t.record(), list) && copied;
    });
    list.first();
    return read && copied;
}

bool CourseList::startedCourses(data::DatabaseSession &session, int resident, data::MemTable &list, QString *message)
{
    // Closed before the resident number is checked, so a refused call does not leave the entries
    // of an earlier fill behind.
    list.close();
    if (resident < 0)
        return false;
    // Stays false until the scan has finished, so the early returns inside the look-up make the
    // whole call fail even if the look-up itself succeeds.
    bool read = false;
    bool copied = true;
    const bool opened = session.lookup(
        data::DatabaseSession::Folder::Station, reportFileName(),
        [&](data::PxTable &table) {
            data::FieldList fields = table.fields();
            if (fields.isEmpty())
                return;
            fields.removeFirst();
            list.setFields(fields);
            if (!list.open())
                return;
            if (!table.setFilter(QStringLiteral("BNR=%1").arg(resident))) {
                if (message)
                    *message = data::DatabaseSession::userText(table.lastError());
                return;
            }
            table.setFiltered(true);
            // Selected here, not by a filter text: a start is what B says, whatever the
            // other marks of a row the main program wrote.
            for (bool more = table.first(); more; more = table.next()) {
                // A row whose BNR holds no number differs from `resident` here and is skipped as
                // well.
                if (services::intOf(table.value(u"BNR")) != resident || !services::flagOf(table, u"B")
                    || !services::textOf(table, u"STORNOID").isEmpty()
                    || services::textOf(table, u"Bezug").trimmed().isEmpty())
                    continue;
                copied = copyInto(table.record(), list) && copied;
            }
            // The loop stops at the end of the table and also on an error; only the error text
            // tells the two apart.
            read = table.lastError().isEmpty();
            if (!read && message)
                *message = data::DatabaseSession::userText(table.lastError());
        },
        message, reportContentName(), data::DatabaseSession::Access::ReadOnly);
    if (list.isOpen())
        list.first();
    return opened && read && copied;
}

QString CourseChoice::caption(CourseChoiceKind kind)
{
    return kind == CourseChoiceKind::View ? QStringLiteral("Verlauf ansehen...") : QStringLiteral("Bericht wählen...");
}

QString CourseChoice::prompt(CourseChoiceKind kind)
{
    switch (kind) {
    case CourseChoiceKind::Continuation:
        return QStringLiteral("Bitte wählen Sie aus der Übersicht den Bericht aus, auf den sich die gerade erfasste "
                              "Fortsetzung beziehen soll.");
    case CourseChoiceKind::End:
        return QStringLiteral("Bitte wählen Sie aus der Übersicht den Bericht aus, auf den sich das gerade erfasste "
                              "Ende beziehen soll.");
    case CourseChoiceKind::Print:
        return QStringLiteral("Bitte wählen Sie aus der Übersicht das Ereignis aus, für das Sie eine Übersicht "
                              "erhalten möchten.");
    case CourseChoiceKind::View:
        // View shares the return after the switch, because its list is only looked at and nothing
        // is to be chosen.
        break;
    }
    return QStringLiteral("In der unten stehenden Übersicht finden Sie den Verlauf des gewählten Vorgangs.");
}

QList<protocols::GridColumn> CourseChoice::columns()
{
    return courseListColumns();
}

// Only the address of `frame` is kept, so the frame must outlive this object.
CourseChoice::CourseChoice(CourseChoiceKind kind, ProtocolFrame &frame)
    : m_kind(kind), m_frame(&frame), m_list(std::make_unique<data::MemTable>())
{
}

bool CourseChoice::fillOpenCourses(const QString &except)
{
    const bool ok = CourseList::openCourses(*m_frame, *m_list, except);
    // Judged by the list and not by `ok`: a fill that failed halfway can still have entries to
    // stand on.
    m_current = m_list->isOpen() && !m_list->isEmpty() ? 0 : -1;
    return ok;
}

bool CourseChoice::fillCourse(const QString &bezug)
{
    const bool ok = CourseList::course(*m_frame, bezug, *m_list);
    m_current = m_list->isOpen() && !m_list->isEmpty() ? 0 : -1;
    return ok;
}

bool CourseChoice::fillStartedCourses(data::DatabaseSession &session, int resident, QString *message)
{
    const bool ok = CourseList::startedCourses(session, resident, *m_list, message);
    m_current = m_list->isOpen() && !m_list->isEmpty() ? 0 : -1;
    return ok;
}

QList<protocols::GridRow> CourseChoice::rows() const
{
    QList<protocols::GridRow> out;
    if (!m_list->isOpen())
        return out;
    const QList<protocols::GridColumn> cols = columns();
    // Drawing walks the whole list with its one cursor, so the position is kept here and put back
    // below, unless there was none.
    const qsizetype keep = m_list->recNo();
    for (bool more = m_list->first(); more; more = m_list->next())
        out.append(reportGridRow(*m_list, cols, *m_frame));
    if (keep >= 0)
        m_list->setRecNo(keep);
    return out;
}

bool CourseChoice::select(qsizetype row)
{
    // The step buttons rely on this range check. With 3 entries, Next on row 2 asks for row 3 and
    // Prior on row 0 for -1; both are refused and the selection stays.
    if (!m_list->isOpen() || row < 0 || row >= m_list->recordCount())
        return false;
    m_current = row;
    return m_list->setRecNo(row);
}

CourseChoiceResult CourseChoice::finish() const
{
    CourseChoiceResult result;
    // Although const, this moves the list's cursor back to m_current, since users of list() may
    // have left it elsewhere.
    if (m_kind == CourseChoiceKind::View || m_current < 0 || !m_list->isOpen() || !m_list->setRecNo(m_current))
        return result;
    const std::optional<int> id = services::intOf(m_list->value(u"MasterID"));
    // Without a usable number the result stays at -1 and its Bezug empty, so chosen() is false.
    if (!id || *id < 0)
        return result;
    result.masterId = *id;
    result.bezug = services::textOf(m_list->value(u"Bezug"));
    return result;
}

} // namespace trovix::reports
