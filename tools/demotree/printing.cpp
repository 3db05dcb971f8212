// What the printed lists of the information page need beyond the other subsystems'
// data: care plans in the main program's table form for residents of station 1 (two
// uncancelled plans of the same latest date for Müller, an older and a cancelled one
// beside them), the care model whose items the printed plan labels, and for Klein the
// long list of doctor's orders of a resident with many medications, enough for the
// order print to run over three pages; two of his remarks are RTF as the main
// program's editor writes them, the others plain text.
#include "demotree/common.h"

#include "data/paradox/pxtable.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>

namespace trovix::demo {

using data::Value;

namespace tables {

// Column list of the plan heads, of which planRows fills one row per plan. AEDL1 to AEDL14 hold
// integers here, one for each position of Plan::states, while the column AEDL of the line table
// holds a text label. A column that planRows names has to exist in this list under the same
// spelling.
TableDef pdPflegPlanV3M()
{
    return {QStringLiteral("PD_PflegPlanV3M.DB"),
            joinFields({QStringLiteral("INTERNAL:I,BNR:I,PRIMFACHPERSON:A40,DATUM:D,KUERZEL:A20,PRUEFAM:D,PRUEFDAT:D"),
                        QStringLiteral("PRUEFDURCH:A20,BIS:D,BISKUERZEL:A20"), numbered(QStringLiteral("AEDL"), 1, 14, QStringLiteral("I")),
                        QStringLiteral("STORNOID:A12")}),
            1, {}};
}

// Lines of the plans. Master repeats the INTERNAL number of the plan head, which is how a line
// finds its plan; BNR, DATUM and KUERZEL are copied from the head as well, so a change to one of
// them in planRows has to reach both rows.
TableDef pdPflegPlanV3D()
{
    return {QStringLiteral("PD_PflegPlanV3D.DB"),
            QStringLiteral("BNR:I,Master:I,DATUM:D,KUERZEL:A20,LINE:I,AEDL:A40,WW:A40,P:M60,F:M60,Z:M60,M:M60,E:M60"), 0, {}};
}

} // namespace tables

namespace {

// Labels of the care items, stored from index 0 while items are numbered from 1, hence the "- 1"
// wherever they are read. Both the model file and the plan lines take their labels from here, so
// the two agree by construction. The umlauts need fromUtf8 on the way into a QString.
const char *const kItems[13] = {"Kommunizieren",
                                "Sich bewegen",
                                "Vitale Funktionen des Lebens aufrechterhalten",
                                "Sich pflegen",
                                "Essen und trinken",
                                "Ausscheiden",
                                "Sich kleiden",
                                "Ruhen und schlafen",
                                "Sich beschäftigen",
                                "Sich als Mann oder Frau fühlen und verhalten",
                                "Für eine sichere Umgebung sorgen",
                                "Soziale Bereiche des Lebens sichern",
                                "Mit existentiellen Erfahrungen des Lebens umgehen"};

// The client's care model (ENR + "KV.INI"), Windows-1252 as the main program writes it.
bool writeCareModel(const QString &clientFolder, int enr, QString *error, QStringList *created)
{
    // The line ends are written out as CRLF because the file is opened without QIODevice::Text, so
    // nothing converts them later.
    QString ini = QStringLiteral("[PModell]\r\nCaption=AEDL nach Krohwinkel\r\nByLine=13 Aktivitäten und existentielle "
                                 "Erfahrungen des Lebens\r\n");
    for (int i = 1; i <= 13; ++i) {
        // The first arg() replaces every %1 at once and leaves %2 for the label. For i = 2 this
        // gives KV_V2=2, KV_K2=Sich bewegen and KV_P2=2.
        ini += QStringLiteral("KV_V%1=%1\r\nKV_K%1=%2\r\nKV_P%1=%1\r\n").arg(i).arg(QString::fromUtf8(kItems[i - 1]));
    }
    // The number goes directly in front of the name, without a separator: client 12 gets 12KV.INI.
    const QString path = QDir(clientFolder).filePath(QString::number(enr) + QStringLiteral("KV.INI"));
    QFile file(path);
    QStringEncoder encoder("windows-1252");
    // Encoding comes before writing, so the length compared below is the number of bytes and not
    // of characters.
    const QByteArray bytes = encoder.encode(ini);
    // An existing file is replaced as a whole. A failed open and a short write end in the same
    // error, and the write is tried only after the open succeeded.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return fail(error, QStringLiteral("cannot write %1").arg(path));
    // The list is optional for the caller, and the path enters it only once the write has been
    // accepted.
    if (created)
        created->append(path);
    return true;
}

// One line of a plan, filled by position in the lists below: a field inserted in the middle would
// shift all the texts after it. planRows copies the six texts into the columns of the same
// letters; an empty string stands for a text the line does not have.
struct PlanLine {
    // Has to lie between 1 and 13, since planRows uses item - 1 as an index into kItems without
    // checking it.
    int item;                 // the care-model item the line belongs to
    const char *ww;
    const char *p;
    const char *f;
    const char *z;
    const char *m;
    const char *e;
};

// A plan head with its lines. Dates are kept as days before today, so the plans keep their age
// whenever the tree is built. The last two fields have defaults and may be left out, but a plan
// with a check date has to spell out the empty storno before it.
struct Plan {
    // Becomes INTERNAL of the head and Master of the lines, so it must be unique within a station;
    // two plans with the same number would share their lines.
    int internal;
    int bnr;
    int daysAgo;
    const char *kuerzel;
    // The position decides the column: the first value goes to AEDL1. The lists in plans() give
    // all fourteen values, although the care model names thirteen items.
    QList<int> states;        // AEDL1 .. AEDL14
    QList<PlanLine> lines;
    // A non-empty text marks the plan as cancelled and is written to STORNOID. It must not be
    // null, as planRows reads its first character.
    const char *storno = "";
    int checkedDaysAgo = -1;  // -1: not checked yet
};

// The line lists are shared between plans: this one serves plans 1 and 2 and the second half of
// plan 6. Changing a text here changes it in all of them.
const QList<PlanLine> kMobility = {
    {2, "Sturzgefahr", "Unsicherer Gang, nutzt den Rollator nicht immer", "Kann mit Rollator 20 m gehen",
     "Sicheres Gehen im Wohnbereich", "Rollator bereitstellen, zum Gebrauch anleiten, Begleitung im Flur",
     "Geht seit zwei Wochen sicherer"},
    {4, "", "Braucht Hilfe beim Waschen des Rückens und der Beine", "Wäscht Gesicht und Oberkörper selbst",
     "Selbständigkeit erhalten", "Waschschüssel richten, Rücken und Beine waschen, Hautpflege", ""},
};
const QList<PlanLine> kNutrition = {
    {5, "Schluckstörung", "Trinkt zu wenig, vergisst das Trinken", "Trinkt, wenn Getränke angeboten werden",
     "1500 ml Trinkmenge am Tag", "Getränke anbieten, Trinkprotokoll führen", ""},
    {6, "", "Nächtliche Inkontinenz", "Meldet sich tagsüber", "Trockene Nächte",
     "Toilettengang vor dem Schlafen, Inkontinenzmaterial nachts", "Nachts meist trocken"},
};
// Item 8 stands before item 1 on purpose of the list alone: LINE counts the entries as they are
// listed, so it does not follow the item numbers.
const QList<PlanLine> kSleep = {
    {8, "", "Schläft schlecht ein, wandert nachts", "Mag ein Abendritual", "Ruhige Nächte",
     "Abendritual mit Tee und Musik, Nachtlicht", ""},
    {1, "Schwerhörigkeit", "Versteht Gesprochenes schlecht", "Liest gern", "Verständigung sichern",
     "Langsam und deutlich sprechen, Hörgerät einsetzen", ""},
};

// Plans of one station, identified by INTERNAL. The residents are given by their BNR, 1 to 3.
QList<Plan> plans(int inr)
{
    // Any other station gets an empty list; planRows then adds nothing, and the caller still
    // creates both tables, without rows.
    if (inr != 1)
        return {};
    // Plans 2 and 3 have to keep the same daysAgo, and plan 4 has to stay both newer and
    // cancelled, or resident 1 no longer shows the case of two valid plans sharing the latest
    // date. In plan 6 the + joins two lists into four lines, with the items 8, 1, 2 and 4 numbered
    // 1 to 4.
    return {
        // Müller: an old plan, two of the same latest date (one for body care and
        // movement, one for nutrition) and a newer one that was cancelled.
        {1, 1, 200, "SB", {1, 2, 0, 2, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0}, kMobility, "", 150},
        {2, 1, 14, "SB", {0, 2, 1, 2, 0, 0, 1, 0, 1, 0, 2, 0, 0, 0}, kMobility},
        {3, 1, 14, "MK", {0, 0, 1, 0, 2, 2, 0, 0, 0, 0, 0, 1, 0, 0}, kNutrition},
        {4, 1, 3, "SB", {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0}, kSleep, "12"},
        // Schäfer and Becker: one plan each.
        {5, 2, 40, "MK", {1, 1, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}, kNutrition, "", 10},
        {6, 3, 60, "SB", {2, 2, 1, 0, 0, 0, 0, 2, 0, 0, 1, 0, 0, 0}, kSleep + kMobility},
    };
}

// Turns each plan into one head row and its line rows and appends them to the two lists, without
// clearing them first. The rows carry column names, so their order here need not be that of the
// table.
void planRows(int inr, const QDate &today, QList<NamedRow> *masters, QList<NamedRow> *lines)
{
    for (const Plan &p : plans(inr)) {
        // PRUEFDAT lies 90 days after the plan's date. For a plan 14 days old that is 76 days
        // ahead; for the one 200 days old it is 110 days ago.
        NamedRow m{{QStringLiteral("INTERNAL"), p.internal},
                   {QStringLiteral("BNR"), p.bnr},
                   {QStringLiteral("PRIMFACHPERSON"), text("Sabine Berger")},
                   {QStringLiteral("DATUM"), today.addDays(-p.daysAgo)},
                   {QStringLiteral("KUERZEL"), text(p.kuerzel)},
                   {QStringLiteral("PRUEFDAT"), today.addDays(-p.daysAgo + 90)}};
        // Zero would count as checked today, so only a negative value means no check. In that case
        // the row has no entry for PRUEFAM and PRUEFDURCH at all. Plan 1, made 200 days ago and
        // checked 150 days ago, was checked 50 days after its date.
        if (p.checkedDaysAgo >= 0) {
            m.append({QStringLiteral("PRUEFAM"), today.addDays(-p.checkedDaysAgo)});
            m.append({QStringLiteral("PRUEFDURCH"), text("MK")});
        }
        // Tests the first character: it is the terminating zero for "", so only the plan with "12"
        // gets a STORNOID.
        if (*p.storno)
            m.append({QStringLiteral("STORNOID"), text(p.storno)});
        // Index 0 becomes AEDL1 and index 13 AEDL14. A list with more than fourteen values would
        // name columns the table does not have.
        for (int i = 0; i < p.states.size(); ++i)
            m.append({QStringLiteral("AEDL%1").arg(i + 1), p.states[i]});
        masters->append(m);
        // Starts again for each plan, so LINE runs from 1 within its plan; only Master and LINE
        // together identify a line.
        int line = 0;
        for (const PlanLine &l : p.lines) {
            // The label joins number and text, so item 2 reads "2. Sich bewegen", with the same
            // wording as KV_K2 in the care model.
            lines->append(NamedRow{{QStringLiteral("BNR"), p.bnr},
                                   {QStringLiteral("Master"), p.internal},
                                   {QStringLiteral("DATUM"), today.addDays(-p.daysAgo)},
                                   {QStringLiteral("KUERZEL"), text(p.kuerzel)},
                                   {QStringLiteral("LINE"), ++line},
                                   {QStringLiteral("AEDL"), QStringLiteral("%1. %2").arg(l.item).arg(QString::fromUtf8(kItems[l.item - 1]))},
                                   {QStringLiteral("WW"), text(l.ww)},
                                   {QStringLiteral("P"), text(l.p)},
                                   {QStringLiteral("F"), text(l.f)},
                                   {QStringLiteral("Z"), text(l.z)},
                                   {QStringLiteral("M"), text(l.m)},
                                   {QStringLiteral("E"), text(l.e)}});
        }
    }
}

// Klein takes many medications: his orders fill three pages of the order print.
struct LongOrder {
    // Links the order to its medication: the number becomes INTNR in the master data and, as text,
    // MedID in the order.
    int medId;                // 0: no master data
    const char *name;
    const char *unit;
    const char *ingredient;
    const char *category;
    const char *group;
    // Amounts by position: morning, noon, evening, night, then the four reserve times. An empty
    // string holds a place open, so {"1", "", "1"} fills morning and evening. At most eight are
    // used.
    QList<const char *> doses;
    // From here on the fields have defaults, so an entry may stop after its doses. To set a later
    // one, those before it must be written out, which is why many rows carry "", "", {} in front
    // of the remark.
    const char *intervall = "";
    const char *tage = "";
    // Clock times of the reserve doses: the first belongs to the fifth dose, the second to the
    // sixth. At most four are used.
    QList<const char *> times = {};
    const char *remark = "";
    const char *indication = "";
};

// The orders in the sequence in which they are numbered and appended. There are 40 of them, with
// the medication numbers 130 to 168 and one order without any.
QList<LongOrder> longOrders()
{
    // Levodopa/Carbidopa shows the reserve times: its doses {"1", "1", "1", "", "1", "1"} skip the
    // night and fill Reserve1 and Reserve2, whose times are 10:00 and 15:00.
    return {
        {130, "Bisoprolol 5 mg", "Tbl.", "Bisoprolol", "Betablocker", "A", {"1"}},
        {131, "Candesartan 8 mg", "Tbl.", "Candesartan", "Sartan", "A", {"1", "", "1"}, "", "", {}, "Blutdruck vor der Gabe messen, unter 100 systolisch nicht geben"},
        {132, "ASS 100 mg", "Tbl.", "Acetylsalicylsäure", "Thrombozytenaggregationshemmer", "A", {"", "1"}},
        {133, "Atorvastatin 40 mg", "Tbl.", "Atorvastatin", "Lipidsenker", "A", {"", "", "1"}},
        {134, "Pantoprazol 20 mg", "Tbl.", "Pantoprazol", "Protonenpumpenhemmer", "A", {"1"}, "", "", {}, "Eine halbe Stunde vor dem Frühstück"},
        {135, "Metformin 850 mg", "Tbl.", "Metformin", "Antidiabetikum", "A", {"1", "", "1"}},
        {136, "Sitagliptin 100 mg", "Tbl.", "Sitagliptin", "Antidiabetikum", "A", {"1"}},
        {137, "Allopurinol 300 mg", "Tbl.", "Allopurinol", "Gichtmittel", "A", {"", "1"}},
        {138, "Tamsulosin 0,4 mg", "Kps.", "Tamsulosin", "Urologikum", "A", {"", "", "1"}},
        {139, "Finasterid 5 mg", "Tbl.", "Finasterid", "Urologikum", "A", {"1"}},
        {140, "Mirtazapin 15 mg", "Tbl.", "Mirtazapin", "Antidepressivum", "A", {"", "", "", "1"}},
        {141, "Donepezil 10 mg", "Tbl.", "Donepezil", "Antidementivum", "A", {"", "", "", "1"}, "", "", {}, "Bei Albträumen auf den Morgen verlegen (Rücksprache Hausarzt)"},
        {142, "Levetiracetam 500 mg", "Tbl.", "Levetiracetam", "Antiepileptikum", "A", {"1", "", "1"}},
        {143, "Calcium/Vitamin D3 600 mg/400 IE", "Brausetbl.", "Calciumcarbonat, Colecalciferol", "Mineralstoff", "A", {"", "1"}},
        {144, "Alendronsäure 70 mg", "Tbl.", "Alendronsäure", "Osteoporosemittel", "A", {"1"}, "W", "1", {}, "Nüchtern mit einem Glas Leitungswasser, 30 Minuten aufrecht bleiben"},
        {145, "Folsäure 5 mg", "Tbl.", "Folsäure", "Vitamin", "A", {"1"}, "W", "", {}, ""},
        {146, "Methotrexat 7,5 mg", "Tbl.", "Methotrexat", "Immunsuppressivum", "A", {"1"}, "W", "1", {},
         "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fnil\\fcharset0 MS Sans Serif;}}"
         "{\\colortbl ;\\red255\\green0\\blue0;}\\viewkind4\\uc1\\pard\\f0\\fs16 Nur \\b\\cf1 montags\\cf0\\b0 ! "
         "Handschuhe beim Stellen tragen\\par\r\n}\r\n"},
        {147, "Prednisolon 5 mg", "Tbl.", "Prednisolon", "Glucocorticoid", "A", {"1"}},
        {148, "Magnesium 300 mg", "Btl.", "Magnesiumcitrat", "Mineralstoff", "A", {"", "", "1"}},
        {149, "Eisen(II)-sulfat 100 mg", "Tbl.", "Eisen(II)-sulfat", "Antianämikum", "A", {"1"}, "T", "2"},
        {150, "Kaliumchlorid 600 mg", "Kps.", "Kaliumchlorid", "Mineralstoff", "A", {"1", "", "1"}},
        {151, "Spironolacton 25 mg", "Tbl.", "Spironolacton", "Diuretikum", "A", {"1"}},
        {152, "Hydrochlorothiazid 12,5 mg", "Tbl.", "Hydrochlorothiazid", "Diuretikum", "A", {"1"}},
        {153, "Levodopa/Carbidopa 100/25 mg", "Tbl.", "Levodopa, Carbidopa", "Parkinsonmittel", "A", {"1", "1", "1", "", "1", "1"}, "", "", {"10:00:00", "15:00:00"},
         "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fnil\\fcharset0 MS Sans Serif;}}"
         "\\viewkind4\\uc1\\pard\\f0\\fs16 Nicht zusammen mit \\i eiwei\\'dfreichen\\i0  Mahlzeiten\\par\r\n}\r\n"},
        {154, "Rivastigmin-Pflaster 9,5 mg/24 h", "Pflaster", "Rivastigmin", "Antidementivum", "A", {"1"}, "", "", {}, "Klebestelle täglich wechseln"},
        {155, "Enoxaparin 40 mg", "Fertigspritze", "Enoxaparin", "Antikoagulans", "E", {"", "", "1"}},
        {156, "Insulin glargin", "IE", "Insulin glargin", "Antidiabetikum", "E", {"", "", "", "14"}, "", "", {}, "Blutzucker vor der Gabe messen"},
        {157, "Insulin lispro", "IE", "Insulin lispro", "Antidiabetikum", "E", {"4", "6", "4"}, "", "", {}, "Nach Schema, siehe Blutzuckerprotokoll"},
        {158, "Vitamin B12 1000 µg", "Amp.", "Cyanocobalamin", "Vitamin", "E", {"1"}, "W", "4"},
        {159, "Metoclopramid Tropfen", "Trpf.", "Metoclopramid", "Antiemetikum", "G", {"10", "10", "10"}},
        {160, "Dexpanthenol Augensalbe", "Strang", "Dexpanthenol", "Ophthalmikum", "G", {"1", "", "1"}},
        {161, "Nystatin Suspension", "ml", "Nystatin", "Antimykotikum", "G", {"1", "1", "1", "1"}, "", "", {}, "Nach den Mahlzeiten, Mund vorher ausspülen"},
        {162, "Salbutamol Dosieraerosol", "Hub", "Salbutamol", "Broncholytikum", "I", {"2", "", "2"}},
        {163, "Tiotropium Inhalationskapseln", "Kps.", "Tiotropium", "Broncholytikum", "I", {"1"}},
        {164, "Harnstoff-Creme 10 %", "Anw.", "Harnstoff", "Dermatikum", "I", {"1", "", "1"}, "", "", {}, "Beide Unterschenkel"},
        {0, "Zinksalbe", "Anw.", "", "", "I", {"", "", "1"}},
        {165, "Metamizol 500 mg", "Tbl.", "Metamizol", "Analgetikum", "C", {"1", "1", "4"}, "", "", {}, "", "Schmerzen"},
        {166, "Dimenhydrinat 50 mg", "Supp.", "Dimenhydrinat", "Antiemetikum", "C", {"1", "1", "3"}, "", "", {}, "", "Übelkeit, Erbrechen"},
        {167, "Quetiapin 25 mg", "Tbl.", "Quetiapin", "Neuroleptikum", "C", {"1", "1", "2"}, "", "", {}, "Nur nach Rücksprache mit der Schichtleitung", "Nächtliche Unruhe"},
        {168, "Glyceroltrinitrat Spray", "Hub", "Glyceroltrinitrat", "Nitrat", "C", {"1", "2", "6"}, "", "", {}, "", "Brustschmerz, Druck auf der Brust"},
    };
}

// Has to be a resident of station 1, since appendLongOrders writes to the order table of that
// station.
constexpr int kLongOrdersResident = 18;

// Adds to two tables that must already exist: it opens them and does not create them, so it has to
// run after the steps that build the medication master data and the orders. As no new file comes
// about, it takes no list of created paths.
bool appendLongOrders(const QString &root, int enr, const DemoTreeOptions &options, QString *error)
{
    const QDate today = resolvedToday(options);
    data::PxTable::OpenOptions open;
    open.password = options.password;
    data::PxTable master;
    // The medications are kept once per client, the orders per station, hence the two different
    // folders.
    if (!master.open(clientFolder(root, enr), QStringLiteral("GP_MedStamm.DB"), open))
        return fail(error, master.lastError());
    data::PxTable orders;
    if (!orders.open(stationFolder(root, enr, 1), QStringLiteral("PD_ARZTVER.DB"), open))
        return fail(error, orders.lastError());
    QList<data::Record> masterRows;
    QList<data::Record> orderRows;
    // Builds a record in the table's own field order from a row of names and values. Each name has
    // to be a field of that table, since its index is used directly. Fields the row doesn't name
    // keep a default Value, and if a name occurs twice the later value wins.
    auto record = [](const data::FieldList &fields, const NamedRow &row) {
        data::Record r(fields.size());
        for (const auto &[name, value] : row)
            r[data::indexOfField(fields, name)] = value;
        return r;
    };
    // Raised before use, so the first order gets 1901 and the fortieth 1940.
    int key = 1900;
    // Column for each position of LongOrder::doses; the order of the names is what gives a dose
    // its time of day.
    static const char *const doseFields[8] = {"Morgens", "Mittags", "Abends", "Nachts",
                                              "Reserve1", "Reserve2", "Reserve3", "Reserve4"};
    for (const LongOrder &o : longOrders()) {
        // The order without a medication number adds no master row. It remains readable because
        // each order also carries the name and the unit itself.
        if (o.medId) {
            masterRows << record(master.fields(), {{QStringLiteral("INTNR"), o.medId},
                                                   {QStringLiteral("Medikament"), text(o.name)},
                                                   {QStringLiteral("Wirkstoff"), text(o.ingredient)},
                                                   {QStringLiteral("MedKategorie"), text(o.category)},
                                                   {QStringLiteral("Einheit"), text(o.unit)}});
        }
        // MedID is text, and an empty Value instead of "0" for the order without master data. All
        // orders start at midnight 40 days ago. The indication is stored in AbgesetztArztZulNr,
        // whatever that column's name suggests.
        NamedRow row{{QStringLiteral("INTNR"), ++key},
                     {QStringLiteral("BNR"), kLongOrdersResident},
                     {QStringLiteral("DATUM"), today.addDays(-40)},
                     {QStringLiteral("VerordGruppe"), text(o.group)},
                     {QStringLiteral("VON"), QDateTime(today.addDays(-40), QTime(0, 0))},
                     {QStringLiteral("INTERVALL"), text(o.intervall)},
                     {QStringLiteral("TAGE"), text(o.tage)},
                     {QStringLiteral("MedID"), o.medId ? Value(QString::number(o.medId)) : Value()},
                     {QStringLiteral("Medikament"), text(o.name)},
                     {QStringLiteral("Einheit"), text(o.unit)},
                     {QStringLiteral("BTM"), false},
                     {QStringLiteral("Kuerzel"), text("MK")},
                     {QStringLiteral("VerordArztName"), text("Dr. med. Schneider")},
                     {QStringLiteral("AbgesetztArztZulNr"), text(o.indication)},
                     {QStringLiteral("VOBemerkung"), text(o.remark)}};
        // Positions beyond the list add no entry to the row, while an empty string inside it is
        // still passed on through text().
        for (int i = 0; i < o.doses.size() && i < 8; ++i)
            row.append({QString::fromLatin1(doseFields[i]), text(o.doses[i])});
        for (int i = 0; i < o.times.size() && i < 4; ++i)
            row.append({QStringLiteral("Res%1Zeit").arg(i + 1), text(o.times[i])});
        // Weekly orders without a step run on Monday.
        for (const char *day : {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"})
            row.append({QString::fromLatin1(day), QByteArray(o.intervall) == "W" && QByteArray(day) == "Mo"});
        // Each row now also has all seven day columns: Mo is true where the interval is "W", and
        // the others are false.
        orderRows << record(orders.fields(), row);
    }
    // Both tables are written only after all rows are built, the medications before the orders
    // that refer to them. If the second step fails, the medications have already been added.
    if (!master.appendRecords(masterRows))
        return fail(error, master.lastError());
    if (!orders.appendRecords(orderRows))
        return fail(error, orders.lastError());
    return true;
}

} // namespace

// Writes the care model, then both plan tables for every station, and last the long order list.
// The first failure ends the run with its message in error; files written before that stay and are
// listed in created, if the caller passed it.
bool buildPrintingTables(const QString &root, int enr, const DemoTreeOptions &options, QString *error,
                         QStringList *created)
{
    // Taken once for all stations, so their plans are dated from the same day.
    const QDate today = resolvedToday(options);
    if (!writeCareModel(clientFolder(root, enr), enr, error, created))
        return false;
    // Every station gets both tables, even where planRows has no plans for it. The lists are new
    // for each round, as planRows only appends.
    for (int inr : demoStations()) {
        QList<NamedRow> masters;
        QList<NamedRow> lines;
        planRows(inr, today, &masters, &lines);
        const QString folder = stationFolder(root, enr, inr);
        // The line table is created only if the head table succeeded.
        if (!createTable(folder, tables::pdPflegPlanV3M(), masters, options, error, created)
            || !createTable(folder, tables::pdPflegPlanV3D(), lines, options, error, created))
            return false;
    }
    return appendLongOrders(root, enr, options, error);
}

} // namespace trovix::demo
