// A CLAP host for the tests and tools: loads the module through clap_entry and its factory, makes
// plug-in instances, answers thread-check, params, state, latency and timer-support, runs the
// audio calls on an audio thread of their own, and records what the plug-in asks of it.
#pragma once

#include "ClapInterfaces.h"
#include "PluginLibrary.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Events as a host hands them over, and as it collects what the plug-in sends.
class ClapEventList {
public:
    ClapEventList();
    ClapEventList(const ClapEventList&) = delete;
    ClapEventList& operator=(const ClapEventList&) = delete;

    void add(const clap_event_header& event);
    void paramValue(std::uint32_t time, clap_id id, double value);
    void midi(std::uint32_t time, unsigned char status, unsigned char data1, unsigned char data2);
    void clear() { events.clear(); }
    std::size_t size() const { return events.size(); }
    const clap_event_header& at(std::size_t i) const
    {
        return *reinterpret_cast<const clap_event_header*>(events[i].data());
    }
    // The events of one type, oldest first.
    std::vector<const clap_event_header*> ofType(std::uint16_t type) const;

    const clap_input_events* input() const { return &in; }
    const clap_output_events* output() const { return &out; }

private:
    std::vector<std::vector<std::uint64_t>> events; // 8-byte aligned copies
    clap_input_events in;
    clap_output_events out;
};

// One preset a module's preset-discovery factory lists inside the plug-in.
struct ClapPreset {
    std::string name;
    std::string loadKey;
};

class ClapHost {
public:
    ClapHost();
    ~ClapHost(); // destroys an instance still there
    ClapHost(const ClapHost&) = delete;
    ClapHost& operator=(const ClapHost&) = delete;

    // The module's entry, or null; calls its init once per library.
    static const clap_plugin_entry* entryOf(const PluginLibrary& library);
    static const clap_plugin_factory* factoryOf(const PluginLibrary& library);
    // The presets the module's providers list inside the plug-in (location kind "plugin").
    static std::vector<ClapPreset> pluginPresets(const PluginLibrary& library);
    // The module built beside the running program, unless ZV_CLAP_PLUGIN names another file.
    static std::string defaultPath();

    // Creates and initialises the plug-in with the given id; null on failure.
    const clap_plugin* open(const PluginLibrary& library, const char* id = "com.velmor.myzumvoce");
    void close();

    template <typename T>
    const T* extension(const char* id) const
    {
        return plugin ? static_cast<const T*>(plugin->get_extension(plugin, id)) : nullptr;
    }

    // On the audio thread: activate (main) then start_processing.
    bool activate(double rate, std::uint32_t maxFrames);
    void deactivate();
    // One process call on the audio thread, stereo in and out (in and out may be the same).
    clap_process_status process(float* inL, float* inR, float* outL, float* outR, std::uint32_t frames,
                                const ClapEventList* in = nullptr, ClapEventList* out = nullptr);
    // Calls fn on a thread that answers as the audio thread.
    void onAudioThread(const std::function<void()>& fn);

    // State through streams that move at most `step` bytes per call.
    bool save(std::vector<unsigned char>* bytes, std::size_t step = 1u << 20);
    bool load(const std::vector<unsigned char>& bytes, std::size_t step = 1u << 20, bool failAtEnd = false);

    // Param changes while not processing, through flush on the main thread.
    void flush(const ClapEventList& in, ClapEventList* out = nullptr);

    // What the plug-in asked of the host.
    std::atomic<int> flushRequests{0};
    std::atomic<int> rescans{0};
    std::vector<std::uint32_t> timerPeriods; // registered and still running
    std::vector<clap_id> timerIds;
    void fireTimers(); // on the main thread, as a host's timer does

    const clap_plugin* plugin = nullptr;
    clap_host host;

private:
    static const void* hostExtension(const clap_host* host, const char* id);
    static ClapHost* of(const clap_host* host) { return static_cast<ClapHost*>(host->host_data); }

    std::thread::id mainThread;
    std::atomic<std::thread::id> audioThread;
    clap_id nextTimer = 1;
    bool active = false;
};
