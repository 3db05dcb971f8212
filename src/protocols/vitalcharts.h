#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

namespace trovix::data {
class Dataset;
}

namespace trovix::shell {
struct ClientSettings;
}

namespace trovix::protocols {

// The course of each vital sign of a resident over a period, worked out from the same
// measurements the page shows (the resident's uncancelled records). Nothing is stored.
enum class ChartPeriod {
    Days30,      // every measurement of the last 30 days, today included
    Months12,    // a point a week over the last 12 months: mean, lowest and highest
};

struct ChartPoint {
    QDateTime at;        // the measurement, or the middle of its week
    double value = 0;    // the measurement, or the week's mean
    double low = 0;      // the week's lowest and highest; the value itself for one measurement
    double high = 0;
    int count = 1;       // measurements behind the point
};

struct ChartSeries {
    QString name;        // "systolisch links"; empty for a sign of one series
    QList<ChartPoint> points;   // in time order
};

struct VitalChart {
    QString key;         // Temp, Puls, RR, Gewicht, BMI, Groesse, BZ, HZ
    QString title;
    QString unit;
    QList<ChartSeries> series;
    bool isEmpty() const;
};

struct VitalCharts {
    ChartPeriod period = ChartPeriod::Days30;
    QDateTime from;      // the left and right edges of every chart
    QDateTime to;
    QList<VitalChart> charts;
};

// The first and last moment of `period` ending with `today`.
QDateTime chartStart(ChartPeriod period, const QDate &today);
QDateTime chartEnd(const QDate &today);

// The charts of every sign from `vital` (any order; records without a day or outside the
// period are left out, as are blank values). The position of `vital` is kept; nothing is
// read while it holds an unsaved record.
VitalCharts buildVitalCharts(data::Dataset &vital, const QDate &today, ChartPeriod period,
                             const shell::ClientSettings *client);

} // namespace trovix::protocols
