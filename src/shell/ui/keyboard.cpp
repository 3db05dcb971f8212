/*
 * Enters text into fields by touch, in two forms that share one set of keys. EmbeddedKeyboard
 * turns a touched key into key events for its target, or for the focused widget when none is set.
 * KeyboardWindow puts such a keyboard under an input field of its own: edit() copies the control's
 * text into that field, run() waits for the dialog, and the text goes back into the control only
 * if it was accepted. The length and digit rules sit in mayType(), used by the touch keys and by
 * InputGuard for key presses reaching the field. One window is kept between edits, and prepare()
 * fits it to each new request.
 */
#include "shell/ui/keyboard.h"

#include "common/paths.h"

#include "shell/dialogclosewatcher.h"
#include "shell/ui/captionfit.h"
#include "shell/ui/frameddialog.h"
#include "shell/ui/messagedialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace trovix::shell {

namespace {

constexpr int kAnimationMs = 120;
constexpr int kKeyGap = 4;
constexpr int kRowCount = 5;
// Key widths are counted in these units, and the five rows built in buildKeys() each add up to 13,
// for example 2 for shift plus 11 characters. A row with more would run past the right edge.
constexpr double kRowUnits = 13.0;
constexpr int kButtonHeight = 50;
constexpr int kMinKeySize = 48;
// Shift is handled by the keyboard itself and never reaches press().
const QLatin1String kShiftCode("shift");

// The shared tree came from Windows, where "Bilder" and "bilder" are one folder.
QString findNoCase(const QString &folder, const QString &relative)
{
    // A folder of the wanted name counts as not found, since callers need a readable picture file
    // or an empty string.
    const QString found = findPathNoCase(folder, relative);
    return QFileInfo(found).isFile() ? found : QString();
}

// Counts UTF-16 units. An unknown kind of widget gives -1, which is below every positive limit, so
// mayType() never refuses a character there for its length.
int textLength(const QWidget *widget)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return int(line->text().size());
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return int(plain->toPlainText().size());
    if (const auto *rich = qobject_cast<const QTextEdit *>(widget))
        return int(rich->toPlainText().size());
    return -1;
}

bool hasSelection(const QWidget *widget)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return line->hasSelectedText();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return plain->textCursor().hasSelection();
    if (const auto *rich = qobject_cast<const QTextEdit *>(widget))
        return rich->textCursor().hasSelection();
    return false;
}

// Whether one typed character may enter `widget` under the request's rules.
bool mayType(const QWidget *widget, char32_t code, int maxLength, bool digitsOnly, bool commaAllowed)
{
    if (digitsOnly && !acceptsDigitInput(code, commaAllowed))
        return false;
    // Control characters other than line breaks, such as the \b of a backspace, do not lengthen
    // the text and pass the limit. So does a character that replaces a selection: with a limit of
    // 5 and 5 characters present, "a" is refused, but it is let in once one of the five is
    // selected.
    const bool grows = code >= 32 || code == U'\r' || code == U'\n';
    if (maxLength > 0 && grows && !hasSelection(widget)) {
        const int length = textLength(widget);
        if (length >= maxLength)
            return false;
    }
    return true;
}

// Polices what is typed on a real keyboard into the window's input field: a line edit
// limits its length by itself, the multi-line editors do not.
class InputGuard : public QObject {
public:
    InputGuard(const KeyboardRequest &request, QObject *parent)
        : QObject(parent), m_maxLength(request.maxLength), m_digitsOnly(request.digitsOnly),
          m_commaAllowed(request.commaAllowed)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Returning true swallows the key press before the field sees it. Keys without text, such
        // as the arrows, skip the loop and pass. toUcs4() joins surrogate pairs, so a character
        // made of two units is checked as one.
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const auto *widget = qobject_cast<QWidget *>(watched);
        for (const char32_t code : key->text().toUcs4()) {
            if (!mayType(widget, code, m_maxLength, m_digitsOnly, m_commaAllowed))
                return true;
        }
        return false;
    }

private:
    int m_maxLength;
    bool m_digitsOnly;
    bool m_commaAllowed;
};

// The translucent cover over the program area: the nurse sees that the windows behind
// wait for the keyboard and cannot touch them by mistake, and still sees the fields she
// types into. It is painted inside each of the terminal's own windows, over the whole
// of each (a band across a window would look like a fault): window opacity needs a
// compositing window manager, which a kiosk does not run.
class CoverLayer : public QWidget {
public:
    explicit CoverLayer(QWidget *window) : QWidget(window)
    {
        setObjectName(QStringLiteral("KeyboardCover"));
        // Without a background of its own the layer shows the window's content through its
        // translucent colour. Being raised above the window's other children, it also receives the
        // touches meant for them.
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(window->rect());
        raise();
        show();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), keyboardCoverColor());
    }
};

class KeyboardCover {
public:
    // The layers exist as long as this object, so run() controls the cover by the lifetime of one
    // local variable. Without a screen there is nothing to compare the windows with, and no layer
    // is made.
    KeyboardCover(const QScreen *screen, const QWidget *keyboard)
    {
        if (!screen)
            return;
        const QList<QWidget *> windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows) {
            const Qt::WindowType type = window->windowType();
            // Left out are the keyboard itself, which must stay usable, hidden windows,
            // short-lived popups and tool tips, and windows lying wholly on another screen.
            if (window == keyboard || !window->isVisible() || type == Qt::Popup || type == Qt::ToolTip
                || !window->geometry().intersects(screen->geometry()))
                continue;
            m_layers.append(new CoverLayer(window));
        }
    }
    ~KeyboardCover()
    {
        // A window destroyed during the input has already deleted its layer as a child. The
        // QPointer is null then, and deleting null does nothing.
        for (const QPointer<CoverLayer> &layer : std::as_const(m_layers))
            delete layer.data();
    }
    KeyboardCover(const KeyboardCover &) = delete;
    KeyboardCover &operator=(const KeyboardCover &) = delete;

private:
    QList<QPointer<CoverLayer>> m_layers;
};

// The window of the program a keyboard window belongs to: the main window, which lives
// as long as the program, where there is one; else the window of the field.
QWidget *keyboardOwner(QWidget *control)
{
    // edit() reuses the kept window only for the same owner. Taking the main window wherever it is
    // visible lets fields in different dialogs share one keyboard.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QMainWindow") && w->isVisible())
            return w;
    return control->window();
}

// The one keyboard window kept for reuse, and what it was built for.
struct KeptKeyboard {
    // Does not own the window: that is a child of its owner and dies with it, which clears this
    // pointer and makes edit() build a new one.
    QPointer<KeyboardWindow> window;
    KeyboardOptions options;
    QPointer<QWidget> owner;
    QRect screen;
};
KeptKeyboard &keptKeyboard()
{
    static KeptKeyboard kept;
    return kept;
}

// Builds the field that matches the request, filled with the start text and with the cursor behind
// it, so that typing adds to the text.
QWidget *createEditor(const KeyboardRequest &request, QWidget *parent)
{
    switch (request.kind) {
    case InputKind::MultiLine: {
        auto *edit = new QPlainTextEdit(parent);
        edit->setPlainText(request.startText);
        edit->moveCursor(QTextCursor::End);
        return edit;
    }
    case InputKind::FormattedText: {
        auto *edit = new QTextEdit(parent);
        edit->setAcceptRichText(true);
        // The start text may be HTML or plain. Plain text set as HTML would lose its line breaks,
        // hence the test.
        if (Qt::mightBeRichText(request.startText))
            edit->setHtml(request.startText);
        else
            edit->setPlainText(request.startText);
        edit->moveCursor(QTextCursor::End);
        return edit;
    }
    case InputKind::SingleLine:
        break;
    }
    auto *edit = new QLineEdit(parent);
    // The line edit cuts a longer start text to this limit: with 5, "1234567" becomes "12345". A
    // limit of 0 leaves Qt's own default in force.
    if (request.maxLength > 0)
        edit->setMaxLength(request.maxLength);
    edit->setText(request.startText);
    if (request.hidden) {
        edit->setEchoMode(QLineEdit::Password);
        // 42 is the character code of the asterisk, shown in place of each hidden character.
        edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    }
    edit->setCursorPosition(int(edit->text().size()));
    return edit;
}

} // namespace

// ---------------------------------------------------------------------------------
// EmbeddedKeyboard

EmbeddedKeyboard::EmbeddedKeyboard(const KeyboardOptions &options, QWidget *parent)
    : QWidget(parent), m_imageSet(options.imageSet), m_animated(options.useAnimatedKeyboard),
      m_settingsFolder(options.settingsFolder)
{
    setObjectName(QStringLiteral("EmbeddedKeyboard"));
    // Neither the keyboard nor its buttons take the focus. Otherwise touching a key would pull it
    // away from the very field that target() finds through the focus.
    setFocusPolicy(Qt::NoFocus);
    // The size has to be fixed before buildKeys(), because layoutKeys() divides the width and
    // height into units and rows.
    setFixedSize(embeddedKeyboardSize(m_imageSet));
    setFont(touchDialogFont());

    m_normalPicture = picturePath(options.programFolder, false, m_imageSet, options.tabletMode);
    m_downPicture = picturePath(options.programFolder, true, m_imageSet, options.tabletMode);
    if (usesPictures()) {
        // The path is quoted and uses forward slashes, because a style sheet would end an unquoted
        // url at some characters and read a backslash as an escape.
        const auto url = [](const QString &path) {
            return QStringLiteral("url(\"%1\")").arg(QDir::fromNativeSeparators(path));
        };
        setStyleSheet(QStringLiteral("QPushButton { border-image: %1; }"
                                     "QPushButton:pressed, QPushButton[keyDown=\"true\"] { border-image: %2; }")
                          .arg(url(m_normalPicture), url(m_downPicture)));
    } else {
        setStyleSheet(QStringLiteral("QPushButton[keyDown=\"true\"] { background: palette(highlight);"
                                     " color: palette(highlighted-text); }"));
    }
    buildKeys();
}

// With down and tablet mode set and the image set "a", the name is "Bilder/key_down_a_white.bmp";
// without both it is "Bilder/key_normal_a_blue.bmp". The result is empty when no such file exists.
QString EmbeddedKeyboard::picturePath(const QString &programFolder, bool down, const QString &imageSet,
                                      bool tabletMode)
{
    const QString name = QStringLiteral("Bilder/key_") + (down ? QStringLiteral("down_") : QStringLiteral("normal_"))
        + imageSet + (tabletMode ? QStringLiteral("_white.bmp") : QStringLiteral("_blue.bmp"));
    return findNoCase(programFolder, name);
}

void EmbeddedKeyboard::buildKeys()
{
    // Makes one key per position, so both strings must have the same length: shifted is read at
    // the index of normal. The empty code marks a key that types its caption rather than
    // triggering a function.
    const auto chars = [](const QString &normal, const QString &shifted) {
        QList<Key> keys;
        for (qsizetype i = 0; i < normal.size(); ++i) {
            const QString n(normal.at(i));
            keys.append({n, QString(shifted.at(i)), QString(), 1.0, QStringLiteral("Key_") + n, nullptr});
        }
        return keys;
    };
    // A key with a code: keyClicked() hands the code to press() and never types the caption.
    const auto special = [](const QString &caption, const QString &code, double units, const QString &name) {
        return Key{caption, caption, code, units, name, nullptr};
    };

    // German QWERTZ, 13 units per row; shift works once, like a phone keyboard.
    QList<Key> row0 = chars(QStringLiteral("1234567890ß"), QStringLiteral("!\"§$%&/()=?"));
    row0.append(special(QStringLiteral("←"), backspaceCode(), 2.0, QStringLiteral("Key_Backspace")));
    QList<Key> row1 = chars(QStringLiteral("qwertzuiopü+"), QStringLiteral("QWERTZUIOPÜ*"));
    row1.append(special(QStringLiteral("Entf"), deleteCode(), 1.0, QStringLiteral("Key_Delete")));
    QList<Key> row2 = chars(QStringLiteral("asdfghjklöä#"), QStringLiteral("ASDFGHJKLÖÄ'"));
    // Enter has no code and so takes the path of typed characters; keyClicked() recognises it by
    // its name and replaces the arrow with a carriage return.
    row2.append(Key{QStringLiteral("↵"), QStringLiteral("↵"), QString(), 1.0, QStringLiteral("Key_Enter"), nullptr});
    QList<Key> row3;
    row3.append(special(QStringLiteral("⇧"), kShiftCode, 2.0, QStringLiteral("Key_Shift")));
    row3.append(chars(QStringLiteral("<yxcvbnm,.-"), QStringLiteral(">YXCVBNM;:_")));
    QList<Key> row4;
    row4.append(special(QStringLiteral("Ausblenden"), hideCode(), 2.0, QStringLiteral("Key_Hide")));
    row4.append(chars(QStringLiteral("@"), QStringLiteral("@")));
    row4.append(Key{QStringLiteral(" "), QStringLiteral(" "), QString(), 9.0, QStringLiteral("Key_Space"), nullptr});
    row4.append(chars(QStringLiteral("€"), QStringLiteral("€")));
    m_rows = {row0, row1, row2, row3, row4};

    // Numbers the keys through all rows, and keyClicked() undoes the count in the same order. The
    // buttons are stored in m_rows itself, since the lists above were copied into it.
    int index = 0;
    for (QList<Key> &row : m_rows) {
        for (Key &key : row) {
            key.button = new QPushButton(this);
            key.button->setObjectName(key.name);
            key.button->setFocusPolicy(Qt::NoFocus);
            key.button->setProperty("keyDown", false);
            const int keyIndex = index++;
            connect(key.button, &QPushButton::clicked, this, [this, keyIndex] { keyClicked(keyIndex); });
        }
    }
    updateCaptions();
    layoutKeys();
}

void EmbeddedKeyboard::layoutKeys()
{
    // A height of 240 gives rows of 48 and no gap, 250 gives rows of 50 and a gap of 2, and from
    // 260 on the gap stays at 4.
    const double rowHeight = double(height()) / kRowCount;
    const double unit = double(width()) / kRowUnits;
    // On the smallest picture set the rows are 48 pixels: the gap between them gives
    // way before a key gets lower than a finger.
    const int rowGap = std::clamp(int(rowHeight) - kMinKeySize, 0, kKeyGap);
    for (int r = 0; r < m_rows.size(); ++r) {
        double x = 0;
        for (const Key &key : std::as_const(m_rows[r])) {
            if (key.code == hideCode() && !m_hideKeyVisible)
                continue;
            // With the hide key skipped, its 2 units would be left empty at the right. The space
            // bar grows from 9 to 11, and the row is full again: 1 + 11 + 1 = 13.
            double units = key.units;
            // Without the hide key the space bar takes its room.
            if (!m_hideKeyVisible && key.name == QLatin1String("Key_Space"))
                units += 2.0;
            // x stays a fraction and is cut to whole pixels per key, so rounding does not add up
            // along the row. At a width of 1024 a unit is about 78.77, so a key of 2 units starts
            // at 2 and is 157 - 4 = 153 wide.
            const QRect area(int(x) + kKeyGap / 2, int(r * rowHeight) + rowGap / 2, int(units * unit) - kKeyGap,
                             int(rowHeight) - rowGap);
            key.button->setGeometry(area);
            x += units * unit;
        }
    }
}

void EmbeddedKeyboard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutKeys();
}

void EmbeddedKeyboard::updateCaptions()
{
    for (const QList<Key> &row : std::as_const(m_rows)) {
        for (const Key &key : row) {
            if (key.code == kShiftCode) {
                key.button->setText(key.normal);
                key.button->setCheckable(true);
                // A touch has already toggled this checkable button by itself. Setting it from
                // m_shifted keeps the two in step, also when shift is released by another key or
                // by hiding.
                key.button->setChecked(m_shifted);
            } else {
                // "&" on its own would be taken as a mnemonic marker and show nothing.
                key.button->setText(ui::escapeMnemonic(m_shifted ? key.shifted : key.normal));
            }
        }
    }
}

void EmbeddedKeyboard::setShifted(bool shifted)
{
    m_shifted = shifted;
    updateCaptions();
}

// A maxLength of 0 or less means no limit, and commaAllowed matters only together with digitsOnly.
// The rules stay until the next call, even when the target changes.
void EmbeddedKeyboard::setRules(int maxLength, bool digitsOnly, bool commaAllowed)
{
    m_maxLength = maxLength;
    m_digitsOnly = digitsOnly;
    m_commaAllowed = commaAllowed;
}

void EmbeddedKeyboard::setTarget(QWidget *target) { m_target = target; }

QWidget *EmbeddedKeyboard::target() const
{
    if (m_target)
        return m_target;
    QWidget *focus = QApplication::focusWidget();
    // A focus inside the keyboard itself is no receiver, so nothing is typed into its own widgets.
    return focus && !isAncestorOf(focus) ? focus : nullptr;
}

void EmbeddedKeyboard::setHideKeyVisible(bool visible)
{
    m_hideKeyVisible = visible;
    if (QPushButton *hide = findChild<QPushButton *>(QStringLiteral("Key_Hide")))
        hide->setVisible(visible);
    layoutKeys();
}

void EmbeddedKeyboard::keyClicked(int index)
{
    const Key *clicked = nullptr;
    // Walks the rows, taking each row's size off the index until it falls inside one. Index 14
    // passes the 12 keys of the first row and becomes 2 in the second, which is "e".
    for (const QList<Key> &row : std::as_const(m_rows)) {
        if (index < row.size()) {
            clicked = &row.at(index);
            break;
        }
        index -= int(row.size());
    }
    if (!clicked)
        return;
    if (m_animated)
        animate(clicked->button);
    if (clicked->code == kShiftCode) {
        setShifted(!m_shifted);
        return;
    }
    // Returns before shift is released, so a backspace between shift and a letter still leaves the
    // letter a capital.
    if (!clicked->code.isEmpty()) {
        press(clicked->code);
        return;
    }
    // Copied before shift is released below, which makes shift last for one character.
    QString chars = m_shifted ? clicked->shifted : clicked->normal;
    if (clicked->name == QLatin1String("Key_Enter"))
        chars = QStringLiteral("\r");
    press(QString(), chars);
    if (m_shifted)
        setShifted(false);
}

void EmbeddedKeyboard::animate(QPushButton *button)
{
    // A style sheet rule that depends on a property is not evaluated again when the property
    // changes. Unpolishing and polishing the button makes the new picture or colour appear.
    const auto show = [button](bool down) {
        button->setProperty("keyDown", down);
        button->style()->unpolish(button);
        button->style()->polish(button);
        button->update();
    };
    show(true);
    // The button is the timer's context object, so the call is dropped if the button is deleted
    // within the 120 ms.
    QTimer::singleShot(kAnimationMs, button, [show] { show(false); });
}

void EmbeddedKeyboard::press(const QString &code, const QString &chars)
{
    // Handled before the receiver is looked up, so the keyboard can be hidden even when no field
    // is there to type into.
    if (code == hideCode()) {
        hideKeyboard();
        return;
    }
    QWidget *receiver = target();
    if (!receiver) {
        m_buffer.clear();
        return;
    }
    // A rich-text editor wants the key itself; the others also take the control
    // character, which is what a typed backspace carries.
    const bool formatted = qobject_cast<QTextEdit *>(receiver) != nullptr;
    // Backspace and delete go straight to sendKey(), without the check in sendChar(), since they
    // remove text and do not add to it.
    if (code == backspaceCode()) {
        sendKey(receiver, Qt::Key_Backspace, formatted ? QString() : QStringLiteral("\b"));
        return;
    }
    if (code == deleteCode()) {
        sendKey(receiver, Qt::Key_Delete, QString());
        return;
    }
    m_buffer += chars;
    // The buffer is emptied before anything is sent, so a press() set off while a character is
    // being delivered cannot send the same text again.
    const QString pending = std::exchange(m_buffer, QString());
    for (const QChar ch : pending)
        sendChar(receiver, ch);
}

void EmbeddedKeyboard::sendChar(QWidget *receiver, QChar ch)
{
    if (!mayType(receiver, ch.unicode(), m_maxLength, m_digitsOnly, m_commaAllowed))
        return;
    // Qt numbers the Latin-1 keys by their capital letter: "a" becomes 0x41, which is Qt::Key_A,
    // and "ä" becomes 0xC4. A character beyond that range, such as "€" (0x20AC), goes out as an
    // unknown key, and its text alone says what to insert.
    int key = Qt::Key_unknown;
    if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n'))
        key = Qt::Key_Return;
    else if (ch.unicode() < 0x100)
        key = ch.toUpper().unicode();
    sendKey(receiver, key, QString(ch));
}

// sendEvent() delivers at once and passes through the receiver's event filters, so the InputGuard
// of a KeyboardWindow sees these presses as well.
void EmbeddedKeyboard::sendKey(QWidget *receiver, int key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(receiver, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(receiver, &release);
}

void EmbeddedKeyboard::showInside(QWidget *form, int top)
{
    // Changing the parent hides a widget, which is why show() has to follow further down.
    if (form && parentWidget() != form)
        setParent(form);
    // Calling this at every show is harmless: Qt keeps one entry per filter object and merely
    // moves it to the front.
    if (QWidget *parent = parentWidget())
        parent->installEventFilter(this);
    m_top = top;
    recentre();
    show();
    raise();

    // Logged only on the change from closed to open, not when an open keyboard is placed anew.
    if (!m_open && m_log) {
        const QWidget *receiver = target();
        m_log(QStringLiteral("Keyboard Show: ") + (receiver ? receiver->objectName() : QString()));
    }
    m_open = true;

    // Made at the first show and kept as a child. It is armed at each show and disarmed by
    // hideKeyboard(), which it calls itself when a close is requested.
    if (!m_watcher) {
        m_watcher = new DialogCloseWatcher(m_settingsFolder, this);
        connect(m_watcher, &DialogCloseWatcher::closeRequested, this, &EmbeddedKeyboard::hideKeyboard);
    }
    m_watcher->arm();
}

void EmbeddedKeyboard::hideKeyboard()
{
    hide();
    setShifted(false);
    m_buffer.clear();
    if (m_watcher)
        m_watcher->disarm();
    // Shift, buffer and watcher are reset in every case, but the log line and the signal come once
    // per opening. m_open is cleared first, so a receiver of the signal that hides the keyboard
    // again stops here.
    if (!m_open)
        return;
    m_open = false;
    if (m_log)
        m_log(QStringLiteral("Keyboard Hide"));
    Q_EMIT keyboardHidden();
}

void EmbeddedKeyboard::recentre()
{
    if (const QWidget *parent = parentWidget())
        move((parent->width() - width()) / 2, m_top);
}

bool EmbeddedKeyboard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        recentre();
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------
// KeyboardWindow

KeyboardWindow::KeyboardWindow(const KeyboardRequest &request, const KeyboardOptions &options, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_request(request), m_options(options)
{
    setObjectName(QStringLiteral("KeyboardWindow"));
    setModal(true);
    setFont(touchDialogFont());

    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("CaptionLabel"));
    m_caption->setTextFormat(Qt::PlainText);

    const QScreen *screen = screenFor(parent);
    const int screenWidth = screen ? screen->geometry().width() : 1024;
    // Only this copy gets the smaller picture set; m_options keeps what the caller asked for.
    KeyboardOptions keyOptions = options;
    // The window must fit on the narrowest terminals, so the picture set may shrink.
    keyOptions.imageSet = imageSetFitting(options.imageSet, screenWidth - 24);
    m_keys = new EmbeddedKeyboard(keyOptions, this);
    m_keys->setHideKeyVisible(false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_caption);
    layout->addWidget(m_keys, 0, Qt::AlignHCenter);
    addDoneCancelRow(this, layout);

    m_watcher = new DialogCloseWatcher(options.settingsFolder, this);
    connect(m_watcher, &DialogCloseWatcher::closeRequested, this, &QDialog::reject);
    // Comes last, because prepare() needs the caption, the keys and the layout made above.
    prepare(request);
}

void KeyboardWindow::prepare(const KeyboardRequest &request)
{
    m_request = request;
    setWindowTitle(keyboardCaption(request.prompt));
    m_caption->setText(keyboardCaption(request.prompt));
    // A field of the kind, the start text and the rules of this request; the keys stay.
    delete m_input;
    // createInput() reads m_request, which therefore had to be set first. Deleting the old field
    // also took it out of the layout and removed its guard.
    m_input = createInput();
    // Position 1 lies between the caption and the keys.
    static_cast<QVBoxLayout *>(layout())->insertWidget(1, m_input);
    m_keys->setTarget(m_input);
    m_keys->setRules(request.maxLength, request.digitsOnly, request.commaAllowed);
    // Must precede the placing, which works from the window's size: a field of several lines makes
    // the window higher than a single line does.
    adjustSize();
    if (const QScreen *screen = screenFor(parentWidget()))
        setGeometry(bottomCentredRect(screen->geometry(), size()));
}

QWidget *KeyboardWindow::createInput()
{
    QWidget *input = createEditor(m_request, this);
    input->setObjectName(QStringLiteral("KeyboardInput"));
    // The guard is a child of the field and goes with it, so each request starts with a guard
    // holding its own rules.
    input->installEventFilter(new InputGuard(m_request, input));
    input->setMinimumHeight(m_request.kind == InputKind::SingleLine ? kMinKeySize : 3 * kButtonHeight);
    // In a one-line field "↵" (or Return on a real keyboard) means the input is done,
    // as "Fertig" does; in the other kinds it starts a new line.
    if (auto *line = qobject_cast<QLineEdit *>(input))
        connect(line, &QLineEdit::returnPressed, this, &QDialog::accept);
    return input;
}

void KeyboardWindow::setVisible(bool visible)
{
    // Read before the base class changes it. Hiding a window that was not visible must not move
    // the focus.
    const bool wasVisible = isVisible();
    QDialog::setVisible(visible);
    if (!visible) {
        if (wasVisible)
            ui::returnFocusFrom(this);
        return;
    }
    // Shown again, it must come over the windows opened since it was built.
    raise();
    // Showing a dialog focuses its input as if by Tab, which selects the whole start
    // text; the first key would then wipe it out instead of adding to it.
    if (auto *line = qobject_cast<QLineEdit *>(m_input)) {
        line->deselect();
        line->end(false);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(m_input)) {
        plain->moveCursor(QTextCursor::End);
        plain->ensureCursorVisible();
    } else if (auto *rich = qobject_cast<QTextEdit *>(m_input)) {
        rich->moveCursor(QTextCursor::End);
        rich->ensureCursorVisible();
    }
}

QString KeyboardWindow::caption() const { return m_caption->text(); }

QString KeyboardWindow::text() const { return textOf(m_input, m_request.kind); }

KeyboardResult KeyboardWindow::run()
{
    // A local variable and not a member, so the cover can be removed after exec() even if the
    // window itself was deleted meanwhile.
    std::unique_ptr<KeyboardCover> cover;
    if (m_options.useTransKeyboard) {
        cover = std::make_unique<KeyboardCover>(screenFor(parentWidget()), this);
    }
    m_watcher->arm();
    m_input->setFocus();

    // exec() runs its own event loop, in which the owner may be destroyed together with this
    // window. After that no member may be touched, so an empty result is returned first.
    const QPointer<KeyboardWindow> self(this);
    const int code = exec();
    cover.reset();
    if (!self)
        return {};
    m_watcher->disarm();
    if (code != QDialog::Accepted)
        return {};
    return {true, text()};
}

// Blocks until the window is closed, then writes an accepted text into the control. The returned
// result is empty if no window was called for or the input was cancelled.
KeyboardResult KeyboardWindow::edit(QWidget *control, KeyboardRequest request, const KeyboardOptions &options,
                                    const KeyboardLog &log)
{
    // With a real keyboard the nurse types into the control itself; with the classic
    // keyboard the form shows its embedded one instead of this window.
    if (!control || keyboardStyleFor(options) != KeyboardStyle::Window)
        return {};
    // The label serves as prompt only if one names the control as its buddy and has a caption;
    // otherwise the given prompt stays.
    if (promptWantsLabel(request.prompt)) {
        const QString label = labelCaptionFor(control);
        if (!label.isEmpty())
            request.prompt = label;
    }
    // Replaces whatever start text the caller put into the request.
    request.startText = textOf(control, request.kind);

    const QPalette normal = control->palette();
    // The control keeps this other base colour while the window is open, marking the field being
    // edited.
    QPalette highlighted = normal;
    highlighted.setColor(QPalette::Base, normal.color(QPalette::ToolTipBase));
    control->setPalette(highlighted);
    if (log)
        log(QStringLiteral("Keyboard Show: ") + control->objectName());

    // The control can vanish while the window's event loop runs; it is checked again before its
    // text and palette are set.
    const QPointer<QWidget> guard(control);
    // Its keys are made once: later fields show the same window, set up for them.
    KeptKeyboard &kept = keptKeyboard();
    QWidget *owner = keyboardOwner(control);
    const QScreen *screen = screenFor(owner);
    const QRect screenArea = screen ? screen->geometry() : QRect();
    QPointer<KeyboardWindow> window;
    bool reused = false;
    // Options, owner and screen area must match because the size, look and parent of the keys were
    // settled when the window was built. A visible window is in use by an outer edit() and must
    // not be prepared again.
    if (kept.window && !kept.window->isVisible() && kept.owner == owner && kept.options == options
        && kept.screen == screenArea) {
        window = kept.window;
        window->prepare(request);
        reused = true;
    } else if (!kept.window || !kept.window->isVisible()) {
        // The kept window is idle but was built for other conditions, or is gone already; the new
        // one takes its place.
        delete kept.window.data();
        window = new KeyboardWindow(request, options, owner);
        kept = {window, options, owner, screenArea};
        // Here reused means that the window belongs to the kept slot, so it is not deleted after
        // run().
        reused = true;
    } else {
        window = new KeyboardWindow(request, options, owner);   // one open already: a second, for now
    }
    const KeyboardResult result = window->run();
    if (!reused)
        delete window.data();

    if (log)
        log(QStringLiteral("Keyboard Hide"));
    if (!guard)
        return result;
    if (result.accepted) {
        setTextOf(control, request.kind, result.text);
        control->setPalette(normal);
    } else {
        QPalette window = normal;
        window.setColor(QPalette::Base, QApplication::palette(control).color(QPalette::Base));
        control->setPalette(window);
    }
    return result;
}

QString KeyboardWindow::labelCaptionFor(const QWidget *control)
{
    if (!control)
        return {};
    const QWidget *top = control->window();
    const QList<QLabel *> labels = top->findChildren<QLabel *>();
    for (const QLabel *label : labels) {
        if (label->buddy() != control)
            continue;
        // Taken through the steps, "&Name && Ort" first has its "&&" parked as \x01, then loses
        // the single "&", and ends as "Name & Ort". Removing the ampersands directly would lose
        // the real one.
        QString caption = label->text();
        // "&&" stands for one ampersand, a single "&" only marks the mnemonic.
        caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
        caption.remove(QLatin1Char('&'));
        caption.replace(QStringLiteral("\x01"), QStringLiteral("&"));
        return caption;
    }
    return {};
}

QString KeyboardWindow::textOf(const QWidget *control, InputKind kind)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(control))
        return line->text();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(control))
        return plain->toPlainText();
    // Only a rich-text editor depends on the kind: it returns HTML for formatted text, which keeps
    // fonts and colours, and bare characters otherwise.
    if (const auto *rich = qobject_cast<const QTextEdit *>(control))
        return kind == InputKind::FormattedText ? rich->toHtml() : rich->toPlainText();
    if (const auto *combo = qobject_cast<const QComboBox *>(control))
        return combo->currentText();
    // Other widgets are read through their "text" property; a missing property or a null control
    // gives an empty string.
    return control ? control->property("text").toString() : QString();
}

// Counterpart of textOf() and to be called with the same kind: HTML read as formatted text but set
// as plain text would show its tags.
void KeyboardWindow::setTextOf(QWidget *control, InputKind kind, const QString &text)
{
    if (auto *line = qobject_cast<QLineEdit *>(control))
        line->setText(text);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(control))
        plain->setPlainText(text);
    else if (auto *rich = qobject_cast<QTextEdit *>(control))
        kind == InputKind::FormattedText ? rich->setHtml(text) : rich->setPlainText(text);
    else if (auto *combo = qobject_cast<QComboBox *>(control); combo && combo->isEditable())
        combo->setEditText(text);
    else if (control)
        control->setProperty("text", text);
}

} // namespace trovix::shell
