/*
 * Breaks plain and rich text into line boxes in millimetres, using the metrics of one paint
 * device. Plain text is split at its line breaks and each paragraph is laid out by itself, stacked
 * under the ones before it through the running height of the result. Rich text is laid out as a
 * whole document, whose lines are then read back. Layout works in device pixels; the two factors
 * set in the constructor convert to and from millimetres.
 */
#include "printing/textmeasure.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintDevice>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace trovix::printing {

namespace {

bool isBreak(QChar c)
{
    return c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

} // namespace

TextMeasurer::TextMeasurer(QPaintDevice *device)
    : m_device(device), m_xPerMm(device->logicalDpiX() / 25.4), m_yPerMm(device->logicalDpiY() / 25.4)
{
}

QFont TextMeasurer::font(const Font &wanted) const
{
    // Fonts are cached under all four wanted properties; one left out of the key would make two
    // different fonts share an entry.
    const QString id = QStringLiteral("%1|%2|%3|%4").arg(wanted.family).arg(wanted.points).arg(wanted.bold).arg(wanted.italic);
    auto it = m_fonts.constFind(id);
    if (it != m_fonts.constEnd())
        return *it;
    QFont font(wanted.family);
    // Qt rejects point sizes of zero or less, so those become 1 point.
    font.setPointSizeF(wanted.points > 0 ? wanted.points : 1);
    font.setBold(wanted.bold);
    font.setItalic(wanted.italic);
    // Unhinted metrics scale linearly, so a line measured here is as wide on the page.
    font.setHintingPreference(QFont::PreferNoHinting);
    m_fonts.insert(id, font);
    return font;
}

MeasuredText TextMeasurer::measure(const QString &text, const Font &wanted, double width, Qt::Alignment align,
                                   bool wrap) const
{
    MeasuredText out;
    out.text = text;
    if (text.isEmpty())
        return out;
    const QFont qfont = font(wanted);
    const double widthPx = std::max(width, 0.0) * m_xPerMm;
    int start = 0;
    for (;;) {
        int end = start;
        while (end < text.size() && !isBreak(text.at(end)))
            ++end;
        int length = end - start;
        // The "\r" of a "\r\n" is left out of the paragraph: "a\r\nb" gives the paragraphs "a"
        // (start 0, length 1) and "b" (start 3, length 1).
        if (length > 0 && text.at(end - 1) == u'\r')
            --length;
        measureParagraph(out, start, length, qfont, widthPx, align, wrap);
        if (end >= text.size())
            break;
        // A break at the very end still starts one more, empty paragraph, so "a\n" measures as two
        // lines.
        start = end + 1;
    }
    return out;
}

MeasuredText TextMeasurer::measureRich(const QString &html, const Font &wanted, double width, Qt::Alignment align) const
{
    MeasuredText out;
    out.text = html;
    if (html.isEmpty())
        return out;
    auto document = std::make_shared<QTextDocument>();
    // Makes the document lay itself out in this device's pixels; with other metrics the
    // conversions to millimetres below would not hold.
    document->documentLayout()->setPaintDevice(m_device);
    document->setDocumentMargin(0);
    document->setDefaultFont(font(wanted));
    QTextOption option(align & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document->setDefaultTextOption(option);
    document->setTextWidth(std::max(width, 0.0) * m_xPerMm);
    document->setHtml(html);
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextLayout *lines = block.layout();
        const QRectF where = layout->blockBoundingRect(block);
        for (int i = 0; lines && i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            TextLineBox box;
            // Counts characters of the laid-out document, not of `text`, which holds the HTML
            // source with its tags.
            box.start = block.position() + line.textStart();
            box.length = line.textLength();
            box.x = (where.left() + line.x()) / m_xPerMm;
            box.y = (where.top() + line.y()) / m_yPerMm;
            box.width = line.naturalTextWidth() / m_xPerMm;
            box.height = line.height() / m_yPerMm;
            box.ascent = line.ascent() / m_yPerMm;
            box.block = block.blockNumber();
            box.lineInBlock = i;
            out.lines.push_back(box);
        }
    }
    // Taken from the document and not from the last line, so that space below that line, such as a
    // paragraph margin, counts too.
    out.height = layout->documentSize().height() / m_yPerMm;
    out.document = std::move(document);
    return out;
}

void MeasuredText::truncate(double limit)
{
    // With three lines of 5 mm and a limit of 12, the bottoms 5 and 10 fit and 15 does not: two
    // lines stay and the height becomes 10. With a limit of 3 the first line stays and the height
    // is 5. The small tolerance keeps a line that ends on the limit despite rounding. A rich
    // text's document is left whole.
    size_t keep = 0;
    while (keep < lines.size() && (keep == 0 || lines[keep].bottom() <= limit + 1e-4))
        ++keep;
    if (keep == lines.size())
        return;
    lines.resize(keep);
    height = lines.back().bottom();
}

void TextMeasurer::measureParagraph(MeasuredText &out, int start, int length, const QFont &font, double widthPx,
                                    Qt::Alignment align, bool wrap) const
{
    QTextLayout layout(out.text.mid(start, length), font, m_device);
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(false);
    layout.beginLayout();
    bool any = false;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(widthPx);
        any = true;
        TextLineBox box;
        // The layout sees only this paragraph, so its offsets are shifted back to positions in the
        // whole text.
        box.start = start + line.textStart();
        box.length = line.textLength();
        box.width = line.naturalTextWidth() / m_xPerMm;
        box.height = line.height() / m_yPerMm;
        box.ascent = line.ascent() / m_yPerMm;
        box.y = out.height;
        const double spare = widthPx / m_xPerMm - box.width;
        if (align & Qt::AlignRight)
            box.x = spare;
        else if (align & Qt::AlignHCenter)
            box.x = spare / 2;
        out.height += box.height;
        out.lines.push_back(box);
    }
    layout.endLayout();
    if (!any) {
        // An empty paragraph is a blank line of the font's height.
        QTextLayout blank(QStringLiteral(" "), font, m_device);
        blank.beginLayout();
        QTextLine line = blank.createLine();
        blank.endLayout();
        TextLineBox box;
        box.start = start;
        box.height = line.height() / m_yPerMm;
        box.ascent = line.ascent() / m_yPerMm;
        box.y = out.height;
        out.height += box.height;
        out.lines.push_back(box);
    }
}

} // namespace trovix::printing
