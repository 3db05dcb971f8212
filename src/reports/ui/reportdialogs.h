#pragma once

#include "protocols/protocolgrid.h"
#include "reports/coursechoice.h"
#include "reports/forwarding.h"
#include "reports/textblockchoice.h"
#include "shell/ui/touchdialog.h"

#include <QList>

#include <optional>

class QButtonGroup;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

// The modal dialogs of the report controls and of forwarding. Each is a touch window
// of its own that closes on the dialog close signal at logout, which counts as "Abbruch".
namespace trovix::reports::ui {

// Rows of a protocol grid put into a table for fingers: the row's font colour, italic
// and struck out when cancelled, a colour cell's background. Picture cells show the
// course light.
void fillGrid(QTableWidget *table, const QList<protocols::GridColumn> &columns, const QList<protocols::GridRow> &rows);

// "Textbaustein wählen ..." (TSelectTBS): the categories beside the blocks of the chosen one.
class TSelectTBS : public shell::ui::TouchDialog {
    Q_OBJECT

public:
    TSelectTBS(TextBlockChoice &choice, const QString &settingsFolder, QWidget *parent = nullptr);

    QListWidget *categories() const { return m_categories; }
    QTableWidget *blocks() const { return m_blocks; }
    std::optional<ChosenTextBlock> run();

private:
    void showBlocks();

    TextBlockChoice &m_choice;
    QListWidget *m_categories = nullptr;
    QTableWidget *m_blocks = nullptr;
};

// "Bericht wählen..." and "Verlauf ansehen..." (TMasterBericht): the course list of a resident.
class TMasterBericht : public shell::ui::TouchDialog {
    Q_OBJECT

public:
    TMasterBericht(CourseChoice &choice, const QString &settingsFolder, QWidget *parent = nullptr);

    QTableWidget *list() const { return m_list; }
    // What "Fertig" returned, or the cancelled result.
    CourseChoiceResult run();

private:
    void showCurrent();

    CourseChoice &m_choice;
    QTableWidget *m_list = nullptr;
};

// "Auswahl Übergabe an ..." (TToSelectForm): the forwarding target.
class TToSelectForm : public shell::ui::TouchDialog {
    Q_OBJECT

public:
    TToSelectForm(const TargetChoice &choice, const QString &settingsFolder, QWidget *parent = nullptr);

    // 1, 2, or -1 for "Abbruch" and logout.
    int run();

private:
    TargetChoice m_choice;
    QButtonGroup *m_items = nullptr;
};

} // namespace trovix::reports::ui
