/*
 * Factory functions for the widgets the protocol pages are built from, so that sizes, fonts and
 * focus behaviour agree between pages. Each widget is made as a child of the parent passed in,
 * which owns it from then on. The simple ones only create and name the widget and leave binding to
 * the page; recordHeader() and dropDownPair() also bind what they make, so they need the page's
 * binding. Object names matter beyond styling, because the binding finds lists and energy controls
 * by them.
 */
#include "protocols/ui/pagecontrols.h"

#include "protocols/ui/protocolbinding.h"
#include "shell/ui/programpages.h"
#include "shell/ui/touchcontrols.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

namespace trovix::protocols::ui {

QLabel *captionLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

QLineEdit *entryField(const QString &name, QWidget *parent, int minimumWidth)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMinimumWidth(minimumWidth);
    return edit;
}

QLabel *shownValue(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setMinimumWidth(80);
    label->setFrameShape(QFrame::StyledPanel);
    label->setMinimumHeight(shell::ui::kMinTouchTarget);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

QLabel *infoValue(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

QWidget *recordHeader(ProtocolBinding &binding, const QString &prefix, const QString &dayField, const QString &timeField,
                      QWidget *parent)
{
    auto *header = new QWidget(parent);
    header->setObjectName(prefix + QStringLiteral("Kopf"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    QLabel *day = shownValue(prefix + QStringLiteral("Datum"), header);
    // Replaces the minimum width of 80 from shownValue(): wider for the day, and narrower, at 56,
    // for the author below.
    day->setMinimumWidth(104);
    QLabel *author = shownValue(prefix + QStringLiteral("Kuerzel"), header);
    author->setMinimumWidth(56);
    row->addWidget(captionLabel(QStringLiteral("Datum"), header));
    row->addWidget(day);
    // Pages whose records carry periods instead of one time pass an empty field name; then neither
    // caption nor field is created, and nothing is bound for it.
    if (!timeField.isEmpty()) {
        QLineEdit *time = entryField(prefix + QStringLiteral("Uhrzeit"), header, 76);
        time->setMaximumWidth(96);
        row->addWidget(captionLabel(QStringLiteral("Uhrzeit"), header));
        row->addWidget(time);
        binding.bindEdit(time, timeField, Entry::Time);
    }
    row->addWidget(captionLabel(QStringLiteral("erfasst von"), header));
    row->addWidget(author);
    binding.bindLabel(day, dayField);
    binding.bindLabel(author, QStringLiteral("KUERZEL"));
    return header;
}

QTextEdit *remarkEditor(const QString &name, QWidget *parent, int maximumHeight)
{
    auto *editor = new QTextEdit(parent);
    editor->setObjectName(name);
    editor->setMaximumHeight(maximumHeight);
    // Tab moves on to the next field instead of putting a tab into the text. Leaving the editor is
    // also what makes the binding store the remark.
    editor->setTabChangesFocus(true);
    return editor;
}

QWidget *dropDownPair(ProtocolBinding &binding, const QString &name, const QString &field, QWidget *parent,
                      const QString &buttonName, bool ownRecordRule)
{
    auto *pair = new QWidget(parent);
    auto *row = new QHBoxLayout(pair);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    auto *combo = new QComboBox(pair);
    // The name is also the key under which the binding asks the frame for the list entries, so
    // changing it changes which list is shown.
    combo->setObjectName(name);
    combo->setMinimumWidth(110);
    auto *down = new shell::ui::ArrowButton(Qt::DownArrow, pair);
    // Example: the name Mikt_UV without a button name gives Mikt_UV_DownBTN; with RzBitBtn5 passed
    // in, that name is used as it stands.
    down->setObjectName(buttonName.isEmpty() ? name + QStringLiteral("_DownBTN") : buttonName);
    down->setMinimumSize(shell::ui::kMinTouchTarget, shell::ui::kMinTouchTarget);
    down->setFocusPolicy(Qt::NoFocus);
    row->addWidget(combo, 1);
    row->addWidget(down);
    // From here on the binding fills the list, enables the button and opens the list on a click;
    // the page keeps no pointer to either.
    binding.bindCombo(combo, field, down, ownRecordRule);
    return pair;
}

QPushButton *pageButton(const QString &name, const QString &caption, QWidget *parent, int minimumWidth)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setMinimumSize(minimumWidth, shell::ui::kMinTouchTarget + 2);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QColor readOnlyColour()
{
    return QColor(0xD4, 0xD0, 0xC8);
}

void showReadOnlyLook(QWidget *field, bool readOnly)
{
    if (!field)
        return;
    // Starts from the field's own palette, so only the background changes and its other colours
    // stay.
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, readOnly ? readOnlyColour() : QColor(Qt::white));
    field->setPalette(palette);
    // Keeps the state as a property too, so it can be read without comparing colours.
    field->setProperty("readOnlyLook", readOnly);
}

QPushButton *wrappingButton(const QString &name, const QString &caption, QWidget *parent)
{
    auto *b = new shell::ui::ProgramButtonWidget(caption, parent);
    // The page's own lettering, as its other buttons have: the program-selection style
    // (bold, 12 points) made it shout beside them on the wide screens.
    b->setFont(parent ? parent->font() : QFont());
    b->setObjectName(name);
    b->setMinimumHeight(shell::ui::kMinTouchTarget + 2);
    b->setMinimumWidth(shell::ui::kMinTouchTarget);
    // Ignored makes the layout disregard the width the caption would like, so the button can get
    // narrow enough for the caption to wrap; the minimum width above is the lower limit.
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QGridLayout *fieldGrid(QWidget *page)
{
    // Becomes the layout of the widget passed in, which therefore must not have a layout yet.
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(2);
    return grid;
}

} // namespace trovix::protocols::ui
