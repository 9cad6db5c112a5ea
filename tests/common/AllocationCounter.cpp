/*
 * Replaces the global operator new and delete so that the plain, array and nothrow forms share one
 * allocate and one release on top of malloc and free. allocate raises the counters that
 * AllocationCounter reads out; release lowers the live ones and leaves the totals alone. A
 * countdown set by failAfter makes a single allocation throw before memory is taken or counted.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <malloc.h> // _msize on Windows, malloc_usable_size elsewhere

namespace {

// These start as constants, so allocations made by static constructors before main are counted
// too.
std::atomic<long> allocationCount{0};
std::atomic<long> liveCount{0};
std::atomic<long> liveByteCount{0};
std::atomic<long> failCountdown{-1};
thread_local long threadCount = 0;

long sizeOf(void* p)
{
#if defined(_WIN32)
    return static_cast<long>(_msize(p));
#else
    return static_cast<long>(malloc_usable_size(p));
#endif
}

void* allocate(std::size_t bytes)
{
    // After failAfter(2) the countdown goes 2, 1, 0 over two successes; the third call finds 0,
    // switches failing off and throws, so later allocations work again.
    if (failCountdown == 0) {
        failCountdown = -1;
        throw std::bad_alloc();
    }
    if (failCountdown > 0) {
        --failCountdown;
    }
    // malloc(0) may return null, which would look like exhausted memory here.
    void* p = std::malloc(bytes == 0 ? 1 : bytes);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    ++allocationCount;
    ++liveCount;
    liveByteCount += sizeOf(p);
    ++threadCount;
    return p;
}

void release(void* p) noexcept
{
    if (p != nullptr) {
        --liveCount;
        // The size has to be read before free, while the block still exists.
        liveByteCount -= sizeOf(p);
        std::free(p);
    }
}

} // namespace

long AllocationCounter::allocations()
{
    return allocationCount;
}

long AllocationCounter::allocationsOnThisThread()
{
    return threadCount;
}

long AllocationCounter::live()
{
    return liveCount;
}

long AllocationCounter::liveBytes()
{
    return liveByteCount;
}

void AllocationCounter::failAfter(long count)
{
    failCountdown = count < 0 ? -1 : count;
}

void* operator new(std::size_t bytes)
{
    return allocate(bytes);
}

void* operator new[](std::size_t bytes)
{
    return allocate(bytes);
}

void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept
{
    // A failure set by failAfter shows up here as a null pointer instead of an exception.
    try {
        return allocate(bytes);
    } catch (...) {
        return nullptr;
    }
}

void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept
{
    try {
        return allocate(bytes);
    } catch (...) {
        return nullptr;
    }
}

void operator delete(void* p) noexcept
{
    release(p);
}

void operator delete[](void* p) noexcept
{
    release(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    release(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    release(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    release(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    release(p);
}
