// Audio through the VST 3 module, held against the VST 2.4 binary given the same input, settings
// and events: plain blocks, parameter changes at sample offsets, MIDI controllers arriving as
// proxy parameters, bypass, and many instances.
#include "Vst3Test.h"

#include "Vst3Ids.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace vst3;

namespace {

constexpr int kBlock = 512;

struct Stereo {
    explicit Stereo(int frames) : left(frames), right(frames) {}
    std::vector<float> left, right;
    float* channels[2] = {nullptr, nullptr};
    float** at(int offset)
    {
        channels[0] = left.data() + offset;
        channels[1] = right.data() + offset;
        return channels;
    }
};

Stereo input(int frames)
{
    Stereo in(frames);
    in.left = voice(frames, 44100.0, 1);
    in.right = voice(frames, 44100.0, 2);
    return in;
}

// A change in one block: parameter `id` to `value` at `offset`.
struct Change {
    int block;
    ParamID id;
    int offset;
    double value;
};

// The VST 2.4 instance given the same: the block cut at the change, the parameter set between.
Stereo renderVst2(TestHost& host, Stereo& in, int blocks, const std::vector<Change>& changes)
{
    Stereo out(blocks * kBlock);
    for (int b = 0; b < blocks; ++b) {
        int position = 0;
        for (const Change& c : changes)
            if (c.block == b) {
                if (c.offset > position)
                    host.process(in.at(b * kBlock + position), out.at(b * kBlock + position), c.offset - position);
                position = c.offset;
                host.setParameter(static_cast<VstInt32>(c.id), static_cast<float>(c.value));
            }
        host.process(in.at(b * kBlock + position), out.at(b * kBlock + position), kBlock - position);
    }
    return out;
}

Stereo renderVst3(Vst3Instance& plugin, Stereo& in, int blocks, const std::vector<Change>& changes,
                  std::deque<ParamChanges>* outputs = nullptr)
{
    Stereo out(blocks * kBlock);
    for (int b = 0; b < blocks; ++b) {
        ParamChanges block, own;
        ParamChanges& sent = outputs ? outputs->emplace_back() : own;
        for (const Change& c : changes)
            if (c.block == b)
                block.add(c.id, c.offset, c.value);
        plugin.process(in.at(b * kBlock), out.at(b * kBlock), kBlock, &block, &sent);
    }
    return out;
}

int firstDifference(const Stereo& a, const Stereo& b)
{
    for (std::size_t i = 0; i < a.left.size(); ++i)
        if (a.left[i] != b.left[i] || a.right[i] != b.right[i])
            return static_cast<int>(i);
    return -1;
}

VstMidiEvent controlChange(int controller, int value, int deltaFrames)
{
    VstMidiEvent event = {};
    event.type = kVstMidiType;
    event.byteSize = sizeof(VstMidiEvent);
    event.deltaFrames = deltaFrames;
    event.midiData[0] = static_cast<char>(0xB0);
    event.midiData[1] = static_cast<char>(controller);
    event.midiData[2] = static_cast<char>(value);
    return event;
}

void sendVst2Event(TestHost& host, VstMidiEvent& event)
{
    VstEvents events = {};
    events.numEvents = 1;
    events.events[0] = reinterpret_cast<VstEvent*>(&event);
    host.dispatch(effProcessEvents, 0, 0, &events);
}

} // namespace

TEST_F(Vst3Test, AudioEqualsTheVst2OutputBitForBit)
{
    for (int program : {0, 1, 3}) {
        Vst3Instance plugin(*module);
        TestHost host;
        ASSERT_TRUE(plugin.ok());
        ASSERT_NE(openVst2(host), nullptr);
        plugin.controller->setParamNormalized(vst3ids::kProgramParam, program / 15.0);
        host.dispatch(effSetProgram, 0, program);
        ASSERT_TRUE(plugin.start());
        const int blocks = 60;
        Stereo in = input(blocks * kBlock);
        Stereo expected = renderVst2(host, in, blocks, {});
        Stereo got = renderVst3(plugin, in, blocks, {});
        EXPECT_EQ(firstDifference(got, expected), -1) << "program " << program;
        // Not a trivial pass: the tone is there.
        double energy = 0;
        for (float s : got.left)
            energy += s * s;
        EXPECT_GT(energy, 1.0);
    }
}

TEST_F(Vst3Test, ParameterChangesTakeEffectAtTheirSampleOffsets)
{
    const std::vector<Change> changes = {
        {3, 6, 200, 0.2}, {3, 5, 200, 0.9}, {5, 0, 1, 0.8},   {5, 4, 511, 0.1},
        {8, 6, 0, 1.0},   {9, 2, 300, 0.3}, {9, 6, 100, 0.0}, {9, 6, 450, 0.6},
    };
    Vst3Instance plugin(*module);
    TestHost host;
    ASSERT_TRUE(plugin.ok());
    ASSERT_NE(openVst2(host), nullptr);
    ASSERT_TRUE(plugin.start());
    const int blocks = 12;
    Stereo in = input(blocks * kBlock);
    // The VST 2.4 side in offset order within each block.
    std::vector<Change> ordered = changes;
    std::stable_sort(ordered.begin(), ordered.end(), [](const Change& a, const Change& b) {
        return a.block != b.block ? a.block < b.block : a.offset < b.offset;
    });
    Stereo expected = renderVst2(host, in, blocks, ordered);
    Stereo got = renderVst3(plugin, in, blocks, changes);
    EXPECT_EQ(firstDifference(got, expected), -1);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(plugin.controller->getParamNormalized(i), host.getParameter(i)) << i;

    // A change given one sample late is heard: the offsets are not rounded to the block.
    Vst3Instance late(*module);
    ASSERT_TRUE(late.start());
    std::vector<Change> shifted = changes;
    shifted[0].offset += 1;
    shifted[1].offset += 1;
    EXPECT_NE(firstDifference(renderVst3(late, in, blocks, shifted), expected), -1);
}

TEST_F(Vst3Test, MidiControllersReachThePluginsMidiPathThroughTheirProxies)
{
    Vst3Instance plugin(*module);
    TestHost host;
    ASSERT_TRUE(plugin.ok());
    ASSERT_NE(openVst2(host), nullptr);
    ASSERT_TRUE(plugin.start());

    // Every channel's controller 19 is one proxy; the INI's default moves Sens, Color and Mix.
    ParamID proxy = 0, other = 0;
    ASSERT_EQ(plugin.midiMapping->getMidiControllerAssignment(0, 0, 19, proxy), kResultTrue);
    ASSERT_EQ(plugin.midiMapping->getMidiControllerAssignment(0, 15, 19, other), kResultTrue);
    EXPECT_EQ(proxy, other);
    EXPECT_EQ(proxy, vst3ids::kFirstMidiCcParam + 19);
    EXPECT_NE(plugin.midiMapping->getMidiControllerAssignment(1, 0, 19, other), kResultTrue);
    EXPECT_NE(plugin.midiMapping->getMidiControllerAssignment(0, 0, 128, other), kResultTrue);

    const int blocks = 10;
    Stereo in = input(blocks * kBlock);
    Stereo expected(blocks * kBlock);
    for (int b = 0; b < blocks; ++b) {
        if (b == 2) {
            VstMidiEvent event = controlChange(19, 20, 100);
            sendVst2Event(host, event);
        }
        if (b == 4) {
            // Two controllers in one block, in time order as a VST 2.4 host sends them.
            VstMidiEvent first = controlChange(10, 115, 50), second = controlChange(7, 38, 400);
            VstEvents events = {};
            events.numEvents = 2;
            events.events[0] = reinterpret_cast<VstEvent*>(&first);
            events.events[1] = reinterpret_cast<VstEvent*>(&second);
            host.dispatch(effProcessEvents, 0, 0, &events);
        }
        if (b == 6) {
            VstMidiEvent event = controlChange(7, 127, 300);
            sendVst2Event(host, event);
        }
        host.process(in.at(b * kBlock), expected.at(b * kBlock), kBlock);
    }
    std::deque<ParamChanges> sent;
    Stereo got = renderVst3(plugin, in, blocks,
                            {{2, proxy, 100, 20.0 / 127.0},
                             // the later one first: the proxies' queues come in any order
                             {4, vst3ids::kFirstMidiCcParam + 7, 400, 38.0 / 127.0},
                             {4, vst3ids::kFirstMidiCcParam + 10, 50, 115.0 / 127.0},
                             {6, vst3ids::kFirstMidiCcParam + 7, 300, 1.0}},
                            &sent);
    EXPECT_EQ(firstDifference(got, expected), -1);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(plugin.controller->getParamNormalized(i), host.getParameter(i)) << i;
    EXPECT_NE(plugin.controller->getParamNormalized(4), 0.5);

    // The moves reach the host as output parameter changes of the block that made them.
    for (ParamID id : {4u, 5u, 6u}) {
        const ParamQueue* queue = sent[2].find(id);
        ASSERT_NE(queue, nullptr) << id;
        ASSERT_EQ(queue->points.size(), 1u);
        EXPECT_FLOAT_EQ(static_cast<float>(queue->points[0].second), host.getParameter(static_cast<VstInt32>(id)));
    }
    EXPECT_EQ(sent[2].find(0), nullptr);
    ASSERT_NE(sent[6].find(0), nullptr);
    EXPECT_EQ(sent[6].find(0)->points[0].second, 1.0);
    // Nothing went through the component handler from the audio thread.
    for (const HandlerCall& call : plugin.handler.take())
        EXPECT_NE(call.kind, 'p');
}

TEST_F(Vst3Test, TheIniFileBesideTheModuleAssignsTheControllers)
{
    // A copy of the module in a folder of its own, so that its INI file is this test's alone.
    namespace fs = std::filesystem;
    fs::path source = fs::u8path(Vst3Module::defaultPath());
    fs::path folder = fs::u8path(PluginLibrary::programFolder()) / "vst3-ini-test";
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::path copy = folder / source.filename();
    fs::copy_file(source, copy);
    fs::path ini = copy;
    ini.replace_extension(".ini");
    {
        std::ofstream file(ini);
        file << "[midicc]\nVol=21\nSens=0\nColor=0\nMix=22\n";
    }
    {
        Vst3Module own(copy.u8string());
        ASSERT_TRUE(own.loaded()) << own.error();
        Vst3Instance plugin(own);
        ASSERT_TRUE(plugin.ok());
        ASSERT_TRUE(plugin.start());
        Stereo in = input(4 * kBlock);
        const ParamID cc = vst3ids::kFirstMidiCcParam;
        renderVst3(plugin, in, 4, {{0, cc + 19, 10, 1.0}, {1, cc + 21, 10, 1.0}, {2, cc + 22, 10, 0.0}});
        EXPECT_EQ(plugin.controller->getParamNormalized(4), 0.5); // 19 moves nothing now
        EXPECT_EQ(plugin.controller->getParamNormalized(5), 0.5);
        EXPECT_EQ(plugin.controller->getParamNormalized(0), 1.0);
        EXPECT_EQ(plugin.controller->getParamNormalized(6), 0.0);
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

TEST_F(Vst3Test, BypassPassesTheInputDelayedByTheLatency)
{
    Vst3Instance plugin(*module);
    ASSERT_TRUE(plugin.ok());
    ASSERT_TRUE(plugin.start());
    const int blocks = 8;
    Stereo in = input(blocks * kBlock);
    // On from frame 1000 (block 1, offset 488) to frame 3000 (block 5, offset 440).
    std::vector<Change> changes = {{1, vst3ids::kBypassParam, 488, 1.0}, {5, vst3ids::kBypassParam, 440, 0.0}};
    Stereo out = renderVst3(plugin, in, blocks, changes);
    for (int f = 1000; f < 3000; ++f) {
        ASSERT_EQ(out.left[f], in.left[f - 125]) << f;
        ASSERT_EQ(out.right[f], in.right[f - 125]) << f;
    }
    EXPECT_NE(out.left[999], in.left[999 - 125]);
    EXPECT_NE(out.left[3000], in.left[3000 - 125]);
}

TEST_F(Vst3Test, SilenceFlagsMarkOnlyAllZeroOutput)
{
    Vst3Instance plugin(*module);
    ASSERT_TRUE(plugin.ok());
    ASSERT_TRUE(plugin.start());
    Stereo silence(kBlock), out(kBlock), in = input(kBlock);
    uint64 flags = 99;
    // Silent input still leaves the module's tiny anti-denormal offset in the output: not silent.
    plugin.process(silence.at(0), out.at(0), kBlock, nullptr, nullptr, &flags);
    EXPECT_EQ(flags, 0u);
    // At zero volume the output is exact zeros, whatever comes in.
    ParamChanges volume;
    volume.add(0, 0, 0.0);
    plugin.process(in.at(0), out.at(0), kBlock, &volume, nullptr, &flags);
    for (int f = 0; f < kBlock; ++f)
        ASSERT_EQ(out.left[f], 0.0f) << f;
    EXPECT_EQ(flags, 3u);
    ParamChanges louder;
    louder.add(0, 256, 0.5);
    plugin.process(in.at(0), out.at(0), kBlock, &louder, nullptr, &flags);
    EXPECT_EQ(flags, 0u);
}

TEST_F(Vst3Test, InstancesComeAndGoInARowAndAtOnce)
{
    const int blocks = 20;
    Stereo in = input(blocks * kBlock);
    TestHost host;
    ASSERT_NE(openVst2(host), nullptr);
    Stereo expected = renderVst2(host, in, blocks, {});
    for (int i = 0; i < 20; ++i) {
        Vst3Instance plugin(*module);
        ASSERT_TRUE(plugin.ok());
        ASSERT_TRUE(plugin.start());
    }
    // Eight at once, each on its own thread, each giving the VST 2.4 output.
    int differences[8];
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            Vst3Instance plugin(*module);
            differences[t] = -2;
            if (!plugin.ok() || !plugin.start())
                return;
            Stereo own = in;
            differences[t] = firstDifference(renderVst3(plugin, own, blocks, {}), expected);
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(differences[t], -1) << t;
}
