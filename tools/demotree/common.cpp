/*
 * Shared helpers of the demo tree builders: they compose field lists, turn empty text and invalid
 * dates into empty Values, and report errors through an optional string.
 */
#include "demotree/common.h"

#include <QDir>

namespace trovix::demo {

using data::Value;

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

QDate resolvedToday(const DemoTreeOptions &options)
{
    return options.today.isValid() ? options.today : QDate::currentDate();
}

// Both ends are included: prefix KZ from 1 to 3 with type L gives "KZ1:L,KZ2:L,KZ3:L". If from is
// greater than to, the result is an empty string.
QString numbered(const QString &prefix, int from, int to, const QString &type)
{
    QStringList parts;
    for (int i = from; i <= to; ++i)
        parts << QStringLiteral("%1%2:%3").arg(prefix).arg(i).arg(type);
    return parts.join(QLatin1Char(','));
}

QString joinFields(const QStringList &parts)
{
    return parts.join(QLatin1Char(','));
}

bool ensureFolder(const QString &folder, QString *error)
{
    if (QDir().mkpath(folder))
        return true;
    return fail(error, QStringLiteral("cannot create the folder %1").arg(folder));
}

Value text(const char *value)
{
    const QString s = QString::fromUtf8(value);
    return s.isEmpty() ? Value() : Value(s);
}

Value date(const QDate &d)
{
    return d.isValid() ? Value(d) : Value();
}

// The month must be 1 to 12, because it indexes the array directly: 3 reads entry 2, "März".
QString monthName(int month)
{
    static const char *const names[] = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                                        "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
    return QString::fromUtf8(names[month - 1]);
}

} // namespace trovix::demo
