#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <Qt>

class QPainter;

namespace trovix::shell::ui {

// A caption laid out for a box: the lines it is drawn in and the font it is drawn
// with. Every touch button and option of the terminal draws its caption through
// here, so that no caption is ever cut at the edge of its button.
struct FittedCaption {
    QFont font;
    QStringList lines;
    QSize size;          // of the block of lines
    bool fits = false;   // false only when even the smallest font overflows the box
};

// Lays `caption` out in `box`: first it wraps at blanks and after "-" and "/", then,
// for a word wider than a line, it breaks the word at a compound joint or a syllable
// with a hyphen; only when that does not fit either the font shrinks, half a point at
// a time down to `minimumPointSize`. Explicit line breaks ("\n") are kept.
FittedCaption fitCaption(const QString &caption, const QFont &font, const QSize &box,
                         qreal minimumPointSize = 6.0);

// The height `caption` needs at `width` in `font` itself, wrapped and hyphenated but
// not shrunk: what a widget asks its layout for.
int captionHeightForWidth(const QString &caption, const QFont &font, int width);

// Draws a fitted caption into `area` with the painter's pen, the block aligned as
// asked and every line centred or left-aligned with it.
void drawFittedCaption(QPainter &painter, const QRect &area, const FittedCaption &caption,
                       Qt::Alignment alignment = Qt::AlignCenter);

// A text for a QAbstractButton's label that shows every "&" as itself instead of
// taking it as the marker of a keyboard shortcut.
QString escapeMnemonic(const QString &text);

} // namespace trovix::shell::ui
