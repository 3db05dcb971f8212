/*
 * Builds the report page with its two modes, reports and shift handover, together with the
 * matching history tab, and wires both to the window. Each mode has a view of its own, but the two
 * work on one shared ReportPage, whose current mode decides which view may read or write. Opening
 * goes from the window's setup through ReportsPage to the view and its binding, which runs the
 * logic's open. When the binding signals a refresh, showRecord brings body, controls and status
 * line in step with the record. In the other direction clicks and edits run through the binding,
 * and commitBody hands over a changed body.
 */
#include "reports/ui/reportspage.h"

#include "reports/ui/reportdialogs.h"
#include "shell/ui/captionfit.h"
#include "shell/ui/touchcontrols.h"
#include "shell/ui/touchdialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScrollArea>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace trovix::reports::ui {

using protocols::ui::ProtocolBinding;

namespace {

// Word wrap lets a long caption such as "Kurzbeschreibung / Kategorie" break into lines instead of
// widening its grid column.
QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// A framed label for a value that is displayed but not typed, here date and author. The name is
// set so that the widget can be found by it, as with the edits.
QLabel *shownValue(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setFrameShape(QFrame::StyledPanel);
    label->setMinimumHeight(shell::ui::kMinTouchTarget);
    label->setMinimumWidth(90);
    return label;
}

// The names of the controls of each mode: the handover mode's carry its own prefix.
QString named(ReportMode mode, const char *name)
{
    // The same suffix gives distinct names per mode: "_Datum" becomes "Bericht_Datum" for reports
    // and "Schicht_Datum" for the handover.
    return (mode == ReportMode::Reports ? QStringLiteral("Bericht") : QStringLiteral("Schicht")) + QLatin1String(name);
}

} // namespace

// --- the report controls -------------------------------------------------------------

ReportControlsPanel::ReportControlsPanel(ReportRecord &record, std::function<bool(const std::function<bool()> &)> run,
                                         QWidget *parent)
    : QWidget(parent), m_record(record), m_run(std::move(run))
{
    setObjectName(QStringLiteral("ReportControlsPanel"));
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_signalLabel = caption(QStringLiteral("Signalfarbe"), this);
    m_signalLabel->setObjectName(QStringLiteral("SignalFarbLabel"));
    m_signalPanel = new QLabel(this);
    m_signalPanel->setObjectName(QStringLiteral("SignalFarbPanel"));
    m_signalPanel->setMinimumSize(shell::ui::kMinTouchTarget, shell::ui::kMinTouchTarget);
    m_signalPanel->setFrameShape(QFrame::Box);
    auto *signal = shell::ui::fittingButton(QStringLiteral("SignalFarbBTN"), QStringLiteral("Signalfarbe wählen"), this,
                                            QSize(110, 52));
    auto *block = shell::ui::fittingButton(QStringLiteral("TextBausteinBTN"), QStringLiteral("Textbaustein einfügen"),
                                           this, QSize(110, 52));
    layout->addWidget(m_signalLabel, 0, 0);
    layout->addWidget(m_signalPanel, 0, 1);
    layout->addWidget(signal, 0, 2);
    layout->addWidget(block, 0, 3);
    // The record's own result is returned through m_run, so a refused click counts as a failed
    // operation. The lambdas reach the record through the reference in m_record, which therefore
    // has to outlive the panel.
    connect(signal, &QPushButton::clicked, this, [this] { m_run([this] { return m_record.SignalFarbBTNClick(); }); });
    connect(block, &QPushButton::clicked, this, [this] { m_run([this] { return m_record.textBlockClick(); }); });

    // Object name, caption and handler of each course button. show() looks the buttons up by these
    // names and uses the result without a null test, so a name changed here must be changed there
    // too.
    const struct {
        const char *name;
        const char *caption;
        bool (ReportRecord::*click)();
    } courses[] = {
        {"VerlaufAnfangBTN", "Verlauf - Anfang", &ReportRecord::courseStartClick},
        {"VerlaufWeiterBTN", "Verlauf - weiterer Verlauf", &ReportRecord::courseContinueClick},
        {"VerlaufEndeBTN", "Verlauf - Ende", &ReportRecord::courseEndClick},
        {"VerlaufAnsehenBTN", "Verlauf ansehen", &ReportRecord::courseViewClick},
        {"VerlaufEntfernenBTN", "Verlaufskennz. entfernen", &ReportRecord::courseRemoveClick},
    };
    auto *coursePanel = new QWidget(this);
    coursePanel->setObjectName(QStringLiteral("VerlaufPanel"));
    auto *row = new QHBoxLayout(coursePanel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    for (const auto &c : courses) {
        auto *button = shell::ui::fittingButton(QString::fromLatin1(c.name), QString::fromUtf8(c.caption), coursePanel,
                                                QSize(96, 56));
        row->addWidget(button, 1);
        // The member pointer is copied because c refers into an array that is local to the
        // constructor and gone by the time a button is clicked.
        const auto click = c.click;
        connect(button, &QPushButton::clicked, this, [this, click] { m_run([this, click] { return (m_record.*click)(); }); });
    }
    m_picture = new QLabel(coursePanel);
    m_picture->setObjectName(QStringLiteral("BVE_Image"));
    m_picture->setFixedSize(40, 48);
    m_picture->setAlignment(Qt::AlignCenter);
    row->addWidget(m_picture);
    // Spans five columns although the first row fills just four so far: the fifth is the place
    // addToSignalRow uses.
    layout->addWidget(coursePanel, 1, 0, 1, 5);
    layout->setColumnStretch(3, 1);
}

// The cast relies on the constructor having installed a QGridLayout. The stretch moves from column
// 3 to column 4, so the text block button falls back to its own width and the added widget gets
// the spare room. There is one such cell, so a second widget would land on top of the first.
void ReportControlsPanel::addToSignalRow(QWidget *widget)
{
    auto *grid = static_cast<QGridLayout *>(layout());
    grid->addWidget(widget, 0, 4);
    grid->setColumnStretch(3, 0);
    grid->setColumnStretch(4, 1);
}

// The search is recursive, which is how it reaches the course buttons inside their own sub-panel.
// An unknown name gives null.
QPushButton *ReportControlsPanel::button(const QString &name) const { return findChild<QPushButton *>(name); }

// This overload hides QWidget::show(), so calling it on a ReportControlsPanel updates the controls
// and does not change the panel's visibility.
void ReportControlsPanel::show(const ReportControls &c)
{
    m_signalPanel->setStyleSheet(QStringLiteral("background: %1;").arg(c.signalPanel.name()));
    m_signalLabel->setEnabled(c.signalLabel);
    button(QStringLiteral("SignalFarbBTN"))->setEnabled(c.signalButton);
    button(QStringLiteral("TextBausteinBTN"))->setEnabled(c.textBlockButton);
    button(QStringLiteral("VerlaufAnfangBTN"))->setEnabled(c.courseStart);
    button(QStringLiteral("VerlaufWeiterBTN"))->setEnabled(c.courseContinue);
    button(QStringLiteral("VerlaufEndeBTN"))->setEnabled(c.courseEnd);
    button(QStringLiteral("VerlaufAnsehenBTN"))->setEnabled(c.courseView);
    button(QStringLiteral("VerlaufEntfernenBTN"))->setEnabled(c.courseRemove);
    // The pixmap starts out null and stays so when the mark has no picture or the data cannot be
    // read. Setting a null pixmap clears the light of the previous record.
    QPixmap light;
    const QByteArray picture = coursePicture(c.mark);
    if (!picture.isEmpty())
        light.loadFromData(picture, "BMP");
    m_picture->setPixmap(light);
}

// --- one mode of the page ------------------------------------------------------------

ReportModeView::ReportModeView(ReportPage &logic, ReportMode mode, ProtocolBinding::Environment environment,
                               ReportBodyEditor::Environment editor, QWidget *parent)
    : ProtocolPage(mode == ReportMode::Reports ? logic.reportFrame() : logic.handoverFrame(), std::move(environment),
                   parent),
      m_logic(logic), m_mode(mode)
{
    setObjectName(named(mode, "ModeView"));
    const ReportPageLayout l = reportPageLayout(mode);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 4, 6, 2);
    outer->setSpacing(4);
    // Between the bars of an 800 x 600 screen the controls and the body do not fit at
    // finger size: they scroll, the record bar stays.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(named(mode, "Scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    scroll->setWidget(content);
    // The scroll area takes all spare height. Status line and record bar are added to the outer
    // layout further down, so they remain in view however far the content is scrolled.
    outer->addWidget(scroll, 1);

    auto *fields = new QWidget(content);
    fields->setObjectName(named(mode, "Fields"));
    auto *grid = new QGridLayout(fields);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(2);
    auto *heading = shell::ui::headingLabel(named(mode, "HeadingLabel"), l.heading, fields);
    grid->addWidget(heading, 0, 0);
    auto *day = shownValue(named(mode, "_Datum"), fields);
    auto *time = new QLineEdit(fields);
    time->setObjectName(named(mode, "_Uhrzeit"));
    time->setMaximumWidth(100);
    auto *author = shownValue(named(mode, "_Kuerzel"), fields);
    grid->addWidget(caption(QStringLiteral("Datum"), fields), 0, 1);
    grid->addWidget(day, 0, 2);
    grid->addWidget(caption(QStringLiteral("Uhrzeit"), fields), 0, 3);
    grid->addWidget(time, 0, 4);
    grid->addWidget(caption(QStringLiteral("erfasst von"), fields), 0, 5);
    grid->addWidget(author, 0, 6);
    auto *description = new QLineEdit(fields);
    description->setObjectName(named(mode, "_Kurzbeschreibung"));
    grid->addWidget(caption(QStringLiteral("Kurzbeschreibung / Kategorie"), fields), 1, 0, 1, 2);
    grid->addWidget(description, 1, 2, 1, 5);
    grid->setColumnStretch(6, 1);
    layout->addWidget(fields);
    // Labels are bound for display and edits for input, each to a field of this mode's frame by
    // the field's name. The body is not bound here: showRecord fills it and commitBody writes it
    // back.
    binding().bindLabel(day, QStringLiteral("Datum"));
    binding().bindEdit(time, QStringLiteral("Uhrzeit"), protocols::ui::Entry::Time);
    binding().bindLabel(author, QStringLiteral("KUERZEL"));
    binding().bindEdit(description, QStringLiteral("Kurzbeschreibung"));
    binding().addGuardedArea(fields);

    // The report controls take the body's format buttons into their first row: the page
    // must fit between the bars of an 800 x 600 screen.
    editor.toolbarAbove = mode != ReportMode::Reports;
    // The editor environment is moved away here, so toolbarAbove has to be set before this line.
    // The body is created ahead of the controls because they need its toolbar, yet it joins the
    // layout last and so appears beneath them.
    m_body = new ReportBodyEditor(named(mode, "_Bericht"), std::move(editor), content);
    m_body->setMinimumHeight(140);
    if (mode == ReportMode::Reports) {
        // Created in report mode alone. In the handover m_controls stays null, which showRecord
        // tests for.
        m_controls = new ReportControlsPanel(
            logic.report(), [this](const std::function<bool()> &action) { return binding().run(action); }, content);
        m_controls->addToSignalRow(m_body->toolbar());
        layout->addWidget(m_controls);
    }
    auto *textLabel = caption(l.textLabel, content);
    textLabel->setObjectName(named(mode, "TextLabel"));
    layout->addWidget(textLabel);
    if (mode == ReportMode::Handover) {
        // The incoming shift's overview starts where the notes are written, at the end of
        // the format buttons' row: no row of its own on an 800 x 600 screen.
        m_overviewButton = shell::ui::fittingButton(QStringLiteral("UebersichtBTN"), QStringLiteral("Übergabe-Übersicht"),
                                                    m_body->toolbar(), QSize(150, 48));
        // The view just passes the click on as its own signal. What opens the overview is up to
        // whoever connects to it.
        connect(m_overviewButton, &QPushButton::clicked, this, &ReportModeView::overviewRequested);
        m_body->toolbar()->layout()->addWidget(m_overviewButton);
    }
    layout->addWidget(m_body, 1);
    m_status = new QLabel(this);
    m_status->setObjectName(named(mode, "StatusLabel"));
    m_status->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    outer->addWidget(m_status);
    // Each page of the window has its own record bar: the names carry the mode, so that
    // the window's children stay apart.
    protocols::ui::RecordBarNames names{named(mode, "DBStatusLabel"), named(mode, "FirstBTN"), named(mode, "PriorBTN"),
                                        named(mode, "NextBTN"), named(mode, "LastBTN")};
    names.newButton = named(mode, "NewBTN");
    names.stornoButton = named(mode, "StornoBTN");
    names.mailButton = named(mode, "MailBTN");
    outer->addWidget(binding().createRecordBar(this, names));

    // Registers the body as a pending edit, so an operation run through the binding first stores
    // text that is still only in the editor.
    binding().addPendingEdit([this] { return commitBody(); });
    // The operation itself does nothing and succeeds; running it is a way to have commitBody
    // called and the outcome shown. The test for a modification spares a run when the editor was
    // left without a change.
    connect(m_body, &ReportBodyEditor::editingFinished, this, [this] {
        if (m_body->isModified())
            binding().run([] { return true; });
    });
    // This is the way from the logic back to the widgets. Since m_history is set after this
    // connection, showRecord has to cope with it being null.
    connect(&binding(), &ProtocolBinding::refreshed, this, &ReportModeView::showRecord);
    m_history = buildHistory();
}

// Builds the grid and a second record bar on the same binding, so moving in either place moves the
// same frame. The names end in "2" to keep them apart from the first bar's. The page has no parent
// at first; adding it to the history stack in ReportsPage gives it its owner.
QWidget *ReportModeView::buildHistory()
{
    auto *page = new QWidget;
    page->setObjectName(named(m_mode, "HistoryView"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(6, 4, 6, 2);
    m_grid = shell::ui::touchTable(m_mode == ReportMode::Reports ? QStringLiteral("BerichtGrid")
                                                                 : QStringLiteral("SchichtGrid"),
                                   page);
    layout->addWidget(m_grid, 1);
    protocols::ui::RecordBarNames names{named(m_mode, "DBStatusLabel2"), named(m_mode, "FirstBTN2"),
                                        named(m_mode, "PriorBTN2"), named(m_mode, "NextBTN2"), named(m_mode, "LastBTN2")};
    names.newButton = named(m_mode, "NewBTN2");
    names.stornoButton = named(m_mode, "StornoBTN2");
    names.mailButton = named(m_mode, "MailBTN2");
    layout->addWidget(binding().createRecordBar(page, names));
    // A grid row can serve directly as a record position because showHistory fills the grid from
    // record 0 without gaps or sorting of its own.
    connect(m_grid, &QTableWidget::cellClicked, this, [this](int row) {
        binding().run([this, row] { return m_logic.frame().moveToRow(row); });
    });
    return page;
}

// Reloads the whole grid from the frame's table. With no table or a closed one the count is 0,
// which asks for no rows and leaves no current cell to set.
void ReportModeView::showHistory()
{
    const data::Dataset *table = m_logic.frame().table();
    const qsizetype count = table && m_logic.frame().tableOpen() ? table->recordCount() : 0;
    fillGrid(m_grid, gridColumnsOf(m_mode), m_logic.gridRows(0, count));
    // Marks the frame's current record. Setting the cell from code does not emit cellClicked, so
    // this does not loop back into moveToRow.
    if (table && count > 0)
        m_grid->setCurrentCell(int(table->recNo()), 0);
}

// Returns true when there is nothing to store and passes on setBody's result otherwise, so false
// means that storing the text was refused. The mode test matters because both views share the
// logic: the text of the inactive view would otherwise go into the other mode's record.
bool ReportModeView::commitBody()
{
    if (m_logic.mode() != m_mode || !m_body->isModified())
        return true;
    // A record that may not be changed is no failure: its text is left unwritten and the running
    // operation goes on.
    if (!m_logic.bodyEditable())
        return true;
    return m_logic.setBody(m_body->document());
}

// Fills body, controls and status line from the current record. The view of the other mode returns
// at once, as the shared frame does not hold its data.
void ReportModeView::showRecord()
{
    if (m_logic.mode() != m_mode)
        return;
    const bool has = m_logic.frame().hasRecord();
    const richtext::StoredRichText stored = m_logic.frame().richText(u"Bericht");
    // All three must agree: there is a record, the page's rules allow changing the body, and the
    // frame allows it for this field.
    const bool editable = has && m_logic.bodyEditable() && m_logic.frame().editableField(u"Bericht");
    // A body the reader cannot fully understand is shown as its text, never rewritten.
    m_body->show(stored.fullyUnderstood() ? stored.document() : richtext::Document::fromPlainText(stored.plainText()),
                 editable);
    const ReportControls c = m_logic.controls();
    if (m_controls)
        m_controls->show(c);
    m_status->setText(c.statusText);
    // A hidden grid is not refilled at each refresh. The history tab's setup fills it when the tab
    // comes into view.
    if (m_history && m_history->isVisible())
        showHistory();
}

// The logic is told this view's mode, and from then on the mode tests in commitBody and showRecord
// are meant to let this view through. A false result makes reportPageSetup cancel the page.
bool ReportModeView::open(int rightLevel)
{
    return binding().open([this, rightLevel] { return m_logic.open(m_mode, rightLevel); });
}

bool ReportModeView::finish()
{
    return binding().finish([this] { return m_logic.OKBtnClick(); });
}

// Unlike finish, this returns no result: the logic's cancel cannot refuse.
void ReportModeView::cancel()
{
    binding().cancel([this] { m_logic.CancelBTNClick(); });
}

// Goes through run like any other operation, so a body still being edited is handed over before
// the logic turns to the other resident.
void ReportModeView::residentChanged()
{
    binding().run([this] { return m_logic.residentChanged(); });
}

// --- the page ------------------------------------------------------------------------

ReportsPage::ReportsPage(ReportPage &logic, ProtocolBinding::Environment environment,
                         ReportBodyEditor::Environment editor, QWidget *parent)
    : QWidget(parent), m_logic(logic)
{
    setObjectName(QStringLiteral("BerichtTabSheet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    // Has no parent because it is a tab page of its own, reached through historyPage(), and not a
    // child of the recording page.
    m_historyPage = new QStackedWidget;
    m_historyPage->setObjectName(QStringLiteral("BerichtTabHistorie"));
    for (ReportMode mode : {ReportMode::Reports, ReportMode::Handover}) {
        // The index must match the one in view(). Environment and editor are copied for each view;
        // moving them in would leave the second view with emptied ones.
        ReportModeView *v = m_views[mode == ReportMode::Reports ? 0 : 1] =
            new ReportModeView(logic, mode, environment, editor, m_stack);
        m_stack->addWidget(v);
        m_historyPage->addWidget(v->history());
    }
    layout->addWidget(m_stack);
}

// Takes the view from the mode asked for, not from current(), because the logic may still be in
// the other mode until the view's open has run. Both stacks are switched together so that
// recording and history show the same mode.
bool ReportsPage::open(ReportMode mode, int rightLevel)
{
    ReportModeView *v = view(mode);
    m_stack->setCurrentWidget(v);
    m_historyPage->setCurrentWidget(v->history());
    return v->open(rightLevel);
}

void ReportsPage::showHistory() { current()->showHistory(); }

namespace {

// The tab captions follow the mode: the window names its tabs after the pages.
void captionTabs(shell::ui::MainWindow &window, ReportMode mode)
{
    // Tab buttons are found by page name plus "TabBTN". A tab the window does not have is skipped.
    const ReportPageLayout l = reportPageLayout(mode);
    if (auto *tab = window.tabRow()->findChild<QPushButton *>(QStringLiteral("BerichtTabSheetTabBTN")))
        tab->setText(l.recordingTab);
    if (auto *tab = window.tabRow()->findChild<QPushButton *>(QStringLiteral("BerichtTabHistorieTabBTN")))
        tab->setText(l.historyTab);
}

} // namespace

// Each handler asks for current() when it is called, so one setup serves both modes. Page and
// window are held as plain pointer and reference and must outlive the setup. The resident number
// passed to the filter is ignored, as the logic finds the resident itself.
shell::ui::PageSetup reportHistorySetup(ReportsPage *page, shell::ui::MainWindow &window)
{
    shell::ui::PageSetup setup;
    setup.handlers.save = [page] { return page->current()->finish(); };
    setup.handlers.discard = [page] { page->current()->cancel(); };
    setup.handlers.info = [page] { page->current()->InfoBTNClick(); };
    setup.handlers.residentFilter = [page](int) { page->current()->residentChanged(); };
    // The window titles a tab after its page, which is the reports' history in both
    // modes: the handover's history says its own name.
    setup.shown = [page, &window] {
        window.setTitle(reportPageLayout(page->current()->mode()).historyTab);
        page->showHistory();
    };
    return setup;
}

shell::ui::PageSetup reportPageSetup(ReportsPage *page, shell::ui::MainWindow &window, std::function<void()> opening)
{
    shell::ui::PageSetup setup = reportHistorySetup(page, window);
    // The recording tab shares the handlers but not this step, which would give it the history's
    // title and fill the grid on showing it.
    setup.shown = nullptr;
    setup.opened = [&window, page, opening = std::move(opening)](const shell::ProgramButton &button, int rightLevel) {
        if (opening)
            opening();
        const ReportMode mode = button.handover ? ReportMode::Handover : ReportMode::Reports;
        // The tabs are captioned before the page is opened, so they carry the mode's names even
        // when opening fails and the page is cancelled.
        captionTabs(window, mode);
        if (!page->open(mode, rightLevel))
            window.cancelPage();
    };
    setup.historyTab = shell::Page::BerichtTabHistorie;
    return setup;
}

} // namespace trovix::reports::ui
