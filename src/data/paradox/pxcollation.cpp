#include "data/paradox/pxcollation.h"

#include <cstring>

namespace trovix::data::paradox {

namespace {

// Space, digits and ASCII letters: the characters whose place every dictionary
// order agrees on (blank before digits before letters, letters by the
// alphabet).
bool isPlain(uchar c)
{
    return c == 0 || c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isAsciiLetter(uchar c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
uchar foldAscii(uchar c)
{
    return (c >= 'a' && c <= 'z') ? uchar(c - 32) : c;
}

KeyCollation::Result sign(int v)
{
    return v < 0 ? KeyCollation::Less : v > 0 ? KeyCollation::Greater : KeyCollation::Equal;
}

} // namespace

KeyCollation KeyCollation::forSortOrder(const QByteArray &sortOrderId, quint8 sortOrder)
{
    KeyCollation c;
    QByteArray name = sortOrderId;
    if (name.isEmpty() && sortOrder == 0)
        name = "ascii"; // tables older than the name field: 0 is Paradox 'ascii'
    c.m_name = name;
    // Paradox 'ascii' and the 'ascii' ANSI order sort by the bytes of the code page;
    // the Borland-written samples under both keep their keys and indexes so.
    if (name == "ascii" || name == "DBWINUS0")
        c.m_kind = Kind::Binary;
    // The international orders: letters by the alphabet whatever their case,
    // digits before letters, blanks first. What they do with accents, punctuation
    // and case ties is not established here.
    else if (name == "intl" || name == "intl850" || name == "ANSIINTL" || name == "ANSII850")
        c.m_kind = Kind::Dictionary;
    return c;
}

KeyCollation::Result KeyCollation::compareAlpha(const uchar *a, const uchar *b, int length) const
{
    if (m_kind == Kind::Unknown)
        return std::memcmp(a, b, size_t(length)) == 0 ? Equal : Unknown;
    for (int i = 0; i < length; ++i) {
        const uchar x = a[i], y = b[i];
        if (x == y) {
            if (x == 0)
                return Equal; // both end here
            continue;
        }
        if (m_kind == Kind::Binary && !m_caseInsensitive)
            return sign(int(x) - int(y));
        const uchar fx = foldAscii(x), fy = foldAscii(y);
        if (fx == fy && isAsciiLetter(x)) {
            // The same letter in another case: equal in a case-insensitive index; in
            // a case-sensitive dictionary order it depends on rules not established
            // here.
            if (m_caseInsensitive)
                continue;
            return Unknown;
        }
        if (isPlain(x) && isPlain(y))
            return sign(int(fx) - int(fy));
        // Without case, byte order still decides between ASCII characters, except
        // for the few that lie between the capitals and the small letters: whether
        // they come before or after the letters depends on the case letters take.
        auto between = [](uchar c) { return c >= 0x5B && c <= 0x60; };
        if (m_kind == Kind::Binary && x < 0x80 && y < 0x80 &&
            ((!isAsciiLetter(x) && !isAsciiLetter(y)) || (!between(x) && !between(y))))
            return sign(int(isAsciiLetter(x) || isAsciiLetter(y) ? fx : x) -
                        int(isAsciiLetter(x) || isAsciiLetter(y) ? fy : y));
        return Unknown;
    }
    return Equal;
}

KeyCollation::Result compareKeys(const KeyCollation &collation, const QList<KeyPart> &parts, const uchar *a,
                                 const uchar *b)
{
    for (const KeyPart &p : parts) {
        KeyCollation::Result r;
        if (p.alpha)
            r = collation.compareAlpha(a + p.offset, b + p.offset, p.bytes);
        else
            r = sign(std::memcmp(a + p.offset, b + p.offset, size_t(p.bytes)));
        if (r == KeyCollation::Equal)
            continue;
        if (p.descending && r != KeyCollation::Unknown)
            r = r == KeyCollation::Less ? KeyCollation::Greater : KeyCollation::Less;
        return r;
    }
    return KeyCollation::Equal;
}

QList<KeyPart> primaryKeyParts(const PxHeader &h, const QList<PxField> &fields)
{
    QList<KeyPart> parts;
    for (int i = 0; i < h.keyFields && i < fields.size(); ++i)
        parts.append({fields[i].offset, fields[i].bytes, fields[i].def.type == FieldType::Alpha});
    return parts;
}

bool hasAlphaPart(const QList<KeyPart> &parts)
{
    for (const KeyPart &p : parts)
        if (p.alpha)
            return true;
    return false;
}

} // namespace trovix::data::paradox
