// The plug-in framework: a parameter model built from the rows of paramTable ("Vol" drives the
// output stage), sixteen programs kept as text chunks, the host queries, the module host, the
// MIDI event queue and the controller map. It holds no identity: the concrete class supplies
// name, vendor, version, ID, pins and latency (from PluginInfo.h), its module, the editor, the
// chunk form and the factory bank.
#pragma once

#include "AudioEffectX.h"
#include "MidiEventQueue.h"
#include "ParamDescriptor.h"
#include "ParamRecord.h"
#include "ProgramSlot.h"

#include <atomic>
#include <memory>

class CcMap;
class ModuleHost;

namespace VSTGUI {
class CControl;
}

constexpr int kProgramCount = 16;

class SynthCore : public AudioEffectX {
public:
    explicit SynthCore(audioMasterCallback audioMaster);
    ~SynthCore() override;

    // Audio.
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    void renderBlock(VstInt32 sampleFrames, const float* in0, const float* in1, float* out0, float* out1);
    void setSampleRate(float rate) override;
    void suspend() override;

    // MIDI.
    VstInt32 processEvents(VstEvents* events) override;
    void dispatchMidiEvent(const VstMidiEvent& event);
    // Dispatches, in order, the queued events due by `frame`.
    void releaseMidiEvents(VstInt32 frame);
    void applyController(int controller, float value);

    // Parameters.
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void getParameterLabel(VstInt32 index, char* label) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;
    int findParamIndex(const char* name) const;
    ParamRecord* findRecord(const char* name);

    // Programs.
    void setProgram(VstInt32 index) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;

    // Chunks: the concrete plug-in gives them their form.
    VstInt32 getChunk(void** data, bool isPreset) override = 0;
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override = 0;

    // Host queries.
    void setBlockSize(VstInt32 size) override;
    bool beginSetProgram() override;
    bool endSetProgram() override;
    bool getOutputProperties(VstInt32 index, VstPinProperties* properties) override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override;
    VstInt32 canDo(char* text) override;
    VstInt32 getMidiProgramName(VstInt32 channel, MidiProgramName* name) override;
    VstInt32 getCurrentMidiProgram(VstInt32 channel, MidiProgramName* current) override;
    VstInt32 getMidiProgramCategory(VstInt32 channel, MidiProgramCategory* category) override;
    bool hasMidiProgramsChanged(VstInt32 channel) override;
    bool getMidiKeyName(VstInt32 channel, MidiKeyName* keyName) override;

    // Editor notifications from controls that send them.
    virtual void menuChanged(int index, VSTGUI::CControl* control) = 0;
    virtual void textChanged(int index, VSTGUI::CControl* control) = 0;
    virtual void buttonChanged(int index, VSTGUI::CControl* control) = 0;

    ParamRecord* getRecords() { return records; }
    ModuleHost* getModuleHost() { return moduleHost.get(); }
    const CcMap* getCcMap() const { return ccMap.get(); }

    const ProgramSlot* getPrograms() const { return programs; }

protected:
    char effectName[32];
    char productString[32];
    char vendorString[32];
    VstInt32 vendorVersion;
    ParamRecord records[kParamCount];
    ProgramSlot programs[kProgramCount];
    int sampleRateHz;
    std::unique_ptr<ModuleHost> moduleHost;
    std::unique_ptr<CcMap> ccMap;
    MidiEventQueue midiQueue;
    int channelProgram[16];
    int subBlockLimit;
    int tickReload;
    int tickCountdown;
private:
    // A rate change or a suspend takes effect where no block runs. Hosts change the rate and
    // suspend while processing is stopped, and then it happens at once; a host that does it while
    // another thread processes leaves a request that the audio thread applies before its next
    // block, so a block always runs with one whole configuration. Nothing waits: a block that
    // finds a change in progress on another thread gives silence.
    enum EngineState { kIdle, kProcessing, kConfiguring };
    bool claimEngine(int state);
    void applyRequests();
    void applySampleRate(float rate);

    std::atomic<int> engineState{kIdle};
    std::atomic<bool> rateRequested{false};
    std::atomic<float> requestedRate{44100.0f};
    std::atomic<bool> clearRequested{false};
};
