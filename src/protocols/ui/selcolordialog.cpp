/*
 * Shows a modal choice with one button per entry of signalColours() and a preview beside them. The
 * choice itself lives in m_choice: a colour button passes its value to it, and showPreview() then
 * paints what m_choice reports, so the widgets keep no colour state of their own. run() drives the
 * dialog and turns its result into the colour value for the caller.
 */
#include "protocols/ui/selcolordialog.h"

#include "shell/dialogclosewatcher.h"
#include "shell/ui/messagedialog.h"
#include "shell/ui/touchcontrols.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace trovix::protocols::ui {

namespace {

// Buttons per grid column: index 7 lands in row 7 of column 0, index 8 in row 0 of column 1.
constexpr int kRows = 8;

// Text that stays legible on the colour it is written on.
QString textColourOn(const QColor &c)
{
    // A weighted sum of the channels between 0 and 255: pure red gives about 76 and gets white
    // text, pure yellow about 226 and gets black.
    const double luminance = 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue();
    return luminance < 140 ? QStringLiteral("white") : QStringLiteral("black");
}

QString swatchStyle(const QColor &c)
{
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 2px solid #404040; border-radius: 4px; }"
                          "QPushButton:pressed { border: 4px solid #202020; }")
        .arg(c.name(), textColourOn(c));
}

} // namespace

TSelColor_Form::TSelColor_Form(int current, const QString &settingsFolder, QWidget *parent)
    : FramedDialog(parent), m_choice(current)
{
    setObjectName(QStringLiteral("SelColor_Form"));
    setWindowTitle(caption());
    setModal(true);
    setFont(shell::touchDialogFont());
    auto *layout = new QVBoxLayout(this);
    addTitleLine(layout);
    auto *body = new QHBoxLayout;
    auto *grid = new QGridLayout;
    grid->setSpacing(4);
    const QList<SignalColour> &colours = signalColours();
    for (int i = 0; i < colours.size(); ++i) {
        const SignalColour &c = colours.at(i);
        auto *b = new QPushButton(c.name, this);
        // Object names count from 1 while the colour list counts from 0.
        b->setObjectName(QStringLiteral("ColorBTN%1").arg(i + 1));
        b->setMinimumSize(170, shell::ui::kMinTouchTarget);
        b->setFocusPolicy(Qt::NoFocus);
        b->setStyleSheet(swatchStyle(signalQColor(c.value)));
        const int value = c.value;
        connect(b, &QPushButton::clicked, this, [this, value] {
            m_choice.tap(value);
            showPreview();
        });
        // The left column first, then the right.
        grid->addWidget(b, i % kRows, i / kRows);
        m_buttons.append(b);
    }
    body->addLayout(grid);
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("aktuelle / gewählte Farbe:"), this));
    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("ColorPreview"));
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setMinimumSize(160, 120);
    right->addWidget(m_preview);
    right->addStretch(1);
    body->addLayout(right);
    layout->addLayout(body, 1);
    shell::addDoneCancelRow(this, layout);
    resize(620, 560);
    shell::centreOnScreen(this);
    m_watcher = new shell::DialogCloseWatcher(settingsFolder, this);
    // A close request ends exec() with Rejected, so run() answers with m_choice.cancel().
    connect(m_watcher, &shell::DialogCloseWatcher::closeRequested, this, &QDialog::reject);
    showPreview();
}

void TSelColor_Form::showPreview()
{
    const QColor c = signalQColor(m_choice.chosen());
    m_preview->setText(m_choice.previewCaption());
    m_preview->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border: 2px solid #404040; }")
                                 .arg(c.name(), textColourOn(c)));
}

int TSelColor_Form::run()
{
    // The watcher is armed just for the time exec() runs.
    m_watcher->arm();
    const int result = exec();
    m_watcher->disarm();
    return result == QDialog::Accepted ? m_choice.finish() : m_choice.cancel();
}

} // namespace trovix::protocols::ui
