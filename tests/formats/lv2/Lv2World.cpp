/*
 * Runs an LV2 plugin through lilv, playing the host for the tests. The world and the plugin are
 * looked up once and shared, while each Instance owns its port buffers and URID map. Construction
 * connects the ports that stay put and activates; run() then copies the audio in, writes the MIDI
 * sequence, processes and copies the result out. save() and restore() pass state through two
 * callbacks whose handle is a vector of Stored entries.
 */
#include "Lv2World.h"

#include "AllocationCounter.h"

#include <lv2/midi/midi.h>

#include <algorithm>

namespace lv2test {

LilvWorld* world()
{
    static LilvWorld* w = [] {
        LilvWorld* created = lilv_world_new();
        lilv_world_load_all(created);
        return created;
    }();
    return w;
}

const LilvPlugin* plugin()
{
    // The lookup runs on the first call only, and a null result for a bundle that was not found is
    // kept too.
    static const LilvPlugin* p = [] {
        LilvNode* uri = lilv_new_uri(world(), kUri);
        const LilvPlugin* found = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world()), uri);
        lilv_node_free(uri);
        return found;
    }();
    return p;
}

Instance::Instance(bool withMap, double rate, const LilvPlugin* which)
{
    // The feature list ends at its first null, so without the map it is empty. The map is a member
    // because the plugin may hold on to it after instantiation.
    const LV2_Feature* features[] = {withMap ? &urid.feature : nullptr, nullptr};
    if (which == nullptr)
        return;
    instance = lilv_plugin_instantiate(which, rate, features);
    if (instance == nullptr)
        return;
    // The ports start at their defaults, as a host sets them.
    float defaults[kLatencyPort + 2];
    // lilv writes one float for every port of the plugin, so the array spans ports 0 to 13: 12 + 2
    // = 14 entries.
    lilv_plugin_get_port_ranges_float(which, nullptr, nullptr, defaults);
    for (int i = 0; i < kParameters; ++i)
        controls[i] = defaults[kFirstParameterPort + i];
    for (int i = 0; i < kParameters; ++i)
        lilv_instance_connect_port(instance, kFirstParameterPort + i, &controls[i]);
    lilv_instance_connect_port(instance, kLatencyPort, &latencyOut);
    lilv_instance_connect_port(instance, kEnabledPort, &enabled);
    lilv_instance_connect_port(instance, kMidiPort, midiBuffer);
    lilv_instance_activate(instance);
}

Instance::~Instance()
{
    if (instance != nullptr) {
        lilv_instance_deactivate(instance);
        lilv_instance_free(instance);
    }
}

void Instance::run(const float* left, const float* right, float* outLeft, float* outRight, uint32_t frames,
                   const std::vector<MidiAt>& midi)
{
    // Resizing can move the vectors' storage, so the four audio ports are connected again on each
    // run, after the assign.
    for (int c = 0; c < 2; ++c) {
        in[c].assign(frames, 0.0f);
        out[c].assign(frames, 0.0f);
    }
    std::copy(left, left + frames, in[0].begin());
    std::copy(right, right + frames, in[1].begin());
    lilv_instance_connect_port(instance, 0, in[0].data());
    lilv_instance_connect_port(instance, 1, in[1].data());
    lilv_instance_connect_port(instance, 2, out[0].data());
    lilv_instance_connect_port(instance, 3, out[1].data());

    // The sequence: a header, then each event with its three bytes, padded to 8.
    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(midiBuffer);
    sequence->atom.type = urid(LV2_ATOM__Sequence);
    sequence->body.unit = 0;
    sequence->body.pad = 0;
    // The atom's size leaves out its own 8-byte header but counts the sequence body. Each event
    // takes 16 + 8 bytes, so two events give 8 + 48 = 56.
    uint32_t used = sizeof(LV2_Atom_Sequence_Body);
    for (const MidiAt& m : midi) {
        auto* event = reinterpret_cast<LV2_Atom_Event*>(midiBuffer + sizeof(LV2_Atom) + used);
        event->time.frames = m.frame;
        event->body.type = urid(LV2_MIDI__MidiEvent);
        // The size is the real message length; the padding shows only in the step to the next
        // event.
        event->body.size = 3;
        unsigned char* bytes = reinterpret_cast<unsigned char*>(event + 1);
        bytes[0] = m.status;
        bytes[1] = m.data1;
        bytes[2] = m.data2;
        used += static_cast<uint32_t>(sizeof(LV2_Atom_Event) + 8);
    }
    sequence->atom.size = used;
    // Read right around the run call, so the buffer setup above is not counted.
    long before = AllocationCounter::allocationsOnThisThread();
    lilv_instance_run(instance, frames);
    runAllocations = AllocationCounter::allocationsOnThisThread() - before;
    std::copy(out[0].begin(), out[0].end(), outLeft);
    std::copy(out[1].begin(), out[1].end(), outRight);
}

namespace {

LV2_State_Status storeValue(LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type,
                            uint32_t flags)
{
    auto* out = static_cast<std::vector<Instance::Stored>*>(handle);
    Instance::Stored s;
    s.key = key;
    // The bytes are copied because the plugin's pointer need only be good during this call.
    s.value.assign(static_cast<const unsigned char*>(value), static_cast<const unsigned char*>(value) + size);
    s.type = type;
    s.flags = flags;
    out->push_back(s);
    return LV2_STATE_SUCCESS;
}

const void* retrieveValue(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
{
    auto* in = static_cast<const std::vector<Instance::Stored>*>(handle);
    for (const Instance::Stored& s : *in)
        if (s.key == key) {
            *size = s.value.size();
            *type = s.type;
            *flags = s.flags;
            // Points into the caller's vector, which must stay unchanged while the plugin reads
            // it. The first entry with the key wins.
            return s.value.data();
        }
    return nullptr;
}

} // namespace

// Keys are URIDs, numbered by a map in order of first request, so another instance understands
// them only if its map gave the same numbers.
LV2_State_Status Instance::save(std::vector<Stored>& out)
{
    auto* iface =
        static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(instance, LV2_STATE__interface));
    if (iface == nullptr)
        return LV2_STATE_ERR_UNKNOWN;
    return iface->save(lilv_instance_get_handle(instance), storeValue, &out, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                       nullptr);
}

LV2_State_Status Instance::restore(const std::vector<Stored>& in)
{
    auto* iface =
        static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(instance, LV2_STATE__interface));
    if (iface == nullptr)
        return LV2_STATE_ERR_UNKNOWN;
    // The cast only fits the untyped handle; retrieveValue turns it back to const and just reads.
    return iface->restore(lilv_instance_get_handle(instance), retrieveValue, const_cast<std::vector<Stored>*>(&in), 0,
                          nullptr);
}

} // namespace lv2test
