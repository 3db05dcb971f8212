#pragma once

#include "residents/residentlist.h"

#include "shell/ui/frameddialog.h"

#include <QDialog>

class QTableWidget;

namespace trovix::shell {
class DialogCloseWatcher;
struct ClientSettings;
} // namespace trovix::shell

namespace trovix::residents::ui {

// "Auswahl des Betreuten...": the resident list as a table with the markers; "Fertig"
// takes the chosen row as current resident unless the absence rule refuses him.
class TSelBTR : public shell::ui::FramedDialog {
    Q_OBJECT

public:
    enum Result { Chosen = 1, Cancelled = 2, NoList = -1 };

    TSelBTR(ResidentList &list, const shell::ClientSettings &client, bool markers, const QString &settingsFolder,
            QWidget *parent = nullptr);
    ~TSelBTR() override;

    // Runs the dialog; 1, 2 or -1.
    int run();
    QTableWidget *grid() const { return m_grid; }
    // "Fertig" on the selected row.
    void finish();
    void moveTo(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fill(const shell::ClientSettings &client, bool markers);
    // The columns share the list's width: numbers, birth dates, rooms and the markers
    // as wide as they need, the names the rest; nothing scrolls sideways.
    void fitColumns();

    ResidentList &m_list;
    CurrentResident m_saved;
    QTableWidget *m_grid = nullptr;
    shell::DialogCloseWatcher *m_watcher = nullptr;
    int m_result = Cancelled;
};

} // namespace trovix::residents::ui
