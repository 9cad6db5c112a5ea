/*
 * Zeroes a buffer and points frames at its first 16-byte boundary: address 0x1004 rounds up to
 * 0x1010, three floats in.
 */
#include "StereoBuffer.h"

#include <cstdint>
#include <cstring>

StereoBuffer::StereoBuffer()
{
    std::memset(storage, 0, sizeof(storage));
    std::uintptr_t address = reinterpret_cast<std::uintptr_t>(storage);
    std::uintptr_t aligned = (address + 15u) & ~static_cast<std::uintptr_t>(15u);
    frames = storage + (aligned - address) / sizeof(float);
}

StereoBuffer silentBuffer;

const SharedFloat zeroValue(0.0f);
