#include "data/paradox/pxfmemo.h"

#include <QList>

namespace trovix::data::paradox {

namespace {

quint16 get16(const QByteArray &b, qsizetype at)
{
    return quint16(uchar(b[at]) | (uchar(b[at + 1]) << 8));
}

quint32 get32(const QByteArray &b, qsizetype at)
{
    return quint32(get16(b, at)) | (quint32(get16(b, at + 2)) << 16);
}

void add16(QByteArray *b, quint16 v)
{
    b->append(char(v & 0xFF));
    b->append(char(v >> 8));
}

void add32(QByteArray *b, quint32 v)
{
    add16(b, quint16(v & 0xFFFF));
    add16(b, quint16(v >> 16));
}

// The formatting sections of a new memo as Borland tools write them, in their order;
// every memo of one style carries the same bytes whatever its text.
struct Section {
    quint16 kind;
    const char *bytes;
    int size;
};

constexpr char kParagraph[] = "\x02\x00\x01\x00\xd8\x04\x1a\x00\x00\x02\x00\x02\x00\x01\x00\x01\x00";
constexpr char kRuns[] = "\x00\x00\x00\x00\x00\x00\x00\x00";
constexpr char kRunStyles[] = "\x00\x00\x00\x00\x01\x80";
constexpr char kTabs[] = "\x00\x00\x00\x00\x01\x80\x00\x00";
constexpr char kFont[] = "\x01\x00\xc8\x00\x00\x00\x00\x00\x90\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x22\x00\x04"
                         "Arial\x00\x77\x44\x00\x5e\xc4\x29\x9e\x00\x86\x00\x00\x00\x08\x00\x00\x00\x80\x44\x00\x5e\x7c\x41\x00\x5e";
constexpr char kPage[] = "\xeb\x05\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xd8\x00\x00\x00\xd0\x02";
constexpr Section kSections[] = {
    {10, kParagraph, sizeof kParagraph - 1}, {3, kRuns, sizeof kRuns - 1}, {2, kRunStyles, sizeof kRunStyles - 1},
    {4, kTabs, sizeof kTabs - 1},           {6, kFont, sizeof kFont - 1}, {7, kPage, sizeof kPage - 1}};
static_assert(sizeof kParagraph - 1 == 17 && sizeof kFont - 1 == 54 && sizeof kPage - 1 == 22);
// Borland ends the structure with six zero bytes that no section claims.
constexpr int kTrailer = 6;

} // namespace

bool formattedMemoText(const QByteArray &blob, QByteArray *text)
{
    if (blob.size() < 2)
        return false;
    const int count = get16(blob, 0);
    if (count < 1 || count > 64 || 2 + 6 * qsizetype(count) > blob.size())
        return false;
    qsizetype at = 2 + 6 * qsizetype(count);
    qsizetype textAt = -1;
    qsizetype textSize = 0;
    for (int i = 0; i < count; ++i) {
        const quint16 kind = get16(blob, 2 + 6 * i);
        const quint32 size = get32(blob, 4 + 6 * i);
        if (size > quint32(blob.size() - at))
            return false;
        if (kind == 0 && textAt < 0) {
            textAt = at;
            textSize = qsizetype(size);
        }
        at += qsizetype(size);
    }
    // What follows the sections is Borland's short trailer; a plain text that happens to
    // begin like a section list would leave far more.
    if (textAt < 0 || blob.size() - at > 16)
        return false;
    QByteArray t = blob.mid(textAt, textSize);
    const qsizetype nul = t.indexOf('\0');
    if (nul >= 0)
        t.truncate(nul);
    t.replace("\r\n", "\n");
    *text = t;
    return true;
}

QByteArray formattedMemo(const QByteArray &text)
{
    QByteArray body = text;
    body.replace("\r\n", "\n");
    body.replace("\n", "\r\n");
    body.append('\0');
    QByteArray out;
    const int count = 1 + int(std::size(kSections));
    add16(&out, quint16(count));
    add16(&out, 0);
    add32(&out, quint32(body.size()));
    for (const Section &s : kSections) {
        add16(&out, s.kind);
        add32(&out, quint32(s.size));
    }
    out.append(body);
    for (const Section &s : kSections)
        out.append(s.bytes, s.size);
    out.append(QByteArray(kTrailer, '\0'));
    return out;
}

} // namespace trovix::data::paradox
