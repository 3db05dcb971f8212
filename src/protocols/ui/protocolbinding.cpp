/*
 * Carries values between the widgets of a protocol page and the current record of a ProtocolFrame.
 * Pages register widgets with the bind functions, and refresh() then shows the record in them, in
 * the record bars and in the window's marks. In the other direction commit() stores one changed
 * field, while run() stores all pending text, performs an action and refreshes; a refused entry
 * stops the action. Touches reach the time pad or a keyboard through the event filter. All of it
 * rests on the list m_bound, where boundOf() looks widgets up afresh, since entries can move or
 * vanish.
 */
#include "protocols/ui/protocolbinding.h"

#include "data/dataset.h"
#include "protocols/fieldtext.h"
#include "services/ui/recordguard.h"
#include "shell/ui/mainwindow.h"
#include "shell/ui/richtextconvert.h"
#include "shell/ui/timepad.h"
#include "shell/ui/touchcontrols.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace trovix::protocols::ui {

namespace {

constexpr int kBarHeight = 50;
constexpr int kNavigatorWidth = 64;
constexpr int kBarButtonWidth = 130;
// Long enough for any number a vital sign or an amount can have.
constexpr int kNumberLength = 10;

QPushButton *barButton(const QString &name, const QString &caption, QWidget *parent, int width)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setMinimumSize(width, kBarHeight);
    // A click must not take the focus from the field being typed in; its text is handed over by
    // commitPending() before the button acts.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// A track bar a gloved finger can take hold of: the platform's handle is a few pixels.
void shapeTrackBar(QSlider *bar)
{
    bar->setOrientation(Qt::Horizontal);
    bar->setMinimumHeight(shell::ui::kMinTouchTarget + 4);
    // The negative margin lets the handle stand out 20 pixels above and below the 10 pixel groove,
    // about 50 in all, and its width is the minimum touch size.
    bar->setStyleSheet(QStringLiteral(
        "QSlider::groove:horizontal { height: 10px; background: #c8c8c8; border: 1px solid #808080; border-radius: 4px; }"
        "QSlider::handle:horizontal { width: %1px; margin: -20px 0; background: #4a6ea9; border: 2px solid #2c4470;"
        " border-radius: 6px; }"
        "QSlider::handle:horizontal:disabled { background: #b0b0b0; border-color: #8a8a8a; }")
                           .arg(shell::ui::kMinTouchTarget));
}

// Gives the column's size as the length limit for the keyboard, or 0 when the table is missing or
// closed or has no such field.
int fieldSize(const ProtocolFrame &frame, const QString &field)
{
    const data::Dataset *table = frame.table();
    if (!table || !frame.tableOpen())
        return 0;
    const int index = table->fieldIndex(field);
    return index >= 0 ? table->fields().at(index).size : 0;
}

} // namespace

ProtocolBinding::ProtocolBinding(ProtocolFrame &frame, Environment environment, QObject *parent)
    : QObject(parent), m_frame(&frame), m_env(std::move(environment))
{
}

ProtocolBinding::~ProtocolBinding() = default;

// The frames that the bar's New and the closing, cancelling and resident change act on. With no
// list set it is the binding's own frame alone, so callers never get an empty list.
QList<ProtocolFrame *> ProtocolBinding::barFrames()
{
    return m_barFrames.isEmpty() ? QList<ProtocolFrame *>{m_frame} : m_barFrames;
}

shell::KeyboardOptions ProtocolBinding::keyboardOptions() const
{
    return m_env.keyboard ? m_env.keyboard() : shell::KeyboardOptions();
}

// --- binding -------------------------------------------------------------------------

void ProtocolBinding::addGuardedArea(QWidget *area)
{
    if (area)
        m_guarded.append(area);
}

// Unlike guarded areas these do not get the edit guard in refresh(). They are kept only so that
// the energy controls inside them can be found and hidden.
void ProtocolBinding::addShownArea(QWidget *area)
{
    if (area)
        m_shown.append(area);
}

void ProtocolBinding::bind(Bound bound)
{
    QWidget *w = bound.widget;
    if (!w)
        return;
    // The edit guard reads a control's design number from its "tag".
    for (const FrameField &f : m_frame->description().fields)
        if (f.name.compare(bound.field, Qt::CaseInsensitive) == 0)
            w->setProperty("tag", f.tag);
    if (bound.kind == Kind::Edit || bound.kind == Kind::Memo || bound.kind == Kind::RichText) {
        // Text editors receive mouse presses on their viewport and not on themselves, so both are
        // watched; boundOf() leads from either one back to the same entry.
        w->installEventFilter(this);
        if (QWidget *port = viewportOf(bound))
            port->installEventFilter(this);
    }
    m_bound.append(std::move(bound));
}

// Only swaps the pointer. Widgets already bound keep their field names and the tags taken from the
// former frame, and nothing changes on the screen until the next refresh().
void ProtocolBinding::setFrame(ProtocolFrame &frame)
{
    m_frame = &frame;
}

// Takes off the event filters and every connection from the widgets to this object. Otherwise a
// widget bound a second time would enter each change twice. Areas and record bars stay registered.
void ProtocolBinding::unbindAll()
{
    for (const Bound &b : std::as_const(m_bound)) {
        if (b.widget) {
            b.widget->removeEventFilter(this);
            if (QWidget *port = viewportOf(b))
                port->removeEventFilter(this);
            disconnect(b.widget, nullptr, this, nullptr);
        }
        if (b.dropDown)
            disconnect(b.dropDown, nullptr, this, nullptr);
    }
    m_bound.clear();
}

// The casts rely on the kind alone: bindMemo() and bindRichText() are what pair these kinds with
// the matching editor class. Other kinds have no viewport to watch and give null.
QWidget *ProtocolBinding::viewportOf(const Bound &b)
{
    if (!b.widget)
        return nullptr;
    if (b.kind == Kind::Memo)
        return static_cast<QPlainTextEdit *>(b.widget.data())->viewport();
    if (b.kind == Kind::RichText)
        return static_cast<QTextEdit *>(b.widget.data())->viewport();
    return nullptr;
}

// The pointer returned leads into m_bound and is good only until the list changes. That is why the
// signal handlers capture the widget and look its entry up when they run.
ProtocolBinding::Bound *ProtocolBinding::boundOf(const QObject *widget)
{
    for (Bound &b : m_bound) {
        if (b.widget == widget)
            return &b;
        if (QWidget *port = viewportOf(b); port && port == widget)
            return &b;
    }
    return nullptr;
}

void ProtocolBinding::bindEdit(QLineEdit *edit, const QString &field, Entry entry)
{
    if (!edit)
        return;
    if (entry == Entry::Time)
        edit->setInputMask(timeInputMask());
    edit->setMinimumHeight(shell::ui::kMinTouchTarget);
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
        if (Bound *b = boundOf(edit))
            commit(*b);
    });
    bind({Kind::Edit, edit, field, entry, {}, {}, {}});
}

void ProtocolBinding::bindMemo(QPlainTextEdit *memo, const QString &field)
{
    if (!memo)
        return;
    memo->setMinimumHeight(shell::ui::kMinTouchTarget);
    bind({Kind::Memo, memo, field, Entry::MultiLine, {}, {}, {}});
}

void ProtocolBinding::bindRichText(QTextEdit *editor, const QString &field)
{
    if (!editor)
        return;
    editor->setMinimumHeight(shell::ui::kMinTouchTarget);
    editor->setAcceptRichText(true);
    Bound b{Kind::RichText, editor, field, Entry::MultiLine, {}, {}, {}};
    bind(std::move(b));
}

void ProtocolBinding::bindCheck(QAbstractButton *box, const QString &field)
{
    if (!box)
        return;
    box->setCheckable(true);
    // Listens to clicked and not toggled, because setting the box from the record must not count
    // as an entry.
    connect(box, &QAbstractButton::clicked, this, [this, box](bool checked) {
        if (Bound *b = boundOf(box)) {
            // Copied before run(), which hands over other fields and refreshes first; the action
            // then does not depend on the list entry still being in place.
            const QString field = b->field;
            run([this, field, checked] { return m_frame->setValue(field, checked); });
        }
    });
    bind({Kind::Check, box, field, Entry::Auto, {}, {}, {}});
}

void ProtocolBinding::bindChoice(QAbstractButton *button, const QString &field, const QString &value)
{
    if (!button)
        return;
    button->setCheckable(true);
    // The field may hold none of the choices: no button is checked then.
    button->setAutoExclusive(false);
    // A click on the choice already stored unchecks its button for a moment. The action writes the
    // same value again, and the refresh checks the button from the record.
    connect(button, &QAbstractButton::clicked, this, [this, button] {
        if (Bound *b = boundOf(button)) {
            const QString field = b->field;
            const QString value = b->choice;
            run([this, field, value] { return m_frame->setValue(field, value); });
        }
    });
    Bound b{Kind::Choice, button, field, Entry::Auto, {}, {}, {}};
    b.choice = value;
    bind(std::move(b));
}

void ProtocolBinding::bindLabel(QLabel *label, const QString &field)
{
    bind({Kind::Label, label, field, Entry::Auto, {}, {}, {}});
}

void ProtocolBinding::bindCombo(QComboBox *combo, const QString &field, QAbstractButton *dropDown, bool ownRecordRule)
{
    if (!combo)
        return;
    // A page that binds its drop-down afresh for another table keeps its touch rows.
    if (!dynamic_cast<shell::ui::TouchRowDelegate *>(combo->itemDelegate()))
        shell::ui::makeTouchComboBox(combo);
    // activated is emitted for a choice by the user only, so filling the list and setting its
    // index in showBound() do not write to the record.
    connect(combo, &QComboBox::activated, this, [this, combo](int index) {
        Bound *b = boundOf(combo);
        if (!b)
            return;
        const QString field = b->field;
        const QString chosen = combo->itemText(index);
        run([this, field, chosen] { return m_frame->setValue(field, chosen); });
    });
    if (dropDown) {
        connect(dropDown, &QAbstractButton::clicked, this, [this, combo] {
            // A read-only drop-down stays shut, whatever its button shows.
            const Bound *b = boundOf(combo);
            if (b && dropDownOpens(*b))
                combo->showPopup();
        });
    }
    Bound b{Kind::Combo, combo, field, Entry::Text, dropDown, {}, {}};
    b.ownRecordRule = ownRecordRule;
    bind(std::move(b));
}

// The one test for both the look of the button and the click on it, so the two cannot disagree.
// ownRecordRule adds the frame's dropDownsEnabled state to the conditions that hold for each
// drop-down.
bool ProtocolBinding::dropDownOpens(const Bound &b) const
{
    return b.widget && b.widget->isEnabled() && m_frame->hasRecord() && m_frame->editableField(b.field)
           && (!b.ownRecordRule || m_frame->state().dropDownsEnabled);
}

void ProtocolBinding::bindTrackBar(QSlider *bar, const QString &field, QLineEdit *shownIn,
                                   std::function<bool(int position)> moved)
{
    if (!bar)
        return;
    shapeTrackBar(bar);
    // The value is entered once the finger lets go: a question about an unusual value
    // must not come up for every position passed on the way.
    bar->setTracking(false);
    // With tracking off, sliderMoved still follows the finger while valueChanged waits for the
    // release, so the number beside the bar runs along without anything being stored.
    connect(bar, &QSlider::sliderMoved, this, [shownIn](int position) {
        if (shownIn)
            shownIn->setText(QString::number(position));
    });
    connect(bar, &QSlider::valueChanged, this, [this, bar](int position) {
        Bound *b = boundOf(bar);
        if (!b)
            return;
        const QString field = b->field;
        const std::function<bool(int)> rule = b->moved;
        // What the field showed while dragging was no entry: the position is entered once.
        if (b->shownIn)
            b->shownIn->setText(m_frame->text(field));
        // The page's own rule, where given, decides in place of the plain entry. Example: with 3
        // stored and the bar dragged to 7, the number field shows 7, is put back to 3 so that
        // commitPending() finds nothing to store there, and then 7 is entered once.
        run([this, field, rule, position] {
            return rule ? rule(position) : m_frame->setText(field, QString::number(position));
        });
    });
    bind({Kind::TrackBar, bar, field, Entry::WholeNumber, {}, shownIn, std::move(moved)});
}

// May be called more than once, as for an entry page and its history. All bars are kept in m_bars
// and painted together by showBar(), so they show the same state.
QWidget *ProtocolBinding::createRecordBar(QWidget *parent, const RecordBarNames &names)
{
    RecordBar b;
    b.bar = new QWidget(parent);
    b.bar->setObjectName(names.indicator + QStringLiteral("Bar"));
    auto *row = new QHBoxLayout(b.bar);
    row->setContentsMargins(0, 2, 0, 2);
    b.newButton = barButton(names.newButton, QStringLiteral("Neu"), b.bar, kBarButtonWidth);
    b.storno = barButton(names.stornoButton, QStringLiteral("Stornieren"), b.bar, kBarButtonWidth);
    b.mail = barButton(names.mailButton, QStringLiteral("Weitergeben"), b.bar, kBarButtonWidth);
    b.indicator = new QLabel(b.bar);
    b.indicator->setObjectName(names.indicator);
    b.indicator->setAlignment(Qt::AlignCenter);
    b.indicator->setWordWrap(true);
    b.first = barButton(names.first, QStringLiteral("|<"), b.bar, kNavigatorWidth);
    b.prior = barButton(names.prior, QStringLiteral("<"), b.bar, kNavigatorWidth);
    b.next = barButton(names.next, QStringLiteral(">"), b.bar, kNavigatorWidth);
    b.last = barButton(names.last, QStringLiteral(">|"), b.bar, kNavigatorWidth);
    for (QPushButton *button : {b.newButton, b.storno, b.mail})
        row->addWidget(button);
    row->addWidget(b.indicator, 1);
    for (QPushButton *button : {b.first, b.prior, b.next, b.last})
        row->addWidget(button);
    connect(b.newButton, &QPushButton::clicked, this, &ProtocolBinding::NewBTNClick);
    connect(b.storno, &QPushButton::clicked, this, &ProtocolBinding::StornoBTNClick);
    // Forwards only if every pending entry was accepted, so the receiver does not get a record
    // that lacks what is on the screen. The callback is tested at the click because setForward()
    // may supply it later.
    connect(b.mail, &QPushButton::clicked, this, [this] {
        if (m_env.forward && commitPending())
            m_env.forward();
        refresh();
    });
    connect(b.first, &QPushButton::clicked, this, [this] { MoveTable(QStringLiteral("FIRST")); });
    connect(b.prior, &QPushButton::clicked, this, [this] { MoveTable(QStringLiteral("PRIOR")); });
    connect(b.next, &QPushButton::clicked, this, [this] { MoveTable(QStringLiteral("NEXT")); });
    connect(b.last, &QPushButton::clicked, this, [this] { MoveTable(QStringLiteral("LAST")); });
    m_bars.append(b);
    showBar();
    return b.bar;
}

void ProtocolBinding::setRecordBarShown(bool shown)
{
    m_barShown = shown;
    showBar();
}

// --- showing the record ------------------------------------------------------------------

bool ProtocolBinding::open(int rightLevel)
{
    return open([this, rightLevel] { return m_frame->open(rightLevel); });
}

// Sets the visibility of the energy controls both ways, while refresh() only ever hides them; a
// control hidden at an earlier opening can come back only here. The page is refreshed whether or
// not the opener succeeded.
bool ProtocolBinding::open(const std::function<bool()> &opener)
{
    const bool opened = opener();
    // The client's settings are read at every login: what UseEnergie left out last time
    // may be wanted now.
    forEachEnergyControl([this](QWidget *w, const QString &name) { w->setVisible(m_frame->controlVisible(name)); });
    refresh();
    return opened;
}

void ProtocolBinding::forEachEnergyControl(const std::function<void(QWidget *, const QString &)> &visit)
{
    for (const QList<QPointer<QWidget>> *areas : {&m_guarded, &m_shown}) {
        for (const QPointer<QWidget> &area : *areas) {
            if (!area)
                continue;
            // The named control may be the area itself or lie at any depth inside it. Names not
            // found in an area are passed over.
            for (const QString &name : m_frame->description().energyControls) {
                QWidget *w = area->objectName() == name ? area.data() : area->findChild<QWidget *>(name);
                if (w)
                    visit(w, name);
            }
        }
    }
}

void ProtocolBinding::refresh()
{
    // A control the page shows and hides itself (a hint) stays hidden while UseEnergie
    // leaves it out.
    forEachEnergyControl([this](QWidget *w, const QString &name) {
        if (!m_frame->controlVisible(name))
            w->hide();
    });
    // The guard goes before the fields: showBound() then sets the drop-down buttons and locks a
    // remark that was not fully understood, which a later guard pass could undo.
    for (const QPointer<QWidget> &area : std::as_const(m_guarded))
        if (area)
            services::ui::applyRecordEditGuard(area, m_frame->state().edit);
    for (Bound &b : m_bound)
        showBound(b);
    showBar();
    showRecordMarks();
    // Comes last so that pages can add what depends on their own logic on top of the finished
    // state.
    Q_EMIT refreshed();
}

void ProtocolBinding::showBound(Bound &b)
{
    if (!b.widget)
        return;
    const QString text = m_frame->text(b.field);
    switch (b.kind) {
    case Kind::Edit: {
        auto *edit = static_cast<QLineEdit *>(b.widget.data());
        // Set only when different, because setText() would move the cursor of a nurse still typing
        // in the field.
        if (edit->text() != text)
            edit->setText(text);
        break;
    }
    case Kind::Memo: {
        auto *memo = static_cast<QPlainTextEdit *>(b.widget.data());
        if (memo->toPlainText() != text)
            memo->setPlainText(text);
        break;
    }
    case Kind::Label:
        static_cast<QLabel *>(b.widget.data())->setText(text);
        break;
    case Kind::Combo: {
        auto *combo = static_cast<QComboBox *>(b.widget.data());
        // Rebuilding the list changes the index several times; the blocker keeps that from being
        // reported until the case is done.
        const QSignalBlocker block(combo);
        combo->clear();
        combo->addItems(m_frame->comboItems(combo->objectName()));
        // An empty field selects nothing. With the entries A and B and the stored text C,
        // findText() gives -1, C goes in at place 0 and the list reads C, A, B. The next refresh
        // starts again from A and B, so such values do not pile up.
        int at = text.isEmpty() ? -1 : combo->findText(text);
        // A value the main program stored outside the list is shown as it is.
        if (!text.isEmpty() && at < 0) {
            combo->insertItem(0, text);
            at = 0;
        }
        combo->setCurrentIndex(at);
        if (b.dropDown)
            b.dropDown->setEnabled(dropDownOpens(b));
        break;
    }
    case Kind::RichText:
        showRichText(b);
        break;
    case Kind::Check: {
        auto *box = static_cast<QAbstractButton *>(b.widget.data());
        const QSignalBlocker block(box);
        const data::Value v = m_frame->value(b.field);
        // A field without a value shows as unchecked, the same as a stored false.
        box->setChecked(!data::isNull(v) && v.toBool());
        break;
    }
    case Kind::Choice: {
        auto *button = static_cast<QAbstractButton *>(b.widget.data());
        const QSignalBlocker block(button);
        // More than one button may be bound to the same field, each with its own choice. The
        // comparison ignores case, and a button bound with an empty choice is not checked even
        // when the field is empty.
        button->setChecked(!b.choice.isEmpty() && text.compare(b.choice, Qt::CaseInsensitive) == 0);
        break;
    }
    case Kind::TrackBar: {
        auto *bar = static_cast<QSlider *>(b.widget.data());
        // Without the blocker the new position would be taken for a finger's release and written
        // back to the record.
        const QSignalBlocker block(bar);
        const data::Value v = m_frame->value(b.field);
        const double d = data::isNull(v) ? 0.0 : v.toDouble();
        // No value and values that are not finite count as 0; the rest is rounded and kept within
        // the bar. On a bar from 0 to 10, 7.6 shows as 8 and 12 as 10.
        bar->setValue(std::clamp(int(std::lround(std::isfinite(d) ? d : 0.0)), bar->minimum(), bar->maximum()));
        break;
    }
    }
}

void ProtocolBinding::showRichText(Bound &b)
{
    auto *editor = static_cast<QTextEdit *>(b.widget.data());
    const richtext::StoredRichText stored = m_frame->richText(b.field);
    // What the nurse is typing stays until it is handed over; a record shown anew, or a
    // remark changed by the hand-over, is loaded.
    if (!b.loadedStored || *b.loadedStored != stored.stored() || !m_frame->hasRecord())
        loadRichText(b, stored);
    // A remark with parts that could not be read is shown but locked, and commit() refuses it as
    // well, since writing it back would lose those parts. The lock is only set here, never lifted.
    b.understood = stored.fullyUnderstood();
    if (!b.understood)
        editor->setReadOnly(true);
}

void ProtocolBinding::loadRichText(Bound &b, const richtext::StoredRichText &stored)
{
    auto *editor = static_cast<QTextEdit *>(b.widget.data());
    const QSignalBlocker block(editor);
    shell::ui::setRichText(editor->document(), stored.document());
    // Read back from the editor and not taken from the stored document: whatever the editor
    // changes on loading is then on both sides of the comparison in differs() and does not count
    // as typing.
    b.loaded = editedRichText(b);
    b.loadedStored = stored.stored();
}

richtext::Document ProtocolBinding::editedRichText(const Bound &b) const
{
    richtext::Document d = shell::ui::richTextOf(*static_cast<QTextEdit *>(b.widget.data())->document());
    // Both the state after loading and the state compared with it pass through here, so the two
    // are always in the same normalized form.
    d.normalize();
    return d;
}

void ProtocolBinding::showBar()
{
    const FrameState &s = m_frame->state();
    for (const RecordBar &b : std::as_const(m_bars)) {
        if (!b.bar)
            continue;
        b.bar->setVisible(m_barShown);
        b.newButton->setEnabled(s.newEnabled);
        // A frame without a cancelling program has no such button at all, while a record that
        // cannot be cancelled only greys it out. The forward button likewise disappears while no
        // callback is set.
        b.storno->setVisible(!m_frame->description().stornoProgram.isEmpty());
        b.storno->setEnabled(s.stornoEnabled);
        b.mail->setVisible(bool(m_env.forward));
        b.mail->setEnabled(s.mailEnabled);
        b.indicator->setText(s.recordIndicator);
        b.first->setEnabled(s.navigator.first);
        b.prior->setEnabled(s.navigator.prior);
        b.next->setEnabled(s.navigator.next);
        b.last->setEnabled(s.navigator.last);
    }
}

void ProtocolBinding::showRecordMarks()
{
    // The window's bars belong to whatever page is open: only this page's record
    // changes them, and the screen clean-up resets them when it ends.
    if (!m_env.window || !m_frame->isOpen())
        return;
    const FrameState &s = m_frame->state();
    m_env.window->setCancelledMarkerVisible(s.cancelled);
    if (QPushButton *info = m_env.window->infoButton())
        info->setEnabled(s.infoEnabled);
}

// --- entries -------------------------------------------------------------------------------

Entry ProtocolBinding::entryOf(const Bound &b) const
{
    // A kind given at binding wins. Auto is worked out from the column at each call, as the table
    // may be closed at binding time or change with setFrame(); while it is closed, the entry
    // counts as plain text.
    if (b.entry != Entry::Auto)
        return b.entry;
    const data::Dataset *table = m_frame->table();
    const int index = table && m_frame->tableOpen() ? table->fieldIndex(b.field) : -1;
    if (index < 0)
        return Entry::Text;
    switch (table->fields().at(index).type) {
    case data::FieldType::Number:
    case data::FieldType::Currency:
    case data::FieldType::Bcd:
        return Entry::Number;
    case data::FieldType::Short:
    case data::FieldType::Long:
    case data::FieldType::AutoInc:
        return Entry::WholeNumber;
    case data::FieldType::Time:
        return Entry::Time;
    case data::FieldType::Memo:
    case data::FieldType::FmtMemo:
        return Entry::MultiLine;
    default:
        return Entry::Text;
    }
}

QString ProtocolBinding::typedText(const Bound &b) const
{
    if (!b.widget)
        return {};
    if (b.kind == Kind::Memo)
        return static_cast<QPlainTextEdit *>(b.widget.data())->toPlainText();
    // The cast holds because callers ask only for Edit and Memo: differs() turns the other kinds
    // away first, and commit() treats rich text separately.
    auto *edit = static_cast<QLineEdit *>(b.widget.data());
    // A masked time with nothing typed leaves only its colon.
    if (!edit->inputMask().isEmpty() && edit->text().remove(QLatin1Char(':')).trimmed().isEmpty())
        return {};
    return edit->text();
}

bool ProtocolBinding::differs(const Bound &b) const
{
    if (!b.widget)
        return false;
    // Compared with what was loaded, not with the record, and nothing differs until something has
    // been loaded. A refusal clears loadedStored, so the rejected text is not offered again.
    if (b.kind == Kind::RichText)
        return b.loadedStored && !(editedRichText(b) == b.loaded);
    // The remaining kinds write to the record at the moment of the click or release, so they never
    // have anything pending.
    if (b.kind != Kind::Edit && b.kind != Kind::Memo)
        return false;
    return typedText(b) != m_frame->text(b.field);
}

// True means that nothing stands in the way: the entry was accepted, there was no difference, or
// another commit is under way. False is left for an entry the frame refused.
bool ProtocolBinding::commit(Bound &b)
{
    // A question about the entry takes the focus from the field, which would enter it again.
    if (m_committing || !differs(b))
        return true;
    m_committing = true;
    bool taken = false;
    if (b.kind == Kind::RichText) {
        taken = b.understood && m_frame->setRichText(b.field, editedRichText(b));
        // Refused: the editor shows the remark as it is stored.
        if (!taken)
            b.loadedStored.reset();
    } else {
        taken = m_frame->setText(b.field, typedText(b));
    }
    m_committing = false;
    // Shows what the record holds now. A refused text is replaced by the stored one, and a value
    // the frame changed on taking it appears in its new form.
    refresh();
    return taken;
}

// Goes on after a refusal, so each changed field is offered once and the result is false if one of
// them failed. It counts by index because commit() refreshes, and a listener may change the list
// in the meantime.
bool ProtocolBinding::commitPending()
{
    bool all = true;
    for (qsizetype i = 0; i < m_bound.size(); ++i)
        if (differs(m_bound.at(i)) && !commit(m_bound[i]))
            all = false;
    // These callbacks count like fields: one that returns false makes run() drop its action.
    for (const auto &edit : std::as_const(m_pendingEdits))
        if (!edit())
            all = false;
    return all;
}

void ProtocolBinding::setForward(std::function<void()> forward)
{
    m_env.forward = std::move(forward);
    // The forward button is visible only while there is a callback, so the bars have to be painted
    // again.
    showBar();
}

bool ProtocolBinding::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        Bound *b = boundOf(watched);
        if (b && b->widget && b->widget->isEnabled() && m_frame->hasRecord() && m_frame->editableField(b->field)) {
            // The keyboard and the time pad run their own loops: they open once the touch
            // has been handled.
            const QPointer<QWidget> guard(b->widget);
            QTimer::singleShot(0, this, [this, guard] {
                if (guard && guard->isVisible())
                    openEntry(guard);
            });
        }
    } else if (event->type() == QEvent::FocusOut) {
        // Line edits report their end through editingFinished; the two multi-line editors have no
        // such signal, so losing the focus stands in for it.
        if (Bound *b = boundOf(watched); b && (b->kind == Kind::Memo || b->kind == Kind::RichText))
            commit(*b);
    }
    // The event is passed on after it was looked at, so the widget still sets its cursor and focus
    // as usual.
    return QObject::eventFilter(watched, event);
}

void ProtocolBinding::openEntry(QWidget *widget)
{
    Bound *b = boundOf(widget);
    // Asked again although the event filter has already checked, because the call arrives later
    // through the timer and the record may have changed by then. A remark not fully understood
    // gets no keyboard.
    if (!b || !m_frame->hasRecord() || !m_frame->editableField(b->field) || (b->kind == Kind::RichText && !b->understood))
        return;
    if (entryOf(*b) != Entry::Time) {
        openKeyboard(*b);
        return;
    }
    // With a real keyboard the nurse types the time into its mask.
    if (shell::keyboardStyleFor(keyboardOptions()) == shell::KeyboardStyle::None)
        return;
    // Copied because the time pad runs its own event loop, in which the list behind b can change.
    // The action below uses only the copy.
    const QString field = b->field;
    const shell::TimePad::Result picked = shell::TimePad::pick(m_frame->value(field).toTime(), shell::TimePad::Variant::Buttons,
                                                               m_env.settingsFolder, widget->window());
    if (picked.accepted)
        run([this, field, time = picked.time] { return m_frame->setValue(field, time); });
}

void ProtocolBinding::openKeyboard(Bound &b)
{
    const Entry entry = entryOf(b);
    shell::KeyboardRequest request;
    request.prompt = m_frame->captionOf(b.field);
    request.kind = b.kind == Kind::RichText ? shell::InputKind::FormattedText
                   : entry == Entry::MultiLine ? shell::InputKind::MultiLine
                                               : shell::InputKind::SingleLine;
    request.digitsOnly = entry == Entry::Number || entry == Entry::WholeNumber;
    request.commaAllowed = entry == Entry::Number;
    // Number fields stop at 10 characters, single-line text at the size of its column, and
    // multi-line text passes 0. A column of 40 characters thus gives 40.
    request.maxLength = request.digitsOnly ? kNumberLength : (entry == Entry::Text ? fieldSize(*m_frame, b.field) : 0);
    const shell::KeyboardOptions options = keyboardOptions();
    // The keyboard window runs its own loop, after which b may no longer be valid. The widget is
    // kept instead and its entry looked up again, and nothing is entered if it has been unbound
    // meanwhile.
    QWidget *widget = b.widget;
    switch (shell::keyboardStyleFor(options)) {
    case shell::KeyboardStyle::None:
        return;
    case shell::KeyboardStyle::Window: {
        const QString before = b.kind == Kind::RichText ? b.loaded.plainText(u"\n") : QString();
        if (shell::KeyboardWindow::edit(widget, request, options, m_env.keyboardLog).accepted) {
            Bound *again = boundOf(widget);
            if (!again)
                return;
            // The keyboard window hands the remark back through HTML: with its text
            // unchanged the remark is the one stored, whatever the round trip made of it.
            if (again->kind == Kind::RichText && editedRichText(*again).plainText(u"\n") == before)
                again->loadedStored.reset();
            else
                commit(*again);
            // Needed when commit() found no difference and so did not refresh. For an unchanged
            // remark it also loads the stored version again, since loadedStored was cleared.
            refresh();
        }
        return;
    }
    case shell::KeyboardStyle::Embedded:
        break;
    }
    // The classic keyboard lies in the window, below the field when that is in the upper
    // half, else at the top; what it typed is entered when it closes or the field is left.
    QWidget *host = widget->window();
    // A hidden keyboard left in another window is deleted, which also empties m_keys so that a new
    // one is made below. One that is visible is kept and given the new target.
    if (m_keys && !m_keys->isVisible() && m_keys->parentWidget() != host)
        delete m_keys.data();
    if (!m_keys) {
        m_keys = new shell::EmbeddedKeyboard(options, host);
        m_keys->setLog(m_env.keyboardLog);
        connect(m_keys, &shell::EmbeddedKeyboard::keyboardHidden, this, [this] {
            commitPending();
        });
    }
    m_keys->setRules(request.maxLength, request.digitsOnly, request.commaAllowed);
    m_keys->setTarget(widget);
    widget->setFocus();
    const QRect at(widget->mapTo(host, QPoint(0, 0)), widget->size());
    const int keysHeight = shell::embeddedKeyboardSize(options.imageSet).height();
    // Example with a window 600 high and a keyboard of 250: a field from 100 to 139 puts the
    // keyboard at 147, just below it. A field starting at 400 puts it at 142, ending 8 above the
    // field. The limits keep it from running past the lower or upper edge.
    const int top = at.center().y() < host->height() / 2 ? std::min(at.bottom() + 8, host->height() - keysHeight)
                                                          : std::max(0, at.top() - keysHeight - 8);
    m_keys->showInside(host, top);
}

// --- actions ---------------------------------------------------------------------------------

bool ProtocolBinding::run(const std::function<bool()> &action)
{
    // Typed text belongs to the record now shown, so it is stored before the action can move away
    // from it or close it. If an entry is refused the action does not run and false is returned.
    if (!commitPending()) {
        refresh();
        return false;
    }
    const bool done = action();
    refresh();
    return done;
}

bool ProtocolBinding::NewBTNClick()
{
    return run([this] { return ProtocolFrame::NewBTNClick(barFrames()); });
}

bool ProtocolBinding::finish(const std::function<bool()> &post)
{
    // The caller's own closing step replaces the usual one when given. Capturing it by reference
    // is sound because run() calls the action before it returns.
    return run([this, &post] { return post ? post() : ProtocolFrame::PostPendingAndClose(barFrames()); });
}

// The result of handing over is ignored on purpose of the flow: unlike in run(), a refused entry
// does not stop the cancelling.
void ProtocolBinding::cancel(const std::function<void()> &discard)
{
    // What was typed counts as a change: the question may keep it.
    commitPending();
    if (discard)
        discard();
    else
        ProtocolFrame::CancelBTNClick(barFrames());
    refresh();
}

// Acts on the binding's current frame alone, while New and closing go through the whole list from
// barFrames().
bool ProtocolBinding::StornoBTNClick()
{
    return run([this] { return m_frame->StornoBTNClick(); });
}

void ProtocolBinding::InfoBTNClick()
{
    // Does not go through run(), as it only displays: pending text stays where it is. Nothing
    // happens unless the record allows it, a callback is set and the frame has details to give.
    if (!m_frame->state().infoEnabled || !m_env.showStornoInfo)
        return;
    if (const std::optional<services::Storno::Info> info = m_frame->cancellationInfo())
        m_env.showStornoInfo(*info);
}

bool ProtocolBinding::MoveTable(const QString &command)
{
    // If a pending entry is refused the move does not take place, so the nurse stays on the record
    // the entry belongs to.
    return run([this, command] { return m_frame->MoveTable(command); });
}

bool ProtocolBinding::residentChanged()
{
    // What was typed is handed over before the frames learn of the change. If it is refused they
    // are not told, and the caller gets false.
    return run([this] { return ProtocolFrame::residentChanged(barFrames()); });
}

} // namespace trovix::protocols::ui
