/*
 * Runs a VST 2.4 effect as an LV2 instance by turning LV2 calls into dispatcher, setParameter and
 * processReplacing calls. create builds and opens the effect; connectPort only stores the host's
 * pointers, and run uses them: controls first, then MIDI, then either the effect or the delayed
 * input. Both audio paths advance the same delay line, so its contents stay in step when the host
 * toggles the enabled port. State travels as one chunk, and a restore changes how the next run
 * treats the control ports.
 */
#include "Lv2Plugin.h"

#include "MyZumvoce.h"
#include "PluginInfo.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>

#include <cstring>
#include <new>
#include <string>

static_assert(info::kLatency <= 128, "the bypass delay line holds the latency");

namespace {

const void* findFeature(const LV2_Feature* const* features, const char* uri)
{
    for (int i = 0; features != nullptr && features[i] != nullptr; ++i)
        if (std::strcmp(features[i]->URI, uri) == 0)
            return features[i]->data;
    return nullptr;
}

std::string bankKeyUri()
{
    return std::string(info::kLv2Uri) + "#bank";
}

} // namespace

Lv2Plugin* Lv2Plugin::create(double sampleRate, const LV2_Feature* const* features)
{
    Lv2Plugin* self = new (std::nothrow) Lv2Plugin();
    if (self == nullptr)
        return nullptr;
    // Without a URID map there is no MIDI and no state, but the plug-in still sounds.
    auto map = static_cast<const LV2_URID_Map*>(findFeature(features, LV2_URID__map));
    // 0 is not a valid URID, so ids left at 0 mark MIDI and state as unavailable; deliverMidi,
    // save and restore test for that.
    if (map != nullptr) {
        self->midiEvent = map->map(map->handle, LV2_MIDI__MidiEvent);
        self->atomChunk = map->map(map->handle, LV2_ATOM__Chunk);
        self->bankKey = map->map(map->handle, bankKeyUri().c_str());
    }
    MyZumvoce* plugin = nullptr;
    try {
        plugin = new MyZumvoce(&Lv2Plugin::hostCallback);
    } catch (...) {
        plugin = nullptr;
    }
    if (plugin == nullptr) {
        delete self;
        return nullptr;
    }
    self->effect = plugin->getAeffect();
    // user leads hostCallback back to this instance, so it is set before the first dispatcher
    // call, during which the effect may already call its host.
    self->effect->user = self;
    self->dispatch(effOpen);
    self->dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));

    // The largest block the host will run, when it says.
    auto options = static_cast<const LV2_Options_Option*>(findFeature(features, LV2_OPTIONS__options));
    // An option counts only if key, type and size all match, so that its value can be read as an
    // int32_t. The list ends at key 0.
    if (map != nullptr && options != nullptr) {
        LV2_URID maxBlock = map->map(map->handle, LV2_BUF_SIZE__maxBlockLength);
        LV2_URID atomInt = map->map(map->handle, LV2_ATOM__Int);
        for (const LV2_Options_Option* o = options; o->key != 0; ++o)
            if (o->key == maxBlock && o->type == atomInt && o->size == sizeof(int32_t))
                self->dispatch(effSetBlockSize, 0, *static_cast<const int32_t*>(o->value));
    }
    // Each list entry is tied to its slot once; deliverMidi then only fills the slots and sets
    // numEvents.
    for (int i = 0; i < kMaxEventsPerRun; ++i)
        self->eventList.events[i] = reinterpret_cast<VstEvent*>(&self->midiEvents[i]);
    return self;
}

Lv2Plugin::~Lv2Plugin()
{
    if (effect != nullptr)
        dispatch(effClose);
}

VstIntPtr Lv2Plugin::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

VstIntPtr VSTCALLBACK Lv2Plugin::hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                              void* ptr, float opt)
{
    (void)value, (void)ptr;
    // While the plug-in is being built it asks only what needs no instance.
    Lv2Plugin* self = effect != nullptr ? static_cast<Lv2Plugin*>(effect->user) : nullptr;
    // Only the editor's own edits go to the UI, on the UI's thread; those of MIDI controllers on
    // the audio thread stay with the plug-in.
    Lv2UiSink* sink = self != nullptr ? self->uiSink.load(std::memory_order_acquire) : nullptr;
    // The acquire load of the sink pairs with the release store in setUiSink, so a sink seen here
    // comes with the thread id stored before it, and a relaxed load of that id is enough.
    if (sink != nullptr && self->uiThread.load(std::memory_order_relaxed) != std::this_thread::get_id())
        sink = nullptr;
    switch (opcode) {
    case audioMasterVersion:
        return 2400;
    case audioMasterAutomate:
        if (sink != nullptr)
            sink->parameterEdited(index, opt);
        return 0;
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
        if (sink != nullptr)
            sink->gestureChanged(index, opcode == audioMasterBeginEdit);
        return 1;
    default:
        return 0;
    }
}

// Only stores the pointer; the data behind it is used in run. Parameter ports land in the default
// case: port 5 becomes parameter 0 and port 11 parameter 6, while 12 and 13 have cases of their
// own and 14 upwards is ignored.
void Lv2Plugin::connectPort(std::uint32_t port, void* data)
{
    switch (port) {
    case kInLeft:
    case kInRight:
        audioIn[port - kInLeft] = static_cast<const float*>(data);
        break;
    case kOutLeft:
    case kOutRight:
        audioOut[port - kOutLeft] = static_cast<float*>(data);
        break;
    case kMidiIn:
        midiIn = data;
        break;
    case kLatency:
        latencyPort = static_cast<float*>(data);
        break;
    case kEnabled:
        enabledPort = static_cast<const float*>(data);
        break;
    default:
        if (port >= kFirstParameter && port < kFirstParameter + kParameters)
            parameterPort[port - kFirstParameter] = static_cast<const float*>(data);
        break;
    }
}

// Without the clear, a bypass right after activation would first play input left over from before
// the last deactivation.
void Lv2Plugin::activate()
{
    std::memset(delay, 0, sizeof(delay));
    delayPos = 0;
    dispatch(effMainsChanged, 0, 1);
}

void Lv2Plugin::deactivate()
{
    dispatch(effMainsChanged, 0, 0);
}

// Sends a parameter only when its port differs from the value seen last, so a port that stands
// still does not undo what the editor or a MIDI controller set. On the first run nothing has been
// seen, so each connected port counts as moved.
void Lv2Plugin::applyControlPorts()
{
    for (int i = 0; i < kParameters; ++i) {
        if (parameterPort[i] == nullptr)
            continue;
        float v = *parameterPort[i];
        bool moved = !seenValid[i] || std::memcmp(&v, &seenValue[i], sizeof(v)) != 0;
        seenValue[i] = v;
        seenValid[i] = true;
        // After a restore the values are recorded but not sent: with a port at 0.2 and a bank that
        // set 0.7, the parameter stays at 0.7 until the port leaves 0.2.
        if (moved && !adoptPorts && v == v) // a NaN on a port names no value
            effect->setParameter(effect, i, v);
    }
    adoptPorts = false;
}

void Lv2Plugin::deliverMidi(std::uint32_t frames)
{
    if (midiIn == nullptr || midiEvent == 0)
        return;
    const auto* sequence = static_cast<const LV2_Atom_Sequence*>(midiIn);
    int count = 0;
    LV2_ATOM_SEQUENCE_FOREACH(sequence, ev)
    {
        // Only messages of one to three bytes fit the short MIDI event, so longer ones such as
        // SysEx are skipped.
        if (ev->body.type != midiEvent || ev->body.size == 0 || ev->body.size > 3)
            continue;
        // Events past the 600th in one run are dropped.
        if (count == kMaxEventsPerRun)
            break;
        VstMidiEvent& out = midiEvents[count++];
        std::memset(&out, 0, sizeof(out));
        out.type = kVstMidiType;
        out.byteSize = sizeof(VstMidiEvent);
        int64_t frame = ev->time.frames;
        // The offset is kept inside the block: with 64 frames, an event at 70 goes to 63 and one
        // at -3 to 0.
        out.deltaFrames = static_cast<VstInt32>(frame < 0 ? 0 : frame >= frames ? frames - 1 : frame);
        std::memcpy(out.midiData, LV2_ATOM_BODY_CONST(&ev->body), ev->body.size);
    }
    if (count == 0)
        return;
    eventList.numEvents = count;
    dispatch(effProcessEvents, 0, 0, &eventList);
}

void Lv2Plugin::feedBypassDelay(std::uint32_t frames)
{
    // Kept running while the plug-in sounds, so that disabling it lines up with the latency.
    int pos = delayPos;
    for (std::uint32_t i = 0; i < frames; ++i) {
        delay[0][pos] = audioIn[0][i];
        delay[1][pos] = audioIn[1][i];
        // The line is used as a ring of kLatency slots. Were the latency 4, the position would run
        // 0, 1, 2, 3, 0, so a slot comes round again exactly 4 frames after it was written.
        pos = pos + 1 == info::kLatency ? 0 : pos + 1;
    }
    delayPos = pos;
}

void Lv2Plugin::bypass(std::uint32_t frames)
{
    // The input, the latency later: a host that compensates the latency hears it in time.
    int pos = delayPos;
    for (std::uint32_t i = 0; i < frames; ++i) {
        float left = audioIn[0][i], right = audioIn[1][i]; // read first: the buffers may be shared
        audioOut[0][i] = delay[0][pos];
        audioOut[1][i] = delay[1][pos];
        delay[0][pos] = left;
        delay[1][pos] = right;
        pos = pos + 1 == info::kLatency ? 0 : pos + 1;
    }
    delayPos = pos;
}

void Lv2Plugin::run(std::uint32_t frames)
{
    // Written before the audio ports are checked, so the host gets the latency even from a run
    // without audio buffers.
    if (latencyPort != nullptr)
        *latencyPort = static_cast<float>(info::kLatency);
    if (audioIn[0] == nullptr || audioIn[1] == nullptr || audioOut[0] == nullptr || audioOut[1] == nullptr)
        return;
    applyControlPorts();
    deliverMidi(frames);
    // An unconnected port means enabled. The negated test sends a NaN to bypass, as it does a
    // value of exactly 0.5.
    if (enabledPort != nullptr && !(*enabledPort > 0.5f)) {
        bypass(frames);
    } else if (frames > 0) {
        float* inputs[2] = {const_cast<float*>(audioIn[0]), const_cast<float*>(audioIn[1])};
        // The plug-in reads each sub-block before it writes it, so shared buffers are fine; the
        // delay line takes its copy first.
        feedBypassDelay(frames);
        effect->processReplacing(effect, inputs, audioOut, static_cast<VstInt32>(frames));
    }
}

LV2_State_Status Lv2Plugin::save(LV2_State_Store_Function store, LV2_State_Handle handle)
{
    if (bankKey == 0)
        return LV2_STATE_ERR_NO_FEATURE;
    // The whole bank, all sixteen programs, byte for byte as the VST 2.4 plug-in saves it.
    void* data = nullptr;
    VstIntPtr size = dispatch(effGetChunk, 0, 0, &data);
    if (data == nullptr || size <= 0)
        return LV2_STATE_ERR_UNKNOWN;
    return store(handle, bankKey, data, static_cast<size_t>(size), atomChunk, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Lv2Plugin::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    if (bankKey == 0)
        return LV2_STATE_ERR_NO_FEATURE;
    size_t size = 0;
    uint32_t type = 0;
    uint32_t flags = 0;
    const void* data = retrieve(handle, bankKey, &size, &type, &flags);
    if (data == nullptr)
        return LV2_STATE_SUCCESS; // nothing of ours in this state: the values stay
    // The limit is the largest signed 32-bit value. A wrong type or a larger size leaves both the
    // bank and adoptPorts as they were.
    if (type != atomChunk || size > 0x7fffffff)
        return LV2_STATE_ERR_BAD_TYPE;
    dispatch(effSetChunk, 0, static_cast<VstIntPtr>(size), const_cast<void*>(data));
    adoptPorts = true;
    return LV2_STATE_SUCCESS;
}

bool Lv2Plugin::openEditor(unsigned long parent)
{
    // The X11 window id travels in the pointer argument as a plain number; it is not an address to
    // read from.
    return dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent)) != 0;
}

void Lv2Plugin::idleEditor()
{
    dispatch(effEditIdle);
}

void Lv2Plugin::closeEditor()
{
    dispatch(effEditClose);
}

void Lv2Plugin::setUiSink(Lv2UiSink* sink)
{
    // The thread id is stored before the sink is published, and the calling thread becomes the one
    // whose edits hostCallback forwards.
    uiThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    uiSink.store(sink, std::memory_order_release);
}
