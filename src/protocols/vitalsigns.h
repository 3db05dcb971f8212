#pragma once

#include "protocols/latestvitals.h"
#include "protocols/protocolframe.h"
#include "protocols/vitaldemand.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace trovix::data {
class MemTable;
}

namespace trovix::protocols {

// The three inner pages of "Vitalwerte".
enum class VitalPage { Values1, Values2, Summary };

// The vital-signs program: the protocol frame on PD_Vital, its inner pages, and the
// summary of the latest values with their trend marks and the demand estimate.
class VitalSigns {
public:
    explicit VitalSigns(FrameEnvironment environment);
    ~VitalSigns();

    ProtocolFrame &frame() { return m_frame; }
    const ProtocolFrame &frame() const { return m_frame; }

    // "Vitalwerte": the frame's opening on the first inner page.
    bool PgmBTN14Click(int rightLevel);
    // Another inner page. The summary needs the pending record written first; false
    // (the page stays) when it cannot be.
    bool VitalPageControlChange(VitalPage page);
    VitalPage innerPage() const { return m_page; }
    static QString programName(VitalPage page);
    static QString programCode(VitalPage page);
    QString innerPageCaption(VitalPage page) const;
    // The bottom bar (new, cancel, message) shows on the entry pages only.
    bool bottomBarShown() const { return m_page != VitalPage::Summary; }

    // "Fertig" and "Abbruch": the latest values are dropped first.
    bool OKBtnClick();
    bool CancelBTNClick();
    bool residentChanged();

    // A blood-pressure track bar (0..250) moved: its position goes into the field as
    // if typed, while the table is open and the field editable.
    bool trackBarMoved(const QString &field, int position);
    static int trackBarPosition(const data::Value &value);

    QString bloodSugarLabel() const;
    QString urineSugarLabel() const;

    // --- the summary page ---------------------------------------------------------------
    const data::MemTable &latest() const;
    LatestSign latestSign(const QString &prefix) const;
    const QList<TrendMark> &trendMarks() const { return m_marks; }
    // An activity chosen (`Vital_RG2Click`): the checks, then both figures.
    void Vital_RG2Click(Activity activity);
    std::optional<Activity> activity() const { return m_activity; }
    bool hintVisible() const { return m_hintVisible; }
    QString hintText() const { return m_hint; }
    QString energyLabel() const { return m_energy; }
    QString fluidLabel() const { return m_fluid; }
    std::optional<DemandFigures> figures() const { return m_figures; }

private:
    void rebuildSummary();
    void resetDemand();
    std::shared_ptr<data::MemTable> latestTable() const;

    ProtocolFrame m_frame;
    VitalPage m_page = VitalPage::Values1;
    std::shared_ptr<data::MemTable> m_ownLatest;    // without a session
    QList<TrendMark> m_marks;
    std::optional<Activity> m_activity;
    bool m_hintVisible = false;
    QString m_hint;
    QString m_energy = QStringLiteral("?");
    QString m_fluid = QStringLiteral("?");
    std::optional<DemandFigures> m_figures;
};

} // namespace trovix::protocols
