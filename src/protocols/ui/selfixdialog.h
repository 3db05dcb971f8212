#pragma once

#include "protocols/restraint.h"
#include "shell/ui/frameddialog.h"

#include <optional>

class QPushButton;
class QTableWidget;

namespace trovix::shell {
class DialogCloseWatcher;
}

namespace trovix::protocols::ui {

// "Auswahl Genehmigung selbstschützende Maßnahme..." (TSelFixMassnahme): the resident's
// approvals of today and before, expired ones in grey, one to choose with "Fertig" or a
// double touch. With no approval to offer it closes at once; at logout it closes through
// the dialog close signal.
class TSelFixMassnahme : public shell::ui::FramedDialog {
    Q_OBJECT

public:
    // The list's background of an expired approval.
    static QColor greyRowColour() { return QColor(0xC8, 0xC8, 0xC8); }

    TSelFixMassnahme(SelFixMassnahme &approvals, const QString &settingsFolder, QWidget *parent = nullptr);

    QTableWidget *grid() const { return m_grid; }
    // The chosen approval after "Fertig"; nothing after "Abbruch", without approvals or
    // at logout.
    std::optional<Approval> run();

private:
    void fill();
    void showCurrent();
    void move(const std::function<void()> &step);

    SelFixMassnahme &m_approvals;
    QTableWidget *m_grid = nullptr;
    QPushButton *m_first = nullptr;
    QPushButton *m_prior = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_last = nullptr;
    shell::DialogCloseWatcher *m_watcher = nullptr;
};

} // namespace trovix::protocols::ui
