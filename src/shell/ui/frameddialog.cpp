#include "shell/ui/frameddialog.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QPainter>
#include <QResizeEvent>

namespace trovix::shell::ui {

namespace {
const QColor kFrameColor(0x2B, 0x4F, 0x81);
} // namespace

void returnFocusFrom(QWidget *closing)
{
    QPointer<QWidget> below;
    for (QWidget *p = closing->parentWidget(); p && !below; p = p->parentWidget())
        if (p->window() != closing && p->window()->isVisible())
            below = p->window();
    if (!below) {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != closing && w->isVisible() && qobject_cast<QMainWindow *>(w))
                below = w;
    }
    // Once the window is gone: by then another dialog may have opened, which keeps it.
    QTimer::singleShot(0, qApp, [below] {
        QWidget *target = QApplication::activeModalWidget();
        if (!target || !target->isVisible())
            target = below;
        if (!target || !target->isVisible())
            return;
        target->activateWindow();
        QWidget *focus = target->focusWidget() ? target->focusWidget() : target;
        focus->setFocus(Qt::ActiveWindowFocusReason);
    });
}

FramedDialog::FramedDialog(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags | Qt::Dialog | Qt::FramelessWindowHint)
{
    m_titleLine = new QLabel(this);
    m_titleLine->setObjectName(QStringLiteral("TitleLine"));
    // A title containing markup characters is shown literally.
    m_titleLine->setTextFormat(Qt::PlainText);
    m_titleLine->setIndent(10);
    // A label does not paint its background by itself; without this the palette's Window colour
    // would not appear.
    m_titleLine->setAutoFillBackground(true);
    QPalette title = m_titleLine->palette();
    title.setColor(QPalette::Window, kFrameColor);
    title.setColor(QPalette::WindowText, Qt::white);
    m_titleLine->setPalette(title);
    // Not a style sheet: the look's sheet must not paint over the title's colours.
    m_titleLine->setAttribute(Qt::WA_StyledBackground, false);
    QFont bold = m_titleLine->font();
    bold.setBold(true);
    m_titleLine->setFont(bold);
    m_titleLine->hide();
}

void FramedDialog::addTitleLine(QBoxLayout *layout)
{
    m_titleLine->setText(windowTitle());
    m_titleLine->show();
    QMargins margins = layout->contentsMargins();
    const int side = std::max(margins.left(), kFrameWidth + 6);
    margins.setLeft(side);
    margins.setRight(std::max(margins.right(), kFrameWidth + 6));
    margins.setBottom(std::max(margins.bottom(), kFrameWidth + 6));
    // With a top margin of 6 or less this gives 3 + 40 + 6 = 49. The reserve is added to the
    // current margin, so a second call on the same layout would push the content down again.
    margins.setTop(kFrameWidth + kTitleHeight + std::max(margins.top(), 6));
    layout->setContentsMargins(margins);
    placeTitleLine();
}

// The layout does not know the label, so its position is set by hand, and it is raised above its
// siblings.
void FramedDialog::placeTitleLine()
{
    // Outside the layout, from frame to frame.
    m_titleLine->setGeometry(kFrameWidth, kFrameWidth, std::max(0, width() - 2 * kFrameWidth), kTitleHeight);
    m_titleLine->raise();
}

void FramedDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    placeTitleLine();
}

void FramedDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowTitleChange || event->type() == QEvent::FontChange) {
        m_titleLine->setText(windowTitle());
        // Starts from the dialog's own font, so the title follows a font change but stays bold.
        QFont bold = font();
        bold.setBold(true);
        m_titleLine->setFont(bold);
    }
    QDialog::changeEvent(event);
}

void FramedDialog::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    returnFocusFrom(this);
}

void FramedDialog::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    QPen pen(kFrameColor, kFrameWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path. With width 3 the rectangle moves in by 1.5, so the whole
    // stroke lies inside the widget; the miter join keeps the corners square.
    const qreal half = kFrameWidth / 2.0;
    painter.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
}

} // namespace trovix::shell::ui
