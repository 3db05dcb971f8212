/*
 * Builds the modal window in which a forwarded record is edited, and connects its controls to the
 * record through a ProtocolBinding. The binding's refreshed signal leads to showRecord, which
 * fills body, controls and grid from the frame; in the other direction the body is written back by
 * commitBody, which the binding holds as a pending edit. Navigation, grid taps and both closing
 * buttons also go through the binding.
 */
#include "reports/ui/forwardwindowdialog.h"

#include "reports/ui/reportdialogs.h"
#include "reports/ui/reportspage.h"
#include "shell/ui/touchcontrols.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace trovix::reports::ui {

ForwardWindowDialog::ForwardWindowDialog(ForwardWindow &window, protocols::ui::ProtocolBinding::Environment binding,
                                         ReportBodyEditor::Environment editor, const QString &settingsFolder,
                                         std::function<void()> showHelp, QWidget *parent)
    : TouchDialog(window.target() == ReportMode::Handover ? QStringLiteral("SchichtUeberForm")
                                                          : QStringLiteral("BerichtUeberForm"),
                  window.caption(), settingsFolder, parent),
      m_window(window)
{
    // The window is no page of the main window: no status-bar marker of its own.
    binding.window = nullptr;
    // The environment was passed by value, so clearing these members leaves the caller's copy as
    // it was. With no forward function set, this window offers no forwarding of its own.
    binding.forward = nullptr;
    m_binding = new protocols::ui::ProtocolBinding(window.frame(), std::move(binding), this);
    auto *layout = new QVBoxLayout(this);
    addTitleLine(layout);

    auto *fields = new QWidget(this);
    fields->setObjectName(QStringLiteral("ForwardFields"));
    auto *grid = new QGridLayout(fields);
    grid->setContentsMargins(0, 0, 0, 0);
    auto *description = new QLineEdit(fields);
    description->setObjectName(QStringLiteral("Kurzbeschreibung"));
    grid->addWidget(new QLabel(QStringLiteral("Kurzbeschreibung/Kategorie"), fields), 0, 0);
    grid->addWidget(description, 0, 1);
    grid->setColumnStretch(1, 1);
    layout->addWidget(fields);
    m_binding->bindEdit(description, QStringLiteral("Kurzbeschreibung"));
    m_binding->addGuardedArea(fields);

    // Only a window with a report record gets this panel, which is why showRecord tests m_controls
    // before using it.
    if (ReportRecord *report = window.report()) {
        m_controls = new ReportControlsPanel(
            *report, [this](const std::function<bool()> &action) { return m_binding->run(action); }, this);
        layout->addWidget(m_controls);
    }
    m_body = new ReportBodyEditor(QStringLiteral("BerichtMemo"), std::move(editor), this);
    // Stretch 2 against the grid's 1: of 300 spare pixels in height the body gets about 200 and
    // the grid about 100.
    layout->addWidget(m_body, 2);
    m_grid = shell::ui::touchTable(QStringLiteral("HistoryGrid"), this);
    m_grid->setMinimumHeight(130);
    layout->addWidget(m_grid, 1);

    auto *bottom = new QHBoxLayout;
    auto *help = shell::ui::fittingButton(QStringLiteral("HilfeBTN"), QStringLiteral("Hilfe"), this);
    // Has to come before the connect below, which moves showHelp away; tested afterwards, the
    // function could no longer be relied on to tell whether help exists.
    help->setEnabled(bool(showHelp));
    connect(help, &QPushButton::clicked, this, [showHelp = std::move(showHelp)] {
        if (showHelp)
            showHelp();
    });
    bottom->addWidget(help);
    shell::ui::addRecordNavigation(bottom, this,
                                   {[this] { m_binding->MoveTable(QStringLiteral("FIRST")); },
                                    [this] { m_binding->MoveTable(QStringLiteral("PRIOR")); },
                                    [this] { m_binding->MoveTable(QStringLiteral("NEXT")); },
                                    [this] { m_binding->MoveTable(QStringLiteral("LAST")); }});
    bottom->addStretch(1);
    auto *done = shell::ui::fittingButton(QStringLiteral("FertigBtn"), QStringLiteral("Fertig"), this);
    auto *cancel = shell::ui::fittingButton(QStringLiteral("AbbruchBtn"), QStringLiteral("Abbruch"), this);
    bottom->addWidget(done);
    bottom->addWidget(cancel);
    layout->addLayout(bottom);
    connect(done, &QPushButton::clicked, this, &ForwardWindowDialog::FertigClick);
    connect(cancel, &QPushButton::clicked, this, &ForwardWindowDialog::AbbruchClick);
    connect(m_grid, &QTableWidget::cellClicked, this,
            [this](int row) { m_binding->run([this, row] { return m_window.moveToRow(row); }); });

    // Unlike the description field, the body is not bound to a field by name; this callback is how
    // its text reaches the record.
    m_binding->addPendingEdit([this] { return commitBody(); });
    connect(m_body, &ReportBodyEditor::editingFinished, this, [this] {
        // The action itself does nothing and reports success; run is called for the pending body
        // edit registered above. An untouched body starts no run.
        if (m_body->isModified())
            m_binding->run([] { return true; });
    });
    connect(m_binding, &protocols::ui::ProtocolBinding::refreshed, this, &ForwardWindowDialog::showRecord);
    // Comes after the connect and after all widgets exist, because this first refresh is what
    // fills the window through showRecord.
    m_binding->refresh();
    sizeToScreen({1100, 760});
}

// Returns true when there is nothing to store, so an unchanged or read-only body does not count as
// a failure; otherwise the result is that of setBody.
bool ForwardWindowDialog::commitBody()
{
    if (!m_body->isModified() || !m_window.bodyEditable())
        return true;
    return m_window.setBody(m_body->document());
}

void ForwardWindowDialog::showRecord()
{
    protocols::ProtocolFrame &frame = m_window.frame();
    const richtext::StoredRichText stored = frame.richText(u"Bericht");
    // Three conditions must hold together: a current record, a window that allows body edits, and
    // a frame that allows the field to be edited.
    const bool editable = frame.hasRecord() && m_window.bodyEditable() && frame.editableField(u"Bericht");
    // A stored text that was not fully understood is shown as plain text without its formatting,
    // instead of as a partly read document.
    m_body->show(stored.fullyUnderstood() ? stored.document() : richtext::Document::fromPlainText(stored.plainText()),
                 editable);
    if (m_controls)
        m_controls->show(m_window.controls());
    const data::Dataset *table = frame.table();
    // A missing or closed table counts as 0 records, which leaves the grid without a current cell.
    const qsizetype count = table && frame.tableOpen() ? table->recordCount() : 0;
    fillGrid(m_grid, m_window.gridColumns(), m_window.gridRows(0, count));
    // The record number serves directly as the grid row, matching the rows requested from 0 on.
    // Setting the current cell in code does not emit cellClicked, so this does not call moveToRow
    // again.
    if (table && count > 0)
        m_grid->setCurrentCell(int(table->recNo()), 0);
}

void ForwardWindowDialog::FertigClick()
{
    // When finish reports false the dialog stays open with the record still in view.
    if (m_binding->finish([this] { return m_window.FertigClick(); }))
        accept();
}

void ForwardWindowDialog::AbbruchClick()
{
    // The window's own cancel step runs through the binding before the dialog closes, and no
    // result is checked: cancelling closes the dialog in either case.
    m_binding->cancel([this] { m_window.AbbruchClick(); });
    reject();
}

void ForwardWindowDialog::run() { runModal(); }

} // namespace trovix::reports::ui
