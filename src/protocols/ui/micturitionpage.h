#pragma once

#include "protocols/micturition.h"
#include "protocols/ui/protocolpage.h"

class QLineEdit;

namespace trovix::protocols::ui {

class ProtocolHistoryPage;

// "Miktionsprotokoll" (`Mikt_ErfassTAB`) with its history tab: voiding periods, amounts
// and continence aids. Its drop-downs follow the edit guard alone; the two times look
// read-only when the amounts are.
class MicturitionPage : public ProtocolPage {
    Q_OBJECT

public:
    // The page's logic, for what a subsystem above it adds (the send button).
    Micturition &logic() const { return m_micturition; }
    MicturitionPage(Micturition &micturition, ProtocolBinding::Environment environment, QWidget *parent = nullptr);

    ProtocolHistoryPage *history() const { return m_history; }
    bool open(int rightLevel) override;

private:
    QWidget *buildFields();
    void showExtras();

    Micturition &m_micturition;
    ProtocolHistoryPage *m_history = nullptr;
    QLineEdit *m_from = nullptr;
    QLineEdit *m_to = nullptr;
};

} // namespace trovix::protocols::ui
