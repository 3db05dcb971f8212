#pragma once

#include "data/paradox/pxfile.h"

#include <memory>

namespace trovix::data::paradox {

struct PxField;

// Decodes whole records of one table into a row of values. The fields are laid out
// once as a chain of steps, one for each field, made for the field's kind (and for a
// text field, for the length of its key): each step decodes its field and goes on to
// the next, so that a record takes no look-up of the field, no choice of its type and
// no loop. Each value is built in its slot of the row, the one there before let go
// without the variant's out-of-line destructor.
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
    RowDecoder(const RowDecoder &) = delete;
    RowDecoder &operator=(const RowDecoder &) = delete;

    // Fills row[0 .. fields) from `record`; blob fields are not decoded here and left
    // NULL (`hasBlobs()` says whether there are any).
    void decodeInto(const uchar *record, Value *row) { m_steps[0].run(m_steps.get(), record, row); }
    bool hasBlobs() const { return m_hasBlobs; }

private:
    struct Step;
    struct TextColumn;
    struct Held;
    using Run = void (*)(const Step *step, const uchar *record, Value *row);
    struct Step {
        Run run = nullptr;
        // Pointer-sized, in bytes: added to the record and the row as they are.
        qptrdiff offset = 0;
        qptrdiff slotBytes = 0;               // of the field's value in the row
        int size = 0;                         // declared (alpha, bytes, BCD decimals)
        TextColumn *text = nullptr;           // a text field's cache
        uchar *kept = nullptr;                // its texts kept for good (TextColumn::kept)
        FieldType type = FieldType::Alpha;    // of a field decoded the general way
        const CodePage *codePage = nullptr;
        mutable quint64 hits = 0;             // texts its step found among the kept ones
    };

    template <int Chunks>
    static void text(const Step *step, const uchar *record, Value *row);
    static void textPast(const Step *step, const uchar *record, Value *row);
    static void decodeText(TextColumn &c, const uchar *p, Value *slot);
    static void setRun(TextColumn &c);

    std::unique_ptr<Step[]> m_steps;          // one per field, and one that ends the chain
    std::unique_ptr<TextColumn[]> m_texts;
    bool m_hasBlobs = false;
};

} // namespace trovix::data::paradox
