#include "data/paradox/pxrowdecoder.h"

#include "data/paradox/pxcodec.h"
#include "data/paradox/pxtextcache.h"
#include "data/paradox/pxvalueslot.h"

#include <QDateTime>
#include <QtEndian>

#include <cstring>
#include <type_traits>

namespace trovix::data::paradox {

namespace {

constexpr int kLongestKey = 64;            // a longer text is rarely repeated
constexpr int kKeyWords = kLongestKey / 8;
constexpr int kEntryBits = 7;
constexpr int kEntries = 1 << kEntryBits;
constexpr int kMostTexts = kEntries * 3 / 4;
// Looked at after so many texts: a field that found fewer than a quarter of them in
// its cache goes past it for the next so many.
constexpr quint32 kSample = 4096;
constexpr quint32 kRest = 65536;

quint64 load64(const uchar *p) { return qFromUnaligned<quint64>(p); }

template <typename T>
quintptr typeWordOf()
{
    return quintptr(QMetaType::fromType<T>().iface());
}

// Whether a slot holds NULL or a value of the type whose word is `word`: then a new
// value of that type or NULL is stored over it with nothing to let go.
Q_ALWAYS_INLINE bool holdsPlain(const Value *slot, quintptr word)
{
    const quintptr old = detail::typeWord(slot);
    return old == word || old == detail::kNullWord;
}

// Puts `x`, or NULL where `present` is false, into a slot that holdsPlain() for T: the
// value's bytes and its type word are stored whatever they are, masked rather than
// chosen by a branch (a field that is blank now and then would cost a mispredicted
// branch each time it changes).
template <typename T>
Q_ALWAYS_INLINE void putPlain(Value *slot, bool present, T x)
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T> && sizeof(T) <= 8);
    static_assert(Value::Private::CanUseInternalSpace<T>);
    const quintptr word = typeWordOf<T>();
    quint64 bits = 0;
    std::memcpy(&bits, &x, sizeof x);
    const quint64 mask = quint64(0) - quint64(present);
    bits &= mask;
    const quintptr stored = detail::kNullWord ^ ((word ^ detail::kNullWord) & mask);
    char *d = reinterpret_cast<char *>(&slot->data_ptr());
    std::memcpy(d, &bits, sizeof bits);
    std::memcpy(d + sizeof slot->data_ptr().data, &stored, sizeof stored);
}

// The key of a field of `Words` words (0: under 8 bytes, read in two overlapping
// halves): whole words from the start, the last one ending with the field. Never a
// byte past the field.
template <int Words>
Q_ALWAYS_INLINE void keyOf(const uchar *p, int size, quint64 *w)
{
    if constexpr (Words == 0) {
        if (size >= 4)
            w[0] = quint64(qFromUnaligned<quint32>(p)) | quint64(qFromUnaligned<quint32>(p + size - 4)) << 32;
        else if (size >= 2)
            w[0] = quint64(qFromUnaligned<quint16>(p)) | quint64(qFromUnaligned<quint16>(p + size - 2)) << 16;
        else
            w[0] = p[0];
    } else {
#pragma GCC unroll 8
        for (int i = 0; i + 1 < Words; ++i)
            w[i] = load64(p + 8 * i);
        w[Words - 1] = load64(p + size - 8);
    }
}

Q_ALWAYS_INLINE quint64 rotl(quint64 x, int r) { return (x << r) | (x >> (64 - r)); }

// Where a key's search starts: every word takes part, since the texts of a field may
// share their first and last words ("Leistungsnachweis Nr. 12" and blanks after it).
Q_ALWAYS_INLINE size_t placeOf(const quint64 *w, int words)
{
    quint64 h = w[0];
#pragma GCC unroll 8
    for (int i = 1; i < words; ++i)
        h ^= rotl(w[i], 9 * i);
    return size_t((h * 0x9E3779B97F4A7C15ull) >> (64 - kEntryBits));
}

Q_ALWAYS_INLINE bool sameKey(const quint64 *a, const quint64 *b, int words)
{
    quint64 diff = 0;
#pragma GCC unroll 8
    for (int i = 0; i < words; ++i)
        diff |= a[i] ^ b[i];
    return diff == 0;
}

// Whether a text of the lasting store can be put into `slot` by copying the value
// that holds it: the slot holds NULL or such a text (no reference to let go).
Q_ALWAYS_INLINE bool holdsRawText(const Value *slot)
{
    const quintptr old = detail::typeWord(slot);
    const void *shared;
    std::memcpy(&shared, &slot->data_ptr().data, sizeof shared);
    return old == detail::kNullWord || (old == typeWordOf<QString>() && shared == nullptr);
}

Q_ALWAYS_INLINE void putRawText(Value *slot, const Value &held)
{
    std::memcpy(static_cast<void *>(slot), static_cast<const void *>(&held), sizeof(Value));
}

} // namespace

// What a text of the cache is handed out as.
struct RowDecoder::Held {
    Value value;
    qint32 length = 0;                        // of a key taken up to the NUL (long fields)
    // Raw: the value is a text in the lasting store, which a copy of its bytes hands
    // out; Once: met once, not kept for good yet; Shared: the store was full, so it
    // is copied the ordinary way.
    enum State : quint8 { Once, Raw, Shared } state = Once;
};

struct RowDecoder::TextColumn {
    Step *step = nullptr;
    const CodePage *codePage = nullptr;
    int size = 0;                             // the field's bytes
    // 1 to 8: the whole field is the key, in so many words (the last ends with the
    // field); 0: the same for a field under 8 bytes, read in two overlapping halves
    // as one word; -1: the field is longer than 64 bytes and its text up to the NUL,
    // padded with zeros to 8 words, is the key.
    int words = 0;
    // kEntries keys of `words` words (one for 0, eight for -1); zero: free.
    std::unique_ptr<quint64[]> keys;
    std::unique_ptr<Held[]> held;
    int used = 0;
    quint32 lookups = 0;
    quint32 misses = 0;
    quint32 resting = 0;                      // texts left that go past the cache
};

// The steps. Each decodes its field and goes on to the next, a call the compiler makes
// a jump.
namespace rowsteps {

template <typename S>
Q_ALWAYS_INLINE void next(const S *step, const uchar *record, Value *row)
{
    ++step;
    step->run(step, record, row);
}

template <typename S>
void end(const S *, const uchar *, Value *)
{
}

// A slot that held something else than its field's kind: let go, and the step taken
// again. Apart from the steps, so that they need no registers kept across a call and
// go on to the next step with a jump.
template <typename S>
Q_NEVER_INLINE void clearAndRetake(const S *step, const uchar *record, Value *row)
{
    clearValue(row + step->slot);
    step->run(step, record, row);
}

template <typename S>
void longField(const S *step, const uchar *record, Value *row)
{
    Value *slot = row + step->slot;
    if (Q_UNLIKELY(!holdsPlain(slot, typeWordOf<int>())))
        return clearAndRetake(step, record, row);
    const quint32 raw = qFromBigEndian<quint32>(record + step->offset);
    putPlain(slot, raw != 0, int(qint32(raw ^ 0x80000000u)));
    next(step, record, row);
}

template <typename S>
void shortField(const S *step, const uchar *record, Value *row)
{
    Value *slot = row + step->slot;
    if (Q_UNLIKELY(!holdsPlain(slot, typeWordOf<int>())))
        return clearAndRetake(step, record, row);
    const quint16 raw = qFromBigEndian<quint16>(record + step->offset);
    putPlain(slot, raw != 0, int(qint16(raw ^ 0x8000u)));
    next(step, record, row);
}

template <typename S>
void dateField(const S *step, const uchar *record, Value *row)
{
    Value *slot = row + step->slot;
    if (Q_UNLIKELY(!holdsPlain(slot, typeWordOf<QDate>())))
        return clearAndRetake(step, record, row);
    const quint32 raw = qFromBigEndian<quint32>(record + step->offset);
    const QDate d = dateFromParadoxDay(qint32(raw ^ 0x80000000u));
    putPlain(slot, raw != 0 && d.isValid(), d);
    next(step, record, row);
}

template <typename S>
void timeField(const S *step, const uchar *record, Value *row)
{
    Value *slot = row + step->slot;
    if (Q_UNLIKELY(!holdsPlain(slot, typeWordOf<QTime>())))
        return clearAndRetake(step, record, row);
    // A blank field reads as the lowest number, which no time of day is.
    const qint32 ms = qint32(qFromBigEndian<quint32>(record + step->offset) ^ 0x80000000u);
    putPlain(slot, quint32(ms) < 86400000u, QTime::fromMSecsSinceStartOfDay(ms));
    next(step, record, row);
}

template <typename S>
void floatField(const S *step, const uchar *record, Value *row)
{
    Value *slot = row + step->slot;
    if (Q_UNLIKELY(!holdsPlain(slot, typeWordOf<double>())))
        return clearAndRetake(step, record, row);
    const quint64 raw = qFromBigEndian<quint64>(record + step->offset);
    // The sign bit flipped for positive values, all bits for negative ones: a mask of
    // the sign bit turns one into the other without a branch.
    const quint64 positive = quint64(qint64(raw) >> 63);
    const quint64 bits = (raw ^ ~positive) & ~(positive & (quint64(1) << 63));
    double d;
    std::memcpy(&d, &bits, 8);
    putPlain(slot, raw != 0, d);
    next(step, record, row);
}

template <typename S>
void logicalField(const S *step, const uchar *record, Value *row)
{
    Value *slot = row + step->slot;
    if (Q_UNLIKELY(!holdsPlain(slot, typeWordOf<bool>())))
        return clearAndRetake(step, record, row);
    const uchar b = record[step->offset];
    putPlain(slot, b != 0, b != 0x80);
    next(step, record, row);
}

template <typename S>
void otherField(const S *step, const uchar *record, Value *row)
{
    row[step->slot] = decodeFixed(step->type, step->size, record + step->offset, step->codePage);
    next(step, record, row);
}

template <typename S>
void blobField(const S *step, const uchar *record, Value *row)
{
    replaceWithNull(row + step->slot);
    next(step, record, row);
}

} // namespace rowsteps

RowDecoder::RowDecoder(const QList<PxField> &fields, const CodePage *codePage)
{
    m_steps = std::make_unique<Step[]>(size_t(fields.size()) + 1);
    qsizetype texts = 0;
    for (const PxField &f : fields)
        texts += f.def.type == FieldType::Alpha ? 1 : 0;
    m_texts = std::make_unique<TextColumn[]>(size_t(texts));
    TextColumn *nextText = m_texts.get();
    for (int slot = 0; slot < fields.size(); ++slot) {
        const PxField &f = fields.at(slot);
        Step &s = m_steps[size_t(slot)];
        s.offset = f.offset;
        s.slot = slot;
        s.type = f.def.type;
        s.size = f.def.size;
        s.codePage = codePage;
        switch (f.def.type) {
        case FieldType::Long:
        case FieldType::AutoInc: s.run = &rowsteps::longField<Step>; break;
        case FieldType::Short: s.run = &rowsteps::shortField<Step>; break;
        case FieldType::Date: s.run = &rowsteps::dateField<Step>; break;
        case FieldType::Time: s.run = &rowsteps::timeField<Step>; break;
        case FieldType::Number:
        case FieldType::Currency: s.run = &rowsteps::floatField<Step>; break;
        case FieldType::Logical: s.run = &rowsteps::logicalField<Step>; break;
        case FieldType::Alpha: {
            TextColumn &c = *nextText++;
            c.step = &s;
            c.codePage = codePage;
            c.size = f.def.size;
            c.words = c.size > kLongestKey ? -1 : c.size < 8 ? 0 : (c.size + 7) / 8;
            const int keyWords = c.words < 0 ? kKeyWords : std::max(c.words, 1);
            c.keys = std::make_unique<quint64[]>(size_t(kEntries * keyWords));
            c.held = std::make_unique<Held[]>(kEntries);
            s.text = &c;
            setRun(c);
            break;
        }
        default:
            if (isBlobType(f.def.type)) {
                s.run = &rowsteps::blobField<Step>;
                m_hasBlobs = true;
            } else {
                s.run = &rowsteps::otherField<Step>;
            }
            break;
        }
    }
    m_steps[size_t(fields.size())].run = &rowsteps::end<Step>;
}

RowDecoder::~RowDecoder() = default;

void RowDecoder::setRun(TextColumn &c)
{
    Run run = &textPast;
    if (!c.resting && c.size > 0) {
        switch (c.words) {
        case 0: run = &text<0>; break;
        case 1: run = &text<1>; break;
        case 2: run = &text<2>; break;
        case 3: run = &text<3>; break;
        case 4: run = &text<4>; break;
        case 5: run = &text<5>; break;
        case 6: run = &text<6>; break;
        case 7: run = &text<7>; break;
        case 8: run = &text<8>; break;
        default: break;
        }
    }
    c.step->run = run;
}

// A text met before and kept for good, found in the cache of a field of up to 64 bytes,
// goes into the slot here; anything else goes to decodeText().
template <int Words>
void RowDecoder::text(const Step *step, const uchar *record, Value *row)
{
    constexpr int n = Words == 0 ? 1 : Words;
    TextColumn &c = *step->text;
    const uchar *p = record + step->offset;
    Value *slot = row + step->slot;
    quint64 w[n];
    keyOf<Words>(p, c.size, w);
    // NULL and empty texts (a NUL first) are never in the cache.
    if (Q_LIKELY(w[0] & 0xFF) && Q_LIKELY(holdsRawText(slot))) {
        const quint64 *keys = c.keys.get();
        for (size_t at = placeOf(w, n);; at = (at + 1) % kEntries) {
            const quint64 *k = keys + at * n;
            if (sameKey(w, k, n)) {
                const Held &e = c.held[at];
                if (Q_UNLIKELY(e.state != Held::Raw))
                    break;
                ++c.lookups;
                putRawText(slot, e.value);
                return rowsteps::next(step, record, row);
            }
            if (k[0] == 0)
                break;
        }
    }
    textPast(step, record, row);
}

Q_NEVER_INLINE void RowDecoder::textPast(const Step *step, const uchar *record, Value *row)
{
    decodeText(*step->text, record + step->offset, row + step->slot);
    rowsteps::next(step, record, row);
}

void RowDecoder::decodeText(TextColumn &c, const uchar *p, Value *slot)
{
    const int size = c.size;
    if (size <= 0 || (p[0] == 0 && isBlank(p, size))) {
        replaceWithNull(slot);
        return;
    }
    if (p[0] == 0) {
        replaceInPlace(slot, QString());
        return;
    }
    // The key is the whole field where it is short (no search for its end before a
    // hit), else the text up to its NUL, padded with zeros; a longer text is decoded
    // as it comes.
    qsizetype length = -1;
    if (c.words < 0)
        length = qsizetype(qstrnlen(reinterpret_cast<const char *>(p), uint(size)));
    if (length > kLongestKey || c.resting) {
        if (c.resting && --c.resting == 0)
            setRun(c);
        if (length < 0)
            length = qsizetype(qstrnlen(reinterpret_cast<const char *>(p), uint(size)));
        replaceInPlace(slot, c.codePage->decode(reinterpret_cast<const char *>(p), length));
        return;
    }
    quint64 w[kKeyWords] = {};
    int n = 0;
    switch (c.words) {
    case -1: std::memcpy(w, p, size_t(length)); n = kKeyWords; break;
    case 0: keyOf<0>(p, size, w); n = 1; break;
    case 1: keyOf<1>(p, size, w); n = 1; break;
    case 2: keyOf<2>(p, size, w); n = 2; break;
    case 3: keyOf<3>(p, size, w); n = 3; break;
    case 4: keyOf<4>(p, size, w); n = 4; break;
    case 5: keyOf<5>(p, size, w); n = 5; break;
    case 6: keyOf<6>(p, size, w); n = 6; break;
    case 7: keyOf<7>(p, size, w); n = 7; break;
    default: keyOf<8>(p, size, w); n = 8; break;
    }
    ++c.lookups;
    // Open addressing: an entry, once in, stays, so that two texts never take each
    // other's place at every turn (and are never kept twice).
    size_t at = placeOf(w, n);
    for (;; at = (at + 1) % kEntries) {
        quint64 *k = c.keys.get() + at * size_t(n);
        if (k[0] == 0)
            break;
        Held &e = c.held[at];
        if (!sameKey(w, k, n) || (c.words < 0 && e.length != length))
            continue;
        if (e.state == Held::Once) {
            // Met a second time: worth keeping for good, so that handing it out takes
            // no reference count.
            const QString kept = keepLasting(e.value.toString());
            if (!kept.isNull()) {
                e.value = valueInPlace(QString(kept));
                e.state = Held::Raw;
            } else {
                e.state = Held::Shared;   // the store is full: asked once per entry
            }
        }
        if (e.state == Held::Raw) {
            if (!holdsRawText(slot))
                clearValue(slot);
            putRawText(slot, e.value);
        } else {
            replaceInPlace(slot, e.value.toString());
        }
        return;
    }
    ++c.misses;
    if (length < 0)
        length = qsizetype(qstrnlen(reinterpret_cast<const char *>(p), uint(size)));
    QString text = c.codePage->decode(reinterpret_cast<const char *>(p), length);
    if (c.lookups >= kSample) {
        if (c.misses * 4 > c.lookups * 3) {
            // Its texts do not repeat: past the cache for a while, then afresh.
            c.resting = kRest;
            std::memset(c.keys.get(), 0, sizeof(quint64) * size_t(kEntries * n));
            for (int i = 0; i < kEntries; ++i)
                c.held[i] = Held();
            c.used = 0;
            setRun(c);
        }
        c.lookups = c.misses = 0;
    }
    if (c.used < kMostTexts && !c.resting) {
        std::memcpy(c.keys.get() + at * size_t(n), w, sizeof(quint64) * size_t(n));
        Held &e = c.held[at];
        e.value = valueInPlace(QString(text));
        e.length = qint32(length);
        e.state = Held::Once;
        ++c.used;
    }
    replaceInPlace(slot, std::move(text));
}

} // namespace trovix::data::paradox
