/*
 * Keeps a map of blocks by offset and, beside it, sets of offsets that answer searches for space
 * without walking the map. A change takes the block's old span out of the sets before the map
 * loses it, then enters the new one.
 */
#include "data/paradox/pxmbspans.h"

#include <algorithm>

namespace trovix::data::paradox {

namespace {

int bucketOf(const MbSpan &s)
{
    return std::clamp(s.freeChunks, 0, MbSpans::kMaxChunks);
}

} // namespace

void MbSpans::clear()
{
    m_map.clear();
    for (std::set<qint64> &bucket : m_room)
        bucket.clear();
    m_freeRuns.clear();
    m_listed.clear();
}

const MbSpan *MbSpans::get(qint64 at) const
{
    const auto it = m_map.find(at);
    return it == m_map.end() ? nullptr : &it->second;
}

// Needs the span as it was indexed: its freeChunks picks the bucket, so a changed span would leave
// a stale offset behind.
void MbSpans::unindex(qint64 at, const MbSpan &s)
{
    if (s.type == 3)
        m_room[size_t(bucketOf(s))].erase(at);
    else if (s.type == 4)
        m_freeRuns.erase(at);
    m_listed.erase(at);
}

void MbSpans::index(qint64 at, const MbSpan &s)
{
    if (s.type == 3 && s.freeEntry && s.freeChunks > 0)
        m_room[size_t(bucketOf(s))].insert(at);
    if (s.type == 4)
        m_freeRuns.insert(at);
    // Unlike m_room, this takes a block with free chunks even when no entry is free.
    if ((s.type == 3 && s.freeChunks > 0) || s.type == 4)
        m_listed.insert(at);
}

void MbSpans::set(qint64 at, const MbSpan &span)
{
    auto it = m_map.find(at);
    if (it != m_map.end()) {
        unindex(at, it->second);
        it->second = span;
    } else {
        m_map.emplace(at, span);
    }
    index(at, span);
}

void MbSpans::erase(qint64 at)
{
    const auto it = m_map.find(at);
    if (it == m_map.end())
        return;
    unindex(at, it->second);
    m_map.erase(it);
}

qint64 MbSpans::firstWithRoom(int chunks) const
{
    qint64 best = -1;
    // The lowest offset wins, not the tightest fit: for 3 chunks, 4096 in bucket 10 beats 8192 in
    // bucket 3.
    for (int k = std::clamp(chunks, 1, kMaxChunks); k <= kMaxChunks; ++k) {
        const std::set<qint64> &bucket = m_room[size_t(k)];
        if (!bucket.empty() && (best < 0 || *bucket.begin() < best))
            best = *bucket.begin();
    }
    return best;
}

qint64 MbSpans::firstFreeRun(quint32 count) const
{
    for (const qint64 at : m_freeRuns)
        if (m_map.at(at).count >= count)
            return at;
    return -1;
}

qint64 MbSpans::nextFreeRun(qint64 at) const
{
    // `at` need not be a free run itself, so a walk can go on after that run was erased.
    const auto it = m_freeRuns.upper_bound(at);
    return it == m_freeRuns.end() ? -1 : *it;
}

} // namespace trovix::data::paradox
