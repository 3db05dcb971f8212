/*
 * Turns a stored remark into the HTML subset that Qt's rich text understands. printableRichText
 * chooses between formatted and plain output, and htmlOf then writes one p element for each
 * paragraph, with inline styles built from the paragraph and character formats. Plain output goes
 * through the same writer but without character styles, so the font and colour of the band apply
 * to it.
 */
#include "printing/lists/remarktext.h"

#include "common/rtfreader.h"

#include <cstdlib>

namespace trovix::printlists {

namespace {

using richtext::Alignment;

// The band layer lays rich text out at 96 pixels an inch, as the editors do; RTF
// counts 1440 twips an inch.
QString pixels(int twips)
{
    // 1440 twips over 96 pixels makes 15 twips a pixel: an indent of 720 becomes "48.00px".
    return QString::number(twips / 15.0, 'f', 2) + QStringLiteral("px");
}

QString alignment(Alignment a)
{
    switch (a) {
    case Alignment::Center:
        return QStringLiteral("center");
    case Alignment::Right:
        return QStringLiteral("right");
    case Alignment::Justify:
        return QStringLiteral("justify");
    // Left leaves the switch and shares the return below, which also serves as the answer for a
    // value outside the listed ones.
    case Alignment::Left:
        break;
    }
    return QStringLiteral("left");
}

// Qt gives a paragraph margins of its own unless told; tabs and runs of blanks are
// kept as the editor showed them.
QString paragraphStyle(const richtext::ParagraphFormat &f, bool formatted)
{
    QString style = QStringLiteral("white-space:pre-wrap;");
    if (!formatted)
        return style + QStringLiteral(" margin:0px;");
    style += QStringLiteral(" margin-top:%1; margin-bottom:%2; margin-left:%3; margin-right:%4; text-indent:%5;"
                            " text-align:%6;")
                 .arg(pixels(f.spaceBefore), pixels(f.spaceAfter), pixels(f.leftIndent), pixels(f.rightIndent),
                      pixels(f.firstLineIndent), alignment(f.alignment));
    // A multiple is counted in 240ths of a line, so 360 gives 150.0%. Otherwise the sign carries
    // the meaning: 300 is a minimum of 20.00px, -300 a fixed height of 20.00px, and 0 adds no line
    // height at all.
    if (f.lineSpacing != 0 && f.lineSpacingMultiple)
        style += QStringLiteral(" line-height:%1%;").arg(QString::number(std::abs(f.lineSpacing) * 100.0 / 240.0, 'f', 1));
    else if (f.lineSpacing > 0)
        style += QStringLiteral(" line-height:%1; -qt-line-height-type:minimum;").arg(pixels(f.lineSpacing));
    else if (f.lineSpacing < 0)
        style += QStringLiteral(" line-height:%1; -qt-line-height-type:fixed;").arg(pixels(-f.lineSpacing));
    return style;
}

QString charStyle(const richtext::CharFormat &f)
{
    // RTF counts font sizes in half points: 17 gives 8.5pt.
    QString style = QStringLiteral("font-size:%1pt;").arg(QString::number(f.halfPoints / 2.0, 'f', 1));
    if (f.bold)
        style += QStringLiteral(" font-weight:700;");
    if (f.italic)
        style += QStringLiteral(" font-style:italic;");
    if (f.underline || f.strikeOut) {
        // Both decorations have to share one property, because a second text-decoration would
        // replace the first.
        style += QStringLiteral(" text-decoration:");
        if (f.underline)
            style += QStringLiteral(" underline");
        if (f.strikeOut)
            style += QStringLiteral(" line-through");
        style += u';';
    }
    // Without a colour of its own a character takes the colour of the band's text.
    if (f.color)
        style += QStringLiteral(" color:#%1%2%3;")
                     .arg(f.color->red, 2, 16, QLatin1Char('0'))
                     .arg(f.color->green, 2, 16, QLatin1Char('0'))
                     .arg(f.color->blue, 2, 16, QLatin1Char('0'));
    return style;
}

QString escaped(const QString &text)
{
    // Escaping must come before the line breaks are put in; the other way round the br tags would
    // be escaped and printed as text.
    QString out = text.toHtmlEscaped();
    out.replace(QChar(richtext::kLineBreak), QStringLiteral("<br />"));
    return out;
}

QString htmlOf(const richtext::Document &document, bool formatted)
{
    QString html;
    for (const richtext::Paragraph &p : document.paragraphs) {
        QString body;
        for (const richtext::Run &run : p.runs) {
            // Empty runs must not leave a span behind, or the paragraph would no longer count as
            // empty further down and would lose its blank-line handling.
            if (run.text.isEmpty())
                continue;
            body += formatted ? QStringLiteral("<span style=\"%1\">%2</span>").arg(charStyle(run.format), escaped(run.text))
                              : escaped(run.text);
        }
        QString style = paragraphStyle(p.format, formatted);
        // An empty paragraph is a blank line, as in the editor.
        if (body.isEmpty()) {
            style += QStringLiteral(" -qt-paragraph-type:empty;");
            body = QStringLiteral("<br />");
        }
        html += QStringLiteral("<p style=\"%1\">%2</p>").arg(style, body);
    }
    return html;
}

} // namespace

QString printableRichText(const QString &stored)
{
    if (stored.trimmed().isEmpty())
        return {};
    // Trimming drops blank lines around the text, which would otherwise print as empty paragraphs.
    if (!richtext::looksLikeRtf(stored))
        return htmlOf(richtext::Document::fromPlainText(stored.trimmed()), false);
    const richtext::ReadResult reading = richtext::readRichText(stored);
    // The text is taken out of the partly read document and built into a new plain one, so none of
    // the formats read so far reach the print.
    if (!reading.fullyUnderstood)
        return htmlOf(richtext::Document::fromPlainText(reading.document.plainText(u"\n").trimmed()), false);
    return htmlOf(reading.document, true);
}

} // namespace trovix::printlists
