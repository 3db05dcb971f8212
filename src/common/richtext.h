#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// Formatted text as the main program's Windows rich-text editor keeps it: paragraphs of
// runs of equally formatted characters. Remarks and report bodies are stored as RTF
// (see rtfreader.h, rtfwriter.h); this is what the pages, the grids and the printed
// lists work with in between.
namespace trovix::richtext {

// The editor's default for a new or forwarded body.
inline constexpr char16_t kDefaultFontName[] = u"MS Sans Serif";
inline constexpr int kDefaultHalfPoints = 20;

// Characters that stand for RTF's special symbols inside a run's text.
inline constexpr char16_t kLineBreak = 0x2028;     // \line: a new line, same paragraph
inline constexpr char16_t kNonBreakingSpace = 0x00A0;  // \~
inline constexpr char16_t kOptionalHyphen = 0x00AD;    // \-
inline constexpr char16_t kNonBreakingHyphen = 0x2011; // \_

struct Color {
    quint8 red = 0;
    quint8 green = 0;
    quint8 blue = 0;
    friend bool operator==(const Color &, const Color &) = default;
};

struct CharFormat {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    std::optional<Color> color;  // none: the editor's automatic colour (\cf0)
    QString fontName = QString::fromUtf16(kDefaultFontName);
    int fontCharset = 0;         // Windows character set of the font (\fcharset), 0 = ANSI
    int halfPoints = kDefaultHalfPoints;  // \fs: size in half points
    friend bool operator==(const CharFormat &, const CharFormat &) = default;
};

enum class Alignment { Left, Center, Right, Justify };

// Lengths in twips (1/1440 inch), as RTF counts them.
struct ParagraphFormat {
    Alignment alignment = Alignment::Left;
    int leftIndent = 0;       // \li
    int rightIndent = 0;      // \ri
    int firstLineIndent = 0;  // \fi, relative to the left indent
    int spaceBefore = 0;      // \sb
    int spaceAfter = 0;       // \sa
    int lineSpacing = 0;      // \sl: 0 single, > 0 at least, < 0 exactly
    bool lineSpacingMultiple = false;  // \slmult1: lineSpacing counts 240ths of a line
    friend bool operator==(const ParagraphFormat &, const ParagraphFormat &) = default;
};

struct Run {
    QString text;  // tabs as '\t', \line as kLineBreak; never a CR or LF
    CharFormat format;
    friend bool operator==(const Run &, const Run &) = default;
};

struct Paragraph {
    QList<Run> runs;
    ParagraphFormat format;
    QString text() const;
    friend bool operator==(const Paragraph &, const Paragraph &) = default;
};

// Kept normalized (see normalize()), so that two documents that show the same are equal.
struct Document {
    QList<Paragraph> paragraphs;

    bool isEmpty() const;
    // The text for grids, forwarding and plain printing: paragraphs and \line breaks
    // both become `lineBreak` (Windows' own memo text uses CR LF), tabs stay tabs.
    QString plainText(QStringView lineBreak = u"\r\n") const;

    // Text in one format, as the editor takes a plain text: CR LF, a lone CR and a lone
    // LF each end a paragraph (so LF CR ends two); other control characters but the tab
    // are dropped.
    static Document fromPlainText(QStringView text, const CharFormat &format = {});

    // Appends text in a format to the last paragraph, opening one if there is none;
    // line ends in `text` open new paragraphs in the format of the last one.
    void append(QStringView text, const CharFormat &format);

    // Adjacent runs of one format merged, empty runs dropped; a document that is one
    // empty paragraph becomes the empty document, the same as the editor's empty text.
    void normalize();

    friend bool operator==(const Document &, const Document &) = default;
};

// The same text with every character in `format`: what "select all, set the font" does.
Document withFont(Document document, const QString &fontName, int halfPoints, int charset = 0);

} // namespace trovix::richtext
