/*
 * Prepares the tabular care plan of one resident for the day of the latest plan that is not
 * cancelled. prepareCarePlanTable has the plan and line tables copied, finds that day, narrows the
 * plans to it and lets planRows join them with their lines in a work table named after the login.
 * The rows are read back in index order, completed with labels, colours and a resident line, and
 * handed over with the printout that carePlanReport describes. A run that stops early tells the
 * user why and returns before ok is set.
 */
#include "printing/lists/careplanlist.h"

#include "data/paradox/pxfile.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "printing/lists/tablecopy.h"
#include "printing/lists/workcopy.h"
#include "residents/residentlist.h"
#include "services/fieldvalues.h"
#include "shell/settings/clientsettings.h"

#include <QDir>

namespace trovix::printlists {

using data::DatabaseSession;
using services::textOf;
using namespace printing;

namespace {

// Plans and their lines: a line belongs to the plan that has the same BNR and whose INTERNAL
// equals the line's Master.
const QString kPlans = QStringLiteral("PD_PflegPlanV3M.DB");
const QString kLines = QStringLiteral("PD_PflegPlanV3D.DB");
// Labels printed per plan. The work table also holds AEDL14, which gets no label.
constexpr int kItems = 13;
// The columns of lineColumns end exactly here, at 265 + 12.
constexpr double kWidth = 277;

// The fields of the work table: one row per plan line, the plan's values beside it.
// Texts are at least as long as the main program's work table has them, and as long as
// the source fields where those are longer, so that no value is cut.
struct WorkField {
    // Field of the work table. It differs from source where plan and line use the same name: DATUM
    // is the plan's date, DAT the line's.
    const char *name;
    const char *source;        // field of the plan (M) or line (D) copy
    // Chooses the copy both for the size of a text field and for the value itself.
    bool fromLine;
    char type;                 // Paradox letter
    // A lower bound for type A, taken as it stands for type M, and not used for the others.
    int size;
};
// The order counts: entry i becomes field i + 1 of the work table, behind INTNR, and planRows
// fills its records by the same rule.
const WorkField kWorkFields[] = {
    {"INTERNAL", "INTERNAL", false, 'I', 0},   {"BNR", "BNR", false, 'I', 0},
    {"PrimFachPerson", "PRIMFACHPERSON", false, 'A', 40},
    {"DATUM", "DATUM", false, 'D', 0},         {"KUERZEL", "KUERZEL", false, 'A', 3},
    {"PRUEFAM", "PRUEFAM", false, 'D', 0},     {"PRUEFDAT", "PRUEFDAT", false, 'D', 0},
    {"PRUEFDURCH", "PRUEFDURCH", false, 'A', 3}, {"BIS", "BIS", false, 'D', 0},
    {"BISKUERZEL", "BISKUERZEL", false, 'A', 3},
    {"AEDL1", "AEDL1", false, 'I', 0},         {"AEDL2", "AEDL2", false, 'I', 0},
    {"AEDL3", "AEDL3", false, 'I', 0},         {"AEDL4", "AEDL4", false, 'I', 0},
    {"AEDL5", "AEDL5", false, 'I', 0},         {"AEDL6", "AEDL6", false, 'I', 0},
    {"AEDL7", "AEDL7", false, 'I', 0},         {"AEDL8", "AEDL8", false, 'I', 0},
    {"AEDL9", "AEDL9", false, 'I', 0},         {"AEDL10", "AEDL10", false, 'I', 0},
    {"AEDL11", "AEDL11", false, 'I', 0},       {"AEDL12", "AEDL12", false, 'I', 0},
    {"AEDL13", "AEDL13", false, 'I', 0},       {"AEDL14", "AEDL14", false, 'I', 0},
    {"STORNOID", "STORNOID", false, 'A', 12},  {"DAT", "DATUM", true, 'D', 0},
    {"KUE", "KUERZEL", true, 'A', 3},          {"LINE", "LINE", true, 'I', 0},
    {"AEDL", "AEDL", true, 'A', 40},           {"WW", "WW", true, 'A', 40},
    {"P", "P", true, 'M', 240},                {"F", "F", true, 'M', 240},
    {"Z", "Z", true, 'M', 240},                {"M", "M", true, 'M', 240},
    {"E", "E", true, 'M', 240},
};

// Gives 0 for a field that is absent or not alphanumeric, so that the size in kWorkFields decides.
int sourceSize(const data::Dataset &table, const char *field)
{
    const int index = table.fieldIndex(QString::fromLatin1(field));
    if (index < 0)
        return 0;
    const data::FieldDef &def = table.fields().at(index);
    return def.type == data::FieldType::Alpha ? def.size : 0;
}

QString workFieldList(const data::Dataset &plans, const data::Dataset &lines)
{
    // An autoincrement field comes first because planRows makes the first field the key; plan and
    // line numbers would not do, as they repeat or may be empty.
    QStringList parts{QStringLiteral("INTNR:+")};
    for (const WorkField &f : kWorkFields) {
        QString part = QString::fromLatin1(f.name) + QLatin1Char(':') + QLatin1Char(f.type);
        // At least the listed size and at most 255, the longest alphanumeric field Paradox has. A
        // listed 40 becomes 60 for a source of 60 and stays 40 for a source of 20.
        if (f.type == 'A')
            part += QString::number(std::min(255, std::max(f.size, sourceSize(f.fromLine ? lines : plans, f.source))));
        else if (f.type == 'M')
            part += QString::number(f.size);
        parts << part;
    }
    return parts.join(QLatin1Char(','));
}

// A field the table does not have gives a default value and no error, so its absence does not stop
// the list.
data::Value fieldValue(const data::Dataset &table, const QString &field)
{
    const int index = table.fieldIndex(field);
    return index < 0 ? data::Value() : table.value(index);
}

data::Value fieldValue(const data::Dataset &table, const char *field)
{
    return fieldValue(table, QString::fromLatin1(field));
}

Text cell(double left, double width, Dyn<QString> text, double top, double height = 4.5, double points = 7.5)
{
    return textCell(left, width, std::move(text), top, height, points);
}

Text label(double left, double width, const QString &text, double top, double points = 7.5)
{
    Text t = cell(left, width, text, top, 4.5, points);
    t.font.bold = true;
    return t;
}

// Returns a function and not a text, because the row is known only when a band is measured. The
// name is captured by value, as the caller's string may be gone by then.
Dyn<QString> value(const QString &name)
{
    return [name](const Scope &s) { return s.row.value(name).toString(); };
}

Dyn<QString> day(const QString &name)
{
    return [name](const Scope &s) { return dayText(s.row.value(name)); };
}

Line rule(double y, double width = 0.2)
{
    Line l;
    l.x2 = kWidth;
    l.y1 = l.y2 = y;
    l.width = width;
    return l;
}

QString modelCaption(const ListContext &context)
{
    // The care model's own caption goes first; without a model, or with an empty caption, cap(28)
    // takes its place.
    if (context.careModel && !context.careModel->caption.isEmpty())
        return context.careModel->caption;
    return context.cap(28);
}

// The columns of a plan line, in millimetres from the left margin.
struct Column {
    double left, width;
    const char *field;
    // Null stands for the care model's caption, which columnCaptions fills in.
    const char *caption;
};
// The columns join without gaps, each left being the left and width before it added up: 0 + 32 =
// 32, 32 + 24 = 56. The caption band and the line band both read this list, so a change here moves
// heading and text together.
QList<Column> lineColumns(const ListContext &context)
{
    Q_UNUSED(context)
    return {{0, 32, "AEDL", nullptr},
            {32, 24, "WW", "WW"},
            {56, 42, "P", "Probleme/Bedürfnisse (Urs...)"},
            {98, 40, "F", "Fähigk. / pers. Ressourcen"},
            {138, 36, "Z", "Ziele"},
            {174, 44, "M", "Pflegemaßn. /Ressourcen"},
            {218, 30, "E", "Evaluation"},
            {248, 17, "DAT", "Datum"},
            {265, 12, "KUE", "Kürzel"}};
}

// Shows the text that planRows stores in each row as residentLine. The band serves both as the
// start of a plan and as the continuation on later pages.
Band residentLineBand(const QString &name)
{
    Band band;
    band.name = name;
    band.height = 7;
    Text line = cell(0, kWidth, value(QStringLiteral("residentLine")), 1, 5, 10);
    line.font.bold = true;
    band.elements = {line};
    return band;
}

Band columnCaptions(const ListContext &context, const QString &name)
{
    Band band;
    band.name = name;
    band.height = 9;
    for (const Column &c : lineColumns(context)) {
        // The captions contain umlauts and therefore need fromUtf8; the plain field names get by
        // with fromLatin1.
        Text t = label(c.left, c.width, c.caption ? QString::fromUtf8(c.caption) : modelCaption(context), 0.5);
        t.height = 8;
        band.elements.push_back(t);
    }
    band.elements.push_back(rule(8.7, 0.4));
    return band;
}

Band itemLabels(const ListContext &context)
{
    Band band;
    band.name = QStringLiteral("AEDLLabels");
    band.height = 24;
    band.elements.push_back(label(0, 45, modelCaption(context) + QLatin1Char(':'), 0.5));
    for (int i = 1; i <= kItems; ++i) {
        // Filled row by row, three to a row: item 5 has row 1 and column 1 and so stands at 46 +
        // 77 = 123 from the left and 0.5 + 4.7 = 5.2 from the top. Item 13 is alone in the fifth
        // row and ends at 23.7, just within the band's height of 24.
        const int row = (i - 1) / 3;
        const int column = (i - 1) % 3;
        Text t = cell(46 + column * 77.0, 76, value(QStringLiteral("label%1").arg(i)), 0.5 + row * 4.7, 4.4, 7);
        // Read from the row when the band is measured or painted; the key must match the one
        // addItemLabels writes.
        t.background = [i](const Scope &s) { return s.row.value(QStringLiteral("colour%1").arg(i)).value<QColor>(); };
        t.frame.sides = AllSides;
        t.frame.width = 0.1;
        t.frame.color = QColor(Qt::gray);
        band.elements.push_back(t);
    }
    return band;
}

Band planInfo()
{
    Band band;
    band.name = QStringLiteral("PlanInfo");
    band.height = 6;
    const QList<std::tuple<double, QString, QString>> items = {
        {0, QStringLiteral("erfasst am:"), QStringLiteral("DATUM")},
        {55, QStringLiteral("erfasst von:"), QStringLiteral("KUERZEL")},
        {110, QStringLiteral("überprüfen am:"), QStringLiteral("PRUEFDAT")},
        {167, QStringLiteral("überprüft am:"), QStringLiteral("PRUEFAM")},
        {224, QStringLiteral("überprüft von:"), QStringLiteral("PRUEFDURCH")}};
    for (const auto &[left, caption, field] : items) {
        band.elements.push_back(label(left, 27, caption, 0.8));
        // KUERZEL and PRUEFDURCH are texts, while the other three fields are dates and go through
        // dayText.
        const bool isDay = field != QLatin1String("KUERZEL") && field != QLatin1String("PRUEFDURCH");
        band.elements.push_back(cell(left + 27, 26, isDay ? day(field) : value(field), 0.8));
    }
    return band;
}

Band planLine(const ListContext &context)
{
    Band band;
    band.name = QStringLiteral("DetailBand1");
    band.height = 5.5;
    for (const Column &c : lineColumns(context)) {
        const QString field = QString::fromLatin1(c.field);
        // DAT is the one date among the columns; the other fields are shown as text.
        Text t = cell(c.left, c.width, field == QLatin1String("DAT") ? day(field) : value(field), 0.3);
        t.grows = true;
        band.elements.push_back(t);
    }
    Line under = rule(5.3, 0.1);
    under.color = QColor(Qt::gray);
    under.anchorBottom = true;
    band.elements.push_back(under);
    return band;
}

Printout carePlanReport(const ListContext &context, const QString &start, const QString &end)
{
    Printout printout;
    printout.title = context.cap(24) + QStringLiteral(" (tabellarisch)");
    printout.page.orientation = Orientation::Landscape;
    printout.page.bottom = 15;
    // A list without rows gives a layout without pages instead of a sheet with nothing but
    // headings.
    printout.whenEmpty = WhenEmpty::NoPages;

    Band header;
    header.name = QStringLiteral("PageHeaderBand1");
    header.height = 20;
    Text title = cell(0, 200, context.cap(24) + QStringLiteral(" (tabellarisch)"), 0, 7, 13);
    title.font.bold = true;
    header.elements = {title,
                       label(0, 20, QStringLiteral("Mandant:"), 8),
                       cell(20, 110, context.clientText(), 8),
                       label(140, 25, context.cap(21) + QLatin1Char(':'), 8),
                       cell(165, 112, context.stationName(), 8),
                       label(0, 20, QStringLiteral("Zeitraum:"), 13),
                       cell(20, 110, start + QLatin1Char('-') + end, 13),
                       rule(19.5, 0.4)};
    printout.pageHeader.push_back(header);

    Group resident;
    // This group has no header bands; it starts a page for each resident and repeats the resident
    // line and the captions when the list runs on. On the resident's first page the group is not
    // open yet, so the plan header appears there and not the continuation.
    resident.key = key(QStringLiteral("BNR"));
    resident.startsNewPage = true;
    resident.repeatOnNewPage = true;
    resident.continuation = {residentLineBand(QStringLiteral("ContinuationBand")),
                             columnCaptions(context, QStringLiteral("ContinuationCaptions"))};
    Group plan;
    // Lies inside the resident group, so a change of BNR ends the plan too, even if INTERNAL
    // stayed the same.
    plan.key = key(QStringLiteral("INTERNAL"));
    plan.header = {residentLineBand(QStringLiteral("PlanHeader")), itemLabels(context), planInfo(),
                   columnCaptions(context, QStringLiteral("ColumnCaptions"))};
    printout.groups = {resident, plan};
    printout.detail.push_back(planLine(context));
    printout.pageFooter.push_back(printFooterBand(context.printFooter(), kWidth, QStringLiteral("Legende: WW = Wechselwirkungen")));
    return printout;
}

// The item labels of one plan: "i. " and the caption of the item at position i,
// coloured by the plan's state of item i.
void addItemLabels(const ListContext &context, const data::Dataset &work, QList<QColor> *colours, QVariantHash *row)
{
    // Each colour is read and replaced in place, so the plans have to be passed in the order in
    // which they are printed.
    for (int i = 1; i <= kItems; ++i) {
        QString caption;
        if (context.careModel) {
            // The search runs to the end, so the last item with this position supplies the
            // caption. Without a care model or a matching item the label is only the number, such
            // as "3. ".
            for (const shell::CareModelItem &item : context.careModel->items) {
                if (item.p == i)
                    caption = item.k;
            }
        }
        (*colours)[i - 1] = carePlanStateColour(fieldValue(work, QStringLiteral("AEDL%1").arg(i)), (*colours)[i - 1]);
        row->insert(QStringLiteral("label%1").arg(i), QString::number(i) + QStringLiteral(". ") + caption);
        row->insert(QStringLiteral("colour%1").arg(i), (*colours)[i - 1]);
    }
}

struct Copies {
    bool ok = false;
    std::shared_ptr<data::PxTable> plans;
    std::shared_ptr<data::PxTable> lines;
};

std::shared_ptr<data::PxTable> openCopy(const ListContext &context, const WorkCopy &copy, const QString &missingText)
{
    // The user is told here in either case of failure, so callers have only to test for null and
    // return.
    if (!copy.made) {
        context.warn(missingText);
        return nullptr;
    }
    const DatabaseSession::Opened opened = context.session->openTable(
        DatabaseSession::Folder::Work, QFileInfo(copy.path).fileName(), missingText, DatabaseSession::Access::ReadOnly);
    if (!opened)
        context.warn(opened.missing ? missingText : opened.message);
    return opened.table;
}

// The date of the resident's latest uncancelled plan, or nothing.
std::optional<QDate> latestPlanDate(data::PxTable &plans, int intnr, QString *error)
{
    // A filter that cannot be set is reported through error. Nothing returned with error left
    // empty means that no plan with a valid date was found.
    if (!plans.setFilter(QStringLiteral("BNR=") + QString::number(intnr) + QStringLiteral(" and StornoID = NULL"))) {
        *error = plans.lastError();
        return std::nullopt;
    }
    plans.setFiltered(true);
    // No order by date is set here, so the scan goes through all matching plans and keeps the
    // greatest valid date.
    std::optional<QDate> latest;
    for (bool ok = plans.first(); ok; ok = plans.next()) {
        const QDate d = services::dateOf(fieldValue(plans, "DATUM"));
        if (d.isValid() && (!latest || d > *latest))
            latest = d;
    }
    // The caller goes on using the same table and sets its own filter, so this one is switched off
    // again.
    plans.setFiltered(false);
    return latest;
}

// Builds the work table from the plans of the period and their lines, and reads it
// back in the list's order. Nothing when it cannot be made: `error` for the log, and
// `message` for the nurse when it is not the work table's fault.
std::optional<QList<QVariantHash>> planRows(const ListContext &context, data::PxTable &plans, data::PxTable &lines,
                                            QString *error, QString *message)
{
    const QString work = context.session->folder(DatabaseSession::Folder::Work);
    const QString name = carePlanWorkTableName(context.loginName());
    // The name contains the login name and is used to delete and create files, so it is checked
    // before either happens.
    if (!DatabaseSession::isPlainName(name)) {
        *error = QStringLiteral("%1 is no plain file name").arg(name);
        return std::nullopt;
    }
    data::FieldList fields;
    // The earlier table has to be gone before create runs. The field sizes are taken from the two
    // copies, which must therefore be open already.
    if (!removeTableFiles(work, name, error) || !data::parseFieldList(workFieldList(plans, lines), &fields, error))
        return std::nullopt;
    data::paradox::CreateOptions create;
    create.keyFields = 1;
    if (!data::PxTable::create(work, name, fields, create, error))
        return std::nullopt;
    // The same fields in the same order, and the same case setting, as setIndexFields asks for
    // further down; a change belongs in both places.
    data::paradox::SecondaryIndexOptions help;
    help.name = QStringLiteral("HelpIDX");
    help.fields = {QStringLiteral("BNR"), QStringLiteral("INTERNAL"), QStringLiteral("LINE")};
    help.caseInsensitive = true;
    if (!data::paradox::PxFile::createIndex(QDir(work).filePath(name), help, nullptr, error))
        return std::nullopt;

    QList<data::Record> records;
    for (bool ok = plans.first(); ok; ok = plans.next()) {
        const data::Value internal = fieldValue(plans, "INTERNAL");
        const data::Value bnr = fieldValue(plans, "BNR");
        // Without both numbers the lines cannot be found, and the filter below would be left with
        // a comparison that has no value.
        if (textOf(internal).isEmpty() || textOf(bnr).isEmpty())
            continue;
        if (!lines.setFilter(QStringLiteral("BNR=") + textOf(bnr) + QStringLiteral(" and Master=") + textOf(internal))) {
            *error = lines.lastError();
            return std::nullopt;
        }
        lines.setFiltered(true);
        // A record is made per line, so a plan without lines leaves nothing in the list, not even
        // its header.
        for (bool more = lines.first(); more; more = lines.next()) {
            data::Record r(fields.size());
            for (int i = 0; i < int(std::size(kWorkFields)); ++i) {
                const WorkField &f = kWorkFields[i];
                // Position 0 is INTNR and is left unset here, hence the shift by one.
                r[i + 1] = fieldValue(f.fromLine ? static_cast<data::Dataset &>(lines) : plans, f.source);
            }
            records << r;
        }
    }
    lines.setFiltered(false);
    data::PxTable table;
    if (!table.open(work, name) || !table.appendRecords(records)) {
        *error = table.lastError();
        return std::nullopt;
    }
    data::IndexOptions order;
    order.caseInsensitive = true;
    // The printout compares a row's keys only with those of the row before, so the rows of a plan
    // must stand together. Lines in the order of plans 7, 8, 7 would print plan 7 twice.
    if (!table.setIndexFields({QStringLiteral("BNR"), QStringLiteral("INTERNAL"), QStringLiteral("LINE")}, order)
        || !table.refresh()) {
        *error = table.lastError();
        return std::nullopt;
    }
    QSet<int> residents;
    QList<QVariantHash> rows;
    // Lives across all plans of the loop, because each plan may take over a colour from the one
    // before; white is the start for the first.
    QList<QColor> colours(kItems, QColor(Qt::white));
    // Unset at first, and the test for empty rows makes the first row build its labels whatever
    // its INTERNAL is. Further rows of the same plan reuse them.
    QVariant plan;
    QVariantHash labels;
    for (bool ok = table.first(); ok; ok = table.next()) {
        QVariantHash row;
        for (int i = 0; i < table.fields().size(); ++i)
            row.insert(table.fields().at(i).name, table.value(i));
        // The labels take their colours when a plan's header is printed, one plan after
        // the other; a state they do not know leaves the colour of the plan before.
        if (table.value(u"INTERNAL") != plan || rows.isEmpty()) {
            plan = table.value(u"INTERNAL");
            labels.clear();
            addItemLabels(context, table, &colours, &labels);
        }
        // The labels go into every row, since the plan header has no data of its own and reads
        // them from the row that starts the plan.
        row.insert(labels);
        residents << table.value(u"BNR").toInt();
        rows << row;
    }
    // Looked up once for the whole set of residents, after the rows are complete, which is why
    // residentLine is added in a second pass.
    const ResidentNames names = residentNames(context, residents);
    if (!names.opened) {
        *error = QStringLiteral("GP_BTRSTAMM.DB cannot be read");
        *message = names.missing ? QStringLiteral("Die Datei Betreutenstamm wurde nicht gefunden. Abbruch.") : names.message;
        return std::nullopt;
    }
    for (QVariantHash &row : rows) {
        const int bnr = row.value(QStringLiteral("BNR")).toInt();
        const QString kbz = names.kbz.value(bnr);
        const QString date = dayText(row.value(QStringLiteral("DATUM")));
        // The plan's date is passed only to the resident list's caption; without that list the
        // line has just cap(9) and the kbz.
        row.insert(QStringLiteral("residentLine"),
                   context.residents ? context.residents->ResidentCaption(kbz, QString::number(bnr), date)
                                     : context.cap(9) + QStringLiteral(": ") + kbz);
    }
    return rows;
}

} // namespace

QColor carePlanStateColour(const QVariant &state, const QColor &previous)
{
    // An empty state resets to the colour of state 0, while text that is no number, or a number
    // outside 0 to 2, keeps the previous colour. The states 1, 7 and empty in three successive
    // plans thus give the colour of 1 twice and then that of 0.
    if (data::isNull(state) || textOf(state).isEmpty())
        return colorFromNumber(16777215);
    bool ok = false;
    const int v = textOf(state).toInt(&ok);
    if (!ok)
        return previous;
    switch (v) {
    case 0: return colorFromNumber(16777215);
    case 1: return colorFromNumber(5364602);
    case 2: return colorFromNumber(8093433);
    default: return previous;
    }
}

QString carePlanFilter(int intnr, const QString &start, const QString &end)
{
    // Both ends of the period are included, so an equal start and end select that one day. The
    // text of residentFilter is followed directly by "and", so it has to bring its own separator.
    return QStringLiteral("(") + residentFilter(intnr) + QStringLiteral("and DATUM>=") + QLatin1Char('\'') + start
           + QLatin1Char('\'') + QStringLiteral(" and DATUM<=") + QLatin1Char('\'') + end + QLatin1Char('\'')
           + QStringLiteral(") and (STORNOID=") + QStringLiteral("''") + QLatin1Char(')');
}

QString carePlanWorkTableName(const QString &loginName)
{
    // The same login gets the same table again, and planRows removes and rebuilds it on each run,
    // so nothing in it outlasts the next list.
    return loginName + QStringLiteral("PPKWTemp.DB");
}

PreparedList prepareCarePlanTable(const ListContext &context, int residentIntnr)
{
    PreparedList out;
    const QString station = context.session->folder(DatabaseSession::Folder::Station);
    // Tested before consolidate is called, so an unset station folder or a missing plan table ends
    // here without any copying.
    if (station.isEmpty() || !data::PxTable::exists(station, QStringLiteral("PD_PFLEGPLANV3M.DB"))) {
        context.error(DatabaseSession::missingFileText(QStringLiteral("Pflegeplanung tab.")), 5000);
        return out;
    }
    const QString term = context.cap(35) + QLatin1Char('/') + context.cap(24);
    const QString missing1 = QStringLiteral("Die Datei ") + term + QStringLiteral(" tabellarisch 1 wurde nicht gefunden.");
    const QString missing2 = QStringLiteral("Die Datei ") + term + QStringLiteral(" tabellarisch 2 wurde nicht gefunden.");
    const WorkCopy planCopy = consolidate(context, kPlans);
    // Made together with the plan copy but opened only once a plan date is known; a problem with
    // it is therefore reported after the message that there are no data.
    const WorkCopy lineCopy = consolidate(context, kLines);
    const std::shared_ptr<data::PxTable> plans = openCopy(context, planCopy, missing1);
    if (!plans)
        return out;

    QString error;
    const std::optional<QDate> latest = latestPlanDate(*plans, residentIntnr, &error);
    // Has to come before the test of latest, which is also empty when the filter failed; otherwise
    // a read error would be shown as a resident without data.
    if (!error.isEmpty()) {
        context.writeLog(kPlans + QStringLiteral(": ") + error);
        context.warn(DatabaseSession::cannotOpenText(term + QStringLiteral(" tabellarisch 1")));
        return out;
    }
    if (!latest) {
        context.inform(QStringLiteral("Keine Daten für Anzeige vorhanden!"), 5000);
        return out;
    }
    // The period is a single day, so several plans of that day can appear in one list, while
    // earlier ones are left out.
    const QString start = dateText(*latest);
    const QString end = start;

    const std::shared_ptr<data::PxTable> lines = openCopy(context, lineCopy, missing2);
    if (!lines)
        return out;
    const QString client = context.session->folder(DatabaseSession::Folder::Client);
    // Found out before the work table is built, to spare that effort. planRows still has its own
    // answer for a resident file that exists but cannot be opened.
    if (client.isEmpty() || !data::PxTable::exists(client, QStringLiteral("GP_BTRSTAMM.DB"))) {
        context.warn(QStringLiteral("Die Datei Betreutenstamm wurde nicht gefunden. Abbruch."));
        return out;
    }
    // Puts the filter for the day in place of the one latestPlanDate set; it takes effect with
    // setFiltered below.
    if (!plans->setIndexFields({QStringLiteral("INTERNAL")}) || !plans->setFilter(carePlanFilter(residentIntnr, start, end))) {
        context.writeLog(kPlans + QStringLiteral(": ") + plans->lastError());
        context.warn(DatabaseSession::cannotOpenText(term + QStringLiteral(" tabellarisch 1")));
        return out;
    }
    plans->setFiltered(true);
    QString message;
    const std::optional<QList<QVariantHash>> rows = planRows(context, *plans, *lines, &error, &message);
    // The rows are held in memory by now, so both copies can be closed before the result is
    // examined, which covers the failure path as well.
    plans->close();
    lines->close();
    if (!rows) {
        context.writeLog(carePlanWorkTableName(context.loginName()) + QStringLiteral(": ") + error);
        if (message.isEmpty())
            context.error(consolidationFailedText(), 5000);
        else
            context.warn(message);
        return out;
    }
    // Also reached with no rows at all, when the plans of that day have no lines; the printout
    // then yields no pages.
    out.ok = true;
    out.title = context.cap(24) + QStringLiteral(" Tabellarisch (aktuell)");
    out.zoom = zoom::wholePage();
    out.printout = carePlanReport(context, start, end);
    out.rows = std::make_shared<RowList>(*rows);
    return out;
}

} // namespace trovix::printlists
