#include "common/nameorder.h"

#include <QString>

#include <utility>

namespace trovix {

namespace {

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

} // namespace

int compareNames(QStringView a, QStringView b)
{
    NameLetters x(a);
    NameLetters y(b);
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
