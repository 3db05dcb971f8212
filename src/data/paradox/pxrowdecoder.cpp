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
// Looked at after so many texts: a field that found fewer than a quarter of them in
// its cache goes past it for the next so many.
constexpr quint32 kSample = 4096;
constexpr quint32 kRest = 65536;
constexpr int kEntryBits = 7;

quint64 load64(const uchar *p) { return qFromUnaligned<quint64>(p); }

// Kept out of the loops: a slot that holds a value of another kind than its field's
// is met once per row at most, and the code that lets it go would take registers
// from every decode.
Q_NEVER_INLINE void clearSlot(Value *slot) { clearValue(slot); }

template <typename T>
quintptr typeWordOf()
{
    return quintptr(QMetaType::fromType<T>().iface());
}

// Puts `x`, or NULL where `present` is false, into `slot`. A row decoded record after
// record holds one of the two there already: then the value's bytes and its type word
// are stored whatever they are, with no branch on the value (a field that is blank now
// and then would cost a mispredicted branch each time it changes).
template <typename T>
Q_ALWAYS_INLINE void putPlain(Value *slot, bool present, T x)
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T> && sizeof(T) <= 8);
    static_assert(Value::Private::CanUseInternalSpace<T>);
    const quintptr word = typeWordOf<T>();
    const quintptr old = detail::typeWord(slot);
    if (Q_UNLIKELY(old != word && old != detail::kNullWord))
        clearSlot(slot);
    quint64 bits = 0;
    std::memcpy(&bits, &x, sizeof x);
    bits = present ? bits : 0;
    const quintptr stored = present ? word : detail::kNullWord;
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

// Hands out a text of the lasting store by copying the value that holds it: no
// reference count, nothing to let go later.
Q_ALWAYS_INLINE void putRawText(Value *slot, const Value &held)
{
    const quintptr old = detail::typeWord(slot);
    if (old == typeWordOf<QString>())
        reinterpret_cast<QString *>(&slot->data_ptr().data.data)->~QString();
    else if (old != detail::kNullWord)
        clearSlot(slot);
    std::memcpy(static_cast<void *>(slot), static_cast<const void *>(&held), sizeof(Value));
}

} // namespace

RowDecoder::RowDecoder(const QList<PxField> &fields, const CodePage *codePage) : m_codePage(codePage)
{
    for (int slot = 0; slot < fields.size(); ++slot) {
        const PxField &f = fields.at(slot);
        const Place at{f.offset, slot};
        switch (f.def.type) {
        case FieldType::Long:
        case FieldType::AutoInc: m_longs.push_back(at); break;
        case FieldType::Short: m_shorts.push_back(at); break;
        case FieldType::Date: m_dates.push_back(at); break;
        case FieldType::Time: m_times.push_back(at); break;
        case FieldType::Number:
        case FieldType::Currency: m_floats.push_back(at); break;
        case FieldType::Logical: m_logicals.push_back(at); break;
        case FieldType::Alpha: {
            TextColumn c;
            c.offset = f.offset;
            c.slot = slot;
            c.size = f.def.size;
            c.words = c.size > kLongestKey ? -1 : c.size < 8 ? 0 : (c.size + 7) / 8;
            const int keyWords = c.words < 0 ? kKeyWords : std::max(c.words, 1);
            c.keys = std::make_unique<quint64[]>(size_t(kTextEntries * keyWords));
            c.held = std::make_unique<Held[]>(kTextEntries);
            setProbe(c);
            m_texts.push_back(std::move(c));
            break;
        }
        default:
            if (isBlobType(f.def.type)) {
                m_blobs.push_back(at);
                m_hasBlobs = true;
            } else {
                m_others.push_back({f.def.type, f.offset, f.def.size, slot});
            }
            break;
        }
    }
}

RowDecoder::~RowDecoder() = default;

void RowDecoder::decodeInto(const uchar *record, Value *row)
{
    for (const Place &f : m_longs) {
        const quint32 raw = qFromBigEndian<quint32>(record + f.offset);
        putPlain(row + f.slot, raw != 0, int(qint32(raw ^ 0x80000000u)));
    }
    for (const Place &f : m_dates) {
        const quint32 raw = qFromBigEndian<quint32>(record + f.offset);
        const QDate d = dateFromParadoxDay(qint32(raw ^ 0x80000000u));
        putPlain(row + f.slot, raw != 0 && d.isValid(), d);
    }
    for (const Place &f : m_times) {
        // A blank field reads as the lowest number, which no time of day is.
        const qint32 ms = qint32(qFromBigEndian<quint32>(record + f.offset) ^ 0x80000000u);
        putPlain(row + f.slot, quint32(ms) < 86400000u, QTime::fromMSecsSinceStartOfDay(ms));
    }
    for (const Place &f : m_floats) {
        const quint64 raw = qFromBigEndian<quint64>(record + f.offset);
        // The sign bit flipped for positive values, all bits for negative ones.
        const quint64 bits = (raw & (quint64(1) << 63)) ? raw & ~(quint64(1) << 63) : ~raw;
        double d;
        std::memcpy(&d, &bits, 8);
        putPlain(row + f.slot, raw != 0, d);
    }
    for (const Place &f : m_shorts) {
        const quint16 raw = qFromBigEndian<quint16>(record + f.offset);
        putPlain(row + f.slot, raw != 0, int(qint16(raw ^ 0x8000u)));
    }
    for (const Place &f : m_logicals) {
        const uchar b = record[f.offset];
        putPlain(row + f.slot, b != 0, b != 0x80);
    }
    for (TextColumn &c : m_texts) {
        const uchar *p = record + c.offset;
        Value *slot = row + c.slot;
        if (!c.probe(c, p, slot))
            decodeText(c, p, slot);
    }
    for (const Other &f : m_others)
        row[f.slot] = decodeFixed(f.type, f.size, record + f.offset, m_codePage);
    for (const Place &f : m_blobs)
        replaceWithNull(row + f.slot);
}

// One text met before and kept for good, found in the cache of a field of up to 64
// bytes; false for anything else, which decodeText() takes.
template <int Words>
bool RowDecoder::knownText(TextColumn &c, const uchar *p, Value *slot)
{
    constexpr int n = Words == 0 ? 1 : Words;
    quint64 w[n];
    keyOf<Words>(p, c.size, w);
    if ((w[0] & 0xFF) == 0)
        return false;      // NULL or an empty text
    const quint64 *keys = c.keys.get();
    for (size_t at = placeOf(w, n);; at = (at + 1) % kTextEntries) {
        const quint64 *k = keys + at * n;
        if (sameKey(w, k, n)) {
            const Held &e = c.held[at];
            if (e.state != Held::Raw)
                return false;
            ++c.lookups;
            putRawText(slot, e.value);
            return true;
        }
        if (k[0] == 0)
            return false;
    }
}

void RowDecoder::setProbe(TextColumn &c)
{
    if (c.resting) {
        c.probe = &notLookedUp;
        return;
    }
    switch (c.words) {
    case 0: c.probe = &knownText<0>; break;
    case 1: c.probe = &knownText<1>; break;
    case 2: c.probe = &knownText<2>; break;
    case 3: c.probe = &knownText<3>; break;
    case 4: c.probe = &knownText<4>; break;
    case 5: c.probe = &knownText<5>; break;
    case 6: c.probe = &knownText<6>; break;
    case 7: c.probe = &knownText<7>; break;
    case 8: c.probe = &knownText<8>; break;
    default: c.probe = &notLookedUp; break;
    }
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
            setProbe(c);
        if (length < 0)
            length = qsizetype(qstrnlen(reinterpret_cast<const char *>(p), uint(size)));
        replaceInPlace(slot, m_codePage->decode(reinterpret_cast<const char *>(p), length));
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
    for (;; at = (at + 1) % kTextEntries) {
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
        if (e.state == Held::Raw)
            putRawText(slot, e.value);
        else
            replaceInPlace(slot, e.value.toString());
        return;
    }
    ++c.misses;
    if (length < 0)
        length = qsizetype(qstrnlen(reinterpret_cast<const char *>(p), uint(size)));
    QString text = m_codePage->decode(reinterpret_cast<const char *>(p), length);
    if (c.lookups >= kSample) {
        if (c.misses * 4 > c.lookups * 3) {
            // Its texts do not repeat: past the cache for a while, then afresh.
            c.resting = kRest;
            std::memset(c.keys.get(), 0, sizeof(quint64) * size_t(kTextEntries * n));
            for (int i = 0; i < kTextEntries; ++i)
                c.held[i] = Held();
            c.used = 0;
            setProbe(c);
        }
        c.lookups = c.misses = 0;
    }
    if (c.used < kTextEntries * 3 / 4 && !c.resting) {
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
