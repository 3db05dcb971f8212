#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace trovix::data {

// Memory for large arrays (a view of a million rows, an index in memory), taken in
// huge pages where the system gives them: where page faults are dear (virtual
// machines with shadow page tables) touching 64 MB of fresh small pages took longer
// than reading a whole table of that size. Small requests go to the ordinary heap.
void *allocateLarge(size_t bytes);
void freeLarge(void *p, size_t bytes) noexcept;

template <typename T>
struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <typename U>
    LargeAllocator(const LargeAllocator<U> &) noexcept {}
    T *allocate(size_t n) { return static_cast<T *>(allocateLarge(n * sizeof(T))); }
    void deallocate(T *p, size_t n) noexcept { freeLarge(p, n * sizeof(T)); }
    template <typename U>
    bool operator==(const LargeAllocator<U> &) const noexcept { return true; }
};

} // namespace trovix::data
