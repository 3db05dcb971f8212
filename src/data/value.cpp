/*
 * Turns values handed in by callers into the stored types of a table's fields, orders stored
 * values, and reads textual field lists. coerceValue settles NULL and blank input first, then
 * hands the value to one coercer per field type. These report a misfit through fail and write *out
 * only on success, so a rejected value leaves the caller's old one in place. The error pointer may
 * be null, but coerceValue needs a real out. Comparison goes through threeWay, so its results are
 * exactly -1, 0 or 1.
 */
#include "data/value.h"

#include "common/nameorder.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace trovix::data {

namespace {

// One row of the type table. Letter lookup upper-cases its input, so letters in the table must be
// upper case to be found.
struct TypeInfo {
    FieldType type;
    char letter;
    const char *name;
};

// One table for letter, name and validity so that the three can never disagree.
constexpr TypeInfo kTypes[] = {
    {FieldType::Alpha, 'A', "alpha"},
    {FieldType::Date, 'D', "date"},
    {FieldType::Short, 'S', "short"},
    {FieldType::Long, 'I', "long"},
    {FieldType::Currency, '$', "currency"},
    {FieldType::Number, 'N', "number"},
    {FieldType::Logical, 'L', "logical"},
    {FieldType::Memo, 'M', "memo"},
    {FieldType::Blob, 'B', "blob"},
    {FieldType::FmtMemo, 'F', "formatted memo"},
    {FieldType::Ole, 'O', "ole"},
    {FieldType::Graphic, 'G', "graphic"},
    {FieldType::Time, 'T', "time"},
    {FieldType::Timestamp, '@', "timestamp"},
    {FieldType::AutoInc, '+', "autoincrement"},
    {FieldType::Bcd, '#', "bcd"},
    {FieldType::Bytes, 'Y', "bytes"},
};

// Linear search of the table. Returns a pointer into static data, or nullptr for a code that has
// no row, so callers must test the result.
const TypeInfo *typeInfo(FieldType t)
{
    for (const TypeInfo &info : kTypes) {
        if (info.type == t)
            return &info;
    }
    return nullptr;
}

// Upper-casing first lets "a40" mean the same as "A40". Signs such as '$', '@', '+' and '#' have
// no case and pass through unchanged.
const TypeInfo *typeInfoByLetter(QChar letter)
{
    const QChar upper = letter.toUpper();
    for (const TypeInfo &info : kTypes) {
        if (upper == QLatin1Char(info.letter))
            return &info;
    }
    return nullptr;
}

// Paradox keeps the most negative value of short and long fields for blank, so the
// usable range is symmetric.
constexpr qint64 kShortMax = 32767;
// Applies to autoincrement fields too, because coerceInteger uses the narrower limit for short
// fields alone.
constexpr qint64 kLongMax = 2147483647;
// A Paradox BCD field holds 32 digits in all, integer and decimal places together.
constexpr int kBcdDigits = 32;
// Limit on the declared size of both alpha and bytes fields, checked when a field list is parsed.
constexpr int kAlphaMax = 255;
// Limit on the declared size of the blob types. It bounds the part kept in the record, not the
// length of the content.
constexpr int kBlobLeaderMax = 240;

// Returns false so that a caller can store the message and leave in one statement. A null error
// means the caller does not want the text.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// QByteArray counts as text here, so numbers and dates may arrive as raw bytes. Binary fields
// never ask this question, since coerceBinary tests for QByteArray itself.
bool isStringLike(const Value &v)
{
    const int id = v.typeId();
    return id == QMetaType::QString || id == QMetaType::QByteArray || id == QMetaType::QChar;
}

// Bool is left out on purpose of the number fields: coerceInteger and coerceFloat refuse true and
// false. coerceLogical and compareValues, which do accept Bool, test for it themselves.
bool isIntegralId(int id)
{
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isFloatId(int id) { return id == QMetaType::Double || id == QMetaType::Float; }

// Users of the terminal type "12,5"; callers and files give "12.5". A single comma is
// therefore read as the decimal point, but never together with a dot, where it could
// be a thousands separator.
bool parseDecimalText(const QString &text, double *out)
{
    QString t = text.trimmed();
    if (t.contains(QLatin1Char(',')) && !t.contains(QLatin1Char('.')) && t.count(QLatin1Char(',')) == 1)
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return false;
    *out = d;
    return true;
}

QString describe(const FieldDef &def)
{
    return QStringLiteral("%1 field %2").arg(fieldTypeName(def.type), def.name);
}

// Makes the rejected input readable in an error message. Byte arrays are given by length, since
// their content may be binary or very long.
QString shown(const Value &in)
{
    if (in.typeId() == QMetaType::QByteArray)
        return QStringLiteral("%1 bytes").arg(in.toByteArray().size());
    return QLatin1Char('"') + in.toString() + QLatin1Char('"');
}

// Brings text, bytes read as UTF-8, single characters and numbers to a QString. Text is not
// trimmed, so blanks that the user typed survive. Bool, dates and other types are refused rather
// than given a text form that nobody chose.
bool coerceText(const FieldDef &def, const Value &in, Value *out, QString *error)
{
    QString text;
    const int id = in.typeId();
    if (id == QMetaType::QString)
        text = in.toString();
    else if (id == QMetaType::QByteArray)
        text = QString::fromUtf8(in.toByteArray());
    else if (id == QMetaType::QChar)
        text = QString(in.toChar());
    else if (isIntegralId(id))
        text = QString::number(in.toLongLong());
    else if (isFloatId(id))
        text = QString::number(in.toDouble(), 'g', 15);
    else
        return fail(error, QStringLiteral("%1 cannot take a %2").arg(describe(def), QString::fromLatin1(in.typeName())));
    // An empty text is stored as NULL, so these fields have one form of blank. A text of blanks
    // alone is not empty and is kept.
    if (text.isEmpty()) {
        *out = Value();
        return true;
    }
    // Only alpha fields are limited by size. For a memo, size is just the part held in the record,
    // and a size of 0 means that no length was declared. The length is counted in QString's UTF-16
    // units.
    if (def.type == FieldType::Alpha && def.size > 0 && text.size() > def.size)
        return fail(error, QStringLiteral("%1 holds at most %2 characters, got %3")
                               .arg(describe(def)).arg(def.size).arg(text.size()));
    *out = text;
    return true;
}

// Whole numbers only: a short or long field would silently lose the fraction of
// "12.5", and a nurse's entry must not change on the way to the table.
bool integerOf(const Value &in, qint64 *out)
{
    const int id = in.typeId();
    if (isIntegralId(id)) {
        // A larger unsigned value would turn negative in toLongLong and could then pass a range
        // check.
        if (id == QMetaType::ULongLong && in.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return false;
        *out = in.toLongLong();
        return true;
    }
    double d = 0;
    if (isFloatId(id))
        d = in.toDouble();
    else if (isStringLike(in)) {
        const QString text = in.toString().trimmed();
        bool ok = false;
        // Try a plain integer before going through double, which is exact only up to 2^53. Text
        // such as "12,0" or "1e3" fails here and is read below as 12 and 1000.
        const qint64 whole = text.toLongLong(&ok);
        if (ok) {
            *out = whole;
            return true;
        }
        if (!parseDecimalText(text, &d))
            return false;
    } else {
        return false;
    }
    // 12.5 fails because truncation changes it, while 12.0 passes. The bound of 9.0e18 lies below
    // 2^63, about 9.22e18, so the cast that follows cannot overflow.
    if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 9.0e18)
        return false;
    *out = qint64(d);
    return true;
}

// Works in 64 bits until the range is checked, so that 40000 for a short field is reported as
// 40000 and not as a wrapped number.
bool coerceInteger(const FieldDef &def, const Value &in, Value *out, QString *error)
{
    qint64 v = 0;
    if (!integerOf(in, &v))
        return fail(error, QStringLiteral("%1 needs a whole number, got %2").arg(describe(def), shown(in)));
    const qint64 limit = def.type == FieldType::Short ? kShortMax : kLongMax;
    // The lower bound is -limit: a short field takes -32767 but refuses -32768, the value that
    // stands for blank. After this test the cast to int loses nothing.
    if (v < -limit || v > limit)
        return fail(error, QStringLiteral("%1 takes -%2 to %2, got %3").arg(describe(def)).arg(limit).arg(v));
    *out = int(v);
    return true;
}

bool coerceFloat(const FieldDef &def, const Value &in, Value *out, QString *error)
{
    const int id = in.typeId();
    double d = 0;
    if (isIntegralId(id) || isFloatId(id))
        d = in.toDouble();
    else if (!isStringLike(in) || !parseDecimalText(in.toString(), &d))
        return fail(error, QStringLiteral("%1 needs a number, got %2").arg(describe(def), shown(in)));
    // Text has already been checked in parseDecimalText; this catches an infinity or NaN handed in
    // as a double.
    if (!std::isfinite(d))
        return fail(error, QStringLiteral("%1 needs a finite number").arg(describe(def)));
    *out = d;
    return true;
}

// Rounds a plain decimal digit string half away from zero to `decimals` places.
// Works on the digits themselves so that a typed amount is never rounded through a
// double on its way into the field.
bool normaliseBcd(const QString &input, int decimals, QString *out)
{
    QString t = input.trimmed();
    bool negative = false;
    // The sign is set aside so that rounding works on the magnitude. That is what makes it go away
    // from zero: with two decimals, -2.675 gives -2.68 just as 2.675 gives 2.68.
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.front() == QLatin1Char('-');
        t.remove(0, 1);
    }
    // Same comma rule as parseDecimalText. With a dot present the comma stays, and the digit check
    // below rejects it.
    if (!t.contains(QLatin1Char('.')) && t.count(QLatin1Char(',')) == 1)
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    QString whole = dot < 0 ? t : t.left(dot);
    QString frac = dot < 0 ? QString() : t.mid(dot + 1);
    // Either side of the point may be missing, as in ".5" or "5.", but not both.
    if (whole.isEmpty() && frac.isEmpty())
        return false;
    // Rejects a second point, an inner sign, blanks and exponents such as "1e5". isDigit is also
    // true for digits of other scripts, so the comparison with '9' narrows it to 0 to 9, which the
    // arithmetic on character codes below relies on.
    for (const QString *part : {&whole, &frac}) {
        for (QChar c : *part) {
            if (!c.isDigit() || c.unicode() > '9')
                return false;
        }
    }
    // The first dropped digit alone decides: with two decimals, 2.675 rounds up on its 5 and
    // 2.6749 rounds down on its 4. This must be read before the next line cuts the fraction.
    bool roundUp = frac.size() > decimals && frac.at(decimals) >= QLatin1Char('5');
    frac = frac.left(decimals).leftJustified(decimals, QLatin1Char('0'));
    // Joined without the point, so that a carry runs from the decimals into the whole part. Since
    // frac now has exactly `decimals` digits, the point can be put back by counting from the
    // right.
    QString digits = whole + frac;
    // Adds one at the last place, turning each 9 into 0 until a smaller digit takes the carry.
    // "9.995" with two decimals gives "999", which becomes "000" with the carry still open.
    for (qsizetype i = digits.size() - 1; roundUp && i >= 0; --i) {
        if (digits[i] == QLatin1Char('9')) {
            digits[i] = QLatin1Char('0');
        } else {
            digits[i] = QChar(digits[i].unicode() + 1);
            roundUp = false;
        }
    }
    // The carry ran off the front, so the number gains a digit: "000" becomes "1000", which is
    // split below into "10" and "00".
    if (roundUp)
        digits.prepend(QLatin1Char('1'));
    whole = digits.left(digits.size() - decimals);
    frac = digits.right(decimals);
    // "007" becomes "7", and "000" keeps one zero. Stripping comes before the digit count so that
    // leading zeros do not use up the field's capacity.
    while (whole.size() > 1 && whole.front() == QLatin1Char('0'))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    // A lone zero before the point takes no digit. With two decimals, 30 whole digits fit and 31
    // do not. Counting after rounding includes a digit gained by the carry.
    const int significant = (whole == QLatin1String("0") ? 0 : int(whole.size())) + decimals;
    if (significant > kBcdDigits)
        return false;
    // Tested after rounding, so that "-0.001" with two decimals is stored as "0.00" and not as
    // "-0.00".
    const bool zero = std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c == QLatin1Char('0'); });
    QString result = (negative && !zero) ? QStringLiteral("-") : QString();
    result += whole;
    if (decimals > 0)
        result += QLatin1Char('.') + frac;
    *out = result;
    return true;
}

// Brings each accepted kind to a plain decimal text and leaves rounding and the digit limit to
// normaliseBcd. A value of another type leaves text empty and is refused below.
bool coerceBcd(const FieldDef &def, const Value &in, Value *out, QString *error)
{
    const int id = in.typeId();
    QString text;
    if (isIntegralId(id)) {
        text = QString::number(in.toLongLong());
    } else if (isFloatId(id)) {
        const double d = in.toDouble();
        if (!std::isfinite(d))
            return fail(error, QStringLiteral("%1 needs a finite number").arg(describe(def)));
        // Fifteen significant digits are what a double carries; printing more would
        // round on binary noise (2.675 is stored as 2.67499...).
        const int wholeDigits = std::fabs(d) >= 1 ? int(std::floor(std::log10(std::fabs(d)))) + 1 : 1;
        text = QString::number(d, 'f', qBound(0, 15 - wholeDigits, 30));
    } else if (isStringLike(in)) {
        text = in.toString();
    }
    QString normal;
    if (text.isEmpty() || !normaliseBcd(text, def.size, &normal))
        return fail(error, QStringLiteral("%1 needs a number of at most %2 digits with %3 decimals, got %4")
                               .arg(describe(def)).arg(kBcdDigits).arg(def.size).arg(shown(in)));
    *out = normal;
    return true;
}

// An integer counts as true unless it is 0. Text must be T, True, F or False in any case, so the
// text "1" is refused although the integer 1 is accepted.
bool coerceLogical(const FieldDef &def, const Value &in, Value *out, QString *error)
{
    const int id = in.typeId();
    if (id == QMetaType::Bool) {
        *out = in.toBool();
        return true;
    }
    if (isIntegralId(id)) {
        *out = in.toLongLong() != 0;
        return true;
    }
    if (isStringLike(in)) {
        const QString t = in.toString().trimmed();
        if (t.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0
            || t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
            *out = true;
            return true;
        }
        if (t.compare(QLatin1String("F"), Qt::CaseInsensitive) == 0
            || t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
            *out = false;
            return true;
        }
    }
    return fail(error, QStringLiteral("%1 needs True or False, got %2").arg(describe(def), shown(in)));
}

QDate parseDate(const QString &text)
{
    const QString t = text.trimmed();
    // 'd' and 'M' also read two digits with a leading zero, so this one format takes
    // both "05.03.2013" and "5.3.2013".
    QDate d = QDate::fromString(t, QStringLiteral("d.M.yyyy"));
    // ISO text such as "2013-03-05" does not match the dotted format, so the order of the two
    // attempts creates no ambiguity. If both fail, the result is an invalid date, which callers
    // must test.
    if (!d.isValid())
        d = QDate::fromString(t, Qt::ISODate);
    return d;
}

QTime parseTime(const QString &text)
{
    const QString t = text.trimmed();
    // Tried from the longest format to the shortest. Each must match the whole text, so "14:30" is
    // only accepted by the last one.
    for (const char *format : {"H:mm:ss.zzz", "H:mm:ss", "H:mm"}) {
        const QTime time = QTime::fromString(t, QLatin1String(format));
        if (time.isValid())
            return time;
    }
    return QTime();
}

QDateTime parseTimestamp(const QString &text)
{
    const QString t = text.trimmed();
    // The blank is looked for first and the ISO 'T' only without one, so "5.3.2013 14:30" and
    // "2013-03-05T14:30" both split into date and time.
    qsizetype split = t.indexOf(QLatin1Char(' '));
    if (split < 0)
        split = t.indexOf(QLatin1Char('T'));
    const QDate date = parseDate(split < 0 ? t : t.left(split));
    if (!date.isValid())
        return QDateTime();
    // A date alone means midnight. Text after the separator that is no time makes the whole value
    // invalid instead of silently falling back to midnight.
    if (split < 0)
        return QDateTime(date, QTime(0, 0));
    const QTime time = parseTime(t.mid(split + 1));
    return time.isValid() ? QDateTime(date, time) : QDateTime();
}

// A timestamp is accepted and loses its time of day; text goes through parseDate. Any other type
// leaves d invalid and is refused by the one check at the end.
bool coerceDate(const FieldDef &def, const Value &in, Value *out, QString *error)
{
    QDate d;
    const int id = in.typeId();
    if (id == QMetaType::QDate)
        d = in.toDate();
    else if (id == QMetaType::QDateTime)
        d = in.toDateTime().date();
    else if (isStringLike(in))
        d = parseDate(in.toString());
    if (!d.isValid())
        return fail(error, QStringLiteral("%1 needs a date, got %2").arg(describe(def), shown(in)));
    *out = d;
    return true;
}

// Mirrors coerceDate: a timestamp gives up its date, and text goes through parseTime.
bool coerceTime(const FieldDef &def, const Value &in, Value *out, QString *error)
{
    QTime t;
    const int id = in.typeId();
    if (id == QMetaType::QTime)
        t = in.toTime();
    else if (id == QMetaType::QDateTime)
        t = in.toDateTime().time();
    else if (isStringLike(in))
        t = parseTime(in.toString());
    if (!t.isValid())
        return fail(error, QStringLiteral("%1 needs a time of day, got %2").arg(describe(def), shown(in)));
    *out = t;
    return true;
}

bool coerceTimestamp(const FieldDef &def, const Value &in, Value *out, QString *error)
{
    QDateTime dt;
    const int id = in.typeId();
    if (id == QMetaType::QDateTime) {
        const QDateTime given = in.toDateTime();
        // The wall-clock reading is what the other program wrote and shows; moving it
        // into local time would shift every entry made in another zone.
        if (given.isValid())
            dt = QDateTime(given.date(), given.time());
    } else if (id == QMetaType::QDate) {
        dt = QDateTime(in.toDate(), QTime(0, 0));
    } else if (isStringLike(in)) {
        dt = parseTimestamp(in.toString());
    }
    if (!dt.isValid())
        return fail(error, QStringLiteral("%1 needs a date and time, got %2").arg(describe(def), shown(in)));
    *out = dt;
    return true;
}

// Text is refused rather than encoded, since no encoding is given. An empty array is stored as
// NULL, as empty text is in coerceText.
bool coerceBinary(const FieldDef &def, const Value &in, Value *out, QString *error)
{
    if (in.typeId() != QMetaType::QByteArray)
        return fail(error, QStringLiteral("%1 takes bytes, got a %2").arg(describe(def), QString::fromLatin1(in.typeName())));
    const QByteArray bytes = in.toByteArray();
    if (bytes.isEmpty()) {
        *out = Value();
        return true;
    }
    // Only bytes fields are limited by size. For blob types it describes the part in the record,
    // and 0 means that no limit was declared.
    if (def.type == FieldType::Bytes && def.size > 0 && bytes.size() > def.size)
        return fail(error, QStringLiteral("%1 holds at most %2 bytes, got %3")
                               .arg(describe(def)).arg(def.size).arg(bytes.size()));
    *out = bytes;
    return true;
}

bool isBlankText(const Value &in)
{
    return isStringLike(in) && in.toString().trimmed().isEmpty();
}

// Needs nothing but operator<, so it serves numbers, dates and times alike. Comparing a result
// with 0 also reduces it to -1, 0 or 1.
template <typename T>
int threeWay(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Reads the value inside the QVariant without a copy or conversion. T must be exactly the type
// that typeId reports, because nothing checks the cast, and the reference lives no longer than v.
template <typename T>
const T &stored(const Value &v)
{
    return *static_cast<const T *>(v.constData());
}

int compareDateTimes(const QDateTime &a, const QDateTime &b)
{
    // By wall clock, as stored: comparing through UTC would cost a zone look-up per
    // call and order the repeated hour of a DST change by offset.
    if (const int c = threeWay(a.date(), b.date()))
        return c;
    return threeWay(a.time(), b.time());
}

// memcmp compares bytes as unsigned, so 0x80 sorts after 0x7F. When the common part is equal the
// shorter array comes first: "ab" before "abc".
int compareBytes(const QByteArray &a, const QByteArray &b)
{
    const int c = std::memcmp(a.constData(), b.constData(), size_t(qMin(a.size(), b.size())));
    if (c != 0)
        return c < 0 ? -1 : 1;
    return threeWay(a.size(), b.size());
}

} // namespace

// FieldType has a fixed underlying type, so casting any quint8 is well defined even when no
// enumerator has that number.
bool isKnownFieldType(quint8 code)
{
    return typeInfo(FieldType(code)) != nullptr;
}

bool isBlobType(FieldType t)
{
    return t == FieldType::Memo || t == FieldType::FmtMemo || t == FieldType::Blob || t == FieldType::Ole
        || t == FieldType::Graphic;
}

bool isTextType(FieldType t)
{
    return t == FieldType::Alpha || t == FieldType::Memo || t == FieldType::FmtMemo;
}

bool isIntegerType(FieldType t)
{
    return t == FieldType::Short || t == FieldType::Long || t == FieldType::AutoInc;
}

bool isFloatType(FieldType t)
{
    return t == FieldType::Number || t == FieldType::Currency;
}

QString fieldTypeLetter(FieldType t)
{
    const TypeInfo *info = typeInfo(t);
    return info ? QString(QLatin1Char(info->letter)) : QStringLiteral("?");
}

QString fieldTypeName(FieldType t)
{
    const TypeInfo *info = typeInfo(t);
    return info ? QString::fromLatin1(info->name) : QStringLiteral("unknown");
}

namespace {

// Reads the part after the colon, a letter and an optional size, such as "A40". def may be partly
// filled on failure, so the caller must drop it. Every failure sets *why, and parseFieldList
// relies on that instead of on the return value.
bool parseFieldType(const QString &text, FieldDef *def, QString *why)
{
    const TypeInfo *info = text.isEmpty() ? nullptr : typeInfoByLetter(text.front());
    if (!info) {
        *why = QStringLiteral("unknown type");
        return false;
    }
    def->type = info->type;
    const QString sizeText = text.mid(1);
    bool ok = true;
    // -1 marks a missing size and so keeps "N" apart from "N0", which is refused because number
    // fields take no size. A typed negative size is rejected just below, so it cannot pass for the
    // marker.
    const int size = sizeText.isEmpty() ? -1 : sizeText.toInt(&ok);
    if (!ok || (!sizeText.isEmpty() && size < 0)) {
        *why = QStringLiteral("bad size");
        return false;
    }
    const FieldType t = info->type;
    if (t == FieldType::Alpha || t == FieldType::Bytes) {
        // A missing size becomes 0, which the coercers treat as no declared length.
        def->size = qMax(size, 0);
        if (def->size > kAlphaMax) {
            *why = QStringLiteral("size above %1").arg(kAlphaMax);
            return false;
        }
    } else if (isBlobType(t)) {
        def->size = qMax(size, 0);
        if (def->size > kBlobLeaderMax) {
            *why = QStringLiteral("size above %1").arg(kBlobLeaderMax);
            return false;
        }
    } else if (t == FieldType::Bcd) {
        // "#" alone means two decimals, while "#0" asks for none.
        def->size = size < 0 ? 2 : size;
        if (def->size > kBcdDigits) {
            *why = QStringLiteral("more than %1 decimals").arg(kBcdDigits);
            return false;
        }
    } else if (size >= 0) {
        *why = QStringLiteral("%1 fields take no size").arg(fieldTypeName(t));
        return false;
    }
    return true;
}

} // namespace

// Fields are collected locally and handed over only when every item is good, so a bad item leaves
// *out untouched. out may be null when the caller just wants the check. An empty text yields one
// empty item and fails.
bool parseFieldList(const QString &text, FieldList *out, QString *error)
{
    FieldList fields;
    const QStringList items = text.split(QLatin1Char(','));
    for (const QString &raw : items) {
        const QString item = raw.trimmed();
        // The last colon separates name and type, so a name may itself contain colons. It cannot
        // contain a comma, which has already split the list.
        const qsizetype colon = item.lastIndexOf(QLatin1Char(':'));
        FieldDef def;
        def.name = colon < 0 ? QString() : item.left(colon).trimmed();
        QString why;
        if (colon < 0 || def.name.isEmpty())
            why = QStringLiteral("expected NAME:TYPE");
        else if (indexOfField(fields, def.name) >= 0)
            why = QStringLiteral("field named twice");
        if (why.isEmpty())
            parseFieldType(item.mid(colon + 1).trimmed(), &def, &why);
        if (!why.isEmpty())
            return fail(error, QStringLiteral("field list item \"%1\": %2").arg(item, why));
        fields.append(def);
    }
    if (out)
        *out = fields;
    return true;
}

bool coerceValue(const FieldDef &def, const Value &in, Value *out, QString *error)
{
    if (!in.isValid()) {
        *out = Value();
        return true;
    }
    // Text types go before the blank test, because a text of blanks is a real value for them and
    // would otherwise become NULL.
    if (isTextType(def.type))
        return coerceText(def, in, out, error);
    // Binary types are excluded because bytes count as string-like: an array holding just
    // whitespace bytes is content there, not an empty entry.
    if (def.type != FieldType::Blob && def.type != FieldType::Ole && def.type != FieldType::Graphic
        && def.type != FieldType::Bytes && isBlankText(in)) {
        // An empty entry in a number or date box means "no value", as in the other
        // program's forms; it must not become 0 or fail.
        *out = Value();
        return true;
    }
    switch (def.type) {
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoInc:
        return coerceInteger(def, in, out, error);
    case FieldType::Number:
    case FieldType::Currency:
        return coerceFloat(def, in, out, error);
    case FieldType::Bcd:
        return coerceBcd(def, in, out, error);
    case FieldType::Logical:
        return coerceLogical(def, in, out, error);
    case FieldType::Date:
        return coerceDate(def, in, out, error);
    case FieldType::Time:
        return coerceTime(def, in, out, error);
    case FieldType::Timestamp:
        return coerceTimestamp(def, in, out, error);
    case FieldType::Blob:
    case FieldType::Ole:
    case FieldType::Graphic:
    case FieldType::Bytes:
        return coerceBinary(def, in, out, error);
    // Reached for a type code without a table row, which a FieldDef can hold because the enum
    // accepts any byte.
    default:
        return fail(error, QStringLiteral("field %1 has an unknown type").arg(def.name));
    }
}

int compareValues(const Value &a, const Value &b, CompareOptions options)
{
    // false sorts before true, so NULL comes first and two NULLs are equal. Settling this here
    // means the code below sees only valid values.
    if (!a.isValid() || !b.isValid())
        return threeWay(a.isValid(), b.isValid());
    const int ta = a.typeId();
    const int tb = b.typeId();
    // Sorting a view compares millions of pairs of one type; read them in place
    // rather than through QVariant's converting getters.
    if (ta == tb) {
        switch (ta) {
        case QMetaType::QString: {
            // Name order takes precedence: caseInsensitive has no effect when both options are
            // set.
            if (options.nameOrder)
                return threeWay(compareNames(stored<QString>(a), stored<QString>(b)), 0);
            const Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
            return threeWay(QString::compare(stored<QString>(a), stored<QString>(b), cs), 0);
        }
        case QMetaType::Int: return threeWay(stored<int>(a), stored<int>(b));
        case QMetaType::Double: return threeWay(stored<double>(a), stored<double>(b));
        case QMetaType::Bool: return threeWay(stored<bool>(a), stored<bool>(b));
        case QMetaType::QDate: return threeWay(stored<QDate>(a), stored<QDate>(b));
        case QMetaType::QTime: return threeWay(stored<QTime>(a), stored<QTime>(b));
        case QMetaType::QDateTime: return compareDateTimes(stored<QDateTime>(a), stored<QDateTime>(b));
        case QMetaType::QByteArray: return compareBytes(stored<QByteArray>(a), stored<QByteArray>(b));
        default: break;
        }
    }
    // Bool counts as 0 or 1 beside integers. Integer types without a case in the switch above also
    // arrive here, even when both sides have the same type.
    const bool intA = isIntegralId(ta) || ta == QMetaType::Bool;
    const bool intB = isIntegralId(tb) || tb == QMetaType::Bool;
    if (intA && intB)
        return threeWay(a.toLongLong(), b.toLongLong());
    if ((intA || isFloatId(ta)) && (intB || isFloatId(tb)))
        return threeWay(a.toDouble(), b.toDouble());
    const bool stampA = ta == QMetaType::QDateTime || ta == QMetaType::QDate;
    const bool stampB = tb == QMetaType::QDateTime || tb == QMetaType::QDate;
    // A plain date converts to the start of its day, so it sorts before later times on that day.
    if (stampA && stampB)
        return compareDateTimes(a.toDateTime(), b.toDateTime());
    // Values of different kinds only meet when a caller mixes up fields; any fixed
    // order will do as long as sorting stays consistent.
    if (ta != tb)
        return threeWay(ta, tb);
    return threeWay(a.toString(), b.toString());
}

// The first differing field decides. If all shared fields are equal, the shorter record comes
// first, so a key made of leading fields sorts before the full records that begin with it. The
// same options apply to every field.
int compareRecords(const Record &a, const Record &b, CompareOptions options)
{
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (const int c = compareValues(a.at(i), b.at(i), options))
            return c;
    }
    return threeWay(a.size(), b.size());
}

// Returns the position of the first match, or -1. parseFieldList calls this on the fields read so
// far, which is why "Name" and "NAME" in one list count as the same field.
int indexOfField(const FieldList &fields, QStringView name)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (name.compare(fields.at(i).name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

} // namespace trovix::data
