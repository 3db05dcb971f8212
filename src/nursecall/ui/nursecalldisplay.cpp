/*
 * Puts the room of an open nurse call on the idle screen's cover as a label and takes it away
 * again. The idle screen drives the watch through the hooks; the watch answers with callOpened and
 * callCleared, which create and free the label. Stopping and destruction free it as well. A call
 * that opens before attach, or while the idle screen is not shown, puts up no label.
 */
#include "nursecall/ui/nursecalldisplay.h"

#include "nursecall/ui/calllabel.h"

#include <QEvent>
#include <QLabel>
#include <QWidget>

namespace trovix::nursecall::ui {

NurseCallDisplay::NurseCallDisplay(Options options, QObject *parent)
    : QObject(parent), m_watch(std::move(options))
{
    connect(&m_watch, &NurseCallWatch::callOpened, this, &NurseCallDisplay::showCall);
    connect(&m_watch, &NurseCallWatch::callCleared, this, &NurseCallDisplay::clearCall);
}

NurseCallDisplay::~NurseCallDisplay()
{
    freeLabel();
}

void NurseCallDisplay::attach(shell::ui::IdleScreen *idle)
{
    m_idle = idle;
}

void NurseCallDisplay::fillHooks(shell::ui::IdleScreen::Hooks &hooks)
{
    // The lambdas hold a bare `this`, so the display must outlive every call made through these
    // hooks.
    hooks.startNurseCallWatch = [this] { start(); };
    hooks.pauseNurseCallWatch = [this] { pause(); };
    hooks.resumeNurseCallWatch = [this] { resume(); };
    hooks.stopNurseCallWatch = [this] { stop(); };
    hooks.nurseCallNoticeShown = [this] { return callLabelShown(); };
}

void NurseCallDisplay::start()
{
    m_watch.start();
}

void NurseCallDisplay::pause()
{
    m_watch.pause();
}

void NurseCallDisplay::resume()
{
    m_watch.resume();
}

void NurseCallDisplay::stop()
{
    m_watch.stop();
    freeLabel();
}

bool NurseCallDisplay::callLabelShown() const
{
    return m_label && m_watch.displayOn();
}

CallLabel *NurseCallDisplay::label() const
{
    return m_label;
}

QWidget *NurseCallDisplay::cover() const
{
    return m_idle && m_idle->isShown() ? m_idle->cover() : nullptr;
}

void NurseCallDisplay::showCall(const QString &room)
{
    QWidget *panel = cover();
    if (!panel)
        return;
    // Assigning to the QPointer would not delete the label of an earlier call, so that one has to
    // go first.
    freeLabel();
    // The main window is as large as the screen: its width is the screen's.
    m_label = new CallLabel(room, panel->window()->width(), panel);
    m_label->placeIn(panel->size());
    m_label->show();
    m_label->raise();
    if (QLabel *logo = m_idle->logo())
        logo->hide();
    // The filter stays on the cover between calls and moves only when the cover is a different
    // widget; eventFilter ignores resizes while there is no label.
    if (m_filteredCover != panel) {
        if (m_filteredCover)
            m_filteredCover->removeEventFilter(this);
        panel->installEventFilter(this);
        m_filteredCover = panel;
    }
}

void NurseCallDisplay::clearCall()
{
    freeLabel();
    if (m_idle && m_idle->isShown())
        if (QLabel *logo = m_idle->logo())
            logo->show();
}

void NurseCallDisplay::freeLabel()
{
    // The QPointer turns null once the label is destroyed, here or by its parent cover, so a
    // repeated call does nothing.
    delete m_label;
}

bool NurseCallDisplay::eventFilter(QObject *watched, QEvent *event)
{
    // The cover may get its final size only after the label was placed.
    if (watched == m_filteredCover && event->type() == QEvent::Resize && m_label)
        m_label->placeIn(m_filteredCover->size());
    return QObject::eventFilter(watched, event);
}

} // namespace trovix::nursecall::ui
