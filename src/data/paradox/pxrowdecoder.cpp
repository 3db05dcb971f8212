#include "data/paradox/pxrowdecoder.h"

#include "data/paradox/pxcodec.h"
#include "data/paradox/pxtextcache.h"
#include "data/paradox/pxvalueslot.h"

#include <QDateTime>
#include <QtEndian>

#include <cstring>
#include <type_traits>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace trovix::data::paradox {

namespace {

constexpr int kLongestKey = 64;            // a longer text is rarely repeated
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

// A text field's key is its bytes as they are, in chunks of 16 (the last one ending
// with the field), never a byte past it: a field of 8 to 16 bytes in two words, its
// first and its last 8 bytes; one under 8 bytes in one word of two overlapping halves;
// padded with zeros. The key of a field longer than 64 bytes is its text up to the
// NUL, padded with zeros (a text holds no NUL, so the key tells its length too).
// `Chunks` is 0 for a field under 8 bytes, else the number of chunks.
template <int Chunks>
constexpr int kKeyBytes = (Chunks == 0 ? 1 : Chunks) * 16;
constexpr int kLongKeyChunks = kLongestKey / 16;

Q_ALWAYS_INLINE quint64 halvesOf(const uchar *p, int size)
{
    if (size >= 4)
        return quint64(qFromUnaligned<quint32>(p)) | quint64(qFromUnaligned<quint32>(p + size - 4)) << 32;
    if (size >= 2)
        return quint64(qFromUnaligned<quint16>(p)) | quint64(qFromUnaligned<quint16>(p + size - 2)) << 16;
    return p[0];
}

Q_ALWAYS_INLINE quint64 rotl(quint64 x, int r) { return (x << r) | (x >> (64 - r)); }

// The key of a field, or of key bytes stored before, in registers: where its search
// starts, whether a stored key is it, and its bytes to store.
template <int Chunks>
struct FieldKey {
    static constexpr int n = Chunks == 0 ? 1 : Chunks;
#ifdef __SSE2__
    __m128i c[n];

    Q_ALWAYS_INLINE FieldKey(const uchar *p, int size)
    {
        if constexpr (Chunks == 0) {
            c[0] = _mm_cvtsi64_si128(qint64(halvesOf(p, size)));
        } else if constexpr (Chunks == 1) {
            c[0] = _mm_set_epi64x(qint64(load64(p + size - 8)), qint64(load64(p)));
        } else {
#pragma GCC unroll 4
            for (int j = 0; j + 1 < n; ++j)
                c[j] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * j));
            c[n - 1] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + size - 16));
        }
    }
    Q_ALWAYS_INLINE explicit FieldKey(const uchar *key)
    {
#pragma GCC unroll 4
        for (int j = 0; j < n; ++j)
            c[j] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(key + 16 * j));
    }
    // Every byte takes part (the texts of a field may share their first and last
    // words: "Leistungsnachweis Nr. 12" and blanks after it): the chunks, turned by a
    // word each, folded into one and the halves of that into a number.
    Q_ALWAYS_INLINE size_t place() const
    {
        __m128i x = c[0];
        if constexpr (n > 1)
            x = _mm_xor_si128(x, _mm_shuffle_epi32(c[1], 0x39));
        if constexpr (n > 2)
            x = _mm_xor_si128(x, _mm_shuffle_epi32(c[2], 0x4E));
        if constexpr (n > 3)
            x = _mm_xor_si128(x, _mm_shuffle_epi32(c[3], 0x93));
        const quint64 lo = quint64(_mm_cvtsi128_si64(x));
        const quint64 hi = quint64(_mm_cvtsi128_si64(_mm_unpackhi_epi64(x, x)));
        return size_t(((lo ^ rotl(hi, 29)) * 0x9E3779B97F4A7C15ull) >> (64 - kEntryBits));
    }
    // `k`: a stored key, 16-byte aligned.
    Q_ALWAYS_INLINE bool matches(const uchar *k) const
    {
        __m128i diff = _mm_xor_si128(c[0], _mm_load_si128(reinterpret_cast<const __m128i *>(k)));
#pragma GCC unroll 4
        for (int j = 1; j < n; ++j)
            diff = _mm_or_si128(diff, _mm_xor_si128(c[j], _mm_load_si128(reinterpret_cast<const __m128i *>(k + 16 * j))));
        return _mm_movemask_epi8(_mm_cmpeq_epi8(diff, _mm_setzero_si128())) == 0xFFFF;
    }
    void store(uchar *key) const
    {
        for (int j = 0; j < n; ++j)
            _mm_storeu_si128(reinterpret_cast<__m128i *>(key + 16 * j), c[j]);
    }
#else
    quint64 w[2 * n];

    FieldKey(const uchar *p, int size)
    {
        if constexpr (Chunks == 0) {
            w[0] = halvesOf(p, size);
            w[1] = 0;
        } else if constexpr (Chunks == 1) {
            w[0] = load64(p);
            w[1] = load64(p + size - 8);
        } else {
            for (int j = 0; j < n; ++j) {
                const uchar *at = j + 1 < n ? p + 16 * j : p + size - 16;
                w[2 * j] = load64(at);
                w[2 * j + 1] = load64(at + 8);
            }
        }
    }
    explicit FieldKey(const uchar *key)
    {
        for (int i = 0; i < 2 * n; ++i)
            w[i] = load64(key + 8 * i);
    }
    size_t place() const
    {
        quint64 h = w[0];
        for (int i = 1; i < 2 * n; ++i)
            h ^= rotl(w[i], 9 * i);
        return size_t((h * 0x9E3779B97F4A7C15ull) >> (64 - kEntryBits));
    }
    bool matches(const uchar *k) const
    {
        quint64 diff = 0;
        for (int i = 0; i < 2 * n; ++i)
            diff |= w[i] ^ load64(k + 8 * i);
        return diff == 0;
    }
    void store(uchar *key) const { std::memcpy(key, w, sizeof w); }
#endif
};

size_t placeOfKey(const uchar *key, int bytes)
{
    switch (bytes / 16) {
    case 1: return FieldKey<1>(key).place();
    case 2: return FieldKey<2>(key).place();
    case 3: return FieldKey<3>(key).place();
    default: return FieldKey<4>(key).place();
    }
}

// Whether a text of the lasting store can be put into `slot` by copying the value
// that holds it: the slot holds NULL or such a text (no reference to let go).
Q_ALWAYS_INLINE bool holdsRawText(const Value *slot)
{
    const quintptr old = detail::typeWord(slot);
    const void *shared;
    std::memcpy(&shared, &slot->data_ptr().data, sizeof shared);
    return (old == typeWordOf<QString>() && shared == nullptr) || old == detail::kNullWord;
}

Q_ALWAYS_INLINE void putRawText(Value *slot, const uchar *held)
{
    std::memcpy(static_cast<void *>(slot), held, sizeof(Value));
}

} // namespace

// The texts of a text field met once, or kept but not in the table of kept texts
// (its room or the lasting store was full then): looked at only where a text is not
// among the kept ones.
struct RowDecoder::Held {
    QString text;
    // Once: met once; Shared: met again when there was no room to keep it for good,
    // handed out as an ordinary copy; Kept: among the kept texts now, the entry only
    // holding its place in the search.
    enum State : quint8 { Free, Once, Shared, Kept } state = Free;
};

struct RowDecoder::TextColumn {
    Step *step = nullptr;
    const CodePage *codePage = nullptr;
    int size = 0;                             // the field's bytes
    int chunks = 0;                           // of its key; -1: longer than 64 bytes
    int keyBytes = 0;
    int stride = 0;                           // of an entry in `kept`
    // kEntries entries of a key (keyBytes, zero: free) and the value (a Value's
    // bytes) that hands out its text, a text of the lasting store: nothing in it
    // needs letting go, so it is cleared as bytes.
    std::unique_ptr<uchar[]> keptBytes;
    uchar *kept = nullptr;                    // keptBytes aligned to 16
    std::unique_ptr<Held[]> held;             // kEntries
    std::unique_ptr<uchar[]> heldKeys;        // kEntries keys of keyBytes
    int keptUsed = 0;
    int heldUsed = 0;
    quint32 lookups = 0;
    quint32 misses = 0;
    quint32 resting = 0;                      // texts left that go past the cache

    void clear()
    {
        std::memset(kept, 0, size_t(kEntries) * size_t(stride));
        for (int i = 0; i < kEntries; ++i)
            held[i] = Held();
        std::memset(heldKeys.get(), 0, size_t(kEntries) * size_t(keyBytes));
        keptUsed = heldUsed = 0;
    }
};

// The steps. Each decodes its field and goes on to the next, a call the compiler makes
// a jump.
namespace rowsteps {

template <typename S>
Q_ALWAYS_INLINE Value *slotOf(const S *step, Value *row)
{
    return reinterpret_cast<Value *>(reinterpret_cast<char *>(row) + step->slotBytes);
}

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
    clearValue(slotOf(step, row));
    step->run(step, record, row);
}

// The kinds of fixed fields: the type word of their values, and the field's value (or
// NULL) put into a slot that holds one of them or NULL.
struct LongKind {
    static quintptr word() { return typeWordOf<int>(); }
    template <typename S>
    static Q_ALWAYS_INLINE void put(const S *step, const uchar *record, Value *slot)
    {
        const quint32 raw = qFromBigEndian<quint32>(record + step->offset);
        putPlain(slot, raw != 0, int(qint32(raw ^ 0x80000000u)));
    }
};

struct ShortKind {
    static quintptr word() { return typeWordOf<int>(); }
    template <typename S>
    static Q_ALWAYS_INLINE void put(const S *step, const uchar *record, Value *slot)
    {
        const quint16 raw = qFromBigEndian<quint16>(record + step->offset);
        putPlain(slot, raw != 0, int(qint16(raw ^ 0x8000u)));
    }
};

struct DateKind {
    static quintptr word() { return typeWordOf<QDate>(); }
    template <typename S>
    static Q_ALWAYS_INLINE void put(const S *step, const uchar *record, Value *slot)
    {
        const quint32 raw = qFromBigEndian<quint32>(record + step->offset);
        const QDate d = dateFromParadoxDay(qint32(raw ^ 0x80000000u));
        putPlain(slot, raw != 0 && d.isValid(), d);
    }
};

struct TimeKind {
    static quintptr word() { return typeWordOf<QTime>(); }
    template <typename S>
    static Q_ALWAYS_INLINE void put(const S *step, const uchar *record, Value *slot)
    {
        // A blank field reads as the lowest number, which no time of day is.
        const qint32 ms = qint32(qFromBigEndian<quint32>(record + step->offset) ^ 0x80000000u);
        putPlain(slot, quint32(ms) < 86400000u, QTime::fromMSecsSinceStartOfDay(ms));
    }
};

struct FloatKind {
    static quintptr word() { return typeWordOf<double>(); }
    template <typename S>
    static Q_ALWAYS_INLINE void put(const S *step, const uchar *record, Value *slot)
    {
        const quint64 raw = qFromBigEndian<quint64>(record + step->offset);
        // The sign bit flipped for positive values, all bits for negative ones: a mask
        // of the sign bit turns one into the other without a branch.
        const quint64 positive = quint64(qint64(raw) >> 63);
        const quint64 bits = (raw ^ ~positive) & ~(positive & (quint64(1) << 63));
        double d;
        std::memcpy(&d, &bits, 8);
        putPlain(slot, raw != 0, d);
    }
};

struct LogicalKind {
    static quintptr word() { return typeWordOf<bool>(); }
    template <typename S>
    static Q_ALWAYS_INLINE void put(const S *step, const uchar *record, Value *slot)
    {
        const uchar b = record[step->offset];
        putPlain(slot, b != 0, b != 0x80);
    }
};

template <typename S, typename K>
void fixedField(const S *step, const uchar *record, Value *row)
{
    Value *slot = slotOf(step, row);
    if (Q_UNLIKELY(!holdsPlain(slot, K::word())))
        return clearAndRetake(step, record, row);
    K::put(step, record, slot);
    next(step, record, row);
}

enum class Fixed : quint8 { Long, Short, Date, Time, Float, Logical, None };

template <typename S>
auto fixedStep(Fixed kind) -> void (*)(const S *, const uchar *, Value *)
{
    switch (kind) {
    case Fixed::Long: return &fixedField<S, LongKind>;
    case Fixed::Short: return &fixedField<S, ShortKind>;
    case Fixed::Date: return &fixedField<S, DateKind>;
    case Fixed::Time: return &fixedField<S, TimeKind>;
    case Fixed::Float: return &fixedField<S, FloatKind>;
    case Fixed::Logical: return &fixedField<S, LogicalKind>;
    case Fixed::None: break;
    }
    return nullptr;
}

Fixed fixedKindOf(FieldType type)
{
    switch (type) {
    case FieldType::Long:
    case FieldType::AutoInc: return Fixed::Long;
    case FieldType::Short: return Fixed::Short;
    case FieldType::Date: return Fixed::Date;
    case FieldType::Time: return Fixed::Time;
    case FieldType::Number:
    case FieldType::Currency: return Fixed::Float;
    case FieldType::Logical: return Fixed::Logical;
    default: return Fixed::None;
    }
}

template <typename S>
void otherField(const S *step, const uchar *record, Value *row)
{
    *slotOf(step, row) = decodeFixed(step->type, step->size, record + step->offset, step->codePage);
    next(step, record, row);
}

template <typename S>
void blobField(const S *step, const uchar *record, Value *row)
{
    replaceWithNull(slotOf(step, row));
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
        s.slotBytes = qptrdiff(slot) * qptrdiff(sizeof(Value));
        s.type = f.def.type;
        s.size = f.def.size;
        s.codePage = codePage;
        const rowsteps::Fixed kind = rowsteps::fixedKindOf(f.def.type);
        if (kind != rowsteps::Fixed::None) {
            s.run = rowsteps::fixedStep<Step>(kind);
            continue;
        }
        switch (f.def.type) {
        case FieldType::Alpha: {
            TextColumn &c = *nextText++;
            c.step = &s;
            c.codePage = codePage;
            c.size = f.def.size;
            c.chunks = c.size > kLongestKey ? -1 : c.size < 8 ? 0 : (c.size + 15) / 16;
            c.keyBytes = c.chunks < 0 ? kLongestKey : std::max(c.chunks, 1) * 16;
            c.stride = c.keyBytes + int(sizeof(Value));
            static_assert(sizeof(Value) % 16 == 0);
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
    // Without its tables (made at its first text) a field goes the slow way.
    Run run = &textPast;
    if (c.kept && !c.resting && c.size > 0) {
        switch (c.chunks) {
        case 0: run = &text<0>; break;
        case 1: run = &text<1>; break;
        case 2: run = &text<2>; break;
        case 3: run = &text<3>; break;
        case 4: run = &text<4>; break;
        default: break;
        }
    }
    c.step->run = run;
}

// A text kept for good, found among those of a field of up to 64 bytes, goes into the
// slot here; anything else goes to decodeText().
template <int Chunks>
void RowDecoder::text(const Step *step, const uchar *record, Value *row)
{
    constexpr int bytes = kKeyBytes<Chunks>;
    constexpr int stride = bytes + int(sizeof(Value));
    const uchar *p = record + step->offset;
    Value *slot = rowsteps::slotOf(step, row);
    const int size = step->size;
    // NULL and empty texts (a NUL first) are never kept.
    if (Q_LIKELY(p[0] != 0) && Q_LIKELY(holdsRawText(slot))) {
        const uchar *kept = step->kept;
        const FieldKey<Chunks> key(p, size);
        for (size_t at = key.place();; at = (at + 1) % kEntries) {
            const uchar *e = kept + at * stride;
            if (key.matches(e)) {
                ++step->hits;
                putRawText(slot, e + bytes);
                return rowsteps::next(step, record, row);
            }
            if (load64(e) == 0)
                break;
        }
    }
    textPast(step, record, row);
}

Q_NEVER_INLINE void RowDecoder::textPast(const Step *step, const uchar *record, Value *row)
{
    decodeText(*step->text, record + step->offset, rowsteps::slotOf(step, row));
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
    // A field longer than 64 bytes is keyed by its text up to the NUL; a longer text
    // is decoded as it comes.
    qsizetype length = -1;
    if (c.chunks < 0)
        length = qsizetype(qstrnlen(reinterpret_cast<const char *>(p), uint(size)));
    if (length > kLongestKey || c.resting) {
        if (c.resting && --c.resting == 0)
            setRun(c);
        if (length < 0)
            length = qsizetype(qstrnlen(reinterpret_cast<const char *>(p), uint(size)));
        replaceInPlace(slot, c.codePage->decode(reinterpret_cast<const char *>(p), length));
        return;
    }
    if (!c.kept) {
        // The tables of a field that has texts at all: many fields of a table never
        // hold one, and they cost nothing then.
        c.keptBytes = std::make_unique<uchar[]>(size_t(kEntries) * size_t(c.stride) + 15);
        c.kept = reinterpret_cast<uchar *>((quintptr(c.keptBytes.get()) + 15) & ~quintptr(15));
        std::memset(c.kept, 0, size_t(kEntries) * size_t(c.stride));
        c.held = std::make_unique<Held[]>(kEntries);
        c.heldKeys = std::make_unique<uchar[]>(size_t(kEntries) * size_t(c.keyBytes));
        c.step->kept = c.kept;
        setRun(c);
    }
    alignas(16) uchar key[kLongestKey] = {};
    switch (c.chunks) {
    case -1: std::memcpy(key, p, size_t(length)); break;
    case 0: FieldKey<0>(p, size).store(key); break;
    case 1: FieldKey<1>(p, size).store(key); break;
    case 2: FieldKey<2>(p, size).store(key); break;
    case 3: FieldKey<3>(p, size).store(key); break;
    default: FieldKey<4>(p, size).store(key); break;
    }
    const size_t bytes = size_t(c.keyBytes);
    const size_t start = placeOfKey(key, c.keyBytes);
    // The texts looked up since the last look at the field: those found among the
    // kept ones by its step, and those that came here.
    c.lookups += quint32(std::min<quint64>(c.step->hits, kSample)) + 1;
    c.step->hits = 0;
    // Open addressing in both: an entry, once in, stays until the field's cache starts
    // afresh, so that two texts never take each other's place at every turn (and are
    // never kept twice).
    size_t at = start;
    for (;; at = (at + 1) % kEntries) {
        const uchar *e = c.kept + at * size_t(c.stride);
        if (load64(e) == 0)
            break;
        if (std::memcmp(e, key, bytes) == 0) {
            if (!holdsRawText(slot))
                clearValue(slot);
            putRawText(slot, e + bytes);
            return;
        }
    }
    uchar *freeKept = c.kept + at * size_t(c.stride);
    for (at = start;; at = (at + 1) % kEntries) {
        Held &h = c.held[at];
        if (h.state == Held::Free)
            break;
        // A kept text's entry (which the kept ones answered before) is passed by.
        if (h.state == Held::Kept || std::memcmp(c.heldKeys.get() + at * bytes, key, bytes) != 0)
            continue;
        if (h.state == Held::Once) {
            // Met a second time: worth keeping for good, so that handing it out takes
            // no reference count.
            const QString lasting = c.keptUsed < kMostTexts ? keepLasting(h.text) : QString();
            if (lasting.isNull()) {
                h.state = Held::Shared;   // no room: asked once per text
            } else {
                std::memcpy(freeKept, key, bytes);
                new (freeKept + bytes) Value(valueInPlace(QString(lasting)));
                ++c.keptUsed;
                h.text = QString();
                h.state = Held::Kept;     // found among the kept texts from now on
                if (!holdsRawText(slot))
                    clearValue(slot);
                putRawText(slot, freeKept + bytes);
                return;
            }
        }
        replaceInPlace(slot, QString(h.text));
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
            c.clear();
            setRun(c);
        }
        c.lookups = c.misses = 0;
    }
    if (c.heldUsed < kMostTexts && !c.resting) {
        Held &h = c.held[at];
        std::memcpy(c.heldKeys.get() + at * bytes, key, bytes);
        h.text = text;
        h.state = Held::Once;
        ++c.heldUsed;
    }
    replaceInPlace(slot, std::move(text));
}

} // namespace trovix::data::paradox
