#pragma once

#include <QByteArray>
#include <QString>

#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace trovix::data::paradox {

// The counters at the start of a table's header, readable without a lock and without
// a system call: every writer, ours or another program's, changes them with every
// write (record and block counts, the chain's ends, the change count), and writes
// them last. A cursor that finds them as they were when it read a run of blocks may
// go on serving those blocks: a write that has not reached the header yet is one the
// cursor would not see under a lock either.
class PxHeaderWatch {
public:
    static constexpr int kWatchedBytes = 0x58;
    static_assert(kWatchedBytes % 8 == 0 && kWatchedBytes >= 16);

    PxHeaderWatch() = default;
    ~PxHeaderWatch();
    PxHeaderWatch(const PxHeaderWatch &) = delete;
    PxHeaderWatch &operator=(const PxHeaderWatch &) = delete;

    bool attach(const QString &path);
    void detach();
    bool attached() const { return m_fd >= 0; }

    // The watched bytes as the file holds them at one moment.
    struct Snapshot {
        alignas(16) uchar bytes[kWatchedBytes] = {};
        bool valid = false;
    };
    // The watched bytes as the file holds them now; not valid when they cannot be read.
    Snapshot current() const;
    // Whether they still are `seen` (which current() gave). Asked for every row a
    // cursor serves: the mapped bytes are compared sixteen at a time, here.
    bool same(const Snapshot &seen) const
    {
        if (!m_map || !seen.valid)
            return sameRead(seen);
#ifdef __SSE2__
        const auto chunk = [](const uchar *p, int at) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + at)); };
        __m128i diff = _mm_setzero_si128();
#pragma GCC unroll 8
        for (int i = 0; i + 16 <= kWatchedBytes; i += 16)
            diff = _mm_or_si128(diff, _mm_xor_si128(chunk(m_map, i), chunk(seen.bytes, i)));
        const int last = kWatchedBytes - 16;
        diff = _mm_or_si128(diff, _mm_xor_si128(chunk(m_map, last), chunk(seen.bytes, last)));
        return _mm_movemask_epi8(_mm_cmpeq_epi8(diff, _mm_setzero_si128())) == 0xFFFF;
#else
        return std::memcmp(m_map, seen.bytes, kWatchedBytes) == 0;
#endif
    }

private:
    bool sameRead(const Snapshot &seen) const;

    int m_fd = -1;
    const uchar *m_map = nullptr;   // the file's first page, shared with every writer
};

} // namespace trovix::data::paradox
