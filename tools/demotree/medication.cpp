// The medication of the demo: doctor's orders of the residents of both stations, the
// medication master data, the stock of station 1 (which keeps one) and some days of
// preparations and administrations, so that every rule of the preparation list, the
// administration record and the as-needed medication can be seen at the terminal.
#include "demotree/common.h"

#include <QDateTime>

namespace trovix::demo {

using data::Value;

namespace tables {

TableDef pdArztVer()
{
    return {QStringLiteral("PD_ARZTVER.DB"),
            joinFields({QStringLiteral("INTNR:+,BNR:I,DATUM:D,VerordGruppe:A1,VON:@,BIS:@,INTERVALL:A1,TAGE:A5"),
                        QStringLiteral("Mo:L,Di:L,Mi:L,Do:L,Fr:L,Sa:L,So:L"),
                        QStringLiteral("Morgens:A20,Mittags:A20,Abends:A20,Nachts:A20"),
                        QStringLiteral("Reserve1:A20,Reserve2:A20,Reserve3:A20,Reserve4:A20"),
                        QStringLiteral("Res1Zeit:A8,Res2Zeit:A8,Res3Zeit:A8,Res4Zeit:A8"),
                        QStringLiteral("MedID:A10,Medikament:A60,Einheit:A20,BTM:L,Kuerzel:A20,VerordArztName:A60"),
                        QStringLiteral("ABGESETZTARZTNAME:A60,AbgesetztArztZulNr:A60,VOBemerkung:F40,STORNOID:A12")}),
            1, {}};
}

TableDef pdMedStell()
{
    return {QStringLiteral("PD_MedStell.DB"),
            joinFields({QStringLiteral("INTNR:+,DATUM:D,Zeit:T,BNR:I,KBZ:A40,VON:D,BIS:D,MedID:I,Medikament:A60"),
                        QStringLiteral("MedEinheit:A20,BTM:L,Morgens:A20,Mittags:A20,Abends:A20,Nachts:A20"),
                        QStringLiteral("Z1:A20,Z2:A20,Z3:A20,Z4:A20,ErledVon:A20,BestandOK:L,BestandGebucht:L"),
                        QStringLiteral("STORNOID:A12")}),
            1, {}};
}

TableDef pdMedikament()
{
    return {QStringLiteral("PD_Medikament.DB"),
            joinFields({QStringLiteral("INTNR:+,BNR:I,KBZ:A40,DATUM:D,ZEIT:T,KUERZEL:A20,INTVERORDNR:I,MedID:I"),
                        QStringLiteral("MEDIKAMENT:A60,BTM:L,SCHICHT:A40,SCHICHTCOLOR:A30,Einheit:A20,Dosis:A20"),
                        QStringLiteral("ERLEDVON:A20,BeiBedarf:L,BestandGebucht:L,STORNOID:A12")}),
            1, {}};
}

TableDef pdMedBestand()
{
    return {QStringLiteral("PD_MedBestand.DB"),
            QStringLiteral("BNR:I,MedID:I,Bestand:N,Kuerzel:A20,Datum:D,Zeit:T"), 2, {}};
}

TableDef gpMedStamm()
{
    return {QStringLiteral("GP_MedStamm.DB"), QStringLiteral("INTNR:I,Medikament:A60,Wirkstoff:A60,MedKategorie:A40,Einheit:A20"),
            1, {}};
}

} // namespace tables

namespace {

// The medications of the house. Number 199 has no master data row and 112 no active
// ingredient, as the order print must show; "abc" is a number typed wrong.
struct Medication {
    const char *medId;
    const char *name;
    const char *unit;
    const char *ingredient;
    const char *category;
    bool narcotic = false;
};

const Medication kMetoprolol{"101", "Metoprolol 47,5 mg retard", "Tbl.", "Metoprololsuccinat", "Betablocker"};
const Medication kRamipril{"102", "Ramipril 5 mg", "Tbl.", "Ramipril", "ACE-Hemmer"};
const Medication kNovamin{"103", "Novaminsulfon Tropfen", "Trpf.", "Metamizol", "Analgetikum"};
const Medication kParacetamol{"104", "Paracetamol 500 mg", "Tbl.", "Paracetamol", "Analgetikum"};
const Medication kMetformin{"105", "Metformin 500 mg", "Tbl.", "Metformin", "Antidiabetikum"};
const Medication kSimvastatin{"106", "Simvastatin 20 mg", "Tbl.", "Simvastatin", "Lipidsenker"};
const Medication kInsulin{"107", "Insulin Actrapid", "IE", "Humaninsulin", "Antidiabetikum"};
const Medication kOxycodon{"108", "Oxycodon 10 mg retard", "Tbl.", "Oxycodon", "Opioid", true};
const Medication kFentanyl{"109", "Fentanyl-Pflaster 25 µg/h", "Pflaster", "Fentanyl", "Opioid", true};
const Medication kVitaminD{"110", "Vitamin D3 20.000 IE", "Kps.", "Colecalciferol", "Vitamin"};
const Medication kTorasemid{"111", "Torasemid 10 mg", "Tbl.", "Torasemid", "Diuretikum"};
const Medication kTea{"112", "Fencheltee", "Tasse", "", "Hausmittel"};
const Medication kAmoxicillin{"113", "Amoxicillin 1000 mg", "Tbl.", "Amoxicillin", "Antibiotikum"};
const Medication kAmlodipin{"114", "Amlodipin 5 mg", "Tbl.", "Amlodipin", "Calciumantagonist"};
const Medication kLevodopa{"115", "Levodopa/Benserazid 100/25 mg", "Tbl.", "Levodopa, Benserazid", "Parkinsonmittel"};
const Medication kLactulose{"116", "Lactulose Sirup", "ml", "Lactulose", "Laxans"};
const Medication kThyroxin{"117", "L-Thyroxin 75 µg", "Tbl.", "Levothyroxin", "Schilddrüsenhormon"};
const Medication kLorazepam{"118", "Lorazepam 0,5 mg", "", "Lorazepam", "Benzodiazepin", true};
const Medication kFurosemid{"119", "Furosemid 40 mg", "Tbl.", "Furosemid", "Diuretikum"};
const Medication kRinger{"120", "Ringer-Lösung 500 ml", "Infusion", "Elektrolyte", "Infusion"};
const Medication kPantoprazol{"abc", "Pantoprazol 40 mg", "Tbl.", "Pantoprazol", "Protonenpumpenhemmer"};
const Medication kMelperon{"199", "Melperon 25 mg", "Tbl.", "", ""};
const Medication kMovicol{"121", "Macrogol Beutel", "Btl.", "Macrogol", "Laxans"};
const Medication kIbuprofen{"122", "Ibuprofen 400 mg", "Tbl.", "Ibuprofen", "Analgetikum"};

QList<Medication> masterData()
{
    // Every medication but Melperon and the mistyped number.
    return {kMetoprolol, kRamipril, kNovamin, kParacetamol, kMetformin, kSimvastatin, kInsulin, kOxycodon,
            kFentanyl,   kVitaminD, kTorasemid, kTea,       kAmoxicillin, kAmlodipin, kLevodopa, kLactulose,
            kThyroxin,   kLorazepam, kFurosemid, kRinger,   kMovicol,    kIbuprofen};
}

struct Order {
    int bnr;
    const char *group;
    Medication med;
    QList<const char *> doses;         // Morgens, Mittags, Abends, Nachts, Reserve1..4; missing ones blank
    int fromDaysAgo = 30;              // -1: no VON
    int untilDaysAhead = 99999;        // 99999: open-ended; 0 today, -1 yesterday
    const char *intervall = "";
    const char *tage = "";
    QList<int> weekdays = {};          // Qt numbering of the days a weekly order runs
    QList<const char *> times = {};    // Res1Zeit .. Res4Zeit
    const char *stoppedBy = "";
    const char *storno = "";
    const char *indication = "";
    const char *remark = "";
};

QList<Order> orders(int inr)
{
    if (inr == 2) {
        return {
            {8, "A", kMetoprolol, {"1", "", "1"}},
            {8, "C", kParacetamol, {"1", "1", "3"}, 30, 99999, "", "", {}, {}, "", "", "Schmerzen"},
            {9, "A", kSimvastatin, {"", "", "", "1"}},
            {10, "G", kNovamin, {"20", "20", "20"}},
        };
    }
    return {
        // Müller: the morning and evening tablet, half a tablet, drops; as needed with
        // maxima per administration and per day.
        {1, "A", kMetoprolol, {"1", "", "1"}},
        {1, "A", kRamipril, {"1/2"}},
        {1, "G", kNovamin, {"", "20", "", "20"}},
        {1, "C", kParacetamol, {"1", "1", "4"}, 60, 99999, "", "", {}, {}, "", "", "Schmerzen, Fieber über 38,5 °C"},
        // Schäfer: an order ending today, the night, insulin, an infusion at Z1 and a
        // stopped order.
        {2, "A", kMetformin, {"1", "1", "1"}, 90, 0},
        {2, "A", kSimvastatin, {"", "", "", "1"}},
        {2, "E", kInsulin, {"8", "6", "4"}, 30, 99999, "", "", {}, {}, "", "", "",
         "Blutzucker vor jeder Gabe messen"},
        {2, "I", kRinger, {"", "", "", "", "1"}, 5, 2, "", "", {}, {"14:00:00"}},
        {2, "A", kAmlodipin, {"1"}, 200, 99999, "", "", {}, {}, "Dr. Weber"},
        // Becker: narcotics, a patch every third day, a weekly capsule, an order that
        // ended yesterday and a cancelled one.
        {3, "A", kOxycodon, {"1", "", "1"}},
        {3, "A", kFentanyl, {"1"}, 9, 99999, "T", "3"},
        {3, "A", kVitaminD, {"1"}, 40, 99999, "W", "1", {1}},
        {3, "A", kAmoxicillin, {"1", "1", "1"}, 8, -1},
        {3, "A", kIbuprofen, {"1", "", "1"}, 3, 99999, "", "", {}, {}, "", "4711"},
        // Krüger is in hospital: nothing of his is prepared, his as-needed order is not
        // offered, the preparation made for him in advance shows blue.
        {4, "A", kTorasemid, {"1"}},
        {4, "C", kParacetamol, {"1", "1", "3"}},
        // Weiß: a mistyped medication number, a dose that is no number, "0" and "-",
        // the four intermediate times, as needed without a unit.
        {5, "A", kPantoprazol, {"1"}},
        {5, "A", kThyroxin, {"1 Tbl. nüchtern"}},
        {5, "G", kLactulose, {"0", "", "-"}},
        {5, "A", kLevodopa, {"1", "", "1", "", "1", "1", "1", "1"}, 30, 99999, "", "", {},
         {"08:00:00", "10:00:00", "16:00:00", "22:00:00"}},
        {5, "C", kLorazepam, {"1", "1", "2"}, 20, 99999, "", "", {}, {}, "", "", "Unruhe, Angst"},
        // Schulz: a medication without master data, one without active ingredient, a
        // tablet every other day; an order not yet started and one without VON.
        {6, "A", kMelperon, {"", "", "1"}},
        {6, "I", kTea, {"1", "1"}},
        {6, "A", kFurosemid, {"1"}, 10, 99999, "T", "2"},
        {6, "A", kSimvastatin, {"", "", "", "1"}, -5},
        {6, "A", kMetoprolol, {"1"}, -1},
        // Schmitz: as needed without a unit and without maxima.
        {15, "C", kMovicol, {"1"}},
    };
}

QString kbzOf(int intnr)
{
    for (const Resident &r : residents()) {
        if (r.intnr == intnr)
            return QString::fromUtf8(r.name) + QStringLiteral(", ") + QString::fromUtf8(r.vorname);
    }
    return {};
}

NamedRow orderRow(const Order &o, int key, const QDate &today)
{
    static const char *const doseFields[8] = {"Morgens",  "Mittags",  "Abends",   "Nachts",
                                              "Reserve1", "Reserve2", "Reserve3", "Reserve4"};
    static const char *const dayFlags[7] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
    NamedRow row{{QStringLiteral("INTNR"), key},
                 {QStringLiteral("BNR"), o.bnr},
                 {QStringLiteral("DATUM"), today.addDays(-std::max(o.fromDaysAgo, 0) - 1)},
                 {QStringLiteral("VerordGruppe"), text(o.group)},
                 {QStringLiteral("INTERVALL"), text(o.intervall)},
                 {QStringLiteral("TAGE"), text(o.tage)},
                 {QStringLiteral("MedID"), text(o.med.medId)},
                 {QStringLiteral("Medikament"), text(o.med.name)},
                 {QStringLiteral("Einheit"), text(o.med.unit)},
                 {QStringLiteral("BTM"), o.med.narcotic},
                 {QStringLiteral("Kuerzel"), text("SB")},
                 {QStringLiteral("VerordArztName"), text("Dr. med. Hartmann")},
                 {QStringLiteral("ABGESETZTARZTNAME"), text(o.stoppedBy)},
                 {QStringLiteral("AbgesetztArztZulNr"), text(o.indication)},
                 {QStringLiteral("VOBemerkung"), text(o.remark)}};
    // The main program's mark: its cancellation entry is the main program's business.
    if (*o.storno)
        row.append({QStringLiteral("STORNOID"), text(o.storno)});
    // -1: the order has no VON; below that it starts in the future.
    if (o.fromDaysAgo != -1)
        row.append({QStringLiteral("VON"), QDateTime(today.addDays(-o.fromDaysAgo), QTime(0, 0))});
    if (o.untilDaysAhead != 99999)
        row.append({QStringLiteral("BIS"), QDateTime(today.addDays(o.untilDaysAhead), QTime(0, 0))});
    for (int i = 0; i < o.doses.size() && i < 8; ++i)
        row.append({QString::fromLatin1(doseFields[i]), text(o.doses[i])});
    for (int i = 0; i < o.times.size() && i < 4; ++i)
        row.append({QStringLiteral("Res%1Zeit").arg(i + 1), text(o.times[i])});
    for (int d = 1; d <= 7; ++d)
        row.append({QString::fromLatin1(dayFlags[d - 1]), o.weekdays.contains(d)});
    return row;
}

// Stock for some medications of station 1's residents, not for all: the yellow marker
// shows on the others.
QList<NamedRow> stockRows(const QDate &today)
{
    const struct {
        int bnr;
        int medId;
        double bestand;
    } stock[] = {{1, 101, 56}, {1, 102, 14.5}, {1, 104, 20}, {2, 105, 90}, {2, 106, 28},
                 {3, 108, 14},  {3, 110, 4},    {4, 111, 20}, {5, 115, 100}, {5, 118, 10}, {15, 121, 12}};
    QList<NamedRow> rows;
    for (const auto &s : stock) {
        rows << NamedRow{{QStringLiteral("BNR"), s.bnr},        {QStringLiteral("MedID"), s.medId},
                         {QStringLiteral("Bestand"), s.bestand}, {QStringLiteral("Kuerzel"), text("SB")},
                         {QStringLiteral("Datum"), today.addDays(-3)}, {QStringLiteral("Zeit"), QTime(7, 40)}};
    }
    return rows;
}

// Yesterday's morning round of Müller and Schäfer, prepared, signed and given, and for
// Krüger the preparation of today made before he left.
void history(const QDate &today, QList<NamedRow> *prepared, QList<NamedRow> *given)
{
    const QDate yesterday = today.addDays(-1);
    const struct {
        int bnr;
        Medication med;
        const char *dose;
        QDate day;
        bool givenToo;
    } rounds[] = {{1, kMetoprolol, "1", yesterday, true},
                  {1, kRamipril, "1/2", yesterday, true},
                  {2, kMetformin, "1", yesterday, true},
                  {4, kTorasemid, "1", today, false}};
    // Prepared the evening before, or in advance for Krüger.
    int key = 0;
    for (const auto &r : rounds) {
        ++key;
        prepared->append(NamedRow{{QStringLiteral("INTNR"), key},
                                  {QStringLiteral("DATUM"), r.day},
                                  {QStringLiteral("Zeit"), QTime(18, 5)},
                                  {QStringLiteral("BNR"), r.bnr},
                                  {QStringLiteral("KBZ"), kbzOf(r.bnr)},
                                  {QStringLiteral("VON"), today.addDays(-30)},
                                  {QStringLiteral("MedID"), QString::fromLatin1(r.med.medId).toInt()},
                                  {QStringLiteral("Medikament"), text(r.med.name)},
                                  {QStringLiteral("MedEinheit"), text(r.med.unit)},
                                  {QStringLiteral("BTM"), r.med.narcotic},
                                  {QStringLiteral("Morgens"), text(r.dose)},
                                  {QStringLiteral("ErledVon"), text("SB")},
                                  // Each has a stock record and was booked when it was signed.
                                  {QStringLiteral("BestandOK"), true},
                                  {QStringLiteral("BestandGebucht"), true}});
        if (!r.givenToo)
            continue;
        NamedRow g{{QStringLiteral("BNR"), r.bnr},
                   {QStringLiteral("KBZ"), kbzOf(r.bnr)},
                   {QStringLiteral("DATUM"), r.day},
                   {QStringLiteral("ZEIT"), QTime(8, 10)},
                   {QStringLiteral("KUERZEL"), text("SB")},
                   {QStringLiteral("INTVERORDNR"), key},
                   {QStringLiteral("MedID"), QString::fromLatin1(r.med.medId).toInt()},
                   {QStringLiteral("MEDIKAMENT"), text(r.med.name)},
                   {QStringLiteral("BTM"), r.med.narcotic},
                   {QStringLiteral("SCHICHT"), text("Frühschicht")},
                   {QStringLiteral("SCHICHTCOLOR"), text("MO")},
                   {QStringLiteral("Einheit"), text(r.med.unit)},
                   {QStringLiteral("Dosis"), text(r.dose)},
                   {QStringLiteral("ERLEDVON"), text("SB")}};
        given->append(g);
    }
}

} // namespace

bool buildMedicationTables(const QString &root, int enr, const DemoTreeOptions &options, QString *error,
                           QStringList *created)
{
    const QDate today = resolvedToday(options);
    QList<NamedRow> master;
    for (const Medication &m : masterData()) {
        master << NamedRow{{QStringLiteral("INTNR"), QString::fromLatin1(m.medId).toInt()},
                           {QStringLiteral("Medikament"), text(m.name)},
                           {QStringLiteral("Wirkstoff"), text(m.ingredient)},
                           {QStringLiteral("MedKategorie"), text(m.category)},
                           {QStringLiteral("Einheit"), text(m.unit)}};
    }
    if (!createTable(clientFolder(root, enr), tables::gpMedStamm(), master, options, error, created))
        return false;
    for (int inr : demoStations()) {
        const QString folder = stationFolder(root, enr, inr);
        QList<NamedRow> orderRows;
        int key = inr * 1000;
        for (const Order &o : orders(inr))
            orderRows << orderRow(o, ++key, today);
        QList<NamedRow> prepared;
        QList<NamedRow> given;
        if (inr == 1)
            history(today, &prepared, &given);
        if (!createTable(folder, tables::pdArztVer(), orderRows, options, error, created)
            || !createTable(folder, tables::pdMedStell(), prepared, options, error, created)
            || !createTable(folder, tables::pdMedikament(), given, options, error, created)
            || !createTable(folder, tables::pdMedBestand(), inr == 1 ? stockRows(today) : QList<NamedRow>(), options,
                            error, created))
            return false;
    }
    return true;
}

} // namespace trovix::demo
