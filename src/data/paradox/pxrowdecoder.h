#pragma once

#include "data/paradox/pxfile.h"

#include <array>
#include <vector>

namespace trovix::data::paradox {

struct PxField;

// Decodes whole records of one table into a row of values. The place, size and kind of
// every field are laid out once, so that a record takes one pass over the layout with
// no look-up of the field and no call per value; each value is built in its slot of
// the row, the one there before let go without the variant's out-of-line destructor.
//
// Each text field has a small cache of its own, of the texts its records repeat (staff
// shorthands, service names, shifts): a text met again is handed out without decoding
// and without a reference count. A field whose texts do not repeat stops using it for
// a while, so that hashing and comparing cost nothing there.
class RowDecoder {
public:
    RowDecoder(const QList<PxField> &fields, const CodePage *codePage);

    // Fills row[0 .. fields) from `record`; blob fields are not decoded here and left
    // NULL (`hasBlobs()` says whether there are any).
    void decodeInto(const uchar *record, Value *row);
    bool hasBlobs() const { return m_hasBlobs; }

private:
    enum class Kind : quint8 { Long, Date, Time, Float, Short, Logical, Alpha, Other, Blob };
    struct Column {
        Kind kind;
        FieldType type;
        int offset;
        int size;          // declared size (alpha, bytes, BCD decimals)
        int text;          // index of the text cache of an alpha field, -1 else
    };
    // What a probe looks at, apart from the texts, so that it touches few cache lines
    // while the blocks of a scan stream through.
    struct TextEntry {
        quint64 first = 0;             // the key's first two words
        quint64 second = 0;
        qint32 length = -1;            // -1: free
        bool lasting = false;
    };
    static constexpr int kTextEntries = 64;
    struct TextCache {
        int size = 0;                  // the field's bytes
        int words = 0;                 // of its key, where the whole field is the key
        bool direct = false;           // 8 to 64 bytes: the key is the whole field
        std::array<TextEntry, kTextEntries> entries;
        std::array<std::array<quint64, 6>, kTextEntries> rest{};   // the key's other words
        std::array<QString, kTextEntries> texts;
        size_t used = 0;
        quint32 lookups = 0;
        quint32 hits = 0;
        quint32 resting = 0;           // lookups left that go past the cache
    };

    // A text met before, found in the cache of a field of 8 to 64 bytes; false for
    // anything else, which decodeText() takes.
    bool knownText(TextCache &cache, const uchar *p, Value *slot);
    void decodeText(TextCache &cache, const uchar *p, Value *slot);

    std::vector<Column> m_columns;
    std::vector<TextCache> m_texts;
    const CodePage *m_codePage = nullptr;
    bool m_hasBlobs = false;
};

} // namespace trovix::data::paradox
