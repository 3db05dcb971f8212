/*
 * Provides the common frame for modal touch windows and builds the widgets that go into them. The
 * dialog connects a close watcher to its own reject(), and runModal() keeps that watcher armed
 * only while the window is open. The helper functions create buttons, tables and headings as
 * children of the given parent, which therefore owns them.
 */
#include "shell/ui/touchdialog.h"

#include "shell/dialogclosewatcher.h"
#include "shell/ui/messagedialog.h"
#include "shell/ui/programpages.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QPushButton>
#include <QScreen>

namespace trovix::shell::ui {

TouchDialog::TouchDialog(const QString &objectName, const QString &title, const QString &settingsFolder,
                         QWidget *parent)
    : FramedDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(title);
    setModal(true);
    setFont(touchDialogFont());
    m_watcher = new DialogCloseWatcher(settingsFolder, this);
    // A close request ends exec() as a cancel does, so callers see QDialog::Rejected in both
    // cases.
    connect(m_watcher, &DialogCloseWatcher::closeRequested, this, &QDialog::reject);
}

int TouchDialog::runModal()
{
    m_watcher->arm();
    const int result = exec();
    m_watcher->disarm();
    return result;
}

void TouchDialog::sizeToScreen(const QSize &wanted, int margin)
{
    const QScreen *screen = screenFor(parentWidget() ? parentWidget() : this);
    const QSize available = screen ? screen->geometry().size() : wanted;
    // The margin counts on both sides: 1000 x 700 wanted on a screen of 800 x 600 with margin 10
    // becomes 780 x 580.
    resize(wanted.boundedTo(available - QSize(2 * margin, 2 * margin)));
    centreOnScreen(this);
}

QPushButton *fittingButton(const QString &name, const QString &caption, QWidget *parent, const QSize &minimum)
{
    auto *button = new ProgramButtonWidget(caption, parent);
    button->setObjectName(name);
    button->setMinimumSize(minimum);
    return button;
}

QTableWidget *touchTable(const QString &name, QWidget *parent, int rowHeight)
{
    auto *table = new QTableWidget(parent);
    table->setObjectName(name);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->setDefaultSectionSize(rowHeight);
    table->verticalHeader()->hide();
    table->setWordWrap(false);
    return table;
}

// Starts from the font the label inherits, so the parent's font must be set beforehand: 12 points
// there give 14 here by default.
QLabel *headingLabel(const QString &name, const QString &text, QWidget *parent, int larger)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont bold = label->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + larger);
    label->setFont(bold);
    return label;
}

QList<QPushButton *> addRecordNavigation(QBoxLayout *row, QWidget *parent, const RecordMoves &moves,
                                         const QSize &minimum)
{
    const struct {
        const char *name;
        const char *caption;
        // Only a reference into `moves`, valid during this call; connect() stores its own copy of
        // the function.
        const std::function<void()> &move;
    } steps[] = {{"FirstBTN", "|<", moves.first}, {"PriorBTN", "<", moves.prior}, {"NextBTN", ">", moves.next},
                 {"LastBTN", ">|", moves.last}};
    QList<QPushButton *> out;
    for (const auto &s : steps) {
        QPushButton *button = fittingButton(QLatin1String(s.name), QLatin1String(s.caption), parent, minimum);
        // An empty function is not connected, since calling it would throw; the button is still
        // added. With `parent` as context the connection ends when the parent is destroyed.
        if (s.move)
            QObject::connect(button, &QPushButton::clicked, parent, s.move);
        row->addWidget(button);
        out << button;
    }
    return out;
}

} // namespace trovix::shell::ui
