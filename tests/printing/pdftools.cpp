/*
 * Runs poppler's command-line tools on a finished PDF and turns their output into pages, pictures,
 * key values, font rows and placed words. A tool run that returns anything but 0 ends in an empty
 * result, so a caller sees a failure as missing content and not as an error. The remaining helpers
 * start no process: they search, sample or shorten what was read before. Nothing is kept between
 * calls, so each read starts its tool again.
 */
#include "pdftools.h"

#include "fixtures.h"

#include <QFile>
#include <QHash>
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
    // Two pages arrive as "a\fb\f" and split into three pieces, the last one empty. Only that one
    // piece is dropped, so a blank last page still counts as a page.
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
    // With -singlefile pdftoppm writes exactly prefix.png; otherwise the name would carry a page
    // number and the load below would miss it. The image is read in full before `dir` removes its
    // folder.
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
        // The colon keeps the key "Page" from matching the line "Pages: 2".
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
    // pdftotext places words in points of 1/72 inch, so 72 of them make 25.4 mm.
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
            // This moves the reader on to the word's end tag, so the attributes have to be fetched
            // before it.
            word.text = xml.readElementText();
            words.append(word);
        }
    }
    return words;
}

QString firstMissingInOrder(const QString &text, const QStringList &expected)
{
    qsizetype at = 0;
    for (const QString &t : expected) {
        const qsizetype found = text.indexOf(t, at);
        if (found < 0)
            return t;
        // Searching on behind the match enforces the order: in "A B" the list B, A reports A. A
        // text listed twice has to occur twice.
        at = found + t.size();
    }
    return {};
}

QColor majorityColour(const QImage &image, double leftMm, double rightMm, double yMm, int dpi)
{
    const double px = dpi / 25.4;
    const int y = int(yMm * px);
    QHash<QRgb, int> counts;
    for (int x = int(leftMm * px); x < int(rightMm * px) && x < image.width(); ++x)
        ++counts[image.pixel(x, y) & 0xFFFFFF];
    // A strip without pixels leaves this at 0, which comes out as black.
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return QColor(best);
}

double middleOf(const QList<PdfWord> &words, const QString &text, int page)
{
    for (const PdfWord &w : words) {
        if (w.page == page && w.text == text)
            return (w.top + w.bottom) / 2;
    }
    return -1;
}

QString squeezed(const QString &text)
{
    QString out = text;
    out.remove(QRegularExpression(QStringLiteral("[\\s\\f]+")));
    return out;
}

} // namespace trovix::test
