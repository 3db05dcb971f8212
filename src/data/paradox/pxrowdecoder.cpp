#include "data/paradox/pxrowdecoder.h"

#include "data/paradox/pxcodec.h"
#include "data/paradox/pxtextcache.h"
#include "data/paradox/pxvalueslot.h"

#include <QDateTime>
#include <QtEndian>

#include <cstring>

namespace trovix::data::paradox {

namespace {

constexpr int kLongestKey = 64;            // a longer text is rarely repeated
// Looked at after so many texts: a field that found fewer than a quarter of them in
// its cache goes past it for the next so many.
constexpr quint32 kSample = 4096;
constexpr quint32 kRest = 65536;

} // namespace

RowDecoder::RowDecoder(const QList<PxField> &fields, const CodePage *codePage) : m_codePage(codePage)
{
    m_columns.reserve(size_t(fields.size()));
    for (const PxField &f : fields) {
        Column c{Kind::Other, f.def.type, f.offset, f.def.size, -1};
        switch (f.def.type) {
        case FieldType::Long:
        case FieldType::AutoInc: c.kind = Kind::Long; break;
        case FieldType::Date: c.kind = Kind::Date; break;
        case FieldType::Time: c.kind = Kind::Time; break;
        case FieldType::Number:
        case FieldType::Currency: c.kind = Kind::Float; break;
        case FieldType::Short: c.kind = Kind::Short; break;
        case FieldType::Logical: c.kind = Kind::Logical; break;
        case FieldType::Alpha:
            c.kind = Kind::Alpha;
            c.text = int(m_texts.size());
            m_texts.emplace_back();
            m_texts.back().size = f.def.size;
            m_texts.back().words = (f.def.size + 7) / 8;
            m_texts.back().direct = f.def.size >= 8 && f.def.size <= kLongestKey;
            break;
        default:
            if (isBlobType(f.def.type)) {
                c.kind = Kind::Blob;
                m_hasBlobs = true;
            }
            break;
        }
        m_columns.push_back(c);
    }
}

void RowDecoder::decodeInto(const uchar *record, Value *row)
{
    Value *slot = row;
    for (const Column &c : m_columns) {
        const uchar *p = record + c.offset;
        switch (c.kind) {
        case Kind::Long: {
            const quint32 raw = qFromBigEndian<quint32>(p);
            if (raw)
                replaceInPlace(slot, int(qint32(raw ^ 0x80000000u)));
            else
                replaceWithNull(slot);
            break;
        }
        case Kind::Date: {
            const quint32 raw = qFromBigEndian<quint32>(p);
            const QDate d = raw ? dateFromParadoxDay(qint32(raw ^ 0x80000000u)) : QDate();
            if (d.isValid())
                replaceInPlace(slot, d);
            else
                replaceWithNull(slot);
            break;
        }
        case Kind::Time: {
            const quint32 raw = qFromBigEndian<quint32>(p);
            const qint32 ms = qint32(raw ^ 0x80000000u);
            if (raw && ms >= 0 && ms < 86400000)
                replaceInPlace(slot, QTime::fromMSecsSinceStartOfDay(ms));
            else
                replaceWithNull(slot);
            break;
        }
        case Kind::Float: {
            quint64 raw = qFromBigEndian<quint64>(p);
            if (raw) {
                raw = (raw & (quint64(1) << 63)) ? raw & ~(quint64(1) << 63) : ~raw;
                double d;
                std::memcpy(&d, &raw, 8);
                replaceInPlace(slot, d);
            } else {
                replaceWithNull(slot);
            }
            break;
        }
        case Kind::Short: {
            const quint16 raw = qFromBigEndian<quint16>(p);
            if (raw)
                replaceInPlace(slot, int(qint16(raw ^ 0x8000u)));
            else
                replaceWithNull(slot);
            break;
        }
        case Kind::Logical:
            if (p[0])
                replaceInPlace(slot, p[0] != 0x80);
            else
                replaceWithNull(slot);
            break;
        case Kind::Alpha: {
            TextCache &cache = m_texts[size_t(c.text)];
            if (!knownText(cache, p, slot))
                decodeText(cache, p, slot);
            break;
        }
        case Kind::Other:
            *slot = decodeFixed(c.type, c.size, p, m_codePage);
            break;
        case Kind::Blob:
            replaceWithNull(slot);
            break;
        }
        ++slot;
    }
}

namespace {

quint64 placeOf(quint64 first, quint64 second, int length)
{
    // From the first 16 bytes and the length, where the texts of a field differ; two
    // that share them take places side by side, and the full compare tells them apart.
    return (first + ((second << 29) | (second >> 35)) + quint64(length)) * 0x9E3779B97F4A7C15ull >> 58;
}

} // namespace

inline bool RowDecoder::knownText(TextCache &cache, const uchar *p, Value *slot)
{
    if (!cache.direct || cache.resting)
        return false;
    const int size = cache.size;
    const quint64 first = qFromUnaligned<quint64>(p);
    if ((first & 0xFF) == 0)
        return false;      // NULL or an empty text
    // The layout of the key as decodeText() stores it: whole words from the start, the
    // last one ending with the field.
    const int words = cache.words;
    const quint64 second = words > 1 ? qFromUnaligned<quint64>(size >= 16 ? p + 8 : p + size - 8) : 0;
    size_t at = size_t(placeOf(first, second, size));
    for (;; at = (at + 1) % kTextEntries) {
        const TextEntry &e = cache.entries[at];
        if (e.length < 0)
            return false;
        if (e.first != first || e.second != second || e.length != size)
            continue;
        const std::array<quint64, 6> &rest = cache.rest[at];
        bool same = true;
        for (int i = 2; i + 1 < words && same; ++i)
            same = rest[size_t(i - 2)] == qFromUnaligned<quint64>(p + 8 * i);
        if (same && words > 2)
            same = rest[size_t(words - 3)] == qFromUnaligned<quint64>(p + size - 8);
        if (!same)
            continue;
        if (!e.lasting)
            return false;  // met a second time: decodeText() keeps it for good
        ++cache.lookups;
        ++cache.hits;
        replaceInPlace(slot, QString(cache.texts[at]));
        return true;
    }
}

void RowDecoder::decodeText(TextCache &cache, const uchar *p, Value *slot)
{
    const int size = cache.size;
    if (size <= 0 || (p[0] == 0 && isBlank(p, size))) {
        replaceWithNull(slot);
        return;
    }
    if (p[0] == 0) {
        replaceInPlace(slot, QString());
        return;
    }
    // The key is the whole field where it is short (no search for its end before a
    // hit), else the text up to its NUL; a longer text is decoded as it comes.
    qsizetype length = -1;
    int keyLength = size;
    if (size > kLongestKey) {
        length = qsizetype(qstrnlen(reinterpret_cast<const char *>(p), uint(size)));
        keyLength = int(length);
    }
    if (keyLength > kLongestKey || cache.resting) {
        if (cache.resting)
            --cache.resting;
        if (length < 0)
            length = qsizetype(qstrnlen(reinterpret_cast<const char *>(p), uint(size)));
        replaceInPlace(slot, m_codePage->decode(reinterpret_cast<const char *>(p), length));
        return;
    }
    // The key's words; the last one ends with the key, overlapping the one before it,
    // and a key shorter than a word is read in overlapping halves: never a byte past
    // the field, and no bytes written and read back as a word.
    std::array<quint64, 8> key{};
    const int words = (keyLength + 7) / 8;
    if (keyLength >= 8) {
        for (int i = 0; i + 1 < words; ++i)
            key[size_t(i)] = qFromUnaligned<quint64>(p + 8 * i);
        key[size_t(words - 1)] = qFromUnaligned<quint64>(p + keyLength - 8);
    } else if (keyLength >= 4) {
        key[0] = quint64(qFromUnaligned<quint32>(p)) | quint64(qFromUnaligned<quint32>(p + keyLength - 4)) << 32;
    } else if (keyLength >= 2) {
        key[0] = quint64(qFromUnaligned<quint16>(p)) | quint64(qFromUnaligned<quint16>(p + keyLength - 2)) << 16;
    } else {
        key[0] = p[0];
    }
    ++cache.lookups;
    // Open addressing: an entry, once in, stays, so that two texts never take each
    // other's place at every turn (and are never kept twice).
    size_t at = size_t(placeOf(key[0], key[1], keyLength));
    for (;; at = (at + 1) % kTextEntries) {
        TextEntry &e = cache.entries[at];
        if (e.length < 0)
            break;
        if (e.length != keyLength || e.first != key[0] || e.second != key[1]
            || !std::equal(key.begin() + 2, key.begin() + std::max(words, 2), cache.rest[at].begin()))
            continue;
        ++cache.hits;
        if (!e.lasting) {
            // Met a second time: worth keeping for good, so that handing it out takes
            // no reference count.
            const QString kept = keepLasting(cache.texts[at]);
            if (!kept.isNull())
                cache.texts[at] = kept;
            e.lasting = true;
        }
        replaceInPlace(slot, QString(cache.texts[at]));
        return;
    }
    if (length < 0)
        length = qsizetype(qstrnlen(reinterpret_cast<const char *>(p), uint(size)));
    QString text = m_codePage->decode(reinterpret_cast<const char *>(p), length);
    if (cache.lookups >= kSample) {
        if (cache.hits * 4 < cache.lookups) {
            // Its texts do not repeat: past the cache for a while, then afresh.
            cache.resting = kRest;
            cache.entries.fill(TextEntry());
            cache.texts.fill(QString());
            cache.used = 0;
        }
        cache.lookups = cache.hits = 0;
    }
    if (cache.used < kTextEntries * 3 / 4 && !cache.resting) {
        TextEntry &e = cache.entries[at];
        e.first = key[0];
        e.second = key[1];
        e.length = keyLength;
        e.lasting = false;
        std::copy(key.begin() + 2, key.end(), cache.rest[at].begin());
        cache.texts[at] = text;
        ++cache.used;
    }
    replaceInPlace(slot, std::move(text));
}

} // namespace trovix::data::paradox
