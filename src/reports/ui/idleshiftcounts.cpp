#include "reports/ui/idleshiftcounts.h"

#include <QEvent>

namespace trovix::reports::ui {

namespace {
constexpr int kMargin = 12;
constexpr int kHeight = 44;
} // namespace

IdleShiftCounts::IdleShiftCounts(QWidget *cover, ShiftCountSource source)
    : QLabel(cover), m_source(std::move(source))
{
    setObjectName(QStringLiteral("IdleMessageCounts"));
    // A tap on the line is a tap on the idle screen: it starts a login.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setWordWrap(true);
    setStyleSheet(QStringLiteral("color: #D0D0D0; background: transparent;"));
    QFont f = font();
    f.setPointSize(std::max(f.pointSize(), 12) + 2);
    f.setBold(true);
    setFont(f);
    hide();
    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, &IdleShiftCounts::collect);
    if (cover)
        cover->installEventFilter(this);
}

void IdleShiftCounts::refresh()
{
    if (m_reader.start(m_source))
        m_poll.start();
}

void IdleShiftCounts::collect()
{
    const std::optional<ShiftCounts> counts = m_reader.take();
    if (!counts)
        return;
    m_poll.stop();
    const QString text = idleCountsText(*counts);
    setText(text);
    setVisible(!text.isEmpty());
    place();
}

void IdleShiftCounts::place()
{
    const QWidget *cover = parentWidget();
    if (!cover)
        return;
    // On a narrow screen the line wraps rather than losing a shift at the edge.
    const int width = std::max(0, cover->width() - 2 * kMargin);
    const int height = std::max(kHeight, heightForWidth(width));
    setGeometry(kMargin, cover->height() - height - kMargin, width, height);
    // The slide show's picture is laid over the whole cover when it starts.
    raise();
}

bool IdleShiftCounts::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget()) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::ChildAdded:
            QMetaObject::invokeMethod(this, &IdleShiftCounts::place, Qt::QueuedConnection);
            break;
        default:
            break;
        }
    }
    return QLabel::eventFilter(watched, event);
}

} // namespace trovix::reports::ui
