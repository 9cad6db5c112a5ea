// Audio, parameter events and MIDI through CLAP, held sample for sample against the VST 2.4
// binary given the same input, settings and events at the same frames.
#include "AllocationCounter.h"
#include "ClapFixture.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

namespace {

constexpr double kRate = 48000.0;
constexpr std::uint32_t kBlock = 512;
constexpr int kBlocks = 24;

// A hummed glide on the left, the same a fifth up and softer on the right.
std::vector<float> voice(int frames, double hz, float amplitude)
{
    std::vector<float> x(static_cast<std::size_t>(frames));
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
        double f = hz * (1.0 + 0.3 * i / frames);
        phase += 2.0 * 3.14159265358979323846 * f / kRate;
        double s = std::sin(phase) + 0.5 * std::sin(2 * phase + 1) + 0.25 * std::sin(3 * phase + 2);
        x[static_cast<std::size_t>(i)] = amplitude * static_cast<float>(s / 1.75);
    }
    return x;
}

struct Stereo {
    std::vector<float> left, right;
    explicit Stereo(std::size_t n = 0) : left(n), right(n) {}
    bool operator==(const Stereo& other) const { return left == other.left && right == other.right; }
};

Stereo input()
{
    Stereo in;
    in.left = voice(kBlocks * static_cast<int>(kBlock), 180.0, 0.5f);
    in.right = voice(kBlocks * static_cast<int>(kBlock), 270.0, 0.3f);
    return in;
}

// Frames of output that differ; 0 when equal.
std::size_t differences(const Stereo& a, const Stereo& b)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.left.size() && i < b.left.size(); ++i)
        n += (a.left[i] != b.left[i] || a.right[i] != b.right[i]) ? 1 : 0;
    return n + (a.left.size() > b.left.size() ? a.left.size() - b.left.size() : b.left.size() - a.left.size());
}

// One batch of MIDI events as the VST 2.4 host hands it over.
struct VstBatch {
    VstInt32 numEvents = 0;
    VstIntPtr reserved = 0;
    VstEvent* events[8] = {};
    VstMidiEvent midi[8] = {};

    void add(VstInt32 frame, unsigned char status, unsigned char data1, unsigned char data2)
    {
        VstMidiEvent& e = midi[numEvents];
        e.type = kVstMidiType;
        e.byteSize = sizeof(VstMidiEvent);
        e.deltaFrames = frame;
        e.midiData[0] = static_cast<char>(status);
        e.midiData[1] = static_cast<char>(data1);
        e.midiData[2] = static_cast<char>(data2);
        events[numEvents++] = reinterpret_cast<VstEvent*>(&e);
    }
};

} // namespace

class ClapAudio : public ClapFixture {
protected:
    void SetUp() override
    {
        ClapFixture::SetUp();
        ASSERT_TRUE(clap.activate(kRate, kBlock));
        vst.dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(kRate));
        vst.dispatch(effSetBlockSize, 0, kBlock);
        vst.dispatch(effMainsChanged, 0, 1);
    }

    // The whole input through CLAP, with the events of each block from events(block).
    Stereo runClap(const Stereo& in, const std::function<void(int, ClapEventList&)>& events = nullptr,
                   ClapEventList* sent = nullptr, bool inPlace = false, ClapHost* host = nullptr)
    {
        ClapHost& h = host ? *host : clap;
        Stereo out(in.left.size());
        if (inPlace)
            out = in;
        for (int b = 0; b < kBlocks; ++b) {
            std::size_t at = static_cast<std::size_t>(b) * kBlock;
            ClapEventList list;
            if (events)
                events(b, list);
            float* inL = const_cast<float*>(inPlace ? out.left.data() + at : in.left.data() + at);
            float* inR = const_cast<float*>(inPlace ? out.right.data() + at : in.right.data() + at);
            EXPECT_EQ(h.process(inL, inR, out.left.data() + at, out.right.data() + at, kBlock, &list, sent),
                      CLAP_PROCESS_CONTINUE);
        }
        return out;
    }

    // The same through the VST 2.4 binary; before(block) may set parameters between pieces or
    // deliver events, and says where to cut the block.
    Stereo runVst(const Stereo& in, const std::function<std::vector<std::uint32_t>(int)>& cuts = nullptr,
                  const std::function<void(int, std::uint32_t)>& at = nullptr)
    {
        Stereo out(in.left.size());
        for (int b = 0; b < kBlocks; ++b) {
            std::size_t start = static_cast<std::size_t>(b) * kBlock;
            std::vector<std::uint32_t> pieces = cuts ? cuts(b) : std::vector<std::uint32_t>();
            pieces.push_back(kBlock);
            std::uint32_t done = 0;
            if (at)
                at(b, 0);
            for (std::uint32_t cut : pieces) {
                if (cut > done) {
                    float* inputs[2] = {const_cast<float*>(in.left.data() + start + done),
                                        const_cast<float*>(in.right.data() + start + done)};
                    float* outputs[2] = {out.left.data() + start + done, out.right.data() + start + done};
                    vst.process(inputs, outputs, static_cast<VstInt32>(cut - done));
                    done = cut;
                }
                if (at && cut < kBlock)
                    at(b, cut);
            }
        }
        return out;
    }
};

TEST_F(ClapAudio, OutputEqualsTheVstBinarysForTheSameInput)
{
    Stereo in = input();
    Stereo fromClap = runClap(in);
    Stereo fromVst = runVst(in);
    EXPECT_EQ(differences(fromClap, fromVst), 0u);
    // Not silence: the tone is there.
    double energy = 0;
    for (float s : fromClap.left)
        energy += s * s;
    EXPECT_GT(energy, 1.0);
}

TEST_F(ClapAudio, InPlaceBuffersGiveTheSameOutput)
{
    Stereo in = input();
    EXPECT_EQ(differences(runClap(in, nullptr, nullptr, true), runVst(in)), 0u);
}

TEST_F(ClapAudio, ParameterEventsTakeEffectAtTheirFrame)
{
    Stereo in = input();
    // Block 3: Mix at frame 100, Color and Vol together at 333; block 9: Mix at its last frame.
    auto clapEvents = [](int b, ClapEventList& list) {
        if (b == 3) {
            list.paramValue(100, 6, 0.3);
            list.paramValue(333, 5, 0.8);
            list.paramValue(333, 0, 0.7);
        }
        if (b == 9)
            list.paramValue(kBlock - 1, 6, 0.9);
    };
    Stereo fromClap = runClap(in, clapEvents);
    Stereo fromVst = runVst(
        in,
        [](int b) {
            return b == 3   ? std::vector<std::uint32_t>{100, 333}
                   : b == 9 ? std::vector<std::uint32_t>{kBlock - 1}
                            : std::vector<std::uint32_t>();
        },
        [this](int b, std::uint32_t cut) {
            if (b == 3 && cut == 100)
                vst.setParameter(6, 0.3f);
            if (b == 3 && cut == 333) {
                vst.setParameter(5, 0.8f);
                vst.setParameter(0, 0.7f);
            }
            if (b == 9 && cut == kBlock - 1)
                vst.setParameter(6, 0.9f);
        });
    EXPECT_EQ(differences(fromClap, fromVst), 0u);

    // The same events a block later would have been heard: they mattered where they were.
    ClapHost late;
    ASSERT_NE(late.open(*clapLibrary), nullptr);
    ASSERT_TRUE(late.activate(kRate, kBlock));
    Stereo shifted = runClap(
        in, [&](int b, ClapEventList& list) { clapEvents(b - 1, list); }, nullptr, false, &late);
    EXPECT_GT(differences(shifted, fromClap), 0u);
    EXPECT_DOUBLE_EQ(clapValue(6), static_cast<double>(0.9f));
}

TEST_F(ClapAudio, MidiControllersReachThePluginsMidiPathAtTheirFrame)
{
    Stereo in = input();
    ClapEventList sent;
    Stereo fromClap = runClap(
        in,
        [](int b, ClapEventList& list) {
            if (b == 4) {
                list.midi(200, 0xB0, 7, 100);  // volume
                list.midi(400, 0xB0, 19, 30);  // Sens, Color and Mix together
                list.midi(450, 0x90, 60, 100); // a note: no effect
            }
        },
        &sent);
    Stereo fromVst = runVst(in, nullptr, [this](int b, std::uint32_t cut) {
        if (b == 4 && cut == 0) {
            VstBatch batch;
            batch.add(200, 0xB0, 7, 100);
            batch.add(400, 0xB0, 19, 30);
            batch.add(450, 0x90, 60, 100);
            vst.dispatch(effProcessEvents, 0, 0, &batch);
        }
    });
    EXPECT_EQ(differences(fromClap, fromVst), 0u);

    // The moves go back to the host as the VST 2.4 binary reports them to its host: same
    // parameters, same values, in the same order.
    std::vector<HostCall> automated = vst.callsOf(audioMasterAutomate);
    std::vector<const clap_event_header*> values = sent.ofType(CLAP_EVENT_PARAM_VALUE);
    ASSERT_EQ(values.size(), automated.size());
    ASSERT_EQ(values.size(), 4u);
    std::uint32_t lastTime = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const clap_event_param_value* v = reinterpret_cast<const clap_event_param_value*>(values[i]);
        EXPECT_EQ(v->param_id, static_cast<clap_id>(automated[i].index));
        EXPECT_EQ(v->value, static_cast<double>(automated[i].opt));
        EXPECT_GE(v->header.time, lastTime);
        EXPECT_LT(v->header.time, kBlock);
        lastTime = v->header.time;
    }
    EXPECT_DOUBLE_EQ(clapValue(0), static_cast<double>(vst.getParameter(0)));
    EXPECT_DOUBLE_EQ(clapValue(4), static_cast<double>(vst.getParameter(4)));
}

TEST_F(ClapAudio, InstancesInARowAndAtOnceGiveTheSameOutput)
{
    Stereo in = input();
    Stereo expected = runVst(in);
    clap.close();
    for (int i = 0; i < 8; ++i) {
        ClapHost h;
        ASSERT_NE(h.open(*clapLibrary), nullptr);
        ASSERT_TRUE(h.activate(kRate, kBlock));
        EXPECT_EQ(differences(runClap(in, nullptr, nullptr, false, &h), expected), 0u) << "instance " << i;
    }
    constexpr int kAtOnce = 4;
    std::unique_ptr<ClapHost> hosts[kAtOnce];
    Stereo outputs[kAtOnce];
    for (auto& h : hosts) {
        h.reset(new ClapHost);
        ASSERT_NE(h->open(*clapLibrary), nullptr);
        ASSERT_TRUE(h->activate(kRate, kBlock));
    }
    std::vector<std::thread> threads;
    for (int i = 0; i < kAtOnce; ++i)
        threads.emplace_back([&, i] { outputs[i] = runClap(in, nullptr, nullptr, false, hosts[i].get()); });
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < kAtOnce; ++i)
        EXPECT_EQ(differences(outputs[i], expected), 0u) << "instance " << i << " of " << kAtOnce;
}

#if !defined(_WIN32) // a Windows DLL allocates from its own heap, out of the counter's sight
// The audio path allocates nothing: blocks with parameter events, MIDI controllers and edits
// handed back to the host, counted on the audio thread through operator new.
TEST_F(ClapAudio, ProcessingAllocatesNothing)
{
    // An output list of fixed size, so that the host itself allocates nothing while counting.
    struct FixedOutput {
        clap_output_events list;
        int count = 0;
    } out;
    out.list.ctx = &out;
    out.list.try_push = [](const clap_output_events* list, const clap_event_header*) {
        ++static_cast<FixedOutput*>(list->ctx)->count;
        return true;
    };
    ClapEventList events;
    events.paramValue(10, 6, 0.4);
    events.midi(100, 0xB0, 7, 90);
    events.midi(200, 0xB0, 19, 64);
    events.paramValue(300, 2, 3.0);
    Stereo in = input();
    Stereo result(kBlock);
    float* inputs[2] = {in.left.data(), in.right.data()};
    float* outputs[2] = {result.left.data(), result.right.data()};
    clap_audio_buffer inBuffer = {inputs, nullptr, 2, 0, 0};
    clap_audio_buffer outBuffer = {outputs, nullptr, 2, 0, 0};
    clap_process p = {-1, kBlock, nullptr, &inBuffer, &outBuffer, 1, 1, events.input(), &out.list};
    long allocations = -1;
    clap.onAudioThread([&] {
        plugin->process(plugin, &p); // the first block may set up what the thread needs
        long before = AllocationCounter::allocationsOnThisThread();
        for (int b = 0; b < 16; ++b)
            plugin->process(plugin, &p);
        allocations = AllocationCounter::allocationsOnThisThread() - before;
    });
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(out.count, 17 * 4); // Vol, then Sens, Color and Mix, every block
}
#endif

// What a careless host sends changes nothing it should not and breaks nothing.
TEST_F(ClapAudio, MalformedEventsAreIgnored)
{
    double before[7];
    for (clap_id id = 0; id < 7; ++id)
        before[id] = clapValue(id);
    ClapEventList events;
    events.paramValue(5, 99, 0.5);                                     // no such parameter
    events.paramValue(6, 4, std::numeric_limits<double>::quiet_NaN()); // not a number
    events.paramValue(7, 5, std::numeric_limits<double>::infinity());
    clap_event_param_value shortEvent;
    std::memset(&shortEvent, 0, sizeof(shortEvent));
    shortEvent.header = {sizeof(clap_event_header), 8, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    shortEvent.param_id = 6;
    shortEvent.value = 0.1;
    events.add(shortEvent.header); // too short to hold a value
    clap_event_param_value foreign = shortEvent;
    foreign.header = {sizeof(foreign), 9, 7, CLAP_EVENT_PARAM_VALUE, 0}; // another event space
    events.add(foreign.header);
    events.midi(kBlock + 1000, 0xB0, 7, 127); // beyond the block: taken at its end
    events.paramValue(kBlock + 50, 0, 0.25);  // likewise
    events.paramValue(10, 2, 17.0);           // beyond the steps: the last step
    Stereo in = input();
    Stereo out(kBlock);
    EXPECT_EQ(clap.process(in.left.data(), in.right.data(), out.left.data(), out.right.data(), kBlock, &events),
              CLAP_PROCESS_CONTINUE);
    for (std::size_t i = 0; i < kBlock; ++i)
        ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i])) << i;
    for (clap_id id : {4u, 5u, 6u})
        EXPECT_EQ(clapValue(id), before[id]) << id;
    EXPECT_EQ(clapValue(0), 0.25);
    EXPECT_EQ(clapValue(2), 4.0);
    // A block longer than the host said it would send is refused, not overrun.
    std::vector<float> big(2 * kBlock);
    EXPECT_EQ(clap.process(big.data(), big.data(), big.data(), big.data(), 2 * kBlock), CLAP_PROCESS_ERROR);
}
