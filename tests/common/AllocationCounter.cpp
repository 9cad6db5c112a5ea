/*
 * Replaces the global operator new and delete so that blocks obtained through them are counted on
 * top of malloc and free. The forms of new funnel into allocate and the forms of delete into
 * release, which keep the shared counters in step; the aligned forms pass their alignment along,
 * the others kPlain. The AllocationCounter methods read those counters, and failAfter arms a
 * countdown that allocate checks before it touches malloc.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <malloc.h> // _msize on Windows, malloc_usable_size elsewhere

namespace {

// Constant-initialized, so the counters are ready even for allocations made by static constructors
// in other files.
std::atomic<long> allocationCount{0};
std::atomic<long> liveCount{0};
std::atomic<long> liveByteCount{0};
// -1 means off, 0 means the next allocation throws, and a positive value is how many still succeed
// first.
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

// The aligned forms of operator new take a larger block from malloc and hand out an aligned
// address in it, with the block's own address stored just below.
constexpr std::size_t kPlain = 0;

void* blockOf(void* p, std::size_t alignment)
{
    return alignment == kPlain ? p : static_cast<void**>(p)[-1];
}

void* obtain(std::size_t bytes, std::size_t alignment)
{
    if (alignment == kPlain) {
        return std::malloc(bytes);
    }
    void* block = std::malloc(bytes + alignment + sizeof(void*));
    if (block == nullptr) {
        return nullptr;
    }
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(block) + sizeof(void*);
    // Rounds up past the room for the stored pointer: with a block at 1008, 8-byte pointers and
    // alignment 64, first is 1016, p is 1024 and the block's address goes at 1016.
    void** p = reinterpret_cast<void**>((first + alignment - 1) / alignment * alignment);
    p[-1] = block;
    return p;
}

void* allocate(std::size_t bytes, std::size_t alignment = kPlain)
{
    if (failCountdown == 0) {
        // Switched off before the throw, so one armed failure hits one allocation and later ones
        // succeed.
        failCountdown = -1;
        throw std::bad_alloc();
    }
    if (failCountdown > 0) {
        --failCountdown;
    }
    // malloc(0) may return null, which would be mistaken for running out of memory, so zero bytes
    // become one.
    void* p = obtain(bytes == 0 ? 1 : bytes, alignment);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    ++allocationCount;
    ++liveCount;
    // The allocator can only size the address malloc returned, not the aligned one inside it.
    liveByteCount += sizeOf(blockOf(p, alignment));
    ++threadCount;
    return p;
}

void release(void* p, std::size_t alignment = kPlain) noexcept
{
    if (p != nullptr) {
        --liveCount;
        void* block = blockOf(p, alignment);
        // Must come before the free, after which the block can no longer be sized.
        liveByteCount -= sizeOf(block);
        std::free(block);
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
    // Going through allocate lets the countdown reach this form too; the exception becomes a null
    // result.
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
    // The size passed in is not needed, since release asks the allocator.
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

void* operator new(std::size_t bytes, std::align_val_t alignment)
{
    return allocate(bytes, static_cast<std::size_t>(alignment));
}

void* operator new[](std::size_t bytes, std::align_val_t alignment)
{
    return allocate(bytes, static_cast<std::size_t>(alignment));
}

void* operator new(std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try {
        return allocate(bytes, static_cast<std::size_t>(alignment));
    } catch (...) {
        return nullptr;
    }
}

void* operator new[](std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try {
        return allocate(bytes, static_cast<std::size_t>(alignment));
    } catch (...) {
        return nullptr;
    }
}

void operator delete(void* p, std::align_val_t alignment) noexcept
{
    // The alignment tells release to look below p for the block's address; freeing p itself would
    // hand free an address malloc never returned.
    release(p, static_cast<std::size_t>(alignment));
}

void operator delete[](void* p, std::align_val_t alignment) noexcept
{
    release(p, static_cast<std::size_t>(alignment));
}

void operator delete(void* p, std::size_t, std::align_val_t alignment) noexcept
{
    release(p, static_cast<std::size_t>(alignment));
}

void operator delete[](void* p, std::size_t, std::align_val_t alignment) noexcept
{
    release(p, static_cast<std::size_t>(alignment));
}

void operator delete(void* p, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    release(p, static_cast<std::size_t>(alignment));
}

void operator delete[](void* p, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    release(p, static_cast<std::size_t>(alignment));
}
