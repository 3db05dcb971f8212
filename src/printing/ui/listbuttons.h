#pragma once

#include "printing/printedlists.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <QAbstractButton>

namespace trovix::residents::ui {
class ResidentInfoPage;
}

namespace trovix::printing::ui {

// The nine list buttons of the information page's care-information panel. The page
// lays them out; the lists they open come from whichever subsystem provides them.
class CareListButtons {
public:
    // Hands the buttons to `page`, each opening its list through `lists`.
    CareListButtons(residents::ui::ResidentInfoPage &page, PrintedLists &lists);
    // The buttons stay with the page; touched after this they do nothing.
    ~CareListButtons();

    // Captions and states anew: the client's terms change with every login, and a list
    // provided after the buttons were made enables its button.
    void refresh();
    QAbstractButton *button(const QString &name) const;

private:
    PrintedLists &m_lists;
    QList<QPointer<QAbstractButton>> m_buttons;
};

} // namespace trovix::printing::ui
