/*
 * Shows one service record in a modal window and, unless it is read-only, lets the nurse change it
 * on a touch screen. The constructor takes a snapshot of the record's values and fills the fields
 * from it. enteredValues() lays what the fields hold now over that snapshot; whether the two
 * differ decides if finish() writes and if cancelEditing() asks. Touches on editable fields go
 * through eventFilter() to openKeyboard(), which picks the keyboard the setup calls for. The two
 * free functions at the end run the window, one for a given record, the other for the service last
 * selected in a button grid.
 */
#include "services/ui/serviceinfo.h"

#include "data/dataset.h"
#include "grids/ui/buttongrid.h"
#include "services/catalogue.h"
#include "shell/dialogclosewatcher.h"
#include "shell/messages.h"
#include "shell/pages.h"
#include "shell/settings/clientsettings.h"
#include "shell/ui/keyboard.h"
#include "shell/ui/messagedialog.h"
#include "shell/ui/touchcontrols.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace trovix::services::ui {

namespace {

constexpr int kFieldHeight = 48;
constexpr QSize kWindowSize(720, 640);
// Numbers in the record: a service number fits in nine digits, count and minutes in four.
constexpr int kServiceNumberDigits = 9;
constexpr int kSmallNumberDigits = 4;

// A missing value becomes an empty field, and numberOf() turns an empty field back into a missing
// value, so an untouched blank does not count as a change. Zero is shown as "0" and stays a value.
QString numberText(const std::optional<int> &value)
{
    return value ? QString::number(*value) : QString();
}

// Text that is no int gives nullopt, never 0: " 12 " is 12, while "", "-" and a number beyond the
// range of int count as missing.
std::optional<int> numberOf(const QLineEdit *field)
{
    bool isNumber = false;
    const int value = field->text().trimmed().toInt(&isNumber);
    return isNumber ? std::optional<int>(value) : std::nullopt;
}

} // namespace

// The record is held by reference and must outlive the window. `setup` is moved from in this list,
// so the body may read m_setup only.
TLstgInfoScreen::TLstgInfoScreen(data::Dataset &record, Setup setup, QWidget *parent)
    : FramedDialog(parent), m_record(record), m_setup(std::move(setup)), m_original(ServiceInfoValues::of(record))
{
    setObjectName(QStringLiteral("LstgInfoScreen"));
    setWindowTitle(serviceInfoCaption(m_setup.loginName));
    setModal(true);
    setFont(shell::touchDialogFont());
    auto *layout = new QVBoxLayout(this);
    addTitleLine(layout);
    // The window's own name; the title line above says whose session it is.
    auto *name = new QLabel(serviceInfoWindowTitle(), this);
    name->setObjectName(QStringLiteral("LstInfoWindowName"));
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    layout->addWidget(name);

    m_tab = new QLabel(tabCaption(), this);
    m_tab->setObjectName(QStringLiteral("LstInfoTabCaption"));
    m_tab->setWordWrap(true);
    auto *frame = new QLabel(QStringLiteral("Informationen zur ausgewählten Leistung"), this);
    frame->setObjectName(QStringLiteral("LstInfoTab"));
    layout->addWidget(frame);
    layout->addWidget(m_tab);

    // Must exist before the first lineField(), which adds its row here. The order of the calls
    // below is the order of the rows.
    m_form = new QFormLayout;
    const bool editable = !m_setup.readOnly;
    m_lstnr = lineField(QStringLiteral("LstNrEdit"), QStringLiteral("Leistungsnummer"), numberText(m_original.lstnr),
                        editable);
    // No bounds but those of int; the nine digits are enforced for the on-screen keyboard in
    // openKeyboard().
    m_lstnr->setValidator(new QIntValidator(m_lstnr));
    m_name = lineField(QStringLiteral("LstNameEdit"), QStringLiteral("Bezeichnung der Leistung"), m_original.lstName,
                       editable);
    // Two short fields share a line: the window must fit the 600 lines of the smallest
    // terminals with every field 48 pixels high.
    const QTime begin = record.value(u"Beginn").toTime();
    QLineEdit *start = lineField(QStringLiteral("BeginnEdit"), QStringLiteral("Startzeit"),
                                 begin.isValid() ? begin.toString(QStringLiteral("hh:mm")) : QString(), false);
    // `start` has to be in the last row at this moment, as lineField() takes that row apart to
    // seat both fields. No row may be added between the two calls; the same holds for the total
    // beside m_dauer.
    m_anzahl = lineField(QStringLiteral("AnzahlEdit"), QStringLiteral("Anzahl"), numberText(m_original.anzahl), editable,
                         start);
    m_anzahl->setValidator(new QIntValidator(0, 9999, m_anzahl));
    m_dauer = lineField(QStringLiteral("DauerEdit"), QStringLiteral("Dauer in min"), numberText(m_original.dauer),
                        editable);
    m_dauer->setValidator(new QIntValidator(0, 9999, m_dauer));
    QLineEdit *total = lineField(QStringLiteral("DauerGesamtEdit"), QStringLiteral("Gesamtdauer"),
                                 numberText(dauerGesamt(m_original)), false, m_dauer);
    // enteredValues() also reads m_grad and m_individual, which are created further down. The
    // fields got their text before these connections were made, so nothing calls this yet; keep it
    // so until both exist.
    const auto updateTotal = [this, total] { total->setText(numberText(dauerGesamt(enteredValues()))); };
    connect(m_anzahl, &QLineEdit::textChanged, this, updateTotal);
    connect(m_dauer, &QLineEdit::textChanged, this, updateTotal);

    m_grad = new QComboBox(this);
    m_grad->setObjectName(QStringLiteral("GradCombo"));
    shell::ui::makeTouchComboBox(m_grad);
    // Stands in when the setup names no client settings, so the box has its lines either way.
    const shell::ClientSettings defaults;
    m_grad->addItems(ServiceCatalogue::degreeLines(m_setup.client ? *m_setup.client : defaults));
    // The seven degrees only; a record without one shows none chosen.
    m_grad->setCurrentIndex(m_original.grad && *m_original.grad >= 0 && *m_original.grad <= 6 ? *m_original.grad : -1);
    // A combo box has no read-only state to set, so it is disabled instead.
    m_grad->setEnabled(editable);
    m_form->addRow(QStringLiteral("Grad der Übernahme"), m_grad);

    m_individual = new QTextEdit(this);
    m_individual->setObjectName(QStringLiteral("IndividualEdit"));
    // Plain text in and out: a "<" in a remark is shown as typed, not read as markup.
    m_individual->setPlainText(m_original.individual);
    m_individual->setReadOnly(!editable);
    m_individual->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_form->addRow(QStringLiteral("  Individualstandards/Bemerkungen"), m_individual);
    layout->addLayout(m_form);

    shell::addDoneCancelRow(this, layout);
    auto *done = findChild<QPushButton *>(QStringLiteral("FertigBtn"));
    auto *cancel = findChild<QPushButton *>(QStringLiteral("AbbruchBtn"));
    // Connections the row made from its buttons to this window are cut first, so that a click
    // reaches the window through finish() or cancelEditing() alone, and cannot close it past the
    // save or the question.
    disconnect(done, nullptr, this, nullptr);
    disconnect(cancel, nullptr, this, nullptr);
    connect(done, &QPushButton::clicked, this, &TLstgInfoScreen::finish);
    connect(cancel, &QPushButton::clicked, this, &TLstgInfoScreen::cancelEditing);

    if (!m_setup.settingsFolder.isEmpty()) {
        m_closeWatcher = new shell::DialogCloseWatcher(m_setup.settingsFolder, this);
        // Goes to reject() and not to cancelEditing(): a requested close asks nothing and drops
        // what was typed.
        connect(m_closeWatcher, &shell::DialogCloseWatcher::closeRequested, this, &QDialog::reject);
        m_closeWatcher->arm();
    }
    if (editable) {
        for (QWidget *field : {static_cast<QWidget *>(m_lstnr), static_cast<QWidget *>(m_name),
                               static_cast<QWidget *>(m_anzahl), static_cast<QWidget *>(m_dauer)})
            field->installEventFilter(this);
        // A text edit receives its mouse presses on the viewport, so the filter has to sit there;
        // eventFilter() maps it back.
        m_individual->viewport()->installEventFilter(this);
    }
    // Never larger than the screen it opens on: the 800 x 600 terminals have no room for
    // the full size, and without a window manager nothing would move it back.
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QSize room = screen ? screen->geometry().size() : kWindowSize;
    // On an 800 x 600 screen 720 x 640 becomes 720 x 600. Centring comes after, since it depends
    // on the final size.
    resize(kWindowSize.boundedTo(room));
    shell::centreOnScreen(this);
}

TLstgInfoScreen::~TLstgInfoScreen() = default;

// With `besides`, the last row is dissolved and built anew as label, old field, second label, new
// field. `besides` must be the field of that last row, and the row must have a plain text label.
QLineEdit *TLstgInfoScreen::lineField(const QString &name, const QString &caption, const QString &text, bool editable,
                                      QLineEdit *besides)
{
    auto *field = new QLineEdit(text, this);
    field->setObjectName(name);
    field->setReadOnly(!editable);
    field->setMinimumHeight(kFieldHeight);
    if (!besides) {
        m_form->addRow(caption, field);
        return field;
    }
    // Beside the field of the row before, with a label of its own: that row is laid out
    // again as one line of both.
    const int at = m_form->rowCount() - 1;
    // The caption is read before the row is taken, because its label is deleted below. The cast
    // relies on addRow() having made a QLabel from the caption text.
    QLayoutItem *firstLabel = m_form->itemAt(at, QFormLayout::LabelRole);
    const QString firstCaption = firstLabel && firstLabel->widget()
                                     ? static_cast<QLabel *>(firstLabel->widget())->text()
                                     : QString();
    // takeRow() leaves the widgets alive, where removeRow() would delete `besides` with the row.
    const QFormLayout::TakeRowResult taken = m_form->takeRow(at);
    if (taken.labelItem) {
        delete taken.labelItem->widget();
        delete taken.labelItem;
    }
    delete taken.fieldItem;   // the item only; the field stays
    auto *line = new QHBoxLayout;
    line->addWidget(besides, 1);
    auto *label = new QLabel(caption, this);
    label->setBuddy(field);
    line->addWidget(label);
    line->addWidget(field, 1);
    auto *first = new QLabel(firstCaption, this);
    first->setBuddy(besides);
    m_form->addRow(first, line);
    return field;
}

QString TLstgInfoScreen::tabCaption() const
{
    return serviceInfoTabCaption(m_setup.mode, m_record.value(m_setup.kbzField).toString(), m_setup.readOnly);
}

// Starts from the snapshot, so a value without a field here keeps its old content. Read-only, the
// snapshot itself comes back and changed() is false.
ServiceInfoValues TLstgInfoScreen::enteredValues() const
{
    ServiceInfoValues v = m_original;
    if (m_setup.readOnly)
        return v;
    v.lstnr = numberOf(m_lstnr);
    v.lstName = m_name->text();
    v.anzahl = numberOf(m_anzahl);
    v.dauer = numberOf(m_dauer);
    v.grad = m_grad->currentIndex() >= 0 ? std::optional<int>(m_grad->currentIndex()) : std::nullopt;
    v.individual = m_individual->toPlainText();
    return v;
}

// accept() stands for a record that was written. An unchanged or read-only window ends by
// reject(), which is how ShowServiceInfo() can tell its caller whether anything changed.
void TLstgInfoScreen::finish()
{
    if (!m_setup.readOnly && changed()) {
        QString message;
        if (!saveServiceInfo(m_record, enteredValues(), &message)) {
            if (m_setup.messages)
                m_setup.messages->error(message, 5000);
            return;   // nothing typed is lost: the window stays open
        }
        accept();
        return;
    }
    reject();
}

// Asks only if something changed and there is a message service to ask with; without one the
// changes are dropped. A yes goes through finish(), so a failed save keeps the window open here
// too.
void TLstgInfoScreen::cancelEditing()
{
    if (!m_setup.readOnly && changed() && m_setup.messages
        && m_setup.messages->question(shell::saveChangesQuestion(), shell::ResultYes, 5000) == shell::ResultYes) {
        finish();
        return;
    }
    reject();
}

bool TLstgInfoScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        // openKeyboard() compares with the text edit itself, not with its viewport.
        QWidget *field = watched == m_individual->viewport() ? m_individual : qobject_cast<QWidget *>(watched);
        if (field && field->isEnabled()) {
            // The keyboard window runs its own loop: it opens once the touch is handled.
            const QPointer<QWidget> guard(field);
            // With `this` as context the call is dropped if the window is destroyed first; the
            // guard and isVisible() cover a field deleted or hidden in the meantime.
            QMetaObject::invokeMethod(
                this, [this, guard] {
                    if (guard && guard->isVisible())
                        openKeyboard(guard);
                },
                Qt::QueuedConnection);
        }
    }
    return FramedDialog::eventFilter(watched, event);
}

// First settles what may be typed, by the field touched, then which keyboard does it, by the
// settings.
void TLstgInfoScreen::openKeyboard(QWidget *field)
{
    shell::KeyboardRequest request;
    request.prompt = QStringLiteral(" ");
    if (field == m_lstnr) {
        request.digitsOnly = true;
        request.maxLength = kServiceNumberDigits;
    } else if (field == m_anzahl || field == m_dauer) {
        request.digitsOnly = true;
        request.maxLength = kSmallNumberDigits;
    } else if (field == m_name) {
        const int index = m_record.fieldIndex(u"LstName");
        // The name may be as long as its column: a size of 60 allows 60 characters. A record
        // without the column gives 0.
        request.maxLength = index >= 0 ? m_record.fields().at(index).size : 0;
    } else if (field == m_individual) {
        request.kind = shell::InputKind::MultiLine;
    }
    // A copy, since the image set is fitted to this window's width below; m_setup keeps the
    // terminal's own.
    shell::KeyboardOptions options = m_setup.keyboard;
    switch (shell::keyboardStyleFor(options)) {
    case shell::KeyboardStyle::None:
        return;
    case shell::KeyboardStyle::Window:
        shell::KeyboardWindow::edit(field, request, options, m_setup.keyboardLog);
        return;
    case shell::KeyboardStyle::Embedded:
        break;
    }
    // The classic keyboard lies inside the window, where it does not hide the touched
    // field: below it when the field is in the upper half, else under the title line.
    options.imageSet = shell::imageSetFitting(options.imageSet, width() - 2 * kFrameWidth);
    // One keyboard is kept between touches. It is replaced only while hidden and when another
    // image set is now needed.
    if (m_keys && (!m_keys->isVisible() && m_keys->imageSet() != options.imageSet)) {
        delete m_keys;
        m_keys = nullptr;
    }
    if (!m_keys) {
        m_keys = new shell::EmbeddedKeyboard(options, this);
        if (m_setup.keyboardLog)
            m_keys->setLog(m_setup.keyboardLog);
    }
    // Set at each touch, as the same keyboard serves all five fields in turn.
    m_keys->setRules(request.maxLength, request.digitsOnly, false);
    m_keys->setTarget(field);
    field->setFocus();
    const QRect at(field->mapTo(this, QPoint(0, 0)), field->size());
    const int keysHeight = shell::embeddedKeyboardSize(options.imageSet).height();
    // In a window 600 high, a field from 200 to 247 has its centre at 223, so the keys start at
    // 255, or higher if they would otherwise run past the bottom frame.
    const int top = at.center().y() < height() / 2 ? std::min(at.bottom() + 8, height() - keysHeight - kFrameWidth)
                                                   : kFrameWidth + kTitleHeight + 4;
    m_keys->showInside(this, top);
}

// `mode` and `readOnly` replace whatever the setup holds; the caller's setup is left as it was.
bool ShowServiceInfo(const QString &mode, data::Dataset &record, bool readOnly, const TLstgInfoScreen::Setup &setup,
                     QWidget *parent)
{
    TLstgInfoScreen::Setup s = setup;
    s.mode = mode;
    s.readOnly = readOnly;
    TLstgInfoScreen window(record, s, parent);
    return window.exec() == QDialog::Accepted;
}

bool showSelectedServiceInfo(const grids::ui::ButtonGrids *grids, data::Dataset &table,
                             const TLstgInfoScreen::Setup &setup, QWidget *parent)
{
    const grids::ui::GridButton *target = grids ? grids->infoTarget() : nullptr;
    // The button's tag is the INTNR of its service, and a negative tag means there is none. The
    // table must be open before locate() is asked; the window then reads the row found.
    if (!target || target->tag() < 0 || !table.isOpen() || !table.locate(QStringLiteral("INTNR"), target->tag()))
        return false;
    // The result is not needed, as a read-only window changes nothing: true from here means that
    // the window was shown.
    ShowServiceInfo(QStringLiteral("A"), table, true, setup, parent);
    return true;
}

} // namespace trovix::services::ui
