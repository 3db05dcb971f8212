#include "common/rtfreader.h"
#include "common/rtfwriter.h"

#include <cstdint>
#include <cstdlib>
#include <cstdio>

using namespace trovix::richtext;

// Whatever the bytes, reading gives a document, and that document survives being written
// and read again: a difference is a fault of ours, so it stops the run like a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const ReadResult fromBytes = readRichText(bytes);
    const ReadResult again = readRichText(writeRtf(fromBytes.document));
    if (!(again.document == fromBytes.document) || again.damaged) {
        std::fprintf(stderr, "written document reads back differently\n");
        std::abort();
    }
    // The memo path: the same bytes as the engine hands them over, one character each.
    const QString memo = QString::fromLatin1(bytes);
    const ReadResult fromMemo = readRichText(QStringView(memo));
    if (fromMemo.isRtf != fromBytes.isRtf) {
        std::fprintf(stderr, "bytes and memo disagree on whether this is RTF\n");
        std::abort();
    }
    (void)fromMemo.document.plainText();
    return 0;
}
