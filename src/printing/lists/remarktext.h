#pragma once

// Remarks and report bodies as the printed lists show them. The main program stores
// them as RTF from its rich-text editor (older rows as plain text); the band layer
// prints Qt rich text.

#include <QString>

namespace trovix::printlists {

// The stored text as the rich text a band prints (`Text::rich`). RTF keeps what the
// nurse formatted: bold, italic, underline, strike-out, colour and size of the
// characters; alignment, indents, spacing and line breaks of the paragraphs. The
// print's own font stands for the editor's fonts, which a terminal does not have.
// A text that is not RTF, and RTF the reader does not fully understand (a picture, a
// table, a link, damage), print as the plain text the reader found in them: never a
// control word, and nothing half formatted. Empty for a blank text.
QString printableRichText(const QString &stored);

} // namespace trovix::printlists
