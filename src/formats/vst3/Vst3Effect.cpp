/*
 * Presents a VST 2.4 style plug-in to a VST 3 host as one object that is component, audio
 * processor and edit controller together. A process call sorts the incoming parameter points by
 * offset, renders the audio between them in slices, and feeds the plug-in MIDI events rebuilt from
 * the controller proxies. The plug-in answers through hostCallback: its automation leaves as
 * output parameter changes while process runs on that thread, and through the component handler
 * otherwise. setupProcessing sizes the buffers that rendering writes into, so it must come before
 * process. Program, bypass and controller values are shared by the controller methods and the
 * processing path.
 */
#include "Vst3Effect.h"

#include "AEffEditor.h"
#include "MyZumvoce.h"
#include "ParamDescriptor.h"
#include "PluginInfo.h"
#include "Vst3Strings.h"
#include "Vst3View.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

using namespace vst3;

namespace {

// Sixteen programs give fifteen intervals on the normalised scale, so conversions multiply or
// divide by kPrograms - 1. The program parameter's stepCount and the program list's programCount
// both derive from this constant and have to agree.
constexpr int kPrograms = 16;

// The state is the plug-in's bank chunk, byte for byte. The current program and bypass are no
// part of the bank, yet a host restores nothing else: unless they are program 0 and off, these
// eight bytes follow the chunk ("ZvSt", program, bypass, two zero bytes). The plug-in's chunk
// reader stops at the chunk's own end, so they never reach it.
constexpr char kStateTag[4] = {'Z', 'v', 'S', 't'};
// Four tag bytes, one program byte, one bypass byte and two of padding. getState writes this many
// and readChunk looks for the tag exactly this far from the end, so a change of size breaks states
// already saved.
constexpr std::size_t kTrailerSize = 8;

// The callback has only the plug-in's AEffect to go by: while the plug-in is being built its
// record does not yet point back at us, so the adapter under construction is kept here.
thread_local Vst3Effect* constructing = nullptr;
// The adapter whose process call runs on this thread: its plug-in's automation goes to the
// host as output parameter changes, not through the component handler.
thread_local Vst3Effect* processing = nullptr;

// ParamID is unsigned, so a negative index cast to it becomes a huge number and fails this one
// comparison. The plug-in's parameter ids are its own indices, starting at 0, which is why ids are
// cast straight to VstInt32 elsewhere.
bool isPluginParam(ParamID id)
{
    return id < static_cast<ParamID>(kParamCount);
}

// The proxy ids form one contiguous run. Subtracting kFirstMidiCcParam yields both the controller
// number and the index into ccValues, but only for an id that has passed this test.
bool isCcParam(ParamID id)
{
    return id >= vst3ids::kFirstMidiCcParam && id < vst3ids::kFirstMidiCcParam + vst3ids::kMidiCcCount;
}

double clampUnit(double value)
{
    // Written as a negated comparison so that NaN, which compares false with everything, also ends
    // up as 0.
    if (!(value >= 0.0))
        return 0.0;
    return value > 1.0 ? 1.0 : value;
}

// Rounds to the nearest of the fifteen steps: 0.2 gives 3.0 + 0.5, cut to program 3, and 0.5 gives
// 7.5 + 0.5, so program 8. The clamp keeps the result within 0 to 15 for whatever the host sends.
int programOf(double value)
{
    return static_cast<int>(clampUnit(value) * (kPrograms - 1) + 0.5);
}

} // namespace

// Builds the plug-in in a fixed order: constructing is set around new so that callbacks made from
// the plug-in's constructor find this adapter, then the AEffect's user pointer takes over before
// open, which may call back too.
Vst3Effect::Vst3Effect()
{
    for (std::atomic<float>& value : ccValues)
        value.store(0.0f, std::memory_order_relaxed);
    constructing = this;
    try {
        plugin = new MyZumvoce(hostCallback);
    } catch (...) {
        // A throwing constructor must not let the exception cross into the host. The null pointer
        // records the failure, and the destructor checks for it before closing and deleting.
        plugin = nullptr;
    }
    constructing = nullptr;
    if (plugin == nullptr)
        return;
    plugin->getAeffect()->user = this;
    plugin->open();
}

Vst3Effect::~Vst3Effect()
{
    if (plugin) {
        plugin->close();
        delete plugin;
    }
}

VstIntPtr VSTCALLBACK Vst3Effect::hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                               void* ptr, float opt)
{
    (void)value, (void)ptr;
    // Resolves the adapter from the user field once it is set, and from constructing until then.
    // The result can still be null, so each case that uses it tests it first.
    Vst3Effect* self = effect && effect->user ? static_cast<Vst3Effect*>(effect->user) : constructing;
    switch (opcode) {
    case audioMasterVersion:
        // The version a VST 2.4 host reports, which a plug-in may ask for from its constructor;
        // the answer needs no adapter.
        return 2400;
    case audioMasterAutomate:
        if (self)
            self->automate(index, opt);
        return 0;
    case audioMasterBeginEdit:
        // The gesture calls go to the host only for the plug-in's own parameters, whose index is
        // also their ParamID. Without a handler they are dropped.
        if (self && self->handler && isPluginParam(static_cast<ParamID>(index)))
            self->handler->beginEdit(static_cast<ParamID>(index));
        return 0;
    case audioMasterEndEdit:
        if (self && self->handler && isPluginParam(static_cast<ParamID>(index)))
            self->handler->endEdit(static_cast<ParamID>(index));
        return 0;
    default:
        return 0;
    }
}

void Vst3Effect::automate(VstInt32 index, float value)
{
    if (!isPluginParam(static_cast<ParamID>(index)))
        return;
    // The comparison is with this adapter, not merely with null. Since processing is thread-local,
    // an edit made in the editor on another thread during a block still takes the handler route
    // below.
    if (processing == this)
        addOutputChange(static_cast<ParamID>(index), value); // a MIDI controller, on the audio thread
    else if (handler)
        handler->performEdit(static_cast<ParamID>(index), clampUnit(value)); // the editor
}

void Vst3Effect::addOutputChange(ParamID id, double value)
{
    // block is set only while process runs, and a host may pass no output list at all; in both
    // cases the change is dropped.
    if (block == nullptr || block->outputParameterChanges == nullptr)
        return;
    int32 queueIndex = 0;
    IParamValueQueue* queue = block->outputParameterChanges->addParameterData(id, queueIndex);
    if (queue == nullptr)
        return;
    int32 pointIndex = 0;
    // The point is placed at the start of the slice being rendered, not at the frame of the MIDI
    // event that caused it. With a slice starting at frame 100, an event at 130 is reported at
    // 100.
    queue->addPoint(sliceStart, clampUnit(value), pointIndex);
}

// ---- FUnknown -------------------------------------------------------------------------------

tresult VST3_API Vst3Effect::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    // FUnknown and IPluginBase are reachable through more than one base, so both are always
    // answered through IComponent. COM-style identity depends on this: asking for FUnknown twice
    // has to give the same pointer. The casts matter, since each base may sit at a different
    // address inside the object.
    if (sameUid(iid, FUnknown_iid) || sameUid(iid, IPluginBase_iid) || sameUid(iid, IComponent_iid))
        *obj = static_cast<IComponent*>(this);
    else if (sameUid(iid, IAudioProcessor_iid))
        *obj = static_cast<IAudioProcessor*>(this);
    else if (sameUid(iid, IEditController_iid))
        *obj = static_cast<IEditController*>(this);
    else if (sameUid(iid, IMidiMapping_iid))
        *obj = static_cast<IMidiMapping*>(this);
    else if (sameUid(iid, IUnitInfo_iid))
        *obj = static_cast<IUnitInfo*>(this);
    else if (sameUid(iid, IProcessContextRequirements_iid))
        *obj = static_cast<IProcessContextRequirements*>(this);
    else {
        *obj = nullptr;
        return kNoInterface;
    }
    // The caller receives its own reference and has to release it; the failing branch returns
    // earlier and adds none.
    addRef();
    return kResultOk;
}

uint32 VST3_API Vst3Effect::addRef()
{
    return references.fetch_add(1) + 1;
}

uint32 VST3_API Vst3Effect::release()
{
    // fetch_sub returns the count before the subtraction, so exactly one caller sees zero and
    // deletes. The count is kept in a local because the object's members are gone after delete
    // this.
    uint32 left = references.fetch_sub(1) - 1;
    if (left == 0)
        delete this;
    return left;
}

// ---- IPluginBase ----------------------------------------------------------------------------

tresult VST3_API Vst3Effect::initialize(FUnknown* context)
{
    (void)context;
    return kResultOk;
}

tresult VST3_API Vst3Effect::terminate()
{
    // Passing null gives back the reference held on the host's handler. Edits from the plug-in
    // after this point find no handler and are dropped.
    setComponentHandler(nullptr);
    return kResultOk;
}

// ---- IComponent -----------------------------------------------------------------------------

tresult VST3_API Vst3Effect::getControllerClassId(TUID classId)
{
    // The component is its own controller: there is no second class to name.
    (void)classId;
    return kNotImplemented;
}

tresult VST3_API Vst3Effect::setIoMode(int32 mode)
{
    (void)mode;
    return kNotImplemented;
}

// One audio bus in each direction and one event input; there is no event output. getBusInfo,
// activateBus and getUnitByBus validate their arguments through this method, so a new bus starts
// here.
int32 VST3_API Vst3Effect::getBusCount(MediaType type, BusDirection dir)
{
    if (type == kAudio)
        return 1;
    if (type == kEvent && dir == kInput)
        return 1;
    return 0;
}

tresult VST3_API Vst3Effect::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus)
{
    if (index != 0 || getBusCount(type, dir) == 0)
        return kInvalidArgument;
    // Clearing the whole structure first leaves no host memory in the unused part of the name or
    // in fields not set below.
    std::memset(&bus, 0, sizeof(bus));
    bus.mediaType = type;
    bus.direction = dir;
    bus.busType = kMain;
    bus.flags = BusInfo::kDefaultActive;
    if (type == kAudio) {
        bus.channelCount = 2;
        vst3text::copy(bus.name, dir == kInput ? "Stereo In" : "Stereo Out", 128);
    } else {
        // For an event bus, channelCount means MIDI channels rather than audio channels.
        bus.channelCount = vst3ids::kMidiChannels;
        vst3text::copy(bus.name, "MIDI In", 128);
    }
    return kResultOk;
}

tresult VST3_API Vst3Effect::getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo)
{
    (void)inInfo, (void)outInfo;
    return kNotImplemented;
}

tresult VST3_API Vst3Effect::activateBus(MediaType type, BusDirection dir, int32 index, TBool state)
{
    (void)state;
    return index == 0 && getBusCount(type, dir) > 0 ? kResultOk : kInvalidArgument;
}

tresult VST3_API Vst3Effect::setActive(TBool state)
{
    if (state) {
        // The delay line is emptied on activation, before the plug-in resumes, so that a bypassed
        // start does not play the tail of the previous run.
        std::memset(delay, 0, sizeof(delay));
        delayPos = 0;
        plugin->resume();
    } else {
        plugin->suspend();
    }
    return kResultOk;
}

// Restores state for both setState and setComponentState. The whole stream is gathered first
// because the trailer can only be recognised from the end, and the length is not known until the
// stream runs dry.
tresult Vst3Effect::readChunk(IBStream* state)
{
    if (state == nullptr)
        return kInvalidArgument;
    // The bank chunk is a few kilobytes; read whatever the stream holds, within reason.
    std::vector<char> bytes;
    char buffer[4096];
    for (;;) {
        int32 got = 0;
        // An error and an end of stream look the same here: reading stops, and whatever has
        // arrived so far is used.
        if (state->read(buffer, sizeof(buffer), &got) != kResultOk || got <= 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + got);
        // The limit is 1 MiB, tested after each piece of up to 4096 bytes, so a stream that never
        // ends cannot grow the buffer without bound. Nothing in the plug-in has been touched at
        // this point.
        if (bytes.size() > (1u << 20))
            return kResultFalse;
    }
    if (bytes.empty())
        return kResultFalse;
    std::size_t size = bytes.size();
    int program = 0;
    bool bypassed = false;
    // The size test comes first so that the subtraction cannot wrap around. It asks for more than
    // eight bytes, since a trailer is expected to follow a chunk. Without a trailer the defaults
    // stand: program 0 and bypass off.
    if (size > kTrailerSize && std::memcmp(bytes.data() + size - kTrailerSize, kStateTag, sizeof(kStateTag)) == 0) {
        const char* trailer = bytes.data() + size - kTrailerSize;
        // Read as unsigned, so the byte gives 0 to 255 and never a negative program. Values of 16
        // and above are ignored further down, which leaves the current program selected.
        program = static_cast<unsigned char>(trailer[4]);
        bypassed = trailer[5] != 0;
        size -= kTrailerSize;
    }
    bypass.store(bypassed, std::memory_order_relaxed);
    // The bank is read on its program, as a VST 2.4 host selects the program it kept and sets
    // the chunk.
    if (program < kPrograms && program != plugin->getProgram())
        plugin->setProgram(program);
    // size no longer counts the trailer here. The false argument asks for the whole bank rather
    // than a single program, matching the getChunk call in getState.
    plugin->setChunk(bytes.data(), static_cast<VstInt32>(size), false);
    return kResultOk;
}

tresult VST3_API Vst3Effect::setState(IBStream* state)
{
    return readChunk(state);
}

// Writes the bank chunk, then the trailer only when it carries something. Program 3 with bypass on
// adds 'Z', 'v', 'S', 't', 3, 1, 0, 0; program 0 with bypass off adds nothing, and readChunk takes
// the missing trailer to mean just that.
tresult VST3_API Vst3Effect::getState(IBStream* state)
{
    if (state == nullptr)
        return kInvalidArgument;
    void* data = nullptr;
    VstInt32 size = plugin->getChunk(&data, false);
    if (data == nullptr || size <= 0)
        return kResultFalse;
    int32 written = 0;
    // A short write counts as a failure, because a truncated bank would otherwise be reported to
    // the host as a good state.
    if (state->write(data, size, &written) != kResultOk || written != size)
        return kResultFalse;
    int program = plugin->getProgram();
    bool bypassed = bypass.load(std::memory_order_relaxed);
    if (program != 0 || bypassed) {
        char trailer[kTrailerSize] = {kStateTag[0],
                                      kStateTag[1],
                                      kStateTag[2],
                                      kStateTag[3],
                                      static_cast<char>(program),
                                      static_cast<char>(bypassed ? 1 : 0),
                                      0,
                                      0};
        if (state->write(trailer, sizeof(trailer), &written) != kResultOk || written != sizeof(trailer))
            return kResultFalse;
    }
    return kResultOk;
}

// ---- IAudioProcessor ------------------------------------------------------------------------

tresult VST3_API Vst3Effect::setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                                int32 numOuts)
{
    // Stereo in, stereo out, nothing else: anything other is refused and stereo stays.
    if (numIns == 1 && numOuts == 1 && inputs && outputs && inputs[0] == kStereo && outputs[0] == kStereo)
        return kResultTrue;
    return kResultFalse;
}

tresult VST3_API Vst3Effect::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr)
{
    if (index != 0 || (dir != kInput && dir != kOutput))
        return kInvalidArgument;
    arr = kStereo;
    return kResultOk;
}

tresult VST3_API Vst3Effect::canProcessSampleSize(int32 symbolicSampleSize)
{
    return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

uint32 VST3_API Vst3Effect::getLatencySamples()
{
    return static_cast<uint32>(plugin->getAeffect()->initialDelay);
}

tresult VST3_API Vst3Effect::setupProcessing(ProcessSetup& setup)
{
    // The negated comparison also refuses a NaN sample rate. A refused setup returns before any
    // member changes, so the previous one stays in force.
    if (setup.symbolicSampleSize != kSample32 || setup.maxSamplesPerBlock <= 0 || !(setup.sampleRate > 0.0))
        return kResultFalse;
    plugin->setSampleRate(static_cast<float>(setup.sampleRate));
    plugin->setBlockSize(setup.maxSamplesPerBlock);
    maxBlock = setup.maxSamplesPerBlock;
    // The buffers are allocated here so that runSlice can fill them on the audio thread without
    // allocating. They hold maxBlock frames, the most that one pass of runSlice handles.
    for (std::vector<float>& channel : scratch)
        channel.assign(static_cast<std::size_t>(maxBlock), 0.0f);
    return kResultOk;
}

tresult VST3_API Vst3Effect::setProcessing(TBool state)
{
    (void)state;
    return kResultOk;
}

// Gives the VST 3 stepCount, which counts intervals rather than values: a table entry of 5 steps
// yields 4, a switch with 2 yields 1, and an entry below 2 yields 0, meaning continuous.
int Vst3Effect::stepsOf(ParamID id) const
{
    if (isPluginParam(id))
        return paramTable[id].steps >= 2 ? paramTable[id].steps - 1 : 0;
    if (id == vst3ids::kProgramParam)
        return kPrograms - 1;
    if (id == vst3ids::kBypassParam)
        return 1;
    if (isCcParam(id))
        return 127;
    return 0;
}

float Vst3Effect::quantise(ParamID id, double value) const
{
    // The value the plug-in's setParameter stores, in its own single-precision arithmetic.
    float v = static_cast<float>(clampUnit(value));
    int n = stepsOf(id);
    // Rounds to the nearest step. With n = 4, a value of 0.6 becomes 2.4 + 0.5, is cut to 2 and
    // returns 0.5. The casts keep each stage in float, because getParamStringByValue compares the
    // result with the stored value for exact equality.
    if (n >= 1)
        v = static_cast<float>(static_cast<int>(static_cast<float>(n) * v + 0.5f)) / static_cast<float>(n);
    return v;
}

// Applies one change during process, on the audio thread. When audio is rendered, process sets
// sliceStart to the change's frame first, so values published after a program change carry that
// offset. Controller proxies do not come this way; process has already turned them into MIDI.
void Vst3Effect::applyChange(ParamID id, double value)
{
    if (isPluginParam(id)) {
        plugin->setParameter(static_cast<VstInt32>(id), static_cast<float>(value));
    } else if (id == vst3ids::kProgramParam) {
        int program = programOf(value);
        // Selecting the program already in force is skipped, so a host that repeats the value in
        // every block causes neither a reload nor a stream of output changes.
        if (program != plugin->getProgram()) {
            plugin->setProgram(program);
            // The host's view of the seven parameters follows the program.
            for (int i = 0; i < kParamCount; ++i)
                addOutputChange(static_cast<ParamID>(i), plugin->getParameter(i));
        }
    } else if (id == vst3ids::kBypassParam) {
        bypass.store(value >= 0.5, std::memory_order_relaxed);
    }
}

// Renders frames start up to, but not including, end, with no parameter change inside. A range
// longer than maxBlock is cut: 1000 frames with maxBlock 512 run as 512 and then 488.
void Vst3Effect::runSlice(float** inputs, float** outputs, int32 start, int32 end)
{
    while (start < end) {
        int32 frames = end - start;
        if (frames > maxBlock)
            frames = maxBlock;
        sliceStart = start;
        // The delay line hears every input sample, so that bypass can start at any frame with
        // the output still trailing the input by the reported latency.
        for (int32 f = 0; f < frames; ++f) {
            for (int ch = 0; ch < 2; ++ch) {
                // The old sample is read before the new one overwrites the same slot, which makes
                // the delay exactly kDelay frames. This loop has to run before processReplacing,
                // since a host may use the same buffers for input and output and the dry signal
                // would then be lost.
                scratch[ch][f] = delay[ch][delayPos];
                delay[ch][delayPos] = inputs[ch][start + f];
            }
            if (++delayPos == kDelay)
                delayPos = 0;
        }
        // The controller events of this slice, at their frames within it (the record a VST 2.4
        // host hands over, with room for all of them).
        struct {
            VstInt32 numEvents;
            VstIntPtr reserved;
            VstEvent* events[kMaxMidi];
        } list;
        list.numEvents = 0;
        list.reserved = 0;
        for (int i = 0; i < midiCount; ++i)
            if (midi[i].deltaFrames >= start && midi[i].deltaFrames < start + frames) {
                // The plug-in expects offsets relative to the buffer it is given, so an event at
                // frame 130 in a slice starting at 100 is passed as 30. Once delivered, it gets
                // -1, which fails the range test of every later slice.
                midi[i].deltaFrames -= start;
                list.events[list.numEvents++] = reinterpret_cast<VstEvent*>(&midi[i]);
            }
        if (list.numEvents > 0) {
            plugin->processEvents(reinterpret_cast<VstEvents*>(&list));
            for (int i = 0; i < list.numEvents; ++i)
                reinterpret_cast<VstMidiEvent*>(list.events[i])->deltaFrames = -1; // delivered
        }
        float* in[2] = {inputs[0] + start, inputs[1] + start};
        float* out[2] = {outputs[0] + start, outputs[1] + start};
        plugin->processReplacing(in, out, frames);
        // The plug-in runs even when bypassed, so its internal state and its MIDI handling keep
        // moving and bypass can end at any frame. Its output is then replaced by the delayed
        // input.
        if (bypass.load(std::memory_order_relaxed))
            for (int ch = 0; ch < 2; ++ch)
                std::memcpy(out[ch], scratch[ch].data(), sizeof(float) * static_cast<std::size_t>(frames));
        start += frames;
    }
}

// Turns one host block into slices. With 512 frames and changes at 100 and 300, it renders 0 to
// 100, applies the first, renders 100 to 300, applies the second, and renders 300 to 512. block
// and processing are valid only during the call, so both exits have to clear them.
tresult VST3_API Vst3Effect::process(ProcessData& data)
{
    processing = this;
    block = &data;
    sliceStart = 0;
    const int32 frames = data.numSamples > 0 ? data.numSamples : 0;

    // Gather the block's changes: the plug-in's own parameters, the program and bypass split the
    // block at their offsets; the controller proxies become MIDI control changes at theirs.
    changeCount = 0;
    midiCount = 0;
    if (IParameterChanges* input = data.inputParameterChanges) {
        int32 queues = input->getParameterCount();
        for (int32 q = 0; q < queues; ++q) {
            IParamValueQueue* queue = input->getParameterData(q);
            if (queue == nullptr)
                continue;
            ParamID id = queue->getParameterId();
            int32 points = queue->getPointCount();
            for (int32 p = 0; p < points; ++p) {
                int32 offset = 0;
                ParamValue value = 0.0;
                if (queue->getPoint(p, offset, value) != kResultOk)
                    continue;
                if (offset < 0)
                    offset = 0;
                // Offsets are forced into the block: in a block of 64 frames, an offset of 64
                // becomes 63. This keeps every split point below frames, so the last slice is
                // never empty and no MIDI event falls beyond it.
                if (offset >= frames)
                    offset = frames > 0 ? frames - 1 : 0;
                if (isCcParam(id)) {
                    // Stored before the capacity test, so the value shown to the host follows the
                    // last point read even when the MIDI list is full and the event itself is
                    // dropped.
                    ccValues[id - vst3ids::kFirstMidiCcParam].store(static_cast<float>(clampUnit(value)),
                                                                    std::memory_order_relaxed);
                    if (midiCount == kMaxMidi)
                        continue;
                    // In offset order, as a host delivers events; equal offsets keep their order.
                    int at = midiCount++;
                    while (at > 0 && midi[at - 1].deltaFrames > offset) {
                        midi[at] = midi[at - 1];
                        --at;
                    }
                    VstMidiEvent& event = midi[at];
                    std::memset(&event, 0, sizeof(event));
                    event.type = kVstMidiType;
                    event.byteSize = sizeof(VstMidiEvent);
                    event.deltaFrames = offset;
                    // 0xB0 is the MIDI status byte for a control change on the first channel. The
                    // proxies carry no channel, because getMidiControllerAssignment gives the same
                    // id for all of them.
                    event.midiData[0] = static_cast<char>(0xB0);
                    event.midiData[1] = static_cast<char>(id - vst3ids::kFirstMidiCcParam);
                    // Scales to the seven-bit MIDI range with rounding: 0.5 gives 63.5 + 0.5, so
                    // 64, and 1.0 gives 127.
                    event.midiData[2] = static_cast<char>(static_cast<int>(clampUnit(value) * 127.0 + 0.5));
                } else if (changeCount < kMaxChanges) {
                    // Insert in offset order; equal offsets keep the host's order.
                    int at = changeCount++;
                    while (at > 0 && changes[at - 1].offset > offset) {
                        changes[at] = changes[at - 1];
                        --at;
                    }
                    changes[at] = Change{offset, id, value};
                }
            }
        }
    }

    // Everything runSlice dereferences is checked here, once per block. maxBlock belongs to the
    // test because with a value of 0 runSlice would advance by no frames and never finish.
    bool haveAudio = frames > 0 && data.numInputs >= 1 && data.numOutputs >= 1 && data.inputs && data.outputs
                     && data.inputs[0].numChannels >= 2 && data.outputs[0].numChannels >= 2
                     && data.inputs[0].channelBuffers32 && data.outputs[0].channelBuffers32
                     && data.inputs[0].channelBuffers32[0] && data.inputs[0].channelBuffers32[1]
                     && data.outputs[0].channelBuffers32[0] && data.outputs[0].channelBuffers32[1] && maxBlock > 0;
    if (!haveAudio || data.symbolicSampleSize != kSample32) {
        // A flush of parameters only (or a block we cannot process): apply the changes, and
        // leave silence rather than whatever the host's buffers held.
        for (int i = 0; i < changeCount; ++i)
            applyChange(changes[i].id, changes[i].value);
        for (int32 bus = 0; data.outputs && bus < data.numOutputs; ++bus) {
            AudioBusBuffers& out = data.outputs[bus];
            for (int32 ch = 0; out.channelBuffers32 && ch < out.numChannels; ++ch)
                if (out.channelBuffers32[ch] && frames > 0)
                    std::memset(out.channelBuffers32[ch], 0, sizeof(float) * static_cast<std::size_t>(frames));
            // A shift by 64 is undefined on a 64-bit value, so wide buses get all bits set
            // directly. Two channels give (1 << 2) - 1 = 3.
            out.silenceFlags = out.numChannels >= 64 ? ~uint64(0) : (uint64(1) << out.numChannels) - 1;
        }
        block = nullptr;
        processing = nullptr;
        return kResultOk;
    }

    float** inputs = data.inputs[0].channelBuffers32;
    float** outputs = data.outputs[0].channelBuffers32;
    int32 position = 0;
    for (int i = 0; i < changeCount; ++i) {
        // Changes sharing an offset are applied back to back without an empty slice between them,
        // and changes at offset 0 take effect before any audio is rendered.
        if (changes[i].offset > position) {
            runSlice(inputs, outputs, position, changes[i].offset);
            position = changes[i].offset;
        }
        sliceStart = position;
        applyChange(changes[i].id, changes[i].value);
    }
    runSlice(inputs, outputs, position, frames);

    // Silence flags: set for an output channel only when every sample of it is zero.
    uint64 silence = 0;
    for (int ch = 0; ch < 2; ++ch) {
        const float* out = outputs[ch];
        bool silent = true;
        for (int32 f = 0; f < frames && silent; ++f)
            silent = out[f] == 0.0f;
        if (silent)
            silence |= uint64(1) << ch;
    }
    data.outputs[0].silenceFlags = silence;

    block = nullptr;
    processing = nullptr;
    return kResultOk;
}

uint32 VST3_API Vst3Effect::getTailSamples()
{
    return static_cast<uint32>(plugin->getGetTailSize());
}

// ---- IEditController ------------------------------------------------------------------------

tresult VST3_API Vst3Effect::setComponentState(IBStream* state)
{
    // The controller is the component: the state the host hands back is the one already in force,
    // and applying the bank again leaves every value as it is.
    return readChunk(state);
}

// The plug-in's parameters come first, then program, then bypass, then the controller proxies.
// getParameterInfo relies on the same order to turn an index into an id.
int32 VST3_API Vst3Effect::getParameterCount()
{
    return kParamCount + 2 + vst3ids::kMidiCcCount;
}

// Maps a position in the list to an id and its description. Ids and positions agree only for the
// plug-in's own parameters; the rest take theirs from vst3ids. The cleared structure leaves a
// default of 0 for program, bypass and the proxies.
tresult VST3_API Vst3Effect::getParameterInfo(int32 paramIndex, ParameterInfo& info)
{
    if (paramIndex < 0 || paramIndex >= getParameterCount())
        return kInvalidArgument;
    std::memset(&info, 0, sizeof(info));
    info.unitId = kRootUnitId;
    char text[64];
    if (paramIndex < kParamCount) {
        info.id = static_cast<ParamID>(paramIndex);
        plugin->getParameterName(paramIndex, text);
        vst3text::copy(info.title, text, 128);
        vst3text::copy(info.shortTitle, text, 128);
        plugin->getParameterLabel(paramIndex, text);
        vst3text::copy(info.units, text, 128);
        info.stepCount = stepsOf(info.id);
        info.defaultNormalizedValue = paramTable[paramIndex].defaultValue;
        info.flags = plugin->canParameterBeAutomated(paramIndex) ? ParameterInfo::kCanAutomate : 0;
    } else if (paramIndex == kParamCount) {
        info.id = vst3ids::kProgramParam;
        vst3text::copy(info.title, "Program", 128);
        vst3text::copy(info.shortTitle, "Prg", 128);
        info.stepCount = kPrograms - 1;
        info.flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsList | ParameterInfo::kIsProgramChange;
    } else if (paramIndex == kParamCount + 1) {
        info.id = vst3ids::kBypassParam;
        vst3text::copy(info.title, "Bypass", 128);
        vst3text::copy(info.shortTitle, "Byp", 128);
        info.stepCount = 1;
        info.flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass;
    } else {
        // Undoes the list order: index kParamCount + 2 is controller 0.
        int cc = paramIndex - kParamCount - 2;
        info.id = vst3ids::kFirstMidiCcParam + static_cast<ParamID>(cc);
        std::snprintf(text, sizeof(text), "MIDI CC %d", cc);
        vst3text::copy(info.title, text, 128);
        vst3text::copy(info.shortTitle, text, 128);
        info.stepCount = 127;
        // Hidden and read-only, because the proxies exist to carry MIDI controllers through the
        // parameter queues and are not meant for the user or for automation lanes.
        info.flags = ParameterInfo::kIsHidden | ParameterInfo::kIsReadOnly;
    }
    return kResultOk;
}

tresult VST3_API Vst3Effect::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string)
{
    if (string == nullptr)
        return kInvalidArgument;
    char text[64] = {};
    if (isPluginParam(id)) {
        // The value is first moved to the step the plug-in would store; otherwise a host value
        // slightly off the step would miss the equality test below.
        float value = quantise(id, valueNormalized);
        // The current value reads exactly as a VST 2.4 host shows it; any other value through
        // the same conversion the plug-in's display uses.
        if (value == plugin->getParameter(static_cast<VstInt32>(id)))
            plugin->getParameterDisplay(static_cast<VstInt32>(id), text);
        else
            AudioEffect::float2string(value, text, kVstMaxParamStrLen);
    } else if (id == vst3ids::kProgramParam) {
        if (!plugin->getProgramNameIndexed(0, programOf(valueNormalized), text))
            text[0] = 0;
    } else if (id == vst3ids::kBypassParam) {
        std::snprintf(text, sizeof(text), "%s", valueNormalized >= 0.5 ? "On" : "Off");
    } else if (isCcParam(id)) {
        std::snprintf(text, sizeof(text), "%d", static_cast<int>(clampUnit(valueNormalized) * 127.0 + 0.5));
    } else {
        return kInvalidArgument;
    }
    vst3text::copy(string, text, 128);
    return kResultOk;
}

// The reverse of getParamStringByValue. Program names and On/Off have to match exactly, including
// case; other texts are read as numbers. valueNormalized is written only on success.
tresult VST3_API Vst3Effect::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized)
{
    if (string == nullptr)
        return kInvalidArgument;
    char text[129];
    vst3text::copy(text, string, sizeof(text));
    if (id == vst3ids::kProgramParam) {
        char name[64];
        // If two programs share a name, the lower index wins.
        for (int p = 0; p < kPrograms; ++p)
            if (plugin->getProgramNameIndexed(0, p, name) && std::strcmp(name, text) == 0) {
                valueNormalized = static_cast<double>(p) / (kPrograms - 1);
                return kResultOk;
            }
        return kResultFalse;
    }
    if (id == vst3ids::kBypassParam) {
        if (std::strcmp(text, "On") == 0 || std::strcmp(text, "Off") == 0) {
            valueNormalized = text[1] == 'n' ? 1.0 : 0.0;
            return kResultOk;
        }
        return kResultFalse;
    }
    if (!isPluginParam(id) && !isCcParam(id))
        return kInvalidArgument;
    char* end = nullptr;
    double value = std::strtod(text, &end);
    // Text with no leading number is refused, and so are "inf" and "nan", which strtod accepts.
    if (end == text || !std::isfinite(value))
        return kResultFalse;
    if (isCcParam(id)) {
        // Typed controller values are on the 0 to 127 scale: "64" becomes 64 / 127 and settles on
        // step 64, while "200" is clamped to 1.0.
        valueNormalized = quantise(id, value / 127.0);
        return kResultOk;
    }
    // The display cuts digits off rather than rounding: a text stands for the values from it up
    // to the next step of its last digit. Take the middle of that step when the text itself
    // would show as less.
    float parsed = quantise(id, value);
    char shown[64];
    AudioEffect::float2string(parsed, shown, kVstMaxParamStrLen);
    if (std::strcmp(shown, text) != 0) {
        const char* point = std::strchr(text, '.');
        int digits = point ? static_cast<int>(std::strspn(point + 1, "0123456789")) : 0;
        // Half a unit of the last typed digit: "0.12" has two decimals, so 0.125 is tried. A text
        // without a point counts as zero decimals and adds 0.5.
        float middle = quantise(id, value + 0.5 * std::pow(10.0, -digits));
        AudioEffect::float2string(middle, shown, kVstMaxParamStrLen);
        // The middle value is taken only if it displays as exactly the typed text. If neither
        // candidate does, as with extra digits, the plain parsed value stands.
        if (std::strcmp(shown, text) == 0)
            parsed = middle;
    }
    valueNormalized = parsed;
    return kResultOk;
}

// Program and controllers have whole-number plain values, so 0.2 is program 3. For the plug-in's
// own parameters and bypass, plain and normalised are the same number.
ParamValue VST3_API Vst3Effect::normalizedParamToPlain(ParamID id, ParamValue valueNormalized)
{
    if (id == vst3ids::kProgramParam)
        return programOf(valueNormalized);
    if (isCcParam(id))
        return std::floor(clampUnit(valueNormalized) * 127.0 + 0.5);
    return valueNormalized;
}

ParamValue VST3_API Vst3Effect::plainParamToNormalized(ParamID id, ParamValue plainValue)
{
    if (id == vst3ids::kProgramParam)
        return clampUnit(plainValue / (kPrograms - 1));
    if (isCcParam(id))
        return clampUnit(plainValue / 127.0);
    return plainValue;
}

ParamValue VST3_API Vst3Effect::getParamNormalized(ParamID id)
{
    if (isPluginParam(id))
        return plugin->getParameter(static_cast<VstInt32>(id));
    // The inverse of programOf: program 3 reads as 3 / 15 = 0.2, which programOf turns back into
    // 3.
    if (id == vst3ids::kProgramParam)
        return static_cast<double>(plugin->getProgram()) / (kPrograms - 1);
    if (id == vst3ids::kBypassParam)
        return bypass.load(std::memory_order_relaxed) ? 1.0 : 0.0;
    if (isCcParam(id))
        return ccValues[id - vst3ids::kFirstMidiCcParam].load(std::memory_order_relaxed);
    return 0.0;
}

tresult VST3_API Vst3Effect::setParamNormalized(ParamID id, ParamValue value)
{
    if (isPluginParam(id)) {
        plugin->setParameter(static_cast<VstInt32>(id), static_cast<float>(value));
    } else if (id == vst3ids::kProgramParam) {
        int program = programOf(value);
        if (program != plugin->getProgram()) {
            plugin->setProgram(program);
            // Outside process there is no output list to publish the new program's values in, so
            // the host is asked to read all parameter values again. Skipping an unchanged program
            // avoids needless restarts.
            if (handler)
                handler->restartComponent(kParamValuesChanged);
        }
    } else if (id == vst3ids::kBypassParam) {
        bypass.store(value >= 0.5, std::memory_order_relaxed);
    } else if (isCcParam(id)) {
        // The host shows where the controller stands; only its changes in a block move the plug-in.
        ccValues[id - vst3ids::kFirstMidiCcParam].store(static_cast<float>(clampUnit(value)),
                                                        std::memory_order_relaxed);
    } else {
        return kInvalidArgument;
    }
    return kResultOk;
}

tresult VST3_API Vst3Effect::setComponentHandler(IComponentHandler* newHandler)
{
    // Setting the same handler again must not change its reference count.
    if (newHandler == handler)
        return kResultOk;
    // The new handler is referenced before the old one is released, so a release that destroys
    // related host objects cannot take the new one with it.
    if (newHandler)
        newHandler->addRef();
    if (handler)
        handler->release();
    handler = newHandler;
    return kResultOk;
}

IPlugView* VST3_API Vst3Effect::createView(FIDString name)
{
    // Only the view type "editor" is known, and only one view may exist at a time because the
    // plug-in has a single editor. view blocks further requests until viewClosed clears it.
    if (name == nullptr || std::strcmp(name, "editor") != 0 || plugin->getEditor() == nullptr || view != nullptr)
        return nullptr;
    view = new (std::nothrow) Vst3View(this, plugin->getEditor());
    return view;
}

// Called with the view that is going away; afterwards createView can make another. The comparison
// keeps a view that is not the current one from clearing the pointer.
void Vst3Effect::viewClosed(Vst3View* closing)
{
    if (view == closing)
        view = nullptr;
}

// ---- IMidiMapping ---------------------------------------------------------------------------

tresult VST3_API Vst3Effect::getMidiControllerAssignment(int32 busIndex, int16 channel, CtrlNumber midiControllerNumber,
                                                         ParamID& id)
{
    // Every controller reaches the plug-in's own MIDI path, which knows what it moves; the
    // channel does not matter to it.
    if (busIndex != 0 || channel < 0 || channel >= vst3ids::kMidiChannels || midiControllerNumber < 0
        || midiControllerNumber >= vst3ids::kMidiCcCount)
        return kResultFalse;
    // The id does not depend on the channel, so controller 7 on channel 0 and on channel 5 reach
    // the same proxy. process recovers the controller number by the opposite subtraction.
    id = vst3ids::kFirstMidiCcParam + static_cast<ParamID>(midiControllerNumber);
    return kResultTrue;
}

// ---- IUnitInfo ------------------------------------------------------------------------------

int32 VST3_API Vst3Effect::getUnitCount()
{
    // There is just the root unit, which owns the one program list; parameters and buses are all
    // reported as belonging to it.
    return 1;
}

tresult VST3_API Vst3Effect::getUnitInfo(int32 unitIndex, UnitInfo& info)
{
    if (unitIndex != 0)
        return kInvalidArgument;
    std::memset(&info, 0, sizeof(info));
    info.id = kRootUnitId;
    info.parentUnitId = kNoParentUnitId;
    vst3text::copy(info.name, "Root", 128);
    // This id links the unit to the list described by getProgramListInfo, and getProgramName
    // accepts no other.
    info.programListId = vst3ids::kProgramList;
    return kResultOk;
}

int32 VST3_API Vst3Effect::getProgramListCount()
{
    return 1;
}

tresult VST3_API Vst3Effect::getProgramListInfo(int32 listIndex, ProgramListInfo& info)
{
    if (listIndex != 0)
        return kInvalidArgument;
    std::memset(&info, 0, sizeof(info));
    info.id = vst3ids::kProgramList;
    vst3text::copy(info.name, "Programs", 128);
    info.programCount = kPrograms;
    return kResultOk;
}

tresult VST3_API Vst3Effect::getProgramName(ProgramListID listId, int32 programIndex, String128 name)
{
    char text[64];
    // The order of the tests matters: text is filled by the last one, so it is read below only
    // after the plug-in has accepted the program index.
    if (listId != vst3ids::kProgramList || name == nullptr || !plugin->getProgramNameIndexed(0, programIndex, text))
        return kInvalidArgument;
    vst3text::copy(name, text, 128);
    return kResultOk;
}

tresult VST3_API Vst3Effect::getProgramInfo(ProgramListID listId, int32 programIndex, const char* attributeId,
                                            String128 attributeValue)
{
    (void)listId, (void)programIndex, (void)attributeId, (void)attributeValue;
    return kNotImplemented;
}

tresult VST3_API Vst3Effect::hasProgramPitchNames(ProgramListID listId, int32 programIndex)
{
    (void)listId, (void)programIndex;
    return kResultFalse;
}

tresult VST3_API Vst3Effect::getProgramPitchName(ProgramListID listId, int32 programIndex, int16 midiPitch,
                                                 String128 name)
{
    (void)listId, (void)programIndex, (void)midiPitch, (void)name;
    return kResultFalse;
}

UnitID VST3_API Vst3Effect::getSelectedUnit()
{
    return kRootUnitId;
}

tresult VST3_API Vst3Effect::selectUnit(UnitID unitId)
{
    return unitId == kRootUnitId ? kResultOk : kInvalidArgument;
}

tresult VST3_API Vst3Effect::getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel,
                                          UnitID& unitId)
{
    (void)channel;
    // The bus must be one that getBusCount reports, so an event output is refused here as well.
    if (busIndex != 0 || getBusCount(type, dir) == 0)
        return kInvalidArgument;
    unitId = kRootUnitId;
    return kResultOk;
}

tresult VST3_API Vst3Effect::setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data)
{
    (void)listOrUnitId, (void)programIndex, (void)data;
    return kNotImplemented;
}
