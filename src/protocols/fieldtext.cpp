/*
 * Turns what is typed on a page into field values and stored values back into page text.
 * parseEntry chooses the reading by field type, handing times to parseMaskedTime and decimals to
 * parseDecimal, and returns a ParsedEntry whose default state means the text was refused.
 * displayText goes the other way and chooses by the type held in the value, with numbers passing
 * through germanNumber.
 */
#include "protocols/fieldtext.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include <cmath>

namespace trovix::protocols {

QString germanNumber(double value, int decimals)
{
    QString out;
    if (decimals >= 0) {
        out = QString::number(value, 'f', decimals);
    } else {
        out = QString::number(value, 'f', 6);
        // The six decimals guarantee a point that stops the stripping, so 100 goes from
        // "100.000000" to "100." to "100" and keeps its own zeros, while 2.5 ends as "2.5".
        while (out.endsWith(QLatin1Char('0')))
            out.chop(1);
        if (out.endsWith(QLatin1Char('.')))
            out.chop(1);
    }
    // A "-0" left over from rounding loses its sign.
    if (out == QLatin1String("-0"))
        out = QStringLiteral("0");
    return out.replace(QLatin1Char('.'), QLatin1Char(','));
}

namespace {

// A blank is also valid, so a caller can tell a field to be emptied from a text that was refused.
ParsedEntry blankEntry()
{
    ParsedEntry e;
    e.valid = true;
    e.blank = true;
    return e;
}

ParsedEntry entryOf(const data::Value &value)
{
    ParsedEntry e;
    e.valid = true;
    e.value = value;
    return e;
}

std::optional<double> parseDecimal(QString text)
{
    text = text.trimmed();
    // A comma is the decimal mark at this terminal; a point may come from an external
    // keyboard. Both at once would be a thousands separator: not a value we accept.
    if (text.contains(QLatin1Char(',')) && text.contains(QLatin1Char('.')))
        return std::nullopt;
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    static const QRegularExpression number(QStringLiteral("^[-+]?([0-9]+([.][0-9]*)?|[.][0-9]+)$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

} // namespace

ParsedEntry parseMaskedTime(const QString &text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char('_'), QLatin1Char(' '));
    // remove() changes t itself and takes the colon out, which is why the match below starts again
    // from text.
    if (t.remove(QLatin1Char(':')).trimmed().isEmpty())
        return blankEntry();
    // Blanks may stand on either side of the hour, so "_8:30" and "8_:30" both give 08:30. "12:3_"
    // fails because the minutes need two digits.
    static const QRegularExpression masked(QStringLiteral("^\\s*([0-9]{1,2})\\s*:([0-9]{2})$"));
    const QRegularExpressionMatch m = masked.match(text.trimmed().replace(QLatin1Char('_'), QLatin1Char(' ')));
    if (!m.hasMatch())
        return {};
    const QTime time(m.captured(1).toInt(), m.captured(2).toInt());
    // The pattern checks digits only; "25:10" matches it and is refused here.
    if (!time.isValid())
        return {};
    return entryOf(time);
}

ParsedEntry parseEntry(data::FieldType type, const QString &text)
{
    using data::FieldType;
    if (type == FieldType::Time)
        return parseMaskedTime(text);
    const QString t = text.trimmed();
    if (t.isEmpty())
        return blankEntry();
    switch (type) {
    case FieldType::Number:
    case FieldType::Currency:
    case FieldType::Bcd: {
        const std::optional<double> d = parseDecimal(t);
        return d ? entryOf(*d) : ParsedEntry{};
    }
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoInc: {
        bool ok = false;
        const qlonglong n = t.toLongLong(&ok);
        if (!ok)
            return {};
        // The range is the same on both sides of zero, so -32768 is refused for a Short. The check
        // also keeps int(n) from overflowing.
        const qlonglong limit = type == FieldType::Short ? 32767 : 2147483647;
        if (n > limit || n < -limit)
            return {};
        return entryOf(int(n));
    }
    case FieldType::Date: {
        const QDate d = QDate::fromString(t, QStringLiteral("d.M.yyyy"));
        return d.isValid() ? entryOf(d) : ParsedEntry{};
    }
    case FieldType::Logical: {
        if (t.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0 || t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return entryOf(true);
        if (t.compare(QLatin1String("F"), Qt::CaseInsensitive) == 0 || t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return entryOf(false);
        return {};
    }
    default:
        // Other types keep the text untrimmed, so blanks around it are stored; a text of blanks
        // alone was already taken as blank above.
        return entryOf(text);
    }
}

QString displayText(const data::Value &value)
{
    if (data::isNull(value))
        return {};
    switch (value.typeId()) {
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("hh:mm"));
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm"));
    case QMetaType::Double:
        return germanNumber(value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("T") : QStringLiteral("F");
    default:
        return value.toString();
    }
}

} // namespace trovix::protocols
