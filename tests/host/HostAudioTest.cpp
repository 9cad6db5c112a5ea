// Audio through the real binary: the tone follows the voice, the dry path, the gain, and the
// output stream independent of how the host cuts it into blocks.
#include "PluginTest.h"

#include <cmath>
#include <limits>
#include <random>

namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<float> sine(double hz, float amplitude, int frames, double rate = 44100.0)
{
    std::vector<float> samples(frames);
    for (int i = 0; i < frames; ++i)
        samples[i] = amplitude * static_cast<float>(std::sin(2.0 * kPi * hz * i / rate));
    return samples;
}

// A hummed vowel: a few harmonics with falling strength.
std::vector<float> hum(double hz, float amplitude, int frames, double rate = 44100.0)
{
    std::vector<float> samples(frames, 0.0f);
    const float weights[5] = {1.0f, 0.6f, 0.35f, 0.2f, 0.1f};
    for (int i = 0; i < frames; ++i) {
        double s = 0;
        for (int h = 0; h < 5; ++h)
            s += weights[h] * std::sin(2.0 * kPi * hz * (h + 1) * i / rate + h);
        samples[i] = amplitude * static_cast<float>(s / 2.25);
    }
    return samples;
}

// The period in frames of the strongest repetition in [from, to), by normalised autocorrelation.
double periodOf(const std::vector<float>& x, int from, int to, int minLag = 73, int maxLag = 551)
{
    double best = -2;
    int bestLag = 0;
    std::vector<double> scores(maxLag + 1, 0.0);
    for (int lag = minLag; lag <= maxLag; ++lag) {
        double xy = 0, xx = 0, yy = 0;
        for (int i = from; i + lag < to; ++i) {
            xy += x[i] * x[i + lag];
            xx += x[i] * x[i];
            yy += x[i + lag] * x[i + lag];
        }
        scores[lag] = (xx > 0 && yy > 0) ? xy / std::sqrt(xx * yy) : 0;
        if (scores[lag] > best) {
            best = scores[lag];
            bestLag = lag;
        }
    }
    // The first lag nearly as good as the best is the period, not one of its multiples.
    for (int lag = minLag + 1; lag < maxLag; ++lag)
        if (scores[lag] >= 0.95 * best && scores[lag] >= scores[lag - 1] && scores[lag] >= scores[lag + 1])
            return lag;
    return bestLag;
}

double rms(const std::vector<float>& x, int from, int to)
{
    double sum = 0;
    for (int i = from; i < to; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / (to - from));
}

} // namespace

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
