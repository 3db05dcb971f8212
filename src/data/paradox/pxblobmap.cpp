/*
 * Keeps the blob file's spans sorted by offset, with indexes beside them that find free space
 * without a walk. Every change of a span has to pass through index, which brings both trees and
 * the listed set up to date; otherwise searches would offer space that is gone. Places in the
 * trees are block numbers, turned back into offsets on return.
 */
#include "data/paradox/pxblobmap.h"

#include <algorithm>

namespace trovix::data::paradox {

namespace {

constexpr qint64 kBlock = 4096;

} // namespace

bool MbBlockMap::s_walkEveryBlock = false;

// Doubles the leaves until they suffice, 8 for 5 places, then moves the old leaves to their new
// start and rebuilds the maxima above them.
void FirstFit::grow(qint64 places)
{
    qint64 leaves = std::max<qint64>(m_leaves, 1);
    while (leaves < places)
        leaves *= 2;
    std::vector<quint32> tree(size_t(2 * leaves), 0);
    std::copy(m_tree.begin() + m_leaves, m_tree.end(), tree.begin() + leaves);
    for (qint64 i = leaves - 1; i >= 1; --i)
        tree[size_t(i)] = std::max(tree[size_t(2 * i)], tree[size_t(2 * i + 1)]);
    m_tree = std::move(tree);
    m_leaves = leaves;
}

void FirstFit::set(qint64 place, quint32 value)
{
    if (place >= m_leaves) {
        if (value == 0)
            return;   // nothing there yet, nothing to say
        grow(place + 1);
    }
    size_t i = size_t(m_leaves + place);
    m_tree[i] = value;
    for (i /= 2; i >= 1; i /= 2)
        m_tree[i] = std::max(m_tree[2 * i], m_tree[2 * i + 1]);
}

// Going left whenever that side reaches the number gives the lowest place. With leaves 0, 3, 0, 5
// and 4 wanted, the descent goes through nodes 3 and 7 to place 3.
qint64 FirstFit::first(quint32 atLeast) const
{
    atLeast = std::max<quint32>(atLeast, 1);   // 0 stands for nothing there
    if (m_leaves == 0 || m_tree[1] < atLeast)
        return -1;
    size_t i = 1;
    while (qint64(i) < m_leaves)
        i = m_tree[2 * i] >= atLeast ? 2 * i : 2 * i + 1;
    return qint64(i) - m_leaves;
}

void MbBlockMap::setWalkEveryBlock(bool walk) { s_walkEveryBlock = walk; }

void MbBlockMap::clear()
{
    m_spans.clear();
    m_runs.clear();
    m_room.clear();
    m_listed.clear();
    m_unjoined.clear();
}

const MbSpan *MbBlockMap::find(qint64 at) const
{
    const auto it = m_spans.find(at);
    return it == m_spans.end() ? nullptr : &it->second;
}

qint64 MbBlockMap::end() const
{
    if (m_spans.empty())
        return 0;
    const auto &[at, span] = *m_spans.rbegin();
    return at + qint64(span.count) * kBlock;
}

void MbBlockMap::index(qint64 at, const MbSpan &span)
{
    Q_ASSERT(at >= 0 && at % kBlock == 0);
    const qint64 place = at / kBlock;
    m_runs.set(place, span.type == 4 ? span.count : 0);
    // The added 1 keeps a full block with a free entry apart from 0; firstRoom adds it too.
    m_room.set(place, span.type == 3 && span.freeEntry ? quint32(std::max(span.freeChunks, 0)) + 1 : 0);
    if ((span.type == 3 && span.freeChunks > 0) || span.type == 4)
        m_listed.insert(at);
    else
        m_listed.erase(at);
}

void MbBlockMap::set(qint64 at, const MbSpan &span)
{
    m_spans[at] = span;
    index(at, span);
    if (span.type == 4)
        m_unjoined.insert(at);
}

void MbBlockMap::eraseRun(Spans::iterator it)
{
    // An empty span zeroes both trees at this place and unlists it, which must happen while the
    // iterator is still valid.
    index(it->first, MbSpan{});
    m_spans.erase(it);
}

qint64 MbBlockMap::firstFreeRun(quint32 blocks) const
{
    if (s_walkEveryBlock) {
        for (const auto &[at, s] : m_spans)
            if (s.type == 4 && s.count >= blocks)
                return at;
        return -1;
    }
    const qint64 place = m_runs.first(blocks);
    return place < 0 ? -1 : place * kBlock;
}

qint64 MbBlockMap::firstRoom(int chunks) const
{
    if (s_walkEveryBlock) {
        for (const auto &[at, s] : m_spans)
            if (s.type == 3 && s.freeEntry && s.freeChunks >= chunks)
                return at;
        return -1;
    }
    const qint64 place = m_room.first(quint32(std::max(chunks, 0)) + 1);
    return place < 0 ? -1 : place * kBlock;
}

} // namespace trovix::data::paradox
