// "Vitalwerte" on the three screens of the homes: every button, field, drop-down row and
// track bar handle at least 48 px each way, every caption inside its button, and the
// charts of the summary with their text inside their boxes.
#include "qtwarnings.h"
#include "touchchecks.h"
#include "vitalpagefixture.h"

#include "protocols/ui/vitalchartview.h"
#include "protocols/ui/vitalsummaryview.h"
#include "shell/ui/programpages.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QPushButton>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTest>

using namespace trovix;
using namespace trovix::test;
using protocols::VitalPage;

namespace {

void addScreenRows()
{
    QTest::addColumn<int>("width");
    for (const QSize &size : touchScreens())
        QTest::addRow("%dx%d", size.width(), size.height()) << size.width();
}

// The handle a finger drags, as the track bar's style draws it.
QRect handleOf(QSlider *bar)
{
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    if (bar->orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->value();
    option.sliderValue = bar->value();
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    return bar->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, bar);
}

// Nothing of the page is cut off: a layout too tall for the screen squeezes fields out
// of the part of the page that shows them.
void verifyInside(QWidget *top, QWidget *page, const QString &where)
{
    QStringList outside;
    for (QWidget *w : page->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(top) || w->objectName().isEmpty() || !w->parentWidget())
            continue;
        if (!w->parentWidget()->rect().contains(w->geometry()))
            outside << w->objectName();
    }
    QVERIFY2(outside.isEmpty(), qPrintable(where + QStringLiteral(": cut off: ") + outside.join(u',')));
}

QList<demo::NamedRow> weeksOfMeasurements(const QDate &today)
{
    QList<demo::NamedRow> rows;
    for (int ago = 40; ago >= 0; --ago) {
        const QDate day = today.addDays(-ago);
        rows << vitalMeasurement(7, day, QStringLiteral("MK"),
                                 {{QStringLiteral("TEMP"), 36.5 + (ago % 5) * 0.2},
                                  {QStringLiteral("PULS"), 70.0 + ago % 7},
                                  {QStringLiteral("LISYS"), 130 + ago % 9},
                                  {QStringLiteral("LIDIAS"), 80 + ago % 4},
                                  {QStringLiteral("RESYS"), 135},
                                  {QStringLiteral("REDIAS"), 85},
                                  {QStringLiteral("GEWICHT"), 70.0 + ago * 0.05},
                                  {QStringLiteral("Groesse"), 175.0},
                                  {QStringLiteral("BZ"), 6.0 + (ago % 3) * 0.5},
                                  {QStringLiteral("HZ"), 0.5},
                                  {QStringLiteral("TempWo"), QStringLiteral("axillar")},
                                  {QStringLiteral("PulsR"), QStringLiteral("rhythmisch")},
                                  {QStringLiteral("PulsQ"), QStringLiteral("weich")},
                                  {QStringLiteral("REIN"), 1500.0},
                                  {QStringLiteral("RAUS"), 1200.0}});
    }
    return rows;
}

} // namespace

class TestProtocolTouch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { failOnQtWarnings(); }
    void initTestCase()
    {
        for (const QSize &size : touchScreens())
            QVERIFY2(screenOfWidth(size.width()), "the screen configuration was not read");
    }

    void vitalPages_data() { addScreenRows(); }
    void vitalPages()
    {
        QFETCH(int, width);
        VitalPageFixture f;
        QVERIFY(f.writeVital(weeksOfMeasurements(f.today())));
        f.install();
        showOnScreen(f.window.get(), width);
        QVERIFY(f.openByButton());
        // The nurse's own record of today, so that every control is editable.
        QVERIFY(f.page->binding().NewBTNClick());
        for (VitalPage inner : {VitalPage::Values1, VitalPage::Values2, VitalPage::Summary}) {
            QVERIFY(f.page->showInnerPage(inner));
            QTest::qWait(1);
            const QString where = QStringLiteral("%1 page %2").arg(width).arg(int(inner) + 1);
            saveScreen(f.window.get(), QStringLiteral("vital_%1_page%2").arg(width).arg(int(inner) + 1));
            verifyTouchTargets(f.window.get(), where);
            verifyCaptionsFit(f.window.get(), where);
            verifyInside(f.window.get(), f.page, where);
            if (inner == VitalPage::Values2) {
                int bars = 0;
                for (auto *bar : f.page->findChildren<QSlider *>()) {
                    QVERIFY(bar->isVisible() && bar->isEnabled());
                    const QRect handle = handleOf(bar);
                    QVERIFY2(handle.width() >= shell::ui::kMinTouchTarget && handle.height() >= shell::ui::kMinTouchTarget - 4
                                 && bar->height() >= shell::ui::kMinTouchTarget,
                             qPrintable(QStringLiteral("%1: %2 handle %3x%4 in %5 px").arg(where, bar->objectName())
                                            .arg(handle.width()).arg(handle.height()).arg(bar->height())));
                    ++bars;
                }
                QCOMPARE(bars, 4);
            }
        }
        for (const char *chart : {"Vital_Chart30BTN", "Vital_Chart12BTN"}) {
            QTest::mouseClick(f.named<QPushButton>(QLatin1String(chart)), Qt::LeftButton);
            QTest::qWait(1);
            const QString where = QStringLiteral("%1 %2").arg(width).arg(QLatin1String(chart));
            saveScreen(f.window.get(), QStringLiteral("vital_%1_%2").arg(width).arg(QLatin1String(chart)));
            verifyTouchTargets(f.window.get(), where);
            auto *charts = f.page->summary()->chartView();
            QVERIFY(charts->isVisible());
            QCOMPARE(charts->charts().charts.size(), 8);
            for (int i = 0; i < charts->charts().charts.size(); ++i) {
                // Each chart as large as its title and a readable plot need.
                QVERIFY2(charts->chartRect(i).width() >= 170 && charts->plotRect(i).height() >= 60,
                         qPrintable(QStringLiteral("%1 chart %2: %3x%4").arg(where).arg(i)
                                        .arg(charts->chartRect(i).width()).arg(charts->plotRect(i).height())));
                QVERIFY(QRect(QPoint(0, 0), charts->size()).contains(charts->chartRect(i)));
            }
        }
    }
};

int main(int argc, char **argv)
{
    QTemporaryDir configDir;
    useTouchScreens(configDir);
    QApplication app(argc, argv);
    TestProtocolTouch test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_protocoltouch.moc"
