/*
 * Turns the settings and a day into the path of the protocol file. The name comes from the fixed
 * name or the expanded pattern, then is joined to the folder with forward slashes. It is all
 * string work: the disk is not asked, so the path may name no file.
 */
#include "nursecall/protocolname.h"

namespace trovix::nursecall {

namespace {

void replaceFirst(QString &text, QLatin1StringView placeholder, const QString &by)
{
    const qsizetype at = text.indexOf(placeholder, 0, Qt::CaseInsensitive);
    if (at >= 0)
        text.replace(at, placeholder.size(), by);
}

} // namespace

QString expandNamePattern(const QString &pattern, const QDate &day)
{
    // On 5 March 2013 "%yy%%mm%%tt%" becomes "%yy%%mm%05", then "%yy%0305", then "130305".
    // Inserted digits cannot form a new placeholder for the later steps.
    QString name = pattern;
    replaceFirst(name, QLatin1StringView("%tt%"), QStringLiteral("%1").arg(day.day(), 2, 10, QChar(u'0')));
    replaceFirst(name, QLatin1StringView("%mm%"), QStringLiteral("%1").arg(day.month(), 2, 10, QChar(u'0')));
    const QString year = QStringLiteral("%1").arg(day.year(), 4, 10, QChar(u'0'));
    replaceFirst(name, QLatin1StringView("%yyyy%"), year);
    replaceFirst(name, QLatin1StringView("%yy%"), year.right(2));
    return name;
}

QString protocolFileName(const NurseCallSettings &settings, const QDate &day)
{
    if (settings.fileUse == 0)
        return settings.fixedName;
    const QString stem = expandNamePattern(settings.pattern, day);
    return settings.extension.isEmpty() ? stem : stem + u'.' + settings.extension;
}

QString localFolder(const QString &folder)
{
    QString out = folder;
    out.replace(u'\\', u'/');
    return out;
}

QString protocolFilePath(const QString &folder, const QString &fileName)
{
    if (folder.isEmpty() || fileName.isEmpty())
        return {};
    // The name is converted too, so "2013\130305.log" leads into a subfolder.
    const QString dir = localFolder(folder);
    QString name = fileName;
    name.replace(u'\\', u'/');
    return dir.endsWith(u'/') ? dir + name : dir + u'/' + name;
}

QString protocolFilePath(const NurseCallSettings &settings, const QDate &day)
{
    return protocolFilePath(settings.folder, protocolFileName(settings, day));
}

} // namespace trovix::nursecall
