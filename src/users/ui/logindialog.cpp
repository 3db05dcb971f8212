/*
 * Shows the login dialog, passes name and password to the login logic and reports how the dialog
 * ended. run() prepares the fields, blocks until the dialog closes, closes the logic and returns
 * the stored outcome. The name field is either a combo box or a short line edit, chosen once in
 * the constructor, and the other methods tell which by testing m_identifier. A touch on a field
 * opens the on-screen keyboard, as a window or inside the dialog according to the options.
 */
#include "users/ui/logindialog.h"

#include "shell/ui/messagedialog.h"
#include "shell/ui/touchcontrols.h"
#include "users/login.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace trovix::users::ui {

namespace {

// These limits apply both to the fields and to the keyboard requests, so text typed on the screen
// is held to the same length as text from a real keyboard.
constexpr int kShortSignLength = 3;
constexpr int kPasswordLength = 8;
constexpr int kIdentifierLength = 40;
constexpr int kFieldHeight = 56;
constexpr int kButtonHeight = 64;
constexpr int kButtonWidth = 170;
constexpr int kFieldWidth = 360;

QFont loginFont()
{
    QFont font = shell::touchDialogFont();
    font.setPointSize(16);
    return font;
}

} // namespace

LoginDialog::LoginDialog(PasswordLogin &logic, Options options, QWidget *parent)
    : shell::ui::FramedDialog(parent), m_logic(logic), m_options(std::move(options))
{
    setObjectName(QStringLiteral("PasswordDlg"));
    setModal(true);
    setFont(loginFont());
    setWindowTitle(m_logic.caption());

    m_hint = new QLabel(QStringLiteral("Bitte geben Sie Kürzel und  Passwort ein."), this);
    m_hint->setObjectName(QStringLiteral("HintLabel"));
    m_hint->setTextFormat(Qt::PlainText);

    auto *nameLabel = new QLabel(QStringLiteral("Kürzel"), this);
    nameLabel->setObjectName(QStringLiteral("KuerzelLabel"));
    auto *passwordLabel = new QLabel(QStringLiteral("Passwort"), this);
    passwordLabel->setObjectName(QStringLiteral("PasswortLabel"));

    QWidget *nameField = nullptr;
    // Only one of m_identifier and m_shortSign is created. Code that uses the name field has to go
    // through loginField() or typedName(), or test m_identifier first.
    if (m_options.userIdentifierMode) {
        m_identifier = new QComboBox(this);
        m_identifier->setObjectName(QStringLiteral("KennungCombo"));
        // Editable, so that the keyboard (or a real one) can give an identifier too.
        m_identifier->setEditable(true);
        shell::ui::makeTouchComboBox(m_identifier);
        m_identifier->setInsertPolicy(QComboBox::NoInsert);
        m_identifier->lineEdit()->setMaxLength(kIdentifierLength);
        // A press on an editable combo box lands on its inner line edit, so the filter is needed
        // there as well as on the box itself.
        m_identifier->lineEdit()->installEventFilter(this);
        nameField = m_identifier;
    } else {
        m_shortSign = new QLineEdit(this);
        m_shortSign->setObjectName(QStringLiteral("KuerzelEdit"));
        m_shortSign->setMaxLength(kShortSignLength);
        nameField = m_shortSign;
    }
    nameLabel->setBuddy(nameField);

    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("PasswortEdit"));
    m_password->setMaxLength(kPasswordLength);
    m_password->setEchoMode(QLineEdit::Password);
    // Character 42 is the asterisk, shown in place of the style's own password symbol.
    m_password->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    passwordLabel->setBuddy(m_password);

    for (QWidget *field : {nameField, static_cast<QWidget *>(m_password)}) {
        field->setMinimumSize(kFieldWidth, kFieldHeight);
        field->installEventFilter(this);
    }

    m_done = new QPushButton(QStringLiteral("Fertig"), this);
    m_done->setObjectName(QStringLiteral("FertigBTN"));
    m_cancel = new QPushButton(QStringLiteral("Abbruch"), this);
    m_cancel->setObjectName(QStringLiteral("AbbruchBTN"));
    m_quit = new QPushButton(QStringLiteral("Beenden"), this);
    m_quit->setObjectName(QStringLiteral("BeendenBTN"));
    m_quit->setVisible(m_options.quitButton);
    for (QPushButton *button : {m_done, m_cancel, m_quit}) {
        button->setMinimumSize(kButtonWidth, kButtonHeight);
        // Without this, a push button in a dialog becomes the default when it has the focus; now
        // Enter stays with the one default button set below.
        button->setAutoDefault(false);
    }
    m_done->setDefault(true);
    connect(m_done, &QPushButton::clicked, this, &LoginDialog::submit);
    connect(m_cancel, &QPushButton::clicked, this, [this] { finish(Outcome::Cancelled); });
    connect(m_quit, &QPushButton::clicked, this, [this] { finish(Outcome::QuitProgram); });

    auto *form = new QGridLayout;
    form->setVerticalSpacing(16);
    form->setHorizontalSpacing(20);
    form->addWidget(m_hint, 0, 0, 1, 2);
    form->addWidget(nameLabel, 1, 0);
    form->addWidget(nameField, 1, 1);
    form->addWidget(passwordLabel, 2, 0);
    form->addWidget(m_password, 2, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_done);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_quit);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    addTitleLine(layout);
    layout->setSpacing(24);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // The classic keyboard lies inside the dialog, below the buttons.
    if (shell::keyboardStyleFor(m_options.keyboard) == shell::KeyboardStyle::Embedded) {
        m_keys = new shell::EmbeddedKeyboard(m_options.keyboard, this);
        m_keys->setLog(m_options.keyboardLog);
        const QSize size = shell::embeddedKeyboardSize(m_options.keyboard.imageSet);
        // Keeps a strip free below the buttons. For a keyboard 300 high the strip is 308 and the
        // bottom margin 24, so the lowest 332 pixels are free; openKeyboard() places the top edge
        // 316 above the bottom, inside that area. The 48 added to the width are the two side
        // margins.
        layout->addSpacing(size.height() + 8);
        setMinimumWidth(size.width() + 48);
        m_keys->hide();
    }
}

QWidget *LoginDialog::loginField() const
{
    return m_identifier ? static_cast<QWidget *>(m_identifier) : m_shortSign;
}

QString LoginDialog::typedName() const
{
    return m_identifier ? m_identifier->currentText() : m_shortSign->text();
}

// Describes the field to the keyboard window; the embedded keyboard uses only the length from it.
// The password request is marked hidden, so this has to be kept when the fields change.
shell::KeyboardRequest LoginDialog::keyboardRequest(const QWidget *field) const
{
    shell::KeyboardRequest request;
    request.kind = shell::InputKind::SingleLine;
    if (field == m_password) {
        request.prompt = QStringLiteral("Login - Passwort");
        request.maxLength = kPasswordLength;
        request.hidden = true;
    } else if (field == m_identifier) {
        request.prompt = QStringLiteral("Login - Benutzerkürzel");
        request.maxLength = kIdentifierLength;
    } else {
        request.prompt = QStringLiteral("Login - Benutzerkürzel");
        request.maxLength = kShortSignLength;
    }
    return request;
}

void LoginDialog::prepare()
{
    // An outcome left from an earlier run must go, because closeEvent() and reject() only fill in
    // an empty one.
    m_outcome.reset();
    const bool tablePresent = m_logic.open();
    if (m_identifier) {
        m_identifier->clear();
        m_identifier->addItems(m_logic.userIdentifiers());
        // Adding items to an empty combo box selects the first one, so the selection is taken back
        // to avoid offering some user's identifier as already chosen.
        m_identifier->setCurrentIndex(-1);
        m_identifier->clearEditText();
    }
    setWindowTitle(m_logic.caption());
    if (tablePresent)
        m_done->setFocus();
}

LoginDialog::Outcome LoginDialog::run()
{
    prepare();
    exec();
    // Reached however the dialog ended, so each open() in prepare() is paired with a close().
    m_logic.close();
    return m_outcome.value_or(Outcome::Cancelled);
}

// The logic decides, and this method only carries out its answer. Unless the answer asks to close,
// the dialog stays open for another attempt.
void LoginDialog::submit()
{
    const PasswordLogin::SubmitResult result = m_logic.submit(typedName(), m_password->text());
    // Read again after every attempt, as the caption belongs to the logic.
    setWindowTitle(m_logic.caption());
    if (result.clearAllFields) {
        m_identifier ? m_identifier->clearEditText() : m_shortSign->clear();
        m_password->clear();
    }
    if (result.clearLoginField)
        clearLoginField();
    // Comes last, after the fields are cleared, because finish() ends the dialog.
    if (result.closeDialog)
        finish(result.accessGranted ? Outcome::AccessGranted : Outcome::NotGranted);
}

void LoginDialog::clearLoginField()
{
    if (m_identifier) {
        m_identifier->setCurrentIndex(-1);
        m_identifier->clearEditText();
    } else {
        m_shortSign->clear();
    }
    // The focus returns to the name so the user can type at once; clearing all fields in submit()
    // does not move it.
    loginField()->setFocus();
}

void LoginDialog::releaseMarkers()
{
    m_logic.releaseMarkers(typedName());
}

// The outcome is stored before done(), since that ends exec() and run() then reads it. The dialog
// code alone says only accepted or rejected; the exact reason is in m_outcome.
void LoginDialog::finish(Outcome outcome)
{
    m_outcome = outcome;
    if (m_keys)
        m_keys->hideKeyboard();
    done(outcome == Outcome::AccessGranted ? QDialog::Accepted : QDialog::Rejected);
}

void LoginDialog::openKeyboard(QWidget *field)
{
    const shell::KeyboardRequest request = keyboardRequest(field);
    switch (shell::keyboardStyleFor(m_options.keyboard)) {
    case shell::KeyboardStyle::None:
        return;
    case shell::KeyboardStyle::Window:
        shell::KeyboardWindow::edit(field, request, m_options.keyboard, m_options.keyboardLog);
        return;
    case shell::KeyboardStyle::Embedded: {
        // The keys need the line edit that holds the text, not the combo box around it. m_keys
        // exists here because the constructor creates it for this same style.
        QWidget *target = field == m_identifier ? static_cast<QWidget *>(m_identifier->lineEdit()) : field;
        m_keys->setRules(request.maxLength, false, false);
        m_keys->setTarget(target);
        target->setFocus();
        m_keys->showInside(this, height() - shell::embeddedKeyboardSize(m_options.keyboard.imageSet).height() - 16);
        return;
    }
    }
}

// Only watches the press and passes it on, so the field still places its cursor and takes the
// focus as usual. A press on the inner line edit is reported as a press on the combo box, which is
// the field the rest of the class knows.
bool LoginDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        QWidget *field = nullptr;
        if (watched == m_password || watched == m_shortSign)
            field = static_cast<QWidget *>(watched);
        else if (m_identifier && (watched == m_identifier || watched == m_identifier->lineEdit()))
            field = m_identifier;
        if (field && field->isEnabled()) {
            Q_EMIT fieldTouched(field);
            // The keyboard window runs its own loop: open it once the touch is handled.
            const QPointer<QWidget> guard(field);
            QMetaObject::invokeMethod(
                this, [this, guard] {
                    // By the time the queued call runs, the dialog may have been closed or the
                    // field deleted, so both are checked again.
                    if (guard && isVisible())
                        openKeyboard(guard);
                },
                Qt::QueuedConnection);
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Alt+F12 releases the markers for the name typed so far, and Alt+F4 ends with QuitNow, unlike a
// close request from outside, which gives QuitProgram. Both are handled before the base class;
// other keys go on to it, and Escape leads from there to reject().
void LoginDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() & Qt::AltModifier) {
        if (event->key() == Qt::Key_F12) {
            releaseMarkers();
            return;
        }
        if (event->key() == Qt::Key_F4) {
            finish(Outcome::QuitNow);
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void LoginDialog::closeEvent(QCloseEvent *event)
{
    // Closed from outside (the system's close request): the terminal ends.
    if (!m_outcome)
        m_outcome = Outcome::QuitProgram;
    // The base class calls reject() for a visible dialog, so the outcome has to be set before this
    // call, or it would become Cancelled.
    QDialog::closeEvent(event);
}

// Keeps an outcome that is already set and fills in Cancelled otherwise, as with Escape. The
// embedded keyboard is put away here too, because this way out does not pass through finish().
void LoginDialog::reject()
{
    if (!m_outcome)
        m_outcome = Outcome::Cancelled;
    if (m_keys)
        m_keys->hideKeyboard();
    QDialog::reject();
}

} // namespace trovix::users::ui
