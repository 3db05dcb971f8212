#pragma once

#include "protocols/protocolframe.h"
#include "protocols/protocolgrid.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace trovix::protocols {

// The three protocols of the page "Bewegungsf./Hygiene/Stuhlg." (`UniProtSheet`).
enum class UniKind { A, B, C };
// "A", "B" or "C" (any case); nothing for another letter.
std::optional<UniKind> uniKindOf(const QString &range);

// What the layout engine sets for a kind: the page takes titles, bindings, visibility,
// sizes and the grid from here.
struct UniProtLayout {
    UniKind kind = UniKind::A;
    QString title;              // title and log name
    QString opener;             // PgmBTN11Click, MoreBTN1Click, MoreBTN3Click
    QString programCode;
    QString fileName;
    QString component;          // UniProtTAB or StuhlTAB
    QStringList indexFields;
    QString label3;             // ProtLabel3
    QString comboField;         // bound to ProtEdit3
    int comboTag = 0;           // its design number: the selection list CBO<tag>.CBO
    QStringList comboItems;     // built-in items
    QString timeFromField;      // ProtEdit1
    QString timeToField;        // ProtEdit2; empty for "C", hidden with ProtLabel2
    QString remarkControl;      // ProtMemo or ProtEdit4
    QString remarkField;
    bool remarkIsRichText = false;
    int panelHeight = 0;        // entry panel
    int comboLeft = 0;          // combo and its label
    QString grid;               // ProtGridAB or ProtGridC
    QList<GridColumn> columns;  // without the row indicator
    QStringList hiddenControls; // of this page's controls, those the kind hides
};

UniProtLayout uniProtLayout(UniKind kind);
// The kind as the protocol frame sees it.
ProtocolDescription uniProtDescription(UniKind kind);

// The universal protocol page: the layout engine and the two tables, each on the
// protocol frame. Only the shown kind's table is open.
class UniversalProtocol {
public:
    explicit UniversalProtocol(FrameEnvironment environment);
    ~UniversalProtocol();

    // PgmBTN11Click ("A"), MoreBTN1Click ("B"), MoreBTN3Click ("C"). A record left
    // unsaved in the other kind's table is written first; false (the page stays as it
    // was) when it cannot be, when the letter is no kind, or when the frame's opening
    // is refused.
    bool SetUniProtLayout(const QString &range, int rightLevel);
    bool PgmBTN11Click(int rightLevel) { return SetUniProtLayout(QStringLiteral("A"), rightLevel); }
    bool MoreBTN1Click(int rightLevel) { return SetUniProtLayout(QStringLiteral("B"), rightLevel); }
    bool MoreBTN3Click(int rightLevel) { return SetUniProtLayout(QStringLiteral("C"), rightLevel); }

    std::optional<UniKind> kind() const { return m_kind; }
    const UniProtLayout &layout() const { return m_layout; }
    // The frame of the shown kind (UniProtTAB or StuhlTAB); null before the first layout.
    ProtocolFrame *frame() const;
    // Each kind keeps its frame for the page's life, so that the page's controls can be
    // bound to the kind's frame before it opens.
    ProtocolFrame *frameOf(UniKind kind) const { return m_frames[int(kind)].get(); }
    // UniProtTAB: the frame of the movement or hygiene kind shown last.
    ProtocolFrame *uniProtTab() const { return frameOf(m_lastUniKind); }
    ProtocolFrame *stuhlTab() const { return frameOf(UniKind::C); }

    // The field a data-aware control of the page is bound to for the kind; empty for a
    // control the kind leaves unbound (ProtEdit2 and ProtMemo for "C").
    QString fieldOf(const QString &control) const;
    bool controlVisible(const QString &control) const;

    // Bottom bar and navigation over whichever of the two tables is open.
    bool NewBTNClick();
    bool OKBtnClick();
    bool CancelBTNClick();
    bool residentChanged();
    bool MoveTable(const QString &command);

    // DBStatusLabel3GetRecNo: ProtDownBTN follows the own-record rule; the two time
    // labels look read-only while it is disabled.
    bool dropDownEnabled() const;
    bool timeLabelsReadOnly() const { return !dropDownEnabled(); }
    // Entry aids: the time editor for a time label and the combo only while the combo
    // is editable; the touch keyboard for ProtEdit4 while it is.
    bool timeEditorAllowed() const;
    bool comboAllowed() const;
    bool keyboardAllowed() const;

    // The kind's combo items (the selection list when the client has one).
    QStringList comboItems() const;
    // ProtGridABGetDisplText / ProtGridCGetDisplText and GetCellColor for the rows.
    QList<GridRow> gridRows(qsizetype from, qsizetype count);

private:
    FrameEnvironment m_env;
    std::optional<UniKind> m_kind;
    UniProtLayout m_layout;
    std::unique_ptr<ProtocolFrame> m_frames[3];
    UniKind m_lastUniKind = UniKind::A;
    QList<ProtocolFrame *> frames() const;
};

} // namespace trovix::protocols
