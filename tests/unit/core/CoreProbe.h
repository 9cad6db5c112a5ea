// The plug-in with its framework state open to the tests.
#pragma once

#include "ModuleHost.h"
#include "MyZumvoce.h"

#include <vector>

// Lifts inherited SynthCore state to public with using-declarations, so a test can read or
// overwrite it directly, and by default hands the plug-in a stub host that needs no real one.
class CoreProbe : public MyZumvoce {
public:
    explicit CoreProbe(audioMasterCallback audioMaster = &CoreProbe::host) : MyZumvoce(audioMaster) {}

    using SynthCore::midiQueue;
    using SynthCore::records;
    using SynthCore::sampleRateHz;
    using SynthCore::subBlockLimit;
    using SynthCore::tickCountdown;
    using SynthCore::tickReload;

    static VstIntPtr VSTCALLBACK host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
    {
        // Claims VST 2.4; every other opcode gets 0.
        return opcode == audioMasterVersion ? 2400 : 0;
    }
};
