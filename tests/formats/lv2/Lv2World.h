// The LV2 side of the tests: Debian's lilv as the host, finding the real bundle through
// LV2_PATH, with a URID map and helpers to run an instance and to talk to its state interface.
#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace lv2test {

constexpr const char* kUri = "https://velmor.com/plugins/myzumvoce";
constexpr int kParameters = 7;
constexpr uint32_t kFirstParameterPort = 5;
constexpr uint32_t kMidiPort = 4;
constexpr uint32_t kLatencyPort = 12;
constexpr uint32_t kEnabledPort = 13;

class UridMap {
public:
    UridMap()
    {
        map.handle = this;
        map.map = &UridMap::mapUri;
        feature.URI = LV2_URID__map;
        feature.data = &map;
    }
    LV2_URID operator()(const char* uri) { return mapUri(this, uri); }

    LV2_URID_Map map;
    LV2_Feature feature;

private:
    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri)
    {
        auto* self = static_cast<UridMap*>(handle);
        for (size_t i = 0; i < self->uris.size(); ++i)
            if (self->uris[i] == uri)
                return static_cast<LV2_URID>(i + 1);
        self->uris.push_back(uri);
        return static_cast<LV2_URID>(self->uris.size());
    }
    std::vector<std::string> uris;
};

// One world for the whole test program, loaded from LV2_PATH.
LilvWorld* world();
const LilvPlugin* plugin();

// A MIDI message at a frame of the next run.
struct MidiAt {
    uint32_t frame;
    unsigned char status, data1, data2;
};

// An instance with every port connected to buffers of this object.
class Instance {
public:
    // withMap false: no features at all, as the simplest hosts give.
    explicit Instance(bool withMap = true, double rate = 44100.0, const LilvPlugin* which = plugin());
    ~Instance();
    bool ok() const { return instance != nullptr; }

    void setControl(int parameter, float value) { controls[parameter] = value; }
    float control(int parameter) const { return controls[parameter]; }
    void setEnabled(bool on) { enabled = on ? 1.0f : 0.0f; }
    float latency() const { return latencyOut; }
    // Heap blocks the last run took on this thread (through operator new).
    long lastRunAllocations() const { return runAllocations; }

    // Runs frames of input (both channels), writing the output.
    void run(const float* left, const float* right, float* outLeft, float* outRight, uint32_t frames,
             const std::vector<MidiAt>& midi = {});

    // The state as the state interface stores it: the value under each key.
    struct Stored {
        LV2_URID key = 0;
        std::vector<unsigned char> value;
        uint32_t type = 0;
        uint32_t flags = 0;
    };
    LV2_State_Status save(std::vector<Stored>& out);
    LV2_State_Status restore(const std::vector<Stored>& in);

    LilvInstance* instance = nullptr;
    UridMap urid;

private:
    float controls[kParameters] = {};
    float enabled = 1.0f;
    float latencyOut = -1.0f;
    long runAllocations = 0;
    std::vector<float> in[2], out[2];
    alignas(8) unsigned char midiBuffer[8192];
};

} // namespace lv2test
