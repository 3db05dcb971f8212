/*
 * Two modal dialogs around a cancellation: one asks for the reason, the other shows the details of
 * a cancellation already made. The first is driven through run(), which presets the text, opens
 * the embedded keyboard if the settings ask for it, arms the close watcher and blocks in exec()
 * until the dialog ends. Abort and the close signal both end in a rejected dialog, so the caller
 * gets no reason in either case. The second dialog only fills a grid from the values it is given.
 */
#include "services/ui/stornodialogs.h"

#include "shell/dialogclosewatcher.h"
#include "shell/ui/keyboard.h"
#include "shell/ui/messagedialog.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace trovix::services::ui {

TStorno_Form::TStorno_Form(const QString &settingsFolder, const QString &imageSize,
                           const shell::KeyboardOptions &keyboard, QWidget *parent)
    : FramedDialog(parent), m_keyboard(keyboard)
{
    setObjectName(QStringLiteral("Storno_Form"));
    setWindowTitle(QStringLiteral("Grund der Stornierung..."));
    setModal(true);
    setFont(shell::touchDialogFont());
    auto *layout = new QVBoxLayout(this);
    addTitleLine(layout);
    auto *text = new QLabel(QStringLiteral("Bitte geben Sie den Grund der Stornierung ein."), this);
    text->setObjectName(QStringLiteral("StornoTextLBL"));
    text->setWordWrap(true);
    layout->addWidget(text);
    auto *row = new QHBoxLayout;
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("StornoGrundEdit"));
    m_edit->setMaxLength(Storno::kReasonLength);
    m_edit->setMinimumHeight(48);
    auto *label = new QLabel(QStringLiteral("Grund"), this);
    label->setBuddy(m_edit);
    label->hide();
    row->addWidget(m_edit, 1);
    m_keyboardButton = new QPushButton(QStringLiteral("Tastatur"), this);
    m_keyboardButton->setObjectName(QStringLiteral("StornoKeyboardBTN"));
    m_keyboardButton->setMinimumSize(120, 48);
    connect(m_keyboardButton, &QPushButton::clicked, this, &TStorno_Form::openKeyboard);
    row->addWidget(m_keyboardButton);
    layout->addLayout(row);
    layout->addStretch(1);
    shell::addDoneCancelRow(this, layout);
    // The image size's width, but never wider than the screen: an 800 pixel terminal
    // with the middle picture set would otherwise lose the dialog's edges.
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // boundedTo takes the smaller value for each dimension, so 850 x 360 on an 800 x 600 screen
    // becomes 800 x 360. Without a screen the size is bounded by itself and stays as it is.
    resize(sizeFor(imageSize).boundedTo(screen ? screen->geometry().size() : sizeFor(imageSize)));
    shell::centreOnScreen(this);
    m_watcher = new shell::DialogCloseWatcher(settingsFolder, this);
    // The signal takes the same way out as an abort: reject() ends exec(), and run() returns
    // nothing.
    connect(m_watcher, &shell::DialogCloseWatcher::closeRequested, this, &QDialog::reject);
}

QSize TStorno_Form::sizeFor(const QString &imageSize)
{
    if (imageSize == QLatin1String("42"))
        return {750, 350};
    if (imageSize == QLatin1String("62"))
        return {950, 370};
    // Every other setting, including an empty one, gets the middle size.
    return {850, 360};
}

// Uses either a keyboard embedded in this dialog or a separate keyboard window, both limited to
// the reason length. The embedded one writes to the field it is given as target; the window
// receives the current text in the request.
void TStorno_Form::openKeyboard()
{
    shell::KeyboardRequest request;
    request.prompt = QStringLiteral("Grund");
    request.startText = m_edit->text();
    request.maxLength = Storno::kReasonLength;
    if (shell::keyboardStyleFor(m_keyboard) == shell::KeyboardStyle::Embedded) {
        // A copy, because the image set is reduced to the width between the two frame edges and
        // the stored settings must stay unchanged.
        shell::KeyboardOptions options = m_keyboard;
        options.imageSet = shell::imageSetFitting(options.imageSet, width() - 2 * kFrameWidth);
        auto *keys = new shell::EmbeddedKeyboard(options, this);
        keys->setRules(Storno::kReasonLength, false, false);
        keys->setTarget(m_edit);
        keys->showInside(this, m_edit->geometry().bottom() + 8);
        // Stays disabled until the keyboard reports that it is hidden, so a second touch cannot
        // put another one on top.
        m_keyboardButton->setEnabled(false);
        connect(keys, &shell::EmbeddedKeyboard::keyboardHidden, this, [this] { m_keyboardButton->setEnabled(true); });
        return;
    }
    shell::KeyboardWindow::edit(m_edit, request, m_keyboard);
}

std::optional<QString> TStorno_Form::run()
{
    m_edit->setText(presetReason());
    // With the preset selected, the first typed character replaces it; accepting at once keeps it.
    m_edit->selectAll();
    if (shell::keyboardStyleFor(m_keyboard) == shell::KeyboardStyle::Embedded)
        openKeyboard();
    // Armed only while exec() runs. The result of arm() is not needed: if it fails, the dialog
    // still works but does not react to the close signal.
    m_watcher->arm();
    const int result = exec();
    m_watcher->disarm();
    // A reason of blanks alone counts as none. Trimming serves only this test; an accepted text is
    // returned as typed, with any outer blanks.
    if (result != QDialog::Accepted || m_edit->text().trimmed().isEmpty())
        return std::nullopt;
    return m_edit->text();
}

TStorno_InfoForm::TStorno_InfoForm(const Storno::Info &info, QWidget *parent) : FramedDialog(parent)
{
    setObjectName(QStringLiteral("Storno_InfoForm"));
    setWindowTitle(QStringLiteral("Informationen zur Stornierung..."));
    setModal(true);
    setFont(shell::touchDialogFont());
    auto *layout = new QVBoxLayout(this);
    addTitleLine(layout);
    auto *grid = new QGridLayout;
    const QList<QPair<QString, QString>> rows = {
        {QStringLiteral("Programm"), info.program},
        {QStringLiteral("storniert am"), info.datum.toString(QStringLiteral("dd.MM.yyyy"))},
        {QStringLiteral("storniert von"), info.kuerzel},
        {QStringLiteral("Grund der Stornierung"), info.grund},
    };
    for (int i = 0; i < rows.size(); ++i) {
        grid->addWidget(new QLabel(rows[i].first, this), i, 0);
        auto *value = new QLabel(rows[i].second, this);
        // The object names count from 1 in row order, so StornoInfoValue3 is the short name of the
        // person who cancelled. Reordering the rows moves the names to other values.
        value->setObjectName(QStringLiteral("StornoInfoValue%1").arg(i + 1));
        grid->addWidget(value, i, 1);
    }
    layout->addLayout(grid);
    layout->addStretch(1);
    auto *done = new QPushButton(QStringLiteral("Fertig"), this);
    done->setObjectName(QStringLiteral("FertigBtn"));
    done->setMinimumSize(140, 56);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(done, 0, Qt::AlignRight);
    resize(640, 340);
    shell::centreOnScreen(this);
}

} // namespace trovix::services::ui
