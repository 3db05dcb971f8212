#pragma once

#include <QString>

namespace trovix::data {

class Dataset;

// Why a text cannot go into a field of `table` as it is, told to the user: characters
// the table's code page cannot hold (listed), or more characters than the field (an
// alpha field's size, else `maxChars` when given) takes. Empty when it fits, when the
// text is empty or the table has no such field. `what` names the field ("Die
// Kurzbeschreibung"). Nothing is cut or replaced: the caller keeps the text and asks.
QString fieldProblem(const Dataset &table, const QString &field, const QString &text, const QString &what,
                     int maxChars = -1);
// The characters of `text` that the code page cannot hold, each once, in order; empty
// when all fit or the page is unknown.
QString unencodableCharacters(int codePage, const QString &text);

} // namespace trovix::data
