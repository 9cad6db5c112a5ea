#include "ModuleHost.h"
#include "Module.h"

#include "Platform.h"

#include <cstring>

ModuleHost::ModuleHost() : moduleCount(0), outputSource(&silentBuffer), volume(&zeroValue), flushToZero(false)
{
    for (int k = 0; k < kMaxModules; ++k) {
        modules[k] = nullptr;
        moduleKinds[k] = 0;
    }
}

bool ModuleHost::addModule(Module* module)
{
    if (moduleCount >= kMaxModules)
        return false;
    modules[moduleCount] = module;
    moduleKinds[moduleCount] = module->getKind();
    ++moduleCount;
    return true;
}

float ModuleHost::softClip(float x)
{
    if (x > 0.9f) {
        if (x > 1.1f)
            return 1.0f;
        float d = x - 0.9f;
        return x - 2.5f * d * d;
    }
    if (x < -0.9f) {
        if (x < -1.1f)
            return -1.0f;
        float d = x + 0.9f;
        return x + 2.5f * d * d;
    }
    return x;
}

void ModuleHost::run(int n, bool tickDue, const float*& in0, const float*& in1, float*& out0, float*& out1)
{
    // The mode stays with the host's audio thread; decaying state never turns denormal.
    platform::setFlushToZero(flushToZero);

    float* interleaved = input.frames;
    for (int i = 0; i < n; ++i) {
        interleaved[2 * i] = in0[i];
        interleaved[2 * i + 1] = in1[i];
    }
    in0 += n;
    in1 += n;

    for (int k = 0; k < moduleCount; ++k)
        modules[k]->process(n, tickDue);

    const float gain = 2.5f * *volume;
    const float* src = outputSource->frames;
    for (int i = 0; i < n; ++i) {
        out0[i] = softClip(src[2 * i] * gain);
        out1[i] = softClip(src[2 * i + 1] * gain);
    }
    out0 += n;
    out1 += n;
}

void ModuleHost::clear()
{
    std::memset(input.storage, 0, sizeof(input.storage));
    for (int k = 0; k < moduleCount; ++k)
        modules[k]->clear();
}

void ModuleHost::setSampleRate(int hz)
{
    for (int k = 0; k < moduleCount; ++k)
        modules[k]->setSampleRate(hz);
}

void ModuleHost::setParameter(int index, float value)
{
    for (int k = 0; k < moduleCount; ++k)
        modules[k]->setParameter(index, value);
}
