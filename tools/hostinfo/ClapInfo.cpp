// What a CLAP host sees of a CLAP module: the descriptor, ports, latency, parameters with their
// texts, and the presets inside the plug-in with the values each one sets.
#include "ClapHost.h"

#include <cstdio>
#include <string>

namespace {

// Reads the current value and lets the plug-in put it into words; if either step fails the result
// is "?". params must not be null, which holds for the callers because they only reach this for
// listed parameters.
std::string valueText(const clap_plugin* plugin, const clap_plugin_params* params, clap_id id)
{
    double value = 0.0;
    char text[256] = {0};
    if (!params->get_value(plugin, id, &value) || !params->value_to_text(plugin, id, value, text, sizeof(text)))
        return "?";
    return text;
}

} // namespace

// Opens the module's first plug-in, prints what it reports and returns the exit code: 0 when
// printed, 2 when the library does not load, 3 when no plug-in could be made. Missing extensions
// do not stop it; their part is printed as zero, "no" or left out.
int printClapModule(const std::string& path)
{
    // Declared before host, so it is destroyed after it and the plug-in's code stays loaded until
    // the host is gone.
    PluginLibrary library(path);
    if (!library.loaded()) {
        std::fprintf(stderr, "zv-hostinfo: cannot load %s: %s\n", path.c_str(), library.error().c_str());
        return 2;
    }
    const clap_plugin_entry* entry = ClapHost::entryOf(library);
    const clap_plugin_factory* factory = ClapHost::factoryOf(library);
    const clap_plugin_descriptor* d =
        factory && factory->get_plugin_count(factory) > 0 ? factory->get_plugin_descriptor(factory, 0) : nullptr;
    ClapHost host;
    const clap_plugin* plugin = d ? host.open(library, d->id) : nullptr;
    if (plugin == nullptr) {
        std::fprintf(stderr, "zv-hostinfo: %s has no clap_entry or gave no plug-in\n", path.c_str());
        return 3;
    }
    std::printf("plug-in   %s\n", path.c_str());
    std::printf("format    CLAP %u.%u.%u, id %s\n", static_cast<unsigned>(entry->clap_version.major),
                static_cast<unsigned>(entry->clap_version.minor), static_cast<unsigned>(entry->clap_version.revision),
                d->id);
    std::printf("effect    %s\n", d->name);
    std::printf("vendor    %s, version %s\n", d->vendor, d->version);
    std::printf("features ");
    // The feature list has no count; a null pointer marks its end.
    for (const char* const* f = d->features; f && *f; ++f)
        std::printf(" %s", *f);
    std::printf("\n");
    const clap_plugin_audio_ports* audio = host.extension<clap_plugin_audio_ports>(CLAP_EXT_AUDIO_PORTS);
    const clap_plugin_latency* latency = host.extension<clap_plugin_latency>(CLAP_EXT_LATENCY);
    // Indexed by isInput, so element 0 holds outputs and 1 holds inputs. Channels are added up
    // over the ports: a stereo main input and a stereo side input give 4. Without the extension
    // both stay 0.
    unsigned channels[2] = {0, 0};
    for (int isInput = 0; isInput < 2 && audio; ++isInput)
        for (std::uint32_t i = 0; i < audio->count(plugin, isInput != 0); ++i) {
            clap_audio_port_info info;
            if (audio->get(plugin, i, isInput != 0, &info))
                channels[isInput] += info.channel_count;
        }
    // Latency is read while the plug-in is active, since CLAP allows the query only then and the
    // figure can depend on the sample rate.
    host.activate(44100.0, 512);
    std::printf("audio     %u in, %u out, latency %u samples\n", channels[1], channels[0],
                latency ? static_cast<unsigned>(latency->get(plugin)) : 0u);
    host.deactivate();
    const clap_plugin_note_ports* notes = host.extension<clap_plugin_note_ports>(CLAP_EXT_NOTE_PORTS);
    clap_note_port_info note;
    // The order of the tests matters: note is filled by get, so its dialects are read only after
    // get has succeeded. Only the first input port is looked at.
    bool midi = notes && notes->count(plugin, true) > 0 && notes->get(plugin, 0, true, &note)
                && (note.supported_dialects & CLAP_NOTE_DIALECT_MIDI);
    std::printf("MIDI      note input with MIDI: %s\n", midi ? "yes" : "no");

    const clap_plugin_params* params = host.extension<clap_plugin_params>(CLAP_EXT_PARAMS);
    // Without the parameter extension the count is 0, so the loops below never use the null
    // pointer.
    std::uint32_t count = params ? params->count(plugin) : 0;
    std::printf("\n%u parameters:\n", static_cast<unsigned>(count));
    // Kept beyond this listing because the preset loop needs the names and ids again.
    std::vector<clap_param_info> infos(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        clap_param_info& info = infos[i];
        if (!params->get_info(plugin, i, &info))
            continue;
        std::printf("  %u  %-8s %-10s %g to %g%s\n", static_cast<unsigned>(i), info.name,
                    valueText(plugin, params, info.id).c_str(), info.min_value, info.max_value,
                    (info.flags & CLAP_PARAM_IS_STEPPED) ? ", stepped" : "");
    }
    std::vector<ClapPreset> presets = ClapHost::pluginPresets(library);
    const clap_plugin_preset_load* load = host.extension<clap_plugin_preset_load>(CLAP_EXT_PRESET_LOAD);
    std::printf("\n%u programs:\n", static_cast<unsigned>(presets.size()));
    for (const ClapPreset& preset : presets) {
        std::printf("  %2s  %-10s", preset.loadKey.c_str(), preset.name.c_str());
        // Loading changes the plug-in's own parameters, so the values read next are those the
        // preset sets. If the load fails, only the key and name are printed, not the values left
        // by the preset before.
        if (load && load->from_location(plugin, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, preset.loadKey.c_str()))
            for (const clap_param_info& info : infos)
                std::printf(" %s=%s", info.name, valueText(plugin, params, info.id).c_str());
        std::printf("\n");
    }
    // The loop leaves the last preset loaded, so the first is loaded again before closing.
    if (load && !presets.empty())
        load->from_location(plugin, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, presets[0].loadKey.c_str());
    host.close();
    return 0;
}
