/*
 * Builds and flattens formatted text held as paragraphs of runs. Text enters through append(),
 * which splits it at line ends and extends the last run when the format matches; normalize() then
 * brings the document into one canonical shape, on which the field-by-field equality depends.
 * append() does not do this itself, so code that builds a document piece by piece has to call
 * normalize() at the end.
 */
#include "common/richtext.h"

namespace trovix::richtext {

QString Paragraph::text() const
{
    QString out;
    for (const Run &run : runs)
        out += run.text;
    return out;
}

bool Document::isEmpty() const
{
    for (const Paragraph &p : paragraphs) {
        for (const Run &run : p.runs) {
            if (!run.text.isEmpty())
                return false;
        }
    }
    // Two empty paragraphs already hold a line break and count as content; a single one does not,
    // whatever its format.
    return paragraphs.size() <= 1;
}

QString Document::plainText(QStringView lineBreak) const
{
    QString out;
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        if (i > 0)
            out += lineBreak;
        for (const Run &run : paragraphs[i].runs) {
            // Runs without a \line are appended whole; the others go character by character.
            if (!run.text.contains(QChar(kLineBreak))) {
                out += run.text;
                continue;
            }
            for (QChar c : run.text) {
                if (c == QChar(kLineBreak))
                    out += lineBreak;
                else
                    out += c;
            }
        }
    }
    return out;
}

void Document::append(QStringView text, const CharFormat &format)
{
    if (paragraphs.isEmpty())
        paragraphs.append(Paragraph{});
    QString pending;
    auto flush = [&] {
        if (pending.isEmpty())
            return;
        QList<Run> &runs = paragraphs.last().runs;
        if (!runs.isEmpty() && runs.last().format == format)
            runs.last().text += pending;
        else
            runs.append(Run{pending, format});
        pending.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            flush();
            // CR LF is one line end: "a", CR, LF, "b" gives two paragraphs, not three.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            paragraphs.append(Paragraph{{}, paragraphs.last().format});
        } else if (c.unicode() < 0x20 && c != u'\t') {
            continue;
        } else {
            pending += c;
        }
    }
    flush();
}

Document Document::fromPlainText(QStringView text, const CharFormat &format)
{
    Document doc;
    doc.append(text, format);
    doc.normalize();
    return doc;
}

void Document::normalize()
{
    for (Paragraph &p : paragraphs) {
        QList<Run> merged;
        merged.reserve(p.runs.size());
        for (Run &run : p.runs) {
            if (run.text.isEmpty())
                continue;
            if (!merged.isEmpty() && merged.last().format == run.format)
                merged.last().text += run.text;
            else
                merged.append(std::move(run));
        }
        p.runs = std::move(merged);
    }
    // Only a paragraph with default formatting vanishes; a centred empty one is kept, as dropping
    // it would lose the alignment.
    if (paragraphs.size() == 1 && paragraphs.first().runs.isEmpty()
        && paragraphs.first().format == ParagraphFormat{})
        paragraphs.clear();
}

Document withFont(Document document, const QString &fontName, int halfPoints, int charset)
{
    for (Paragraph &p : document.paragraphs) {
        for (Run &run : p.runs) {
            run.format.fontName = fontName;
            run.format.halfPoints = halfPoints;
            run.format.fontCharset = charset;
        }
    }
    // Runs that differed only in their font are equal now and have to be merged again.
    document.normalize();
    return document;
}

} // namespace trovix::richtext
