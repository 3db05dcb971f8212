#pragma once

#include "protocols/protocolframe.h"
#include "protocols/protocolgrid.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

#include <functional>
#include <optional>

namespace trovix::protocols {

// An approved protective measure of PD_Fixi, as the approval dialog offers it.
struct Approval {
    data::Value intnr;
    QDate datum;
    QString art;
    data::Value zeit;           // start, as stored
    data::Value bis;            // end, as stored
    data::Value grund;          // reason, rich text as stored
    QString genehmigtDurch;
    QString genehmigungsArt;
    bool grey = false;          // expired: before today, or today and its end has passed
};

// The approval dialog "Auswahl Genehmigung selbstschützende Maßnahme..." (TSelFixMassnahme)
// without its window.
class SelFixMassnahme {
public:
    static QString caption() { return QStringLiteral("Auswahl Genehmigung selbstschützende Maßnahme..."); }
    static QString hint() { return QStringLiteral("Bitte wählen Sie eine Maßnahme aus."); }
    static QString fileName() { return QStringLiteral("PD_Fixi.DB"); }

    // FormActivate: the resident's valid approvals from on or before today; false when
    // PD_Fixi.DB is missing (the dialog closes at once) or cannot be read.
    bool FormActivate(data::DatabaseSession &session, int resident, const QDateTime &now, QString *message = nullptr);
    const QList<Approval> &approvals() const { return m_approvals; }
    // DBGrid1GetCellColor
    bool rowGrey(qsizetype row) const { return row >= 0 && row < m_approvals.size() && m_approvals.at(row).grey; }

    qsizetype current() const { return m_current; }
    bool select(qsizetype row);
    void FirstBTNClick() { select(0); }
    void PrevBTNClick() { select(m_current - 1); }
    void NextBTNClick() { select(m_current + 1); }
    void LastBTNClick() { select(m_approvals.size() - 1); }
    // BitBtn1Click ("Fertig", double click): the chosen approval, when one with a number
    // is selected. BitBtn2Click ("Abbruch") returns nothing.
    std::optional<Approval> BitBtn1Click() const;

private:
    QList<Approval> m_approvals;
    qsizetype m_current = -1;
};

// "Verlauf selbstschützende Maßnahme" (PD_FixBericht): the course of an approved
// protective measure. An entry comes into being only through "Neu" and the choice of an
// approval, whose data it copies.
class RestraintCourse {
public:
    struct Environment {
        FrameEnvironment frame;
        // The approval dialog: shown modally over the approvals read, the chosen one or
        // nothing ("Abbruch", closed at logout). Not called when PD_Fixi.DB is missing.
        std::function<std::optional<Approval>(SelFixMassnahme &dialog)> chooseApproval;
        // The colour dialog: the colour it returns for the current one.
        std::function<int(int current)> chooseColour;
    };

    static QString fileName() { return QStringLiteral("PD_FixBericht.DB"); }
    static QList<GridColumn> gridColumns();
    static ProtocolDescription description();
    // The course entry's copy of an approval.
    static FieldValues copiedFrom(const Approval &approval);

    explicit RestraintCourse(Environment environment);

    ProtocolFrame &frame() { return m_frame; }
    const ProtocolFrame &frame() const { return m_frame; }
    bool MoreBTN5Click(int rightLevel) { return m_frame.open(rightLevel); }
    // "Neu": the pending-changes question, then the approval dialog; true when an entry
    // was appended.
    bool NewBTNClick() { return m_frame.NewBTNClick(); }

    // FixSignalFarbBTNClick: only while the short description is editable; a colour other
    // than the stored one goes into the record (not yet written).
    bool FixSignalFarbBTNClick();
    // JvDBStatusLabel2GetRecNo: the signal panel (white when empty), the signal-colour
    // button and its label by the own-record rule.
    QColor signalPanelColour() const;
    bool signalButtonEnabled() const { return m_frame.state().dropDownsEnabled; }
    bool signalLabelEnabled() const { return signalButtonEnabled(); }

    QList<GridRow> gridRows(qsizetype from, qsizetype count)
    {
        return protocols::gridRows(m_frame, gridColumns(), from, count);
    }

private:
    std::optional<FieldValues> chooseApproval(ProtocolFrame &frame);

    Environment m_env;
    ProtocolFrame m_frame;
};

} // namespace trovix::protocols
