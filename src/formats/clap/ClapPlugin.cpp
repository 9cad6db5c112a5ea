/*
 * Lets a CLAP host drive a VST 2.4 style effect. Host calls enter through the static tables near
 * the end, find their ClapPlugin through plugin_data, and become opcodes sent with dispatch or
 * direct calls on the effect. Calls from the effect arrive at hostCallback; its parameter edits go
 * straight into the running block's output events, or wait in a queue that process and flush
 * drain. init has to succeed before the other calls, since it builds the effect they use. activate
 * then sizes the buffers process needs, and a non-zero maxFrames marks the active state.
 */
#include "ClapPlugin.h"

#include "AEffEditor.h"
#include "AudioEffectX.h"
#include "MyZumvoce.h"
#include "ParamDescriptor.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

constexpr unsigned kIdlePeriod = 50;            // milliseconds between editor idles
constexpr std::size_t kLargestState = 1u << 20; // a state larger than this is not ours
constexpr int kMaxMidiEvents = 600;             // the plug-in's queue holds one batch of 600

// Stepped parameters are whole numbers 0..n in CLAP; the plug-in keeps k/n.
int stepsOf(clap_id id)
{
    int steps = paramTable[id].steps;
    // The table counts positions, while this is the highest one: 5 positions give n = 4 and the
    // values 0..4. A count of 0 or 1 gives 0, which callers take to mean a continuous parameter.
    return steps >= 2 ? steps - 1 : 0;
}

// Rounds a stepped value to the nearest whole number before dividing: with n = 4, 2.6 becomes
// floor(3.1) = 3 and is stored as 0.75. Continuous values are only clamped to 0..1. The id indexes
// paramTable unchecked, so callers compare it with kParamCount first.
float toPluginValue(clap_id id, double value)
{
    int n = stepsOf(id);
    if (n > 0) {
        double k = std::floor(value + 0.5);
        // The clamp has to precede the cast to int, which is undefined for a double outside int's
        // range. NaN would pass both comparisons, so callers reject values that are not finite.
        k = k < 0.0 ? 0.0 : k > n ? n : k;
        return static_cast<float>(static_cast<int>(k)) / static_cast<float>(n);
    }
    return static_cast<float>(value < 0.0 ? 0.0 : value > 1.0 ? 1.0 : value);
}

double fromPluginValue(clap_id id, float value)
{
    int n = stepsOf(id);
    // Adding 0.5 before the cast absorbs the float error in k/n: 0.75 with n = 4 gives 3.5, cut to
    // 3.
    if (n > 0)
        return static_cast<double>(static_cast<int>(static_cast<float>(n) * value + 0.5f));
    return value;
}

// Cuts the source where needed and terminates the result whenever capacity is at least 1: "Stereo"
// into 4 bytes becomes "Ste".
void copyText(char* destination, std::size_t capacity, const char* source)
{
    if (capacity == 0)
        return;
    std::size_t n = std::strlen(source);
    if (n >= capacity)
        n = capacity - 1;
    std::memcpy(destination, source, n);
    destination[n] = 0;
}

} // namespace

// With ZV_CLAP_THREAD_CHECKS set in the environment (the tests set it), every call is checked
// against the host's thread-check answers, and a call on the wrong thread stops the process.
#define ZV_MAIN_THREAD() checkThread(true, __func__)
#define ZV_AUDIO_THREAD() checkThread(false, __func__)

// Builds no effect yet; init does that. Of record, only the descriptor and the pointer back to
// this object are set, and the other members stay zero.
ClapPlugin::ClapPlugin(const clap_host* host, const clap_plugin_descriptor* descriptor) : host(host)
{
    std::memset(&record, 0, sizeof(record));
    record.desc = descriptor;
    record.plugin_data = this;
    std::memset(&midiBatch, 0, sizeof(midiBatch));
    std::memset(midiEvents, 0, sizeof(midiEvents));
}

// The editor goes first because closeEditor still sends effEditClose to the effect, and effClose
// must reach the effect before it is deleted. The test on effect covers an init that failed to
// build one.
ClapPlugin::~ClapPlugin()
{
    closeEditor();
    if (effect) {
        dispatch(effClose);
        delete effect;
    }
}

ClapPlugin* ClapPlugin::of(const clap_plugin* plugin)
{
    return plugin ? static_cast<ClapPlugin*>(plugin->plugin_data) : nullptr;
}

void ClapPlugin::checkThread(bool mainThread, const char* what)
{
    // Stays null unless init found the checks switched on and a host able to answer both
    // questions, so an ordinary run pays for one pointer test per call.
    if (hostThreadCheck == nullptr)
        return;
    bool right = mainThread ? hostThreadCheck->is_main_thread(host) : hostThreadCheck->is_audio_thread(host);
    if (!right) {
        std::fprintf(stderr, "MyZumvoce: %s called off the %s thread\n", what, mainThread ? "main" : "audio");
        std::abort();
    }
}

// Dereferences effect without a test, so it may run only after init has built one.
VstIntPtr ClapPlugin::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    return effect->dispatcher(opcode, index, value, ptr, opt);
}

// ---- life cycle ----------------------------------------------------------------------------------

bool ClapPlugin::init()
{
    const char* checks = std::getenv("ZV_CLAP_THREAD_CHECKS");
    // A variable that is set but empty counts as off.
    if (checks != nullptr && checks[0] != 0) {
        hostThreadCheck = static_cast<const clap_host_thread_check*>(host->get_extension(host, CLAP_EXT_THREAD_CHECK));
        if (hostThreadCheck && (!hostThreadCheck->is_main_thread || !hostThreadCheck->is_audio_thread))
            hostThreadCheck = nullptr;
    }
    // Stands after the lookup above: before it hostThreadCheck is still null, and the check would
    // pass without asking the host.
    ZV_MAIN_THREAD();
    hostParams = static_cast<const clap_host_params*>(host->get_extension(host, CLAP_EXT_PARAMS));
    hostLatency = static_cast<const clap_host_latency*>(host->get_extension(host, CLAP_EXT_LATENCY));
    hostState = static_cast<const clap_host_state*>(host->get_extension(host, CLAP_EXT_STATE));
    hostTimers = static_cast<const clap_host_timer_support*>(host->get_extension(host, CLAP_EXT_TIMER_SUPPORT));
    hostPresetLoad = static_cast<const clap_host_preset_load*>(host->get_extension(host, CLAP_EXT_PRESET_LOAD));
    // Some hosts know this extension only under its earlier id, so that one is tried second.
    if (hostPresetLoad == nullptr)
        hostPresetLoad =
            static_cast<const clap_host_preset_load*>(host->get_extension(host, CLAP_EXT_PRESET_LOAD_COMPAT));
    // An extension lacking either function is treated as absent, so later code needs to test only
    // the pointer before calling rescan or request_flush.
    if (hostParams && (!hostParams->rescan || !hostParams->request_flush))
        hostParams = nullptr;
    if (hostTimers && (!hostTimers->register_timer || !hostTimers->unregister_timer))
        hostTimers = nullptr;
    // The caller is a C interface, so an exception from the constructor is turned into a false
    // result here.
    try {
        effect = new MyZumvoce(&ClapPlugin::hostCallback);
    } catch (...) {
        return false;
    }
    // Has to come before effOpen: from here on hostCallback can find this object, and calls the
    // effect makes while opening reach answer.
    effect->getAeffect()->user = this;
    dispatch(effOpen);
    return true;
}

bool ClapPlugin::activate(double sampleRate, std::uint32_t, std::uint32_t maxFramesCount)
{
    ZV_MAIN_THREAD();
    // Written as a negation so that NaN is refused along with zero and negative rates.
    if (!(sampleRate > 0.0) || maxFramesCount == 0)
        return false;
    try {
        // Allocated here so that process never has to. scratch holds two channels end to end: with
        // 512 frames it has 1024 floats, and the right channel starts at 512.
        silence.assign(maxFramesCount, 0.0f);
        scratch.assign(2 * static_cast<std::size_t>(maxFramesCount), 0.0f);
    } catch (...) {
        return false;
    }
    // Set only once both buffers have this size. Non-zero also means active, which flush uses to
    // decide the thread it expects.
    maxFrames = maxFramesCount;
    // Rate and block size go in before effMainsChanged switches the effect on, as VST 2.4 expects
    // them to change only while it is suspended.
    dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    dispatch(effSetBlockSize, 0, static_cast<VstIntPtr>(maxFramesCount));
    dispatch(effMainsChanged, 0, 1);
    return true;
}

void ClapPlugin::deactivate()
{
    ZV_MAIN_THREAD();
    dispatch(effMainsChanged, 0, 0);
    // With zero here process refuses any block that has frames, and flush expects the main thread
    // again.
    maxFrames = 0;
}

bool ClapPlugin::startProcessing()
{
    ZV_AUDIO_THREAD();
    // Read by report to decide whether the host must be asked for a flush. No other data is
    // published through the flag, so relaxed order is enough.
    processing.store(true, std::memory_order_relaxed);
    return true;
}

void ClapPlugin::stopProcessing()
{
    ZV_AUDIO_THREAD();
    processing.store(false, std::memory_order_relaxed);
}

void ClapPlugin::reset()
{
    ZV_AUDIO_THREAD();
    // What suspend clears: the module's history and tails.
    dispatch(effMainsChanged, 0, 0);
    dispatch(effMainsChanged, 0, 1);
}

void ClapPlugin::onMainThread()
{}

// ---- audio ---------------------------------------------------------------------------------------

void ClapPlugin::render(std::uint32_t from, std::uint32_t to)
{
    // Empty ranges are normal: the last call in process has nothing left when a parameter change
    // falls at or beyond the end of the block.
    if (to <= from)
        return;
    // The time that report puts on edits the effect makes during this call.
    segmentStart = from;
    // The pointers are moved so that the effect sees each piece as a block of its own: render(100,
    // 300) passes channels starting at sample 100 and a length of 200. The casts are needed
    // because processReplacing takes its inputs as non-const.
    float* in[2] = {const_cast<float*>(inputs[0]) + from, const_cast<float*>(inputs[1]) + from};
    float* out[2] = {outputs[0] + from, outputs[1] + from};
    effect->processReplacing(in, out, static_cast<VstInt32>(to - from));
}

void ClapPlugin::applyParamEvent(const clap_event_header* event)
{
    // The size is checked before the header is read as the larger parameter event, so a truncated
    // event is ignored instead of being read past its end.
    if (event->space_id != CLAP_CORE_EVENT_SPACE_ID || event->type != CLAP_EVENT_PARAM_VALUE
        || event->size < sizeof(clap_event_param_value))
        return;
    const clap_event_param_value* change = reinterpret_cast<const clap_event_param_value*>(event);
    // Must come before toPluginValue, which looks the id up in paramTable and cannot handle NaN.
    if (change->param_id >= static_cast<clap_id>(kParamCount) || !std::isfinite(change->value))
        return;
    effect->setParameter(static_cast<VstInt32>(change->param_id), toPluginValue(change->param_id, change->value));
}

// Works in a fixed order: waiting edits go out, the block's MIDI is handed over in one batch, then
// audio is rendered in pieces split at parameter changes. renderingThread and processOut are set
// only for the duration of the call.
clap_process_status ClapPlugin::process(const clap_process* p)
{
    ZV_AUDIO_THREAD();
    if (p == nullptr || effect == nullptr)
        return CLAP_PROCESS_ERROR;
    const std::uint32_t frames = p->frames_count;
    // silence and scratch hold maxFrames samples per channel, so a longer block would run past
    // them.
    if (frames > maxFrames)
        return CLAP_PROCESS_ERROR;
    processOut = p->out_events;
    // Lets report recognise edits made by this thread inside the block, which may go directly to
    // the host's output list.
    renderingThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    // Queued edits are stamped with time 0, so they go out before rendering can add later ones;
    // CLAP wants output events sorted by time.
    drainEdits(p->out_events);

    // The main ports; what a host leaves out reads silence or writes nowhere.
    inputs[0] = inputs[1] = silence.data();
    if (p->audio_inputs_count >= 1 && p->audio_inputs && p->audio_inputs[0].data32) {
        // A mono input feeds both sides; a second channel, where there is one, then replaces the
        // right side.
        const clap_audio_buffer& in = p->audio_inputs[0];
        if (in.channel_count >= 1 && in.data32[0])
            inputs[0] = inputs[1] = in.data32[0];
        if (in.channel_count >= 2 && in.data32[1])
            inputs[1] = in.data32[1];
    }
    // Default targets for channels the host did not supply. With a mono output the left side
    // reaches the host and the right side ends here.
    outputs[0] = scratch.data();
    outputs[1] = scratch.data() + maxFrames;
    if (p->audio_outputs_count >= 1 && p->audio_outputs && p->audio_outputs[0].data32) {
        clap_audio_buffer& out = p->audio_outputs[0];
        if (out.channel_count >= 1 && out.data32[0])
            outputs[0] = out.data32[0];
        if (out.channel_count >= 2 && out.data32[1])
            outputs[1] = out.data32[1];
        // Clears any claim that a channel holds one constant value, so the host reads all the
        // rendered samples.
        out.constant_mask = 0;
    }

    const clap_input_events* in = p->in_events;
    const std::uint32_t count = (in && in->size && in->get) ? in->size(in) : 0;

    // MIDI first, as one batch at its frame offsets: the plug-in's own MIDI path times them.
    int midiCount = 0;
    // Once kMaxMidiEvents messages are collected, further notes and MIDI in this block are left
    // out. Parameter changes have their own loop below and do not count towards the limit.
    for (std::uint32_t i = 0; i < count && midiCount < kMaxMidiEvents; ++i) {
        const clap_event_header* event = in->get(in, i);
        if (event == nullptr || event->space_id != CLAP_CORE_EVENT_SPACE_ID)
            continue;
        unsigned char bytes[3];
        if (event->type == CLAP_EVENT_MIDI && event->size >= sizeof(clap_event_midi)) {
            const clap_event_midi* midi = reinterpret_cast<const clap_event_midi*>(event);
            std::memcpy(bytes, midi->data, 3);
        } else if ((event->type == CLAP_EVENT_NOTE_ON || event->type == CLAP_EVENT_NOTE_OFF)
                   && event->size >= sizeof(clap_event_note)) {
            // Notes mean nothing to this plug-in, but they reach its MIDI path as in VST 2.4.
            const clap_event_note* note = reinterpret_cast<const clap_event_note*>(event);
            // CLAP allows -1 as a wildcard key, but a MIDI data byte can only name one key from 0
            // to 127, so such notes are skipped.
            if (note->key < 0 || note->key > 127)
                continue;
            // A wildcard or out-of-range channel becomes channel 0, since the status byte has just
            // four bits for it.
            int channel = note->channel >= 0 && note->channel < 16 ? note->channel : 0;
            double velocity = note->velocity < 0.0 ? 0.0 : note->velocity > 1.0 ? 1.0 : note->velocity;
            // Status byte, key, velocity: a note-on for key 60 on channel 2 at velocity 0.5
            // becomes 0x92, 60, 64, as 63.5 rounds up.
            bytes[0] = static_cast<unsigned char>((event->type == CLAP_EVENT_NOTE_ON ? 0x90 : 0x80) | channel);
            bytes[1] = static_cast<unsigned char>(note->key);
            bytes[2] = static_cast<unsigned char>(std::lround(velocity * 127.0));
        } else {
            continue;
        }
        VstMidiEvent& midi = midiEvents[midiCount];
        std::memset(&midi, 0, sizeof(midi));
        midi.type = kVstMidiType;
        midi.byteSize = sizeof(VstMidiEvent);
        // An offset must lie inside the block: time 600 in a block of 512 becomes 511, and in an
        // empty block any time becomes 0.
        midi.deltaFrames = static_cast<VstInt32>(event->time < frames ? event->time : (frames ? frames - 1 : 0));
        std::memcpy(midi.midiData, bytes, 3);
        // The batch holds pointers to the entries of midiEvents, not copies, so they have to stay
        // in place while the effect handles it.
        midiBatch.events[midiCount] = reinterpret_cast<VstEvent*>(&midi);
        ++midiCount;
    }
    if (midiCount > 0) {
        midiBatch.numEvents = midiCount;
        dispatch(effProcessEvents, 0, 0, &midiBatch);
    }

    // Parameter changes at their frames: the block is rendered in pieces between them.
    std::uint32_t done = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const clap_event_header* event = in->get(in, i);
        if (event == nullptr || event->space_id != CLAP_CORE_EVENT_SPACE_ID || event->type != CLAP_EVENT_PARAM_VALUE)
            continue;
        // With changes at 0, 100 and 100 in a block of 512, the first applies before any audio,
        // frames 0 to 99 are rendered, both others apply, and the final call renders 100 to 511. A
        // time beyond the block applies after all of it, and a time earlier than done applies at
        // done, because rendered audio is not revisited.
        std::uint32_t at = event->time < frames ? event->time : frames;
        if (at > done) {
            render(done, at);
            done = at;
        }
        applyParamEvent(event);
    }
    // Renders what follows the last change, or the whole block if there was none.
    render(done, frames);

    // A default id matches no running thread, so edits made on this thread outside process go to
    // the queue again.
    renderingThread.store(std::thread::id(), std::memory_order_relaxed);
    processOut = nullptr;
    return CLAP_PROCESS_CONTINUE;
}

// ---- what the plug-in tells its host -------------------------------------------------------------

VstIntPtr VSTCALLBACK ClapPlugin::hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                               void* ptr, float opt)
{
    ClapPlugin* self = effect ? static_cast<ClapPlugin*>(effect->user) : nullptr;
    // user is filled in only after the effect's constructor returns, so calls made during
    // construction are answered without an object. 2400 stands for VST 2.4.
    if (self == nullptr) // still being built
        return opcode == audioMasterVersion ? 2400 : 0;
    return self->answer(opcode, index, value, ptr, opt);
}

VstIntPtr ClapPlugin::answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    (void)value;
    switch (opcode) {
    case audioMasterVersion:
        return 2400;
    case audioMasterAutomate:
        // The new value travels in opt on the plug-in's 0..1 scale; pushEdit converts it to the
        // CLAP range.
        report(ClapEdit::kValue, index, opt);
        return 0;
    case audioMasterBeginEdit:
        report(ClapEdit::kBegin, index, 0.0f);
        return 0;
    case audioMasterEndEdit:
        report(ClapEdit::kEnd, index, 0.0f);
        return 0;
    case audioMasterWantMidi:
        return 1;
    case audioMasterGetSampleRate:
        return static_cast<VstIntPtr>(effect->getSampleRate());
    case audioMasterGetBlockSize:
        // Zero while the plug-in is inactive.
        return static_cast<VstIntPtr>(maxFrames);
    case audioMasterGetVendorString:
        if (ptr && host->vendor)
            copyText(static_cast<char*>(ptr), kVstMaxVendorStrLen, host->vendor);
        return ptr && host->vendor ? 1 : 0;
    case audioMasterGetProductString:
        if (ptr && host->name)
            copyText(static_cast<char*>(ptr), kVstMaxProductStrLen, host->name);
        return ptr && host->name ? 1 : 0;
    default:
        return 0;
    }
}

// Returns false if the event cannot be built or the host refuses it. The event lives on the stack,
// which is enough because try_push copies what it accepts.
bool ClapPlugin::pushEdit(const clap_output_events* out, const ClapEdit& edit, std::uint32_t time)
{
    if (out == nullptr || out->try_push == nullptr || edit.index >= static_cast<std::uint32_t>(kParamCount))
        return false;
    if (edit.kind == ClapEdit::kValue) {
        clap_event_param_value event;
        std::memset(&event, 0, sizeof(event));
        event.header.size = sizeof(event);
        event.header.time = time;
        event.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
        event.header.type = CLAP_EVENT_PARAM_VALUE;
        event.param_id = edit.index;
        // -1 is CLAP's wildcard: the value belongs to the parameter as a whole, not to one note,
        // port, channel or key.
        event.note_id = -1;
        event.port_index = event.channel = event.key = -1;
        event.value = fromPluginValue(edit.index, edit.value);
        return out->try_push(out, &event.header);
    }
    // A gesture carries no value; begin and end only bracket the value events of one user
    // movement.
    clap_event_param_gesture event;
    std::memset(&event, 0, sizeof(event));
    event.header.size = sizeof(event);
    event.header.time = time;
    event.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    event.header.type = edit.kind == ClapEdit::kBegin ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END;
    event.param_id = edit.index;
    return out->try_push(out, &event.header);
}

void ClapPlugin::drainEdits(const clap_output_events* out)
{
    ClapEdit edit;
    // Empties the queue whatever pushEdit returns, so an edit the host does not take is not
    // offered again.
    while (edits.pop(&edit))
        pushEdit(out, edit, 0);
}

void ClapPlugin::report(ClapEdit::Kind kind, VstInt32 index, float value)
{
    if (index < 0 || index >= kParamCount)
        return;
    ClapEdit edit = {kind, static_cast<std::uint32_t>(index), value};
    // Relaxed order is enough: a thread can find its own id here only if it stored it itself, and
    // other threads merely need to see something different. That keeps them away from processOut,
    // which belongs to the running block.
    if (renderingThread.load(std::memory_order_relaxed) == std::this_thread::get_id()) {
        // A MIDI controller moved it inside this block.
        pushEdit(processOut, edit, segmentStart);
        return;
    }
    edits.push(edit);
    // While processing, the next process call drains the queue. Otherwise nothing may call it for
    // a long time, so the host is asked to call flush.
    if (hostParams && !processing.load(std::memory_order_relaxed))
        hostParams->request_flush(host);
}

// ---- ports ---------------------------------------------------------------------------------------

std::uint32_t ClapPlugin::audioPortCount(bool)
{
    ZV_MAIN_THREAD();
    return 1;
}

bool ClapPlugin::audioPortInfo(std::uint32_t index, bool isInput, clap_audio_port_info* info)
{
    ZV_MAIN_THREAD();
    if (index != 0 || info == nullptr)
        return false;
    std::memset(info, 0, sizeof(*info));
    info->id = 0;
    copyText(info->name, sizeof(info->name), isInput ? "Stereo In" : "Stereo Out");
    info->flags = CLAP_AUDIO_PORT_IS_MAIN;
    info->channel_count = 2;
    info->port_type = CLAP_PORT_STEREO;
    // Naming a pair allows the host to pass the same memory as input and output, so the effect has
    // to cope with rendering in place.
    info->in_place_pair = 0; // the other direction's port 0
    return true;
}

std::uint32_t ClapPlugin::notePortCount(bool isInput)
{
    ZV_MAIN_THREAD();
    return isInput ? 1 : 0;
}

bool ClapPlugin::notePortInfo(std::uint32_t index, bool isInput, clap_note_port_info* info)
{
    ZV_MAIN_THREAD();
    if (index != 0 || !isInput || info == nullptr)
        return false;
    std::memset(info, 0, sizeof(*info));
    info->id = 0;
    // process accepts both dialects and turns either into the same three-byte messages.
    info->supported_dialects = CLAP_NOTE_DIALECT_MIDI | CLAP_NOTE_DIALECT_CLAP;
    info->preferred_dialect = CLAP_NOTE_DIALECT_MIDI;
    copyText(info->name, sizeof(info->name), "MIDI In");
    return true;
}

// ---- parameters ----------------------------------------------------------------------------------

std::uint32_t ClapPlugin::paramCount()
{
    ZV_MAIN_THREAD();
    return static_cast<std::uint32_t>(effect->getAeffect()->numParams);
}

bool ClapPlugin::paramInfo(std::uint32_t index, clap_param_info* info)
{
    ZV_MAIN_THREAD();
    // Two limits apply: the effect's own parameter count, which the host was told, and the length
    // that keeps paramTable lookups in range.
    if (index >= paramCount() || index >= static_cast<std::uint32_t>(kParamCount) || info == nullptr)
        return false;
    std::memset(info, 0, sizeof(*info));
    // Id and index are the same number, and it also serves as the VST index. Hosts store
    // automation by id, so reordering paramTable would attach old automation to other parameters.
    info->id = index;
    int n = stepsOf(index);
    info->flags = CLAP_PARAM_IS_AUTOMATABLE | (n > 0 ? static_cast<std::uint32_t>(CLAP_PARAM_IS_STEPPED) : 0u);
    // The effect has the last word and can withdraw a parameter from automation.
    if (dispatch(effCanBeAutomated, static_cast<VstInt32>(index)) == 0)
        info->flags &= ~CLAP_PARAM_IS_AUTOMATABLE;
    char name[64] = {0};
    dispatch(effGetParamName, static_cast<VstInt32>(index), 0, name);
    copyText(info->name, sizeof(info->name), name);
    info->min_value = 0.0;
    // For 5 positions the range is 0..4, and a stored default of 0.5 is reported as 2.
    info->max_value = n > 0 ? n : 1.0;
    info->default_value = fromPluginValue(index, paramTable[index].defaultValue);
    return true;
}

bool ClapPlugin::paramValue(clap_id id, double* value)
{
    ZV_MAIN_THREAD();
    if (id >= static_cast<clap_id>(kParamCount) || value == nullptr)
        return false;
    *value = fromPluginValue(id, effect->getParameter(static_cast<VstInt32>(id)));
    return true;
}

bool ClapPlugin::valueToText(clap_id id, double value, char* text, std::uint32_t capacity)
{
    ZV_MAIN_THREAD();
    if (id >= static_cast<clap_id>(kParamCount) || text == nullptr || capacity == 0 || !std::isfinite(value))
        return false;
    // The VST 2.4 display: the stored value's text and the label after it.
    char display[64] = {0};
    // Stepped parameters show their stored fraction, not their whole number: with n = 4, the value
    // 3 is printed as 0.75. textToValue expects the same scale.
    AudioEffect::float2string(toPluginValue(id, value), display, kVstMaxParamStrLen);
    char label[64] = {0};
    dispatch(effGetParamLabel, static_cast<VstInt32>(id), 0, label);
    if (label[0] != 0) {
        std::size_t n = std::strlen(display);
        // The space overwrites the terminator, and copyText adds a new one after the label. After
        // a 5-character number, 58 of the 64 bytes remain for it.
        display[n] = ' ';
        copyText(display + n + 1, sizeof(display) - n - 1, label);
    }
    copyText(text, capacity, display);
    return true;
}

bool ClapPlugin::textToValue(clap_id id, const char* text, double* value)
{
    ZV_MAIN_THREAD();
    if (id >= static_cast<clap_id>(kParamCount) || text == nullptr || value == nullptr)
        return false;
    // from_chars does not skip leading blanks itself.
    while (*text == ' ' || *text == '\t')
        ++text;
    // The display shows the plug-in's value from 0 to 1, whatever the host's locale.
    double shown = 0.0;
    const char* end = text + std::strlen(text);
    // Parsing stops at the first character that is not part of the number, so a label after it
    // does no harm; parsed.ptr marks where the number ended.
    std::from_chars_result parsed = std::from_chars(text, end, shown);
    if (parsed.ec != std::errc() || !std::isfinite(shown))
        return false;
    int n = stepsOf(id);
    // The typed fraction is scaled up and rounded to a step, which also mends cut digits: 0.33
    // with n = 3 gives 0.99, rounds to 1, and returns 1.
    if (n > 0) {
        *value = fromPluginValue(id, toPluginValue(id, shown * n));
        return true;
    }
    // The display cuts digits off: a shown text stands for the first value that shows as it.
    float candidate = toPluginValue(id, shown);
    // Takes only the number, without leading blanks or a label, so it can be compared with what
    // float2string prints.
    std::string typed(text, parsed.ptr);
    char display[64];
    float next = candidate;
    // Climbs one float at a time from the parsed value, because the nearest float may lie just
    // below the typed number and print a digit lower. At most 64 neighbours are tried; if none
    // prints exactly as typed, the parsed and clamped value stands. Stepping towards 2 rather than
    // 1 lets next pass 1.0 and end the loop.
    for (int step = 0; step < 64 && next <= 1.0f; ++step, next = std::nextafter(next, 2.0f)) {
        AudioEffect::float2string(next, display, kVstMaxParamStrLen);
        if (typed == display) {
            candidate = next;
            break;
        }
    }
    *value = candidate;
    return true;
}

void ClapPlugin::flush(const clap_input_events* in, const clap_output_events* out)
{
    // On the audio thread while active, else on the main thread; never beside process.
    checkThread(maxFrames == 0, __func__);
    // Changes apply in list order and their times are ignored, since no audio is rendered here. A
    // list without its functions counts as empty.
    std::uint32_t count = (in && in->size && in->get) ? in->size(in) : 0;
    for (std::uint32_t i = 0; i < count; ++i)
        if (const clap_event_header* event = in->get(in, i))
            applyParamEvent(event);
    // Delivers edits queued while process is not running, which is what report asks for with
    // request_flush.
    drainEdits(out);
}

// ---- state and latency ---------------------------------------------------------------------------

bool ClapPlugin::saveState(const clap_ostream* stream)
{
    ZV_MAIN_THREAD();
    if (stream == nullptr || stream->write == nullptr)
        return false;
    void* data = nullptr;
    // Index 0 asks for the whole bank, not one program. The memory stays the effect's by VST
    // convention, so it is written out at once and not freed here.
    VstIntPtr size = dispatch(effGetChunk, 0, 0, &data);
    if (data == nullptr || size <= 0)
        return false;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    std::uint64_t written = 0;
    while (written < static_cast<std::uint64_t>(size)) {
        // A stream may take less than it is offered: if 600 of 1000 bytes are taken, the next call
        // offers the other 400. Zero counts as failure, since retrying could loop forever.
        std::int64_t n = stream->write(stream, bytes + written, static_cast<std::uint64_t>(size) - written);
        if (n <= 0)
            return false;
        written += static_cast<std::uint64_t>(n);
    }
    return true;
}

bool ClapPlugin::loadState(const clap_istream* stream)
{
    ZV_MAIN_THREAD();
    if (stream == nullptr || stream->read == nullptr)
        return false;
    // The whole stream is collected and identified before the effect is touched, so a failed read
    // or a foreign state leaves the current settings as they were.
    std::vector<unsigned char> bytes;
    try {
        unsigned char block[4096];
        for (;;) {
            // Reads may come back short, so only 0 means the end of the stream; a negative count
            // is an error.
            std::int64_t n = stream->read(stream, block, sizeof(block));
            if (n < 0)
                return false;
            if (n == 0)
                break;
            // A count larger than the block would make the insert below read past it. The total is
            // checked before the bytes are added, so the buffer never holds more than
            // kLargestState.
            if (static_cast<std::uint64_t>(n) > sizeof(block)
                || bytes.size() + static_cast<std::size_t>(n) > kLargestState)
                return false;
            bytes.insert(bytes.end(), block, block + n);
        }
    } catch (...) {
        return false;
    }
    // A state that does not start with the plug-in's identifier is another plug-in's.
    if (bytes.size() < 4 || std::memcmp(bytes.data(), "cVmZ", 4) != 0)
        return false;
    dispatch(effSetChunk, 0, static_cast<VstIntPtr>(bytes.size()), bytes.data());
    // The host may be showing parameter values from before the load, so it is told to read them
    // again.
    if (hostParams)
        hostParams->rescan(host, CLAP_PARAM_RESCAN_VALUES);
    return true;
}

std::uint32_t ClapPlugin::latency()
{
    ZV_MAIN_THREAD();
    VstInt32 delay = effect->getAeffect()->initialDelay;
    // The conversion to unsigned would turn a negative delay into a huge one, so it is reported as
    // 0.
    return delay > 0 ? static_cast<std::uint32_t>(delay) : 0;
}

// The key is the program's number in decimal and location is only passed back to the host. Either
// outcome is reported through hostPresetLoad if the host offers the matching function.
bool ClapPlugin::loadPreset(std::uint32_t kind, const char* location, const char* key)
{
    ZV_MAIN_THREAD();
    int program = -1;
    if (kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN && key != nullptr) {
        const char* end = key + std::strlen(key);
        std::from_chars_result parsed = std::from_chars(key, end, program);
        // The whole key must be a number: "12" selects program 12, while "12a" and an empty key
        // are refused. A key like "-1" parses but fails the range check below.
        if (parsed.ec != std::errc() || parsed.ptr != end || end == key)
            program = -1;
    }
    if (program < 0 || program >= effect->getAeffect()->numPrograms) {
        if (hostPresetLoad && hostPresetLoad->on_error)
            hostPresetLoad->on_error(host, kind, location, key, 0, "no such factory program");
        return false;
    }
    dispatch(effSetProgram, 0, program);
    if (hostParams)
        hostParams->rescan(host, CLAP_PARAM_RESCAN_VALUES);
    if (hostPresetLoad && hostPresetLoad->loaded)
        hostPresetLoad->loaded(host, kind, location, key);
    return true;
}

// ---- editor --------------------------------------------------------------------------------------

bool ClapPlugin::guiApiSupported(const char* api, bool isFloating)
{
    ZV_MAIN_THREAD();
    return !isFloating && api != nullptr && std::strcmp(api, ClapIdleTimer::windowApi()) == 0
           && effect->getEditor() != nullptr;
}

bool ClapPlugin::guiCreate(const char* api, bool isFloating)
{
    ZV_MAIN_THREAD();
    // Only records that the host wants an editor. The window itself has to wait for guiSetParent,
    // because effEditOpen needs a parent handle.
    if (guiCreated || !guiApiSupported(api, isFloating))
        return false;
    guiCreated = true;
    return true;
}

// Called from guiDestroy and the destructor, and harmless to repeat, since each step resets what
// it tests. Both timers stop before the editor closes, so no idle call is left to reach a closed
// editor.
void ClapPlugin::closeEditor()
{
    if (hostTimer != CLAP_INVALID_ID && hostTimers)
        hostTimers->unregister_timer(host, hostTimer);
    hostTimer = CLAP_INVALID_ID;
    ownTimer.stop();
    if (editorOpen && effect)
        dispatch(effEditClose);
    editorOpen = false;
}

void ClapPlugin::guiDestroy()
{
    ZV_MAIN_THREAD();
    closeEditor();
    guiCreated = false;
}

bool ClapPlugin::guiSize(std::uint32_t* width, std::uint32_t* height)
{
    ZV_MAIN_THREAD();
    ERect* rect = nullptr;
    // The effect only lends the rectangle, so its edges are turned into a width and height here
    // and it is not freed.
    if (width == nullptr || height == nullptr || dispatch(effEditGetRect, 0, 0, &rect) == 0 || rect == nullptr)
        return false;
    *width = static_cast<std::uint32_t>(rect->right - rect->left);
    *height = static_cast<std::uint32_t>(rect->bottom - rect->top);
    return true;
}

bool ClapPlugin::guiSetSize(std::uint32_t width, std::uint32_t height)
{
    std::uint32_t w = 0, h = 0;
    // The editor has a single size, so a request succeeds only when it names exactly that one.
    return guiSize(&w, &h) && w == width && h == height;
}

bool ClapPlugin::guiSetParent(const clap_window* window)
{
    ZV_MAIN_THREAD();
    // Requires guiCreate first and allows one open editor at a time. The window must also be of
    // this platform's kind, or its handle would be misread below.
    if (!guiCreated || editorOpen || window == nullptr || window->api == nullptr
        || std::strcmp(window->api, ClapIdleTimer::windowApi()) != 0)
        return false;
    // The handle's form depends on the api: X11 windows are integer ids that must be widened to a
    // pointer, while the other kinds are pointers already.
    void* parent = std::strcmp(window->api, CLAP_WINDOW_API_X11) == 0
                       ? reinterpret_cast<void*>(static_cast<std::uintptr_t>(window->x11))
                       : window->win32;
    if (parent == nullptr)
        return false;
    dispatch(effEditOpen, 0, 0, parent);
    // The editor itself is asked whether it opened, rather than relying on the result of
    // effEditOpen.
    editorOpen = effect->getEditor() && effect->getEditor()->isOpen();
    if (!editorOpen)
        return false;
    // The editor paints and follows the mouse from its idle: our own timer on Windows, the
    // host's elsewhere.
    if (!ownTimer.start(
            kIdlePeriod, [](void* self) { static_cast<ClapPlugin*>(self)->dispatch(effEditIdle); }, this)
        && hostTimers) {
        clap_id id = CLAP_INVALID_ID;
        // hostTimer changes only on success; otherwise it stays invalid and closeEditor has
        // nothing to unregister.
        if (hostTimers->register_timer(host, kIdlePeriod, &id))
            hostTimer = id;
    }
    return true;
}

void ClapPlugin::onTimer(clap_id timerId)
{
    ZV_MAIN_THREAD();
    // Ignores ticks for other ids and any that arrive after the editor has closed.
    if (editorOpen && timerId == hostTimer)
        dispatch(effEditIdle);
}

// ---- extensions ----------------------------------------------------------------------------------

namespace {

// The table entries use the result without a null test, so they count on a plug-in record whose
// plugin_data the constructor has set.
ClapPlugin* self(const clap_plugin* plugin)
{
    return ClapPlugin::of(plugin);
}

// These tables are filled by position, so the functions must stay in the order the CLAP structs
// declare them. The tables hold no state and serve all instances; the lambdas capture nothing,
// which lets them convert to plain C function pointers.
const clap_plugin_audio_ports audioPorts = {
    [](const clap_plugin* p, bool isInput) { return self(p)->audioPortCount(isInput); },
    [](const clap_plugin* p, std::uint32_t index, bool isInput, clap_audio_port_info* info) {
        return self(p)->audioPortInfo(index, isInput, info);
    },
};

const clap_plugin_note_ports notePorts = {
    [](const clap_plugin* p, bool isInput) { return self(p)->notePortCount(isInput); },
    [](const clap_plugin* p, std::uint32_t index, bool isInput, clap_note_port_info* info) {
        return self(p)->notePortInfo(index, isInput, info);
    },
};

const clap_plugin_params params = {
    [](const clap_plugin* p) { return self(p)->paramCount(); },
    [](const clap_plugin* p, std::uint32_t index, clap_param_info* info) { return self(p)->paramInfo(index, info); },
    [](const clap_plugin* p, clap_id id, double* value) { return self(p)->paramValue(id, value); },
    [](const clap_plugin* p, clap_id id, double value, char* text, std::uint32_t capacity) {
        return self(p)->valueToText(id, value, text, capacity);
    },
    [](const clap_plugin* p, clap_id id, const char* text, double* value) {
        return self(p)->textToValue(id, text, value);
    },
    [](const clap_plugin* p, const clap_input_events* in, const clap_output_events* out) { self(p)->flush(in, out); },
};

const clap_plugin_state state = {
    [](const clap_plugin* p, const clap_ostream* stream) { return self(p)->saveState(stream); },
    [](const clap_plugin* p, const clap_istream* stream) { return self(p)->loadState(stream); },
};

const clap_plugin_latency latencyExtension = {
    [](const clap_plugin* p) { return self(p)->latency(); },
};

// With one fixed size, scaling and resizing are refused, and a request to adjust a size is
// answered with the real one. Show and hide report success without acting, because guiSetParent
// already opens the editor.
const clap_plugin_gui gui = {
    [](const clap_plugin* p, const char* api, bool isFloating) { return self(p)->guiApiSupported(api, isFloating); },
    [](const clap_plugin*, const char** api, bool* isFloating) {
        if (api == nullptr || isFloating == nullptr)
            return false;
        *api = ClapIdleTimer::windowApi();
        *isFloating = false;
        return true;
    },
    [](const clap_plugin* p, const char* api, bool isFloating) { return self(p)->guiCreate(api, isFloating); },
    [](const clap_plugin* p) { self(p)->guiDestroy(); },
    [](const clap_plugin*, double) { return false; }, // the editor has one size
    [](const clap_plugin* p, std::uint32_t* width, std::uint32_t* height) { return self(p)->guiSize(width, height); },
    [](const clap_plugin*) { return false; },
    [](const clap_plugin*, clap_gui_resize_hints*) { return false; },
    [](const clap_plugin* p, std::uint32_t* width, std::uint32_t* height) { return self(p)->guiSize(width, height); },
    [](const clap_plugin* p, std::uint32_t width, std::uint32_t height) { return self(p)->guiSetSize(width, height); },
    [](const clap_plugin* p, const clap_window* window) { return self(p)->guiSetParent(window); },
    [](const clap_plugin*, const clap_window*) { return false; }, // embedded only
    [](const clap_plugin*, const char*) {},
    [](const clap_plugin*) { return true; },
    [](const clap_plugin*) { return true; },
};

const clap_plugin_preset_load presetLoad = {
    [](const clap_plugin* p, std::uint32_t kind, const char* location, const char* key) {
        return self(p)->loadPreset(kind, location, key);
    },
};

const clap_plugin_timer_support timerSupport = {
    [](const clap_plugin* p, clap_id timerId) { self(p)->onTimer(timerId); },
};

} // namespace

// The tables are static, so a returned pointer stays valid as long as the library is loaded. Null
// tells the host that an extension is not supported.
const void* ClapPlugin::extension(const char* id)
{
    if (id == nullptr)
        return nullptr;
    if (std::strcmp(id, CLAP_EXT_AUDIO_PORTS) == 0)
        return &audioPorts;
    if (std::strcmp(id, CLAP_EXT_NOTE_PORTS) == 0)
        return &notePorts;
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0)
        return &params;
    if (std::strcmp(id, CLAP_EXT_STATE) == 0)
        return &state;
    if (std::strcmp(id, CLAP_EXT_LATENCY) == 0)
        return &latencyExtension;
    if (std::strcmp(id, CLAP_EXT_GUI) == 0)
        return &gui;
    if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0)
        return &timerSupport;
    // Both ids lead to the same table, matching the two ids init tries on the host's side.
    if (std::strcmp(id, CLAP_EXT_PRESET_LOAD) == 0 || std::strcmp(id, CLAP_EXT_PRESET_LOAD_COMPAT) == 0)
        return &presetLoad;
    return nullptr;
}
