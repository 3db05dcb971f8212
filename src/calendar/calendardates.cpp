/*
 * Converts between stored table values, dates and German month names for the rest of the calendar.
 * Input that does not fit yields an empty text, an invalid date or 0 instead of an error, so
 * callers test the result.
 */
#include "calendar/calendardates.h"

#include <array>

namespace trovix::calendar {

namespace {

const std::array<QString, 12> &monthNames()
{
    static const std::array<QString, 12> names = {
        QStringLiteral("Januar"),    QStringLiteral("Februar"), QStringLiteral("März"),     QStringLiteral("April"),
        QStringLiteral("Mai"),       QStringLiteral("Juni"),    QStringLiteral("Juli"),     QStringLiteral("August"),
        QStringLiteral("September"), QStringLiteral("Oktober"), QStringLiteral("November"), QStringLiteral("Dezember")};
    return names;
}

// Lower case comes first so that a capital "Ä" is replaced too: "MÄRZ" and "Maerz" both become
// "maerz".
QString folded(const QString &name)
{
    QString s = name.trimmed().toLower();
    s.replace(QStringLiteral("ä"), QStringLiteral("ae"));
    return s;
}

} // namespace

QString dateText(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

QDate dateOfValue(const data::Value &value)
{
    if (data::isNull(value))
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate();
    case QMetaType::QDateTime:
        return value.toDateTime().date();
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        // The strict form is tried first; "3.5.2024" fails it and is taken by the second.
        for (const char *format : {"dd.MM.yyyy", "d.M.yyyy"}) {
            const QDate d = QDate::fromString(text, QLatin1String(format));
            if (d.isValid())
                return d;
        }
        return {};
    }
    default:
        return {};
    }
}

QString textOfValue(const data::Value &value)
{
    return data::isNull(value) ? QString() : value.toString();
}

QString germanMonthName(int month)
{
    return month >= 1 && month <= 12 ? monthNames()[size_t(month - 1)] : QString();
}

// Compares whole names after folding both sides, so " maerz " gives 3 while "Jan" gives 0.
int monthOfName(const QString &name)
{
    const QString wanted = folded(name);
    if (wanted.isEmpty())
        return 0;
    for (int m = 1; m <= 12; ++m) {
        if (folded(monthNames()[size_t(m - 1)]) == wanted)
            return m;
    }
    return 0;
}

bool isSaturdayOrSunday(const QDate &date)
{
    // Qt counts Monday as 1, so 6 and 7 are the weekend.
    return date.isValid() && date.dayOfWeek() >= 6;
}

} // namespace trovix::calendar
