/*
 * Makes random rich-text documents for tests from a generator that the caller seeds.
 * randomDocument draws the paragraphs and runs, takes their text and formats from the helpers
 * before it, and normalizes the result. The drawing helpers advance one generator passed by
 * reference, so adding, dropping or reordering a draw changes what a given seed produces from
 * there on.
 */
#pragma once

#include "common/richtext.h"

#include <QRandomGenerator>

#include <iterator>

// Documents of every kind the model can hold: any format, characters of Windows-1252,
// beyond it and beyond the BMP, tabs and line breaks, empty paragraphs.
namespace trovix::test {

// The seed of a test's random inputs: TROVIX_SEED when set, to repeat a failed run,
// otherwise a new one. Printed either way.
inline quint32 randomSeed()
{
    const quint32 seed = qEnvironmentVariableIsSet("TROVIX_SEED") ? quint32(qEnvironmentVariableIntValue("TROVIX_SEED"))
                                                                  : QRandomGenerator::global()->generate();
    qInfo("random seed %u (set TROVIX_SEED to repeat)", seed);
    return seed;
}


inline QString randomText(QRandomGenerator &rng)
{
    static const char16_t kPool[] = u"abcdefghijklmnopqrstuvwxyz ABCXYZ0123456789 .,;:!?-_'\"()[]{}\\/*&%$#@~^|<>=+"
                                    u"äöüÄÖÜß€„“”‘’–—…•½§°µ\t\u2028\u00A0\u00AD\u2011αβДжあ\u0081";
    // The upper bound is exclusive, so there are 0 to 19 rounds and a run can have no text at all.
    const int length = int(rng.bounded(0, 20));
    QString out;
    for (int i = 0; i < length; ++i) {
        // About one round in forty adds U+1F600 as a whole surrogate pair; the pool below is
        // picked one UTF-16 unit at a time and could only yield halves of it.
        if (rng.bounded(40) == 0) {
            out += QStringLiteral("\U0001F600");
            continue;
        }
        // std::size also counts the closing null, so one is taken off to keep U+0000 out of the
        // text.
        out += QChar(kPool[rng.bounded(int(std::size(kPool) - 1))]);
    }
    return out;
}

inline richtext::CharFormat randomFormat(QRandomGenerator &rng)
{
    static const char *const kFontNames[] = {"MS Sans Serif", "Arial", "Times New Roman", "Tahoma", "Courier New"};
    static const int kCharsets[] = {0, 0, 0, 2, 204, 238};
    richtext::CharFormat f;
    f.bold = rng.bounded(2);
    f.italic = rng.bounded(2);
    f.underline = rng.bounded(3) == 0;
    f.strikeOut = rng.bounded(5) == 0;
    if (rng.bounded(3) == 0)
        f.color = richtext::Color{quint8(rng.bounded(256)), quint8(rng.bounded(256)), quint8(rng.bounded(256))};
    f.fontName = QString::fromLatin1(kFontNames[rng.bounded(int(std::size(kFontNames)))]);
    f.fontCharset = kCharsets[rng.bounded(int(std::size(kCharsets)))];
    // 8 to 72 half points, which is 4 to 36 pt.
    f.halfPoints = int(rng.bounded(8, 73));
    return f;
}

inline richtext::ParagraphFormat randomParagraphFormat(QRandomGenerator &rng)
{
    richtext::ParagraphFormat f;
    if (rng.bounded(3) != 0)
        return f;
    f.alignment = richtext::Alignment(rng.bounded(4));
    f.leftIndent = int(rng.bounded(0, 3)) * 360;
    f.rightIndent = int(rng.bounded(0, 2)) * 100;
    // One of -360, -180, 0, 180 and 360, so hanging first lines occur even where the left indent
    // is 0.
    f.firstLineIndent = int(rng.bounded(-2, 3)) * 180;
    f.spaceBefore = int(rng.bounded(0, 2)) * 120;
    f.spaceAfter = int(rng.bounded(0, 3)) * 100;
    f.lineSpacing = rng.bounded(2) ? 276 : 0;
    f.lineSpacingMultiple = f.lineSpacing != 0;
    return f;
}

inline richtext::Document randomDocument(QRandomGenerator &rng)
{
    richtext::Document doc;
    const int paragraphs = int(rng.bounded(0, 6));
    for (int p = 0; p < paragraphs; ++p) {
        richtext::Paragraph para;
        para.format = randomParagraphFormat(rng);
        const int runs = int(rng.bounded(0, 6));
        // The braces below fix the order of evaluation, text before format; as plain function
        // arguments the two draws could swap between compilers and change the document.
        for (int r = 0; r < runs; ++r)
            para.runs.append(richtext::Run{randomText(rng), randomFormat(rng)});
        doc.paragraphs.append(para);
    }
    doc.normalize();
    return doc;
}

} // namespace trovix::test
