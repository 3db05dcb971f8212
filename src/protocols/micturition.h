#pragma once

#include "protocols/protocolframe.h"
#include "protocols/protocolgrid.h"

#include <QString>
#include <QStringList>

namespace trovix::protocols {

// "Miktionsprotokoll" (PD_Miktion): voiding periods, amounts and continence aids.
class Micturition {
public:
    static QString fileName() { return QStringLiteral("PD_Miktion.DB"); }
    static QList<GridColumn> gridColumns();
    static ProtocolDescription description();
    // MiktionTABBeforePost: an end time keeps its hour and minute, seconds and
    // milliseconds zero, like the time stamps.
    static bool MiktionTABBeforePost(ProtocolFrame &frame);

    explicit Micturition(FrameEnvironment environment) : m_frame(std::move(environment), description()) {}

    ProtocolFrame &frame() { return m_frame; }
    const ProtocolFrame &frame() const { return m_frame; }
    bool MoreBTN2Click(int rightLevel) { return m_frame.open(rightLevel); }

    // No own-record rule on this page: the drop-downs (RzBitBtn5..8) open their combo
    // while it is editable.
    bool dropDownAllowed(const QString &field) const { return m_frame.hasRecord() && m_frame.editableField(field); }
    // Mikt_VonMouseDown: the time editor for VON and BIS while the amounts are editable;
    // the two time labels take the look of the amount field TM.
    bool timeEditorAllowed() const { return dropDownAllowed(QStringLiteral("TM")); }
    bool timeLabelsReadOnly() const { return !timeEditorAllowed(); }

    QList<GridRow> gridRows(qsizetype from, qsizetype count)
    {
        return protocols::gridRows(m_frame, gridColumns(), from, count);
    }

private:
    ProtocolFrame m_frame;
};

} // namespace trovix::protocols
