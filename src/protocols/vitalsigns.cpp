/*
 * Runs the vital-signs program around one ProtocolFrame: opening, changing inner pages, closing,
 * and the summary of latest values. Entering the summary posts the pending record first, then
 * fills the latest-values table from the frame's table and derives the trend marks from both. The
 * demand estimate reads that filled table, so it depends on the summary having been built. Both
 * ways of leaving close the latest-values table before the frame.
 */
#include "protocols/vitalsigns.h"

#include "data/memtable.h"
#include "data/session.h"
#include "protocols/vitalrecord.h"
#include "shell/settings/clientsettings.h"

#include <algorithm>
#include <cmath>

namespace trovix::protocols {

namespace {

constexpr int kTrackBarMax = 250;

} // namespace

VitalSigns::VitalSigns(FrameEnvironment environment)
    : m_frame(std::move(environment), vital::description()), m_ownLatest(std::make_shared<data::MemTable>())
{
}

VitalSigns::~VitalSigns() = default;

// With a session the table is the session's work table of that name; otherwise the object's own
// one serves. Going through this function keeps the summary, the estimate and the closing on the
// same table.
std::shared_ptr<data::MemTable> VitalSigns::latestTable() const
{
    if (data::DatabaseSession *session = m_frame.environment().session)
        return session->workTable(latestVitalsTableName());
    return m_ownLatest;
}

const data::MemTable &VitalSigns::latest() const
{
    return *latestTable();
}

QString VitalSigns::programName(VitalPage page)
{
    switch (page) {
    case VitalPage::Values1: return QStringLiteral("Vitalwerte (1)");
    case VitalPage::Values2: return QStringLiteral("Vitalwerte (2)");
    case VitalPage::Summary: return QStringLiteral("Vitalwerte - letzte Werte");
    }
    return {};
}

QString VitalSigns::programCode(VitalPage page)
{
    switch (page) {
    case VitalPage::Values1: return QStringLiteral("0015");
    case VitalPage::Values2: return QStringLiteral("0016");
    case VitalPage::Summary: return QStringLiteral("0017");
    }
    return {};
}

QString VitalSigns::innerPageCaption(VitalPage page) const
{
    if (page != VitalPage::Summary)
        return programName(page);
    return m_frame.energyVisible() ? QStringLiteral("letzte Werte/Energie- u. Flüssigkeitsbedarf")
                                   : QStringLiteral("letzte Werte");
}

bool VitalSigns::PgmBTN14Click(int rightLevel)
{
    // A refused opening leaves page, estimate and trend marks as they were.
    if (!m_frame.open(rightLevel))
        return false;
    m_page = VitalPage::Values1;
    resetDemand();
    m_marks.clear();
    return true;
}

bool VitalSigns::VitalPageControlChange(VitalPage page)
{
    if (!m_frame.isOpen())
        return false;
    // Posting comes before m_page changes: the summary then includes the record just entered, and
    // a failed post leaves the old page in place.
    if (page == VitalPage::Summary && !m_frame.post())
        return false;
    m_page = page;
    if (FramePageHost *host = m_frame.environment().host; host && host->isOpen(m_frame.description().page))
        host->setHelp({programName(page), programCode(page)});
    if (page == VitalPage::Summary)
        rebuildSummary();
    else
        m_frame.UniAfterScroll();
    return true;
}

void VitalSigns::rebuildSummary()
{
    const std::shared_ptr<data::MemTable> latest = latestTable();
    // Stands in as the source when the frame's table is not open, so the steps below need no case
    // of their own. The cast gives both branches one reference type.
    data::MemTable closed;
    data::Dataset &vital = m_frame.tableOpen() ? *m_frame.table() : static_cast<data::Dataset &>(closed);
    // The order matters: SetTrendValues works on the latest values that this call has just filled.
    BuildLatestVitals(vital, *latest);
    m_marks = SetTrendValues(vital, *latest);
}

void VitalSigns::resetDemand()
{
    m_activity.reset();
    m_hintVisible = false;
    m_hint.clear();
    m_energy = m_fluid = QStringLiteral("?");
    m_figures.reset();
}

LatestSign VitalSigns::latestSign(const QString &prefix) const
{
    return protocols::latestSign(*latestTable(), prefix);
}

void VitalSigns::Vital_RG2Click(Activity activity)
{
    // Clearing first means a refusal cannot leave the figures of an earlier choice beside the new
    // hint; they show "?" instead. The chosen activity stays set even then.
    resetDemand();
    m_activity = activity;
    const residents::CurrentResident r =
        m_frame.environment().resident ? m_frame.environment().resident() : residents::CurrentResident();
    const DemandInput input = demandInput(*latestTable(), {r.geschlecht, r.aktAlter});
    const QString refusal = demandRefusal(input, m_frame.environment().client);
    // The weight is converted only after the checks have passed.
    if (!refusal.isEmpty()) {
        m_hint = refusal;
        m_hintVisible = true;
        return;
    }
    m_figures = demandFigures(r.geschlecht, input.weight.toDouble(), activity);
    m_energy = energyText(m_figures->energy);
    m_fluid = fluidText(m_figures->fluid);
}

bool VitalSigns::OKBtnClick()
{
    // A failed post stops here with the latest values still open, so the program can go on.
    // CancelBTNClick closes without this step.
    if (!m_frame.post())
        return false;
    latestTable()->close();
    return m_frame.PostPendingAndClose();
}

bool VitalSigns::CancelBTNClick()
{
    latestTable()->close();
    return m_frame.CancelBTNClick();
}

bool VitalSigns::residentChanged()
{
    // The frame moves first, so that the summary is rebuilt from its table afterwards. The rebuild
    // does not depend on the returned result.
    const bool moved = m_frame.residentChanged();
    if (m_page == VitalPage::Summary) {
        resetDemand();
        rebuildSummary();
    }
    return moved;
}

bool VitalSigns::trackBarMoved(const QString &field, int position)
{
    if (!m_frame.tableOpen() || !m_frame.editableField(field))
        return false;
    // Positions outside the bar are pulled to its ends: 300 is entered as "250".
    return m_frame.setText(field, QString::number(std::clamp(position, 0, kTrackBarMax)));
}

int VitalSigns::trackBarPosition(const data::Value &value)
{
    if (data::isNull(value))
        return 0;
    // The bar shows whole numbers within its limits: 120.6 gives 121, 300 gives 250, and an empty
    // value rests at 0.
    return std::clamp(int(std::lround(value.toDouble())), 0, kTrackBarMax);
}

QString VitalSigns::bloodSugarLabel() const
{
    return vital::bloodSugarLabel(m_frame.environment().client);
}

QString VitalSigns::urineSugarLabel() const
{
    return vital::urineSugarLabel(m_frame.environment().client);
}

} // namespace trovix::protocols
