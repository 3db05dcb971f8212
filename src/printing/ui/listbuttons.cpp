/*
 * Creates one button for each list the registry names, hands it to the information page and keeps
 * a guarded pointer to it. A touch opens the list by the button's name, then all captions and
 * states are read anew.
 */
#include "printing/ui/listbuttons.h"

#include "residents/ui/infopage.h"
#include "shell/ui/programpages.h"


namespace trovix::printing::ui {

CareListButtons::CareListButtons(residents::ui::ResidentInfoPage &page, PrintedLists &lists) : m_lists(lists)
{
    const QList<ListButton> buttons = lists.buttons();
    for (int i = 0; i < buttons.size(); ++i) {
        auto *button = new shell::ui::ProgramButtonWidget(buttons.at(i).caption);
        button->setObjectName(buttons.at(i).name);
        const QString name = buttons.at(i).name;
        // The pointer is guarded because opening a list can run the event loop, in which the
        // button may be deleted.
        QObject::connect(button, &QAbstractButton::clicked, button, [this, name, b = QPointer<QAbstractButton>(button)] {
            // Off while the list is made, so that a second touch makes no second list;
            // on again however the list ends.
            b->setEnabled(false);
            m_lists.open(name);
            if (b)
                refresh();
        });
        // The page numbers its buttons from 1, the list from 0.
        page.setCareListButton(i + 1, button);
        m_buttons << button;
    }
    refresh();
}

CareListButtons::~CareListButtons()
{
    // The click handlers use this object, so they must be gone before it is.
    for (const QPointer<QAbstractButton> &b : m_buttons)
        if (b)
            QObject::disconnect(b, &QAbstractButton::clicked, nullptr, nullptr);
}

void CareListButtons::refresh()
{
    const QList<ListButton> buttons = m_lists.buttons();
    for (const ListButton &b : buttons) {
        // Lists named only after construction have no button here and are passed over.
        if (QAbstractButton *button = this->button(b.name)) {
            button->setText(b.caption);
            button->setEnabled(b.enabled);
        }
    }
}

QAbstractButton *CareListButtons::button(const QString &name) const
{
    for (const QPointer<QAbstractButton> &b : m_buttons)
        if (b && b->objectName() == name)
            return b;
    return nullptr;
}

} // namespace trovix::printing::ui
