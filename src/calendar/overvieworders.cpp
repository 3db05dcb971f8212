// The overview's sections of orders, equipment and activities: doctor's and care
// orders running out, maintenance of aids, inspections of the vehicles, activities.
#include "calendar/overviewcontext.h"

#include "data/paradox/pxtable.h"

namespace trovix::calendar::overview {

using data::DatabaseSession;

namespace {

// Has no leading " and ", so it can stand alone, as in careOrders, or follow another condition.
QString dueRange(const Context &c, const QString &field)
{
    return field + QStringLiteral(" >= ") + filterDate(c.today()) + QStringLiteral(" and ") + field
           + QStringLiteral(" <= ") + filterDate(c.today().addDays(c.window.aheadDays));
}

// Also reaches backDays into the past when lookBack is set, for sections that report overdue
// dates. With today 10.03.2024, backDays 30 and aheadDays 14 it spans 09.02.2024 to 24.03.2024.
QString bothWindows(const Context &c, const QString &field)
{
    const QDate from = c.window.lookBack ? c.today().addDays(-c.window.backDays) : c.today();
    return QStringLiteral("(") + field + QStringLiteral(" >= ") + filterDate(from) + QStringLiteral(" and ") + field
           + QStringLiteral(" <= ") + filterDate(c.today().addDays(c.window.aheadDays)) + u')';
}

// An invalid result is allowed: Context::add then sorts the entry at midnight of its day.
QTime timeOf(const data::Value &v)
{
    if (v.typeId() == QMetaType::QTime)
        return v.toTime();
    return QTime::fromString(v.toString().left(5), QStringLiteral("hh:mm"));
}

} // namespace

// Lists prescriptions whose end date BIS falls in the window ahead. Those already expired are not
// reported, as neither the filter nor due() looks back.
void doctorsOrders(Context &c)
{
    if (!c.options.doctorsOrders)
        return;
    const QString file = QStringLiteral("PD_Arztver.DB");
    // The filter keeps prescriptions with an empty AbgesetztArztName, so discontinued ones never
    // reach the visitor.
    c.scan(DatabaseSession::Folder::Station, file, QStringLiteral("AbgesetztArztName='' and ") + dueRange(c, QStringLiteral("BIS")),
           [&](const data::PxTable &t) {
               const int bnr = c.integer(t, QStringLiteral("BNR"));
               const QDate d = c.date(t, QStringLiteral("BIS"), file);
               // Asks for an active resident, not for one at this station, so the section also
               // names active residents registered at another station.
               if (!c.isActive(bnr) || !c.window.due(d))
                   return;
               c.add(QStringLiteral("Ärztliche Verordnung"),
                     dayText(d) + QStringLiteral("  Verordnung für Medikament ") + c.text(t, QStringLiteral("Medikament"))
                         + QStringLiteral(" läuft aus (") + c.kbz(bnr) + u')',
                     false, d);
           });
}

// Same pattern as doctorsOrders, except that cancellation is a mark in STORNOID. notCancelled
// judges it in the visitor, because blank and numeric marks both have to be understood.
void careOrders(Context &c)
{
    if (!c.options.careOrders)
        return;
    const QString file = QStringLiteral("PD_PflegVer.DB");
    const QString heading = c.cap(26) + QStringLiteral(" Verordnung");
    c.scan(DatabaseSession::Folder::Station, file, dueRange(c, QStringLiteral("BIS")), [&](const data::PxTable &t) {
        const int bnr = c.integer(t, QStringLiteral("BNR"));
        const QDate d = c.date(t, QStringLiteral("BIS"), file);
        if (!notCancelled(t.value(u"STORNOID")) || !c.isActive(bnr) || !c.window.due(d))
            return;
        c.add(heading,
              dayText(d) + QStringLiteral(" Verordnung \"") + c.text(t, QStringLiteral("Kurzbeschreibung"))
                  + QStringLiteral("\" läuft aus (") + c.kbz(bnr) + u')',
              false, d);
    });
}

// Two independent parts, each behind its own option. Both read tables of the client folder and are
// not limited to a station.
void aidsAndFleet(Context &c)
{
    if (c.options.aids) {
        const QString file = QStringLiteral("GP_HMITTEL.DB");
        c.scan(DatabaseSession::Folder::Client, file, QStringLiteral("not ABGESETZT and ") + bothWindows(c, QStringLiteral("WTERMIN")),
               [&](const data::PxTable &t) {
                   const QDate d = c.date(t, QStringLiteral("WTERMIN"), file);
                   // place() sorts the date into one of the window's places in one call; what is
                   // not outside is either overdue or still ahead, and that choice sets the
                   // wording and the colour.
                   const DateWindow::Place place = c.window.place(d);
                   if (place == DateWindow::Place::Outside)
                       return;
                   const bool overdue = place == DateWindow::Place::Overdue;
                   const QString serial = c.text(t, QStringLiteral("SNUMMER"));
                   QString text = QStringLiteral("Hilfsmittel ") + c.text(t, QStringLiteral("HMITTEL"));
                   // With KZ "B" the text names the resident by BNR. kbz() also knows inactive
                   // residents, so an aid still registered to one who has left keeps its short
                   // name.
                   if (c.text(t, QStringLiteral("KZ")) == QLatin1String("B")) {
                       text += QStringLiteral(" von ") + c.kbz(c.integer(t, QStringLiteral("BNR")));
                       if (!serial.isEmpty())
                           text += QStringLiteral(" (Seriennummer ") + serial + u')';
                   } else {
                       text += QStringLiteral(" (Seriennummer ") + serial + u')';
                   }
                   text += (overdue ? QStringLiteral(" hatte am ") : QStringLiteral(" hat am ")) + dayText(d)
                           + QStringLiteral(" einen Wartungstermin");
                   c.add(QStringLiteral("Wartungstermin(e) Hilfsmittel"), text, overdue, d);
               });
    }
    if (c.options.fleet) {
        const QString file = QStringLiteral("GP_KFZPARK.DB");
        // Read without a filter because a record holds two dates, and either of them may fall in
        // the window. The visitor tests both, so one vehicle can give no item, one or two.
        c.scan(DatabaseSession::Folder::Client, file, {}, [&](const data::PxTable &t) {
            const QString vehicle = c.text(t, QStringLiteral("Fabrikat")) + u' ' + c.text(t, QStringLiteral("KFZTyp"))
                                    + QStringLiteral(" mit dem Kennzeichen ") + c.text(t, QStringLiteral("Kennzeichen"));
            // The field names are plain ASCII, while the texts contain umlauts and must be decoded
            // as UTF-8 further down.
            for (const auto &[field, what] : {std::pair{"TUEVTermin", "Gültigkeit TÜV für das Fahrzeug "},
                                              std::pair{"AUTermin", "Gültigkeit der AU für das Fahrzeug "}}) {
                const QDate d = c.date(t, QString::fromLatin1(field), file);
                const DateWindow::Place place = c.window.place(d);
                // Goes on to the vehicle's other date; a return here would lose an AUTermin
                // whenever TUEVTermin is outside the window.
                if (place == DateWindow::Place::Outside)
                    continue;
                const bool overdue = place == DateWindow::Place::Overdue;
                c.add(QStringLiteral("Termin Fuhrpark"),
                      QString::fromUtf8(what) + vehicle
                          + (overdue ? QStringLiteral(" ist am ") + dayText(d) + QStringLiteral(" abgelaufen")
                                     : QStringLiteral(" läuft am ") + dayText(d) + QStringLiteral(" ab")),
                      overdue, d);
            }
        });
    }
}

// Lists planned activities ahead. They belong to the station and not to one resident, so there is
// no resident test.
void activities(Context &c)
{
    if (!c.options.activities)
        return;
    const QString file = QStringLiteral("PD_Angebote.DB");
    const QString heading = QStringLiteral("Angebot für ") + c.cap(4);
    // An empty Teilnahme_Erfasst keeps the activities whose attendance has not been recorded yet.
    c.scan(DatabaseSession::Folder::Station, file, QStringLiteral("Teilnahme_Erfasst='' and ") + dueRange(c, QStringLiteral("AngebDat")),
           [&](const data::PxTable &t) {
               const QDate d = c.date(t, QStringLiteral("AngebDat"), file);
               if (!c.window.due(d))
                   return;
               // The raw value is used twice: timeText shows it as stored, timeOf turns it into
               // the sort key. An activity at 09:30 thus comes before one at 14:00 on the same
               // day.
               const data::Value at = t.value(u"AngebZeit");
               c.add(heading,
                     dayText(d) + QStringLiteral(" um ") + timeText(at) + QStringLiteral(" Angebot : ")
                         + c.text(t, QStringLiteral("Angebot")) + QStringLiteral(" - Ort des Angebots: ")
                         + c.text(t, QStringLiteral("AngebOrt")),
                     false, d, timeOf(at));
           });
}

} // namespace trovix::calendar::overview
