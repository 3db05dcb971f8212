/*
 * Turns the prepared overview data into one read-only screen and hands back the entry that was
 * tapped. The constructor lays out everything once from m_lines, with table row r standing for
 * m_lines[r], so a tap can be traced back by its row number alone. A tapped row that carries an
 * entry is kept in m_chosen and accepts the dialog, and run then returns it. Ending the dialog in
 * another way yields nothing.
 */
#include "reports/ui/handoveroverviewdialog.h"

#include "shell/ui/touchcontrols.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace trovix::reports::ui {

HandoverOverviewDialog::HandoverOverviewDialog(const HandoverOverviewData &data, const QString &settingsFolder,
                                               QWidget *parent)
    : TouchDialog(QStringLiteral("UebergabeUebersicht"), HandoverOverview::caption(), settingsFolder, parent),
      m_lines(HandoverOverview::lines(data))
{
    auto *layout = new QVBoxLayout(this);
    addTitleLine(layout);
    auto *since = new QLabel(HandoverOverview::sinceText(data), this);
    since->setObjectName(QStringLiteral("SeitLabel"));
    since->setWordWrap(true);
    layout->addWidget(since);

    m_grid = shell::ui::touchTable(QStringLiteral("UebersichtGrid"), this);
    const QStringList headers = HandoverOverview::headers();
    m_grid->setColumnCount(int(headers.size()));
    m_grid->setHorizontalHeaderLabels(headers);
    m_grid->setRowCount(int(m_lines.size()));
    m_grid->setWordWrap(true);
    QFont bold = m_grid->font();
    bold.setBold(true);
    for (int r = 0; r < m_lines.size(); ++r) {
        const OverviewLine &line = m_lines.at(r);
        for (int c = 0; c < line.cells.size(); ++c) {
            auto *item = new QTableWidgetItem(line.cells.at(c));
            // A heading's cells are enabled but not selectable, so a tap never highlights them as
            // if they were an entry.
            if (line.heading) {
                item->setFont(bold);
                item->setBackground(QColor(0xdd, 0xe4, 0xee));
                item->setFlags(Qt::ItemIsEnabled);
            }
            m_grid->setItem(r, c, item);
        }
        // A heading's first cell spans the full width, and an ordinary line shows its colour in
        // the first column only. The item is tested first because a line with no cells leaves none
        // in column 0.
        if (line.heading)
            m_grid->setSpan(r, 0, 1, int(headers.size()));
        else if (line.colour && m_grid->item(r, 0))
            m_grid->item(r, 0)->setBackground(*line.colour);
    }
    // The text takes what the other columns leave and wraps: on one screen, no sideways scrolling.
    m_grid->resizeColumnsToContents();
    m_grid->horizontalHeader()->setSectionResizeMode(int(headers.size()) - 1, QHeaderView::Stretch);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->verticalHeader()->setMinimumSectionSize(shell::ui::kMinTouchTarget);
    // Rows grow with the wrapped text but never fall below the touch height set before.
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Exactly one of grid and empty text is visible, and the empty text gets the stretch only when
    // there are no lines.
    m_grid->setVisible(!m_lines.isEmpty());
    layout->addWidget(m_grid, 1);
    auto *empty = new QLabel(HandoverOverview::emptyText(), this);
    empty->setObjectName(QStringLiteral("LeerLabel"));
    empty->setWordWrap(true);
    empty->setVisible(m_lines.isEmpty());
    layout->addWidget(empty, m_lines.isEmpty() ? 1 : 0);
    connect(m_grid, &QTableWidget::cellClicked, this, [this](int row) { rowTapped(row); });

    auto *bottom = new QHBoxLayout;
    auto *hint = new QLabel(QStringLiteral("Ein Eintrag öffnet seinen Bericht oder seine Übergabeinfo."), this);
    hint->setWordWrap(true);
    bottom->addWidget(hint, 1);
    auto *close = shell::ui::fittingButton(QStringLiteral("SchliessenBTN"), QStringLiteral("Schließen"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(close);
    layout->addLayout(bottom);
    sizeToScreen({1200, 760});
}

std::optional<OverviewEntry> HandoverOverviewDialog::entryAt(int row) const
{
    // Guards the lookup by index: with 5 lines, rows 0 to 4 are valid, while -1 and 5 give no
    // entry.
    if (row < 0 || row >= m_lines.size())
        return std::nullopt;
    return m_lines.at(row).entry;
}

void HandoverOverviewDialog::rowTapped(int row)
{
    // A line without an entry clears the choice and leaves the dialog open.
    m_chosen = entryAt(row);
    if (m_chosen)
        accept();
}

std::optional<OverviewEntry> HandoverOverviewDialog::run()
{
    // The dialog can be run again, so the choice of an earlier run is dropped first.
    m_chosen.reset();
    if (runModal() != QDialog::Accepted)
        return std::nullopt;
    return m_chosen;
}

} // namespace trovix::reports::ui
