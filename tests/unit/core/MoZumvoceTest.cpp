// The buzz module's oscillator and envelope, on a voice whose period the detector finds exactly.
#include "CoreProbe.h"
#include "MoZumvoce.h"

#include <gtest/gtest.h>

#include <cmath>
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
