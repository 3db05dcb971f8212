#pragma once

#include <QByteArray>

namespace trovix::data::paradox {

// A formatted memo (type F) is stored as a list of sections: a count, then for each a
// 16-bit kind and a 32-bit length, then the sections in that order. Kind 0 is the text,
// NUL-terminated, with lines ended by CR LF; the others carry the formatting.

// The text of a formatted memo in the table's code page, lines ended by LF; false when
// `blob` is not such a structure (earlier versions of this engine stored plain text).
bool formattedMemoText(const QByteArray &blob, QByteArray *text);

// A formatted memo holding `text` (code page bytes, lines ended by LF or CR LF) with the
// formatting a Borland tool gives a new memo: one paragraph style, Arial.
QByteArray formattedMemo(const QByteArray &text);

} // namespace trovix::data::paradox
