// The charts of the summary page: which measurements of the resident's records go into
// each sign's course over 30 days and 12 months, and how the weeks of the twelve months
// are summed up. Nothing of it is stored.
#include "protocolfixture.h"

#include "data/paradox/pxtable.h"
#include "protocols/vitalcharts.h"

#include <QRandomGenerator>
#include <QTest>

#include <map>

using namespace trovix;
using namespace trovix::protocols;
using trovix::test::ProtocolFixture;

namespace {

using Values = QList<QPair<QString, data::Value>>;

// An invalid day or time leaves its column out of the row, so the field stays blank in the file;
// that is how the tests get undated and untimed measurements. The default resident 7 is the one
// ChartFixture::open filters for.
demo::NamedRow measured(const QDate &day, const Values &values, const QTime &time = QTime(8, 0), int bnr = 7)
{
    demo::NamedRow row{{QStringLiteral("BNR"), bnr}, {QStringLiteral("KUERZEL"), QStringLiteral("SB")}};
    if (day.isValid())
        row.append({QStringLiteral("DATUM"), day});
    if (time.isValid())
        row.append({QStringLiteral("Zeit"), time});
    row += values;
    return row;
}

// Keeps one filtered table open for the life of the test, since buildVitalCharts reads its
// measurements through the table it is handed. A test calls open first and then builds as many
// charts as it likes from the same rows.
struct ChartFixture : ProtocolFixture {
    // The resident's uncancelled measurements, as the page's frame shows them.
    bool open(const QList<demo::NamedRow> &rows)
    {
        // The rows have to be written before the table is opened, as the table is opened on the
        // file that write leaves in the station's folder. If either step fails, the filter is not
        // touched.
        if (!write(demo::tables::pdVital(), rows) || !table.open(stationFolder(), QStringLiteral("PD_VITAL.DB")))
            return false;
        // The comma expression turns the call into true, so the result depends on setFilter alone.
        // Setting the text and switching the filter on are two steps; without the second the text
        // would have no effect.
        return table.setFilter(QStringLiteral("BNR=7 and STORNOID=''")) && (table.setFiltered(true), true);
    }
    // Returns a reference into the charts passed in, so the caller has to keep that object alive
    // while using it. An unknown key gives an empty chart, which is static because a reference to
    // a local one would dangle.
    const VitalChart &chart(const VitalCharts &charts, const QString &key)
    {
        for (const VitalChart &c : charts.charts)
            if (c.key == key)
                return c;
        static const VitalChart none;
        return none;
    }
    data::PxTable table;
};

// Drops the time, count, low and high of the points, so a test can compare a whole course with a
// plain list of numbers, including its order.
QList<double> valuesOf(const ChartSeries &series)
{
    QList<double> out;
    for (const ChartPoint &p : series.points)
        out << p.value;
    return out;
}

} // namespace

// Qt Test runs each private slot as a test of its own; period_data is the exception, as it feeds
// its rows to period. Every test builds its own fixture, so none depends on what another has
// written.
class TestVitalCharts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everySignHasItsChart()
    {
        // With no rows at all the eight charts still come, in a fixed order, and each reports
        // itself empty. The unit of the blood sugar chart is taken from the client's settings. The
        // period holds whole days: from 29 days ago at midnight up to, but not including,
        // tomorrow's midnight, which makes 30.
        ChartFixture f;
        f.client.zEinheit = QStringLiteral("mg/dl");
        QVERIFY(f.open({}));
        const VitalCharts charts = buildVitalCharts(f.table, f.today(), ChartPeriod::Days30, &f.client);
        QStringList keys;
        for (const VitalChart &c : charts.charts) {
            keys << c.key;
            QVERIFY(c.isEmpty());
        }
        QCOMPARE(keys, (QStringList{"Temp", "Puls", "RR", "Gewicht", "BMI", "Groesse", "BZ", "HZ"}));
        QCOMPARE(f.chart(charts, QStringLiteral("BZ")).unit, QStringLiteral("mg/dl"));
        QCOMPARE(f.chart(charts, QStringLiteral("RR")).series.size(), 4);
        QCOMPARE(f.chart(charts, QStringLiteral("RR")).series.at(3).name, QStringLiteral("diastolisch rechts"));
        QCOMPARE(charts.from, QDateTime(f.today().addDays(-29), QTime(0, 0)));
        QCOMPARE(charts.to, QDateTime(f.today().addDays(1), QTime(0, 0)));
    }

    void period_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("firstDayAgo");   // the oldest day inside
        // The first and last day both belong to the period, so 30 days reach back 29. Twelve
        // months reach back to the day after the same date a year earlier: 11 March 2025 to 10
        // March 2026 is 364 days.
        QTest::newRow("30 days") << int(ChartPeriod::Days30) << 29;
        QTest::newRow("12 months") << int(ChartPeriod::Months12) << int(QDate(2025, 3, 11).daysTo(QDate(2026, 3, 10)));
    }
    void period()
    {
        QFETCH(int, period);
        QFETCH(int, firstDayAgo);
        ChartFixture f;
        const QDate today = f.today();
        // Five measurements, of which two may count: the one on the oldest day inside and the one
        // at 23:59 today. The day before the period, tomorrow and the row without a day drop out.
        // Over twelve months the two are 364 days apart and fall into different weeks, so both
        // periods give two points.
        QVERIFY(f.open({measured(today.addDays(-firstDayAgo - 1), {{QStringLiteral("TEMP"), 35.0}}),
                        measured(today.addDays(-firstDayAgo), {{QStringLiteral("TEMP"), 36.0}}),
                        measured(today, {{QStringLiteral("TEMP"), 37.0}}, QTime(23, 59)),
                        // Typed with tomorrow's day: not part of the course up to today.
                        measured(today.addDays(1), {{QStringLiteral("TEMP"), 38.0}}),
                        measured(QDate(), {{QStringLiteral("TEMP"), 39.0}})}));
        const VitalCharts charts = buildVitalCharts(f.table, today, ChartPeriod(period), nullptr);
        const ChartSeries &temp = f.chart(charts, QStringLiteral("Temp")).series.first();
        QCOMPARE(temp.points.size(), 2);
        QCOMPARE(temp.points.first().low, 36.0);
        QCOMPARE(temp.points.last().high, 37.0);
        QCOMPARE(charts.from.date(), today.addDays(-firstDayAgo));
    }

    void measurementsInTheirOrder()
    {
        ChartFixture f;
        const QDate d = f.today();
        // Entered late: the evening measurement of two days ago after yesterday's.
        QVERIFY(f.open({measured(d.addDays(-2), {{QStringLiteral("PULS"), 70.0}}, QTime(7, 0)),
                        measured(d.addDays(-1), {{QStringLiteral("PULS"), 74.0}}, QTime(7, 0)),
                        measured(d.addDays(-2), {{QStringLiteral("PULS"), 72.0}}, QTime(19, 0)),
                        measured(d, {{QStringLiteral("PULS"), 76.0}}, QTime()),
                        measured(d, {{QStringLiteral("TEMP"), 36.5}}, QTime(6, 0))}));
        const VitalCharts charts = buildVitalCharts(f.table, d, ChartPeriod::Days30, nullptr);
        const ChartSeries &pulse = f.chart(charts, QStringLiteral("Puls")).series.first();
        // In the order of the records the pulses would read 70, 74, 72, 76. The course goes by day
        // and time instead, which puts the evening value 72 before the next morning's 74.
        QCOMPARE(valuesOf(pulse), (QList<double>{70, 72, 74, 76}));
        // A measurement without its time stands at noon.
        QCOMPARE(pulse.points.last().at, QDateTime(d, QTime(12, 0)));
        // Blank values leave no point.
        QCOMPARE(f.chart(charts, QStringLiteral("Temp")).series.first().points.size(), 1);
        QVERIFY(f.chart(charts, QStringLiteral("BZ")).isEmpty());
    }

    void bmiWorkedOut()
    {
        ChartFixture f;
        const QDate d = f.today();
        // The first record gives 70 / 1.75² = 22.86, shown as 22.9. The second has no height, and
        // the height of the earlier record is not borrowed for it. The third is left out of the
        // BMI because a weight of 250 is out of its range, yet it keeps its point in the weight
        // chart.
        QVERIFY(f.open({measured(d.addDays(-3), {{QStringLiteral("GEWICHT"), 70.0}, {QStringLiteral("Groesse"), 175.0}}),
                        measured(d.addDays(-2), {{QStringLiteral("GEWICHT"), 72.0}}),
                        measured(d.addDays(-1), {{QStringLiteral("GEWICHT"), 250.0}, {QStringLiteral("Groesse"), 175.0}})}));
        const VitalCharts charts = buildVitalCharts(f.table, d, ChartPeriod::Days30, nullptr);
        QCOMPARE(valuesOf(f.chart(charts, QStringLiteral("BMI")).series.first()), QList<double>{22.9});
        QCOMPARE(valuesOf(f.chart(charts, QStringLiteral("Gewicht")).series.first()), (QList<double>{70, 72, 250}));
        QCOMPARE(valuesOf(f.chart(charts, QStringLiteral("Groesse")).series.first()), (QList<double>{175, 175}));
    }

    void weeks()
    {
        ChartFixture f;
        const QDate d = f.today();
        // A week is the number of days ago divided by 7 without remainder: 0 and 6 fall into week
        // 0, 7 into week 1, 20 into week 2. Week 0 has the mean (130 + 150 + 110) / 3 = 130. Week
        // 2 has a diastolic value alone, so the systolic course has two points and no gap filler.
        QVERIFY(f.open({measured(d, {{QStringLiteral("LISYS"), 130}}), measured(d.addDays(-6), {{QStringLiteral("LISYS"), 150}}),
                        measured(d.addDays(-6), {{QStringLiteral("LISYS"), 110}}, QTime(18, 0)),
                        measured(d.addDays(-7), {{QStringLiteral("LISYS"), 140}}),
                        measured(d.addDays(-20), {{QStringLiteral("LIDIAS"), 80}})}));
        const VitalCharts charts = buildVitalCharts(f.table, d, ChartPeriod::Months12, nullptr);
        const VitalChart &rr = f.chart(charts, QStringLiteral("RR"));
        const ChartSeries &sys = rr.series.first();
        QCOMPARE(sys.points.size(), 2);
        // Week 1: the seven days before the last seven.
        QCOMPARE(sys.points.first().count, 1);
        QCOMPARE(sys.points.first().value, 140.0);
        // The point stands at noon of the week's middle day: week 1 runs from 13 to 7 days ago, so
        // its middle is 10 days ago.
        QCOMPARE(sys.points.first().at, QDateTime(d.addDays(-13), QTime(12, 0)).addDays(3));
        // Week 0: today and the six days before.
        const ChartPoint &last = sys.points.last();
        QCOMPARE(last.count, 3);
        QCOMPARE(last.value, 130.0);
        QCOMPARE(last.low, 110.0);
        QCOMPARE(last.high, 150.0);
        QCOMPARE(last.at, QDateTime(d.addDays(-3), QTime(12, 0)));
        QCOMPARE(valuesOf(rr.series.at(1)), QList<double>{80});
        QVERIFY(rr.series.at(2).points.isEmpty());
    }

    void positionKeptAndPendingRecordLeftAlone()
    {
        ChartFixture f;
        const QDate d = f.today();
        QVERIFY(f.open({measured(d.addDays(-1), {{QStringLiteral("TEMP"), 36.1}}), measured(d, {{QStringLiteral("TEMP"), 36.2}})}));
        // The table is put on its first record so that the move is visible: after the walk over
        // both records it has to stand at number 0 again, not at the last one.
        QVERIFY(f.table.first());
        QCOMPARE(buildVitalCharts(f.table, d, ChartPeriod::Days30, nullptr).charts.first().series.first().points.size(), 2);
        QCOMPARE(f.table.recNo(), 0);
        // An unsaved record: walking the table would write it unchecked.
        QVERIFY(f.table.append());
        // With a record pending the charts come back empty instead of being read, and the table is
        // still in its insert state afterwards.
        QVERIFY(buildVitalCharts(f.table, d, ChartPeriod::Days30, nullptr).charts.first().isEmpty());
        QCOMPARE(f.table.state(), data::Dataset::State::Insert);
        f.table.cancel();
    }

    // Random measurements over two years against a plain count and sum by day.
    void matchesAPlainReading()
    {
        const quint32 seed = qEnvironmentVariableIsSet("TROVIX_SEED") ? quint32(qEnvironmentVariableIntValue("TROVIX_SEED"))
                                                                      : QRandomGenerator::global()->generate();
        qInfo("seed %u (TROVIX_SEED repeats it)", seed);
        QRandomGenerator random(seed);
        ChartFixture f;
        const QDate d = f.today();
        QList<demo::NamedRow> rows;
        // The map keeps its weeks in ascending order, with week 0 the newest. The chart runs from
        // old to new, which is why the comparison below goes through the map backwards.
        std::map<int, QList<double>> byWeek;   // week of the twelve months -> pulses
        int inThirtyDays = 0;
        const QDate firstOfYear = d.addMonths(-12).addDays(1);
        for (int i = 0; i < 600; ++i) {
            // Days from 0 to 729 ago, so that a good part of the rows lies outside both periods
            // and has to be left out.
            const QDate day = d.addDays(-int(random.bounded(730)));
            const double pulse = 50 + random.bounded(60);
            // About one row in five carries a temperature instead of a pulse; such a row must add
            // neither a point nor a count to the pulse course.
            const bool blank = random.bounded(5) == 0;
            rows << measured(day, blank ? Values{{QStringLiteral("TEMP"), 36.6}} : Values{{QStringLiteral("PULS"), pulse}},
                             QTime(int(random.bounded(24)), int(random.bounded(60))));
            if (blank)
                continue;
            if (day.daysTo(d) < 30)
                ++inThirtyDays;
            if (day >= firstOfYear)
                byWeek[int(day.daysTo(d) / 7)] << pulse;
        }
        QVERIFY(f.open(rows));
        const VitalCharts days = buildVitalCharts(f.table, d, ChartPeriod::Days30, nullptr);
        QCOMPARE(f.chart(days, QStringLiteral("Puls")).series.first().points.size(), inThirtyDays);
        const VitalCharts months = buildVitalCharts(f.table, d, ChartPeriod::Months12, nullptr);
        const QList<ChartPoint> &weeks = f.chart(months, QStringLiteral("Puls")).series.first().points;
        // Weeks without a pulse have no entry in the map and must have no point either. The equal
        // sizes also keep the iterator below from running past the end of the map.
        QCOMPARE(weeks.size(), qsizetype(byWeek.size()));
        auto expected = byWeek.rbegin();
        for (const ChartPoint &w : weeks) {
            const QList<double> &pulses = expected->second;
            double sum = 0;
            for (double p : pulses)
                sum += p;
            // The mean is compared with a tolerance, because adding the pulses in another order
            // may change the last digits. Lowest and highest are values taken over as they are, so
            // they have to match exactly.
            QVERIFY2(w.count == pulses.size() && qFuzzyCompare(w.value, sum / pulses.size())
                         && w.low == *std::min_element(pulses.begin(), pulses.end())
                         && w.high == *std::max_element(pulses.begin(), pulses.end()),
                     qPrintable(QStringLiteral("seed %1 week %2").arg(seed).arg(expected->first)));
            ++expected;
        }
    }
};

// Runs the tests without a GUI application. The generated moc file has to be included below, since
// the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestVitalCharts)
#include "tst_vitalcharts.moc"
