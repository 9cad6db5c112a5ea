// A processing module: renders sub-blocks of at most 256 frames from its input buffer into its
// output buffer. It registers itself with its owner's ModuleHost; its creator destroys it.
#pragma once

class SynthCore;

class Module {
public:
    explicit Module(SynthCore* owner) : owner(owner) {}

    virtual int getKind() = 0;
    virtual void setSampleRate(int hz) = 0;
    virtual void setParameter(int index, float value) = 0;
    virtual void process(int frameCount, bool tickDue) = 0;
    virtual void clear() = 0;

protected:
    // Modules are destroyed as their concrete class, never through this base.
    ~Module() = default;

    SynthCore* owner;
    int sampleRate = 44100;
};
