/*
 * Builds the printed lists of reports and of shift handover entries, all through
 * prepareReportList, from a selection that names the table and either a course or a period with an
 * optional resident. Rows are read from a work copy, filtered by selects, sorted, and then given
 * extra keys such as "day", "residentLine" and "body". The bands fetch their contents by these key
 * names, so a key changed in one place must change in the other. isHandover and byShift steer
 * columns, headline, grouping and sorting alike, which keeps the layout and the row order in step.
 */
#include "printing/lists/reportlists.h"

#include "common/clock.h"
#include "data/paradox/pxgraphic.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "printing/lists/remarktext.h"
#include "printing/lists/workcopy.h"
#include "residents/residentlist.h"
#include "services/fieldvalues.h"
#include "shell/settings/clientsettings.h"
#include "stations/stations.h"

#include <QFileInfo>
#include <QImage>

#include <algorithm>

namespace trovix::printlists {

using data::DatabaseSession;
using services::dateOf;
using services::textOf;
using services::timeOf;
using namespace printing;

namespace {

// The full-width columns add up to this: the last report column starts at 175 and is 15 wide, the
// last handover column starts at 148 and is 42 wide.
constexpr double kWidth = 190;
const QString kReportTable = QStringLiteral("PD_BERICHTE.DB");
const QString kHandoverTable = QStringLiteral("PD_SCHICHT.DB");

bool isHandover(const ReportSelection &s) { return s.table == ReportSelection::Table::Handover; }
// The list of all residents groups by shift; every other list by resident.
bool byShift(const ReportSelection &s) { return isHandover(s) && !s.resident && !s.course; }

Text cell(double left, double width, Dyn<QString> text, double top, double height = 4.5, double points = 8)
{
    return textCell(left, width, std::move(text), top, height, points);
}

Text label(double left, double width, const QString &text, double top)
{
    Text t = cell(left, width, text, top);
    t.font.bold = true;
    return t;
}

Line rule(double y, double width, QColor colour = QColor(Qt::black))
{
    Line l;
    l.x2 = kWidth;
    l.y1 = l.y2 = y;
    l.width = width;
    l.color = colour;
    return l;
}

// `field` is the row key whose value the entry prints. An empty one gives a caption only; entry()
// draws what belongs beneath it as an element of its own.
struct Column {
    double left, width;
    QString field;
    QString caption;
};

// Both the page header and the entry band take their positions from here, so captions and values
// stay aligned when a width changes.
QList<Column> columns(const ListContext &context, const ReportSelection &s)
{
    if (!isHandover(s))
        return {{0, 20, QStringLiteral("day"), QStringLiteral("Datum")},
                {20, 14, QStringLiteral("time"), QStringLiteral("Uhrzeit")},
                {34, 64, QStringLiteral("Kurzbeschreibung"), QStringLiteral("Kurzbeschreibung")},
                {98, 22, QStringLiteral("KUERZEL"), QStringLiteral("angelegt von")},
                {120, 34, QStringLiteral("SCHICHT"), QStringLiteral("in Schicht")},
                {154, 21, {}, QStringLiteral("Signalfarbe")},
                {175, 15, {}, QStringLiteral("Verlauf")}};
    QList<Column> c{{0, 20, QStringLiteral("day"), QStringLiteral("Datum")},
                    {20, 14, QStringLiteral("time"), QStringLiteral("Uhrzeit")},
                    {34, 62, QStringLiteral("Kurzbeschreibung"), QStringLiteral("Kurzbeschreibung")},
                    {96, 16, QStringLiteral("KUERZEL"), QStringLiteral("Kürzel")},
                    {112, 36, QStringLiteral("SCHICHT"), QStringLiteral("Schicht")}};
    if (byShift(s))
        c.append({148, 42, QStringLiteral("kbz"), context.cap(9)});
    return c;
}

// This is the heading printed on the page. The document title is a separate text that the caller
// passes to prepareReportList.
QString headline(const ListContext &context, const ReportSelection &s)
{
    if (!isHandover(s))
        return QStringLiteral("Berichte über ") + context.cap(4);
    return byShift(s) ? QStringLiteral("Schichtübergabe") : QStringLiteral("Info an Schichtübergabe");
}

QString periodText(const ReportSelection &s)
{
    // A course has no period: its line stays empty rather than showing another list's.
    if (s.course)
        return {};
    return dateText(s.start) + QStringLiteral(" - ") + dateText(s.end);
}

// The captions start at 22 and are 4.5 high, ending at 26.5; the rule at 26.6 closes the header
// just inside the band's 27.
Band pageHeader(const ListContext &context, const ReportSelection &s)
{
    Band band;
    band.name = QStringLiteral("PageHeaderBand1");
    band.height = 27;
    Text title = cell(0, kWidth, headline(context, s), 0, 7, 13);
    title.font.bold = true;
    band.elements = {title,
                     label(0, 22, QStringLiteral("Mandant:"), 8),
                     cell(22, 168, context.clientText(), 8),
                     label(0, 22, context.cap(21) + QLatin1Char(':'), 12.5),
                     cell(22, 168, context.stationName(), 12.5),
                     label(0, 22, QStringLiteral("Zeitraum:"), 17),
                     cell(22, 168, periodText(s), 17)};
    for (const Column &c : columns(context, s))
        band.elements.push_back(label(c.left, c.width, c.caption, 22));
    band.elements.push_back(rule(26.6, 0.4));
    return band;
}

// The text is bound to a row key rather than fixed, so one band serves all groups, both as a
// header and as a continuation.
Band groupLine(const QString &name, const QString &field)
{
    Band band;
    band.name = name;
    band.height = 7;
    Text line = cell(0, kWidth, Dyn<QString>(printing::field(field)), 1.5, 5, 10);
    line.font.bold = true;
    band.elements = {line};
    return band;
}

Band entry(const ListContext &context, const ReportSelection &s)
{
    Band band;
    band.name = QStringLiteral("DetailBand1");
    band.height = 12;
    // The colour is already worked out for each row in prepareReportList; the band only picks it
    // up when the row is printed.
    const Dyn<QColor> shiftColour = [](const Scope &scope) { return scope.row.value(QStringLiteral("colour")).value<QColor>(); };
    for (const Column &c : columns(context, s)) {
        if (c.field.isEmpty())
            continue;
        Text t = cell(c.left, c.width, Dyn<QString>(field(c.field)), 0.5);
        t.color = shiftColour;
        band.elements.push_back(t);
    }
    // These two fill the report columns without a field. The box from 157 to 167 lies within the
    // signal column (154 to 175), the picture from 176 to 181 within the course column (175 to
    // 190), so moving a column means moving these numbers as well.
    if (!isHandover(s)) {
        Box signal;
        signal.left = 157;
        signal.top = 1;
        signal.width = 10;
        signal.height = 3.5;
        signal.fill = [](const Scope &scope) { return scope.row.value(QStringLiteral("signal")).value<QColor>(); };
        signal.frame.width = 0.1;
        band.elements.push_back(signal);
        Image course;
        course.left = 176;
        course.top = 0.5;
        course.width = 5;
        course.height = 5;
        course.image = [](const Scope &scope) { return scope.row.value(QStringLiteral("courseImage")).value<QImage>(); };
        band.elements.push_back(course);
    }
    band.elements.push_back(label(0, 34, isHandover(s) ? QStringLiteral("Übergabebericht:") : QStringLiteral("Bericht:"), 6));
    // The report text can be longer than its one line of 4.5, hence the growing height. It holds
    // the HTML from printableRichText and would show its tags if it were not marked as rich.
    Text body = cell(34, 156, Dyn<QString>(field(QStringLiteral("body"))), 6);
    body.grows = true;
    body.rich = true;
    band.elements.push_back(body);
    band.elements.push_back(rule(11.6, 0.2, QColor(Qt::gray)));
    // std::get throws if the last element is not a Line, so this has to stay directly behind the
    // push of the rule.
    std::get<Line>(band.elements.back()).anchorBottom = true;
    return band;
}

Printout reportPrintout(const ListContext &context, const ReportSelection &s)
{
    Printout printout;
    printout.title = headline(context, s);
    printout.whenEmpty = WhenEmpty::NoPages;
    printout.pageHeader.push_back(pageHeader(context, s));
    Group group;
    // The group key is the field that sortRows compares first. Changing one without the other
    // would scatter the entries of a group over the list.
    if (byShift(s)) {
        group.key = key(QStringLiteral("SCHICHT"));
        group.header = {groupLine(QStringLiteral("ShiftGroup"), QStringLiteral("shiftLine"))};
    } else {
        // Keyed by resident number: two residents of the same short name stay apart.
        group.key = key(QStringLiteral("BNR"));
        group.startsNewPage = true;
        group.repeatOnNewPage = true;
        group.header = {groupLine(QStringLiteral("ResidentGroup"), QStringLiteral("residentLine"))};
        group.continuation = {groupLine(QStringLiteral("ContinuationBand"), QStringLiteral("residentLine"))};
    }
    printout.groups = {group};
    printout.detail.push_back(entry(context, s));
    printout.pageFooter.push_back(printFooterBand(context.printFooter(), kWidth));
    return printout;
}

// Tries the stored bytes as an ordinary image first, and only if Qt cannot read them looks for a
// picture inside a Paradox graphic. A null value or unreadable bytes give a null image, and the
// entry is still listed.
QImage courseImage(const data::Value &value)
{
    if (data::isNull(value))
        return {};
    const QByteArray bytes = value.toByteArray();
    QImage image = QImage::fromData(bytes);
    QByteArray picture;
    if (image.isNull() && data::paradox::graphicPicture(bytes, &picture))
        image = QImage::fromData(picture);
    return image;
}

// The station's present colour for the shift name wins over the colour stored with the entry;
// black is used when neither is valid.
QColor shiftColour(const ListContext &context, const QString &shift, const QString &stored)
{
    if (context.station) {
        const QColor c = context.station->ShiftColorOfName(shift);
        if (c.isValid())
            return c;
    }
    const QColor c = stations::colorFromText(stored);
    return c.isValid() ? c : QColor(Qt::black);
}

// A blank or non-numeric value fails the conversion and ends as white, the same as a number that
// makes no valid colour.
QColor signalColour(const data::Value &value)
{
    bool ok = false;
    const qint64 n = textOf(value).toLongLong(&ok);
    const QColor c = ok ? colorFromNumber(n) : QColor();
    return c.isValid() ? c : QColor(Qt::white);
}

QString fieldText(const QVariantHash &row, const char *name)
{
    return textOf(row.value(QString::fromLatin1(name)));
}

// The rows of the copy the list shows, as they are stored.
std::optional<QList<QVariantHash>> readCopy(data::PxTable &table, const ReportSelection &s, QString *error)
{
    QList<QVariantHash> rows;
    // The loop stops at the end of the table and on a read error alike; only lastError below tells
    // the two apart.
    for (bool ok = table.first(); ok; ok = table.next()) {
        QVariantHash row;
        // Names are stored in upper case because the hash is case-sensitive and the lookups in
        // this code use upper case for table fields. It also keeps them apart from the derived
        // keys, such as "day" or "body", added later.
        for (int i = 0; i < table.fields().size(); ++i)
            row.insert(table.fields().at(i).name.toUpper(), table.value(i));
        if (selects(s, row))
            rows << row;
    }
    if (!table.lastError().isEmpty()) {
        *error = table.lastError();
        // No value means that reading failed, whereas an empty list means that nothing matched; a
        // partly read table is never passed on as a complete one.
        return std::nullopt;
    }
    return rows;
}

// In the list's order: by shift for the list of all residents, else by resident; the
// entries of a group as they were written, day and time.
void sortRows(QList<QVariantHash> &rows, const ReportSelection &s)
{
    const bool shifts = byShift(s);
    // The stable sort leaves entries with equal shift or resident, day and time in the order the
    // table gave them. Resident numbers compare as numbers, so 9 comes before 17.
    std::stable_sort(rows.begin(), rows.end(), [shifts](const QVariantHash &a, const QVariantHash &b) {
        if (shifts) {
            const int c = fieldText(a, "SCHICHT").compare(fieldText(b, "SCHICHT"), Qt::CaseInsensitive);
            if (c != 0)
                return c < 0;
        } else {
            const int ra = a.value(QStringLiteral("BNR")).toInt();
            const int rb = b.value(QStringLiteral("BNR")).toInt();
            if (ra != rb)
                return ra < rb;
        }
        const QDate da = dateOf(a.value(QStringLiteral("DATUM")));
        const QDate db = dateOf(b.value(QStringLiteral("DATUM")));
        if (da != db)
            return da < db;
        return timeOf(a.value(QStringLiteral("UHRZEIT"))).time < timeOf(b.value(QStringLiteral("UHRZEIT"))).time;
    });
}

} // namespace

// Counts back from today, and selects includes both ends: on 12.12.2026 the period runs from
// 05.12.2026 to 12.12.2026. Without a resident the selection covers all of them.
ReportSelection lastSevenDays(ReportSelection::Table table, std::optional<int> resident)
{
    ReportSelection s;
    s.table = table;
    s.resident = resident;
    s.end = Clock::instance().now().date();
    s.start = s.end.addDays(-7);
    return s;
}

// Cancelled rows are dropped first, whatever the selection. A course then decides alone, without
// regard to resident or period; otherwise the resident, if given, and the period must both fit.
bool selects(const ReportSelection &s, const QVariantHash &row)
{
    if (!fieldText(row, "STORNOID").isEmpty())
        return false;
    // A blank course must select nothing, since it would otherwise match the rows whose BEZUG is
    // blank.
    if (s.course)
        return fieldText(row, "BEZUG") == s.course->trimmed() && !s.course->trimmed().isEmpty();
    if (s.resident && row.value(QStringLiteral("BNR")).toInt() != *s.resident)
        return false;
    // A blank BNR converts to 0, so without this test a selection for resident 0 would pick up
    // rows that carry no resident number.
    if (s.resident && fieldText(row, "BNR").isEmpty())
        return false;
    // A row without a readable date cannot be placed in a period and is left out.
    const QDate day = dateOf(row.value(QStringLiteral("DATUM")));
    return day.isValid() && day >= s.start && day <= s.end;
}

// Each step that fails warns the user and returns the list as it stands; `ok` is set only once the
// rows are complete. The steps build on one another: copy, open, read, look up names, sort, derive
// the printed values.
PreparedList prepareReportList(const ListContext &context, const ReportSelection &s, const QString &title)
{
    PreparedList out;
    const QString tableName = isHandover(s) ? kHandoverTable : kReportTable;
    const QString missing = DatabaseSession::missingFileText(isHandover(s) ? QStringLiteral("Schichtübergabe")
                                                                           : QStringLiteral("Berichte"));
    const WorkCopy copy = consolidate(context, tableName);
    if (!copy.made) {
        context.warn(missing);
        return out;
    }
    const DatabaseSession::Opened opened = context.session->openTable(
        DatabaseSession::Folder::Work, QFileInfo(copy.path).fileName(), {}, DatabaseSession::Access::ReadOnly);
    if (!opened) {
        // A copy that was made may still fail to open. A missing file gets the same text as a
        // failed copy, any other cause the message that came with the opening.
        context.warn(opened.missing ? missing : opened.message);
        return out;
    }
    QString error;
    std::optional<QList<QVariantHash>> rows = readCopy(*opened.table, s, &error);
    // The selected rows are in memory by now, so the table is closed before the outcome is checked
    // and stays open on neither path.
    opened.table->close();
    if (!rows) {
        // The engine's wording goes to the log together with the table name, while the user sees a
        // general text.
        context.writeLog(tableName + QStringLiteral(": ") + error);
        context.warn(DatabaseSession::cannotOpenText(isHandover(s) ? QStringLiteral("Schichtübergabe")
                                                                   : QStringLiteral("Berichte")));
        return out;
    }
    // A set, so that a resident with many entries is looked up only once.
    QSet<int> residents;
    for (const QVariantHash &row : *rows)
        residents << row.value(QStringLiteral("BNR")).toInt();
    const ResidentNames names = residentNames(context, residents);
    // The names are required even when no row was selected: if the resident table is missing or
    // cannot be opened, no list is made.
    if (!names.opened) {
        context.warn(names.missing ? DatabaseSession::missingFileText(context.cap(10)) : names.message);
        return out;
    }
    // Sorting has to come before the loop below, which takes the first row it meets of a resident
    // for the group line. With entries of 08.12. and 10.12. in a list by resident, both rows carry
    // 08.12.
    sortRows(*rows, s);
    // The group line takes the day of the resident's first listed entry.
    QHash<int, QString> firstDay;
    for (QVariantHash &row : *rows) {
        const int bnr = row.value(QStringLiteral("BNR")).toInt();
        // A resident who was not found has an empty short name here, and the entries are listed
        // all the same.
        const QString kbz = names.kbz.value(bnr);
        const QString day = dayText(row.value(QStringLiteral("DATUM")));
        if (!firstDay.contains(bnr))
            firstDay.insert(bnr, day);
        // An invalid time prints as an empty cell.
        const services::TimeValue time = timeOf(row.value(QStringLiteral("UHRZEIT")));
        row.insert(QStringLiteral("day"), day);
        row.insert(QStringLiteral("time"), time.time.isValid() ? time.time.toString(QStringLiteral("hh:mm")) : QString());
        row.insert(QStringLiteral("kbz"), kbz);
        // Each row carries the full line, because the group bands read it from a row. Without a
        // resident list the line is made of the client's term and the short name, with no day.
        row.insert(QStringLiteral("residentLine"),
                   context.residents ? context.residents->ResidentCaption(kbz, QString::number(bnr), firstDay.value(bnr))
                                     : context.cap(9) + QStringLiteral(": ") + kbz);
        row.insert(QStringLiteral("shiftLine"), QStringLiteral("Schicht:") + fieldText(row, "SCHICHT"));
        row.insert(QStringLiteral("colour"), shiftColour(context, fieldText(row, "SCHICHT"), fieldText(row, "SCHICHTCOLOR")));
        row.insert(QStringLiteral("signal"), signalColour(row.value(QStringLiteral("SIGNALCOLOR"))));
        row.insert(QStringLiteral("courseImage"), courseImage(row.value(QStringLiteral("BVE_IMAGE"))));
        row.insert(QStringLiteral("body"), printableRichText(textOf(row.value(QStringLiteral("BERICHT")))));
        // The column asks for this mixed-case key, while the table field is stored under its
        // upper-case name.
        row.insert(QStringLiteral("Kurzbeschreibung"), fieldText(row, "KURZBESCHREIBUNG"));
    }
    out.ok = true;
    out.title = title;
    out.zoom = zoom::pageWidth();
    out.printout = reportPrintout(context, s);
    out.rows = std::make_shared<RowList>(*rows);
    return out;
}

PreparedList prepareRecentReports(const ListContext &context, int residentIntnr)
{
    // A resident together with the reports table gives the layout grouped by resident, with signal
    // colour and course picture.
    return prepareReportList(context, lastSevenDays(ReportSelection::Table::Reports, residentIntnr),
                             QStringLiteral("Berichte der letzten 7 Tage"));
}

PreparedList prepareCourseReports(const ListContext &context, const QString &course)
{
    ReportSelection s;
    // The dates stay unset: selects returns for a course before it tests the period, and the page
    // header leaves its period line empty.
    s.course = course;
    return prepareReportList(context, s, QStringLiteral("Berichte nach Verlaufsauswahl"));
}

PreparedList prepareHandoverOfAll(const ListContext &context)
{
    // With neither resident nor course this is the one selection that byShift accepts, so it
    // groups by shift and adds the column with the resident's short name.
    return prepareReportList(context, lastSevenDays(ReportSelection::Table::Handover, std::nullopt),
                             QStringLiteral("Schichtübergaben der letzten 7 Tage (alle ") + context.cap(6)
                                 + QLatin1Char(')'));
}

PreparedList prepareHandoverOfResident(const ListContext &context, int residentIntnr)
{
    // Naming a resident turns the handover list into one grouped by resident, with the headline
    // for information passed to the handover and no resident column.
    return prepareReportList(context, lastSevenDays(ReportSelection::Table::Handover, residentIntnr),
                             QStringLiteral("Schichtübergaben der letzten 7 Tage (akt. ") + context.cap(4)
                                 + QLatin1Char(')'));
}

} // namespace trovix::printlists
