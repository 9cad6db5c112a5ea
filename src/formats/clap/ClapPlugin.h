// One CLAP plug-in instance: the plug-in object of the VST 2.4 build, driven through its
// AudioEffectX interface (the calls the VST 2.4 dispatcher makes), behind CLAP's plug-in record
// and extensions. What the plug-in asks of its host comes back through an internal host callback
// and becomes CLAP host calls or output events, from the thread CLAP allows them on.
#pragma once

#include "AEffect.h"
#include "ClapEditQueue.h"
#include "ClapIdleTimer.h"
#include "ClapInterfaces.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class AudioEffectX;

constexpr const char kClapPluginId[] = "com.velmor.myzumvoce";

class ClapPlugin {
public:
    ClapPlugin(const clap_host* host, const clap_plugin_descriptor* descriptor);
    ~ClapPlugin();
    ClapPlugin(const ClapPlugin&) = delete;
    ClapPlugin& operator=(const ClapPlugin&) = delete;

    const clap_plugin* clapPlugin() const { return &record; }
    static ClapPlugin* of(const clap_plugin* plugin);
    // The plug-in object behind the adapter once init has made it (for tests that look inside).
    AudioEffectX* pluginObject() const { return effect; }

    // clap_plugin
    bool init();
    bool activate(double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames);
    void deactivate();
    bool startProcessing();
    void stopProcessing();
    void reset();
    clap_process_status process(const clap_process* process);
    const void* extension(const char* id);
    void onMainThread();

    // clap.audio-ports, clap.note-ports
    std::uint32_t audioPortCount(bool isInput);
    bool audioPortInfo(std::uint32_t index, bool isInput, clap_audio_port_info* info);
    std::uint32_t notePortCount(bool isInput);
    bool notePortInfo(std::uint32_t index, bool isInput, clap_note_port_info* info);

    // clap.params
    std::uint32_t paramCount();
    bool paramInfo(std::uint32_t index, clap_param_info* info);
    bool paramValue(clap_id id, double* value);
    bool valueToText(clap_id id, double value, char* text, std::uint32_t capacity);
    bool textToValue(clap_id id, const char* text, double* value);
    void flush(const clap_input_events* in, const clap_output_events* out);

    // clap.state, clap.latency
    bool saveState(const clap_ostream* stream);
    bool loadState(const clap_istream* stream);
    std::uint32_t latency();

    // clap.preset-load: the factory programs by number
    bool loadPreset(std::uint32_t kind, const char* location, const char* key);

    // clap.gui, clap.timer-support
    bool guiApiSupported(const char* api, bool isFloating);
    bool guiCreate(const char* api, bool isFloating);
    void guiDestroy();
    bool guiSize(std::uint32_t* width, std::uint32_t* height);
    bool guiSetSize(std::uint32_t width, std::uint32_t height);
    bool guiSetParent(const clap_window* window);
    void onTimer(clap_id timerId);

private:
    static VstIntPtr VSTCALLBACK hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                              void* ptr, float opt);
    VstIntPtr answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f);

    // An edit the plug-in reports: an output event now on the audio thread, else queued.
    void report(ClapEdit::Kind kind, VstInt32 index, float value);
    bool pushEdit(const clap_output_events* out, const ClapEdit& edit, std::uint32_t time);
    void drainEdits(const clap_output_events* out);
    void applyParamEvent(const clap_event_header* event);
    void render(std::uint32_t from, std::uint32_t to);
    void closeEditor();
    void checkThread(bool mainThread, const char* what);

    clap_plugin record;
    const clap_host* host;
    const clap_host_params* hostParams = nullptr;
    const clap_host_latency* hostLatency = nullptr;
    const clap_host_state* hostState = nullptr;
    const clap_host_timer_support* hostTimers = nullptr;
    const clap_host_thread_check* hostThreadCheck = nullptr;
    const clap_host_preset_load* hostPresetLoad = nullptr;
    AudioEffectX* effect = nullptr;

    std::atomic<bool> processing{false};
    std::uint32_t maxFrames = 0;
    std::vector<float> silence; // for a missing or mono input
    std::vector<float> scratch; // for a missing output channel
    const float* inputs[2] = {nullptr, nullptr};
    float* outputs[2] = {nullptr, nullptr};
    const clap_output_events* processOut = nullptr; // while process runs
    // The thread in process, so that what the plug-in reports from it becomes output events.
    std::atomic<std::thread::id> renderingThread{std::thread::id()};
    std::uint32_t segmentStart = 0;

    ClapEditQueue edits;

    // The MIDI events of one block in the plug-in's own event list.
    struct MidiBatch {
        VstInt32 numEvents;
        VstIntPtr reserved;
        VstEvent* events[600];
    };
    MidiBatch midiBatch;
    VstMidiEvent midiEvents[600];

    bool guiCreated = false;
    bool editorOpen = false;
    clap_id hostTimer = CLAP_INVALID_ID;
    ClapIdleTimer ownTimer;
};
