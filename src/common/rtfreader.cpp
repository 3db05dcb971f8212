/*
 * Reads stored text, as bytes or as Unicode, into a Document: text that opens with "{\rtf" goes
 * through Parser, other text is taken as plain. Parser makes one pass; step() dispatches on the
 * next character, braces save and restore the group state, and control words change that state or
 * add text. Text gathers in the current run, runs in the current paragraph, and paragraphs in the
 * document. Broken or unknown input does not stop the reading: damage() and notUnderstood() record
 * it for the result.
 */
#include "common/rtfreader.h"

#include "common/cp1252.h"
#include "common/rtfcodepage.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <climits>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace trovix::richtext {

namespace {

enum class Dest : quint8 {
    Body,        // text of the document
    FontTable,   // \fonttbl and its entries
    ColorTable,  // \colortbl
    Skip,        // a destination whose text is not shown
};

// Character properties as RTF numbers them; resolved against the tables only when a
// run is closed, because \deffN comes before the font table.
struct CharProps {
    int font = -1;  // -1: the document's default font
    int color = 0;
    // 24 half points are 12 point, RTF's size when no \fs is given; this differs from
    // kDefaultHalfPoints, the editor's own default. \plain returns to it too.
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    friend bool operator==(const CharProps &, const CharProps &) = default;
};

// What a brace saves and restores. Settings made inside a group, the destination included, end
// with its closing brace, so text after a skipped group is body text again without further
// handling.
struct GroupState {
    CharProps chars;
    ParagraphFormat para;
    int unicodeSkip = 1;  // \ucN
    Dest dest = Dest::Body;
    bool ignorable = false;  // \* seen at the start of the group
};

struct FontEntry {
    QString name;
    int charset = 0;
};

// Words that carry nothing the control shows, or only what it takes by default.
using WordSet = std::unordered_set<std::string_view>;

const WordSet &harmlessWords()
{
    // Looked up last in handleWord(): a word in this list is dropped silently, one absent from it
    // is reported.
    static const WordSet words = {
        "rtf", "ansi", "ansicpg", "deff", "deflang", "deflangfe", "deftab", "lang", "langfe",
        "langnp", "langfenp", "noproof", "viewkind", "viewscale", "nowidctlpar", "widctlpar",
        "ltrpar", "ltrch", "loch", "hich", "dbch", "nouicompat", "adeflang", "adeff", "stshfdbch",
        "stshfloch", "stshfhich", "stshfbi", "fnil", "froman", "fswiss", "fmodern", "fscript",
        "fdecor", "ftech", "fbidi", "fprq", "cpg", "htmautsp", "uc", "sectd", "nosupersub",
        "itap", "insrsid", "charrsid", "rsid", "pararsid", "sectrsid", "alang", "cgrid",
        "aspalpha", "aspnum", "faauto", "adjustright", "wrapdefault", "snext", "sbasedon"};
    return words;
}

// Destinations whose text is not part of the body and whose loss changes nothing shown.
const WordSet &harmlessDestinations()
{
    static const WordSet words = {"generator", "panose", "falt", "fname"};
    return words;
}

// Destinations whose text is not part of the body: skipped, and noted.
const WordSet &skippedDestinations()
{
    static const WordSet words = {
        "stylesheet", "info", "pict", "header", "headerl", "headerr", "headerf", "footer",
        "footerl", "footerr", "footerf", "footnote", "annotation", "atnid", "atnauthor",
        "listtable", "listoverridetable", "revtbl", "rsidtbl", "filetbl", "fldinst",
        "objdata", "objclass", "objname", "themedata", "colorschememapping", "latentstyles",
        "datastore", "xmlnstbl", "pn", "pntxta", "pntxtb", "nonshppict", "shpinst", "sp",
        "xe", "tc", "bkmkstart", "bkmkend", "template", "userprops", "docvar", "mmathPr",
        "pgdsctbl", "listtext", "wgrffmtfilter", "defchp", "defpap", "ftnsep", "ftnsepc",
        "ftncn", "aftnsep", "aftnsepc", "aftncn"};
    return words;
}

char16_t namedCharacter(std::string_view word)
{
    static const std::unordered_map<std::string_view, char16_t> chars = {
        {"emdash", 0x2014}, {"endash", 0x2013}, {"bullet", 0x2022}, {"lquote", 0x2018},
        {"rquote", 0x2019}, {"ldblquote", 0x201C}, {"rdblquote", 0x201D},
        {"emspace", 0x2003}, {"enspace", 0x2002}, {"qmspace", 0x2005}, {"zwj", 0x200D},
        {"zwnj", 0x200C}, {"ltrmark", 0x200E}, {"rtlmark", 0x200F}};
    const auto it = chars.find(word);
    return it == chars.end() ? 0 : it->second;
}

QString latin1(std::string_view name)
{
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

QString word(std::string_view name)
{
    return QLatin1Char('\\') + latin1(name);
}

int hexValue(unsigned c)
{
    if (c >= '0' && c <= '9')
        return int(c - '0');
    if (c >= 'a' && c <= 'f')
        return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return int(c - 'A' + 10);
    return -1;
}

bool isLetter(unsigned c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(unsigned c)
{
    return c >= '0' && c <= '9';
}

// Reads either a byte array (8-bit text is in the RTF's code page) or a QString (text
// beyond ASCII is already Unicode). One pass, one explicit stack of group states.
unsigned unitAt(QByteArrayView in, qsizetype i)
{
    // The cast keeps a byte such as 0xE4 at 228; a signed char would turn into a huge unsigned
    // number and fail the range tests.
    return static_cast<unsigned char>(in[i]);
}

unsigned unitAt(QStringView in, qsizetype i)
{
    return in[i].unicode();
}

// Holds a view, so the caller's text has to stay alive until run() returns, and serves for one
// run() because the result is moved out.
template <typename Input>
class Parser {
public:
    static constexpr bool kBytes = std::is_same_v<Input, QByteArrayView>;

    explicit Parser(Input in) : m_in(in) {}

    ReadResult run()
    {
        m_state.dest = Dest::Body;
        qsizetype i = skipWhiteSpace(0);
        // looksLikeRtf() made sure of "{\rtf" here.
        while (i < m_in.size()) {
            if (m_ended) {
                i = readTrailing(i);
                break;
            }
            i = step(i);
        }
        finish();
        return std::move(m_result);
    }

private:
    unsigned at(qsizetype i) const { return unitAt(m_in, i); }

    qsizetype skipWhiteSpace(qsizetype i) const
    {
        while (i < m_in.size() && (at(i) == ' ' || at(i) == '\t' || at(i) == '\r' || at(i) == '\n'))
            ++i;
        return i;
    }

    qsizetype step(qsizetype i)
    {
        const unsigned c = at(i);
        switch (c) {
        case '{':
            openGroup();
            return i + 1;
        case '}':
            closeGroup();
            return i + 1;
        case '\\':
            return controlAt(i);
        case '\r':
        case '\n':
        case 0:
            return i + 1;
        case '\t':
            textChar(u'\t');
            return i + 1;
        default:
            if (c < 0x20)
                return i + 1;
            // The quick way is open only when nothing has to be decided per character. With a skip
            // outstanding each character must be counted, and with bytes pending an ASCII byte may
            // be the second half of a double-byte character: in Shift_JIS, \'83A is the pair 0x83
            // 0x41, one katakana letter.
            if (c < 0x7F && m_state.dest == Dest::Body && m_skip == 0 && m_pending.isEmpty())
                return plainRun(i);
            // Bytes above 0x7F still need a code page; in a QString the same values are finished
            // Unicode.
            if (c < 0x80 || kBytes)
                textByte(static_cast<unsigned char>(c));
            else
                textChar(char16_t(c));
            return i + 1;
        }
    }

    // Printable ASCII up to the next character RTF gives a meaning, in one piece: most of
    // a body is such text.
    qsizetype plainRun(qsizetype i)
    {
        qsizetype end = i;
        while (end < m_in.size()) {
            const unsigned c = at(end);
            if (c < 0x20 || c >= 0x7F || c == '\\' || c == '{' || c == '}')
                break;
            ++end;
        }
        syncRun();
        if constexpr (kBytes)
            m_runText.append(QLatin1StringView(m_in.data() + i, end - i));
        else
            m_runText.append(m_in.mid(i, end - i));
        return end;
    }

    void openGroup()
    {
        m_skip = 0;
        if (m_stack.size() >= kMaxGroupDepth) {
            // Groups past the limit are only counted, and text in them takes the state of the
            // deepest saved group. The report is made for the first one. closeGroup() counts them
            // down before it touches the stack, which keeps the braces paired.
            if (m_overflow++ == 0)
                damage(QStringLiteral("groups nested deeper than %1").arg(kMaxGroupDepth));
            return;
        }
        m_stack.append(m_state);
        m_state.ignorable = false;
    }

    void closeGroup()
    {
        m_skip = 0;
        if (m_overflow > 0) {
            --m_overflow;
            return;
        }
        if (m_stack.isEmpty()) {
            damage(QStringLiteral("a closing brace without its opening one"));
            return;
        }
        // Stores an entry whose closing semicolon is missing. After a semicolon m_fontNumber is
        // already -1 and this adds nothing.
        if (m_state.dest == Dest::FontTable)
            finishFontEntry();
        // Has to run before the state is popped, since closeParagraph() takes the alignment and
        // indents from m_state. A document ending in \par gets no extra empty paragraph, because
        // the open one has no runs.
        if (m_stack.size() == 1)
            closeParagraph(false);  // the last paragraph needs no \par
        m_state = m_stack.takeLast();
        if (m_stack.isEmpty())
            m_ended = true;
    }

    // After the document's group has closed: white space and the NUL the control
    // appends are nothing; anything else is kept as plain text.
    qsizetype readTrailing(qsizetype i)
    {
        QString rest;
        for (; i < m_in.size(); ++i) {
            const unsigned c = at(i);
            if (kBytes && c >= 0x80)
                rest += QChar(cp1252::toUnicode(static_cast<unsigned char>(c)));
            else if (c != 0)
                rest += QChar(char16_t(c));
        }
        if (rest.trimmed().isEmpty())
            return i;
        damage(QStringLiteral("text after the end of the document"));
        closeParagraph(false);
        // A fresh paragraph keeps the stray text apart from the document's last line. m_state is
        // back at its initial values here, so the text gets the default font and size.
        m_doc.paragraphs.append(Paragraph{});
        m_doc.append(rest.trimmed(), resolved(m_state.chars));
        return i;
    }

    // --- control words and symbols ---

    qsizetype controlAt(qsizetype i)
    {
        ++i;
        if (i >= m_in.size()) {
            damage(QStringLiteral("ends with a backslash"));
            textChar(u'\\');
            return i;
        }
        const unsigned c = at(i);
        if (isLetter(c))
            return controlWord(i);
        ++i;
        switch (c) {
        case '\\':
        case '{':
        case '}':
            textByte(static_cast<unsigned char>(c));
            return i;
        case '\'':
            return hexEscape(i);
        case '~':
            textChar(kNonBreakingSpace);
            return i;
        case '-':
            textChar(kOptionalHyphen);
            return i;
        case '_':
            textChar(kNonBreakingHyphen);
            return i;
        case '*':
            m_state.ignorable = true;
            return i;
        // A backslash at a line end means \par. With CR LF the CR is taken here and step() drops
        // the LF, so one paragraph ends, not two.
        case '\r':
        case '\n':
            if (consumeSkip())
                return i;
            paragraph();
            return i;
        case '\t':
            textChar(u'\t');
            return i;
        case '|':
        case ':':
            if (!consumeSkip())
                notUnderstood(QStringLiteral("\\%1").arg(QChar(char16_t(c))));
            return i;
        default:
            // Not a symbol the format knows: the character is kept, the backslash is not.
            if (consumeSkip())
                return i;
            notUnderstood(QStringLiteral("\\%1").arg(QChar(char16_t(c))));
            if (kBytes && c >= 0x80)
                textByte(static_cast<unsigned char>(c));
            else
                textChar(char16_t(c));
            return i;
        }
    }

    qsizetype hexEscape(qsizetype i)
    {
        // \'e4 gives 14 * 16 + 4 = 228, one byte in the font's code page; the whole escape counts
        // as one skipped character. Without two digits only the \' is lost, and what follows is
        // read as text.
        const int hi = i < m_in.size() ? hexValue(at(i)) : -1;
        const int lo = i + 1 < m_in.size() ? hexValue(at(i + 1)) : -1;
        if (hi < 0 || lo < 0) {
            damage(QStringLiteral("\\' without two hexadecimal digits"));
            return i;
        }
        if (m_state.dest != Dest::Skip && !consumeSkip())
            escapedByte(static_cast<unsigned char>(hi * 16 + lo));
        return i + 2;
    }

    qsizetype controlWord(qsizetype i)
    {
        const qsizetype nameStart = i;
        while (i < m_in.size() && isLetter(at(i)))
            ++i;
        // Names are at most 32 letters; a longer one is unknown all the same.
        char buffer[33];
        const qsizetype nameLength = std::min<qsizetype>(i - nameStart, qsizetype(sizeof buffer));
        for (qsizetype k = 0; k < nameLength; ++k)
            buffer[k] = char(at(nameStart + k));
        const std::string_view name(buffer, size_t(nameLength));

        bool hasParam = false;
        bool negative = false;
        qint64 value = 0;
        bool overflow = false;
        // A hyphen belongs to the parameter only when a digit follows; otherwise it is text, as in
        // \b-x.
        if (i < m_in.size() && at(i) == '-' && i + 1 < m_in.size() && isDigit(at(i + 1))) {
            negative = true;
            ++i;
        }
        while (i < m_in.size() && isDigit(at(i))) {
            hasParam = true;
            // Adding stops once the value passes INT_MAX, so the qint64 cannot overflow however
            // many digits come; the digits are still consumed. The parameter then becomes INT_MAX,
            // whose negation fits an int as well.
            if (value <= INT_MAX)
                value = value * 10 + (at(i) - '0');
            else
                overflow = true;
            ++i;
        }
        if (value > INT_MAX)
            overflow = true;
        if (overflow) {
            damage(QStringLiteral("\\%1 with a parameter out of range").arg(latin1(name)));
            value = INT_MAX;
        }
        // One space ends the word and is not text; a second one would be shown.
        if (i < m_in.size() && at(i) == ' ')
            ++i;
        const int param = int(negative ? -value : value);

        // Comes before the skip count and the destination check: what follows \bin is raw data and
        // may hold braces or backslashes that would unbalance the groups.
        if (name == "bin")
            return skipBinary(i, hasParam ? param : 0);
        if (m_skip > 0 && name != "u") {
            --m_skip;
            return i;
        }
        handleWord(name, hasParam, param);
        return i;
    }

    qsizetype skipBinary(qsizetype i, int count)
    {
        if (count <= 0)
            return i;
        if (m_state.dest != Dest::Skip)
            notUnderstood(QStringLiteral("\\bin"));
        // Compared with what is left, in 64 bits, so a huge count cannot overflow the position. A
        // count beyond the end consumes the rest of the input.
        if (qint64(count) > m_in.size() - i) {
            damage(QStringLiteral("\\bin%1 runs past the end").arg(count));
            return m_in.size();
        }
        return i + count;
    }

    bool consumeSkip()
    {
        if (m_skip <= 0)
            return false;
        --m_skip;
        return true;
    }

    void handleWord(std::string_view name, bool hasParam, int param)
    {
        const bool ignorable = m_state.ignorable;
        m_state.ignorable = false;
        if (m_state.dest == Dest::Skip) {
            // An object's and a field's shown result lie inside what is skipped.
            if (name == "result" || name == "fldrslt")
                m_state.dest = Dest::Body;
            return;
        }
        if (destination(name, ignorable))
            return;
        if (name == "u") {
            unicodeChar(param);
            return;
        }
        switch (m_state.dest) {
        case Dest::FontTable:
            fontTableWord(name, hasParam, param);
            return;
        case Dest::ColorTable:
            colorTableWord(name, param);
            return;
        default:
            break;
        }
        if (charWord(name, hasParam, param) || paragraphWord(name, hasParam, param)
            || headerWord(name, param) || specialWord(name))
            return;
        if (!harmlessWords().contains(name))
            notUnderstood(word(name));
    }

    // Switches the current group to the destination the word names and returns true when the word
    // is used up. Named destinations are tested before \*, so {\*\generator ...} is dropped
    // silently, while an unknown {\*\name ...} is skipped and noted.
    bool destination(std::string_view name, bool ignorable)
    {
        if (name == "fonttbl") {
            m_state.dest = Dest::FontTable;
            return true;
        }
        if (name == "colortbl") {
            m_state.dest = Dest::ColorTable;
            m_colorPending = Color{};
            m_colorHasValue = false;
            return true;
        }
        if (harmlessDestinations().contains(name)) {
            m_state.dest = Dest::Skip;
            return true;
        }
        // A field's group stays in the body: in {\field{\*\fldinst ...}{\fldrslt text}} only the
        // instruction group is skipped and the result is shown.
        if (name == "field" || name == "pntext" || name == "fldrslt") {
            if (name != "fldrslt")
                notUnderstood(word(name));
            return true;
        }
        if (name == "object" || skippedDestinations().contains(name)) {
            notUnderstood(word(name));
            m_state.dest = Dest::Skip;
            return true;
        }
        if (ignorable) {
            notUnderstood(QStringLiteral("\\*\\") + latin1(name));
            m_state.dest = Dest::Skip;
            return true;
        }
        return false;
    }

    void fontTableWord(std::string_view name, bool hasParam, int param)
    {
        if (name == "f" && hasParam) {
            // Closes the previous entry first, which lets a table list its fonts without inner
            // groups or semicolons between them.
            finishFontEntry();
            m_fontNumber = param;
            m_fontCharset = 0;
        } else if (name == "fcharset") {
            m_fontCharset = param;
        }
    }

    void colorTableWord(std::string_view name, int param)
    {
        // Clamped first, because the cast alone would wrap: \red300 becomes 255, not 44.
        const quint8 v = quint8(std::clamp(param, 0, 255));
        if (name == "red")
            m_colorPending.red = v;
        else if (name == "green")
            m_colorPending.green = v;
        else if (name == "blue")
            m_colorPending.blue = v;
        else
            return;
        m_colorHasValue = true;
    }

    bool charWord(std::string_view name, bool hasParam, int param)
    {
        CharProps &p = m_state.chars;
        // A toggle without a number switches on: \b and \b1 set bold, \b0 clears it.
        const bool on = !hasParam || param != 0;
        if (name == "b")
            p.bold = on;
        else if (name == "i")
            p.italic = on;
        else if (name == "ul")
            p.underline = on;
        else if (name == "ulnone")
            p.underline = false;
        else if (name == "strike")
            p.strikeOut = on;
        else if (name == "cf")
            p.color = std::max(param, 0);
        else if (name == "f")
            p.font = hasParam ? param : -1;
        else if (name == "fs")
            p.halfPoints = param > 0 ? param : 24;
        else if (name == "plain")
            p = CharProps{};
        else if (name == "uc")
            m_state.unicodeSkip = std::max(param, 0);
        else if (name == "highlight" || name == "cb" || name == "up" || name == "dn"
                 || name == "expnd" || name == "expndtw" || name == "kerning"
                 || name == "charscalex" || name == "v") {
            // Their zero is the default the editor shows anyway.
            const bool neutral = name == "charscalex" ? param == 100 : (hasParam && param == 0);
            if (!neutral)
                notUnderstood(word(name));
        } else if (name == "ulc") {
            // Has to be tested before the "ul" prefix below, which would turn an underline colour
            // into underlining.
            notUnderstood(QStringLiteral("\\ulc"));
        } else if (name.starts_with("ul")) {
            // Dotted, double, wavy, word underline: underlined, of another kind.
            p.underline = on;
            notUnderstood(word(name));
        } else if (name == "striked") {
            p.strikeOut = on;
            notUnderstood(word(name));
        } else {
            return false;
        }
        return true;
    }

    bool paragraphWord(std::string_view name, bool hasParam, int param)
    {
        ParagraphFormat &f = m_state.para;
        if (name == "par") {
            paragraph();
        } else if (name == "pard") {
            f = ParagraphFormat{};
        } else if (name == "ql") {
            f.alignment = Alignment::Left;
        } else if (name == "qc") {
            f.alignment = Alignment::Center;
        } else if (name == "qr") {
            f.alignment = Alignment::Right;
        } else if (name == "qj") {
            f.alignment = Alignment::Justify;
        } else if (name == "li" || name == "lin") {
            f.leftIndent = param;
        } else if (name == "ri" || name == "rin") {
            f.rightIndent = param;
        } else if (name == "fi") {
            f.firstLineIndent = param;
        } else if (name == "sb") {
            f.spaceBefore = param;
        } else if (name == "sa") {
            f.spaceAfter = param;
        } else if (name == "sl") {
            f.lineSpacing = param;
        } else if (name == "slmult") {
            f.lineSpacingMultiple = !hasParam || param != 0;
        } else if (name == "line") {
            textChar(kLineBreak);
        } else if (name == "tab") {
            textChar(u'\t');
        } else if (name == "cell" || name == "nestcell") {
            // A table is flattened: a cell ends in a tab and a row in a paragraph, so a\cell
            // b\cell\row reads as "a", tab, "b", tab on one line.
            notUnderstood(QStringLiteral("\\cell"));
            textChar(u'\t');
        } else if (name == "row" || name == "nestrow" || name == "page" || name == "sect"
                   || name == "column") {
            notUnderstood(word(name));
            paragraph();
        } else {
            return false;
        }
        return true;
    }

    bool headerWord(std::string_view name, int param)
    {
        if (name == "ansicpg")
            m_ansiCodePage = param;
        else if (name == "mac")
            m_ansiCodePage = 10000;
        else if (name == "pc")
            m_ansiCodePage = 437;
        else if (name == "pca")
            m_ansiCodePage = 850;
        else if (name == "deff")
            m_defaultFont = param;
        else
            return false;
        // Only noted here. Text in this page is then decoded by the Windows-1252 table, the
        // fallback in appendDecoded().
        if (name == "ansicpg" && !m_decoder.knows(param))
            notUnderstood(QStringLiteral("code page %1").arg(param));
        return true;
    }

    bool specialWord(std::string_view name)
    {
        const char16_t c = namedCharacter(name);
        if (c == 0)
            return false;
        textChar(c);
        return true;
    }

    // --- text ---

    void unicodeChar(int param)
    {
        const int code = param < 0 ? param + 65536 : param;
        m_skip = 0;
        if (code <= 0xFFFF)
            textChar(char16_t(code));
        m_skip = m_state.unicodeSkip;
    }

    // A control character given as \uN, \'xx or after a backslash: the line ends it
    // stands for, nothing for the others.
    void controlCharacter(char16_t c)
    {
        if (c == u'\t')
            textChar(u'\t');
        else if (c == u'\r' || c == u'\n')
            paragraph();
        else if (c == 0x0B)
            textChar(kLineBreak);
    }

    void textByte(unsigned char b)
    {
        if (consumeSkip())
            return;
        switch (m_state.dest) {
        case Dest::Body:
            if (b < 0x80 && m_pending.isEmpty()) {
                syncRun();
                m_runText += QChar(char16_t(b));
            } else {
                escapedByte(b);
            }
            return;
        case Dest::FontTable:
            // Only a literal semicolon ends the entry; one written as \'3b goes by way of
            // escapedByte() and stays in the name.
            if (b == ';')
                finishFontEntry();
            else
                m_fontNameBytes += char(b);
            return;
        case Dest::ColorTable:
            if (b == ';') {
                // The place in the table is the colour number. In \colortbl;\red255\green0\blue0;
                // the first semicolon closes an entry without values, stored as the automatic
                // colour 0, and the second makes red colour 1.
                m_colors.append(m_colorHasValue ? std::optional<Color>(m_colorPending) : std::nullopt);
                m_colorPending = Color{};
                m_colorHasValue = false;
            }
            return;
        case Dest::Skip:
            return;
        }
    }

    // A byte of text in the code page of the current font.
    void escapedByte(unsigned char b)
    {
        if (b < 0x20) {
            controlCharacter(b);
            return;
        }
        if (m_state.dest == Dest::FontTable) {
            m_fontNameBytes += char(b);
            return;
        }
        if (m_state.dest != Dest::Body)
            return;
        // Comes first because it selects the run's code page, and closing the old run decodes its
        // pending bytes in the old page.
        syncRun();
        // 1252 has one byte per character and is decoded at once; bytes of other pages wait in
        // m_pending, since a character may need two of them and the decoder keeps nothing between
        // calls.
        if (m_runCodePage == 1252 && m_pending.isEmpty()) {
            m_runText += QChar(cp1252::toUnicode(b));
            return;
        }
        m_pending += char(b);
    }

    void textChar(char16_t c)
    {
        if (consumeSkip())
            return;
        if (c < 0x20 && c != u'\t') {
            controlCharacter(c);
            return;
        }
        if (m_state.dest == Dest::FontTable) {
            flushFontNameBytes();
            if (c != u'\t')
                m_fontName += QChar(c);
            return;
        }
        if (m_state.dest != Dest::Body)
            return;
        syncRun();
        // Pending bytes stand before this character in the text and have to be decoded first.
        flushPending();
        m_runText += QChar(c);
    }

    // Starts a new run when the properties changed since the last character.
    void syncRun()
    {
        // Compared only when a character arrives, so property changes with no text between them
        // make no run.
        if (m_runOpen && m_state.chars == m_runProps)
            return;
        closeRun();
        m_runProps = m_state.chars;
        m_runOpen = true;
        m_runCodePage = codePageOf(m_runProps);
    }

    int codePageOf(const CharProps &p)
    {
        const int number = p.font < 0 ? m_defaultFont : p.font;
        const auto it = m_fonts.constFind(number);
        const int charset = it == m_fonts.cend() ? 0 : it->charset;
        const int codePage = codePageForCharset(charset, m_ansiCodePage);
        if (codePage == 0) {
            notUnderstood(QStringLiteral("character set %1").arg(charset));
            return 1252;
        }
        return codePage;
    }

    void flushPending()
    {
        if (m_pending.isEmpty())
            return;
        m_decoder.appendDecoded(m_runCodePage, m_pending, m_runText);
        m_pending.clear();
    }

    void closeRun()
    {
        flushPending();
        if (!m_runText.isEmpty()) {
            m_para.runs.append(Run{m_runText, resolved(m_runProps)});
            m_runText.clear();
        }
        m_runOpen = false;
    }

    CharFormat resolved(const CharProps &p)
    {
        CharFormat f;
        f.bold = p.bold;
        f.italic = p.italic;
        f.underline = p.underline;
        f.strikeOut = p.strikeOut;
        f.halfPoints = p.halfPoints;
        const int number = p.font < 0 ? m_defaultFont : p.font;
        const auto font = m_fonts.constFind(number);
        if (font != m_fonts.cend()) {
            f.fontName = font->name;
            f.fontCharset = font->charset;
        } else {
            // CharFormat starts out with the editor's default font name, which the document did
            // not ask for.
            f.fontName.clear();
        }
        // Colour 0 is always automatic, even if the table gives entry 0 values. Negative numbers
        // do not get here, as charWord() raises them to 0.
        if (p.color > 0) {
            if (p.color < m_colors.size())
                f.color = m_colors[p.color];
            else
                notUnderstood(QStringLiteral("colour %1 missing from the table").arg(p.color));
        }
        return f;
    }

    void paragraph()
    {
        if (m_state.dest != Dest::Body)
            return;
        closeParagraph(true);
    }

    // \par passes true, so an empty line is kept as a paragraph without runs; the end of the
    // document passes false. The format in force when the paragraph ends covers all of it, so \qc
    // may stand anywhere before its \par.
    void closeParagraph(bool always)
    {
        closeRun();
        if (always || !m_para.runs.isEmpty()) {
            m_para.format = m_state.para;
            m_doc.paragraphs.append(std::move(m_para));
        }
        m_para = Paragraph{};
    }

    // Decodes the collected bytes in one piece, which double-byte names need. The character set is
    // read at this moment, so \fcharset may still follow the first bytes of the name.
    void flushFontNameBytes()
    {
        if (m_fontNameBytes.isEmpty())
            return;
        const int codePage = codePageForCharset(m_fontCharset, m_ansiCodePage);
        m_decoder.appendDecoded(codePage == 0 ? 1252 : codePage, m_fontNameBytes, m_fontName);
        m_fontNameBytes.clear();
    }

    void finishFontEntry()
    {
        flushFontNameBytes();
        // The first entry for a number wins, and a name without an \f number before it is
        // discarded.
        if (m_fontNumber >= 0 && !m_fonts.contains(m_fontNumber))
            m_fonts.insert(m_fontNumber, FontEntry{m_fontName.trimmed(), m_fontCharset});
        m_fontName.clear();
        m_fontNumber = -1;
        m_fontCharset = 0;
    }

    void finish()
    {
        // A document that is cut off still yields its text: the open groups are reported and the
        // paragraph in progress is closed with what it has.
        if (const qsizetype open = m_overflow + m_stack.size(); open > 0)
            damage(open == 1 ? QStringLiteral("1 group not closed") : QStringLiteral("%1 groups not closed").arg(open));
        closeParagraph(false);
        m_doc.normalize();
        m_result.document = std::move(m_doc);
        m_result.isRtf = true;
        if (!m_notUnderstood.isEmpty()) {
            m_result.fullyUnderstood = false;
            QStringList words(m_notUnderstood.cbegin(), m_notUnderstood.cend());
            // The set has no fixed order; sorting makes the same input give the same message.
            words.sort();
            QString line = QStringLiteral("not understood, kept as text or left out: ") + words.join(u", ");
            if (m_moreNotUnderstood > 0)
                line += QStringLiteral(" and %1 more").arg(m_moreNotUnderstood);
            m_result.problems.append(line);
        }
        if (m_result.damaged)
            m_result.fullyUnderstood = false;
    }

    void notUnderstood(const QString &what)
    {
        if (m_notUnderstood.contains(what))
            return;
        // At most 32 different items are remembered; beyond that only a number grows, which bounds
        // the length of the message.
        if (m_notUnderstood.size() >= 32)
            ++m_moreNotUnderstood;
        else
            m_notUnderstood.insert(what);
    }

    void damage(const QString &what)
    {
        // The flag is set even when the list is full or already holds this text.
        m_result.damaged = true;
        if (m_result.problems.size() < 16 && !m_result.problems.contains(what))
            m_result.problems.append(what);
    }

    Input m_in;
    ReadResult m_result;
    Document m_doc;
    Paragraph m_para;
    QList<GroupState> m_stack;
    // State of the innermost saved group; m_stack holds the states to return to.
    GroupState m_state;
    int m_overflow = 0;
    int m_skip = 0;
    bool m_ended = false;

    int m_ansiCodePage = 1252;
    int m_defaultFont = 0;
    QHash<int, FontEntry> m_fonts;
    // Indexed by \cfN; an empty entry is the automatic colour.
    QList<std::optional<Color>> m_colors;
    CodePageDecoder m_decoder;

    bool m_runOpen = false;
    CharProps m_runProps;
    int m_runCodePage = 1252;
    // Decoded text of the open run. The raw bytes in m_pending follow it and are still to be
    // decoded in m_runCodePage.
    QString m_runText;
    QByteArray m_pending;

    int m_fontNumber = -1;
    int m_fontCharset = 0;
    QString m_fontName;
    QByteArray m_fontNameBytes;
    Color m_colorPending;
    bool m_colorHasValue = false;

    QSet<QString> m_notUnderstood;
    int m_moreNotUnderstood = 0;
};

template <typename Input>
bool startsWithRtf(Input in)
{
    qsizetype i = 0;
    // Accepts the same white space as skipWhiteSpace(), so the parser starts at the very brace
    // tested here.
    while (i < in.size() && (in[i] == ' ' || in[i] == '\t' || in[i] == '\r' || in[i] == '\n'))
        ++i;
    static constexpr char kMagic[] = "{\\rtf";
    // Five characters are compared, without the terminator, so {\rtf1 matches as well.
    for (int k = 0; k < 5; ++k, ++i) {
        if (i >= in.size() || unitAt(in, i) != static_cast<unsigned>(kMagic[k]))
            return false;
    }
    return true;
}

ReadResult plain(QString text, const CharFormat &format)
{
    ReadResult result;
    text.remove(QChar(0));
    result.document = Document::fromPlainText(text, format);
    return result;
}

} // namespace

bool looksLikeRtf(QStringView text)
{
    return startsWithRtf(text);
}

bool looksLikeRtf(QByteArrayView bytes)
{
    return startsWithRtf(bytes);
}

ReadResult readRichText(QStringView stored, const CharFormat &plainFormat)
{
    // plainFormat is used only on this route; RTF brings its own formats.
    if (!looksLikeRtf(stored))
        return plain(stored.toString(), plainFormat);
    return Parser<QStringView>(stored).run();
}

ReadResult readRichText(QByteArrayView bytes, const CharFormat &plainFormat)
{
    if (!looksLikeRtf(bytes)) {
        // Each byte becomes exactly one character, so the string can be sized in advance and the
        // loop fills every place.
        QString text(bytes.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            text[i] = QChar(cp1252::toUnicode(static_cast<unsigned char>(bytes[i])));
        return plain(std::move(text), plainFormat);
    }
    return Parser<QByteArrayView>(bytes).run();
}

} // namespace trovix::richtext
