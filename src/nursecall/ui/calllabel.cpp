/*
 * Shows a room's call as blinking text on a clear background. The constructor sets text, font and
 * colour and starts the timer, whose timeouts make toggle() switch colour and interval. placeIn()
 * measures that text and font; nothing here calls it when the area changes.
 */
#include "nursecall/ui/calllabel.h"

#include "nursecall/callnotice.h"

#include <QFontMetrics>

namespace trovix::nursecall::ui {

CallLabel::CallLabel(const QString &room, int screenWidth, QWidget *parent)
    : QLabel(CallNotice::text(room), parent)
{
    setObjectName(QStringLiteral("LRCallLabel"));
    QFont font(CallNotice::fontFamily());
    // Tahoma is a Windows font; where it is missing the nearest sans serif stands in.
    font.setFamilies({CallNotice::fontFamily(), QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    font.setBold(true);
    font.setPointSize(CallNotice::fontPointSize(screenWidth));
    setFont(font);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette lit = palette();
    lit.setColor(QPalette::WindowText, CallNotice::colour());
    setPalette(lit);

    m_blink.setInterval(CallNotice::kBlinkOnMs);
    connect(&m_blink, &QTimer::timeout, this, &CallLabel::toggle);
    m_blink.start();
}

QColor CallLabel::textColour() const
{
    return palette().color(QPalette::WindowText);
}

void CallLabel::toggle()
{
    m_lit = !m_lit;
    QPalette p = palette();
    // Transparent ink keeps the label's size and place through the dark phase.
    p.setColor(QPalette::WindowText, m_lit ? CallNotice::colour() : QColor(Qt::transparent));
    setPalette(p);
    // A running timer restarts when its interval is set, so the new phase lasts its full time.
    m_blink.setInterval(m_lit ? CallNotice::kBlinkOnMs : CallNotice::kBlinkOffMs);
}

void CallLabel::placeIn(const QSize &area)
{
    const int edges = 2 * (margin() + frameWidth());
    // One line's width, capped at the area: 500 pixels of text without edges want 502; an area of
    // 400 gives 400, and the text wraps.
    const int wanted = QFontMetrics(font()).horizontalAdvance(text()) + edges + 2;
    const int width = qMax(1, qMin(wanted, area.width()));
    const int height = qMax(heightForWidth(width), QFontMetrics(font()).height());
    resize(width, height);
    move(area.width() / 2 - width / 2, area.height() / 2 - height / 2);
}

} // namespace trovix::nursecall::ui
