#pragma once

// The blocks of a blob file (.MB) as one write knows them, with the two questions every
// blob written asks answered without walking all of them: the first sub-allocated block
// with room for so many chunks, and the first free run of so many blocks. A file of
// millions of memos has a block map of a million entries; asking it block by block for
// every blob made a write of n blobs cost n times the file.

#include <QtGlobal>

#include <array>
#include <map>
#include <set>

namespace trovix::data::paradox {

// A block of the .MB as its header gives it.
struct MbSpan {
    quint8 type = 0;           // 2 one blob, 3 sub-allocated, 4 free
    quint32 count = 0;         // 4 KiB blocks
    quint32 length = 0;        // type 2: the blob's length
    int freeChunks = 0;        // type 3: 16-byte chunks not in use
    bool freeEntry = false;    // type 3: an entry is free
};

// Every block by offset. Changed only through set() and erase(), so that the indexes of
// blocks with room and of free runs always say what the map says.
class MbSpans {
public:
    using Map = std::map<qint64, MbSpan>;
    static constexpr int kMaxChunks = 256;

    bool empty() const { return m_map.empty(); }
    void clear();
    Map::const_iterator begin() const { return m_map.begin(); }
    Map::const_iterator end() const { return m_map.end(); }
    Map::const_reverse_iterator rbegin() const { return m_map.rbegin(); }
    Map::const_iterator find(qint64 at) const { return m_map.find(at); }
    const MbSpan *get(qint64 at) const;

    void set(qint64 at, const MbSpan &span);
    void erase(qint64 at);

    // The sub-allocated block of lowest offset with a free entry and at least `chunks`
    // free chunks; -1 when there is none.
    qint64 firstWithRoom(int chunks) const;
    // The free run of lowest offset of at least `count` blocks; -1 when there is none.
    qint64 firstFreeRun(quint32 count) const;
    // The free run after `at` (by offset); -1 after the last.
    qint64 nextFreeRun(qint64 at) const;
    // The blocks Borland's free-space list names, in offset order: sub-allocated blocks
    // with free chunks and free runs.
    const std::set<qint64> &listed() const { return m_listed; }

private:
    void unindex(qint64 at, const MbSpan &span);
    void index(qint64 at, const MbSpan &span);

    Map m_map;
    std::array<std::set<qint64>, kMaxChunks + 1> m_room;   // by free chunks, with a free entry
    std::set<qint64> m_freeRuns;
    std::set<qint64> m_listed;
};

} // namespace trovix::data::paradox
