// The overview's sections from the station's care documents: re-check dates of the
// assessments and plans, approvals of protective measures, the last bowel movement.
#include "calendar/overviewcontext.h"

#include "data/paradox/pxtable.h"

#include <QHash>
#include <QSet>

namespace trovix::calendar::overview {

using data::DatabaseSession;

namespace {

// Both windows at once: the tables hold years of records, the index finds the few.
QString windowRange(const Context &c, const QString &field)
{
    // Without lookBack the range begins today, so past dates are not even read. With today
    // 10.03.2024, backDays 5 and aheadDays 7 it runs from 05.03.2024 to 17.03.2024.
    const QDate from = c.window.lookBack ? c.today().addDays(-c.window.backDays) : c.today();
    return field + QStringLiteral(" >= ") + filterDate(from) + QStringLiteral(" and ") + field + QStringLiteral(" <= ")
           + filterDate(c.today().addDays(c.window.aheadDays));
}

} // namespace

// Runs the same check over each given table, with a heading of its own per table. A table that is
// missing or fails in scan does not stop the ones after it.
void recheck(Context &c, const QList<RecheckTable> &tables)
{
    for (const RecheckTable &table : tables) {
        const QString heading = QStringLiteral("Prüfung ") + table.name + u' ' + c.cap(4);
        c.scan(DatabaseSession::Folder::Station, table.file, windowRange(c, QStringLiteral("PruefDat")),
               [&](const data::PxTable &t) {
                   // A cancelled record, or one whose PRUEFDURCH is already filled in, needs no
                   // reminder. Both are tested here because the filter covers just the date range.
                   if (!notCancelled(t.value(u"STORNOID")) || !c.text(t, QStringLiteral("PRUEFDURCH")).isEmpty())
                       return;
                   const QDate d = c.date(t, QStringLiteral("PruefDat"), table.file);
                   const int bnr = c.integer(t, QStringLiteral("BNR"));
                   // An overdue check of a resident who has left or moved is no task for
                   // this station either.
                   if (!d.isValid() || !c.atStation(bnr))
                       return;
                   const QString text = dayText(d) + u' ' + table.name + QStringLiteral(" überprüfen (") + c.kbz(bnr) + u')';
                   // The two branches differ on purpose in their conditions: an upcoming check is
                   // listed whatever PruefAm holds, while a past one is listed in red as long as
                   // PruefAm is empty.
                   if (c.window.due(d))
                       c.add(heading, text, false, d);
                   else if (c.window.overdue(d) && c.text(t, QStringLiteral("PruefAm")).isEmpty())
                       c.add(heading, text + QStringLiteral(" !!!"), true, d);
               });
    }
}

// Lists approvals by their end date BIS, black while running out and red once expired. Both kinds
// share one heading, whose colour comes from the item that is added first.
void protectiveMeasures(Context &c)
{
    if (!c.options.protectiveMeasures)
        return;
    const QString file = QStringLiteral("PD_FixiGen.DB");
    const QString heading = QStringLiteral("Prüfung Genehmigung selbstschützende Maßnahme ") + c.cap(4);
    c.scan(DatabaseSession::Folder::Station, file, windowRange(c, QStringLiteral("BIS")), [&](const data::PxTable &t) {
        const int bnr = c.integer(t, QStringLiteral("BNR"));
        // Skips residents not at this station, cancelled records and measures that carry an entry
        // in Abgesetzt_Kuerzel. The date is read after this, so a damaged date in a skipped record
        // causes no note.
        if (!c.atStation(bnr) || !notCancelled(t.value(u"STORNOID"))
            || !c.text(t, QStringLiteral("Abgesetzt_Kuerzel")).isEmpty())
            return;
        const QDate d = c.date(t, QStringLiteral("BIS"), file);
        const QString what = u'"' + c.text(t, QStringLiteral("Art_Massnahme")) + u'"';
        const QString who = QStringLiteral(" (") + c.kbz(bnr) + u')';
        if (c.window.due(d))
            c.add(heading, dayText(d) + QStringLiteral(" Genehmigung selbstschützende Maßnahme ") + what
                               + QStringLiteral(" läuft aus") + who,
                  false, d);
        else if (c.window.overdue(d))
            c.add(heading, dayText(d) + QStringLiteral(" Genehmigung selbstschützende Maßnhame ") + what
                               + QStringLiteral(" ist ausgelaufen") + who + QStringLiteral(" !!!"),
                  true, d);
    });
}

// Works in two passes to avoid reading whole histories: first a date-limited scan finds residents
// with a recent entry, then the remaining ones are looked up singly for their last date. Needs the
// resident list filled by loadResidents.
void bowelMovement(Context &c)
{
    if (!c.options.stool || !c.session)
        return;
    const QString stoolFile = QStringLiteral("PD_Stuhlgang.DB");
    const QString balanceFile = QStringLiteral("PD_Bilanzierung.DB");
    const QString stationFolder = c.session->folder(DatabaseSession::Folder::Station);
    const bool haveStool = data::PxTable::exists(stationFolder, stoolFile);
    const bool haveBalance = data::PxTable::exists(stationFolder, balanceFile);
    // With one of the two tables present the check goes on with that one; with neither there is
    // nothing to judge by.
    if (!haveStool && !haveBalance)
        return;
    const QList<int> residents = c.stationResidents();
    // The list keeps the INTNR order for the output loop, the set makes the membership test in the
    // scan cheap.
    const QSet<int> wanted(residents.cbegin(), residents.cend());
    // The limit day itself does not count as recent, since the filter uses ">". With today
    // 10.03.2024 and stoolDays 3 the limit is 07.03.2024, so entries from 08.03.2024 on take a
    // resident off the list.
    const QDate limit = c.today().addDays(-c.options.stoolDays);
    const QString balanceKind = QStringLiteral("Aus_Art = 'Stuhlgang'");

    // Most residents had one lately: those are found through the date index alone.
    QSet<int> recent;
    // `extra` is appended to the date condition and so must be empty or begin with " and ".
    auto collectRecent = [&](const QString &file, const QString &extra) {
        c.scan(DatabaseSession::Folder::Station, file,
               QStringLiteral("Datum > ") + filterDate(limit) + extra, [&](const data::PxTable &t) {
                   // The cancellation mark and the date are checked before inserting: a cancelled
                   // or damaged entry must not hide a resident whose last real one is long ago.
                   const int bnr = c.integer(t, QStringLiteral("BNR"));
                   if (wanted.contains(bnr) && notCancelled(t.value(u"STORNOID"))
                       && c.date(t, QStringLiteral("Datum"), file).isValid())
                       recent.insert(bnr);
               });
    };
    if (haveStool)
        collectRecent(stoolFile, {});
    // The balance table holds other kinds of output too, hence the additional condition on
    // Aus_Art.
    if (haveBalance)
        collectRecent(balanceFile, QStringLiteral(" and ") + balanceKind);

    const QString heading = QStringLiteral("Prüfung Datum letzter Stuhlgang der ") + c.cap(6);
    for (int bnr : residents) {
        if (recent.contains(bnr))
            continue;
        // Returns the newest valid date among the resident's records that are not cancelled, or an
        // invalid date when there is none. It compares the records itself and does not rely on the
        // order in which the table delivers them.
        auto latest = [&](const QString &file, const QString &extra) {
            QDate last;
            c.scan(DatabaseSession::Folder::Station, file, QStringLiteral("BNR = %1").arg(bnr) + extra,
                   [&](const data::PxTable &t) {
                       if (!notCancelled(t.value(u"STORNOID")))
                           return;
                       const QDate d = c.date(t, QStringLiteral("Datum"), file);
                       if (d.isValid() && (!last.isValid() || d > last))
                           last = d;
                   });
            return last;
        };
        // A missing table gives the same invalid date as a table without a matching record, so
        // missingStool has to handle two cases, not three.
        const QDate stool = haveStool ? latest(stoolFile, {}) : QDate();
        const QDate balance = haveBalance ? latest(balanceFile, QStringLiteral(" and ") + balanceKind) : QDate();
        // missingStool weighs both dates against stoolDays and returns nothing when there is no
        // finding. The last date is also the sort key, so the resident waiting longest comes
        // first.
        if (const std::optional<StoolFinding> f = missingStool(stool, balance, c.today(), c.options.stoolDays))
            c.add(heading,
                  QStringLiteral(" Achtung! Der letzter Stuhlgang des ") + c.cap(5) + QStringLiteral(" (") + c.kbz(bnr)
                      + QStringLiteral(") war am ") + dayText(f->last) + QStringLiteral(" (vor %1 Tagen)!").arg(f->daysAgo),
                  true, f->last);
    }
}

} // namespace trovix::calendar::overview
