/*
 * Converts field bytes of a Paradox record to values and back, and text between a table's code
 * page and QString. CodePage::get builds a page's table once and hands out the shared page, which
 * decode and encode then use. decodeFixed and encodeFixed pick the conversion by field type, with
 * recordBytes giving the width both work on. A field of zero bytes stands for null, so the
 * encodings of numbers, dates and logicals keep real values, 0 and false included, away from that
 * pattern. Integers and doubles are stored big-endian with the sign adjusted, so that comparing
 * bytes orders them by value.
 */
#include "data/paradox/pxcodec.h"

#include "common/cp1252.h"
#include "common/roman8.h"
#include "data/paradox/pxfielddecode.h"

#include <QDateTime>
#include <QHash>
#include <QtEndian>
#include <QMutex>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

namespace trovix::data::paradox {

namespace {

// 1251 gives "windows-1251" and 850 gives "IBM850", the two name forms the system converters are
// asked for.
QByteArray converterName(int codePage)
{
    if (codePage >= 1250 && codePage <= 1258)
        return "windows-" + QByteArray::number(codePage);
    return "IBM" + QByteArray::number(codePage);
}

} // namespace

// The page returned belongs to the static map and stays valid for the rest of the program, so
// callers keep the pointer and never delete it. Null means that no converter exists for the
// number; that result is not remembered, so the next call tries again.
const CodePage *CodePage::get(int codePage)
{
    static QMutex mutex;
    static std::map<int, std::unique_ptr<CodePage>> pages;
    // Held through the build as well as the lookup, so two threads asking for a new page cannot
    // both make it or change the map at once.
    QMutexLocker lock(&mutex);
    auto found = pages.find(codePage);
    if (found != pages.end())
        return found->second.get();

    auto page = std::unique_ptr<CodePage>(new CodePage(codePage));
    // The fast path in decode relies on bytes below 0x80 mapping to themselves.
    for (int i = 0; i < 128; ++i)
        page->m_toUnicode[i] = char16_t(i);
    // In these pages a character may take two bytes, which a table of 256 entries cannot express.
    // Only the converter's name is kept, and a non-empty name is what sends decode and encode down
    // the converter path.
    if (codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950) {
        const QByteArray name = "windows-" + QByteArray::number(codePage);
        if (!QStringDecoder(name.constData()).isValid())
            return nullptr;
        page->m_multibyteName = name;
    } else if (codePage == 1252) {
        // Built in, so that the common case needs no converter from the system; an
        // undefined byte reads as the replacement character.
        for (int i = 0x80; i < 0xA0; ++i)
            page->m_toUnicode[i] = cp1252::kHigh[i - 0x80] ? cp1252::kHigh[i - 0x80] : char16_t(0xFFFD);
        for (int i = 0xA0; i < 0x100; ++i)
            page->m_toUnicode[i] = char16_t(i);
    } else if (codePage == roman8::kCodePage) {
        // No converter of the system knows it under a number.
        for (int i = 0x80; i < 0xA0; ++i)
            page->m_toUnicode[i] = char16_t(i);
        // A zero in the table marks a byte without a character; it becomes U+FFFD, which encode
        // never matches.
        for (int i = 0xA0; i < 0x100; ++i)
            page->m_toUnicode[i] = roman8::kHigh[i - 0xA0] ? roman8::kHigh[i - 0xA0] : char16_t(0xFFFD);
    } else {
        QStringDecoder decoder(converterName(codePage).constData());
        if (!decoder.isValid())
            return nullptr;
        for (int i = 0x80; i < 0x100; ++i) {
            const char byte = char(i);
            QString s = decoder.decode(QByteArrayView(&byte, 1));
            // A byte that does not give exactly one UTF-16 unit by itself counts as undefined.
            page->m_toUnicode[i] = s.size() == 1 ? s.at(0).unicode() : char16_t(0xFFFD);
        }
    }
    // Taken before the move: the map takes over ownership, but the page itself stays at the same
    // address.
    const CodePage *result = page.get();
    pages.emplace(codePage, std::move(page));
    return result;
}

QString CodePage::decode(const char *bytes, qsizetype length) const
{
    // A new decoder for each call, so a text cut off inside a character leaves no state behind for
    // the next one.
    if (!m_multibyteName.isEmpty())
        return QStringDecoder(m_multibyteName.constData()).decode(QByteArrayView(bytes, length));
    // Every page maps its lower half to ASCII, and most texts in a table are ASCII:
    // those take Qt's vectorised Latin-1 conversion instead of the byte-wise table.
    quint64 high = 0;
    qsizetype i = 0;
    // All bytes are ORed together, eight at a time, and the top bits are tested once at the end.
    // The tail loop ORs into the lowest byte, which the mask covers too: a lone 0xE9 leaves 0x80
    // set and sends the text to the table.
    for (; i + 8 <= length; i += 8)
        high |= qFromUnaligned<quint64>(bytes + i);
    for (; i < length; ++i)
        high |= uchar(bytes[i]);
    if (length > 0 && (high & 0x8080808080808080ull) == 0)
        return QString::fromLatin1(bytes, length);
    QString out(length, Qt::Uninitialized);
    QChar *d = out.data();
    for (qsizetype i = 0; i < length; ++i)
        d[i] = QChar(m_toUnicode[uchar(bytes[i])]);
    return out;
}

// False when a character has no byte in the page; *out may then hold part of the text and must not
// be used.
bool CodePage::encode(QStringView text, QByteArray *out) const
{
    if (!m_multibyteName.isEmpty()) {
        QStringEncoder encoder(m_multibyteName.constData(), QStringConverter::Flag::Stateless);
        *out = encoder.encode(text);
        // Reading the bytes back catches a converter that put a similar character in place of one
        // the page lacks without reporting an error.
        return !encoder.hasError() && decode(out->constData(), out->size()) == text;
    }
    // One byte for each UTF-16 unit. A character outside the basic plane is two surrogates,
    // neither of which is in the table, so it is refused.
    out->resize(text.size());
    char *d = out->data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            d[i] = char(c);
            continue;
        }
        int found = -1;
        // Where two bytes stand for the same character, the lower one is written. U+FFFD is
        // excluded because it marks undefined bytes, and would otherwise be stored as the first of
        // them.
        for (int b = 0x80; b < 0x100; ++b) {
            if (m_toUnicode[b] == c && c != 0xFFFD) {
                found = b;
                break;
            }
        }
        if (found < 0)
            return false;
        d[i] = char(found);
    }
    return true;
}

int codePageForSortOrder(const QByteArray &sortOrderId, quint8 sortOrder)
{
    static const QHash<QByteArray, int> byName = {
        {"DBWINUS0", 1252}, {"BLLT1DA0", 1252}, {"BLLT1DE0", 1252}, {"BLLT1UK0", 1252},
        {"BLLT1US0", 1252}, {"BLLT1ES0", 1252}, {"BLLT1FI0", 1252}, {"BLLT1FR0", 1252},
        {"BLLT1CA0", 1252}, {"BLLT1IS0", 1252}, {"BLLT1IT0", 1252}, {"BLLT1NL0", 1252},
        {"BLLT1NO0", 1252}, {"BLLT1PT0", 1252}, {"BLLT1SV0", 1252}, {"DB852CZ0", 852},
        {"DB865DA0", 865},  {"DB437DE0", 437},  {"DB850DE0", 850},  {"DB437UK0", 437},
        {"DB850UK0", 850},  {"DB437US0", 437},  {"DB850US0", 850},  {"DB437ES1", 437},
        {"DB850ES0", 850},  {"DB437FI0", 437},  {"DB437FR0", 437},  {"DB850FR0", 850},
        {"DB850CF0", 850},  {"DB863CF1", 863},  {"DB437IT0", 437},  {"DB850IT1", 850},
        {"DB437NL0", 437},  {"DB850NL0", 850},  {"DB865NO0", 865},  {"DB850PT0", 850},
        {"DB860PT0", 860},  {"DB437SV0", 437},  {"DB850SV1", 850},  {"DB857TR0", 857},
        {"ORAWE850", 850},  {"ANHEBREW", 1255}, {"ascii", 850},     {"cyrr", 866},
        {"czech", 852},     {"SPANISH", 437},   {"hebrew", 862},    {"hun852dc", 852},
        {"intl", 437},      {"intl850", 850},   {"iceland", 861},   {"nordan", 865},
        {"nordan40", 865},  {"polish", 852},    {"slovene", 852},   {"swedfin", 437},
        {"thai", 437},      {"turk", 857},      {"ancyrr", 1251},   {"anczech", 1250},
        {"angreek1", 1253}, {"anhundc", 1250},  {"ANSIINTL", 1252}, {"ANSII850", 1252},
        {"ANSINOR4", 1252}, {"anpolish", 1250}, {"ansislov", 1250}, {"ANSISPAN", 1252},
        {"ANSISWFN", 1252}, {"anthai", 1252},   {"ANTURK", 1254},   {"DBWINES0", 1252},
        {"DBWINWE0", 1252}, {"SYDC437", 437},   {"SYDC850", 850},   {"db866ru0", 866},
        {"db852po0", 852},  {"db852sl0", 852},  {"db852hdc", 852},  {"db437th0", 437},
        {"BLROM800", roman8::kCodePage}};
    // The match is byte for byte, case included: "ancyrr" gives 1251, while another spelling falls
    // through to the number below.
    auto it = byName.constFind(sortOrderId);
    if (it != byName.constEnd())
        return *it;
    // Older tables carry only the number; where two names share it, the Paradox one wins.
    switch (sortOrder) {
    case 0: return 850;
    case 183: return 437;
    case 84: return 850;
    case 76: case 98: case 17: case 78: case 93: case 105: case 60: case 64: return 1252;
    case 130: case 230: return 865;
    case 240: return 437;
    default: return 1252;
    }
}

// The bytes a field takes in the record. For a Bcd field declaredSize is the number of decimals,
// not a width: the field always takes a sign byte and 16 bytes of digit pairs. Blob types take ten
// bytes beyond the declared size, so 240 gives 250.
int recordBytes(FieldType type, int declaredSize)
{
    switch (type) {
    case FieldType::Alpha:
    case FieldType::Bytes: return declaredSize;
    case FieldType::Date:
    case FieldType::Long:
    case FieldType::Time:
    case FieldType::AutoInc: return 4;
    case FieldType::Short: return 2;
    case FieldType::Currency:
    case FieldType::Number:
    case FieldType::Timestamp: return 8;
    case FieldType::Logical: return 1;
    case FieldType::Bcd: return 17;
    case FieldType::Memo:
    case FieldType::Blob:
    case FieldType::FmtMemo:
    case FieldType::Ole:
    case FieldType::Graphic: return declaredSize + 10;
    }
    // Reached only by a type value the switch does not name.
    return declaredSize;
}


bool isBlank(const uchar *p, int size)
{
    for (int i = 0; i < size; ++i)
        if (p[i])
            return false;
    return true;
}

namespace {

void writeBig(uchar *p, int size, quint64 v)
{
    for (int i = size - 1; i >= 0; --i) {
        p[i] = uchar(v & 0xFF);
        v >>= 8;
    }
}

// Flipping the sign bit makes unsigned byte order the numeric order: in two bytes -1 is 7F FF, 0
// is 80 00 and 1 is 80 01. The lowest value, -32768, would become 00 00, which is the blank
// pattern; callers have to keep it out.
void encodeInt(uchar *p, int size, qint64 v)
{
    const quint64 signBit = quint64(1) << (size * 8 - 1);
    // Size 8 is handled apart because shifting a 64-bit value by 64 is undefined.
    const quint64 mask = size == 8 ? ~quint64(0) : ((quint64(1) << (size * 8)) - 1);
    writeBig(p, size, (quint64(v) & mask) ^ signBit);
}

// Undoes encodeDouble: a set top bit means a non-negative value with only that bit changed, a
// clear one a negative value with every bit inverted.
double decodeDouble(const uchar *p)
{
    quint64 raw = qFromBigEndian<quint64>(p);
    if (raw & (quint64(1) << 63))
        raw &= ~(quint64(1) << 63);
    else
        raw = ~raw;
    double d;
    std::memcpy(&d, &raw, 8);
    return d;
}

// 1.0 (3F F0 00 ..) is stored as BF F0 00 .., and -1.0 (BF F0 00 ..) as 40 0F FF ... Inverting
// negatives puts larger magnitudes first. Eight zero bytes could only come from a NaN, so no
// finite number is mistaken for a blank.
void encodeDouble(uchar *p, double d)
{
    quint64 raw;
    std::memcpy(&raw, &d, 8);
    if (raw & (quint64(1) << 63))
        raw = ~raw;
    else
        raw |= quint64(1) << 63;
    writeBig(p, 8, raw);
}


} // namespace

// Gives an empty Value for a blank field, for a timestamp out of range and for blob types. The
// types in the first switch go to decodeFieldValue before the blank check here, and only they use
// codePage.
Value decodeFixed(FieldType type, int declaredSize, const uchar *p, const CodePage *codePage)
{
    switch (type) {
    case FieldType::Long:
    case FieldType::AutoInc:
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::Number:
    case FieldType::Currency:
    case FieldType::Alpha:
    case FieldType::Short:
    case FieldType::Logical:
        return decodeFieldValue(type, declaredSize, p, codePage);
    default:
        break;
    }
    const int size = recordBytes(type, declaredSize);
    if (isBlank(p, size))
        return {};
    switch (type) {
    case FieldType::Timestamp: {
        const double ms = decodeDouble(p);
        // The bounds keep the rounding and the day number well inside their integer types; 4e14 ms
        // is about 4.6 million days.
        if (!std::isfinite(ms) || ms < 0 || ms > 4e14)
            return {};
        const qint64 total = qint64(std::llround(ms));
        // Whole days and the milliseconds left over: 172801000 is day 2 at 00:00:01.
        const QDate d = dateFromParadoxDay(total / 86400000);
        if (!d.isValid())
            return {};
        return QDateTime(d, QTime::fromMSecsSinceStartOfDay(int(total % 86400000)));
    }
    case FieldType::Bcd: return decodeBcd(p, declaredSize);
    case FieldType::Bytes: return QByteArray(reinterpret_cast<const char *>(p), size);
    default: return {};
    }
}

// p must have room for recordBytes(type, declaredSize) bytes. On false, *error is set and the
// field is left zeroed, since each case checks its value before writing.
bool encodeFixed(FieldType type, int declaredSize, const Value &value, uchar *p,
                 const CodePage *codePage, QString *error)
{
    const int size = recordBytes(type, declaredSize);
    // Clearing first makes a null value blank and pads short text and bytes with zeros.
    std::memset(p, 0, size);
    if (isNull(value))
        return true;
    switch (type) {
    case FieldType::Alpha: {
        QByteArray bytes;
        // With zeros as padding, a NUL inside the text could not be told from the end of it.
        if (value.toString().contains(QChar(0))) {
            *error = QStringLiteral("text with a NUL character cannot be stored");
            return false;
        }
        if (!codePage->encode(value.toString(), &bytes)) {
            *error = QStringLiteral("text cannot be written in code page %1").arg(codePage->number());
            return false;
        }
        // The limit counts encoded bytes: under page 932 one character can take two.
        if (bytes.size() > size) {
            *error = QStringLiteral("text of %1 characters does not fit a field of %2")
                         .arg(bytes.size())
                         .arg(size);
            return false;
        }
        std::memcpy(p, bytes.constData(), bytes.size());
        return true;
    }
    case FieldType::Short: {
        const int v = value.toInt();
        // -32768 is refused because it would encode as 00 00 and read back as blank; -32767 gives
        // 00 01. The long field below leaves out its lowest value for the same reason.
        if (v < -32767 || v > 32767) {
            *error = QStringLiteral("%1 is out of range for a short field").arg(v);
            return false;
        }
        encodeInt(p, 2, v);
        return true;
    }
    case FieldType::Long:
    case FieldType::AutoInc: {
        const qint64 v = value.toLongLong();
        if (v < -2147483647 || v > 2147483647) {
            *error = QStringLiteral("%1 is out of range for a long field").arg(v);
            return false;
        }
        encodeInt(p, 4, v);
        return true;
    }
    case FieldType::Date: {
        const QDate d = value.toDate();
        if (!d.isValid() || d.year() < 1) {
            *error = QStringLiteral("not a date");
            return false;
        }
        encodeInt(p, 4, paradoxDayFromDate(d));
        return true;
    }
    case FieldType::Time: {
        const QTime t = value.toTime();
        if (!t.isValid()) {
            *error = QStringLiteral("not a time");
            return false;
        }
        // Midnight is 0 and is stored as 80 00 00 00, so it stays distinct from no time.
        encodeInt(p, 4, t.msecsSinceStartOfDay());
        return true;
    }
    case FieldType::Timestamp: {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid()) {
            *error = QStringLiteral("not a timestamp");
            return false;
        }
        // Date and time are taken as the value shows them, without conversion to another time
        // zone. Whole milliseconds of this size are exact in a double.
        const double ms = double(paradoxDayFromDate(dt.date())) * 86400000.0
                          + dt.time().msecsSinceStartOfDay();
        encodeDouble(p, ms);
        return true;
    }
    case FieldType::Number:
    case FieldType::Currency: {
        const double d = value.toDouble();
        if (!std::isfinite(d)) {
            *error = QStringLiteral("not a finite number");
            return false;
        }
        encodeDouble(p, d);
        return true;
    }
    // False is 0x80 rather than 0, which would be a null.
    case FieldType::Logical: p[0] = value.toBool() ? 0x81 : 0x80; return true;
    case FieldType::Bcd: return encodeBcd(value.toString(), declaredSize, p, error);
    case FieldType::Bytes: {
        const QByteArray bytes = value.toByteArray();
        if (bytes.size() > size) {
            *error = QStringLiteral("%1 bytes do not fit a field of %2").arg(bytes.size()).arg(size);
            return false;
        }
        std::memcpy(p, bytes.constData(), bytes.size());
        return true;
    }
    default:
        *error = QStringLiteral("blob fields are written by the table");
        return false;
    }
}

// Byte 0: bit 7 set for a value of zero or more, bit 6 always, the field's decimals in
// the low six bits; 32 digits follow, the last `decimals` after the point. A negative
// value has its digits inverted, never byte 0 (Borland's fields/bcd.db: -1.23 is 0x42,
// -1 is 0x40). Tables written before we knew that invert byte 0 as well; bit 7 tells
// the sign either way.
//
// Borland converts through the x87's packed decimal, which holds 18 digits: where the
// field has room for more, the nibbles after them are left as they were in memory, and
// need not be digits (fields/bcd.db holds 0.9999 as 999900000000000011 and then
// 8a 00 e0 ..). Reading outward from the point stops at the first nibble that is no
// digit, and where there is such a nibble, after 18 significant digits.
QString decodeBcd(const uchar *raw, int fieldDecimals)
{
    constexpr int kPackedDigits = 18;
    const bool negative = !(raw[0] & 0x80);
    uchar nibbles[32];
    bool stray = false;
    for (int i = 0; i < 16; ++i) {
        // Digits are inverted back before the test below, so a stray nibble is recognised the same
        // way for either sign.
        const uchar b = negative ? uchar(~raw[1 + i]) : raw[1 + i];
        nibbles[2 * i] = b >> 4;
        nibbles[2 * i + 1] = b & 0x0F;
        stray = stray || nibbles[2 * i] > 9 || nibbles[2 * i + 1] > 9;
    }
    // Index of the first nibble after the decimal point: 30 for a field of 2 decimals, 0 for one
    // of 32.
    const int point = 32 - qBound(0, fieldDecimals, 32);
    int first = point;
    while (first > 0 && nibbles[first - 1] <= 9)
        --first;
    while (first < point && nibbles[first] == 0)
        ++first;
    int end = point;
    while (end < 32 && nibbles[end] <= 9)
        ++end;
    if (stray) {
        // Zeros before the first non-zero digit are not significant and do not count towards the
        // 18. Digits before the point are never cut. In a field of 32 decimals, 999900000000000011
        // followed by 8a stops the scan at index 19, after the 8, which is a digit by chance; the
        // limit brings the end back to 18.
        int lead = first;
        while (lead < end && nibbles[lead] == 0)
            ++lead;
        end = std::min(end, std::max(point, lead + kPackedDigits));
    }
    // Trailing zeros go, so 1.50 reads as 1.5, and 1.00 as 1 without a point.
    while (end > point && nibbles[end - 1] == 0)
        --end;
    QString out;
    out.reserve(36);
    if (first == point)
        out += u'0';
    for (int i = first; i < point; ++i)
        out += QChar(u'0' + nibbles[i]);
    if (end > point) {
        out += u'.';
        for (int i = point; i < end; ++i)
            out += QChar(u'0' + nibbles[i]);
    }
    // A zero with the sign bit clear reads as 0, not -0.
    if (negative && out != QLatin1String("0"))
        out.prepend(u'-');
    return out;
}

// Takes an optional sign, digits and at most one point; ".5" and "5." are accepted, "." and "1e5"
// are not. p needs 17 bytes and is written only once the number is known to fit.
bool encodeBcd(const QString &decimal, int decimals, uchar *p, QString *error)
{
    QString text = decimal.trimmed();
    bool negative = false;
    if (text.startsWith(u'-') || text.startsWith(u'+')) {
        negative = text.startsWith(u'-');
        text.remove(0, 1);
    }
    const qsizetype dot = text.indexOf(u'.');
    QString intPart = dot < 0 ? text : text.left(dot);
    QString frac = dot < 0 ? QString() : text.mid(dot + 1);
    auto digitsOnly = [](const QString &s) {
        // isDigit also accepts digits of other scripts, which the subtraction of '0' below would
        // turn into wrong nibbles.
        for (QChar c : s)
            if (!c.isDigit() || c.unicode() > '9')
                return false;
        return true;
    };
    if ((intPart.isEmpty() && frac.isEmpty()) || !digitsOnly(intPart) || !digitsOnly(frac)) {
        *error = QStringLiteral("'%1' is not a decimal number").arg(decimal);
        return false;
    }
    decimals = qBound(0, decimals, 32);
    // Only surplus zeros are dropped, never rounded away digits: with 2 decimals 1.500 is stored
    // and 1.505 is refused.
    while (frac.size() > decimals && frac.endsWith(u'0'))
        frac.chop(1);
    if (frac.size() > decimals) {
        *error = QStringLiteral("'%1' has more than %2 decimals").arg(decimal).arg(decimals);
        return false;
    }
    frac = frac.leftJustified(decimals, u'0');
    // A leading zero is no digit the field must hold: a field of 32 decimals has no
    // room before the point, and 0.5 fits it.
    while (!intPart.isEmpty() && intPart.startsWith(u'0'))
        intPart.remove(0, 1);
    if (intPart.size() > 32 - decimals) {
        *error = QStringLiteral("'%1' has more than %2 digits before the decimal point").arg(decimal).arg(32 - decimals);
        return false;
    }
    // Padding the fraction on the right and the whole on the left puts the point where decodeBcd
    // looks for it. For -1.23 with 2 decimals the digits end in 0123, and the last two bytes, 01
    // 23, are stored inverted as FE DC.
    const QString all = (intPart + frac).rightJustified(32, u'0');
    const bool zero = all.count(u'0') == 32;
    // Negative zero is stored as plain zero, so both have the same bytes.
    const bool inverted = negative && !zero;
    p[0] = uchar((inverted ? 0x00 : 0x80) | 0x40 | decimals);
    for (int i = 0; i < 16; ++i) {
        const uchar b = uchar(((all[2 * i].unicode() - '0') << 4) | (all[2 * i + 1].unicode() - '0'));
        p[1 + i] = inverted ? uchar(~b) : b;
    }
    return true;
}

} // namespace trovix::data::paradox
