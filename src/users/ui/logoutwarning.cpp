/*
 * Builds a full-area modal notice with one large button and a text recomputed from the minutes
 * kept at opening and the seconds passed in. Button click, Escape and close requests all end in
 * the same keepWorking signal. Nothing here hides the window or counts time; whoever receives the
 * signal and supplies the seconds does that.
 */
#include "users/ui/logoutwarning.h"

#include "shell/ui/messagedialog.h"
#include "users/autologout.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace trovix::users::ui {

namespace {

constexpr int kButtonHeight = 110;
constexpr int kButtonPadding = 40;

} // namespace

LogoutWarning::LogoutWarning(QWidget *parent) : shell::ui::FramedDialog(parent)
{
    setObjectName(QStringLiteral("AutoLogoutDlg"));
    setModal(true);
    setFont(shell::touchDialogFont());
    setWindowTitle(AutoLogout::warningTitle());

    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("AutoLogoutText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);

    m_keep = new QPushButton(AutoLogout::keepWorkingCaption(), this);
    m_keep->setObjectName(QStringLiteral("WeiterarbeitenBTN"));
    m_keep->setAutoDefault(false);
    m_keep->setDefault(true);
    connect(m_keep, &QPushButton::clicked, this, &LogoutWarning::keepWorking);

    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(m_keep);
    row->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    addTitleLine(layout);
    layout->addStretch(1);
    layout->addWidget(m_text);
    layout->addSpacing(40);
    layout->addLayout(row);
    layout->addStretch(1);
}

void LogoutWarning::fitFonts(int width)
{
    // Read from across the room: the larger the screen, the larger the letters.
    QFont text = font();
    text.setPointSize(width >= 1280 ? 26 : width >= 1024 ? 22 : 18);
    m_text->setFont(text);
    QFont button = font();
    button.setPointSize(width >= 1024 ? 24 : 20);
    m_keep->setFont(button);
    const int captionWidth = QFontMetrics(button).horizontalAdvance(m_keep->text());
    // At least 360 wide, more for a long caption, but 80 less than the area at most: a caption of
    // 300 gives 380, while an area 400 wide caps it at 320.
    m_keep->setMinimumSize(std::min(width - 80, std::max(360, captionWidth + 2 * kButtonPadding)), kButtonHeight);
}

void LogoutWarning::showOver(const QRect &area, int minutes, int secondsLeft)
{
    // Stored before setSecondsLeft(), which builds its text from this value.
    m_minutes = minutes;
    fitFonts(area.width());
    setSecondsLeft(secondsLeft);
    setGeometry(area);
    show();
    raise();
    activateWindow();
}

void LogoutWarning::setSecondsLeft(int secondsLeft)
{
    m_text->setText(AutoLogout::warningText(m_minutes, secondsLeft));
}

void LogoutWarning::reject()
{
    // The base reject() is not called, so the dialog stays visible until the receiver hides it.
    Q_EMIT keepWorking();
}

} // namespace trovix::users::ui
