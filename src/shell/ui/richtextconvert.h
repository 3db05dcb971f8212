#pragma once

#include "common/richtext.h"

#include <QFont>
#include <QTextBlockFormat>
#include <QTextCharFormat>

class QTextCursor;
class QTextDocument;

// Between the stored rich text and the editors' QTextDocument: bold, italic, underline,
// strike-out, colour, font and size of characters; alignment, indents and spacing of
// paragraphs. A document put into an editor and taken out again untouched is equal to
// itself, so an editor that was only looked at never counts as a change.
namespace trovix::shell::ui {

// Replaces the editor's content. The editor's default font becomes the font of the
// first character, or "MS Sans Serif" 10 pt for an empty document, so that what the
// nurse types into an empty body is in the body font.
void setRichText(QTextDocument *target, const richtext::Document &source);
// Characters without a font or size of their own take the editor's default font.
richtext::Document richTextOf(const QTextDocument &source);

// Inserts a text block at the cursor (over its selection), as one step to undo: its
// first paragraph continues the cursor's paragraph, each further one opens a new one.
void insertRichText(QTextCursor &cursor, const richtext::Document &block);

// Gives all of the text one font and size, as "select all, set the font" does for a
// forwarded body ("MS Sans Serif", 10).
void setFontOfAll(QTextDocument *target, const QString &family, qreal pointSize);

QTextCharFormat toCharFormat(const richtext::CharFormat &format);
richtext::CharFormat fromCharFormat(const QTextCharFormat &format, const QFont &fallback);
QTextBlockFormat toBlockFormat(const richtext::ParagraphFormat &format);
richtext::ParagraphFormat fromBlockFormat(const QTextBlockFormat &format);

} // namespace trovix::shell::ui
