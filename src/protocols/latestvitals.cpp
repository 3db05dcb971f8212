/*
 * Gathers the newest value of each vital sign into a single row, with its day, time and user, and
 * marks how that value stands against the mean. The list from vitalGroups drives it all: the
 * columns of the row, the source fields and the groups that get a trend mark. One of the build
 * functions has to fill the row before latestSign or SetTrendValues can find values in it. Both
 * walks move the position of the vital table and then put it back.
 */
#include "protocols/latestvitals.h"

#include "data/memtable.h"
#include "protocols/fieldtext.h"
#include "protocols/vitalrecord.h"
#include "services/fieldvalues.h"

#include <cmath>

namespace trovix::protocols {

using data::Dataset;
using data::FieldType;
using data::Value;

namespace {

// The groups besides height and BMI: once each has a value the walk may stop.
constexpr int kSignsToFill = 11;

// Both walks check this first, since moving through the table would disturb a record that is not
// yet posted.
bool isPending(const Dataset &t)
{
    return t.state() == Dataset::State::Edit || t.state() == Dataset::State::Insert;
}

// A text of blanks counts as empty, whereas a number counts even when it is 0.
bool filled(const Value &v)
{
    if (data::isNull(v))
        return false;
    return v.typeId() != QMetaType::QString || !v.toString().trimmed().isEmpty();
}

// The value of a group in the current record of `vital`, NULL when blank.
Value sourceValue(const Dataset &vital, const VitalGroup &g)
{
    // The BMI is worked out from weight and height of the same record, not read from a field;
    // values from different records are not combined.
    if (g.source == QLatin1String("BMI")) {
        const std::optional<double> b = vital::bmi(vital.value(u"GEWICHT"), vital.value(u"Groesse"));
        return b ? Value(*b) : Value();
    }
    const Value v = vital.value(g.source);
    if (!filled(v))
        return {};
    // Blood pressures are rounded to whole numbers here, so 119.6 becomes 120 both in the row and
    // in the mean.
    return g.type == FieldType::Long ? Value(int(std::lround(v.toDouble()))) : v;
}

// Height and BMI do not hold up the end of the walk. They are filled only if a value turns up
// before the other signs are complete, so an older height can stay empty. A group added to
// vitalGroups must be counted in kSignsToFill unless it is excluded here; otherwise the walk stops
// too early.
bool needsAll(const VitalGroup &g)
{
    return g.prefix != QLatin1String("Groesse") && g.prefix != QLatin1String("BMI");
}

bool build(Dataset &vital, data::MemTable &latest, const std::optional<QDate> &upTo)
{
    if (vital.isOpen() && isPending(vital))
        return false;
    // The row is laid out anew on each call: the table is closed before its fields are set, then
    // opened and given one record.
    latest.close();
    latest.setFields(latestVitalsFields());
    if (!latest.open() || !latest.append())
        return false;
    const QList<VitalGroup> &groups = vitalGroups();
    std::vector<bool> have(size_t(groups.size()), false);
    if (vital.isOpen() && !vital.isEmpty()) {
        const qsizetype keep = vital.recNo();
        int missing = kSignsToFill;
        // Goes from the last record back, and the first value found for a group wins. If the last
        // record has only a weight and the one before has weight and temperature, the weight comes
        // from the last and the temperature from the one before.
        for (bool more = vital.last(); more && missing > 0; more = vital.prior()) {
            const QDate day = services::dateOf(vital.value(u"DATUM"));
            // With a limit, records without a valid day are left out, as they cannot be placed
            // before it. Without one they count, and the date column stays null.
            if (upTo && (!day.isValid() || day > *upTo))
                continue;
            for (qsizetype i = 0; i < groups.size(); ++i) {
                if (have[size_t(i)])
                    continue;
                const Value v = sourceValue(vital, groups.at(i));
                if (data::isNull(v))
                    continue;
                const QString &p = groups.at(i).prefix;
                latest.setValue(p + QStringLiteral("_Value"), v);
                latest.setValue(p + QStringLiteral("_Date"), day.isValid() ? Value(day) : Value());
                const services::TimeValue t = services::timeOf(vital.value(u"Zeit"));
                latest.setValue(p + QStringLiteral("_Time"), t.time.isValid() ? Value(t.time) : Value());
                latest.setValue(p + QStringLiteral("_User"), services::textOf(vital, u"KUERZEL"));
                // Set only after a value was found, so a blank in a newer record lets an older one
                // fill the group.
                have[size_t(i)] = true;
                if (needsAll(groups.at(i)))
                    --missing;
            }
        }
        // Puts the caller's record back; a negative number means there was no current one to
        // return to.
        if (keep >= 0)
            vital.setRecNo(keep);
    }
    // The row is posted even when no value was found, so an empty vital table gives an empty row
    // and not a failure.
    return latest.post();
}

} // namespace

const QList<VitalGroup> &vitalGroups()
{
    // Each entry gives prefix, type, source field, whether there is a trend, and the decimals in
    // the hint. The prefixes become column names, and the two text groups have no trend because no
    // mean can be formed from them.
    static const QList<VitalGroup> groups = {
        {QStringLiteral("Temp"), FieldType::Number, QStringLiteral("TEMP"), true, 1},
        {QStringLiteral("Gewicht"), FieldType::Number, QStringLiteral("GEWICHT"), true, 1},
        {QStringLiteral("Groesse"), FieldType::Number, QStringLiteral("Groesse"), true, 0},
        {QStringLiteral("BMI"), FieldType::Number, QStringLiteral("BMI"), true, 1},
        {QStringLiteral("Puls"), FieldType::Number, QStringLiteral("PULS"), true, 0},
        {QStringLiteral("PulsRH"), FieldType::Alpha, QStringLiteral("PulsR"), false, 0},
        {QStringLiteral("PulsQ"), FieldType::Alpha, QStringLiteral("PulsQ"), false, 0},
        {QStringLiteral("BZ"), FieldType::Number, QStringLiteral("BZ"), true, 1},
        {QStringLiteral("HZ"), FieldType::Number, QStringLiteral("HZ"), true, 1},
        {QStringLiteral("LS"), FieldType::Long, QStringLiteral("LISYS"), true, 0},
        {QStringLiteral("LD"), FieldType::Long, QStringLiteral("LIDIAS"), true, 0},
        {QStringLiteral("RS"), FieldType::Long, QStringLiteral("RESYS"), true, 0},
        {QStringLiteral("RD"), FieldType::Long, QStringLiteral("REDIAS"), true, 0},
    };
    return groups;
}

QString latestVitalsTableName()
{
    return QStringLiteral("VitalTempTable");
}

data::FieldList latestVitalsFields()
{
    data::FieldList fields;
    for (const VitalGroup &g : vitalGroups()) {
        // Only text values need a length; the other types pass 0.
        fields.append({g.prefix + QStringLiteral("_Value"), g.type, g.type == FieldType::Alpha ? 40 : 0});
        fields.append({g.prefix + QStringLiteral("_Date"), FieldType::Date, 0});
        fields.append({g.prefix + QStringLiteral("_Time"), FieldType::Time, 0});
        fields.append({g.prefix + QStringLiteral("_User"), FieldType::Alpha, 40});
    }
    return fields;
}

bool BuildLatestVitals(Dataset &vital, data::MemTable &latest)
{
    return build(vital, latest, std::nullopt);
}

bool BuildLatestVitalsUpTo(Dataset &vital, data::MemTable &latest, const QDate &upTo)
{
    return build(vital, latest, upTo);
}

// A closed or empty table and an unknown prefix all give a blank sign, which looks the same as a
// sign never recorded.
LatestSign latestSign(const data::MemTable &latest, const QString &prefix)
{
    LatestSign s;
    if (!latest.isOpen() || latest.isEmpty() || !latest.hasField(prefix + QStringLiteral("_Value")))
        return s;
    s.value = latest.value(prefix + QStringLiteral("_Value"));
    s.date = latest.value(prefix + QStringLiteral("_Date")).toDate();
    s.time = latest.value(prefix + QStringLiteral("_Time")).toTime();
    s.user = latest.value(prefix + QStringLiteral("_User")).toString();
    return s;
}

TrendMark SetTrendImageValue(const VitalGroup &group, const Value &latest, double mean)
{
    TrendMark mark;
    mark.prefix = group.prefix;
    mark.mean = mean;
    // The band is about 2.5 percent to either side: a mean of 100 gives roughly 97.6 to 102.5, so
    // 97 is Falling, 100 Level and 103 Rising. Unchanged is left for a value exactly on an edge.
    const double low = mean / 1.025;
    const double high = mean * 1.025;
    // SetTrendValues passes a mean of 0 when a group has no values, which ends here as a question
    // mark without a hint.
    if (data::isNull(latest) || low == 0 || high == 0) {
        mark.image = TrendImage::Question;
        return mark;
    }
    const double v = latest.toDouble();
    if (v < low)
        mark.image = TrendImage::Falling;
    else if (v > high)
        mark.image = TrendImage::Rising;
    else if (v > low && v < high)
        mark.image = TrendImage::Level;
    else
        mark.image = TrendImage::Unchanged;
    mark.hint = QStringLiteral("durchschnittlicher Wert: ") + germanNumber(mean, group.hintDecimals);
    return mark;
}

QList<TrendMark> SetTrendValues(Dataset &vital, const data::MemTable &latest)
{
    const QList<VitalGroup> &groups = vitalGroups();
    std::vector<double> sums(size_t(groups.size()), 0.0);
    std::vector<qint64> intSums(size_t(groups.size()), 0);
    std::vector<int> counts(size_t(groups.size()), 0);
    // If the table is closed, empty or has a pending record, the counts stay 0 and each mark
    // becomes a question mark.
    if (vital.isOpen() && !isPending(vital) && !vital.isEmpty()) {
        const qsizetype keep = vital.recNo();
        for (bool more = vital.first(); more; more = vital.next()) {
            for (qsizetype i = 0; i < groups.size(); ++i) {
                const VitalGroup &g = groups.at(i);
                if (!g.trend)
                    continue;
                const Value v = sourceValue(vital, g);
                if (data::isNull(v))
                    continue;
                // Blood pressures are summed as whole numbers.
                if (g.type == FieldType::Long)
                    intSums[size_t(i)] += v.toInt();
                else
                    sums[size_t(i)] += v.toDouble();
                // Counted per group, so records without a value do not pull the mean down.
                ++counts[size_t(i)];
            }
        }
        if (keep >= 0)
            vital.setRecNo(keep);
    }
    QList<TrendMark> marks;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const VitalGroup &g = groups.at(i);
        if (!g.trend)
            continue;
        const int n = counts[size_t(i)];
        // The whole-number sum becomes a double before the division, so 120 and 131 give 125.5 and
        // not 125.
        const double sum = g.type == FieldType::Long ? double(intSums[size_t(i)]) : sums[size_t(i)];
        const double mean = n > 0 ? sum / n : 0.0;
        // Groups without a trend get no mark, so positions in this list differ from those in
        // vitalGroups; a mark is to be matched by its prefix.
        marks.append(SetTrendImageValue(g, latestSign(latest, g.prefix).value, mean));
    }
    return marks;
}

} // namespace trovix::protocols
