#pragma once

#include "protocols/ui/protocolpage.h"
#include "protocols/uniprot.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTextEdit;

namespace trovix::protocols::ui {

class ProtocolGridView;

// "Bewegungsf./Hygiene/Stuhlg." (`UniProtSheet`): one page for the movement ("A"),
// hygiene ("B") and stool ("C") protocols. The kind re-labels the page's controls,
// binds them to the kind's table and fields, shows or hides the time-to field and swaps
// the rich-text remark for the one-line remark, and shows the kind's grid.
class UniProtPage : public ProtocolPage {
    Q_OBJECT

public:
    // The page's logic, for what a subsystem above it adds (the send button).
    UniversalProtocol &logic() const { return m_uni; }
    UniProtPage(UniversalProtocol &uni, ProtocolBinding::Environment environment, QWidget *parent = nullptr);

    // PgmBTN11Click ("A"), MoreBTN1Click ("B"), MoreBTN3Click ("C").
    bool openKind(const QString &range, int rightLevel);
    // The kind shown last ("A" at first).
    bool open(int rightLevel) override;
    bool finish() override;
    void cancel() override;
    void residentChanged() override;

    // The panel in two rows, where the kind's own height leaves the grid no room.
    bool compact() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildTopPanel();
    // SetUniProtLayout on the widgets: labels, bindings, visibility, sizes, grid.
    void SetUniProtLayout(UniKind kind);
    // UniProtTopPanelResize: the controls at the places the kind gives them.
    void placeTopPanel();
    int panelHeight() const;
    void showStatus();

    UniversalProtocol &m_uni;
    UniKind m_kind = UniKind::A;
    QWidget *m_panel = nullptr;
    QLabel *m_label1 = nullptr;
    QLineEdit *m_edit1 = nullptr;
    QLabel *m_label2 = nullptr;
    QLineEdit *m_edit2 = nullptr;
    QLabel *m_label3 = nullptr;
    QComboBox *m_combo = nullptr;
    QWidget *m_down = nullptr;
    QLabel *m_memoLabel = nullptr;
    QTextEdit *m_memo = nullptr;
    QLineEdit *m_edit4 = nullptr;
    QLabel *m_dayLabel = nullptr;
    QLabel *m_day = nullptr;
    QLabel *m_userLabel = nullptr;
    QLabel *m_user = nullptr;
    ProtocolGridView *m_gridAB = nullptr;
    ProtocolGridView *m_gridC = nullptr;
};

} // namespace trovix::protocols::ui
