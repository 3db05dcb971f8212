/*
 * Prints one resident's current medical orders as a landscape list. The constructor makes a work
 * copy of the order table and opens it filtered; prepare() walks it and turns each order into a
 * hash of finished values; report() describes the bands, which fetch those values by key while
 * printing. The keys written in prepare() and the names used in the band functions must therefore
 * match. The medication master is read into memory when the first order needs it. A failure is
 * told at once and kept in m_failed, and prepare() then returns a list without setting ok.
 */
#include "medication/orderprint.h"

#include "common/clock.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "medication/medtables.h"
#include "medication/orders.h"
#include "printing/lists/remarktext.h"
#include "printing/lists/workcopy.h"
#include "residents/residentlist.h"
#include "services/fieldvalues.h"


namespace trovix::medication {

using data::DatabaseSession;
using services::textOf;
using namespace printing;

namespace {

const QString kOrderTable = QStringLiteral("PD_ARZTVER.DB");
const QString kResidentTable = QStringLiteral("GP_BTRSTAMM.DB");
const QString kMasterTable = QStringLiteral("GP_MedStamm.DB");
// Stands for "no master value". prepare() compares the active ingredient with it, so a change here
// affects the medication cell as well as the category cell.
const QString kNone = QStringLiteral("-");
// The VerordGruppe code that switches an order from the regular row to the as-needed rows.
const QString kAsNeeded = QStringLiteral("C");

const QColor kNavy(0, 0, 128);
const QColor kGrey(128, 128, 128);
const QColor kSilver(192, 192, 192);
const QColor kRed(255, 0, 0);

// The columns of the landscape page, in millimetres from the left margin.
struct Column {
    double left;
    double width;
};
// The columns adjoin without gaps: each left edge is the previous left plus width, for example 18
// + 64 = 82 for kMo. The last one ends at 249 + 28 = 277, which is kWidth, so widening one column
// means moving all those to its right.
constexpr Column kVon{0, 18}, kMedication{18, 64}, kMo{82, 11}, kMi{93, 11}, kAb{104, 11}, kNa{115, 11},
    kBis{126, 18}, kRepetition{144, 40}, kUnit{184, 18}, kBtm{202, 9}, kCategory{211, 26}, kKuerzel{237, 12},
    kDoctor{249, 28};
constexpr double kWidth = 277;
constexpr double kRowPoints = 8;

// The text is either fixed or a function evaluated for the row being printed, which is why it is
// taken as Dyn.
Text cell(const Column &c, Dyn<QString> text, double top, double height = 4.5)
{
    Text t;
    t.left = c.left;
    t.top = top;
    t.width = c.width;
    t.height = height;
    t.text = std::move(text);
    t.font.points = kRowPoints;
    return t;
}

Text label(const Column &c, const QString &text, double top)
{
    Text t = cell(c, text, top);
    t.font.bold = true;
    return t;
}

Text growing(Text t)
{
    t.grows = true;
    return t;
}

// The name is captured by value because the function runs during printing, long after the band
// builder has returned. A key the row lacks prints as blank.
Dyn<QString> value(const QString &name)
{
    return [name](const Scope &s) { return s.row.value(name).toString(); };
}

bool isAsNeeded(const Scope &s)
{
    return s.row.value(QStringLiteral("VerordGruppe")).toString() == kAsNeeded;
}

// Both ends share one y, which makes the line horizontal across the full width.
Line rule(double y, double width = 0.2)
{
    Line l;
    l.x1 = 0;
    l.x2 = kWidth;
    l.y1 = l.y2 = y;
    l.width = width;
    return l;
}

// The frame line above an order's main row, left out for the first row of a group,
// which the group's own line closes.
Line topFrame()
{
    Line l = rule(0);
    // A negative groupStart means that no group begins at this row.
    l.visible = [](const Scope &s) { return s.groupStart < 0; };
    return l;
}

// The narcotic cell: filled red and the printable check box checked for a narcotic,
// so that the mark shows on a print without colour too.
void addNarcoticCell(Band &band)
{
    Box cellBox;
    cellBox.left = kBtm.left;
    cellBox.top = 0.3;
    cellBox.width = kBtm.width;
    cellBox.height = 4.9;
    cellBox.frame.sides = NoSides;
    // The fill is decided per row, and a transparent colour lets the row shading show through for
    // other orders.
    cellBox.fill = [](const Scope &s) { return s.row.value(QStringLiteral("BTM")).toBool() ? kRed : QColor(Qt::transparent); };
    band.elements.push_back(cellBox);
    TQRCheckBox box;
    box.left = kBtm.left + 2.5;
    box.top = 0.75;
    box.Checked = [](const Scope &s) { return s.row.value(QStringLiteral("BTM")).toBool(); };
    band.elements.push_back(box);
}

// Colours only the elements already in the band, so it has to run after the texts have been added.
void colour(Band &band, Dyn<QColor> c)
{
    for (Element &e : band.elements) {
        // Lines, boxes and check boxes give null here and keep their own colours.
        if (Text *t = std::get_if<Text>(&e))
            t->color = c;
    }
}

// The header stacks title, client line and column captions at 0, 8 and 14 mm. It is built once
// with fixed texts, so it reads the context now and not while printing.
Band columnHeader(const printlists::ListContext &context)
{
    Band band;
    band.name = QStringLiteral("ColumnHeaderBand1");
    band.height = 23;
    Text title = cell({0, 200}, context.cap(73) + QStringLiteral(" (aktuelle Medikamente)"), 0, 7);
    title.font.points = 13;
    title.font.bold = true;
    band.elements.push_back(title);
    band.elements.push_back(label({0, 20}, QStringLiteral("Mandant:"), 8));
    band.elements.push_back(cell({20, 180}, context.clientText(), 8));
    const QList<QPair<Column, QString>> headers = {
        {kVon, QStringLiteral("gültig von")},
        {kMedication, QStringLiteral("Medikament (Wirkstoff)")},
        {kMo, QStringLiteral("mo")},
        {kMi, QStringLiteral("mi")},
        {kAb, QStringLiteral("ab")},
        {kNa, QStringLiteral("na")},
        {kBis, QStringLiteral("gültig bis")},
        {kRepetition, QStringLiteral("Verabreichung alle")},
        {kUnit, context.cap(76)},
        {kBtm, QStringLiteral("BTM")},
        {kCategory, context.cap(75)},
        {kKuerzel, QStringLiteral("Kürzel")},
        {kDoctor, QStringLiteral("verordnet von (Arzt)")},
    };
    for (const auto &[column, text] : headers) {
        Text t = label(column, text, 14);
        // Eight millimetres instead of the usual 4.5 give long captions in narrow columns room for
        // a second line; they end at 14 + 8 = 22, just above the rule at 22.5.
        t.height = 8;
        band.elements.push_back(t);
    }
    band.elements.push_back(rule(22.5, 0.4));
    return band;
}

// Serves both as the resident group's header and as its continuation, so the two look alike and
// differ only by band name and print condition.
Band residentLineBand(const QString &name)
{
    Band band;
    band.name = name;
    band.height = 6.5;
    Text caption = label({0, 30}, QStringLiteral("Verordnung für:"), 1);
    caption.font.points = 9;
    Text line = cell({30, kWidth - 30}, value(QStringLiteral("residentLine")), 1);
    line.font.points = 9;
    line.font.bold = true;
    band.elements = {caption, line};
    return band;
}

Band orderGroupHeader()
{
    Band band;
    band.name = QStringLiteral("QRGroup3");
    band.height = 7.5;
    // The label is made with an empty text for its font and place, then given the function that
    // reads the caption of the current row.
    Text caption = label({0, 120}, {}, 1.5);
    caption.text = value(QStringLiteral("groupCaption"));
    caption.font.points = 9;
    band.elements = {rule(0.5, 0.3), caption, rule(7, 0.3)};
    return band;
}

// What both kinds of main row show: validity, medication, unit, category, who entered
// and who ordered it, the frame line above and the narcotic cell.
Band orderRow(const QString &name, const std::vector<Element> &more, Dyn<QColor> textColour)
{
    Band band;
    band.name = name;
    band.height = 5.5;
    band.elements = {cell(kVon, value(QStringLiteral("VON")), 0.5),
                     growing(cell(kMedication, value(QStringLiteral("medication")), 0.5)),
                     cell(kBis, value(QStringLiteral("BIS")), 0.5),
                     growing(cell(kUnit, value(QStringLiteral("Einheit")), 0.5)),
                     growing(cell(kCategory, value(QStringLiteral("category")), 0.5)),
                     cell(kKuerzel, value(QStringLiteral("Kuerzel")), 0.5),
                     growing(cell(kDoctor, value(QStringLiteral("VerordArztName")), 0.5))};
    // The extra cells go in before colour() runs, so that they take the row's text colour as well.
    band.elements.insert(band.elements.end(), more.begin(), more.end());
    colour(band, std::move(textColour));
    band.elements.push_back(topFrame());
    addNarcoticCell(band);
    return band;
}

// The row for orders that are not as needed: it adds the four doses per time of day and the
// repetition to the common cells. Its condition is the exact opposite of asNeededMainRow()'s, so
// an order prints one of the two and never both.
Band mainRow()
{
    Band band = orderRow(QStringLiteral("DetailBand1"),
                         {cell(kMo, value(QStringLiteral("Morgens")), 0.5), cell(kMi, value(QStringLiteral("Mittags")), 0.5),
                          cell(kAb, value(QStringLiteral("Abends")), 0.5), cell(kNa, value(QStringLiteral("Nachts")), 0.5),
                          growing(cell(kRepetition, value(QStringLiteral("repetition")), 0.5))},
                         [](const Scope &s) { return s.row.value(QStringLiteral("grey")).toBool() ? kGrey : kNavy; });
    band.printIf = [](const Scope &s) { return !isAsNeeded(s); };
    band.shading = TPrintArztVerord::rowShading();
    return band;
}

Band intermediateRow()
{
    Band band;
    band.name = QStringLiteral("ChildBand1");
    band.height = 5;
    // hasZ is set in prepare() as soon as one of Z1 to Z4 has a text.
    band.printIf = [](const Scope &s) { return s.row.value(QStringLiteral("hasZ")).toBool(); };
    band.elements.push_back(label({18, 28}, QStringLiteral("Zwischengaben:"), 0.3));
    for (int i = 1; i <= 4; ++i) {
        // The four pairs start at 46, 103, 160 and 217 mm. The last value ends at 217 + 17 + 40 =
        // 274, within the 277 mm of the page.
        const double left = 46 + (i - 1) * 57.0;
        band.elements.push_back(label({left, 17}, QStringLiteral("Z-Gabe %1").arg(i), 0.3));
        band.elements.push_back(cell({left + 17, 40}, value(QStringLiteral("Z%1").arg(i)), 0.3));
    }
    colour(band, kNavy);
    return band;
}

// No doses per time, no repetition, no shading and never grey.
Band asNeededMainRow()
{
    Band band = orderRow(QStringLiteral("ChildBand3"), {}, kNavy);
    band.printIf = isAsNeeded;
    return band;
}

Band asNeededDosingRow()
{
    Band band;
    band.name = QStringLiteral("ChildBand4");
    band.height = 5;
    band.printIf = isAsNeeded;
    // As-needed orders keep other quantities in the fields for the times of day: Morgens holds the
    // dose, Mittags the maximum per administration and Abends the maximum per day. The regular row
    // must therefore not print for them.
    const QList<QPair<QString, QString>> pairs = {{QStringLiteral("Dosis bei Bedarf"), QStringLiteral("Morgens")},
                                                  {QStringLiteral("max. pro Gabe"), QStringLiteral("Mittags")},
                                                  {QStringLiteral("max. Dosis pro Tag"), QStringLiteral("Abends")}};
    double left = 18;
    for (const auto &[text, field] : pairs) {
        band.elements.push_back(label({left, 34}, text, 0.3));
        band.elements.push_back(cell({left + 34, 36}, value(field), 0.3));
        // The pairs start at 18, 93 and 168 mm; each takes 34 + 36 = 70, which leaves a gap of 5.
        left += 75;
    }
    colour(band, kNavy);
    return band;
}

Band indicationRow()
{
    Band band;
    band.name = QStringLiteral("ChildBand5");
    band.height = 5;
    band.printIf = [](const Scope &s) {
        // Despite its name, AbgesetztArztZulNr supplies the reason for giving an as-needed
        // medication. The row is left out when the field is blank.
        return isAsNeeded(s) && !s.row.value(QStringLiteral("AbgesetztArztZulNr")).toString().isEmpty();
    };
    band.elements = {label({18, 30}, QStringLiteral("Indikationsgrund"), 0.3),
                     growing(cell({48, kWidth - 48}, value(QStringLiteral("AbgesetztArztZulNr")), 0.3))};
    colour(band, kNavy);
    return band;
}

Band remarksRow()
{
    Band band;
    band.name = QStringLiteral("ChildBand6");
    band.height = 5;
    band.printIf = [](const Scope &s) { return s.row.value(QStringLiteral("hasRemark")).toBool(); };
    Text text = growing(cell({46, kWidth - 46}, value(QStringLiteral("remark")), 0.3));
    // The text arrives as rich text from printableRichText() in prepare(), so it must be drawn as
    // such and not as plain characters.
    text.rich = true;
    band.elements = {label({18, 28}, QStringLiteral("Bemerkungen:"), 0.3), text};
    colour(band, kNavy);
    return band;
}

QString fieldText(const data::Dataset &row, QStringView field)
{
    return textOf(row, field);
}

// Reads a yes/no field whether the table stores it as a boolean or as text. "T" must be a capital,
// "True" may be in any case; a missing field and any other text count as no.
bool flag(const data::Dataset &row, QStringView field)
{
    if (!row.hasField(field))
        return false;
    const data::Value v = row.value(field);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString t = textOf(v);
    return t == QLatin1String("T") || t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

// A clock time field as text: a time as "hh:mm:ss", a text as it is.
QString clockField(const data::Dataset &row, QStringView field)
{
    if (!row.hasField(field))
        return {};
    const data::Value v = row.value(field);
    if (v.typeId() == QMetaType::QTime)
        return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    // Only the time of a timestamp is used; its date part is dropped.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().time().toString(QStringLiteral("hh:mm:ss"));
    return textOf(v);
}

QString residentMissingText(const printlists::ListContext &context, int intnr)
{
    return context.cap(9) + QStringLiteral(" Nr. ") + QString::number(intnr) + QStringLiteral(" wurde in der Datei ")
           + context.cap(10) + QStringLiteral(" nicht gefunden. Abbruch!");
}

} // namespace

// A code outside the list keeps the caption passed in as previous. After an "A" order, a row with
// code "B" still gets "Medikation (allg.)", so the result depends on the order in which rows are
// read.
QString orderGroupCaption(const QString &code, const QString &previous)
{
    static const QHash<QString, QString> captions = {{QStringLiteral("A"), QStringLiteral("Medikation (allg.)")},
                                                     {QStringLiteral("C"), QStringLiteral("Bedarfsmedikation")},
                                                     {QStringLiteral("E"), QStringLiteral("Injektionen")},
                                                     {QStringLiteral("G"), QStringLiteral("Tropfen")},
                                                     {QStringLiteral("I"), QStringLiteral("sonstige")}};
    return captions.value(code, previous);
}

// The date part lets through orders whose BIS is 01.01.1900 or earlier, which means no end, and
// those ending today or later. With today as 10.03.2025, an end of 10.03.2025 still prints and
// 09.03.2025 does not. The first limit has to agree with endMeansOpen().
QString orderPrintFilter(int bnr, const QDate &today)
{
    return printlists::residentFilter(bnr) + QStringLiteral(" and (ABGESETZTARZTNAME=") + QStringLiteral("'")
           + QStringLiteral("'") + QStringLiteral(") and ") + QStringLiteral("((BIS<=")
           + QStringLiteral("'01.01.1900'") + QStringLiteral(") or (BIS>=") + QLatin1Char('\'')
           + printlists::dateText(today) + QLatin1Char('\'') + QStringLiteral("))");
}

// The limit itself counts as open. An invalid date gives false; prepare() then prints its text as
// it stands and does not treat the order as ended.
bool endMeansOpen(const QDate &bis)
{
    return bis.isValid() && bis <= QDate(1900, 1, 1);
}

// Puts the rhythm into words by INTERVALL: "T" with TAGE 1 gives "tägl. alle 1 Tage
// (Mo,Di,Mi,Do,Fr,Sa,So)", "W" with TAGE 2 and the flags Mo and Do gives "wöch. alle 2 Wochen
// (Mo,Do)". Any other interval gives an empty text.
QString repetitionText(const data::Dataset &order)
{
    const QString interval = fieldText(order, u"INTERVALL");
    const QString days = fieldText(order, u"TAGE");
    if (interval == QLatin1String("T")) {
        QString out = QStringLiteral("tägl.");
        if (!days.isEmpty())
            out += QStringLiteral(" alle ") + days + QStringLiteral(" Tage");
        if (days == QLatin1String("1"))
            out += QStringLiteral(" (Mo,Di,Mi,Do,Fr,Sa,So)");
        return out;
    }
    if (interval == QLatin1String("W")) {
        QString out = QStringLiteral("wöch.");
        if (!days.isEmpty())
            out += QStringLiteral(" alle ") + days + QStringLiteral(" Wochen");
        QStringList weekdays;
        // Each abbreviation is both the name of the flag field and the text printed, and the list
        // order fixes the printed order.
        for (const char *day : {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"}) {
            if (flag(order, QString::fromLatin1(day)))
                weekdays << QString::fromLatin1(day);
        }
        if (!weekdays.isEmpty())
            out += QStringLiteral(" (") + weekdays.join(QLatin1Char(',')) + QLatin1Char(')');
        return out;
    }
    return {};
}

// A blank dose, "-" or "0" means no intermediate dose, even if a time is entered. Dose "1" with
// "08:30:00" becomes "1 (08:30)", as the first five characters drop the seconds.
QString intermediateDoseText(const QString &dose, const QString &clockTime)
{
    const QString d = dose.trimmed();
    if (d.isEmpty() || d == QLatin1String("-") || d == QLatin1String("0"))
        return {};
    const QString time = clockTime.trimmed();
    return time.isEmpty() ? d : d + QStringLiteral(" (") + time.left(5) + QLatin1Char(')');
}

// Every call returns the same object, created on first use, so all prints refer to one shading.
const std::shared_ptr<Shading> &TPrintArztVerord::rowShading()
{
    static const std::shared_ptr<Shading> shading = std::make_shared<Shading>(QColor(Qt::white), kSilver);
    return shading;
}

// Reports problems as warnings and does not throw. After a failure Table1 may be null, so
// prepare() has to test m_failed before it touches the table.
TPrintArztVerord::TPrintArztVerord(const printlists::ListContext &context, int residentIntnr)
    : m_context(context), m_resident(residentIntnr)
{
    const printlists::WorkCopy copy = printlists::consolidate(m_context, kOrderTable);
    if (!copy.made) {
        m_context.warn(DatabaseSession::missingFileText(m_context.cap(73)));
        m_context.warn(QStringLiteral("Die Datei  wurde nicht gefunden. Abbruch."));
        m_failed = true;
    } else {
        // The print reads the work copy, and read-only. The index set below sorts by resident and
        // then by VerordGruppe, which keeps orders of one group together; the group header and the
        // carried-over caption in prepare() depend on that.
        const DatabaseSession::Opened opened = m_context.session->openTable(
            DatabaseSession::Folder::Work, kOrderTable, m_context.cap(73), DatabaseSession::Access::ReadOnly);
        Table1 = opened.table;
        if (!Table1) {
            fail(opened.message);
        } else if (!Table1->setIndexFields({QStringLiteral("BNR"), QStringLiteral("VerordGruppe")})
                   || !Table1->setFilter(orderPrintFilter(m_resident, Clock::instance().today())
                                         + QStringLiteral(" and (STORNOID = '')"))) {
            // The engine's reason goes to the log, while the user sees only the general
            // cannot-open text.
            m_context.writeLog(kOrderTable + QStringLiteral(": ") + Table1->lastError());
            fail(DatabaseSession::cannotOpenText(m_context.cap(73)));
        } else {
            Table1->setFiltered(true);
        }
    }
    // This is checked even if the order table has already failed. A missing resident table stops
    // the print here, before any order is read.
    const QString clientFolder = m_context.session->folder(DatabaseSession::Folder::Client);
    if (clientFolder.isEmpty() || !data::PxTable::exists(clientFolder, kResidentTable))
        fail(DatabaseSession::missingFileText(m_context.cap(10)));
}

TPrintArztVerord::~TPrintArztVerord()
{
    // Table1 is null when the copy was not made or could not be opened.
    if (Table1)
        Table1->close();
}

void TPrintArztVerord::fail(const QString &text)
{
    m_context.warn(text);
    m_failed = true;
}

void TPrintArztVerord::LoadMedicationMaster()
{
    if (m_masterLoaded)
        return;
    // Set before the attempt, so a failed load is not repeated, nor its warning shown again, for
    // each further order.
    m_masterLoaded = true;
    const QString folder = m_context.session->folder(DatabaseSession::Folder::Client);
    if (folder.isEmpty() || !data::PxTable::exists(folder, kMasterTable))
        return;
    QString message;
    // The rows are copied into memory within the callback, so the lookups for each order no longer
    // need the source table. A failed copy closes MTMedikamente again, which makes isOpen() the
    // one sign that the data is usable.
    const bool read = m_context.session->lookup(
        DatabaseSession::Folder::Client, kMasterTable,
        [this](data::PxTable &source) {
            MTMedikamente.close();
            MTMedikamente.setFields(source.fields());
            if (!MTMedikamente.open() || !MTMedikamente.loadFrom(source))
                MTMedikamente.close();
        },
        &message, QStringLiteral("Medikamentenstamm"), DatabaseSession::Access::ReadOnly);
    // Without the master data the print still shows every order, only without active
    // ingredients and categories: the nurse is told why.
    if (!read || !MTMedikamente.isOpen())
        m_context.warn(read ? DatabaseSession::cannotOpenText(QStringLiteral("Medikamentenstamm")) : message);
}

// Looks up one field of the order's medication by its INTNR. No MedID, no usable id, no master
// data, no matching record and a blank field all give kNone, so callers have a single case to
// test.
QString TPrintArztVerord::masterValue(const data::Dataset &order, QStringView field)
{
    // Tested before loading, so a print whose orders all lack a MedID never reads the master
    // table.
    if (fieldText(order, u"MedID").isEmpty())
        return kNone;
    LoadMedicationMaster();
    const std::optional<int> id = medIdOf(order);
    if (!id || !MTMedikamente.isOpen() || !MTMedikamente.locate(QStringLiteral("INTNR"), *id))
        return kNone;
    const QString found = textOf(MTMedikamente, field);
    return found.isEmpty() ? kNone : found;
}

QString TPrintArztVerord::ActiveIngredientOf(const data::Dataset &order)
{
    return masterValue(order, u"Wirkstoff");
}

QString TPrintArztVerord::CategoryOf(const data::Dataset &order)
{
    return masterValue(order, u"MedKategorie");
}

// Describes the layout only and reads no orders; the rows are handed over separately by prepare().
Printout TPrintArztVerord::report(const QString &footer) const
{
    Printout printout;
    printout.title = QStringLiteral("Drucken ") + m_context.cap(73) + QStringLiteral(" - Mandant ") + m_context.clientText();
    printout.page.orientation = Orientation::Landscape;
    // A resident without current orders gives no pages, not an empty form.
    printout.whenEmpty = WhenEmpty::NoPages;
    printout.keepDetailsTogether = true;
    printout.pageHeader.push_back(columnHeader(m_context));

    Group resident;
    // prepare() writes the same KBZ into each row, so the print has one resident group with the
    // order groups nested inside it.
    resident.key = key(QStringLiteral("KBZ"));
    resident.startsNewPage = true;
    resident.repeatOnNewPage = true;
    resident.header.push_back(residentLineBand(QStringLiteral("QRGroup1")));
    Band continuation = residentLineBand(QStringLiteral("ChildBand2"));
    // The first page already shows the resident line as group header; from page 2 on, this band
    // repeats it.
    continuation.printIf = [](const Scope &s) { return s.page >= 2; };
    resident.continuation.push_back(continuation);
    Group orderGroup;
    orderGroup.key = key(QStringLiteral("VerordGruppe"));
    orderGroup.header.push_back(orderGroupHeader());
    printout.groups = {resident, orderGroup};

    // The six bands are considered in this sequence for each order, and their conditions choose
    // among them. A regular order prints DetailBand1, an as-needed one ChildBand3 and ChildBand4
    // and, given a reason, ChildBand5. Intermediate doses and remarks depend on their own flags,
    // not on the kind of order.
    printout.detail = {mainRow(), intermediateRow(), asNeededMainRow(), asNeededDosingRow(), indicationRow(), remarksRow()};
    printout.pageFooter.push_back(printlists::printFooterBand(footer, kWidth));
    return printout;
}

// Gathers all values before anything is printed, so a failure halfway yields no partial list: ok
// is set only at the end.
printlists::PreparedList TPrintArztVerord::prepare()
{
    printlists::PreparedList out;
    if (m_failed)
        return out;
    // A copy that opened but cannot be read (damaged blocks) is told, never printed as a
    // resident without orders.
    if (!Table1->refresh()) {
        m_context.writeLog(kOrderTable + QStringLiteral(": ") + Table1->lastError());
        fail(DatabaseSession::cannotOpenText(m_context.cap(73)));
        return out;
    }
    const QDate today = Clock::instance().today();
    QList<QVariantHash> rows;
    // Used until the first order with a listed group code supplies its own caption.
    QString caption = kFirstGroupCaption;
    QString careLevelDate;
    bool first = true;
    for (bool ok = Table1->first(); ok; ok = Table1->next()) {
        const data::Dataset &t = *Table1;
        QVariantHash row;
        // These fields keep their table names as row keys, which the cells look up unchanged.
        for (const char *name : {"VerordGruppe", "Morgens", "Mittags", "Abends", "Nachts", "Einheit", "Kuerzel",
                                 "VerordArztName", "AbgesetztArztZulNr"})
            row.insert(QString::fromLatin1(name), fieldText(t, QString::fromLatin1(name)));
        const QString group = row.value(QStringLiteral("VerordGruppe")).toString();
        caption = orderGroupCaption(group, caption);
        row.insert(QStringLiteral("groupCaption"), caption);
        // Only the first order's DATUM is kept; it goes into the resident line below.
        if (first)
            careLevelDate = printlists::dayText(t.hasField(u"DATUM") ? t.value(u"DATUM") : data::Value());
        first = false;

        const data::Value bisValue = t.hasField(u"BIS") ? t.value(u"BIS") : data::Value();
        const QDate bis = services::dateOf(bisValue);
        const bool open = endMeansOpen(bis);
        row.insert(QStringLiteral("VON"), printlists::dayText(t.hasField(u"VON") ? t.value(u"VON") : data::Value()));
        // An open end prints as a blank cell instead of the placeholder date.
        row.insert(QStringLiteral("BIS"), open ? QString() : printlists::dayText(bisValue));
        // The end day itself still counts as valid: with today as 10.03.2025, a BIS of 09.03.2025
        // has ended and 10.03.2025 has not.
        const bool ended = !open && !textOf(bisValue).isEmpty() && bis.isValid() && bis < today;
        row.insert(QStringLiteral("grey"), !fieldText(t, u"ABGESETZTARZTNAME").isEmpty() || ended);

        const QString ingredient = ActiveIngredientOf(t);
        const QString name = fieldText(t, u"Medikament");
        // A found ingredient follows the name in brackets; with "-" the name stands alone. The
        // category below keeps its "-" in the cell.
        row.insert(QStringLiteral("medication"),
                   ingredient == kNone ? name : name + QStringLiteral(" (") + ingredient + QLatin1Char(')'));
        row.insert(QStringLiteral("category"), CategoryOf(t));
        row.insert(QStringLiteral("BTM"), flag(t, u"BTM"));
        row.insert(QStringLiteral("repetition"), repetitionText(t));

        bool anyIntermediate = false;
        for (int i = 1; i <= 4; ++i) {
            // For i = 1, the dose from Reserve1 and the time from Res1Zeit become the row value
            // Z1.
            const QString z = intermediateDoseText(fieldText(t, QStringLiteral("Reserve%1").arg(i)),
                                                   clockField(t, QStringLiteral("Res%1Zeit").arg(i)));
            anyIntermediate = anyIntermediate || !z.isEmpty();
            row.insert(QStringLiteral("Z%1").arg(i), z);
        }
        row.insert(QStringLiteral("hasZ"), anyIntermediate);

        const QString remark = t.hasField(u"VOBemerkung") ? t.value(u"VOBemerkung").toString() : QString();
        // Tested on the stored text, before conversion to rich text, so a remark of spaces alone
        // prints no row.
        row.insert(QStringLiteral("hasRemark"), !remark.trimmed().isEmpty());
        row.insert(QStringLiteral("remark"), printlists::printableRichText(remark));
        rows.append(std::move(row));
    }
    // The name is looked up only when there are orders; without them the list still succeeds, with
    // no rows.
    if (!rows.isEmpty()) {
        const printlists::ResidentNames names = printlists::residentNames(m_context, {m_resident});
        if (!names.opened) {
            fail(names.missing ? DatabaseSession::missingFileText(m_context.cap(10)) : names.message);
            return out;
        }
        // A list of orders without a name could be filed with another resident.
        if (!names.kbz.contains(m_resident)) {
            fail(residentMissingText(m_context, m_resident));
            return out;
        }
        const QString kbz = names.kbz.value(m_resident);
        // Without a resident list in the context, the line falls back to the caption and the KBZ.
        const QString line = m_context.residents
                                 ? m_context.residents->ResidentCaption(kbz, QString::number(m_resident), careLevelDate)
                                 : m_context.cap(9) + QStringLiteral(": ") + kbz;
        // These values are added in a second pass because the line needs the first order's date
        // and the name lookup. Each row needs its own copy, as the bands read nothing but the
        // current row.
        for (QVariantHash &row : rows) {
            row.insert(QStringLiteral("KBZ"), kbz);
            row.insert(QStringLiteral("residentLine"), line);
        }
    }
    out.ok = true;
    out.title = QStringLiteral("aktuelle ärztliche Verordnungen");
    out.zoom = zoom::pageWidth();
    out.printout = report(m_context.printFooter());
    // The rows are moved into a shared list that outlives this object; the local list must not be
    // used afterwards.
    out.rows = std::make_shared<RowList>(std::move(rows));
    return out;
}

// The print object, and with it the open work table, is gone on return. The result stays usable
// because its rows hold finished values and not references to the table.
printlists::PreparedList prepareCurrentOrders(const printlists::ListContext &context, int residentIntnr)
{
    TPrintArztVerord print(context, residentIntnr);
    return print.prepare();
}

} // namespace trovix::medication
