#pragma once

#include "data/value.h"

#include <QDate>

#include <array>

namespace trovix::data::paradox {

// A single-byte code page as the table header names it: decodes every byte, and
// encodes only what the page can hold (no silent '?').
class CodePage {
public:
    // 1252, 850, 437 and the other pages Paradox tables are written in; nullptr for
    // a page this machine cannot map.
    static const CodePage *get(int codePage);
    int number() const { return m_number; }
    QString decode(const char *bytes, qsizetype length) const;
    bool encode(QStringView text, QByteArray *out) const;

private:
    explicit CodePage(int number) : m_number(number) {}
    int m_number;
    QByteArray m_multibyteName;              // East Asian pages go through the converter
    std::array<char16_t, 256> m_toUnicode{};
};

// The code page a table is written in: from the header (version 4 on), else from its
// sort order name or number.
int codePageForSortOrder(const QByteArray &sortOrderId, quint8 sortOrder);

// Whether a field's bytes are all zero: a blank (NULL) field.
bool isBlank(const uchar *p, int size);

// Bytes a field takes in a record.
int recordBytes(FieldType type, int declaredSize);

// Paradox stores numbers big-endian with the sign bit flipped (negative floats
// inverted) so that a record of zeros is all blanks and byte order is sort order.
// These decode and encode the fixed-size types; blob fields are handled by the table.
Value decodeFixed(FieldType type, int declaredSize, const uchar *p, const CodePage *codePage);
// Writes `value` (already of the stored type, or NULL) into `size` bytes at p.
bool encodeFixed(FieldType type, int declaredSize, const Value &value, uchar *p,
                 const CodePage *codePage, QString *error);

// Days: Paradox counts 1 January of year 1 as day 1.
inline qint64 paradoxDayFromDate(const QDate &d) { return d.toJulianDay() - 1721425; }
inline QDate dateFromParadoxDay(qint64 day) { return QDate::fromJulianDay(day + 1721425); }

// BCD fields: 17 bytes, sign in the first byte, 32 digits after it; the decimals are
// the field's.
QString decodeBcd(const uchar *p, int decimals);
bool encodeBcd(const QString &decimal, int decimals, uchar *p, QString *error);

} // namespace trovix::data::paradox
