/*
 * Paints a set of vital sign charts in a grid that adapts to the widget's shape. setCharts()
 * stores the data and asks for a repaint; everything else is derived from it while painting.
 * chartRect() divides the area, plotRect() takes the room for title, legend and axes off it, and
 * axisRange() finds the value scale. paintChart() combines the three to map times and values to
 * pixels and draws the frame, legend, axes and curves in that order.
 */
#include "protocols/ui/vitalchartview.h"

#include "protocols/fieldtext.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace trovix::protocols::ui {

namespace {

constexpr int kGap = 6;
constexpr int kTitleHeight = 22;
constexpr int kLegendHeight = 16;
constexpr int kAxisWidth = 40;
constexpr int kDateHeight = 16;
// Readable at arm's length on the smallest screen.
constexpr int kTextPoints = 9;

// Systolic red, diastolic blue; the right arm dashed beside the left.
QPen seriesPen(const VitalChart &chart, qsizetype series)
{
    // Series alternate between systolic and diastolic, and those from index 2 on are the right
    // arm: index 3 is therefore blue and dashed. Other charts use one solid blue for each series.
    if (chart.key == QLatin1String("RR")) {
        const bool systolic = series % 2 == 0;
        QPen pen(systolic ? QColor(0xc0, 0x39, 0x2b) : QColor(0x1f, 0x5f, 0xa8), 2);
        if (series >= 2)
            pen.setStyle(Qt::DashLine);
        return pen;
    }
    return QPen(QColor(0x1f, 0x5f, 0xa8), 2);
}

QString monthLetters(int month)
{
    // The names are UTF-8 because of the umlaut, hence fromUtf8() below. Months count from 1, so 3
    // gives "Mär".
    static const char *const names[] = {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun",
                                        "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
    return QString::fromUtf8(names[(month - 1) % 12]);
}

// A value of the axis with as few decimals as its step needs.
QString axisText(double value, double span)
{
    // The three axis labels lie half a span apart: a span of 3 gives steps of 1.5 and needs a
    // decimal, while a span of 62 gives steps of 31 and does not.
    return germanNumber(value, span < 5 ? 1 : 0);
}

QFont textFont(const QFont &base, bool bold = false)
{
    QFont f = base;
    f.setPointSize(kTextPoints + (bold ? 1 : 0));
    f.setBold(bold);
    return f;
}

} // namespace

VitalChartView::VitalChartView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Vital_ChartView"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void VitalChartView::setCharts(VitalCharts charts)
{
    // No geometry is cached, so replacing the data and repainting is enough.
    m_charts = std::move(charts);
    update();
}

QSize VitalChartView::sizeHint() const { return {760, 320}; }

QSize VitalChartView::minimumSizeHint() const { return {400, 200}; }

// Six charts give three columns in a wide area and two in a tall one; five give three and two.
// Without charts the result is still 1, so callers can divide by it.
int VitalChartView::columns() const
{
    const int n = int(m_charts.charts.size());
    if (n <= 1)
        return 1;
    // Two rows of charts; a tall, narrow area takes them in three.
    return height() > width() ? (n + 2) / 3 : (n + 1) / 2;
}

QRect VitalChartView::chartRect(int index) const
{
    const int n = int(m_charts.charts.size());
    // An index out of range gives an empty rectangle. Past this check n is at least 1, which keeps
    // the number of rows above zero.
    if (index < 0 || index >= n)
        return {};
    const int cols = columns();
    // Rounded up, so that a partly filled last row counts: five charts in three columns take two
    // rows.
    const int rows = (n + cols - 1) / cols;
    // One gap more than there are columns, for both outer edges. At a width of 760 with three
    // columns, (760 - 24) / 3 gives 245 pixels, and index 4 sits in column 1, row 1, at x = 257.
    const int w = (width() - kGap * (cols + 1)) / cols;
    const int h = (height() - kGap * (rows + 1)) / rows;
    const int col = index % cols;
    const int row = index / cols;
    return {kGap + col * (w + kGap), kGap + row * (h + kGap), w, h};
}

QRect VitalChartView::plotRect(int index) const
{
    const QRect r = chartRect(index);
    // Also covers an index out of range, for which chartRect() is empty, before the chart list is
    // accessed.
    if (r.isEmpty())
        return {};
    const int legend = m_charts.charts.at(index).series.size() > 1 ? kLegendHeight : 0;
    // The left side holds the value labels, the top the title and perhaps the legend, the bottom
    // the dates. A chart 245 wide keeps 245 - 40 - 6 = 199 pixels for its curves.
    return r.adjusted(kAxisWidth, kTitleHeight + legend + 4, -6, -kDateHeight - 2);
}

QPair<double, double> VitalChartView::axisRange(int index) const
{
    if (index < 0 || index >= m_charts.charts.size())
        return {0, 0};
    // The limits start the wrong way round, so low is still above high if no series has a point;
    // that case returns {0, 0}.
    double low = std::numeric_limits<double>::max();
    double high = std::numeric_limits<double>::lowest();
    for (const ChartSeries &s : m_charts.charts.at(index).series) {
        for (const ChartPoint &p : s.points) {
            low = std::min(low, p.low);
            high = std::max(high, p.high);
        }
    }
    if (low > high)
        return {0, 0};
    // A little room above and below, and some height for a sign that did not change.
    const double span = high - low;
    // Values from 120 to 170 get a pad of 6 and an axis from 114 to 176. An unchanging 80 gets a
    // pad of 4 and an axis from 76 to 84. The pad is above zero in both cases, so the range of a
    // chart with points has a height to divide by.
    const double pad = span > 0 ? span * 0.12 : std::max(1.0, std::abs(high) * 0.05);
    // No sign measured here goes below zero: the axis does not either.
    return {low >= 0 ? std::max(0.0, low - pad) : low - pad, high + pad};
}

void VitalChartView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < m_charts.charts.size(); ++i)
        paintChart(painter, i);
}

void VitalChartView::paintChart(QPainter &painter, int index) const
{
    const VitalChart &chart = m_charts.charts.at(index);
    const QRect box = chartRect(index);
    const QRect plot = plotRect(index);
    // Pen, brush, font and clipping changed below must not reach the next chart; both ways out of
    // the method restore them.
    painter.save();
    painter.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 1));
    painter.setBrush(QColor(0xfa, 0xfa, 0xfa));
    painter.drawRoundedRect(box.adjusted(0, 0, -1, -1), 4, 4);

    // Title, unit and the latest value.
    painter.setPen(Qt::black);
    painter.setFont(textFont(font(), true));
    const QRect titleRect(box.left() + 6, box.top() + 2, box.width() - 12, kTitleHeight);
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, chart.title + QStringLiteral(" (") + chart.unit + QLatin1Char(')'));
    // The same condition makes plotRect() reserve the legend's height, so the two have to change
    // together.
    if (chart.series.size() > 1) {
        // Colour for systolic and diastolic, the line's kind for the arm: four names
        // would not fit a chart of the smallest screen.
        painter.setFont(textFont(font()));
        const int y = titleRect.bottom() + 2 + kLegendHeight / 2;
        int x = box.left() + 6;
        const struct {
            qsizetype series;
            QString text;
        } keys[] = {{0, QStringLiteral("syst.")}, {1, QStringLiteral("diast.")}, {2, QStringLiteral("- - rechts")}};
        for (const auto &key : keys) {
            QPen pen = seriesPen(chart, key.series);
            // The third key explains the dashes and not a colour, so it is grey and has no sample
            // line; its text carries the dashes itself.
            if (key.series == 2)
                pen.setColor(QColor(0x50, 0x50, 0x50));
            const bool line = key.series < 2;
            if (line) {
                painter.setPen(pen);
                painter.drawLine(x, y, x + 14, y);
                x += 17;
            }
            painter.setPen(key.series == 2 ? pen.color() : Qt::black);
            const int w = painter.fontMetrics().horizontalAdvance(key.text);
            painter.drawText(QRect(x, y - kLegendHeight / 2, w + 2, kLegendHeight), Qt::AlignLeft | Qt::AlignVCenter,
                             key.text);
            x += w + 10;
        }
    }

    painter.setFont(textFont(font()));
    const QPair<double, double> range = axisRange(index);
    // Has to return before the mapping below: an empty chart has the range {0, 0}, and yOf() would
    // divide by zero.
    if (chart.isEmpty() || plot.width() < 10 || plot.height() < 10) {
        painter.setPen(QColor(0x60, 0x60, 0x60));
        painter.drawText(plot, Qt::AlignCenter | Qt::TextWordWrap, noValuesText());
        painter.restore();
        return;
    }

    const qint64 from = m_charts.from.toSecsSinceEpoch();
    // At least one second after the start, so xOf() has a non-zero period to divide by.
    const qint64 to = std::max(from + 1, m_charts.to.toSecsSinceEpoch());
    auto xOf = [&](const QDateTime &at) {
        return plot.left() + double(at.toSecsSinceEpoch() - from) / double(to - from) * plot.width();
    };
    // Pixels count downwards, so values are subtracted from the bottom edge. On an axis from 114
    // to 176, the value 145 lies halfway up the plot.
    auto yOf = [&](double v) {
        return plot.bottom() - (v - range.first) / (range.second - range.first) * plot.height();
    };

    // Axes: the lowest, middle and highest value; the dates below.
    painter.setPen(QPen(QColor(0xd8, 0xd8, 0xd8), 1));
    const double span = range.second - range.first;
    for (int k = 0; k <= 2; ++k) {
        const double v = range.first + span * k / 2.0;
        const double y = yOf(v);
        painter.setPen(QPen(QColor(0xdd, 0xdd, 0xdd), 1));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(QColor(0x30, 0x30, 0x30));
        painter.drawText(QRectF(box.left() + 2, y - 8, kAxisWidth - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
                         axisText(v, span));
    }
    const QDate first = m_charts.from.date();
    // The end of the period is exclusive: one that ends on 1 June has 31 May as its last day.
    const QDate last = m_charts.to.date().addDays(-1);
    QList<QPair<QDate, QString>> ticks;
    if (m_charts.period == ChartPeriod::Days30) {
        // Counts back by weeks from the last day, so that this day has a tick of its own.
        // Prepending keeps the ticks in ascending order, which the overlap check below relies on.
        for (QDate d = last; d >= first; d = d.addDays(-7))
            ticks.prepend({d, d.toString(QStringLiteral("dd.MM."))});
    } else {
        // The narrower the plot, the fewer months get a tick: below 260 pixels every third, below
        // 420 every second.
        const int every = plot.width() < 260 ? 3 : (plot.width() < 420 ? 2 : 1);
        QDate d(first.year(), first.month(), 1);
        int n = 0;
        // Starts with the month after the first one, as the first of the starting month may lie
        // before the period: a start on 15 March gives 1 April as the first tick.
        for (d = d.addMonths(1); d <= last; d = d.addMonths(1), ++n)
            if (n % every == 0)
                ticks.append({d, monthLetters(d.month())});
    }
    const QFontMetrics fm = painter.fontMetrics();
    // Lowest possible value, so that the first label passes the overlap check.
    int lastRight = std::numeric_limits<int>::min();
    for (const auto &[day, text] : ticks) {
        const double x = xOf(QDateTime(day, QTime(0, 0)));
        painter.setPen(QPen(QColor(0xe6, 0xe6, 0xe6), 1));
        // Drawn before the overlap check, so a day keeps its grid line even if its label is left
        // out.
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        const int w = fm.horizontalAdvance(text);
        // Centred under the tick but kept inside the chart's frame, so labels at either end shift
        // inwards.
        const int left = std::clamp(int(x) - w / 2, box.left() + 2, box.right() - w - 2);
        // Labels that would overlap are left out rather than drawn over each other.
        if (left <= lastRight + 4)
            continue;
        painter.setPen(QColor(0x30, 0x30, 0x30));
        painter.drawText(QRect(left, plot.bottom() + 2, w + 1, kDateHeight), Qt::AlignCenter, text);
        lastRight = left + w;
    }
    painter.setPen(QPen(QColor(0x90, 0x90, 0x90), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);

    // Four pixels beyond the plot, so that point marks with a radius of 2.5 on its edge are not
    // cut off. The restore at the end lifts the clipping.
    painter.setClipRect(plot.adjusted(-4, -4, 4, 4));
    for (qsizetype s = 0; s < chart.series.size(); ++s) {
        const QList<ChartPoint> &points = chart.series.at(s).points;
        if (points.isEmpty())
            continue;
        const QPen pen = seriesPen(chart, s);
        // Over twelve months each point has a low and a high; the band runs forward along the
        // highs and back along the lows to enclose the spread.
        if (m_charts.period == ChartPeriod::Months12) {
            QPainterPath band;
            band.moveTo(xOf(points.first().at), yOf(points.first().high));
            for (const ChartPoint &p : points)
                band.lineTo(xOf(p.at), yOf(p.high));
            for (auto it = points.crbegin(); it != points.crend(); ++it)
                band.lineTo(xOf(it->at), yOf(it->low));
            band.closeSubpath();
            QColor fill = pen.color();
            // Mostly transparent, so that grid lines and the bands of other series show through.
            fill.setAlpha(50);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawPath(band);
        }
        QPainterPath line;
        line.moveTo(xOf(points.first().at), yOf(points.first().value));
        for (const ChartPoint &p : points)
            line.lineTo(xOf(p.at), yOf(p.value));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(pen);
        painter.drawPath(line);
        // Twelve-month curves go without marks, except for a series with a single point, whose
        // line has no length and needs the mark to be seen.
        if (m_charts.period == ChartPeriod::Days30 || points.size() == 1) {
            // A dashed line's points are hollow: close together they would hide its dashes.
            const bool dashed = pen.style() != Qt::SolidLine;
            painter.setBrush(dashed ? QBrush(Qt::white) : QBrush(pen.color()));
            painter.setPen(dashed ? QPen(pen.color(), 1.2) : QPen(Qt::NoPen));
            for (const ChartPoint &p : points)
                painter.drawEllipse(QPointF(xOf(p.at), yOf(p.value)), 2.5, 2.5);
        }
    }
    painter.restore();
}

} // namespace trovix::protocols::ui
