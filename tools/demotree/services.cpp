#include "demotree/common.h"

namespace trovix::demo {

using data::Value;

// A service names its qualification by this exact text, for example "Pflegefachkraft", so renaming
// an entry means changing services() too. The second value is the rank written to Wertigkeit,
// rising from 10 to 60.
QList<Qualification> qualifications()
{
    return {{"Hilfskraft", 10},      {"Pflegehelfer/in", 20},     {"Altenpflegehelfer/in", 30},
            {"Pflegefachkraft", 40}, {"Wohnbereichsleitung", 50}, {"Pflegedienstleitung", 60}};
}

namespace {

struct ServiceGroup {
    int intnr;
    const char *name;
};

QList<ServiceGroup> serviceGroups()
{
    return {{1, "Grundpflege"},  {2, "Behandlungspflege"}, {3, "Mobilisation"},
            {4, "Ausscheidung"}, {5, "Ernährung"},         {6, "Soziale Betreuung"}};
}

// The defaults describe a row with every flag off and every text empty. That differs from present
// = false, which leaves the row out altogether, as for service 602.
struct ServiceOptions {
    bool present = true;                   // false: the service has no options row
    bool kz1 = false;
    bool kz2 = false;                      // signing needs a vital record of area Strg5
    bool kz3 = false;                      // follow-up takes the start time
    bool kz4 = false;                      // follow-up also gets an end time
    bool kz5 = false;                      // follow-up kind text is the service name
    bool kz6 = false;                      // signing needs the catalogue's qualification
    const char *strg1 = "";                // follow-up protocol
    // Services 301 and 403 give the kind text here, while service 105 leaves it empty and sets kz5
    // to use its own name.
    const char *strg2 = "";                // follow-up kind text
    const char *strg5 = "";                // vital area
};

// Members with defaults may be left out of the designated initializers in services(). The value of
// group must be an intnr from serviceGroups(), or the catalogue gets an empty group name.
struct Service {
    int intnr;
    const char *kbz;
    int lstnr;
    int group;
    const char *link;
    const char *qualifikation = "";
    int minutes;
    // Zero means that there is no such change, here and in the next member, so a duration of zero
    // minutes cannot be expressed.
    int minutesSinceChange = 0;            // a newer duration valid for the last 90 days
    int minutesFromTomorrow = 0;           // a duration that is not valid yet
    bool cancelled = false;
    ServiceOptions options = {};
};

// The catalogue stores the group's name and not its number, so group 2 becomes
// "Behandlungspflege". An unknown number gives an empty text and no error.
QString groupName(int intnr)
{
    for (const ServiceGroup &g : serviceGroups()) {
        if (g.intnr == intnr)
            return QString::fromUtf8(g.name);
    }
    return {};
}

QList<Service> services()
{
    return {
        {.intnr = 101, .kbz = "Ganzwaschung", .lstnr = 1010, .group = 1, .link = "SGB XI", .minutes = 25,
         .minutesSinceChange = 20, .minutesFromTomorrow = 22},
        {.intnr = 102, .kbz = "Teilwaschung", .lstnr = 1020, .group = 1, .link = "SGB XI", .minutes = 12},
        {.intnr = 103, .kbz = "Duschen", .lstnr = 1030, .group = 1, .link = "SGB XI", .minutes = 30},
        {.intnr = 104, .kbz = "Mund- und Zahnpflege", .lstnr = 1040, .group = 1, .link = "SGB XI", .minutes = 5},
        {.intnr = 105, .kbz = "Intimpflege", .lstnr = 1050, .group = 1, .link = "SGB XI", .minutes = 8,
         .options = {.kz3 = true, .kz4 = true, .kz5 = true, .strg1 = "HYGIENE"}},
        {.intnr = 106, .kbz = "An- und Auskleiden", .lstnr = 1060, .group = 1, .link = "SGB XI", .minutes = 10},
        {.intnr = 107, .kbz = "Vollbad", .lstnr = 1070, .group = 1, .link = "SGB XI", .minutes = 35,
         .cancelled = true},
        {.intnr = 201, .kbz = "Blutzucker messen", .lstnr = 2010, .group = 2, .link = "SGB V", .minutes = 5,
         .options = {.kz2 = true, .strg5 = "D"}},
        {.intnr = 202, .kbz = "Insulin injizieren", .lstnr = 2020, .group = 2, .link = "SGB V",
         .qualifikation = "Pflegefachkraft", .minutes = 5, .options = {.kz6 = true}},
        {.intnr = 203, .kbz = "Verbandwechsel", .lstnr = 2030, .group = 2, .link = "SGB V",
         .qualifikation = "Pflegefachkraft", .minutes = 15, .minutesSinceChange = 20, .options = {.kz6 = true}},
        {.intnr = 204, .kbz = "Blutdruck messen", .lstnr = 2040, .group = 2, .link = "SGB V", .minutes = 5,
         .options = {.kz2 = true, .strg5 = "F"}},
        {.intnr = 205, .kbz = "Kompressionsstrümpfe", .lstnr = 2050, .group = 2, .link = "SGB V",
         .qualifikation = "Pflegehelfer/in", .minutes = 10, .options = {.kz6 = true}},
        {.intnr = 206, .kbz = "Medikamente verabreichen", .lstnr = 2060, .group = 2, .link = "SGB V",
         .qualifikation = "Altenpflegehelfer/in", .minutes = 5, .options = {.kz6 = true}},
        {.intnr = 301, .kbz = "Lagerung", .lstnr = 3010, .group = 3, .link = "SGB XI", .minutes = 10,
         .options = {.kz3 = true, .kz4 = true, .strg1 = "BEWEGUNG", .strg2 = "Lagerungswechsel"}},
        // The options name the protocol in lower case; the service's name is the kind text.
        {.intnr = 302, .kbz = "Transfer Bett/Rollstuhl", .lstnr = 3020, .group = 3, .link = "SGB XI",
         .minutes = 8, .options = {.kz3 = true, .kz5 = true, .strg1 = "bewegung"}},
        {.intnr = 303, .kbz = "Gehtraining", .lstnr = 3030, .group = 3, .link = "SGB XI", .minutes = 15},
        {.intnr = 401, .kbz = "Toilettengang", .lstnr = 4010, .group = 4, .link = "SGB XI", .minutes = 8},
        // A hygiene record with a kind text of its own, the start time and no end.
        {.intnr = 402, .kbz = "Inkontinenzversorgung", .lstnr = 4020, .group = 4, .link = "SGB XI", .minutes = 10,
         .options = {.kz3 = true, .strg1 = "Hygiene", .strg2 = "Intimpflege"}},
        {.intnr = 403, .kbz = "Stuhlkontrolle", .lstnr = 4030, .group = 4, .link = "SGB XI", .minutes = 3,
         .options = {.kz3 = true, .strg1 = "STUHLGANG", .strg2 = "Kontrolle"}},
        {.intnr = 501, .kbz = "Essen reichen", .lstnr = 5010, .group = 5, .link = "SGB XI", .minutes = 20},
        {.intnr = 502, .kbz = "Getränke anreichen", .lstnr = 5020, .group = 5, .link = "SGB XI", .minutes = 5},
        // Names a qualification without requiring it: only KZ6 makes it a requirement.
        {.intnr = 503, .kbz = "Sondenkost verabreichen", .lstnr = 5030, .group = 5, .link = "SGB V",
         .qualifikation = "Pflegefachkraft", .minutes = 15},
        {.intnr = 601, .kbz = "Einzelbetreuung", .lstnr = 6010, .group = 6, .link = "§ 43b SGB XI", .minutes = 30},
        {.intnr = 602, .kbz = "Gruppenangebot", .lstnr = 6020, .group = 6, .link = "§ 43b SGB XI", .minutes = 45,
         .options = {.present = false}},
    };
}

QList<NamedRow> qualificationRows()
{
    QList<NamedRow> rows;
    for (const Qualification &q : qualifications())
        rows << NamedRow{{QStringLiteral("Name"), QString::fromUtf8(q.name)}, {QStringLiteral("Wertigkeit"), q.rank}};
    return rows;
}

QList<NamedRow> groupRows()
{
    QList<NamedRow> rows;
    for (const ServiceGroup &g : serviceGroups())
        rows << NamedRow{{QStringLiteral("INTNR"), g.intnr}, {QStringLiteral("LstGrpName"), QString::fromUtf8(g.name)}};
    return rows;
}

QList<NamedRow> catalogueRows()
{
    // The withdrawn service carries the number of the main program's cancellation;
    // the terminal only tests whether the mark is empty.
    QList<NamedRow> rows;
    for (const Service &s : services()) {
        // A cancelled service stays in the catalogue and is only marked: 107 gets a text in
        // STORNOID, the others an empty value.
        rows << NamedRow{{QStringLiteral("INTNR"), s.intnr},
                         {QStringLiteral("KBZ"), QString::fromUtf8(s.kbz)},
                         {QStringLiteral("LSTNR"), s.lstnr},
                         {QStringLiteral("LSTGRUPPE"), groupName(s.group)},
                         {QStringLiteral("VerKnuepf"), text(s.link)},
                         {QStringLiteral("Qualifikation"), text(s.qualifikation)},
                         {QStringLiteral("STORNOID"), s.cancelled ? Value(QStringLiteral("4711")) : Value()}};
    }
    return rows;
}

QList<NamedRow> optionRows()
{
    QList<NamedRow> rows;
    for (const Service &s : services()) {
        const ServiceOptions &o = s.options;
        if (!o.present)
            continue;
        // LstNr takes the intnr and not the lstnr, despite its name. The options of service 201
        // are therefore stored under 201, while 2010 appears only in the catalogue's LSTNR column.
        rows << NamedRow{{QStringLiteral("LstNr"), s.intnr},   {QStringLiteral("KZ1"), o.kz1},
                         {QStringLiteral("KZ2"), o.kz2},       {QStringLiteral("KZ3"), o.kz3},
                         {QStringLiteral("KZ4"), o.kz4},       {QStringLiteral("KZ5"), o.kz5},
                         {QStringLiteral("KZ6"), o.kz6},       {QStringLiteral("Strg1"), text(o.strg1)},
                         {QStringLiteral("Strg2"), text(o.strg2)}, {QStringLiteral("Strg5"), text(o.strg5)}};
    }
    return rows;
}

QList<NamedRow> priceRows(const QDate &today)
{
    // Keyed on (LeistNr, Datum), so the last row of a service up to a day is the
    // duration valid on that day.
    QList<NamedRow> rows;
    // Planned and calculated duration get the same number of minutes in every row.
    auto add = [&](const Service &s, const QDate &from, int minutes) {
        rows << NamedRow{{QStringLiteral("LeistNr"), s.intnr},
                         {QStringLiteral("Datum"), from},
                         {QStringLiteral("DauerPlan"), minutes},
                         {QStringLiteral("DauerRech"), minutes}};
    };
    for (const Service &s : services()) {
        // Each service has a base duration from 800 days ago, so earlier days have none. Service
        // 101 gets three rows: 25 minutes from then on, 20 from 90 days ago and 22 from tomorrow.
        // A lookup for today finds 20, and one for tomorrow finds 22. The three dates differ,
        // which the key of service and date requires.
        add(s, today.addDays(-800), s.minutes);
        if (s.minutesSinceChange)
            add(s, today.addDays(-90), s.minutesSinceChange);
        if (s.minutesFromTomorrow)
            add(s, today.addDays(1), s.minutesFromTomorrow);
    }
    return rows;
}

} // namespace

namespace tables {

TableDef pdQualifikationen()
{
    return {QStringLiteral("PD_Qualifikationen.DB"), QStringLiteral("Name:A40,Wertigkeit:I"), 0};
}

TableDef pdLeistgruppen()
{
    return {QStringLiteral("PD_Leistgruppen.DB"), QStringLiteral("INTNR:I,LstGrpName:A40"), 1};
}

TableDef pdLeistkatalog()
{
    return {QStringLiteral("PD_Leistkatalog.DB"),
            QStringLiteral("INTNR:I,KBZ:A40,LSTNR:I,LSTGRUPPE:A40,VerKnuepf:A40,Qualifikation:A40,STORNOID:A12"), 1};
}

TableDef pdLstOptions()
{
    // The row is keyed on LstNr, so a service has one set of options at most. KZ1 to KZ6 are
    // generated, and the names must match those in optionRows.
    return {QStringLiteral("PD_LstOptions.DB"),
            joinFields({QStringLiteral("LstNr:I"), numbered(QStringLiteral("KZ"), 1, 6, QStringLiteral("L")),
                        QStringLiteral("Strg1:A40,Strg2:A40,Strg5:A10")}),
            1};
}

TableDef pdLeistpreise()
{
    // Two key fields, LeistNr and Datum, allow several durations per service but only one starting
    // on a given day.
    return {QStringLiteral("PD_Leistpreise.DB"), QStringLiteral("LeistNr:I,Datum:D,DauerPlan:I,DauerRech:I"), 2};
}

// DauerGesamt is calculated by the page and has no place in the file.
TableDef pdPflNachweis()
{
    return {QStringLiteral("PD_PFLNachweis.DB"),
            joinFields({QStringLiteral("INTNR:+,BNR:I,DATUM:D,KUERZEL:A40,Anzahl:I,Lstnr:I,LstName:A60"),
                        QStringLiteral("Schicht:A40,SchichtColor:A30,Verknuepf:A40,Beginn:T,Dauer:I,Erledvon:A40"),
                        QStringLiteral("LKZ:A1,LoeschVon:A3,LoeschGrund:A40,INTLSTNR:I,SchichtIDX:A2,KBZ:A40"),
                        QStringLiteral("Individual:M50,Grad:I,STORNOID:A12")}),
            1,
            {{QStringLiteral("IDXDatum"), {QStringLiteral("DATUM")}}},
            32};
}

TableDef pdStornoInfo()
{
    return {QStringLiteral("PD_StornoInfo.DB"), QStringLiteral("INTNR:+,Datum:D,PGMName:A40,Kuerzel:A40,Grund:A40"),
            1, {}, 32};
}

} // namespace tables

bool buildServiceTables(const QString &folder, const DemoTreeOptions &options, QString *error, QStringList *created)
{
    // One value of today serves both priceRows and morePriceRows, so all durations count from the
    // same day.
    const QDate today = resolvedToday(options);
    // Each station keeps its own catalogue (client setting LstKatalog off), the same
    // one on both stations of the demo.
    return createTable(folder, tables::pdQualifikationen(), qualificationRows(), options, error, created)
           && createTable(folder, tables::pdLeistgruppen(), groupRows() + moreGroupRows(), options, error, created)
           && createTable(folder, tables::pdLeistkatalog(), catalogueRows() + moreCatalogueRows(), options, error, created)
           && createTable(folder, tables::pdLstOptions(), optionRows() + moreOptionRows(), options, error, created)
           && createTable(folder, tables::pdLeistpreise(), priceRows(today) + morePriceRows(today), options, error, created)
           && createTable(folder, tables::pdPflNachweis(), {}, options, error, created)
           && createTable(folder, tables::pdStornoInfo(), {}, options, error, created);
}

} // namespace trovix::demo
