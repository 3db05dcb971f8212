/*
 * Gathers per resident what the next shift should know and turns it into table lines. build()
 * works out two cut-off times, reads the notes and then the reports, and files the entries under
 * their residents through a map keyed by BNR. Open courses are settled after the reports have been
 * read to the end, since an end can stand anywhere in the table. lines() works on the finished
 * result and reads no table.
 */
#include "reports/handoveroverview.h"

#include "common/storedrichtext.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "protocols/protocolgrid.h"
#include "protocols/signalcolours.h"
#include "reports/reporttables.h"
#include "services/fieldvalues.h"
#include "stations/stations.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace trovix::reports {

using data::DatabaseSession;

namespace {

// A row without a valid time counts as 00:00 of its day.
QDateTime stampOf(const data::Dataset &t)
{
    const QDate day = services::dateOf(t.value(u"Datum"));
    const services::TimeValue time = services::timeOf(t.value(u"Uhrzeit"));
    return QDateTime(day, time.time.isValid() ? time.time : QTime(0, 0));
}

// Copies what the overview needs out of the current row, so that nothing later depends on the open
// table.
OverviewEntry entryOf(const data::Dataset &t, OverviewEntry::Kind kind, const QString &fileName)
{
    OverviewEntry e;
    e.kind = kind;
    e.fileName = fileName;
    e.key = t.fields().isEmpty() ? data::Value() : t.value(0);
    // -1 marks a row without a BNR; place() drops it unless the resident list carries that number.
    e.bnr = services::intOf(t.value(u"BNR")).value_or(-1);
    e.datum = services::dateOf(t.value(u"Datum"));
    e.uhrzeit = services::timeOf(t.value(u"Uhrzeit")).time;
    e.kuerzel = services::textOf(t, u"KUERZEL");
    e.schicht = services::textOf(t, u"SCHICHT");
    e.title = services::textOf(t, u"Kurzbeschreibung");
    // An open course is shown by its days, not its text: on ten years of reports its
    // body would be read and decoded for every course ever begun.
    if (kind != OverviewEntry::Kind::OpenCourse) {
        const data::Value body = t.value(u"Bericht");
        e.text = richtext::StoredRichText(data::isNull(body) ? QString() : body.toString()).plainText();
    }
    // Notes and reports both come through here, so the column is asked for first. An empty value
    // or kNoSignalColour leaves signalColour unset.
    if (t.hasField(u"SignalColor")) {
        const std::optional<int> colour = services::intOf(t.value(u"SignalColor"));
        if (colour && *colour != protocols::kNoSignalColour)
            e.signalColour = protocols::colorOfValue(*colour);
    }
    e.masterId = services::textOf(t, u"MasterID");
    e.mark = courseMarkOf(services::flagOf(t, u"B"), services::flagOf(t, u"V"), services::flagOf(t, u"E"));
    return e;
}

// Reads the rows of `fileName` passing `filter`; a missing table gives none.
bool readRows(DatabaseSession &session, const QString &fileName, const QString &filter,
              const std::function<void(const data::Dataset &)> &visit, QString *message)
{
    // A missing file counts as success with no rows, so build() still shows what the other table
    // holds.
    if (!data::PxTable::exists(session.folder(DatabaseSession::Folder::Station), fileName))
        return true;
    // Stays false unless the walk ends without an error; lookup() succeeding does not yet mean
    // that the filter fitted.
    bool read = false;
    const bool opened = session.lookup(
        DatabaseSession::Folder::Station, fileName,
        [&](data::PxTable &t) {
            if (!t.setFilter(filter)) {
                if (message)
                    *message = DatabaseSession::userText(t.lastError());
                return;
            }
            t.setFiltered(true);
            for (bool more = t.first(); more; more = t.next())
                visit(t);
            // The loop ends on a read error as it does after the last row; lastError() tells the
            // two apart. Rows visited before the error have already been handed on.
            read = t.lastError().isEmpty();
            if (!read && message)
                *message = DatabaseSession::userText(t.lastError());
        },
        message, fileName == reportFileName() ? reportContentName() : handoverContentName(),
        DatabaseSession::Access::ReadOnly);
    return opened && read;
}

// Compares whole days, so build() must still check the time: with a cut-off at 14:00, a note from
// 10:00 of that day passes here and is dropped there.
QString dayFilter(const QDate &from)
{
    return QStringLiteral("Datum>=%1 and STORNOID=''").arg(services::filterDate(from));
}

} // namespace

QDateTime HandoverOverview::previousShiftStart(const stations::Station &station, const QDateTime &now)
{
    // With shifts from 06:00, 14:00 and 22:00, at 15:00 the running one began at 14:00 and the
    // result is 06:00 today. At 03:00 the running one began at 22:00 yesterday and the result is
    // 14:00 yesterday.
    QList<QDateTime> starts;
    // A station with a single shift needs the second day back: with a start at 06:00, at 03:00 the
    // running shift began yesterday and the one before it the day before that.
    for (int days = -2; days <= 0; ++days)
        for (int kind = 0; kind < 4; ++kind) {
            const stations::ShiftDefinition &s = station.shift(static_cast<stations::ShiftKind>(kind));
            if (s.used && s.from.isValid())
                starts.append(QDateTime(now.date().addDays(days), s.from));
        }
    // The starts were collected by day and kind; the search below needs them in order of time.
    std::sort(starts.begin(), starts.end());
    // The shift running now began at the last start not after now; the one before it began before that.
    qsizetype current = -1;
    for (qsizetype i = 0; i < starts.size(); ++i)
        if (starts.at(i) <= now)
            current = i;
    // One usable shift already gives two starts before `now`, so this is reached only when no
    // shift has a valid start.
    if (current < 1)
        return now.addDays(-1);
    return starts.at(current - 1);
}

bool HandoverOverview::build(DatabaseSession &session, const stations::Station &station, const Residents &residents,
                             const QDateTime &now, HandoverOverviewData *out, QString *message)
{
    if (!out)
        return false;
    *out = HandoverOverviewData();
    out->notesSince = previousShiftStart(station, now);
    out->signalsSince = now.addDays(-1);

    QHash<int, ResidentOverview> by;
    // Asked for once, so that the map and the output order come from the same list.
    const QList<QPair<int, QString>> shown = residents ? residents() : QList<QPair<int, QString>>();
    for (const auto &[bnr, name] : shown)
        by.insert(bnr, ResidentOverview{bnr, name, {}, {}, {}});
    // Files an entry in the list named by the member pointer; an entry whose resident is not in
    // the map is dropped.
    auto place = [&](OverviewEntry e, QList<OverviewEntry> ResidentOverview::*list) {
        auto it = by.find(e.bnr);
        if (it != by.end())
            ((*it).*list).append(std::move(e));
    };

    // If the notes fail, `ok` skips the reports, and the message set here is not replaced by a
    // later one.
    bool ok = readRows(session, handoverFileName(), dayFilter(out->notesSince.date()), [&](const data::Dataset &t) {
        if (stampOf(t) >= out->notesSince)
            place(entryOf(t, OverviewEntry::Kind::HandoverNote, handoverFileName()), &ResidentOverview::notes);
    }, message);
    // The reports in one pass over the table: on ten years of a large home each pass
    // reads the whole file (no index on the day or the marks), and the nurse is waiting.
    QList<OverviewEntry> startsFound;
    QHash<QString, QPair<int, QDate>> continued;   // Bezug -> continuations, last day
    QSet<QString> ended;
    // Rows with a course mark pass whatever their day, since a course still open may have begun
    // long ago.
    const QString reportFilter = QStringLiteral("(Datum>=%1 or B or V or E) and STORNOID=''")
                                     .arg(services::filterDate(out->signalsSince.date()));
    ok = ok && readRows(session, reportFileName(), reportFilter, [&](const data::Dataset &t) {
        // Old course rows pass the filter too, hence the time check. A recent coloured start can
        // appear twice, as a signal report and as an open course.
        if (stampOf(t) >= out->signalsSince && t.hasField(u"SignalColor")) {
            const std::optional<int> colour = services::intOf(t.value(u"SignalColor"));
            if (colour && *colour != protocols::kNoSignalColour)
                place(entryOf(t, OverviewEntry::Kind::SignalReport, reportFileName()), &ResidentOverview::signalReports);
        }
        // Open courses: uncancelled starts that no uncancelled end refers to; a mark is
        // taken as the page shows it.
        switch (courseMarkOf(services::flagOf(t, u"B"), services::flagOf(t, u"V"), services::flagOf(t, u"E"))) {
        // A start without a MasterID is left out, as no Bezug could refer to it.
        case CourseMark::Start:
            if (by.contains(services::intOf(t.value(u"BNR")).value_or(-1)) && !services::textOf(t, u"MasterID").isEmpty())
                startsFound.append(entryOf(t, OverviewEntry::Kind::OpenCourse, reportFileName()));
            break;
        case CourseMark::End:
            if (const QString bezug = services::textOf(t, u"Bezug"); !bezug.isEmpty())
                ended.insert(bezug);
            break;
        case CourseMark::Continuation: {
            // A new pair starts as 0 and an invalid QDate, which compares below any valid one, so
            // std::max() takes the first real day.
            auto &c = continued[services::textOf(t, u"Bezug")];
            ++c.first;
            c.second = std::max(c.second, services::dateOf(t.value(u"Datum")));
            break;
        }
        case CourseMark::None:
            break;
        }
    }, message);
    for (OverviewEntry &e : startsFound) {
        if (ended.contains(e.masterId))
            continue;
        // A course never continued gives 0 and an invalid day, so lastDay falls back to the day it
        // began. One begun on the 1st and continued on the 3rd and 7th gets 2 and the 7th.
        const auto c = continued.value(e.masterId);
        e.continuations = c.first;
        e.lastDay = std::max(e.datum, c.second);
        place(std::move(e), &ResidentOverview::openCourses);
    }

    // QDateTime takes an invalid time as midnight, so an entry without a time comes last in its
    // day here and first with oldestFirst.
    const auto newestFirst = [](const OverviewEntry &a, const OverviewEntry &b) {
        return QDateTime(a.datum, a.uhrzeit) > QDateTime(b.datum, b.uhrzeit);
    };
    const auto oldestFirst = [](const OverviewEntry &a, const OverviewEntry &b) {
        return QDateTime(a.datum, a.uhrzeit) < QDateTime(b.datum, b.uhrzeit);
    };
    // Walks the caller's list, because a QHash has no order to rely on.
    for (const auto &[bnr, name] : shown) {
        ResidentOverview r = by.value(bnr);
        if (r.notes.isEmpty() && r.signalReports.isEmpty() && r.openCourses.isEmpty())
            continue;
        // A stable sort keeps entries of the same moment in the order the table gave them.
        std::stable_sort(r.notes.begin(), r.notes.end(), newestFirst);
        std::stable_sort(r.signalReports.begin(), r.signalReports.end(), newestFirst);
        std::stable_sort(r.openCourses.begin(), r.openCourses.end(), oldestFirst);
        out->residents.append(std::move(r));
    }
    // `out` is filled even when this is false, with whatever was read up to the failure.
    return ok;
}

namespace {

QString dayText(const QDate &day) { return day.toString(QStringLiteral("dd.MM.yyyy")); }

// The first line of a body, short enough for one cell: the window opens the record for the rest.
QString shortText(const QString &text)
{
    constexpr qsizetype kMost = 90;
    QString line = text.section(QLatin1Char('\n'), 0, 0).simplified();
    // Line breaks at the end do not count as more text: "Sturz" with a trailing break stays
    // "Sturz", while a second line of text makes it "Sturz …".
    if (line.size() <= kMost && !text.trimmed().contains(QLatin1Char('\n')))
        return line;
    return line.left(kMost).trimmed() + QStringLiteral(" …");
}

OverviewLine lineOf(const OverviewEntry &e)
{
    OverviewLine l;
    QString text = shortText(e.text);
    // entryOf() leaves the text of an open course empty, so the cell is built from its days, for
    // example "seit …, 2 Fortsetzungen, zuletzt …".
    if (e.kind == OverviewEntry::Kind::OpenCourse) {
        text = QStringLiteral("seit %1").arg(dayText(e.datum));
        if (e.continuations > 0)
            text += QStringLiteral(", %1 %2, zuletzt %3")
                        .arg(e.continuations)
                        .arg(e.continuations == 1 ? QStringLiteral("Fortsetzung") : QStringLiteral("Fortsetzungen"),
                             dayText(e.lastDay));
    }
    // The six cells must stay in the order of headers().
    l.cells = {HandoverOverview::kindText(e.kind), dayText(e.datum),
               e.uhrzeit.isValid() ? e.uhrzeit.toString(QStringLiteral("hh:mm")) : QString(), e.kuerzel, e.title, text};
    l.colour = e.signalColour;
    l.entry = e;
    return l;
}

} // namespace

QString HandoverOverview::caption() { return QStringLiteral("Übersicht zur Schichtübergabe"); }

QString HandoverOverview::emptyText()
{
    return QStringLiteral("Für die Schichtübergabe liegt nichts vor: keine Übergabeinfos, keine Berichte mit "
                          "Signalfarbe, keine offenen Verläufe.");
}

QStringList HandoverOverview::headers()
{
    return {QStringLiteral("Art"), QStringLiteral("Datum"), QStringLiteral("Uhrzeit"), QStringLiteral("Kürzel"),
            QStringLiteral("Kurzbeschreibung/Kategorie"), QStringLiteral("Text")};
}

QString HandoverOverview::kindText(OverviewEntry::Kind kind)
{
    switch (kind) {
    case OverviewEntry::Kind::HandoverNote:
        return QStringLiteral("Übergabeinfo");
    case OverviewEntry::Kind::SignalReport:
        return QStringLiteral("Signalfarbe");
    case OverviewEntry::Kind::OpenCourse:
        return QStringLiteral("Verlauf offen");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

QString HandoverOverview::sinceText(const HandoverOverviewData &data)
{
    const QString format = QStringLiteral("dd.MM.yyyy hh:mm");
    return QStringLiteral("Übergabeinfos seit %1, Berichte mit Signalfarbe seit %2, alle offenen Verläufe")
        .arg(data.notesSince.toString(format), data.signalsSince.toString(format));
}

QList<OverviewLine> HandoverOverview::lines(const HandoverOverviewData &data)
{
    QList<OverviewLine> out;
    // build() leaves out residents without entries, so each heading made from its result has at
    // least one line below it.
    for (const ResidentOverview &r : data.residents) {
        OverviewLine heading;
        heading.heading = true;
        heading.cells = {r.name};
        out.append(heading);
        for (const QList<OverviewEntry> *list : {&r.notes, &r.signalReports, &r.openCourses})
            for (const OverviewEntry &e : *list)
                out.append(lineOf(e));
    }
    return out;
}

} // namespace trovix::reports
