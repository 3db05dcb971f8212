#pragma once

#include "shell/ui/keyboard.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class QWidget;

namespace trovix::shell::ui {

// The on-screen keyboard for the text fields of one form: a touch on a field opens the
// keyboard the settings ask for, the keyboard window with its own input, or the classic
// keyboard inside the form where it does not hide the touched field; with an external
// keyboard nothing opens and the nurse types into the field itself.
class FieldKeyboard : public QObject {
    Q_OBJECT

public:
    FieldKeyboard(QWidget *form, KeyboardOptions options, KeyboardLog log = {});

    // A line edit or a plain-text edit whose touch opens the keyboard with `request`
    // (the start text is always the field's own).
    void attach(QWidget *field, const KeyboardRequest &request);
    void open(QWidget *field);
    // The classic keyboard, once it was shown.
    EmbeddedKeyboard *embedded() const { return m_keys; }

Q_SIGNALS:
    // The keyboard window gave the field a new text.
    void edited(QWidget *field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *fieldOf(QObject *watched) const;

    QWidget *m_form;
    KeyboardOptions m_options;
    KeyboardLog m_log;
    QHash<QWidget *, KeyboardRequest> m_fields;
    QPointer<EmbeddedKeyboard> m_keys;
};

} // namespace trovix::shell::ui
