// The overview's sections from the appointment table GP_Termine.
#include "calendar/appointmenttable.h"
#include "calendar/overviewcontext.h"

#include "data/filter.h"
#include "data/paradox/pxtable.h"

namespace trovix::calendar::overview {

using data::DatabaseSession;

namespace {

// Only the due window is read: the table holds years of appointments.
QString dueRange(const Context &c)
{
    // The text opens with " and ", so it has to follow another condition. Both ends belong to the
    // window: with today 01.03.2024 and aheadDays 7 it gives Datum >= '01.03.2024' and Datum <=
    // '08.03.2024'.
    return QStringLiteral(" and Datum >= ") + filterDate(c.today())
           + QStringLiteral(" and Datum <= ") + filterDate(c.today().addDays(c.window.aheadDays));
}

// Gives the time for sorting, whichever type the field delivers. Text that is no time yields an
// invalid QTime, which Context::add turns into midnight.
QTime timeOf(const data::Value &v)
{
    if (v.typeId() == QMetaType::QTime)
        return v.toTime();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().time();
    // Cutting to five characters drops seconds: "09:30:00" parses as "09:30".
    return QTime::fromString(v.toString().left(5), QStringLiteral("hh:mm"));
}

// Datum + two blanks + time + two blanks + Betreff, and its place in the section.
struct When {
    QDate date;
    QTime time;
    QString text;
};

// Tests the window again on the decoded date, because the filter works on the raw field. Reading
// through c.date also leaves a note when the value is damaged.
std::optional<When> dueAppointment(Context &c, const data::PxTable &t)
{
    const QDate d = c.date(t, QStringLiteral("Datum"), appointments::fileName());
    if (!c.window.due(d))
        return std::nullopt;
    const data::Value time = t.value(u"Uhrzeit");
    return When{d, timeOf(time),
                dayText(d) + QStringLiteral("  ") + timeText(time) + QStringLiteral("  ") + c.text(t, QStringLiteral("BETREFF"))};
}

// Shared by the three sections below. The caller's filter must not be empty, since dueRange is
// appended to it.
bool readAppointments(Context &c, const QString &filter, const std::function<void(const data::PxTable &)> &visit)
{
    // Context::scan skips a missing table silently, so its absence is reported here. The three
    // sections report the same text, and the document keeps it once.
    if (!c.session
        || !data::PxTable::exists(c.session->folder(DatabaseSession::Folder::Client), appointments::fileName())) {
        c.note(DatabaseSession::missingFileText(appointments::contentName()));
        return false;
    }
    return c.scan(DatabaseSession::Folder::Client, appointments::fileName(), filter + dueRange(c), visit);
}

} // namespace

void ownAppointments(Context &c)
{
    // The login name goes through quotedFilterText because it becomes a constant inside the filter
    // expression.
    const QString filter = QStringLiteral("ART='U' and UserKuerzel=") + data::quotedFilterText(c.loginName)
                           + QStringLiteral(" and Erledigt<>'True'");
    readAppointments(c, filter, [&c](const data::PxTable &t) {
        if (const std::optional<When> w = dueAppointment(c, t))
            c.add(QStringLiteral("Eigene Termine"), w->text, false, w->date, w->time);
    });
}

void releasedAppointments(Context &c)
{
    // Listed for the others even when its owner has marked it done.
    const QString filter = QStringLiteral("ART='U' and UserKuerzel<>'' and UserKuerzel<>")
                           + data::quotedFilterText(c.loginName) + QStringLiteral(" and BNR=-9999");
    readAppointments(c, filter, [&c](const data::PxTable &t) {
        if (const std::optional<When> w = dueAppointment(c, t))
            c.add(QStringLiteral("Termine anderer Benutzer"),
                  QStringLiteral("Termin des Benutzers ") + c.text(t, QStringLiteral("UserKuerzel")) + QStringLiteral(" -> ")
                      + w->text,
                  false, w->date, w->time);
    });
}

void residentAppointments(Context &c)
{
    const QString heading = QStringLiteral("Termine ") + c.cap(4);
    // Unlike the two sections above, this one also depends on c.active, so loadResidents has to
    // run first.
    readAppointments(c, QStringLiteral("ART='B' and Erledigt<>'True'"), [&](const data::PxTable &t) {
        const int bnr = c.integer(t, QStringLiteral("BNR"));
        // A negative BNR stands for no resident: integer() returns -1 for an unreadable field, and
        // released appointments carry -9999.
        if (bnr < 0 || data::isNull(t.value(u"BNR")) || !c.isActive(bnr))
            return;
        if (const std::optional<When> w = dueAppointment(c, t))
            c.add(heading, c.text(t, QStringLiteral("BTRKBZ")) + QStringLiteral("   ") + w->text, false, w->date, w->time);
    });
}

} // namespace trovix::calendar::overview
