/*
 * Offers the services of a resident catalogue in three steps, residents, shifts and services, and
 * saves the chosen ones as service records. open() starts the selection through startSelection();
 * the Next handler checks each step and loads the catalogue for the selected residents and shifts
 * before the last one. The loaded rows stay in the catalogue's work table, and the service buttons
 * carry their keys, so finish() must read the keys before it frees the buttons. It then either
 * starts the selection again or closes the tables, as cancel() does.
 */
#include "services/ui/residentcataloguepage.h"

#include "common/clock.h"
#include "data/memtable.h"
#include "grids/ui/buttongrid.h"
#include "residents/residentlist.h"
#include "residents/ui/residentbuttons.h"
#include "services/catalogue.h"
#include "services/residentcatalogue.h"
#include "services/servicerecords.h"
#include "stations/ui/shiftbuttons.h"
#include "shell/messages.h"
#include "shell/ui/progresswindow.h"

#include <QApplication>
#include <QHash>

namespace trovix::services::ui {

using grids::Range;

namespace {
// Goes with the warnings of startSelection() and the continue question; the other messages are
// shown without it.
constexpr int kMessageMs = 5000;
} // namespace

// The catalogue is held by reference and must outlive the page, while the environment is moved
// into it.
ResidentCataloguePage::ResidentCataloguePage(ServicePageEnvironment environment, ResidentCatalogue &catalogue,
                                             QWidget *parent)
    : StepPage({QStringLiteral("BTRKatMaster"), QStringLiteral("BTRLstKatStepBackBTN"),
                QStringLiteral("BTRLstKatStepNextBTN"),
                {QStringLiteral("1. Betreute auswählen ..."), QStringLiteral("2. Auswahl der Schicht ..."),
                 QStringLiteral("3. Leistung(en) auswählen ...")},
                {QStringLiteral("BTRPlanWorkPlace1"), QStringLiteral("BTRPlanWorkPlace2"),
                 QStringLiteral("BTRPlanWorkPlace3")}},
               parent),
      m_env(std::move(environment)), m_catalogue(catalogue)
{
    setObjectName(QStringLiteral("LstNachBTRKatalogSheet"));
    connect(this, &StepPage::nextTouched, this, &ResidentCataloguePage::BTRLstKatStepNextBTNClick);
    connect(this, &StepPage::backTouched, this, &ResidentCataloguePage::BTRLstKatStepBackBTNClick);
}

// Steps count from 0 here but from 1 in the text: step 1 shows "Schritt 2 von 3". The empty first
// header is never shown, since step 0 builds its text with the client's word.
void ResidentCataloguePage::showStepNumber(int step)
{
    static const QStringList headers = {QString(), QStringLiteral("Schritt 2 von 3 - Auswahl der Schicht(en)"),
                                        QStringLiteral("Schritt 3 von 3 - Auswahl der Leistung(en)")};
    showStep(step, step == 0 ? QStringLiteral("Schritt 1 von 3 - Auswahl der ") + m_env.capOr(6, QStringLiteral("Betreuten"))
                             : headers.at(step));
}

// Below level 3 the page counts as opened, but no buttons are built and the table is not looked
// for.
bool ResidentCataloguePage::open(int rightLevel)
{
    if (rightLevel < 3)
        return true;
    return startSelection();
}

// Missing residents or shifts only give a warning and free their range; the result says solely
// whether the catalogue table exists.
bool ResidentCataloguePage::startSelection()
{
    showStepNumber(0);
    residents::ResidentList &list = *m_env.residents;
    // The suppression spans rebuilding and filtering, and is lifted before the buttons are made
    // from the finished list.
    list.setSuppressed(true);
    list.BuildResidentList();
    list.FilterActiveResidents();
    list.setSuppressed(false);
    if (!residents::ui::GenBTRSelectButtons(*m_env.grids, workArea(0), list)) {
        m_env.messages->warning(noResidentsText(), kMessageMs);
        m_env.grids->freeRange(Range::Residents);
    }
    if (!stations::ui::GenShiftSelectButtons(*m_env.grids, workArea(1), *m_env.station, true)) {
        m_env.messages->warning(QStringLiteral("Dieses Programm erfordert die Verwendung mindestens einer Schicht."),
                                kMessageMs);
        m_env.grids->freeRange(Range::Shifts);
    }
    return m_catalogue.tableExists();
}

bool ResidentCataloguePage::GenBTRLeistKatSelectButtons()
{
    grids::ui::ButtonGrids &grids = *m_env.grids;
    grids.freeRange(Range::PlannedServices);
    if (!m_catalogue.tableExists())
        return false;
    QList<int> residents;
    QHash<int, QString> kbzByResident;   // the resident buttons carry the KBZ as hint
    for (const grids::ui::GridButton *b : grids.selectedButtons(Range::Residents)) {
        // Negative tags stand for no resident and must not get into the filter.
        if (b->tag() < 0)
            continue;
        residents << b->tag();
        kbzByResident.insert(b->tag(), b->hint());
    }
    QStringList shifts;
    // Goes through all shift buttons because the two kinds show their state differently: the
    // select-all button by being down, the others by their colour.
    for (int i = 0; i < grids.counter(Range::Shifts); ++i) {
        const grids::ui::GridButton *b = grids.button(Range::Shifts, i);
        // "alle" included: its caption matches no row.
        if (b && !b->caption().isEmpty() && (b->isSelectAll() ? b->isDown() : b->color() == grids::colors::selected))
            shifts << b->caption();
    }
    // Read once, so that filter, overdue reference and date code agree even if midnight passes
    // during loading.
    const QDate today = Clock::instance().today();
    bool loaded = false;
    {
        shell::ProgressWindow reading(QStringLiteral(" ermittle Daten."), 0, 0, false, QString(), window());
        reading.start();
        // The lookup gives the catalogue the KBZ of a resident from the selected buttons; a number
        // not among them yields an empty string.
        loaded = m_catalogue.load(ResidentCatalogue::filterFor(residents, shifts, today),
                                  [&kbzByResident](int intnr) { return kbzByResident.value(intnr); });
        reading.close();
    }
    if (!loaded)
        return false;
    grids.setOverdueReference(today);
    grids.beginGrid(Range::PlannedServices, workArea(2));
    // Packs the date into one number that sorts by day: 7 March 2024 gives 20240000 + 300 + 7 =
    // 20240307.
    const int dateCode = today.year() * 10000 + today.month() * 100 + today.day();
    int lastResident = -1;
    bool first = true;
    const QList<ResidentServiceButton> buttons = m_catalogue.buttons();
    shell::ProgressWindow building(QString(), 0, int(buttons.size()), false, QString(), window());
    building.start();
    for (const ResidentServiceButton &b : buttons) {
        // A new group starts where the resident changes, never before the first button. Residents
        // 5, 5, 8 give one break, before 8; this relies on the rows of a resident lying together.
        if (!first && b.bnr != lastResident)
            grids.groupBreak();
        first = false;
        lastResident = b.bnr;
        // Has to precede addItem(), as the codes are meant for the next button.
        grids.setNextCodes(b.shiftCode, dateCode, b.hasInfo);
        grids.addItem(Range::PlannedServices, workArea(2), QString::number(b.key), b.label, b.label);
        building.step();
    }
    building.close();
    return grids.finishGrid(Range::PlannedServices);
}

void ResidentCataloguePage::BTRLstKatStepNextBTNClick()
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
        if (!m_env.grids->OneShiftIsSelected()) {
            m_env.messages->info(QStringLiteral("Bitte wählen Sie mindestens eine Schicht aus."));
            return;
        }
        // Unlike a missing resident or shift, an empty result does not hold the user back: the
        // message appears and the last step is shown anyway.
        if (!GenBTRLeistKatSelectButtons())
            m_env.messages->info(noServicesText());
        showStepNumber(2);
        break;
    default:
        break;
    }
}

void ResidentCataloguePage::BTRLstKatStepBackBTNClick()
{
    // Only the service buttons are dropped, so the earlier selections are still there for another
    // try.
    if (step() == 2)
        m_env.grids->freeRange(Range::PlannedServices);
    if (step() > 0)
        showStepNumber(step() - 1);
}

void ResidentCataloguePage::closeTables()
{
    m_env.records->close();
    m_catalogue.close();
    // The copies of catalogue and options and the price table of the sign-off: the
    // next services page reads what the main program has changed meanwhile.
    if (m_env.catalogue)
        m_env.catalogue->close();
    m_env.residents->forgetCurrent();
}

// Returns true when the page is done and false when the selection has started again. With nothing
// selected, or the work table not open, saving is skipped but the rest runs the same.
bool ResidentCataloguePage::finish()
{
    QList<int> keys;
    for (const grids::ui::GridButton *b : m_env.grids->selectedButtons(Range::PlannedServices))
        if (b->tag() >= 0)
            keys << b->tag();
    if (!keys.isEmpty() && m_catalogue.work().isOpen()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_env.records->SaveLstByBTRKatalog(m_catalogue.work(), keys);
        // Override cursors are stacked in Qt, so each one set needs exactly one restore.
        QApplication::restoreOverrideCursor();
    }
    m_env.grids->FreeWorkPlaces(true, false, false, true, true, false, false);
    if (m_env.useContinueQuestion && m_env.useContinueQuestion()
        && m_env.messages->question(continueQuestionText(), shell::ResultNo, kMessageMs) == shell::ResultYes) {
        // On this path the tables are not closed, and the result of startSelection() does not
        // matter.
        startSelection();
        return false;
    }
    closeTables();
    return true;
}

void ResidentCataloguePage::cancel()
{
    m_env.grids->FreeWorkPlaces(true, false, false, true, true, false, false);
    closeTables();
}

bool ResidentCataloguePage::InfoBTNClick()
{
    TLstgInfoScreen::Setup setup = m_env.infoSetup ? m_env.infoSetup() : TLstgInfoScreen::Setup{};
    // Set after infoSetup() has run, so it replaces whatever field name came from there.
    setup.kbzField = QStringLiteral("BKBZ");
    return showSelectedServiceInfo(m_env.grids, m_catalogue.work(), setup, this);
}

} // namespace trovix::services::ui
