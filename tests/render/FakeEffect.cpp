// A stand-in plug-in for zv-render's tests. It copies its inputs to its outputs unchanged and
// writes every request a host makes of it to the file named by ZV_FAKE_LOG, one line each, so a
// test sees what the renderer sends, in which order, and where each MIDI event lands. A request
// that breaks the host's side of the contract is logged as a line starting with "ERROR".
#include "AEffect.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const char* const programNames[2] = {"First", "Second"};
const char* const parameterNames[2] = {"Alpha", "Beta"};

// One instance lives from VSTPluginMain to effClose. The AEffect the host holds is a member of it,
// so the host's pointer ends with this object.
struct FakeEffect {
    AEffect effect;
    std::FILE* log = nullptr;
    long long frame = 0; // frames processed since the last resume
    long long calls = 0;
    int largestCall = 0;
    // Stays 0 until effSetBlockSize, so a block processed before that call is logged as an ERROR
    // whatever its length.
    int maxBlock = 0;
    bool resumed = false;
    int program = 0;
    float parameters[2] = {0.5f, 0.5f};
    // Copies of the events received since the last processReplacing, in order of arrival; that
    // call logs and clears them.
    std::vector<VstMidiEvent> pending;
};

FakeEffect* fakeOf(AEffect* effect)
{
    return static_cast<FakeEffect*>(effect->object);
}

// Every argument travels as long long, so a format may hold only %lld, at most four of them;
// printf ignores the arguments a format does not use. The flush after each line keeps what was
// logged even if the process dies later. Without a log this does nothing.
void note(FakeEffect* fake, const char* format, long long a = 0, long long b = 0, long long c = 0, long long d = 0)
{
    if (fake->log == nullptr)
        return;
    std::fprintf(fake->log, format, a, b, c, d);
    std::fputc('\n', fake->log);
    std::fflush(fake->log);
}

VstIntPtr VSTCALLBACK dispatch(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    FakeEffect* fake = fakeOf(effect);
    switch (opcode) {
    case effOpen:
        note(fake, "open");
        return 0;
    case effClose:
        note(fake, "close");
        // The "close" line has to be written before the file is closed, and the delete comes last
        // because it also frees the AEffect the host passed in.
        if (fake->log != nullptr)
            std::fclose(fake->log);
        delete fake;
        return 1;
    case effSetSampleRate:
        note(fake, "samplerate %lld", static_cast<long long>(opt));
        if (fake->resumed)
            note(fake, "ERROR sample rate changed while resumed");
        return 0;
    case effSetBlockSize:
        note(fake, "blocksize %lld", static_cast<long long>(value));
        fake->maxBlock = static_cast<int>(value);
        return 0;
    case effMainsChanged:
        // The totals are logged only on the step from resumed to suspended, and before they are
        // cleared below. Blocks of 512, 512 and 76 frames give "processed 1100 frames in 3 calls,
        // the largest 512".
        if (value == 0 && fake->resumed)
            note(fake, "processed %lld frames in %lld calls, the largest %lld", fake->frame, fake->calls,
                 fake->largestCall);
        note(fake, "mains %lld", static_cast<long long>(value));
        fake->resumed = value != 0;
        fake->frame = fake->calls = fake->largestCall = 0;
        return 0;
    case effSetProgram:
        note(fake, "program %lld", static_cast<long long>(value));
        // A number out of range is still logged above, but the current program stays, so
        // programNames is never indexed outside its two entries.
        if (value >= 0 && value < 2)
            fake->program = static_cast<int>(value);
        return 0;
    case effGetProgram:
        return fake->program;
    case effGetProgramName:
        std::strcpy(static_cast<char*>(ptr), programNames[fake->program]);
        return 0;
    case effGetProgramNameIndexed:
        if (index < 0 || index >= 2)
            return 0;
        std::strcpy(static_cast<char*>(ptr), programNames[index]);
        return 1;
    case effGetParamName:
        if (index >= 0 && index < 2)
            std::strcpy(static_cast<char*>(ptr), parameterNames[index]);
        return 0;
    case effProcessEvents: {
        const VstEvents* events = static_cast<const VstEvents*>(ptr);
        for (VstInt32 i = 0; i < events->numEvents; ++i) {
            const VstEvent* event = events->events[i];
            // Type and size are checked before the cast below, which reads a whole VstMidiEvent. A
            // mismatch is logged and skipped; the events after it are still taken.
            if (event->type != kVstMidiType || event->byteSize != static_cast<VstInt32>(sizeof(VstMidiEvent))) {
                note(fake, "ERROR event of type %lld and size %lld", event->type, event->byteSize);
                continue;
            }
            fake->pending.push_back(*reinterpret_cast<const VstMidiEvent*>(event));
        }
        return 1;
    }
    case effStartProcess:
        note(fake, "start");
        return 0;
    case effStopProcess:
        note(fake, "stop");
        return 0;
    // Other opcodes answer 0 and leave no line in the log.
    default:
        return 0;
    }
}

void VSTCALLBACK setParameter(AEffect* effect, VstInt32 index, float value)
{
    FakeEffect* fake = fakeOf(effect);
    // In thousandths, so the log needs no float formatting.
    note(fake, "parameter %lld = %lld/1000", index, static_cast<long long>(value * 1000.0f + 0.5f));
    if (index >= 0 && index < 2)
        fake->parameters[index] = value;
}

float VSTCALLBACK getParameter(AEffect* effect, VstInt32 index)
{
    return index >= 0 && index < 2 ? fakeOf(effect)->parameters[index] : 0.0f;
}

// A broken rule is logged and the block is processed all the same, so one run can show several
// errors.
void VSTCALLBACK processReplacing(AEffect* effect, float** inputs, float** outputs, VstInt32 frames)
{
    FakeEffect* fake = fakeOf(effect);
    if (!fake->resumed)
        note(fake, "ERROR process while suspended");
    if (frames < 1 || frames > fake->maxBlock)
        note(fake, "ERROR a block of %lld frames, the block size is %lld", frames, fake->maxBlock);
    for (int i = 0; i < 2; ++i)
        for (int o = 0; o < 2; ++o)
            if (inputs[i] == outputs[o])
                note(fake, "ERROR input %lld is output %lld", i, o);
    for (const VstMidiEvent& event : fake->pending) {
        if (event.deltaFrames < 0 || event.deltaFrames >= frames)
            note(fake, "ERROR event offset %lld outside a block of %lld", event.deltaFrames, frames);
        // The first number is the position since the last resume: with 1024 frames done, an offset
        // of 10 is logged as "frame 1034 delta 10". This needs fake->frame to be advanced only
        // after the loop.
        note(fake, "event %lld=%lld frame %lld delta %lld", static_cast<unsigned char>(event.midiData[1]),
             static_cast<unsigned char>(event.midiData[2]), fake->frame + event.deltaFrames, event.deltaFrames);
        // Where char is signed, the byte 0xB0 would compare as -80 without the cast.
        if (static_cast<unsigned char>(event.midiData[0]) != 0xB0)
            note(fake, "ERROR status byte %lld", static_cast<unsigned char>(event.midiData[0]));
    }
    fake->pending.clear();
    for (int c = 0; c < 2; ++c)
        std::memcpy(outputs[c], inputs[c], static_cast<std::size_t>(frames) * sizeof(float));
    fake->frame += frames;
    fake->calls += 1;
    if (frames > fake->largestCall)
        fake->largestCall = frames;
}

} // namespace

// C linkage and default visibility keep the symbol under its plain name, so a host can look it up
// in the library.
extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host)
{
    if (host == nullptr)
        return nullptr;
    FakeEffect* fake = new FakeEffect();
    // With the variable unset or the file not opened, log stays null and note writes nothing. Mode
    // "w" empties the file for each new instance.
    if (const char* path = std::getenv("ZV_FAKE_LOG"))
        fake->log = std::fopen(path, "w");
    AEffect& e = fake->effect;
    std::memset(&e, 0, sizeof(e));
    e.magic = kEffectMagic;
    e.dispatcher = dispatch;
    e.setParameter = setParameter;
    e.getParameter = getParameter;
    e.processReplacing = processReplacing;
    e.numPrograms = 2;
    e.numParams = 2;
    e.numInputs = 2;
    e.numOutputs = 2;
    e.flags = effFlagsCanReplacing;
    // fakeOf reads this pointer back in every callback, so it must be set before the host gets the
    // effect.
    e.object = fake;
    e.uniqueID = fourCharCode("ZvFk");
    e.version = 1;
    return &e;
}
