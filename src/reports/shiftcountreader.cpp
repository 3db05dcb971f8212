/*
 * Counts a station's unread messages per shift on a background thread and formats the counts for
 * display. ShiftCountReader::start launches a thread that calls readShiftCounts, which sets up a
 * database session of its own, loads the station and counts its inbox. The result goes into a
 * mutex-guarded state owned jointly by reader and thread, from which take() hands it out once.
 */
#include "reports/shiftcountreader.h"

#include "data/session.h"
#include "reports/inboxcheck.h"
#include "reports/messagetables.h"
#include "reports/recipients.h"
#include "shell/settings/installationsettings.h"
#include "stations/stations.h"

#include <mutex>
#include <thread>

namespace trovix::reports {

ShiftCounts readShiftCounts(const ShiftCountSource &source)
{
    ShiftCounts out;
    data::DatabaseSession session;
    session.setProgramFolder(source.programFolder);
    session.setWorkFolder(source.workFolder);
    const shell::InstallationSettings installation = shell::InstallationSettings::read(source.programFolder);
    session.setPassword(installation.tablePassword);
    session.setLockWait(installation.lockWaitMs);
    if (session.initialise() != data::DatabaseSession::InitResult::Ready || !session.setClient(source.clientNumber))
        return out;
    stations::Station station;
    if (!station.LoadStationRecord(session, source.stationNumber))
        return out;
    const QStringList shifts = usedShiftNames(station);
    QString error;
    bool opened = false;
    session.lookup(
        data::DatabaseSession::Folder::Client, msgtables::inboxFile(),
        [&](data::PxTable &inbox) {
            out.perShift = countUnreadPerShift(inbox, shifts, &error);
            opened = true;
        },
        &error, msgtables::inboxFile(), data::DatabaseSession::Access::ReadOnly);
    // The callback can run and still leave an error, so both are tested; partial counts are then
    // dropped rather than shown.
    out.read = opened && error.isEmpty();
    if (!out.read)
        out.perShift.clear();
    session.closeAll();
    return out;
}

QString idleCountsText(const ShiftCounts &counts)
{
    if (!counts.read || counts.perShift.isEmpty())
        return {};
    QStringList parts;
    // Früh with 3 and Spät with 0 give "Früh: 3   Spät: 0" below the heading line.
    for (const auto &[shift, count] : counts.perShift)
        parts << QStringLiteral("%1:\u00A0%2").arg(shift).arg(count);   // a shift and its count stay together
    return QStringLiteral("Ungelesene Nachrichten an die Schichten\n") + parts.join(QStringLiteral("   "));
}

struct ShiftCountReader::Shared {
    std::mutex mutex;
    bool busy = false;
    std::optional<ShiftCounts> result;
};

ShiftCountReader::ShiftCountReader() : m_shared(std::make_shared<Shared>()) {}

// A thread still waiting on a share keeps its own hold on the shared state and ends
// on its own; the terminal does not wait for it.
ShiftCountReader::~ShiftCountReader() = default;

bool ShiftCountReader::start(const ShiftCountSource &source)
{
    {
        std::lock_guard lock(m_shared->mutex);
        // Test and set share one lock, so two callers cannot both start a read.
        if (m_shared->busy)
            return false;
        m_shared->busy = true;
        m_shared->result.reset();
    }
    // State and source are captured by value because the detached thread can outlive both the
    // reader and the caller's source.
    std::thread([shared = m_shared, source] {
        // The slow read runs before the lock is taken, so busy() and take() do not wait for it.
        ShiftCounts counts = readShiftCounts(source);
        std::lock_guard lock(shared->mutex);
        shared->result = std::move(counts);
        shared->busy = false;
    }).detach();
    return true;
}

bool ShiftCountReader::busy() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->busy;
}

std::optional<ShiftCounts> ShiftCountReader::take()
{
    std::lock_guard lock(m_shared->mutex);
    std::optional<ShiftCounts> out = std::move(m_shared->result);
    // A moved-from optional still holds a value; without the reset a second take() would return a
    // leftover.
    m_shared->result.reset();
    return out;
}

} // namespace trovix::reports
