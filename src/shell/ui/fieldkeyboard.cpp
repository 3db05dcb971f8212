#include "shell/ui/fieldkeyboard.h"

#include "shell/ui/frameddialog.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace trovix::shell::ui {

FieldKeyboard::FieldKeyboard(QWidget *form, KeyboardOptions options, KeyboardLog log)
    : QObject(form), m_form(form), m_options(std::move(options)), m_log(std::move(log))
{
}

void FieldKeyboard::attach(QWidget *field, const KeyboardRequest &request)
{
    if (!field)
        return;
    m_fields.insert(field, request);
    field->installEventFilter(this);
    // A multi-line field takes its touches in its viewport.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(field))
        area->viewport()->installEventFilter(this);
}

QWidget *FieldKeyboard::fieldOf(QObject *watched) const
{
    for (auto it = m_fields.constBegin(); it != m_fields.constEnd(); ++it) {
        if (it.key() == watched)
            return it.key();
        if (auto *area = qobject_cast<QAbstractScrollArea *>(it.key()); area && area->viewport() == watched)
            return it.key();
    }
    return nullptr;
}

bool FieldKeyboard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (QWidget *field = fieldOf(watched); field && field->isEnabled()) {
            // The keyboard window runs its own loop: it opens once the touch is handled.
            const QPointer<QWidget> guard(field);
            QMetaObject::invokeMethod(
                this, [this, guard] {
                    if (guard && guard->isVisible() && guard->isEnabled())
                        open(guard);
                },
                Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}

void FieldKeyboard::open(QWidget *field)
{
    if (!m_fields.contains(field))
        return;
    const KeyboardRequest request = m_fields.value(field);
    KeyboardOptions options = m_options;
    switch (keyboardStyleFor(options)) {
    case KeyboardStyle::None:
        return;
    case KeyboardStyle::Window:
        if (KeyboardWindow::edit(field, request, options, m_log).accepted)
            Q_EMIT edited(field);
        return;
    case KeyboardStyle::Embedded:
        break;
    }
    // Inside the form, where it does not hide the touched field: below it when the
    // field lies in the upper half, else under the title line.
    options.imageSet = imageSetFitting(options.imageSet, m_form->width() - 2 * FramedDialog::kFrameWidth);
    if (m_keys && !m_keys->isVisible() && m_keys->imageSet() != options.imageSet)
        delete m_keys.data();
    if (!m_keys) {
        m_keys = new EmbeddedKeyboard(options, m_form);
        if (m_log)
            m_keys->setLog(m_log);
    }
    m_keys->setRules(request.maxLength, request.digitsOnly, request.commaAllowed);
    m_keys->setTarget(field);
    field->setFocus();
    const QRect at(field->mapTo(m_form, QPoint(0, 0)), field->size());
    const int keysHeight = embeddedKeyboardSize(options.imageSet).height();
    const int top = at.center().y() < m_form->height() / 2
                        ? std::min(at.bottom() + 8, m_form->height() - keysHeight - FramedDialog::kFrameWidth)
                        : FramedDialog::kFrameWidth + FramedDialog::kTitleHeight + 4;
    m_keys->showInside(m_form, top);
}

} // namespace trovix::shell::ui
