/*
 * Builds made-up service catalogue data out of twelve groups of activities crossed with four times
 * of day. One generator feeds the catalogue, options and price rows, so its numbers link the three
 * sets, and flags and durations follow from the number by remainder, which makes each run give the
 * same services. A separate part assigns a few services to the first residents of a station and
 * writes them with an empty balance table. The resident catalogue must exist before the care plan
 * is built, because that step opens the table, fills in missing Master values and appends rows.
 */
#include "demotree/common.h"

namespace trovix::demo {

using data::Value;

namespace {

// The six groups beyond the hand-made ones of the services builder, and what their
// services are called: a home's catalogue is mostly variations of a few activities.
struct GeneratedGroup {
    // Groups 1 to 6 only supply services here; their own group rows are not produced by
    // moreGroupRows.
    int intnr;
    const char *name;
    QList<const char *> activities;
};

// Each group has six activities, so with four times of day it yields 24 services, 288 in all. The
// texts are UTF-8 and have to be read with fromUtf8 because of the umlauts.
QList<GeneratedGroup> generatedGroups()
{
    return {
        {1, "Grundpflege", {"Haarpflege", "Rasur", "Nagelpflege", "Hautpflege", "Augenpflege", "Ohrenpflege"}},
        {2, "Behandlungspflege", {"Inhalation", "Augentropfen", "Einreibung", "Katheterpflege", "Stomapflege",
                                  "Salbenverband"}},
        {3, "Mobilisation", {"Aufstehen", "Zubettgehen", "Sitzen an der Bettkante", "Rollstuhlfahrt",
                             "Treppensteigen", "Bewegungsübungen"}},
        {4, "Ausscheidung", {"Toilettentraining", "Steckbecken", "Urinflasche", "Vorlagenwechsel",
                             "Katheterbeutel leeren", "Abführhilfe"}},
        {5, "Ernährung", {"Frühstück", "Mittagessen", "Abendessen", "Zwischenmahlzeit", "Trinkprotokoll",
                          "Speisen zerkleinern"}},
        {6, "Soziale Betreuung", {"Gespräch", "Vorlesen", "Spaziergang", "Gedächtnistraining", "Singkreis",
                                  "Biografiearbeit"}},
        {7, "Prophylaxen", {"Dekubitusprophylaxe", "Pneumonieprophylaxe", "Thromboseprophylaxe",
                            "Kontrakturenprophylaxe", "Sturzprophylaxe", "Intertrigoprophylaxe"}},
        {8, "Hauswirtschaft", {"Bett beziehen", "Wäsche einräumen", "Zimmer lüften", "Schrank ordnen",
                               "Blumen gießen", "Nachttisch reinigen"}},
        {9, "Wundversorgung", {"Wundkontrolle", "Wundreinigung", "Wundauflage", "Fäden ziehen",
                               "Wunddokumentation", "Druckentlastung"}},
        {10, "Atmung", {"Absaugen", "Sauerstoffgabe", "Atemübungen", "Lagerung zur Atemerleichterung",
                        "Sekretlösung", "Sättigung messen"}},
        {11, "Schlaf und Ruhe", {"Abendritual", "Nachtkontrolle", "Schlafprotokoll", "Licht dimmen",
                                 "Beruhigendes Gespräch", "Mittagsruhe"}},
        {12, "Kommunikation", {"Angehörigengespräch", "Arztvisite begleiten", "Fallbesprechung",
                               "Pflegevisite", "Telefonat vermitteln", "Brief vorlesen"}},
    };
}

const char *const kTimesOfDay[] = {"morgens", "mittags", "abends", "nachts"};
// The numbers start at 10100 for group 1, well above the three-digit service numbers used for the
// residents below.
constexpr int kFirstGenerated = 10000;

// Here group holds the number of a GeneratedGroup, not its position in the list.
struct GeneratedService {
    int intnr;
    int group;
    QString kbz;
    int minutes;
};

// Rebuilt on every call from constants alone, so separate callers get the same numbers and
// durations without sharing a list.
QList<GeneratedService> generatedServices()
{
    QList<GeneratedService> out;
    for (const GeneratedGroup &g : generatedGroups()) {
        int n = 0;
        for (const char *activity : g.activities) {
            for (const char *time : kTimesOfDay) {
                // Each group has a block of 100 numbers and n counts through it: "Rasur morgens"
                // is the fifth entry of group 1, so 10000 + 100 + 4 = 10104. A group with more
                // than 25 activities would run into the next block.
                const int intnr = kFirstGenerated + g.intnr * 100 + n;
                // The remainder spreads the durations over 3 to 45 minutes. For 10100, 70700 % 43
                // is 8, which gives 11 minutes.
                out << GeneratedService{intnr, g.intnr,
                                        QString::fromUtf8(activity) + QLatin1Char(' ') + QString::fromUtf8(time),
                                        3 + (intnr * 7) % 43};
                ++n;
            }
        }
    }
    return out;
}

// Catalogue rows store the group by its name rather than its number, hence this look-up. An
// unknown number gives an empty string.
QString generatedGroupName(int intnr)
{
    for (const GeneratedGroup &g : generatedGroups())
        if (g.intnr == intnr)
            return QString::fromUtf8(g.name);
    return {};
}

// Dividing by 11 before taking the remainder picks one of seven letters: 10101 / 11 is 918, and
// 918 % 7 is 1, so the area is "B". The number must not be negative, or the index would be too.
QString vitalArea(int intnr)
{
    static const char *const areas[] = {"A", "B", "C", "D", "E", "F", "G"};
    return QString::fromLatin1(areas[(intnr / 11) % 7]);
}

} // namespace

QList<NamedRow> moreGroupRows()
{
    QList<NamedRow> rows;
    for (const GeneratedGroup &g : generatedGroups()) {
        // Only groups 7 to 12 get a row; the lower numbers are left to the hand-made groups, so
        // that no number is added twice.
        if (g.intnr > 6)
            rows << NamedRow{{QStringLiteral("INTNR"), g.intnr}, {QStringLiteral("LstGrpName"), QString::fromUtf8(g.name)}};
    }
    return rows;
}

QList<NamedRow> moreCatalogueRows()
{
    QList<NamedRow> rows;
    for (const GeneratedService &s : generatedServices()) {
        // The same test sets KZ6 in moreOptionRows; change both together, or the qualification
        // text and the flag will disagree.
        const bool qualified = s.intnr % 9 == 0;
        rows << NamedRow{{QStringLiteral("INTNR"), s.intnr},
                         {QStringLiteral("KBZ"), s.kbz},
                         {QStringLiteral("LSTNR"), s.intnr + 20000},
                         {QStringLiteral("LSTGRUPPE"), generatedGroupName(s.group)},
                         {QStringLiteral("VerKnuepf"), s.group == 2 || s.group == 9 ? text("SGB V") : text("SGB XI")},
                         {QStringLiteral("Qualifikation"), qualified ? text("Pflegefachkraft") : Value()},
                         {QStringLiteral("STORNOID"), s.intnr % 97 == 0 ? Value(QStringLiteral("4712")) : Value()}};
    }
    return rows;
}

QList<NamedRow> moreOptionRows()
{
    // Most services carry an options row; every eighth has none.
    QList<NamedRow> rows;
    for (const GeneratedService &s : generatedServices()) {
        if (s.intnr % 8 == 0)
            continue;
        // About one service in thirteen is flagged through KZ2, and only those get an area in
        // Strg5; the others leave it null. 10101 is 13 * 777 and so carries the flag.
        const bool vital = s.intnr % 13 == 0;
        const bool qualified = s.intnr % 9 == 0;
        rows << NamedRow{{QStringLiteral("LstNr"), s.intnr},
                         {QStringLiteral("KZ1"), false},
                         {QStringLiteral("KZ2"), vital},
                         {QStringLiteral("KZ3"), false},
                         {QStringLiteral("KZ4"), false},
                         {QStringLiteral("KZ5"), false},
                         {QStringLiteral("KZ6"), qualified},
                         {QStringLiteral("Strg5"), vital ? Value(vitalArea(s.intnr)) : Value()}};
    }
    return rows;
}

// Gives every service a dated duration, and some a second, later one, so a reader has to choose
// the row by its date.
QList<NamedRow> morePriceRows(const QDate &today)
{
    QList<NamedRow> rows;
    for (const GeneratedService &s : generatedServices()) {
        auto add = [&](const QDate &from, int minutes) {
            rows << NamedRow{{QStringLiteral("LeistNr"), s.intnr},
                             {QStringLiteral("Datum"), from},
                             {QStringLiteral("DauerPlan"), minutes},
                             {QStringLiteral("DauerRech"), minutes}};
        };
        // The second date lies 200 to 223 days back, as the last two digits of a number run from 0
        // to 23. Service 10101 has 18 minutes from 800 days ago and 23 minutes from 201 days ago.
        add(today.addDays(-800), s.minutes);
        // A third of the durations were changed in the last year.
        if (s.intnr % 3 == 0)
            add(today.addDays(-200 - s.intnr % 100), s.minutes + 5);
    }
    return rows;
}

namespace tables {

// Shared with the care plan builder, which opens the table by this file name. Rows made here leave
// Master null, and that is how the care plan recognises them.
TableDef pdBtrLeistKat()
{
    return {QStringLiteral("PD_BTRLeistKat.DB"),
            joinFields({QStringLiteral("INTNR:+,Master:I,BNR:I,DATUM:D,SCHICHT:A40,SCHICHTIDX:A2,SCHICHTCOLOR:A30"),
                        QStringLiteral("INTLeistNr:I,LSTNR:I,LSTNAME:A60,Anzahl:I,VERKNUEPF:A40,DAUER:I"),
                        QStringLiteral("Individual:M50,Grad:I")}),
            1};
}

TableDef pdBilanzierung()
{
    return {QStringLiteral("PD_Bilanzierung.DB"),
            QStringLiteral("INTNR:+,BNR:I,Datum:D,Zeit:T,Kuerzel:A40,Einfuhr:I,Ausfuhr:I,STORNOID:A12,Aus_Art:A40"), 1, {}, 32};
}

} // namespace tables

namespace {

struct AssignedService {
    int intnr;
    const char *name;
    int lstnr;
    const char *link;
    int count;
    int minutes;            // 0: the catalogue's duration
    const char *individual;
};

// Takes at most four residents who live at the station or belong to all stations and are not
// discharged. With four of them the result is 12 early rows, 4 late rows and the one for tomorrow.
// INTNR is left out because the field is an autoincrement.
QList<NamedRow> residentCatalogueRows(int inr, const QDate &today)
{
    // What the care plan assigns to the first residents of the station, per shift.
    const QList<AssignedService> early = {
        {101, "Ganzwaschung", 1010, "SGB XI", 1, 0, "Rücken mit Lotion eincremen"},
        {104, "Mund- und Zahnpflege", 1040, "SGB XI", 1, 0, ""},
        {106, "An- und Auskleiden", 1060, "SGB XI", 2, 8, ""},
    };
    const QList<AssignedService> late = {
        {301, "Lagerung", 3010, "SGB XI", 2, 0, "30°-Seitenlage, Kissen unter die Waden"},
        {502, "Getränke anreichen", 5020, "SGB XI", 3, 5, ""},
    };
    QList<NamedRow> rows;
    int given = 0;
    for (const Resident &r : residents()) {
        if ((r.station != inr && r.station != 0) || r.dischargedDaysAgo >= 0)
            continue;
        // Counting happens after the filter, so skipped residents do not use up one of the four
        // places.
        if (++given > 4)
            break;
        // The start date moves back 30 days per resident, from 30 to 120 days ago. Zero minutes
        // become null, which leaves the catalogue's duration in force, and Grad falls between 0
        // and 5.
        auto add = [&](const AssignedService &s, const char *shift, const char *idx, const char *color) {
            rows << NamedRow{{QStringLiteral("BNR"), r.intnr},
                             {QStringLiteral("DATUM"), today.addDays(-30 * given)},
                             {QStringLiteral("SCHICHT"), text(shift)},
                             {QStringLiteral("SCHICHTIDX"), text(idx)},
                             {QStringLiteral("SCHICHTCOLOR"), text(color)},
                             {QStringLiteral("INTLeistNr"), s.intnr},
                             {QStringLiteral("LSTNR"), s.lstnr},
                             {QStringLiteral("LSTNAME"), text(s.name)},
                             {QStringLiteral("Anzahl"), s.count},
                             {QStringLiteral("VERKNUEPF"), text(s.link)},
                             {QStringLiteral("DAUER"), s.minutes ? Value(s.minutes) : Value()},
                             {QStringLiteral("Individual"), text(s.individual)},
                             {QStringLiteral("Grad"), (r.intnr + s.intnr) % 6}};
        };
        for (const AssignedService &s : early)
            add(s, "Frühschicht", "1", "clGreen");
        // Only the first and third resident also get the late shift, so that both kinds of plan
        // occur.
        if (given % 2 == 1)
            for (const AssignedService &s : late)
                add(s, "Spätschicht", "3", "clBlue");
    }
    // One assignment that starts tomorrow: not offered today.
    if (!rows.isEmpty()) {
        // A copy of the first resident's first row, so it differs from that one only in its date.
        // The check above matters because a station without matching residents has no first row.
        NamedRow future = rows.first();
        for (auto &[name, value] : future)
            if (name == QLatin1String("DATUM"))
                value = today.addDays(1);
        rows << future;
    }
    return rows;
}

} // namespace

bool buildCatalogueTables(const QString &stationFolder, int inr, const DemoTreeOptions &options, QString *error,
                          QStringList *created)
{
    const QDate today = resolvedToday(options);
    // The balance table is created without rows. If the first table fails, the second is not
    // attempted.
    return createTable(stationFolder, tables::pdBtrLeistKat(), residentCatalogueRows(inr, today), options, error,
                       created)
           && createTable(stationFolder, tables::pdBilanzierung(), {}, options, error, created);
}

} // namespace trovix::demo
