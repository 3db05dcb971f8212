/*
 * Holds the attendance calendar of one resident for one month, from opening the tables to writing
 * the changed codes. open() loads the holiday rules and forms, makes sure that the month record
 * exists and draws it; toggle() then marks cells and enterCode() writes a code into the days
 * behind them. The table's current record is the shared state: code() reads from it, enterCode()
 * holds it in edit, and save() or discard() ends that edit. The drawing is a copy of that record,
 * so each change to the record has to be followed by redraw().
 */
#include "calendar/attendancesheet.h"

#include "calendar/calendardates.h"
#include "calendar/presence.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "shell/messages.h"
#include "shell/pages.h"

#include <algorithm>

namespace trovix::calendar {

AttendanceSheet::AttendanceSheet(Environment environment) : m_env(std::move(environment)) {}

AttendanceSheet::~AttendanceSheet() = default;

QString AttendanceSheet::residentsTerm() const
{
    return m_env.residentsTerm ? m_env.residentsTerm() : QStringLiteral("Betreute");
}

bool AttendanceSheet::open(const CalendarResident &resident, const QDate &today)
{
    // Another resident while the page is open: what was entered for the one before is
    // kept. When it cannot be written the page stays with him, so nothing is lost.
    if (hasPendingChanges() && !m_table->post()) {
        if (m_env.messages)
            m_env.messages->error(nurseText(m_table->lastError()));
        return false;
    }
    close();
    // Set before openTables(), which filters the table by this resident's number.
    m_resident = resident;
    if (resident.intnr < 0 || !today.isValid() || !m_env.presence)
        return false;
    // openTables() can succeed and still leave m_canDraw false when the holiday or forms tables
    // are missing; the attendance table is then open already and has to be closed again.
    if (!openTables() || !m_canDraw) {
        close();
        return false;
    }
    m_year = today.year();
    m_month = today.month();
    // The holidays must be built first, because creating the month's record takes them into
    // account.
    m_holidays.build(m_year, m_systemRules, m_userRules);
    QString error;
    const EnsureResult ensured = ensureMonthRecord(*m_table, m_env.presence->periods(), m_holidays, resident.intnr,
                                                   resident.codes, m_year, m_month, &error);
    if (ensured == EnsureResult::Failed && m_env.messages)
        m_env.messages->error(nurseText(error));
    // Only a failure is reported above; a resident who does not live here in this month closes the
    // page without a message.
    if (ensured == EnsureResult::Failed || ensured == EnsureResult::NotResident) {
        close();
        return false;
    }
    // Must precede redraw(), since code() returns empty text while nothing is shown and the month
    // would be drawn without its codes.
    m_shown = true;
    clearSelection();
    redraw();
    return true;
}

// The nurse reads what went wrong in German; the engine's own text goes to the event log.
QString AttendanceSheet::nurseText(const QString &engineError) const
{
    if (m_env.writeEvent)
        m_env.writeEvent(QStringLiteral("An- und Abwesenheiten: ") + engineError);
    return data::DatabaseSession::userText(engineError);
}

// Opens the attendance table, narrowed to the resident, and reads the holiday rules and forms into
// memory. False means that the attendance table itself could not be opened; the other tables
// report through m_canDraw, so that the user hears of each missing one in a single attempt.
bool AttendanceSheet::openTables()
{
    using data::DatabaseSession;
    // A missing attendance table is shown as an error, the missing side tables as warnings.
    auto say = [this](const QString &content, bool error) {
        if (!m_env.messages)
            return;
        const QString text = DatabaseSession::missingFileText(content);
        error ? m_env.messages->error(text) : m_env.messages->warning(text);
    };
    if (!m_env.session)
        return false;

    // On the session's list, so that logout closes it with the edit it may hold.
    DatabaseSession::Opened opened =
        m_env.session->openTable(DatabaseSession::Folder::Client, anwesen::fileName(),
                                 QStringLiteral("Anwesenheit ") + residentsTerm());
    if (!opened) {
        if (opened.missing)
            say(QStringLiteral("Anwesenheit ") + residentsTerm(), true);
        else if (m_env.messages)
            m_env.messages->error(opened.message);
        return false;
    }
    m_table = std::move(opened.table);
    m_table->addIndex(anwesen::indexName(), {QStringLiteral("JAHR"), QStringLiteral("Monatszahl")});
    m_table->setIndexName(anwesen::indexName());
    // With the filter on, moving through the table meets only this resident's months.
    m_table->setFilter(QStringLiteral("BNR=%1").arg(m_resident.intnr));
    m_table->setFiltered(true);

    m_canDraw = true;
    m_systemRules.clear();
    m_userRules.clear();
    const QString folder = m_env.session->folder(DatabaseSession::Folder::Client);
    // Both holiday tables must exist, the system's and the user's own; with either one missing the
    // calendar is not drawn.
    if (data::PxTable::exists(folder, systemHolidaysFileName()) && data::PxTable::exists(folder, userHolidaysFileName())) {
        for (auto [file, rules] : {std::pair{systemHolidaysFileName(), &m_systemRules},
                                   std::pair{userHolidaysFileName(), &m_userRules}}) {
            // The rules pointer is captured under a new name because a structured binding cannot
            // be captured directly before C++20.
            m_env.session->lookup(DatabaseSession::Folder::Client, file,
                                  [rules = rules](data::PxTable &table) { *rules = readHolidayRules(table); }, nullptr,
                                  {}, DatabaseSession::Access::ReadOnly);
        }
    } else {
        say(QStringLiteral("Systemkalender"), false);
        m_canDraw = false;
    }
    m_forms.clear();
    if (!m_env.session->lookup(DatabaseSession::Folder::Client, formsFileName(),
                               [this](data::PxTable &table) { readForms(table); }, nullptr, {},
                               DatabaseSession::Access::ReadOnly)) {
        say(QStringLiteral("Anwesenheitsformen"), false);
        m_canDraw = false;
    }
    return true;
}

void AttendanceSheet::readForms(data::PxTable &table)
{
    // Column positions are looked up once before the loop. Without KBZ or KalPos no form is kept;
    // without Name the forms are kept with an empty name.
    const int kbz = table.fieldIndex(u"KBZ");
    const int name = table.fieldIndex(u"Name");
    const int kalPos = table.fieldIndex(u"KalPos");
    for (bool ok = table.first(); ok && !table.eof(); ok = table.next()) {
        const QString code = kbz >= 0 ? textOfValue(table.value(kbz)).trimmed() : QString();
        // The calendar knows only the forms it offers ("KalPos"): a day with another
        // code is shown as undetermined.
        if (code.isEmpty() || kalPos < 0 || !table.value(kalPos).toBool())
            continue;
        m_forms.append({code, name >= 0 ? textOfValue(table.value(name)) : QString(),
                        kalPos >= 0 && table.value(kalPos).toBool()});
    }
}

// Can be called at any time, also when nothing is open. The resident, the forms and the holiday
// rules stay in memory until the next open() replaces them.
void AttendanceSheet::close()
{
    if (m_table) {
        // The edit is cancelled explicitly, so closing does not depend on what the table does with
        // an open one. Callers that want the changes kept must post first, as open() does.
        if (m_table->state() == data::Dataset::State::Edit || m_table->state() == data::Dataset::State::Insert)
            m_table->cancel();
        m_table->close();
        m_table.reset();
    }
    m_shown = false;
    m_view = MonthView();
    m_holidays.clear();
    clearSelection();
}

// Reads the record on which the table stands, so nothing may move the table while the calendar is
// shown. A day outside 1 to 31 gives empty text.
QString AttendanceSheet::code(int day) const
{
    if (!m_table || !m_shown || day < 1 || day > 31)
        return {};
    return textOfValue(m_table->value(anwesen::dayField(day))).trimmed();
}

void AttendanceSheet::redraw()
{
    QList<QString> codes;
    // All 31 day fields are read whatever the month's length, so position 0 is day 1 throughout.
    for (int day = 1; day <= 31; ++day)
        codes.append(code(day));
    // The holiday list follows the year shown each time the calendar is drawn.
    m_holidays.build(m_year, m_systemRules, m_userRules);
    m_view = drawMonth(m_year, m_month, codes, m_forms, m_holidays, m_env.presence->periods(), m_resident.intnr,
                       m_resident.codes);
}

void AttendanceSheet::toggle(int cell)
{
    // Hidden cells are refused here, so a touch on an empty corner of the grid does not select a
    // day.
    if (!m_shown || cell < 0 || cell >= MonthView::kCells || !m_view.cells[size_t(cell)].visible)
        return;
    m_selected[size_t(cell)] = !m_selected[size_t(cell)];
}

QList<int> AttendanceSheet::selectedDays() const
{
    QList<int> days;
    for (int i = 0; i < MonthView::kCells; ++i) {
        // Visibility is tested again because the drawing can change after a cell was marked. The
        // days come out in the order of the cells.
        if (m_selected[size_t(i)] && m_view.cells[size_t(i)].visible)
            days.append(m_view.cells[size_t(i)].day);
    }
    return days;
}

void AttendanceSheet::clearSelection()
{
    m_selected.fill(false);
}

bool AttendanceSheet::mayEnterCodes(int rightLevel) const
{
    // Level 3 is the lowest that may enter codes.
    return m_shown && rightLevel > 2 && !selectedDays().isEmpty();
}

QList<AttendanceForm> AttendanceSheet::calendarForms() const
{
    QList<AttendanceForm> out;
    for (const AttendanceForm &f : m_forms) {
        if (f.kalPos)
            out.append(f);
    }
    // A stable sort keeps forms with the same code in the order of the table.
    std::stable_sort(out.begin(), out.end(),
                     [](const AttendanceForm &a, const AttendanceForm &b) { return a.kbz < b.kbz; });
    return out;
}

// Writes the code into the open record only; nothing reaches the file before save() posts it.
bool AttendanceSheet::enterCode(const QString &code, QString *error)
{
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (!m_shown || !m_table)
        return fail(QStringLiteral("no calendar is shown"));
    const QList<int> days = selectedDays();
    // No selection is not an error: the record is not even put into edit, so no pending change
    // arises.
    if (days.isEmpty())
        return true;
    // A record already in edit is used further, so several codes entered in a row are saved or
    // dropped together.
    if (m_table->state() != data::Dataset::State::Edit && !m_table->edit())
        return fail(nurseText(m_table->lastError()));
    // With the usual width of 4, a code ABCDE is stored as ABCD.
    const QString cut = cutCode(code, anwesen::dayFieldWidth(*m_table));
    for (int day : days) {
        // An empty code clears the day by storing a null value instead of an empty text.
        if (!m_table->setValue(anwesen::dayField(day), cut.isEmpty() ? data::Value() : data::Value(cut)))
            return fail(nurseText(m_table->lastError()));
    }
    clearSelection();
    redraw();
    return true;
}

bool AttendanceSheet::hasPendingChanges() const
{
    return m_table && m_table->state() == data::Dataset::State::Edit;
}

// Without pending changes this succeeds at once, so the page may call it whether or not a code was
// entered.
bool AttendanceSheet::save(QString *error)
{
    if (!hasPendingChanges())
        return true;
    if (m_table->post())
        return true;
    if (error)
        *error = nurseText(m_table->lastError());
    return false;
}

bool AttendanceSheet::discard()
{
    if (!hasPendingChanges())
        return true;
    // With nobody to ask, the changes are dropped.
    if (!m_env.messages) {
        m_table->cancel();
        return true;
    }
    QString error;
    // Saved and dropped changes both count as done; only a failed save holds the page open.
    if (shell::resolvePendingChanges(*m_env.messages, {m_table.get()}, &error) != shell::PendingChanges::SaveFailed)
        return true;
    m_env.messages->error(nurseText(error));
    return false;
}

} // namespace trovix::calendar
