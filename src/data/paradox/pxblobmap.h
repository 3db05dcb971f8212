#pragma once

// The blocks of a blob file as one write sees them, with what the write asks of them for
// every blob it stores answered without going through every block: a batch of records
// stores thousands of blobs into a file of thousands of blocks, and a walk over all of
// them for each blob made the batch's cost grow with the square of its size.

#include <QtGlobal>

#include <iterator>
#include <map>
#include <set>
#include <vector>

namespace trovix::data::paradox {

// A block of the .MB as its header gives it.
struct MbSpan {
    quint8 type = 0;           // 2 one blob, 3 sub-allocated, 4 free
    quint32 count = 0;         // 4 KiB blocks
    quint32 length = 0;        // type 2: the blob's length
    int freeChunks = 0;        // type 3: 16-byte chunks not in use
    bool freeEntry = false;    // type 3: an entry is free
};

// A number for each place (a block of the file, 0 where nothing is), and the first place
// whose number reaches a given one, found in steps that grow with the logarithm of the
// places: a tree in which each node holds the largest number below it.
class FirstFit {
public:
    void clear() { m_tree.clear(); m_leaves = 0; }
    void set(qint64 place, quint32 value);
    // -1 when no place holds `atLeast` or more.
    qint64 first(quint32 atLeast) const;

private:
    void grow(qint64 places);
    std::vector<quint32> m_tree;   // m_tree[1] the root, the leaves from m_leaves on
    qint64 m_leaves = 0;
};

class MbBlockMap {
public:
    using Spans = std::map<qint64, MbSpan>;

    const Spans &spans() const { return m_spans; }
    bool empty() const { return m_spans.empty(); }
    void clear();
    // The span that starts at `at`, or null.
    const MbSpan *find(qint64 at) const;
    // Where the last span ends (0 when there is none).
    qint64 end() const;
    // Adds the span at `at` or replaces it; a free run so set may now join the runs
    // beside it (mergeFreeRuns).
    void set(qint64 at, const MbSpan &span);

    // The first free run, by offset, of at least `blocks` blocks; -1 when none.
    qint64 firstFreeRun(quint32 blocks) const;
    // The first sub-allocated block, by offset, with a free entry and at least `chunks`
    // free chunks; -1 when none.
    qint64 firstRoom(int chunks) const;
    // Calls visit(at, span) for the spans the header's free-space list names
    // (sub-allocated blocks with free chunks, free runs), by offset, until it returns false.
    template <typename Visit>
    void forEachListed(Visit visit) const;

    // Joins each free run with the free runs that follow it without a gap, as long as
    // the joined run stays within 0xFFFF blocks, going through the runs by offset (as
    // though from the file's first; only runs set since the last call, and those just
    // before them, can join). `joined` is told each run that grew and its new length.
    template <typename Joined>
    void mergeFreeRuns(Joined joined);

    // The way the engine first found room, by walking every block in order: kept so
    // that tests can write the same records both ways and compare the files.
    static void setWalkEveryBlock(bool walk);

private:
    void index(qint64 at, const MbSpan &span);
    void eraseRun(Spans::iterator it);
    template <typename Joined>
    void joinFrom(Spans::iterator it, Joined &joined);

    Spans m_spans;
    FirstFit m_runs;              // by block number: a free run's length, else 0
    FirstFit m_room;              // by block number: free chunks + 1 of a block with a free entry, else 0
    std::set<qint64> m_listed;
    std::set<qint64> m_unjoined;  // free runs set since the last merge
    static bool s_walkEveryBlock;
};

template <typename Visit>
void MbBlockMap::forEachListed(Visit visit) const
{
    if (s_walkEveryBlock) {
        for (const auto &[at, s] : m_spans)
            if (((s.type == 3 && s.freeChunks > 0) || s.type == 4) && !visit(at, s))
                return;
        return;
    }
    for (qint64 at : m_listed)
        if (!visit(at, m_spans.at(at)))
            return;
}

template <typename Joined>
void MbBlockMap::joinFrom(Spans::iterator it, Joined &joined)
{
    bool merged = false;
    auto next = std::next(it);
    while (next != m_spans.end() && next->second.type == 4
           && it->first + qint64(it->second.count) * 4096 == next->first
           && it->second.count + next->second.count <= 0xFFFF) {
        it->second.count += next->second.count;
        auto gone = next++;
        eraseRun(gone);
        merged = true;
    }
    if (merged) {
        index(it->first, it->second);
        joined(it->first, it->second.count);
    }
}

template <typename Joined>
void MbBlockMap::mergeFreeRuns(Joined joined)
{
    if (s_walkEveryBlock) {
        m_unjoined.clear();
        for (auto it = m_spans.begin(); it != m_spans.end(); ++it)
            if (it->second.type == 4)
                joinFrom(it, joined);
        return;
    }
    // After a pass no two neighbouring runs can join, so a pass over all of them
    // changes only what the runs set since then reach: a run before one of them joins
    // it or stops at it as before, and from the run on the pass goes as far as it can.
    const std::set<qint64> pending = std::move(m_unjoined);
    m_unjoined.clear();
    for (qint64 at : pending) {
        auto it = m_spans.find(at);
        if (it == m_spans.end() || it->second.type != 4)
            continue;   // taken again, or joined to a run before it
        if (it != m_spans.begin()) {
            auto before = std::prev(it);
            if (before->second.type == 4 && before->first + qint64(before->second.count) * 4096 == at) {
                joinFrom(before, joined);
                it = m_spans.find(at);
                if (it == m_spans.end())
                    continue;
            }
        }
        joinFrom(it, joined);
    }
}

} // namespace trovix::data::paradox
