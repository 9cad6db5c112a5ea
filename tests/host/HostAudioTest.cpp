// Audio through the real binary: the tone follows the voice, the dry path, the gain, the output
// stream independent of how the host cuts it into blocks, and what Sens, Color and Mix, the two
// channels and the sample rate do to the tone.
#include "PluginTest.h"
#include "SignalMeasures.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <random>

using signals::hum;
using signals::periodOf;
using signals::rms;
using signals::sine;

class Audio : public PluginTest {
protected:
    // Runs a mono signal through both inputs in host blocks of the given size; the left output.
    std::vector<float> run(const std::vector<float>& in, int block = 512, std::vector<float>* right = nullptr)
    {
        std::vector<float> outL(in.size()), outR(in.size());
        for (std::size_t at = 0; at < in.size(); at += block) {
            int n = static_cast<int>(std::min<std::size_t>(block, in.size() - at));
            float* inputs[2] = {const_cast<float*>(in.data() + at), const_cast<float*>(in.data() + at)};
            float* outputs[2] = {outL.data() + at, outR.data() + at};
            host.process(inputs, outputs, n);
        }
        if (right)
            *right = outR;
        return outL;
    }
};

TEST_F(Audio, ToneFollowsTheVoice)
{
    struct Case {
        const char* what;
        std::vector<float> voice;
        double period;
    } cases[] = {{"sine 200 Hz", sine(200, 0.3f, 44100), 220.5},
                 {"hum 150 Hz", hum(150, 0.3f, 44100), 294.0},
                 {"hum 310 Hz", hum(310, 0.1f, 44100), 142.3}};
    for (const Case& c : cases) {
        TestHost fresh;
        ASSERT_NE(fresh.open(*library), nullptr);
        std::swap(host.effect, fresh.effect);
        std::vector<float> out = run(c.voice);
        std::swap(host.effect, fresh.effect);
        // Mix 1: the output is the tone only; its period is the voice's.
        EXPECT_NEAR(periodOf(out, 22050, 44100), c.period, 2.0) << c.what;
        EXPECT_GT(rms(out, 22050, 44100), 0.05) << c.what;
    }
}

TEST_F(Audio, ToneFadesAtTheLastPitchWhenTheVoiceStops)
{
    std::vector<float> voice = sine(200, 0.3f, 44100);
    voice.resize(44100 + 22050, 0.0f);
    std::vector<float> out = run(voice);
    double early = rms(out, 44100 + 2000, 44100 + 3000);
    double late = rms(out, 44100 + 4000, 44100 + 5000);
    EXPECT_GT(early, 0.01);
    // The envelope loses 0.1 % a frame: 2000 frames later it is e^-2 as strong.
    EXPECT_NEAR(late / early, std::exp(-2.0), 0.03);
    // The last period published, while the ring empties, is a little off the voice's; from
    // then on the tone keeps it.
    double last = periodOf(out, 44100 + 2000, 44100 + 4000);
    EXPECT_NEAR(last, 220.5, 22.0);
    EXPECT_EQ(periodOf(out, 44100 + 12000, 44100 + 14000), last);
}

TEST_F(Audio, SilenceGivesOnlyTheAlternatingOffset)
{
    host.setParameter(0, 0.4f); // gain 1
    std::vector<float> right;
    std::vector<float> out = run(std::vector<float>(4096, 0.0f), 100, &right);
    for (std::size_t i = 0; i < out.size(); ++i) {
        float expected = (i % 2 == 0) ? 1e-20f : -1e-20f;
        ASSERT_EQ(out[i], expected) << "frame " << i;
        ASSERT_EQ(right[i], expected) << "frame " << i;
    }
}

TEST_F(Audio, MixZeroGivesTheClippedDrySignal)
{
    host.setParameter(6, 0.0f);
    host.setParameter(0, 0.4f); // gain 1
    std::mt19937 random(7);
    std::uniform_real_distribution<float> level(-1.5f, 1.5f);
    std::vector<float> in(3000);
    for (float& x : in)
        x = level(random);
    std::vector<float> out = run(in, 333);
    for (std::size_t i = 0; i < in.size(); ++i) {
        float dry = in[i] > 0.99f ? 0.99f : in[i] < -0.99f ? -0.99f : in[i];
        float y = dry + ((i % 2 == 0) ? 1e-20f : -1e-20f);
        float expected = y;
        if (y > 0.9f)
            expected = y - 2.5f * (y - 0.9f) * (y - 0.9f);
        else if (y < -0.9f)
            expected = y + 2.5f * (y + 0.9f) * (y + 0.9f);
        ASSERT_EQ(out[i], expected) << "frame " << i << " input " << in[i];
    }
}

TEST_F(Audio, VolumeScalesByTheGainTable)
{
    host.setParameter(6, 0.0f);
    struct Case {
        float vol, gain;
    } cases[] = {{0.0f, 0.0f}, {0.4f, 1.0f}, {0.5f, 1.25f}, {1.0f, 2.5f}};
    for (const Case& c : cases) {
        host.setParameter(0, c.vol);
        std::vector<float> out = run(std::vector<float>(256, 0.2f));
        EXPECT_NEAR(out.back(), 0.2f * c.gain, 1e-6) << c.vol;
    }
    host.setParameter(0, 1.0f);
    std::vector<float> loud = run(std::vector<float>(64, 0.5f));
    EXPECT_EQ(loud.back(), 1.0f) << "1.25 lies beyond the soft clip";
}

TEST_F(Audio, SameBuffersForInputAndOutputBehaveLikeSeparateOnes)
{
    std::vector<float> voice = hum(180, 0.25f, 20000);
    std::vector<float> separate = run(voice, 256);

    TestHost other;
    ASSERT_NE(other.open(*library), nullptr);
    std::vector<float> left = voice, right = voice;
    for (std::size_t at = 0; at < voice.size(); at += 256) {
        int n = static_cast<int>(std::min<std::size_t>(256, voice.size() - at));
        float* channels[2] = {left.data() + at, right.data() + at};
        other.process(channels, channels, n);
    }
    EXPECT_EQ(left, separate);
}

TEST_F(Audio, HostBlockSizesDoNotChangeTheStream)
{
    std::vector<float> voice = hum(220, 0.3f, 30000);
    std::vector<float> reference = run(voice, 512);
    for (int block : {1, 7, 88, 100, 255, 256, 257, 1024, 4096}) {
        TestHost other;
        ASSERT_NE(other.open(*library), nullptr);
        std::swap(host.effect, other.effect);
        std::vector<float> out = run(voice, block);
        std::swap(host.effect, other.effect);
        EXPECT_EQ(out, reference) << "host blocks of " << block;
    }
}

TEST_F(Audio, NonFiniteInputDoesNotPoisonTheState)
{
    std::vector<float> voice = sine(200, 0.3f, 44100 * 2);
    const float bad[4] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    for (int i = 0; i < 500; ++i)
        voice[44100 + i] = bad[i % 4];
    std::vector<float> out = run(voice);
    for (std::size_t i = 44100 + 500; i < out.size(); ++i)
        ASSERT_TRUE(std::isfinite(out[i]) && std::fabs(out[i]) <= 1.0f) << "frame " << i;
    // One analysis window (2048) and the history later the tone tracks again.
    EXPECT_NEAR(periodOf(out, 44100 + 500 + 2048 + 3 * 220 + 4410, 44100 * 2), 220.5, 2.0);
    EXPECT_GT(rms(out, 44100 * 2 - 10000, 44100 * 2), 0.05);
}

TEST_F(Audio, SamplesNearTheLargestFloatDoNotPoisonTheState)
{
    for (float mix : {1.0f, 0.0f}) {
        TestHost fresh;
        ASSERT_NE(fresh.open(*library), nullptr);
        std::swap(host.effect, fresh.effect);
        host.setParameter(6, mix);
        std::vector<float> voice = sine(200, 0.3f, 44100 * 2);
        for (int i = 0; i < 600; ++i)
            voice[44100 + i] = (i % 2 ? -1.0f : 1.0f) * 3.0e38f;
        std::vector<float> out = run(voice);
        std::swap(host.effect, fresh.effect);
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_TRUE(std::isfinite(out[i]) && std::fabs(out[i]) <= 1.0f) << "Mix " << mix << " frame " << i;
    }
}

TEST_F(Audio, EmptyAndOddHostCallsAreHarmless)
{
    float sample = 0.5f, result = 7.0f;
    float* inputs[2] = {&sample, &sample};
    float* outputs[2] = {&result, &result};
    host.process(inputs, outputs, 0);
    host.process(inputs, outputs, -100);
    EXPECT_EQ(result, 7.0f);
    host.dispatch(effSetSampleRate, 0, 0, nullptr, 0.0f);
    host.dispatch(effSetSampleRate, 0, 0, nullptr, std::numeric_limits<float>::quiet_NaN());
    host.dispatch(effSetSampleRate, 0, 0, nullptr, 1e9f);
    host.dispatch(effSetSampleRate, 0, 0, nullptr, 100.0f);
    host.dispatch(effSetBlockSize, 0, -1);
    host.process(inputs, outputs, 1);
    EXPECT_TRUE(std::isfinite(result));
    host.dispatch(effMainsChanged, 0, 0);
    host.dispatch(effMainsChanged, 0, 1);
    host.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    std::vector<float> out = run(sine(200, 0.3f, 44100));
    EXPECT_NEAR(periodOf(out, 22050, 44100), 220.5, 2.0);
}

struct Stereo {
    std::vector<float> left, right;
};

class Voice : public PluginTest {
protected:
    // The two inputs through a fresh instance with the given parameters (index, value) at the
    // given sample rate, in host blocks of `block` frames; both outputs.
    Stereo render(const std::vector<float>& inL, const std::vector<float>& inR,
                  std::initializer_list<std::pair<int, float>> parameters, float rate = 44100.0f, int block = 512)
    {
        TestHost fresh;
        EXPECT_NE(fresh.open(*library), nullptr);
        fresh.dispatch(effSetSampleRate, 0, 0, nullptr, rate);
        for (const auto& p : parameters)
            fresh.setParameter(p.first, p.second);
        Stereo out{std::vector<float>(inL.size()), std::vector<float>(inL.size())};
        for (std::size_t at = 0; at < inL.size(); at += block) {
            int n = static_cast<int>(std::min<std::size_t>(block, inL.size() - at));
            float* inputs[2] = {const_cast<float*>(inL.data() + at), const_cast<float*>(inR.data() + at)};
            float* outputs[2] = {out.left.data() + at, out.right.data() + at};
            fresh.process(inputs, outputs, n);
        }
        return out;
    }

    // A dry input sample as it leaves the plug-in at Mix 0 and gain 1: clipped at 0.99, the
    // alternating offset added, then the output stage's soft clip.
    static float dryOut(float in, std::size_t frame)
    {
        float dry = in > 0.99f ? 0.99f : in < -0.99f ? -0.99f : in;
        float y = dry + ((frame % 2 == 0) ? 1e-20f : -1e-20f);
        if (y > 0.9f)
            return y - 2.5f * (y - 0.9f) * (y - 0.9f);
        if (y < -0.9f)
            return y + 2.5f * (y + 0.9f) * (y + 0.9f);
        return y;
    }
};

// Sens sets the RMS of the low-passed voice that opens the detector: 0.1 at 0, 0.0031623 at
// 0.5, 0.0001 at 1. A voice a quarter above it gets the tone, one a fifth below gets none.
TEST_F(Voice, SensSetsTheLevelTheVoiceNeeds)
{
    struct Case {
        float sens;
        double rmsNeeded;
    } cases[] = {{0.0f, 0.1}, {0.5f, 0.0031623}, {1.0f, 0.0001}};
    for (const Case& c : cases)
        for (double factor : {1.25, 0.8}) {
            // 100 Hz, where the low-pass passes the voice almost unchanged (gain 1.03).
            std::vector<float> voice = sine(100, static_cast<float>(c.rmsNeeded * factor * std::sqrt(2.0)), 44100);
            Stereo out = render(voice, voice, {{0, 0.4f}, {4, c.sens}, {6, 1.0f}});
            if (factor > 1.0) {
                EXPECT_GT(rms(out.left, 22050, 44100), 0.3 * rms(voice, 22050, 44100)) << "Sens " << c.sens;
            } else {
                double loudest = 0.0;
                for (float x : out.left)
                    loudest = std::max(loudest, static_cast<double>(std::fabs(x)));
                EXPECT_LT(loudest, 1e-19) << "Sens " << c.sens << ": only the offset";
            }
        }
}

// Each input channel goes to its own output, and the detector hears the sum of both.
TEST_F(Voice, ChannelsStayApartAndBothReachTheDetector)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> level(-1.5f, 1.5f);
    std::vector<float> left(3000), right(3000);
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = level(random);
        right[i] = 0.5f * left[i] + level(random);
    }
    Stereo dry = render(left, right, {{0, 0.4f}, {6, 0.0f}}, 44100.0f, 333);
    for (std::size_t i = 0; i < left.size(); ++i) {
        ASSERT_EQ(dry.left[i], dryOut(left[i], i)) << "frame " << i;
        ASSERT_EQ(dry.right[i], dryOut(right[i], i)) << "frame " << i;
    }

    const std::vector<float> voice = sine(200, 0.3f, 44100), silence(44100, 0.0f);
    for (bool onLeft : {true, false}) {
        Stereo out = render(onLeft ? voice : silence, onLeft ? silence : voice, {{6, 1.0f}});
        const char* side = onLeft ? "voice on the left" : "voice on the right";
        EXPECT_NEAR(periodOf(out.left, 22050, 44100), 220.5, 2.0) << side;
        EXPECT_GT(rms(out.left, 22050, 44100), 0.02) << side;
        EXPECT_EQ(out.left, out.right) << side << ": the tone is the same on both sides";
    }
}

// Mix 0 is the dry voice alone, Mix 1 the tone alone, Mix 0.5 half of each.
TEST_F(Voice, MixBalancesTheDryVoiceAndTheTone)
{
    const std::vector<float> voice = sine(200, 0.2f, 44100);
    Stereo tone = render(voice, voice, {{0, 0.4f}, {6, 1.0f}});
    Stereo dry = render(voice, voice, {{0, 0.4f}, {6, 0.0f}});
    Stereo half = render(voice, voice, {{0, 0.4f}, {6, 0.5f}});
    ASSERT_GT(rms(tone.left, 22050, 44100), 0.05);
    for (std::size_t i = 0; i < voice.size(); ++i) {
        ASSERT_EQ(dry.left[i], dryOut(voice[i], i)) << "frame " << i;
        ASSERT_NEAR(half.left[i], 0.5f * voice[i] + 0.5f * tone.left[i], 1e-6f) << "frame " << i;
    }
}

// Color sets how much of each period the 96-sample wave takes: at 1 it is played in the first
// 95/192 of the period and its last sample, 242 of the peak 32767, is held for the rest; at 0.5
// and 0 nothing is held.
TEST_F(Voice, ColorSetsTheShareOfThePeriodTheWaveTakes)
{
    const std::vector<float> voice = sine(441, 0.1f, 44100); // 100 frames a period
    struct Case {
        float color;
        double heldShare, tolerance;
    } cases[] = {{1.0f, 1.0 - 95.0 / 192.0, 0.008}, {0.5f, 1.0 / 96.0, 0.004}, {0.0f, 0.0, 0.001}};
    for (const Case& c : cases) {
        Stereo out = render(voice, voice, {{0, 0.4f}, {5, c.color}, {6, 1.0f}});
        double peak = 0.0;
        for (int i = 22050; i < 44100; ++i)
            peak = std::max(peak, static_cast<double>(std::fabs(out.left[i])));
        ASSERT_GT(peak, 0.05) << "Color " << c.color;
        int held = 0;
        for (int i = 22050; i < 44100; ++i) {
            double share = out.left[i] / peak;
            held += share > 0.9 * 242.0 / 32767.0 && share < 1.1 * 242.0 / 32767.0;
        }
        EXPECT_NEAR(held / 22050.0, c.heldShare, c.tolerance) << "Color " << c.color;
    }
}

// At every rate the tone takes the period the detector found: a voice of a whole number of
// frames a period gives a tone of exactly that period, where the window holds many periods.
// With only five periods in the window (192000 Hz, 768 frames) the detector finds a little less.
TEST_F(Voice, ToneTakesTheDetectedPeriodAtEveryRate)
{
    struct Case {
        float rate;
        int period;
        double tolerance;
    } cases[] = {
        {22050.0f, 90, 0.5}, {44100.0f, 100, 0.5}, {48000.0f, 100, 0.5}, {96000.0f, 240, 0.5}, {192000.0f, 768, 20.0}};
    for (const Case& c : cases) {
        const int frames = static_cast<int>(c.rate);
        const std::vector<float> voice = sine(c.rate / c.period, 0.3f, frames, c.rate);
        Stereo out = render(voice, voice, {{6, 1.0f}}, c.rate);
        EXPECT_NEAR(periodOf(out.left, frames / 2, frames / 2 + 6000, 40, 1000), c.period, c.tolerance)
            << c.rate << " Hz";
    }
}
