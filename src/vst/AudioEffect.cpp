/*
 * Bridges the C-style record a host holds and the C++ object behind it. The constructor fills the
 * record with static entry functions and a pointer back to the object; each entry recovers that
 * pointer and makes a virtual call, so a derived class overrides behaviour without touching the
 * record. Requests with a number go through the dispatcher, which checks some arguments and picks
 * the method, while audio and parameter calls have entries of their own. Calls the other way, to
 * the host, go through callHost. The record is a member of the object, so both end together when
 * the host sends the close request.
 */
#include "AudioEffect.h"
#include "AEffEditor.h"

#include <cstring>

namespace {

// Gives null for a null record as well as for a record without an object; the entries below then
// do nothing or return 0. The cast is valid because the constructor stores the pointer as an
// AudioEffect*.
AudioEffect* objectOf(AEffect* effect)
{
    return effect ? static_cast<AudioEffect*>(effect->object) : nullptr;
}

VstIntPtr VSTCALLBACK dispatchEntry(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                    float opt)
{
    AudioEffect* plugin = objectOf(effect);
    if (plugin == nullptr)
        return 0;
    // Close is dispatched first, so that close() runs while the derived object is still whole. The
    // delete also frees the record, so the host's pointer is dead afterwards, and the plug-in must
    // have been created with new.
    if (opcode == effClose) {
        plugin->dispatcher(opcode, index, value, ptr, opt);
        delete plugin;
        return 1;
    }
    return plugin->dispatcher(opcode, index, value, ptr, opt);
}

void VSTCALLBACK processEntry(AEffect* effect, float** inputs, float** outputs, VstInt32 frames)
{
    if (AudioEffect* plugin = objectOf(effect))
        plugin->process(inputs, outputs, frames);
}

void VSTCALLBACK processReplacingEntry(AEffect* effect, float** inputs, float** outputs, VstInt32 frames)
{
    if (AudioEffect* plugin = objectOf(effect))
        plugin->processReplacing(inputs, outputs, frames);
}

void VSTCALLBACK processDoubleReplacingEntry(AEffect* effect, double** inputs, double** outputs, VstInt32 frames)
{
    if (AudioEffect* plugin = objectOf(effect))
        plugin->processDoubleReplacing(inputs, outputs, frames);
}

void VSTCALLBACK setParameterEntry(AEffect* effect, VstInt32 index, float value)
{
    if (AudioEffect* plugin = objectOf(effect))
        plugin->setParameter(index, value);
}

float VSTCALLBACK getParameterEntry(AEffect* effect, VstInt32 index)
{
    AudioEffect* plugin = objectOf(effect);
    return plugin ? plugin->getParameter(index) : 0.0f;
}

} // namespace

AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : numPrograms(numPrograms), numParams(numParams), audioMaster(audioMaster)
{
    // Clearing comes first: flags, delay and reserved fields start at zero, and derived
    // constructors add to them later through the setters.
    std::memset(&cEffect, 0, sizeof(cEffect));
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEntry;
    cEffect.process = processEntry;
    cEffect.setParameter = setParameterEntry;
    cEffect.getParameter = getParameterEntry;
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.ioRatio = 1.0f;
    cEffect.object = this;
    cEffect.uniqueID = fourCharCode("NoEf");
    cEffect.version = 1;
    // Both replacing entries are filled in whatever the flags say; the flags alone tell the host
    // what is supported.
    cEffect.processReplacing = processReplacingEntry;
    cEffect.processDoubleReplacing = processDoubleReplacingEntry;
}

AudioEffect::~AudioEffect()
{
    // The derived part of the plug-in is already destroyed here, so an editor's destructor must
    // not use it. A null editor is fine.
    delete editor;
}

void AudioEffect::setEditor(AEffEditor* newEditor)
{
    editor = newEditor;
    // The flag follows the pointer, so passing null also withdraws the editor from the host's
    // view.
    setFlag(effFlagsHasEditor, newEditor != nullptr);
}

void AudioEffect::setFlag(VstInt32 flag, bool state)
{
    if (state)
        cEffect.flags |= flag;
    else
        cEffect.flags &= ~flag;
}

void AudioEffect::canProcessReplacing(bool state)
{
    setFlag(effFlagsCanReplacing, state);
}

void AudioEffect::programsAreChunks(bool state)
{
    setFlag(effFlagsProgramChunks, state);
}

// The default leaves the output buffers as they were; it doesn't silence them.
void AudioEffect::process(float** inputs, float** outputs, VstInt32 sampleFrames)
{
    (void)inputs, (void)outputs, (void)sampleFrames;
}

void AudioEffect::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames)
{
    (void)inputs, (void)outputs, (void)sampleFrames;
}

void AudioEffect::processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames)
{
    (void)inputs, (void)outputs, (void)sampleFrames;
}

// Without a host callback the answer is 0, which is also what getMasterVersion then reports.
VstIntPtr AudioEffect::callHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    return audioMaster ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

void AudioEffect::setParameterAutomated(VstInt32 index, float value)
{
    // The value is stored before the host is told, so a host that reads the parameter back during
    // the callback gets the new one.
    setParameter(index, value);
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

VstInt32 AudioEffect::getMasterVersion()
{
    VstInt32 version = static_cast<VstInt32>(callHost(audioMasterVersion));
    return version;
}

void AudioEffect::beginEdit(VstInt32 index)
{
    callHost(audioMasterBeginEdit, index);
}

void AudioEffect::endEdit(VstInt32 index)
{
    callHost(audioMasterEndEdit, index);
}

// The destination needs maxLength + 1 bytes: "level" with a limit of 3 writes 'l', 'e', 'v' and
// the ending zero.
void AudioEffect::copyString(char* destination, const char* source, VstInt32 maxLength)
{
    VstInt32 i = 0;
    for (; i < maxLength && source[i] != 0; ++i)
        destination[i] = source[i];
    destination[i] = 0;
}

// For example, -12.75 with a limit of 5 gives "-12.7". As in copyString, the buffer needs one byte
// beyond the limit.
void AudioEffect::float2string(float value, char* text, VstInt32 maxLength)
{
    if (value != value) { // not a number: nothing sensible to show
        copyString(text, "nan", maxLength);
        return;
    }
    char digits[40];
    int n = 0;
    double v = value;
    if (v < 0) {
        digits[n++] = '-';
        v = -v;
    }
    // Tested before the cast, so the integer part fits even a 32-bit unsigned long and has at most
    // nine digits. Infinity ends here too.
    if (v >= 1e9) {
        copyString(text, value < 0 ? "-huge" : "huge", maxLength);
        return;
    }
    // Integer digits, most significant first.
    unsigned long integer = static_cast<unsigned long>(v);
    double fraction = v - static_cast<double>(integer);
    char reversed[16];
    int r = 0;
    // Runs at least once, so that 0.5 gets its leading "0".
    do {
        reversed[r++] = static_cast<char>('0' + integer % 10);
        integer /= 10;
    } while (integer != 0);
    while (r > 0)
        digits[n++] = reversed[--r];
    digits[n++] = '.';
    // Fraction digits up to the length limit, cut rather than rounded.
    while (n < maxLength && n < 32) {
        fraction *= 10.0;
        int digit = static_cast<int>(fraction);
        // Keeps the character a digit should the multiplication round up to 10.
        if (digit > 9)
            digit = 9;
        digits[n++] = static_cast<char>('0' + digit);
        fraction -= digit;
    }
    digits[n] = 0;
    copyString(text, digits, maxLength);
}

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    (void)opt;
    switch (opcode) {
    case effOpen:
        open();
        return 0;
    case effClose:
        close();
        return 0;
    case effSetProgram:
        if (value < numPrograms)
            setProgram(static_cast<VstInt32>(value));
        return 0;
    case effGetProgram:
        return getProgram();
    case effSetProgramName:
        if (ptr)
            setProgramName(static_cast<char*>(ptr));
        return 0;
    case effGetProgramName:
        // The default getters write a zero byte straight through the pointer, so a null one must
        // stop here.
        if (ptr)
            getProgramName(static_cast<char*>(ptr));
        return 0;
    case effGetParamLabel:
        if (ptr)
            getParameterLabel(index, static_cast<char*>(ptr));
        return 0;
    case effGetParamDisplay:
        if (ptr)
            getParameterDisplay(index, static_cast<char*>(ptr));
        return 0;
    case effGetParamName:
        if (ptr)
            getParameterName(index, static_cast<char*>(ptr));
        return 0;
    case effSetSampleRate:
        setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        setBlockSize(static_cast<VstInt32>(value));
        return 0;
    case effMainsChanged:
        if (value == 0)
            suspend();
        else
            resume();
        return 0;
    case effEditGetRect:
        if (editor && ptr)
            return editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
        return 0;
    case effEditOpen:
        return editor ? (editor->open(ptr) ? 1 : 0) : 0;
    case effEditClose:
        if (editor)
            editor->close();
        return 0;
    case effEditIdle:
        if (editor)
            editor->idle();
        return 0;
    case effGetChunk:
        // A non-zero index asks for a single program instead of the whole bank; the result is the
        // chunk's size in bytes.
        return ptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
    case effSetChunk:
        return setChunk(ptr, static_cast<VstInt32>(value), index != 0);
    default:
        return 0;
    }
}
