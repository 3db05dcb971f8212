#pragma once

#include "reports/ui/newmessagedialog.h"
#include "shell/ui/touchdialog.h"

#include <QList>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace trovix::reports {
class MessageWindow;
enum class MessageView;
} // namespace trovix::reports

namespace trovix::reports::ui {

// "Nachrichtendienst...": the inbox, the outbox and the done log of the user, the text
// of the current message, and what can be done with it.
class TNachrichten : public shell::ui::TouchDialog {
    Q_OBJECT

public:
    // The editor's setup serves the window as well (close signal, keyboard, help).
    using Setup = TNeueNachrichtForm::Setup;

    // `logic` is open (MessageWindow::open); the window shows its inbox.
    TNachrichten(MessageWindow &logic, Setup setup, QWidget *parent = nullptr);

    // True after "Fertig"; false when the dialog close signal ended it.
    bool run();

    QTableWidget *grid() const { return m_grid; }
    QPlainTextEdit *textPane() const { return m_text; }
    QLabel *statusLine() const { return m_status; }
    QPushButton *button(const QString &name) const;

    void showView(MessageView view);
    // A touch on a row: the tick column ticks it, any other column makes it current.
    void rowTouched(int row, int column);
    void GelesenBTNClick();
    void ErledigtBTNClick();
    void NeuBTNClick();
    void AntwortenBTNClick();
    void LoeschenBTNClick();
    void HilfeBTNClick();

private:
    void build();
    void fill();
    void showCurrent();
    void editor(std::unique_ptr<class NewMessage> message);

    MessageWindow &m_logic;
    Setup m_setup;
    QList<QPushButton *> m_viewButtons;
    QLabel *m_viewTitle = nullptr;
    QTableWidget *m_grid = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QLabel *m_status = nullptr;
    bool m_filling = false;
};

} // namespace trovix::reports::ui
