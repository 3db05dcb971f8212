/*
 * Finds line breaks and a font size that let a caption fit a box, measures the resulting block and
 * paints it. fitCaption tries one font size after another and asks breakLines for a layout;
 * breakLines cuts each paragraph into chunks, fills lines greedily and hands a chunk wider than a
 * line to breakChunk. An empty optional coming back from either means that this way of breaking
 * failed, and the caller goes on to a more drastic one. drawFittedCaption must use the font stored
 * with the lines, since the breaks were measured with it.
 */
#include "shell/ui/captionfit.h"

#include "shell/hyphenation.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <optional>

namespace trovix::shell::ui {

namespace {

// Halves are exact in binary, so repeated subtraction in fitCaption adds no rounding drift.
constexpr qreal kPointStep = 0.5;

// A piece of a line that may not be broken further except by hyphenation: a word, or
// the part of a word up to and including a "-" or "/" it carries.
struct Chunk {
    // Holds no blanks; breakLines puts one back where spaceBefore asks for it.
    QString text;
    bool spaceBefore = false;
};

// Splits at blanks and after an inner "-" or "/". "Tee/Kaffee ja" gives "Tee/" (space before),
// "Kaffee" (none) and "ja" (space before). Runs of blanks count as one, and a blank paragraph
// gives no chunks.
QList<Chunk> chunksOf(const QString &paragraph)
{
    QList<Chunk> chunks;
    const QStringList words = paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &word : words) {
        bool first = true;
        int start = 0;
        for (int i = 0; i < word.size(); ++i) {
            // A mark at the start or end of a word does not split it, so "-5" stays whole and no
            // empty tail arises. In a run of marks the cut comes after the last one: "a--b"
            // becomes "a--" and "b".
            const bool breakAfter = (word.at(i) == QLatin1Char('-') || word.at(i) == QLatin1Char('/'))
                && i + 1 < word.size() && word.at(i + 1) != QLatin1Char('-') && word.at(i + 1) != QLatin1Char('/')
                && i > 0;
            if (breakAfter) {
                chunks.append({word.mid(start, i + 1 - start), first});
                first = false;
                start = i + 1;
            }
        }
        chunks.append({word.mid(start), first});
    }
    return chunks;
}

// Ordered from mildest to most drastic; callers try the values in this order.
enum class Breaking { Words, Hyphens, Anywhere };

// Breaks one chunk that is wider than a line into lines; the last piece is returned
// to continue the line with. Nothing when it cannot be broken narrow enough.
std::optional<QString> breakChunk(QString chunk, const QFontMetricsF &metrics, qreal width, Breaking breaking,
                                  QStringList &lines)
{
    // Each pass cuts one line off the front and measures the remainder again, so a very long word
    // can fill several lines. On failure some pieces may already be in `lines`; breakLines then
    // drops the whole list.
    while (metrics.horizontalAdvance(chunk) > width) {
        if (breaking == Breaking::Words)
            return std::nullopt;
        const QString hyphen = QStringLiteral("-");
        int best = -1;
        if (breaking == Breaking::Hyphens) {
            const QList<HyphenPoint> points = hyphenationPoints(chunk);
            // A compound joint if one fits, else the latest syllable that does.
            for (const bool joint : {true, false}) {
                for (const HyphenPoint &p : points) {
                    // The hyphen is measured along with the piece because it is drawn on the same
                    // line.
                    if (p.joint == joint && metrics.horizontalAdvance(chunk.left(p.position) + hyphen) <= width)
                        best = std::max(best, p.position);
                }
                if (best > 0)
                    break;
            }
        } else {
            // Tries the longest piece first and stops at the first that fits, down to a single
            // character.
            for (int n = int(chunk.size()) - 1; n >= 1 && best < 0; --n)
                if (metrics.horizontalAdvance(chunk.left(n)) <= width)
                    best = n;
        }
        // A cut at position 0 would leave the chunk unchanged and the loop would never end.
        if (best <= 0)
            return std::nullopt;
        lines.append(chunk.left(best) + (breaking == Breaking::Hyphens ? hyphen : QString()));
        chunk = chunk.mid(best);
    }
    return chunk;
}

// Fills lines greedily, paragraph by paragraph. The result is empty as soon as one chunk cannot be
// broken to `width`; height is left to the caller.
std::optional<QStringList> breakLines(const QString &caption, const QFontMetricsF &metrics, qreal width,
                                      Breaking breaking)
{
    QStringList lines;
    const QStringList paragraphs = caption.split(QLatin1Char('\n'));
    for (const QString &paragraph : paragraphs) {
        QString line;
        for (const Chunk &chunk : chunksOf(paragraph)) {
            const QString joined = line.isEmpty() ? chunk.text
                                                  : line + (chunk.spaceBefore ? QStringLiteral(" ") : QString())
                    + chunk.text;
            if (metrics.horizontalAdvance(joined) <= width) {
                line = joined;
                continue;
            }
            // The chunk starts on a fresh line before it is broken up, and the blank in front of
            // it is dropped.
            if (!line.isEmpty())
                lines.append(line);
            const std::optional<QString> rest = breakChunk(chunk.text, metrics, width, breaking, lines);
            if (!rest)
                return std::nullopt;
            // The last piece stays open, so the next chunk can still join it on the same line.
            line = *rest;
        }
        // Also runs for an empty paragraph, which is how a blank line between two "\n" survives.
        lines.append(line);
    }
    return lines;
}

// The last line counts with its height alone, without the gap below it: 3 lines with spacing 20
// and height 18 need 2 * 20 + 18 = 58.
QSizeF blockSize(const QStringList &lines, const QFontMetricsF &metrics)
{
    qreal width = 0;
    for (const QString &line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    const qreal height = lines.isEmpty() ? 0 : (lines.size() - 1) * metrics.lineSpacing() + metrics.height();
    return {width, height};
}

// A font set in pixels reports no positive point size. Its size is then handled in pixels
// throughout, minimum included, and rounded to whole pixels, so 12.5 becomes 13.
QFont withPointSize(const QFont &font, qreal size)
{
    QFont f = font;
    if (f.pointSizeF() > 0)
        f.setPointSizeF(size);
    else
        f.setPixelSize(std::max(1, int(std::lround(size))));
    return f;
}

qreal sizeOf(const QFont &font) { return font.pointSizeF() > 0 ? font.pointSizeF() : qreal(font.pixelSize()); }

// Rounds the block up to whole pixels, so that the stored size is not smaller than the text.
FittedCaption result(const QFont &font, const QStringList &lines, bool fits)
{
    const QSizeF size = blockSize(lines, QFontMetricsF(font));
    return {font, lines, QSize(int(std::ceil(size.width())), int(std::ceil(size.height()))), fits};
}

} // namespace

FittedCaption fitCaption(const QString &caption, const QFont &font, const QSize &box, qreal minimumPointSize)
{
    const qreal start = sizeOf(font);
    // A font already smaller than the minimum is not enlarged; it is tried at its own size.
    const qreal smallest = std::min(start, minimumPointSize);
    // From 10 down to 6 this tries 10, 9.5 and so on to 6, nine sizes; the small tolerance keeps
    // the last one in.
    for (qreal size = start; size >= smallest - 1e-6; size -= kPointStep) {
        const QFont f = withPointSize(font, size);
        const QFontMetricsF metrics(f);
        for (const Breaking breaking : {Breaking::Words, Breaking::Hyphens}) {
            const std::optional<QStringList> lines = breakLines(caption, metrics, box.width(), breaking);
            if (lines && blockSize(*lines, metrics).height() <= box.height())
                return result(f, *lines, true);
        }
    }
    // Nothing fits: the smallest font, broken wherever it must be. Seen only on boxes
    // far too small for any caption.
    const QFont f = withPointSize(font, smallest);
    const QFontMetricsF metrics(f);
    std::optional<QStringList> lines = breakLines(caption, metrics, std::max(1, box.width()), Breaking::Anywhere);
    // Reached when even one character is wider than the line; the caption then stays in one piece.
    if (!lines)
        lines = QStringList{caption};
    return result(f, *lines, false);
}

// Takes the first way of breaking that succeeds, without any limit on height. A width below 1
// counts as 1, and if nothing works the height of one line is returned.
int captionHeightForWidth(const QString &caption, const QFont &font, int width)
{
    const QFontMetricsF metrics(font);
    for (const Breaking breaking : {Breaking::Words, Breaking::Hyphens, Breaking::Anywhere}) {
        if (const std::optional<QStringList> lines = breakLines(caption, metrics, std::max(1, width), breaking))
            return int(std::ceil(blockSize(*lines, metrics).height()));
    }
    return int(std::ceil(metrics.height()));
}

void drawFittedCaption(QPainter &painter, const QRect &area, const FittedCaption &caption, Qt::Alignment alignment)
{
    painter.save();
    painter.setFont(caption.font);
    const QFontMetricsF metrics(caption.font);
    qreal top = area.top();
    // A block of 30 in an area of 40 starts 5 below the top when centred and 10 below it when
    // aligned to the bottom. QRect::bottom() is top + height - 1, hence the + 1.
    if (alignment & Qt::AlignVCenter)
        top = area.top() + (area.height() - caption.size.height()) / 2.0;
    else if (alignment & Qt::AlignBottom)
        top = area.bottom() + 1 - caption.size.height();
    const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
    for (const QString &line : caption.lines) {
        const QRectF lineRect(area.left(), top, area.width(), metrics.height());
        painter.drawText(lineRect, int(horizontal | Qt::AlignVCenter) | Qt::TextSingleLine, line);
        // Advances by the same spacing that blockSize counted, so the drawn block matches
        // caption.size.
        top += metrics.lineSpacing();
    }
    painter.restore();
}

// "Obst & Tee" becomes "Obst && Tee". Apply it once per text: a second pass would double the marks
// again and show two.
QString escapeMnemonic(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return escaped;
}

} // namespace trovix::shell::ui
