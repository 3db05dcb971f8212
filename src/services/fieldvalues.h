#pragma once

#include "data/dataset.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <optional>

namespace trovix::services {

// Reading the main program's fields without trusting their type: the same field is a
// date in one installation and a date text in another, a flag is a logical or "T".

inline QString textOf(const data::Value &v)
{
    return data::isNull(v) ? QString() : v.toString().trimmed();
}

inline QString textOf(const data::Dataset &table, QStringView field)
{
    return table.hasField(field) ? textOf(table.value(field)) : QString();
}

// A whole number; nothing when the field is blank; `bad` set when it holds something
// that is not a number.
inline std::optional<int> intOf(const data::Value &v, bool *bad = nullptr)
{
    if (bad)
        *bad = false;
    if (data::isNull(v))
        return std::nullopt;
    if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
        return int(v.toLongLong());
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        if (d != double(qint64(d))) {
            if (bad)
                *bad = true;
            return std::nullopt;
        }
        return int(d);
    }
    const QString t = v.toString().trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const int n = t.toInt(&ok);
    if (!ok) {
        if (bad)
            *bad = true;
        return std::nullopt;
    }
    return n;
}

inline QDate dateOf(const data::Value &v)
{
    if (data::isNull(v))
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    const QString t = v.toString().trimmed();
    QDate d = QDate::fromString(t.left(10), QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("d.M.yyyy"));
    if (!d.isValid())
        d = QDate::fromString(t.left(10), Qt::ISODate);
    return d;
}

struct TimeValue {
    QTime time;          // valid when the field holds a time
    bool blank = true;   // nothing in the field
    bool bad() const { return !blank && !time.isValid(); }
};

// A time field, a timestamp or a text "hh:mm" / "hh:mm:ss"; a text such as "25:00" is bad.
inline TimeValue timeOf(const data::Value &v)
{
    TimeValue out;
    if (data::isNull(v))
        return out;
    if (v.typeId() == QMetaType::QTime) {
        out.blank = false;
        out.time = v.toTime();
        return out;
    }
    if (v.typeId() == QMetaType::QDateTime) {
        out.blank = false;
        out.time = v.toDateTime().time();
        return out;
    }
    const QString t = v.toString().trimmed();
    if (t.isEmpty())
        return out;
    out.blank = false;
    for (const char *format : {"hh:mm:ss", "h:mm:ss", "hh:mm", "h:mm"}) {
        const QTime time = QTime::fromString(t, QLatin1String(format));
        if (time.isValid()) {
            out.time = time;
            break;
        }
    }
    return out;
}

// A logical field, or a text flag "T" / "True".
inline bool flagOf(const data::Value &v)
{
    if (data::isNull(v))
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString t = v.toString().trimmed();
    return t.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0
           || t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

inline bool flagOf(const data::Dataset &table, QStringView field)
{
    return table.hasField(field) && flagOf(table.value(field));
}

// "dd.MM.yyyy": how dates are written in filter expressions.
inline QString filterDate(const QDate &day)
{
    return QLatin1Char('\'') + day.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char('\'');
}

} // namespace trovix::services
