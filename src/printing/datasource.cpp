/*
 * Looks up row values by name and turns them into printed text. Row passes a lookup on to its
 * source, and both sources answer an index out of range with an invalid QVariant, which
 * printedText turns into an empty string, so nothing needs to be checked on the way.
 */
#include "printing/datasource.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace trovix::printing {

QVariant RowList::value(int row, const QString &name) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    // QHash gives a default, invalid QVariant for an unknown name.
    return m_rows.at(row).value(name);
}

QVariant RowCallback::value(int row, const QString &name) const
{
    if (row < 0 || row >= m_count || !m_reader)
        return {};
    return m_reader(row, name);
}

QVariant Row::value(const QString &name) const
{
    return isValid() ? m_source->value(m_index, name) : QVariant();
}

QString Row::text(const QString &name) const
{
    return printedText(value(name));
}

QString printedText(const QVariant &value)
{
    // A null QVariant can still have a type; without this check a null integer would print as "0".
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("hh:mm"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm"));
    default:
        return value.toString();
    }
}

} // namespace trovix::printing
