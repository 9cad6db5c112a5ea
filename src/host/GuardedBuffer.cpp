/*
 * Maps whole pages plus a guard page and pushes the data up against the guard.
 */
#include "GuardedBuffer.h"

#include "HostSystem.h"

#include <new>

GuardedBuffer::GuardedBuffer(std::size_t size) : length(size)
{
    std::size_t page = host::pageSize();
    std::size_t dataPages = (size + page - 1) / page;
    if (dataPages == 0)
        dataPages = 1;
    regionSize = (dataPages + 1) * page;
    region = host::mapPages(regionSize);
    if (region == nullptr)
        throw std::bad_alloc();
    host::protectPage(static_cast<char*>(region) + dataPages * page);
    // With 4096-byte pages, size 100 starts at offset 3996, so bytes[100] is the guard page's
    // first byte.
    bytes = static_cast<unsigned char*>(region) + dataPages * page - size;
}

GuardedBuffer::~GuardedBuffer()
{
    host::unmapPages(region, regionSize);
}
