// The CLAP adapter with any host input: a saved state through streams of any step (any bytes,
// or the plug-in's own state cut short or changed), then blocks of 1..1024 frames (1..299 at
// 8 kHz, see blockLimit) of a sung tone whose event lists hold any events (parameter values of any id and value, MIDI bytes, notes,
// gestures, any time, size and event space, in any order), sometimes a flush between blocks.
// Every parameter stays within its range, the output is finite and within +-1.0, and the state
// the plug-in saves reads back as itself. The output events of a block lie within it, in the
// order of their times. (The audio itself is fuzzed through the VST 2.4 entry.) Each input finds
// the instance as a new one (FuzzKeptInstance.h).
#include "FuzzClapPlugin.h"
#include "FuzzKeptInstance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// The same number goes to activate() as the largest block, so the frames drawn later, 1 + u16 %
// 1024, stay within what the plug-in was promised.
constexpr std::uint32_t kMaxFrames = 1024;

// The work of a frame: the frame itself and an eighth of the samples of the analyses it brings,
// since the detector reads its whole window (2048 samples, 4096 above 50 kHz) every 5 ms.
double workPerFrame(double rate)
{
    const double ring = rate <= 50000.0 ? 2048.0 : 4096.0;
    const double hop = std::max(1.0, std::floor(rate * 5.0 / 1000.0));
    return 1.0 + ring / (8.0 * hop);
}

// The most frames of a block at a rate: as many as cost what 1024 frames cost at 44.1 kHz. At
// 8 kHz the detector analyses every 40 frames, and a block of 1024 frames there was three and a
// half times that work (an input of eight such blocks 200 analyses), for no path of the adapter
// that a shorter block misses: its event times, segments and flushes do not depend on the rate.
// At 44.1, 48 and 96 kHz every block keeps the frames its input asks for.
std::uint32_t blockLimit(double rate)
{
    const double frames = std::floor(kMaxFrames * workPerFrame(44100.0) / workPerFrame(rate));
    return frames >= kMaxFrames ? kMaxFrames : frames < 1.0 ? 1u : static_cast<std::uint32_t>(frames);
}

// The host's end of a stream, used for writing and for reading. step is the most one call moves
// and has to be at least 1; at is the read position, which save() leaves untouched.
struct Bytes {
    std::vector<unsigned char> data;
    std::size_t at = 0;
    std::size_t step = 1;
};

std::vector<unsigned char> save(ClapPlugin& plugin, std::size_t step)
{
    // Room for the plug-in's bank chunk, the state it writes, from the start: the bytes of each
    // write are copied in place (at = the bytes written so far).
    Bytes sink;
    sink.step = step;
    sink.data.resize(kChunkSize);
    clap_ostream stream = {&sink, [](const clap_ostream* s, const void* buffer, std::uint64_t size) -> std::int64_t {
                               Bytes* to = static_cast<Bytes*>(s->ctx);
                               std::size_t n = size < to->step ? static_cast<std::size_t>(size) : to->step;
                               if (to->at + n > to->data.size())
                                   to->data.resize(to->at + n);
                               std::memcpy(to->data.data() + to->at, buffer, n);
                               to->at += n;
                               return static_cast<std::int64_t>(n);
                           }};
    ZV_FUZZ_CHECK(plugin.saveState(&stream), "save failed");
    sink.data.resize(sink.at);
    return sink.data;
}

// Returns the plug-in's verdict, leaving it to the caller whether a refusal matters.
bool load(ClapPlugin& plugin, const std::vector<unsigned char>& bytes, std::size_t step)
{
    Bytes source;
    source.data = bytes;
    source.step = step;
    clap_istream stream = {&source, [](const clap_istream* s, void* buffer, std::uint64_t size) -> std::int64_t {
                               Bytes* from = static_cast<Bytes*>(s->ctx);
                               std::size_t left = from->data.size() - from->at;
                               std::size_t n = size < from->step ? static_cast<std::size_t>(size) : from->step;
                               // The smallest of the request, the step and what is left. Ten bytes
                               // with a step of 4 arrive as 4, 4 and 2, and then 0 marks the end
                               // of the stream.
                               n = n < left ? n : left;
                               if (n == 0)
                                   return 0;
                               std::memcpy(buffer, from->data.data() + from->at, n);
                               from->at += n;
                               return static_cast<std::int64_t>(n);
                           }};
    return plugin.loadState(&stream);
}

// Events as bytes of their own size, 8-byte aligned.
struct Events {
    // Each event lives in a vector of 64-bit words, which gives it the 8-byte alignment its
    // doubles need; a plain byte vector would not promise that by its type.
    std::vector<std::vector<std::uint64_t>> list;
    clap_input_events in;
    Events()
    {
        // The callbacks find the list through this pointer, so an Events object must stay where it
        // was built: a copy would still read the original's list.
        in.ctx = this;
        in.size = [](const clap_input_events* l) {
            return static_cast<std::uint32_t>(static_cast<const Events*>(l->ctx)->list.size());
        };
        in.get = [](const clap_input_events* l, std::uint32_t i) -> const clap_event_header* {
            const Events* self = static_cast<const Events*>(l->ctx);
            return i < self->list.size() ? reinterpret_cast<const clap_event_header*>(self->list[i].data()) : nullptr;
        };
    }
    // Replaces the list with 0..23 new events, fewer if the input runs out. The times are not
    // sorted, so the plug-in gets them in the order they were drawn.
    void decode(FuzzInput& input)
    {
        list.clear();
        unsigned count = input.u8() % 24;
        for (unsigned e = 0; e < count && !input.empty(); ++e) {
            clap_event_param_value event; // the largest kind: room for any of them
            std::memset(&event, 0, sizeof(event));
            std::uint8_t kind = input.u8();
            // The remainder covers types 0..12, from note on to MIDI 2.0 in CLAP's numbering.
            event.header.type = static_cast<std::uint16_t>(kind % 13);
            // Kinds 250..255 put the event in a foreign space, where its type number does not have
            // the core meaning: 250 % 13 = 3 looks like a note end but is not one.
            event.header.space_id = kind >= 250 ? kind : CLAP_CORE_EVENT_SPACE_ID;
            // Mostly 0..1023, which can still lie past the end of a shorter block; 16 of 256 draws
            // take any 32-bit time.
            event.header.time = input.u8() < 240 ? input.u16() % kMaxFrames : input.u32();
            std::uint32_t sizes[] = {sizeof(clap_event_header), sizeof(clap_event_midi), sizeof(clap_event_note),
                                     sizeof(clap_event_param_value)};
            // Usually the size that fits the type, otherwise one of four that may be too small or
            // too large for it. The storage holds the largest kind, so even a wrong size stays
            // within it.
            event.header.size = input.u8() < 230 ? (event.header.type == CLAP_EVENT_MIDI       ? sizeof(clap_event_midi)
                                                    : event.header.type <= CLAP_EVENT_NOTE_END ? sizeof(clap_event_note)
                                                                                               : sizeof(event))
                                                 : sizes[input.u8() % 4];
            if (event.header.type == CLAP_EVENT_MIDI) {
                clap_event_midi* midi = reinterpret_cast<clap_event_midi*>(&event);
                midi->data[0] = input.u8();
                midi->data[1] = input.u8();
                midi->data[2] = input.u8();
            } else if (event.header.type <= CLAP_EVENT_NOTE_END) {
                // The types up to CLAP_EVENT_NOTE_END share one structure, so one branch serves
                // them.
                clap_event_note* note = reinterpret_cast<clap_event_note*>(&event);
                note->key = static_cast<std::int16_t>(input.u16());
                note->channel = static_cast<std::int16_t>(input.u16());
                note->velocity = static_cast<double>(input.anyFloat());
            } else {
                event.param_id = input.u8() < 240 ? input.u8() % 8 : input.u32();
                event.value = input.u8() % 2 ? static_cast<double>(input.anyFloat()) * 13.0
                                             : static_cast<double>(input.anyFloat());
            }
            // Rounds up to whole words, so a size that is no multiple of 8 still fits: 57 bytes
            // would take 8 words.
            std::vector<std::uint64_t> copy((sizeof(event) + 7) / 8, 0);
            std::memcpy(copy.data(), &event, sizeof(event));
            list.push_back(copy);
        }
    }
};

// Output events as the adapter pushes them: each within the block and not before the one
// pushed ahead of it; their bytes go into the digest.
struct OutEvents {
    clap_output_events out;
    std::uint32_t frames = 0; // of the block being processed; 0 for a flush, whose events are at 0
    std::uint32_t lastTime = 0;
    std::uint64_t* digest = nullptr;
    explicit OutEvents(std::uint64_t* digest) : digest(digest)
    {
        out.ctx = this;
        out.try_push = [](const clap_output_events* list, const clap_event_header* event) {
            OutEvents* self = static_cast<OutEvents*>(list->ctx);
            ZV_FUZZ_CHECK(event != nullptr && event->size >= sizeof(clap_event_header)
                              && event->size <= sizeof(clap_event_param_value),
                          "output event of %u bytes", event ? event->size : 0u);
            ZV_FUZZ_CHECK(event->time < (self->frames > 0 ? self->frames : 1) && event->time >= self->lastTime,
                          "output event at frame %u after one at %u, in a block of %u frames", event->time,
                          self->lastTime, self->frames);
            self->lastTime = event->time;
            fuzzNote(self->digest, event, event->size);
            return true;
        };
    }
    void startBlock(std::uint32_t blockFrames)
    {
        frames = blockFrames;
        lastTime = 0;
    }
};

void checkParameters(ClapPlugin& plugin, const char* after, std::uint64_t* digest)
{
    for (std::uint32_t i = 0; i < plugin.paramCount(); ++i) {
        clap_param_info info;
        double value = -1.0;
        ZV_FUZZ_CHECK(plugin.paramInfo(i, &info) && plugin.paramValue(info.id, &value), "parameter %u", i);
        ZV_FUZZ_CHECK(std::isfinite(value) && value >= info.min_value && value <= info.max_value,
                      "parameter %u is %g after %s", i, value, after);
        fuzzNote(digest, &value, sizeof(value));
    }
}

void session(FuzzInput& input, FuzzClapPlugin& instance, std::uint64_t* digest)
{
    ClapPlugin& plugin = instance.adapter;

    // A state: any bytes, or the plug-in's own changed in one place or cut short.
    std::vector<unsigned char> own = save(plugin, 1 + input.u8() % 64);
    fuzzNote(digest, own.data(), own.size());
    std::vector<unsigned char> state;
    switch (input.u8() % 3) {
    case 0:
        for (std::size_t n = input.u16() % 4096; n > 0 && !input.empty(); --n)
            state.push_back(input.u8());
        break;
    case 1:
        state = own;
        state[input.u16() % state.size()] = input.u8();
        break;
    default:
        state.assign(own.begin(), own.begin() + static_cast<std::ptrdiff_t>(input.u16() % own.size()));
        break;
    }
    bool loaded = load(plugin, state, 1 + input.u8() % 200);
    fuzzNote(digest, &loaded, sizeof(loaded));
    checkParameters(plugin, "a state", digest);
    std::vector<unsigned char> saved = save(plugin, 1 + input.u8() % 64);
    fuzzNote(digest, saved.data(), saved.size());
    ZV_FUZZ_CHECK(load(plugin, saved, 4096), "its own state is refused");
    ZV_FUZZ_CHECK(save(plugin, 4096) == saved, "its own state reads back otherwise");

    double rates[] = {44100.0, 48000.0, 96000.0, 8000.0};
    const double rate = rates[input.u8() % 4];
    ZV_FUZZ_CHECK(plugin.activate(rate, 1, kMaxFrames), "activate failed");
    const std::uint32_t mostFrames = blockLimit(rate);
    plugin.startProcessing();
    Events events;
    OutEvents out(digest);
    std::vector<float> left(kMaxFrames), right(kMaxFrames), outLeft(kMaxFrames), outRight(kMaxFrames);
    int period = 40 + input.u16() % 500, phase = 0;
    for (int round = 0; round < 8 && (round == 0 || !input.empty()); ++round) {
        std::uint32_t frames = std::min<std::uint32_t>(1 + input.u16() % kMaxFrames, mostFrames);
        events.decode(input);
        if (input.u8() % 8 == 0) {
            out.startBlock(0);
            plugin.flush(&events.in, &out.out);
            events.list.clear();
        }
        float level = static_cast<float>(input.u8()) / 255.0f;
        for (std::uint32_t i = 0; i < frames; ++i, phase = (phase + 1) % period) {
            float x = static_cast<float>(phase) / static_cast<float>(period);
            left[i] = right[i] = level * (x < 0.1f ? 1.0f - 10.0f * x : -0.1f * std::sin(6.2831853f * x));
        }
        std::fill(outLeft.begin(), outLeft.begin() + frames, std::numeric_limits<float>::quiet_NaN());
        std::fill(outRight.begin(), outRight.begin() + frames, std::numeric_limits<float>::quiet_NaN());
        float* inputs[2] = {left.data(), right.data()};
        float* outputs[2] = {outLeft.data(), outRight.data()};
        clap_audio_buffer inBuffer = {inputs, nullptr, 2, 0, 0};
        clap_audio_buffer outBuffer = {outputs, nullptr, 2, 0, 0};
        clap_process p = {-1, frames, nullptr, &inBuffer, &outBuffer, 1, 1, &events.in, &out.out};
        out.startBlock(frames);
        ZV_FUZZ_CHECK(plugin.process(&p) == CLAP_PROCESS_CONTINUE, "block of %u frames refused", frames);
        for (std::uint32_t i = 0; i < frames; ++i)
            ZV_FUZZ_CHECK(std::isfinite(outLeft[i]) && std::isfinite(outRight[i]) && std::fabs(outLeft[i]) <= 1.0f
                              && std::fabs(outRight[i]) <= 1.0f,
                          "frame %u of %u is %g %g", i, frames, static_cast<double>(outLeft[i]),
                          static_cast<double>(outRight[i]));
        fuzzNote(digest, outLeft.data(), frames * sizeof(float));
        fuzzNote(digest, outRight.data(), frames * sizeof(float));
        checkParameters(plugin, "a CLAP block", digest);
    }
    plugin.stopProcessing();
    plugin.deactivate();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FuzzKeptInstance<FuzzClapPlugin> instance;
    instance.run(FuzzInput(data, size), session);
    return 0;
}
