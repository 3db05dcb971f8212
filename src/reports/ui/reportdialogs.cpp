/*
 * Builds three modal choice dialogs and the grid filling for course rows. In the text block and
 * course dialogs the selection lives in a choice object: moving in a table or list reports the row
 * to it, and after a change on its side the table is set to match. Each run() turns an accepted
 * dialog into a result and anything else into its cancelled value.
 */
#include "reports/ui/reportdialogs.h"

#include "shell/ui/messagedialog.h"
#include "shell/ui/touchcontrols.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace trovix::reports::ui {

using protocols::GridColumn;
using protocols::GridRow;

namespace {

// The fixed object name is shared by the prompts of all three dialogs.
QLabel *prompt(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("PromptLabel"));
    label->setWordWrap(true);
    return label;
}

} // namespace

// Can be called again on a table already filled: contents, headers, sizes and hidden columns are
// all set anew.
void fillGrid(QTableWidget *table, const QList<GridColumn> &columns, const QList<GridRow> &rows)
{
    table->clear();
    table->setColumnCount(int(columns.size()));
    QStringList headers;
    for (const GridColumn &c : columns)
        headers << c.header;
    table->setHorizontalHeaderLabels(headers);
    table->setRowCount(int(rows.size()));
    table->setIconSize(QSize(32, 32));
    for (int r = 0; r < rows.size(); ++r) {
        const GridRow &row = rows.at(r);
        // Stops at the shorter of the two: a row with 3 cells under 5 columns leaves the last two
        // empty, and surplus cells are ignored.
        for (int c = 0; c < columns.size() && c < row.cells.size(); ++c) {
            auto *item = new QTableWidgetItem(row.cells.at(c).text);
            item->setForeground(row.fontColor);
            QFont f = table->font();
            f.setItalic(row.italic);
            f.setStrikeOut(row.strikeOut);
            item->setFont(f);
            if (row.cells.at(c).background)
                item->setBackground(*row.cells.at(c).background);
            if (!row.cells.at(c).picture.isEmpty()) {
                QPixmap picture;
                // Data that cannot be read as an image leaves the cell with its text alone.
                if (picture.loadFromData(row.cells.at(c).picture))
                    item->setData(Qt::DecorationRole, picture);
            }
            table->setItem(r, c, item);
        }
    }
    // Set for shown columns too, since a column hidden by an earlier filling would otherwise stay
    // hidden.
    for (int c = 0; c < columns.size(); ++c)
        table->setColumnHidden(c, !columns.at(c).visible);
    // Widths are measured from the contents, so this waits until the cells are in. The last column
    // then takes the remaining width.
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
}

// --- "Textbaustein wählen ..." -------------------------------------------------------

TSelectTBS::TSelectTBS(TextBlockChoice &choice, const QString &settingsFolder, QWidget *parent)
    : TouchDialog(QStringLiteral("SelectTBS"), TextBlockChoice::caption(), settingsFolder, parent), m_choice(choice)
{
    auto *layout = new QVBoxLayout(this);
    addTitleLine(layout);
    layout->addWidget(prompt(TextBlockChoice::prompt(), this));
    auto *body = new QHBoxLayout;
    m_categories = new QListWidget(this);
    m_categories->setObjectName(QStringLiteral("CategoryList"));
    m_categories->setMinimumWidth(180);
    m_categories->setMaximumWidth(260);
    for (const TextBlockCategory &c : choice.categories()) {
        auto *item = new QListWidgetItem(c.name, m_categories);
        item->setSizeHint(QSize(0, shell::ui::kMinTouchTarget));
    }
    body->addWidget(m_categories);
    // Rows grow to show several lines of a block, up to 60 pixels.
    m_blocks = shell::ui::touchTable(QStringLiteral("TextBlockGrid"), this, 60);
    body->addWidget(m_blocks, 1);
    layout->addLayout(body, 1);
    shell::addDoneCancelRow(this, layout);

    // Row -1 means no current row and is ignored. The blocks are reloaded only when the choice
    // reports that it took the category.
    connect(m_categories, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && m_choice.selectCategory(row))
            showBlocks();
    });
    // Clearing the table in showBlocks() makes the current row -1; without the check that would be
    // passed on as a selection.
    connect(m_blocks, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0)
            m_choice.selectBlock(row);
    });
    // With no current category (-1) the first one is taken; 2 stays 2.
    m_categories->setCurrentRow(int(std::max<qsizetype>(0, choice.currentCategory())));
    // Needed besides the handler above, which does not fill the table when selectCategory()
    // returns false.
    showBlocks();
    sizeToScreen({900, 640});
}

void TSelectTBS::showBlocks()
{
    const QList<TextBlock> blocks = m_choice.blocks();
    m_blocks->clear();
    m_blocks->setColumnCount(3);
    m_blocks->setHorizontalHeaderLabels(TextBlockChoice::columnHeaders());
    m_blocks->setRowCount(int(blocks.size()));
    for (int r = 0; r < blocks.size(); ++r) {
        m_blocks->setItem(r, 0, new QTableWidgetItem(blocks.at(r).category));
        m_blocks->setItem(r, 1, new QTableWidgetItem(blocks.at(r).name));
        m_blocks->setItem(r, 2, new QTableWidgetItem(blocks.at(r).plainText));
    }
    m_blocks->horizontalHeader()->setStretchLastSection(true);
    // A current block of -1 becomes row 0. Since the table was cleared before, setting the cell
    // fires currentCellChanged, so the choice learns of this preselected block as well. An empty
    // category has no row to select.
    if (!blocks.isEmpty())
        m_blocks->setCurrentCell(int(std::max<qsizetype>(0, m_choice.currentBlock())), 1);
}

std::optional<ChosenTextBlock> TSelectTBS::run()
{
    const bool done = runModal() == QDialog::Accepted;
    // The result is taken before close(), which runs after "Abbruch" too.
    std::optional<ChosenTextBlock> chosen = done ? m_choice.finish() : std::nullopt;
    m_choice.close();
    return chosen;
}

// --- "Bericht wählen..." / "Verlauf ansehen..." --------------------------------------

TMasterBericht::TMasterBericht(CourseChoice &choice, const QString &settingsFolder, QWidget *parent)
    : TouchDialog(QStringLiteral("MasterBericht"), CourseChoice::caption(choice.kind()), settingsFolder, parent),
      m_choice(choice)
{
    auto *layout = new QVBoxLayout(this);
    addTitleLine(layout);
    layout->addWidget(prompt(CourseChoice::prompt(choice.kind()), this));
    m_list = shell::ui::touchTable(QStringLiteral("CourseGrid"), this);
    // Filled before the selection signal is connected, so filling cannot move the choice's current
    // record.
    fillGrid(m_list, CourseChoice::columns(), choice.rows());
    layout->addWidget(m_list, 1);
    auto *moves = new QHBoxLayout;
    // The buttons move the record in the choice first, and showCurrent() then brings the table
    // after it. A touch on a row goes the opposite way through currentCellChanged.
    shell::ui::addRecordNavigation(moves, this,
                                   {[this] { m_choice.FirstBTNClick(), showCurrent(); },
                                    [this] { m_choice.PriorBTNClick(), showCurrent(); },
                                    [this] { m_choice.NextBTNClick(), showCurrent(); },
                                    [this] { m_choice.LastBTNClick(), showCurrent(); }});
    moves->addStretch(1);
    layout->addLayout(moves);
    shell::addDoneCancelRow(this, layout);
    connect(m_list, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0)
            m_choice.select(row);
    });
    showCurrent();
    sizeToScreen({1000, 620});
}

// Leaves the table alone when there is no current record or the row already matches, which spares
// a needless round through the selection signal.
void TMasterBericht::showCurrent()
{
    if (m_choice.current() >= 0 && m_list->currentRow() != int(m_choice.current()))
        m_list->setCurrentCell(int(m_choice.current()), 0);
}

// The cancelled result comes from a static function, so it does not depend on the row last
// touched.
CourseChoiceResult TMasterBericht::run()
{
    return runModal() == QDialog::Accepted ? m_choice.finish() : CourseChoice::cancel();
}

// --- "Auswahl Übergabe an ..." -------------------------------------------------------

TToSelectForm::TToSelectForm(const TargetChoice &choice, const QString &settingsFolder, QWidget *parent)
    : TouchDialog(QStringLiteral("ToSelectForm"), TargetChoice::caption(), settingsFolder, parent), m_choice(choice)
{
    auto *layout = new QVBoxLayout(this);
    addTitleLine(layout);
    layout->addWidget(prompt(TargetChoice::groupCaption(), this));
    m_items = new QButtonGroup(this);
    const struct {
        int id;
        QString caption;
        bool enabled;
    } items[] = {{TargetChoice::ShiftInfo, TargetChoice::shiftInfoItem(), choice.shiftInfoEnabled},
                 {TargetChoice::Reports, TargetChoice::reportsItem(), choice.reportsEnabled}};
    // The target's number serves as button id, letting run() return the checked id without a
    // lookup. If choice.selected matches neither target, no button starts checked.
    for (const auto &item : items) {
        auto *radio = new shell::ui::TouchRadioButton(item.caption, this);
        radio->setObjectName(QStringLiteral("ToSelectRB%1").arg(item.id));
        radio->setEnabled(item.enabled);
        radio->setChecked(item.id == choice.selected);
        m_items->addButton(radio, item.id);
        layout->addWidget(radio);
    }
    layout->addStretch(1);
    shell::addDoneCancelRow(this, layout);
    sizeToScreen({520, 340});
}

int TToSelectForm::run()
{
    if (runModal() != QDialog::Accepted)
        return TargetChoice::Cancelled;
    const int id = m_items->checkedId();
    // checkedId() is -1 when nothing is checked, so "Fertig" without a target gives the same
    // answer as "Abbruch".
    return id > 0 ? id : TargetChoice::Cancelled;
}

} // namespace trovix::reports::ui
