#pragma once

#include "shell/ui/touchdialog.h"

#include <functional>

class QButtonGroup;
class QListWidget;
class QListWidgetItem;

namespace trovix::reports {
class RecipientDialog;
}

namespace trovix::reports::ui {

// "Auswahl des/der Empfänger...": all users, chosen users or one of the station's
// shifts; the users of the client in a list with a tick per row.
class TSelMsgUsers : public shell::ui::TouchDialog {
    Q_OBJECT

public:
    // `finish` takes the choice for "Fertig" (the editor's takeRecipients); false keeps
    // the dialog open (too many users, no number: the message has been shown).
    TSelMsgUsers(RecipientDialog &logic, std::function<bool()> finish, const QString &settingsFolder,
                 QWidget *parent = nullptr);

    // True after "Fertig" took the choice; false after "Abbruch" or the dialog close signal.
    bool run();

    QListWidget *userList() const { return m_users; }
    QButtonGroup *choiceGroup() const { return m_choices; }
    void choose(int index);
    void toggle(int row);
    void FertigBtnClick();

private:
    void build();

    RecipientDialog &m_logic;
    std::function<bool()> m_finish;
    QButtonGroup *m_choices = nullptr;
    QListWidget *m_users = nullptr;
};

} // namespace trovix::reports::ui
