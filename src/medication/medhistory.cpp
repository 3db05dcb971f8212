/*
 * Holds one day's preparation or administration records in memory for a history grid and lets the
 * user sign or cancel them. show() opens the table and reload() copies the filtered records into
 * m_rows; display, navigation and button states are worked out from those rows. Signing and
 * cancelling go back to the table by INTNR and then reload, so the grid shows what was really
 * stored. Row numbers, the selection included, hold only until the next reload, whereas INTNR
 * identifies a record across reloads.
 */
#include "medication/medhistory.h"

#include "data/paradox/pxtable.h"
#include "grids/gridranges.h"
#include "medication/medtables.h"
#include "services/fieldvalues.h"
#include "stations/stations.h"
#include "shell/messages.h"

#include <algorithm>

namespace trovix::medication {

using services::flagOf;
using services::intOf;
using services::textOf;

MedHistory::MedHistory(Kind kind, const MedEnvironment &env) : m_kind(kind), m_env(env) {}

MedHistory::~MedHistory()
{
    close();
}

QString MedHistory::fileName() const
{
    return m_kind == Kind::Preparation ? kPrepared.fileName : kGiven.fileName;
}

QString MedHistory::program() const
{
    return m_kind == Kind::Preparation ? kPreparationProgram : kAdministrationProgram;
}

QList<HistoryColumn> MedHistory::columns() const
{
    // The column index passed to displayText and cellColor counts in this order, hidden columns
    // included. The order differs between the two kinds, so an index is meaningful only for the
    // kind it came from.
    const QString medication = QStringLiteral("Medikament/Injekt./Infuss.");
    if (m_kind == Kind::Preparation) {
        return {
            {QStringLiteral("Datum"), QStringLiteral("Datum")},
            {QStringLiteral("KBZ"), m_env.residentTerm},
            {QStringLiteral("Medikament"), medication},
            {QStringLiteral("MedEinheit"), QStringLiteral("Einheit")},
            {QStringLiteral("BTM"), QStringLiteral("BTM"), true, true},
            {QStringLiteral("morgens"), QStringLiteral("mo")},
            {QStringLiteral("mittags"), QStringLiteral("mi")},
            {QStringLiteral("abends"), QStringLiteral("ab")},
            {QStringLiteral("nachts"), QStringLiteral("na")},
            {QStringLiteral("z1"), QStringLiteral("Z1")},
            {QStringLiteral("z2"), QStringLiteral("Z2")},
            {QStringLiteral("z3"), QStringLiteral("Z3")},
            {QStringLiteral("z4"), QStringLiteral("Z4")},
            {QStringLiteral("ErledVon"), QStringLiteral("von")},
            {QStringLiteral("STORNOID"), QStringLiteral("STORNOID"), false},
            {QStringLiteral("BestandOK"), QStringLiteral("BestandOK"), false},
        };
    }
    return {
        {QStringLiteral("KBZ"), m_env.residentTerm},
        {QStringLiteral("Datum"), QStringLiteral("Datum")},
        {QStringLiteral("Zeit"), QStringLiteral("Zeit")},
        {QStringLiteral("Dosis"), QStringLiteral("Dosis")},
        {QStringLiteral("BTM"), QStringLiteral("BTM"), true, true},
        {QStringLiteral("BeiBedarf"), QStringLiteral("BED"), true, true},
        {QStringLiteral("Medikament"), medication},
        {QStringLiteral("Einheit"), QStringLiteral("Einheit")},
        {QStringLiteral("Schicht"), QStringLiteral("in Schicht")},
        {QStringLiteral("ErledVon"), QStringLiteral("verabr.")},
        {QStringLiteral("STORNOID"), QStringLiteral("STORNOID"), false},
    };
}

// The day and the multi-selection mode survive closing; a later show() finds no table and opens it
// anew.
void MedHistory::close()
{
    if (m_table)
        m_table->close();
    m_table.reset();
    m_rows.clear();
    m_selected.clear();
    m_current = -1;
}

bool MedHistory::show(const QDate &day)
{
    m_day = day;
    // An open table is reused when only the day changes; reload() then merely sets another filter.
    if (!m_table || !m_table->isOpen())
        m_table = openTable(m_env, m_kind == Kind::Preparation ? kPrepared : kGiven);
    if (!m_table) {
        m_rows.clear();
        m_current = -1;
        return false;
    }
    return reload();
}

bool MedHistory::reload()
{
    // The current record's INTNR must be read before the rows are cleared, since intnrAt looks it
    // up in m_rows.
    const int keep = intnrAt(m_current);
    m_rows.clear();
    m_selected.clear();
    m_current = -1;
    if (!m_table || !m_table->setFilter(dayFilter(m_day))) {
        if (m_table)
            m_env.event(program() + QStringLiteral(" (Historie): ") + m_table->lastError());
        return false;
    }
    m_table->setFiltered(true);
    // The field list must be in place before keepCurrent runs, because valueAt finds a column's
    // position through it.
    m_fields = m_table->fields();
    for (bool ok = m_table->first(); ok; ok = m_table->next())
        m_rows.append({m_table->record()});
    // The first row is the fallback: keepCurrent moves away from it only if the earlier record is
    // still among the rows, for example after signing. After a change of day the first row
    // normally stays current.
    if (!m_rows.isEmpty())
        m_current = 0;
    keepCurrent(keep);
    return true;
}

void MedHistory::keepCurrent(int intnr)
{
    // A negative intnr means that no record was current, and the loop does not run.
    for (int i = 0; intnr >= 0 && i < rowCount(); ++i) {
        if (intnrAt(i) == intnr) {
            m_current = i;
            return;
        }
    }
}

int MedHistory::column(QStringView field) const
{
    return data::indexOfField(m_fields, field);
}

// A row out of range or a field the table lacks gives an empty value instead of an error, so
// callers can pass m_current even when it is -1.
data::Value MedHistory::valueAt(int row, QStringView field) const
{
    const int c = column(field);
    if (row < 0 || row >= rowCount() || c < 0)
        return {};
    return m_rows[row].values.value(c);
}

int MedHistory::intnrAt(int row) const
{
    return intOf(valueAt(row, u"INTNR")).value_or(-1);
}

bool MedHistory::isCancelled(int row) const
{
    return !textOf(valueAt(row, u"STORNOID")).isEmpty();
}

QString MedHistory::displayText(int row, int columnIndex) const
{
    const QList<HistoryColumn> cols = columns();
    // Flag columns return no text here; their state is shown by cellColor alone.
    if (columnIndex < 0 || columnIndex >= cols.size() || cols[columnIndex].markOnly)
        return {};
    const data::Value v = valueAt(row, cols[columnIndex].field);
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QTime:
        return clockText(v.toTime());
    // A date-time field shows only one of its halves: the clock time in the "Zeit" column, the
    // date in any other.
    case QMetaType::QDateTime:
        return cols[columnIndex].field.compare(QLatin1String("Zeit"), Qt::CaseInsensitive) == 0
                   ? clockText(v.toDateTime().time())
                   : v.toDateTime().date().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return textOf(v);
    }
}

QColor MedHistory::cellColor(int row, int columnIndex) const
{
    const QList<HistoryColumn> cols = columns();
    if (columnIndex < 0 || columnIndex >= cols.size() || !cols[columnIndex].markOnly
        || !services::flagOf(valueAt(row, cols[columnIndex].field)))
        return {};
    // Flag columns other than "BTM", such as "BeiBedarf", take the second marker colour.
    return cols[columnIndex].field == QLatin1String("BTM") ? grids::colors::firstMedMarker
                                                           : grids::colors::secondMedMarkerPrepare;
}

QColor MedHistory::rowBackground(int row) const
{
    // Marks preparations whose BestandOK flag is not set. Without stock management the flag has no
    // bearing, and the row keeps its normal background.
    if (m_kind == Kind::Preparation && m_env.stockManaged() && row >= 0 && row < rowCount()
        && !services::flagOf(valueAt(row, u"BestandOK")))
        return grids::colors::secondMedMarkerPrepare;
    return {};
}

// Switching the mode off drops the selection, so targets() goes back to the current row.
void MedHistory::setMultiSelect(bool on)
{
    m_multi = on;
    if (!on)
        m_selected.clear();
}

void MedHistory::click(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    m_current = row;
    if (!m_multi) {
        m_selected.clear();
        return;
    }
    // A second touch takes the row out of the selection, yet it remains the current row.
    if (m_selected.contains(row))
        m_selected.remove(row);
    else
        m_selected.insert(row);
}

bool MedHistory::move(Move where)
{
    if (m_rows.isEmpty())
        return false;
    const int last = rowCount() - 1;
    int to = m_current;
    switch (where) {
    case Move::First: to = 0; break;
    // Prior and Next stop at the ends instead of wrapping. On the last row Next leaves m_current
    // as it is and the result is false, though outside multi-selection the selection is cleared
    // even then.
    case Move::Prior: to = std::max(0, m_current - 1); break;
    case Move::Next: to = std::min(last, m_current + 1); break;
    case Move::Last: to = last; break;
    }
    if (!m_multi)
        m_selected.clear();
    const bool moved = to != m_current;
    m_current = to;
    return moved;
}

QList<int> MedHistory::selectedRows() const
{
    // QSet has no defined order, so the rows are sorted to give grid order.
    QList<int> out(m_selected.cbegin(), m_selected.cend());
    std::sort(out.begin(), out.end());
    return out;
}

QList<int> MedHistory::targets() const
{
    // With rows 2 and 5 selected the result is {2, 5}. A selection of just one row does not count;
    // the current row is taken instead. The list is empty only when there is neither a current row
    // nor a selection of several.
    if (m_selected.size() > 1)
        return selectedRows();
    if (m_current >= 0)
        return {m_current};
    return {};
}

// Judges the row as it was last read, so status() can use it cheaply for the button. signTargets()
// uses it as a first sieve and looks at the signature and cancellation again once the record is
// locked.
bool MedHistory::rowSignable(int row) const
{
    return m_kind == Kind::Preparation && row >= 0 && row < rowCount() && !isCancelled(row)
           && textOf(valueAt(row, u"ErledVon")).isEmpty()
           && (!m_env.stockManaged() || services::flagOf(valueAt(row, u"BestandOK")));
}

MedHistory::Status MedHistory::status(int rightLevel, int cancelLevel) const
{
    Status s;
    // With no current row all buttons stay disabled.
    if (m_current < 0)
        return s;
    const bool cancelled = isCancelled(m_current);
    s.cancelledShown = cancelled;
    s.infoEnabled = cancelled;
    // The cancel right is the other program button's, but a user who may only look at this
    // page is not let change its records through it.
    s.cancelEnabled = !cancelled && cancelLevel > 2 && rightLevel > 2;
    // Levels count from 3 upwards: with rightLevel 2 neither signing nor cancelling is enabled,
    // whatever cancelLevel is.
    s.signEnabled = rightLevel > 2 && rowSignable(m_current);
    s.firstEnabled = s.priorEnabled = m_current > 0;
    s.nextEnabled = s.lastEnabled = m_current < rowCount() - 1;
    return s;
}

int MedHistory::signTargets()
{
    if (m_kind != Kind::Preparation || !m_table || !m_table->isOpen())
        return 0;
    int signedCount = 0;
    QStringList elsewhere;
    QStringList failed;
    // The loop must not reload, because the target row numbers refer to the present m_rows;
    // reload() follows once all targets are done.
    for (int row : targets()) {
        // locate() puts the table on the record, and the reads and the edit below act on that
        // position. A row that is not signable or no longer found is skipped without a message.
        if (!rowSignable(row) || !m_table->locate(QStringLiteral("INTNR"), intnrAt(row)))
            continue;
        const QString name = recordName(textOf(*m_table, u"KBZ"), textOf(*m_table, u"Medikament"));
        if (!m_table->edit()) {
            failed << name + QStringLiteral(": ") + data::DatabaseSession::userText(m_table->lastError());
            continue;
        }
        // As it is now, under the record's lock.
        const QString by = textOf(*m_table, u"ErledVon");
        // Another terminal may have signed or cancelled the record since the rows were read. The
        // edit is given up in both cases, but only a signature found here is reported to the user,
        // with the name of the signer.
        if (!by.isEmpty() || !textOf(*m_table, u"STORNOID").isEmpty()) {
            m_table->cancel();
            if (!by.isEmpty())
                elsewhere << name + QStringLiteral(" (von ") + by + QLatin1Char(')');
            continue;
        }
        if (m_table->setValue(u"ErledVon", m_env.loginName) && m_table->post()) {
            ++signedCount;
        } else {
            // The error text is taken before cancel(), so that it belongs to the failed write. A
            // failure ends only this record; the loop goes on with the next.
            failed << name + QStringLiteral(": ") + data::DatabaseSession::userText(m_table->lastError());
            m_table->cancel();
        }
    }
    // Reloading also clears the selection, and it happens before the messages, so the rows are
    // already current when they appear.
    reload();
    if (m_env.messages && !elsewhere.isEmpty())
        m_env.messages->info(QStringLiteral("Folgende Medikamente wurden inzwischen an einem anderen Computer "
                                            "abgezeichnet und hier nicht noch einmal abgezeichnet:\n")
                                 + elsewhere.join(QLatin1Char('\n')),
                             10000);
    if (m_env.messages && !failed.isEmpty())
        m_env.messages->error(QStringLiteral("Folgende Medikamente konnten nicht abgezeichnet werden:\n")
                                  + failed.join(QLatin1Char('\n')),
                              10000);
    return signedCount;
}

int MedHistory::cancelTargets()
{
    if (!m_table || !m_table->isOpen())
        return 0;
    // The rows are turned into INTNR values up front, as the cancellation works on the table's
    // records and not on grid rows.
    QList<int> intnrs;
    for (int row : targets())
        intnrs << intnrAt(row);
    services::Storno::Environment env;
    env.session = m_env.session;
    env.messages = m_env.messages;
    // The login name and the KZ18 flag are captured by value, so both callbacks keep the state
    // from the start of this cancellation.
    env.loginName = [name = m_env.loginName] { return name; };
    env.kz18 = [kz18 = m_env.kz(18)] { return kz18; };
    env.askReason = m_env.askStornoReason;
    services::Storno storno(env);
    const int cancelled = storno.cancelSelection(*m_table, intnrs, program(), QStringLiteral("ErledVon"));
    reload();
    return cancelled;
}

std::optional<services::Storno::Info> MedHistory::cancellationInfo() const
{
    if (m_current < 0)
        return std::nullopt;
    // A lookup needs only the session and the messages; the login, KZ18 and reason callbacks set
    // in cancelTargets() are left empty.
    services::Storno::Environment env;
    env.session = m_env.session;
    env.messages = m_env.messages;
    return services::Storno(env).GetStornoInfos(textOf(valueAt(m_current, u"STORNOID")));
}

} // namespace trovix::medication
