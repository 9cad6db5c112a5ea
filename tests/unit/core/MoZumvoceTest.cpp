// The buzz module's oscillator and envelope, on a voice whose period the detector finds exactly,
// and its sub-block loops against the plain loop of one frame at a time.
#include "BuzzWave.h"
#include "CoreProbe.h"
#include "MoZumvoce.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A 441 Hz sine at 44100 Hz: 100 frames a period.
float voice(int frame, float amplitude)
{
    return amplitude * static_cast<float>(std::sin(2.0 * kPi * frame / 100.0));
}

} // namespace

// While a period is published the frequency moves 1 % of the way to it each frame and the
// envelope 0.1 % of the way to the voice's magnitude: from rest, after 100 frames the frequency
// has come 1 - 0.99^100 of the way to 0.01 cycles a frame, after 1000 frames the envelope
// 1 - 0.999^1000 of the way to the voice's mean magnitude.
TEST(MoZumvoce, FrequencyAndEnvelopeGlideAtTheirRates)
{
    CoreProbe plugin;
    auto module = std::make_unique<MoZumvoce>(&plugin);
    auto in = std::make_unique<StereoBuffer>();
    module->input = in.get();
    const SharedFloat one = 1.0f;
    module->mix = &one;
    const float amplitude = 0.5f;

    // The detector alone first, until it publishes the period, while the oscillator rests.
    int frame = 0;
    for (; frame < 3000; ++frame)
        module->detector.process(voice(frame, amplitude));
    ASSERT_EQ(module->detector.stablePeriod, 100.0f);
    ASSERT_EQ(module->frequency, 0.0f);
    ASSERT_EQ(module->envelope, 0.0f);

    float frequencyAfter100 = 0.0f, envelopeAfter1000 = 0.0f;
    for (int k = 1; k <= 1000; ++k, ++frame) {
        in->frames[0] = in->frames[1] = voice(frame, amplitude);
        module->process(1, false);
        ASSERT_EQ(module->detector.stablePeriod, 100.0f) << "frame " << k;
        if (k == 100)
            frequencyAfter100 = module->frequency;
        if (k == 1000)
            envelopeAfter1000 = module->envelope;
    }
    EXPECT_NEAR(frequencyAfter100, 0.01 * (1.0 - std::pow(0.99, 100)), 1e-6);
    const double meanMagnitude = 2.0 * amplitude / kPi;
    EXPECT_NEAR(envelopeAfter1000, meanMagnitude * (1.0 - std::pow(0.999, 1000)), 2e-3);
}

namespace {

// The module's samples as one frame at a time works them out: the plain form its sub-block
// loops must reproduce bit for bit. Each sample is made finite, the detector hears the mono
// sum and publishes stablePeriod, and the frame glides, steps the phase and mixes the buzz in.
class PlainVoice {
public:
    PlainVoice(int rate, float threshold, float mix, float color)
        : rate_(static_cast<float>(rate)), perSample_(1.0f / rate_), m_(mix), dry_(1.0f - mix),
          waveScale_(static_cast<float>(std::pow(4.0, static_cast<double>(color)) * 48.0))
    {
        detector_.configure(rate);
        detector_.threshold = threshold;
    }

    void frame(float inLeft, float inRight, float& outLeft, float& outRight)
    {
        const float left = std::isfinite(inLeft) ? inLeft : 0.0f;
        const float right = std::isfinite(inRight) ? inRight : 0.0f;
        const float mono = right * 0.5f + left * 0.5f;
        detector_.process(mono);
        const float p = detector_.stablePeriod;
        const float f = p == 0.0f ? 0.0f : rate_ / p;
        const float nf = f * perSample_;
        if (nf != 0.0f) {
            frequency = static_cast<float>(static_cast<double>(frequency)
                                           + (static_cast<double>(nf) - static_cast<double>(frequency)) * 0.01);
            envelope =
                static_cast<float>(static_cast<double>(envelope)
                                   + (static_cast<double>(std::fabs(mono)) - static_cast<double>(envelope)) * 0.001);
        } else {
            envelope = static_cast<float>(static_cast<double>(envelope) - static_cast<double>(envelope) * 0.001);
        }
        phase += frequency;
        if (phase >= 1.0f)
            phase -= 1.0f;
        int idx = static_cast<int>(phase * waveScale_);
        if (idx >= 96)
            idx = 95;
        else if (idx < 0)
            idx = 0;
        float wet = envelope * (static_cast<float>(buzzWave[idx]) * 0.00015259255f) * m_;
        if (wet != wet)
            wet = 0.0f;
        float l = dry_ * left + wet;
        float r = dry_ * right + wet;
        l = l > 0.99f ? 0.99f : l < -0.99f ? -0.99f : l;
        r = r > 0.99f ? 0.99f : r < -0.99f ? -0.99f : r;
        outLeft = l + offset_;
        outRight = r + offset_;
        offset_ = -offset_;
    }

    float frequency = 0.0f, envelope = 0.0f, phase = 0.0f;

private:
    PitchDetector detector_;
    float rate_, perSample_, m_, dry_, waveScale_;
    float offset_ = 1e-20f;
};

// A voice with vibrato, its two channels apart in phase and level, pauses that close the gate, and a few samples that
// are no number, infinite or near the largest float.
void stereoVoice(int rate, int frame, float& left, float& right)
{
    const double t = static_cast<double>(frame) / rate;
    const double vibrato = 1.0 + 0.02 * std::sin(2.0 * kPi * 5.5 * t);
    const bool sung = std::fmod(t, 0.5) < 0.35;
    left = sung ? static_cast<float>(0.4 * std::sin(2.0 * kPi * 180.0 * vibrato * t)) : 0.0f;
    right = sung ? static_cast<float>(0.3 * std::sin(2.0 * kPi * 180.0 * vibrato * t + 1.0)) : 0.0f;
    // One odd sample every 0.3 s, so that most windows the detector analyses hold none.
    const int spacing = rate * 3 / 10;
    const int at = frame % spacing;
    const int which = (frame / spacing) % 4;
    if (at != spacing / 2)
        return;
    switch (which) {
    case 0:
        left = std::nanf("");
        break;
    case 1:
        right = std::numeric_limits<float>::infinity();
        break;
    case 2:
        left = right = -std::numeric_limits<float>::infinity();
        break;
    case 3:
        left = right = 3e38f;
        break;
    default:
        break;
    }
}

struct VoiceCase {
    int rate;
    int subBlock;
    float mix, color;
};

} // namespace

TEST(MoZumvoce, SubBlocksGiveThePlainFrameLoopsSamplesBitForBit)
{
    const VoiceCase cases[] = {{44100, 256, 0.5f, 0.0f}, {44100, 1, 1.0f, 0.3f},  {44100, 77, 0.0f, 1.0f},
                               {48000, 256, 0.7f, 0.5f}, {48000, 5, 0.2f, 0.0f},  {8000, 64, 1.0f, 0.0f},
                               {96000, 256, 0.5f, 1.0f}, {96000, 3, 1.0f, 0.6f},  {192000, 256, 0.5f, 0.2f},
                               {192000, 13, 1.0f, 0.0f}, {22050, 100, 0.9f, 0.8f}};
    // Both forms of the per-frame code, the AVX one where the processor runs it.
    for (const bool avx : {false, true}) {
        for (const VoiceCase& c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << (avx ? "AVX encoding, " : "baseline encoding, ") << c.rate << " Hz, sub-blocks of "
                         << c.subBlock << ", Mix " << c.mix << ", Color " << c.color);
            CoreProbe plugin;
            auto module = std::make_unique<MoZumvoce>(&plugin);
            if (avx && !module->avxFrames)
                return; // this processor runs the baseline form only
            module->avxFrames = avx;
            module->setSampleRate(c.rate);
            auto in = std::make_unique<StereoBuffer>();
            module->input = in.get();
            const SharedFloat mix = c.mix, color = c.color;
            module->mix = &mix;
            module->color = &color;
            module->process(0, false); // the gate from Sens
            PlainVoice plain(c.rate, module->detector.threshold, c.mix, c.color);

            const int frames = c.rate * 5 / 4; // 1.25 s: every kind of odd sample once
            int mismatches = 0;
            float highest = 0.0f; // the voice was found
            for (int at = 0; at < frames && mismatches == 0; at += c.subBlock) {
                const int n = std::min(c.subBlock, frames - at);
                for (int i = 0; i < n; ++i)
                    stereoVoice(c.rate, at + i, in->frames[2 * i], in->frames[2 * i + 1]);
                module->process(n, false);
                for (int i = 0; i < n; ++i) {
                    float left = 0.0f, right = 0.0f;
                    plain.frame(in->frames[2 * i], in->frames[2 * i + 1], left, right);
                    highest = std::max(highest, plain.frequency);
                    if (std::memcmp(&left, &module->output.frames[2 * i], sizeof left) != 0
                        || std::memcmp(&right, &module->output.frames[2 * i + 1], sizeof right) != 0) {
                        ADD_FAILURE() << "frame " << at + i << ": " << module->output.frames[2 * i] << ", "
                                      << module->output.frames[2 * i + 1] << " instead of " << left << ", " << right;
                        ++mismatches;
                        break;
                    }
                }
            }
            EXPECT_EQ(module->frequency, plain.frequency);
            EXPECT_EQ(module->envelope, plain.envelope);
            EXPECT_EQ(module->phase, plain.phase);
            EXPECT_GT(highest, 0.0f);
        }
    }
}
