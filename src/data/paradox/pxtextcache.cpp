#include "data/paradox/pxtextcache.h"

#include "data/paradox/pxcodec.h"
#include "data/paradox/pxvalueslot.h"

#include <QMutex>
#include <QSet>
#include <QtEndian>

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

namespace trovix::data::paradox {

namespace {

constexpr int kLongestKey = 64;                  // longer texts are rarely repeated
constexpr int kSlots = 1024;                     // per thread
constexpr qsizetype kChunkChars = 32 * 1024;
constexpr qsizetype kLastingChars = 1024 * 1024; // 2 MiB of texts at most, ever

// Texts that live as long as the program: a value may be copied anywhere and kept,
// so what it refers to is never given back. Once full, no more texts are kept; they
// are handed out as ordinary strings.
class LastingStore {
public:
    // A string over the kept copy of `text`, or a null one when the store is full. A
    // text is kept once, however many caches ask for it.
    QString keep(const QString &text)
    {
        const qsizetype n = text.size();
        if (n <= 0)
            return {};
        QMutexLocker lock(&m_mutex);
        const auto known = m_kept.constFind(text);
        if (known != m_kept.constEnd())
            return *known;
        if (m_used + n > kLastingChars)
            return {};
        if (m_chunkLeft < n) {
            m_chunks.push_back(std::make_unique<char16_t[]>(size_t(kChunkChars)));
            m_next = m_chunks.back().get();
            m_chunkLeft = kChunkChars;
        }
        char16_t *at = m_next;
        std::memcpy(at, text.constData(), size_t(n) * sizeof(char16_t));
        m_next += n;
        m_chunkLeft -= n;
        m_used += n;
        m_usedSeen.store(m_used, std::memory_order_relaxed);
        const QString kept = QString::fromRawData(reinterpret_cast<const QChar *>(at), n);
        m_kept.insert(kept);
        return kept;
    }
    qsizetype used() const { return m_usedSeen.load(std::memory_order_relaxed); }

private:
    QMutex m_mutex;
    std::vector<std::unique_ptr<char16_t[]>> m_chunks;
    char16_t *m_next = nullptr;
    qsizetype m_chunkLeft = 0;
    qsizetype m_used = 0;
    std::atomic<qsizetype> m_usedSeen{0};
    QSet<QString> m_kept;
};

LastingStore &lastingStore()
{
    // Never destroyed: values made from it may outlive every static object.
    static LastingStore *store = new LastingStore;
    return *store;
}

struct Slot {
    const CodePage *page = nullptr;
    int length = -1;
    bool lasting = false;
    bool recent = false;     // in the first of a pair: it was used last
    uchar bytes[kLongestKey];
    QString text;
};

quint64 load64(const uchar *p) { return qFromUnaligned<quint64>(p); }

// Whole words where the key has them, the last overlapping the one before it. The
// words are mixed independently of each other and joined at the end: a chain of
// multiplications, one after the other, cost more than the rest of the lookup.
quint64 hashKey(const uchar *p, int n)
{
    quint64 h = quint64(n) * 0x9E3779B97F4A7C15ull;
    if (n >= 8) {
        int i = 0;
        for (; i + 8 <= n; i += 8)
            h ^= (load64(p + i) + quint64(i)) * 0xBF58476D1CE4E5B9ull;
        if (i < n)
            h ^= load64(p + n - 8) * 0xD6E8FEB86659FD93ull;
    } else {
        quint64 t = 0;
        std::memcpy(&t, p, size_t(n));
        h ^= t * 0xBF58476D1CE4E5B9ull;
    }
    return (h ^ (h >> 29)) * 0x94D049BB133111EBull;
}

bool sameKey(const uchar *a, const uchar *b, int n)
{
    if (n < 8)
        return std::memcmp(a, b, size_t(n)) == 0;
    int i = 0;
    for (; i + 8 <= n; i += 8)
        if (load64(a + i) != load64(b + i))
            return false;
    return i == n || load64(a + n - 8) == load64(b + n - 8);
}

} // namespace

Value decodeAlpha(const CodePage *codePage, const uchar *p, int size)
{
    if (size <= 0)
        return {};
    if (p[0] == 0) {
        if (isBlank(p, size))
            return {};
        return valueInPlace(codePage->decode(reinterpret_cast<const char *>(p), 0));
    }
    // The key is the whole field where it is short (no search for its end before a
    // hit), else the text up to its NUL. Bytes after the NUL take part in the key:
    // a field with other leftovers there only takes another slot.
    qsizetype length = -1;
    int keyLength = size;
    if (size > kLongestKey) {
        length = qsizetype(qstrnlen(reinterpret_cast<const char *>(p), uint(size)));
        if (length > kLongestKey)
            return valueInPlace(codePage->decode(reinterpret_cast<const char *>(p), length));
        keyLength = int(length);
    }
    // Two slots per hash, so that two frequent texts whose hashes meet do not throw
    // each other out at every turn; a new text takes the one used less recently.
    static thread_local std::unique_ptr<std::array<Slot, kSlots>> slots;
    if (!slots)
        slots = std::make_unique<std::array<Slot, kSlots>>();
    static_assert(kSlots == 1 << 10);
    Slot *pair = slots->data() + 2 * (hashKey(p, keyLength) >> 55);
    for (int way = 0; way < 2; ++way) {
        Slot &slot = pair[way];
        if (slot.page == codePage && slot.length == keyLength && sameKey(slot.bytes, p, keyLength)) {
            pair[0].recent = way == 0;
            if (!slot.lasting) {
                // Met a second time: worth keeping for good.
                QString kept = lastingStore().keep(slot.text);
                if (!kept.isNull())
                    slot.text = kept;
                slot.lasting = true;   // kept, or the store is full: asked once per slot
            }
            return valueInPlace(QString(slot.text));
        }
    }
    Slot &slot = pair[pair[0].recent ? 1 : 0];
    pair[0].recent = &slot == pair;
    if (length < 0)
        length = qsizetype(qstrnlen(reinterpret_cast<const char *>(p), uint(size)));
    slot.text = codePage->decode(reinterpret_cast<const char *>(p), length);
    slot.page = codePage;
    slot.length = keyLength;
    slot.lasting = false;
    std::memcpy(slot.bytes, p, size_t(keyLength));
    return valueInPlace(QString(slot.text));
}

QString keepLasting(const QString &text) { return lastingStore().keep(text); }

qsizetype lastingTextCapacity() { return kLastingChars; }
qsizetype lastingTextUsed() { return lastingStore().used(); }

} // namespace trovix::data::paradox
