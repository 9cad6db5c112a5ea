/*
 * Turns host calls into module rendering, parameter changes and program switches. An audio block
 * claims the engine, applies any pending rate change or clear, and is then rendered in short
 * sub-blocks, with the MIDI events that have come due dispatched after each one. Controller events
 * go through the controller map and end in setParameter, the one place that brings the record, the
 * current program, the editor and the module host to the same value. Rate changes and suspends use
 * the same engine claim as the audio, so neither touches the engine in the middle of a block. A
 * sample rate must have been applied before the first block is rendered.
 */
#include "SynthCore.h"

#include "AEffEditor.h"
#include "CcMap.h"
#include "ModuleHost.h"
#include "ProcessorCheck.h"
#include "StereoBuffer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Every byte with ASCII letters in lower case: a table, since a chunk's keys are compared with
// every parameter's name.
struct LowerCase {
    unsigned char of[256];
};

// Evaluated at compile time, so the table is ready before any constructor runs.
constexpr LowerCase makeLowerCase()
{
    LowerCase lower{};
    for (int c = 0; c < 256; ++c)
        lower.of[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower;
}

constexpr LowerCase kLowerCase = makeLowerCase();

// Stops at the first difference or at a shared terminator. A shorter string differs at its own
// NUL, so neither is read past its end: "Vol" matches "vol" but not "Volume".
bool sameTextIgnoringCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        unsigned char ca = kLowerCase.of[static_cast<unsigned char>(*a)];
        unsigned char cb = kLowerCase.of[static_cast<unsigned char>(*b)];
        if (ca != cb)
            return false;
        if (ca == 0)
            return true;
    }
}

// One comparison rejects both ends: as unsigned, -1 becomes 4294967295, which is above any count.
bool validIndex(VstInt32 index, int count)
{
    return static_cast<unsigned>(index) < static_cast<unsigned>(count);
}

// The sample rates the engine accepts; others are brought into this range.
constexpr int kLowestRate = 1;
// The tick arithmetic multiplies the rate by 256 in int: 1000000 * 256 = 256000000 still fits in
// 32 bits.
constexpr int kHighestRate = 1000000;

} // namespace

SynthCore::SynthCore(audioMasterCallback audioMaster) : AudioEffectX(audioMaster, kProgramCount, kParamCount)
{
    // The concrete plug-in names itself.
    effectName[0] = productString[0] = vendorString[0] = 0;
    vendorVersion = 0;
    sampleRateHz = 48000;
    moduleHost.reset(new ModuleHost());
    moduleHost->flushToZero = sseLevel >= 2;

    for (int i = 0; i < kParamCount; ++i) {
        records[i] = ParamRecord();
        // Gives each record a valid source that reads as zero, so the pointer can be followed
        // before anything is connected to it.
        records[i].valueSource = &zeroValue;
    }
    CcMap::Assignable assignable[kParamCount];
    for (int i = 0; i < kParamCount; ++i)
        assignable[i] = CcMap::Assignable{paramTable[i].name, paramTable[i].defaultCc};
    ccMap.reset(new CcMap(assignable, kParamCount));
    for (int i = 0; i < kParamCount; ++i) {
        const ParamDescriptor& row = paramTable[i];
        ParamRecord& record = records[i];
        record.kind = row.kind;
        record.x = row.x;
        record.y = row.y;
        record.control = nullptr;
        copyString(record.name, row.name, 31);
        record.text = row.text;
        // Written straight into the record, not through setParameter: no program slot, editor or
        // module host hears of the defaults here, and the slots are filled with zeros below.
        record.value = row.defaultValue;
        record.defaultValue = row.defaultValue;
        record.startAngle = row.startAngle;
        record.rangeAngle = row.rangeAngle;
        record.bitmapId = row.bitmapId;
        record.handleBitmapId = row.handleBitmapId;
        record.width = row.width;
        record.height = row.height;
        record.frameHeight = row.frameHeight;
        record.steps = row.steps;
        record.offsetX = row.offsetX;
        record.offsetY = row.offsetY;
    }
    for (int p = 0; p < kProgramCount; ++p) {
        for (int i = 0; i < kParamCount; ++i)
            programs[p].values[i] = 0.0f;
        copyString(programs[p].name, "None", 23);
    }
    for (int k = 0; k < 16; ++k)
        channelProgram[k] = k;
    // The lookup compares record names, so it has to come after the records are filled. The module
    // host keeps a pointer to the live value, which means the records must outlive it; without a
    // "Vol" row the volume reads as zero.
    ParamRecord* volume = findRecord("Vol");
    moduleHost->volume = volume ? &volume->value : &zeroValue;

    // The tick counters count in 256ths of a frame, which keeps the fraction of a 2 ms tick in
    // integers. At 48000 Hz a tick is 24576 units, exactly 96 frames.
    tickReload = tickCountdown = sampleRateHz * 256 / 500;
    subBlockLimit = 0; // set by the setSampleRate call that ends construction

    canProcessReplacing(true);
    programsAreChunks(true);

    moduleHost->clear();
}

SynthCore::~SynthCore()
{
    // A host that destroys the plug-in with its editor still open would leave a window behind
    // whose code is about to be unloaded, and controls pointing into these records.
    if (editor && editor->isOpen())
        editor->close();
    // The modules belong to the concrete plug-in and are gone by now.
    moduleHost.reset();
    ccMap.reset(); // writes the INI file
}

// ---- audio ---------------------------------------------------------------------------------

void SynthCore::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames)
{
    if (inputs == nullptr || outputs == nullptr)
        return;
    if (!claimEngine(kProcessing)) {
        // Another thread is changing the rate or suspending right now, against the threading
        // rules of the interface: this block is silence rather than a half-changed engine.
        for (int channel = 0; channel < 2; ++channel)
            if (outputs[channel] != nullptr)
                for (VstInt32 i = 0; i < sampleFrames; ++i)
                    outputs[channel][i] = 0.0f;
        return;
    }
    applyRequests();
    renderBlock(sampleFrames, inputs[0], inputs[1], outputs[0], outputs[1]);
    // Every path after a successful claim must reach a store like this one, or later blocks stay
    // silent. The release pairs with the acquire in claimEngine, so the next thread to claim sees
    // everything written under this claim.
    engineState.store(kIdle, std::memory_order_release);
}

// Takes the engine only if it is idle and returns at once either way. The local is needed because
// a failed exchange overwrites it with the state found.
bool SynthCore::claimEngine(int state)
{
    int idle = kIdle;
    return engineState.compare_exchange_strong(idle, state, std::memory_order_acquire, std::memory_order_relaxed);
}

// Call only while holding the engine. Each flag is taken down before its work is done, so a
// request arriving meanwhile raises it again and is served next time; several rate changes before
// one call collapse into the latest.
void SynthCore::applyRequests()
{
    if (rateRequested.exchange(false, std::memory_order_acquire))
        applySampleRate(requestedRate.load(std::memory_order_relaxed));
    if (clearRequested.exchange(false, std::memory_order_acquire))
        moduleHost->clear();
}

// Cuts the block into sub-blocks of at most subBlockLimit frames, which must be at least 1 or the
// loop would never advance. No sub-block takes more units than one tickReload, so adding the
// reload once is enough to make the countdown positive again. The remainder carries over: at 44100
// Hz a tick is 22579 units, about 88.2 frames, and the spare fraction shifts later ticks instead
// of being lost.
void SynthCore::renderBlock(VstInt32 sampleFrames, const float* in0, const float* in1, float* out0, float* out1)
{
    if (sampleFrames <= 0 || in0 == nullptr || in1 == nullptr || out0 == nullptr || out1 == nullptr)
        return;
    VstInt32 remaining = sampleFrames;
    while (remaining != 0) {
        int n = remaining < subBlockLimit ? static_cast<int>(remaining) : subBlockLimit;
        bool tickDue = tickCountdown <= 0;
        moduleHost->run(n, tickDue, in0, in1, out0, out1);
        if (tickCountdown <= 0)
            tickCountdown += tickReload;
        midiQueue.advance(n);
        tickCountdown -= 256 * n;
        // The clock has already moved past the frames just rendered, so an event falling inside
        // this sub-block takes effect from the next one.
        releaseMidiEvents(midiQueue.clock());
        remaining -= n;
    }
}

void SynthCore::setSampleRate(float rate)
{
    // A host may send anything; keep the engine in a range where every step makes progress.
    if (!std::isfinite(rate))
        return;
    float clamped = rate < static_cast<float>(kLowestRate)    ? static_cast<float>(kLowestRate)
                    : rate > static_cast<float>(kHighestRate) ? static_cast<float>(kHighestRate)
                                                              : rate;
    // The base's rate answers getSampleRate at once; the engine follows where no block runs.
    AudioEffectX::setSampleRate(clamped);
    // The rate is stored before the flag is raised with release order, so whoever sees the flag
    // also sees this rate. If the claim fails, the request simply stays pending for a later holder
    // of the engine.
    requestedRate.store(clamped, std::memory_order_relaxed);
    rateRequested.store(true, std::memory_order_release);
    if (claimEngine(kConfiguring)) {
        applyRequests();
        engineState.store(kIdle, std::memory_order_release);
    }
}

void SynthCore::applySampleRate(float clamped)
{
    sampleRateHz = static_cast<int>(std::lround(clamped));
    tickReload = tickCountdown = sampleRateHz * 256 / 500;
    // Below 500 Hz the 2 ms tick is shorter than a frame: tick every frame instead, so the
    // countdown stays bounded and every sub-block has at least one frame.
    if (tickReload < 256)
        tickReload = tickCountdown = 256;
    // Whole frames per tick, rounded down: 22579 / 256 gives 88 at 44100 Hz. At 100 Hz the reload
    // would be 51, is raised to 256, and gives 1.
    subBlockLimit = tickReload / 256;
    if (subBlockLimit > kMaxSubBlock)
        subBlockLimit = kMaxSubBlock;
    moduleHost->setSampleRate(sampleRateHz);
}

void SynthCore::suspend()
{
    // Raised before the claim, so that a suspend arriving during a block is not lost: the clear
    // then happens ahead of the next block.
    clearRequested.store(true, std::memory_order_release);
    if (claimEngine(kConfiguring)) {
        applyRequests();
        engineState.store(kIdle, std::memory_order_release);
    }
}

// ---- MIDI ---------------------------------------------------------------------------------

VstInt32 SynthCore::processEvents(VstEvents* events)
{
    // What the last batch left is due by now, whatever its time.
    releaseMidiEvents(MidiEventQueue::kAnyFrame);
    midiQueue.takeBatch(events);
    return 1;
}

void SynthCore::releaseMidiEvents(VstInt32 frame)
{
    while (const VstMidiEvent* event = midiQueue.release(frame))
        dispatchMidiEvent(*event);
}

void SynthCore::dispatchMidiEvent(const VstMidiEvent& event)
{
    // The low four bits are the channel; dropping them makes controllers on all sixteen channels
    // act alike.
    const int status = static_cast<unsigned char>(event.midiData[0]) & 0xF0;
    if (status != 0xB0)
        return; // notes, pitch bend, program change and the rest have no effect here
    const int controller = static_cast<signed char>(event.midiData[1]);
    const int value = static_cast<unsigned char>(event.midiData[2]) & 0x7F;
    // The factor is about 1/127, mapping 0..127 onto 0..1: 64 becomes roughly 0.504.
    applyController(controller, static_cast<float>(value) * 0.007874016f);
}

void SynthCore::applyController(int controller, float value)
{
    if (controller == 0)
        return;
    // The search goes on after a match, since several parameters may share a controller:
    // paramTable gives 19 as the default for Sens, Color and Mix.
    for (int j = 0; j < ccMap->count; ++j)
        if (ccMap->ccNumbers[j] == controller)
            setParameterAutomated(ccMap->paramIndices[j], value);
}

// ---- parameters ----------------------------------------------------------------------------

void SynthCore::setParameter(VstInt32 index, float value)
{
    if (!validIndex(index, kParamCount))
        return;
    ParamRecord& record = records[index];
    // Not a number says nothing about where the parameter should be: keep the value in force
    // (and repair the program's stored value with it).
    if (value != value)
        value = record.value;
    if (value >= 1.0f)
        value = 1.0f;
    else if (value <= 0.0f)
        value = 0.0f;
    // Snaps to the nearest of the evenly spaced steps. With 5 steps n is 4, so 0.3 gives 1.2 +
    // 0.5, cut to 1, and the value becomes 0.25. Fewer than two steps means a continuous
    // parameter, and the test also keeps n from being zero in the division.
    if (record.steps >= 2) {
        int n = record.steps - 1;
        value = static_cast<float>(static_cast<int>(static_cast<float>(n) * value + 0.5f)) / static_cast<float>(n);
    }
    record.value = value;
    // Every change is stored in the current program at once; there is no separate save.
    if (validIndex(curProgram, kProgramCount))
        programs[curProgram].values[index] = value;
    if (editor)
        editor->setParameter(index, value);
    moduleHost->setParameter(index, value);
}

float SynthCore::getParameter(VstInt32 index)
{
    return validIndex(index, kParamCount) ? records[index].value.load() : 0.0f;
}

void SynthCore::getParameterLabel(VstInt32 index, char* label)
{
    (void)index;
    label[0] = 0;
}

void SynthCore::getParameterDisplay(VstInt32 index, char* text)
{
    if (!validIndex(index, kParamCount)) {
        text[0] = 0;
        return;
    }
    // Shows the normalized 0..1 value, even for stepped parameters whose record carries a list of
    // texts.
    float2string(records[index].value, text, kVstMaxParamStrLen);
}

void SynthCore::getParameterName(VstInt32 index, char* text)
{
    if (!validIndex(index, kParamCount)) {
        text[0] = 0;
        return;
    }
    copyString(text, records[index].name, kVstMaxParamStrLen);
}

// Ignores letter case; with duplicate names the first record wins, and -1 means no match.
int SynthCore::findParamIndex(const char* name) const
{
    for (int i = 0; i < kParamCount; ++i)
        if (sameTextIgnoringCase(records[i].name, name))
            return i;
    return -1;
}

ParamRecord* SynthCore::findRecord(const char* name)
{
    int index = findParamIndex(name);
    return index < 0 ? nullptr : &records[index];
}

// ---- programs ------------------------------------------------------------------------------

void SynthCore::setProgram(VstInt32 index)
{
    if (!validIndex(index, kProgramCount))
        return;
    // Must be set before the loop: setParameter writes each value back to the current program, so
    // with the old index still in force the new values would overwrite the program being left. The
    // write-back also leaves the stored values clamped and stepped.
    curProgram = index;
    for (int i = 0; i < kParamCount; ++i)
        setParameter(i, programs[index].values[i]);
}

void SynthCore::setProgramName(char* name)
{
    copyString(programs[curProgram].name, name, 23);
}

void SynthCore::getProgramName(char* name)
{
    copyString(name, programs[curProgram].name, 23);
}

bool SynthCore::getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text)
{
    (void)category;
    if (!validIndex(index, kProgramCount))
        return false;
    copyString(text, programs[index].name, 23);
    return true;
}

// ---- host queries --------------------------------------------------------------------------

void SynthCore::setBlockSize(VstInt32 size)
{
    // Only recorded: rendering goes by the frame count of each call.
    blockSize = size;
}

bool SynthCore::beginSetProgram()
{
    return true;
}

bool SynthCore::endSetProgram()
{
    return true;
}

// Labels count from one, so output 0 gets the effect name followed by 1.
bool SynthCore::getOutputProperties(VstInt32 index, VstPinProperties* properties)
{
    if (!validIndex(index, cEffect.numOutputs))
        return false;
    std::snprintf(properties->label, sizeof(properties->label), "%s%1d", effectName, static_cast<int>(index) + 1);
    properties->flags = kVstPinIsActive | kVstPinIsStereo;
    return true;
}

bool SynthCore::getEffectName(char* name)
{
    copyString(name, effectName, kVstMaxEffectNameLen - 1);
    return true;
}

bool SynthCore::getVendorString(char* text)
{
    copyString(text, vendorString, 31);
    return true;
}

bool SynthCore::getProductString(char* text)
{
    copyString(text, productString, 31);
    return true;
}

VstInt32 SynthCore::getVendorVersion()
{
    return vendorVersion;
}

// Answers 1 for yes and -1 for a definite no; any text other than these two gets the no.
VstInt32 SynthCore::canDo(char* text)
{
    if (std::strcmp(text, "receiveVstEvents") == 0 || std::strcmp(text, "midiProgramNames") == 0)
        return 1;
    return -1;
}

namespace {

void fillBasicProgram(MidiProgramName* name)
{
    AudioEffect::copyString(name->name, "Basic", 63);
    name->midiProgram = 0;
    name->midiBankMsb = -1;
    name->midiBankLsb = -1;
    name->reserved = 0;
    name->parentCategoryIndex = 0;
    name->flags = 0;
}

} // namespace

// The caller chooses the entry through thisProgramIndex. All 128 valid indexes get the same
// "Basic" entry; any other returns 0 and leaves the structure untouched.
VstInt32 SynthCore::getMidiProgramName(VstInt32 channel, MidiProgramName* name)
{
    (void)channel;
    if (!validIndex(name->thisProgramIndex, 128))
        return 0;
    fillBasicProgram(name);
    return 1;
}

// Here thisProgramIndex is an output. Channel k starts on program k, and incoming program changes
// do not move it, because dispatchMidiEvent acts on controllers alone.
VstInt32 SynthCore::getCurrentMidiProgram(VstInt32 channel, MidiProgramName* current)
{
    if (!validIndex(channel, 16) || current == nullptr)
        return -1;
    current->thisProgramIndex = channelProgram[channel];
    fillBasicProgram(current);
    return current->thisProgramIndex;
}

// Describes the single category, index 0, that fillBasicProgram names as the parent of its entry;
// -1 marks it as having no parent itself.
VstInt32 SynthCore::getMidiProgramCategory(VstInt32 channel, MidiProgramCategory* category)
{
    (void)channel;
    copyString(category->name, "None", 63);
    category->parentCategoryIndex = -1;
    category->flags = 0;
    return 1;
}

bool SynthCore::hasMidiProgramsChanged(VstInt32 channel)
{
    (void)channel;
    return false;
}

// False tells the host that there is no name for the key; the fields are cleared all the same.
bool SynthCore::getMidiKeyName(VstInt32 channel, MidiKeyName* keyName)
{
    (void)channel;
    keyName->keyName[0] = 0;
    keyName->reserved = 0;
    keyName->flags = 0;
    return false;
}
