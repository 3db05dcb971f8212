#include "pdftools.h"

#include "fixtures.h"

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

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

QList<PdfWord> pdfWords(const QString &path)
{
    QByteArray out;
    if (runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")}, &out) != 0)
        return {};
    constexpr double mmPerPoint = 25.4 / 72;
    QList<PdfWord> words;
    QXmlStreamReader xml(out);
    int page = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"page") {
            ++page;
        } else if (xml.name() == u"word") {
            const auto a = xml.attributes();
            PdfWord word;
            word.page = page;
            word.left = a.value(QStringLiteral("xMin")).toDouble() * mmPerPoint;
            word.top = a.value(QStringLiteral("yMin")).toDouble() * mmPerPoint;
            word.right = a.value(QStringLiteral("xMax")).toDouble() * mmPerPoint;
            word.bottom = a.value(QStringLiteral("yMax")).toDouble() * mmPerPoint;
            word.text = xml.readElementText();
            words.append(word);
        }
    }
    return words;
}

QString squeezed(const QString &text)
{
    QString out = text;
    out.remove(QRegularExpression(QStringLiteral("[\\s\\f]+")));
    return out;
}

} // namespace trovix::test
