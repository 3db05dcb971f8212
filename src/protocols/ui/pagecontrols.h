#pragma once

#include <QColor>
#include <QString>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QWidget;

namespace trovix::protocols::ui {

class ProtocolBinding;

// The pieces every protocol page lays its fields out with, sized for gloved fingers.

// The caption beside a field; wraps when the column is narrow.
QLabel *captionLabel(const QString &text, QWidget *parent);
// A field the nurse types into (bound by the page).
QLineEdit *entryField(const QString &name, QWidget *parent, int minimumWidth = 90);
// A value that is only shown: bold, framed, a finger high.
QLabel *shownValue(const QString &name, QWidget *parent);
// A value only to read, in a line of text: nothing to touch, so no finger's height.
QLabel *infoValue(const QString &name, QWidget *parent);
// The first row of every entry page: the record's day, its time (the nurse may change
// it) and its author; `timeName` empty leaves the time out. Bound to the fields given.
QWidget *recordHeader(ProtocolBinding &binding, const QString &prefix, const QString &dayField,
                      const QString &timeField, QWidget *parent);
// A remark in the main program's rich text.
QTextEdit *remarkEditor(const QString &name, QWidget *parent, int maximumHeight);
// A drop-down named `name` on `field` and the button that opens it (`buttonName`,
// default `name` + "_DownBTN"), side by side and bound.
QWidget *dropDownPair(ProtocolBinding &binding, const QString &name, const QString &field, QWidget *parent,
                      const QString &buttonName = {}, bool ownRecordRule = true);
// A button of the page's own (sums, demand), never taking the focus from a field.
QPushButton *pageButton(const QString &name, const QString &caption, QWidget *parent, int minimumWidth = 120);
// A field that looks as editable as the record it shows: white, or the face of a
// read-only control.
void showReadOnlyLook(QWidget *field, bool readOnly);
QColor readOnlyColour();
// The same whose caption wraps onto two lines where the page is narrow.
QPushButton *wrappingButton(const QString &name, const QString &caption, QWidget *parent);
// The fields of a page in rows as close as fingers allow.
QGridLayout *fieldGrid(QWidget *page);

} // namespace trovix::protocols::ui
