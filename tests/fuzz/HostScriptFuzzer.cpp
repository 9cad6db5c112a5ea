// A whole host session on one instance: the bytes are a script of host actions (dispatcher
// requests with sensible pointers, parameter changes, suspends and blocks of 0..8192 frames, or a
// negative count, with any samples). Nothing crashes, every text the plug-in writes ends inside
// the host's buffer, every parameter stays within 0..1, and every output frame is a number within
// +-1.0 once a whole analysis window of finite input lies before it. The work of one input is
// bounded: about five analyses' worth of audio (some 1,100 frames at 44.1 kHz, fewer where a low
// rate makes the detector analyse often). The detector's history holds a pitch from the third
// loud analysis on, so one input still takes a voice from silence to a steady tone and on; longer
// runs of audio only repeated those states, and took most of an input's time. Most blocks are
// short, as hosts send them, so that a script interleaves many of them with its other requests.
// Each input finds the instance as a new one (FuzzKeptInstance.h).
#include "FuzzBlock.h"
#include "FuzzEventBatch.h"
#include "FuzzKeptInstance.h"
#include "FuzzPlugin.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr long kMaxFrames = 8192;
// Frames, plus an eighth of the samples analysed: an analysis every hop frames reads the whole
// window, and one analysed sample costs about an eighth of a frame's work (at 1 Hz every frame
// is analysed, so ten frames are the limit there).
constexpr double kMaxWork = 2.5e3;
// Each open makes a new frame, whose next idle draws all of it (half a millisecond under the
// sanitizers): the first open, and a second one over the open editor or after a close, reach
// every path of the open; more of them only repeat those.
constexpr int kMaxOpens = 2;
constexpr int kMaxIdles = 8;

// The engine's rate for a requested one: non-finite requests change nothing, the rest is kept
// within 1 Hz..1 MHz.
int engineRate(float requested, int current)
{
    if (!std::isfinite(requested))
        return current;
    float clamped = requested < 1.0f ? 1.0f : requested > 1e6f ? 1e6f : requested;
    return static_cast<int>(std::lround(clamped));
}

class Session {
public:
    // digest: null, or where every answer, text and output sample of the session is summed up.
    Session(FuzzInput& in, FuzzPlugin& p, std::uint64_t* digest) : in(in), p(p), digest(digest) {}

    void run()
    {
        while (!in.empty() && frames < kMaxFrames && work < kMaxWork)
            step();
        checkParameters("the session");
    }

private:
    void step()
    {
        switch (in.u8() % 26) {
        case 0:
            setProgram();
            break;
        case 1:
            setProgramName();
            break;
        case 2:
            getProgramName();
            break;
        case 3:
            getParameterText();
            break;
        case 4:
            setSampleRate();
            break;
        case 5:
            simple("effSetBlockSize", effSetBlockSize, in.flag() ? in.i32() : 1 << (in.u8() % 16));
            break;
        case 6:
            simple("effMainsChanged", effMainsChanged, in.u8() % 2);
            break;
        case 7:
            getChunk();
            break;
        case 8:
            setChunk();
            break;
        case 9:
            canDo();
            break;
        case 10:
            processEvents();
            break;
        case 11:
            editGetRect();
            break;
        case 12:
            if (opens++ < kMaxOpens)
                simple("effEditOpen", effEditOpen, 0); // no parent: the editor lives in memory only
            break;
        case 13:
            if (idles++ < kMaxIdles)
                simple("effEditIdle", effEditIdle, 0);
            break;
        case 14:
            simple("effEditClose", effEditClose, 0);
            break;
        case 15:
            simple("effSetEditKnobMode", effSetEditKnobMode, in.flag() ? in.i32() : in.u8() % 3);
            break;
        case 16:
        case 17:
            setParameter();
            break;
        case 18:
            getProgramNameIndexed();
            break;
        case 19:
            query();
            break;
        default:
            block();
            break;
        }
    }

    void simple(const char* name, VstInt32 opcode, VstIntPtr value)
    {
        ZV_FUZZ_TRACE("%s %ld", name, static_cast<long>(value));
        call(opcode, 0, value);
    }

    void setProgram()
    {
        static const VstIntPtr values[] = {
            -1, 16, 17, 0x7fffffff, -0x7fffffff - 1, VstIntPtr(1) << 40, -(VstIntPtr(1) << 40) + 3};
        unsigned choice = in.u8() % 24;
        VstIntPtr value = choice < 16 ? static_cast<VstIntPtr>(choice) : choice < 23 ? values[choice - 16] : in.i32();
        ZV_FUZZ_TRACE("effSetProgram %ld", static_cast<long>(value));
        call(effSetProgram, 0, value);
        long now = static_cast<long>(call(effGetProgram));
        ZV_FUZZ_CHECK(now >= 0 && now < kProgramCount, "program %ld in force", now);
        checkParameters("setProgram");
    }

    void setProgramName()
    {
        std::string name = in.text(40);
        std::vector<char> buffer(name.begin(), name.end());
        buffer.push_back(0);
        ZV_FUZZ_TRACE("effSetProgramName \"%s\"", buffer.data());
        call(effSetProgramName, 0, 0, buffer.data());
    }

    // A text the plug-in writes into a buffer of exactly the size the interface gives it.
    void checkText(std::vector<char>& buffer, const char* what)
    {
        ZV_FUZZ_CHECK(std::memchr(buffer.data(), 0, buffer.size()) != nullptr, "%s has no end within %zu bytes", what,
                      buffer.size());
        note(buffer.data(), buffer.size());
    }

    void getProgramName()
    {
        std::vector<char> buffer(kVstMaxProgNameLen, '\x7f');
        ZV_FUZZ_TRACE("effGetProgramName");
        call(effGetProgramName, 0, 0, buffer.data());
        checkText(buffer, "the program name");
    }

    void getProgramNameIndexed()
    {
        std::vector<char> buffer(kVstMaxProgNameLen, '\x7f');
        VstInt32 index = in.flag() ? in.i32() : static_cast<VstInt32>(in.u8() % 20) - 2;
        ZV_FUZZ_TRACE("effGetProgramNameIndexed %d", index);
        if (call(effGetProgramNameIndexed, index, in.i32(), buffer.data()) != 0)
            checkText(buffer, "an indexed program name");
    }

    // The other requests a host makes, each with a record or text buffer of the interface's size.
    void query()
    {
        static const VstInt32 opcodes[] = {
            effGetEffectName,      effGetVendorString,       effGetProductString,        effGetVendorVersion,
            effGetInputProperties, effGetOutputProperties,   effGetPlugCategory,         effGetVstVersion,
            effGetMidiProgramName, effGetCurrentMidiProgram, effGetMidiProgramCategory,  effHasMidiProgramsChanged,
            effGetMidiKeyName,     effBeginSetProgram,       effEndSetProgram,           effStartProcess,
            effStopProcess,        effCanBeAutomated,        effString2Parameter,        effEditKeyDown,
            effEditKeyUp,          effGetTailSize,           effGetNumMidiInputChannels, effGetNumMidiOutputChannels};
        VstInt32 opcode = opcodes[in.u8() % (sizeof(opcodes) / sizeof(opcodes[0]))];
        VstInt32 index = in.flag() ? in.i32() : static_cast<VstInt32>(in.u8() % 20) - 2;
        VstIntPtr value = in.flag() ? in.i32() : in.u8();
        ZV_FUZZ_TRACE("dispatcher %d index %d value %ld", opcode, index, static_cast<long>(value));
        switch (opcode) {
        case effGetEffectName:
        case effGetVendorString:
        case effGetProductString: {
            std::vector<char> text(opcode == effGetEffectName ? kVstMaxEffectNameLen : kVstMaxVendorStrLen, '\x7f');
            call(opcode, index, value, text.data());
            checkText(text, "a name");
            break;
        }
        case effGetInputProperties:
        case effGetOutputProperties: {
            std::vector<VstPinProperties> pin(1);
            if (call(opcode, index, value, pin.data()) != 0)
                ZV_FUZZ_CHECK(std::memchr(pin[0].label, 0, sizeof(pin[0].label)) != nullptr, "pin label has no end");
            note(pin.data(), sizeof(pin[0]));
            break;
        }
        case effGetMidiProgramName:
        case effGetCurrentMidiProgram: {
            std::vector<MidiProgramName> name(1);
            name[0].thisProgramIndex = in.flag() ? in.i32() : in.u8();
            if (call(opcode, index, value, name.data()) > 0)
                ZV_FUZZ_CHECK(std::memchr(name[0].name, 0, sizeof(name[0].name)) != nullptr, "program name has no end");
            note(name.data(), sizeof(name[0]));
            break;
        }
        case effGetMidiProgramCategory: {
            std::vector<MidiProgramCategory> category(1);
            call(opcode, index, value, category.data());
            note(category.data(), sizeof(category[0]));
            break;
        }
        case effGetMidiKeyName: {
            std::vector<MidiKeyName> key(1);
            key[0].thisKeyNumber = in.u8();
            call(opcode, index, value, key.data());
            note(key.data(), sizeof(key[0]));
            break;
        }
        case effString2Parameter: {
            std::string text = in.text(16);
            std::vector<char> buffer(text.begin(), text.end());
            buffer.push_back(0);
            call(opcode, index, value, buffer.data());
            checkParameters("effString2Parameter");
            break;
        }
        default:
            call(opcode, index, value, nullptr, static_cast<float>(in.u8()));
            break;
        }
    }

    void getParameterText()
    {
        static const VstInt32 opcodes[] = {effGetParamDisplay, effGetParamName, effGetParamLabel};
        VstInt32 opcode = opcodes[in.u8() % 3];
        VstInt32 index = in.flag() ? in.i32() : static_cast<VstInt32>(in.u8() % 11) - 2;
        // Eight characters and the NUL.
        std::vector<char> buffer(kVstMaxParamStrLen + 1, '\x7f');
        ZV_FUZZ_TRACE("effGetParam%s %d",
                      opcode == effGetParamDisplay ? "Display"
                      : opcode == effGetParamName  ? "Name"
                                                   : "Label",
                      index);
        call(opcode, index, 0, buffer.data());
        checkText(buffer, "a parameter text");
    }

    void setSampleRate()
    {
        float rate = in.sampleRate();
        ZV_FUZZ_TRACE("effSetSampleRate %g", static_cast<double>(rate));
        call(effSetSampleRate, 0, 0, nullptr, rate);
        rateHz = engineRate(rate, rateHz);
    }

    void getChunk()
    {
        void* data = nullptr;
        bool isPreset = in.flag();
        ZV_FUZZ_TRACE("effGetChunk %s", isPreset ? "program" : "bank");
        VstIntPtr size = call(effGetChunk, isPreset ? 1 : 0, 0, &data);
        ZV_FUZZ_CHECK(data != nullptr && size > 0 && size <= kChunkSize, "chunk of %ld bytes at %p",
                      static_cast<long>(size), data);
        const char* bytes = static_cast<const char*>(data);
        lastChunk.assign(bytes, bytes + size);
        note(lastChunk.data(), lastChunk.size());
        lastChunkIsPreset = isPreset;
    }

    void setChunk()
    {
        unsigned source = in.u8() % 3;
        bool isPreset = in.flag();
        std::vector<char> chunk;
        const bool fromInput = source == 0 || lastChunk.empty();
        if (fromInput) {
            std::vector<std::uint8_t> bytes = in.bytes(in.u16() % 4096);
            chunk.assign(bytes.begin(), bytes.end());
        } else {
            chunk = lastChunk;
            isPreset = source == 1 ? lastChunkIsPreset : isPreset;
            if (source == 2 && !chunk.empty()) // one byte changed
                chunk[in.u16() % chunk.size()] = static_cast<char>(in.u8());
        }
        VstIntPtr size = static_cast<VstIntPtr>(chunk.size());
        if (in.u8() % 16 == 0)
            size = -size - 1; // a negative size with real bytes behind the pointer
        ZV_FUZZ_TRACE("effSetChunk %s of %ld bytes (%s)", isPreset ? "program" : "bank", static_cast<long>(size),
                      fromInput     ? "from the input"
                      : source == 1 ? "the last one"
                                    : "the last one, a byte changed");
        call(effSetChunk, isPreset ? 1 : 0, size, chunk.data());
        checkParameters("setChunk");
    }

    void canDo()
    {
        static const char* const questions[] = {"receiveVstEvents", "midiProgramNames", "receiveVstMidiEvent",
                                                "sendVstEvents",    "bypass",           ""};
        std::string question = in.flag() ? questions[in.u8() % 6] : in.text(32);
        std::vector<char> buffer(question.begin(), question.end());
        buffer.push_back(0);
        ZV_FUZZ_TRACE("effCanDo \"%s\"", buffer.data());
        VstIntPtr answer = call(effCanDo, 0, 0, buffer.data());
        ZV_FUZZ_CHECK(answer >= -1 && answer <= 1, "canDo(\"%s\") answered %ld", question.c_str(),
                      static_cast<long>(answer));
    }

    void processEvents()
    {
        batch.decode(in, in.u8() % 17);
        batch.trace();
        call(effProcessEvents, 0, 0, batch.events());
        checkParameters("processEvents");
    }

    void editGetRect()
    {
        ERect* rect = nullptr;
        ZV_FUZZ_TRACE("effEditGetRect");
        if (call(effEditGetRect, 0, 0, &rect) != 0) {
            ZV_FUZZ_CHECK(rect != nullptr && rect->right > rect->left && rect->bottom > rect->top,
                          "editor rectangle %p", static_cast<void*>(rect));
            note(rect, sizeof(*rect));
        }
    }

    void setParameter()
    {
        VstInt32 index = in.flag() ? static_cast<VstInt32>(in.u8() % 11) - 2 : in.i32();
        float value = in.anyFloat();
        ZV_FUZZ_TRACE("setParameter %d %g", index, static_cast<double>(value));
        p.effect->setParameter(p.effect, index, value);
        checkParameters("setParameter");
    }

    void block()
    {
        int claimed;
        switch (in.u8() % 8) {
        case 0:
            claimed = 0;
            break;
        case 1:
            claimed = -static_cast<int>(in.u16());
            break;
        case 2:
            claimed = static_cast<int>(in.u8() % 64);
            break;
        case 3:
            claimed = 1 << (in.u8() % 14);
            break; // powers of two up to 8192
        case 4:
            claimed = static_cast<int>(in.u16() % 8193);
            break;
        default:
            claimed = static_cast<int>(in.u16() % 1025);
            break;
        }
        // Keep the input's work bounded: a block past the budget is cut short.
        const int ring = rateHz <= 50000 ? 2048 : 4096;
        const long long hop = std::max(1LL, static_cast<long long>(rateHz) * 5 / 1000);
        const double perFrame = 1.0 + static_cast<double>(ring) / static_cast<double>(8 * hop);
        if (claimed > 0) {
            double room = (kMaxWork - work) / perFrame;
            if (room < claimed)
                claimed = static_cast<int>(room);
            if (claimed > kMaxFrames - frames)
                claimed = static_cast<int>(kMaxFrames - frames);
        }
        bool inPlace = in.u8() % 4 == 0;
        audio.fill(in, claimed);
        audio.render(p.effect, claimed, inPlace);
        ZV_FUZZ_TRACE("processReplacing %d frames%s at %d Hz, %zu finite frames before", claimed,
                      inPlace ? " in place" : "", rateHz, finiteRun);
        audio.trace("  block");
        if (digest != nullptr)
            audio.noteOutput([this](const void* data, std::size_t size) { note(data, size); });
        if (claimed > 0) {
            frames += claimed;
            work += perFrame * claimed;
            audio.checkAfterFiniteRun(&finiteRun, static_cast<std::size_t>(ring), "the session's block");
        }
    }

    // A request through the dispatcher; its answer goes into the digest.
    VstIntPtr call(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        VstIntPtr answer = p.dispatch(opcode, index, value, ptr, opt);
        note(&answer, sizeof(answer));
        return answer;
    }

    void checkParameters(const char* after)
    {
        p.checkParameters(after);
        if (digest == nullptr)
            return;
        for (int i = 0; i < p.effect->numParams; ++i) {
            float value = p.effect->getParameter(p.effect, i);
            note(&value, sizeof(value));
        }
    }

    // FNV-1a over the bytes.
    void note(const void* data, std::size_t size) { fuzzNote(digest, data, size); }

    FuzzInput& in;
    FuzzPlugin& p;
    std::uint64_t* digest;
    FuzzBlock audio;
    FuzzEventBatch batch;
    std::vector<char> lastChunk;
    bool lastChunkIsPreset = false;
    int rateHz = 44100;
    std::size_t finiteRun = 4096; // the fresh instance's window is all zeros
    long frames = 0;
    double work = 0.0;
    int idles = 0;
    int opens = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FuzzKeptInstance<FuzzPlugin> instance;
    instance.run(FuzzInput(data, size),
                 [](FuzzInput& in, FuzzPlugin& p, std::uint64_t* digest) { Session(in, p, digest).run(); });
    return 0;
}
