/*
 * Gives the overview's sections their common access to tables, residents and the output document.
 * A section calls scan with a filter and a visitor; the visitor reads fields through date, text,
 * integer and logical, and hands its result to add. Problems met on the way become notes in the
 * document, so one unreadable table costs its section and not the whole overview. loadResidents
 * must run before sections that ask for residents, because atStation, stationResidents and kbz
 * answer from the two hashes it fills.
 */
#include "calendar/overviewcontext.h"

#include "calendar/attendancetable.h"
#include "calendar/calendardates.h"
#include "data/paradox/pxtable.h"
#include "shell/settings/clientsettings.h"

#include <algorithm>

namespace trovix::calendar::overview {

using data::DatabaseSession;

// Without client settings the caption comes from a default-constructed ClientSettings.
QString Context::cap(int number) const
{
    return client ? client->cap(number) : shell::ClientSettings().cap(number);
}

bool Context::atStation(int intnr) const
{
    const auto it = active.constFind(intnr);
    if (it == active.constEnd())
        return false;
    bool numeric = false;
    const int inr = stationInr.toInt(&numeric);
    // Station 0 matches wherever the terminal stands. If stationInr is not a number, those
    // residents are the sole matches; with "3" the residents of station 3 join them.
    return it->station == 0 || (numeric && it->station == inr);
}

QList<int> Context::stationResidents() const
{
    QList<int> out;
    for (auto it = active.cbegin(); it != active.cend(); ++it) {
        if (atStation(it.key()))
            out << it.key();
    }
    // A QHash has no dependable order, so without sorting the sections could list residents
    // differently from run to run.
    std::sort(out.begin(), out.end());
    return out;
}

QString Context::kbz(int intnr) const
{
    // An unknown number gives an empty string, not an error.
    return anyKbz.value(intnr);
}

// The table is opened read-only and is valid just inside the callback, so a visitor must copy what
// it wants to keep. The visitor runs synchronously, which lets callers capture locals by
// reference.
bool Context::scan(DatabaseSession::Folder folder, const QString &file, const QString &filter,
                   const std::function<void(const data::PxTable &)> &visit)
{
    if (!session || !data::PxTable::exists(session->folder(folder), file))
        return false;
    // lookup reports whether the table could be opened. A refused filter happens inside the
    // callback and needs this flag to reach the caller.
    bool ok = true;
    QString message;
    const bool opened = session->lookup(
        folder, file,
        [&](data::PxTable &t) {
            if (!filter.isEmpty()) {
                if (!t.setFilter(filter)) {
                    note(QStringLiteral("Die Tabelle %1 passt nicht zu dieser Übersicht (%2); ihr Abschnitt fehlt.")
                             .arg(file, t.lastError()));
                    ok = false;
                    return;
                }
                t.setFiltered(true);
            }
            for (bool more = t.first(); more; more = t.next())
                visit(t);
        },
        &message, file, DatabaseSession::Access::ReadOnly);
    if (!opened) {
        note(message);
        return false;
    }
    return ok;
}

QDate Context::date(const data::PxTable &t, const QString &field, const QString &file)
{
    bool bad = false;
    // sensibleDate flags a damaged value through `bad`. The document drops repeated notes, so many
    // bad records in one field give a single line.
    const QDate d = sensibleDate(t.value(field), &bad);
    if (bad)
        note(QStringLiteral("In der Tabelle %1 steht im Feld %2 ein ungültiges Datum; dieser Eintrag wurde "
                            "übersprungen.").arg(file, field));
    return d;
}

QString Context::text(const data::PxTable &t, const QString &field) const
{
    return textOfValue(t.value(field)).trimmed();
}

int Context::integer(const data::PxTable &t, const QString &field, int fallback) const
{
    const data::Value v = t.value(field);
    bool ok = false;
    // For a null field `ok` stays false, so null and text that is no number both end in the
    // fallback.
    const int n = data::isNull(v) ? 0 : v.toInt(&ok);
    return ok ? n : fallback;
}

bool Context::logical(const data::PxTable &t, const QString &field) const
{
    const data::Value v = t.value(field);
    return !data::isNull(v) && v.toBool();
}

void Context::add(const QString &heading, const QString &text, bool red, const QDate &d, const QTime &time)
{
    // Entries without a time count as midnight and so come before the timed ones of the same day.
    if (document)
        document->add(heading, text, red, QDateTime(d, time.isValid() ? time : QTime(0, 0)));
}

void Context::note(const QString &text)
{
    if (document)
        document->note(text);
}

QString filterDate(const QDate &date)
{
    return QLatin1Char('\'') + dayText(date) + QLatin1Char('\'');
}

QString dayText(const QDate &date)
{
    return calendar::dateText(date);
}

QString timeText(const data::Value &value)
{
    if (data::isNull(value))
        return {};
    if (value.typeId() == QMetaType::QTime)
        return value.toTime().toString(QStringLiteral("hh:mm"));
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().time().toString(QStringLiteral("hh:mm"));
    return value.toString().left(5);
}

bool notCancelled(const data::Value &mark)
{
    if (data::isNull(mark))
        return true;
    const QString t = mark.toString().trimmed();
    if (t.isEmpty())
        return true;
    bool ok = false;
    const double n = t.toDouble(&ok);
    // A mark that is text but not a number counts as cancelled. "0" and "0.5" pass as not
    // cancelled, "1" and "x" do not.
    return ok && n < 1;
}

void loadResidents(Context &c)
{
    // Emptied first so that a second run does not keep residents who have since gone. If the scan
    // fails, both stay empty.
    c.active.clear();
    c.anyKbz.clear();
    c.scan(DatabaseSession::Folder::Client, residentsFileName(), {}, [&c](const data::PxTable &t) {
        const int intnr = c.integer(t, QStringLiteral("INTNR"));
        if (intnr < 0)
            return;
        const QString kbz = c.text(t, QStringLiteral("KBZ"));
        // Stored before the AKTIV test, so that kbz() can still name residents who are no longer
        // active.
        c.anyKbz.insert(intnr, kbz);
        if (!c.logical(t, QStringLiteral("AKTIV")))
            return;
        // An unreadable STATION falls back to 0, which atStation treats as every station.
        c.active.insert(intnr, {intnr, kbz, c.text(t, QStringLiteral("NAME")), c.text(t, QStringLiteral("VORNAME")),
                                c.integer(t, QStringLiteral("STATION"), 0)});
    });
}

} // namespace trovix::calendar::overview
