/*
 * Shows one day of medication records in a table and passes touches on to the attached HistoryTab,
 * whose MedHistory keeps the rows, the current row and the selection. A touch changes the history
 * first; syncSelection then copies its state into the grid, and updateState sets the buttons from
 * its status. Actions that can change the rows go through refresh, which resets the model before
 * doing the same. The tab is a borrowed pointer, set and cleared by attach, so the handlers test
 * it before use. Showing and hiding the page enter and leave the tab.
 */
#include "medication/ui/medhistorypage.h"

#include "medication/preparation.h"
#include "medication/ui/daypicker.h"
#include "medication/ui/stepfields.h"
#include "shell/ui/touchcontrols.h"

#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace trovix::medication::ui {

namespace {

constexpr int kRowHeight = 48;
// Widest a column other than the medication's may get: a long dose text is cut rather
// than pushing the medication out of sight.
constexpr int kNarrowMax = 72;
constexpr int kWideMax = 170;
constexpr int kMedicationMin = 240;
constexpr int kColumnMin = 26;

// The red of a narcotic and the yellow of "bei Bedarf" stay visible on a selected row.
class MarkDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt(option);
        // The selected state is taken off a copy of the option, so the base class paints the
        // cell's background instead of the highlight. BackgroundRole also answers with the row's
        // colour, so a mark cell keeps that too; one without either colour is highlighted like the
        // rest of its row.
        if (index.data(MedHistoryModel::MarkCellRole).toBool() && index.data(Qt::BackgroundRole).isValid())
            opt.state &= ~QStyle::State_Selected;
        QStyledItemDelegate::paint(painter, opt, index);
    }
};

QPushButton *touchButton(const QString &name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setMinimumSize(64, 56);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The columns that hold a short code or a mark only: as narrow as their title.
bool narrowColumn(const HistoryColumn &c)
{
    static const QStringList narrow{QStringLiteral("BTM"),    QStringLiteral("BeiBedarf"), QStringLiteral("morgens"),
                                    QStringLiteral("mittags"), QStringLiteral("abends"),   QStringLiteral("nachts"),
                                    QStringLiteral("z1"),      QStringLiteral("z2"),       QStringLiteral("z3"),
                                    QStringLiteral("z4")};
    return narrow.contains(c.field, Qt::CaseInsensitive);
}

} // namespace

void MedHistoryModel::setHistory(const MedHistory *history)
{
    // Columns and pointer change inside one reset, so the view does not combine the rows of one
    // history with the columns of another. Only the columns are copied; the rows are read through
    // the pointer, so the history must live until another one or null is set here.
    beginResetModel();
    m_history = history;
    m_columns = history ? history->columns() : QList<HistoryColumn>();
    endResetModel();
}

void MedHistoryModel::refresh()
{
    // An empty reset is enough, because cells and row count are read from the history on demand.
    // The reset also drops the view's selection, which MedHistoryPage::refresh puts back through
    // syncSelection.
    beginResetModel();
    endResetModel();
}

int MedHistoryModel::columnOf(const QString &field) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int MedHistoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_history ? 0 : m_history->rowCount();
}

int MedHistoryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant MedHistoryModel::data(const QModelIndex &index, int role) const
{
    // The row is checked against the history as it stands now, since the history can have changed
    // its rows before the model is reset.
    if (!m_history || !index.isValid() || index.row() >= m_history->rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_history->displayText(index.row(), index.column());
    case Qt::BackgroundRole: {
        QColor c = m_history->cellColor(index.row(), index.column());
        // A colour of the cell itself wins over that of its row. With neither, the empty variant
        // leaves the view's default background.
        if (!c.isValid())
            c = m_history->rowBackground(index.row());
        return c.isValid() ? QVariant(c) : QVariant();
    }
    case MarkCellRole:
        return index.column() < m_columns.size() && m_columns[index.column()].markOnly;
    case Qt::FontRole:
        if (m_history->struckOut(index.row())) {
            QFont font;
            font.setItalic(true);
            font.setStrikeOut(true);
            return font;
        }
        return {};
    default:
        return {};
    }
}

QVariant MedHistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return m_history && section == m_history->current() ? QStringLiteral("\u25B6") : QString();
    return section >= 0 && section < m_columns.size() ? m_columns[section].title : QString();
}

MedHistoryPage::Names MedHistoryPage::preparationNames()
{
    // The values are positional and must stay in the order of the fields of Names, from page to
    // hint.
    return {QStringLiteral("GestMedSheet"),
            QStringLiteral("GestMedGrid"),
            QStringLiteral("GestMedDatum"),
            QStringLiteral("GestMedMultiselect"),
            QStringLiteral("MedStellTABFirstBTN"),
            QStringLiteral("MedStellTABPrevBtn"),
            QStringLiteral("MedStellTABNextBtn"),
            QStringLiteral("MedStellTABLastBTN"),
            QStringLiteral("SetMedWithUserBTN"),
            QStringLiteral("GestMedStornoBTN"),
            QStringLiteral("GestMedHinweisPanel")};
}

MedHistoryPage::Names MedHistoryPage::administrationNames()
{
    // The two empty strings fall on sign and hint, so the constructor makes neither a sign button
    // nor a hint panel for this page.
    return {QStringLiteral("MNachHistorie"),
            QStringLiteral("MedNachGrid"),
            QStringLiteral("MedNachDatum"),
            QStringLiteral("MedNachMultiSelect"),
            QStringLiteral("MedNachFirstBTN"),
            QStringLiteral("MedNachPrevBTN"),
            QStringLiteral("MedNachNextBTN"),
            QStringLiteral("MedNachLastBTN"),
            QString(),
            QStringLiteral("MedNachStornoBTN"),
            QString()};
}

MedHistoryPage::MedHistoryPage(const Names &names, Environment environment, QWidget *parent)
    : QWidget(parent), m_names(names), m_env(std::move(environment))
{
    setObjectName(names.page);
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Datum"), this));
    m_day = new DayField(names.day, m_env.settingsFolder, this);
    connect(m_day, &DayField::dayChosen, this, &MedHistoryPage::pickDay);
    top->addWidget(m_day);
    m_multi = new shell::ui::TouchCheckBox(QStringLiteral("Auswahl mehrerer Datensätze erlauben"), this);
    m_multi->setObjectName(names.multiSelect);
    top->addWidget(m_multi, 1);
    layout->addLayout(top);
    connect(m_multi, &QCheckBox::toggled, this, [this](bool on) {
        if (m_tab)
            m_tab->history().setMultiSelect(on);
        syncSelection();
    });

    m_model = new MedHistoryModel(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(names.grid);
    m_grid->setModel(m_model);
    m_grid->setItemDelegate(new MarkDelegate(m_grid));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The logic keeps the selection; the grid shows it.
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setFocusPolicy(Qt::NoFocus);
    m_grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setFixedWidth(28);
    // With no horizontal scroll bar to reach columns off to the right, fitColumns has to keep the
    // widths within the viewport as far as it can.
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setWordWrap(false);
    m_grid->setTextElideMode(Qt::ElideRight);
    layout->addWidget(m_grid, 1);
    connect(m_grid, &QTableView::clicked, this, [this](const QModelIndex &index) { GridClickCell(index.row()); });

    if (!names.hint.isEmpty()) {
        m_hint = makeHintPanel(names.hint, MedPreparation::stockHintText(), this);
        layout->addWidget(m_hint);
    }

    auto *bottom = new QHBoxLayout;
    const QStringList captions{QStringLiteral("|<"), QStringLiteral("<"), QStringLiteral(">"), QStringLiteral(">|")};
    const QStringList moveNames{names.first, names.prior, names.next, names.last};
    // The index doubles as the MedHistory::Move value, so captions, names and m_moves must keep
    // the order of that enum. navigationButton and updateState index the array the same way.
    for (int i = 0; i < 4; ++i) {
        m_moves[i] = touchButton(moveNames[i], captions[i], this);
        const auto where = static_cast<MedHistory::Move>(i);
        connect(m_moves[i], &QPushButton::clicked, this, [this, where] { moveTo(where); });
        bottom->addWidget(m_moves[i]);
    }
    bottom->addStretch(1);
    if (!names.sign.isEmpty()) {
        m_sign = touchButton(names.sign, QStringLiteral("Abzeichnen"), this);
        m_sign->setMinimumWidth(140);
        connect(m_sign, &QPushButton::clicked, this, &MedHistoryPage::SetMedWithUserBTNClick);
        bottom->addWidget(m_sign);
    }
    m_cancel = touchButton(names.cancel, QStringLiteral("Stornieren"), this);
    m_cancel->setMinimumWidth(140);
    connect(m_cancel, &QPushButton::clicked, this, &MedHistoryPage::StornoBTNClick);
    bottom->addWidget(m_cancel);
    layout->addLayout(bottom);
    // No tab is attached yet, so this puts the buttons in their state for an empty page and
    // disables the day field. The statusChanged it emits reaches nobody outside, as no one can
    // have connected before the constructor returns.
    updateState();
}

QPushButton *MedHistoryPage::navigationButton(MedHistory::Move where) const
{
    return m_moves[static_cast<int>(where)];
}

void MedHistoryPage::attach(HistoryTab *tab, bool stockHint)
{
    m_tab = tab;
    // Every attachment starts in single selection. Unticking emits toggled only if the box was
    // ticked, so the direct call below also covers a new tab whose history still allows several
    // rows while the box is already clear.
    m_multi->setChecked(false);
    if (m_tab)
        m_tab->history().setMultiSelect(false);
    m_model->setHistory(tab ? &tab->history() : nullptr);
    QHeaderView *header = m_grid->horizontalHeader();
    header->setStretchLastSection(false);
    const QList<HistoryColumn> columns = tab ? tab->history().columns() : QList<HistoryColumn>();
    for (int c = 0; c < int(columns.size()); ++c) {
        const HistoryColumn &column = columns.at(c);
        m_grid->setColumnHidden(c, !column.visible);
        // The resize mode also tells fitColumns which columns it may size: it handles the
        // Interactive ones and leaves the stretched medication column to the header.
        header->setSectionResizeMode(c, QHeaderView::Interactive);
    }
    const int medication = m_model->columnOf(QStringLiteral("Medikament"));
    if (medication >= 0)
        header->setSectionResizeMode(medication, QHeaderView::Stretch);
    if (m_hint)
        m_hint->setVisible(stockHint);
    refresh();
}

void MedHistoryPage::refresh()
{
    // The model comes first: fitColumns measures the cell texts, and syncSelection needs indexes
    // that belong to the rows now held.
    m_model->refresh();
    if (m_tab) {
        m_day->setDate(m_tab->day());
        fitColumns();
    }
    syncSelection();
}

void MedHistoryPage::fitColumns()
{
    if (!m_tab)
        return;
    // The columns as their texts need, up to a limit; the medication takes the rest.
    const QList<HistoryColumn> columns = m_tab->history().columns();
    QList<int> others;
    int used = 0;
    for (int c = 0; c < int(columns.size()); ++c) {
        if (m_grid->isColumnHidden(c) || m_grid->horizontalHeader()->sectionResizeMode(c) != QHeaderView::Interactive)
            continue;
        // Each pass starts again from the contents, so width given up on a narrow viewport comes
        // back when the page grows.
        m_grid->resizeColumnToContents(c);
        const int limit = narrowColumn(columns[c]) ? kNarrowMax : kWideMax;
        m_grid->setColumnWidth(c, std::min(m_grid->columnWidth(c), limit));
        used += m_grid->columnWidth(c);
        others << c;
    }
    // On a small screen the others give up width until the medication can be read.
    const int missing = kMedicationMin - (m_grid->viewport()->width() - used);
    // Stops when the medication already has its minimum, and keeps the division below away from a
    // total of zero when no other column is shown.
    if (missing <= 0 || used <= 0)
        return;
    // Each column gives up a share in proportion to its width, but not below kColumnMin. With a
    // viewport of 800 and 620 used, 180 are left for the medication and 60 are missing; a column
    // of 170 then loses 60 * 170 / 620 = 16 and becomes 154. Where the lower limit takes hold, the
    // medication can still end up under its minimum.
    for (int c : others) {
        const int width = m_grid->columnWidth(c);
        m_grid->setColumnWidth(c, std::max(kColumnMin, width - missing * width / used));
    }
}

void MedHistoryPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitColumns();
}

void MedHistoryPage::syncSelection()
{
    QItemSelectionModel *selection = m_grid->selectionModel();
    selection->clearSelection();
    if (m_tab) {
        MedHistory &history = m_tab->history();
        // In single selection the highlighted row is the current one, whatever selectedRows says.
        // In multi-selection the current row is highlighted only if it is among the selected ones.
        QList<int> rows = history.selectedRows();
        if (!history.multiSelect() && history.current() >= 0)
            rows = {history.current()};
        for (int row : rows)
            selection->select(m_model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        if (history.current() >= 0) {
            // NoUpdate moves the view's current index without touching the selection just made
            // above.
            selection->setCurrentIndex(m_model->index(history.current(), 0), QItemSelectionModel::NoUpdate);
            m_grid->scrollTo(m_model->index(history.current(), 0));
        }
        // The mark of the current row is header data, so the header has to be told to read it
        // again. The test avoids a range ending at -1 when there are no rows.
        if (m_model->rowCount() > 0)
            Q_EMIT m_model->headerDataChanged(Qt::Vertical, 0, m_model->rowCount() - 1);
    }
    updateState();
}

void MedHistoryPage::updateState()
{
    // Without a tab the default status applies. With one, both right levels are asked for afresh
    // on each pass, and a level function that is not set counts as 0.
    MedHistory::Status s;
    if (m_tab)
        s = m_tab->history().status(m_env.rightLevel ? m_env.rightLevel() : 0,
                                    m_env.cancelLevel ? m_env.cancelLevel() : 0);
    m_moves[0]->setEnabled(s.firstEnabled);
    m_moves[1]->setEnabled(s.priorEnabled);
    m_moves[2]->setEnabled(s.nextEnabled);
    m_moves[3]->setEnabled(s.lastEnabled);
    if (m_sign)
        m_sign->setEnabled(s.signEnabled);
    m_cancel->setEnabled(s.cancelEnabled);
    m_day->setEnabled(m_tab != nullptr);
    Q_EMIT statusChanged(s.cancelledShown, s.infoEnabled);
}

void MedHistoryPage::pickDay(const QDate &day)
{
    if (!m_tab)
        return;
    m_tab->pick(day);
    // refresh sets the field from the tab's own day, so the field shows the day the tab holds
    // after the pick, not simply the one touched.
    refresh();
}

void MedHistoryPage::GridClickCell(int row)
{
    if (!m_tab)
        return;
    m_tab->history().click(row);
    // A model reset is not needed to show a moved current row or selection; syncSelection does
    // that and leaves the column widths alone.
    syncSelection();
}

void MedHistoryPage::moveTo(MedHistory::Move where)
{
    if (!m_tab)
        return;
    m_tab->history().move(where);
    syncSelection();
}

void MedHistoryPage::SetMedWithUserBTNClick()
{
    if (!m_tab)
        return;
    // The history decides which records are its targets; the page passes no rows. The full refresh
    // afterwards shows the changed records and sets the buttons anew.
    m_tab->history().signTargets();
    refresh();
}

void MedHistoryPage::StornoBTNClick()
{
    if (!m_tab)
        return;
    m_tab->history().cancelTargets();
    refresh();
}

void MedHistoryPage::InfoBTNClick()
{
    if (!m_tab || !m_env.showStornoInfo)
        return;
    // With no cancellation to show, the call ends without opening anything.
    if (const std::optional<services::Storno::Info> info = m_tab->history().cancellationInfo())
        m_env.showStornoInfo(*info);
}

void MedHistoryPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The tab touched: its day read afresh. A window shown again is no new visit.
    if (!event->spontaneous() && m_tab) {
        m_tab->enter();
        refresh();
    }
}

void MedHistoryPage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous() && m_tab) {
        m_tab->leave();
        // Only the model is reset, as nobody sees widths and selection now; showEvent sets them
        // again through refresh.
        m_model->refresh();
    }
    // The marks sit outside this page, so they are cleared even when no tab is attached. A
    // spontaneous hide, such as minimising the window, leaves them as they are.
    if (!event->spontaneous())
        Q_EMIT statusChanged(false, false);
}

} // namespace trovix::medication::ui
