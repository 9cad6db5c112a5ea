// A host for tests and tools: opens plug-in instances through the entry point, answers their
// callbacks and records every callback an instance makes.
#pragma once

#include "AEffect.h"
#include "PluginLibrary.h"

#include <mutex>
#include <string>
#include <vector>

struct HostCall {
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    float opt;
};

class TestHost {
public:
    TestHost();
    ~TestHost(); // closes an instance still open
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    // Calls the entry with this host's callback; the instance or null.
    AEffect* open(const PluginLibrary& library, const char* entryName = "VSTPluginMain");
    // effClose; the instance is gone afterwards.
    void close();

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f);
    // A request that writes a text into a buffer the host provides.
    std::string text(VstInt32 opcode, VstInt32 index = 0);
    void setParameter(VstInt32 index, float value) { effect->setParameter(effect, index, value); }
    float getParameter(VstInt32 index) { return effect->getParameter(effect, index); }
    void process(float** inputs, float** outputs, VstInt32 frames)
    {
        effect->processReplacing(effect, inputs, outputs, frames);
    }

    std::vector<HostCall> takeCalls(); // what the instance sent, oldest first; clears the record
    std::vector<HostCall> callsOf(VstInt32 opcode) const;

    AEffect* effect = nullptr;
    VstIntPtr versionAnswer = 2400; // the answer to audioMasterVersion
    float sampleRateAnswer = 44100.0f;

private:
    static VstIntPtr VSTCALLBACK callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                          float opt);
    VstIntPtr answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

    mutable std::mutex lock;
    std::vector<HostCall> calls;
};
