/*
 * Shows the service records of one day in a grid and lets the user sign them, cancel them or look
 * at their details. The history object in m_env holds the record table, and the model keeps a copy
 * of its rows, so a grid row number is also what makeCurrent() gets. After a change the copy has
 * to be fetched again with reload(), which finds the former record by INTNR because its row may
 * have moved. Each move of the current row passes through updateState(), which derives the buttons
 * and the cancelledCurrent signal.
 */
#include "services/ui/historypage.h"

#include "data/paradox/pxtable.h"
#include "shell/settings/clientterms.h"
#include "stations/stations.h"
#include "shell/ui/daydialog.h"
#include "shell/ui/touchcontrols.h"

#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace trovix::services::ui {

// Only the one header section is announced as changed, and an unchanged term causes no repaint.
void HistoryModel::setResidentTerm(const QString &term)
{
    if (term == m_residentTerm)
        return;
    m_residentTerm = term;
    Q_EMIT headerDataChanged(Qt::Horizontal, Betreuter, Betreuter);
}

// The reset makes attached views drop their current index and selection, so callers must choose a
// row again or refresh the buttons afterwards.
void HistoryModel::setRows(const QList<HistoryRow> &rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

// Besides the text, a row carries its state: cancelled ones are struck out in italics, and the
// text takes the colour of the shift. Without a station or a valid colour the empty result leaves
// the view's default.
QVariant HistoryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const HistoryRow &r = m_rows.at(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case Datum: return r.datum.toString(QStringLiteral("dd.MM.yyyy"));
        case Uhrzeit: return r.beginn.isValid() ? r.beginn.toString(QStringLiteral("hh:mm")) : QString();
        case Betreuter: return r.kbz;
        case Anzahl: return r.anzahl;
        case LstNr: return r.lstnr;
        case LstName: return r.lstName;
        case Schicht: return r.schicht;
        case ErledVon: return r.erledVon;
        case StornoId: return r.stornoId;
        default: return {};
        }
    }
    if (role == Qt::FontRole && r.cancelled()) {
        QFont font;
        font.setItalic(true);
        font.setStrikeOut(true);
        return font;
    }
    if (role == Qt::ForegroundRole && m_station) {
        const QColor c = m_station->ShiftColorOfName(r.schicht);
        if (c.isValid())
            return c;
    }
    return {};
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Datum: return QStringLiteral("Datum");
    case Uhrzeit: return QStringLiteral("Uhrzeit");
    case Betreuter: return m_residentTerm;
    case Anzahl: return QStringLiteral("Anzahl");
    case LstNr: return QStringLiteral("Lst-Nr.");
    case LstName: return QStringLiteral("Name der Leistung");
    case Schicht: return QStringLiteral("in Schicht");
    case ErledVon: return QStringLiteral("erl. von");
    case StornoId: return QStringLiteral("STORNOID");
    default: return {};
    }
}

namespace {

// Without focus, a tap on a button does not take the keyboard focus away from the grid. The size
// is a minimum for fingers, which callers may widen.
QPushButton *touchButton(const QString &name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setMinimumSize(64, 56);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

ServiceHistoryPage::ServiceHistoryPage(Environment environment, QWidget *parent)
    : QWidget(parent), m_env(std::move(environment))
{
    setObjectName(QStringLiteral("LstNachHistorie"));
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    auto *dayLabel = new QLabel(QStringLiteral("Datum"), this);
    top->addWidget(dayLabel);
    m_day = touchButton(QStringLiteral("LstHistDatum"), QString(), this);
    m_day->setMinimumWidth(180);
    connect(m_day, &QPushButton::clicked, this, &ServiceHistoryPage::LstHistDatumClick);
    top->addWidget(m_day);
    m_multi = new shell::ui::TouchCheckBox(QStringLiteral("Auswahl mehrerer Datensätze erlauben"), this);
    m_multi->setObjectName(QStringLiteral("LstMultiSelectCHB"));
    top->addWidget(m_multi, 1);
    layout->addLayout(top);

    m_model = new HistoryModel(m_env.station, this);
    m_model->setResidentTerm(m_env.residentTerm);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("LstNachGrid"));
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->setDefaultSectionSize(48);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(false);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The model still supplies the mark, but the user sees a cancelled row by its font instead.
    m_grid->setColumnHidden(HistoryModel::StornoId, true);
    // The viewport is watched, not the page, because its width is the room the columns really
    // have.
    m_grid->viewport()->installEventFilter(this);
    layout->addWidget(m_grid, 1);
    // Leaving multi-selection drops all marked rows, so none stays selected unnoticed. The current
    // row survives this, and selectedIntnrs() falls back on it.
    connect(m_multi, &QCheckBox::toggled, this, [this](bool on) {
        m_grid->setSelectionMode(on ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
        if (!on)
            m_grid->clearSelection();
    });
    // Must follow setModel(), which gives the grid the selection model connected here. The
    // history's current record follows the grid's, so later actions on the table meet the row the
    // user sees.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (m_env.history)
                    m_env.history->makeCurrent(current.row());
                updateState();
            });

    auto *bottom = new QHBoxLayout;
    m_first = touchButton(QStringLiteral("LstNachweisFirstBTN"), QStringLiteral("|<"), this);
    m_up = touchButton(QStringLiteral("LstNachweisBtnUp"), QStringLiteral("<"), this);
    m_down = touchButton(QStringLiteral("LstNachweisBTNDown"), QStringLiteral(">"), this);
    m_last = touchButton(QStringLiteral("LstNachweisLastBTN"), QStringLiteral(">|"), this);
    // The targets need no range check here, since move() ignores a row outside the list.
    connect(m_first, &QPushButton::clicked, this, [this] { move(0); });
    connect(m_up, &QPushButton::clicked, this, [this] { move(currentRow() - 1); });
    connect(m_down, &QPushButton::clicked, this, [this] { move(currentRow() + 1); });
    connect(m_last, &QPushButton::clicked, this, [this] { move(m_model->rowCount() - 1); });
    for (QPushButton *b : {m_first, m_up, m_down, m_last})
        bottom->addWidget(b);
    bottom->addStretch(1);
    m_sign = touchButton(QStringLiteral("SetLstWithUserBTN"), QStringLiteral("Abzeichnen"), this);
    m_info = touchButton(QStringLiteral("InfoBTN"), QStringLiteral("Info"), this);
    m_cancel = touchButton(QStringLiteral("StornoBTN"), QStringLiteral("Stornieren"), this);
    for (QPushButton *b : {m_sign, m_info, m_cancel}) {
        b->setMinimumWidth(140);
        bottom->addWidget(b);
    }
    connect(m_sign, &QPushButton::clicked, this, &ServiceHistoryPage::SetLstWithUserBTNClick);
    connect(m_info, &QPushButton::clicked, this, &ServiceHistoryPage::InfoBTNClick);
    connect(m_cancel, &QPushButton::clicked, this, &ServiceHistoryPage::StornoBTNClick);
    layout->addLayout(bottom);
    // No row is current yet, so this starts with all seven record buttons disabled.
    updateState();
}

void ServiceHistoryPage::setTerms(const shell::ServicePageTerms &terms)
{
    m_env.residentTerm = terms.residentColumn;
    m_model->setResidentTerm(terms.residentColumn);
}

// The history has to load the day before reload() copies its rows. The -1 names no record to keep,
// so the first row becomes current.
void ServiceHistoryPage::showDay(const QDate &day, int resident)
{
    m_shownDay = day;
    m_day->setText(day.toString(QStringLiteral("dd.MM.yyyy")));
    if (m_env.history)
        m_env.history->show(day, resident);
    reload(-1);
}

// Replacing the rows clears the current index without a currentRowChanged signal, hence the
// explicit updateState().
void ServiceHistoryPage::forget()
{
    m_shownDay = QDate();
    if (m_env.history)
        m_env.history->close();
    m_model->setRows({});
    updateState();
}

// Takes back the cancelled state for listeners when the page disappears, whatever record was
// current.
void ServiceHistoryPage::hideEvent(QHideEvent *event)
{
    Q_EMIT cancelledCurrent(false);
    QWidget::hideEvent(event);
}

// The resize is only observed: the event is passed on, so the grid still handles it itself.
bool ServiceHistoryPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    return QWidget::eventFilter(watched, event);
}

void ServiceHistoryPage::fitColumns()
{
    using shell::ui::ColumnFit;
    // The names share what the short columns leave, the service's the larger part.
    shell::ui::fitColumnsToWidth(m_grid, {ColumnFit{HistoryModel::Datum, QStringLiteral("00.00.0000")},
                                          ColumnFit{HistoryModel::Uhrzeit, QStringLiteral("00:00")},
                                          ColumnFit{HistoryModel::Betreuter, QString(), 2},
                                          ColumnFit{HistoryModel::Anzahl, QString()},
                                          ColumnFit{HistoryModel::LstNr, QString()},
                                          ColumnFit{HistoryModel::LstName, QString(), 3},
                                          ColumnFit{HistoryModel::Schicht, QString()},
                                          ColumnFit{HistoryModel::ErledVon, QString()}});
}

// Copies the history's rows and makes the record with `keepIntnr` current again. If a record with
// INTNR 812 moved from row 3 to row 2, row 2 is chosen. With -1, or when the record is gone, the
// first row is taken, and an empty list gives -1, which move() turns into a mere button refresh.
void ServiceHistoryPage::reload(int keepIntnr)
{
    m_model->setRows(m_env.history ? m_env.history->rows() : QList<HistoryRow>());
    fitColumns();
    int row = m_model->rowCount() > 0 ? 0 : -1;
    for (int i = 0; keepIntnr >= 0 && i < m_model->rowCount(); ++i) {
        if (m_model->row(i).intnr == keepIntnr)
            row = i;
    }
    move(row);
    updateState();
}

int ServiceHistoryPage::currentRow() const
{
    return m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : -1;
}

void ServiceHistoryPage::move(int row)
{
    if (row < 0 || row >= m_model->rowCount()) {
        updateState();
        return;
    }
    const QModelIndex index = m_model->index(row, 0);
    // Without multi-selection the navigation buttons select the row they move to.
    const auto flags = m_multi->isChecked() ? QItemSelectionModel::NoUpdate
                                            : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    m_grid->selectionModel()->setCurrentIndex(index, flags);
}

// The short-circuit on `has` keeps m_model->row() from being called without a valid row. On row 0
// of 5 only the two forward buttons are on. The signal goes out at each call, even when nothing
// changed.
void ServiceHistoryPage::updateState()
{
    const int row = currentRow();
    const bool has = row >= 0 && row < m_model->rowCount();
    const bool cancelled = has && m_model->row(row).cancelled();
    Q_EMIT cancelledCurrent(cancelled);
    // A missing callback counts as level 0, which disables cancelling. Level 2 is still too low,
    // level 3 is enough. Signing does not depend on this level.
    const int level = m_env.catalogueLevel ? m_env.catalogueLevel() : 0;
    m_cancel->setEnabled(has && !cancelled && level > 2);
    m_info->setEnabled(has);
    m_sign->setEnabled(has && !cancelled && !m_model->row(row).isSigned());
    m_first->setEnabled(has && row > 0);
    m_up->setEnabled(has && row > 0);
    m_down->setEnabled(has && row < m_model->rowCount() - 1);
    m_last->setEnabled(has && row < m_model->rowCount() - 1);
}

QList<int> ServiceHistoryPage::selectedIntnrs() const
{
    QList<int> rows;
    for (const QModelIndex &i : m_grid->selectionModel()->selectedRows())
        rows << i.row();
    // selectedRows() need not come in grid order, so rows tapped as 4 and then 1 are handled as 1
    // and 4. The order matters because cancelSelection() works through the list as given.
    std::sort(rows.begin(), rows.end());
    // With nothing marked, the current row stands for the selection, so the action buttons still
    // work after a cleared multi-selection.
    if (rows.isEmpty() && currentRow() >= 0)
        rows << currentRow();
    QList<int> out;
    for (int r : rows)
        out << m_model->row(r).intnr;
    return out;
}

void ServiceHistoryPage::LstHistDatumClick()
{
    // A month of finger-sized days does not fit beside the list on the smaller screens:
    // the calendar comes over the page, and leaving it keeps the day shown.
    std::optional<QDate> day;
    // A chooseDay callback takes the place of the built-in dialog. Either way, no day or an
    // invalid one leaves the page as it is.
    if (m_env.chooseDay) {
        day = m_env.chooseDay(m_shownDay, this);
    } else {
        shell::ui::DayDialog dialog(m_shownDay, QString(), this);
        day = dialog.run();
    }
    // Only the day changes: the resident the history was showing is passed on again.
    if (day && day->isValid())
        showDay(*day, m_env.history ? m_env.history->resident() : -1);
}

// The list is read again whatever cancelSelection() returns, because a refusal may mean that
// another terminal changed a record. The history reloads first, since reload() merely copies its
// rows.
void ServiceHistoryPage::StornoBTNClick()
{
    if (!m_env.storno || !m_env.history || !m_env.history->table())
        return;
    // Taken before anything changes, because the row number may mean another record after the
    // reload.
    const int keep = currentRow() >= 0 ? m_model->row(currentRow()).intnr : -1;
    m_env.storno->cancelSelection(*m_env.history->table(), selectedIntnrs(), programName(), QStringLiteral("KUERZEL"));
    m_grid->clearSelection();
    m_env.history->reload();
    reload(keep);
}

// The records to sign are collected before the selection is cleared. The current record is kept by
// INTNR, as when cancelling.
void ServiceHistoryPage::SetLstWithUserBTNClick()
{
    if (!m_env.history || !m_env.records)
        return;
    const int keep = currentRow() >= 0 ? m_model->row(currentRow()).intnr : -1;
    m_env.history->sign(selectedIntnrs(), *m_env.records, loginName());
    m_grid->clearSelection();
    reload(keep);
}

void ServiceHistoryPage::InfoBTNClick()
{
    const int row = currentRow();
    if (row < 0)
        return;
    const HistoryRow &r = m_model->row(row);
    // For a cancelled record its cancellation entry is shown instead of the service. If that entry
    // cannot be found, no window opens.
    if (r.cancelled()) {
        if (m_env.storno && m_env.showStornoInfo) {
            if (const std::optional<Storno::Info> info = m_env.storno->GetStornoInfos(r.stornoId))
                m_env.showStornoInfo(*info);
        }
        return;
    }
    showServiceInfo(row);
}

// Works on the live table, not on the model's copy, so makeCurrent() must first place the table on
// the row. If that fails, nothing is shown, as the table could stand on another record.
void ServiceHistoryPage::showServiceInfo(int row)
{
    if (!m_env.history || !m_env.history->table() || !m_env.history->makeCurrent(row))
        return;
    data::PxTable &table = *m_env.history->table();
    const int intnr = m_model->row(row).intnr;
    TLstgInfoScreen::Setup setup = m_env.infoSetup ? m_env.infoSetup() : TLstgInfoScreen::Setup{};
    // Set after the callback, so the login of this page replaces whatever the setup brought along.
    setup.loginName = loginName();
    const int level = m_env.rightLevel ? m_env.rightLevel() : 0;
    // Decided on the record as it is now: another terminal may have signed or cancelled
    // it since the list was read.
    const bool cancelledMeanwhile = !table.value(u"STORNOID").toString().trimmed().isEmpty();
    // A cancelled record is read-only for everyone. Otherwise the signer, the login and the right
    // level decide, with a missing level callback counting as 0.
    const bool readOnly = cancelledMeanwhile
                          || recordedServiceReadOnly(table.value(u"Erledvon").toString(), setup.loginName, level);
    if (ShowServiceInfo(QStringLiteral("B"), table, readOnly, setup, this)) {
        // The history is read again before the rows are copied, and the INTNR saved above finds
        // the record even if its row has changed.
        m_env.history->reload();
        reload(intnr);
    }
}

} // namespace trovix::services::ui
