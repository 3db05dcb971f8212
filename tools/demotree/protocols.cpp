// The care protocols of the demo tree: two years of vital signs for the first residents
// of station 1, the anamnesis with the diet forms the nutrition protocol stamps, and the
// selection lists of the protocol pages' drop-downs.
//
// Each protocol table is one entry of protocolTables(): its definition and the rows of a
// station. A new protocol table is a TableDef beside pdVital() and one more entry.

#include "demotree/common.h"

#include "data/paradox/pxtable.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTime>

#include <cmath>

namespace trovix::demo {

using data::Value;

namespace tables {

TableDef pdVital()
{
    return {QStringLiteral("PD_VITAL.DB"),
            joinFields({QStringLiteral("INTNR:+,BNR:I,DATUM:D,Zeit:T,KUERZEL:A40"),
                        QStringLiteral("LISYS:I,LIDIAS:I,RESYS:I,REDIAS:I,PULS:N,BZ:N,HZ:N,TEMP:N,TempWo:A10"),
                        QStringLiteral("GEWICHT:N,Groesse:N,PulsR:A12,PulsQ:A5,REIN:N,RAUS:N,BEMERK:M20,STORNOID:A12")}),
            1,
            // The page orders a resident's measurements by BNR, as the main program's index does.
            {{QString(), {QStringLiteral("BNR")}}},
            32};
}

TableDef pdAnamnese3()
{
    return {QStringLiteral("PD_Anamnese3.DB"), QStringLiteral("INTNR:+,BNR:I,DATUM:D,KUERZEL:A40,KostForm:A40"), 1};
}

} // namespace tables

namespace {

quint64 mix(quint64 x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A value in [-1, 1) fixed by its arguments, so that every tree holds the same data.
double jitter(int resident, int day, int what)
{
    const quint64 h = mix(quint64(resident) * 1000003u + quint64(day) * 131u + quint64(what));
    return double(h % 20000) / 10000.0 - 1.0;
}

double tenth(double v)
{
    return std::round(v * 10.0) / 10.0;
}

// Who the vital records are about, and what each of them shows on the pages.
struct VitalProfile {
    int intnr;
    double weight;          // kg two years ago (or at admission)
    double weightChange;    // kg over the two years
    double height;          // cm; 0: never measured
    bool temperatureOnly = false;
    bool diabetic = false;
    bool someCancelled = false;
    bool intakeOutput = false;
    double storedLastWeight = 0;   // a weight the main program stored last; 0: none
};

QList<VitalProfile> vitalProfiles()
{
    return {
        {.intnr = 1, .weight = 64, .weightChange = -2, .height = 162, .diabetic = true},
        // The 70 kg man of 175 cm: BMI 22,9, 1691 kcal and 1692 ml when immobile.
        {.intnr = 2, .weight = 72, .weightChange = -2, .height = 175, .intakeOutput = true},
        {.intnr = 3, .weight = 0, .weightChange = 0, .height = 0, .temperatureOnly = true},
        {.intnr = 4, .weight = 84, .weightChange = 1.5, .height = 180, .diabetic = true, .someCancelled = true},
        // The main program's last entry is a weight below 20 kg: shown as stored, and the
        // demand estimate says why it cannot be made.
        {.intnr = 5, .weight = 44, .weightChange = -3, .height = 155, .storedLastWeight = 19.5},
        // No birth date yet: the estimate names the missing date of birth.
        {.intnr = 6, .weight = 58, .weightChange = 0, .height = 168},
        // No sex in the master data.
        {.intnr = 15, .weight = 66, .weightChange = 1, .height = 160},
        // Younger than 60.
        {.intnr = 16, .weight = 78, .weightChange = 2, .height = 182, .intakeOutput = true},
        // Never measured in height.
        {.intnr = 17, .weight = 55, .weightChange = -1, .height = 0},
    };
}

const char *const kUsers[] = {"SB", "MK", "AH", "TW"};

struct VitalRow {
    QDate day;
    NamedRow row;
};

NamedRow measurement(const VitalProfile &p, const QDate &day, int dayIndex, int totalDays, bool morning)
{
    const int slot = dayIndex * 2 + (morning ? 0 : 1);
    const QTime at = morning ? QTime(7, 15).addSecs(int(jitter(p.intnr, slot, 1) * 20) * 60)
                             : QTime(18, 45).addSecs(int(jitter(p.intnr, slot, 2) * 20) * 60);
    NamedRow row{{QStringLiteral("BNR"), p.intnr},
                 {QStringLiteral("DATUM"), day},
                 {QStringLiteral("Zeit"), at},
                 {QStringLiteral("KUERZEL"), QString::fromLatin1(kUsers[(slot + p.intnr) % 4])}};
    // A feverish week now and then.
    const bool fever = (dayIndex + p.intnr * 7) % 97 < 4;
    row.append({QStringLiteral("TEMP"), tenth(36.8 + jitter(p.intnr, slot, 3) * 0.4 + (fever ? 1.4 : 0))});
    row.append({QStringLiteral("TempWo"), QStringLiteral("axillar")});
    if (p.temperatureOnly)
        return row;
    const int pulse = 72 + int(jitter(p.intnr, slot, 4) * 12) + (fever ? 14 : 0);
    row.append({QStringLiteral("PULS"), double(pulse)});
    if (morning) {
        const int sys = 132 + int(jitter(p.intnr, slot, 5) * 16);
        const int dias = 80 + int(jitter(p.intnr, slot, 6) * 9);
        row.append({QStringLiteral("PulsR"), dayIndex % 40 == 3 ? QStringLiteral("arhythmisch") : QStringLiteral("rhythmisch")});
        row.append({QStringLiteral("PulsQ"), QStringLiteral("weich")});
        row.append({QStringLiteral("LISYS"), sys});
        row.append({QStringLiteral("LIDIAS"), dias});
        if (dayIndex % 7 == 0) {
            row.append({QStringLiteral("RESYS"), sys + 4});
            row.append({QStringLiteral("REDIAS"), dias + 2});
            const double drift = p.weightChange * dayIndex / std::max(1, totalDays);
            row.append({QStringLiteral("GEWICHT"), tenth(p.weight + drift + jitter(p.intnr, slot, 7) * 0.6)});
            if (p.height > 0)
                row.append({QStringLiteral("Groesse"), p.height});
        }
    }
    if (p.diabetic) {
        row.append({QStringLiteral("BZ"), tenth(7.5 + jitter(p.intnr, slot, 8) * 2.5 + (morning ? 0 : 1.5))});
        if (morning && dayIndex % 7 == 3)
            row.append({QStringLiteral("HZ"), tenth(std::max(0.0, 2 + jitter(p.intnr, slot, 9) * 2))});
    } else if (morning && dayIndex % 30 == 11) {
        row.append({QStringLiteral("BZ"), tenth(5.4 + jitter(p.intnr, slot, 8) * 0.8)});
    }
    if (p.intakeOutput && !morning && dayIndex + 30 >= totalDays) {
        row.append({QStringLiteral("REIN"), 1400.0 + std::round(jitter(p.intnr, slot, 10) * 200)});
        row.append({QStringLiteral("RAUS"), 1150.0 + std::round(jitter(p.intnr, slot, 11) * 200)});
    }
    if (fever && morning && (dayIndex + p.intnr * 7) % 97 == 0)
        row.append({QStringLiteral("BEMERK"), QStringLiteral("Hausarzt informiert, Flüssigkeit angeboten")});
    return row;
}

// Two years (from admission, when that is later) of measurements, morning and evening,
// up to yesterday; and the days of those cancelled as mistyped, in the order of their marks.
QList<VitalRow> vitalHistory(const QDate &today, QList<QDate> *cancelledDays)
{
    QList<VitalRow> rows;
    const int totalDays = 730;
    for (const VitalProfile &p : vitalProfiles()) {
        int admittedDaysAgo = totalDays;
        for (const Resident &r : residents())
            if (r.intnr == p.intnr)
                admittedDaysAgo = std::min(totalDays, r.admittedDaysAgo);
        for (int ago = admittedDaysAgo; ago >= 1; --ago) {
            const QDate day = today.addDays(-ago);
            const int index = totalDays - ago;
            for (bool morning : {true, false}) {
                NamedRow row = measurement(p, day, index, totalDays, morning);
                if (p.someCancelled && morning && index % 37 == 5) {
                    // Mistyped and cancelled; the measurement entered again right after.
                    NamedRow wrong = row;
                    for (auto &[name, value] : wrong)
                        if (name == QLatin1String("TEMP"))
                            value = 3.7;
                    cancelledDays->append(day);
                    wrong.append({QStringLiteral("STORNOID"), QString::number(cancelledDays->size())});
                    rows.append({day, wrong});
                }
                rows.append({day, row});
            }
        }
        if (p.storedLastWeight > 0)
            rows.append({today.addDays(-1),
                         {{QStringLiteral("BNR"), p.intnr},
                          {QStringLiteral("DATUM"), today.addDays(-1)},
                          {QStringLiteral("Zeit"), QTime(20, 10)},
                          {QStringLiteral("KUERZEL"), QStringLiteral("MK")},
                          {QStringLiteral("GEWICHT"), p.storedLastWeight}}});
    }
    // Records come in the order they were taken, all residents interleaved.
    std::stable_sort(rows.begin(), rows.end(), [](const VitalRow &a, const VitalRow &b) { return a.day < b.day; });
    return rows;
}

QList<NamedRow> vitalRows(int inr, const QDate &today, QList<QDate> *cancelledDays)
{
    if (inr != demoStations().first())
        return {};
    QList<NamedRow> out;
    for (const VitalRow &r : vitalHistory(today, cancelledDays))
        out.append(r.row);
    // The demo nurse took a temperature this morning and nothing else: the services that
    // need a blood pressure of hers are refused until she measures one.
    out.append({{QStringLiteral("BNR"), 1},
                {QStringLiteral("DATUM"), today},
                {QStringLiteral("Zeit"), QTime(7, 30)},
                {QStringLiteral("KUERZEL"), QStringLiteral("SB")},
                {QStringLiteral("TEMP"), 36.8}});
    return out;
}

// The cancellations of the mistyped measurements, numbered 1.. in the cancellation table
// (which the services builder made empty), each on the day of its measurement.
bool appendCancellations(const QString &stationFolder, const QList<QDate> &days, const DemoTreeOptions &options,
                         QString *error)
{
    if (days.isEmpty())
        return true;
    data::PxTable table;
    data::PxTable::OpenOptions open;
    open.password = options.password;
    if (!table.open(stationFolder, QStringLiteral("PD_StornoInfo.DB"), open))
        return fail(error, QStringLiteral("PD_StornoInfo.DB: %1").arg(table.lastError()));
    if (!table.isEmpty())
        return fail(error, QStringLiteral("PD_StornoInfo.DB holds entries already: the vital cancellations would "
                                          "point at the wrong ones"));
    QList<data::Record> entries;
    for (qsizetype i = 0; i < days.size(); ++i) {
        data::Record r(table.fields().size());
        r[table.fieldIndex(u"Datum")] = days.at(i);
        r[table.fieldIndex(u"PGMName")] = QStringLiteral("Vitalwerte");
        r[table.fieldIndex(u"Kuerzel")] = QString::fromLatin1(kUsers[i % 4]);
        r[table.fieldIndex(u"Grund")] = QStringLiteral("Fehleingabe");
        entries.append(r);
    }
    if (!table.appendRecords(entries))
        return fail(error, QStringLiteral("PD_StornoInfo.DB: %1").arg(table.lastError()));
    int expected = 0;
    for (bool more = table.first(); more; more = table.next())
        if (table.value(u"INTNR").toInt() != ++expected)
            return fail(error, QStringLiteral("PD_StornoInfo.DB numbered its entries from %1, not from 1")
                                   .arg(table.value(u"INTNR").toInt()));
    return true;
}

QList<NamedRow> anamnesisRows(int inr, const QDate &today)
{
    if (inr != demoStations().first())
        return {};
    auto row = [&](int bnr, int daysAgo, const char *form) {
        return NamedRow{{QStringLiteral("BNR"), bnr},
                        {QStringLiteral("DATUM"), today.addDays(-daysAgo)},
                        {QStringLiteral("KUERZEL"), QStringLiteral("SB")},
                        {QStringLiteral("KostForm"), text(form)}};
    };
    return {
        row(1, 600, "normal"), row(1, 90, "Diabeteskost"),     // the last anamnesis counts
        row(2, 400, "normal"),
        row(3, 500, "Vollwertkost"),
        row(4, 380, "Diabeteskost"),
        row(5, 700, "gemischt"),
        row(15, 50, ""),                                       // no diet form entered: "unbest."
        row(16, 80, "vegetarisch"),
        row(17, 120, "Sondennahrung"),
    };
}

// The selection lists of the protocol pages' drop-downs (the universal protocol's
// schemes and hygiene measures), one item a line in the client's code page.
struct SelectionList {
    int number;
    QStringList items;
};

QList<SelectionList> selectionLists()
{
    return {
        {30, {QStringLiteral("Rückenlage"), QStringLiteral("30°-Lagerung rechts"), QStringLiteral("30°-Lagerung links"),
              QStringLiteral("135°-Lagerung rechts"), QStringLiteral("135°-Lagerung links"),
              QStringLiteral("Oberkörper hoch"), QStringLiteral("Microlagerung"), QStringLiteral("Sitzen im Sessel")}},
        {26, {QStringLiteral("Vollkörperpflege"), QStringLiteral("Teilkörperpflege"), QStringLiteral("Duschen"),
              QStringLiteral("Baden"), QStringLiteral("Haarwäsche"), QStringLiteral("Mundpflege"),
              QStringLiteral("Intimpflege"), QStringLiteral("Nagelpflege"), QStringLiteral("Bett beziehen")}},
    };
}

bool writeSelectionLists(const QString &clientFolder, QString *error, QStringList *created)
{
    if (!ensureFolder(clientFolder, error))
        return false;
    for (const SelectionList &list : selectionLists()) {
        QStringEncoder encode("windows-1252");
        const QByteArray bytes = encode(list.items.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        const QString path = QDir(clientFolder).filePath(QStringLiteral("CBO%1.CBO").arg(list.number));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            return fail(error, QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
        if (created)
            created->append(path);
    }
    return true;
}

} // namespace

bool buildProtocolTables(const QString &stationFolder, int inr, const DemoTreeOptions &options, QString *error,
                         QStringList *created)
{
    const QDate today = resolvedToday(options);
    QList<QDate> cancelled;
    const QList<NamedRow> vital = vitalRows(inr, today, &cancelled);
    const struct {
        TableDef def;
        QList<NamedRow> rows;
    } protocolTables[] = {
        {tables::pdVital(), vital},
        {tables::pdAnamnese3(), anamnesisRows(inr, today)},
    };
    for (const auto &t : protocolTables)
        if (!createTable(stationFolder, t.def, t.rows, options, error, created))
            return false;
    if (!appendCancellations(stationFolder, cancelled, options, error))
        return false;
    // The selection lists belong to the client: they are written with its first station.
    if (inr == demoStations().first())
        return writeSelectionLists(QDir::cleanPath(stationFolder + QStringLiteral("/..")), error, created);
    return true;
}

} // namespace trovix::demo
