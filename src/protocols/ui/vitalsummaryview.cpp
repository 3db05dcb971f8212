/*
 * Shows the latest value of each sign with its trend, an estimate of energy and fluid demand, and
 * charts over two periods. Three toggles switch a stack of two pages, the table and the charts.
 * showLatest pulls the table and the estimate from VitalSigns and finds the labels again by object
 * name, so building and filling both rely on valueName. Trend marks are kept between calls, and
 * the owner has to call forgetMarks when the resident changes. Choosing an activity only emits a
 * signal; the owner stores the choice and calls showLatest to bring in the new results.
 */
#include "protocols/ui/vitalsummaryview.h"

#include "common/clock.h"
#include "data/memtable.h"
#include "protocols/fieldtext.h"
#include "protocols/ui/vitalchartview.h"
#include "protocols/vitalrecord.h"
#include "protocols/vitalsigns.h"
#include "shell/ui/touchcontrols.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace trovix::protocols::ui {

namespace {

// Side of a trend mark in pixels. The circle and the font size derive from it, but the arrow head
// has fixed measures that suit 18, so a new size needs a look at trendPixmap.
constexpr int kMarkSize = 18;
constexpr int kToggleHeight = 48;

// Builds the object name shared by buildLatest and showLatest: prefix "BZ" with part "Value" gives
// Vital_BZ_Value. A part spelled differently in one of them leaves that label unfilled without any
// error.
QString valueName(const QString &prefix, const char *part)
{
    return QStringLiteral("Vital_%1_%2").arg(prefix, QLatin1String(part));
}

// Without a focus policy of its own, a tap on the toggle leaves the keyboard focus where it was.
// The toggles do not exclude each other; setView sets all three.
QPushButton *toggle(const QString &name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setCheckable(true);
    b->setMinimumSize(150, kToggleHeight);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// Without a valid date the text is empty, even if there is a time. Without a valid time it is the
// date alone.
QString measuredAt(const LatestSign &s)
{
    if (!s.date.isValid())
        return {};
    QString text = s.date.toString(QStringLiteral("dd.MM.yyyy"));
    if (s.time.isValid())
        text += QLatin1Char(' ') + s.time.toString(QStringLiteral("hh:mm"));
    return text;
}

} // namespace

// A prefix missing from the table is returned as it is, so a new group still gets a caption. The
// two sugar captions carry no unit here because showLatest adds it according to the client.
QString VitalSummaryView::signCaption(const QString &prefix)
{
    static const QHash<QString, QString> captions = {
        {QStringLiteral("Temp"), QStringLiteral("Temperatur (°C)")},
        {QStringLiteral("Gewicht"), QStringLiteral("Gewicht (kg)")},
        {QStringLiteral("Groesse"), QStringLiteral("Körpergröße (cm)")},
        {QStringLiteral("BMI"), QStringLiteral("BMI")},
        {QStringLiteral("Puls"), QStringLiteral("Puls (/min)")},
        {QStringLiteral("PulsRH"), QStringLiteral("Pulsrhythmus")},
        {QStringLiteral("PulsQ"), QStringLiteral("Pulsqualität")},
        {QStringLiteral("BZ"), QStringLiteral("Blutzucker")},
        {QStringLiteral("HZ"), QStringLiteral("Harnzucker")},
        {QStringLiteral("LS"), QStringLiteral("RR links systolisch")},
        {QStringLiteral("LD"), QStringLiteral("RR links diastolisch")},
        {QStringLiteral("RS"), QStringLiteral("RR rechts systolisch")},
        {QStringLiteral("RD"), QStringLiteral("RR rechts diastolisch")},
    };
    return captions.value(prefix, prefix);
}

// Question and Unchanged give the same grey question mark. Of the remaining images, whatever is
// neither Falling nor Rising is drawn as the level green arrow.
QPixmap VitalSummaryView::trendPixmap(TrendImage image)
{
    QPixmap pixmap(kMarkSize, kMarkSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(1, 1, kMarkSize - 2, kMarkSize - 2);
    if (image == TrendImage::Question || image == TrendImage::Unchanged) {
        p.setPen(QPen(QColor(0x80, 0x80, 0x80), 2));
        p.setBrush(QColor(0xee, 0xee, 0xee));
        p.drawEllipse(box);
        QFont f;
        f.setBold(true);
        f.setPixelSize(kMarkSize - 8);
        p.setFont(f);
        p.drawText(box, Qt::AlignCenter, QStringLiteral("?"));
        return pixmap;
    }
    // An arrow pointing the way the value went: down blue, level green, up red.
    const QColor colour = image == TrendImage::Falling ? QColor(0x1f, 0x5f, 0xa8)
                          : image == TrendImage::Rising ? QColor(0xc0, 0x39, 0x2b)
                                                        : QColor(0x1e, 0x84, 0x49);
    // The y axis points down in Qt, so a positive angle turns clockwise: 40 tips the
    // right-pointing arrow downwards and -40 upwards.
    const double angle = image == TrendImage::Falling ? 40 : (image == TrendImage::Rising ? -40 : 0);
    p.translate(kMarkSize / 2.0, kMarkSize / 2.0);
    p.rotate(angle);
    QPainterPath arrow;
    // For 18 pixels h is 8: the shaft runs from -8 to 1 and the head from 1 to 8. The farthest
    // corner, (-8, 2.5), lies about 8.4 from the centre, less than the 9 to the edge, so turning
    // the arrow cuts nothing off.
    const double h = kMarkSize / 2.0 - 1;
    arrow.moveTo(-h, -2.5);
    arrow.lineTo(h - 7, -2.5);
    arrow.lineTo(h - 7, -7);
    arrow.lineTo(h, 0);
    arrow.lineTo(h - 7, 7);
    arrow.lineTo(h - 7, 2.5);
    arrow.lineTo(-h, 2.5);
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(arrow);
    return pixmap;
}

// Builds the widgets without asking VitalSigns for values; the table stays empty until showLatest
// is called. setView comes last because it touches the buttons and the stack.
VitalSummaryView::VitalSummaryView(VitalSigns &vital, QWidget *parent) : QWidget(parent), m_vital(vital)
{
    setObjectName(QStringLiteral("Vital_Summary"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *toggles = new QHBoxLayout;
    m_latestButton = toggle(QStringLiteral("Vital_LatestBTN"), QStringLiteral("letzte Werte"), this);
    m_days30Button = toggle(QStringLiteral("Vital_Chart30BTN"), QStringLiteral("Verlauf 30 Tage"), this);
    m_months12Button = toggle(QStringLiteral("Vital_Chart12BTN"), QStringLiteral("Verlauf 12 Monate"), this);
    for (QPushButton *b : {m_latestButton, m_days30Button, m_months12Button})
        toggles->addWidget(b);
    toggles->addStretch(1);
    layout->addLayout(toggles);
    connect(m_latestButton, &QPushButton::clicked, this, [this] { setView(View::Latest); });
    connect(m_days30Button, &QPushButton::clicked, this, [this] { setView(View::Days30); });
    connect(m_months12Button, &QPushButton::clicked, this, [this] { setView(View::Months12); });

    m_stack = new QStackedWidget(this);
    // Index 0 is the table and index 1 the charts. Both chart toggles share index 1 and differ
    // only in the period showCharts picks.
    m_stack->addWidget(buildLatest());
    m_charts = new VitalChartView(m_stack);
    m_stack->addWidget(m_charts);
    layout->addWidget(m_stack, 1);
    setView(View::Latest);
}

QWidget *VitalSummaryView::buildLatest()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("Vital_LatestValues"));
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    auto *table = new QWidget(page);
    table->setObjectName(QStringLiteral("Vital_LatestTable"));
    auto *grid = new QGridLayout(table);
    grid->setContentsMargins(4, 0, 4, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(0);
    // Thirteen signs in the height an 800 x 600 screen leaves.
    QFont small = table->font();
    small.setPointSize(9);
    table->setFont(small);
    // The order of the heads must match the column numbers 0 to 5 used for the labels below.
    const QStringList heads{QString(), QStringLiteral("Wert"), QStringLiteral("gemessen am"), QStringLiteral("von"),
                            QStringLiteral("Trend"), QStringLiteral("Durchschnitt")};
    for (int c = 0; c < heads.size(); ++c) {
        auto *head = new QLabel(heads.at(c), table);
        QFont f = head->font();
        f.setBold(true);
        head->setFont(f);
        grid->addWidget(head, 0, c);
    }
    int r = 1;
    for (const VitalGroup &g : vitalGroups()) {
        auto *caption = new QLabel(signCaption(g.prefix), table);
        caption->setObjectName(valueName(g.prefix, "Caption"));
        grid->addWidget(caption, r, 0);
        auto *value = new QLabel(table);
        value->setObjectName(valueName(g.prefix, "Value"));
        QFont bold = value->font();
        bold.setBold(true);
        value->setFont(bold);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(value, r, 1);
        auto *when = new QLabel(table);
        when->setObjectName(valueName(g.prefix, "Date"));
        grid->addWidget(when, r, 2);
        auto *user = new QLabel(table);
        user->setObjectName(valueName(g.prefix, "User"));
        grid->addWidget(user, r, 3);
        // Groups without a trend get no mark and no mean label. showLatest checks each label it
        // looks up, so missing ones are skipped.
        if (g.trend) {
            auto *mark = new QLabel(table);
            mark->setObjectName(valueName(g.prefix, "Trend"));
            mark->setFixedSize(kMarkSize, kMarkSize);
            grid->addWidget(mark, r, 4, Qt::AlignCenter);
            auto *mean = new QLabel(table);
            mean->setObjectName(valueName(g.prefix, "Mean"));
            mean->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->addWidget(mean, r, 5);
        }
        ++r;
    }
    // After the loop `r` is the first free row, 14 for thirteen groups. It takes the spare height
    // and keeps the rows close together.
    grid->setRowStretch(r, 1);
    row->addWidget(table, 1);
    row->addWidget(buildDemand());
    return page;
}

// The box starts with "?" for both results and a hidden hint; showLatest replaces them with what
// VitalSigns reports.
QGroupBox *VitalSummaryView::buildDemand()
{
    // Everything of the estimate in one box, so that UseEnergie off hides all of it.
    auto *box = new QGroupBox(QStringLiteral("Aktivität"), this);
    box->setObjectName(QStringLiteral("Vital_RG2"));
    box->setMinimumWidth(220);
    box->setMaximumWidth(300);
    auto *layout = new QVBoxLayout(box);
    layout->setSpacing(2);
    m_activities = new QButtonGroup(box);
    // Nothing is chosen until the nurse chooses: a resident change clears the choice.
    m_activities->setExclusive(false);
    const QStringList names = activityNames();
    for (int i = 0; i < names.size(); ++i) {
        auto *option = new shell::ui::TouchRadioButton(names.at(i), box);
        option->setObjectName(QStringLiteral("Vital_RG2Item%1").arg(i + 1));
        // Qt makes radio buttons under one parent exclude each other by default, and the checked
        // one could then not be cleared. The id given below is the index in activityNames, which
        // the handlers use to get back to the name.
        option->setAutoExclusive(false);
        m_activities->addButton(option, i);
        layout->addWidget(option);
    }
    // With exclusion switched off, the handler itself leaves just the clicked option checked; a
    // second click on the same option checks it again. idClicked comes from clicks and not from
    // setChecked, so filling in the choice in showLatest emits nothing.
    connect(m_activities, &QButtonGroup::idClicked, this, [this](int id) {
        for (QAbstractButton *b : m_activities->buttons())
            b->setChecked(m_activities->id(b) == id);
        if (const std::optional<Activity> a = activityFromName(activityNames().value(id)))
            Q_EMIT activityChosen(*a);
    });
    auto *results = new QGridLayout;
    results->addWidget(new QLabel(QStringLiteral("Energiebedarf:"), box), 0, 0);
    results->addWidget(new QLabel(QStringLiteral("Flüssigkeitsbedarf:"), box), 1, 0);
    m_energy = new QLabel(QStringLiteral("?"), box);
    m_energy->setObjectName(QStringLiteral("Vital_EnergieLBL"));
    m_fluid = new QLabel(QStringLiteral("?"), box);
    m_fluid->setObjectName(QStringLiteral("Vital_FluessigLBL"));
    for (QLabel *l : {m_energy, m_fluid}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    results->addWidget(m_energy, 0, 1);
    results->addWidget(m_fluid, 1, 1);
    layout->addLayout(results);
    m_hint = new QLabel(box);
    m_hint->setObjectName(QStringLiteral("Vital_HintLBL"));
    m_hint->setWordWrap(true);
    m_hint->setStyleSheet(QStringLiteral("color: #8b0000;"));
    m_hint->hide();
    layout->addWidget(m_hint, 1);
    return box;
}

// Clears only the stored marks. The pictures already on the labels stay until the next showLatest.
void VitalSummaryView::forgetMarks()
{
    m_marks.clear();
}

// Reads everything anew from VitalSigns, so it can be called at any time after a change. Only the
// trend marks depend on earlier calls.
void VitalSummaryView::showLatest()
{
    for (const VitalGroup &g : vitalGroups()) {
        const LatestSign s = m_vital.latestSign(g.prefix);
        if (auto *value = findChild<QLabel *>(valueName(g.prefix, "Value")))
            value->setText(displayText(s.value));
        if (auto *when = findChild<QLabel *>(valueName(g.prefix, "Date")))
            when->setText(measuredAt(s));
        if (auto *user = findChild<QLabel *>(valueName(g.prefix, "User")))
            user->setText(s.user);
    }
    // The caption is built from signCaption each time and not from the label's present text, so
    // repeated calls do not add the unit twice.
    const QString sugar = QStringLiteral(" (") + vital::sugarUnit(m_vital.frame().environment().client) + QLatin1Char(')');
    for (const char *prefix : {"BZ", "HZ"})
        if (auto *caption = findChild<QLabel *>(valueName(QLatin1String(prefix), "Caption")))
            caption->setText(signCaption(QLatin1String(prefix)) + sugar);
    for (const TrendMark &m : m_vital.trendMarks()) {
        // A value exactly on the bound of its mean leaves the mark as it was.
        if (m.image != TrendImage::Unchanged)
            m_marks.insert(m.prefix, m.image);
        if (auto *mark = findChild<QLabel *>(valueName(m.prefix, "Trend"))) {
            // The picture comes from shownMark and not from m.image, which may be Unchanged. If a
            // sign was Rising before and is Unchanged now, m_marks still holds Rising, while the
            // tooltip is already the new one.
            mark->setPixmap(trendPixmap(shownMark(m.prefix)));
            mark->setToolTip(m.hint);
        }
        if (auto *mean = findChild<QLabel *>(valueName(m.prefix, "Mean"))) {
            // The number of decimals is kept in the group, so it is looked up by prefix. A mark
            // with an empty hint, or one without a matching group, leaves the mean blank instead
            // of printing m.mean.
            const VitalGroup *group = nullptr;
            for (const VitalGroup &g : vitalGroups())
                if (g.prefix == m.prefix)
                    group = &g;
            mean->setText(m.hint.isEmpty() || !group ? QString() : germanNumber(m.mean, group->hintDecimals));
            mean->setToolTip(m.hint);
        }
    }
    // Without a chosen activity every option is unchecked, which works only because exclusion is
    // off in buildDemand.
    const std::optional<Activity> chosen = m_vital.activity();
    for (QAbstractButton *b : m_activities->buttons())
        b->setChecked(chosen && activityNames().value(m_activities->id(b)) == activityName(*chosen));
    m_energy->setText(m_vital.energyLabel());
    m_fluid->setText(m_vital.fluidLabel());
    m_hint->setText(m_vital.hintText());
    m_hint->setVisible(m_vital.hintVisible() && m_vital.frame().energyVisible());
    // Charts in view are rebuilt too, or they would still show the data from before the change.
    // With the table in view this can wait, since setView builds them on switching.
    if (m_view != View::Latest)
        showCharts();
}

// m_view must be set before showCharts, which takes the period from it. All three buttons are set
// because a click has already flipped one, and a second click on the active toggle would otherwise
// leave it unchecked. Switching to Latest shows the table as last filled and reads nothing.
void VitalSummaryView::setView(View view)
{
    m_view = view;
    m_latestButton->setChecked(view == View::Latest);
    m_days30Button->setChecked(view == View::Days30);
    m_months12Button->setChecked(view == View::Months12);
    m_stack->setCurrentIndex(view == View::Latest ? 0 : 1);
    if (view != View::Latest)
        showCharts();
}

void VitalSummaryView::showCharts()
{
    // Any view but Months12 counts as thirty days. Both callers leave Latest out before they get
    // here.
    const ChartPeriod period = m_view == View::Months12 ? ChartPeriod::Months12 : ChartPeriod::Days30;
    ProtocolFrame &frame = m_vital.frame();
    // Without the table every chart says it has no values.
    data::MemTable closed;
    // The cast gives both branches the type Dataset&, so `vital` is a reference and no copy.
    // frame.table() is dereferenced only when the table is open, and `closed` is a local here so
    // that it lives until the charts are built.
    data::Dataset &vital = frame.tableOpen() ? *frame.table() : static_cast<data::Dataset &>(closed);
    m_charts->setCharts(buildVitalCharts(vital, Clock::instance().today(), period, frame.environment().client));
}

} // namespace trovix::protocols::ui
