/*
 * Keeps one protocol frame per mode and lets m_mode decide which of them the page works on.
 * Switching goes through open(), which writes and closes the other frame before the mode changes.
 * Reading controls, editing the body and filling the grid then follow the same mode.
 */
#include "reports/reportpage.h"

namespace trovix::reports {

using protocols::ProtocolFrame;

// The records keep references to the frames. The class declares the frames first, so they are
// built before the records and destroyed after them; the members must stay in that order.
ReportPage::ReportPage(protocols::FrameEnvironment environment, ReportDialogs dialogs)
    : m_reportFrame(std::make_unique<ProtocolFrame>(environment, reportDescription())),
      m_handoverFrame(std::make_unique<ProtocolFrame>(environment, handoverDescription())),
      m_report(std::make_unique<ReportRecord>(*m_reportFrame, std::move(dialogs))),
      m_handoverBody(std::make_unique<ReportRecord>(*m_handoverFrame, ReportDialogs()))
{
}

ReportPage::~ReportPage() = default;

ProtocolFrame &ReportPage::frame()
{
    return m_mode == ReportMode::Reports ? *m_reportFrame : *m_handoverFrame;
}

const ProtocolFrame &ReportPage::frame() const
{
    return m_mode == ReportMode::Reports ? *m_reportFrame : *m_handoverFrame;
}

bool ReportPage::open(ReportMode mode, int rightLevel)
{
    // One mode at a time: what the other left unsaved is written first, or the page
    // stays as it is.
    ProtocolFrame &other = mode == ReportMode::Reports ? *m_handoverFrame : *m_reportFrame;
    if (other.isOpen()) {
        if (!other.post())
            return false;
        other.close();
    }
    // The mode is set before opening because frame() picks the frame by it.
    m_mode = mode;
    return frame().open(rightLevel);
}

void ReportPage::close()
{
    m_reportFrame->close();
    m_handoverFrame->close();
}

ReportControls ReportPage::controls() const
{
    if (m_mode == ReportMode::Reports)
        return m_report->controls();
    return noteControls(*m_handoverFrame);
}

bool ReportPage::bodyEditable() const
{
    return m_mode == ReportMode::Reports ? m_report->bodyEditable() : m_handoverBody->bodyEditable();
}

bool ReportPage::setBody(const richtext::Document &edited)
{
    return m_mode == ReportMode::Reports ? m_report->setBody(edited) : m_handoverBody->setBody(edited);
}

bool ReportPage::moveToKey(const data::Value &key)
{
    ProtocolFrame &f = frame();
    // post() comes last, so a null key or a closed table writes nothing.
    if (data::isNull(key) || !f.tableOpen() || !f.post())
        return false;
    // Rows are counted by hand from 0: a key first met in the third row visited leaves found at 2,
    // and later matches do not change it.
    qsizetype row = -1;
    qsizetype found = -1;
    f.visitRows(0, f.table()->recordCount(), [&](const data::Dataset &t) {
        ++row;
        if (found < 0 && !t.fields().isEmpty() && t.value(0) == key)
            found = row;
    });
    return found >= 0 && f.moveToRow(found);
}

QList<protocols::GridRow> ReportPage::gridRows(qsizetype from, qsizetype count)
{
    return reportGridRows(frame(), gridColumnsOf(m_mode), from, count);
}

} // namespace trovix::reports
