#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> allocationCount{0};
std::atomic<long> liveCount{0};
std::atomic<long> failCountdown{-1};
thread_local long threadCount = 0;

void* allocate(std::size_t bytes)
{
    if (failCountdown == 0) {
        failCountdown = -1;
        throw std::bad_alloc();
    }
    if (failCountdown > 0) {
        --failCountdown;
    }
    void* p = std::malloc(bytes == 0 ? 1 : bytes);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    ++allocationCount;
    ++liveCount;
    ++threadCount;
    return p;
}

void release(void* p) noexcept
{
    if (p != nullptr) {
        --liveCount;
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
