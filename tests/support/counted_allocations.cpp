/*
 * Replaces the global operators new and delete to count the live bytes and their peak, and to
 * refuse allocations above a limit. The operators here all end in Allocate and Release, which
 * share three atomics because several threads may allocate at once.
 */
#include "tests/support/counted_allocations.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

// Each block is preceded by its size, so that a release knows what it gives back.
constexpr size_t kSizeRoom = alignof(std::max_align_t);

std::atomic<int64_t> g_liveBytes = 0;
std::atomic<int64_t> g_peakBytes = 0;
// The largest value stands for no limit.
std::atomic<int64_t> g_mostBytes = std::numeric_limits<int64_t>::max();

void* Allocate(size_t size) noexcept
{
    // The bytes are claimed before the limit is tested, so two threads cannot both use the same
    // remainder. With a limit of 1000 and 990 live, a request for 20 makes 1010, is refused and is
    // taken back to 990.
    const int64_t live = g_liveBytes += static_cast<int64_t>(size);
    void* block = live <= g_mostBytes ? std::malloc(size + kSizeRoom) : nullptr;
    if (!block) {
        g_liveBytes -= static_cast<int64_t>(size);
        return nullptr;
    }
    *static_cast<size_t*>(block) = size;
    // A failed exchange reloads peak, so the loop ends when live is stored or another thread has
    // recorded at least as much.
    for (int64_t peak = g_peakBytes; live > peak && !g_peakBytes.compare_exchange_weak(peak, live);)
        ;
    // The header is as large as the strictest fundamental alignment, so the caller's address stays
    // aligned like malloc's.
    return static_cast<char*>(block) + kSizeRoom;
}

void* AllocateOrThrow(size_t size)
{
    if (void* block = Allocate(size))
        return block;
    throw std::bad_alloc();
}

void Release(void* pointer) noexcept
{
    if (!pointer)
        return;
    void* block = static_cast<char*>(pointer) - kSizeRoom;
    g_liveBytes -= static_cast<int64_t>(*static_cast<size_t*>(block));
    std::free(block);
}

} // namespace

void* operator new(size_t size)
{
    return AllocateOrThrow(size);
}
void* operator new[](size_t size)
{
    return AllocateOrThrow(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}
void operator delete(void* pointer) noexcept
{
    Release(pointer);
}
void operator delete[](void* pointer) noexcept
{
    Release(pointer);
}
void operator delete(void* pointer, size_t) noexcept
{
    Release(pointer);
}
void operator delete[](void* pointer, size_t) noexcept
{
    Release(pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept
{
    Release(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept
{
    Release(pointer);
}

namespace zelto::test {

int64_t StartPeak()
{
    // With 1000 bytes live, allocating and freeing 300 more leaves a peak of 1300; the caller
    // subtracts the returned 1000.
    const int64_t live = g_liveBytes;
    g_peakBytes = live;
    return live;
}

int64_t PeakBytes()
{
    return g_peakBytes;
}

// Bytes freed under the limit can be allocated again. The former limit is kept, so nested limits
// must end in reverse order.
AllocationLimit::AllocationLimit() : m_before(g_mostBytes.exchange(g_liveBytes)) {}

AllocationLimit::~AllocationLimit()
{
    g_mostBytes = m_before;
}

} // namespace zelto::test
