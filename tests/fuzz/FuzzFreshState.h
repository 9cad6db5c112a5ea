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
// The targets that keep an instance prove the result: every so often they run an input on a new
// instance too and require the same answers, texts and samples from both (FuzzKeptInstance.h).
#pragma once

#include "AEffGUIEditor.h"
#include "FuzzInput.h"
#include "ModuleHost.h"
#include "MoZumvoce.h"
#include "MyZumvoce.h"

#include <cstring>
#include <vector>

class FuzzFreshState {
public:
    // plugin: the plug-in object of an instance nothing has been asked of yet.
    explicit FuzzFreshState(MyZumvoce* plugin)
    {
        ModuleHost* host = plugin->getModuleHost();
        ZV_FUZZ_CHECK(host->moduleCount == 1, "%d modules", host->moduleCount);
        MoZumvoce* module = static_cast<MoZumvoce*>(host->modules[0]);
        add(plugin, sizeof(MyZumvoce));
        add(host, sizeof(ModuleHost));
        add(module, sizeof(MoZumvoce));
    }

    // plugin: the one given to the constructor, in any state a host can bring it into.
    void restore(MyZumvoce* plugin)
    {
        plugin->dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
        MoZumvoce* module = static_cast<MoZumvoce*>(plugin->getModuleHost()->modules[0]);
        unsigned char fft[sizeof(RealFft)];
        std::memcpy(fft, static_cast<void*>(&module->detector.fft), sizeof(fft));
        for (const Region& region : regions)
            std::memcpy(region.address, region.bytes.data(), region.bytes.size());
        std::memcpy(static_cast<void*>(&module->detector.fft), fft, sizeof(fft));
        plugin->dispatcher(effSetEditKnobMode, 0, VSTGUI::kLinearMode, nullptr, 0.0f);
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
