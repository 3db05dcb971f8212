#pragma once

#include "common/richtext.h"

#include <QByteArrayView>
#include <QStringList>
#include <QStringView>

// Reads RTF as the Windows rich-text control (RichEdit) writes it, and any text that is
// not RTF at all (older records, plain memos) as plain text.
//
// Understood: the header (\ansi, \ansicpgN, \deffN, the font and colour tables),
// paragraphs (\par, \pard, \line, \tab, alignment, indents, spacing), bold, italic,
// underline, strike-out, colour (\cfN), font and size (\fN, \fsN, \plain), characters
// of the code page and of every font's character set Qt has a decoder for, \'xx,
// \uN with its \ucN fallback, \\ \{ \} \~ \- \_ and the named punctuation (\emdash,
// \bullet, ...), \binN, the generator and language words.
//
// Kept as text, with `fullyUnderstood` false: field results (links), an object's result,
// bullet texts (\pntext), table cells (as tabs and paragraphs), hidden text, page and
// section breaks (as paragraphs), the text under any formatting that is not modelled
// (highlight, super- and subscript, other underline kinds, ...).
// Skipped, with `fullyUnderstood` false: pictures, objects' data, style sheets, headers
// and footers, footnotes, document information, and every other destination marked
// ignorable (\*).
//
// Never recursive and linear in the input: any input, however large or hostile, gives
// a document; damage (unbalanced braces, truncated escapes, groups nested past the
// limit, \binN past the end) sets `damaged`, says so in `problems`, and every text
// character that could be read is still in the document.
namespace trovix::richtext {

struct ReadResult {
    Document document;
    bool isRtf = false;            // false: read as plain text
    bool fullyUnderstood = true;   // writing `document` back would keep everything shown
    bool damaged = false;          // not well-formed RTF
    QStringList problems;          // what was not understood or was damaged, for a log
};

// Groups nested deeper than this share the state of the deepest one kept; the
// control writes a handful of levels.
inline constexpr int kMaxGroupDepth = 1024;

// True when the text begins (after white space) with "{\rtf": the test the control
// itself makes before it reads a stream as RTF.
bool looksLikeRtf(QStringView text);
bool looksLikeRtf(QByteArrayView bytes);

// A memo as the Paradox engine returns it: characters beyond ASCII were decoded with
// the table's code page, which for the shared tables is the RTF's own (Windows-1252).
// Plain text takes `plainFormat`.
ReadResult readRichText(QStringView stored, const CharFormat &plainFormat = {});
// Raw bytes: characters beyond ASCII are decoded with the RTF's code page.
ReadResult readRichText(QByteArrayView bytes, const CharFormat &plainFormat = {});

} // namespace trovix::richtext
