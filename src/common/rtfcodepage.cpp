/*
 * Turns bytes of RTF text into Unicode, given the character set of their font.
 * codePageForCharset() maps the set to a code page number, and CodePageDecoder decodes bytes of
 * that page, through a Qt decoder or, for 1252 and for pages Qt cannot decode, through the cp1252
 * table.
 */
#include "common/rtfcodepage.h"

#include "common/cp1252.h"

namespace trovix::richtext {

int codePageForCharset(int charset, int ansiCodePage)
{
    switch (charset) {
    case 0:
    case 1:
        return ansiCodePage;
    case 2:    // Symbol: its glyphs sit on the bytes of the ANSI page
        return 1252;
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 130:
        return 1361;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 254:
        return 437;
    case 255:
        return 850;
    default:
        // 0 is not a usable page; the caller has to choose the fallback.
        return 0;
    }
}

namespace {

QByteArray decoderName(int codePage)
{
    switch (codePage) {
    case 437:
        return "IBM437";
    case 850:
        return "IBM850";
    case 10000:
        return "macintosh";
    case 932:
        return "Shift_JIS";
    case 20127:
        return "US-ASCII";
    case 65001:
        return "UTF-8";
    default:
        return "windows-" + QByteArray::number(codePage);
    }
}

} // namespace

QStringDecoder *CodePageDecoder::decoderFor(int codePage)
{
    auto it = m_decoders.find(codePage);
    if (it == m_decoders.end()) {
        // Stateless means that no half character is carried from one call to the next, so both
        // bytes of a double-byte character have to arrive in the same call.
        auto decoder = std::make_shared<QStringDecoder>(decoderName(codePage).constData(),
                                                        QStringConverter::Flag::Stateless);
        // A null entry is stored too, so a page without a decoder is looked up once and not tried
        // again for later text.
        if (!decoder->isValid())
            decoder.reset();
        it = m_decoders.insert(codePage, decoder);
    }
    return it->get();
}

bool CodePageDecoder::knows(int codePage)
{
    // 1252 needs no Qt decoder, and zero or negative numbers are refused before one is requested.
    return codePage == 1252 || (codePage > 0 && decoderFor(codePage) != nullptr);
}

void CodePageDecoder::appendDecoded(int codePage, QByteArrayView bytes, QString &out)
{
    QStringDecoder *decoder = codePage == 1252 ? nullptr : decoderFor(codePage);
    if (decoder) {
        // A decoder marks a byte it cannot map with a control character of its own; the
        // document shows it as the replacement character, as it does any other.
        QString text = decoder->decode(bytes);
        for (QChar &c : text) {
            if (c.unicode() < 0x20)
                c = QChar::ReplacementCharacter;
        }
        out += text;
        return;
    }
    for (char b : bytes)
        out += QChar(cp1252::toUnicode(static_cast<unsigned char>(b)));
}

} // namespace trovix::richtext
