#pragma once

#include "shell/ui/frameddialog.h"

#include <QDialog>
#include <QPair>
#include <QString>

class QRadioButton;
class QToolButton;
class QTreeWidget;

namespace trovix::shell {
class DialogCloseWatcher;
}

namespace trovix::shell::ui {

// "Bitte wählen ...": one line out of a sorted two-column list that the caller fills.
class TTouch_SelOneItemForm : public shell::ui::FramedDialog {
    Q_OBJECT

public:
    explicit TTouch_SelOneItemForm(const QString &settingsFolder, QWidget *parent = nullptr);

    void addItem(const QString &caption, const QString &text);
    QTreeWidget *list() const { return m_list; }
    // The caption of the chosen line; empty after "Abbruch", without a choice, or when
    // the dialog was closed by the dialog close signal.
    QString run();
    // The scroll buttons are there only when the list holds more than eleven lines.
    bool scrollButtonsShown() const;
    void scrollBy(int steps);

private:
    void updateScrollButtons();

    QTreeWidget *m_list = nullptr;
    QToolButton *m_up = nullptr;
    QToolButton *m_down = nullptr;
    shell::DialogCloseWatcher *m_watcher = nullptr;
};

// "Auswahl Übergabe an ...": where a handover entry goes.
class TToSelectForm : public shell::ui::FramedDialog {
    Q_OBJECT

public:
    enum Result { ShiftInfo = 1, Reports = 2, Cancelled = -1 };

    // In report mode only "Übergabe an Schichtinfo" is offered, in handover mode only
    // "Übergabe an Berichte".
    TToSelectForm(bool reportMode, const QString &settingsFolder, QWidget *parent = nullptr);
    int run();
    QRadioButton *option(int result) const;

private:
    QRadioButton *m_shiftInfo = nullptr;
    QRadioButton *m_reports = nullptr;
    shell::DialogCloseWatcher *m_watcher = nullptr;
};

} // namespace trovix::shell::ui
