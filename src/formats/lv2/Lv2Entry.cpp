// The DSP module's entry: one plug-in descriptor, its callbacks, and the state interface.
#include "Lv2Plugin.h"
#include "PluginInfo.h"

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>

#include <string>

namespace {

// A void pointer has to go back to the type it was made from, so the cast passes through
// Lv2EditorLink before going down to Lv2Plugin.
Lv2Plugin* pluginOf(LV2_Handle handle)
{
    // The handle is the instance as the UI sees it through instance access.
    return static_cast<Lv2Plugin*>(static_cast<Lv2EditorLink*>(handle));
}

LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features)
{
    Lv2Plugin* plugin = Lv2Plugin::create(rate, features);
    // The conversion to the base comes before the pointer turns into a void handle, because the UI
    // module casts that same handle straight to Lv2EditorLink.
    return plugin == nullptr ? nullptr : static_cast<Lv2EditorLink*>(plugin);
}

void connectPort(LV2_Handle handle, uint32_t port, void* data)
{
    pluginOf(handle)->connectPort(port, data);
}

void activate(LV2_Handle handle)
{
    pluginOf(handle)->activate();
}

void run(LV2_Handle handle, uint32_t frames)
{
    pluginOf(handle)->run(frames);
}

void deactivate(LV2_Handle handle)
{
    pluginOf(handle)->deactivate();
}

void cleanup(LV2_Handle handle)
{
    delete pluginOf(handle);
}

// The host's flags and features are ignored: the bank is stored the same way whatever they ask.
LV2_State_Status save(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t,
                      const LV2_Feature* const*)
{
    return pluginOf(handle)->save(store, state);
}

LV2_State_Status restore(LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state, uint32_t,
                         const LV2_Feature* const*)
{
    return pluginOf(handle)->restore(retrieve, state);
}

const void* extensionData(const char* uri)
{
    static const LV2_State_Interface state = {save, restore};
    if (std::string(uri) == LV2_STATE__interface)
        return &state;
    return nullptr;
}

const LV2_Descriptor descriptor = {info::kLv2Uri, instantiate, connectPort, activate,
                                   run,           deactivate,  cleanup,     extensionData};

} // namespace

// Hosts count index up from 0 until they get null, so index 1 ends the list after the one plug-in.
extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    return index == 0 ? &descriptor : nullptr;
}
