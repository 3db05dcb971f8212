#include "pdftools.h"

#include "fixtures.h"

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace trovix::test {

bool havePoppler()
{
    for (const char *tool : {"pdftotext", "pdftoppm", "pdfinfo", "pdffonts"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return false;
    }
    return true;
}

QStringList pdfPages(const QString &path)
{
    QByteArray out;
    if (runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                                              QStringLiteral("-")},
                &out) != 0)
        return {};
    QStringList pages = QString::fromUtf8(out).split(u'\f');
    // pdftotext ends the last page with a form feed too.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

QImage pdfPageImage(const QString &path, int page, int dpi)
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    const QStringList args{QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(page),
                           QStringLiteral("-l"), QString::number(page), QStringLiteral("-png"),
                           QStringLiteral("-singlefile"), path, prefix};
    if (runTool(QStringLiteral("pdftoppm"), args, nullptr) != 0)
        return {};
    return QImage(prefix + QStringLiteral(".png"));
}

QString pdfInfo(const QString &path, const QString &key)
{
    QByteArray out;
    if (runTool(QStringLiteral("pdfinfo"), {path}, &out) != 0)
        return {};
    for (const QString &line : QString::fromUtf8(out).split(u'\n')) {
        if (line.startsWith(key + u':'))
            return line.mid(key.size() + 1).trimmed();
    }
    return {};
}

QStringList pdfFonts(const QString &path)
{
    QByteArray out;
    if (runTool(QStringLiteral("pdffonts"), {path}, &out) != 0)
        return {};
    QStringList rows = QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
    return rows.mid(2);
}

QString squeezed(const QString &text)
{
    QString out = text;
    out.remove(QRegularExpression(QStringLiteral("[\\s\\f]+")));
    return out;
}

} // namespace trovix::test
