#pragma once

#include "data/paradox/pxfile.h"

#include <array>
#include <memory>
#include <vector>

namespace trovix::data::paradox {

struct PxField;

// Decodes whole records of one table into a row of values. The fields are laid out
// once, grouped by kind, so that a record takes one short loop per kind the table has,
// with no look-up of the field and no choice of its type per value; each value is
// built in its slot of the row, the one there before let go without the variant's
// out-of-line destructor.
//
// Each text field of up to 64 bytes has a small cache of its own, of the texts its
// records repeat (staff shorthands, service names, shifts), keyed by the field's bytes
// as they are: a text met again is handed out as a copy of a value made before, with
// no decoding and no reference count. A field whose texts do not repeat stops using it
// for a while, so that hashing and comparing cost nothing there.
class RowDecoder {
public:
    RowDecoder(const QList<PxField> &fields, const CodePage *codePage);
    ~RowDecoder();

    // Fills row[0 .. fields) from `record`; blob fields are not decoded here and left
    // NULL (`hasBlobs()` says whether there are any).
    void decodeInto(const uchar *record, Value *row);
    bool hasBlobs() const { return m_hasBlobs; }

private:
    // A field of a kind that needs no destructor: where it lies and its slot.
    struct Place {
        int offset;
        int slot;
    };
    struct Other {
        FieldType type;
        int offset;
        int size;
        int slot;
    };
    static constexpr int kTextEntries = 128;
    static constexpr int kKeyWords = 8;      // 64 bytes: longer texts are rarely repeated
    // What a text of the cache is handed out as.
    struct Held {
        Value value;
        qint32 length = 0;                   // of a key taken up to the NUL (long fields)
        // Raw: the value is a text in the lasting store, which a copy of its bytes
        // hands out; Once: met once, not kept for good yet; Shared: the store was full,
        // so it is copied the ordinary way.
        enum State : quint8 { Once, Raw, Shared } state = Once;
    };
    struct TextColumn {
        int offset = 0;
        int slot = 0;
        int size = 0;                        // the field's bytes
        // 1 to 8: the whole field is the key, in so many words (the last ends with the
        // field); 0: the same for a field under 8 bytes, read in two overlapping halves
        // as one word; -1: the field is longer than 64 bytes and its text up to the NUL,
        // padded with zeros to 8 words, is the key.
        int words = 0;
        // kTextEntries keys of `words` words (one for 0, eight for -1); zero: free.
        std::unique_ptr<quint64[]> keys;
        std::unique_ptr<Held[]> held;
        // Looks the field's bytes up: true where they are a text kept for good, now
        // in the slot; one of its own for each key length, none while resting.
        bool (*probe)(TextColumn &c, const uchar *p, Value *slot) = nullptr;
        int used = 0;
        quint32 lookups = 0;
        quint32 misses = 0;
        quint32 resting = 0;                 // texts left that go past the cache
    };

    template <int Words>
    static bool knownText(TextColumn &c, const uchar *p, Value *slot);
    static bool notLookedUp(TextColumn &, const uchar *, Value *) { return false; }
    static void setProbe(TextColumn &c);
    void decodeText(TextColumn &c, const uchar *p, Value *slot);

    std::vector<Place> m_longs;              // Long and AutoInc
    std::vector<Place> m_shorts;
    std::vector<Place> m_dates;
    std::vector<Place> m_times;
    std::vector<Place> m_floats;             // Number and Currency
    std::vector<Place> m_logicals;
    std::vector<Place> m_blobs;
    std::vector<Other> m_others;
    std::vector<TextColumn> m_texts;
    const CodePage *m_codePage = nullptr;
    bool m_hasBlobs = false;
};

} // namespace trovix::data::paradox
