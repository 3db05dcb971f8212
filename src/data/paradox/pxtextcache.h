#pragma once

#include "data/value.h"

namespace trovix::data::paradox {

class CodePage;

// An alpha field of `size` bytes as a value: NULL when blank, else its text up to the
// first NUL in the table's code page.
//
// The texts of a table repeat (staff shorthands, service names, shifts). A scan that
// decodes millions of them hands out one decoded before instead of converting each
// anew: looked up per thread without a lock, by the field's bytes compared in full,
// so that two texts never share an entry. A text met twice is kept for good in a
// bounded store shared by all threads, and the values handed out refer to it without
// a reference count, so that neither making nor dropping one touches shared memory.
Value decodeAlpha(const CodePage *codePage, const uchar *p, int size);

// A copy of `text` that lives as long as the program, in the bounded store the cache
// keeps its repeated texts in; null when the store is full.
QString keepLasting(const QString &text);

// Characters the lasting store holds at most, and holds now (for tests and reports).
qsizetype lastingTextCapacity();
qsizetype lastingTextUsed();

} // namespace trovix::data::paradox
