/*
 * Asks for one activity in a modal dialog and hands it back as an optional value. The constructor
 * builds one radio button per activity name and keeps "Fertig" disabled until one is clicked;
 * run() then shows the dialog, with the close watcher armed only for that time, and reads the
 * checked button.
 */
#include "protocols/ui/activitydialog.h"

#include "shell/dialogclosewatcher.h"
#include "shell/ui/messagedialog.h"
#include "shell/ui/touchcontrols.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace trovix::protocols::ui {

ActivityDialog::ActivityDialog(const QString &settingsFolder, QWidget *parent) : FramedDialog(parent)
{
    setObjectName(QStringLiteral("SelActivity_Form"));
    setWindowTitle(caption());
    setModal(true);
    setFont(shell::touchDialogFont());
    auto *layout = new QVBoxLayout(this);
    addTitleLine(layout);
    auto *hint = new QLabel(QStringLiteral("Bitte wählen Sie die Aktivität aus."), this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    auto *group = new QButtonGroup(this);
    const QStringList names = activityNames();
    for (int i = 0; i < names.size(); ++i) {
        auto *choice = new shell::ui::TouchRadioButton(names.at(i), this);
        choice->setObjectName(QStringLiteral("ActivityBTN%1").arg(i + 1));
        choice->setMinimumHeight(shell::ui::kMinTouchTarget);
        // The position in activityNames() becomes the Activity value in run() by a plain cast, so
        // the names must stand in the order of the Activity values.
        group->addButton(choice, i);
        layout->addWidget(choice);
        m_choices.append(choice);
    }
    layout->addStretch(1);
    shell::addDoneCancelRow(this, layout);
    // Found by object name, so the button row has to be built first.
    m_done = findChild<QPushButton *>(QStringLiteral("FertigBtn"));
    // "Fertig" means a choice: without one there is nothing to take.
    m_done->setEnabled(false);
    // No way back to disabled is needed: in an exclusive group a click cannot uncheck the chosen
    // button.
    connect(group, &QButtonGroup::idClicked, this, [this] { m_done->setEnabled(true); });
    resize(460, 420);
    shell::centreOnScreen(this);
    m_watcher = new shell::DialogCloseWatcher(settingsFolder, this);
    connect(m_watcher, &shell::DialogCloseWatcher::closeRequested, this, &QDialog::reject);
}

std::optional<Activity> ActivityDialog::run()
{
    m_watcher->arm();
    const int result = exec();
    m_watcher->disarm();
    if (result != QDialog::Accepted)
        return std::nullopt;
    for (int i = 0; i < m_choices.size(); ++i)
        if (m_choices.at(i)->isChecked())
            return Activity(i);
    return std::nullopt;
}

} // namespace trovix::protocols::ui
