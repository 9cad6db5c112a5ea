// The block loop: sub-blocks, the control tick, sample rates and the output stage.
#include "CoreProbe.h"
#include "Module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// A module that records how it is run and passes a fixed value to the output stage.
class ProbeModule final : public Module {
public:
    // Hooks the probe in twice: as a module to be run, and as the source the output stage reads.
    // The host is given plain pointers to this object, and the tests declare the probe after the
    // plug-in, so it is destroyed first. With several probes the last one constructed is the
    // output source.
    explicit ProbeModule(CoreProbe& owner) : Module(&owner)
    {
        owner.getModuleHost()->addModule(this);
        owner.getModuleHost()->outputSource = &output;
    }
    // An arbitrary marker that the host is expected to store in moduleKinds.
    int getKind() override { return 7; }
    void setSampleRate(int hz) override { rates.push_back(hz); }
    void setParameter(int index, float value) override { parameters.push_back({index, value}); }
    // Each call is one sub-block, so frames and ticks grow in step: entry k of both describes the
    // same sub-block.
    void process(int frameCount, bool tickDue) override
    {
        frames.push_back(frameCount);
        ticks.push_back(tickDue);
        // Samples are interleaved, so frame i has its two channels at 2 * i and 2 * i + 1. Both
        // get level, which makes the expected output the same for every frame.
        for (int i = 0; i < frameCount; ++i)
            output.frames[2 * i] = output.frames[2 * i + 1] = level;
    }
    void clear() override { ++clears; }

    StereoBuffer output;
    // Set by a test before rendering; at the default of 0 the probe is silent.
    float level = 0.0f;
    std::vector<int> frames;
    std::vector<bool> ticks;
    std::vector<int> rates;
    std::vector<std::pair<int, float>> parameters;
    int clears = 0;
};

// Runs one silent block and drops its output, for tests that look at the probe's records or the
// plug-in's counters. The buffers hold at least one sample, because a negative count would turn
// into a huge vector size and an empty vector may have no data pointer.
void render(CoreProbe& plugin, int frames)
{
    std::vector<float> in(frames > 0 ? frames : 1, 0.0f), out0(in.size()), out1(in.size());
    plugin.renderBlock(frames, in.data(), in.data(), out0.data(), out1.data());
}

} // namespace

TEST(SampleRates, SetTheTickAndTheLongestSubBlock)
{
    // The figures fit a tick of 2 ms counted in 1/256 frames and cut to an integer: 44100 * 0.002
    // * 256 = 22579.2, so 22579. The longest sub-block is the same 2 ms in whole frames, 88 here,
    // held to 256: 192000 Hz would give 384.
    struct Case {
        float rate;
        int tickReload, subBlockLimit;
    } cases[] = {{22050, 11289, 44},  {44100, 22579, 88},  {48000, 24576, 96},
                 {88200, 45158, 176}, {96000, 49152, 192}, {192000, 98304, 256}};
    CoreProbe plugin;
    ProbeModule module(plugin);
    for (const Case& c : cases) {
        plugin.setSampleRate(c.rate);
        EXPECT_EQ(plugin.tickReload, c.tickReload) << c.rate;
        EXPECT_EQ(plugin.tickCountdown, c.tickReload) << c.rate;
        EXPECT_EQ(plugin.subBlockLimit, c.subBlockLimit) << c.rate;
        EXPECT_EQ(plugin.sampleRateHz, static_cast<int>(c.rate));
        EXPECT_EQ(module.rates.back(), static_cast<int>(c.rate));
    }
    // Cutting the fraction off would give 44099.
    plugin.setSampleRate(44099.6f);
    EXPECT_EQ(plugin.sampleRateHz, 44100) << "rounded to the nearest Hz";
}

TEST(SampleRates, AbsurdRatesStillMakeProgress)
{
    CoreProbe plugin;
    ProbeModule module(plugin);
    // At 100 Hz, 2 ms is 0.2 frames, which would cut down to a sub-block of 0 and a loop that
    // never advances. Zero, negative and huge rates press on the limits from the other sides.
    for (float rate : {100.0f, 1.0f, 0.0f, -44100.0f, 1e12f}) {
        plugin.setSampleRate(rate);
        EXPECT_GE(plugin.subBlockLimit, 1) << rate;
        EXPECT_LE(plugin.subBlockLimit, 256) << rate;
        // Drops the records of the previous rate, so the sum below covers this render alone: 1000
        // means no frame was skipped or run twice.
        module.frames.clear();
        render(plugin, 1000);
        int total = 0;
        for (int n : module.frames)
            total += n;
        EXPECT_EQ(total, 1000) << rate;
    }
    // Sets a known rate first, so the check can see that NaN left it in place.
    plugin.setSampleRate(48000.0f);
    plugin.setSampleRate(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(plugin.sampleRateHz, 48000) << "a rate that is no number is ignored";
    // Far below 500 Hz the countdown stays bounded over a long run.
    plugin.setSampleRate(10.0f);
    for (int block = 0; block < 20; ++block)
        render(plugin, 4096);
    // At 10 Hz a period is 5 units while a single frame uses up 256, so a countdown that merely
    // added one period per tick would sink by about 251 a frame. Over 81920 frames that would show
    // clearly against this bound of -261.
    EXPECT_GT(plugin.tickCountdown, -plugin.tickReload - 256);
}

TEST(BlockLoop, CutsBlocksIntoSubBlocksAndTicksEveryTwoMilliseconds)
{
    CoreProbe plugin;
    ProbeModule module(plugin);
    plugin.setSampleRate(44100.0f);
    render(plugin, 200);
    EXPECT_EQ(module.frames, (std::vector<int>{88, 88, 24}));
    // The countdown starts at 22579 and 88 frames use 88 * 256 = 22528, which leaves 51, so the
    // second sub-block is not yet due. The third starts below zero and ticks.
    EXPECT_EQ(module.ticks, (std::vector<bool>{false, false, true})) << "first tick at frames 176..263";
    // The MIDI clock advances by frames, not by blocks or sub-blocks.
    EXPECT_EQ(plugin.midiQueue.clock(), 200);

    // Changing the rate also restarts the countdown, hence the leading false below. At 48000 Hz a
    // period is exactly 96 frames, so it reaches zero after one sub-block and every later one
    // ticks.
    plugin.setSampleRate(48000.0f);
    module.frames.clear();
    module.ticks.clear();
    render(plugin, 96 * 5);
    EXPECT_EQ(module.ticks, (std::vector<bool>{false, true, true, true, true}));
}

TEST(BlockLoop, TicksAverageTwoMillisecondsOverALongRun)
{
    CoreProbe plugin;
    ProbeModule module(plugin);
    plugin.setSampleRate(44100.0f);
    // 441 frames split into five sub-blocks of 88 and one of 1, so ticks fall unevenly against the
    // blocks. The average holds only if the overshoot of a late tick is carried into the next
    // period; restarting from a full period would lose ticks.
    for (int block = 0; block < 100; ++block)
        render(plugin, 441);
    int ticks = 0;
    for (bool due : module.ticks)
        ticks += due;
    // 44100 frames are 1 s: 500 ticks, less the one period before the first.
    EXPECT_NEAR(ticks, 500, 1);
}

TEST(BlockLoop, EmptyAndNegativeBlocksDoNothing)
{
    CoreProbe plugin;
    ProbeModule module(plugin);
    // Taken before rendering, since the starting value depends on the plug-in's rate.
    int countdown = plugin.tickCountdown;
    render(plugin, 0);
    render(plugin, -64);
    EXPECT_TRUE(module.frames.empty());
    EXPECT_EQ(plugin.tickCountdown, countdown);
    EXPECT_EQ(plugin.midiQueue.clock(), 0);
}

TEST(OutputStage, SoftClipMapping)
{
    // The values fit a curve that is straight up to 0.9, bends as x - (x - 0.9)^2 / 0.4 up to 1.1,
    // and stays at 1 beyond. For 0.95 that is 0.95 - 0.0025 / 0.4 = 0.94375, and at 1.1 it is 1.1
    // - 0.04 / 0.4 = 1. Negative input mirrors this.
    struct Case {
        float in, out;
    } cases[] = {{0.5f, 0.5f},     {0.9f, 0.9f},        {0.95f, 0.94375f}, {1.1f, 1.0f}, {1.2f, 1.0f},
                 {-1.0f, -0.975f}, {-0.95f, -0.94375f}, {-1.5f, -1.0f},    {0.0f, 0.0f}, {1e30f, 1.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ModuleHost::softClip(c.in), c.out) << c.in;
    // NaN must come through as NaN. It needs its own check because it equals nothing, itself
    // included.
    EXPECT_TRUE(std::isnan(ModuleHost::softClip(std::nanf(""))));
    for (float x = -3.0f; x <= 3.0f; x += 0.001f)
        ASSERT_LE(std::fabs(ModuleHost::softClip(x)), 1.0f) << x;
}

// The output stage clips four samples at a time: every lane must be the scalar clip's value,
// bit for bit, whichever mix of lanes inside and outside the knees a vector holds.
TEST(OutputStage, FourWideSoftClipIsTheScalarOneBitForBit)
{
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> values = {
        0.0f,         -0.0f, 1e-40f, -1e-40f, 0.5f, -0.5f, 1e30f, -1e30f, inf, -inf, std::numeric_limits<float>::max(),
        std::nanf("")};
    // For each knee edge, x first steps four floats towards zero, then nine values are taken
    // moving outwards: four inside, the edge itself and four outside. The target 2 * edge keeps
    // the direction outward for negative edges too.
    for (float edge : {0.9f, 1.1f, -0.9f, -1.1f}) {
        float x = edge;
        for (int k = 0; k < 4; ++k)
            x = std::nextafter(x, 0.0f);
        for (int k = 0; k < 9; ++k, x = std::nextafter(x, 2.0f * edge))
            values.push_back(x);
    }
    for (float x = -3.0f; x <= 3.0f; x += 0.0137f)
        values.push_back(x);
    const size_t count = values.size();
    for (size_t start = 0; start < count; ++start) {
        // Each value beside three others from elsewhere in the list, in every lane position.
        float lanes[4] = {values[start], values[(start * 7 + 1) % count], values[(start * 13 + 2) % count],
                          values[(start + 3) % count]};
        float clipped[4];
        // The unaligned load and store are needed because the float arrays have no 16-byte
        // alignment guarantee.
        _mm_storeu_ps(clipped, ModuleHost::softClip(_mm_loadu_ps(lanes)));
        for (int k = 0; k < 4; ++k) {
            const float expected = ModuleHost::softClip(lanes[k]);
            // Two NaNs may differ in their bits, so here it is enough that both are NaN.
            if (std::isnan(expected)) {
                EXPECT_TRUE(std::isnan(clipped[k])) << lanes[k];
            } else {
                EXPECT_EQ(std::memcmp(&clipped[k], &expected, sizeof(float)), 0)
                    << lanes[k] << ": " << clipped[k] << " instead of " << expected;
            }
        }
    }
}

TEST(OutputStage, VolumeSetsTheGain)
{
    // The rows fit a gain of 2.5 * volume applied before the clip: 0.4 is unity, and 0.5 turns 0.2
    // into 0.25. Volume 1 lifts 0.5 to 1.25, which the clip brings to 1; clipping first would let
    // 1.25 out.
    struct Case {
        float vol, moduleOut, out;
    } cases[] = {{0.0f, 0.5f, 0.0f},     {0.4f, 0.5f, 0.5f},  {0.4f, 0.95f, 0.94375f}, {0.4f, 1.2f, 1.0f},
                 {0.4f, -1.0f, -0.975f}, {0.5f, 0.2f, 0.25f}, {1.0f, 0.5f, 1.0f},      {1.0f, 0.1f, 0.25f}};
    CoreProbe plugin;
    ProbeModule module(plugin);
    for (const Case& c : cases) {
        plugin.setParameter(0, c.vol);
        module.level = c.moduleOut;
        float in[4] = {0}, out0[4], out1[4];
        plugin.renderBlock(4, in, in, out0, out1);
        EXPECT_FLOAT_EQ(out0[3], c.out) << c.vol << " " << c.moduleOut;
        EXPECT_FLOAT_EQ(out1[3], c.out);
    }
}

TEST(ModuleHostContract, RegistersRunsAndClearsInOrder)
{
    CoreProbe plugin;
    ModuleHost* host = plugin.getModuleHost();
    ProbeModule module(plugin);
    ASSERT_EQ(host->moduleCount, 2) << "the plug-in's own module, then the probe";
    EXPECT_EQ(host->modules[1], &module);
    EXPECT_EQ(host->moduleKinds[0], 0);
    EXPECT_EQ(host->moduleKinds[1], 7);
    plugin.setParameter(5, 0.25f);
    ASSERT_FALSE(module.parameters.empty());
    EXPECT_EQ(module.parameters.back(), (std::pair<int, float>{5, 0.25f}));
    // The plug-in stores 0.3 as 0.25 for this parameter, so the probe must see 0.25, not the value
    // passed in.
    plugin.setParameter(2, 0.3f);
    EXPECT_EQ(module.parameters.back(), (std::pair<int, float>{2, 0.25f})) << "modules get the stored value";

    float in0[8] = {1, 2, 3, 4, 5, 6, 7, 8}, in1[8] = {-1, -2, -3, -4, -5, -6, -7, -8}, out0[8], out1[8];
    plugin.renderBlock(8, in0, in1, out0, out1);
    // The two inputs are interleaved into one buffer: frame 7 holds in0[7] at index 14 and in1[7]
    // at index 15.
    EXPECT_EQ(host->input.frames[2 * 7], 8.0f);
    EXPECT_EQ(host->input.frames[2 * 7 + 1], -8.0f);
    // Suspending must clear each registered module once and also wipe the host's input, so no old
    // audio is left for the next run.
    plugin.suspend();
    EXPECT_EQ(module.clears, 1);
    for (float sample : host->input.storage)
        ASSERT_EQ(sample, 0.0f);
    // Aligned SSE loads and stores fault on an address that is not a multiple of 16.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(host->input.frames) % 16, 0u);
}

TEST(ModuleHostContract, TheTwentyFirstModuleIsRefused)
{
    CoreProbe plugin;
    std::vector<std::unique_ptr<ProbeModule>> modules;
    for (int k = 0; k < 20; ++k) // the plug-in's own module is the first of twenty
        modules.emplace_back(new ProbeModule(plugin));
    EXPECT_EQ(plugin.getModuleHost()->moduleCount, 20);
    render(plugin, 10);
    // modules[19] is the twenty-first module counting the plug-in's own, so it is never run.
    // modules[18] took the last place and ran once, as 10 frames fit in one sub-block.
    EXPECT_TRUE(modules[19]->frames.empty());
    EXPECT_EQ(modules[18]->frames.size(), 1u);
}
