#pragma once

#include "shell/ui/frameddialog.h"

#include <QList>
#include <QSize>

#include <functional>

class QBoxLayout;
class QLabel;
class QTableWidget;

class QPushButton;

namespace trovix::shell {
class DialogCloseWatcher;
}

namespace trovix::shell::ui {

// A touch window of its own: framed and titled, in the dialogs' font, on its screen,
// modal, and closed by the dialog close signal when the user logs out.
class TouchDialog : public FramedDialog {
    Q_OBJECT

public:
    TouchDialog(const QString &objectName, const QString &title, const QString &settingsFolder,
                QWidget *parent = nullptr);

    // Shows the window until it is closed, or until the dialog close signal at logout;
    // the result of exec().
    int runModal();
    DialogCloseWatcher *closeWatcher() const { return m_watcher; }

protected:
    // As large as `wanted`, never larger than the screen less `margin` each way; centred.
    void sizeToScreen(const QSize &wanted, int margin = 10);

private:
    DialogCloseWatcher *m_watcher = nullptr;
};

// A button for a finger whose caption always fits: it wraps, hyphenates and shrinks
// rather than running over the edge on a narrow screen.
QPushButton *fittingButton(const QString &name, const QString &caption, QWidget *parent,
                           const QSize &minimum = QSize(120, 56));

// A read-only list of rows for fingers: whole rows chosen one at a time, each at least
// `rowHeight` high.
QTableWidget *touchTable(const QString &name, QWidget *parent, int rowHeight = 48);
// A bold heading, `larger` points above the dialog's font.
QLabel *headingLabel(const QString &name, const QString &text, QWidget *parent, int larger = 2);

// What the record navigation of a list does: to the first, previous, next, last row.
struct RecordMoves {
    std::function<void()> first, prior, next, last;
};
// FirstBTN, PriorBTN, NextBTN and LastBTN ("|<", "<", ">", ">|") for fingers, added to `row`.
QList<QPushButton *> addRecordNavigation(QBoxLayout *row, QWidget *parent, const RecordMoves &moves,
                                         const QSize &minimum = QSize(72, 56));

} // namespace trovix::shell::ui
