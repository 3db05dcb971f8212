#pragma once

#include "protocols/latestvitals.h"
#include "protocols/vitaldemand.h"

#include <QHash>
#include <QPixmap>
#include <QWidget>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace trovix::protocols {
class VitalSigns;
}

namespace trovix::protocols::ui {

class VitalChartView;

// "letzte Werte/Energie- u. Flüssigkeitsbedarf": the latest value of every sign with
// when and by whom it was measured and its trend mark, the energy and fluid demand for
// the activity chosen, and the course of every sign over 30 days and 12 months.
class VitalSummaryView : public QWidget {
    Q_OBJECT

public:
    enum class View { Latest, Days30, Months12 };

    explicit VitalSummaryView(VitalSigns &vital, QWidget *parent = nullptr);

    // What the latest values, trend marks and demand of the logic are now; the charts
    // are drawn again when they are shown.
    void showLatest();
    // A new resident or a new opening: no mark of before stays.
    void forgetMarks();
    void setView(View view);
    View view() const { return m_view; }
    VitalChartView *chartView() const { return m_charts; }

    static QString signCaption(const QString &prefix);
    static QPixmap trendPixmap(TrendImage image);
    // The mark shown for a sign now.
    TrendImage shownMark(const QString &prefix) const { return m_marks.value(prefix, TrendImage::Question); }

Q_SIGNALS:
    void activityChosen(protocols::Activity activity);

private:
    QWidget *buildLatest();
    QGroupBox *buildDemand();
    void showCharts();

    VitalSigns &m_vital;
    View m_view = View::Latest;
    QStackedWidget *m_stack = nullptr;
    VitalChartView *m_charts = nullptr;
    QPushButton *m_latestButton = nullptr;
    QPushButton *m_days30Button = nullptr;
    QPushButton *m_months12Button = nullptr;
    QButtonGroup *m_activities = nullptr;
    QLabel *m_energy = nullptr;
    QLabel *m_fluid = nullptr;
    QLabel *m_hint = nullptr;
    QHash<QString, TrendImage> m_marks;
};

} // namespace trovix::protocols::ui
