/*
 * Fills the demo tree with records that fall due around the build day: appointments, expiring
 * documents, rechecks, orders, stock and vehicle dates, and group activities. Small functions turn
 * fixed definitions and day offsets into lists of named rows, and table functions describe the
 * file layouts. buildAppointmentTables joins the two, first for the client folder and then for
 * each demo station. Some tables are created here, while others are opened and extended, so those
 * must already be in the tree. The first step that fails ends the build and leaves its message in
 * the error string.
 */
#include "demotree/common.h"

#include "data/paradox/pxtable.h"

#include <QDateTime>
#include <QDir>

namespace trovix::demo {

using data::Value;

namespace {

// The demo nurse SB and her colleagues; station 1 "Rosengarten" is hers. Every date
// counts from the day the tree is built, so the overview shows the same picture on any
// day: something today and tomorrow, one appointment exactly a week ahead and one a
// day beyond it, yesterday's, done ones, released ones of the colleagues.
struct Appointment {
    // "U" or "B"; appointmentRows tests only for "B", and fills BTRKBZ from btrKbz only then.
    const char *art;
    const char *owner;           // UserKuerzel and Kuerzel
    int bnr;                     // resident for "B"; 0 or -9999 for "U"
    const char *btrKbz;
    // Days from the build day: negative lies in the past, 0 is the build day itself, positive lies
    // ahead.
    int inDays;
    QTime at;
    const char *betreff;
    const char *notes;
    // The default lets an entry of the list below stop after its notes; only the done ones spell
    // out true.
    bool done = false;
};

QList<Appointment> appointments()
{
    return {
        {"U", "SB", 0, "", 1, QTime(10, 0), "Mitarbeitergespräch mit der PDL", "Unterlagen zur Fortbildung mitbringen"},
        {"U", "SB", 0, "", 7, QTime(9, 0), "Fortbildung Hygiene", "Raum 2, Verwaltungsgebäude"},
        {"U", "SB", 0, "", 8, QTime(9, 0), "Fortbildung Wundmanagement", ""},
        {"U", "SB", 0, "", -1, QTime(11, 0), "Dienstplanwünsche abgeben", ""},
        {"U", "SB", 0, "", 3, QTime(8, 0), "Urlaubsantrag einreichen", "", true},
        {"U", "SB", -9999, "", 2, QTime(13, 30), "Pflegevisite Rosengarten", "Alle Bewohner mit Pflegegrad 4 und 5"},
        {"U", "MK", -9999, "", 2, QTime(15, 0), "Heimbeiratssitzung", "Protokoll führt Herr Keller"},
        {"U", "AH", -9999, "", 4, QTime(10, 0), "Begehung durch die Heimaufsicht", "", true},
        {"U", "AH", 0, "", 1, QTime(14, 0), "Budgetplanung", ""},
        {"B", "SB", 1, "Müller, Erna", 2, QTime(10, 30), "Zahnarzt Dr. Weber", "Fahrdienst ist bestellt"},
        {"B", "MK", 4, "Krüger, Wilhelm", 5, QTime(9, 15), "Fußpflege", ""},
        {"B", "SB", 3, "Becker, Gertrud", 1, QTime(11, 0), "Hausarzt Visite", "", true},
        {"B", "AH", 7, "Fischer, Karl-Heinz", 1, QTime(16, 0), "Augenarzt", ""},
        {"B", "SB", 5, "Weiß, Margarete", 0, QTime(15, 45), "Friseur", ""},
    };
}

// Turns the definitions into rows for GP_Termine.DB. The field names must match those in
// gpTermine(), because rows are matched to columns by name. The owner goes into both UserKuerzel
// and Kuerzel, so in the demo the two never differ.
QList<NamedRow> appointmentRows(const QDate &today)
{
    QList<NamedRow> rows;
    int n = 0;
    for (const Appointment &a : appointments()) {
        // The QByteArray makes this a comparison of text; comparing the bare char pointers would
        // compare addresses.
        const bool resident = QByteArray(a.art) == "B";
        // The creation day cycles through five values: n++ % 5 gives 0 to 4, so the first row was
        // entered 10 days ago, the fifth 6 days ago and the sixth 10 days ago again. Even the
        // appointment dated yesterday is therefore younger than its own entry.
        rows << NamedRow{{QStringLiteral("ART"), text(a.art)},
                         {QStringLiteral("UserKuerzel"), text(a.owner)},
                         {QStringLiteral("Kuerzel"), text(a.owner)},
                         {QStringLiteral("BNR"), a.bnr},
                         {QStringLiteral("BTRKBZ"), resident ? text(a.btrKbz) : Value()},
                         {QStringLiteral("Datum"), today.addDays(a.inDays)},
                         {QStringLiteral("Uhrzeit"), a.at},
                         {QStringLiteral("BETREFF"), text(a.betreff)},
                         {QStringLiteral("LangText"), text(a.notes)},
                         {QStringLiteral("Erledigt"), a.done},
                         {QStringLiteral("Angelegt_Am_Um"), QDateTime(today.addDays(-10 + n++ % 5), QTime(8, 30))}};
    }
    return rows;
}

// Opens a table of the tree as a program that edits it would.
bool withTable(const QString &folder, const QString &file, const DemoTreeOptions &options, QString *error,
               const std::function<bool(data::PxTable &)> &work)
{
    // The table object lives only for this call, so the callback must do all its work before
    // returning and must not keep a reference to it.
    data::PxTable t;
    data::PxTable::OpenOptions o;
    o.password = options.password;
    if (!t.open(folder, file, o))
        return fail(error, QStringLiteral("%1: %2").arg(file, t.lastError()));
    // A callback reports failure just by returning false. The message is taken from the table
    // here, while the object still exists, and gets the file name in front so that the caller can
    // tell which of the many tables failed.
    if (!work(t))
        return fail(error, QStringLiteral("%1: %2").arg(file, t.lastError()));
    return true;
}

// Sets values of the records whose INTNR is listed.
bool editRecords(const QString &folder, const QString &file, const QMap<int, NamedRow> &changes,
                 const DemoTreeOptions &options, QString *error)
{
    // The map is walked in ascending INTNR. Each record goes through locate, edit, setValue and
    // post in that order, and is posted before the next one is looked up. On a failure the records
    // already posted are not taken back here.
    return withTable(folder, file, options, error, [&](data::PxTable &t) {
        for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
            // A number that is not in the table counts as a failure, not as something to skip, so
            // the keys of the map must name existing records.
            if (!t.locate(QStringLiteral("INTNR"), it.key()) || !t.edit())
                return false;
            for (const auto &[field, value] : it.value()) {
                if (!t.setValue(field, value))
                    return false;
            }
            if (!t.post())
                return false;
        }
        return true;
    });
}

// Adds rows at the end of a table that already exists. The rows may name different fields and in
// any order, since each value is placed by its field name.
bool appendRecords(const QString &folder, const QString &file, const QList<NamedRow> &rows,
                   const DemoTreeOptions &options, QString *error)
{
    return withTable(folder, file, options, error, [&](data::PxTable &t) {
        // All records are built before the table is touched, so an unknown field name in the last
        // row still stops the call before anything is appended.
        QList<data::Record> records;
        for (const NamedRow &row : rows) {
            // One slot for each column of the table; fields that the row does not name keep a
            // default Value.
            data::Record r(t.fields().size());
            for (const auto &[field, value] : row) {
                const int i = t.fieldIndex(field);
                if (i < 0)
                    return false;
                r[i] = value;
            }
            records << r;
        }
        return t.appendRecords(records);
    });
}

// Identity cards and exemptions running out: one soon, one yesterday (red only with
// the look-back), one within two weeks.
QMap<int, NamedRow> documentChanges(const QDate &today)
{
    // The outer keys are the INTNR values editRecords looks up, so residents 2, 4, 5 and 10 have
    // to be in the master table already. Resident 5 gets the flag, the number and the end date
    // together in one edit.
    return {{2, {{QStringLiteral("PABIS"), today.addDays(5)}}},
            {4, {{QStringLiteral("SA_BIS"), today.addDays(-1)}}},
            {5, {{QStringLiteral("RezeptFrei"), true}, {QStringLiteral("RezNr"), QStringLiteral("B-4410")},
                 {QStringLiteral("RezBis"), today.addDays(6)}}},
            {10, {{QStringLiteral("PABIS"), today.addDays(12)}}}};
}

// Staff addresses beside the residents' contacts: a birthday in three days, one far off.
QList<NamedRow> staffRows(const QDate &today)
{
    // The days are added before the years are taken off, so the birthday falls on the intended day
    // of this year's calendar: built on 10 May, the first entry is born on 13 May 41 years
    // earlier. INTNR is given explicitly here, so 901 and 902 must still be free in the address
    // table.
    return {{{QStringLiteral("INTNR"), 901}, {QStringLiteral("NAME"), QStringLiteral("Keller")},
             {QStringLiteral("KBZ"), QStringLiteral("Keller, Markus")}, {QStringLiteral("ADRART"), QStringLiteral("M")},
             {QStringLiteral("GEBDAT"), today.addDays(3).addYears(-41)}, {QStringLiteral("Ort"), QStringLiteral("Kassel")}},
            {{QStringLiteral("INTNR"), 902}, {QStringLiteral("NAME"), QStringLiteral("Hoffmann")},
             {QStringLiteral("KBZ"), QStringLiteral("Hoffmann, Anna")}, {QStringLiteral("ADRART"), QStringLiteral("M")},
             {QStringLiteral("GEBDAT"), today.addDays(120).addYears(-52)}, {QStringLiteral("Ort"), QStringLiteral("Baunatal")}}};
}

// Resident 16 has been in hospital for 20 days: his calendar of this month and the last.
QList<NamedRow> longAbsenceRows(const QDate &today)
{
    // The absence counts both ends, so 20 days ending today begin 19 days back. That never reaches
    // beyond the previous month, which is why two rows are enough. Built on 10 March of a common
    // year, it starts on 19 February: Tag19 to Tag28 of the February row and Tag01 to Tag10 of the
    // March row get "KH", ten days each.
    QList<NamedRow> rows;
    const QDate from = today.addDays(-19);
    // addMonths shortens the day where needed, so 31 March gives the last day of February and not
    // a second row for March. In January the first row belongs to December, with its own year in
    // JAHR.
    for (const QDate month : {today.addMonths(-1), today}) {
        NamedRow row = {{QStringLiteral("BNR"), 16},
                        {QStringLiteral("JAHR"), month.year()},
                        {QStringLiteral("Monat"), monthName(month.month())},
                        {QStringLiteral("Monatszahl"), month.month()}};
        // Runs only to the real end of the month; in shorter months the remaining day fields are
        // not set.
        for (int day = 1; day <= month.daysInMonth(); ++day) {
            const QDate d(month.year(), month.month(), day);
            // The day is padded to two digits, Tag01 and not Tag1, because appendRecords looks the
            // column up by exactly this name and gives up if it finds none.
            row.append({QStringLiteral("Tag%1").arg(day, 2, 10, QLatin1Char('0')),
                        QString::fromLatin1(d >= from && d <= today ? "KH" : "AN")});
        }
        rows << row;
    }
    return rows;
}

// One row for a table with the pdRecheck layout: done is the day of the assessment, recheck the
// day it is due again. PruefAm and STORNOID are left unset. Only the plan of resident 1 passes a
// value for by.
NamedRow recheckRow(int bnr, const QDate &done, const QDate &recheck, const char *by = "")
{
    return {{QStringLiteral("BNR"), bnr},
            {QStringLiteral("Datum"), done},
            {QStringLiteral("Kuerzel"), QStringLiteral("SB")},
            {QStringLiteral("PruefDat"), recheck},
            {QStringLiteral("PRUEFDURCH"), text(by)}};
}

// The rows of one station, kept apart from the writing of them. The recheck tables share one
// layout, so each list travels with its file name; every other list belongs to one fixed table
// chosen in buildAppointmentTables.
struct StationData {
    QList<QPair<QString, QList<NamedRow>>> rechecks;
    QList<NamedRow> fixiGen, stool, balance, arztver, pflegver, angebote;
};

// Only station 1 gets records. The others return empty lists, but their tables are still created
// or opened by the caller.
StationData stationData(int inr, const QDate &today)
{
    StationData s;
    // The four file names are needed even without rows: the caller creates the recheck tables from
    // this list, so a name left out here would mean a station without that file.
    if (inr != 1) {
        s.rechecks = {{QStringLiteral("PD_PflegPlan.DB"), {}}, {QStringLiteral("PD_DekubiNortonAss.DB"), {}},
                      {QStringLiteral("PD_SturzRisiko.DB"), {}}, {QStringLiteral("PD_MNA.DB"), {}}};
        return s;
    }
    // The due days are spread around today: 6, 2, 4 and 2 days ahead, and one 3 days past. The
    // intervals are plausible ones, for example 84 + 6 = 90 days for the plan of resident 4 and 26
    // + 4 = 30 for resident 3.
    s.rechecks = {
        {QStringLiteral("PD_PflegPlan.DB"),
         {recheckRow(4, today.addDays(-84), today.addDays(6)), recheckRow(1, today.addDays(-90), today.addDays(2), "SB")}},
        {QStringLiteral("PD_DekubiNortonAss.DB"), {recheckRow(3, today.addDays(-26), today.addDays(4))}},
        {QStringLiteral("PD_SturzRisiko.DB"), {recheckRow(1, today.addDays(-33), today.addDays(-3))}},
        {QStringLiteral("PD_MNA.DB"), {recheckRow(5, today.addDays(-88), today.addDays(2))}},
    };
    s.fixiGen = {{{QStringLiteral("BNR"), 3}, {QStringLiteral("Art_Massnahme"), QStringLiteral("Bettgitter beidseitig")},
                  {QStringLiteral("VON"), today.addDays(-175)}, {QStringLiteral("BIS"), today.addDays(5)}}};
    // A bowel movement yesterday or today for most; Heinrich Schäfer's was three days ago.
    for (int bnr : {1, 2, 3, 4, 5}) {
        // Two entries per resident. For resident 2 they lie 5 and 3 days back, for the others 2
        // and 1, so resident 2 alone has nothing in the last two days.
        const QList<int> daysAgo = bnr == 2 ? QList<int>{5, 3} : QList<int>{2, 1};
        for (int ago : daysAgo)
            s.stool << NamedRow{{QStringLiteral("BNR"), bnr}, {QStringLiteral("Datum"), today.addDays(-ago)},
                                {QStringLiteral("Uhrzeit"), QTime(7, 30)}, {QStringLiteral("Kuerzel"), QStringLiteral("MK")},
                                {QStringLiteral("Beschreibung"), QStringLiteral("normal")}};
    }
    // Resident 3 also has an entry for today, but in the balance table and not in the stool table,
    // so a reader of the stool table alone sees yesterday as the latest.
    s.balance = {{{QStringLiteral("BNR"), 3}, {QStringLiteral("Datum"), today}, {QStringLiteral("Zeit"), QTime(6, 45)},
                  {QStringLiteral("Kuerzel"), QStringLiteral("SB")}, {QStringLiteral("Aus_Art"), QStringLiteral("Stuhlgang")}}};
    // Orders of the doctor that run out soon, without doses of their own: the overview
    // announces their end; the medication lists give them no button.
    const auto order = [&](int bnr, const char *medication, int fromDaysAgo, int untilDaysAhead) {
        return NamedRow{{QStringLiteral("BNR"), bnr}, {QStringLiteral("DATUM"), today.addDays(-fromDaysAgo)},
                        {QStringLiteral("VerordGruppe"), QStringLiteral("A")},
                        {QStringLiteral("Medikament"), QString::fromUtf8(medication)},
                        {QStringLiteral("VON"), QDateTime(today.addDays(-fromDaysAgo), QTime(0, 0))},
                        {QStringLiteral("BIS"), QDateTime(today.addDays(untilDaysAhead), QTime(0, 0))}};
    };
    s.arztver = {order(1, "Ramipril 5 mg", 87, 3), order(4, "Metformin 500 mg", 60, 20), order(5, "Ibuprofen 400 mg", 10, 2)};
    // Applies to the last entry of the list just above, the order of resident 5. Adding another
    // order behind it would move this field to the new one.
    s.arztver.last().append({QStringLiteral("ABGESETZTARZTNAME"), QStringLiteral("Dr. Weber")});
    // Both orders end within days, but the second one carries a STORNOID, so the two differ in
    // more than their dates.
    s.pflegver = {{{QStringLiteral("BNR"), 3}, {QStringLiteral("Kurzbeschreibung"), QStringLiteral("Kompressionsstrümpfe anziehen")},
                   {QStringLiteral("VON"), today.addDays(-30)}, {QStringLiteral("BIS"), today.addDays(5)}},
                  {{QStringLiteral("BNR"), 2}, {QStringLiteral("Kurzbeschreibung"), QStringLiteral("Wundverband wechseln")},
                   {QStringLiteral("VON"), today.addDays(-30)}, {QStringLiteral("BIS"), today.addDays(4)},
                   {QStringLiteral("STORNOID"), QStringLiteral("1")}}};
    // Two activities lie ahead and leave Teilnahme_Erfasst unset; the one from two days ago has it
    // filled.
    s.angebote = {{{QStringLiteral("AngebDat"), today.addDays(1)}, {QStringLiteral("AngebZeit"), QTime(10, 0)},
                   {QStringLiteral("Angebot"), QStringLiteral("Gedächtnistraining")},
                   {QStringLiteral("AngebOrt"), QStringLiteral("Gemeinschaftsraum")}},
                  {{QStringLiteral("AngebDat"), today.addDays(3)}, {QStringLiteral("AngebZeit"), QTime(15, 30)},
                   {QStringLiteral("Angebot"), QStringLiteral("Singkreis")}, {QStringLiteral("AngebOrt"), QStringLiteral("Cafeteria")}},
                  {{QStringLiteral("AngebDat"), today.addDays(-2)}, {QStringLiteral("AngebZeit"), QTime(10, 0)},
                   {QStringLiteral("Angebot"), QStringLiteral("Sitzgymnastik")}, {QStringLiteral("AngebOrt"), QStringLiteral("Gymnastikraum")},
                   {QStringLiteral("Teilnahme_Erfasst"), QStringLiteral("SB")}}};
    return s;
}

} // namespace

namespace tables {

// The main program's table also has the descending index Datum_Down; the engine does
// not yet keep descending indexes up to date and refuses writes beside one, so the tree
// leaves it out for now. The overview orders its sections itself.
TableDef gpTermine()
{
    return {QStringLiteral("GP_Termine.DB"),
            QStringLiteral("INTNR:+,ART:A1,UserKuerzel:A40,Kuerzel:A40,BNR:I,BTRKBZ:A40,Datum:D,Uhrzeit:T,BETREFF:A80,"
                           "LangText:M50,Erledigt:L,Angelegt_Am_Um:@"),
            1,
            {{QStringLiteral("Datum und Zeit"), {QStringLiteral("Datum"), QStringLiteral("Uhrzeit")}},
             {QStringLiteral("Datum_Down"), {QStringLiteral("Datum")}, true}}};
}

TableDef gpBtrZusatz()
{
    // Holds the labels of the five free date fields, not dates. The dates are in
    // GP_BTRZusatzDaten.DB, where F_FreeDate1 belongs to the label FreeDate1, and so on.
    return {QStringLiteral("GP_BTRZusatz.DB"), joinFields({numbered(QStringLiteral("FreeDate"), 1, 5, QStringLiteral("A40"))}), 0, {}};
}

TableDef gpBtrZusatzDaten()
{
    return {QStringLiteral("GP_BTRZusatzDaten.DB"),
            joinFields({QStringLiteral("BNR:I"), numbered(QStringLiteral("F_FreeDate"), 1, 5, QStringLiteral("D"))}), 1, {}};
}

TableDef gpHmittel()
{
    return {QStringLiteral("GP_HMITTEL.DB"),
            QStringLiteral("INTNR:+,HMITTEL:A60,SNUMMER:A30,KZ:A1,BNR:I,WTERMIN:D,ABGESETZT:L"), 1, {}};
}

TableDef gpKfzPark()
{
    return {QStringLiteral("GP_KFZPARK.DB"),
            QStringLiteral("INTNR:+,Fabrikat:A40,KFZTyp:A40,Kennzeichen:A20,TUEVTermin:D,AUTermin:D"), 1, {}};
}

// One layout for several assessment tables, which differ only in their file name. A column changed
// here changes in all of them, and recheckRow has to follow.
TableDef pdRecheck(const QString &fileName)
{
    return {fileName, QStringLiteral("INTNR:+,BNR:I,Datum:D,Kuerzel:A40,PruefDat:D,PruefAm:D,PRUEFDURCH:A40,STORNOID:A12"),
            1, {}};
}

TableDef pdFixiGen()
{
    return {QStringLiteral("PD_FixiGen.DB"),
            QStringLiteral("INTNR:+,BNR:I,Art_Massnahme:A60,VON:D,BIS:D,Abgesetzt_Kuerzel:A40,STORNOID:A12"), 1, {}};
}

TableDef pdPflegVer()
{
    return {QStringLiteral("PD_PflegVer.DB"),
            QStringLiteral("INTNR:+,BNR:I,Kurzbeschreibung:A60,VON:D,BIS:D,STORNOID:A12"), 1, {}};
}

TableDef pdAngebote()
{
    return {QStringLiteral("PD_Angebote.DB"),
            QStringLiteral("INTNR:+,AngebDat:D,AngebZeit:T,Angebot:A60,AngebOrt:A60,Teilnahme_Erfasst:A40"), 1, {}};
}

} // namespace tables

// Needs the resident, address and attendance tables in the client folder, and the stool, order and
// balance tables in every station folder, because these are edited or extended, not created. It
// must therefore run after the steps that build them.
bool buildAppointmentTables(const QString &root, const DemoTreeOptions &options, QString *error, QStringList *created)
{
    // Worked out once and handed to every row function, so that all tables count from the same day
    // even if midnight passes during the build.
    const QDate today = resolvedToday(options);
    const QString client = clientFolder(root, kDemoClient);
    const QList<NamedRow> zusatz = {{{QStringLiteral("FreeDate1"), QStringLiteral("Ablauf Betreuungsverfügung")},
                                     {QStringLiteral("FreeDate2"), QStringLiteral("Nächste Impfung")},
                                     {QStringLiteral("FreeDate3"), QStringLiteral("<frei>")},
                                     {QStringLiteral("FreeDate4"), QStringLiteral("<frei>")},
                                     {QStringLiteral("FreeDate5"), QStringLiteral("<frei>")}}};
    // Resident 2 has a date 4 days ahead under the first label, resident 5 one that passed 3 days
    // ago under the second.
    const QList<NamedRow> zusatzDaten = {{{QStringLiteral("BNR"), 2}, {QStringLiteral("F_FreeDate1"), today.addDays(4)}},
                                         {{QStringLiteral("BNR"), 5}, {QStringLiteral("F_FreeDate2"), today.addDays(-3)}}};
    // The first aid belongs to a resident and has a BNR; the two with KZ "H" leave it out. The
    // last is due in 2 days but marked ABGESETZT, which sets it apart from the others.
    const QList<NamedRow> aids = {
        {{QStringLiteral("HMITTEL"), QStringLiteral("Rollstuhl Meyra")}, {QStringLiteral("SNUMMER"), QStringLiteral("MR-2291")},
         {QStringLiteral("KZ"), QStringLiteral("B")}, {QStringLiteral("BNR"), 1}, {QStringLiteral("WTERMIN"), today.addDays(6)},
         {QStringLiteral("ABGESETZT"), false}},
        {{QStringLiteral("HMITTEL"), QStringLiteral("Pflegebett Burmeier")}, {QStringLiteral("SNUMMER"), QStringLiteral("PB-100-17")},
         {QStringLiteral("KZ"), QStringLiteral("H")}, {QStringLiteral("WTERMIN"), today.addDays(-5)}, {QStringLiteral("ABGESETZT"), false}},
        {{QStringLiteral("HMITTEL"), QStringLiteral("Patientenlifter alt")}, {QStringLiteral("SNUMMER"), QStringLiteral("PL-7")},
         {QStringLiteral("KZ"), QStringLiteral("H")}, {QStringLiteral("WTERMIN"), today.addDays(2)}, {QStringLiteral("ABGESETZT"), true}}};
    const QList<NamedRow> fleet = {{{QStringLiteral("Fabrikat"), QStringLiteral("VW")},
                                    {QStringLiteral("KFZTyp"), QStringLiteral("Caddy Maxi")},
                                    {QStringLiteral("Kennzeichen"), QStringLiteral("KS-AS 123")},
                                    {QStringLiteral("TUEVTermin"), today.addDays(12)},
                                    {QStringLiteral("AUTermin"), today.addDays(4)}}};
    // The || chain stops at the first step that returns false, so later tables are not touched and
    // the message of the failed step stays in error.
    if (!createTable(client, tables::gpTermine(), appointmentRows(today), options, error, created)
        || !createTable(client, tables::gpBtrZusatz(), zusatz, options, error, created)
        || !createTable(client, tables::gpBtrZusatzDaten(), zusatzDaten, options, error, created)
        || !createTable(client, tables::gpHmittel(), aids, options, error, created)
        || !createTable(client, tables::gpKfzPark(), fleet, options, error, created)
        || !editRecords(client, tables::gpBtrStamm().fileName, documentChanges(today), options, error)
        || !appendRecords(client, tables::gpAdress().fileName, staffRows(today), options, error)
        || !appendRecords(client, tables::gpAnwesen().fileName, longAbsenceRows(today), options, error))
        return false;
    for (int inr : demoStations()) {
        const QString station = stationFolder(root, kDemoClient, inr);
        const StationData s = stationData(inr, today);
        for (const auto &[file, rows] : s.rechecks) {
            if (!createTable(station, tables::pdRecheck(file), rows, options, error, created))
                return false;
        }
        // For stations other than 1 the lists are empty, yet appendRecords still opens each table,
        // so a missing file fails the build there too.
        if (!createTable(station, tables::pdFixiGen(), s.fixiGen, options, error, created)
            || !appendRecords(station, tables::pdStuhlgang().fileName, s.stool, options, error)
            || !appendRecords(station, tables::pdArztVer().fileName, s.arztver, options, error)
            || !createTable(station, tables::pdPflegVer(), s.pflegver, options, error, created)
            || !createTable(station, tables::pdAngebote(), s.angebote, options, error, created)
            || !appendRecords(station, tables::pdBilanzierung().fileName, s.balance, options, error))
            return false;
    }
    return true;
}

} // namespace trovix::demo
