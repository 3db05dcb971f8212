/*
 * Edits appointment records of one shared table in place, either the logged-in user's own or those
 * of the residents. After open(), the table's cursor is the current appointment: the getters read
 * from it, the setters put that record into edit mode, and post() writes the collected changes.
 * Navigation posts before it moves, so a failed save keeps the cursor on the record. The list
 * shown beside the record is read by running that same cursor through the filtered table, with a
 * cached copy standing in while an edit is pending. Leaving goes through finish(), which saves, or
 * cancel(), which offers to save; both end in close().
 */
#include "calendar/appointmenteditor.h"

#include "calendar/appointmenttable.h"
#include "common/clock.h"
#include "data/fieldfit.h"
#include "data/filter.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "shell/messages.h"
#include "shell/pages.h"
#include "shell/settings/clientsettings.h"

namespace trovix::calendar {

using data::DatabaseSession;

namespace {

// Shared by the editors of both kinds and kept for as long as the process runs. open() copies it
// into m_showAll, so an editor that is already open does not follow later changes to it.
bool g_rememberedShowAll = false;

// Turns a database null into an empty string. The setters for subject and notes go the other way
// and store an empty text as null.
QString textOf(const data::Value &v)
{
    return data::isNull(v) ? QString() : v.toString();
}

} // namespace

AppointmentEditor::AppointmentEditor(Environment env, Kind kind) : m_env(std::move(env)), m_kind(kind) {}

AppointmentEditor::~AppointmentEditor()
{
    close();
}

bool AppointmentEditor::rememberedShowAll()
{
    return g_rememberedShowAll;
}

void AppointmentEditor::setRememberedShowAll(bool on)
{
    g_rememberedShowAll = on;
}

// Takes the clock from the environment when one is set, which lets a caller fix the time, and
// otherwise the global clock.
QDateTime AppointmentEditor::now() const
{
    return (m_env.clock ? *m_env.clock : Clock::instance()).now();
}

QString AppointmentEditor::caption() const
{
    const QString what = m_kind == Kind::User ? QStringLiteral("Eigene Termine")
                                              : QStringLiteral("Termine ") + (m_env.client ? m_env.client->cap(4) : QString());
    return QStringLiteral("Terminverwaltung (") + what + QStringLiteral(") - Benutzer ") + m_env.loginName;
}

QString AppointmentEditor::heading() const
{
    return m_kind == Kind::User
               ? QStringLiteral("Terminverwaltung - Eigene Termine")
               : QStringLiteral("Terminverwaltung - Termine ") + (m_env.client ? m_env.client->cap(4) : QString());
}

QString AppointmentEditor::listLabel() const
{
    return m_showAll ? QStringLiteral(" Historie (alle)") : QStringLiteral(" Historie (nur nicht erledigte)");
}

QStringList AppointmentEditor::columns() const
{
    QStringList c = {QStringLiteral("Datum"), QStringLiteral("Uhrzeit"), QStringLiteral("Betreff")};
    // The resident column exists only in the residents' list, so callers must not assume a fixed
    // column count.
    if (m_kind == Kind::Resident)
        c << (m_env.client ? m_env.client->cap(9) : QStringLiteral("Betreuter"));
    return c;
}

QString AppointmentEditor::residentButtonCaption() const
{
    return (m_env.client ? m_env.client->cap(7) : QStringLiteral("Betreuten")) + QStringLiteral(" auswählen");
}

// Engine errors are turned into user wording first. Without a message object or with an empty
// error nothing is shown, so callers still have to return their own failure.
void AppointmentEditor::report(const QString &engineError) const
{
    if (m_env.messages && !engineError.isEmpty())
        m_env.messages->error(DatabaseSession::userText(engineError));
}

// The user's list is limited to the login name, while the residents' list holds the appointments
// of all residents whoever entered them. With kind Resident and m_showAll off the result is:
// ART='B' and not ERLEDIGT.
QString AppointmentEditor::filter() const
{
    QString f = m_kind == Kind::User
                    ? QStringLiteral("ART='U' and UserKuerzel=") + data::quotedFilterText(m_env.loginName)
                    : QStringLiteral("ART='B'");
    if (!m_showAll)
        f += QStringLiteral(" and not ERLEDIGT");
    return f;
}

bool AppointmentEditor::applyFilter()
{
    if (!m_table->setFilter(filter())) {
        report(m_table->lastError());
        return false;
    }
    m_table->setFiltered(true);
    // The first appointment that is not done.
    for (bool more = m_table->first(); more; more = m_table->next()) {
        if (!done())
            break;
    }
    // Reaching the end means that every listed appointment is done, or that the list is empty; the
    // cursor then goes back to the top instead of staying behind the last row.
    if (m_table->eof())
        m_table->first();
    // Called for its side effect: it refreshes m_rows, which stands in for the list once an edit
    // begins. The cursor position found above survives the call.
    rows();
    return true;
}

bool AppointmentEditor::open()
{
    if (m_table)
        return true;
    // Checked before opening so that a missing file gets its own message, distinct from that of a
    // table that exists but cannot be opened.
    if (!m_env.session
        || !data::PxTable::exists(m_env.session->folder(DatabaseSession::Folder::Client), appointments::fileName())) {
        if (m_env.messages)
            m_env.messages->warning(DatabaseSession::missingFileText(appointments::contentName()));
        return false;
    }
    DatabaseSession::Opened opened =
        m_env.session->openTable(DatabaseSession::Folder::Client, appointments::fileName(), appointments::contentName());
    if (!opened) {
        if (m_env.messages)
            m_env.messages->warning(opened.message);
        return false;
    }
    m_table = opened.table;
    // The index has to be added before it can be selected by name, and it is selected before the
    // filter runs because it sets the order in which the first open appointment is searched.
    m_table->addIndex(appointments::editorIndexName(), appointments::editorIndexFields());
    m_table->setIndexName(appointments::editorIndexName());
    m_showAll = g_rememberedShowAll;
    if (!applyFilter()) {
        // isOpen() tests just the pointer, so a table without a working filter must not stay
        // behind.
        m_table.reset();
        return false;
    }
    return true;
}

// Drops unsaved changes without asking; whoever wants them kept must call post() first, as
// finish() does. A second call does nothing, so the destructor can follow an explicit close().
void AppointmentEditor::close()
{
    if (!m_table)
        return;
    if (pending())
        m_table->cancel();
    m_table->close();
    m_table.reset();
}

void AppointmentEditor::setShowAll(bool on)
{
    // Stored before the early return, because another editor may have changed the remembered value
    // while this one already shows the wanted state.
    g_rememberedShowAll = on;
    if (m_showAll == on)
        return;
    m_showAll = on;
    // The record has to leave edit mode before the filter is rebuilt, since applyFilter() moves
    // the cursor.
    if (m_table && (!pending() || post()))
        applyFilter();
}

// Although const, this moves the table's cursor through all filtered rows and then returns it to
// where it was.
QList<AppointmentEditor::Row> AppointmentEditor::rows() const
{
    QList<Row> out;
    if (!m_table)
        return out;
    // While a record is being edited the cursor stays on it: the list as it was before.
    if (pending())
        return m_rows;
    // The record is remembered by its key, as the loop below leaves the cursor behind the last
    // row.
    const data::Value keep = m_table->value(u"INTNR");
    for (bool more = m_table->first(); more; more = m_table->next()) {
        Row r;
        r.intnr = m_table->value(u"INTNR").toInt();
        r.datum = m_table->value(u"Datum").toDate();
        r.uhrzeit = m_table->value(u"Uhrzeit").toTime();
        r.betreff = textOf(m_table->value(u"BETREFF"));
        r.resident = textOf(m_table->value(u"BTRKBZ"));
        r.erledigt = m_table->value(u"Erledigt").toBool();
        out << r;
    }
    if (!data::isNull(keep))
        m_table->locate(QStringLiteral("INTNR"), keep);
    m_rows = out;
    return out;
}

int AppointmentEditor::current() const
{
    if (!m_table || m_table->isEmpty())
        return -1;
    return int(m_table->recNo());
}

bool AppointmentEditor::setCurrent(int index)
{
    if (!m_table || (pending() && !post()))
        return false;
    return m_table->setRecNo(index);
}

// These four post pending changes first and do not move when that fails. Without a table pending()
// is false, so the check of m_table is what makes them return false.
bool AppointmentEditor::first() { return (!pending() || post()) && m_table && m_table->first(); }
bool AppointmentEditor::prior() { return (!pending() || post()) && m_table && m_table->prior(); }
bool AppointmentEditor::next() { return (!pending() || post()) && m_table && m_table->next(); }
bool AppointmentEditor::last() { return (!pending() || post()) && m_table && m_table->last(); }

QDate AppointmentEditor::date() const { return m_table ? m_table->value(u"Datum").toDate() : QDate(); }
QTime AppointmentEditor::time() const { return m_table ? m_table->value(u"Uhrzeit").toTime() : QTime(); }
QString AppointmentEditor::subject() const { return m_table ? textOf(m_table->value(u"BETREFF")) : QString(); }
QString AppointmentEditor::notes() const { return m_table ? textOf(m_table->value(u"LangText")) : QString(); }
bool AppointmentEditor::done() const { return m_table && m_table->value(u"Erledigt").toBool(); }
bool AppointmentEditor::released() const
{
    return m_table && m_table->value(u"BNR").toInt() == appointments::kReleased;
}
// BNR has two uses: the resident's number in a resident appointment, the release mark in a user's
// own. A null gives -1, which setResident() refuses as a number.
int AppointmentEditor::residentNumber() const
{
    const data::Value v = m_table ? m_table->value(u"BNR") : data::Value();
    return data::isNull(v) ? -1 : v.toInt();
}
QString AppointmentEditor::residentKbz() const { return m_table ? textOf(m_table->value(u"BTRKBZ")) : QString(); }
QString AppointmentEditor::createdBy() const { return m_table ? textOf(m_table->value(u"Kuerzel")) : QString(); }
QString AppointmentEditor::createdAt() const
{
    const QDateTime at = m_table ? m_table->value(u"Angelegt_Am_Um").toDateTime() : QDateTime();
    return at.isValid() ? at.toString(QStringLiteral("dd.MM.yyyy hh:mm")) : QString();
}

bool AppointmentEditor::pending() const
{
    return m_table && (m_table->state() == data::Dataset::State::Edit || m_table->state() == data::Dataset::State::Insert);
}

// An edit that is already open is reused, so several setters in a row collect their changes in one
// record until post() or a cancel.
bool AppointmentEditor::beginEdit()
{
    if (!m_table || m_table->isEmpty())
        return false;
    if (pending())
        return true;
    if (!m_table->edit()) {
        report(m_table->lastError());
        return false;
    }
    return true;
}

bool AppointmentEditor::set(const QString &field, const QVariant &value)
{
    if (!beginEdit())
        return false;
    if (!m_table->setValue(field, value)) {
        report(m_table->lastError());
        return false;
    }
    return true;
}

// Runs before set(), so a rejected text neither opens an edit nor changes the field. Without a
// table it finds no problem and leaves the refusal to set().
bool AppointmentEditor::checkText(const QString &field, const QString &text, const QString &what, int maxChars)
{
    const QString problem = m_table ? data::fieldProblem(*m_table, field, text, what, maxChars) : QString();
    if (problem.isEmpty())
        return true;
    if (m_env.messages)
        m_env.messages->warning(problem + QStringLiteral(" Der Text wurde nicht übernommen."));
    return false;
}

bool AppointmentEditor::setDate(const QDate &date) { return date.isValid() && set(QStringLiteral("Datum"), date); }
bool AppointmentEditor::setTime(const QTime &time)
{
    // Seconds are cut off: 14:35:48 is stored as 14:35:00.
    return time.isValid() && set(QStringLiteral("Uhrzeit"), QTime(time.hour(), time.minute()));
}
bool AppointmentEditor::setSubject(const QString &subject)
{
    return checkText(QStringLiteral("BETREFF"), subject, QStringLiteral("Der Betreff"), -1)
           && set(QStringLiteral("BETREFF"), subject.isEmpty() ? QVariant() : QVariant(subject));
}
bool AppointmentEditor::setNotes(const QString &notes)
{
    return checkText(QStringLiteral("LangText"), notes, QStringLiteral("Die Notiz zum Termin"), kMaxNotesBytes)
           && set(QStringLiteral("LangText"), notes.isEmpty() ? QVariant() : QVariant(notes));
}
bool AppointmentEditor::setDone(bool done) { return set(QStringLiteral("Erledigt"), done); }
bool AppointmentEditor::setReleased(bool released)
{
    return m_kind == Kind::User
           && set(QStringLiteral("BNR"), released ? appointments::kReleased : appointments::kNotReleased);
}
bool AppointmentEditor::setResident(int intnr, const QString &kbz)
{
    if (m_kind != Kind::Resident || intnr < 0)
        return false;
    // Tested before either field is written, so that a name that does not fit cannot leave the new
    // number beside the old name.
    if (!checkText(QStringLiteral("BTRKBZ"), kbz, QStringLiteral("Die Bezeichnung der Person"), -1))
        return false;
    return set(QStringLiteral("BNR"), intnr) && set(QStringLiteral("BTRKBZ"), kbz);
}

// With nothing pending this counts as success, which lets callers use it as a plain precondition.
// After a failure the record stays in edit mode with what was typed.
bool AppointmentEditor::post()
{
    if (!pending())
        return true;
    if (m_table->post()) {
        rows();
        return true;
    }
    report(m_table->lastError());
    return false;
}

bool AppointmentEditor::newAppointment()
{
    if (!m_table)
        return false;
    if (pending()) {
        // With no way to ask, the changes are simply saved. The second call finds nothing pending,
        // so the recursion ends after one step.
        if (!m_env.messages)
            return post() && newAppointment();
        QString error;
        if (shell::resolvePendingChanges(*m_env.messages, {m_table.get()}, &error) == shell::PendingChanges::SaveFailed) {
            report(error);
            return false;
        }
    }
    const int key = m_table->fieldIndex(u"INTNR");
    // A key is worked out here only if INTNR exists and the engine does not number it by itself.
    const bool drawKey = key >= 0 && m_table->fields().at(key).type != data::FieldType::AutoInc;
    // Read once, so that the date and time fields of the record agree even if midnight passes
    // during the retries.
    const QDateTime at = now();
    for (int attempt = 0; attempt < 5; ++attempt) {
        int next = 1;
        if (drawKey) {
            // Finds the highest key plus one: keys 3 and 7 give 8, an empty table gives 1. The
            // scan does not use m_table, whose filter hides other users' and possibly done
            // appointments that hold keys too.
            m_env.session->lookup(
                DatabaseSession::Folder::Client, appointments::fileName(),
                [&next](data::PxTable &t) {
                    for (bool more = t.first(); more; more = t.next())
                        next = std::max(next, t.value(u"INTNR").toInt() + 1);
                },
                nullptr, {}, DatabaseSession::Access::ReadOnly);
        }
        bool ok = m_table->append();
        // Fields the table lacks are skipped. After the first failure the remaining calls do
        // nothing, and the post below is not attempted.
        auto put = [&](QStringView field, const QVariant &v) {
            if (ok && m_table->hasField(field))
                ok = m_table->setValue(field, v);
        };
        if (drawKey)
            put(u"INTNR", next);
        put(u"ART", m_kind == Kind::User ? appointments::userKind() : appointments::residentKind());
        // For a resident appointment BNR is not set here; the resident is chosen afterwards
        // through setResident().
        if (m_kind == Kind::User)
            put(u"BNR", appointments::kNotReleased);
        put(u"UserKuerzel", m_env.loginName);
        put(u"Kuerzel", m_env.loginName);
        put(u"Erledigt", false);
        put(u"Angelegt_Am_Um", QDateTime(at.date(), QTime(at.time().hour(), at.time().minute(), at.time().second())));
        put(u"Datum", at.date());
        put(u"Uhrzeit", QTime(at.time().hour(), at.time().minute()));
        if (ok && m_table->post()) {
            rows();
            return true;
        }
        // Read before cancel(), so that the text belongs to the step that failed.
        const QString why = m_table->lastError();
        m_table->cancel();
        // Another terminal can take the same number between the scan and the post. Only that case
        // is worth another round, which scans again for a fresh key; other errors are reported at
        // once.
        if (!drawKey || !why.contains(QLatin1String("key violation"))) {
            report(why);
            return false;
        }
    }
    return false;
}

bool AppointmentEditor::remove()
{
    // Without a message object the question cannot be asked, so nothing is deleted.
    if (!m_table || m_table->isEmpty() || !m_env.messages)
        return false;
    if (m_env.messages->question(deleteQuestion(), shell::ResultNo) != shell::ResultYes)
        return false;
    // Done after the answer, so that a No leaves the open edit untouched.
    if (pending())
        m_table->cancel();
    if (!m_table->remove()) {
        report(m_table->lastError());
        return false;
    }
    rows();
    return true;
}

bool AppointmentEditor::finish()
{
    if (!post())
        return false;
    close();
    return true;
}

// Only a failed save keeps the editor open. Without a message object no question is asked, and
// close() discards what is pending.
bool AppointmentEditor::cancel()
{
    if (pending() && m_env.messages) {
        QString error;
        if (shell::resolvePendingChanges(*m_env.messages, {m_table.get()}, &error) == shell::PendingChanges::SaveFailed) {
            report(error);
            return false;        // what was typed stays in the editor
        }
    }
    close();
    return true;
}

} // namespace trovix::calendar
