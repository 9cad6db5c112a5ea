// The state of a new plug-in instance, taken right after construction and put back later, so
// that one instance serves input after input as if it were new each time: making an instance
// under the sanitizers costs more than most scripts do with it.
//
// What is put back is the memory of the objects that hold the instance's state, byte for byte
// as it was when new: the plug-in object (parameters, programs, the MIDI queue, the engine's
// clock and rate), the module host (its input) and the buzz module (envelope, oscillator, the
// detector's ring, filter and history). Their pointers all point where they pointed when new:
// into the same objects, which live as long as the instance. The one part that owns memory it
// may replace is the detector's transform: it keeps its own bytes, and so its tables. They
// follow from their length alone, and an analysis of another length builds new ones at once,
// as in a new instance, so they never change an answer. The editor is closed first
// (its frame and controls are the only objects a session makes), and the knob mode, which is
// one for the whole process, is set back to what a new instance sets.
//
// The host-script target proves the result: every so often it runs an input on a new instance
// too and requires the same answers, texts and samples from both (HostScriptFuzzer.cpp).
#pragma once

#include "AEffGUIEditor.h"
#include "FuzzPlugin.h"
#include "ModuleHost.h"
#include "MoZumvoce.h"

#include <cstring>
#include <vector>

class FuzzFreshState {
public:
    // p: an instance nothing has been asked of yet.
    explicit FuzzFreshState(FuzzPlugin& p)
    {
        ModuleHost* host = p.plugin->getModuleHost();
        ZV_FUZZ_CHECK(host->moduleCount == 1, "%d modules", host->moduleCount);
        MoZumvoce* module = static_cast<MoZumvoce*>(host->modules[0]);
        add(p.plugin, sizeof(MyZumvoce));
        add(host, sizeof(ModuleHost));
        add(module, sizeof(MoZumvoce));
    }

    // p: the instance given to the constructor, in any state a host can bring it into.
    void restore(FuzzPlugin& p)
    {
        p.dispatch(effEditClose);
        MoZumvoce* module = static_cast<MoZumvoce*>(p.plugin->getModuleHost()->modules[0]);
        unsigned char fft[sizeof(RealFft)];
        std::memcpy(fft, static_cast<void*>(&module->detector.fft), sizeof(fft));
        for (const Region& region : regions)
            std::memcpy(region.address, region.bytes.data(), region.bytes.size());
        std::memcpy(static_cast<void*>(&module->detector.fft), fft, sizeof(fft));
        p.dispatch(effSetEditKnobMode, 0, VSTGUI::kLinearMode);
    }

private:
    struct Region {
        void* address;
        std::vector<unsigned char> bytes;
    };

    void add(void* object, std::size_t size)
    {
        const unsigned char* bytes = static_cast<const unsigned char*>(object);
        regions.push_back(Region{object, std::vector<unsigned char>(bytes, bytes + size)});
    }

    std::vector<Region> regions;
};
