/*
 * Shows the resident list as a table and lets the user take one row as the current resident. The
 * constructor remembers the current resident, builds and perhaps filters the list, and then fill()
 * copies it into the grid, so later changes of the list do not show by themselves. run() shows the
 * dialog and returns m_result, which finish() sets when a choice succeeds. A refused choice puts
 * the remembered resident back and leaves the dialog open. The list is suppressed from
 * construction until run() ends or the dialog is destroyed.
 */
#include "residents/ui/selbtrdialog.h"

#include "data/memtable.h"
#include "shell/dialogclosewatcher.h"
#include "shell/settings/clientsettings.h"
#include "shell/ui/messagedialog.h"
#include "shell/ui/touchcontrols.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace trovix::residents::ui {

namespace {
constexpr int kRowHeight = 48;
// The five text columns take 0 to 4, the eight markers 5 to 12, and the hidden activity flag 13.
// The headers in fill() must keep this order, or marks land under the wrong column.
constexpr int kMarkerColumn = 5;
constexpr int kActiveColumn = 13;
} // namespace

TSelBTR::TSelBTR(ResidentList &list, const shell::ClientSettings &client, bool markers, const QString &settingsFolder,
                 QWidget *parent)
    : FramedDialog(parent), m_list(list)
{
    setObjectName(QStringLiteral("SelBTR"));
    setWindowTitle(QStringLiteral("Auswahl des Betreuten..."));
    setModal(true);
    setFont(shell::touchDialogFont());
    m_list.setSuppressed(true);
    // Taken before the list is rebuilt below: fill() uses it to find the starting row, finish() to
    // go back after a refusal.
    m_saved = m_list.current();

    auto *layout = new QVBoxLayout(this);
    addTitleLine(layout);
    const QString term = client.cap(7).isEmpty() ? QStringLiteral("Betreuten") : client.cap(7);
    auto *hint = new QLabel(QStringLiteral("Bitte wählen Sie den ") + term
                                + QStringLiteral(" aus, für den Sie die Werte erfassen möchten."),
                            this);
    hint->setObjectName(QStringLiteral("TopLabel"));
    hint->setWordWrap(true);
    layout->addWidget(hint);

    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("BTRGrid"));
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A marker column is a coloured cell, no text: narrower than the header would allow.
    m_grid->horizontalHeader()->setMinimumSectionSize(10);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport's width, not the dialog's, is what the columns have to share, so eventFilter()
    // listens there and fits them again on each resize.
    m_grid->viewport()->installEventFilter(this);
    layout->addWidget(m_grid, 1);

    auto *arrows = new QHBoxLayout;
    // The list runs from top to bottom: its arrows point up and down, first and last
    // with a bar at the tip.
    const struct {
        const char *name;
        Qt::ArrowType arrow;
        bool toTheEnd;
        int step;
    } moves[] = {{"FirstBTN", Qt::UpArrow, true, -2}, {"PriorBTN", Qt::UpArrow, false, -1},
                 {"NextBTN", Qt::DownArrow, false, 1}, {"LastBTN", Qt::DownArrow, true, 2}};
    // Steps of -2 and 2 stand for the first and last row, -1 and 1 move by one. Going past an end
    // is harmless because moveTo() clamps: PriorBTN on row 0 asks for -1 and stays on 0.
    for (const auto &m : moves) {
        auto *b = new shell::ui::ArrowButton(m.arrow, this, m.toTheEnd);
        b->setObjectName(QLatin1String(m.name));
        b->setMinimumSize(64, 56);
        const int step = m.step;
        connect(b, &QToolButton::clicked, this, [this, step] {
            const int rows = m_grid->rowCount();
            const int row = m_grid->currentRow();
            moveTo(step == -2 ? 0 : step == 2 ? rows - 1 : row + step);
        });
        arrows->addWidget(b);
    }
    arrows->addStretch(1);
    layout->addLayout(arrows);
    shell::addDoneCancelRow(this, layout);
    // Cuts every connection from the button to this dialog that addDoneCancelRow() may have made,
    // so that a click runs finish() alone. Otherwise the dialog could close although the choice
    // was refused.
    disconnect(findChild<QPushButton *>(QStringLiteral("FertigBtn")), nullptr, this, nullptr);
    connect(findChild<QPushButton *>(QStringLiteral("FertigBtn")), &QPushButton::clicked, this, &TSelBTR::finish);

    // Building, filtering and filling must run in this order, since fill() copies just the rows
    // the table yields at that moment.
    m_list.BuildResidentList();
    // The attendance page shows the absent too (that is where absences are entered);
    // every other page chooses among the active residents its filter admits.
    if (m_list.filterState() != QLatin1String("ALL"))
        m_list.FilterActiveResidents();
    fill(client, markers);
    resize(markers ? 790 : 710, 560);
    shell::centreOnScreen(this);

    m_watcher = new shell::DialogCloseWatcher(settingsFolder, this);
    connect(m_watcher, &shell::DialogCloseWatcher::closeRequested, this, &QDialog::reject);
}

// run() has already lifted the suppression; this covers a dialog that is destroyed without having
// been run.
TSelBTR::~TSelBTR() { m_list.setSuppressed(false); }

void TSelBTR::fill(const shell::ClientSettings &client, bool markers)
{
    QStringList headers{QStringLiteral("Nr."), QStringLiteral("Name"), QStringLiteral("Vorname"), QStringLiteral("geb."),
                        QStringLiteral("Zimmer")};
    for (int w = 1; w <= 8; ++w)
        headers << QStringLiteral("|");
    headers << QStringLiteral("AKTIV");
    m_grid->setColumnCount(headers.size());
    m_grid->setHorizontalHeaderLabels(headers);
    // The marker columns exist in either case and are merely hidden, so the column numbers hold
    // with and without markers.
    for (int w = 0; w < 8; ++w)
        m_grid->setColumnHidden(kMarkerColumn + w, !markers);
    m_grid->setColumnHidden(kActiveColumn, true);
    if (!m_list.isOpen())
        return;
    data::MemTable &t = m_list.table();
    // If the current resident is not among the rows, for example because the filter left him out,
    // currentRow stays 0 and the first row is selected.
    const int wanted = m_saved.intnr;
    int currentRow = 0;
    int row = 0;
    // The rows must exist before the loop, as setItem() does not add them.
    m_grid->setRowCount(int(t.recordCount()));
    for (bool more = t.first(); more; more = t.next(), ++row) {
        if (t.value(u"INTNR").toInt() == wanted)
            currentRow = row;
        const bool active = t.value(u"AKTIV").toBool();
        const QStringList texts{t.value(u"BNR").toString(), t.value(u"Name").toString(), t.value(u"Vorname").toString(),
                                ResidentList::dateText(t.value(u"GebDat").toDate()), t.value(u"Zimmer").toString()};
        for (int c = 0; c < texts.size(); ++c) {
            auto *item = new QTableWidgetItem(texts.at(c));
            // The grid shows BNR, but a resident is chosen by INTNR. finish() reads it back from
            // column 0 of the row.
            item->setData(Qt::UserRole, t.value(u"INTNR"));
            if (!active) {
                QFont font = item->font();
                font.setItalic(true);
                font.setStrikeOut(true);
                item->setFont(font);
            }
            m_grid->setItem(row, c, item);
        }
        // Fields W1 to W8 go to columns 5 to 12: w = 1 gives 5 + 1 - 1 = 5, w = 8 gives 12. An
        // unset marker still gets an empty cell.
        for (int w = 1; w <= 8; ++w) {
            auto *cell = new QTableWidgetItem;
            if (t.value(QStringLiteral("W%1").arg(w)).toBool())
                cell->setBackground(client.signalColor(w));
            m_grid->setItem(row, kMarkerColumn + w - 1, cell);
        }
        m_grid->setItem(row, kActiveColumn, new QTableWidgetItem(active ? QStringLiteral("T") : QStringLiteral("F")));
    }
    moveTo(currentRow);
    fitColumns();
}

bool TSelBTR::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    // The event is passed on in any case, so the table still handles its own resize.
    return FramedDialog::eventFilter(watched, event);
}

void TSelBTR::fitColumns()
{
    using shell::ui::ColumnFit;
    QList<ColumnFit> fits{ColumnFit{0, QString()}, ColumnFit{1, QString(), 1}, ColumnFit{2, QString(), 1},
                          ColumnFit{3, QStringLiteral("00.00.0000")}, ColumnFit{4, QString()}};
    // Columns 5 to 12 are listed even when the markers are hidden.
    for (int w = 0; w < 8; ++w)
        fits << ColumnFit{kMarkerColumn + w, QString(), 0, 16};
    shell::ui::fitColumnsToWidth(m_grid, fits);
}

void TSelBTR::moveTo(int row)
{
    // With no rows the upper bound below would be -1, less than the lower one, which std::clamp
    // does not allow.
    if (m_grid->rowCount() == 0)
        return;
    row = std::clamp(row, 0, m_grid->rowCount() - 1);
    m_grid->selectRow(row);
    // finish() and the arrows go by the current row, not by the selection, so both are set
    // together.
    m_grid->setCurrentCell(row, 1);
}

void TSelBTR::finish()
{
    const int row = m_grid->currentRow();
    // Without an open list there is nothing to choose: the dialog closes and run() returns -1.
    if (!m_list.isOpen()) {
        m_result = NoList;
        accept();
        return;
    }
    // No current row, as in an empty list: the dialog stays open.
    if (row < 0)
        return;
    const int intnr = m_grid->item(row, 0)->data(Qt::UserRole).toInt();
    switch (m_list.takeChosenResident(intnr, m_saved)) {
    case ResidentList::Choice::Refused:
        // Found absent, he may have left the list: then his line goes too.
        if (!m_list.table().locate(QStringLiteral("INTNR"), intnr)) {
            // The next row moves up to the same index and becomes current. When the last of five
            // rows goes, moveTo(4) is clamped to 3.
            m_grid->removeRow(row);
            moveTo(row);
        }
        // Comes after locate(), which searches the same table, so that the remembered resident has
        // the last word. Returning here skips accept() and lets the user choose again.
        m_list.restoreResident(m_saved);
        return;
    case ResidentList::Choice::NoList:
        m_result = NoList;
        break;
    case ResidentList::Choice::Taken:
        m_result = Chosen;
        break;
    }
    accept();
}

int TSelBTR::run()
{
    // Only finish() changes this value, so Cancel and a close request from the watcher both come
    // back as Cancelled. The return value of exec() is not needed.
    m_result = Cancelled;
    // exec() blocks until the dialog closes, so the watcher is armed before it and disarmed
    // straight after.
    m_watcher->arm();
    exec();
    m_watcher->disarm();
    m_list.setSuppressed(false);
    return m_result;
}

} // namespace trovix::residents::ui
