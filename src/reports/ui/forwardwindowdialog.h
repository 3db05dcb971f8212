#pragma once

#include "protocols/ui/protocolbinding.h"
#include "reports/forwardwindow.h"
#include "reports/ui/reportbodyeditor.h"
#include "shell/ui/touchdialog.h"

class QTableWidget;

namespace trovix::reports::ui {

class ReportControlsPanel;

// "Info an Schichtübergabe ..." (TSchichtUeberForm) and "Info an Berichte ..."
// (TBerichtUeberForm): the forwarded record, already stored, with its description and
// text to edit, the resident's history in a grid, and in the report window the signal
// colour and the course controls. "Hilfe" shows the help of the window's topic, which
// the forwarding set for it.
class ForwardWindowDialog : public shell::ui::TouchDialog {
    Q_OBJECT

public:
    ForwardWindowDialog(ForwardWindow &window, protocols::ui::ProtocolBinding::Environment binding,
                        ReportBodyEditor::Environment editor, const QString &settingsFolder,
                        std::function<void()> showHelp = {}, QWidget *parent = nullptr);

    ReportBodyEditor *body() const { return m_body; }
    QTableWidget *grid() const { return m_grid; }
    protocols::ui::ProtocolBinding &binding() const { return *m_binding; }

    // Shown until "Fertig" wrote the changes, "Abbruch" or the dialog close signal.
    void run();

private:
    void showRecord();
    bool commitBody();
    void FertigClick();
    void AbbruchClick();

    ForwardWindow &m_window;
    protocols::ui::ProtocolBinding *m_binding = nullptr;
    ReportBodyEditor *m_body = nullptr;
    ReportControlsPanel *m_controls = nullptr;
    QTableWidget *m_grid = nullptr;
};

} // namespace trovix::reports::ui
