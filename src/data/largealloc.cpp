/*
 * Splits requests at 2 MiB: smaller ones go to operator new, larger ones to an anonymous mapping.
 * No record of the choice is kept; freeLarge() makes it again from the byte count, so a caller
 * must pass the same size it allocated with.
 */
#include "data/largealloc.h"

#include <cstdint>
#include <sys/mman.h>

namespace trovix::data {

namespace {

constexpr size_t kHugePage = 2 * 1024 * 1024;

// Rounds up to whole huge pages by masking, which needs a power of two: 2097153 bytes become
// 4194304, while 2097152 stay as they are.
size_t rounded(size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

} // namespace

void *allocateLarge(size_t bytes)
{
    if (bytes < kHugePage)
        return ::operator new(bytes);
    // Mapped with room to start on a huge page boundary; the rest is given back.
    const size_t size = rounded(bytes);
    void *raw = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    if (aligned > start)
        ::munmap(raw, aligned - start);
    const uintptr_t end = start + size + kHugePage;
    if (end > aligned + size)
        ::munmap(reinterpret_cast<void *>(aligned + size), end - (aligned + size));
    ::madvise(reinterpret_cast<void *>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void *>(aligned);
}

void freeLarge(void *p, size_t bytes) noexcept
{
    if (!p)
        return;
    if (bytes < kHugePage)
        ::operator delete(p);
    else
        ::munmap(p, rounded(bytes));
}

} // namespace trovix::data
