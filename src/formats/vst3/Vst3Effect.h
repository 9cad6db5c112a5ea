// The plug-in as one VST 3 component that is also its own edit controller: it builds MyZumvoce
// with a host callback of its own and drives it only through its AudioEffectX interface, the calls
// a VST 2.4 host makes. Processing, parameters, programs, state, the MIDI controller proxies and
// the editor all end in the one core.
#pragma once

#include "AudioEffectX.h"
#include "Vst3Ids.h"
#include "Vst3Interfaces.h"

#include <atomic>
#include <vector>

class Vst3View;

// The six bases bring an FUnknown each, and IComponent and IEditController also bring an
// IPluginBase each. A plain cast to FUnknown or IPluginBase is therefore ambiguous and has to name
// the path through one base. One override fills the matching slot in all the vtables, so the
// object keeps a single reference count whichever interface a host holds.
class Vst3Effect final : public vst3::IComponent,
                         public vst3::IAudioProcessor,
                         public vst3::IEditController,
                         public vst3::IMidiMapping,
                         public vst3::IUnitInfo,
                         public vst3::IProcessContextRequirements {
public:
    Vst3Effect();
    Vst3Effect(const Vst3Effect&) = delete;
    Vst3Effect& operator=(const Vst3Effect&) = delete;

    bool valid() const { return plugin != nullptr; }

    // FUnknown
    vst3::tresult VST3_API queryInterface(const vst3::TUID iid, void** obj) override;
    vst3::uint32 VST3_API addRef() override;
    vst3::uint32 VST3_API release() override;

    // IPluginBase (for the component and the controller alike)
    vst3::tresult VST3_API initialize(vst3::FUnknown* context) override;
    vst3::tresult VST3_API terminate() override;

    // IComponent
    vst3::tresult VST3_API getControllerClassId(vst3::TUID classId) override;
    vst3::tresult VST3_API setIoMode(vst3::int32 mode) override;
    vst3::int32 VST3_API getBusCount(vst3::MediaType type, vst3::BusDirection dir) override;
    vst3::tresult VST3_API getBusInfo(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 index,
                                      vst3::BusInfo& bus) override;
    vst3::tresult VST3_API getRoutingInfo(vst3::RoutingInfo& inInfo, vst3::RoutingInfo& outInfo) override;
    vst3::tresult VST3_API activateBus(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 index,
                                       vst3::TBool state) override;
    vst3::tresult VST3_API setActive(vst3::TBool state) override;
    // IComponent and IEditController declare this with the same signature, so the one body can't
    // tell through which of them the host called.
    vst3::tresult VST3_API setState(vst3::IBStream* state) override; // also the controller's
    vst3::tresult VST3_API getState(vst3::IBStream* state) override; // also the controller's

    // IAudioProcessor
    vst3::tresult VST3_API setBusArrangements(vst3::SpeakerArrangement* inputs, vst3::int32 numIns,
                                              vst3::SpeakerArrangement* outputs, vst3::int32 numOuts) override;
    vst3::tresult VST3_API getBusArrangement(vst3::BusDirection dir, vst3::int32 index,
                                             vst3::SpeakerArrangement& arr) override;
    vst3::tresult VST3_API canProcessSampleSize(vst3::int32 symbolicSampleSize) override;
    vst3::uint32 VST3_API getLatencySamples() override;
    vst3::tresult VST3_API setupProcessing(vst3::ProcessSetup& setup) override;
    vst3::tresult VST3_API setProcessing(vst3::TBool state) override;
    vst3::tresult VST3_API process(vst3::ProcessData& data) override;
    vst3::uint32 VST3_API getTailSamples() override;

    // IProcessContextRequirements
    vst3::uint32 VST3_API getProcessContextRequirements() override { return 0; }

    // IEditController
    vst3::tresult VST3_API setComponentState(vst3::IBStream* state) override;
    vst3::int32 VST3_API getParameterCount() override;
    // paramIndex is a position in the list, not an ID. The two must be kept apart because the IDs
    // have gaps: 0 to 6 for the core's own, 100, 101, then 1000 to 1127 for the controller
    // proxies.
    vst3::tresult VST3_API getParameterInfo(vst3::int32 paramIndex, vst3::ParameterInfo& info) override;
    vst3::tresult VST3_API getParamStringByValue(vst3::ParamID id, vst3::ParamValue valueNormalized,
                                                 vst3::String128 string) override;
    vst3::tresult VST3_API getParamValueByString(vst3::ParamID id, vst3::TChar* string,
                                                 vst3::ParamValue& valueNormalized) override;
    vst3::ParamValue VST3_API normalizedParamToPlain(vst3::ParamID id, vst3::ParamValue valueNormalized) override;
    vst3::ParamValue VST3_API plainParamToNormalized(vst3::ParamID id, vst3::ParamValue plainValue) override;
    vst3::ParamValue VST3_API getParamNormalized(vst3::ParamID id) override;
    vst3::tresult VST3_API setParamNormalized(vst3::ParamID id, vst3::ParamValue value) override;
    vst3::tresult VST3_API setComponentHandler(vst3::IComponentHandler* handler) override;
    vst3::IPlugView* VST3_API createView(vst3::FIDString name) override;

    // IMidiMapping
    vst3::tresult VST3_API getMidiControllerAssignment(vst3::int32 busIndex, vst3::int16 channel,
                                                       vst3::CtrlNumber midiControllerNumber,
                                                       vst3::ParamID& id) override;

    // IUnitInfo
    vst3::int32 VST3_API getUnitCount() override;
    vst3::tresult VST3_API getUnitInfo(vst3::int32 unitIndex, vst3::UnitInfo& info) override;
    vst3::int32 VST3_API getProgramListCount() override;
    vst3::tresult VST3_API getProgramListInfo(vst3::int32 listIndex, vst3::ProgramListInfo& info) override;
    vst3::tresult VST3_API getProgramName(vst3::ProgramListID listId, vst3::int32 programIndex,
                                          vst3::String128 name) override;
    vst3::tresult VST3_API getProgramInfo(vst3::ProgramListID listId, vst3::int32 programIndex, const char* attributeId,
                                          vst3::String128 attributeValue) override;
    vst3::tresult VST3_API hasProgramPitchNames(vst3::ProgramListID listId, vst3::int32 programIndex) override;
    vst3::tresult VST3_API getProgramPitchName(vst3::ProgramListID listId, vst3::int32 programIndex,
                                               vst3::int16 midiPitch, vst3::String128 name) override;
    vst3::UnitID VST3_API getSelectedUnit() override;
    vst3::tresult VST3_API selectUnit(vst3::UnitID unitId) override;
    vst3::tresult VST3_API getUnitByBus(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 busIndex,
                                        vst3::int32 channel, vst3::UnitID& unitId) override;
    vst3::tresult VST3_API setUnitProgramData(vst3::int32 listOrUnitId, vst3::int32 programIndex,
                                              vst3::IBStream* data) override;

    // The view tells its effect when it goes.
    void viewClosed(Vst3View* view);

private:
    // Private, so outside code can't delete an effect or put one on the stack; holders let go of
    // it through release.
    ~Vst3Effect();

    // What the plug-in asks of its host, turned into VST 3 host calls.
    static VstIntPtr VSTCALLBACK hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                              void* ptr, float opt);
    // index is the core's parameter number, which serves as the VST 3 ID unchanged because the
    // core's seven parameters keep their indices as IDs.
    void automate(VstInt32 index, float value);

    struct Change {
        vst3::int32 offset;
        vst3::ParamID id;
        double value;
    };

    void applyChange(vst3::ParamID id, double value);
    void addOutputChange(vst3::ParamID id, double value);
    void runSlice(float** inputs, float** outputs, vst3::int32 start, vst3::int32 end);
    vst3::tresult readChunk(vst3::IBStream* state);
    int stepsOf(vst3::ParamID id) const;
    // Takes the double that VST 3 passes and returns the float that VST 2.4 parameter calls work
    // with.
    float quantise(vst3::ParamID id, double value) const;

    // Fixed capacities let the arrays below sit inside the object, so filling them during a block
    // needs no heap memory. A Change takes 16 bytes, so 1024 of them add 16 KB to an instance.
    static constexpr int kMaxChanges = 1024;
    static constexpr int kMaxMidi = 512;
    static constexpr int kDelay = 125; // the reported latency: bypass delays the input by as much

    // Starts at 1 for whoever created the object. It is atomic because a host may add and release
    // references from different threads.
    std::atomic<vst3::uint32> references{1};
    AudioEffectX* plugin = nullptr;
    // Null until the host calls setComponentHandler, so an edit can arise before there is a
    // handler to report it to.
    vst3::IComponentHandler* handler = nullptr;
    // The view reports its end through viewClosed, so that this pointer need not outlive it.
    Vst3View* view = nullptr;

    // Held here because bypass is a parameter the adapter adds to the core's own seven.
    std::atomic<bool> bypass{false};
    // One value per controller proxy: ID 1000 + n belongs to index n, so parameter 1074 is entry
    // 74. Unlike bypass, the array has no initialiser here, and before C++20 its atomics hold no
    // defined value until one is stored.
    std::atomic<float> ccValues[vst3ids::kMidiCcCount];
    int maxBlock = 0;
    std::vector<float> scratch[2];
    // One row per channel, zeroed at construction, so an unused line holds 125 samples of silence.
    // At 44.1 kHz that is about 2.8 ms.
    float delay[2][kDelay] = {};
    int delayPos = 0;

    // Audio thread only: this block's changes and controller events, and where output goes.
    Change changes[kMaxChanges];
    int changeCount = 0;
    VstMidiEvent midi[kMaxMidi];
    int midiCount = 0;
    // The record belongs to the host and is good only for the duration of the process call that
    // passed it.
    vst3::ProcessData* block = nullptr;
    vst3::int32 sliceStart = 0;
};
