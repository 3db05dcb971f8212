/*
 * Leads through three stacked steps, residents, shifts and planned services, and turns the
 * services chosen in step 3 into service records. PgmBTN1Click() fills the first two work places
 * and runs the transfer; the Next button then hands the selected residents and shifts to the work
 * list and builds the service buttons from it. The selection itself lives in the buttons of the
 * shared grids, so a step can only be evaluated while its buttons still exist. After save() the
 * page can go on with continueAfterSave(), which needs the resident and shift buttons, or end with
 * close(), which frees them and returns to step 1.
 */
#include "services/ui/planpage.h"

#include "data/memtable.h"
#include "data/paradox/pxtable.h"
#include "grids/ui/buttongrid.h"
#include "services/catalogue.h"
#include "shell/ui/selectdialogs.h"
#include "services/plantransfer.h"
#include "services/ui/steppage.h"
#include "stations/stations.h"
#include "stations/ui/shiftbuttons.h"
#include "shell/messages.h"
#include "shell/settings/clientterms.h"
#include "shell/ui/touchcontrols.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace trovix::services::ui {

using grids::Range;

// The returned function holds its own copy of the folder name, so it may outlive the caller's
// string. A new form is built on each call.
PlanPage::LineChooser PlanPage::selOneItemChooser(const QString &settingsFolder)
{
    return [settingsFolder](const QStringList &lines, QWidget *parent) {
        shell::ui::TTouch_SelOneItemForm form(settingsFolder, parent);
        form.list()->setColumnCount(1);
        form.list()->setColumnWidth(0, 450);
        // Sorting stays off so that the lines keep the caller's order, with the empty line first.
        form.list()->setSortingEnabled(false);
        for (const QString &line : lines)
            form.addItem(line, QString());
        const QString chosen = form.run();
        // The empty first line is a choice too (no filter); nothing selected is none.
        if (form.result() != QDialog::Accepted || form.list()->selectedItems().isEmpty())
            return std::optional<QString>();
        return std::optional<QString>(chosen);
    };
}

PlanPage::PlanPage(Environment environment, QWidget *parent) : QWidget(parent), m_env(std::move(environment))
{
    setObjectName(QStringLiteral("LstNachPlanSheet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_header = stepHeader(QStringLiteral("PlanStepHeader"), this);
    layout->addWidget(m_header);

    m_filterPanel = new QWidget(this);
    m_filterPanel->setObjectName(QStringLiteral("LstNachPlanFilterPanel"));
    auto *filter = new QHBoxLayout(m_filterPanel);
    filter->setContentsMargins(0, 0, 0, 0);
    filter->addWidget(new QLabel(QStringLiteral("Ansicht filtern nach ..."), m_filterPanel));
    m_filterBox = new QComboBox(m_filterPanel);
    m_filterBox->setObjectName(QStringLiteral("LstNachPlanFilterBox"));
    m_filterBox->setMinimumWidth(320);
    shell::ui::makeTouchComboBox(m_filterBox);
    filter->addWidget(m_filterBox, 1);
    m_filterButton = new QPushButton(QStringLiteral("..."), m_filterPanel);
    m_filterButton->setObjectName(QStringLiteral("LstNachPlanFilterBoxBTN"));
    m_filterButton->setMinimumSize(56, 48);
    filter->addWidget(m_filterButton);
    connect(m_filterButton, &QPushButton::clicked, this, &PlanPage::LstNachPlanFilterBoxBTNClick);
    // activated() comes only from a choice by the user. Filling, clearing or setting the box from
    // code does not reach this handler, so SetPlanTABFilter() can refill it without building the
    // grid again.
    connect(m_filterBox, &QComboBox::activated, this,
            [this](int index) { LstNachPlanFilterBoxChange(m_filterBox->itemText(index)); });
    layout->addWidget(m_filterPanel);

    m_steps = new QStackedWidget(this);
    // The captions of the hidden tabs, as the other step pages carry them.
    const QStringList captions = {QStringLiteral("1. Betreute auswählen ..."), QStringLiteral("2. Auswahl der Schicht ..."),
                                  QStringLiteral("3. Leistung(en) auswählen ...")};
    for (int i = 0; i < 3; ++i) {
        m_place[i] = new grids::ui::WorkPlace(QStringLiteral("PlanWorkPlace%1").arg(i + 1), m_steps);
        // The accessible name also stores the caption: stepCaption() reads it back, and setTerms()
        // replaces that of the first step.
        m_place[i]->setAccessibleName(captions.at(i));
        m_steps->addWidget(m_place[i]);
    }
    layout->addWidget(m_steps, 1);

    layout->addLayout(stepButtons(&m_back, QStringLiteral("PlanStepBackBtn"), &m_next,
                                  QStringLiteral("PlanStepNextBtn"), this));
    connect(m_back, &QPushButton::clicked, this, &PlanPage::PlanStepBackBtnClick);
    connect(m_next, &QPushButton::clicked, this, &PlanPage::PlanStepNextBtnClick);
    if (m_env.grids)
        m_env.grids->setPlanWorkPlace1(m_place[0]);
    // Must come after the header, filter panel, stack and both step buttons exist, because
    // showStep() uses them without a check.
    showStep(1);
}

// The two words serve different texts: residentsTerm goes into the header of step 1, residentTerm
// into the prompt for a missing selection.
void PlanPage::setTerms(const shell::ServicePageTerms &terms)
{
    m_env.residentsTerm = terms.residentsHeader;
    m_env.residentTerm = terms.oneResident;
    m_place[0]->setAccessibleName(terms.residentStep);
    if (m_env.transfer)
        m_env.transfer->setTerms(terms.plannedServices, terms.residents);
    // Showing the current step again brings the new word into a header already on screen, without
    // changing the step.
    showStep(m_step);
}

// Steps count from 1 and the array from 0, so step 3 is m_place[2]. Any step outside 1 to 3 gives
// nullptr, which stepCaption() turns into an empty string.
grids::ui::WorkPlace *PlanPage::workPlace(int step) const
{
    return step >= 1 && step <= 3 ? m_place[step - 1] : nullptr;
}

QString PlanPage::stepCaption(int step) const
{
    const grids::ui::WorkPlace *place = workPlace(step);
    return place ? place->accessibleName() : QString();
}

// The step must be 1 to 3; it is used as an index without a check.
void PlanPage::showStep(int step)
{
    m_step = step;
    m_steps->setCurrentIndex(step - 1);
    // The first entry is only a placeholder: the text of step 1 contains the client's word, which
    // can change at a login, so it is put together on each call.
    static const QString headers[3] = {QString(), QStringLiteral("Schritt 2 von 3 - Auswahl der Schicht"),
                                       QStringLiteral("Schritt 3 von 3 - Auswahl der Leistung(en)")};
    m_header->setText(step == 1 ? QStringLiteral("Schritt 1 von 3 - Auswahl der ") + m_env.residentsTerm
                                : headers[step - 1]);
    m_filterPanel->setVisible(step == 3);
    m_back->setEnabled(step > 1);
    m_next->setEnabled(step < 3);
}

// Missing residents or shifts only bring a message. The result depends on the transfer alone, and
// no transfer object counts as a refusal.
bool PlanPage::PgmBTN1Click()
{
    m_filterBox->clear();
    showStep(1);
    if (!m_env.buildResidentGrid || !m_env.buildResidentGrid(*m_env.grids, m_place[0])) {
        if (m_env.messages)
            m_env.messages->warning(noResidentsText());
    }
    if (!m_env.station || !stations::ui::GenShiftSelectButtons(*m_env.grids, m_place[1], *m_env.station, true)) {
        if (m_env.messages)
            m_env.messages->info(noShiftText());
    }
    return m_env.transfer && m_env.transfer->TransferFromPlanning();
}

QList<int> PlanPage::selectedKeys() const
{
    QList<int> keys;
    for (grids::ui::GridButton *b : m_env.grids->selectedButtons(Range::PlannedServices)) {
        // Tags from 0 up are keys of services. The button for all overdue services is created with
        // -2, which is no key.
        if (b->tag() >= 0)
            keys << b->tag();
    }
    return keys;
}

// Residents are passed by tag, shifts by caption. Without a table of planned services the work
// list gets no new filter, but the box is still refilled from it.
void PlanPage::SetPlanTABFilter()
{
    QList<int> residents;
    for (grids::ui::GridButton *b : m_env.grids->selectedButtons(Range::Residents))
        residents << b->tag();
    QStringList shifts;
    for (grids::ui::GridButton *b : m_env.grids->selectedButtons(Range::Shifts))
        shifts << b->caption();
    if (m_env.transfer->plannedServices())
        m_env.workList->SetPlanTABFilter(*m_env.transfer->plannedServices(), residents, shifts,
                                         m_env.transfer->planDate());
    m_filterBox->clear();
    m_filterBox->addItems(m_env.workList->serviceNameLines());
}

// Returns false when the work list has no items. By then the overdue button has already been
// added, which is why callers free the range after a false result.
bool PlanPage::GenLstNachPlanSelectButtons()
{
    grids::ui::ButtonGrids &g = *m_env.grids;
    const QDate planDate = m_env.transfer->planDate();
    g.beginGrid(Range::PlannedServices, m_place[2]);
    g.setOverdueReference(planDate);
    // Cleared before adding, so that someOverdue() at the end speaks for this build and not for an
    // earlier one.
    g.clearOverdueMark();
    grids::ui::GridButton *overdue =
        g.addItem(Range::PlannedServices, m_place[2], QStringLiteral("-2"), overdueCaption(), overdueCaption());
    // The date of the plan, not today's, decides here, the same one given to the grids as
    // reference. An unset sorting function counts as off.
    const QList<PlanButtonItem> items =
        m_env.workList->buttonItems(m_env.useLstTimeSorting && m_env.useLstTimeSorting(), planDate);
    // Nothing overdue: "alle Überfälligen" is hidden, and the first service takes its place.
    if (std::none_of(items.begin(), items.end(), [](const PlanButtonItem &item) { return item.overdue; }))
        g.hideInPlace(overdue);
    for (const PlanButtonItem &item : items) {
        if (item.groupBreak)
            g.groupBreak();
        // The codes apply to the item added next, so this call has to stay directly before
        // addItem().
        g.setNextCodes(item.shiftCode, item.dateCode, item.info);
        g.addItem(Range::PlannedServices, m_place[2], QString::number(item.key), item.hint, item.label);
    }
    if (overdue && !g.someOverdue())
        overdue->hide();
    return !items.isEmpty();
}

// Each step is checked before it is left; a failed check shows a message and keeps the page where
// it is. In step 3 nothing happens.
void PlanPage::PlanStepNextBtnClick()
{
    if (m_step == 1) {
        if (!m_env.grids->OneBTRIsSelected()) {
            m_env.messages->info(QStringLiteral("Bitte wählen Sie mindestens einen ") + m_env.residentTerm
                                 + QStringLiteral(" aus."));
            return;
        }
        showStep(2);
        return;
    }
    if (m_step == 2) {
        if (!m_env.grids->OneShiftIsSelected()) {
            m_env.messages->info(chooseShiftText());
            return;
        }
        // The filter has to be set first, since the buttons are built from the filtered work list.
        SetPlanTABFilter();
        if (!GenLstNachPlanSelectButtons()) {
            m_env.messages->info(PlanWorkList::noServicesText());
            m_env.grids->freeRange(Range::PlannedServices);
            return;
        }
        showStep(3);
    }
}

// Leaving step 3 discards the service buttons and what was selected on them; the next step forward
// builds them anew. Resident and shift buttons stay.
void PlanPage::PlanStepBackBtnClick()
{
    if (m_step == 3)
        m_env.grids->freeRange(Range::PlannedServices);
    if (m_step > 1)
        showStep(m_step - 1);
}

void PlanPage::LstNachPlanFilterBoxBTNClick()
{
    if (!m_env.chooseLine)
        return;
    QStringList lines;
    for (int i = 0; i < m_filterBox->count(); ++i)
        lines << m_filterBox->itemText(i);
    const std::optional<QString> choice = m_env.chooseLine(lines, this);
    // Left without a choice: the filter that is on stays.
    if (!choice)
        return;
    const QString chosen = *choice;
    const int index = m_filterBox->findText(chosen);
    if (index >= 0)
        m_filterBox->setCurrentIndex(index);
    // setCurrentIndex() does not emit activated(), so the filter is applied by hand. This also
    // happens when the text is not found in the box.
    LstNachPlanFilterBoxChange(chosen);
}

// If nothing matches, the grid is emptied but the page stays in step 3, where another filter can
// be chosen.
void PlanPage::LstNachPlanFilterBoxChange(const QString &text)
{
    m_env.workList->setServiceNameFilter(text);
    if (!GenLstNachPlanSelectButtons()) {
        m_env.messages->info(PlanWorkList::noServicesText());
        m_env.grids->freeRange(Range::PlannedServices);
    }
}

// Without transfer, plan table or records the result is a default Saved and nothing is written.
// The work list and grids are not checked and must be there.
ServiceRecords::Saved PlanPage::save()
{
    ServiceRecords::Saved saved;
    if (!m_env.transfer || !m_env.transfer->plannedServices() || !m_env.records)
        return saved;
    saved = SaveLstByPlan(*m_env.records, m_env.catalogue, *m_env.transfer->plannedServices(),
                          &m_env.workList->table(), selectedKeys());
    return saved;
}

// The name filter is dropped first, so the rebuilt list is not narrowed by the previous choice.
// Step 3 is shown even if no service is left.
void PlanPage::continueAfterSave()
{
    m_env.workList->setServiceNameFilter(QString());
    m_env.grids->freeRange(Range::PlannedServices);
    SetPlanTABFilter();
    if (!GenLstNachPlanSelectButtons()) {
        m_env.messages->info(PlanWorkList::noServicesText());
        m_env.grids->freeRange(Range::PlannedServices);
    }
    showStep(3);
}

// Each collaborator is optional here, so a partly equipped page can be closed too. The selection
// must have been saved before, as its buttons go first.
void PlanPage::close()
{
    if (m_env.grids) {
        m_env.grids->freeRange(Range::Residents);
        m_env.grids->freeRange(Range::Shifts);
        m_env.grids->freeRange(Range::PlannedServices);
    }
    if (m_env.workList)
        m_env.workList->close();
    if (m_env.records)
        m_env.records->close();
    // Price table and option copy are read again by the next page: a table missing now
    // or an option changed meanwhile is then seen.
    if (m_env.catalogue)
        m_env.catalogue->close();
    if (m_env.transfer)
        m_env.transfer->closePlanTables();
    m_filterBox->clear();
    showStep(1);
}

bool PlanPage::InfoBTNClick()
{
    if (!m_env.workList)
        return false;
    const TLstgInfoScreen::Setup setup = m_env.infoSetup ? m_env.infoSetup() : TLstgInfoScreen::Setup{};
    return showSelectedServiceInfo(m_env.grids, m_env.workList->table(), setup, this);
}

} // namespace trovix::services::ui
