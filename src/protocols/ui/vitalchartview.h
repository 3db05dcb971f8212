#pragma once

#include "protocols/vitalcharts.h"

#include <QWidget>

namespace trovix::protocols::ui {

// Every vital sign of a resident on one screen: a small chart per sign, side by side,
// over the period of the charts given. The measurements of thirty days are drawn as
// points on a line, the weeks of twelve months as their mean with the band from the
// lowest to the highest value.
class VitalChartView : public QWidget {
    Q_OBJECT

public:
    explicit VitalChartView(QWidget *parent = nullptr);

    void setCharts(VitalCharts charts);
    const VitalCharts &charts() const { return m_charts; }

    static QString noValuesText() { return QStringLiteral("keine Werte in diesem Zeitraum"); }
    // Columns and rows the charts are laid out in at the present width.
    int columns() const;
    // Where chart `index` and its plot are drawn at the present size.
    QRect chartRect(int index) const;
    QRect plotRect(int index) const;
    // The smallest and largest value the axis of chart `index` shows.
    QPair<double, double> axisRange(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintChart(QPainter &painter, int index) const;

    VitalCharts m_charts;
};

} // namespace trovix::protocols::ui
