#pragma once

#include <QString>

#include <utility>

namespace trovix {

namespace detail {

// The letters of a name as a German dictionary reads them, one at a time: case folded,
// "ä", "ö", "ü" as "a", "o", "u", and "ß" as two letters "ss".
class NameLetters {
public:
    explicit NameLetters(QStringView text) : m_text(text) {}

    bool atEnd() const { return m_pending == 0 && m_at >= m_text.size(); }
    char16_t next()
    {
        if (m_pending != 0)
            return std::exchange(m_pending, char16_t(0));
        const char16_t c = m_text.at(m_at++).toCaseFolded().unicode();
        switch (c) {
        case 0x00E4: return u'a';
        case 0x00F6: return u'o';
        case 0x00FC: return u'u';
        case 0x00DF: m_pending = u's'; return u's';
        default: return c;
        }
    }

private:
    QStringView m_text;
    qsizetype m_at = 0;
    char16_t m_pending = 0;
};

} // namespace detail

// Names of people in the order of a German dictionary: "ä", "ö" and "ü" count as their
// base letters, "ß" as "ss", and case does not count. Names that are equal so are then
// ordered by their exact text, so that the order never depends on where they came from.
// Negative, zero or positive as `a` comes before, with or after `b`.
inline int compareNames(QStringView a, QStringView b)
{
    detail::NameLetters x(a);
    detail::NameLetters y(b);
    while (!x.atEnd() && !y.atEnd()) {
        const char16_t cx = x.next();
        const char16_t cy = y.next();
        if (cx != cy)
            return cx < cy ? -1 : 1;
    }
    if (!x.atEnd())
        return 1;
    if (!y.atEnd())
        return -1;
    return a.compare(b, Qt::CaseSensitive);
}

} // namespace trovix
