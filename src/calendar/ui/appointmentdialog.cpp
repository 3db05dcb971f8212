/*
 * Shows the list of appointments beside the fields of the current one and hands the user's input
 * to AppointmentEditor, which holds the data and may refuse a change. build creates the widgets
 * once; fill rewrites the list and ends in showCurrent, which rewrites the fields from the editor.
 * Subject and notes reach the editor through commitText, so handlers call it before they move,
 * add, delete, redraw or close, or typed text would be lost. m_filling stops commitText while
 * widgets are being filled, and m_ending tells reject that closing has already been settled.
 */
#include "calendar/ui/appointmentdialog.h"

#include "calendar/appointmenteditor.h"
#include "shell/ui/fieldkeyboard.h"
#include "shell/ui/messagedialog.h"
#include "shell/ui/timepad.h"
#include "shell/ui/touchcontrols.h"

#include <QPushButton>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace trovix::calendar::ui {

namespace {


QPushButton *formButton(const QString &name, const QString &caption, QWidget *parent)
{
    return shell::ui::fittingButton(name, caption, parent, QSize(shell::ui::kMinTouchTarget + 8, 56));
}

QLabel *fieldLabel(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

// The base class is initialised before the members, so setup.settingsFolder is read before `setup`
// is moved from. build has to run before fill, which writes to the widgets without testing that
// they exist.
TTerminForm::TTerminForm(AppointmentEditor &logic, Setup setup, QWidget *parent)
    : TouchDialog(QStringLiteral("TerminForm"), logic.caption(), setup.settingsFolder, parent), m_logic(logic),
      m_setup(std::move(setup))
{
    build();
    fill();
}

void TTerminForm::build()
{
    auto *layout = new QVBoxLayout(this);
    addTitleLine(layout);
    QLabel *heading = shell::ui::headingLabel(QStringLiteral("HeadingLBL"), m_logic.heading(), this);
    layout->addWidget(heading);

    auto *columns = new QHBoxLayout;
    // The list, its navigation and what it shows.
    auto *left = new QVBoxLayout;
    m_listLabel = new QLabel(this);
    m_listLabel->setObjectName(QStringLiteral("HistorieLBL"));
    left->addWidget(m_listLabel);
    m_grid = shell::ui::touchTable(QStringLiteral("TerminGrid"), this);
    // cellClicked comes only from the user. The setCurrentCell call in showCurrent does not emit
    // it, so filling the dialog cannot lead back into moveTo.
    connect(m_grid, &QTableWidget::cellClicked, this, [this](int row) { moveTo(row); });
    left->addWidget(m_grid, 1);
    auto *nav = new QHBoxLayout;
    // Pending changes are posted before the cursor moves.
    auto moving = [this](bool (AppointmentEditor::*move)()) {
        // The member pointer is captured by value because the returned function outlives this
        // call. The result of the move is not needed: fill shows whichever appointment the editor
        // then holds as current.
        return [this, move] {
            commitText();
            (m_logic.*move)();
            fill();
        };
    };
    shell::ui::addRecordNavigation(nav, this, {moving(&AppointmentEditor::first), moving(&AppointmentEditor::prior),
                                               moving(&AppointmentEditor::next), moving(&AppointmentEditor::last)});
    left->addLayout(nav);
    m_showAll = new shell::ui::TouchCheckBox(QStringLiteral("alle Termine anzeigen"), this);
    m_showAll->setObjectName(QStringLiteral("AlleTermineCHB"));
    m_showAll->setChecked(m_logic.showAll());
    // clicked, unlike toggled, is not emitted by setChecked, so fill can set the box without
    // triggering another reload. The same holds for the other check box and the radio buttons.
    connect(m_showAll, &QCheckBox::clicked, this, [this](bool on) {
        commitText();
        m_logic.setShowAll(on);
        fill();
    });
    left->addWidget(m_showAll);
    columns->addLayout(left, 5);

    // The current appointment.
    auto *fields = new QGridLayout;
    m_date = formButton(QStringLiteral("DatumEdit"), QString(), this);
    m_time = formButton(QStringLiteral("UhrzeitEdit"), QString(), this);
    connect(m_date, &QPushButton::clicked, this, &TTerminForm::DatumClick);
    connect(m_time, &QPushButton::clicked, this, &TTerminForm::UhrzeitClick);
    fields->addWidget(fieldLabel(QStringLiteral("Datum"), m_date, this), 0, 0);
    fields->addWidget(m_date, 0, 1);
    fields->addWidget(fieldLabel(QStringLiteral("Uhrzeit"), m_time, this), 0, 2);
    fields->addWidget(m_time, 0, 3);
    m_subject = new QLineEdit(this);
    m_subject->setObjectName(QStringLiteral("BetreffEdit"));
    m_subject->setMinimumHeight(shell::ui::kMinTouchTarget);
    // Emitted on Return and when the field loses the focus, so the subject is stored without a
    // button being pressed.
    connect(m_subject, &QLineEdit::editingFinished, this, &TTerminForm::commitText);
    fields->addWidget(fieldLabel(QStringLiteral("Betreff"), m_subject, this), 1, 0);
    fields->addWidget(m_subject, 1, 1, 1, 3);
    // QPlainTextEdit has no editingFinished signal. The notes are stored by the handlers that call
    // commitText and by the keyboard's edited signal below.
    m_notes = new QPlainTextEdit(this);
    m_notes->setObjectName(QStringLiteral("NotizenMemo"));
    fields->addWidget(fieldLabel(QStringLiteral("Notizen zum Termin"), m_notes, this), 2, 0, 1, 4);
    fields->addWidget(m_notes, 3, 0, 1, 4);
    fields->setRowStretch(3, 1);
    m_done = new shell::ui::TouchCheckBox(QStringLiteral("erledigt"), this);
    m_done->setObjectName(QStringLiteral("ErledigtCHB"));
    connect(m_done, &QCheckBox::clicked, this, [this](bool on) {
        commitText();
        // The click has already flipped the box, so a refused change has to be undone on screen
        // from the editor's value.
        if (!m_logic.setDone(on))
            m_done->setChecked(m_logic.done());
    });
    fields->addWidget(m_done, 4, 0, 1, 2);
    // This block and the resident choice below place their widgets in the same grid row 5, so the
    // layout relies on the editor offering at most one of them.
    if (m_logic.releaseChoiceVisible()) {
        auto *group = new QButtonGroup(this);
        m_notReleased = new shell::ui::TouchRadioButton(QStringLiteral("Termin ist nicht freigegeben"), this);
        m_notReleased->setObjectName(QStringLiteral("NichtFreigegebenRB"));
        m_released = new shell::ui::TouchRadioButton(QStringLiteral("Termin ist freigegeben"), this);
        m_released->setObjectName(QStringLiteral("FreigegebenRB"));
        group->addButton(m_notReleased);
        group->addButton(m_released);
        for (QRadioButton *radio : {m_notReleased, m_released}) {
            connect(radio, &QRadioButton::clicked, this, [this] {
                commitText();
                // Both buttons share this handler, which reads the state from m_released alone.
                // After a refusal showCurrent puts both buttons back.
                if (!m_logic.setReleased(m_released->isChecked()))
                    showCurrent();
            });
        }
        fields->addWidget(m_notReleased, 5, 0, 1, 2);
        fields->addWidget(m_released, 5, 2, 1, 2);
    }
    if (m_logic.residentChoiceVisible()) {
        m_chooseResident = formButton(QStringLiteral("BTRWahlBTN"), m_logic.residentButtonCaption(), this);
        connect(m_chooseResident, &QPushButton::clicked, this, &TTerminForm::BTRWahlBTNClick);
        m_resident = new QLabel(this);
        m_resident->setObjectName(QStringLiteral("BTRKBZLBL"));
        fields->addWidget(m_chooseResident, 5, 0, 1, 2);
        fields->addWidget(m_resident, 5, 2, 1, 2);
    }
    m_created = new QLabel(this);
    m_created->setObjectName(QStringLiteral("AngelegtLBL"));
    m_created->setWordWrap(true);
    fields->addWidget(m_created, 6, 0, 1, 4);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);
    columns->addLayout(fields, 6);
    layout->addLayout(columns, 1);

    auto *bottom = new QHBoxLayout;
    QPushButton *help = formButton(QStringLiteral("HilfeBTN"), QStringLiteral("Hilfe"), this);
    help->setMinimumWidth(120);
    connect(help, &QPushButton::clicked, this, [this] {
        // The help callback is optional; without one the button does nothing.
        if (m_setup.showHelp)
            m_setup.showHelp();
    });
    bottom->addWidget(help);
    QPushButton *neu = formButton(QStringLiteral("NeuBTN"), QStringLiteral("Neu"), this);
    QPushButton *remove = formButton(QStringLiteral("LoeschenBTN"), QStringLiteral("Löschen"), this);
    connect(neu, &QPushButton::clicked, this, &TTerminForm::NeuBTNClick);
    connect(remove, &QPushButton::clicked, this, &TTerminForm::LoeschenBTNClick);
    for (QPushButton *b : {neu, remove}) {
        b->setMinimumWidth(120);
        bottom->addWidget(b);
    }
    bottom->addStretch(1);
    QPushButton *done = formButton(QStringLiteral("FertigBTN"), QStringLiteral("Fertig"), this);
    QPushButton *cancel = formButton(QStringLiteral("AbbruchBTN"), QStringLiteral("Abbruch"), this);
    for (QPushButton *b : {done, cancel}) {
        b->setMinimumWidth(120);
        bottom->addWidget(b);
    }
    connect(done, &QPushButton::clicked, this, &TTerminForm::FertigBTNClick);
    connect(cancel, &QPushButton::clicked, this, &TTerminForm::AbbruchBTNClick);
    layout->addLayout(bottom);

    // The month calendar opens over the fields, under the date.
    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("TerminCalendar"));
    m_calendar->setGridVisible(true);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setLocale(QLocale(QLocale::German, QLocale::Germany));
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    // The month's arrows and its name are touched as well: finger-sized.
    for (QToolButton *b : m_calendar->findChildren<QToolButton *>()) {
        // QCalendarWidget gives no direct access to its navigation buttons, so they are found as
        // child widgets.
        b->setMinimumSize(shell::ui::kMinTouchTarget, shell::ui::kMinTouchTarget);
        b->setIconSize(QSize(32, 32));
    }
    // The calendar is in no layout, so DatumClick computes its position and size each time it
    // opens.
    m_calendar->hide();
    connect(m_calendar, &QCalendarWidget::clicked, this, &TTerminForm::dateChosen);

    auto *keyboard = new shell::ui::FieldKeyboard(this, m_setup.keyboard, m_setup.keyboardLog);
    shell::KeyboardRequest subject;
    subject.prompt = QStringLiteral(" ");
    keyboard->attach(m_subject, subject);
    shell::KeyboardRequest notes;
    notes.prompt = QStringLiteral(" ");
    notes.kind = shell::InputKind::MultiLine;
    keyboard->attach(m_notes, notes);
    // Text entered through the on-screen keyboard is stored as soon as the keyboard reports it,
    // for the subject and the notes alike.
    connect(keyboard, &shell::ui::FieldKeyboard::edited, this, &TTerminForm::commitText);

    sizeToScreen({1100, 820}, 5);
}

// Finds a button by its object name and returns null if there is none. showCurrent uses it for the
// delete button, which is not kept as a member.
QPushButton *TTerminForm::button(const QString &name) const
{
    return findChild<QPushButton *>(name);
}

// Rebuilds the list completely and then the fields. Text that has not been committed is
// overwritten by the editor's values, so callers run commitText first.
void TTerminForm::fill()
{
    m_filling = true;
    m_listLabel->setText(m_logic.listLabel());
    m_showAll->setChecked(m_logic.showAll());
    const QStringList titles = m_logic.columns();
    const QList<AppointmentEditor::Row> rows = m_logic.rows();
    // clear deletes the items and the header titles but keeps the table's dimensions, so both
    // counts and the titles are set again.
    m_grid->clear();
    m_grid->setColumnCount(int(titles.size()));
    m_grid->setHorizontalHeaderLabels(titles);
    m_grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const AppointmentEditor::Row &row = rows.at(r);
        QStringList cells = {row.datum.toString(QStringLiteral("dd.MM.yyyy")), row.uhrzeit.toString(QStringLiteral("hh:mm")),
                             row.betreff};
        // The resident column exists only when the editor supplies more than three titles; the
        // cells have to match that number.
        if (titles.size() > 3)
            cells << row.resident;
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            // Done appointments: italic and struck through.
            QFont f = m_grid->font();
            f.setItalic(row.erledigt);
            f.setStrikeOut(row.erledigt);
            item->setFont(f);
            m_grid->setItem(r, c, item);
        }
    }
    QHeaderView *header = m_grid->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Has to follow the general call, which would otherwise reset it. Column 2 is the subject and
    // takes the width the other columns leave.
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    // Cleared before the call because showCurrent sets and clears the flag itself.
    m_filling = false;
    showCurrent();
}

// Shows the editor's current appointment without rebuilding the list. A negative index means there
// is none: date, time and the creation line are then blank and the fields are disabled. It also
// serves to undo a refused change on screen, since the values come from the editor.
void TTerminForm::showCurrent()
{
    m_filling = true;
    const int current = m_logic.current();
    const bool any = current >= 0;
    if (any)
        m_grid->setCurrentCell(current, 0);
    m_date->setText(any ? m_logic.date().toString(QStringLiteral("dd.MM.yyyy")) : QString());
    m_time->setText(any ? m_logic.time().toString(QStringLiteral("hh:mm")) : QString());
    m_subject->setText(m_logic.subject());
    m_notes->setPlainText(m_logic.notes());
    m_done->setChecked(m_logic.done());
    if (m_released) {
        // In an exclusive group the checked button cannot be unchecked directly. Setting the state
        // on both works because one of the two calls always checks a button, and that releases the
        // other.
        m_released->setChecked(m_logic.released());
        m_notReleased->setChecked(!m_logic.released());
    }
    if (m_resident)
        m_resident->setText(m_logic.residentKbz());
    m_created->setText(any ? QStringLiteral("angelegt von: %1    angelegt am: %2").arg(m_logic.createdBy(), m_logic.createdAt())
                           : QString());
    // The release and resident widgets may not have been created, hence the null test. Disabling
    // the field that has the focus can make it emit editingFinished; m_filling is still set here,
    // so commitText ignores it.
    for (QWidget *w : std::initializer_list<QWidget *>{m_date, m_time, m_subject, m_notes, m_done, m_released,
                                                       m_notReleased, m_chooseResident, button(QStringLiteral("LoeschenBTN"))}) {
        if (w)
            w->setEnabled(any);
    }
    m_filling = false;
}

// Hands subject and notes to the editor. Only text that differs from the stored value is passed
// on, so calling this repeatedly causes no needless changes. If the editor refuses, the field goes
// back to the stored text.
void TTerminForm::commitText()
{
    // While the widgets are being filled they may hold a mixture of two appointments, and without
    // a current appointment there is nothing to write to.
    if (m_filling || m_logic.current() < 0)
        return;
    if (m_subject->text() != m_logic.subject() && !m_logic.setSubject(m_subject->text()))
        m_subject->setText(m_logic.subject());
    if (m_notes->toPlainText() != m_logic.notes() && !m_logic.setNotes(m_notes->toPlainText()))
        m_notes->setPlainText(m_logic.notes());
}

void TTerminForm::moveTo(int row)
{
    // Must come before setCurrent, or the typed text would be written to the newly chosen
    // appointment.
    commitText();
    m_logic.setCurrent(row);
    fill();
}

void TTerminForm::NeuBTNClick()
{
    commitText();
    // If no appointment was created, the display stays as it is. Otherwise the focus goes to the
    // date button as the first thing to fill in.
    if (m_logic.newAppointment()) {
        fill();
        m_date->setFocus();
    }
}

void TTerminForm::LoeschenBTNClick()
{
    // If the deletion does not take place, the typed text is already stored and survives the fill
    // below.
    commitText();
    m_logic.remove();
    fill();
}

// The date button works as a switch: a second press closes the calendar without changing the date.
void TTerminForm::DatumClick()
{
    if (m_calendar->isVisible()) {
        m_calendar->hide();
        return;
    }
    // An appointment without a valid date opens the calendar on today.
    m_calendar->setSelectedDate(m_logic.date().isValid() ? m_logic.date() : QDate::currentDate());
    // A day must be as large as a finger: seven columns and the week rows under the
    // month's title.
    const QSize size(std::min(460, width() - 2 * kFrameWidth), std::min(410, height() - kTitleHeight - 2 * kFrameWidth));
    QPoint at = m_date->mapTo(this, QPoint(0, m_date->height()));
    // Keeps the calendar inside the frame. In a dialog 1100 wide, a button at x = 700 would push a
    // calendar of 460 past the edge, so x is held at 640 less the frame width. The size was
    // limited to the inner area above, which keeps the lower bound from exceeding the upper one,
    // as std::clamp requires.
    at.setX(std::clamp(at.x(), kFrameWidth, width() - size.width() - kFrameWidth));
    at.setY(std::clamp(at.y(), kFrameWidth + kTitleHeight, height() - size.height() - kFrameWidth));
    m_calendar->setGeometry(QRect(at, size));
    m_calendar->show();
    // The fields are siblings of the calendar in the same dialog, so it has to be brought in front
    // of them.
    m_calendar->raise();
}

void TTerminForm::dateChosen(const QDate &day)
{
    m_calendar->hide();
    // showCurrent rewrites the subject and notes fields, so their text has to be stored first. It
    // also shows the old date again if the editor did not take the new one.
    commitText();
    m_logic.setDate(day);
    showCurrent();
}

void TTerminForm::UhrzeitClick()
{
    commitText();
    const shell::TimePad::Result chosen =
        shell::TimePad::pick(m_logic.time(), shell::TimePad::Variant::Buttons, m_setup.settingsFolder, this);
    // When the time pad is left without accepting, the time stays unchanged.
    if (chosen.accepted)
        m_logic.setTime(chosen.time);
    showCurrent();
}

void TTerminForm::BTRWahlBTNClick()
{
    commitText();
    // The resident chooser is an optional callback. An empty result means that nobody was chosen,
    // and the appointment keeps its resident.
    if (!m_setup.chooseResident)
        return;
    if (const std::optional<ChosenResident> chosen = m_setup.chooseResident())
        m_logic.setResident(chosen->intnr, chosen->kbz);
    showCurrent();
}

void TTerminForm::FertigBTNClick()
{
    commitText();
    // If the editor cannot finish, the dialog stays open with the entries on screen. m_ending is
    // set before closing, so that a reject arriving afterwards does not ask again.
    if (m_logic.finish()) {
        m_ending = true;
        accept();
    }
}

void TTerminForm::AbbruchBTNClick()
{
    commitText();
    // Changes that were to be saved and could not be stay on screen.
    if (!m_logic.cancel())
        return;
    m_ending = true;
    // Calls the base class directly, as the question handled in this class's own reject has just
    // been settled by cancel.
    FramedDialog::reject();
}

void TTerminForm::reject()
{
    // The dialog close signal at logout (and Escape): pending changes are settled with
    // the save question, as at "Abbruch"; at logout the window closes whatever the answer.
    if (!m_ending) {
        // Set before cancel, so that a second close request arriving while the question is open
        // passes straight through and does not ask twice.
        m_ending = true;
        commitText();
        m_logic.cancel();
    }
    FramedDialog::reject();
}

void TTerminForm::run()
{
    runModal();
}

} // namespace trovix::calendar::ui
