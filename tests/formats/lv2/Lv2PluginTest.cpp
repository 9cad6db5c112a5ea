// The LV2 bundle as an LV2 host finds and drives it (Debian's lilv), compared with what the
// VST 2.4 binary does for the same input, settings and events.
#include "Lv2World.h"
#include "TestHost.h"

#include <gtest/gtest.h>

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/presets/presets.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace lv2test;

namespace {

// Both hosts run in blocks of this size. The Vst2 class also announces it with effSetBlockSize
// before processing starts, so a longer block passed to its run() would break that promise.
constexpr uint32_t kBlock = 512;
// Latency in frames. The tests expect this value at the latency port and as the shift between
// input and output while the plug-in is disabled.
constexpr int kLatency = 125;

// The node stays with its owner, as with nodes lilv only lends. A null node gives an empty string,
// so a missing value shows up as a failed comparison and not as a crash.
std::string str(const LilvNode* node)
{
    return node == nullptr ? std::string() : std::string(lilv_node_as_string(node));
}

// Takes a node lilv hands over and frees it.
std::string take(LilvNode* node)
{
    // The text is copied before the node goes, because the pointer from lilv_node_as_string
    // belongs to the node.
    std::string s = str(node);
    lilv_node_free(node);
    return s;
}

// Holds one URI node for the length of a scope. The lilv calls borrow the raw pointer, so the
// object has to be a local that outlives them.
struct Uri {
    explicit Uri(const char* text) : node(lilv_new_uri(world(), text)) {}
    ~Uri() { lilv_node_free(node); }
    LilvNode* node;
};

// One second of something sung: a glide around 180 Hz with harmonics, a different level on
// the right, then a quiet end.
std::vector<float> voice(int channel, int frames)
{
    // The phase is summed in cycles, frame by frame, so the tone has no jumps while its pitch
    // swings between 171 and 189 Hz three times a second. The three harmonics sum to at most 1.8,
    // which at level 0.3 stays below 0.54. The last quarter drops to a twentieth: with 44100
    // frames that starts at frame 33075.
    std::vector<float> x(static_cast<size_t>(frames));
    double phase = 0.0;
    for (int i = 0; i < frames; ++i) {
        double hz = 180.0 * (1.0 + 0.05 * std::sin(2 * M_PI * 3.0 * i / 44100.0));
        phase += hz / 44100.0;
        double s = std::sin(2 * M_PI * phase) + 0.5 * std::sin(4 * M_PI * phase) + 0.3 * std::sin(6 * M_PI * phase);
        double level = (channel == 0 ? 0.3 : 0.2) * (i < frames * 3 / 4 ? 1.0 : 0.05);
        x[static_cast<size_t>(i)] = static_cast<float>(level * s);
    }
    return x;
}

// The VST 2.4 binary beside the tests, as the comparison.
class Vst2 {
public:
    Vst2() : library(PluginLibrary::defaultPath())
    {
        // Sample rate and block size are set while the effect is still switched off;
        // effMainsChanged with 1 then starts it. If the library or the effect does not load,
        // host.effect stays null, ok() is false and the tests stop at their first assertion.
        if (library.loaded() && host.open(library) != nullptr) {
            host.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
            host.dispatch(effSetBlockSize, 0, kBlock);
            host.dispatch(effMainsChanged, 0, 1);
        }
    }
    ~Vst2()
    {
        if (host.effect != nullptr)
            host.close();
    }
    bool ok() const { return host.effect != nullptr; }

    std::vector<unsigned char> bank()
    {
        // Index 0 asks for the whole bank, not a single program. The chunk's memory belongs to the
        // plug-in, so the bytes are copied out at once. No data gives an empty vector.
        void* data = nullptr;
        VstIntPtr size = host.dispatch(effGetChunk, 0, 0, &data);
        const auto* bytes = static_cast<const unsigned char*>(data);
        return size > 0 && bytes ? std::vector<unsigned char>(bytes, bytes + size) : std::vector<unsigned char>();
    }

    void run(const float* left, const float* right, float* outLeft, float* outRight, uint32_t frames,
             const std::vector<MidiAt>& midi = {})
    {
        // The vector gets its full size before any address is taken: the list holds pointers to
        // its elements, and growing it later would leave them dangling.
        std::vector<VstMidiEvent> events(midi.size());
        // Laid out like the start of VstEvents, but with room for 64 pointers where the SDK
        // declares two. A caller must not pass more than 64 messages; the tests here pass two at
        // most.
        struct {
            VstInt32 numEvents;
            VstIntPtr reserved;
            VstEvent* events[64];
        } list = {static_cast<VstInt32>(midi.size()), 0, {}};
        for (size_t i = 0; i < midi.size(); ++i) {
            std::memset(&events[i], 0, sizeof(VstMidiEvent));
            events[i].type = kVstMidiType;
            events[i].byteSize = sizeof(VstMidiEvent);
            events[i].deltaFrames = static_cast<VstInt32>(midi[i].frame);
            events[i].midiData[0] = static_cast<char>(midi[i].status);
            events[i].midiData[1] = static_cast<char>(midi[i].data1);
            events[i].midiData[2] = static_cast<char>(midi[i].data2);
            list.events[i] = reinterpret_cast<VstEvent*>(&events[i]);
        }
        // Events go in before the audio, since their deltaFrames count from the start of the block
        // processed next. A message with frame 300 therefore acts 300 frames into this very block.
        if (!midi.empty())
            host.dispatch(effProcessEvents, 0, 0, &list);
        float* inputs[2] = {const_cast<float*>(left), const_cast<float*>(right)};
        float* outputs[2] = {outLeft, outRight};
        host.process(inputs, outputs, static_cast<VstInt32>(frames));
    }

    // Members are destroyed in reverse order, so the host goes first and the library holding the
    // effect's code goes last. Keep this order.
    PluginLibrary library;
    TestHost host;
};

std::vector<unsigned char> bankOf(const std::vector<Instance::Stored>& stored)
{
    // The state must be exactly one stored value. None or several give an empty vector, which
    // cannot equal a real bank.
    return stored.size() == 1 ? stored[0].value : std::vector<unsigned char>();
}

class Lv2PluginTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests use plugin() without
    // checking it again.
    void SetUp() override { ASSERT_NE(plugin(), nullptr) << kUri << " not found through LV2_PATH"; }
};

TEST_F(Lv2PluginTest, DescribesThePlugInAsAPitchEffectWithItsPorts)
{
    EXPECT_EQ(take(lilv_plugin_get_name(plugin())), "MyZumvoce");
    EXPECT_EQ(take(lilv_plugin_get_author_name(plugin())), "Velmor");
    EXPECT_EQ(str(lilv_plugin_class_get_uri(lilv_plugin_get_class(plugin()))), LV2_CORE__PitchPlugin);
    // Four audio ports, the MIDI input, the latency output, the enabled switch and seven
    // parameters make 14.
    ASSERT_EQ(lilv_plugin_get_num_ports(plugin()), 14u);

    Uri audio(LV2_CORE__AudioPort), input(LV2_CORE__InputPort), output(LV2_CORE__OutputPort),
        control(LV2_CORE__ControlPort), atom(LV2_ATOM__AtomPort), midiEvent(LV2_MIDI__MidiEvent);
    const char* audioSymbols[4] = {"in_left", "in_right", "out_left", "out_right"};
    for (uint32_t i = 0; i < 4; ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin(), i);
        EXPECT_TRUE(lilv_port_is_a(plugin(), port, audio.node));
        EXPECT_TRUE(lilv_port_is_a(plugin(), port, i < 2 ? input.node : output.node));
        EXPECT_EQ(str(lilv_port_get_symbol(plugin(), port)), audioSymbols[i]);
    }
    const LilvPort* midiIn = lilv_plugin_get_port_by_index(plugin(), kMidiPort);
    EXPECT_TRUE(lilv_port_is_a(plugin(), midiIn, atom.node));
    EXPECT_TRUE(lilv_port_supports_event(plugin(), midiIn, midiEvent.node));

    Uri latency(LV2_CORE__latency), enabled(LV2_CORE__enabled);
    // Hosts find these two ports by their designation, not by symbol or index. The port class
    // passed along limits the search to outputs for the latency and to inputs for the switch.
    const LilvPort* latencyPort = lilv_plugin_get_port_by_designation(plugin(), output.node, latency.node);
    ASSERT_NE(latencyPort, nullptr);
    EXPECT_EQ(lilv_port_get_index(plugin(), latencyPort), kLatencyPort);
    const LilvPort* enabledPort = lilv_plugin_get_port_by_designation(plugin(), input.node, enabled.node);
    ASSERT_NE(enabledPort, nullptr);
    EXPECT_EQ(lilv_port_get_index(plugin(), enabledPort), kEnabledPort);
}

TEST_F(Lv2PluginTest, ParameterPortsMatchTheVst2Parameters)
{
    Vst2 vst2;
    ASSERT_TRUE(vst2.ok());
    Uri enumeration(LV2_CORE__enumeration);
    const char* symbols[kParameters] = {"vol", "bal", "mod", "bndrng", "sens", "color", "mix"};
    // Number of scale points for each parameter. Zero marks a continuous one, which must not carry
    // the enumeration property either; mod has 5 steps and bndrng 13.
    const int steps[kParameters] = {0, 0, 5, 13, 0, 0, 0};
    for (int i = 0; i < kParameters; ++i) {
        SCOPED_TRACE(symbols[i]);
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin(), kFirstParameterPort + i);
        EXPECT_EQ(str(lilv_port_get_symbol(plugin(), port)), symbols[i]);
        EXPECT_EQ(take(lilv_port_get_name(plugin(), port)), vst2.host.text(effGetParamName, i));
        LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
        lilv_port_get_range(plugin(), port, &def, &min, &max);
        // The default is what a new instance holds: the first factory program.
        EXPECT_EQ(lilv_node_as_float(def), vst2.host.getParameter(i));
        EXPECT_EQ(lilv_node_as_float(min), 0.0f);
        EXPECT_EQ(lilv_node_as_float(max), 1.0f);
        lilv_node_free(def), lilv_node_free(min), lilv_node_free(max);

        EXPECT_EQ(lilv_port_has_property(plugin(), port, enumeration.node), steps[i] != 0);
        LilvScalePoints* points = lilv_port_get_scale_points(plugin(), port);
        // A port without scale points may give a null collection, which counts as zero here.
        ASSERT_EQ(points == nullptr ? 0 : static_cast<int>(lilv_scale_points_size(points)), steps[i]);
        LILV_FOREACH(scale_points, it, points)
        {
            const LilvScalePoint* point = lilv_scale_points_get(points, it);
            float value = lilv_node_as_float(lilv_scale_point_get_value(point));
            // The value is set and read back before the labels are compared. A stepped parameter
            // that rounds would return another number, so equality shows that the point lies
            // exactly on a step. This changes the VST 2.4 instance, which is why the default of
            // the same parameter is compared further up.
            vst2.host.setParameter(i, value);
            EXPECT_EQ(vst2.host.getParameter(i), value) << "a scale point off the parameter's steps";
            EXPECT_EQ(str(lilv_scale_point_get_label(point)), vst2.host.text(effGetParamDisplay, i));
        }
        lilv_scale_points_free(points);
    }
}

TEST_F(Lv2PluginTest, TheFactoryProgramsArePresetsWithTheirNamesAndValues)
{
    Vst2 vst2;
    ASSERT_TRUE(vst2.ok());
    Uri presetClass(LV2_PRESETS__Preset);
    LilvNodes* presets = lilv_plugin_get_related(plugin(), presetClass.node);
    ASSERT_EQ(lilv_nodes_size(presets), 16u);
    // The map sorts the presets by URI text, and the loop below counts programs in that order. The
    // URIs must therefore sort in program order: one ending in 10 would come before one ending in
    // 2, so numbers need leading zeros. The nodes still belong to the presets collection, which is
    // freed only after the loop.
    std::map<std::string, const LilvNode*> byUri;
    LILV_FOREACH(nodes, it, presets)
    byUri[str(lilv_nodes_get(presets, it))] = lilv_nodes_get(presets, it);
    UridMap urid;
    int program = 0;
    for (const auto& entry : byUri) {
        SCOPED_TRACE(entry.first);
        // The bundle's manifest may only point to a preset's file. Loading the resource brings in
        // its label and port values, without which no full state can be built from the world.
        lilv_world_load_resource(world(), entry.second);
        LilvState* state = lilv_state_new_from_world(world(), &urid.map, entry.second);
        ASSERT_NE(state, nullptr);
        char name[64] = {0};
        vst2.host.dispatch(effGetProgramNameIndexed, program, 0, name);
        EXPECT_EQ(std::string(lilv_state_get_label(state)), name);
        vst2.host.dispatch(effSetProgram, 0, program);
        std::map<std::string, float> values;
        // The callback is a plain function pointer and cannot capture, so the map travels through
        // the user pointer. Values that are not the size of a float are left out, and the count
        // checked next then comes up short.
        lilv_state_emit_port_values(
            state,
            [](const char* symbol, void* user, const void* value, uint32_t size, uint32_t) {
                if (size == sizeof(float))
                    (*static_cast<std::map<std::string, float>*>(user))[symbol] = *static_cast<const float*>(value);
            },
            &values);
        EXPECT_EQ(values.size(), static_cast<size_t>(kParameters));
        for (int i = 0; i < kParameters; ++i) {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin(), kFirstParameterPort + i);
            std::string symbol = str(lilv_port_get_symbol(plugin(), port));
            ASSERT_EQ(values.count(symbol), 1u) << symbol;
            EXPECT_EQ(values[symbol], vst2.host.getParameter(i)) << symbol;
        }
        lilv_state_free(state);
        ++program;
    }
    lilv_nodes_free(presets);
}

TEST_F(Lv2PluginTest, StateIsTheVst2BankChunkAndRestoresExactly)
{
    Vst2 vst2;
    Instance lv2;
    ASSERT_TRUE(vst2.ok());
    ASSERT_TRUE(lv2.ok());
    const float values[kParameters] = {0.7f, 0.1f, 0.3f, 0.5f, 0.8f, 0.2f, 0.9f};
    std::vector<float> silence(kBlock, 0.0f), out0(kBlock), out1(kBlock);
    for (int i = 0; i < kParameters; ++i) {
        lv2.setControl(i, values[i]);
        vst2.host.setParameter(i, values[i]);
    }
    // An LV2 plug-in sees its control ports only in run(), so without this block of silence the
    // save would miss the seven new values. The VST 2.4 instance takes them at once through
    // setParameter.
    lv2.run(silence.data(), silence.data(), out0.data(), out1.data(), kBlock);

    std::vector<Instance::Stored> saved;
    ASSERT_EQ(lv2.save(saved), LV2_STATE_SUCCESS);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].type, lv2.urid(LV2_ATOM__Chunk));
    EXPECT_TRUE(saved[0].flags & LV2_STATE_IS_POD);
    EXPECT_EQ(bankOf(saved), vst2.bank());

    // Into a fresh instance whose ports hold other values: the bank wins, also after a run.
    Instance other;
    ASSERT_TRUE(other.ok());
    // This run lets the instance see its ports' default values before the restore. The run after
    // the restore presents the same port values again, and they must not overwrite the bank: only
    // a port that has changed since counts as moved.
    other.run(silence.data(), silence.data(), out0.data(), out1.data(), kBlock);
    ASSERT_EQ(other.restore(saved), LV2_STATE_SUCCESS);
    other.run(silence.data(), silence.data(), out0.data(), out1.data(), kBlock);
    std::vector<Instance::Stored> again;
    ASSERT_EQ(other.save(again), LV2_STATE_SUCCESS);
    EXPECT_EQ(bankOf(again), bankOf(saved));
    // A port the host moves afterwards moves its parameter again.
    other.setControl(6, 0.25f);
    vst2.host.setParameter(6, 0.25f);
    other.run(silence.data(), silence.data(), out0.data(), out1.data(), kBlock);
    // Emptied first, so that the vector holds this save alone; bankOf gives nothing for more than
    // one value. Both instances differ from the first bank only in parameter 6, now 0.25 and not
    // 0.9.
    again.clear();
    ASSERT_EQ(other.save(again), LV2_STATE_SUCCESS);
    EXPECT_EQ(bankOf(again), vst2.bank());
}

TEST_F(Lv2PluginTest, StateOfAnotherTypeIsRefusedAndChangesNothing)
{
    Instance lv2;
    ASSERT_TRUE(lv2.ok());
    std::vector<Instance::Stored> before;
    ASSERT_EQ(lv2.save(before), LV2_STATE_SUCCESS);
    // Only the type and the bytes change, the rest of the entry stays as saved, so the refusal
    // must come from the type. The bank is saved again afterwards to show that the failed restore
    // left nothing half done.
    std::vector<Instance::Stored> wrong = before;
    wrong[0].type = lv2.urid(LV2_ATOM__String);
    wrong[0].value.assign(10, 'x');
    EXPECT_EQ(lv2.restore(wrong), LV2_STATE_ERR_BAD_TYPE);
    std::vector<Instance::Stored> after;
    ASSERT_EQ(lv2.save(after), LV2_STATE_SUCCESS);
    EXPECT_EQ(bankOf(after), bankOf(before));
}

TEST_F(Lv2PluginTest, AudioEqualsTheVst2OutputBitForBit)
{
    Vst2 vst2;
    Instance lv2;
    ASSERT_TRUE(vst2.ok());
    ASSERT_TRUE(lv2.ok());
    const int frames = 44100;
    std::vector<float> left = voice(0, frames), right = voice(1, frames);
    std::vector<float> a0(kBlock), a1(kBlock), b0(kBlock), b1(kBlock);
    lv2.setControl(5, 0.3f);
    vst2.host.setParameter(5, 0.3f);
    double energy = 0.0;
    // Only whole blocks run: 86 of them cover 44032 of the 44100 frames, and the last 68 are left
    // out.
    for (int pos = 0; pos + static_cast<int>(kBlock) <= frames; pos += kBlock) {
        // 22016 is 43 times 512, so the loop meets this position exactly. With a block size that
        // does not divide it, the change would never happen and the test would check less without
        // failing.
        if (pos == 22016) { // a change between two blocks reaches both alike
            lv2.setControl(6, 0.8f);
            vst2.host.setParameter(6, 0.8f);
        }
        lv2.run(&left[pos], &right[pos], a0.data(), a1.data(), kBlock);
        vst2.run(&left[pos], &right[pos], b0.data(), b1.data(), kBlock);
        ASSERT_EQ(std::memcmp(a0.data(), b0.data(), kBlock * sizeof(float)), 0) << "left, block at " << pos;
        ASSERT_EQ(std::memcmp(a1.data(), b1.data(), kBlock * sizeof(float)), 0) << "right, block at " << pos;
        // Two silent outputs would also be equal bit for bit. The summed energy of the left
        // channel proves that there was sound to compare.
        for (float s : a0)
            energy += static_cast<double>(s) * s;
    }
    EXPECT_GT(energy, 1.0) << "the tone never sounded";
    EXPECT_EQ(lv2.latency(), static_cast<float>(kLatency));
}

TEST_F(Lv2PluginTest, WithoutFeaturesItStillSoundsTheSame)
{
    // What the simplest hosts give: no URID map, so no MIDI and no state, but the same sound.
    Vst2 vst2;
    Instance lv2(false);
    ASSERT_TRUE(vst2.ok());
    ASSERT_TRUE(lv2.ok());
    std::vector<float> left = voice(0, 8192), right = voice(1, 8192);
    std::vector<float> a0(kBlock), a1(kBlock), b0(kBlock), b1(kBlock);
    for (int pos = 0; pos + static_cast<int>(kBlock) <= 8192; pos += kBlock) {
        lv2.run(&left[pos], &right[pos], a0.data(), a1.data(), kBlock);
        vst2.run(&left[pos], &right[pos], b0.data(), b1.data(), kBlock);
        ASSERT_EQ(std::memcmp(a0.data(), b0.data(), kBlock * sizeof(float)), 0) << "block at " << pos;
    }
    std::vector<Instance::Stored> saved;
    // Saving needs URIDs for the key and the type of the value, so without the map it must report
    // the lacking feature and not store something unusable.
    EXPECT_EQ(lv2.save(saved), LV2_STATE_ERR_NO_FEATURE);
}

TEST_F(Lv2PluginTest, MidiControllersActAtTheirFramesAsInVst2)
{
    Vst2 vst2;
    Instance lv2;
    ASSERT_TRUE(vst2.ok());
    ASSERT_TRUE(lv2.ok());
    const int frames = 16 * kBlock;
    std::vector<float> left = voice(0, frames), right = voice(1, frames);
    std::vector<float> a0(kBlock), a1(kBlock), b0(kBlock), b1(kBlock);
    for (int block = 0; block < 16; ++block) {
        // A new list for each block, empty except in blocks 3, 6 and 9, so a message is delivered
        // once and its effect has to last through the following blocks. The one on frame 511 of
        // block 9 shows in the sound mainly from block 10 on.
        std::vector<MidiAt> midi;
        if (block == 3) // the volume controller in the middle of a block, on another channel too
            midi = {{300, 0xB0, 7, 20}, {301, 0xB5, 7, 100}};
        if (block == 6) // one controller moves Sens, Color and Mix; then a note, which does nothing
            midi = {{0, 0xB0, 19, 127}, {17, 0x90, 60, 100}};
        if (block == 9) // on the last frame
            midi = {{kBlock - 1, 0xB0, 7, 127}};
        int pos = block * static_cast<int>(kBlock);
        lv2.run(&left[pos], &right[pos], a0.data(), a1.data(), kBlock, midi);
        vst2.run(&left[pos], &right[pos], b0.data(), b1.data(), kBlock, midi);
        ASSERT_EQ(std::memcmp(a0.data(), b0.data(), kBlock * sizeof(float)), 0) << "block " << block;
        ASSERT_EQ(std::memcmp(a1.data(), b1.data(), kBlock * sizeof(float)), 0) << "block " << block;
    }
    std::vector<Instance::Stored> saved;
    ASSERT_EQ(lv2.save(saved), LV2_STATE_SUCCESS);
    // Equal audio could hide a parameter that differs without being heard, so the final banks are
    // compared too.
    EXPECT_EQ(bankOf(saved), vst2.bank());
    EXPECT_EQ(vst2.host.getParameter(0), 1.0f) << "controller 7 at 127 sets the volume to its top";
    EXPECT_EQ(vst2.host.getParameter(4), 1.0f) << "controller 19 moves Sens";
}

TEST_F(Lv2PluginTest, DisabledItPassesTheInputThroughAfterTheLatency)
{
    Instance lv2;
    ASSERT_TRUE(lv2.ok());
    const int frames = 6 * 100;
    std::vector<float> left = voice(0, frames), right = voice(1, frames);
    std::vector<float> outLeft(frames), outRight(frames);
    lv2.setEnabled(false);
    // Blocks shorter than the latency, so the delay runs across them.
    for (int pos = 0; pos < frames; pos += 100)
        lv2.run(&left[pos], &right[pos], &outLeft[pos], &outRight[pos], 100);
    // Input frame 0 must come out at frame 125. Block 0 and the first 25 frames of block 1 are
    // therefore silent, and from there on each sample equals the input 125 frames earlier, bit for
    // bit.
    for (int i = 0; i < frames; ++i) {
        ASSERT_EQ(outLeft[i], i < kLatency ? 0.0f : left[i - kLatency]) << "frame " << i;
        ASSERT_EQ(outRight[i], i < kLatency ? 0.0f : right[i - kLatency]) << "frame " << i;
    }
    // Enabled again, it sounds.
    lv2.setEnabled(true);
    std::vector<float> loud = voice(0, 8192);
    double changed = 0.0;
    // Each block is written to the start of the output buffers, whose 600 frames are enough for
    // 512. The result is compared with the delayed input: at pos 512 and i 0 that is loud[387]. A
    // plug-in still passing its input through would add next to nothing to the sum.
    for (int pos = 0; pos + 512 <= 8192; pos += 512) {
        lv2.run(&loud[pos], &loud[pos], &outLeft[0], &outRight[0], 512);
        for (int i = 0; i < 512; ++i)
            changed += std::fabs(outLeft[i] - (pos + i >= kLatency ? loud[pos + i - kLatency] : 0.0f));
    }
    EXPECT_GT(changed, 1.0);
}

TEST_F(Lv2PluginTest, RunAllocatesNothing)
{
    // Ports moving, MIDI controllers, notes, bypass on and off, blocks of every size up to 4096.
    Instance lv2;
    ASSERT_TRUE(lv2.ok());
    std::vector<float> left = voice(0, 4096), right = voice(1, 4096), out0(4096), out1(4096);
    long worst = 0;
    for (int round = 0; round < 200; ++round) {
        // Gives sizes from 1 to 4096: round 0 runs 1 frame, round 1 runs 998, round 5 runs 890. As
        // 997 and 4096 share no factor, the 200 rounds have 200 different sizes. With a single
        // frame, both MIDI messages fall on frame 0.
        uint32_t frames = static_cast<uint32_t>(1 + (round * 997) % 4096);
        lv2.setControl(round % kParameters, static_cast<float>(round % 11) / 10.0f);
        lv2.setEnabled(round % 17 != 5);
        std::vector<MidiAt> midi = {{0, 0xB0, 7, static_cast<unsigned char>(round % 128)}, {frames - 1, 0x90, 60, 100}};
        lv2.run(left.data(), right.data(), out0.data(), out1.data(), frames, midi);
        // Keeps the highest count of all rounds, so a single run that allocates is enough to fail
        // the test.
        worst = std::max(worst, lv2.lastRunAllocations());
    }
    EXPECT_EQ(worst, 0);
}

TEST_F(Lv2PluginTest, ControllerAssignmentsComeFromTheIniFileBesideTheModule)
{
    // A copy of the bundle of its own, so that its INI file touches no other test.
    namespace fs = std::filesystem;
    char* bundle = lilv_file_uri_parse(lilv_node_as_uri(lilv_plugin_get_bundle_uri(plugin())), nullptr);
    fs::path copy = fs::path(PluginLibrary::programFolder()) / "lv2-ini" / "MyZumvoce.lv2";
    // Clears what an earlier run may have left behind, since a failed assertion below returns
    // before the removal at the end.
    fs::remove_all(copy.parent_path());
    fs::create_directories(copy);
    fs::copy(bundle, copy, fs::copy_options::recursive);
    lilv_free(bundle);
    fs::remove(copy / "MyZumvoce.ini");
    // The temporary stream closes at the end of this statement, so the file is complete before any
    // instance reads it.
    std::ofstream(copy / "MyZumvoce.ini") << "[midicc]\nVol=21\nSens=0\n";

    // A separate world that loads this one bundle. In the shared world the same plug-in URI
    // already stands for the usual bundle, and the copy could not be told apart from it.
    LilvWorld* own = lilv_world_new();
    // lilv expects a bundle URI to end with a slash, since files inside the bundle are resolved
    // against it.
    LilvNode* bundleUri = lilv_new_file_uri(own, nullptr, (copy.string() + "/").c_str());
    lilv_world_load_bundle(own, bundleUri);
    LilvNode* uri = lilv_new_uri(own, kUri);
    const LilvPlugin* found = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(own), uri);
    ASSERT_NE(found, nullptr);
    {
        // The braces end the LV2 instance before the INI file is read back and before the world
        // that owns its plug-in description is freed.
        Vst2 vst2;
        Instance lv2(true, 44100.0, found);
        ASSERT_TRUE(lv2.ok());
        ASSERT_TRUE(vst2.ok());
        std::vector<float> silence(kBlock, 0.0f), out0(kBlock), out1(kBlock);
        // Controller 21 lifts Vol to 1. Controller 7 at 0 comes ten frames later and would pull
        // Vol down again if it were still assigned. Controller 19 at 0 must bring Color to 0 and
        // leave Sens alone.
        lv2.run(silence.data(), silence.data(), out0.data(), out1.data(), kBlock,
                {{10, 0xB0, 21, 127}, {20, 0xB0, 7, 0}, {30, 0xB0, 19, 0}});
        std::vector<Instance::Stored> saved;
        ASSERT_EQ(lv2.save(saved), LV2_STATE_SUCCESS);
        ASSERT_EQ(saved.size(), 1u);
        // The bank into the VST 2.4 instance tells the values.
        vst2.host.dispatch(effSetChunk, 0, static_cast<VstIntPtr>(saved[0].value.size()), saved[0].value.data());
        EXPECT_EQ(vst2.host.getParameter(0), 1.0f) << "controller 21 moves Vol";
        EXPECT_EQ(vst2.host.getParameter(4), lv2.control(4)) << "Sens=0: no controller moves Sens";
        EXPECT_EQ(vst2.host.getParameter(5), 0.0f) << "controller 19 still moves Color";
    }
    // The instance wrote back what it read when it went.
    std::stringstream text;
    // The file is read only now because the instance writes it when it is destroyed.
    text << std::ifstream(copy / "MyZumvoce.ini").rdbuf();
    EXPECT_NE(text.str().find("Vol=21"), std::string::npos) << text.str();
    lilv_node_free(uri);
    lilv_node_free(bundleUri);
    lilv_world_free(own);
    fs::remove_all(copy.parent_path());
}

} // namespace
