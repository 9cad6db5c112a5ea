// The plug-in as an LV2 instance: the one MyZumvoce behind its AEffect, driven with the same
// calls a VST 2.4 host makes, so that the LV2 plug-in sounds, saves and edits exactly as the
// VST 2.4 one does. Control ports become parameter changes at the start of a run, MIDI events of
// the atom input become the plug-in's own MIDI events at their frames, and the state is the bank
// chunk.
#pragma once

#include "AEffect.h"
#include "Lv2EditorLink.h"

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <cstdint>
#include <thread>

class Lv2Plugin : public Lv2EditorLink {
public:
    // Port indices, as the plug-in's description lists them.
    enum Port : std::uint32_t {
        kInLeft = 0,
        kInRight = 1,
        kOutLeft = 2,
        kOutRight = 3,
        kMidiIn = 4,
        kFirstParameter = 5, // the seven parameters in table order
        kLatency = 12,
        kEnabled = 13,
        kPortCount = 14
    };
    static constexpr int kParameters = 7;
    static constexpr int kMaxEventsPerRun = 600; // what one batch of the plug-in's queue takes

    // Null when the plug-in cannot be built.
    static Lv2Plugin* create(double sampleRate, const LV2_Feature* const* features);
    ~Lv2Plugin() override;

    void connectPort(std::uint32_t port, void* data);
    void activate();
    void deactivate();
    void run(std::uint32_t frames);

    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    bool openEditor(unsigned long parent) override;
    void idleEditor() override;
    void closeEditor() override;
    void setUiSink(Lv2UiSink* sink) override;

private:
    Lv2Plugin() = default;
    static VstIntPtr VSTCALLBACK hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                              void* ptr, float opt);
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f);
    void applyControlPorts();
    void deliverMidi(std::uint32_t frames);
    void bypass(std::uint32_t frames);
    void feedBypassDelay(std::uint32_t frames);

    AEffect* effect = nullptr;
    LV2_URID midiEvent = 0;
    LV2_URID atomChunk = 0;
    LV2_URID bankKey = 0;

    const float* audioIn[2] = {nullptr, nullptr};
    float* audioOut[2] = {nullptr, nullptr};
    const void* midiIn = nullptr;
    const float* parameterPort[kParameters] = {};
    float* latencyPort = nullptr;
    const float* enabledPort = nullptr;

    // The last value seen on each control port; a port that differs moves its parameter.
    float seenValue[kParameters] = {};
    bool seenValid[kParameters] = {};
    // After a restored bank the ports' values are taken as they are: the bank holds the state.
    bool adoptPorts = false;

    // The input as it was the latency ago: what the output is while the plug-in is disabled.
    float delay[2][128] = {};
    int delayPos = 0;

    // Set and cleared on the UI's thread, read by the host callback on any thread.
    std::atomic<Lv2UiSink*> uiSink{nullptr};
    std::atomic<std::thread::id> uiThread{};

    VstMidiEvent midiEvents[kMaxEventsPerRun] = {};
    struct {
        VstInt32 numEvents;
        VstIntPtr reserved;
        VstEvent* events[kMaxEventsPerRun];
    } eventList = {};
};
