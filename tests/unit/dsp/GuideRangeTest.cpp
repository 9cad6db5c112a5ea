#include "PitchDetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// The range of voices the detector follows at the common sample rates, and how far off it reads
// a pure tone: the figures the user guide gives ("The tone jumps an octave" and "Latency and
// sample rates"). A change of the detector that moves them must change the guide too.
namespace {

const double kTwoPi = 2.0 * 3.14159265358979323846;

// What the detector settles on after 0.4 s of a steady sine at the default gate: the pitch it
// reads, in cents from the true one, or NAN when it gives no tone.
double heardCents(int rate, double frequency)
{
    auto detector = std::make_unique<PitchDetector>();
    detector->configure(rate);
    double phase = 0.0;
    const double step = frequency / rate;
    for (int i = 0; i < rate * 4 / 10; ++i) {
        detector->process(static_cast<float>(0.5 * std::sin(kTwoPi * phase)));
        phase += step;
        phase -= std::floor(phase);
    }
    if (detector->stablePeriod <= 0.0f) {
        return NAN;
    }
    return 1200.0 * std::log2(rate / detector->stablePeriod / frequency);
}

bool right(double cents)
{
    return std::fabs(cents) < 60.0;
}

struct Range {
    int rate;
    double lowest;  // the lowest sine that gives a tone (Hz)
    double highest; // the highest sine read at its own pitch (Hz)
};

const Range kRanges[] = {{44100, 97.0, 598.0}, {48000, 99.0, 595.0}, {96000, 99.0, 597.0}};

TEST(GuideRange, LowestAndHighestVoiceAtTheCommonRates)
{
    for (const Range& r : kRanges) {
        SCOPED_TRACE(r.rate);
        EXPECT_TRUE(right(heardCents(r.rate, r.lowest))) << "the lowest voice gives its tone";
        EXPECT_TRUE(std::isnan(heardCents(r.rate, r.lowest - 3.0))) << "just below it, no tone";
        EXPECT_TRUE(std::isnan(heardCents(r.rate, 80.0))) << "E2 gives no tone";
        EXPECT_TRUE(right(heardCents(r.rate, r.highest))) << "the highest voice read at its pitch";
        EXPECT_TRUE(std::isnan(heardCents(r.rate, r.highest + 5.0))) << "just above it, no tone";
        const double high = heardCents(r.rate, 700.0);
        EXPECT_TRUE(std::fabs(high + 1200.0) < 60.0) << "700 Hz reads an octave low: " << high;
    }
}

TEST(GuideRange, LowNotesReadSharpTheRestWithinTenCents)
{
    for (const Range& r : kRanges) {
        SCOPED_TRACE(r.rate);
        const double low = heardCents(r.rate, 110.0);
        EXPECT_GE(low, 25.0) << "A2 reads about half a semitone sharp";
        EXPECT_LE(low, 60.0);
        for (double frequency : {220.0, 330.0, 440.0, 523.25}) {
            SCOPED_TRACE(frequency);
            const double cents = heardCents(r.rate, frequency);
            EXPECT_LE(std::fabs(cents), 12.0);
        }
    }
}

} // namespace
