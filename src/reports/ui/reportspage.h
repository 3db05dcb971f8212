#pragma once

#include "protocols/ui/protocolpage.h"
#include "reports/reportpage.h"
#include "reports/ui/reportbodyeditor.h"
#include "shell/ui/mainwindow.h"

#include <QStackedWidget>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace trovix::reports::ui {

// The report controls of a report: the signal colour, "Textbaustein einfügen", the
// five course buttons and the course light, over a ReportRecord. The report page and
// the forwarding window "Info an Berichte ..." each have one.
class ReportControlsPanel : public QWidget {
    Q_OBJECT

public:
    // `run` runs an operation with the page's pending edits taken over first and shows
    // the outcome (ProtocolBinding::run); `insertBlock` puts a chosen block's text into
    // the body editor.
    ReportControlsPanel(ReportRecord &record, std::function<bool(const std::function<bool()> &)> run,
                        QWidget *parent = nullptr);

    // The enabling rules and the picture for `controls`.
    void show(const ReportControls &controls);
    // A widget in the row of the signal colour (the body's format buttons).
    void addToSignalRow(QWidget *widget);
    QPushButton *button(const QString &name) const;

private:
    ReportRecord &m_record;
    std::function<bool(const std::function<bool()> &)> m_run;
    QLabel *m_signalPanel = nullptr;
    QLabel *m_signalLabel = nullptr;
    QLabel *m_picture = nullptr;
};

// One mode of the report page on its frame: date, time and author, the description,
// the body in the rich-text editor and, for reports, the report controls.
class ReportModeView : public protocols::ui::ProtocolPage {
    Q_OBJECT

public:
    ReportModeView(ReportPage &logic, ReportMode mode, protocols::ui::ProtocolBinding::Environment environment,
                   ReportBodyEditor::Environment editor, QWidget *parent = nullptr);

    ReportMode mode() const { return m_mode; }
    ReportBodyEditor *body() const { return m_body; }
    ReportControlsPanel *controlsPanel() const { return m_controls; }
    // The history tab's grid and record bar, on this mode's frame.
    QWidget *history() const { return m_history; }
    QTableWidget *grid() const { return m_grid; }
    void showHistory();
    // The handover mode's "Übergabe-Übersicht" (UebersichtBTN); none in report mode.
    QPushButton *overviewButton() const { return m_overviewButton; }

    bool open(int rightLevel) override;
    bool finish() override;
    void cancel() override;
    void residentChanged() override;

Q_SIGNALS:
    // "Übergabe-Übersicht": the overview for the incoming shift is wanted.
    void overviewRequested();

private:
    bool commitBody();
    void showRecord();
    QWidget *buildHistory();

    ReportPage &m_logic;
    ReportMode m_mode;
    ReportBodyEditor *m_body = nullptr;
    ReportControlsPanel *m_controls = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_overviewButton = nullptr;
    QWidget *m_history = nullptr;
    QTableWidget *m_grid = nullptr;
};

// "Berichte" (BerichtTabSheet) in its two modes, and its history tab (BerichtTabHistorie).
class ReportsPage : public QWidget {
    Q_OBJECT

public:
    ReportsPage(ReportPage &logic, protocols::ui::ProtocolBinding::Environment environment,
                ReportBodyEditor::Environment editor, QWidget *parent = nullptr);

    ReportModeView *view(ReportMode mode) const { return m_views[mode == ReportMode::Reports ? 0 : 1]; }
    ReportModeView *current() const { return view(m_logic.mode()); }
    QWidget *historyPage() const { return m_historyPage; }

    // The opener of PgmBTN2 (reports) or PgmBTN17 (handover).
    bool open(ReportMode mode, int rightLevel);
    void showHistory();

private:
    ReportPage &m_logic;
    ReportModeView *m_views[2] = {nullptr, nullptr};
    QStackedWidget *m_stack = nullptr;
    QStackedWidget *m_historyPage = nullptr;
};

// How the window reaches the page: "Fertig", "Abbruch", "Info", the resident filter and
// the opener, in the mode of the button (PgmBTN17 the handover), with the tabs captioned
// for it; `opening` runs first (what the page reads of the login). The history tab's
// setup shows its grid when it comes into view, under the title of the mode's history.
shell::ui::PageSetup reportPageSetup(ReportsPage *page, shell::ui::MainWindow &window, std::function<void()> opening = {});
shell::ui::PageSetup reportHistorySetup(ReportsPage *page, shell::ui::MainWindow &window);

} // namespace trovix::reports::ui
