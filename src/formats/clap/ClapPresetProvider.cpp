/*
 * Lists the effect's factory programs as presets for a CLAP host's indexer. The factory creates a
 * provider whose embedded C record carries the callbacks, and these find their way back to the
 * object through provider_data. init declares a single location, the plug-in itself; metadata then
 * builds a short-lived plug-in instance, reads its program names and reports one preset for each
 * until the receiver declines.
 */
#include "ClapPresetProvider.h"

#include "AudioEffectX.h"
#include "ClapPlugin.h"
#include "MyZumvoce.h"
#include "PluginInfo.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

const clap_preset_discovery_provider_descriptor descriptor = {
    kClapVersion,
    "com.velmor.myzumvoce.programs",
    "MyZumvoce factory programs",
    info::kVendor,
};

// Host callback for the instance that metadata builds only to read names: it reports VST 2.4 and
// answers 0 to everything else, since no real host stands behind it.
VstIntPtr VSTCALLBACK quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

ClapPresetProvider* self(const clap_preset_discovery_provider* provider)
{
    return static_cast<ClapPresetProvider*>(provider->provider_data);
}

} // namespace

ClapPresetProvider::ClapPresetProvider(const clap_preset_discovery_indexer* indexer) : indexer(indexer)
{
    std::memset(&record, 0, sizeof(record));
    record.desc = &descriptor;
    record.provider_data = this;
    record.init = [](const clap_preset_discovery_provider* p) { return self(p)->init(); };
    // The record is a member of the provider, so this delete also ends the record the host was
    // given; the host must not use it afterwards.
    record.destroy = [](const clap_preset_discovery_provider* p) { delete self(p); };
    record.get_metadata = [](const clap_preset_discovery_provider* p, std::uint32_t kind, const char* location,
                             const clap_preset_discovery_metadata_receiver* receiver) {
        return self(p)->metadata(kind, location, receiver);
    };
    record.get_extension = [](const clap_preset_discovery_provider*, const char*) -> const void* { return nullptr; };
}

bool ClapPresetProvider::init()
{
    if (indexer->declare_location == nullptr)
        return false;
    clap_preset_discovery_location location = {CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT, descriptor.name,
                                               CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr};
    return indexer->declare_location(indexer, &location);
}

bool ClapPresetProvider::metadata(std::uint32_t kind, const char* location,
                                  const clap_preset_discovery_metadata_receiver* receiver)
{
    // The location of presets inside the plug-in is null; some indexers hand back an empty text.
    if (kind != CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN || (location != nullptr && location[0] != 0)
        || receiver == nullptr || receiver->begin_preset == nullptr)
        return false;
    // The programs' names as the plug-in gives them to a VST 2.4 host.
    std::unique_ptr<AudioEffectX> plugin;
    try {
        plugin.reset(new MyZumvoce(&quietHost));
    } catch (...) {
        return false;
    }
    plugin->dispatcher(effOpen, 0, 0, nullptr, 0.0f);
    const clap_universal_plugin_id id = {"clap", kClapPluginId};
    const VstInt32 count = plugin->getAeffect()->numPrograms;
    for (VstInt32 program = 0; program < count; ++program) {
        // Cleared for each program, so that a name the effect does not fill in reads as empty.
        char name[64] = {0};
        plugin->dispatcher(effGetProgramNameIndexed, program, 0, name, 0.0f);
        char key[16];
        // Program 3 gets the key "3". Sixteen bytes hold the longest 32-bit number, 11 characters
        // and the terminator.
        std::snprintf(key, sizeof(key), "%d", static_cast<int>(program));
        // When the receiver wants no more presets, the loop is left with break so that effClose
        // below still runs, and the result stays true.
        if (!receiver->begin_preset(receiver, name, key))
            break;
        if (receiver->add_plugin_id)
            receiver->add_plugin_id(receiver, &id);
        if (receiver->set_flags)
            receiver->set_flags(receiver, CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);
    }
    plugin->dispatcher(effClose, 0, 0, nullptr, 0.0f);
    return true;
}

const clap_preset_discovery_factory* ClapPresetProvider::factory()
{
    static const clap_preset_discovery_factory presets = {
        [](const clap_preset_discovery_factory*) { return 1u; },
        [](const clap_preset_discovery_factory*, std::uint32_t index) { return index == 0 ? &descriptor : nullptr; },
        [](const clap_preset_discovery_factory*, const clap_preset_discovery_indexer* indexer,
           const char* providerId) -> const clap_preset_discovery_provider* {
            if (indexer == nullptr || providerId == nullptr || std::strcmp(providerId, descriptor.id) != 0)
                return nullptr;
            // A failed allocation gives null here and not an exception, which must not cross into
            // the host's C code.
            ClapPresetProvider* provider = new (std::nothrow) ClapPresetProvider(indexer);
            return provider ? &provider->record : nullptr;
        },
    };
    return &presets;
}
