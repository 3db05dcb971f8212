#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringDecoder>

#include <memory>

namespace trovix::richtext {

// The Windows code page behind an RTF font's character set (\fcharsetN); ANSI (0) and
// DEFAULT (1) take the document's \ansicpgN. 0 for a set we know no code page of.
int codePageForCharset(int charset, int ansiCodePage);

// Decodes text bytes of any Windows code page Qt's decoders know; Windows-1252 by its
// own table. Remembers one decoder per code page.
class CodePageDecoder {
public:
    // False for a code page Qt has no decoder for: the bytes then read as Windows-1252.
    bool knows(int codePage);
    void appendDecoded(int codePage, QByteArrayView bytes, QString &out);

private:
    QStringDecoder *decoderFor(int codePage);
    QHash<int, std::shared_ptr<QStringDecoder>> m_decoders;
};

} // namespace trovix::richtext
