#pragma once

#include "common/richtext.h"

#include <QStringList>

// A short text for a document, so that a table of cases can say what it expects in one
// column: paragraphs joined by " ¶ ", each run as [attributes|text] or [text], the
// attributes that differ from a new run's: b i u s, c=rrggbb, f=font, cs=charset, fs=size;
// a paragraph whose format differs from a new one's starts with <...>.
namespace trovix::test {

inline QString describe(const richtext::ParagraphFormat &f)
{
    const richtext::ParagraphFormat none;
    QStringList parts;
    static const char *const kAlign[] = {"left", "center", "right", "justify"};
    if (f.alignment != none.alignment)
        parts << QString::fromLatin1(kAlign[int(f.alignment)]);
    auto number = [&](const char *name, int value) {
        if (value != 0)
            parts << QStringLiteral("%1=%2").arg(QLatin1String(name)).arg(value);
    };
    number("li", f.leftIndent);
    number("ri", f.rightIndent);
    number("fi", f.firstLineIndent);
    number("sb", f.spaceBefore);
    number("sa", f.spaceAfter);
    number("sl", f.lineSpacing);
    if (f.lineSpacingMultiple)
        parts << QStringLiteral("mult");
    return parts.isEmpty() ? QString() : QLatin1Char('<') + parts.join(u',') + QLatin1Char('>');
}

inline QString describe(const richtext::CharFormat &f)
{
    const richtext::CharFormat none;
    QStringList parts;
    if (f.bold)
        parts << QStringLiteral("b");
    if (f.italic)
        parts << QStringLiteral("i");
    if (f.underline)
        parts << QStringLiteral("u");
    if (f.strikeOut)
        parts << QStringLiteral("s");
    if (f.color) {
        parts << QStringLiteral("c=%1%2%3")
                     .arg(f.color->red, 2, 16, QLatin1Char('0'))
                     .arg(f.color->green, 2, 16, QLatin1Char('0'))
                     .arg(f.color->blue, 2, 16, QLatin1Char('0'));
    }
    if (f.fontName != none.fontName)
        parts << QStringLiteral("f=") + f.fontName;
    if (f.fontCharset != none.fontCharset)
        parts << QStringLiteral("cs=%1").arg(f.fontCharset);
    if (f.halfPoints != none.halfPoints)
        parts << QStringLiteral("fs=%1").arg(f.halfPoints);
    return parts.join(u',');
}

inline QString describe(const richtext::Document &doc)
{
    QStringList paragraphs;
    for (const richtext::Paragraph &p : doc.paragraphs) {
        QString out = describe(p.format);
        for (const richtext::Run &run : p.runs) {
            const QString attributes = describe(run.format);
            out += QLatin1Char('[') + (attributes.isEmpty() ? QString() : attributes + QLatin1Char('|'))
                   + run.text + QLatin1Char(']');
        }
        paragraphs << out;
    }
    return paragraphs.join(QStringLiteral(" \u00B6 "));
}

} // namespace trovix::test

namespace trovix::richtext {

// What QCOMPARE prints for two documents that differ.
inline char *toString(const Document &doc)
{
    return qstrdup(test::describe(doc).toUtf8().constData());
}

} // namespace trovix::richtext
