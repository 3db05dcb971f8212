/*
 * Translates between the stored rich text, measured in twips and half-points, and Qt's pixels and
 * points. On the way in, setRichText picks a default font and hands over to insertRichText, which
 * builds blocks and runs through toBlockFormat and toCharFormat. On the way out, richTextOf walks
 * blocks and fragments through the matching from-functions. Values Qt cannot express travel as
 * user properties on the formats, so each to/from pair must be changed together.
 */
#include "shell/ui/richtextconvert.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace trovix::shell::ui {

namespace {

using richtext::Alignment;

// What QTextDocument has no property for, kept so that it comes back unchanged.
constexpr int kCharsetProperty = QTextFormat::UserProperty + 1;
// The line height set for Qt is an approximation for display; these two carry the stored number
// and flag back.
constexpr int kLineSpacingProperty = QTextFormat::UserProperty + 2;
constexpr int kLineMultipleProperty = QTextFormat::UserProperty + 3;

// Editors lay out at 96 pixels an inch; RTF counts 1440 twips an inch.
constexpr double kTwipsPerPixel = 15.0;

// For example, 720 twips (half an inch) become 48 pixels.
double pixels(int twips)
{
    return twips / kTwipsPerPixel;
}

// Rounds to nearest, because the division is inexact: 100 twips become 6.67 pixels and must come
// back as 100, not 99.
int twips(double pixels)
{
    return int(std::lround(pixels * kTwipsPerPixel));
}

} // namespace

// Writes the four style flags even when they are off, so that fromCharFormat finds them set and
// does not consult its fallback font.
QTextCharFormat toCharFormat(const richtext::CharFormat &f)
{
    QTextCharFormat out;
    out.setFontWeight(f.bold ? QFont::Bold : QFont::Normal);
    out.setFontItalic(f.italic);
    out.setFontUnderline(f.underline);
    out.setFontStrikeOut(f.strikeOut);
    // Without a colour no brush is set, which fromCharFormat reads back as no colour.
    if (f.color)
        out.setForeground(QColor(f.color->red, f.color->green, f.color->blue));
    if (!f.fontName.isEmpty())
        out.setFontFamilies(QStringList{f.fontName});
    out.setFontPointSize(f.halfPoints / 2.0);
    out.setProperty(kCharsetProperty, f.fontCharset);
    return out;
}

// Takes each attribute from the format where it is set and from the fallback font otherwise.
richtext::CharFormat fromCharFormat(const QTextCharFormat &f, const QFont &fallback)
{
    richtext::CharFormat out;
    out.bold = f.hasProperty(QTextFormat::FontWeight) ? f.fontWeight() >= QFont::DemiBold
                                                      : fallback.bold();
    out.italic = f.hasProperty(QTextFormat::FontItalic) ? f.fontItalic() : fallback.italic();
    // Qt can record an underline under either property, so both count as set.
    out.underline = f.hasProperty(QTextFormat::TextUnderlineStyle) || f.hasProperty(QTextFormat::FontUnderline)
                        ? f.fontUnderline()
                        : fallback.underline();
    out.strikeOut = f.hasProperty(QTextFormat::FontStrikeOut) ? f.fontStrikeOut() : fallback.strikeOut();
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush) {
        const QColor c = f.foreground().color();
        out.color = richtext::Color{quint8(c.red()), quint8(c.green()), quint8(c.blue())};
    }
    const QStringList families = f.fontFamilies().toStringList();
    out.fontName = !families.isEmpty() ? families.first() : fallback.family();
    // A font sized in pixels reports -1 points; the check below then uses the default size.
    const double points = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : fallback.pointSizeF();
    out.halfPoints = points > 0 ? int(std::lround(points * 2)) : richtext::kDefaultHalfPoints;
    // Gives 0 for text that never carried a charset, such as text typed into the editor.
    out.fontCharset = f.intProperty(kCharsetProperty);
    return out;
}

QTextBlockFormat toBlockFormat(const richtext::ParagraphFormat &f)
{
    QTextBlockFormat out;
    switch (f.alignment) {
    case Alignment::Left:
        out.setAlignment(Qt::AlignLeft);
        break;
    case Alignment::Center:
        out.setAlignment(Qt::AlignHCenter);
        break;
    case Alignment::Right:
        out.setAlignment(Qt::AlignRight);
        break;
    case Alignment::Justify:
        out.setAlignment(Qt::AlignJustify);
        break;
    }
    out.setLeftMargin(pixels(f.leftIndent));
    out.setRightMargin(pixels(f.rightIndent));
    out.setTextIndent(pixels(f.firstLineIndent));
    out.setTopMargin(pixels(f.spaceBefore));
    out.setBottomMargin(pixels(f.spaceAfter));
    // With the multiple flag, 240 is one line, so 360 gives 150 percent. Without it the sign
    // decides: 300 means at least 20 pixels, -300 exactly 20 pixels.
    if (f.lineSpacing != 0) {
        out.setProperty(kLineSpacingProperty, f.lineSpacing);
        out.setProperty(kLineMultipleProperty, f.lineSpacingMultiple);
        if (f.lineSpacingMultiple)
            out.setLineHeight(std::abs(f.lineSpacing) * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
        else if (f.lineSpacing > 0)
            out.setLineHeight(pixels(f.lineSpacing), QTextBlockFormat::MinimumHeight);
        else
            out.setLineHeight(pixels(-f.lineSpacing), QTextBlockFormat::FixedHeight);
    } else if (f.lineSpacingMultiple) {
        // Nothing to show for a spacing of 0; the flag is kept just for the way back.
        out.setProperty(kLineMultipleProperty, true);
    }
    return out;
}

// Reads line spacing from the user properties, not from Qt's line height, so a block without them
// comes back with 0 and false.
richtext::ParagraphFormat fromBlockFormat(const QTextBlockFormat &f)
{
    richtext::ParagraphFormat out;
    // Left or unset alignment matches no branch and keeps the default of ParagraphFormat.
    const Qt::Alignment h = f.alignment() & Qt::AlignHorizontal_Mask;
    if (h & Qt::AlignHCenter)
        out.alignment = Alignment::Center;
    else if (h & Qt::AlignJustify)
        out.alignment = Alignment::Justify;
    else if (h & (Qt::AlignRight | Qt::AlignTrailing))
        out.alignment = Alignment::Right;
    out.leftIndent = twips(f.leftMargin());
    out.rightIndent = twips(f.rightMargin());
    out.firstLineIndent = twips(f.textIndent());
    out.spaceBefore = twips(f.topMargin());
    out.spaceAfter = twips(f.bottomMargin());
    out.lineSpacing = f.intProperty(kLineSpacingProperty);
    out.lineSpacingMultiple = f.boolProperty(kLineMultipleProperty);
    return out;
}

void setRichText(QTextDocument *target, const richtext::Document &source)
{
    // Must come before the insertion: insertRichText applies the first paragraph's format only to
    // an empty document.
    target->clear();
    QFont font(QString::fromUtf16(richtext::kDefaultFontName));
    font.setPointSizeF(richtext::kDefaultHalfPoints / 2.0);
    // Skips leading paragraphs without runs and stops at the first run found; 20 half-points there
    // make a 10 pt default font.
    for (const richtext::Paragraph &p : source.paragraphs) {
        if (!p.runs.isEmpty()) {
            const richtext::CharFormat &first = p.runs.first().format;
            if (!first.fontName.isEmpty())
                font.setFamilies(QStringList{first.fontName});
            font.setPointSizeF(first.halfPoints / 2.0);
            break;
        }
    }
    target->setDefaultFont(font);
    QTextCursor cursor(target);
    insertRichText(cursor, source);
    // Last, because the insertion itself marks the document as modified.
    target->setModified(false);
}

richtext::Document richTextOf(const QTextDocument &source)
{
    richtext::Document out;
    const QFont fallback = source.defaultFont();
    // Even an empty QTextDocument has one block, so the loop appends at least one paragraph.
    for (QTextBlock block = source.begin(); block.isValid(); block = block.next()) {
        richtext::Paragraph p;
        p.format = fromBlockFormat(block.blockFormat());
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid())
                p.runs.append(richtext::Run{fragment.text(), fromCharFormat(fragment.charFormat(), fallback)});
        }
        out.paragraphs.append(std::move(p));
    }
    out.normalize();
    return out;
}

void insertRichText(QTextCursor &cursor, const richtext::Document &block)
{
    cursor.beginEditBlock();
    // Removed before the loop, so that replacing the whole text leaves an empty document and the
    // first paragraph brings its own format.
    if (cursor.hasSelection())
        cursor.removeSelectedText();
    bool first = true;
    for (const richtext::Paragraph &p : block.paragraphs) {
        // Inside existing text the cursor's paragraph keeps its format; the first paragraph adds
        // just its runs.
        if (!first)
            cursor.insertBlock(toBlockFormat(p.format));
        else if (cursor.document()->isEmpty())
            cursor.setBlockFormat(toBlockFormat(p.format));
        first = false;
        // The explicit format keeps a run from inheriting the one at the cursor.
        for (const richtext::Run &run : p.runs)
            cursor.insertText(run.text, toCharFormat(run.format));
    }
    cursor.endEditBlock();
}

void setFontOfAll(QTextDocument *target, const QString &family, qreal pointSize)
{
    QTextCursor cursor(target);
    cursor.select(QTextCursor::Document);
    QTextCharFormat format;
    format.setFontFamilies(QStringList{family});
    format.setFontPointSize(pointSize);
    // The kept charset number went with the previous font, so it is reset along with it.
    format.setProperty(kCharsetProperty, 0);
    // Merging replaces just the properties set above; bold, colour and the like stay.
    cursor.mergeCharFormat(format);
    // The default font follows too, since richTextOf falls back on it for characters without their
    // own font.
    QFont font = target->defaultFont();
    font.setFamilies(QStringList{family});
    font.setPointSizeF(pointSize);
    target->setDefaultFont(font);
}

} // namespace trovix::shell::ui
