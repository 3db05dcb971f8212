/*
 * Wraps a text edit with format buttons and converts between its contents and the program's
 * rich-text document. show() loads a document and remembers how the editor gives it back, which is
 * what later changes are measured against. Button clicks merge a format into the selection or the
 * next typed text, while cursor moves travel the other way and set the buttons. A touch on the
 * text opens the keyboard from the environment. Format changes, an accepted keyboard and a lost
 * focus are announced through editingFinished.
 */
#include "reports/ui/reportbodyeditor.h"

#include "shell/ui/richtextconvert.h"
#include "shell/ui/touchcontrols.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace trovix::reports::ui {

namespace {

QPushButton *formatButton(const QString &name, const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setCheckable(true);
    // Taking the focus would send FocusOut to the editor and report the edit as finished before
    // the format is applied.
    button->setFocusPolicy(Qt::NoFocus);
    button->setMinimumSize(shell::ui::kMinTouchTarget + 8, shell::ui::kMinTouchTarget);
    return button;
}

// Windows keeps colours as 0x00BBGGRR.
int windowsValue(const QColor &c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }
// The lowest byte is red: 255 gives pure red, and 16711680 (0xFF0000) gives pure blue.
QColor ofWindowsValue(int v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); }

} // namespace

ReportBodyEditor::ReportBodyEditor(const QString &name, Environment environment, QWidget *parent)
    : QWidget(parent), m_env(std::move(environment))
{
    setObjectName(name + QStringLiteral("Panel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_tools = new QWidget(m_env.toolbarAbove ? this : nullptr);
    m_tools->setObjectName(name + QStringLiteral("Toolbar"));
    auto *tools = new QHBoxLayout(m_tools);
    tools->setContentsMargins(0, 0, 0, 0);
    m_bold = formatButton(name + QStringLiteral("BoldBTN"), QStringLiteral("F"), m_tools);
    m_italic = formatButton(name + QStringLiteral("ItalicBTN"), QStringLiteral("K"), m_tools);
    m_underline = formatButton(name + QStringLiteral("UnderlineBTN"), QStringLiteral("U"), m_tools);
    QFont f = m_bold->font();
    f.setBold(true);
    m_bold->setFont(f);
    f = m_italic->font();
    f.setItalic(true);
    m_italic->setFont(f);
    f = m_underline->font();
    f.setUnderline(true);
    m_underline->setFont(f);
    m_colour = new QPushButton(QStringLiteral("Farbe"), m_tools);
    m_colour->setObjectName(name + QStringLiteral("ColorBTN"));
    m_colour->setFocusPolicy(Qt::NoFocus);
    m_colour->setMinimumSize(90, shell::ui::kMinTouchTarget);
    for (QPushButton *b : {m_bold, m_italic, m_underline}) {
        tools->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, b] { toggle(b); });
    }
    tools->addWidget(m_colour);
    tools->addStretch(1);
    connect(m_colour, &QPushButton::clicked, this, &ReportBodyEditor::chooseColour);
    if (m_env.toolbarAbove)
        layout->addWidget(m_tools);

    m_edit = new QTextEdit(this);
    m_edit->setObjectName(name);
    m_edit->setAcceptRichText(false);
    // The smallest screen still shows two lines beside the other controls.
    m_edit->setMinimumHeight(64);
    // Focus changes arrive at the edit itself but mouse releases at its viewport, so eventFilter
    // has to watch both.
    m_edit->installEventFilter(this);
    m_edit->viewport()->installEventFilter(this);
    layout->addWidget(m_edit, 1);
    connect(m_edit, &QTextEdit::cursorPositionChanged, this, &ReportBodyEditor::showFormat);
    // Starts empty and read-only with the buttons off. It touches the editor and all four buttons,
    // so it must follow their creation.
    show({}, false);
}

void ReportBodyEditor::show(const richtext::Document &document, bool editable)
{
    // Loading moves the cursor; with the editor's signals blocked that does not reach showFormat,
    // which is called once at the end instead.
    const QSignalBlocker block(m_edit);
    shell::ui::setRichText(m_edit->document(), document);
    // Read back from the editor instead of copying the argument: whatever the conversion
    // normalises is then on both sides of the comparison in isModified().
    m_shown = shell::ui::richTextOf(*m_edit->document());
    m_edit->setReadOnly(!editable);
    for (QPushButton *b : {m_bold, m_italic, m_underline, m_colour})
        b->setEnabled(editable);
    showFormat();
}

richtext::Document ReportBodyEditor::document() const { return shell::ui::richTextOf(*m_edit->document()); }

void ReportBodyEditor::insertBlock(const richtext::Document &block)
{
    if (m_edit->isReadOnly())
        return;
    // textCursor() returns a copy, so the cursor must be set again for the visible one to stand
    // where the insertion left it.
    QTextCursor cursor = m_edit->textCursor();
    shell::ui::insertRichText(cursor, block);
    m_edit->setTextCursor(cursor);
}

// The click has already flipped the button, so isChecked() is the wanted state, not the old one.
// Only the one property is set in the format, and merging leaves the others alone: making red
// italic text bold keeps it red and italic.
void ReportBodyEditor::toggle(QPushButton *button)
{
    if (m_edit->isReadOnly()) {
        button->setChecked(false);
        return;
    }
    QTextCharFormat format;
    if (button == m_bold)
        format.setFontWeight(button->isChecked() ? QFont::Bold : QFont::Normal);
    else if (button == m_italic)
        format.setFontItalic(button->isChecked());
    else
        format.setFontUnderline(button->isChecked());
    m_edit->mergeCurrentCharFormat(format);
    Q_EMIT editingFinished();
}

void ReportBodyEditor::chooseColour()
{
    if (m_edit->isReadOnly() || !m_env.chooseColour)
        return;
    // Text without a colour of its own yields the default brush's black, which is 0 here. Choosing
    // black for it therefore counts as no change.
    const QColor now = m_edit->currentCharFormat().foreground().color();
    const int current = windowsValue(now);
    const int chosen = m_env.chooseColour(current);
    if (chosen == current)
        return;
    QTextCharFormat format;
    format.setForeground(ofWindowsValue(chosen));
    m_edit->mergeCurrentCharFormat(format);
    Q_EMIT editingFinished();
}

// setChecked does not emit clicked, so following the cursor never runs toggle() and never alters
// the text. Weights above Bold also show the bold button as pressed.
void ReportBodyEditor::showFormat()
{
    const QTextCharFormat f = m_edit->currentCharFormat();
    m_bold->setChecked(f.fontWeight() >= QFont::Bold);
    m_italic->setChecked(f.fontItalic());
    m_underline->setChecked(f.fontUnderline());
}

void ReportBodyEditor::openKeyboard()
{
    if (m_edit->isReadOnly() || !m_env.keyboard)
        return;
    // The options are asked for at each opening, so the callback can answer with the current
    // settings.
    shell::KeyboardRequest request;
    request.prompt = QStringLiteral(" ");
    request.kind = shell::InputKind::FormattedText;
    if (shell::KeyboardWindow::edit(m_edit, request, m_env.keyboard(), m_env.keyboardLog).accepted)
        Q_EMIT editingFinished();
}

bool ReportBodyEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && watched == m_edit->viewport() && !m_edit->isReadOnly()) {
        // The keyboard runs its own loop: it opens once the touch has been handled.
        QTimer::singleShot(0, this, [this] {
            // The page may have been hidden between the touch and this deferred call. If the
            // editor is destroyed first, the timer drops the call, because this object is its
            // context.
            if (isVisible())
                openKeyboard();
        });
    } else if (event->type() == QEvent::FocusOut && watched == m_edit) {
        // Sent even if nothing was typed; isModified() tells a listener whether the text differs.
        Q_EMIT editingFinished();
    }
    // Nothing is swallowed: the text edit still places its cursor and handles the focus change
    // itself.
    return QWidget::eventFilter(watched, event);
}

} // namespace trovix::reports::ui
