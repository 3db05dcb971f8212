/*
 * Lays out one protocol record over two field pages and a summary page, and passes what the user
 * does on to the VitalSigns object. That object holds the state: the current inner page, the tab
 * captions and whether the record bar shows. After opening and after a tab click, showInnerTab
 * reads this state back into the widgets, so the screen follows VitalSigns and not the click.
 * Fields are tied to record columns by name through the binding, which also runs the open, finish,
 * cancel and change calls. The summary is not bound and has to be told to read its values again.
 */
#include "protocols/ui/vitalsignspage.h"

#include "protocols/ui/pagecontrols.h"
#include "protocols/ui/vitalsummaryview.h"
#include "shell/ui/programpages.h"
#include "shell/ui/touchcontrols.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace trovix::protocols::ui {

namespace {

constexpr int kTabHeight = 48;
// Upper end of the four pressure sliders. QSlider keeps its position within its range, so none of
// them can report more than 250.
constexpr int kTrackBarMax = 250;

// The tab starts without text because showInnerTab fills in the caption from VitalSigns. Being
// checkable, it flips its own state on a click before the handler runs.
QPushButton *innerTab(const QString &name, QWidget *parent)
{
    auto *tab = new shell::ui::ProgramButtonWidget(QString(), parent);
    tab->setObjectName(name);
    tab->setCheckable(true);
    tab->setMinimumHeight(kTabHeight);
    QFont f = tab->font();
    f.setPointSize(10);
    tab->setFont(f);
    return tab;
}

} // namespace

// Holds `vital` by reference, so that object must outlive the page. The header, the stack and the
// record bar must all exist before showInnerTab runs at the end.
VitalSignsPage::VitalSignsPage(VitalSigns &vital, ProtocolBinding::Environment environment, QWidget *parent)
    : ProtocolPage(vital.frame(), std::move(environment), parent), m_vital(vital)
{
    setObjectName(QStringLiteral("VitalMainTAB"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 2);
    layout->setSpacing(4);

    auto *tabs = new QHBoxLayout;
    // The index serves as tab position, as VitalPage value and as stack index, so the three must
    // keep the same order. Only the object name counts from 1: index 0 becomes VitalPage1TabBTN.
    for (int i = 0; i < 3; ++i) {
        m_tabs[i] = innerTab(QStringLiteral("VitalPage%1TabBTN").arg(i + 1), this);
        tabs->addWidget(m_tabs[i], 1);
        // The lambda keeps its own copy of the page, since `i` is gone by the time a click
        // arrives.
        const VitalPage page = VitalPage(i);
        connect(m_tabs[i], &QPushButton::clicked, this, [this, page] { showInnerPage(page); });
    }
    layout->addLayout(tabs);

    m_header = buildHeader();
    layout->addWidget(m_header);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("VitalPageControl"));
    // The order of adding fixes the stack indexes: field pages 0 and 1, summary 2. showInnerTab
    // casts the VitalPage straight to this index.
    m_pages->addWidget(buildValues1());
    m_pages->addWidget(buildValues2());
    m_summary = new VitalSummaryView(vital, m_pages);
    m_summary->setObjectName(QStringLiteral("VitalPage3"));
    m_pages->addWidget(m_summary);
    layout->addWidget(m_pages, 1);
    layout->addWidget(binding().createRecordBar(this, {QStringLiteral("DBStatusLabel4"), QStringLiteral("Vital_FirstBTN1"),
                                                        QStringLiteral("Vital_PriorBTN1"), QStringLiteral("Vital_NextBTN1"),
                                                        QStringLiteral("Vital_LastBTN1")}));
    // The header and the two field pages carry the bound record fields and are registered as
    // guarded. The summary has no bound field and is registered as a shown area instead.
    binding().addGuardedArea(m_header);
    binding().addGuardedArea(m_pages->widget(0));
    binding().addGuardedArea(m_pages->widget(1));
    binding().addShownArea(m_summary);

    // The choice must reach VitalSigns first, because showLatest reads the demand labels back from
    // there. The other way round it would show the labels from before the choice.
    connect(m_summary, &VitalSummaryView::activityChosen, this, [this](Activity activity) {
        m_vital.Vital_RG2Click(activity);
        m_summary->showLatest();
    });
    connect(&binding(), &ProtocolBinding::refreshed, this, &VitalSignsPage::showExtras);
    showInnerTab();
}

// The header sits above the stack, so both field pages share one date, time and user. Only the
// time can be typed in; the other two are labels that show their column.
QWidget *VitalSignsPage::buildHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("Vital_RecordHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(captionLabel(QStringLiteral("Datum"), header));
    auto *day = shownValue(QStringLiteral("Vital_Datum"), header);
    day->setMinimumWidth(110);
    row->addWidget(day);
    row->addSpacing(8);
    row->addWidget(captionLabel(QStringLiteral("Uhrzeit"), header));
    auto *time = entryField(QStringLiteral("Vital_Zeit"), header, 80);
    row->addWidget(time);
    row->addSpacing(8);
    row->addWidget(captionLabel(QStringLiteral("erfasst von"), header));
    auto *user = shownValue(QStringLiteral("Vital_Kuerzel"), header);
    row->addWidget(user, 1);
    binding().bindLabel(day, QStringLiteral("DATUM"));
    binding().bindEdit(time, QStringLiteral("Zeit"), Entry::Time);
    binding().bindLabel(user, QStringLiteral("KUERZEL"));
    return header;
}

QWidget *VitalSignsPage::buildValues1()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("VitalPage1"));
    QGridLayout *grid = fieldGrid(page);

    auto *temp = entryField(QStringLiteral("Vital_Temp"), page);
    grid->addWidget(captionLabel(QStringLiteral("Temperatur in °C"), page), 0, 0);
    grid->addWidget(temp, 0, 1);
    grid->addWidget(captionLabel(QStringLiteral("gemessen"), page), 0, 2);
    // dropDownPair is given the binding and the column name itself, so the drop-down fields have
    // no bind call at the end of this method.
    grid->addWidget(dropDownPair(binding(), QStringLiteral("Vital_Gemessen"), QStringLiteral("TempWo"), page), 0, 3);

    auto *weight = entryField(QStringLiteral("Vital_Gewicht"), page);
    auto *height = entryField(QStringLiteral("Vital_Groesse"), page);
    auto *bmi = shownValue(QStringLiteral("Vital_BMI"), page);
    grid->addWidget(captionLabel(QStringLiteral("Gewicht in kg"), page), 1, 0);
    grid->addWidget(weight, 1, 1);
    grid->addWidget(captionLabel(QStringLiteral("Körpergröße in cm"), page), 1, 2);
    grid->addWidget(height, 1, 3);
    grid->addWidget(captionLabel(QStringLiteral("BMI"), page), 1, 4);
    grid->addWidget(bmi, 1, 5);

    auto *pulse = entryField(QStringLiteral("Vital_Puls"), page);
    grid->addWidget(captionLabel(QStringLiteral("Puls"), page), 2, 0);
    grid->addWidget(pulse, 2, 1);
    grid->addWidget(captionLabel(QStringLiteral("Rhythmus"), page), 2, 2);
    grid->addWidget(dropDownPair(binding(), QStringLiteral("Vital_PulsR"), QStringLiteral("PulsR"), page), 2, 3);
    grid->addWidget(captionLabel(QStringLiteral("Qualität"), page), 2, 4);
    grid->addWidget(dropDownPair(binding(), QStringLiteral("Vital_PulsQ"), QStringLiteral("PulsQ"), page), 2, 5);

    auto *remark = new QPlainTextEdit(page);
    remark->setObjectName(QStringLiteral("Vital_Bemerk"));
    remark->setMaximumHeight(96);
    grid->addWidget(captionLabel(QStringLiteral("Bemerkung"), page), 3, 0);
    grid->addWidget(remark, 3, 1, 1, 5);
    // Row 4 stays empty and takes the spare height, which keeps the field rows together at the
    // top. The stretched columns 1, 3 and 5 are those with the fields.
    grid->setRowStretch(4, 1);
    for (int c : {1, 3, 5})
        grid->setColumnStretch(c, 1);

    binding().bindEdit(temp, QStringLiteral("TEMP"));
    binding().bindEdit(weight, QStringLiteral("GEWICHT"));
    binding().bindEdit(height, QStringLiteral("Groesse"));
    binding().bindLabel(bmi, QStringLiteral("BMI"));
    binding().bindEdit(pulse, QStringLiteral("PULS"));
    binding().bindMemo(remark, QStringLiteral("BEMERK"));
    return page;
}

QWidget *VitalSignsPage::buildValues2()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("VitalPage2"));
    QGridLayout *grid = fieldGrid(page);

    auto *bz = entryField(QStringLiteral("Vital_BZ"), page);
    auto *hz = entryField(QStringLiteral("Vital_HZ"), page);
    // Both sugar captions start empty; showExtras writes their text whenever the binding reports a
    // refresh.
    m_bloodSugar = captionLabel(QString(), page);
    m_bloodSugar->setObjectName(QStringLiteral("Vital_BZLBL"));
    m_urineSugar = captionLabel(QString(), page);
    m_urineSugar->setObjectName(QStringLiteral("Vital_HZLBL"));
    grid->addWidget(m_bloodSugar, 0, 0);
    grid->addWidget(bz, 0, 1);
    grid->addWidget(m_urineSugar, 0, 3);
    grid->addWidget(hz, 0, 4);
    binding().bindEdit(bz, QStringLiteral("BZ"));
    binding().bindEdit(hz, QStringLiteral("HZ"));

    // Row and column give the place of the caption; the edit and the slider take the next two
    // columns. RESYS with column 3 has its caption in 3, its edit in 4 and its slider in 5.
    const struct {
        const char *name;
        const char *field;
        const char *caption;
        int row;
        int column;
    } pressures[] = {
        {"Vital_LiSys", "LISYS", "RR links systolisch", 1, 0},
        {"Vital_LiDias", "LIDIAS", "RR links diastolisch", 2, 0},
        {"Vital_ReSys", "RESYS", "RR rechts systolisch", 1, 3},
        {"Vital_ReDias", "REDIAS", "RR rechts diastolisch", 2, 3},
    };
    for (const auto &p : pressures) {
        const QString name = QString::fromLatin1(p.name);
        const QString field = QString::fromLatin1(p.field);
        auto *edit = entryField(name, page, 70);
        auto *track = new QSlider(Qt::Horizontal, page);
        track->setObjectName(name + QStringLiteral("Track"));
        track->setRange(0, kTrackBarMax);
        track->setPageStep(10);
        grid->addWidget(captionLabel(QString::fromLatin1(p.caption), page), p.row, p.column);
        grid->addWidget(edit, p.row, p.column + 1);
        grid->addWidget(track, p.row, p.column + 2);
        binding().bindEdit(edit, field);
        // Slider and edit work on the same column. A slider move goes through
        // VitalSigns::trackBarMoved, and the lambda copies the column name because the loop
        // variable does not live that long.
        binding().bindTrackBar(track, field, edit,
                                [this, field](int position) { return m_vital.trackBarMoved(field, position); });
    }

    auto *intake = entryField(QStringLiteral("Vital_Rein"), page);
    auto *output = entryField(QStringLiteral("Vital_Raus"), page);
    auto *result = shownValue(QStringLiteral("Vital_Ergebnis"), page);
    auto *amounts = new QHBoxLayout;
    amounts->addWidget(captionLabel(QStringLiteral("Einfuhr in ml"), page));
    amounts->addWidget(intake, 1);
    amounts->addSpacing(8);
    amounts->addWidget(captionLabel(QStringLiteral("Ausfuhr in ml"), page));
    amounts->addWidget(output, 1);
    amounts->addSpacing(8);
    amounts->addWidget(captionLabel(QStringLiteral("Ergebnis"), page));
    amounts->addWidget(result, 1);
    // The amounts have a layout of their own across all six columns, so their widths do not depend
    // on the slider columns above.
    grid->addLayout(amounts, 3, 0, 1, 6);
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(2, 1);
    grid->setColumnStretch(5, 1);
    binding().bindEdit(intake, QStringLiteral("REIN"));
    binding().bindEdit(output, QStringLiteral("RAUS"));
    binding().bindLabel(result, QStringLiteral("Ergebnis"));
    return page;
}

// Marks of an earlier visit are dropped before anything is loaded. The tabs are set even when
// opening fails, so that they match the page VitalSigns then reports.
bool VitalSignsPage::open(int rightLevel)
{
    m_summary->forgetMarks();
    m_summary->setView(VitalSummaryView::View::Latest);
    const bool opened = binding().open([this, rightLevel] { return m_vital.PgmBTN14Click(rightLevel); });
    showInnerTab();
    return opened;
}

bool VitalSignsPage::finish()
{
    return binding().finish([this] { return m_vital.OKBtnClick(); });
}

void VitalSignsPage::cancel()
{
    binding().cancel([this] { m_vital.CancelBTNClick(); });
}

// The marks must go because showLatest keeps an old mark when a value is unchanged, and the next
// resident would inherit it. The summary is read again only while in view; otherwise showInnerPage
// does so on entering it.
void VitalSignsPage::residentChanged()
{
    m_summary->forgetMarks();
    binding().run([this] { return m_vital.residentChanged(); });
    if (m_vital.innerPage() == VitalPage::Summary)
        m_summary->showLatest();
}

// showInnerTab runs after a refusal too: the clicked tab has already checked itself and must be
// set back to the page that stays.
bool VitalSignsPage::showInnerPage(VitalPage page)
{
    const bool shown = binding().run([this, page] { return m_vital.VitalPageControlChange(page); });
    showInnerTab();
    if (shown && page == VitalPage::Summary)
        m_summary->showLatest();
    return shown;
}

void VitalSignsPage::showInnerTab()
{
    const VitalPage page = m_vital.innerPage();
    m_pages->setCurrentIndex(int(page));
    // The tabs are in no exclusive group, so each one is set here. With page 2 current, tabs 0 and
    // 1 are unchecked and tab 2 is checked; a second click on the current tab is undone the same
    // way. setChecked does not emit clicked, so this does not call showInnerPage again.
    for (int i = 0; i < 3; ++i) {
        m_tabs[i]->setText(m_vital.innerPageCaption(VitalPage(i)));
        m_tabs[i]->setChecked(i == int(page));
    }
    // The summary is no record: no day and time above it, no record buttons below.
    m_header->setVisible(page != VitalPage::Summary);
    binding().setRecordBarShown(m_vital.bottomBarShown());
}

void VitalSignsPage::showExtras()
{
    m_bloodSugar->setText(m_vital.bloodSugarLabel());
    m_urineSugar->setText(m_vital.urineSugarLabel());
}

} // namespace trovix::protocols::ui
