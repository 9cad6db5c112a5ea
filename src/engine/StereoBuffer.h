// The signal buffer between the host, the modules and the output stage, and the shared
// defaults that unlinked pointers point at, so readers never test for null.
#pragma once

#include "SharedFloat.h"

struct StereoBuffer {
    StereoBuffer();
    // frames points into the object's own storage: a copy would point into the original.
    StereoBuffer(const StereoBuffer&) = delete;
    StereoBuffer& operator=(const StereoBuffer&) = delete;

    float storage[528];
    float* frames; // first 16-byte-aligned float in storage: 256 frames, left and right interleaved
};

constexpr int kMaxSubBlock = 256;

// All zero frames: the input of a module and the output source until they are linked.
extern StereoBuffer silentBuffer;

// The value behind every unlinked value pointer.
extern const SharedFloat zeroValue;
