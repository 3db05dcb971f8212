/*
 * Leads the user through residents, service groups and services on three button grids and passes
 * the chosen combination on to be recorded. startSelection() fills the first two grids at once;
 * the third depends on the chosen groups and is built when Next leaves the second step. The
 * choices live in the shared ButtonGrids and not in the page, so saving has to read them before
 * the work places are freed. A run goes from open() through the steps to finish() or cancel().
 */
#include "services/ui/cataloguepage.h"

#include "grids/ui/buttongrid.h"
#include "residents/residentlist.h"
#include "residents/ui/residentbuttons.h"
#include "services/catalogue.h"
#include "services/servicerecords.h"
#include "shell/messages.h"

#include <QApplication>
#include <QPushButton>

namespace trovix::services::ui {

using grids::Range;

namespace {
constexpr int kMessageMs = 5000;
} // namespace

QString continueQuestionText()
{
    return QStringLiteral("Möchten Sie die Leistungserfassung fortsetzen?");
}

QString noResidentsText()
{
    return QStringLiteral("Es sind keine Betreuten im Betreutenstamm vorhanden.");
}

QString noServicesText()
{
    return QStringLiteral("Es sind keine Leistungen entsprechend der Vorgaben vorhanden.");
}

// The three titles and the three work places run in parallel, and their position is the step
// number used with workArea() and showStepNumber(). Next and Back arrive as signals, and the slots
// here decide whether the step changes.
CataloguePage::CataloguePage(ServicePageEnvironment environment, QWidget *parent)
    : StepPage({QStringLiteral("PageControl4"), QStringLiteral("LstStepBackBTN"), QStringLiteral("LstStepNextBTN"),
                {QStringLiteral("1. Betreute auswählen ..."), QStringLiteral("2. Leistungsgruppe(n) auswählen ..."),
                 QStringLiteral("3. Leistung(en) auswählen ...")},
                {QStringLiteral("BTRWorkPlace1"), QStringLiteral("LstGrpWorkPlace1"), QStringLiteral("LstWorkPlace1")}},
               parent),
      m_env(std::move(environment))
{
    setObjectName(QStringLiteral("LstNachKatalogSheet"));
    connect(this, &StepPage::nextTouched, this, &CataloguePage::LstStepNextBTNClick);
    connect(this, &StepPage::backTouched, this, &CataloguePage::LstStepBackBTNClick);
}

// Takes steps 0 to 2. The first header is put together on each call because it contains the
// client's term; the empty first list entry only keeps the index equal to the step.
void CataloguePage::showStepNumber(int step)
{
    static const QStringList headers = {QString(), QStringLiteral("Schritt 2 von 3 - Auswahl der Leistungsgruppe(n)"),
                                        QStringLiteral("Schritt 3 von 3 - Auswahl der Leistung(en)")};
    showStep(step, step == 0 ? QStringLiteral("Schritt 1 von 3 - Auswahl der ") + m_env.capOr(6, QStringLiteral("Betreuten"))
                             : headers.at(step));
}

void CataloguePage::open(int rightLevel)
{
    // Below level 3 the button opens the history instead; this page only records.
    if (rightLevel < 3)
        return;
    startSelection();
}

// Runs on opening and again when the user continues after saving. Without residents it stops
// before the groups are built.
void CataloguePage::startSelection()
{
    showStepNumber(0);
    residents::ResidentList &list = *m_env.residents;
    // Suppression spans both building and filtering, and is lifted before the buttons are made
    // from the finished list.
    list.setSuppressed(true);
    list.BuildResidentList();
    list.FilterActiveResidents();
    list.setSuppressed(false);
    if (!residents::ui::GenBTRSelectButtons(*m_env.grids, workArea(0), list)) {
        m_env.messages->warning(noResidentsText(), kMessageMs);
        m_env.grids->freeRange(Range::Residents);
        return;
    }
    if (!GenLstGrpSelectButtons()) {
        m_env.messages->warning(QStringLiteral("Es sind keine Leistungsgruppen vorhanden."), kMessageMs);
        m_env.grids->freeRange(Range::ServiceGroups);
    }
}

// The range is freed first so that a second run does not add to the old buttons. False comes
// either from a catalogue without a result or from finishGrid().
bool CataloguePage::GenLstGrpSelectButtons()
{
    grids::ui::ButtonGrids &grids = *m_env.grids;
    grids.freeRange(Range::ServiceGroups);
    const auto groups = m_env.catalogue->groupItems();
    if (!groups)
        return false;
    grids.beginGrid(Range::ServiceGroups, workArea(1));
    for (const CatalogueItem &group : *groups)
        grids.addItem(Range::ServiceGroups, workArea(1), QString::number(group.key), group.label, group.label);
    return grids.finishGrid(Range::ServiceGroups);
}

// Passes on the choices as they stand on the grid: with groups A and B marked and the select-all
// button up, the list is A, B. Combining a select-all with single groups is left to
// ServiceCatalogue.
QString CataloguePage::GetLeistkatFilter() const
{
    const grids::ui::ButtonGrids &grids = *m_env.grids;
    QList<GroupChoice> chosen;
    for (int i = 0; i < grids.counter(Range::ServiceGroups); ++i) {
        const grids::ui::GridButton *button = grids.button(Range::ServiceGroups, i);
        if (!button)
            continue;
        // The select-all button is read by its down state, the group buttons by their colour, so a
        // change to the selected colour in the grids affects this filter.
        if (button->isSelectAll()) {
            if (button->isDown())
                chosen << GroupChoice{true, {}};
        } else if (button->color() == grids::colors::selected) {
            chosen << GroupChoice{false, button->caption()};
        }
    }
    return ServiceCatalogue::GetLeistkatFilter(chosen);
}

// Builds from the groups marked at this moment. Old service buttons go first, so services chosen
// earlier are lost when the user goes back and presses Next again.
bool CataloguePage::GenLstSelectButtons()
{
    grids::ui::ButtonGrids &grids = *m_env.grids;
    grids.freeRange(Range::Services);
    const auto services = m_env.catalogue->serviceItems(GetLeistkatFilter());
    if (!services)
        return false;
    grids.beginGrid(Range::Services, workArea(2));
    for (const CatalogueItem &service : *services)
        grids.addItem(Range::Services, workArea(2), QString::number(service.key), service.label, service.label);
    return grids.finishGrid(Range::Services);
}

void CataloguePage::LstStepNextBTNClick()
{
    switch (step()) {
    case 0:
        if (!m_env.grids->OneBTRIsSelected()) {
            m_env.messages->info(QStringLiteral("Bitte wählen Sie mindestens einen ") + m_env.capOr(7, QStringLiteral("Betreuten"))
                                 + QStringLiteral(" aus."));
            return;
        }
        showStepNumber(1);
        break;
    case 1:
        if (!m_env.grids->OneLstGrpIsSelected()) {
            m_env.messages->info(QStringLiteral("Bitte wählen Sie mindestens eine Leistungsgruppe aus."));
            return;
        }
        // An empty result still leads to step 3, with a message and an empty grid. Finishing from
        // there saves nothing, as SaveLstByCatalog() needs at least one service.
        if (!GenLstSelectButtons()) {
            m_env.messages->info(noServicesText());
            m_env.grids->freeRange(Range::Services);
        }
        showStepNumber(2);
        break;
    default:
        break;
    }
}

// Frees no grid, so residents and groups chosen before are still marked.
void CataloguePage::LstStepBackBTNClick()
{
    if (step() > 0)
        showStepNumber(step() - 1);
}

// Hands over both lists in one call: 2 residents and 3 services go as lists of 2 and 3, not as six
// calls. Buttons with a negative tag are left out because the tag serves as the key.
void CataloguePage::SaveLstByCatalog()
{
    const grids::ui::ButtonGrids &grids = *m_env.grids;
    QList<ResidentChoice> residents;
    for (const grids::ui::GridButton *b : grids.selectedButtons(Range::Residents))
        if (b->tag() >= 0)
            residents << ResidentChoice{b->tag(), b->hint()};
    QList<int> services;
    for (const grids::ui::GridButton *b : grids.selectedButtons(Range::Services))
        if (b->tag() >= 0)
            services << b->tag();
    // With either list empty there is nothing to combine, and the method returns without a
    // message.
    if (residents.isEmpty() || services.isEmpty())
        return;
    // Qt stacks override cursors, so this call needs exactly one restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_env.records->SaveLstByCatalog(residents, services);
    QApplication::restoreOverrideCursor();
}

void CataloguePage::closeTables()
{
    m_env.records->close();
    m_env.catalogue->close();
    m_env.residents->forgetCurrent();
}

// Saving comes before the question, so the answer decides only whether a new selection starts.
// When the user continues, the tables stay open for the next round; otherwise they are closed and
// true tells the caller that the page is done.
bool CataloguePage::finish()
{
    SaveLstByCatalog();
    if (m_env.useContinueQuestion && m_env.useContinueQuestion()
        && m_env.messages->question(continueQuestionText(), shell::ResultNo, kMessageMs) == shell::ResultYes) {
        m_env.grids->FreeWorkPlaces(true, true, true, false, false, false, false);
        startSelection();
        return false;
    }
    m_env.grids->FreeWorkPlaces(true, true, true, false, false, false, false);
    closeTables();
    return true;
}

// Leaves like finish() but without saving, so the choices on the grids are dropped.
void CataloguePage::cancel()
{
    m_env.grids->FreeWorkPlaces(true, true, true, false, false, false, false);
    closeTables();
}

} // namespace trovix::services::ui
