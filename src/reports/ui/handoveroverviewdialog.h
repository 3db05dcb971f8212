#pragma once

#include "reports/handoveroverview.h"
#include "shell/ui/touchdialog.h"

#include <optional>

class QTableWidget;

namespace trovix::reports::ui {

// "Übersicht zur Schichtübergabe": the overview for the incoming shift on one screen,
// one block per resident. A tap on an entry closes the window with it, for the page to
// open that record; "Schließen" closes it with nothing. It only shows: nothing is stored.
class HandoverOverviewDialog : public shell::ui::TouchDialog {
    Q_OBJECT

public:
    HandoverOverviewDialog(const HandoverOverviewData &data, const QString &settingsFolder, QWidget *parent = nullptr);

    QTableWidget *grid() const { return m_grid; }
    // The entry of a row, none for a resident's heading.
    std::optional<OverviewEntry> entryAt(int row) const;
    // Shown until an entry is tapped (returned), "Schließen" or the dialog close signal.
    std::optional<OverviewEntry> run();

private:
    void rowTapped(int row);

    QList<OverviewLine> m_lines;
    QTableWidget *m_grid = nullptr;
    std::optional<OverviewEntry> m_chosen;
};

} // namespace trovix::reports::ui
