/*
 * Shows short modal messages on a touch terminal and returns the button the user chose, or a
 * preset answer when nobody reacts. TimedMessageDialog::ask() refreshes the settings folder and
 * parent, limits the display time and creates a MessageBoxDialog for that one question. Its
 * constructor builds the widgets and arms a watcher for outside close requests; run() then starts
 * the timer and enters the modal loop. Timer and watcher both end in closeUnattended(), while a
 * button ends the loop with its own result. The free functions supply fonts, captions, result
 * codes and screen placement.
 */
#include "shell/ui/messagedialog.h"

#include "shell/dialogclosewatcher.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace trovix::shell {

namespace {

// Finger-sized: the platform's 35 pixels are too small to hit with gloves.
constexpr int kButtonHeight = 48;
// Added to the height the layout asks for once the box has been built.
constexpr int kExtraHeight = 15;
constexpr int kButtonMinWidth = 75;

// Buttons in the order the platform's message boxes used.
constexpr Button kButtonOrder[] = {Button::Yes, Button::No, Button::Ok, Button::Cancel};

// Information leaves the switch by break, so a value outside the enum gets the information icon
// too.
QStyle::StandardPixmap iconFor(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Warning:
        return QStyle::SP_MessageBoxWarning;
    case MessageKind::Error:
        return QStyle::SP_MessageBoxCritical;
    case MessageKind::Confirmation:
        return QStyle::SP_MessageBoxQuestion;
    case MessageKind::Information:
        break;
    }
    return QStyle::SP_MessageBoxInformation;
}

QString titleFor(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Warning:
        return QStringLiteral("Warnung");
    case MessageKind::Error:
        return QStringLiteral("Fehler");
    case MessageKind::Confirmation:
        return QStringLiteral("Bestätigen");
    case MessageKind::Information:
        break;
    }
    return QStringLiteral("Information");
}

// Names stay separate from the captions, so a button can be looked up by name whatever text it
// shows.
QString buttonObjectName(Button button)
{
    switch (button) {
    case Button::Ok:
        return QStringLiteral("OKBtn");
    case Button::Yes:
        return QStringLiteral("JaBtn");
    case Button::No:
        return QStringLiteral("NeinBtn");
    case Button::Cancel:
        break;
    }
    return QStringLiteral("AbbruchBtn");
}

// A wait cursor left by the caller would tell the nurse the terminal is busy while
// it is in fact waiting for her answer.
void showNormalCursor()
{
    // Null when no override cursor is set. Changing the top cursor instead of pushing another
    // keeps the caller's later restoreOverrideCursor() balanced.
    const QCursor *current = QGuiApplication::overrideCursor();
    if (current && (current->shape() == Qt::WaitCursor || current->shape() == Qt::BusyCursor))
        QGuiApplication::changeOverrideCursor(QCursor(Qt::ArrowCursor));
}

} // namespace

// Without Tahoma on the system the application font is used, in the same size and weight.
QFont touchDialogFont()
{
    static const QString tahoma = QStringLiteral("Tahoma");
    QFont font = QFontDatabase::hasFamily(tahoma) ? QFont(tahoma) : QApplication::font();
    font.setPointSize(10);
    font.setBold(true);
    return font;
}

// Falls back to the primary screen for a null widget. The result can still be null when there is
// no screen at all, so callers check it.
QScreen *screenFor(const QWidget *widget)
{
    if (widget) {
        if (const QWidget *window = widget->window(); window && window->screen())
            return window->screen();
    }
    return QGuiApplication::primaryScreen();
}

// The dialog owns the buttons and the given layout takes the row. Both slots are virtual, so a
// dialog that overrides accept() or reject() gets its own version called.
void addDoneCancelRow(QDialog *dialog, QBoxLayout *layout)
{
    auto *done = new QPushButton(QStringLiteral("Fertig"), dialog);
    done->setObjectName(QStringLiteral("FertigBtn"));
    auto *cancel = new QPushButton(QStringLiteral("Abbruch"), dialog);
    cancel->setObjectName(QStringLiteral("AbbruchBtn"));
    for (QPushButton *button : {done, cancel}) {
        button->setFixedHeight(50);
        button->setMinimumWidth(140);
        // Otherwise Enter in an input field could press one of these buttons; without focus, a
        // touch also leaves the keyboard focus where it was.
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::NoFocus);
    }
    QObject::connect(done, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(done);
    row->addWidget(cancel);
    layout->addLayout(row);
}

// Uses the window's present size, so call it after the last resize. The parent's screen wins over
// the window's own.
void centreOnScreen(QWidget *window)
{
    const QScreen *screen = screenFor(window->parentWidget() ? window->parentWidget() : window);
    if (!screen)
        return;
    // From the edges, not from QRect::center(), which lies half a pixel left and up: a
    // window as large as the screen would start one pixel off it.
    const QRect area = screen->geometry();
    // On a screen 1024 wide, a window of 400 starts 312 from the left edge; one of 1100 would give
    // -38 and is held at 0, keeping its top left corner visible.
    window->move(area.x() + std::max(0, (area.width() - window->width()) / 2),
                 area.y() + std::max(0, (area.height() - window->height()) / 2));
}

QString buttonCaption(Button button)
{
    switch (button) {
    case Button::Ok:
        return QStringLiteral("OK");
    case Button::Yes:
        return QStringLiteral("Ja");
    case Button::No:
        return QStringLiteral("Nein");
    case Button::Cancel:
        break;
    }
    return QStringLiteral("Abbruch");
}

int buttonResult(Button button)
{
    switch (button) {
    case Button::Ok:
        return ResultOk;
    case Button::Yes:
        return ResultYes;
    case Button::No:
        return ResultNo;
    case Button::Cancel:
        break;
    }
    return ResultCancel;
}

// The timer is only prepared here and starts in run(). A negative time becomes 0, which means no
// time limit.
MessageBoxDialog::MessageBoxDialog(const Message &message, const QString &settingsFolder, QWidget *parent)
    : ui::FramedDialog(parent), m_message(message)
{
    setObjectName(QStringLiteral("TimedMessageDialog"));
    setModal(true);
    build();

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("CloseTimer"));
    m_timer->setSingleShot(true);
    m_timer->setInterval(qMax(0, message.closeMs));
    connect(m_timer, &QTimer::timeout, this, &MessageBoxDialog::closeUnattended);

    m_watcher = new DialogCloseWatcher(settingsFolder, this);
    connect(m_watcher, &DialogCloseWatcher::closeRequested, this, &MessageBoxDialog::closeUnattended);
    m_watcher->arm();
}

void MessageBoxDialog::build()
{
    setWindowTitle(titleFor(m_message.kind));
    setFont(touchDialogFont());

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("MessageIcon"));
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(iconFor(m_message.kind), nullptr, this).pixmap(iconSize, iconSize));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto *text = new QLabel(m_message.text, this);
    text->setObjectName(QStringLiteral("MessageText"));
    // Characters such as < in a message appear as written instead of being taken for markup.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    if (const QScreen *screen = screenFor(parentWidget()))
        text->setMaximumWidth(screen->geometry().width() * 2 / 3);

    auto *body = new QHBoxLayout;
    body->addWidget(icon, 0, Qt::AlignTop);
    body->addWidget(text, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // A message without buttons still gets "OK", so it can be closed by touch.
    const Buttons wanted = m_message.buttons ? m_message.buttons : Buttons(Button::Ok);
    QPushButton *defaultButton = nullptr;
    for (const Button which : kButtonOrder) {
        if (!wanted.testFlag(which))
            continue;
        auto *button = new QPushButton(buttonCaption(which), this);
        button->setObjectName(buttonObjectName(which));
        button->setFixedHeight(kButtonHeight);
        button->setMinimumWidth(kButtonMinWidth);
        const int result = buttonResult(which);
        connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        buttons->addWidget(button);
        // The first button shown is the fallback, replaced when a later one matches the default
        // result: with Yes and No and a default of ResultNo, "Ja" is taken first and then "Nein".
        if (!defaultButton || result == m_message.defaultResult)
            defaultButton = button;
    }
    buttons->addStretch(1);
    if (defaultButton) {
        defaultButton->setDefault(true);
        defaultButton->setFocus();
    }

    auto *layout = new QVBoxLayout(this);
    addTitleLine(layout);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    // The order matters: the layout's height is recorded first, then the extra is added, and
    // centring comes last because it needs the final size.
    adjustSize();
    m_builtHeight = height();
    resize(width(), m_builtHeight + kExtraHeight);
    centreOnScreen(this);
}

int MessageBoxDialog::run()
{
    showNormalCursor();
    // A time of 0 starts no timer, as a window timer with no interval never fires.
    if (m_message.closeMs > 0)
        m_timer->start();
    // Fetched before the modal loop, since the dialog and its message may be gone when exec()
    // returns.
    const int unattended = m_message.unattendedResult();
    const QPointer<MessageBoxDialog> self(this);
    const int result = exec();
    // Destroyed during the loop: from here no member may be touched, and the question counts as
    // unanswered.
    if (!self)
        return unattended;
    m_timer->stop();
    m_watcher->disarm();
    return result;
}

// QDialog sends both Escape and a close event through here; its own version would end exec() with
// 0.
void MessageBoxDialog::reject()
{
    // Escape and the window's close box count as cancel, never as "no result".
    done(ResultCancel);
}

// Goes through done() rather than reject(), so the caller gets the message's unattended result and
// not ResultCancel.
void MessageBoxDialog::closeUnattended()
{
    m_timer->stop();
    done(m_message.unattendedResult());
}

TimedMessageDialog::TimedMessageDialog(QString settingsFolder, QWidget *parent)
    : m_settingsFolder(std::move(settingsFolder)), m_parent(parent)
{
}

// Both sources are asked again at every ask(), replacing the stored values; an empty one leaves
// the stored value in use.
void TimedMessageDialog::follow(std::function<QString()> settingsFolder, std::function<QWidget *()> parent)
{
    m_settingsFolderSource = std::move(settingsFolder);
    m_parentSource = std::move(parent);
}

int TimedMessageDialog::ask(const Message &message)
{
    if (m_settingsFolderSource)
        m_settingsFolder = m_settingsFolderSource();
    if (m_parentSource)
        m_parent = m_parentSource();
    Message shown = message;
    // With a limit of 30000, a message without a time or with 60000 gets 30000, while one with
    // 5000 keeps it. A limit of 0 changes nothing.
    if (m_longestCloseMs > 0 && (shown.closeMs <= 0 || shown.closeMs > m_longestCloseMs))
        shown.closeMs = m_longestCloseMs;
    // On the heap and guarded: the parent may go away while the modal loop runs.
    QPointer<MessageBoxDialog> dialog = new MessageBoxDialog(shown, m_settingsFolder, m_parent);
    const int result = dialog->run();
    // If the parent already destroyed the dialog, the guarded pointer is null and the delete does
    // nothing.
    delete dialog.data();
    return result;
}

} // namespace trovix::shell
