#include "shell/ui/programpages.h"

#include <algorithm>

#include <QIcon>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace trovix::shell::ui {

namespace {
// Clear of the rounded border, so that a caption never touches the button's edges.
constexpr int kCaptionPadding = 10;
constexpr int kMaxIconSize = 48;
}

ProgramButtonWidget::ProgramButtonWidget(const QString &caption, QWidget *parent) : QPushButton(caption, parent)
{
    QFont f = font();
    f.setBold(true);
    // pointSize() is -1 for a font set in pixels, so the maximum turns that case into 12 points as
    // well.
    f.setPointSize(std::max(f.pointSize(), 12));
    setFont(f);
    setFocusPolicy(Qt::NoFocus);
}

void ProgramButtonWidget::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // With text and icon left in the option, the style would paint its own beneath the fitted
    // caption and the picture drawn below.
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);
    if (const QRect iconRect = iconArea(); !iconRect.isEmpty())
        icon().paint(&painter, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    drawFittedCaption(painter, captionArea(), fittedCaption());
}

QRect ProgramButtonWidget::iconArea() const
{
    if (icon().isNull())
        return {};
    // A 240 by 60 button gives min(48, 40, 60) = 40, so the picture starts at (10, 10). At a
    // height of 20 or less no side is left and the picture is dropped.
    const int side = std::min({kMaxIconSize, height() - 2 * kCaptionPadding, width() / 4});
    if (side <= 0)
        return {};
    return {kCaptionPadding, (height() - side) / 2, side, side};
}

QRect ProgramButtonWidget::captionArea() const
{
    QRect area = rect().adjusted(kCaptionPadding, kCaptionPadding, -kCaptionPadding, -kCaptionPadding);
    if (const QRect iconRect = iconArea(); !iconRect.isEmpty()) {
        // The caption stays centred on the button where the picture leaves room for it.
        const int reserved = iconRect.right() + 1 + kCaptionPadding - area.left();
        // Both sides give up the same width to keep the centre. With that 40-pixel picture right()
        // is 49, reserved is 50, and a 240-pixel button leaves the caption 120 pixels.
        area.adjust(reserved, 0, -reserved, 0);
    }
    return area;
}

FittedCaption ProgramButtonWidget::ownFit() const { return fitCaption(text(), font(), captionArea().size()); }

FittedCaption ProgramButtonWidget::fittedCaption() const
{
    return fitCaption(text(), m_captionFont.value_or(font()), captionArea().size());
}

void ProgramButtonWidget::setCaptionFont(const std::optional<QFont> &font)
{
    m_captionFont = font;
    update();
}

// --- ButtonPage ------------------------------------------------------------------------

ButtonPage::ButtonPage(const QString &objectName, QWidget *parent) : QWidget(parent)
{
    setObjectName(objectName);
}

void ButtonPage::addButtons(const QList<ProgramButton> &table, Placement place)
{
    int number = 0;
    for (const ProgramButton &b : table) {
        auto *button = new ProgramButtonWidget(b.caption, this);
        button->setObjectName(b.name);
        // Empty places, station buttons before they carry a station, the restart
        // button before the setting allows it and the logout place outside tablet
        // mode all start disabled; the main window enables what may be used.
        const bool startsEnabled = b.action != ButtonAction::None && b.action != ButtonAction::StationChange
            && b.action != ButtonAction::Restart && b.action != ButtonAction::Logout;
        button->setEnabled(startsEnabled);
        // The lambda keeps its own copy of the name, since the table need not outlive this call.
        const QString name = b.name;
        connect(button, &QPushButton::clicked, this, [this, name] { Q_EMIT buttonTouched(name); });
        m_entries.append({button, ++number, place});
        m_buttons.append(button);
    }
}

QPushButton *ButtonPage::button(const QString &name) const
{
    for (QPushButton *b : m_buttons)
        if (b->objectName() == name)
            return b;
    return nullptr;
}

void ButtonPage::layOutButtons()
{
    for (const Entry &e : m_entries)
        e.button->setGeometry(e.place(e.number, size()));
    // One size for the page: a caption that needs a smaller font makes them all
    // smaller, so that the buttons do not look like parts of different programs.
    std::optional<QFont> common;
    for (const Entry &e : m_entries) {
        auto *button = static_cast<ProgramButtonWidget *>(e.button);
        const QFont own = button->ownFit().font;
        if (!common || own.pointSizeF() < common->pointSizeF())
            common = own;
    }
    for (const Entry &e : m_entries)
        static_cast<ProgramButtonWidget *>(e.button)->setCaptionFont(common);
}

void ButtonPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A hidden page skips the work; showEvent catches up with the size valid by then.
    if (isVisible())
        layOutButtons();
}

void ButtonPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    layOutButtons();
}

// --- the three pages ---------------------------------------------------------------------

ProgramSelectionPage::ProgramSelectionPage(QWidget *parent)
    : ButtonPage(pageInfo(Page::PGMSelectSheet).objectName, parent)
{
    addButtons(programButtons(), programButtonRect);
}

MoreProgramsPage::MoreProgramsPage(QWidget *parent) : ButtonPage(pageInfo(Page::MorePGMPage).objectName, parent)
{
    addButtons(moreButtons(), moreButtonRect);
}

UtilityPage::UtilityPage(QWidget *parent) : ButtonPage(pageInfo(Page::DPPage).objectName, parent)
{
    // Numbering restarts at 1 with each call, so each table needs its own placement function.
    addButtons(stationButtons(), stationButtonRect);
    addButtons(utilityButtons(), utilityButtonRect);
}

} // namespace trovix::shell::ui
