/*
 * Turns a document into RTF bytes in two passes. The first numbers each font and colour used by
 * the runs; the second writes the paragraphs into a separate buffer, looking those numbers up, and
 * the header with both tables is then put in front. Formatting is written as differences: the
 * writer remembers what the output so far has switched on and emits a control word only where a
 * run departs from it. A pending-delimiter flag shared by the small output helpers decides whether
 * a space must separate a control word from the text after it.
 */
#include "common/rtfwriter.h"

#include "common/cp1252.h"

#include <QList>

namespace trovix::richtext {

namespace {

// The same name with another character set is a separate font, because \fcharset belongs to the
// table entry.
struct FontKey {
    QString name;
    int charset = 0;
    friend bool operator==(const FontKey &, const FontKey &) = default;
};

// Fonts and colours numbered in the order of their first use, as the control does.
struct Tables {
    QList<FontKey> fonts;
    QList<Color> colors;  // the entry after the automatic colour is number 1

    int font(const CharFormat &f)
    {
        const FontKey key{f.fontName, f.fontCharset};
        const qsizetype at = fonts.indexOf(key);
        if (at >= 0)
            return int(at);
        fonts.append(key);
        return int(fonts.size() - 1);
    }
    // No colour gives 0, the automatic entry; the first distinct colour gives 1, the second 2.
    int color(const std::optional<Color> &c)
    {
        if (!c)
            return 0;
        const qsizetype at = colors.indexOf(*c);
        if (at >= 0)
            return int(at + 1);
        colors.append(*c);
        return int(colors.size());
    }
};

// The character state a reader would be in after the output so far. Colour and font are table
// numbers, not values.
struct WrittenChars {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int color = 0;
    int font = 0;
    int halfPoints = 0;
};

class Writer {
public:
    explicit Writer(const Document &doc) : m_doc(doc) {}

    QByteArray run()
    {
        // Must come before the body: it fixes the numbers, so the lookups made while writing find
        // existing entries and add none.
        collectTables();
        QByteArray body;
        writeBody(body);
        QByteArray out;
        out.reserve(body.size() + 256);
        out += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl";
        for (qsizetype i = 0; i < m_tables.fonts.size(); ++i) {
            out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset"
                   + QByteArray::number(m_tables.fonts[i].charset) + ' ';
            // Names pass through the same escaping as text. The body has left no delimiter pending
            // and a name never produces a control word that needs one, so no extra space gets in.
            appendText(out, m_tables.fonts[i].name, m_tables.fonts[i].charset, true);
            out += ";}";
        }
        out += "}\r\n";
        if (!m_tables.colors.isEmpty()) {
            // The lone ';' is the empty automatic entry 0, which makes the first listed colour
            // \cf1.
            out += "{\\colortbl ;";
            for (const Color &c : m_tables.colors) {
                out += "\\red" + QByteArray::number(c.red) + "\\green" + QByteArray::number(c.green)
                       + "\\blue" + QByteArray::number(c.blue) + ';';
            }
            out += "}\r\n";
        }
        out += "\\viewkind4\\uc1";
        out += body;
        out += "}\r\n";
        return out;
    }

private:
    void collectTables()
    {
        for (const Paragraph &p : m_doc.paragraphs) {
            for (const Run &run : p.runs) {
                m_tables.font(run.format);
                m_tables.color(run.format.color);
            }
        }
        // Without runs the table would be empty, yet \deff0 and the body's \f0 still refer to font
        // 0.
        if (m_tables.fonts.isEmpty())
            m_tables.font(CharFormat{});
    }

    void writeBody(QByteArray &out)
    {
        const CharFormat first = firstFormat();
        // Font and size are preset because the opening words state them outright; bold, colour and
        // the rest stay at their defaults, so the first run still writes those it needs.
        m_chars.font = m_tables.font(first);
        m_chars.halfPoints = first.halfPoints;
        const ParagraphFormat *previous = nullptr;
        bool started = false;
        const Paragraph empty;
        const QList<Paragraph> one{empty};
        const QList<Paragraph> &paragraphs = m_doc.paragraphs.isEmpty() ? one : m_doc.paragraphs;
        for (const Paragraph &p : paragraphs) {
            // \par carries paragraph formatting on, so equal neighbours need nothing. A change
            // starts with \pard, which resets everything and lets appendParagraphWords name only
            // non-default values.
            if (!previous || !(*previous == p.format)) {
                word(out, "pard");
                appendParagraphWords(out, p.format);
            }
            if (!started) {
                out += "\\lang1031\\f" + QByteArray::number(m_chars.font) + "\\fs"
                       + QByteArray::number(m_chars.halfPoints);
                m_pendingDelimiter = true;
                started = true;
            }
            previous = &p.format;
            for (const Run &run : p.runs) {
                appendCharWords(out, run.format);
                appendText(out, run.text, run.format.fontCharset, false);
            }
            out += "\\par\r\n";
            // The line end already closes \par; a space here would show up as text in the next
            // paragraph.
            m_pendingDelimiter = false;
        }
    }

    CharFormat firstFormat() const
    {
        for (const Paragraph &p : m_doc.paragraphs) {
            if (!p.runs.isEmpty())
                return p.runs.first().format;
        }
        return CharFormat{};
    }

    // Leaves the separating space open, since it is needed only if plain text follows.
    void word(QByteArray &out, const char *name)
    {
        out += '\\';
        out += name;
        m_pendingDelimiter = true;
    }

    void word(QByteArray &out, const char *name, int value)
    {
        word(out, name);
        out += QByteArray::number(value);
    }

    void appendParagraphWords(QByteArray &out, const ParagraphFormat &f)
    {
        switch (f.alignment) {
        case Alignment::Left:
            break;
        case Alignment::Center:
            word(out, "qc");
            break;
        case Alignment::Right:
            word(out, "qr");
            break;
        case Alignment::Justify:
            word(out, "qj");
            break;
        }
        if (f.firstLineIndent != 0)
            word(out, "fi", f.firstLineIndent);
        if (f.leftIndent != 0)
            word(out, "li", f.leftIndent);
        if (f.rightIndent != 0)
            word(out, "ri", f.rightIndent);
        if (f.spaceBefore != 0)
            word(out, "sb", f.spaceBefore);
        if (f.spaceAfter != 0)
            word(out, "sa", f.spaceAfter);
        if (f.lineSpacing != 0)
            word(out, "sl", f.lineSpacing);
        if (f.lineSpacingMultiple)
            word(out, "slmult", 1);
    }

    // A bold run after a plain one writes \b, and the next plain run \b0. This state runs on
    // across paragraphs, as \pard does not touch character formatting.
    void appendCharWords(QByteArray &out, const CharFormat &f)
    {
        const int color = m_tables.color(f.color);
        if (color != m_chars.color)
            word(out, "cf", color);
        if (f.bold != m_chars.bold)
            f.bold ? word(out, "b") : word(out, "b0");
        if (f.italic != m_chars.italic)
            f.italic ? word(out, "i") : word(out, "i0");
        if (f.underline != m_chars.underline)
            f.underline ? word(out, "ul") : word(out, "ulnone");
        if (f.strikeOut != m_chars.strikeOut)
            f.strikeOut ? word(out, "strike") : word(out, "strike0");
        const int font = m_tables.font(f);
        if (font != m_chars.font)
            word(out, "f", font);
        if (f.halfPoints != m_chars.halfPoints)
            word(out, "fs", f.halfPoints);
        m_chars = WrittenChars{f.bold, f.italic, f.underline, f.strikeOut, color, font, f.halfPoints};
    }

    // "Hi" after \b becomes "\b Hi"; without the space it would read as the control word \bHi. If
    // the text itself begins with a space, two are written and the reader swallows one.
    void literal(QByteArray &out, char c)
    {
        if (m_pendingDelimiter) {
            out += ' ';
            m_pendingDelimiter = false;
        }
        out += c;
    }

    // The leading backslash ends any control word before it, so no space is owed.
    void escape(QByteArray &out, const char *text)
    {
        out += text;
        m_pendingDelimiter = false;
    }

    void appendText(QByteArray &out, const QString &text, int charset, bool inFontTable)
    {
        // Symbol's glyphs were read from the bytes of the ANSI page: back to the same bytes.
        const bool ansi = charset == 0 || charset == 1 || charset == 2;
        static const char kHex[] = "0123456789abcdef";
        for (QChar qc : text) {
            const char16_t c = qc.unicode();
            if (c == u'\\' || c == u'{' || c == u'}') {
                escape(out, c == u'\\' ? "\\\\" : c == u'{' ? "\\{" : "\\}");
            } else if (c == u'\t' && !inFontTable) {
                word(out, "tab");
            } else if (c == kLineBreak && !inFontTable) {
                word(out, "line");
            } else if (c == kNonBreakingSpace) {
                escape(out, "\\~");
            } else if (c == kOptionalHyphen) {
                escape(out, "\\-");
            } else if (c == kNonBreakingHyphen) {
                escape(out, "\\_");
            } else if (c < 0x20) {
                continue;  // runs hold no line ends; other control characters show nothing
            } else if (c < 0x7F && !(inFontTable && c == u';')) {
                // A ';' in a font name would end its table entry, so it falls through to the
                // escaped forms below.
                literal(out, char(c));
            } else if (const auto b = ansi ? cp1252::fromUnicode(c) : std::nullopt) {
                // Always two digits: é is byte 0xE9 and becomes \'e9.
                const char hex[] = {'\\', '\'', kHex[*b >> 4], kHex[*b & 15], 0};
                escape(out, hex);
            } else {
                out += "\\u" + QByteArray::number(c > 0x7FFF ? int(c) - 0x10000 : int(c)) + '?';
                m_pendingDelimiter = false;
            }
        }
    }

    const Document &m_doc;
    Tables m_tables;
    WrittenChars m_chars;
    bool m_pendingDelimiter = false;
};

} // namespace

QByteArray writeRtf(const Document &document)
{
    return Writer(document).run();
}

QString writeRtfText(const Document &document)
{
    // Everything beyond ASCII has been escaped, so the Latin-1 conversion loses nothing.
    return QString::fromLatin1(writeRtf(document));
}

} // namespace trovix::richtext
