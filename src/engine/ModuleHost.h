// Holds the modules of an instance, feeds them the host's input and runs the output stage:
// the "Vol" gain and a soft clip that keeps the output within +-1.0.
#pragma once

#include "StereoBuffer.h"

#include <emmintrin.h>

class Module;

class ModuleHost {
public:
    static constexpr int kMaxModules = 20;

    ModuleHost();

    // False when the list is full; the module is then not run.
    bool addModule(Module* module);
    // One sub-block of n frames (1..256); the four channel positions advance by n.
    void run(int n, bool tickDue, const float*& in0, const float*& in1, float*& out0, float*& out1);
    void clear();
    void setSampleRate(int hz);
    void setParameter(int index, float value);

    static float softClip(float x);
    // softClip of each of four values.
    static __m128 softClip(__m128 x);

    Module* modules[kMaxModules];
    int moduleKinds[kMaxModules];
    int moduleCount;
    StereoBuffer* outputSource;
    StereoBuffer input;
    const SharedFloat* volume; // the "Vol" value, 0..1; zeroValue until the owner links it
    bool flushToZero;    // the processor does denormals-are-zero (the owner knows its SSE level)
};
