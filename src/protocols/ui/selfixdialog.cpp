/*
 * Lets the user pick one approval from a table. The list and the current position belong to
 * m_approvals; the table only mirrors them, with table row and list index being the same number.
 * Clicks and the four navigation buttons go through move(), which changes the position and then
 * lets showCurrent() bring the selection and the buttons into line. run() shows the dialog and,
 * when it was accepted, asks m_approvals for the result.
 */
#include "protocols/ui/selfixdialog.h"

#include "shell/dialogclosewatcher.h"
#include "shell/ui/messagedialog.h"
#include "shell/ui/touchcontrols.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace trovix::protocols::ui {

namespace {

QString timeText(const data::Value &v)
{
    // Goes through gridCell() with a time column, so the text follows the same format as a time
    // cell made there.
    return gridCell({QString(), QString(), true, CellKind::Time}, v).text;
}

QPushButton *navButton(const QString &name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setMinimumSize(64, 50);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

TSelFixMassnahme::TSelFixMassnahme(SelFixMassnahme &approvals, const QString &settingsFolder, QWidget *parent)
    : FramedDialog(parent), m_approvals(approvals)
{
    setObjectName(QStringLiteral("SelFixMassnahme"));
    setWindowTitle(SelFixMassnahme::caption());
    setModal(true);
    setFont(shell::touchDialogFont());
    auto *layout = new QVBoxLayout(this);
    addTitleLine(layout);
    auto *hint = new QLabel(SelFixMassnahme::hint(), this);
    hint->setObjectName(QStringLiteral("HintLBL"));
    layout->addWidget(hint);

    m_grid = new QTableWidget(0, 4, this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setHorizontalHeaderLabels(
        {QStringLiteral("Datum"), QStringLiteral("Art"), QStringLiteral("Dauer von"), QStringLiteral("Dauer bis")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setFocusPolicy(Qt::NoFocus);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(shell::ui::kMinTouchTarget);
    // "Art" takes the width left over; fill() fits the other three columns to their contents.
    m_grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    layout->addWidget(m_grid, 1);
    connect(m_grid, &QTableWidget::cellClicked, this, [this](int row) { move([this, row] { m_approvals.select(row); }); });
    // The first touch of a double touch already selects through cellClicked; selecting again here
    // makes sure that the row under the second touch is the one run() fetches after accept().
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int row) {
        m_approvals.select(row);
        accept();
    });

    auto *bottom = new QHBoxLayout;
    m_first = navButton(QStringLiteral("FirstBTN"), QStringLiteral("|<"), this);
    m_prior = navButton(QStringLiteral("PrevBTN"), QStringLiteral("<"), this);
    m_next = navButton(QStringLiteral("NextBTN"), QStringLiteral(">"), this);
    m_last = navButton(QStringLiteral("LastBTN"), QStringLiteral(">|"), this);
    connect(m_first, &QPushButton::clicked, this, [this] { move([this] { m_approvals.FirstBTNClick(); }); });
    connect(m_prior, &QPushButton::clicked, this, [this] { move([this] { m_approvals.PrevBTNClick(); }); });
    connect(m_next, &QPushButton::clicked, this, [this] { move([this] { m_approvals.NextBTNClick(); }); });
    connect(m_last, &QPushButton::clicked, this, [this] { move([this] { m_approvals.LastBTNClick(); }); });
    for (QPushButton *b : {m_first, m_prior, m_next, m_last})
        bottom->addWidget(b);
    bottom->addStretch(1);
    layout->addLayout(bottom);
    // The lookups below find the two buttons by the object names this row gives them, so it has to
    // be added first.
    shell::addDoneCancelRow(this, layout);
    // The names of the form: "Fertig" and "Abbruch".
    findChild<QPushButton *>(QStringLiteral("FertigBtn"))->setObjectName(QStringLiteral("BitBtn1"));
    findChild<QPushButton *>(QStringLiteral("AbbruchBtn"))->setObjectName(QStringLiteral("BitBtn2"));

    const QScreen *screen = shell::screenFor(parent ? parent : this);
    const QSize wanted(760, 480);
    // boundedTo() takes the smaller value of each dimension: an available area of 640 x 480 gives
    // 624 x 464, while one of 800 x 600 leaves 760 x 480 as it is.
    resize(screen ? wanted.boundedTo(screen->availableGeometry().size() - QSize(16, 16)) : wanted);
    shell::centreOnScreen(this);
    m_watcher = new shell::DialogCloseWatcher(settingsFolder, this);
    connect(m_watcher, &shell::DialogCloseWatcher::closeRequested, this, &QDialog::reject);
    fill();
}

void TSelFixMassnahme::fill()
{
    const QList<Approval> &list = m_approvals.approvals();
    m_grid->setRowCount(int(list.size()));
    // Rows are filled in list order and must stay so: select() and rowGrey() are given the table
    // row as the list index.
    for (int row = 0; row < list.size(); ++row) {
        const Approval &a = list.at(row);
        const QStringList cells = {a.datum.toString(QStringLiteral("dd.MM.yyyy")), a.art, timeText(a.zeit), timeText(a.bis)};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            if (m_approvals.rowGrey(row)) {
                item->setBackground(greyRowColour());
                item->setForeground(QColor(0x50, 0x50, 0x50));
            }
            m_grid->setItem(row, c, item);
        }
    }
    m_grid->resizeColumnToContents(0);
    m_grid->resizeColumnToContents(2);
    m_grid->resizeColumnToContents(3);
    showCurrent();
}

// A step changes the position in m_approvals alone; without showCurrent() after it the table and
// the buttons would still show the old one.
void TSelFixMassnahme::move(const std::function<void()> &step)
{
    step();
    showCurrent();
}

void TSelFixMassnahme::showCurrent()
{
    // A negative position means that no approval is current: no row is selected here and all four
    // buttons are disabled. With three approvals, position 0 enables only the two forward buttons,
    // position 1 all four and position 2 only the two backward ones.
    const qsizetype at = m_approvals.current();
    const qsizetype count = m_approvals.approvals().size();
    if (at >= 0)
        m_grid->selectRow(int(at));
    m_first->setEnabled(at > 0);
    m_prior->setEnabled(at > 0);
    m_next->setEnabled(at >= 0 && at + 1 < count);
    m_last->setEnabled(at >= 0 && at + 1 < count);
}

// With an empty list the reject is queued by a zero timer, because it has to arrive while exec()
// is running; called directly before exec(), it would not end the dialog that exec() then opens.
std::optional<Approval> TSelFixMassnahme::run()
{
    // Nothing to offer: the dialog closes as soon as it is up.
    if (m_approvals.approvals().isEmpty())
        QTimer::singleShot(0, this, &QDialog::reject);
    m_watcher->arm();
    const int result = exec();
    m_watcher->disarm();
    // "Abbruch", a close request from the watcher and the empty list all end here, without
    // BitBtn1Click() being called.
    if (result != QDialog::Accepted)
        return std::nullopt;
    return m_approvals.BitBtn1Click();
}

} // namespace trovix::protocols::ui
