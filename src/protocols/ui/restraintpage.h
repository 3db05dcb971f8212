#pragma once

#include "protocols/restraint.h"
#include "protocols/ui/protocolpage.h"

class QLabel;
class QPushButton;
class QTextEdit;

namespace trovix::protocols::ui {

class ProtocolHistoryPage;

// "Verlauf selbstschützende Maßnahme" (`FixVerlaufSheet`) with its history tab: the
// course of an approved protective measure. "Neu" lets the nurse choose the approval
// (the installer's dialog); its data are shown beside the course entry, read only.
class RestraintPage : public ProtocolPage {
    Q_OBJECT

public:
    // The page's logic, for what a subsystem above it adds (the send button).
    RestraintCourse &logic() const { return m_course; }
    RestraintPage(RestraintCourse &course, ProtocolBinding::Environment environment, QWidget *parent = nullptr);

    ProtocolHistoryPage *history() const { return m_history; }
    bool open(int rightLevel) override;
    // FixSignalFarbBTNClick: the colour dialog for the entry's signal colour.
    bool FixSignalFarbBTNClick();

private:
    QWidget *buildCourse();
    QWidget *buildApproval();
    void showExtras();

    RestraintCourse &m_course;
    ProtocolHistoryPage *m_history = nullptr;
    QLabel *m_signalLabel = nullptr;
    QLabel *m_signalPanel = nullptr;
    QPushButton *m_signalButton = nullptr;
    QTextEdit *m_reason = nullptr;
};

} // namespace trovix::protocols::ui
