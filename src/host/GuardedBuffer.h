// Bytes placed right before an inaccessible page, so that reading one byte past them faults
// at once instead of going unnoticed.
#pragma once

#include <cstddef>

class GuardedBuffer {
public:
    explicit GuardedBuffer(std::size_t size);
    ~GuardedBuffer();
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    unsigned char* data() { return bytes; }
    std::size_t size() const { return length; }

private:
    void* region = nullptr;
    std::size_t regionSize = 0;
    unsigned char* bytes = nullptr;
    std::size_t length;
};
