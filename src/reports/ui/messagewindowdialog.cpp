/*
 * Shows the messages held by MessageWindow and passes touches on to it, keeping no message data of
 * its own. Each action changes the logic first and then redraws: fill rebuilds the grid from the
 * logic's rows and ends in showCurrent, which brings the selected row, text, status and buttons
 * into line with the logic. A change that only moves the current message calls showCurrent alone.
 * While the grid is being changed by code, m_filling keeps its signals from being taken for the
 * user's.
 */
#include "reports/ui/messagewindowdialog.h"

#include "reports/messagewindow.h"
#include "reports/newmessage.h"
#include "shell/ui/messagedialog.h"
#include "shell/ui/touchcontrols.h"

#include <QPushButton>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QVBoxLayout>

namespace trovix::reports::ui {

namespace {

// Counted from 0, so this is the fifth column. It exists only in views whose titles number more
// than four.
constexpr int kTickColumn = 4;

QPushButton *formButton(const QString &name, const QString &caption, QWidget *parent)
{
    return shell::ui::fittingButton(name, caption, parent, QSize(shell::ui::kMinTouchTarget + 8, 60));
}

QColor colourOf(RowColour colour)
{
    switch (colour) {
    case RowColour::Navy: return QColor(0, 0, 128);
    case RowColour::Red: return QColor(255, 0, 0);
    case RowColour::Green: return QColor(0, 128, 0);
    case RowColour::Black: break;
    }
    return Qt::black;
}

} // namespace

// The base class is initialised before m_setup, so settingsFolder is read before the setup is
// moved away. showView comes after build because it writes to the widgets made there.
TNachrichten::TNachrichten(MessageWindow &logic, Setup setup, QWidget *parent)
    : TouchDialog(QStringLiteral("Nachrichten"), logic.caption(), setup.settingsFolder, parent), m_logic(logic),
      m_setup(std::move(setup))
{
    build();
    showView(m_logic.view());
}

void TNachrichten::build()
{
    auto *layout = new QVBoxLayout(this);
    addTitleLine(layout);

    auto *views = new QHBoxLayout;
    const QStringList names = {QStringLiteral("EingangBTN"), QStringLiteral("AusgangBTN"),
                               QStringLiteral("PapierkorbBTN")};
    // The position i ties three things together: the object name, the caption from viewButtons()
    // and the value of MessageView. Reordering one of them without the others makes a button open
    // the wrong view.
    for (int i = 0; i < 3; ++i) {
        QPushButton *b = formButton(names.at(i), MessageWindow::viewButtons().at(i), this);
        b->setCheckable(true);
        b->setMinimumWidth(130);
        // A click toggles a checkable button by itself. showView sets the checked state of all
        // three again, so touching the view already shown does not leave its button unchecked.
        connect(b, &QPushButton::clicked, this, [this, i] { showView(MessageView(i)); });
        views->addWidget(b);
        m_viewButtons << b;
    }
    m_viewTitle = shell::ui::headingLabel(QStringLiteral("ViewTitleLBL"), QString(), this);
    m_viewTitle->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    views->addWidget(m_viewTitle, 1);
    layout->addLayout(views);

    m_grid = shell::ui::touchTable(QStringLiteral("NachrichtenGrid"), this);
    connect(m_grid, &QTableWidget::cellClicked, this, &TNachrichten::rowTouched);
    // Follows a current row moved without a touch, such as by the arrow keys. Row -1, reported
    // when no cell is current, is ignored, as is a row the logic already has as current.
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (!m_filling && row >= 0 && row != m_logic.current() && m_logic.setCurrent(row))
            showCurrent();
    });
    layout->addWidget(m_grid, 3);

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("NachrichtText"));
    m_text->setReadOnly(true);
    m_text->setMinimumHeight(80);
    layout->addWidget(m_text, 1);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("StatusLBL"));
    layout->addWidget(m_status);

    // What can be done with the message, then the way through the list and out.
    auto *actions = new QHBoxLayout;
    // The names become object names, and showCurrent finds the buttons by them, so both places
    // must use the same spelling. Captions are read as UTF-8 because of the umlaut in "Löschen".
    const struct {
        const char *name;
        const char *caption;
        void (TNachrichten::*click)();
    } buttons[] = {{"GelesenBTN", "Gelesen", &TNachrichten::GelesenBTNClick},
                   {"ErledigtBTN", "gelesen und erledigt", &TNachrichten::ErledigtBTNClick},
                   {"NeuBTN", "Neue Nachricht", &TNachrichten::NeuBTNClick},
                   {"AntwortenBTN", "Antworten", &TNachrichten::AntwortenBTNClick},
                   {"LoeschenBTN", "Löschen", &TNachrichten::LoeschenBTNClick}};
    for (const auto &b : buttons) {
        QPushButton *button = formButton(QLatin1String(b.name), QString::fromUtf8(b.caption), this);
        connect(button, &QPushButton::clicked, this, b.click);
        actions->addWidget(button, 1);
    }
    layout->addLayout(actions);

    auto *end = new QHBoxLayout;
    QPushButton *help = formButton(QStringLiteral("HilfeBTN"), QStringLiteral("Hilfe"), this);
    help->setMinimumWidth(120);
    connect(help, &QPushButton::clicked, this, &TNachrichten::HilfeBTNClick);
    end->addWidget(help);
    end->addStretch(1);
    // Makes a button callback from a move of the logic: the move picks the message, then
    // showCurrent carries it to the grid, text and buttons.
    auto moving = [this](void (MessageWindow::*move)()) {
        return [this, move] {
            (m_logic.*move)();
            showCurrent();
        };
    };
    shell::ui::addRecordNavigation(end, this, {moving(&MessageWindow::first), moving(&MessageWindow::prior),
                                               moving(&MessageWindow::next), moving(&MessageWindow::last)});
    end->addStretch(1);
    QPushButton *done = formButton(QStringLiteral("FertigBTN"), QStringLiteral("Fertig"), this);
    done->setMinimumWidth(120);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    end->addWidget(done);
    layout->addLayout(end);

    sizeToScreen({1100, 820}, 5);
}

QPushButton *TNachrichten::button(const QString &name) const
{
    // Gives null for an unknown name. showCurrent uses the result directly, so the buttons it asks
    // for must exist.
    return findChild<QPushButton *>(name);
}

void TNachrichten::showView(MessageView view)
{
    // The logic changes view first, since fill takes both titles and rows from it.
    m_logic.showView(view);
    for (int i = 0; i < m_viewButtons.size(); ++i)
        m_viewButtons.at(i)->setChecked(i == int(view));
    m_viewTitle->setText(MessageWindow::viewTitle(view));
    fill();
}

void TNachrichten::fill()
{
    // Clearing and resizing the grid can move its current cell; the flag stops that from changing
    // the logic's current message.
    m_filling = true;
    const QStringList titles = MessageWindow::columnTitles(m_logic.view());
    m_grid->clear();
    m_grid->setColumnCount(int(titles.size()));
    m_grid->setHorizontalHeaderLabels(titles);
    const QList<MessageRow> &rows = m_logic.rows();
    m_grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const MessageRow &row = rows.at(r);
        // Five cells are prepared, but only as many as there are titles are used: with four titles
        // the tick cell is left out. A sixth title would need a sixth cell here.
        const QStringList cells = {row.time, row.record.von, row.record.an, row.record.betreff,
                                   row.ticked ? QStringLiteral("J") : QString()};
        for (int c = 0; c < titles.size(); ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            item->setForeground(colourOf(row.colour));
            if (c == kTickColumn)
                item->setTextAlignment(Qt::AlignCenter);
            m_grid->setItem(r, c, item);
        }
    }
    QHeaderView *header = m_grid->horizontalHeader();
    // This sets the mode of every column, so the exceptions for the subject and the tick must come
    // after it.
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(3, QHeaderView::Stretch);
    if (titles.size() > kTickColumn) {
        header->setSectionResizeMode(kTickColumn, QHeaderView::Fixed);
        m_grid->setColumnWidth(kTickColumn, shell::ui::kMinTouchTarget + 8);
    }
    // Lowered before showCurrent, which raises and lowers the flag itself.
    m_filling = false;
    showCurrent();
}

void TNachrichten::showCurrent()
{
    const int current = m_logic.current();
    m_filling = true;
    // currentColumn is -1 while no cell is current, so column 0 is used then; otherwise the user's
    // column is kept.
    if (current >= 0)
        m_grid->setCurrentCell(current, std::max(0, m_grid->currentColumn()));
    else
        m_grid->clearSelection();
    m_filling = false;
    m_text->setPlainText(m_logic.currentText());
    m_status->setText(m_logic.statusText());
    const MessageButtons b = m_logic.buttons();
    button(QStringLiteral("GelesenBTN"))->setEnabled(b.gelesen);
    button(QStringLiteral("ErledigtBTN"))->setEnabled(b.erledigt);
    button(QStringLiteral("NeuBTN"))->setEnabled(b.neu);
    button(QStringLiteral("AntwortenBTN"))->setEnabled(b.antworten);
    button(QStringLiteral("LoeschenBTN"))->setEnabled(b.loeschen);
    button(QStringLiteral("FirstBTN"))->setEnabled(b.first);
    button(QStringLiteral("PriorBTN"))->setEnabled(b.prior);
    button(QStringLiteral("NextBTN"))->setEnabled(b.next);
    button(QStringLiteral("LastBTN"))->setEnabled(b.last);
}

void TNachrichten::rowTouched(int row, int column)
{
    // The tick is read back from the logic rather than flipped here, so the cell shows what the
    // logic holds, and only this cell is rewritten. A touch on the tick column goes on to make the
    // row current as well.
    if (column == kTickColumn && m_logic.view() == MessageView::Inbox) {
        m_logic.toggleTick(row);
        if (QTableWidgetItem *item = m_grid->item(row, kTickColumn))
            item->setText(m_logic.rows().at(row).ticked ? QStringLiteral("J") : QString());
    }
    if (m_logic.setCurrent(row))
        showCurrent();
}

void TNachrichten::GelesenBTNClick()
{
    m_logic.markRead();
    fill();
}

void TNachrichten::ErledigtBTNClick()
{
    m_logic.markDone();
    fill();
}

void TNachrichten::LoeschenBTNClick()
{
    m_logic.remove();
    fill();
}

// Owns the message until the form, which only refers to it, has closed. Null means there is
// nothing to edit. The logic is refreshed whether the form was accepted or not.
void TNachrichten::editor(std::unique_ptr<NewMessage> message)
{
    if (!message)
        return;
    TNeueNachrichtForm form(*message, m_setup, this);
    form.run();
    m_logic.refresh();
    fill();
}

void TNachrichten::NeuBTNClick()
{
    editor(m_logic.newMessage());
}

void TNachrichten::AntwortenBTNClick()
{
    editor(m_logic.reply());
}

void TNachrichten::HilfeBTNClick()
{
    // showHelp is optional, and calling an empty std::function would throw.
    if (m_setup.showHelp)
        m_setup.showHelp(MessageWindow::helpTitle(m_logic.view()), m_logic.helpTopic());
}

bool TNachrichten::run()
{
    return runModal() == QDialog::Accepted;
}

} // namespace trovix::reports::ui
