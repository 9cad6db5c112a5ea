/*
 * Places a buffer so that its last byte lies directly before an inaccessible page, which makes an
 * access just past the end fault at once.
 */
#include "GuardedBuffer.h"

#include <cstdlib>
#include <new>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

std::size_t pageSize()
{
#if defined(_WIN32)
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
#else
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
}

} // namespace

GuardedBuffer::GuardedBuffer(std::size_t size) : length(size)
{
    std::size_t page = pageSize();
    std::size_t dataPages = (size + page - 1) / page;
    // A size of 0 still gets a data page, and bytes then points at the guard page itself.
    if (dataPages == 0)
        dataPages = 1;
    regionSize = (dataPages + 1) * page;
#if defined(_WIN32)
    region = VirtualAlloc(nullptr, regionSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (region == nullptr)
        throw std::bad_alloc();
    DWORD old;
    VirtualProtect(static_cast<char*>(region) + dataPages * page, page, PAGE_NOACCESS, &old);
#else
    region = mmap(nullptr, regionSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED)
        throw std::bad_alloc();
    mprotect(static_cast<char*>(region) + dataPages * page, page, PROT_NONE);
#endif
    // With 4096-byte pages, 5000 bytes take two data pages and start at offset 8192 - 5000 = 3192.
    bytes = static_cast<unsigned char*>(region) + dataPages * page - size;
}

GuardedBuffer::~GuardedBuffer()
{
#if defined(_WIN32)
    // MEM_RELEASE requires a size of 0 and frees the whole reservation.
    VirtualFree(region, 0, MEM_RELEASE);
#else
    munmap(region, regionSize);
#endif
}
