/*
 * Loads a CLAP plug-in and renders audio through it behind the interface that callers use for VST
 * 2.4 binaries. Opening a module creates an instance of its first plug-in and collects the
 * parameters and presets, whose positions in those lists are the indices the other calls take.
 * Block size and rate must be configured before resuming, since resuming activates the instance
 * with them. Processing then turns VST MIDI events into CLAP ones and passes the audio through
 * four buffers held by the object, and gives silence while the instance is not running.
 */
#include "ClapRenderer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

// Judges by the name alone and is case-sensitive. The size test also refuses a path that is
// nothing but ".clap".
bool ClapRenderer::isClapModule(const std::string& path)
{
    return path.size() > 5 && path.compare(path.size() - 5, 5, ".clap") == 0;
}

bool ClapRenderer::open(const std::string& path, std::string& error)
{
    library.reset(new PluginLibrary(path));
    if (!library->loaded()) {
        error = "cannot load the plug-in " + path + ": " + library->error();
        return false;
    }
    const clap_plugin_factory* factory = ClapHost::factoryOf(*library);
    // The count is checked before entry 0 is asked for. Further plug-ins in the same module are
    // ignored.
    const clap_plugin_descriptor* descriptor =
        factory && factory->get_plugin_count(factory) > 0 ? factory->get_plugin_descriptor(factory, 0) : nullptr;
    if (descriptor == nullptr) {
        error = "the plug-in " + path + " has no clap_entry with a plug-in";
        return false;
    }
    if (host.open(*library, descriptor->id) == nullptr) {
        error = "the plug-in " + path + " gave no instance";
        return false;
    }
    const clap_plugin_audio_ports* ports = host.extension<clap_plugin_audio_ports>(CLAP_EXT_AUDIO_PORTS);
    clap_audio_port_info out;
    // The false argument selects output ports, and only port 0 is looked at. A plug-in without an
    // output could render nothing, so the instance is closed again and open fails.
    if (ports == nullptr || ports->count(host.plugin, false) < 1 || !ports->get(host.plugin, 0, false, &out)
        || out.channel_count < 1) {
        error = "the plug-in " + path + " has no audio output";
        host.close();
        return false;
    }
    // Parameters are optional. An entry whose get_info fails is left out, so a position in params
    // can differ from the plug-in's own index; setParameter therefore addresses the parameter by
    // its id.
    if (const clap_plugin_params* p = host.extension<clap_plugin_params>(CLAP_EXT_PARAMS))
        for (std::uint32_t i = 0; i < p->count(host.plugin); ++i) {
            clap_param_info info;
            if (p->get_info(host.plugin, i, &info))
                params.push_back(info);
        }
    presets = ClapHost::pluginPresets(*library);
    return true;
}

std::vector<std::string> ClapRenderer::parameterNames()
{
    std::vector<std::string> names;
    for (const clap_param_info& info : params)
        names.push_back(info.name);
    return names;
}

std::vector<std::string> ClapRenderer::programNames()
{
    std::vector<std::string> names;
    for (const ClapPreset& preset : presets)
        names.push_back(preset.name);
    return names;
}

int ClapRenderer::findProgram(const std::string& numberOrName)
{
    // At most six digits count as a number, which keeps stoi from overflowing; longer digit
    // strings are tried as names. With 16 presets "3" gives 3, while "16" gives -1 and is not
    // looked up as a name.
    bool number = !numberOrName.empty() && numberOrName.size() <= 6
                  && std::all_of(numberOrName.begin(), numberOrName.end(),
                                 [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
    if (number) {
        int index = std::stoi(numberOrName);
        return index < static_cast<int>(presets.size()) ? index : -1;
    }
    std::vector<std::string> names = programNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        // The sizes must match first, because this form of std::equal reads as many characters
        // from the second string as the first one has. With equal names the first preset wins.
        if (name.size() == numberOrName.size()
            && std::equal(name.begin(), name.end(), numberOrName.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               }))
            return static_cast<int>(i);
    }
    return -1;
}

std::string ClapRenderer::currentProgramName()
{
    // Before any selection program is 0, so this gives the first preset's name, or an empty string
    // when there are no presets.
    return program >= 0 && program < static_cast<int>(presets.size()) ? presets[static_cast<std::size_t>(program)].name
                                                                      : std::string();
}

void ClapRenderer::configure(double sampleRate, int maxBlock)
{
    rate = sampleRate;
    maxFrames = maxBlock;
    // Sized once here, so process must not be given more than maxBlock frames.
    for (std::vector<float>& buffer : buffers)
        buffer.assign(static_cast<std::size_t>(maxBlock), 0.0f);
}

void ClapRenderer::selectProgram(int index)
{
    const clap_plugin_preset_load* load = host.extension<clap_plugin_preset_load>(CLAP_EXT_PRESET_LOAD);
    if (load == nullptr || index < 0 || index >= static_cast<int>(presets.size()))
        return;
    // The location is null because the presets lie inside the plug-in and the load key alone picks
    // one. The program number changes only if the load succeeds.
    if (load->from_location(host.plugin, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr,
                            presets[static_cast<std::size_t>(index)].loadKey.c_str()))
        program = index;
}

void ClapRenderer::setParameter(int index, float value)
{
    if (index < 0 || index >= static_cast<int>(params.size()))
        return;
    // The renderer's values are from 0 to 1: on the parameter's own scale, whole steps where stepped.
    const clap_param_info& info = params[static_cast<std::size_t>(index)];
    // On a range of 0 to 3, the value 0.5 gives 1.5, which becomes 2 if the parameter is stepped.
    double v = info.min_value + static_cast<double>(value) * (info.max_value - info.min_value);
    if (info.flags & CLAP_PARAM_IS_STEPPED)
        v = std::floor(v + 0.5);
    ClapEventList change;
    change.paramValue(0, info.id, v);
    host.flush(change);
}

void ClapRenderer::resume()
{
    // Takes the rate and block size from configure. If activation fails, running stays false and
    // process writes silence.
    running = host.activate(rate, static_cast<std::uint32_t>(maxFrames));
}

void ClapRenderer::process(VstEvents* events, const float* left, const float* right, float* outLeft, float* outRight,
                           int frames)
{
    ClapEventList list;
    if (events != nullptr) {
        VstEvent* const* all = events->events;
        for (VstInt32 i = 0; i < events->numEvents; ++i) {
            const VstEvent* event = all[i];
            // The cast below is valid only for MIDI events, so other types are skipped.
            if (event == nullptr || event->type != kVstMidiType)
                continue;
            const VstMidiEvent* midi = reinterpret_cast<const VstMidiEvent*>(event);
            // Keeps the event inside the block: with 512 frames an offset of 600 becomes 511 and
            // -3 becomes 0. An empty block gives 0.
            int at = std::min(std::max(0, static_cast<int>(midi->deltaFrames)), frames > 0 ? frames - 1 : 0);
            list.midi(static_cast<std::uint32_t>(at), static_cast<unsigned char>(midi->midiData[0]),
                      static_cast<unsigned char>(midi->midiData[1]), static_cast<unsigned char>(midi->midiData[2]));
        }
    }
    // Both inputs are copied before any output is written, so a caller may pass the same memory
    // for input and output. Clearing the output buffers is what gives silence when the instance is
    // not running.
    std::size_t bytes = static_cast<std::size_t>(frames) * sizeof(float);
    std::memcpy(buffers[0].data(), left, bytes);
    std::memcpy(buffers[1].data(), right, bytes);
    std::memset(buffers[2].data(), 0, bytes);
    std::memset(buffers[3].data(), 0, bytes);
    if (running)
        host.process(buffers[0].data(), buffers[1].data(), buffers[2].data(), buffers[3].data(),
                     static_cast<std::uint32_t>(frames), &list);
    std::memcpy(outLeft, buffers[2].data(), bytes);
    std::memcpy(outRight, buffers[3].data(), bytes);
}

void ClapRenderer::suspend()
{
    // Makes a repeated call, or one after a failed resume, do nothing, so deactivate is paired
    // with a successful activate.
    if (!running)
        return;
    host.deactivate();
    running = false;
}
