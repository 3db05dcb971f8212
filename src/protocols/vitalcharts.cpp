/*
 * Turns the vital sign records of a dataset into chart data for 30 days or 12 months.
 * buildVitalCharts walks the dataset once, collects the points of each source line in a list of
 * its own, sorts them by time and, for 12 months, condenses them by week. The finished lines are
 * then attached to the charts from emptyCharts by their key. The dataset's cursor is moved on the
 * way and put back afterwards.
 */
#include "protocols/vitalcharts.h"

#include "data/dataset.h"
#include "protocols/vitalrecord.h"
#include "services/fieldvalues.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace trovix::protocols {

namespace {

// One line of a chart and where its values come from; "BMI" is worked out.
struct SeriesSource {
    // Must equal the key of a chart in emptyCharts; a source without a matching chart would be
    // read but never shown.
    QString chart;
    QString name;
    QString field;
};

const QList<SeriesSource> &seriesSources()
{
    // The order matters within a chart: the four "RR" lines are appended in the order they have
    // here.
    static const QList<SeriesSource> sources = {
        {QStringLiteral("Temp"), QString(), QStringLiteral("TEMP")},
        {QStringLiteral("Puls"), QString(), QStringLiteral("PULS")},
        {QStringLiteral("RR"), QStringLiteral("systolisch links"), QStringLiteral("LISYS")},
        {QStringLiteral("RR"), QStringLiteral("diastolisch links"), QStringLiteral("LIDIAS")},
        {QStringLiteral("RR"), QStringLiteral("systolisch rechts"), QStringLiteral("RESYS")},
        {QStringLiteral("RR"), QStringLiteral("diastolisch rechts"), QStringLiteral("REDIAS")},
        {QStringLiteral("Gewicht"), QString(), QStringLiteral("GEWICHT")},
        {QStringLiteral("BMI"), QString(), QStringLiteral("BMI")},
        {QStringLiteral("Groesse"), QString(), QStringLiteral("Groesse")},
        {QStringLiteral("BZ"), QString(), QStringLiteral("BZ")},
        {QStringLiteral("HZ"), QString(), QStringLiteral("HZ")},
    };
    return sources;
}

QList<VitalChart> emptyCharts(const shell::ClientSettings *client)
{
    const QString sugar = vital::sugarUnit(client);
    return {
        {QStringLiteral("Temp"), QStringLiteral("Temperatur"), QStringLiteral("°C"), {}},
        {QStringLiteral("Puls"), QStringLiteral("Puls"), QStringLiteral("/min"), {}},
        {QStringLiteral("RR"), QStringLiteral("Blutdruck"), QStringLiteral("mmHg"), {}},
        {QStringLiteral("Gewicht"), QStringLiteral("Gewicht"), QStringLiteral("kg"), {}},
        {QStringLiteral("BMI"), QStringLiteral("BMI"), QStringLiteral("kg/m²"), {}},
        {QStringLiteral("Groesse"), QStringLiteral("Körpergröße"), QStringLiteral("cm"), {}},
        {QStringLiteral("BZ"), QStringLiteral("Blutzucker"), sugar, {}},
        {QStringLiteral("HZ"), QStringLiteral("Harnzucker"), sugar, {}},
    };
}

std::optional<double> numberIn(const data::Dataset &vital, const QString &field)
{
    // Comes before the hasField test because the value is computed from the weight and height of
    // the same record, not read from a column.
    if (field == QLatin1String("BMI"))
        return vital::bmi(vital.value(u"GEWICHT"), vital.value(u"Groesse"));
    if (!vital.hasField(field))
        return std::nullopt;
    const data::Value v = vital.value(field);
    if (data::isNull(v) || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty()))
        return std::nullopt;
    bool ok = false;
    // Text may use a decimal comma: "36,8" is read as 36.8. With a thousands point as well,
    // "1.234,5" becomes "1.234.5", fails to convert and is left out.
    const double d = v.typeId() == QMetaType::QString ? v.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok)
                                                      : v.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// The week (0 = the one ending today) a day of the twelve months falls in.
int weekOf(const QDate &day, const QDate &today)
{
    // Zero to six days ago give week 0, seven days ago gives week 1. The day must not lie after
    // today, since a small negative difference would also be cut to 0; buildVitalCharts drops such
    // records beforehand.
    return int(day.daysTo(today) / 7);
}

QList<ChartPoint> weekly(const QList<ChartPoint> &measurements, const QDate &today)
{
    std::map<int, ChartPoint> weeks;
    for (const ChartPoint &m : measurements) {
        const int week = weekOf(m.at.date(), today);
        auto [it, fresh] = weeks.try_emplace(week);
        ChartPoint &w = it->second;
        // A new point starts with count 1 and zeros. Count and value are reset for summing, and
        // low and high take the first measurement, as a low left at 0 would never rise. With today
        // the 14th, week 0 starts on the 8th and its point stands at noon on the 11th.
        if (fresh) {
            w.value = 0;
            w.low = m.value;
            w.high = m.value;
            w.count = 0;
            // Week `week` runs over the seven days up to today - 7 * week; its point
            // stands in the middle of them.
            w.at = QDateTime(today.addDays(-7 * week - 6), QTime(0, 0)).addSecs(3 * 86400 + 43200);
        }
        w.value += m.value;
        w.low = std::min(w.low, m.value);
        w.high = std::max(w.high, m.value);
        ++w.count;
    }
    QList<ChartPoint> out;
    // The map is ordered by weeks back from today, so walking it in reverse puts the oldest first.
    // A week without measurements has no entry and yields no point.
    for (auto it = weeks.rbegin(); it != weeks.rend(); ++it) {
        ChartPoint p = it->second;
        // Until here value holds the sum; count is at least 1 for each entry.
        p.value /= p.count;
        out.append(p);
    }
    return out;
}

} // namespace

bool VitalChart::isEmpty() const
{
    return std::all_of(series.cbegin(), series.cend(), [](const ChartSeries &s) { return s.points.isEmpty(); });
}

QDateTime chartStart(ChartPeriod period, const QDate &today)
{
    // Both periods include today: 29 days back makes 30 days, and on 15 March the 12 months start
    // on 16 March of the year before.
    const QDate first = period == ChartPeriod::Days30 ? today.addDays(-29) : today.addMonths(-12).addDays(1);
    return QDateTime(first, QTime(0, 0));
}

QDateTime chartEnd(const QDate &today)
{
    // Midnight after today, so that measurements taken late today still lie inside the chart.
    return QDateTime(today.addDays(1), QTime(0, 0));
}

VitalCharts buildVitalCharts(data::Dataset &vital, const QDate &today, ChartPeriod period,
                             const shell::ClientSettings *client)
{
    VitalCharts out;
    out.period = period;
    out.from = chartStart(period, today);
    out.to = chartEnd(today);
    out.charts = emptyCharts(client);

    const QList<SeriesSource> &sources = seriesSources();
    QList<QList<ChartPoint>> measured(sources.size());
    // Moving the cursor would disturb a record being edited, so the charts then come back with
    // their lines but without points.
    const bool pending = vital.state() == data::Dataset::State::Edit || vital.state() == data::Dataset::State::Insert;
    if (vital.isOpen() && !pending && !vital.isEmpty()) {
        const qsizetype keep = vital.recNo();
        const QDate first = out.from.date();
        for (bool more = vital.first(); more; more = vital.next()) {
            const QDate day = services::dateOf(vital.value(u"DATUM"));
            if (!day.isValid() || day < first || day > today)
                continue;
            const services::TimeValue t = services::timeOf(vital.value(u"Zeit"));
            // A measurement without its time stands at noon of its day.
            const QDateTime at(day, t.time.isValid() ? t.time : QTime(12, 0));
            // One record can feed several lines; a sign it lacks is skipped without affecting the
            // others.
            for (qsizetype i = 0; i < sources.size(); ++i) {
                if (const std::optional<double> v = numberIn(vital, sources.at(i).field))
                    measured[i].append({at, *v, *v, *v, 1});
            }
        }
        if (keep >= 0)
            vital.setRecNo(keep);
    }

    for (qsizetype i = 0; i < sources.size(); ++i) {
        QList<ChartPoint> points = measured.at(i);
        // Measurements with the same moment, such as two without a time on one day, keep the order
        // of the dataset.
        std::stable_sort(points.begin(), points.end(), [](const ChartPoint &a, const ChartPoint &b) { return a.at < b.at; });
        if (period == ChartPeriod::Months12)
            points = weekly(points, today);
        for (VitalChart &chart : out.charts)
            if (chart.key == sources.at(i).chart)
                chart.series.append({sources.at(i).name, points});
    }
    return out;
}

} // namespace trovix::protocols
