// The module's one export, clap_entry: the plug-in factory with the one plug-in it makes.
#include "ClapInterfaces.h"
#include "ClapPlugin.h"
#include "ClapPresetProvider.h"
#include "PluginInfo.h"

#include <cstring>
#include <new>

#if defined(_WIN32)
#define CLAP_EXPORT
#else
// Keeps the symbol visible to the host's loader even if the build hides symbols by default.
#define CLAP_EXPORT __attribute__((visibility("default")))
#endif

namespace {

const char* const features[] = {"audio-effect", "stereo", nullptr};

// Filled by position, and most neighbours are plain strings, so two swapped entries would still
// compile.
const clap_plugin_descriptor descriptor = {
    kClapVersion,
    kClapPluginId,
    info::kName,
    info::kVendor,
    "",
    "",
    "",
    ZV_VERSION,
    "Follows the pitch of a sung or hummed voice and replaces it with a buzzing reed-membrane tone",
    features,
};

// Hosts may ask for the factory before init and call init more than once: count the calls.
int initCount = 0;

bool entryInit(const char* path)
{
    (void)path;
    ++initCount;
    return true;
}

void entryDeinit()
{
    // A surplus deinit leaves the count at 0 instead of taking it negative.
    if (initCount > 0)
        --initCount;
}

std::uint32_t pluginCount(const clap_plugin_factory*)
{
    // Must agree with pluginDescriptor, which accepts index 0 alone.
    return 1;
}

const clap_plugin_descriptor* pluginDescriptor(const clap_plugin_factory*, std::uint32_t index)
{
    return index == 0 ? &descriptor : nullptr;
}

const clap_plugin* createPlugin(const clap_plugin_factory*, const clap_host* host, const char* pluginId)
{
    // The null tests come first because the later conditions read through these pointers.
    if (host == nullptr || host->get_extension == nullptr || pluginId == nullptr
        || std::strcmp(pluginId, descriptor.id) != 0 || host->clap_version.major < 1)
        return nullptr;
    // The nothrow form turns a failed allocation into a null result, so no bad_alloc crosses the C
    // interface.
    ClapPlugin* plugin = new (std::nothrow) ClapPlugin(host, &descriptor);
    if (plugin == nullptr)
        return nullptr;
    // Lambdas without captures convert to plain function pointers. Each finds its object again
    // from the record the host passes back, through ClapPlugin::of.
    clap_plugin* record = const_cast<clap_plugin*>(plugin->clapPlugin());
    record->init = [](const clap_plugin* p) { return ClapPlugin::of(p)->init(); };
    // Pairs with the new above: the host ends the object's life, and nothing may use it after this
    // call.
    record->destroy = [](const clap_plugin* p) { delete ClapPlugin::of(p); };
    record->activate = [](const clap_plugin* p, double rate, std::uint32_t minFrames, std::uint32_t maxFrames) {
        return ClapPlugin::of(p)->activate(rate, minFrames, maxFrames);
    };
    record->deactivate = [](const clap_plugin* p) { ClapPlugin::of(p)->deactivate(); };
    record->start_processing = [](const clap_plugin* p) { return ClapPlugin::of(p)->startProcessing(); };
    record->stop_processing = [](const clap_plugin* p) { ClapPlugin::of(p)->stopProcessing(); };
    record->reset = [](const clap_plugin* p) { ClapPlugin::of(p)->reset(); };
    record->process = [](const clap_plugin* p, const clap_process* process) {
        return ClapPlugin::of(p)->process(process);
    };
    record->get_extension = [](const clap_plugin* p, const char* id) { return ClapPlugin::of(p)->extension(id); };
    record->on_main_thread = [](const clap_plugin* p) { ClapPlugin::of(p)->onMainThread(); };
    return record;
}

const clap_plugin_factory factory = {pluginCount, pluginDescriptor, createPlugin};

const void* getFactory(const char* id)
{
    if (id == nullptr)
        return nullptr;
    if (std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0)
        return &factory;
    // Both spellings of the id lead to the same factory, so hosts that know just the older one
    // still find the presets.
    if (std::strcmp(id, CLAP_PRESET_DISCOVERY_FACTORY_ID) == 0
        || std::strcmp(id, CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT) == 0)
        return ClapPresetProvider::factory();
    return nullptr;
}

} // namespace

// A const at namespace scope is normally private to its file; extern "C" gives this one external
// linkage and an unmangled name to look up. The rest stays in the unnamed namespace and is reached
// through these pointers.
extern "C" CLAP_EXPORT const clap_plugin_entry clap_entry = {kClapVersion, entryInit, entryDeinit, getFactory};
