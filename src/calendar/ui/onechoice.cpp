/*
 * Shows a modal, frameless list of code and name and hands back the code of the line the user
 * confirmed. The constructor fills and sorts the list and ties the two buttons to the dialog's
 * result, while chooser() wraps the whole life of one dialog in a function that a page can keep
 * and call. An empty text stands for leaving without a choice.
 */
#include "calendar/ui/onechoice.h"

#include "shell/dialogclosewatcher.h"
#include "shell/ui/messagedialog.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScroller>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace trovix::calendar::ui {

OneChoiceDialog::OneChoiceDialog(const QList<QPair<QString, QString>> &lines, const QString &settingsFolder,
                                 QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TTouch_SelOneItemForm"));
    setWindowTitle(title());
    setModal(true);
    setFont(shell::touchDialogFont());
    // No window manager draws a frame on the wall screens: the dialog has its own.
    setStyleSheet(QStringLiteral("#TTouch_SelOneItemForm { border: 2px solid #404040; background: #f0f0f0; }"
                                 "#TitleLine { background: #2c4a7a; color: white; padding: 6px; }"));
    auto *layout = new QVBoxLayout(this);
    auto *caption = new QLabel(title(), this);
    caption->setObjectName(QStringLiteral("TitleLine"));
    layout->addWidget(caption);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ItemList"));
    m_list->setColumnCount(2);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->header()->setStretchLastSection(false);
    m_list->setColumnWidth(0, 100);
    m_list->setColumnWidth(1, 369);
    m_list->setStyleSheet(QStringLiteral("QTreeView::item { min-height: 48px; }"));
    QScroller::grabGesture(m_list->viewport(), QScroller::LeftMouseButtonGesture);
    for (const auto &[code, name] : lines)
        new QTreeWidgetItem(m_list, {code, name});
    // The codes sort as text, so "10" stands before "9".
    m_list->sortItems(0, Qt::AscendingOrder);
    // Both columns plus 24 pixels make a width of 493; the height of 264 is five and a half rows
    // of 48.
    m_list->setMinimumSize(100 + 369 + 24, 11 * 48 / 2);
    layout->addWidget(m_list, 1);

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    auto *cancel = new QPushButton(QStringLiteral("Abbruch"), this);
    cancel->setObjectName(QStringLiteral("AbbruchBtn"));
    for (QPushButton *button : {ok, cancel}) {
        button->setFixedHeight(50);
        button->setMinimumWidth(140);
        // Push buttons in a dialog answer the Enter key by default. With this off Enter presses
        // neither, and without focus of their own a tap on them leaves it where it was.
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::NoFocus);
    }
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);

    // The watcher is a child of the dialog and goes with it. A close request ends in reject, so
    // the caller gets the same empty answer as after "Abbruch".
    if (!settingsFolder.isEmpty()) {
        auto *watcher = new shell::DialogCloseWatcher(settingsFolder, this);
        connect(watcher, &shell::DialogCloseWatcher::closeRequested, this, &QDialog::reject);
        watcher->arm();
    }
}

QString OneChoiceDialog::chosen() const
{
    // "OK" can be pressed with no line selected, so the empty case is a normal one.
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text(0);
}

OneItemChooser OneChoiceDialog::chooser(const QString &settingsFolder)
{
    // The folder is captured by value, because the function outlives this call.
    return [settingsFolder](const QList<QPair<QString, QString>> &lines, QWidget *parent) {
        OneChoiceDialog dialog(lines, settingsFolder, parent);
        shell::centreOnScreen(&dialog);
        return dialog.exec() == QDialog::Accepted ? dialog.chosen() : QString();
    };
}

} // namespace trovix::calendar::ui
